// Logic groups: construction, emptiness, deep copies, the clean-up of
// nested groups beside items and the game-logic link of "Game Logic" items.
#include <gtest/gtest.h>

#include "gamelogic/LogicGroup.h"
#include "gamelogic/LogicGroupTestSupport.h"
#include "handles/PropertySetTestSupport.h"
#include "support/TypeTestSupport.h"

namespace {

using namespace typetest;
using Item = LogicGroup::LogicItem;
using logictest::OneItemGroup;

// Builds small trees of logic groups, by hand or with OneItemGroup, and checks what the group's
// methods and its registered meta operations make of them. The property-set fixture is needed
// because items act as property sets with keys and parents. The tests look at nested groups by
// index and at items by name, and naming an item with operator[] adds it when it is missing. The
// depth test swaps an entry in the type description, which other users of the type share, so its
// swap, write and restore must stay in that order.
class LogicGroupTest : public proptest::PropertySetFixture {};

TEST_F(LogicGroupTest, GroupsStartAsConditionOrActionGroupsNamedZero) {
  MetaClassDescription* d = GetTypeDescription<LogicGroup>();
  ExpectDescriptionRow({d, "LogicGroup", nullptr, 0,
                        {{"mOperator", 0, "int32"},
                         {"mItems", 0, "Map<String,LogicGroup::LogicItem,less<String>>"},
                         {"mLogicGroups", 0, "DCArray<LogicGroup>"},
                         {"mGroupOperator", 0, "int32"},
                         {"mType", 0, "int32"},
                         {"mName", 0, "String"}},
                        {74}});
  // Made and deleted through the type description, so the defaults are those of an object the meta
  // system creates.
  auto* made = static_cast<LogicGroup*>(d->New());
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->mOperator, 1);
  EXPECT_EQ(made->mGroupOperator, 1);
  EXPECT_EQ(made->mType, 1);
  EXPECT_STREQ(made->mName.c_str(), "0");
  EXPECT_TRUE(made->mItems.empty());
  EXPECT_EQ(made->mLogicGroups.GetSize(), 0);
  d->Delete(made);

  // The second argument is the type. Both operator fields end at 2 as well, so neither keeps the 1
  // of a default group.
  LogicGroup actions(2, 2);
  EXPECT_EQ(actions.mOperator, 2);
  EXPECT_EQ(actions.mGroupOperator, 2);
  EXPECT_EQ(actions.mType, 2);
  EXPECT_STREQ(actions.mName.c_str(), "0");

  // Fills name, items and nested groups so that Clear has something to reset. Type and operators
  // go back to 1, so a cleared action group is a condition group afterwards.
  actions.mName = "kept";
  actions.mItems[String("x")].mName = "x";
  actions.mLogicGroups.AddDefault();
  actions.Clear();
  EXPECT_EQ(actions.mOperator, 1);
  EXPECT_EQ(actions.mGroupOperator, 1);
  EXPECT_EQ(actions.mType, 1);
  EXPECT_TRUE(actions.mItems.empty());
  EXPECT_EQ(actions.mLogicGroups.GetSize(), 0);
  EXPECT_STREQ(actions.mName.c_str(), "kept") << "Clear leaves the name";
}

TEST_F(LogicGroupTest, AGroupIsEmptyWithoutItemsInItOrBelowIt) {
  LogicGroup group;
  EXPECT_TRUE(group.IsEmpty());
  // Makes a chain of three groups without an item. An IsEmpty that merely counted nested groups
  // would already answer false here.
  group.mLogicGroups.AddDefault();
  group.mLogicGroups[0].mLogicGroups.AddDefault();
  EXPECT_TRUE(group.IsEmpty()) << "only empty nested groups";
  // Naming the item is enough to add it, and the answer has to come up through two levels.
  group.mLogicGroups[0].mLogicGroups[0].mItems[String("deep")];
  EXPECT_FALSE(group.IsEmpty()) << "an item two levels down";

  LogicGroup keyless;
  keyless.mItems[String("no keys")];
  EXPECT_FALSE(keyless.IsEmpty()) << "an item without keys still counts";
}

TEST_F(LogicGroupTest, CopiesOfGroupsCopyTheWholeTree) {
  // Three levels of types 1, 2 and 1, each with an item of its own, so a copy that stopped early
  // or mixed up levels would show.
  LogicGroup source = OneItemGroup("Game Logic", "count", 5);
  source.mName = "outer";
  source.mLogicGroups.Add(OneItemGroup("guard", "alarm", 1, 2));
  source.mLogicGroups[0].mLogicGroups.Add(OneItemGroup("dog", "bark", 3));

  auto* copy = new LogicGroup(source);
  EXPECT_STREQ(copy->mName.c_str(), "outer");
  ASSERT_EQ(copy->mLogicGroups.GetSize(), 1);
  ASSERT_EQ(copy->mLogicGroups[0].mLogicGroups.GetSize(), 1);
  EXPECT_EQ(copy->mLogicGroups[0].mType, 2);
  Item& deep = copy->mLogicGroups[0].mLogicGroups[0].mItems[String("dog")];
  EXPECT_EQ(Get<int32_t>(deep, "bark"), 3);
  // Different addresses mean the copy owns its items. With shared ones, the delete below would
  // take them from the source.
  EXPECT_NE(&deep, &source.mLogicGroups[0].mLogicGroups[0].mItems[String("dog")]);
  delete copy;

  Item& kept = source.mLogicGroups[0].mLogicGroups[0].mItems[String("dog")];
  EXPECT_EQ(Get<int32_t>(kept, "bark"), 3) << "the source outlives its copy";
  EXPECT_EQ(kept.mKeyComparisonList[Symbol("bark")], 2);

  // Assignment replaces what the target held.
  LogicGroup target = OneItemGroup("old", "gone", 1);
  target.mLogicGroups.AddDefault();
  // The target had one nested group and the assigned group has one too: a size of 1 means
  // replaced, 2 would mean appended.
  target = source.mLogicGroups[0];
  EXPECT_EQ(target.mItems.count(String("old")), 0u);
  EXPECT_EQ(target.mItems.count(String("guard")), 1u);
  EXPECT_EQ(target.mLogicGroups.GetSize(), 1);
}

// A group `depth` levels deep, each level holding the next as its only group.
// Built from the outside in: wrapping a copy of the chain so far at every
// level copied it depth times over.
LogicGroup Nested(int32_t depth) {
  // For a depth of 2 this gives outer, child and grandchild, and the grandchild gets the name; for
  // 0 the outer group itself is named. Every array receives a single element, so no later add
  // moves a group that level points to.
  LogicGroup outer;
  LogicGroup* level = &outer;
  for (int32_t i = 0; i < depth && level; ++i) level = level->mLogicGroups.AddDefault();
  if (level) level->mName = "innermost";
  return outer;
}

// A stored group is outside input: one nested deeper than the walks go is
// refused while it is read, before the reader recurses through it. The
// deep file is written with the plain member serialiser in place of the
// group's own operation.
TEST_F(LogicGroupTest, AStoredGroupNestedDeeperThanTheCapIsRefused) {
  // The boundary case: exactly kMaxDepth levels below the outer group must still be written and
  // read.
  LogicGroup atCap = Nested(LogicGroup::kMaxDepth);
  LogicGroup read;
  ASSERT_EQ(ReadBinary(WriteBinary(atCap), read), 1);
  const LogicGroup* level = &read;
  // Stops at the first level without exactly one nested group, so a chain cut short ends at an
  // unnamed group and fails the name check.
  for (int32_t i = 0; i < LogicGroup::kMaxDepth && level->mLogicGroups.GetSize() == 1; ++i) level = &level->mLogicGroups[0];
  EXPECT_STREQ(level->mName.c_str(), "innermost");

  LogicGroup tooDeep = Nested(LogicGroup::kMaxDepth + 1);
  int32_t written = 0;
  // The comma makes the write run first and then hands on the result it left in written.
  EXPECT_NE((WriteBinary(tooDeep, &written), written), 1) << "nor is such a group written";

  MetaOperationDescription* op = GetTypeDescription<LogicGroup>()->mpFirstOperation;
  while (op && op->id != eMetaOp_Serialize) op = op->mpNext;
  ASSERT_NE(op, nullptr);
  // Keeps the group's own serialiser, which would refuse to write 2000 levels, so that it can be
  // put back.
  const MetaOperation capped = op->mpOpFn;
  op->mpOpFn = &Meta::SerializeMembers;
  LogicGroup deepGroup = Nested(2000);
  const Ptr<DataStream> deep = WriteBinary(deepGroup);
  // Restored before the assertion, which may leave the test early, and before the read, which goes
  // through the same entry and would otherwise run without the cap.
  op->mpOpFn = capped;
  ASSERT_TRUE(deep);
  LogicGroup refused;
  EXPECT_NE(ReadBinary(deep, refused), 1);
}

TEST_F(LogicGroupTest, NestedGroupsBesideItemsAreDroppedAtEveryLevel) {
  LogicGroup group;
  // The outer group has no item, the inner one has an item and a nested group, so just the inner
  // level has something to drop.
  group.mLogicGroups.Add(OneItemGroup("inner", "k", 1));
  group.mLogicGroups[0].mLogicGroups.AddDefault();
  bool changed = false;
  group.DropSubgroupsBesideItems(changed);
  EXPECT_TRUE(changed) << "the nested group beside the inner item";
  ASSERT_EQ(group.mLogicGroups.GetSize(), 1) << "the outer group has no items: its nested groups stay";
  EXPECT_EQ(group.mLogicGroups[0].mLogicGroups.GetSize(), 0);

  changed = false;
  group.DropSubgroupsBesideItems(changed);
  EXPECT_FALSE(changed) << "nothing left to drop";
}

TEST_F(LogicGroupTest, TheGameLogicItemTakesTheSetAsItsOnlyParent) {
  Handle<PropertySet> logic;
  Put<int32_t>(MakeNamed("logic.prop", &logic), "score", 9);
  Handle<PropertySet> other;
  MakeNamed("other.prop", &other);

  LogicGroup group;
  group.mLogicGroups.Add(OneItemGroup("Game Logic", "k", 1));
  group.mLogicGroups.Add(OneItemGroup("game logic", "k", 1));  // another name: an agent
  Item& item = group.mLogicGroups[0].mItems[String("Game Logic")];
  // Gives the item a foreign parent first; a single parent after the attach then shows that the
  // old one was replaced, not joined.
  item.AddParent(other, false, true, false, false);
  group.AttachGameLogic(logic);
  ASSERT_EQ(item.mParentList.size(), 1u);
  EXPECT_EQ(item.mParentList.front(), logic);
  // The item itself holds just the key k, so the 9 is found through its new parent.
  EXPECT_EQ(Get<int32_t>(item, "score"), 9);
  EXPECT_TRUE(group.mLogicGroups[1].mItems[String("game logic")].mParentList.empty());

  // Detaching leaves no parent at all; the one replaced earlier does not come back.
  group.DetachGameLogic();
  EXPECT_TRUE(item.mParentList.empty());
}

}  // namespace
