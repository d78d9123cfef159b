// Rules: defaults, copies, the stored form (written, read and written again
// to the same bytes, without the game-logic link, nested groups beside items
// dropped), and the choice between actions and else-actions with the
// one-shot switch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gamelogic/LogicGroup.h"
#include "gamelogic/LogicGroupTestSupport.h"
#include "gamelogic/Rule.h"
#include "handles/PropertySetTestSupport.h"
#include "support/RecordingMetaStream.h"
#include "support/TypeTestSupport.h"

namespace {

using namespace typetest;
using Item = LogicGroup::LogicItem;

// A group holding one item of the given name with one negated int32 key.
LogicGroup GroupWithItem(const char* itemName, const char* key, int32_t value, int32_t type = 1) {
  LogicGroup group = logictest::OneItemGroup(itemName, key, value, type);
  // Finds the item under the name the helper stored it by. With value, comparison code 2 and
  // negation set, a round trip has three things to keep for the key.
  group.mItems[String(itemName)].mKeyNegateList[Symbol(key)] = true;
  return group;
}

// Base of the rule tests, which look at the rule object, its stored form and its execution. The
// game-logic set that a rule picks up when it is read sits in a static handle of Rule, so a test
// that sets it changes what later reads see, and TearDown takes it back.
class RuleTest : public proptest::PropertySetFixture {
 protected:
  void TearDown() override {
    // Cleared while the property fixture is still up; left alone, the handle would reach into the
    // next test.
    Rule::SetGameLogicHandle(Handle<PropertySet>());
    proptest::PropertySetFixture::TearDown();
  }

  // Writes the object, reads it into `into`, writes that again: both writes
  // must give the same bytes.
  template <class T>
  static Bytes RoundTripBytes(T& object, T& into) {
    // Writes the object twice, once for its bytes and once for the stream that is read, so a write
    // that altered the rule could show up as different bytes. The object is not const because
    // writing may change it, as with dropped nested groups.
    const Bytes first = StreamBytes(WriteBinary(object));
    EXPECT_EQ(ReadBinary(WriteBinary(object), into), 1);
    const Bytes second = StreamBytes(WriteBinary(into));
    EXPECT_EQ(first, second);
    return first;
  }
};

TEST_F(RuleTest, RulesStartWithFlagsThreeAndEmptyGroups) {
  ExpectDescriptionRow({GetTypeDescription<Rule>(), "Rule", nullptr, 0x804,
                        {{"mName", 0, "String"},
                         {"mRuntimePropName", 0, "String"},
                         {"mFlags", 0, "Flags"},
                         {"mConditions", 0, "LogicGroup"},
                         {"mActions", 0, "LogicGroup"},
                         {"mElse", 0, "LogicGroup"},
                         {"mAgentCategory", 0, "String"}},
                        {74, 75, 18, 19}});
  Rule rule;
  EXPECT_EQ(rule.mFlags.mFlags, 3u);
  EXPECT_TRUE(rule.mName.empty());
  EXPECT_TRUE(rule.mRuntimePropName.empty());
  EXPECT_TRUE(rule.mAgentCategory.empty());
  EXPECT_EQ(rule.mConditions.mType, 1);
  EXPECT_EQ(rule.mActions.mType, 2);
  EXPECT_EQ(rule.mElse.mType, 2);
  EXPECT_TRUE(rule.IsEmpty());
  EXPECT_TRUE(rule.mhLogicProps.IsNull());

  // Naming the item adds it. IsEmpty looks at conditions and actions, so an item among the
  // else-actions alone changes nothing.
  rule.mElse.mItems[String("else only")];
  EXPECT_TRUE(rule.IsEmpty()) << "the else-actions do not count";
  rule.mActions.mItems[String("act")];
  EXPECT_FALSE(rule.IsEmpty());
  rule.mConditions.mItems[String("test")];
  // Empties conditions and actions but not the else-actions, which keep their item. The actions
  // also lose their type 2.
  rule.ClearGroups();
  EXPECT_TRUE(rule.IsEmpty());
  EXPECT_EQ(rule.mActions.mType, 1) << "Clear makes every group a condition group";
  EXPECT_EQ(rule.mElse.mItems.size(), 1u);
}

TEST_F(RuleTest, ScriptObjectsAreCountedAndCopied) {
  Rule rule;
  // Two objects created and one released leave a count of 1.
  EXPECT_EQ(RunOp(rule, eMetaOp_ScriptObjectCreated, nullptr), 1);
  EXPECT_EQ(RunOp(rule, eMetaOp_ScriptObjectCreated, nullptr), 1);
  EXPECT_EQ(RunOp(rule, eMetaOp_ScriptObjectReleased, nullptr), 1);
  EXPECT_EQ(rule.mScriptObjectCount, 1);
  rule.mName = "door";
  rule.mFlags = Flags(0x23);
  rule.mActions = GroupWithItem("Game Logic", "open", 1, 2);
  Rule copy(rule);
  // The count is copied with the rest: the copy starts at 1 though no script object was reported
  // for it.
  EXPECT_EQ(copy.mScriptObjectCount, 1);
  EXPECT_STREQ(copy.mName.c_str(), "door");
  EXPECT_EQ(copy.mFlags.mFlags, 0x23u);
  EXPECT_EQ(copy.mActions.mItems.size(), 1u);
  Rule assigned;
  assigned = rule;
  EXPECT_EQ(assigned.mScriptObjectCount, 1);
  EXPECT_EQ(assigned.mActions.mItems.size(), 1u);
}

TEST_F(RuleTest, RulesReadBackToTheSameBytesWithTheAgentCategoryLast) {
  Handle<PropertySet> logic;
  MakeNamed("logic.prop", &logic);
  // Set before anything is read, because a rule takes the current game-logic set while it is being
  // read.
  Rule::SetGameLogicHandle(logic);

  Rule rule;
  rule.mName = "door rule";
  rule.mRuntimePropName = "door_runtime.prop";
  rule.mAgentCategory = "zz-category";
  // A value other than the default 3, so the check after the read cannot pass on a fresh rule.
  rule.mFlags = Flags(0x27);
  rule.mConditions = GroupWithItem("Game Logic", "door open", 1);
  rule.mActions = GroupWithItem("guard", "alarm", 2, 2);
  rule.mElse = GroupWithItem("Game Logic", "tries", 1, 2);
  // Links the "Game Logic" item of the conditions to the set by making the set its parent.
  rule.SetLogicProps(logic);
  Item& linked = rule.mConditions.mItems[String("Game Logic")];
  ASSERT_EQ(linked.mParentList.size(), 1u);

  Rule read;
  const Bytes bytes = RoundTripBytes(rule, read);
  // The write takes the link off and puts it back, so the rule in memory is as usable as before.
  EXPECT_EQ(linked.mParentList.size(), 1u) << "linked again after the write";

  // The stored form does not carry the link: an unlinked copy writes the same bytes.
  Rule unlinked(rule);
  // The copy has no link, and the current set is cleared as well, so equal bytes show that neither
  // finds its way into the stream. The rule read above has its own handle by now and is not
  // affected.
  unlinked.mConditions.DetachGameLogic();
  Rule::SetGameLogicHandle(Handle<PropertySet>());
  EXPECT_EQ(StreamBytes(WriteBinary(unlinked)), bytes);

  // The agent category is the last thing written.
  RecordingMetaStream recorded;
  EXPECT_EQ(Meta::PerformSerialize(&rule, GetTypeDescription<Rule>(), nullptr, &recorded), 1);
  const std::string text(recorded.bytes.begin(), recorded.bytes.end());
  // The category has 11 characters, so its last occurrence plus 11 must be the end of the text. If
  // it were missing, the sum would wrap round to 10 and not match.
  EXPECT_EQ(text.rfind("zz-category") + 11, text.size());
  EXPECT_LT(text.find("door rule"), text.find("door_runtime.prop"));

  EXPECT_STREQ(read.mName.c_str(), "door rule");
  EXPECT_STREQ(read.mRuntimePropName.c_str(), "door_runtime.prop");
  EXPECT_STREQ(read.mAgentCategory.c_str(), "zz-category");
  EXPECT_EQ(read.mFlags.mFlags, 0x27u);
  EXPECT_EQ(read.mActions.mType, 2);
  // operator[] would add a bare item if the read had lost it; the value, negation and comparison
  // code below prove that it came from the stream.
  Item& readItem = read.mConditions.mItems[String("Game Logic")];
  EXPECT_EQ(Get<int32_t>(readItem, "door open"), 1);
  EXPECT_TRUE(readItem.mKeyNegateList[Symbol("door open")]);
  EXPECT_EQ(readItem.mKeyComparisonList[Symbol("door open")], 2);
  EXPECT_EQ(read.mhLogicProps, logic) << "the game-logic set current when it was read";
  ASSERT_EQ(readItem.mParentList.size(), 1u);
  EXPECT_EQ(readItem.mParentList.front(), logic);
  EXPECT_TRUE(read.mElse.mItems[String("Game Logic")].mParentList.empty()) << "the else-actions are not linked";
}

TEST_F(RuleTest, AConditionGroupWithItemsAndNestedGroupsLosesTheNestedOnesWhenWritten) {
  Rule rule;
  rule.mConditions = GroupWithItem("Game Logic", "k", 1);
  rule.mConditions.mLogicGroups.Add(GroupWithItem("nested", "n", 2));
  // Gives the else-actions the same shape, an item beside a nested group, to show that the
  // clean-up leaves them out.
  rule.mElse = GroupWithItem("else", "e", 3, 2);
  rule.mElse.mLogicGroups.AddDefault();

  // Uses the stream directly because the test needs its flags, which are read before the stream is
  // closed.
  MetaStream writer;
  ASSERT_TRUE(writer.BeginWriteToMemory(ResourceAddress(Symbol("rule-test")), 0));
  EXPECT_EQ(Meta::SerializeObject(&rule, GetTypeDescription<Rule>(), nullptr, &writer), 1);
  EXPECT_TRUE(writer.GetFlags() & MetaStream::eStreamFlag_MembersConverted);
  Ptr<DataStream> data = writer.CloseToDataStream();
  EXPECT_EQ(rule.mConditions.mLogicGroups.GetSize(), 0) << "gone in memory right after the write";
  EXPECT_EQ(rule.mElse.mLogicGroups.GetSize(), 1) << "the else-actions are left alone";

  // The bytes were written with the nested group still in them and the clean-up came after, so
  // reading has to drop the group again and reports that with the same flag.
  Rule read;
  MetaStream reader;
  ASSERT_TRUE(reader.Open(data, MetaStream::eMode_Read, 0));
  EXPECT_EQ(Meta::SerializeObject(&read, GetTypeDescription<Rule>(), nullptr, &reader), 1);
  EXPECT_TRUE(reader.GetFlags() & MetaStream::eStreamFlag_MembersConverted) << "the stream held the nested group";
  reader.Close();
  EXPECT_EQ(read.mConditions.mLogicGroups.GetSize(), 0);
  EXPECT_EQ(read.mConditions.mItems.size(), 1u);
}

// The run-time set holds the one-shot switch; the logic set must be loaded
// for the conditions to hold.
class RuleExecuteTest : public RuleTest {
 protected:
  void SetUp() override {
    RuleTest::SetUp();
    // Creates both sets for every test. The raw pointer refers to the set behind mRuntimeHandle
    // and does not own it.
    MakeNamed("logic.prop", &mLogic);
    mRuntime = &MakeNamed("rule_runtime.prop", &mRuntimeHandle);
  }
  // Reads the switch from the set itself and not through a rule, so it shows what a rule has
  // stored there.
  bool Inactive() { return Get<bool>(*mRuntime, "Inactive"); }

  Handle<PropertySet> mLogic;
  Handle<PropertySet> mRuntimeHandle;
  PropertySet* mRuntime = nullptr;
};

TEST_F(RuleExecuteTest, EmptyConditionsHoldOnlyWithALoadedGameLogicSet) {
  Rule rule;
  EXPECT_FALSE(rule.TestConditions()) << "no game-logic set";
  rule.SetLogicProps(mLogic);
  EXPECT_TRUE(rule.TestConditions());
  // Adds an item without keys. No items at all hold, while an item with nothing to compare does
  // not.
  rule.mConditions.mItems[String("Game Logic")];
  EXPECT_FALSE(rule.TestConditions()) << "an item without keys does not hold";
}

TEST_F(RuleExecuteTest, AOneShotRuleSwitchesItselfOffAfterItsActions) {
  Rule rule;
  rule.SetLogicProps(mLogic);
  rule.mhRuntimeProps = mRuntimeHandle;
  // The default 3 plus 0x20, the one-shot bit; without it the switch stays untouched, as the plain
  // rule in the next test shows.
  rule.mFlags = Flags(0x23);
  // The conditions hold, the empty actions succeed, and the rule then writes true under
  // "Inactive", making the key on the way.
  rule.Execute();
  EXPECT_TRUE(mRuntime->ExistKey(Symbol("Inactive"), false)) << "created when missing";
  EXPECT_TRUE(Inactive());
  EXPECT_FALSE(rule.TestConditions()) << "inactive rules do not hold";
  // An item that stands for no agent. The answer true shows that the inactive rule did not try it.
  rule.mElse.mItems[String("would fail")];
  EXPECT_TRUE(rule.PerformElse()) << "nothing is performed while inactive";
  EXPECT_TRUE(rule.PerformActions());

  // The switch is nothing more than this key, so setting it to false is all it takes to use the
  // rule again.
  Put<bool>(*mRuntime, "Inactive", false);
  EXPECT_TRUE(rule.TestConditions()) << "active again once the key is false";
}

TEST_F(RuleExecuteTest, ARuleWhoseConditionsFailPerformsItsElseActions) {
  Rule rule;  // no game-logic set: the test fails
  rule.mhRuntimeProps = mRuntimeHandle;
  rule.mFlags = Flags(0x23);
  rule.mActions.mItems[String("never")];
  // The conditions fail, so Execute turns to the else-actions. An empty group succeeds, and
  // success on this side switches a one-shot rule off too.
  rule.Execute();
  EXPECT_TRUE(Inactive()) << "the (empty) else-actions succeeded and switched the rule off";

  Rule failing;
  failing.SetLogicProps(mLogic);
  failing.mhRuntimeProps = mRuntimeHandle;
  failing.mFlags = Flags(0x23);
  // The rules in this test share one run-time set, so the switch the first rule left on must be
  // reset before the next is tried.
  Put<bool>(*mRuntime, "Inactive", false);
  LogicGroup::LogicItem& absent = failing.mActions.mItems[String("Absent agent")];
  absent.mName = "Absent agent";
  // With a key to set and no agent of that name the action cannot be carried out, which makes the
  // group answer false.
  Put<int32_t>(absent, "k", 1);
  EXPECT_FALSE(failing.PerformActions());
  EXPECT_FALSE(Inactive()) << "actions that answer false leave a one-shot rule on";

  // Has the default flags 3. Its actions succeed, but without the 0x20 bit nothing is written to
  // the run-time set.
  Rule plain;  // no one-shot flag
  plain.SetLogicProps(mLogic);
  plain.mhRuntimeProps = mRuntimeHandle;
  plain.Execute();
  EXPECT_FALSE(Inactive());

  Rule unbound;  // no run-time set: never inactive, nothing switched
  unbound.SetLogicProps(mLogic);
  // One-shot, but with no set to keep the switch in, so the rule still holds after it has been
  // executed.
  unbound.mFlags = Flags(0x23);
  unbound.Execute();
  EXPECT_TRUE(unbound.TestConditions());
}

}  // namespace
