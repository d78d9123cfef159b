// The language database: line ids, the searches in one database, joining the
// list of loaded databases by reading, the searches over all loaded
// databases (lookup map, exact owner, expanded ranges, everything, aliases,
// by resource name and by file name), the game language and the stored form.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "LandbTestSupport.h"
#include "../resources/LocationTestSupport.h"
#include "dialog/dlg/Dlg.h"
#include "dialog/dlg/DlgManager.h"
#include "handles/ObjectCacheManager.h"
#include "handles/PropertySetTestSupport.h"
#include "resources/DataStreamFile.h"
#include "resources/ResourceDirectory.h"
#include "resources/ResourcePatchSet.h"
#include "text/language/LanguageDB.h"
#include "text/language/LanguageLookupMap.h"
#include "text/language/LanguageRegister.h"

namespace {

// Builds small language databases, dialogs and lookup maps in memory and checks which line each
// search returns, and from which database. The searches over all databases work on one shared
// linked list, whose order they may change, so many tests compare the list order as well as the
// line. Searches by id ask the lookup map first and then the list; searches by resource or file
// name walk the list first and then turn to language databases or dialogs outside it. Preferences,
// cached objects and patch sets are shared state too, so they must be set up before the search
// that depends on them.
constexpr uint32_t Id(uint32_t project, uint32_t database, uint32_t line) {
  return LanguageDB::ComposeLineID(project, database, line);
}

using landbtest::AddLine;
using landbtest::LanguageDBTest;
using landbtest::ListOrder;
using landbtest::MakeDB;

// Copies the ids in the set's own order, so that a comparison with a vector checks order as well
// as content.
std::vector<unsigned int> IdsOf(const Set<unsigned int>& ids) { return {ids.begin(), ids.end()}; }

TEST(LanguageDBLineIDs, ComposeAndSplit) {
  struct Case {
    uint32_t mProject, mDatabase, mLine, mId;
  };
  // Project, database and line take 11, 9 and 12 bits from the top down. For 1, 1, 1 that is
  // 2097152 + 4096 + 1 = 2101249, and the three highest values together fill all 32 bits. The last
  // row has line number 0, which must split off again without touching the database bits.
  const Case kCases[] = {
      {1, 1, 1, 2101249u},
      {1, 1, 4095, 2105343u},
      {2047, 511, 4095, 0xFFFFFFFFu},
      {3, 0x1FF, 0, (3u << 21) | (0x1FFu << 12)},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(Id(c.mProject, c.mDatabase, c.mLine), c.mId);
    EXPECT_EQ(LanguageDB::GetLineIDProject(c.mId), c.mProject);
    EXPECT_EQ(LanguageDB::GetLineIDDatabase(c.mId), c.mDatabase);
    EXPECT_EQ(LanguageDB::GetLineIDNumber(c.mId), c.mLine);
  }
  // Compiles only while composing an id stays a constant expression, so it guards more than the
  // value 0.
  static_assert(Id(0, 0, 0) == 0);
}

TEST_F(LanguageDBTest, SearchesInOneDatabase) {
  LanguageDB db;
  AddLine(db, 30, "thirty", 7);
  AddLine(db, 10, "same", 7);
  AddLine(db, 20, "same");
  AddLine(db, 40).mhAnimation.SetObject(Symbol("talk.anm"));
  AddLine(db, 50).mhVoiceData.SetObject(Symbol("talk.wav"));
  LanguageRes& both = AddLine(db, 60);
  both.mhVoiceData.SetObject(Symbol("both.wav"));

  EXPECT_EQ(db.FindRes(20)->mID, 20u);
  EXPECT_EQ(db.FindRes(21), nullptr);
  EXPECT_EQ(db.FindResByResName(Symbol("same"))->mID, 10u) << "the first in id order";
  EXPECT_EQ(db.FindResByResName(Symbol("other")), nullptr);
  EXPECT_EQ(db.FindResByAlias(7)->mID, 10u);
  EXPECT_EQ(db.FindResByAlias(8), nullptr);

  struct Case {
    const char* mName;
    uint32_t mFound;  // 0: none
  };
  const Case kCases[] = {
      {"", 0},
      {"20.lang", 20},          // a line id
      {"20", 20},               // without extension
      {"21.wav", 0},            // an id that is not here, and no such file
      {"talk.anm", 40},         // the lip-sync animation
      {"TALK.WAV", 50},         // the voice, by Symbol
      {"both.wav", 60},
      {"nothing.wav", 0},
  };
  // A missing line is turned into 0 before the comparison, so a failed search is reported with its
  // file name and no null pointer is followed.
  for (const Case& c : kCases) {
    LanguageRes* res = db.FindResByFileName(String(c.mName));
    EXPECT_EQ(res ? res->mID : 0u, c.mFound) << c.mName;
  }
}

// Expanded ranges are pairs of project and database that a database covers besides its own id. The
// test follows them through the membership check, the list of ranges and the collecting of line
// ids, which all have to agree on the same bounds.
TEST_F(LanguageDBTest, RangesLineIdsAndTheScratchWord) {
  LanguageDB plain;
  EXPECT_TRUE(plain.IsInExpandedRanges(0)) << "id 0 is in every database's ranges";
  EXPECT_FALSE(plain.IsInExpandedRanges(Id(1, 1, 1)));

  LanguageDB db;
  db.miUniqueID = 5;
  db.mExpandedIDRanges.Add({2, 3});
  db.mExpandedIDRanges.Add({4, 9});
  // The pair {2, 3} covers Id(2, 3, 1) up to Id(2, 3, 4095). Line number 0 lies just below it, and
  // Id(2, 4, 0) is the very next number above it. Id(1, 5, 17) carries the database's own unique
  // id 5, and that alone does not put it in the expanded ranges.
  const struct {
    uint32_t mId;
    bool mIn;
  } kCases[] = {{Id(2, 3, 1), true}, {Id(2, 3, 4095), true}, {Id(2, 3, 0), false}, {Id(2, 4, 0), false},
                {Id(4, 9, 17), true}, {Id(1, 5, 17), false}};
  for (const auto& c : kCases) EXPECT_EQ(db.IsInExpandedRanges(c.mId), c.mIn) << c.mId;

  // The same array serves both calls and is not emptied between them. The first call adds the
  // single range 0 to 0, the second adds one such entry plus one for each of the two pairs, so 1 +
  // 3 = 4 and the pairs stand at index 2 and 3.
  DCArray<TRange<unsigned int>> ranges;
  db.GetIDRanges(ranges, false);
  ASSERT_EQ(ranges.GetSize(), 1);
  EXPECT_EQ(ranges[0].min, 0u);
  EXPECT_EQ(ranges[0].max, 0u);
  db.GetIDRanges(ranges, true);
  ASSERT_EQ(ranges.GetSize(), 4) << "appended";
  EXPECT_EQ(ranges[2].min, Id(2, 3, 1));
  EXPECT_EQ(ranges[2].max, Id(2, 3, 4095));
  EXPECT_EQ(ranges[3].min, Id(4, 9, 1));

  // Id(1, 5, 1) lies outside the expanded ranges and Id(2, 3, 8) inside {2, 3}. The third line is
  // added under 77 and then loses its id; neither 77 nor 0 turns up in the results, so the
  // collecting goes by the line's own id and leaves out 0.
  AddLine(db, Id(1, 5, 1));
  AddLine(db, Id(2, 3, 8));
  AddLine(db, 77).mID = 0;  // a line without id
  Set<unsigned int> all, own;
  db.CollectLineIDs(all, true);
  db.CollectLineIDs(own, false);
  EXPECT_EQ(IdsOf(all), (std::vector<unsigned int>{Id(1, 5, 1), Id(2, 3, 8)}));
  EXPECT_EQ(IdsOf(own), (std::vector<unsigned int>{Id(1, 5, 1)})) << "outside the expanded ranges; id 0 counts as inside";

  // The middle part comes from the unique id 5 set above, so the result is 5 * 4096 + 12 = 20492.
  EXPECT_EQ(db.MakeLineID(12), Id(0, 5, 12)) << "the current project, 0 at start";

  // Nothing in the database changes between the two calls, only the preference, so the different
  // flags must come from the preference.
  Put<String>(Preferences(), "Game Language", String("french"));
  const LocalizeInfo& info = db.GetLocalizeInfo();
  EXPECT_EQ(info.mFlags.mFlags, 3u);
  Put<String>(Preferences(), "Game Language", String("german"));
  EXPECT_EQ(db.GetLocalizeInfo().mFlags.mFlags, 2u) << "read again on each call";
}

// Follows one database through writing, reading, copying and destruction, and checks after each
// step whether it is in the shared list. Reading is the step that joins the list, and the
// destructor has to take the database out again, or the list would keep a pointer to a dead
// object.
TEST_F(LanguageDBTest, OnlyReadingLinksAndCopiesStayOut) {
  LanguageDB written;
  written.miUniqueID = 4;
  written.miNextUniqueID = 3;
  written.mProjectID = 2;
  written.mFlags.mFlags = 1;
  AddLine(written, Id(2, 4, 1), "first").mLocalData.AddDefault()->mText = "Hello";
  AddLine(written, Id(2, 4, 2), "second", Id(2, 4, 1));
  written.mRegistry.AddFlag(Symbol("loud"));
  written.mExpandedIDRanges.Add({2, 8});
  EXPECT_FALSE(written.IsLinked()) << "made unlinked";
  // These bytes are the reference for the rest of the test: every database read below starts from
  // them.
  landbtest::Bytes bytes = landbtest::WrittenBytes(written);
  EXPECT_FALSE(written.IsLinked()) << "writing never links";

  {
    // Both live in an inner scope, so that they are destroyed before the count of linked databases
    // is checked against 0.
    LanguageDB first, second;
    ASSERT_EQ(typetest::ReadBinary(landbtest::StreamOver(bytes), first), 1);
    EXPECT_EQ(landbtest::WrittenBytes(first), bytes) << "byte-exact";
    EXPECT_EQ(first.FindRes(Id(2, 4, 2))->mIDAlias, Id(2, 4, 1));
    EXPECT_EQ(first.mRegistry.FindFlagIndex(Symbol("loud")), 0);
    ASSERT_EQ(typetest::ReadBinary(landbtest::StreamOver(bytes), second), 1);
    EXPECT_EQ(ListOrder(), (std::vector<LanguageDB*>{&first, &second})) << "appended at the tail";
    // The database already stands in the list. A second entry would raise the count to 3 and leave
    // one behind when the object is destroyed.
    ASSERT_EQ(typetest::ReadBinary(landbtest::StreamOver(bytes), first), 1);
    EXPECT_EQ(LanguageDB::GetLinkedCount(), 2) << "reading a linked database again does not add it twice";

    {
      // The source is linked at this moment. The copy takes over its lines and ranges but not its
      // place in the list, so its destructor must leave the neighbours alone.
      const LanguageDB copy(second);
      EXPECT_FALSE(copy.IsLinked());
      EXPECT_EQ(copy.mExpandedIDRanges.GetSize(), 1);
      EXPECT_EQ(copy.mLanguageResources.size(), 2u);
    }
    EXPECT_EQ(ListOrder(), (std::vector<LanguageDB*>{&first, &second})) << "destroying the copy changes nothing";
  }
  EXPECT_EQ(LanguageDB::GetLinkedCount(), 0) << "destroying unlinks";

  // The line map's count raised beyond the bytes left is refused.
  landbtest::ExpectRaisedCountRefused(written, 2, Id(2, 4, 1));
  // A refused read must not leave its half-read database in the list either.
  EXPECT_EQ(LanguageDB::GetLinkedCount(), 0);
}

// Walks through the steps of a search by id with databases built so that an earlier step fails or
// competes with a later one. Passing a place for the found database also moves that database to
// the head of the list, so the list order changes during the test and later expectations build on
// it.
TEST_F(LanguageDBTest, ByIdTriesTheOwnerThenTheRangesThenEverything) {
  const uint32_t line = Id(1, 3, 7);
  // Databases: A(3, no line), B(3, line) - the owner step stops at A; the
  // last step finds B.
  auto a = MakeDB(3, {});
  auto b = MakeDB(3, {line});
  LanguageDB* found = nullptr;
  EXPECT_EQ(LanguageDB::FindLanguageResByID(line, &found, false), b->FindRes(line));
  EXPECT_EQ(found, b.get());
  // The list began as A, B. The search reported B through the out pointer, and that brought it to
  // the front.
  EXPECT_EQ(ListOrder(), (std::vector<LanguageDB*>{b.get(), a.get()})) << "moved to the head";

  // A hidden database is never found, even as the exact owner.
  b->mFlags.mFlags = LanguageDB::eFlag_HiddenFromSearches;
  EXPECT_EQ(LanguageDB::FindLanguageResByID(line, &found, false), nullptr);
  // The second argument says whether hidden databases are skipped. Both databases have id 3 and B
  // stands first, so skipping gives A and not skipping gives B.
  EXPECT_EQ(LanguageDB::FindDatabase(3, true), a.get());
  EXPECT_EQ(LanguageDB::FindDatabase(3, false), b.get());
  b->mFlags.mFlags = 0;

  // A database whose ranges cover the id but lacks it ends the range step;
  // the last step still finds a later holder.
  auto ranged = MakeDB(9, {});
  // Id(1, 4, 2) has database part 4, which no database here has as its unique id, so the owner
  // step finds nothing. This one, with id 9, covers the id only through its range, and the next
  // one, with id 12, holds the line without covering it.
  ranged->mExpandedIDRanges.Add({1, 4});
  auto holder = MakeDB(12, {Id(1, 4, 2)});
  found = nullptr;
  EXPECT_EQ(LanguageDB::FindLanguageResByID(Id(1, 4, 2), &found, false), holder->FindRes(Id(1, 4, 2)));
  EXPECT_EQ(found, holder.get());
  // The range step takes a covering holder before the last step would try
  // the list's head.
  AddLine(*ranged, Id(1, 4, 2));
  // The search above moved the holder to the head. Now that the covering database has the line
  // too, the two steps would give different answers, which makes their order visible.
  const auto before = ListOrder();
  EXPECT_EQ(LanguageDB::FindLanguageResByID(Id(1, 4, 2), nullptr, false), ranged->FindRes(Id(1, 4, 2)));
  EXPECT_EQ(ListOrder(), before) << "no out database: no move";
  EXPECT_EQ(LanguageDB::FindLanguageResByID(Id(1, 4, 3), &found, false), nullptr);

  EXPECT_EQ(LanguageDB::FindDatabaseByAlias(99), nullptr);
  AddLine(*a, 500, nullptr, 99);
  EXPECT_EQ(LanguageDB::FindDatabaseByAlias(99), a.get());
  // Three databases hold the line by now, one of them hidden. The first call skips the hidden one
  // and adds 2, the second adds all 3 to the same array, which makes 5.
  DCArray<LanguageDB*> with;
  AddLine(*b, Id(1, 4, 2));
  b->mFlags.mFlags = LanguageDB::eFlag_HiddenFromSearches;
  LanguageDB::CollectDatabasesWithID(Id(1, 4, 2), with, true);
  EXPECT_EQ(with.GetSize(), 2);
  LanguageDB::CollectDatabasesWithID(Id(1, 4, 2), with, false);
  EXPECT_EQ(with.GetSize(), 5) << "appended";
}

// Lays out a chain across two databases (5 to 9 to 12), a loop of two, an alias to a missing line
// and an alias to itself. The same searches run twice, first with the single step and then with
// endless chains allowed, so the difference comes from that one setting.
TEST_F(LanguageDBTest, AliasesTakeOneStepUnlessChainsMayRunOn) {
  auto db = MakeDB(2, {});
  auto other = MakeDB(8, {});
  AddLine(*db, 5, nullptr, 9);
  AddLine(*other, 9, nullptr, 12);
  AddLine(*db, 12);
  AddLine(*db, 20, nullptr, 21);   // 20 -> 21 -> 20
  AddLine(*db, 21, nullptr, 20);
  AddLine(*db, 30, nullptr, 31);   // 31 is missing
  AddLine(*db, 40, nullptr, 40);   // itself

  // The id of the line found; -1 for none (a failure then reports, never crashes).
  const auto id = [](const auto& line) { return line ? static_cast<int64_t>(line->mID) : int64_t{-1}; };
  LanguageDB* found = db.get();
  EXPECT_EQ(id(LanguageDB::FindLanguageResByID(5, &found, true)), 9) << "one step by default";
  EXPECT_EQ(found, other.get());
  EXPECT_EQ(id(LanguageDB::FindLanguageResByID(5, &found, false)), 5);
  EXPECT_EQ(LanguageDB::FindLanguageResByID(30, &found, true), nullptr) << "not the aliasing line";
  EXPECT_EQ(found, nullptr);
  // Only one step is taken, so the loop between 20 and 21 does no harm here: 20 leads to 21 and
  // the search stops.
  EXPECT_EQ(id(LanguageDB::FindLanguageResByID(20, nullptr, true)), 21);
  EXPECT_EQ(id(LanguageDB::FindLanguageResByID(40, nullptr, true)), 40) << "one step to itself";

  // The setting for endless chains lives in the dialog manager, so the manager has to exist before
  // it can be set. The assertion stops the test before a null manager would be used.
  Dlg::Enable20System(true);
  DlgManager::Create();
  ASSERT_NE(DlgManager::Get(), nullptr);
  DlgManager::Get()->SetBehavior(DlgManager::eBehavior_AllowEndlessLangAliasChain, true);
  // The chain now runs from 5 over 9 in the other database to 12, back in the first one, and ends
  // there because 12 has no alias.
  EXPECT_EQ(id(LanguageDB::FindLanguageResByID(5, &found, true)), 12);
  EXPECT_EQ(found, db.get());
  EXPECT_EQ(LanguageDB::FindLanguageResByID(20, &found, true), nullptr) << "a cycle ends with none";
  EXPECT_EQ(found, nullptr);
  EXPECT_EQ(LanguageDB::FindLanguageResByID(30, nullptr, true), nullptr);
  EXPECT_EQ(LanguageDB::FindLanguageResByID(40, nullptr, true), nullptr) << "an endless chain of one";
}

// Two dialogs are put in the cache and a third is only a name. The map may hold sets for all
// three, but a search must answer only with a dialog that is loaded.
TEST_F(LanguageDBTest, TheLookupMapPassesOverDialogsThatAreNotLoaded) {
  Cached<Dlg>("first.dlog");
  Cached<Dlg>("second.dlog");
  const Handle<Dlg> first(ResourceAddress(Symbol("first.dlog")));
  const Handle<Dlg> second(ResourceAddress(Symbol("second.dlog")));
  const Handle<Dlg> absent(ResourceAddress(Symbol("absent.dlog")));
  LanguageLookupMap map;
  EXPECT_EQ(map.FindOrAddDlgIDSet(first, false), nullptr);
  EXPECT_EQ(map.mIDSets.GetSize(), 0) << "create false adds nothing";
  // The absent dialog gets its set first and with the same range as the loaded one. A search that
  // stopped at the first fitting range would therefore answer with the wrong dialog.
  map.FindOrAddDlgIDSet(absent, true)->mIDRange = {100, 200};
  map.FindOrAddDlgIDSet(first, true)->mIDRange = {100, 200};
  map.FindOrAddDlgIDSet(second, true)->mAdditionalIDs.insert(150);
  map.FindOrAddDlgIDSet(absent, true)->mAdditionalIDs.insert(300);
  EXPECT_EQ(map.mIDSets.GetSize(), 3) << "one set per dialog";
  struct Case {
    unsigned int mId;
    const Handle<Dlg>* mDialog;  // null: none
  };
  // Id 150 lies in two ranges and is also a single id of the second dialog; the absent dialog is
  // passed over and the range wins over the single id. 100 and 200 show that both ends belong to
  // the range. 300 is known only to the absent dialog, so nothing is found.
  const Case kCases[] = {{150, &first}, {100, &first}, {200, &first}, {201, nullptr}, {300, nullptr}};
  for (const Case& c : kCases) {
    const Handle<Dlg> found = map.FindDlg(c.mId);
    if (c.mDialog) {
      EXPECT_EQ(found, *c.mDialog) << c.mId;
    } else {
      EXPECT_TRUE(found.IsNull()) << c.mId;
    }
  }
  // Without the range's dialog loaded, the single ids answer.
  map.FindOrAddDlgIDSet(first, false)->mhDlg = absent;
  // Both ranges now belong to the dialog that is not loaded, so 150 falls through to the second
  // dialog's single ids.
  EXPECT_EQ(map.FindDlg(150), second);

  map.Clear();
  EXPECT_EQ(map.mIDSets.GetSize(), 0);
  EXPECT_GT(map.mIDSets.mCapacity, 0) << "the storage is kept";
}

// The set is filled with a range and an id that do not belong to the dialog, so anything left over
// from before the rebuild would show. The set pointer taken earlier is used again afterwards,
// which holds only because the rebuild refills the same set and adds none.
TEST_F(LanguageDBTest, RebuildingASetTakesTheDialogsLineIds) {
  Dlg* dialog = Cached<Dlg>("intro.dlog");
  AddLine(dialog->mLangDB, Id(1, 2, 1));
  AddLine(dialog->mLangDB, Id(1, 2, 9));
  dialog->mLangDB.mExpandedIDRanges.Add({1, 3});
  const Handle<Dlg> handle(ResourceAddress(Symbol("intro.dlog")));
  LanguageLookupMap map;
  LanguageLookupMap::DlgIDSet* set = map.FindOrAddDlgIDSet(handle, true);
  set->mIDRange = {5, 6};
  set->mAdditionalIDs.insert(77);
  map.RebuildDlgIDSet(handle);
  ASSERT_EQ(map.mIDSets.GetSize(), 1);
  EXPECT_EQ(set->mIDRange.min, 0u);
  EXPECT_EQ(set->mIDRange.max, 0u);
  // The old 77 is gone and both lines of the dialog are in. The expanded range {1, 3} adds
  // nothing: no id of it appears, and the set's own range stays 0 to 0.
  EXPECT_EQ(IdsOf(set->mAdditionalIDs), (std::vector<unsigned int>{Id(1, 2, 1), Id(1, 2, 9)}));
  EXPECT_EQ(set->mhDlg, handle);
  set->Clear();
  EXPECT_TRUE(set->mhDlg.IsNull());
  EXPECT_TRUE(set->mAdditionalIDs.empty());
}

TEST_F(LanguageDBTest, TheLookupMapFindsLoadedDialogsFirstAndMovesNothing) {
  Dlg* first = Cached<Dlg>("first.dlog");
  Dlg* second = Cached<Dlg>("second.dlog");
  AddLine(first->mLangDB, 150, "in first");
  AddLine(second->mLangDB, 150, "in second");
  AddLine(second->mLangDB, 160);
  LanguageLookupMap* map = Cached<LanguageLookupMap>("LanguageLookup.llm");
  LanguageLookupMap::DlgIDSet* ranged = map->FindOrAddDlgIDSet(Handle<Dlg>(ResourceAddress(Symbol("first.dlog"))), true);
  ranged->mIDRange = {100, 200};
  map->FindOrAddDlgIDSet(Handle<Dlg>(ResourceAddress(Symbol("second.dlog"))), true)->mAdditionalIDs.insert(150);

  auto head = MakeDB(1, {});
  // Ids 150 and 160 have database part 0, so this database with unique id 0 is their exact owner.
  // The map still comes before it for 150.
  auto listed = MakeDB(0, {150, 160});
  LanguageDB* found = nullptr;
  const auto order = ListOrder();
  EXPECT_EQ(LanguageDB::FindLanguageResByID(150, &found, false), first->mLangDB.FindRes(150)) << "ranges first";
  EXPECT_EQ(found, &first->mLangDB);
  EXPECT_EQ(ListOrder(), order) << "found through the map: no move";
  EXPECT_EQ(LanguageDB::FindLanguageResByID(160, &found, false), listed->FindRes(160))
      << "the range's dialog lacks it, the set's does not cover it: the list answers";
  // The answer for 160 came from the list, so the usual move to the head applies again.
  EXPECT_EQ(ListOrder(), (std::vector<LanguageDB*>{listed.get(), head.get()}));

  EXPECT_EQ(LanguageDB::FindLanguageResByID(0, &found, false), nullptr);
}

// The list holds one database, while the language databases are only cached and named in a folder,
// so they are reached by their file names. Each expected miss has its line present in some
// database, which shows that the search left that database out on purpose.
TEST_F(LanguageDBTest, ByResourceNameTriesTheListThenTheGameLanguagesDatabases) {
  AddFolder("lines", {"intro_english.landb", "intro_german.landb", "outro_english.landb", "intro.dlog"});
  Put<String>(Preferences(), "Game Language", String("english"));
  auto listed = MakeDB(4, {});
  AddLine(*listed, 1, "listed");
  LanguageDB* english = Cached<LanguageDB>("intro_english.landb");
  english->miUniqueID = 6;
  AddLine(*english, 2, "greeting");
  AddLine(*english, 3, "aliased", 1);
  LanguageDB* german = Cached<LanguageDB>("intro_german.landb");
  german->miUniqueID = 7;
  AddLine(*german, 2, "greeting");
  AddLine(*german, 5, "gruss");
  LanguageDB* skipped = Cached<LanguageDB>("outro_english.landb");
  skipped->miUniqueID = 4;  // the id of a database the list walk visited
  AddLine(*skipped, 8, "outro");

  LanguageDB* found = nullptr;
  EXPECT_EQ(LanguageDB::FindLanguageResByResName(Symbol(), &found, false), nullptr);
  EXPECT_EQ(LanguageDB::FindLanguageResByResName(Symbol("listed"), &found, false), listed->FindRes(1));
  EXPECT_EQ(found, listed.get());
  EXPECT_EQ(LanguageDB::FindLanguageResByResName(Symbol("greeting"), &found, false), english->FindRes(2));
  EXPECT_EQ(found, english);
  EXPECT_EQ(LanguageDB::FindLanguageResByResName(Symbol("gruss"), &found, false), nullptr) << "not the language";
  EXPECT_EQ(LanguageDB::FindLanguageResByResName(Symbol("outro"), &found, false), nullptr) << "visited id";
  EXPECT_EQ(LanguageDB::FindLanguageResByResName(Symbol("aliased"), &found, true), listed->FindRes(1));
  EXPECT_EQ(found, listed.get());
}

// The names of the game language's databases are kept between searches. The first search collects
// the English names, and a later change of the preference needs one of the two calls shown here to
// make the next search collect them anew.
TEST_F(LanguageDBTest, ChangingTheGameLanguageCollectsItsDatabaseNamesAgain) {
  AddFolder("lines", {"intro_english.landb", "intro_german.landb"});
  Cached<LanguageDB>("intro_english.landb")->miUniqueID = 6;
  LanguageDB* german = Cached<LanguageDB>("intro_german.landb");
  german->miUniqueID = 7;
  AddLine(*german, 5, "gruss");
  Put<String>(Preferences(), "Game Language", String("english"));
  EXPECT_EQ(LanguageDB::FindLanguageResByResName(Symbol("gruss"), nullptr, false), nullptr);
  Put<String>(Preferences(), "Game Language", String("german"));
  LanguageDB::OnGameLanguageChanged(String("german"));
  // With the English names still kept, this search would find nothing, as the one before did.
  EXPECT_EQ(LanguageDB::FindLanguageResByResName(Symbol("gruss"), nullptr, false), german->FindRes(5));
  Put<String>(Preferences(), "Game Language", String("english"));
  LanguageDB::ForgetLanguageDatabaseNames();  // as restoring a saved game does
  // Here it is the other way round: with the German names still kept, the line would be found.
  EXPECT_EQ(LanguageDB::FindLanguageResByResName(Symbol("gruss"), nullptr, false), nullptr);
}

// After the list, the search goes through the dialogs named in the resource folders and looks in
// the database inside each. One name in the folder has no cached dialog, so the walk must also
// cope with a name that leads to no object.
TEST_F(LanguageDBTest, ByFileNameTriesTheListThenEveryDialog) {
  AddFolder("dialogs", {"intro.dlog", "outro.dlog", "missing.dlog"});
  auto listed = MakeDB(4, {});
  AddLine(*listed, 10).mhVoiceData.SetObject(Symbol("hello.wav"));
  Dlg* intro = Cached<Dlg>("intro.dlog");
  // The id 5 differs from that of the listed database, so this dialog's database does not count as
  // visited and is searched.
  intro->mLangDB.miUniqueID = 5;
  AddLine(intro->mLangDB, 20).mhAnimation.SetObject(Symbol("wave.anm"));
  AddLine(intro->mLangDB, 21, nullptr, 10);
  Dlg* outro = Cached<Dlg>("outro.dlog");
  outro->mLangDB.miUniqueID = 4;  // visited in the list walk
  AddLine(outro->mLangDB, 30).mhAnimation.SetObject(Symbol("bow.anm"));

  LanguageDB* found = nullptr;
  EXPECT_EQ(LanguageDB::FindLanguageResByFileName(String(), &found, false), nullptr);
  EXPECT_EQ(LanguageDB::FindLanguageResByFileName(String("hello.wav"), &found, false), listed->FindRes(10));
  EXPECT_EQ(found, listed.get());
  EXPECT_EQ(LanguageDB::FindLanguageResByFileName(String("wave.anm"), &found, false), intro->mLangDB.FindRes(20));
  EXPECT_EQ(found, &intro->mLangDB);
  EXPECT_EQ(LanguageDB::FindLanguageResByFileName(String("21.wav"), &found, true), listed->FindRes(10));
  EXPECT_EQ(LanguageDB::FindLanguageResByFileName(String("bow.anm"), &found, false), nullptr) << "visited id";
}

TEST_F(LanguageDBTest, FileNamesAndTheGameLanguage) {
  struct NameCase {
    const char* mName;
    const char* mLanguage;
    const char* mFile;
  };
  // Both parts are put in lower case and only the last extension is dropped, so "a.b.dlog" keeps
  // its inner dot and becomes "a.b_german.landb".
  for (const NameCase& c : {NameCase{"Intro.dlog", "French", "intro_french.landb"},
                            NameCase{"a.b.dlog", "German", "a.b_german.landb"},
                            NameCase{"NoExtension", "English", "noextension_english.landb"}}) {
    EXPECT_EQ(LanguageDB::MakeLanguageFileName(String(c.mName), String(c.mLanguage)), String(c.mFile));
  }

  PropertySet& preferences = Preferences();
  EXPECT_EQ(LanguageDB::GetGameLanguage(), String()) << "no key";
  LanguageDB::SetGameLanguage(String("German"));
  EXPECT_EQ(LanguageDB::GetGameLanguage(), String("english")) << "no patch set of that name";
  // The patch set is not handed to any call below; that it exists and bears the name is enough for
  // the language to be accepted. It must live until the cases have run.
  auto* patch = new ResourcePatchSet;
  patch->SetName(Symbol("German"));
  struct Case {
    const char* mCurrent;  // null: no key
    const char* mSet;
    const char* mStored;
  };
  const Case kCases[] = {
      {nullptr, "German", "german"},
      {"english", "GERMAN", "german"},
      {"german", "German", "german"},     // the current value: nothing
      {"german", "French", "english"},    // no patch set
      {"", "French", "english"},
  };
  for (const Case& c : kCases) {
    // Clears what the case before has stored, so that a row without a current value really starts
    // without the key.
    preferences.RemoveKey(Symbol("Game Language"));
    if (c.mCurrent) Put<String>(preferences, "Game Language", String(c.mCurrent));
    LanguageDB::SetGameLanguage(String(c.mSet));
    EXPECT_EQ(LanguageDB::GetGameLanguage(), String(c.mStored)) << c.mSet;
  }
  // The value is of the wrong type and is not converted; the getter answers as if the key were
  // missing.
  Put<int32_t>(preferences, "Game Language", 3);
  EXPECT_EQ(LanguageDB::GetGameLanguage(), String()) << "another type";
  delete patch;
}

// Writes through a resource location that stands for a scratch folder, then opens the file
// directly from disk, so the check does not depend on the resource lookup.
TEST_F(LanguageDBTest, TheProjectFileNamesTheRegister) {
  loctest::ScratchFolder folder;
  Ptr<ResourceConcreteLocation> location =
      ResourceConcreteLocation_Directory::FindOrCreate(Symbol("<Project>/"), folder.Sub(""), false);
  ASSERT_TRUE(location);
  ASSERT_TRUE(LanguageDB::WriteProjectLanguageProperties(location));
  const Ptr<DataStream> file = DataStreamFile_Posix::Open(
      folder.Sub("project_lang.prop"), DataStreamFile_Posix::eAccess_Read, DataStreamFile_Posix::eDisposition_OpenExisting);
  PropertySet stored;
  ASSERT_EQ(typetest::ReadBinary(file, stored), 1);
  // One key in all: the file must hold the register's name and nothing else.
  EXPECT_EQ(stored.GetNumKeys(false), 1);
  EXPECT_EQ(Get<String>(stored, "Language Register Name"), String("register.lanreg"));
}

TEST_F(LanguageDBTest, RegisterAndLookupMapFilesAreByteExact) {
  // The register is found through this preference, so it has to be set before the first call of
  // Get.
  Put<String>(Preferences(), "Language Register Name", String("register.lanreg"));
  EXPECT_EQ(LanguageRegister::Get().GetObjectName(), Symbol("register.lanreg"));
  EXPECT_EQ(LanguageRegister::Get().GetTypeDescription(), GetTypeDescription<LanguageRegister>());
  EXPECT_STREQ(GetTypeDescription<LanguageRegister>()->mpExt, "lanreg");

  LanguageRegister reg;
  EXPECT_EQ(reg.miNextUniqueID, 1);
  // Differs from the starting value 1, so a read that left the default in place would fail the
  // check below.
  reg.miNextUniqueID = 0x1234;
  LanguageRegister regRead;
  landbtest::ExpectByteExact(reg, regRead);
  EXPECT_EQ(regRead.miNextUniqueID, 0x1234);

  // The first set has a range and three single ids, the second has one id and no range. Reading
  // back must keep the two sets apart and in order, and must not carry the range of the first over
  // to the second.
  LanguageLookupMap map;
  LanguageLookupMap::DlgIDSet* set = map.FindOrAddDlgIDSet(Handle<Dlg>(ResourceAddress(Symbol("a.dlog"))), true);
  set->mIDRange = {100, 200};
  for (unsigned int id : {300u, 301u, 302u}) set->mAdditionalIDs.insert(id);
  map.FindOrAddDlgIDSet(Handle<Dlg>(ResourceAddress(Symbol("b.dlog"))), true)->mAdditionalIDs.insert(7);
  LanguageLookupMap mapRead;
  landbtest::ExpectByteExact(map, mapRead);
  ASSERT_EQ(mapRead.mIDSets.GetSize(), 2);
  EXPECT_EQ(mapRead.mIDSets[0].mhDlg.GetObjectName(), Symbol("a.dlog"));
  EXPECT_EQ(mapRead.mIDSets[0].mAdditionalIDs.size(), 3u);
  EXPECT_EQ(mapRead.mIDSets[1].mIDRange.max, 0u);
  landbtest::ExpectRaisedCountRefused(map, 3, 300);  // the first set's single ids
}

}  // namespace
