// Lua values the engine keeps: LUAFunction callback objects (calls,
// comparison, release of their registry references) and LuaReference slots.
#include <string>

#include "ScriptTestSupport.h"
#include "handles/Callbacks.h"
#include "handles/FunctionBase.h"
#include "animation/playback/PlaybackController.h"
#include "meta/IntrinsicTypes.h"
#include "script/ScriptWakeCallback.h"
#include "script/LuaReference.h"

namespace {

class LuaFunctionTest : public scripttest::ScriptFixture {
 protected:
  // The registry reference Lua hands out next: it grows only while
  // references are held.
  int32_t NextRegistryRef() {
    lua_pushboolean(L, 1);
    const int32_t ref = luaL_ref(L, LUA_REGISTRYINDEX);
    luaL_unref(L, LUA_REGISTRYINDEX, ref);
    return ref;
  }
};

TEST_F(LuaFunctionTest, CallsComparesAndHoldsNothingForMissingNames) {
  Do("got = 'none' function Handler(v) got = tostring(v) end");
  Callbacks callbacks;
  callbacks.AddCallback(new LUAFunction(String("Handler")));
  const int32_t value = 42;
  callbacks.Call(&value, GetTypeDescription<int32_t>());
  EXPECT_EQ(Eval("got"), "42");

  // Two objects made from the same function at different times are equal.
  lua_getglobal(L, "Handler");
  LUAFunction fromStack(L, -1);
  lua_pop(L, 1);
  LUAFunction byName{String("Handler")};
  EXPECT_NE(fromStack.mRef, byName.mRef);
  EXPECT_TRUE(fromStack.Equals(byName));
  LUAFunction other{String("print")};
  EXPECT_FALSE(fromStack.Equals(other));

  LUAFunction missing{String("NoSuchGlobal")};
  EXPECT_EQ(missing.mRef, -1);
  missing.Call(&value, GetTypeDescription<int32_t>());  // nothing happens
}

// A script function object expects its own type; its description cannot make
// one. A controller wake expects a playback controller, a dialog wake an int32.
TEST_F(LuaFunctionTest, ArgumentDescriptionsNameTheExpectedValue) {
  LUAFunction function;
  MetaClassDescription* own = GetTypeDescription<LUAFunction>();
  EXPECT_EQ(function.GetArgumentDescription(), own);
  EXPECT_STREQ(own->GetTypeName().c_str(), "LUAFunction");
  EXPECT_EQ(own->mClassSize, sizeof(LUAFunction));
  EXPECT_EQ(own->New(), nullptr);

  Ptr<ScriptObject> thread = ScriptObject::Create(nullptr, nullptr);
  ScriptControllerWakeCallback controllerWake(thread.get(), &ScriptObject::OnControllerFinished);
  ScriptDialogWakeCallback dialogWake(thread.get(), &ScriptObject::OnDlgFinished);
  EXPECT_EQ(controllerWake.GetArgumentDescription(), GetTypeDescription<PlaybackController>());
  EXPECT_EQ(dialogWake.GetArgumentDescription(), GetTypeDescription<int32_t>());
}

TEST_F(LuaFunctionTest, RegistryReferencesAreReleasedWithTheirObjects) {
  Do("function Handler() end");
  const int32_t before = NextRegistryRef();
  Callbacks callbacks;
  for (int i = 0; i < 10000; ++i) {
    callbacks.AddCallback(new LUAFunction(String("Handler")));
    LUAFunction probe{String("Handler")};
    callbacks.RemoveCallback(probe);
  }
  EXPECT_LE(NextRegistryRef(), before + 2);

  // ReleaseAll lets go of every live object's reference, as shutdown does.
  LUAFunction kept{String("Handler")};
  ASSERT_NE(kept.mRef, -1);
  ScriptManager::Shutdown();
  EXPECT_EQ(kept.mRef, -1);
  ASSERT_TRUE(ScriptManager::Initialize(false, false));
  L = ScriptManager::GetLuaState();
}

TEST_F(LuaFunctionTest, LuaReferencesShareSlotsAndReuseTheLastFreed) {
  const int32_t usedBefore = LuaReference::GetUsedSlotCount();
  Do("function F() return 1 end value = {}");
  LuaReference a;
  lua_getglobal(L, "value");
  a.SetFromStack(L, -1);
  lua_pop(L, 1);
  ASSERT_TRUE(a.IsSet());
  {
    LuaReference copy = a;
    EXPECT_EQ(LuaReference::GetUsedSlotCount(), usedBefore + 1);
  }
  EXPECT_FALSE(a.IsNil(L));
  a.Push(L);
  lua_getglobal(L, "value");
  EXPECT_TRUE(lua_rawequal(L, -1, -2));
  lua_pop(L, 2);

  a.Reset();
  EXPECT_EQ(LuaReference::GetUsedSlotCount(), usedBefore);
  EXPECT_TRUE(a.IsNil(L));

  LuaReference byName;
  lua_pushliteral(L, "F");
  byName.SetFunctionFromScriptArg(L, -1);
  lua_pushliteral(L, "value");  // not a function
  LuaReference notFunction;
  notFunction.SetFunctionFromScriptArg(L, -1);
  lua_pop(L, 2);
  EXPECT_TRUE(byName.IsSet());
  EXPECT_FALSE(notFunction.IsSet());
  byName.Push(L);
  EXPECT_TRUE(lua_isfunction(L, -1));
  lua_pop(L, 1);

  LuaReference nil;
  lua_pushnil(L);
  nil.SetFromStack(L, -1);
  lua_pop(L, 1);
  EXPECT_FALSE(nil.IsSet());
  EXPECT_TRUE(nil.ClearIfNil(L));
}

}  // namespace
