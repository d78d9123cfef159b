// FmodGuidTables: the audio thread's four tables that turn a GUID key (the
// Symbol of a Studio object's GUID written as text) into the GUID needed to
// make an event instance or find a bus, and an object's path back into its
// key (the main thread's "SoundEventGuidFromDisplayName" query).
//
//   table               holds                                       prefix removed
//   mEventGuidMap       events outside the language folder          "event:"
//   mSnapshotGuidMap    snapshots                                   "snapshot:"
//   mLangEventGuidMap   events whose path after "event:" begins     "event:"
//                       with "/Langs"
//   mBusGuidMap         buses                                       "bus:"
//
// The tables are rebuilt from the loaded banks (BuildGuidMaps) after the
// master banks load, after a restart from a temporary shutdown, and whenever
// the set of loaded banks changes. An object whose path has no known prefix,
// or whose path cannot be had, is in no table.
//
// Ownership: the audio thread's state holds one. Threads: audio thread only.
#pragma once

#include <cstdint>

#include "Sound/StudioLibrary.h"
#include "containers/Map.h"
#include "core/String.h"
#include "core/Symbol.h"

// The Studio calls the tables are built from, in the sound library's terms
// (results: 0 success). Handles are the library's bank, event description and
// bus objects. StudioSystemGuidSource answers them from a Studio system; tests
// answer them from tables of their own.
class StudioGuidSource {
 public:
  virtual ~StudioGuidSource() = default;
  virtual int32_t FlushCommands() = 0;
  virtual int32_t GetBankCount(int32_t* count) = 0;
  virtual int32_t GetBankList(void** banks, int32_t capacity, int32_t* count) = 0;
  virtual int32_t GetEventCount(void* bank, int32_t* count) = 0;
  virtual int32_t GetEventList(void* bank, void** events, int32_t capacity, int32_t* count) = 0;
  virtual int32_t GetEventID(void* event, FMOD_GUID* id) = 0;
  virtual int32_t GetBusCount(void* bank, int32_t* count) = 0;
  virtual int32_t GetBusList(void* bank, void** buses, int32_t capacity, int32_t* count) = 0;
  virtual int32_t GetBusID(void* bus, FMOD_GUID* id) = 0;
  // The path of id: with no buffer, *retrieved is the length the path needs
  // (terminator included); with one, up to size bytes are written.
  virtual int32_t LookupPath(const FMOD_GUID& id, char* path, int32_t size, int32_t* retrieved) = 0;
};

// The Studio system's answers.
class StudioSystemGuidSource final : public StudioGuidSource {
 public:
  explicit StudioSystemGuidSource(FMOD::Studio::System* system) : mpSystem(system) {}
  int32_t FlushCommands() override;
  int32_t GetBankCount(int32_t* count) override;
  int32_t GetBankList(void** banks, int32_t capacity, int32_t* count) override;
  int32_t GetEventCount(void* bank, int32_t* count) override;
  int32_t GetEventList(void* bank, void** events, int32_t capacity, int32_t* count) override;
  int32_t GetEventID(void* event, FMOD_GUID* id) override;
  int32_t GetBusCount(void* bank, int32_t* count) override;
  int32_t GetBusList(void* bank, void** buses, int32_t capacity, int32_t* count) override;
  int32_t GetBusID(void* bus, FMOD_GUID* id) override;
  int32_t LookupPath(const FMOD_GUID& id, char* path, int32_t size, int32_t* retrieved) override;

 private:
  FMOD::Studio::System* mpSystem;
};

// One table entry: the GUID and the path without its kind prefix (an event
// path keeps its leading "/").
struct FmodGuidEntry {
  FMOD_GUID mGuid;
  Symbol mPath;
};

class FmodGuidTables {
 public:
  using Table = Map<Symbol, FmodGuidEntry>;

  // --- Keys -------------------------------------------------------------------------------------
  // "{%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}": the first word, the
  // two half-words and the eight bytes in order, lower-case.
  static String FormatGuidKey(const FMOD_GUID& guid);
  static Symbol GuidKey(const FMOD_GUID& guid) { return Symbol(FormatGuidKey(guid).c_str()); }

  // --- Building ---------------------------------------------------------------------------------
  void BuildGuidMaps(StudioGuidSource& studio);                 // flush, clear all four, refill from every bank
  void BuildGuidMaps(FMOD::Studio::System* studio);             // the same from a Studio system
  static String GetFmodPath(StudioGuidSource& studio, const FMOD_GUID& guid);  // "" when no text is had
  void Clear();                                                 // empties all four tables

  // --- Lookups (audio thread) -----------------------------------------------------------------
  const FMOD_GUID* FindEventGuid(const Symbol& key) const;       // events, then snapshots, then language events
  const FMOD_GUID* FindBusGuid(const Symbol& key) const;         // buses only
  Symbol FindGuidKeyByPath(const Symbol& path) const;           // the four tables in order; empty when none
  Symbol FindBusGuidKeyByPath(const Symbol& path) const;        // buses only

  Table mEventGuidMap;
  Table mSnapshotGuidMap;
  Table mLangEventGuidMap;
  Table mBusGuidMap;

 private:
  void AddEvents(StudioGuidSource& studio, void* bank);
  void AddBuses(StudioGuidSource& studio, void* bank);
};
