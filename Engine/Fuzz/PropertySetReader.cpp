// Feeds arbitrary bytes to the readers of property sets. The first byte
// picks the form; the rest is
//   0: a "prop" file: the main section of a binary meta stream whose version
//      table knows the keys' types (members, parents, key groups of any
//      described type, embedded sets), read and post-serialised as a load
//      does, with a parent set in the cache that the file may name;
//   1: JSON text, as a downloaded answer is read into a set;
//   2: a "prefs.prop" file, read as the start-up reads the stored
//      preferences and imported into the preferences, whose key callbacks
//      feed the engine's settings.
// A read must stay inside the input (run under the address sanitizer) and
// answer; whatever was read is then asked for every key, copied, written
// again and destroyed, and leaves the parent and the preferences usable.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/Color.h"
#include "core/Vector.h"
#include "handles/Handle.h"
#include "handles/PropertySet.h"
#include "platform/program/GameEngine.h"
#include "FuzzSeeds.h"

namespace {

// The flag the start-up reads the stored preferences with (an import-only set).
constexpr uint32_t kReadOnlySet = 0x100000;

// A set in the cache that files may name as their parent.
const Handle<PropertySet>& Parent() {
  static const Handle<PropertySet> sParent = [] {
    MetaClassDescription* type = GetTypeDescription<PropertySet>();
    PropertySet* set = new PropertySet;
    Handle<PropertySet> handle(HandleTable::Get()->CreateHandleForObject(set, type, true, Symbol("fuzz_parent.prop")));
    set->AdoptSelfRecord(handle.GetHandleObjectInfo());
    const float volume = 0.25f;
    set->SetKeyValue<float>(Symbol("Volume Master"), &volume, true);
    const String name("parent");
    set->SetKeyValue<String>(Symbol("Name"), &name, true);
    return handle;
  }();
  return sParent;
}

bool SetUp() {
  FuzzStartServices();
  Parent();
  GameEngine::CreatePreferences();
  GameEngine::ConnectPreferences();
  return true;
}

// A set of keys of several types, one an embedded set, with the cached parent.
PropertySet SampleSet() {
  PropertySet set;
  const float f = 0.5f;
  const int32_t i = -7;
  const bool b = true;
  const String s("text");
  const Symbol y("symbol");
  const Vector3 v(1, 2, 3);
  const Color c(1, 0.5f, 0, 1);
  set.SetKeyValue<float>(Symbol("Volume Voice"), &f, true);
  set.SetKeyValue<int32_t>(Symbol("Usage Launch Count"), &i, true);
  set.SetKeyValue<bool>(Symbol("Mute Voices"), &b, true);
  set.SetKeyValue<String>(Symbol("Game Language"), &s, true);
  set.SetKeyValue<Symbol>(Symbol("Kind"), &y, true);
  set.SetKeyValue<Vector3>(Symbol("Offset"), &v, true);
  set.SetKeyValue<Color>(Symbol("Tint"), &c, true);
  PropertySet inner;
  inner.SetKeyValue<float>(Symbol("Inner"), &f, true);
  set.SetKeyValue<PropertySet>(Symbol("Embedded"), &inner, true);
  const Handle<PropertySet> other(ResourceAddress(Symbol("choices.prop")));
  set.SetKeyValue<Handle<PropertySet>>(Symbol("Choice Presentation Properties"), &other, true);
  set.AddParent(Parent(), false, true, false, false);
  return set;
}

// The sample written: its version table (every key type) and main section.
const FuzzWrittenObject& Sample() {
  static const FuzzWrittenObject sWritten = [] {
    PropertySet set = SampleSet();
    return FuzzWriteObject(&set, GetTypeDescription<PropertySet>(), "fuzz.prop");
  }();
  return sWritten;
}

// Every question a user of a read set asks, then a copy written again.
void Use(PropertySet& set) {
  std::vector<PropertySet::KeyInfo*> keys;
  set.GetVisibleKeyInfos(keys);
  for (PropertySet::KeyInfo* key : keys) {
    set.GetKeyMetaClassDescription(key->mKeyName);
    set.GetKeyValuePtr(key->mKeyName, true);
    if (PropertySet* embedded = set.GetEmbeddedPropertySet(key->mKeyName, false)) embedded->GetNumKeys(true);
    set.FindKeyOwner(key->mKeyName, true);
  }
  set.GetNumKeys(true);
  set.IsMyParent(Parent(), true);
  PropertySet copy(set);
  FuzzWriteObject(&copy, GetTypeDescription<PropertySet>(), "fuzz.again.prop");
}

// As the start-up reads "prefs.prop": a stream that ran short or held corrupt
// data fails the read, whatever the set took from it.
bool ReadStored(std::vector<uint8_t>& bytes, PropertySet& out) {
  MetaStream reader;
  Ptr<DataStream> input = CreateBufferStream(Symbol("prefs.prop"), bytes.data(), bytes.size());
  if (!reader.Open(input, MetaStream::eMode_Read, 0)) return false;
  const int32_t result = Meta::SerializeObject(&out, GetTypeDescription<PropertySet>(), nullptr, &reader);
  const bool whole = !reader.HasReadFault();
  reader.Close();
  return Meta::IsSuccess(result) && whole;
}

}  // namespace

// The sample as a file and as preferences, and JSON answers of every shape.
FuzzSeedList FuzzSeeds() {
  SetUp();
  const char* texts[] = {
      R"({"Name":"x","Count":12,"Big":12345678901,"Ratio":0.5,"On":true,"Off":null})",
      R"({"list":[1,"two",[3,{"four":4}]],"sub":{"a":{"b":{"":false}}}} /* a comment */)",
      R"([{"a":1},{"a":2}])",
  };
  FuzzSeedList seeds{FuzzPrefixed(0, Sample().mMain), FuzzPrefixed(2, Sample().mMain)};
  for (const char* text : texts) {
    seeds.push_back(FuzzPrefixed(1, std::vector<uint8_t>(text, text + std::char_traits<char>::length(text))));
  }
  return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool sReady = SetUp();
  (void)sReady;
  if (size < 1 || size > (1u << 20)) return 0;
  switch (data[0] % 3) {
    case 0: {
      std::vector<uint8_t> bytes = FuzzMainSection(data + 1, size - 1, Sample().mVersions);
      PropertySet set;
      FuzzReadObject(bytes, set, true);
      Use(set);
      break;
    }
    case 1: {
      PropertySet set;
      set.ReadJSONText(reinterpret_cast<const char*>(data + 1), static_cast<uint32_t>(size - 1));
      Use(set);
      break;
    }
    default: {
      std::vector<uint8_t> bytes = FuzzMainSection(data + 1, size - 1, Sample().mVersions);
      PropertySet stored;
      stored.mPropertyFlags.Set(kReadOnlySet);
      PropertySet* preferences = GameEngine::GetPreferences().Get();
      if (ReadStored(bytes, stored) && preferences) {
        preferences->ImportKeyValues(stored, false, false, Handle<PropertySet>(), true);
        PropertySet::ProcessDeferredCallbacks();
        Use(*preferences);
        preferences->ClearKeys(false);
      }
      break;
    }
  }
  return 0;
}
