// The GUID tables: key text, the kind prefixes, the language folder, the
// lookups' table orders, several banks, and paths that cannot be had.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Sound/SoundCore.h"
#include "Sound/StudioLibrary.h"
#include "SoundBankBuild.h"
#include "SoundLibraryTestSupport.h"
#include "sound/FmodGuidTables.h"

namespace guidtabletest {

// Builds GUID tables from studios whose content is known, then checks which table each object
// lands in and how it is found again by key or by path. FakeStudio stands behind the
// StudioGuidSource interface: a test fills mBanks, calls Finish to derive the path map, and passes
// the studio to BuildGuidMaps, which walks the banks and asks for each object's path. Two small
// subclasses replace the path lookup to give changing or unterminated answers. The last test runs
// the same build over a real Studio system with banks made in memory. Test GUIDs differ in Data1
// and the last byte of Data4, so those two arguments identify an object.
FMOD_GUID Guid(uint32_t first, uint8_t last) {
  FMOD_GUID g;
  g.Data1 = first;
  g.Data2 = 0x0a0b;
  g.Data3 = 0xC0DE;
  const uint8_t tail[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, last};
  std::memcpy(g.Data4, tail, 8);
  return g;
}

// Banks of events and buses, each object a GUID with a path (null: the path
// lookup fails).
struct Object {
  FMOD_GUID mGuid;
  const char* mpPath;
};
// Addresses of Bank and Object elements serve as the opaque handles of the interface, so the
// vectors must not grow or shrink while a build is walking them.
struct Bank {
  std::vector<Object> mEvents;
  std::vector<Object> mBuses;
};

class FakeStudio : public StudioGuidSource {
 public:
  std::vector<Bank> mBanks;
  // Text serves as the key because FMOD_GUID has no ordering that std::map could use.
  std::map<std::string, std::string> mPaths;  // key text -> path; later banks overwrite
  int32_t mFlushes = 0;
  std::vector<std::string> mCalls;

  // Must run after mBanks is filled and before the first lookup. Objects with a null path are left
  // out, which is what makes LookupPath fail for them.
  void Finish() {
    for (const Bank& bank : mBanks) {
      for (const auto* list : {&bank.mEvents, &bank.mBuses}) {
        for (const Object& o : *list) {
          if (o.mpPath) mPaths[FmodGuidTables::FormatGuidKey(o.mGuid).c_str()] = o.mpPath;
        }
      }
    }
  }

  int32_t FlushCommands() override {
    ++mFlushes;
    return 0;
  }
  int32_t GetBankCount(int32_t* count) override {
    *count = static_cast<int32_t>(mBanks.size());
    return 0;
  }
  int32_t GetBankList(void** banks, int32_t capacity, int32_t* count) override {
    *count = 0;
    // Stops storing at capacity, so a caller's array sized from GetBankCount is never overrun;
    // count reports the handles actually written.
    for (Bank& b : mBanks) {
      if (*count < capacity) banks[(*count)++] = &b;
    }
    return 0;
  }
  int32_t GetEventCount(void* bank, int32_t* count) override {
    *count = static_cast<int32_t>(static_cast<Bank*>(bank)->mEvents.size());
    return 0;
  }
  int32_t GetEventList(void* bank, void** events, int32_t capacity, int32_t* count) override {
    return List(static_cast<Bank*>(bank)->mEvents, events, capacity, count);
  }
  // Valid for handles from GetEventList, which are Object addresses; GetBusID makes the same cast
  // because buses are Objects too.
  int32_t GetEventID(void* event, FMOD_GUID* id) override {
    *id = static_cast<Object*>(event)->mGuid;
    return 0;
  }
  int32_t GetBusCount(void* bank, int32_t* count) override {
    *count = static_cast<int32_t>(static_cast<Bank*>(bank)->mBuses.size());
    return 0;
  }
  int32_t GetBusList(void* bank, void** buses, int32_t capacity, int32_t* count) override {
    return List(static_cast<Bank*>(bank)->mBuses, buses, capacity, count);
  }
  int32_t GetBusID(void* bus, FMOD_GUID* id) override {
    *id = static_cast<Object*>(bus)->mGuid;
    return 0;
  }
  int32_t LookupPath(const FMOD_GUID& id, char* path, int32_t size, int32_t* retrieved) override {
    // Logged before the search, so failed lookups appear in mCalls as well. A null path marks the
    // call that asks for the length.
    mCalls.push_back(path ? "fill " + std::to_string(size) : "length");
    auto it = mPaths.find(FmodGuidTables::FormatGuidKey(id).c_str());
    if (it == mPaths.end()) return 74;  // not found
    *retrieved = static_cast<int32_t>(it->second.size()) + 1;
    if (path) std::snprintf(path, static_cast<size_t>(size), "%s", it->second.c_str());
    return 0;
  }

 private:
  static int32_t List(std::vector<Object>& objects, void** out, int32_t capacity, int32_t* count) {
    *count = 0;
    for (Object& o : objects) {
      if (*count < capacity) out[(*count)++] = &o;
    }
    return 0;
  }
};

TEST(FmodGuidTables, KeysAreTheGuidsLowerCaseTextInBraces) {
  // Data1 is padded to eight digits, so 0xABCDEF prints as 00abcdef. The first two bytes of Data4
  // form the fourth group and the other six form the last one.
  EXPECT_STREQ(FmodGuidTables::FormatGuidKey(Guid(0x00ABCDEF, 0xEF)).c_str(),
               "{00abcdef-0a0b-c0de-0123-456789abcdef}");
  EXPECT_STREQ(FmodGuidTables::FormatGuidKey(FMOD_GUID{}).c_str(), "{00000000-0000-0000-0000-000000000000}");
  EXPECT_EQ(FmodGuidTables::GuidKey(Guid(1, 2)), Symbol("{00000001-0a0b-c0de-0123-456789abcd02}"));
}

TEST(FmodGuidTables, PrefixesSortObjectsIntoTheirTables) {
  FakeStudio studio;
  // One bank covers the sorting cases. Of the eight events, one goes to the event table, one to
  // the snapshots, two to the language events and four nowhere; of the three buses, the one with
  // an event path is dropped.
  studio.mBanks = {
      {{{Guid(1, 1), "event:/Music/Theme"},
        {Guid(2, 2), "event:/Langs/English/Line1"},
        {Guid(3, 3), "event:/LangsExtra/Hello"},  // only "/Langs" is compared
        {Guid(4, 4), "snapshot:/Underwater"},
        {Guid(5, 5), "bus:/Odd"},                  // a bus path among the events: skipped
        {Guid(6, 6), "vca:/Main"},
        {Guid(7, 7), nullptr},                     // no path to be had
        {Guid(8, 8), "/Music/event:/Theme"}},      // the prefix is not at the start
       {{Guid(10, 10), "bus:/"}, {Guid(11, 11), "bus:/Music"}, {Guid(12, 12), "event:/NotABus"}}},
  };
  studio.Finish();
  FmodGuidTables tables;
  // Indexing inserts a default entry. Were it to survive the rebuild, the bus count below would be
  // 3 instead of 2.
  tables.mBusGuidMap[Symbol("stale")];  // emptied by the rebuild
  tables.BuildGuidMaps(studio);
  EXPECT_EQ(studio.mFlushes, 1);

  // Also checks that each entry sits under the key of its own GUID. The result follows the table's
  // order, so tables with two entries are searched below rather than compared with a list.
  auto paths = [](const FmodGuidTables::Table& table) {
    std::vector<Symbol> out;
    for (const auto& [key, entry] : table) {
      EXPECT_EQ(key, FmodGuidTables::GuidKey(entry.mGuid));
      out.push_back(entry.mPath);
    }
    return out;
  };
  EXPECT_EQ(paths(tables.mEventGuidMap), (std::vector<Symbol>{Symbol("/Music/Theme")}));
  EXPECT_EQ(paths(tables.mSnapshotGuidMap), (std::vector<Symbol>{Symbol("/Underwater")}));
  const std::vector<Symbol> lang = paths(tables.mLangEventGuidMap);
  EXPECT_EQ(lang.size(), 2u);
  EXPECT_NE(std::find(lang.begin(), lang.end(), Symbol("/LangsExtra/Hello")), lang.end());
  const std::vector<Symbol> buses = paths(tables.mBusGuidMap);
  EXPECT_EQ(buses.size(), 2u);
  // Removing "bus:" from "bus:/" leaves the slash, so the root bus is found as "/" and not as an
  // empty name.
  EXPECT_NE(std::find(buses.begin(), buses.end(), Symbol("/")), buses.end());

  // Lookups by key: events, then snapshots, then language events; buses apart.
  const Symbol snapshot = FmodGuidTables::GuidKey(Guid(4, 4));
  const Symbol line = FmodGuidTables::GuidKey(Guid(2, 2));
  const Symbol bus = FmodGuidTables::GuidKey(Guid(11, 11));
  const Symbol event = FmodGuidTables::GuidKey(Guid(1, 1));
  ASSERT_NE(tables.FindEventGuid(snapshot), nullptr);
  EXPECT_EQ(tables.FindEventGuid(snapshot)->Data1, 4u);
  ASSERT_NE(tables.FindEventGuid(line), nullptr);
  EXPECT_EQ(tables.FindEventGuid(bus), nullptr);
  EXPECT_EQ(tables.FindBusGuid(event), nullptr) << "a bus lookup never finds an event";
  ASSERT_NE(tables.FindBusGuid(bus), nullptr);
  // Data4[7] holds the second argument of Guid, here 11.
  EXPECT_EQ(tables.FindBusGuid(bus)->Data4[7], 11);
  EXPECT_EQ(tables.FindEventGuid(Symbol("{unknown}")), nullptr);

  // Paths back to keys.
  EXPECT_EQ(tables.FindGuidKeyByPath(Symbol("/Music/Theme")), event);
  EXPECT_EQ(tables.FindGuidKeyByPath(Symbol("/Underwater")), snapshot);
  EXPECT_EQ(tables.FindGuidKeyByPath(Symbol("/Langs/English/Line1")), line);
  // Unlike FindEventGuid, the search by path reaches the buses too. The bus-only search further
  // down does not find the event path.
  EXPECT_EQ(tables.FindGuidKeyByPath(Symbol("/Music")), bus);
  EXPECT_EQ(tables.FindGuidKeyByPath(Symbol("event:/Music/Theme")), Symbol()) << "paths are kept without prefix";
  EXPECT_EQ(tables.FindBusGuidKeyByPath(Symbol("/Music")), bus);
  EXPECT_EQ(tables.FindBusGuidKeyByPath(Symbol("/Music/Theme")), Symbol());
}

TEST(FmodGuidTables, TheLaterBankWinsAndNoBankLeavesEveryTableEmpty) {
  FakeStudio studio;
  studio.mBanks = {{{{Guid(1, 1), "event:/Old"}}, {}}, {{{Guid(1, 1), "event:/New"}}, {}}};
  studio.Finish();
  studio.mPaths.clear();
  // The path lookup follows the object: one GUID in two banks answers the
  // path of the bank asked last.
  FmodGuidTables tables;
  struct TwoBankStudio : FakeStudio {
    int32_t mAsked = 0;
    int32_t LookupPath(const FMOD_GUID&, char* path, int32_t size, int32_t* retrieved) override {
      // Each path takes two calls, one for the length and one for the text. Calls 0 and 1
      // therefore serve the first bank and calls 2 and 3 the second; a different number of calls
      // per path would shift this switch.
      const char* text = mAsked < 2 ? "event:/Old" : "event:/New";
      ++mAsked;
      *retrieved = static_cast<int32_t>(std::strlen(text)) + 1;
      if (path) std::snprintf(path, static_cast<size_t>(size), "%s", text);
      return 0;
    }
  } twoBanks;
  twoBanks.mBanks = studio.mBanks;
  tables.BuildGuidMaps(twoBanks);
  // Both banks hold the same GUID and so the same key: the second entry replaces the first instead
  // of joining it.
  ASSERT_EQ(tables.mEventGuidMap.size(), 1u);
  EXPECT_EQ(tables.mEventGuidMap.begin()->second.mPath, Symbol("/New"));

  FakeStudio none;  // low-level mode: no bank loaded
  // The same tables object is used again, so this also shows that a build without banks removes
  // what the previous one entered.
  tables.BuildGuidMaps(none);
  EXPECT_TRUE(tables.mEventGuidMap.empty());
  EXPECT_TRUE(tables.mSnapshotGuidMap.empty());
  EXPECT_TRUE(tables.mLangEventGuidMap.empty());
  EXPECT_TRUE(tables.mBusGuidMap.empty());
  EXPECT_EQ(tables.FindGuidKeyByPath(Symbol("/New")), Symbol());
}

TEST(FmodGuidTables, APathIsAskedForTwiceIntoABufferOfItsLengthPlusOne) {
  FakeStudio studio;
  studio.mBanks = {{{{Guid(9, 9), "event:/A/B"}}, {}}};
  studio.Finish();
  EXPECT_STREQ(FmodGuidTables::GetFmodPath(studio, Guid(9, 9)).c_str(), "event:/A/B");
  // The length call answers 11, terminator included, and one more byte is added for the buffer,
  // hence 12.
  EXPECT_EQ(studio.mCalls, (std::vector<std::string>{"length", "fill 12"}));
  // A failed lookup gives an empty text, not an error the caller has to handle.
  EXPECT_STREQ(FmodGuidTables::GetFmodPath(studio, Guid(8, 8)).c_str(), "");

  // A library that writes no terminator still gives a bounded text.
  struct Unterminated : FakeStudio {
    int32_t LookupPath(const FMOD_GUID&, char* path, int32_t size, int32_t* retrieved) override {
      *retrieved = 3;
      // Fills the whole buffer with no terminator. With 3 reported and one byte added, four bytes
      // are written, yet the result must end after three.
      if (path) std::memset(path, 'x', static_cast<size_t>(size));
      return 0;
    }
  } unterminated;
  EXPECT_STREQ(FmodGuidTables::GetFmodPath(unterminated, Guid(1, 1)).c_str(), "xxx");
}

// The tables over the sound library's own Studio system and banks made by
// the bank tool: the real paths, prefixes and GUIDs.
TEST(FmodGuidTables, BuildFromTheStudioSystemsLoadedBanks) {
  using namespace SoundLibraryTest;
  // The library's control settings are shared between tests, so they are reset on entry as well as
  // at the end: a failed ASSERT returns before reaching the closing Reset.
  SoundLibraryControl::Reset();
  SoundLibraryControl::SetClockMode(SoundLibraryControl::ClockMode::kManual);
  SoundLibraryControl::SetOpenMode(SoundLibraryControl::OpenMode::kDeterministic);
  SoundLibraryControl::SetOutputMode(SoundLibraryControl::OutputMode::kNone);
  // Paths carry no prefix here; the kind comes from the line's keyword. The expected GUIDs further
  // down are made from the prefixed form, such as "event:/sfx/beep".
  const char* const description =
      "sound: beep wav tone 440 0.1\n"
      "bank: Master Bank\n"
      "bus: /SFX\n"
      "event: /sfx/beep\n"
      "plays: beep\n"
      "output: /SFX\n"
      "event: /Langs/English/line\n"
      "plays: beep\n"
      "snapshot: /Quiet\n"
      "level: /SFX 0.5\n";
  std::map<std::string, std::vector<uint8_t>> banks;
  std::string error;
  ASSERT_TRUE(SoundBankBuild::BuildText(description, banks, error)) << error;
  {
    FileTable& t = Files();
    // The inner block releases the mutex before any bank is loaded.
    std::lock_guard<std::mutex> lock(t.mMutex);
    t.mFiles.clear();
    // The names on the left must match those given to loadBankFile. Indexing banks with a name
    // that BuildText did not produce would quietly store an empty file.
    t.mFiles["5/a"] = banks["Master Bank.bank"];
    t.mFiles["5/b"] = banks["Master Bank.strings.bank"];
  }
  FMOD::Studio::System* studio = nullptr;
  ASSERT_EQ(FMOD::Studio::System::create(&studio, 0x00010506), FMOD_OK);
  FMOD::System* lowLevel = nullptr;
  ASSERT_EQ(studio->getLowLevelSystem(&lowLevel), FMOD_OK);
  // The hooks go in before the first load because "5/a" and "5/b" exist in the Files() table and
  // not on disk.
  ASSERT_EQ(lowLevel->setFileSystem(HookOpen, HookClose, HookRead, HookSeek, nullptr, nullptr, -1), FMOD_OK);
  ASSERT_EQ(studio->initialize(128, 0, FMOD_INIT_3D_RIGHTHANDED, nullptr), FMOD_OK);
  FMOD::Studio::Bank* master = nullptr;
  FMOD::Studio::Bank* strings = nullptr;
  ASSERT_EQ(studio->loadBankFile("5/a", FMOD_STUDIO_LOAD_BANK_NORMAL, &master), FMOD_OK);

  // Without the strings bank no path is known, so no object is entered.
  FmodGuidTables tables;
  tables.BuildGuidMaps(studio);
  EXPECT_TRUE(tables.mEventGuidMap.empty() && tables.mBusGuidMap.empty());

  ASSERT_EQ(studio->loadBankFile("5/b", FMOD_STUDIO_LOAD_BANK_NORMAL, &strings), FMOD_OK);
  // Tables do not follow the library by themselves: the paths from the strings bank appear once
  // the maps are built again.
  tables.BuildGuidMaps(studio);
  // Computes the expected key from the path through the bank tool's own MakeGuid, so the
  // expectation does not depend on the tables. Fields are copied one by one because the two GUID
  // types are distinct.
  auto key = [](const char* path) {
    const SoundBank::Guid g = SoundBankBuild::MakeGuid(path);
    FMOD_GUID id;
    id.Data1 = g.mData1;
    id.Data2 = g.mData2;
    id.Data3 = g.mData3;
    std::memcpy(id.Data4, g.mData4, 8);
    return FmodGuidTables::GuidKey(id);
  };
  EXPECT_EQ(tables.FindGuidKeyByPath(Symbol("/sfx/beep")), key("event:/sfx/beep"));
  EXPECT_EQ(tables.FindGuidKeyByPath(Symbol("/Quiet")), key("snapshot:/Quiet"));
  EXPECT_EQ(tables.FindGuidKeyByPath(Symbol("/Langs/English/line")), key("event:/Langs/English/line"));
  EXPECT_EQ(tables.FindBusGuidKeyByPath(Symbol("/SFX")), key("bus:/SFX"));
  EXPECT_EQ(tables.mLangEventGuidMap.size(), 1u);
  EXPECT_EQ(tables.mSnapshotGuidMap.size(), 1u);
  ASSERT_NE(tables.FindEventGuid(key("event:/sfx/beep")), nullptr);
  FMOD::Studio::EventDescription* beep = nullptr;
  // Handing the stored GUID back to Studio shows that its bytes survived the build, which
  // comparing keys alone would not prove.
  EXPECT_EQ(studio->getEventByID(tables.FindEventGuid(key("event:/sfx/beep")), &beep), FMOD_OK);
  ASSERT_NE(tables.FindBusGuid(key("bus:/SFX")), nullptr);
  FMOD::Studio::Bus* sfx = nullptr;
  EXPECT_EQ(studio->getBusByID(tables.FindBusGuid(key("bus:/SFX")), &sfx), FMOD_OK);

  EXPECT_EQ(studio->release(), FMOD_OK);
  SoundLibraryControl::Reset();
}

}  // namespace guidtabletest
