// The property script functions driven from Lua: keys and values, parents
// ("globals"), the save-game marks, and Lua key callbacks with their
// registry references.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ScriptTestSupport.h"
#include "containers/ContainerDescriptions.h"
#include "containers/DCArray.h"
#include "containers/List.h"
#include "containers/Map.h"
#include "handles/FrameCounters.h"
#include "handles/FunctionBase.h"
#include "handles/HandleDescriptions.h"
#include "handles/PropertySet.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaResource.h"
#include "platform/base/Console.h"
#include "meta/ContainerInterfaceDescription.h"
#include "script/LuaPropertyKeyCallback.h"
#include "script/ScriptFunctionGroups.h"
#include "script/ScriptValueConversion.h"

namespace {

// SetIs(t, name): t is the table of the property set resource "<name>.prop".
int TestSetIs(lua_State* L) {
  ScriptObject* record = ScriptObject::FromScriptValue(L, 1);
  const Symbol wanted((std::string(lua_tostring(L, 2)) + ".prop").c_str());
  const bool same = record && record->mpDescription == GetTypeDescription<HandleObjectInfo>() &&
                    static_cast<HandleObjectInfo*>(record->mpObject)->mObjectName == wanted;
  lua_pushboolean(L, same);
  return 1;
}

class LuaPropertiesTest : public scripttest::CachedScriptFixture {
 protected:
  void SetUp() override {
    CachedScriptFixture::SetUp();
    lua_register(L, "Sym", &scripttest::LuaSymbol);
    lua_register(L, "SetIs", &TestSetIs);
    mA = AddSet("a");
    mP = AddSet("p");
    mG = AddSet("g");
    const int32_t one = 1;
    const float half = 0.5f;
    const String text("parent");
    mA->SetKeyValue(Symbol("own"), &one, true);
    mP->SetKeyValue(Symbol("pk"), &half, true);
    mP->SetKeyValue(Symbol("ps"), &text, true);
    mG->SetKeyValue(Symbol("gk"), &one, true);
    mP->AddParent(Handle<PropertySet>(Find("g.prop")), false, true, false, false);
    mA->AddParent(Handle<PropertySet>(Find("p.prop")), false, true, false, false);
  }
  // A loaded set cached under "<name>.prop"; the cache owns it.
  static PropertySet* AddSet(const char* name) { return AddLoaded<PropertySet>(std::string(name) + ".prop"); }
  // The registry reference Lua hands out next: it grows only while
  // references are held.
  int32_t NextRegistryRef() {
    lua_pushboolean(L, 1);
    const int32_t ref = luaL_ref(L, LUA_REGISTRYINDEX);
    luaL_unref(L, LUA_REGISTRYINDEX, ref);
    return ref;
  }

  PropertySet* mA = nullptr;  // parent p
  PropertySet* mP = nullptr;  // parent g
  PropertySet* mG = nullptr;
};

TEST_F(LuaPropertiesTest, KeysAndValues) {
  RunRows({
      // Creation by type name: case does not matter, "int" is int32.
      {"PropertyCreate('a', 'n', 'INT', 2.9)", "nil", false},
      {"PropertyGet('a', 'n')", "2", false},
      {"PropertyGetKeyType('a', 'n') == Sym('int32')", "true", false},
      {"PropertyCreate('a.prop', 'm', 'float')", "nil", false},
      {"PropertyGet('a', 'm')", "0", false},
      {"PropertyCreate('a', 'bad', 'NoSuchType', 1)", "nil", true},
      {"PropertyExists('a', 'bad')", "false", false},
      {"PropertyCreate('a', 'bad', {}, 1)", "nil", true},
      // Values, own and inherited.
      {"PropertySet('a', 'n', -2.9)", "nil", false},
      {"PropertyGet('a', 'n')", "-2", false},
      {"PropertyGet('a', 'gk')", "1", false},
      {"PropertyGet(Sym('a.prop'), 'own')", "1", false},
      {"PropertySet('a', 'nothere', 5)", "nil", false},
      {"PropertyExists('a', 'nothere')", "false", false},
      {"PropertyExists('a', 'pk')", "true", false},
      {"PropertyExists('a', 'pk', false)", "false", false},
      {"PropertyGetKeyType('a', 'ps') == Sym('String')", "true", false},
      {"PropertyGetKeyType('a', 'none')", "nil", false},
      // Counting and listing.
      {"PropertyNumKeys('a')", "3", false},
      {"PropertyNumKeys('a', true)", "6", false},
      {"#PropertyKeys('a')", "6", false},
      {"#PropertyGetKeys('p')", "3", false},
      // Missing sets and wrong kinds: fallbacks, never a Lua error.
      {"PropertyGet('missing', 'n')", "nil", false},
      {"PropertyGet(12, 'n')", "nil", false},
      {"PropertyGet({}, 'n')", "nil", true},
      {"PropertyGet(true, 'n')", "nil", true},
      {"PropertyExists('missing', 'n')", "false", false},
      {"PropertyNumKeys('missing')", "nil", false},
      {"PropertyKeys('missing')", "nil", true},
      {"PropertyGetKeys('missing')", "nil", false},
      {"PropertyGetKeyType('missing', 'n')", "nil", false},
      {"PropertyIsLocal('missing', 'n')", "false", false},
      {"PropertyMakeLocal('missing', 'n')", "false", false},
      {"PropertySetIsRuntime('missing')", "nil", false},
      {"PropertyGetKeyPropertySet('missing', 'pk')", "nil", false},
      {"PropertyHasKeyCallback('missing', 'pk')", "false", false},
      {"PropertyHasGlobal('a', 'missing')", "false", false},
      // Where keys come from, and making them local.
      {"PropertyIsLocal('a', 'own')", "true", false},
      {"PropertyIsLocal('a', 'pk')", "false", false},
      {"SetIs(PropertyGetValuePropertySet('a', 'gk'), 'g')", "true", false},
      {"SetIs(PropertyGetKeyPropertySet('a', 'gk'), 'g')", "true", false},
      {"SetIs(PropertyGetKeyPropertySet('a', 'pk'), 'p')", "true", false},
      {"SetIs(PropertyGetKeyPropertySet('a', 'own'), 'a')", "true", false},
      {"PropertyGetValuePropertySet('a', 'none')", "nil", false},
      {"PropertyMakeLocal('a', 'pk')", "true", false},
      {"PropertyIsLocal('a', 'pk')", "true", false},
      {"PropertyMakeLocal('a', 'pk')", "false", false},
      {"PropertyMakeLocal('a', 'none')", "false", true},
      {"SetIs(PropertyGetValuePropertySet('a', 'pk'), 'a')", "true", false},
      {"PropertyRemove('a', 'pk')", "nil", false},
      {"PropertyIsLocal('a', 'pk')", "false", false},
  });
  EXPECT_TRUE(mA->mChangeFlags & PropertySet::eChange_Unsaved);  // marked by the make-local
}

TEST_F(LuaPropertiesTest, KeysAreListedInTheOrderOfTheirSymbols) {
  PropertySet* s = AddSet("s");
  const int32_t one = 1;
  s->SetKeyValue(Symbol("b"), &one, true);
  s->SetKeyValue(Symbol("a"), &one, true);
  const bool aFirst = Symbol("a").GetCRC() < Symbol("b").GetCRC();
  bool reported = false;
  const auto results = Run("local k = PropertyGetKeys('s') return k[1] == Sym('a'), k[2] == Sym('a')", &reported);
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0], aFirst ? "true" : "false");
  EXPECT_EQ(results[1], aFirst ? "false" : "true");
}

TEST_F(LuaPropertiesTest, ParentsImportsAndSaveMarks) {
  PropertySet* t = AddSet("t");
  const int32_t seven = 7;
  t->SetKeyValue(Symbol("pk"), &seven, true);
  t->SetKeyValue(Symbol("tk"), &seven, true);
  RunRows({
      {"PropertyHasGlobal('a', 'p')", "true", false},
      {"PropertyHasGlobal('a', 'g')", "true", false},
      {"PropertyHasGlobal('a', 'g', false)", "false", false},
      {"#PropertyGetGlobals('a')", "1", false},
      {"SetIs(PropertyGetGlobals('a')[1], 'p')", "true", false},
      {"PropertyAddGlobal('a', 'g')", "nil", false},  // already a parent further up
      {"#PropertyGetGlobals('a')", "1", false},
      {"PropertyAddGlobal('a', 't')", "nil", false},
      {"#PropertyGetGlobals('a')", "2", false},
      {"PropertyGet('a', 'pk')", "0.5", false},
      {"PropertyMoveGlobalToFront('a', 't')", "nil", false},
      {"PropertyGet('a', 'pk')", "7", false},
      // Without a mode the set's own overrides of the parent's keys go too.
      {"PropertySet('a', 'tk', 8) or PropertyMakeLocal('a', 'tk')", "true", false},
      {"PropertyRemoveGlobal('a', 't', 1)", "nil", false},
      {"PropertyGet('a', 'tk')", "8", false},
      {"PropertyAddGlobal('a', 't') or PropertyRemoveGlobal('a', 't')", "nil", false},
      {"PropertyGet('a', 'tk')", "nil", false},
      {"PropertyClearGlobals('a')", "nil", false},
      {"PropertyNumKeys('a', true)", "1", false},
      {"PropertyGetGlobals('missing')", "nil", true},
      // Imports: with the source's parents, or its own keys only.
      {"PropertyImportLocalKeyValues('t', 'p')", "nil", false},
      {"PropertyGet('t', 'pk')", "0.5", false},
      {"PropertyExists('t', 'gk')", "false", false},
      {"PropertyImportKeyValues('t', 'p', 'a')", "nil", false},  // filter: only the keys a has
      {"PropertyExists('t', 'gk')", "false", false},
      {"PropertyImportKeyValues('t', 'p')", "nil", false},
      {"PropertyGet('t', 'gk')", "1", false},
      {"PropertyClearKeys('t')", "nil", false},
      {"PropertyNumKeys('t')", "0", false},
  });

  // Run-time sets: the modified mark reaches the sets that inherit from them.
  mG->mPropertyFlags.Set(PropertySet::eFlag_RunTime);
  mP->mPropertyFlags.Set(PropertySet::eFlag_RunTime);
  mP->mChangeFlags = 0;
  mG->mChangeFlags = 0;
  RunRows({
      {"SetIs(PropertySetIsRuntime('g'), 'g')", "true", false},
      {"PropertySetIsRuntime('t')", "nil", false},
      {"PropertySetModified('g', 'ignored')", "nil", false},
  });
  EXPECT_TRUE(mG->mChangeFlags & PropertySet::eChange_Unsaved);
  EXPECT_TRUE(mP->mChangeFlags & PropertySet::eChange_Unsaved);
  EXPECT_FALSE(mG->mChangeFlags & PropertySet::eChange_Queued);
  RunRows({{"PropertyDontSaveInSaveGames('p')", "nil", false}});
  EXPECT_FALSE(mP->mChangeFlags & PropertySet::eChange_Unsaved);
  EXPECT_TRUE(mP->mPropertyFlags.Test(PropertySet::eFlag_ExcludedFromSaves));
  // An excluded set is not marked by making a key local.
  mP->mPropertyFlags.Clear(PropertySet::eFlag_RunTime);
  RunRows({{"PropertyMakeLocal('p', 'gk')", "true", false}});
  EXPECT_FALSE(mP->mChangeFlags & PropertySet::eChange_Unsaved);

  // Removing an element of a container key marks the owning set named as
  // the third argument, unless it is excluded.
  DCArray<float> list;
  list.Add(1.0f);
  list.Add(2.0f);
  mA->SetKeyValue(Symbol("list"), &list, true);
  mP->SetKeyValue(Symbol("list"), &list, true);
  mA->mChangeFlags = 0;
  RunRows({{"ContainerRemoveElement(PropertyGet('a', 'list'), 0, 'a')", "nil", false},
           {"ContainerRemoveElement(PropertyGet('p', 'list'), 0, 'p')", "nil", false},
           {"ContainerGetNumElements(PropertyGet('a', 'list'))", "1", false}});
  EXPECT_TRUE(mA->mChangeFlags & PropertySet::eChange_Unsaved);
  EXPECT_FALSE(mP->mChangeFlags & PropertySet::eChange_Unsaved);
}

TEST_F(LuaPropertiesTest, GroupRegistersItsThirtyOneFunctions) {
  EXPECT_EQ(ScriptFunctionGroups::gProperties.GetCount(), 31);
  EXPECT_STREQ(ScriptFunctionGroups::gProperties.GetFirst()->mpName, "PropertyGetKeys");
}

TEST_F(LuaPropertiesTest, KeyCallbacksSeeTheKeyAndTheVisibleValue) {
  Do("function OnChange(key, value) seen = (seen or '') .. tostring(key == Sym('pk')) .. tostring(value) .. ';' end");
  RunRows({
      {"PropertyAddKeyCallback('a', 'pk', OnChange)", "nil", false},
      {"PropertyAddKeyCallback('a', 'pk', 'OnChange')", "nil", false},  // equal: not registered again
      {"PropertyHasKeyCallback('a', 'pk')", "true", false},
      {"PropertyHasKeyCallback('a', 'pk', OnChange)", "true", false},
      {"PropertyHasKeyCallback('a', 'pk', print)", "false", false},
      {"PropertyHasKeyCallback('a', 'own', OnChange)", "false", false},
  });
  EXPECT_EQ(LUAPropertyKeyCallback::GetAttachedCount(), 1);
  EXPECT_TRUE(mA->mPropertyFlags.Test(PropertySet::eFlag_ScriptCallbacks));

  // A change in the parent reaches the child's callback with the value the
  // child sees.
  const float changed = 0.25f;
  mP->SetKeyValue(Symbol("pk"), &changed, true);
  PropertySet::ProcessDeferredCallbacks();
  EXPECT_EQ(Eval("seen"), "true0.25;");

  RunRows({
      {"PropertyClearKeyCallbacks('a')", "nil", false},
      {"PropertyHasKeyCallback('a', 'pk', OnChange)", "true", false},
      {"PropertyRemoveKeyCallback('a', 'pk', 'OnChange')", "nil", false},
      {"PropertyHasKeyCallback('a', 'pk')", "false", false},
  });
  EXPECT_EQ(LUAPropertyKeyCallback::GetAttachedCount(), 0);

  // One callback per key; a second registration reports and adds nothing.
  RunRows({
      {"PropertyAddMultiKeyCallback('a', nil, OnChange, false)", "nil", false},
      {"PropertyHasKeyCallback('a', 'own', OnChange)", "true", false},
      {"PropertyHasKeyCallback('a', 'pk', OnChange)", "false", false},
      {"PropertyAddMultiKeyCallback('a', 'p', OnChange)", "nil", false},  // pk, ps, gk
      {"PropertyAddMultiKeyCallback('a', nil, OnChange)", "nil", true},  // all four already there
      {"PropertyHasKeyCallback('a', 'gk', OnChange)", "true", false},
  });
  EXPECT_EQ(LUAPropertyKeyCallback::GetAttachedCount(), 4);
  RunRows({{"PropertyRemoveMultiKeyCallback('a', nil, OnChange)", "nil", false}});
  EXPECT_EQ(LUAPropertyKeyCallback::GetAttachedCount(), 0);
  EXPECT_FALSE(mA->HasKeyCallback(Symbol("gk"), nullptr));

  // Out of callback records: nothing is registered.
  PooledBlock::FailNextAllocations(&gPoolLUAPropertyKeyCallback, 1);
  RunRows({{"PropertyAddKeyCallback('a', 'pk', OnChange)", "nil", false},
           {"PropertyHasKeyCallback('a', 'pk')", "false", false}});
  EXPECT_EQ(LUAPropertyKeyCallback::GetAttachedCount(), 0);
}

// A Lua key callback that flushes the cache runs while its set walks its
// callbacks: the set, which nothing else holds (a child of a changed
// parent), stays until the callback returns, and goes at the next flush.
TEST_F(LuaPropertiesTest, AKeyCallbackThatFlushesKeepsItsSetUntilItReturns) {
  const HandleBase a = Find("a.prop");  // keeps the record, not the set
  HandleObjectInfo* record = a.GetHandleObjectInfo();
  record->ClearFlags(HandleObjectInfo::eFlag_RegisteredObject | HandleObjectInfo::eFlag_NonPurgable);
  record->mLastRenderFrame = FrameCounters::GetRenderFrameNumber() - 1;
  Do("calls = 0 PropertyAddKeyCallback('a', 'pk', function() calls = calls + 1 UnloadAll() end) "
     "PropertyAddKeyCallback('a', 'pk', function() calls = calls + 1 end)");
  const float changed = 0.25f;
  mP->SetKeyValue(Symbol("pk"), &changed, true);
  PropertySet::ProcessDeferredCallbacks();
  EXPECT_EQ(Eval("calls"), "2");
  ASSERT_NE(record->mpObject, nullptr);
  EXPECT_EQ(record->GetLockCount(), 0);
  mA = nullptr;
  Cache().FlushAll();
  EXPECT_EQ(record->mpObject, nullptr);
}

TEST_F(LuaPropertiesTest, KeyCallbacksHoldNoRegistryReferencesOnceGone) {
  Do("function OnChange() end");
  const int32_t before = NextRegistryRef();
  const int32_t functionsBefore = LUAFunction::GetLiveCount();
  Do("for i = 1, 10000 do "
     "  PropertyAddKeyCallback('a', 'pk', OnChange) "
     "  PropertyHasKeyCallback('a', 'pk', OnChange) "
     "  PropertyRemoveKeyCallback('a', 'pk', OnChange) "
     "end");
  ScriptManager::CollectDeadThreads();
  EXPECT_LE(NextRegistryRef(), before + 2);
  EXPECT_EQ(LUAFunction::GetLiveCount(), functionsBefore);
}

TEST_F(LuaPropertiesTest, ShutdownAndDestroyedSetsLeaveNoCallbackBehind) {
  Do("function OnChange() end PropertyAddKeyCallback('a', 'pk', OnChange) PropertyAddKeyCallback('p', 'pk', OnChange)");
  EXPECT_EQ(LUAPropertyKeyCallback::GetAttachedCount(), 2);

  // A set destroyed first cuts its callbacks' pointers, then deletes them.
  PropertySet* loose = new PropertySet;
  {
    LUAPropertyKeyCallback* callback = new LUAPropertyKeyCallback;
    callback->mKey = Symbol("k");
    callback->AttachToPropertySet(loose);
    loose->AddKeyCallback(Symbol("k"), callback);
  }
  EXPECT_EQ(LUAPropertyKeyCallback::GetAttachedCount(), 3);
  delete loose;
  EXPECT_EQ(LUAPropertyKeyCallback::GetAttachedCount(), 2);

  // Closing the state takes every script callback out of its set.
  ScriptManager::Shutdown();
  EXPECT_EQ(LUAPropertyKeyCallback::GetAttachedCount(), 0);
  EXPECT_FALSE(mA->HasKeyCallback(Symbol("pk"), nullptr));
  EXPECT_FALSE(mP->HasKeyCallback(Symbol("pk"), nullptr));
  ASSERT_TRUE(ScriptManager::Initialize(false, false));
  L = ScriptManager::GetLuaState();
}

}  // namespace

namespace {

// A container read from a key points into the key's storage. Whichever way
// the value goes, the table turns inert: counts read 0, reads give nil,
// walks (also one begun before) end at once, and nothing freed is read.
TEST_F(LuaPropertiesTest, ContainerTablesTurnInertWhenTheirValueGoes) {
  const struct {
    const char* mpWay;
    std::function<void()> mGo;
  } ways[] = {
      {"PropertyRemove", [] { Do("PropertyRemove('a', 'List') PropertyRemove('a', 'Map')"); }},
      {"PropertyClearKeys", [] { Do("PropertyClearKeys('a')"); }},
      {"a boolean written over", [] { Do("PropertySet('a', 'List', true) PropertySet('a', 'Map', false)"); }},
      {"the set cleared (its agent destroyed)", [this] { mA->ClearAll(); }},
      {"another value put in its place", [this] {
         const List<String> other;
         const Map<String, String> otherMap;
         mA->SetKeyValue(Symbol("List"), &other, true);
         mA->SetKeyValue(Symbol("Map"), &otherMap, true);
       }},
  };
  for (const auto& way : ways) {
    List<String> list;
    for (const char* v : {"x", "y", "z"}) list.push_back(String(v));
    Map<String, String> map;
    map[String("k")] = String("v");
    mA->SetKeyValue(Symbol("List"), &list, true);
    mA->SetKeyValue(Symbol("Map"), &map, true);
    Do("l = PropertyGet('a', 'List') m = PropertyGet('a', 'Map') step = l:iterator() mstep = m:iterator() step()");
    ASSERT_EQ(Eval("ContainerGetNumElements(l) .. ContainerGetNumElements(m)"), "31") << way.mpWay;
    way.mGo();
    const struct {
      const char* mpLua;
      const char* mpResult;
    } reads[] = {
        {"ContainerGetNumElements(l) .. ContainerGetNumElements(m)", "00"},
        {"tostring((l:size())) .. tostring((m:size()))", "nilnil"},
        {"select('#', l:size()) .. select('#', m:insert('k', 'w')) .. select('#', l:insert('w'))", "111"},
        {"tostring(l[0]) .. tostring(m.k) .. tostring(ContainerGetElement(l, 0))", "nilnilnil"},
        {"ContainerGetElementName(m, 0)", ""},
        {"tostring((step())) .. tostring((mstep()))", "nilnil"},
        {"(function() local n = 0 for v in l:iterator() do n = n + 1 end for k in m:iterator() do n = n + 1 end "
         "return n end)()", "0"},
    };
    for (const auto& read : reads) EXPECT_EQ(Eval(read.mpLua), read.mpResult) << way.mpWay << ": " << read.mpLua;
    // Writes and removals through the table change nothing anywhere.
    Do("ContainerInsertElement(l, 'w') ContainerSetElement(m, 'k', 'w') ContainerRemoveElement(l, 0) ContainerClear(m) "
       "l:insert('w')");
    Do("l = nil m = nil step = nil mstep = nil collectgarbage() collectgarbage()");
  }
}

}  // namespace

namespace {

// Container tables over a key's value stay safe across a flush: the key's
// own table locks its set, so the set stays and the table reads on; a table
// of a container inside the value (an element) holds no lock, and turns
// inert when the flush frees the set once the other tables are gone.
TEST_F(LuaPropertiesTest, FlushesLeaveContainerTablesSafe) {
  List<String> list;
  for (const char* v : {"x", "y"}) list.push_back(String(v));
  Map<String, String> inner;
  inner[String("k")] = String("v");
  List<Map<String, String>> nest;
  nest.push_back(inner);
  mA->SetKeyValue(Symbol("List"), &list, true);
  mA->SetKeyValue(Symbol("Nest"), &nest, true);
  // An ordinary loaded object, which the cache may unload (not drawn this frame).
  HandleObjectInfo* record = Find("a.prop").GetHandleObjectInfo();
  record->ClearFlags(HandleObjectInfo::eFlag_RegisteredObject | HandleObjectInfo::eFlag_NonPurgable);
  record->mLastRenderFrame = FrameCounters::GetRenderFrameNumber() - 1;
  const auto loaded = [] {
    const HandleBase set = Find("a.prop");
    return set.GetHandleObjectInfo() && set.GetHandleObjectInfo()->mpObject;
  };
  Do("l = PropertyGet('a', 'List') step = l:iterator() inner = PropertyGet('a', 'Nest')[0] collectgarbage()");
  Cache().FlushAll();
  ASSERT_TRUE(loaded());
  EXPECT_EQ(Eval("ContainerGetNumElements(l) .. l[1] .. step() .. inner.k"), "2yxv");
  Do("l = nil step = nil collectgarbage() collectgarbage()");
  Cache().FlushAll();
  EXPECT_FALSE(loaded());
  EXPECT_EQ(Eval("ContainerGetNumElements(inner) .. tostring(inner.k)"), "0nil");
  Do("inner = nil collectgarbage()");
}

}  // namespace

namespace {

using scripttest::SweepAtNextLoad;

// A table over a container element holds no lock on the set that owns it. A
// script function that loads something (the optional owner argument, a
// handle element's target) may see that set swept away by the load: it must
// not go on with the container or the element it read before.
TEST_F(LuaPropertiesTest, ALoadThatSweepsTheOwnerLeavesElementTablesSafe) {
  const struct {
    const char* mpCall;
    const char* mpResult;
  } calls[] = {
      {"tostring((ContainerRemoveElement(inner, 0, 'nowhere1.prop')))", "nil"},
      {"tostring((ContainerSetElement(inner, 'k', 'w', 'nowhere2.prop')))", "nil"},
      {"SetIs(handles[0], 'target')", "true"},
  };
  // The handle element's target loads from the script folder.
  {
    PropertySet target;
    mLocation->CreateResource(String("target.prop"), eResourceAccess_Write);
    SaveRequest request;
    request.mName = Symbol("target.prop");
    request.mpLocation = mLocation;
    ASSERT_EQ(Meta::SaveToResource(&target, GetTypeDescription<PropertySet>(), nullptr, &request), 1);
  }
  int32_t n = 0;
  for (const auto& call : calls) {
    const std::string name = "nest" + std::to_string(++n);
    PropertySet* set = AddSet(name.c_str());
    Map<String, String> inner;
    inner[String("k")] = String("v");
    List<Map<String, String>> nest;
    nest.push_back(inner);
    List<DCArray<Handle<PropertySet>>> handleNest;
    handleNest.push_back(DCArray<Handle<PropertySet>>());
    handleNest.front().Add(Handle<PropertySet>(ResourceAddress("target.prop")));
    set->SetKeyValue(Symbol("Nest"), &nest, true);
    set->SetKeyValue(Symbol("Handles"), &handleNest, true);
    HandleObjectInfo* record = Find(name + ".prop").GetHandleObjectInfo();
    record->ClearFlags(HandleObjectInfo::eFlag_RegisteredObject | HandleObjectInfo::eFlag_NonPurgable);
    record->mLastRenderFrame = FrameCounters::GetRenderFrameNumber() - 1;
    Do(("inner = PropertyGet('" + name + "', 'Nest')[0] handles = PropertyGet('" + name +
        "', 'Handles')[0] collectgarbage()").c_str());
    {
      SweepAtNextLoad sweep([record] { EXPECT_TRUE(record->Unload()); });
      EXPECT_EQ(Eval(call.mpCall), call.mpResult) << call.mpCall;
      EXPECT_TRUE(SweepAtNextLoad::Swept()) << call.mpCall;
    }
    EXPECT_EQ(record->mpObject, nullptr) << call.mpCall;
    Do("inner = nil handles = nil collectgarbage()");
  }
}

}  // namespace

namespace {

// A table over an element of a plain described type (a quaternion of an
// array key) wraps the element where it lies: it keeps the set that owns the
// array through a flush, and reads as the element until Lua collects it.
TEST_F(LuaPropertiesTest, ElementTablesKeepTheirSetThroughAFlush) {
  DCArray<Quaternion> rotations;
  rotations.Add(Quaternion(0.0f, 0.6f, 0.0f, 0.8f));
  mA->SetKeyValue(Symbol("Rotations"), &rotations, true);
  mG->SetKeyValue(Symbol("Copies"), &rotations, true);
  const HandleBase a = Find("a.prop");  // keeps the record, not the set
  HandleObjectInfo* record = a.GetHandleObjectInfo();
  record->ClearFlags(HandleObjectInfo::eFlag_RegisteredObject | HandleObjectInfo::eFlag_NonPurgable);
  record->mLastRenderFrame = FrameCounters::GetRenderFrameNumber() - 1;
  mA = nullptr;
  Do("q = ContainerGetElement(PropertyGet('a', 'Rotations'), 0) "
     "for v in PropertyGet('a', 'Rotations'):iterator() do r = v end collectgarbage() collectgarbage()");
  Cache().FlushAll();
  ASSERT_NE(record->mpObject, nullptr);
  Do("ContainerInsertElement(PropertyGet('g', 'Copies'), q) ContainerInsertElement(PropertyGet('g', 'Copies'), r)");
  DCArray<Quaternion> copies;
  ASSERT_TRUE(mG->GetKeyValue<DCArray<Quaternion>>(Symbol("Copies"), &copies, 1));
  ASSERT_EQ(copies.GetSize(), 3);
  EXPECT_EQ(copies[1].y, 0.6f);
  EXPECT_EQ(copies[2].w, 0.8f);
  Do("q = nil r = nil collectgarbage() collectgarbage()");
  Cache().FlushAll();
  EXPECT_EQ(record->mpObject, nullptr);
}

}  // namespace

namespace {

// A key's value of a plain described type reaches scripts as a table over
// the value itself. Once the key goes the table wraps nothing: what reads
// it (a String key set from a script object's text) finds nothing to read.
TEST_F(LuaPropertiesTest, ValueTablesLetGoOfRemovedKeys) {
  const Quaternion rotation(0.0f, 0.0f, 0.0f, 1.0f);
  const String text("before");
  mA->SetKeyValue(Symbol("rot"), &rotation, true);
  mA->SetKeyValue(Symbol("text"), &text, true);
  Do("q = PropertyGet('a', 'rot')");
  ASSERT_EQ(Eval("type(q)"), "table");
  Do("PropertyRemove('a', 'rot')");
  EXPECT_TRUE(Reports("PropertySet('a', 'text', q)"));
  EXPECT_EQ(Eval("PropertyGet('a', 'text') .. ' ' .. tostring(q)"), "before \"unknown script object\"");
  Do("q = nil");
}

}  // namespace
