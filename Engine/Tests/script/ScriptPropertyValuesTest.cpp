// Property keys read and written from Lua: the storing rules by Lua value
// and key type, and the Lua forms of reflected values.
#include <cstring>
#include <string>

#include "ScriptTestSupport.h"
#include "animation/skeleton/Skeleton.h"
#include "animation/values/AnimatedValueDescriptions.h"
#include "animation/values/ScriptEnum.h"
#include "chore/Chore.h"
#include "handles/HandleDescriptions.h"
#include "handles/HandleObjectInfo.h"
#include "handles/PropertySet.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/IntrinsicTypes.h"
#include "platform/base/Console.h"
#include "script/ScriptPropertyValues.h"
#include "script/ScriptValueConversion.h"

namespace {

// Lua C functions are bare function pointers with no access to the fixture, so the three below
// reach the test's set through this global. It is valid only between SetUp and TearDown.
PropertySet* gSet = nullptr;

int TestSet(lua_State* L) {
  // The value is passed as stack index 2 rather than converted here, so the storing rules still
  // see its Lua type: '12' and 12 can end differently.
  SetPropertyFromScriptArg(L, gSet, Symbol(lua_tostring(L, 1)), 2);
  return 0;
}
int TestSymbolOf(lua_State* L) {
  PushSymbolToScript(L, Symbol(lua_tostring(L, 1)));
  return 1;
}
int TestGet(lua_State* L) {
  // Exactly one value has to be pushed for the return of 1 to hold; an absent key therefore gives
  // nil, which the "missing" row below relies on.
  PushPropertyValue(L, gSet, Symbol(lua_tostring(L, 1)), true);
  return 1;
}

class ScriptPropertyValuesTest : public scripttest::ScriptFixture {
 protected:
  void SetUp() override {
    // The base fixture comes first because it creates the Lua state that lua_register needs.
    ScriptFixture::SetUp();
    lua_register(L, "TestSet", &TestSet);
    lua_register(L, "TestGet", &TestGet);
    lua_register(L, "TestSymbolOf", &TestSymbolOf);
    gSet = &mSet;
    ConsoleBase::SetEngineConsole(&mConsole);
    Reset();
  }
  void TearDown() override {
    // mConsole and mSet are members of this fixture, so the global pointers to them are cleared
    // before they are destroyed.
    ConsoleBase::SetEngineConsole(nullptr);
    gSet = nullptr;
    ScriptFixture::TearDown();
  }
  // Puts every key back to a known value and type. Storing can change a key's type as well as its
  // value: after the row that writes true to "i", the next "i" row needs an int32 holding 1 again.
  void Reset() {
    const int32_t i = 1;
    const float f = 1.5f;
    const String s("text");
    const Symbol sym("old");
    const Vector3 v(1, 1, 1);
    const Color c(0, 0, 0, 1);
    const bool b = false;
    mSet.SetKeyValue(Symbol("i"), &i, true);
    mSet.SetKeyValue(Symbol("f"), &f, true);
    mSet.SetKeyValue(Symbol("s"), &s, true);
    mSet.SetKeyValue(Symbol("sym"), &sym, true);
    mSet.SetKeyValue(Symbol("v"), &v, true);
    mSet.SetKeyValue(Symbol("c"), &c, true);
    mSet.SetKeyValue(Symbol("b"), &b, true);
  }
  PropertySet mSet;
  ConsoleBase mConsole;
};

TEST_F(ScriptPropertyValuesTest, StoresByLuaValueAndKeyType) {
  struct Case {
    const char* key;
    const char* value;
    std::string readBack;  // Lua text of TestGet(key) afterwards
    bool reported;
  };
  // Numbers are cut toward zero, not floored, so -2.9 gives -2. Numeric text counts as a number
  // for "i" and "f", but a Symbol key ignores '12' and keeps "old" while taking 'abc'. Fields left
  // out of a table become 0 instead of keeping the old component: {x=2} over 1,1,1 reads 2,0,0. A
  // nil leaves the value alone, and a key that does not exist is not created; neither is reported.
  const Case cases[] = {
      {"i", "2.9", "2", false},
      {"i", "-2.9", "-2", false},
      {"i", "'0x10'", "16", false},
      {"f", "'12'", "12", false},
      {"s", "12", "12", false},
      {"s", "'new'", "new", false},
      {"sym", "'12'", "symbol: \"" + std::string(Symbol("old").AsCString()) + "\"", false},
      {"sym", "'abc'", "symbol: \"" + std::string(Symbol("abc").AsCString()) + "\"", false},
      {"i", "true", "true", false},  // a boolean replaces the value whatever the type
      {"v", "{x=2}", "2.000000,0.000000,0.000000", false},
      {"v", "'3,4,5'", "3.000000,4.000000,5.000000", false},
      {"c", "{r=0.5, a=1}", "0.5 1", false},
      {"i", "{}", "1", true},  // no table form for int32
      {"f", "nil", "1.5", false},
      {"missing", "5", "nil", false},
  };
  for (const Case& c : cases) {
    Reset();
    // "Render" is just a channel other than "ScriptError". Selecting it for each row keeps a
    // report made by one row from counting for the next.
    mConsole.SetChannel("Render");
    Do((std::string("TestSet('") + c.key + "', " + c.value + ")").c_str());
    // The channel is checked before the value is read back, because the Eval below runs script
    // code too and could select another channel.
    EXPECT_EQ(std::strcmp(mConsole.GetChannel(), "ScriptError") == 0, c.reported) << c.key << " = " << c.value;
    // The colour is checked through two fields of its Lua form; the other keys are compared
    // through tostring.
    const std::string read = std::string(c.key) == "c" ? Eval("TestGet('c').r .. ' ' .. TestGet('c').a")
                                                       : Eval(std::string("tostring(TestGet('") + c.key + "'))");
    EXPECT_EQ(read, c.readBack) << c.key << " = " << c.value;
  }
  EXPECT_FALSE(mSet.ExistKey(Symbol("missing"), true));
}

TEST_F(ScriptPropertyValuesTest, PushesValuesInTheirLuaForms) {
  Ptr<ScriptObject> out;
  int32_t i = -3;
  bool b = true;
  const char bytes[] = {'a', '\0', 'b'};
  // Built from a range so that the zero byte is kept. Read as a C string it would end after 'a',
  // and the length check below would see 1 instead of 3.
  String s(bytes, bytes + 3);
  PushValueToScript(out, L, &i, GetTypeDescription<int32_t>());
  PushValueToScript(out, L, &b, GetTypeDescription<bool>());
  PushValueToScript(out, L, &s, GetTypeDescription<String>());
  // A null value still takes a stack slot, as nil, so the four pushes sit at indices 1 to 4 in
  // order.
  PushValueToScript(out, L, nullptr, GetTypeDescription<int32_t>());
  EXPECT_EQ(lua_tonumber(L, 1), -3);
  EXPECT_TRUE(lua_toboolean(L, 2));
  EXPECT_EQ(lua_rawlen(L, 3), 3u);
  EXPECT_TRUE(lua_isnil(L, 4));
  // Plain values need no script object, so the out pointer is still empty after all four pushes.
  EXPECT_FALSE(out);
  lua_settop(L, 0);
  // A key without a typed value reads nil and reports on "ScriptOutput".
  mSet.CreateKeyInfo(Symbol("untyped"));
  mConsole.SetChannel("Render");
  EXPECT_EQ(Eval("tostring(TestGet('untyped'))"), "nil");
  EXPECT_STREQ(mConsole.GetChannel(), "ScriptOutput");
}

}  // namespace

namespace {

TEST_F(ScriptPropertyValuesTest, PropertySetTablesReadAndWriteKeys) {
  HandleObjectInfo* info = HandleObjectInfo::Create(ResourceAddress("scripted.prop"), GetTypeDescription<PropertySet>(), &mSet);
  ASSERT_TRUE(info);
  // This count keeps the entry alive for the whole test, whatever the record does with its own
  // hold.
  info->ModifyHandleCount(1);
  {
    Ptr<ScriptObject> record = ScriptManager::RetrieveScriptObject(info, GetTypeDescription<HandleObjectInfo>());
    record->PushTable(L);
    lua_setglobal(L, "props");
    // 7.5 goes into an int32 key and reads back as 7. The write to "missing" is dropped without
    // creating the key, and a Symbol works as an index just as text does.
    Do("props.i = 7.5 props.missing = 1 props[TestSymbolOf('f')] = 3");
    EXPECT_EQ(Eval("props.i .. ' ' .. props.f .. ' ' .. tostring(props.missing)"), "7 3 nil");
    EXPECT_FALSE(mSet.ExistKey(Symbol("missing"), true));
    // The global "props" still refers to the table, so the record is detached by hand; otherwise
    // it would go on holding the entry past the release below.
    record->SetObject(nullptr, nullptr);
  }
  info->mpObject = nullptr;  // the set is the test's, not the record's
  // The last count destroys an entry that is outside a handle table, so mpObject has to be null by
  // now.
  info->ModifyHandleCount(-1);
}

}  // namespace

namespace {

// A key holding a resource handle takes a resource's table: the handle of
// that resource is stored.
template <class T>
void CheckHandleKeyTakesTable(lua_State* L, PropertySet& set, ConsoleBase& console, const char* name) {
  T object;
  HandleObjectInfo* info = HandleObjectInfo::Create(ResourceAddress(name), GetTypeDescription<T>(), &object);
  ASSERT_TRUE(info) << name;
  info->ModifyHandleCount(1);
  {
    const Handle<T> none;
    // An empty handle gives the key its type, Handle<T>. Without it the key would not exist and
    // the store would be ignored, as for "missing" above.
    set.SetKeyValue(Symbol("handle"), &none, true);
    Ptr<ScriptObject> record = ScriptManager::RetrieveScriptObject(info, GetTypeDescription<HandleObjectInfo>());
    record->PushTable(L);
    lua_setglobal(L, "resource");
    console.SetChannel("Render");
    ScriptManager::DoString(String("TestSet('handle', resource)"));
    EXPECT_STRNE(console.GetChannel(), "ScriptError") << name;
    // This points at the value inside the set, so it may be used only until RemoveKey below.
    const Handle<T>* stored = set.GetKeyValuePtr<Handle<T>>(Symbol("handle"), false);
    ASSERT_TRUE(stored) << name;
    EXPECT_EQ(stored->GetHandleObjectInfo(), info) << name;
    // The stored handle, the script's global and the record all let go of the resource before its
    // object pointer is cleared and the test's own count is released.
    set.RemoveKey(Symbol("handle"));
    ScriptManager::DoString(String("resource = nil"));
    record->SetObject(nullptr, nullptr);
  }
  info->mpObject = nullptr;  // the object is the test's, not the record's
  info->ModifyHandleCount(-1);
}

TEST_F(ScriptPropertyValuesTest, HandleKeysTakeResourceTables) {
  CheckHandleKeyTakesTable<Skeleton>(L, mSet, mConsole, "rig.skl");
  CheckHandleKeyTakesTable<Chore>(L, mSet, mConsole, "walk.chore");
}

}  // namespace

namespace {

// A script enumeration reaches scripts as its text: the base type and a
// "ScriptEnum:<name>" type, which also carries the enumeration-wrapper flag.
TEST_F(ScriptPropertyValuesTest, ScriptEnumerationsArePushedAsTheirText) {
  Do("ScriptEnumSetValues('Weather', 'Sunny', 'Rainy')");
  MetaClassDescription* weather = MetaClassDescription::FindBySymbol(Symbol("ScriptEnum:Weather"));
  ASSERT_NE(weather, nullptr);
  const String rainy("Rainy");
  // The enumeration type is made at run time and has no C++ type to deduce, so its description is
  // passed explicitly along with a String as the value.
  mSet.SetKeyValue(Symbol("weather"), &rainy, weather, true);
  const ScriptEnum mood(String("Calm"));
  mSet.SetKeyValue(Symbol("mood"), &mood, true);
  EXPECT_EQ(Eval("type(TestGet('weather')) .. ' ' .. TestGet('weather') .. ' ' .. TestGet('mood')"),
            "string Rainy Calm");
  // mSet is destroyed only after TearDown, so the key whose type came from a script is removed
  // while the script state is still up.
  mSet.RemoveKey(Symbol("weather"));
}

}  // namespace
