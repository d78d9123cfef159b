// The GUID tables (FmodGuidTables.h).
#include "sound/FmodGuidTables.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "core/StdAllocator.h"

namespace {

using HandleList = std::vector<void*, StdAllocator<void*>>;

// The first occurrence of prefix is at position 0.
bool BeginsWith(const String& text, const char* prefix) {
  return std::strncmp(text.c_str(), prefix, std::strlen(prefix)) == 0;
}

// A list of count library objects, or empty when the count or the list cannot
// be had.
template <class GetCount, class GetList>
HandleList ListOf(GetCount getCount, GetList getList) {
  int32_t count = 0;
  // A failed count and a count of zero look the same to the callers: their loops simply do not
  // run.
  if (getCount(&count) != 0 || count < 1) return {};
  HandleList list(static_cast<size_t>(count), nullptr);
  int32_t filled = 0;
  if (getList(list.data(), count, &filled) != 0) return {};
  if (filled < 0) filled = 0;
  // The library may fill fewer slots than it counted. With a count of 5 and 3 filled, the two
  // trailing nulls are cut off, because callers pass each element straight to a library call.
  if (filled < count) list.resize(static_cast<size_t>(filled));
  return list;
}

void Enter(FmodGuidTables::Table& table, const FMOD_GUID& guid, const char* shortenedPath) {
  // The subscript creates the entry or reuses the one under the same key, so an object reported by
  // two banks ends up as one entry holding the last values written.
  FmodGuidEntry& entry = table[FmodGuidTables::GuidKey(guid)];
  entry.mGuid = guid;
  entry.mPath = Symbol(shortenedPath);
}

// The answer points into the table entry and must not be kept across Clear or a rebuild.
const FMOD_GUID* FindIn(const FmodGuidTables::Table& table, const Symbol& key) {
  auto it = table.find(key);
  return it == table.end() ? nullptr : &it->second.mGuid;
}

// The tables are keyed by GUID, so finding a path means walking the entries. If several share the
// path, the first in table order wins.
const Symbol* FindPathIn(const FmodGuidTables::Table& table, const Symbol& path) {
  for (const auto& [key, entry] : table) {
    if (entry.mPath == path) return &key;
  }
  return nullptr;
}

}  // namespace

String FmodGuidTables::FormatGuidKey(const FMOD_GUID& g) {
  // The text takes 32 digits, 4 dashes and 2 braces, 38 characters, plus the terminator: 39 of the
  // 40 bytes.
  char text[40];
  // Zero padding fixes the width of every field: a Data1 of 0x1a is written "0000001a". The lookup
  // key is the Symbol of this exact text, so changing the format breaks every key made elsewhere
  // in the old form.
  std::snprintf(text, sizeof text, "{%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}", g.Data1,
                static_cast<unsigned>(g.Data2), static_cast<unsigned>(g.Data3), g.Data4[0], g.Data4[1],
                g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return String(text);
}

String FmodGuidTables::GetFmodPath(StudioGuidSource& studio, const FMOD_GUID& guid) {
  int32_t length = 0;
  // The first call only asks for the length. For "bus:/" that is 6 with the terminator, so the
  // buffer below gets 7 bytes and the second call is told 7.
  if (studio.LookupPath(guid, nullptr, 0, &length) != 0 || length <= 0) return String();
  std::vector<char, StdAllocator<char>> buffer(static_cast<size_t>(length) + 1, '\0');
  int32_t retrieved = 0;
  if (studio.LookupPath(guid, buffer.data(), length + 1, &retrieved) != 0) return String();
  buffer.back() = '\0';  // whatever the library wrote, the text ends inside the buffer
  return String(buffer.data());
}

void FmodGuidTables::Clear() {
  mEventGuidMap.clear();
  mSnapshotGuidMap.clear();
  mLangEventGuidMap.clear();
  mBusGuidMap.clear();
}

// The adapter lives only for this call. With a null system every query through it fails, so the
// tables end up empty.
void FmodGuidTables::BuildGuidMaps(FMOD::Studio::System* studio) {
  StudioSystemGuidSource source(studio);
  BuildGuidMaps(source);
}

void FmodGuidTables::BuildGuidMaps(StudioGuidSource& studio) {
  // Flushing must come before the bank list is read; otherwise a bank still loading could be
  // missed.
  studio.FlushCommands();  // bank loads asked for earlier have finished
  Clear();
  const HandleList banks = ListOf([&](int32_t* n) { return studio.GetBankCount(n); },
                                  [&](void** list, int32_t capacity, int32_t* n) {
                                    return studio.GetBankList(list, capacity, n);
                                  });
  for (void* bank : banks) {
    AddEvents(studio, bank);
    AddBuses(studio, bank);
  }
}

void FmodGuidTables::AddEvents(StudioGuidSource& studio, void* bank) {
  const HandleList events = ListOf([&](int32_t* n) { return studio.GetEventCount(bank, n); },
                                   [&](void** list, int32_t capacity, int32_t* n) {
                                     return studio.GetEventList(bank, list, capacity, n);
                                   });
  for (void* event : events) {
    FMOD_GUID guid{};
    // A failure skips this one event and the rest of the bank is still entered.
    if (studio.GetEventID(event, &guid) != 0) continue;
    const String path = GetFmodPath(studio, guid);
    if (BeginsWith(path, "event:")) {
      // Six is the length of "event:". "event:/Langs/en/line" becomes "/Langs/en/line" and goes to
      // the language table, while "event:/Music/theme" is stored as "/Music/theme" in the event
      // table. An empty path from GetFmodPath matches neither prefix.
      const char* rest = path.c_str() + 6;
      Enter(std::strncmp(rest, "/Langs", 6) == 0 ? mLangEventGuidMap : mEventGuidMap, guid, rest);
    } else if (BeginsWith(path, "snapshot:")) {
      // Nine is the length of "snapshot:".
      Enter(mSnapshotGuidMap, guid, path.c_str() + 9);
    }
  }
}

void FmodGuidTables::AddBuses(StudioGuidSource& studio, void* bank) {
  const HandleList buses = ListOf([&](int32_t* n) { return studio.GetBusCount(bank, n); },
                                  [&](void** list, int32_t capacity, int32_t* n) {
                                    return studio.GetBusList(bank, list, capacity, n);
                                  });
  for (void* bus : buses) {
    FMOD_GUID guid{};
    if (studio.GetBusID(bus, &guid) != 0) continue;
    const String path = GetFmodPath(studio, guid);
    // Only the four characters of "bus:" go, so "bus:/SFX" is stored as "/SFX".
    if (BeginsWith(path, "bus:")) Enter(mBusGuidMap, guid, path.c_str() + 4);
  }
}

const FMOD_GUID* FmodGuidTables::FindEventGuid(const Symbol& key) const {
  if (const FMOD_GUID* g = FindIn(mEventGuidMap, key)) return g;
  if (const FMOD_GUID* g = FindIn(mSnapshotGuidMap, key)) return g;
  return FindIn(mLangEventGuidMap, key);
}

const FMOD_GUID* FmodGuidTables::FindBusGuid(const Symbol& key) const { return FindIn(mBusGuidMap, key); }

// Stored paths have lost their kind prefix, so an event and a bus may both be "/Ambience". The
// table order decides, and the event's key is returned; a caller that means the bus must use
// FindBusGuidKeyByPath.
Symbol FmodGuidTables::FindGuidKeyByPath(const Symbol& path) const {
  for (const Table* table : {&mEventGuidMap, &mSnapshotGuidMap, &mLangEventGuidMap, &mBusGuidMap}) {
    // The key is returned by value, so it outlasts a rebuild of the tables.
    if (const Symbol* key = FindPathIn(*table, path)) return *key;
  }
  return Symbol();
}

Symbol FmodGuidTables::FindBusGuidKeyByPath(const Symbol& path) const {
  const Symbol* key = FindPathIn(mBusGuidMap, path);
  return key ? *key : Symbol();
}

// --- StudioSystemGuidSource --------------------------------------------------------------------

namespace {

// A Studio call on a system that may be missing (no system: invalid handle).
template <class F>
int32_t OnSystem(FMOD::Studio::System* system, F call) {
  // The error is nonzero, which ListOf and GetFmodPath treat as nothing to be had.
  return system ? call(system) : FMOD_ERR_INVALID_HANDLE;
}

}  // namespace

int32_t StudioSystemGuidSource::FlushCommands() {
  return OnSystem(mpSystem, [](FMOD::Studio::System* s) { return s->flushCommands(); });
}

int32_t StudioSystemGuidSource::GetBankCount(int32_t* count) {
  return OnSystem(mpSystem, [count](FMOD::Studio::System* s) { return s->getBankCount(count); });
}

int32_t StudioSystemGuidSource::GetBankList(void** banks, int32_t capacity, int32_t* count) {
  return OnSystem(mpSystem, [&](FMOD::Studio::System* s) {
    // The library writes Bank pointers into the untyped slots. The bank calls below cast them
    // back, so a handle may only go to the calls for its own kind.
    return s->getBankList(reinterpret_cast<FMOD::Studio::Bank**>(banks), capacity, count);
  });
}

int32_t StudioSystemGuidSource::GetEventCount(void* bank, int32_t* count) {
  // There is no system check here: the bank must be a live handle from GetBankList, which yields
  // none without a system.
  return static_cast<FMOD::Studio::Bank*>(bank)->getEventCount(count);
}

int32_t StudioSystemGuidSource::GetEventList(void* bank, void** events, int32_t capacity, int32_t* count) {
  return static_cast<FMOD::Studio::Bank*>(bank)->getEventList(
      reinterpret_cast<FMOD::Studio::EventDescription**>(events), capacity, count);
}

int32_t StudioSystemGuidSource::GetEventID(void* event, FMOD_GUID* id) {
  // The handle must come from GetEventList, since the cast does not check its type.
  return static_cast<FMOD::Studio::EventDescription*>(event)->getID(id);
}

int32_t StudioSystemGuidSource::GetBusCount(void* bank, int32_t* count) {
  return static_cast<FMOD::Studio::Bank*>(bank)->getBusCount(count);
}

int32_t StudioSystemGuidSource::GetBusList(void* bank, void** buses, int32_t capacity, int32_t* count) {
  return static_cast<FMOD::Studio::Bank*>(bank)->getBusList(reinterpret_cast<FMOD::Studio::Bus**>(buses), capacity,
                                                             count);
}

int32_t StudioSystemGuidSource::GetBusID(void* bus, FMOD_GUID* id) {
  return static_cast<FMOD::Studio::Bus*>(bus)->getID(id);
}

int32_t StudioSystemGuidSource::LookupPath(const FMOD_GUID& id, char* path, int32_t size, int32_t* retrieved) {
  // A null path with size 0 is passed through unchanged; that is the length query GetFmodPath
  // makes first.
  return OnSystem(mpSystem, [&](FMOD::Studio::System* s) { return s->lookupPath(&id, path, size, retrieved); });
}
