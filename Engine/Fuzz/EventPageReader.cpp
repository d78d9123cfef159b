// Feeds arbitrary bytes to the readers of the event-log files, as the main
// section of a binary meta stream whose header is valid and whose version
// table knows the file's types. The first input byte picks the file kind: a
// page ("epage") or a storage ("estore", with its page list and an optional
// current page). Event, key and value counts all come from the input and are
// checked against the bytes left before anything is made for them. A read
// must stay inside the input and answer; whatever was read is then walked
// (keys, values, their conversions) and written again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzSeeds.h"
#include "gamelogic/EventStorage.h"

namespace {

void Walk(EventStoragePage* page) {
  if (!page) return;
  for (EventLoggerEvent* e = page->GetFirstEvent(); e; e = e->mpNewer) {
    for (EventKey* k = e->mpFirstKey; k; k = k->mpNext) {
      for (EventValue* v = k->mpFirstValue; v; v = v->mpNext) {
        (void)v->ToSymbol();
        (void)v->AsInt64();
        (void)k->FindValue(*v);
      }
    }
  }
}

// A storage of two stored events (a child naming its parent) in its current page.
void Fill(EventStorage& storage) {
  storage.mName = "seed.estore";
  LinearHeap heap(4096);
  EventLoggerEvent parent(&heap);
  parent.mEventID = 1;
  EventLoggerEvent child(&heap);
  child.mEventID = 2;
  child.mpParent = &parent;
  child.AddDatum(Symbol("Saving"), EventValue::MakeInt(5, 10), 0);
  child.AddDatum(Symbol("Where"), EventValue::MakeSymbol(Symbol("gate"), 10), 0);
  parent.AddDatum(Symbol("Time"), EventValue::MakeDouble(1.5, 10), 0);
  storage.AddEvent(EventLogFilter(), child);
  storage.AddEvent(EventLogFilter(), parent);
}

const MetaVersionTable& TableFor(bool store) {
  static const MetaVersionTable sTables[2] = {
      [] {
        EventStorage storage;
        Fill(storage);
        return FuzzWriteObject(storage.GetCurrentPage(), GetTypeDescription<EventStoragePage>(), "seed.epage").mVersions;
      }(),
      [] {
        EventStorage storage;
        Fill(storage);
        return FuzzWriteObject(&storage, GetTypeDescription<EventStorage>(), "seed.estore").mVersions;
      }(),
  };
  return sTables[store ? 1 : 0];
}

}  // namespace

FuzzSeedList FuzzSeeds() {
  FuzzStartServices();
  EventStorage storage;
  Fill(storage);
  return {
      FuzzPrefixed(0, FuzzWriteObject(storage.GetCurrentPage(), GetTypeDescription<EventStoragePage>(), "seed.epage").mMain),
      FuzzPrefixed(1, FuzzWriteObject(&storage, GetTypeDescription<EventStorage>(), "seed.estore").mMain),
  };
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzStartServices();
  if (size < 1 || size > (1u << 20)) return 0;
  const bool store = (data[0] & 1) != 0;
  std::vector<uint8_t> bytes = FuzzMainSection(data + 1, size - 1, TableFor(store));
  if (store) {
    EventStorage storage;
    FuzzReadObject(bytes, storage);
    Walk(storage.GetCurrentPage());
    FuzzWriteObject(&storage, GetTypeDescription<EventStorage>(), "fuzz.estore");
  } else {
    EventStoragePage page;
    FuzzReadObject(bytes, page);
    Walk(&page);
    FuzzWriteObject(&page, GetTypeDescription<EventStoragePage>(), "fuzz.epage");
  }
  return 0;
}
