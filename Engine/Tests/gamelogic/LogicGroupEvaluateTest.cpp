// Logic groups at work: items' tests (comparison codes, negation, operators)
// and actions (set, add, subtract) against the game-logic set, missing
// targets and keys, values of different types, and the nesting limit.
#include <gtest/gtest.h>

#include "gamelogic/LogicGroup.h"
#include "handles/PropertySetTestSupport.h"

namespace {

using Item = LogicGroup::LogicItem;

class LogicGroupEvaluateTest : public proptest::PropertySetFixture {
 protected:
  void SetUp() override {
    PropertySetFixture::SetUp();
    mLogic = &MakeNamed("logic.prop", &mHandle);
  }
  // An item on the game-logic set holding key = value.
  static Item& AddKey(LogicGroup& group, const char* key, int32_t value, int32_t comparison = 0, bool negate = false,
                      int32_t action = 0) {
    Item& item = group.mItems[String("Game Logic")];
    item.mName = "Game Logic";
    Put<int32_t>(item, key, value);
    item.mKeyComparisonList[Symbol(key)] = comparison;
    item.mKeyNegateList[Symbol(key)] = negate;
    item.mKeyActionList[Symbol(key)] = action;
    return item;
  }

  PropertySet* mLogic = nullptr;
  Handle<PropertySet> mHandle;
};

TEST_F(LogicGroupEvaluateTest, ComparisonCodesAndTheirNegations) {
  Put<int32_t>(*mLogic, "count", 5);
  struct Case {
    int32_t value;
    int32_t code;
    bool negate;
    bool expected;
  };
  const Case cases[] = {
      {5, 0, false, true},  {4, 0, false, false}, {4, 0, true, true},   {5, 0, true, false},
      {6, 1, false, true},  {5, 1, false, false}, {5, 1, true, true},   {6, 1, true, false},  // T < V; not: T >= V
      {4, 2, false, true},  {5, 2, false, false}, {5, 2, true, true},   {4, 2, true, false},  // T > V; not: T <= V
      {5, 3, false, true},  {4, 3, false, false}, {4, 3, true, true},                         // T <= V; not: T > V
      {5, 4, false, true},  {6, 4, false, false}, {6, 4, true, true},                         // T >= V; not: T < V
      {5, 7, false, false}, {5, 7, true, false},                                              // unknown codes never hold
  };
  for (const Case& c : cases) {
    LogicGroup group;
    AddKey(group, "count", c.value, c.code, c.negate);
    EXPECT_EQ(group.Evaluate(mHandle), c.expected) << "V " << c.value << " code " << c.code << " negate " << c.negate;
  }
}

TEST_F(LogicGroupEvaluateTest, OperatorsStopEarlyOrLetTheLastKeyDecide) {
  Put<int32_t>(*mLogic, "a", 1);
  Put<int32_t>(*mLogic, "b", 2);
  // Keys are visited in Symbol order; find which comes first.
  const bool aFirst = Symbol("a") < Symbol("b");
  struct Case {
    int32_t op;
    bool aHolds;
    bool bHolds;
  };
  for (const Case& c : {Case{1, true, false}, Case{1, true, true}, Case{2, false, true}, Case{2, false, false},
                        Case{0, true, false}, Case{0, false, true}}) {
    LogicGroup group;
    group.mOperator = c.op;
    AddKey(group, "a", c.aHolds ? 1 : 9);
    AddKey(group, "b", c.bHolds ? 2 : 9);
    const bool last = aFirst ? c.bHolds : c.aHolds;
    const bool expected = c.op == 1 ? (c.aHolds && c.bHolds) : c.op == 2 ? (c.aHolds || c.bHolds) : last;
    EXPECT_EQ(group.Evaluate(mHandle), expected) << "operator " << c.op;
  }
}

TEST_F(LogicGroupEvaluateTest, MissingTargetsKeysAndForeignTypesNeverHold) {
  Put<int32_t>(*mLogic, "count", 5);
  Put<float>(*mLogic, "ratio", 5.0f);
  LogicGroup empty;
  EXPECT_TRUE(empty.Evaluate(mHandle));
  EXPECT_FALSE(empty.Evaluate(Handle<PropertySet>())) << "no loaded set";

  LogicGroup keyless;
  keyless.mItems[String("Game Logic")].mName = "Game Logic";
  EXPECT_FALSE(keyless.Evaluate(mHandle)) << "an item without keys";

  LogicGroup absent;
  AddKey(absent, "no such key", 5);
  EXPECT_FALSE(absent.Evaluate(mHandle));

  LogicGroup agent;
  Item& item = agent.mItems[String("nobody")];
  item.mName = "nobody";
  Put<int32_t>(item, "count", 5);
  item.mKeyNegateList[Symbol("count")] = true;
  EXPECT_FALSE(agent.Evaluate(mHandle)) << "an agent that does not exist, even negated";

  LogicGroup caseDiffers;
  Item& lower = caseDiffers.mItems[String("game logic")];
  lower.mName = "game logic";
  Put<int32_t>(lower, "count", 5);
  EXPECT_FALSE(caseDiffers.Evaluate(mHandle)) << "names an agent, not the game-logic set";

  // An int32 reference against a float value: the types differ, so the test
  // is false whatever the code and negation.
  for (bool negate : {false, true}) {
    LogicGroup foreign;
    AddKey(foreign, "ratio", 5, 0, negate);
    EXPECT_FALSE(foreign.Evaluate(mHandle)) << "negate " << negate;
  }
}

TEST_F(LogicGroupEvaluateTest, NestedGroupsCombineWithTheGroupOperatorAndItemsWinOverThem) {
  Put<int32_t>(*mLogic, "count", 5);
  LogicGroup yes;
  AddKey(yes, "count", 5);
  LogicGroup no;
  AddKey(no, "count", 4);

  LogicGroup all;
  all.mLogicGroups.Add(yes);
  all.mLogicGroups.Add(no);
  EXPECT_FALSE(all.Evaluate(mHandle));
  all.mGroupOperator = 2;
  EXPECT_TRUE(all.Evaluate(mHandle));

  LogicGroup both;  // items and nested groups: only the items count
  AddKey(both, "count", 5);
  both.mLogicGroups.Add(no);
  EXPECT_TRUE(both.Evaluate(mHandle));

  // Nesting far beyond the limit is not followed (and does not recurse without end).
  LogicGroup deep = yes;
  for (int32_t i = 0; i < LogicGroup::kMaxDepth + 4; ++i) {
    LogicGroup outer;
    outer.mLogicGroups.Add(deep);
    deep = outer;
  }
  EXPECT_FALSE(deep.Evaluate(mHandle));
}

TEST_F(LogicGroupEvaluateTest, ActionsSetAddAndSubtractAndWriteOnlyChanges) {
  struct Case {
    int32_t action;
    int32_t expected;
    bool result;
  };
  for (const Case& c : {Case{0, 2, true}, Case{1, 7, true}, Case{2, 3, true}, Case{9, 5, false}}) {
    Put<int32_t>(*mLogic, "count", 5);
    LogicGroup group(1, 2);
    AddKey(group, "count", 2, 0, false, c.action);
    EXPECT_EQ(group.PerformActions(mHandle), c.result) << "action " << c.action;
    EXPECT_EQ(Get<int32_t>(*mLogic, "count"), c.expected) << "action " << c.action;
  }

  // An unchanged value is not written: the set is not marked changed.
  Put<int32_t>(*mLogic, "count", 2);
  mLogic->mPropertyFlags.Clear(PropertySet::eFlag_Modified);
  LogicGroup same(1, 2);
  AddKey(same, "count", 2);
  EXPECT_TRUE(same.PerformActions(mHandle));
  EXPECT_FALSE(mLogic->mPropertyFlags.Test(PropertySet::eFlag_Modified));
}

TEST_F(LogicGroupEvaluateTest, AFailingItemDoesNotStopTheOthersAndKeysSeenThroughParentsBecomeLocal) {
  Handle<PropertySet> parentHandle;
  PropertySet& parent = MakeNamed("defaults.prop", &parentHandle);
  Put<int32_t>(parent, "score", 10);
  mLogic->AddParent(parentHandle, false, true, false, false);

  LogicGroup group(1, 2);
  Item& missing = group.mItems[String("Absent agent")];
  missing.mName = "Absent agent";
  Put<int32_t>(missing, "score", 1);
  AddKey(group, "score", 3, 0, false, 1);
  Put<float>(*mLogic, "ratio", 1.0f);
  Put<int32_t>(group.mItems[String("Game Logic")], "ratio", 2);  // int32 against float: not performed
  EXPECT_FALSE(group.PerformActions(mHandle));
  EXPECT_EQ(Get<int32_t>(*mLogic, "score"), 13) << "the item after the failing one still acts";
  EXPECT_TRUE(mLogic->ExistKey(Symbol("score"), false)) << "written into the set itself";
  EXPECT_EQ(Get<int32_t>(parent, "score"), 10) << "the parent keeps its value";
  EXPECT_EQ(Get<float>(*mLogic, "ratio"), 1.0f);
}

}  // namespace
