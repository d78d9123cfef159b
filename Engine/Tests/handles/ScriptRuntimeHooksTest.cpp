// The handle layer's road to the script runtime above it: script function
// objects and property sets reach Lua only through the installed hooks, hand
// it no empty reference and release each reference once; without a runtime
// they hold and call nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PropertySetTestSupport.h"
#include "handles/Callbacks.h"
#include "handles/FunctionBase.h"
#include "handles/ScriptRuntimeHooks.h"

namespace {

// A stand-in runtime: globals are referenced by the length of their name,
// stack values by 100 + their index, and every question is written down.
struct Journal {
  std::vector<std::string> mEntries;
  const void* mpLastValue = nullptr;
  std::vector<PropertySet*> mForgottenSets;
};
Journal gJournal;

constexpr ScriptRuntimeHooks kRecordingRuntime = {
    [](lua_State*, int index, int32_t* reference) {
      gJournal.mEntries.push_back("stack " + std::to_string(index));
      *reference = 100 + index;
      return true;
    },
    [](const char* name) -> int32_t {
      gJournal.mEntries.push_back(std::string("ref ") + name);
      return static_cast<int32_t>(std::string(name).size());
    },
    [](int32_t reference) { gJournal.mEntries.push_back("release " + std::to_string(reference)); },
    [](int32_t first, int32_t second) {
      gJournal.mEntries.push_back("equal " + std::to_string(first) + " " + std::to_string(second));
      return true;
    },
    [](int32_t reference, const void* value, MetaClassDescription*) {
      gJournal.mEntries.push_back("call " + std::to_string(reference));
      gJournal.mpLastValue = value;
    },
    [](PropertySet* set) { gJournal.mForgottenSets.push_back(set); },
    [] {},
    [](HandleObjectInfo*) {},
};

class ScriptRuntimeHooksTest : public proptest::PropertySetFixture {
 protected:
  void SetUp() override {
    PropertySetFixture::SetUp();
    mpSaved = &GetScriptRuntimeHooks();
    gJournal = Journal();
  }
  void TearDown() override {
    SetScriptRuntimeHooks(mpSaved);
    PropertySetFixture::TearDown();
  }
  const ScriptRuntimeHooks* mpSaved = nullptr;
};

TEST_F(ScriptRuntimeHooksTest, WithoutARuntimeScriptFunctionsHoldAndCallNothing) {
  SetScriptRuntimeHooks(nullptr);
  LUAFunction byName{String("Handler")};
  EXPECT_EQ(byName.mRef, -1);
  const bool value = true;
  byName.Call(&value, GetTypeDescription<bool>());  // nothing to call, nothing happens
  LUAFunction other{String("Other")};
  EXPECT_TRUE(byName.Equals(other)) << "two functions holding nothing are the same";
  LUAFunction held(5);
  LUAFunction sameHeld(6);
  EXPECT_FALSE(held.Equals(sameHeld)) << "no runtime to compare the values";
  held.Release();
  EXPECT_EQ(held.mRef, -1);
}

TEST_F(ScriptRuntimeHooksTest, ScriptFunctionsReachTheRuntimeOnlyWithAReference) {
  SetScriptRuntimeHooks(&kRecordingRuntime);
  {
    Callbacks callbacks;
    callbacks.AddCallback(new LUAFunction(String("Handler")));   // reference 7
    const int32_t value = 3;
    EXPECT_EQ(callbacks.Call(&value, GetTypeDescription<int32_t>()), 1);
    EXPECT_EQ(gJournal.mpLastValue, &value);

    LUAFunction empty{String("")};                                // asks nothing
    empty.Call(&value, nullptr);
    LUAFunction seven(7);
    LUAFunction eight(8);
    EXPECT_TRUE(seven.Equals(eight));                             // the runtime compares the values
    EXPECT_FALSE(seven.Equals(empty)) << "an empty reference is never handed over";
    eight.SetByName(String("Abc"));                               // releases 8, takes 3
    LUAFunction::ReleaseAll();                                    // releases 7, 7 and 3 once each
    EXPECT_EQ(seven.mRef, -1);
  }  // the destructors find nothing left to release
  const std::vector<std::string> expected = {
      "ref Handler", "call 7",    "equal 7 8", "release 8", "ref Abc",
      "release 7",   "release 7", "release 3",
  };
  EXPECT_EQ(gJournal.mEntries, expected);
}

// The three ways a list takes a script function: by global name, from a
// state's stack, and by a registry reference it takes over; each becomes one
// function of the list, called in the order they were added.
TEST_F(ScriptRuntimeHooksTest, CallbacksTakeScriptFunctionsByNameByStackAndByReference) {
  SetScriptRuntimeHooks(&kRecordingRuntime);
  int stackStandIn = 0;  // the stand-in runtime never reads the state
  lua_State* L = reinterpret_cast<lua_State*>(&stackStandIn);
  {
    Callbacks callbacks;
    EXPECT_TRUE(callbacks.AddLuaCallback(String("OnLine")));   // reference 6
    EXPECT_TRUE(callbacks.AddLuaCallback(L, 2));                // reference 102
    EXPECT_TRUE(callbacks.AddLuaCallback(40));                  // taken over
    EXPECT_EQ(callbacks.Count(), 3);
    const bool value = true;
    EXPECT_EQ(callbacks.Call(&value, GetTypeDescription<bool>()), 3);
  }  // the list deletes its functions, which release their references
  const std::vector<std::string> expected = {
      "ref OnLine", "stack 2", "call 6", "call 102", "call 40", "release 6", "release 102", "release 40",
  };
  EXPECT_EQ(gJournal.mEntries, expected);

  // Out of pool memory, nothing is made, the list is unchanged and the
  // reference handed over is released.
  gJournal.mEntries.clear();
  Callbacks callbacks;
  PooledBlock::FailNextAllocations(&gPoolLUAFunction, 1);
  EXPECT_FALSE(callbacks.AddLuaCallback(7));
  EXPECT_EQ(callbacks.Count(), 0);
  EXPECT_EQ(gJournal.mEntries, std::vector<std::string>{"release 7"});
}

TEST_F(ScriptRuntimeHooksTest, ASetThatGoesAwayIsForgottenByTheRuntime) {
  SetScriptRuntimeHooks(&kRecordingRuntime);
  PropertySet* address = nullptr;
  {
    PropertySet set;
    address = &set;
  }
  ASSERT_FALSE(gJournal.mForgottenSets.empty());
  for (PropertySet* forgotten : gJournal.mForgottenSets) EXPECT_EQ(forgotten, address);
}

}  // namespace
