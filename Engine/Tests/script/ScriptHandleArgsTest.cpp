// Resources named from scripts: names, Symbols and resource tables read as
// handles, cache entries and scenes; resource tables stored into
// handle-typed keys; animation-or-chore values pushed to scripts.
#include <string>
#include <vector>

#include "ScriptTestSupport.h"
#include "animation/playback/Animation.h"
#include "animation/skeleton/Skeleton.h"
#include "chore/AnimOrChore.h"
#include "chore/Chore.h"
#include "navigation/WalkBoxes.h"
#include "render/device/Font.h"
#include "render/device/R7Texture.h"
#include "render/scene/D3DMesh.h"
#include "handles/HandleDescriptions.h"
#include "handles/PropertySet.h"
#include "scene/Scene.h"
#include "scene/LuaScenes.h"
#include "script/ScriptHandleArgs.h"
#include "script/ScriptValueConversion.h"
#include "types/EngineTypeRegistration.h"

namespace {

// The handle's entry is the one of that resource name (nil: no entry, or
// the cache's empty one).
bool Names(lua_State* L, const HandleBase& handle, int nameIndex) {
  if (lua_isnil(L, nameIndex)) return !handle.GetHandleObjectInfo() || !handle.HasObjectName();
  return handle.GetObjectName() == Symbol(lua_tostring(L, nameIndex));
}

int TestUntypedIs(lua_State* L) {
  HandleBase handle;
  GetHandleFromScriptArg(handle, L, 1);
  lua_pushboolean(L, Names(L, handle, 2));
  return 1;
}

int TestPropIs(lua_State* L) {
  lua_pushboolean(L, Names(L, GetHandleFromScriptArg<PropertySet>(L, 1), 2));
  return 1;
}

// Typed: the handle names the resource and is of type T.
template <class T>
int TestTypedIs(lua_State* L) {
  const Handle<T> handle = GetHandleFromScriptArg<T>(L, 1);
  const bool typed = !handle.HasObjectName() || handle.GetTypeDescription() == GetTypeDescription<T>();
  lua_pushboolean(L, Names(L, handle, 2) && typed);
  return 1;
}

int TestInfoIs(lua_State* L) {
  const Ptr<HandleObjectInfo> info = GetHandleObjectInfoFromScriptArg(L, 1);
  lua_pushboolean(L, Names(L, HandleBase(info.get()), 2));
  return 1;
}

int TestSceneName(lua_State* L) {
  Scene* scene = GetSceneFromScriptArg(L, 1);
  if (scene)
    PushStringToScript(L, scene->mName);
  else
    lua_pushnil(L);
  return 1;
}

int TestTableOf(lua_State* L) {
  const HandleBase handle =
      ObjectCacheManager::Get()->FindHandleObjectInfo(ResourceAddress(Symbol(lua_tostring(L, 1))));
  if (!ScriptManager::PushHandle(L, handle)) lua_pushnil(L);
  return 1;
}

int TestPushInfo(lua_State* L) {
  Ptr<HandleObjectInfo> info;
  if (!lua_isnil(L, 1))
    info = ObjectCacheManager::Get()->FindHandleObjectInfo(ResourceAddress(Symbol(lua_tostring(L, 1))))
               .GetHandleObjectInfo();
  const int32_t top = ScriptManager::PushHandleObjectInfo(L, info);
  lua_pushboolean(L, top == (info ? lua_gettop(L) : 0));
  lua_insert(L, -2);
  return 2;
}

class ScriptHandleArgsTest : public scripttest::CachedScriptFixture {
 protected:
  void SetUp() override {
    CachedScriptFixture::SetUp();
    RegisterEngineTypes();
    lua_register(L, "UntypedIs", &TestUntypedIs);
    lua_register(L, "PropIs", &TestPropIs);
    lua_register(L, "InfoIs", &TestInfoIs);
    lua_register(L, "SceneName", &TestSceneName);
    lua_register(L, "TableOf", &TestTableOf);
    lua_register(L, "PushInfo", &TestPushInfo);
    lua_register(L, "Sym", &scripttest::LuaSymbol);
    mSet = AddLoaded<PropertySet>("a.prop");
    AddLoaded<PropertySet>("p.prop");
    AddLoaded<Animation>("walk.anm");
    AddLoaded<Chore>("wave.chore");
    AddLoaded<Scene>("room.scene")->mName = String("room");
    AddLoaded<PropertySet>("12");
  }
  PropertySet* mSet = nullptr;
};

TEST_F(ScriptHandleArgsTest, NamesSymbolsAndTablesBecomeHandles) {
  RunRows({
      // Untyped: the name's extension gives the type; a Symbol only finds.
      {"UntypedIs('a.prop', 'a.prop')", "true", false},
      {"UntypedIs('A.PROP', 'a.prop')", "true", false},
      {"UntypedIs('a', nil)", "true", false},
      {"UntypedIs('thing.noext', nil)", "true", false},
      {"UntypedIs('fresh.prop', 'fresh.prop')", "true", false},
      {"UntypedIs(Sym('walk.anm'), 'walk.anm')", "true", false},
      {"UntypedIs(Sym('never.prop'), nil)", "true", false},
      {"UntypedIs(TableOf('wave.chore'), 'wave.chore')", "true", false},
      {"UntypedIs({}, nil)", "true", true},
      {"UntypedIs(true, nil)", "true", true},
      // Typed: the type's extension is added; a Symbol makes the entry.
      {"PropIs('a', 'a.prop')", "true", false},
      {"PropIs(12, '12.prop')", "true", false},
      {"PropIs(Sym('made.prop'), 'made.prop')", "true", false},
      {"PropIs(TableOf('p.prop'), 'p.prop')", "true", false},
      {"PropIs(TableOf('walk.anm'), nil)", "true", true},  // never read as another type
      {"PropIs(nil, nil)", "true", false},
      // The cache entry itself.
      {"InfoIs('a.prop', 'a.prop')", "true", false},
      {"InfoIs(12, '12')", "true", false},
      {"InfoIs(34, nil)", "true", false},  // no type to make an entry with
      {"InfoIs(TableOf('walk.anm'), 'walk.anm')", "true", false},
      {"InfoIs(5 < 6, nil)", "true", true},
      // Scenes, loaded when needed.
      {"SceneName('room.scene')", "room", false},
      {"SceneName('room')", "room", false},
      {"SceneName(TableOf('room.scene'))", "room", false},
      {"SceneName(TableOf('a.prop'))", "nil", false},
      {"SceneName('nowhere')", "nil", false},
      {"SceneName(nil)", "nil", false},
      {"SceneName(true)", "nil", true},
      // Pushing an entry: its table and the new top; nil and 0 for none.
      {"select(2, PushInfo('a.prop')) == TableOf('a.prop')", "true", false},
      {"PushInfo('a.prop')", "true", false},
      {"select(2, PushInfo(nil))", "nil", false},
      {"PushInfo(nil)", "true", false},
  });
  // The same name twice gives the same entry.
  EXPECT_EQ(Find("fresh.prop").GetHandleObjectInfo(),
            HandleBase::CreateForAddress(ResourceAddress(String("fresh.prop")), GetTypeDescription<PropertySet>())
                .GetHandleObjectInfo());
}

// Every resource type that scripts name by handle: a bare name takes the
// type's extension, a name with an extension of its own keeps it, nil names
// nothing.
TEST_F(ScriptHandleArgsTest, TypedNamesTakeTheirTypesExtension) {
  struct Type {
    const char* mpFunction;
    lua_CFunction mpTest;
    const char* mpExtension;
  };
  const Type types[] = {
      {"TextureIs", &TestTypedIs<R7Texture>, "d3dtx"},  {"AnimationIs", &TestTypedIs<Animation>, "anm"},
      {"WalkBoxesIs", &TestTypedIs<WalkBoxes>, "wbox"}, {"FontIs", &TestTypedIs<Font>, "font"},
      {"ChoreIs", &TestTypedIs<Chore>, "chore"},        {"SkeletonIs", &TestTypedIs<Skeleton>, "skl"},
      {"SceneIs", &TestTypedIs<Scene>, "scene"},        {"MeshIs", &TestTypedIs<D3DMesh>, "d3dmesh"},
  };
  std::vector<std::string> texts;
  for (const Type& type : types) {
    lua_register(L, type.mpFunction, type.mpTest);
    const std::string f = type.mpFunction;
    // Each type its own names: a name already taken by another type binds nothing.
    texts.push_back(f + "('" + f + "', '" + f + "." + type.mpExtension + "')");
    texts.push_back(f + "('" + f + ".other', '" + f + ".other')");
    texts.push_back(f + "(nil, nil)");
  }
  std::vector<Row> rows;
  for (const std::string& text : texts) rows.push_back({text.c_str(), "true", false});
  RunRows(rows);
  // The chore loaded as "wave.chore" is the one a bare "wave" names.
  RunRows({{"ChoreIs('wave', 'wave.chore')", "true", false}});
  EXPECT_EQ(Find("wave.chore").GetTypeDescription(), GetTypeDescription<Chore>());
}

// Deleting a resource detaches its table: a script still holding the table
// names nothing, and the entry goes once nothing else uses it.
TEST_F(ScriptHandleArgsTest, ADeletedResourcesTableNamesNothing) {
  Do("held = TableOf('p.prop')");
  EXPECT_EQ(Eval("tostring(InfoIs(held, 'p.prop'))"), "true");
  HandleBase handle = Find("p.prop");
  ASSERT_TRUE(Cache().DeleteResource(handle));
  EXPECT_EQ(Eval("tostring(InfoIs(held, nil))"), "true");
  EXPECT_FALSE(Find("p.prop").HasObjectName()) << "the table no longer keeps the entry";
  Do("held = nil collectgarbage()");
}

TEST_F(ScriptHandleArgsTest, ResourceTablesFillHandleTypedKeys) {
  const Handle<PropertySet> none;
  const AnimOrChore empty;
  mSet->SetKeyValue(Symbol("h"), &none, true);
  mSet->SetKeyValue(Symbol("ac"), &empty, true);
  auto setHandle = [&] { return *static_cast<Handle<PropertySet>*>(mSet->GetKeyValuePtr(Symbol("h"), false)); };
  auto acValue = [&] { return *static_cast<AnimOrChore*>(mSet->GetKeyValuePtr(Symbol("ac"), false)); };
  // These resources have no location, so every AnimOrChore holding them has
  // the same (empty) address and would compare equal: store every value.
  PropertySet::sbCallbacksForUnchangedKeys = true;

  RunRows({{"PropertySet('a', 'h', TableOf('p.prop'))", "nil", false}});
  EXPECT_EQ(setHandle().GetObjectName(), Symbol("p.prop"));
  RunRows({
      {"PropertySet('a', 'h', {})", "nil", true},
      {"PropertySet('a', 'h', TableOf('walk.anm'))", "nil", true},
  });
  EXPECT_EQ(setHandle().GetObjectName(), Symbol("p.prop"));  // unchanged

  RunRows({{"PropertySet('a', 'ac', TableOf('wave.chore'))", "nil", false}});
  EXPECT_EQ(acValue().mhChore.GetObjectName(), Symbol("wave.chore"));
  EXPECT_FALSE(acValue().mhAnim.HasObjectName());
  RunRows({
      {"PropertyGet('a', 'ac') == TableOf('wave.chore')", "true", false},
      {"PropertySet('a', 'ac', TableOf('walk.anm'))", "nil", false},
      {"PropertyGet('a', 'ac') == TableOf('walk.anm')", "true", false},
      {"PropertySet('a', 'ac', TableOf('p.prop'))", "nil", true},
  });
  EXPECT_EQ(acValue().mhAnim.GetObjectName(), Symbol("walk.anm"));

  // Both loaded: the chore is what scripts see; neither loaded: nil.
  AnimOrChore both;
  both.mhAnim = Handle<Animation>(Find("walk.anm"));
  both.mhChore = Handle<Chore>(Find("wave.chore"));
  mSet->SetKeyValue(Symbol("ac"), &both, true);
  AnimOrChore missing;
  missing.mhAnim = Handle<Animation>(
      HandleBase::CreateForAddress(ResourceAddress(String("gone.anm")), GetTypeDescription<Animation>()));
  mSet->SetKeyValue(Symbol("gone"), &missing, true);
  RunRows({
      {"PropertyGet('a', 'ac') == TableOf('wave.chore')", "true", false},
      {"PropertyGet('a', 'gone')", "nil", false},
  });
  PropertySet::sbCallbacksForUnchangedKeys = false;
}

}  // namespace
