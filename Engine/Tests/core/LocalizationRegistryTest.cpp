// The localisation registry: names to flag indices 0 to 23 and back, the
// lowest free index for a new name, and its stored form.
#include <gtest/gtest.h>

#include <string>

#include "core/LocalizationRegistry.h"
#include "handles/HandleTestSupport.h"
#include "support/TypeTestSupport.h"

namespace {

// Gives a different name for each number, so a later loop can rebuild the names it added instead
// of storing them.
Symbol FlagName(int32_t i) { return Symbol(("flag " + std::to_string(i)).c_str()); }

// Both maps hold the same pairs, each name once and each index once.
void ExpectConsistent(const LocalizationRegistry& r) {
  // Equal sizes make a walk over one map enough. If two names shared an index, GetFlagName could
  // match only one of them, so the indices are distinct and the reverse map has no room for an
  // extra pair. A failed ASSERT leaves only this helper; the calling test goes on.
  ASSERT_EQ(r.mFlagIndexMap.size(), r.mFlagIndexMapReverse.size());
  for (const auto& [name, index] : r.mFlagIndexMap) {
    EXPECT_EQ(r.GetFlagName(index), name) << index;
    EXPECT_GE(index, LocalizationRegistry::kFirstIndex);
    EXPECT_LE(index, LocalizationRegistry::kLastIndex);
  }
}

// Compares the maps as their Tree type, so M has to name a Tree that it converts to.
template <class M>
bool SamePairs(const M& a, const M& b) {
  return static_cast<const typename M::Tree&>(a) == static_cast<const typename M::Tree&>(b);
}

TEST(LocalizationRegistry, NewNamesTakeIndicesInOrderUntilAllTwentyFourAreUsed) {
  LocalizationRegistry r;
  for (int32_t i = 0; i < 24; ++i) {
    EXPECT_FALSE(r.HasFlag(FlagName(i)));
    EXPECT_EQ(r.AddFlag(FlagName(i)), i);
  }
  EXPECT_EQ(r.AddFlag(FlagName(24)), -1) << "the 25th name finds no index";
  EXPECT_FALSE(r.HasFlag(FlagName(24)));
  EXPECT_EQ(r.FindFlagIndex(FlagName(24)), -1);
  EXPECT_EQ(r.mFlagIndexMap.size(), 24u);
  // This second pass runs after the refused 25th name, to show that the failed add displaced none
  // of the 24.
  for (int32_t i = 0; i < 24; ++i) {
    EXPECT_TRUE(r.HasFlag(FlagName(i)));
    EXPECT_EQ(r.FindFlagIndex(FlagName(i)), i);
    EXPECT_EQ(r.GetFlagName(i), FlagName(i));
  }
  ExpectConsistent(r);
}

TEST(LocalizationRegistry, LookupsOfUnknownNamesAndFreeIndicesAnswerNothing) {
  LocalizationRegistry r;
  // Takes index 0, which makes 1 the lowest free index in the list below.
  r.AddFlag(Symbol("english"));
  EXPECT_EQ(r.FindFlagIndex(Symbol("never added")), -1);
  EXPECT_FALSE(r.HasFlag(Symbol("never added")));
  for (int32_t index : {1, 23, 24, -1, 1000})  // free, last, and outside the range
    EXPECT_EQ(r.GetFlagName(index), Symbol::EmptySymbol) << index;
}

TEST(LocalizationRegistry, RemovedIndexIsTheNextOneGiven) {
  LocalizationRegistry r;
  // Fills 0 to 7. Once 5 is removed the free indices are 5 and 8 to 23, so the first new name gets
  // 5 and the second skips 6 and 7 to get 8.
  for (int32_t i = 0; i < 8; ++i) r.AddFlag(FlagName(i));
  r.RemoveFlag(5);
  EXPECT_FALSE(r.HasFlag(FlagName(5)));
  EXPECT_EQ(r.GetFlagName(5), Symbol::EmptySymbol);
  EXPECT_EQ(r.AddFlag(Symbol("newcomer")), 5) << "the lowest free index";
  EXPECT_EQ(r.AddFlag(Symbol("another")), 8);
  ExpectConsistent(r);

  // Removing a free or out-of-range index changes nothing.
  r.RemoveFlag(5);
  // Read after 5 has been freed again, so in the loop 5 is a free index like 20, while -1 and 24
  // lie just outside the range.
  const size_t before = r.mFlagIndexMap.size();
  for (int32_t index : {5, 20, -1, 24}) r.RemoveFlag(index);
  EXPECT_EQ(r.mFlagIndexMap.size(), before);
  ExpectConsistent(r);
}

// Adding a registered name again must not give it a second index: the old
// index would still name it in the reverse map.
TEST(LocalizationRegistry, AddingARegisteredNameKeepsItsIndex) {
  LocalizationRegistry r;
  r.AddFlag(Symbol("a"));
  r.AddFlag(Symbol("b"));
  EXPECT_EQ(r.AddFlag(Symbol("a")), 0);
  EXPECT_EQ(r.mFlagIndexMap.size(), 2u);
  // A second index for "a" would show here: the reverse map would hold 0, 1 and 2 while the name
  // map still held two names.
  EXPECT_EQ(r.mFlagIndexMapReverse.size(), 2u);
  ExpectConsistent(r);
}

TEST(LocalizationRegistry, MergeAddsOnlyNewNamesAndReportsAFullRegistry) {
  LocalizationRegistry r;
  r.AddFlag(Symbol("kept"));
  Set<Symbol> names;
  names.insert(Symbol("kept"));
  names.insert(Symbol("new one"));
  names.insert(Symbol("new two"));
  bool added = false;
  EXPECT_TRUE(r.Merge(names, added));
  EXPECT_TRUE(added);
  // "kept" is in the merged set too and must stay at 0. The two new names take 1 and 2 in whatever
  // order the set yields them, so only the count is checked for them.
  EXPECT_EQ(r.FindFlagIndex(Symbol("kept")), 0);
  EXPECT_EQ(r.mFlagIndexMap.size(), 3u);

  // Reset before the call, so that a true left from the merge above cannot pass for a new one.
  added = false;
  EXPECT_TRUE(r.Merge(names, added)) << "nothing new";
  EXPECT_FALSE(added);

  // 21 indices are left; 22 new names: one fails, the others still go in.
  Set<Symbol> many;
  for (int32_t i = 0; i < 22; ++i) many.insert(FlagName(i));
  added = false;
  // The result and the flag answer different questions: false says that some name found no index,
  // while added says that at least one went in. Which name is refused depends on the order of the
  // set, so the test checks the size and not a name.
  EXPECT_FALSE(r.Merge(many, added));
  EXPECT_TRUE(added);
  EXPECT_EQ(r.mFlagIndexMap.size(), 24u);
  ExpectConsistent(r);

  Set<Symbol> collected;
  r.CollectFlagNames(collected);
  EXPECT_EQ(collected.size(), 24u);
  EXPECT_EQ(collected.count(Symbol("kept")), 1u);

  r.Clear();
  EXPECT_TRUE(r.mFlagIndexMap.empty());
  EXPECT_TRUE(r.mFlagIndexMapReverse.empty());
  // Numbering starts again at 0 after Clear.
  EXPECT_EQ(r.AddFlag(Symbol("again")), 0);
}

TEST(LocalizationRegistry, DescriptionAndBinaryRoundTrip) {
  RegisterEngineTypes();
  MetaClassDescription* d = GetTypeDescription<LocalizationRegistry>();
  EXPECT_STREQ(d->mpExt, "locreg");
  // The lookup by extension ignores case, as the stored extension is in lower case.
  EXPECT_EQ(MetaClassDescription::FindByExtension("LOCREG"), d);
  ASSERT_NE(d->GetMemberDescription("mFlagIndexMap"), nullptr);
  ASSERT_NE(d->GetMemberDescription("mFlagIndexMapReverse"), nullptr);

  LocalizationRegistry written;
  for (int32_t i = 0; i < 4; ++i) written.AddFlag(FlagName(i));
  // Leaves a gap, with 0, 2 and 3 in use, so the round trip has to keep the indices themselves and
  // not just the names.
  written.RemoveFlag(1);
  LocalizationRegistry read;
  ASSERT_EQ(typetest::ReadBinary(typetest::WriteBinary(written), read), 1);
  EXPECT_TRUE(SamePairs(read.mFlagIndexMap, written.mFlagIndexMap));
  EXPECT_TRUE(SamePairs(read.mFlagIndexMapReverse, written.mFlagIndexMapReverse));
  // The lowest free index has to follow from the maps just read. Had loading renumbered the three
  // names to 0, 1 and 2, the answer would be 3.
  EXPECT_EQ(read.AddFlag(Symbol("next")), 1);
}

// Adds nothing to HandleFixture. It needs a suite name of its own because googletest does not let
// TEST and TEST_F share one.
class LocalizationRegistryMaster : public hndtest::HandleFixture {};

TEST_F(LocalizationRegistryMaster, HandleNamesTheSharedRegistry) {
  EXPECT_STREQ(gMasterLocalizationRegistryName.c_str(), "MasterLocalizationRegistry.locreg");
  Handle<LocalizationRegistry> master = GetMasterLocalizationRegistry();
  EXPECT_EQ(master.GetObjectName(), Symbol("MasterLocalizationRegistry.locreg"));
  EXPECT_EQ(master.GetTypeDescription(), GetTypeDescription<LocalizationRegistry>());
  // Two separate calls must lead to the same info object, which is a stronger demand than equal
  // names.
  EXPECT_EQ(GetMasterLocalizationRegistry().GetHandleObjectInfo(), master.GetHandleObjectInfo()) << "one record";
}

}  // namespace
