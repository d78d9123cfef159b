// The rules resource: its rules kept by name and run in name order, its
// stored form (flags and logic handle, then one block of names and rules),
// and each read rule bound to its run-time set's one-shot switch.
#include <gtest/gtest.h>

#include <vector>

#include "gamelogic/GameLogic.h"
#include "gamelogic/Rules.h"
#include "gamelogic/SaveLoadManager.h"
#include "handles/PropertySetTestSupport.h"
#include "support/TypeTestSupport.h"

namespace {

using namespace typetest;

class RulesTest : public proptest::PropertySetFixture {
 protected:
  void SetUp() override {
    PropertySetFixture::SetUp();
    mLogic = &MakeNamed("logic.prop", &mLogicHandle);
    GameLogic::SetHandle(mLogicHandle);
  }
  void TearDown() override {
    GameLogic::Release();
    SaveLoadManager::Shutdown();
    PropertySetFixture::TearDown();
  }
  // A rule that adds `step` to the game-logic key "count" when it holds.
  static Rule* Counting(const char* name, int32_t step, uint32_t flags = 3) {
    Rule* rule = new Rule;
    rule->mName = name;
    rule->mRuntimePropName = String(name) + "_runtime.prop";
    rule->mFlags = Flags(flags);
    LogicGroup::LogicItem& item = rule->mActions.mItems[String("Game Logic")];
    item.mName = "Game Logic";
    Put<int32_t>(item, "count", step);
    item.mKeyActionList[Symbol("count")] = 1;
    return rule;
  }

  PropertySet* mLogic = nullptr;
  Handle<PropertySet> mLogicHandle;
};

TEST_F(RulesTest, RulesRoundTripInNameOrderAndEndInactive) {
  Rules rules;
  EXPECT_EQ(rules.mhLogicProps, mLogicHandle) << "bound to the game-logic set when made";
  rules.mRuleMap[String("b-second")] = Counting("b-second", 10);
  rules.mRuleMap[String("a-first")] = Counting("a-first", 1);
  rules.SetActive(true);
  EXPECT_FALSE(rules.mFlags.Test(Rules::eFlag_Inactive));

  Rules read;
  read.mRuleMap[String("a-first")] = Counting("stale", 99);  // replaced by the stored rule of that name
  ASSERT_EQ(ReadBinary(WriteBinary(rules), read), 1);
  EXPECT_TRUE(rules.mFlags.Test(Rules::eFlag_Inactive)) << "set after every pass";
  const Bytes first = StreamBytes(WriteBinary(rules));
  EXPECT_EQ(StreamBytes(WriteBinary(read)), first);
  EXPECT_TRUE(read.mFlags.Test(Rules::eFlag_Inactive));
  std::vector<std::string> names;
  for (const auto& [name, rule] : read.mRuleMap) names.emplace_back(rule->mName.c_str());
  EXPECT_EQ(names, (std::vector<std::string>{"a-first", "b-second"}));

  // The stored form: the flags word first, then the block of names.
  const std::string bytes(first.begin(), first.end());
  EXPECT_LT(bytes.find("a-first"), bytes.find("b-second"));

  // Execute runs every rule, inactive or not, in name order.
  Put<int32_t>(*mLogic, "count", 0);
  read.Execute();
  EXPECT_EQ(Get<int32_t>(*mLogic, "count"), 11);
}

TEST_F(RulesTest, ARuleReadBackIsBoundToItsSwitchAndAOneShotRuleStaysOff) {
  Rules rules;
  rules.mRuleMap[String("once")] = Counting("once", 1, 0x23);
  Rules read;
  ASSERT_EQ(ReadBinary(WriteBinary(rules), read), 1);
  Rule* once = read.mRuleMap[String("once")];
  ASSERT_NE(once, nullptr);
  Handle<PropertySet> runtime = SaveLoadManager::GetRuntimeProperties(String("once_runtime.prop"));
  ASSERT_TRUE(runtime.IsLoaded());
  EXPECT_EQ(once->mhRuntimeProps, runtime);
  EXPECT_TRUE(runtime.Get()->ExistKey(Symbol("Inactive"), false)) << "made false when missing";
  EXPECT_FALSE(Get<bool>(*runtime.Get(), "Inactive", true));

  Put<int32_t>(*mLogic, "count", 0);
  once->Execute();
  once->Execute();
  EXPECT_EQ(Get<int32_t>(*mLogic, "count"), 1) << "a one-shot rule acts once";
  EXPECT_TRUE(Get<bool>(*runtime.Get(), "Inactive"));

  // Reading again keeps the switch that is already set.
  Rules again;
  ASSERT_EQ(ReadBinary(WriteBinary(rules), again), 1);
  EXPECT_FALSE(again.mRuleMap[String("once")]->TestConditions());
}

TEST_F(RulesTest, TheGameLogicSetParentsOnTheDefaultsAndClears) {
  Handle<PropertySet> defaultsHandle;
  PropertySet& defaults = MakeNamed("defaults.prop", &defaultsHandle);
  Handle<PropertySet> grandHandle;
  MakeNamed("grand.prop", &grandHandle);
  defaults.AddParent(grandHandle, false, true, false, false);

  Handle<PropertySet> logic = SaveLoadManager::GetRuntimeProperties(String(GameLogic::kSetName));
  EXPECT_EQ(SaveLoadManager::GetRuntimeProperties(String(GameLogic::kSetName)), logic) << "one set per name";
  GameLogic::SetHandle(logic);
  Put<int32_t>(*logic.Get(), "kept", 1);
  GameLogic::Set(defaultsHandle);
  EXPECT_TRUE(logic.Get()->IsMyParent(defaultsHandle, false));
  EXPECT_FALSE(logic.Get()->ExistKey(Symbol("kept"), false)) << "a new parent clears the set";

  Put<int32_t>(*logic.Get(), "kept", 1);
  GameLogic::Set(grandHandle);  // already a parent through the defaults
  EXPECT_TRUE(logic.Get()->ExistKey(Symbol("kept"), false));

  GameLogic::Clear();
  EXPECT_TRUE(logic.Get()->mParentList.empty());
  EXPECT_EQ(logic.Get()->GetNumKeys(false), 0);
}

}  // namespace
