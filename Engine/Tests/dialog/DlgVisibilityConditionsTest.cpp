// Visibility conditions of dialog nodes and children: the lazily made rule,
// the stored form with an empty rule left out (written, read and written
// again to the same bytes), the CRC, copies and merges, and the downstream
// test's node-kind masks.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "dialog/dlg/DlgDownstreamVisibilityConditions.h"
#include "dialog/dlg/DlgVisibilityConditions.h"
#include "dialog/dlg/DlgVisibilityConditionsOwner.h"
#include "gamelogic/Rule.h"
#include "handles/PropertySetTestSupport.h"
#include "meta/MetaCrc.h"
#include "support/TypeTestSupport.h"

namespace {

using namespace typetest;
using Downstream = DlgDownstreamVisibilityConditions;

// A rule that is not empty: one "Game Logic" condition item.
void GiveTests(Rule& rule, const char* key) {
  // The item is fetched by key and filled at once, with no lookup before it, so this works on a
  // rule that has no "Game Logic" item yet. The reading tests below find the item again under the
  // same name.
  LogicGroup::LogicItem& item = rule.mConditions.mItems[String("Game Logic")];
  item.mName = "Game Logic";
  const bool value = true;
  item.SetKeyValue<bool>(Symbol(key), &value, true);
}

// Each call starts from a fresh CRC32Info, so two results compare directly. The check is an EXPECT
// because gtest's ASSERT macros return without a value and cannot be used in a function that
// returns one.
uint32_t CrcOf(DlgVisibilityConditions& vis) {
  CRC32Info info;
  EXPECT_EQ(RunOp(vis, eMetaOp_AddToCRC32, &info), 1);
  return info.mCrc;
}

TEST(DlgDownstreamVisibilityConditions, MasksSelectTheEighteenNodeKindsAndNothingElse) {
  // The masks are set up before the first one is read. Kind n owns bit n - 1: kind 1 gives 0x1 and
  // kind 18 gives 1 << 17 = 0x20000, while 0 and 19 lie outside the range and give an empty mask.
  Downstream::InitNodeTypeMasks();
  EXPECT_EQ(Downstream::GetNodeTypeMask(1), 0x1u);
  EXPECT_EQ(Downstream::GetNodeTypeMask(18), 0x20000u);
  EXPECT_EQ(Downstream::GetNodeTypeMask(0), 0u);
  EXPECT_EQ(Downstream::GetNodeTypeMask(19), 0u);

  struct Case {
    uint32_t mFlags;
    std::vector<int32_t> mSelected;
  };
  // 0x3FFFF is the eighteen low bits, one per kind. 0x80000003 mixes a stray top bit with the bits
  // of kinds 1 and 2, so the stray bit must neither add a kind nor hide the two real ones.
  const Case cases[] = {
      {0x1, {1}},                 // Choices
      {0x20000, {18}},            // StoryBoard
      {0xFFFC0000, {}},           // bits 18 to 31 select nothing
      {0x80000003, {1, 2}},
      {0x3FFFF, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mFlags);
    Downstream d;
    d.mNodeTypeFlags = Flags(c.mFlags);
    std::vector<int32_t> selected;
    // The ids run past both ends of 1 to 18. Id 32 would own bit 31 if the rule went on, so the
    // case 0x80000003 shows that it does not.
    for (int32_t id = 0; id <= 32; ++id) {
      if (d.IsNodeTypeSet(id)) selected.push_back(id);
    }
    EXPECT_EQ(selected, c.mSelected);
  }

  Downstream d;
  d.SetNodeType(12, true);
  d.SetNodeType(1, true);
  d.SetNodeType(19, true);  // no such kind: nothing changes
  d.SetNodeType(0, true);
  // Kind 12 is bit 11, 0x800, and kind 1 is bit 0, so together they make 0x801. Clearing kind 12
  // afterwards must take away only its own bit.
  EXPECT_EQ(d.mNodeTypeFlags.mFlags, 0x801u);
  d.SetNodeType(12, false);
  EXPECT_EQ(d.mNodeTypeFlags.mFlags, 0x1u);
}

TEST(DlgDownstreamVisibilityConditions, StartsUnsetWithTheBudgetAndHoldsWithoutKindsToSearch) {
  ExpectDescriptionRow({GetTypeDescription<Downstream>(), "DlgDownstreamVisibilityConditions", nullptr, 0,
                        {{"mNodeTypeFlags", 0, "Flags"}, {"mMaxNumNodeEvals", 0, "int32"}},
                        {}});
  Downstream d;
  EXPECT_EQ(d.mNodeTypeFlags.mFlags, 0u);
  EXPECT_EQ(d.mMaxNumNodeEvals, -999);

  // The budget goes in by pointer, so Evaluate could change it. It still holds 7 after both calls,
  // which shows that neither early answer spends any of it.
  int32_t budget = 7;
  EXPECT_TRUE(d.Evaluate(nullptr, &budget, nullptr)) << "no kinds: true without a context, node or search";
  // 0x4 is bit 2, kind 3. With one kind selected the call has something to look for, and the
  // missing context and node now decide the answer.
  d.mNodeTypeFlags = Flags(0x4);
  EXPECT_FALSE(d.Evaluate(nullptr, &budget, nullptr)) << "no context and no node: false, not an error";
  EXPECT_EQ(budget, 7);
}

class DlgVisibilityConditionsTest : public proptest::PropertySetFixture {
 protected:
  void SetUp() override {
    // The base fixture is set up first because MakeNamed registers the set through it. The call
    // also fills mLogic, the handle that rules made in these tests are expected to hold.
    proptest::PropertySetFixture::SetUp();
    MakeNamed("runtime_game_logic.prop", &mLogic);
    Rule::SetGameLogicHandle(mLogic);
  }
  void TearDown() override {
    // The game logic handle is static state of Rule and would carry over into later tests, so it
    // is emptied while the fixture's tables still stand.
    Rule::SetGameLogicHandle(Handle<PropertySet>());
    proptest::PropertySetFixture::TearDown();
  }

  // Writes, reads into `into`, writes again; both writes give the same bytes.
  static Bytes RoundTripBytes(DlgVisibilityConditions& vis, DlgVisibilityConditions& into) {
    // The object is written once for the reference bytes and once more as the stream to read from.
    // Comparing bytes after the second write catches stored data that the reader loses or changes,
    // and returning them lets a caller compare another object against the same form.
    const Bytes first = StreamBytes(WriteBinary(vis));
    EXPECT_EQ(ReadBinary(WriteBinary(vis), into), 1);
    EXPECT_EQ(StreamBytes(WriteBinary(into)), first);
    return first;
  }

  Handle<PropertySet> mLogic;
};

TEST_F(DlgVisibilityConditionsTest, DescriptionsListTheStoredMembers) {
  // mpRule is not in the member list, so describing the members does not cover it. The tests of
  // writing, reading and the CRC below check the rule separately.
  ExpectDescriptionRow({GetTypeDescription<DlgVisibilityConditions>(), "DlgVisibilityConditions", nullptr, 0x8,
                        {{"mbDiesOff", 0, "bool"},
                         {"mFlags", 0x20, "Flags"},
                         {"mDownstreamVisCond", 0, "DlgDownstreamVisibilityConditions"},
                         {"mScriptVisCond", 0, "String"}},
                        {4, 74, 75, 15}});
  ExpectDescriptionRow({GetTypeDescription<DlgVisibilityConditionsOwner>(), "DlgVisibilityConditionsOwner", nullptr,
                        0x8, {{"mVisCond", 0, "DlgVisibilityConditions"}}, {}});
  DlgVisibilityConditions vis;
  EXPECT_EQ(RunOp(vis, 4, nullptr), 1);

  // New hands back an untyped object, so the cast must name the class whose description made it.
  // The same description deletes it at the end.
  auto* owner = static_cast<DlgVisibilityConditionsOwner*>(GetTypeDescription<DlgVisibilityConditionsOwner>()->New());
  ASSERT_NE(owner, nullptr);
  EXPECT_EQ(owner->mVisCond.mpRule, nullptr);
  EXPECT_EQ(owner->mVisCond.mFlags.mFlags, 0u);
  EXPECT_EQ(owner->mVisCond.mDownstreamVisCond.mMaxNumNodeEvals, -999);
  EXPECT_FALSE(owner->mVisCond.mbDiesOff);
  EXPECT_TRUE(owner->mVisCond.mScriptVisCond.empty());
  GetTypeDescription<DlgVisibilityConditionsOwner>()->Delete(owner);
}

TEST_F(DlgVisibilityConditionsTest, TheRuleIsMadeOnFirstUseBoundToTheGameLogicSet) {
  DlgVisibilityConditions vis;
  // With false, HasRule asks only whether a rule is there; with true, the rule must also hold
  // something. A new rule therefore answers true and false, and after GiveTests it answers true to
  // both.
  EXPECT_FALSE(vis.HasRule(false));
  Rule* rule = vis.GetRule();
  ASSERT_NE(rule, nullptr);
  EXPECT_EQ(vis.GetRule(), rule) << "made once";
  // 0x5 is 4 + 1, so bit 1 is also set in a rule made this way.
  EXPECT_EQ(rule->mFlags.mFlags, 0x5u) << "2 cleared, 4 set";
  EXPECT_EQ(rule->mhLogicProps, mLogic);
  EXPECT_TRUE(vis.mFlags.Test(DlgVisibilityConditions::eFlag_HasRule));
  EXPECT_TRUE(vis.HasRule(false)) << "a flagged empty rule";
  EXPECT_FALSE(vis.HasRule(true));
  GiveTests(*rule, "lights on");
  EXPECT_TRUE(vis.HasRule(true));

  vis.ClearRule();
  EXPECT_EQ(vis.mpRule, nullptr);
  EXPECT_FALSE(vis.HasRule(false));
  vis.ClearRule();  // nothing to clear
  // The flag has to go together with the pointer. If it stayed, the object would claim a rule it
  // no longer has.
  EXPECT_EQ(vis.mFlags.mFlags, 0u);
}

TEST_F(DlgVisibilityConditionsTest, AnEmptyRuleIsNeitherWrittenNorFoldedIntoTheCrc) {
  DlgVisibilityConditions plain;
  plain.mbDiesOff = true;
  plain.mScriptVisCond = "return true";
  plain.mDownstreamVisCond.mNodeTypeFlags = Flags(0x800);
  plain.mDownstreamVisCond.mMaxNumNodeEvals = 40;

  // The copy is taken before the empty rule is made, so the two objects differ in nothing but that
  // rule and its flag.
  DlgVisibilityConditions withEmpty(plain);
  Rule* empty = withEmpty.GetRule();
  const uint32_t crc = CrcOf(plain);
  EXPECT_EQ(CrcOf(withEmpty), crc);
  // The pointer itself is compared, so a new rule with equal content would not pass.
  EXPECT_EQ(withEmpty.mpRule, empty) << "the rule is back after the CRC";

  DlgVisibilityConditions read;
  read.GetRule();  // a rule the stored form does not have goes when read
  const Bytes bytes = RoundTripBytes(withEmpty, read);
  // mFlags is a stored member, so equal bytes also mean that the flag of an empty rule stays out
  // of the stored form. In memory withEmpty keeps the flag, while the object read back has flags
  // 0.
  EXPECT_EQ(StreamBytes(WriteBinary(plain)), bytes);
  EXPECT_EQ(withEmpty.mpRule, empty) << "the written object keeps its empty rule";
  EXPECT_TRUE(withEmpty.mFlags.Test(DlgVisibilityConditions::eFlag_HasRule));
  EXPECT_EQ(read.mpRule, nullptr);
  EXPECT_EQ(read.mFlags.mFlags, 0u);
  EXPECT_TRUE(read.mbDiesOff);
  EXPECT_STREQ(read.mScriptVisCond.c_str(), "return true");
  EXPECT_EQ(read.mDownstreamVisCond.mNodeTypeFlags.mFlags, 0x800u);
  EXPECT_EQ(read.mDownstreamVisCond.mMaxNumNodeEvals, 40);
}

TEST_F(DlgVisibilityConditionsTest, AStoredRuleIsReadIntoANewRuleBoundToTheGameLogicSet) {
  DlgVisibilityConditions vis;
  GiveTests(*vis.GetRule(), "door open");
  vis.GetRule()->mName = "visible";
  // Both objects have default values outside their rules, so only the rules can make the CRCs
  // differ.
  DlgVisibilityConditions other;
  other.GetRule();
  GiveTests(*other.GetRule(), "other key");
  EXPECT_NE(CrcOf(vis), CrcOf(other)) << "the rule is folded in";

  DlgVisibilityConditions read;
  RoundTripBytes(vis, read);
  ASSERT_NE(read.mpRule, nullptr);
  EXPECT_NE(read.mpRule, vis.mpRule);
  EXPECT_TRUE(read.HasRule(true));
  EXPECT_STREQ(read.mpRule->mName.c_str(), "visible");
  // The object read into never called GetRule, yet its rule has the same handle and flags as one
  // made there. Reading must therefore bind the rule as well as fill it.
  EXPECT_EQ(read.mpRule->mhLogicProps, mLogic);
  EXPECT_EQ(read.mpRule->mFlags.mFlags, 0x5u);
  LogicGroup::LogicItem& item = read.mpRule->mConditions.mItems[String("Game Logic")];
  EXPECT_TRUE(Get<bool>(item, "door open"));
}

TEST_F(DlgVisibilityConditionsTest, CopiesOwnTheirRuleAndNotTheirWeakIdentity) {
  DlgVisibilityConditions source;
  GiveTests(*source.GetRule(), "k");
  source.mbDiesOff = true;
  source.mScriptVisCond = "x";
  source.mDownstreamVisCond.mNodeTypeFlags = Flags(0x3);
  source.mDownstreamVisCond.mMaxNumNodeEvals = 12;
  // The weak pointer exists before the copy is made, so the source already has a slot that a plain
  // member-by-member copy would share.
  WeakPtr<DlgVisibilityConditions> weak(&source);

  auto* copy = new DlgVisibilityConditions(source);
  // With a shared slot, deleting the copy could disturb the weak pointers to the source. The check
  // of weak after the delete covers this from the other side.
  EXPECT_EQ(copy->mpWeakPointerSlot, nullptr);
  ASSERT_NE(copy->mpRule, nullptr);
  EXPECT_NE(copy->mpRule, source.mpRule);
  EXPECT_TRUE(copy->HasRule(true));
  EXPECT_TRUE(copy->mbDiesOff);
  EXPECT_STREQ(copy->mScriptVisCond.c_str(), "x");
  EXPECT_EQ(copy->mDownstreamVisCond.mNodeTypeFlags.mFlags, 0x3u);
  EXPECT_EQ(copy->mDownstreamVisCond.mMaxNumNodeEvals, 12);
  // The copy is made with new so that it can die in mid-test. If the two objects shared a rule,
  // the source would be left pointing at a deleted one.
  delete copy;
  EXPECT_TRUE(source.HasRule(true)) << "the source outlives its copy";
  EXPECT_EQ(weak.Get(), &source);

  DlgVisibilityConditions target;
  target.GetRule();
  target = DlgVisibilityConditions();
  EXPECT_EQ(target.mpRule, nullptr) << "a source without a rule clears the target's";
  EXPECT_EQ(target.mFlags.mFlags, 0u);
}

TEST_F(DlgVisibilityConditionsTest, MergingAddsTheOthersTestsWithoutTakingAwayOwnOnes) {
  DlgVisibilityConditions base;
  GiveTests(*base.GetRule(), "own");
  base.mbDiesOff = true;
  base.mScriptVisCond = "own script";
  base.mDownstreamVisCond.mNodeTypeFlags = Flags(0x1);
  base.mDownstreamVisCond.mMaxNumNodeEvals = 5;
  // The pointer is kept to show that merging an empty rule neither replaces nor remakes the rule
  // already there.
  Rule* own = base.mpRule;

  DlgVisibilityConditions weak;  // an empty rule, no dying off, no script
  weak.GetRule();
  weak.mDownstreamVisCond.mNodeTypeFlags = Flags(0x10);
  weak.mDownstreamVisCond.mMaxNumNodeEvals = 99;
  base.MergeFrom(weak);
  EXPECT_EQ(base.mpRule, own) << "an empty rule leaves this one alone";
  EXPECT_TRUE(base.mbDiesOff) << "false never clears it";
  EXPECT_STREQ(base.mScriptVisCond.c_str(), "own script");
  // The kind masks are joined, 0x1 | 0x10 = 0x11, while the budget stays at 5 and does not become
  // 99. The two downstream members follow different merge rules.
  EXPECT_EQ(base.mDownstreamVisCond.mNodeTypeFlags.mFlags, 0x11u);
  EXPECT_EQ(base.mDownstreamVisCond.mMaxNumNodeEvals, 5) << "the budget stays";

  DlgVisibilityConditions strong;
  GiveTests(*strong.GetRule(), "theirs");
  strong.mScriptVisCond = "their script";
  DlgVisibilityConditions fresh;
  fresh.MergeFrom(strong);
  ASSERT_NE(fresh.mpRule, nullptr);
  // The target had no rule, so it gets one of its own. Sharing the pointer would leave two objects
  // owning one rule.
  EXPECT_NE(fresh.mpRule, strong.mpRule);
  EXPECT_TRUE(fresh.HasRule(true));
  EXPECT_STREQ(fresh.mScriptVisCond.c_str(), "their script");
  EXPECT_FALSE(fresh.mbDiesOff);
  LogicGroup::LogicItem& item = fresh.mpRule->mConditions.mItems[String("Game Logic")];
  EXPECT_TRUE(item.ExistKey(Symbol("theirs"), false));
}

}  // namespace
