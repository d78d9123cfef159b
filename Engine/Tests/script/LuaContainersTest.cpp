// The container script functions on arrays and maps, driven from Lua: reads
// by index and key, inserts, sets, removes and clears, and the refusal of
// indexes outside the container.
#include <cstring>
#include <string>

#include "ScriptTestSupport.h"
#include "containers/DCArray.h"
#include "containers/List.h"
#include "containers/Map.h"
#include "handles/HandleTestSupport.h"
#include "handles/PropertySet.h"
#include "meta/ContainerInterfaceDescription.h"
#include "meta/IntrinsicTypes.h"
#include "platform/base/Console.h"

namespace {

class LuaContainersTest : public scripttest::ScriptFixture {
 protected:
  void SetUp() override {
    ScriptFixture::SetUp();
    ConsoleBase::SetEngineConsole(&mConsole);
    for (float f : {1.0f, 2.0f, 3.0f}) mArray.Add(f);
    mMap[String("k")] = 7;
    mMap[String("size")] = 9;
    Publish("arr", &mArray);
    Publish("map", &mMap);
  }
  void TearDown() override {
    ConsoleBase::SetEngineConsole(nullptr);
    ScriptFixture::TearDown();
  }
  void Publish(const char* name, ContainerInterface* c) {
    ScriptManager::RetrieveScriptObject(c, GetTypeDescription<ContainerInterface>())->PushTable(L);
    lua_setglobal(L, name);
  }
  // Runs text in a script thread; true when a script error was reported.
  bool Reports(const std::string& text) {
    mConsole.SetChannel("Render");
    Do(text.c_str());
    return std::strcmp(mConsole.GetChannel(), "ScriptError") == 0;
  }
  DCArray<float> mArray;
  Map<String, int32_t> mMap;
  ConsoleBase mConsole;
};

TEST_F(LuaContainersTest, ReadsByIndexAndKey) {
  const struct {
    const char* expression;
    const char* result;
  } cases[] = {
      {"ContainerGetNumElements(arr)", "3"},
      {"ContainerGetElement(arr, 0)", "1"},
      {"ContainerGetElement(arr, 2.9)", "3"},
      {"tostring(ContainerGetElement(arr, 3))", "nil"},
      {"tostring(ContainerGetElement(arr, -1))", "nil"},
      {"ContainerGetElement(map, 'k')", "7"},
      {"tostring(ContainerGetElement(map, 'none'))", "nil"},
      {"ContainerGetElementName(map, 0)", "k"},
      {"ContainerGetElementName(arr, 1)", "1"},
      {"ContainerGetNumElements({})", "0"},
  };
  for (const auto& c : cases) EXPECT_EQ(Eval(c.expression), c.result) << c.expression;
}

// A container is watched (its destruction heard of) only while a table
// wraps it: one no table has seen is not, and closing the script state,
// which lets go of every table, drops the marks.
TEST_F(LuaContainersTest, ContainersAreWatchedOnlyWhileATableWrapsThem) {
  const DCArray<float> unseen;
  EXPECT_FALSE(unseen.IsWatched());
  EXPECT_TRUE(mArray.IsWatched());
  EXPECT_TRUE(mMap.IsWatched());
  ScriptManager::Shutdown();
  EXPECT_FALSE(mArray.IsWatched());
  EXPECT_FALSE(mMap.IsWatched());
  ASSERT_TRUE(ScriptManager::Initialize(false, false));
  L = ScriptManager::GetLuaState();
}

TEST_F(LuaContainersTest, WritesStayInsideTheContainer) {
  EXPECT_FALSE(Reports("ContainerSetElement(arr, 1, '2.5')"));
  EXPECT_EQ(mArray[1], 2.5f);
  for (const char* bad : {"ContainerSetElement(arr, 5, 1)", "ContainerSetElement(arr, 3, 1)",
                          "ContainerSetElement(arr, -1, 1)", "ContainerSetElement(arr, -0.5e9, 1)",
                          "ContainerRemoveElement(arr, 3)", "ContainerRemoveElement(arr, -1)",
                          "ContainerGetElement(arr, 7)", "ContainerGetElementName(arr, -2)"}) {
    EXPECT_TRUE(Reports(bad)) << bad;
    EXPECT_EQ(mArray.GetSize(), 3) << bad;
  }
  EXPECT_EQ(mArray[0], 1.0f);
  EXPECT_EQ(mArray[2], 3.0f);

  Do("ContainerInsertElement(arr, nil) ContainerInsertElement(arr, 4, 'ignored', 'extra')");
  ASSERT_EQ(mArray.GetSize(), 5);
  EXPECT_EQ(mArray[3], 0.0f);
  EXPECT_EQ(mArray[4], 4.0f);
  Do("ContainerRemoveElement(arr, 0)");
  EXPECT_EQ(mArray[0], 2.5f);

  Do("ContainerInsertElement(map, 5, 'new') ContainerSetElement(map, 'k', 8)");
  EXPECT_EQ(mMap[String("new")], 5);
  EXPECT_EQ(mMap[String("k")], 8);
  Do("ContainerRemoveElement(map, 'size')");
  EXPECT_EQ(mMap.count(String("size")), 0u);
  Do("ContainerClear(map)");
  EXPECT_TRUE(mMap.empty());
}

}  // namespace

namespace {

TEST_F(LuaContainersTest, ContainerTablesIndexAndIterate) {
  const struct {
    const char* expression;
    const char* result;
  } cases[] = {
      {"arr[0] .. ' ' .. tostring(arr[-1]) .. ' ' .. tostring(arr[3])", "1 nil nil"},
      {"map.k .. ' ' .. tostring(map.none)", "7 nil"},
      {"type(map.size)", "function"},  // the method wins over the key "size"
      {"arr:size()", "3"},
      {"arr:insert(4)", "4"},
      {"(function() local s = '' for v in arr:iterator() do s = s .. v end return s end)()", "1234"},
      {"(function() local s = '' for k, v in map:iterator() do s = s .. k .. v end return s end)()", "k7size9"},
      {"(function() arr[0] = 5 return arr[0] end)()", "1"},
      {"tostring(arr)", "\"R7 Object\""},
      // A key replaced does not grow the count: the answer is nil, not nothing.
      {"select('#', map:insert('k', 8)) .. tostring(map:insert('k', 8)) .. map.k", "1nil8"},
  };
  for (const auto& c : cases) EXPECT_EQ(Eval(c.expression), c.result) << c.expression;
  // An iterator abandoned early frees its record when collected.
  Do("local f = arr:iterator() f() f = nil collectgarbage() collectgarbage()");
}

}  // namespace

namespace {

// A loop body may change the container it walks: entries removed ahead of the
// walk are skipped, a cleared container ends the walk, and nothing freed is
// read (a Map and a List keep their position as a node).
TEST_F(LuaContainersTest, IteratorsSurviveBodiesThatShortenOrClear) {
  List<int32_t> list;
  for (int32_t v : {1, 2, 3, 4}) list.push_back(v);
  Publish("list", &list);
  Map<String, int32_t> letters;
  for (const char* k : {"a", "b", "c", "d"}) letters[String(k)] = 0;
  Publish("letters", &letters);
  const struct {
    const char* expression;
    const char* result;
  } cases[] = {
      {"(function() local s = '' for k in letters:iterator() do s = s .. k "
       "if k == 'a' then ContainerRemoveElement(letters, 'b') end end return s end)()",
       "acd"},
      {"(function() local s = '' for k in letters:iterator() do s = s .. k ContainerRemoveElement(letters, k) end "
       "return s .. ContainerGetNumElements(letters) end)()",
       "acd0"},
      {"(function() local s = '' for v in list:iterator() do s = s .. v "
       "if v == 1 then ContainerRemoveElement(list, 1) end end return s end)()",
       "134"},
      {"(function() local s = '' for v in list:iterator() do s = s .. v ContainerClear(list) end return s end)()",
       "1"},
      {"(function() local n = 0 for k in map:iterator() do n = n + 1 ContainerClear(map) end return n end)()", "1"},
  };
  for (const auto& c : cases) EXPECT_EQ(Eval(c.expression), c.result) << c.expression;
  EXPECT_TRUE(list.empty());
  EXPECT_TRUE(mMap.empty());
}

// An iterator made before its container changes starts, at its first step,
// from the first element the container has then; a step called with no
// arguments reads the same as one called by a for loop.
TEST_F(LuaContainersTest, IteratorsMadeBeforeAChangeStartFromWhatIsLeft) {
  List<int32_t> list;
  for (int32_t v : {1, 2, 3, 4, 5}) list.push_back(v);
  Publish("list", &list);
  Map<String, int32_t> letters;
  for (const char* k : {"a", "b", "c"}) letters[String(k)] = 0;
  Publish("letters", &letters);
  const struct {
    const char* expression;
    const char* result;
  } cases[] = {
      {"(function() local step = list:iterator() ContainerRemoveElement(list, 0) ContainerRemoveElement(list, 0) "
       "local s = '' for v in step do s = s .. v end return s end)()",
       "345"},
      {"(function() local step = letters:iterator() ContainerRemoveElement(letters, 'a') return (step()) end)()", "b"},
      {"(function() local step = letters:iterator() ContainerClear(letters) return tostring((step())) end)()", "nil"},
      {"(function() local step = list:iterator() ContainerClear(list) ContainerInsertElement(list, 9) "
       "return step() .. tostring((step())) end)()",
       "9nil"},
  };
  for (const auto& c : cases) EXPECT_EQ(Eval(c.expression), c.result) << c.expression;
}

class LuaContainerResourcesTest : public scripttest::CachedScriptFixture {
 protected:
  void Publish(const char* name, ContainerInterface* c) {
    ScriptManager::RetrieveScriptObject(c, GetTypeDescription<ContainerInterface>())->PushTable(L);
    lua_setglobal(L, name);
  }
  void PublishResource(const char* global, const char* name) {
    ScriptObject::PushTableForHandle(L, Find(name));
    lua_setglobal(L, global);
  }
};

// A resource's table becomes an element only of a container that can hold
// it: a handle container of its own type (the element names the resource), or
// a container of sets, for a set (the element is a copy). A fourth argument of
// ContainerSetElement marks the set that owns the container for save games.
TEST_F(LuaContainerResourcesTest, ResourceTablesBecomeElementsOfTheirOwnTypeOnly) {
  AddLoaded<hndtest::TestResource>("r.hndres");
  PropertySet* source = AddLoaded<PropertySet>("s.prop");
  const int32_t five = 5;
  source->SetKeyValue<int32_t>(Symbol("x"), &five, true);
  PropertySet* owner = AddLoaded<PropertySet>("owner.prop");
  DCArray<Handle<hndtest::TestResource>> handles;
  DCArray<PropertySet> sets;
  Publish("handles", &handles);
  Publish("sets", &sets);
  PublishResource("res", "r.hndres");
  PublishResource("set", "s.prop");
  PublishResource("owner", "owner.prop");

  EXPECT_TRUE(Reports("ContainerInsertElement(handles, set)"));
  EXPECT_EQ(handles.GetSize(), 0);
  EXPECT_FALSE(Reports("ContainerInsertElement(handles, res)"));
  ASSERT_EQ(handles.GetSize(), 1);
  EXPECT_EQ(handles[0].GetHandleObjectInfo(), Find("r.hndres").GetHandleObjectInfo());

  EXPECT_FALSE(Reports("ContainerInsertElement(sets, set)"));
  ASSERT_EQ(sets.GetSize(), 1);
  int32_t copied = 0;
  EXPECT_TRUE(sets[0].GetKeyValue<int32_t>(Symbol("x"), &copied, 0));
  EXPECT_EQ(copied, 5);
  EXPECT_TRUE(Reports("ContainerInsertElement(sets, res)"));
  EXPECT_EQ(sets.GetSize(), 1);

  owner->mChangeFlags = 0;
  EXPECT_FALSE(Reports("ContainerSetElement(handles, 0, res, owner)"));
  EXPECT_TRUE(owner->mChangeFlags & PropertySet::eChange_Unsaved);
  owner->mChangeFlags = 0;
  EXPECT_FALSE(Reports("ContainerSetElement(handles, 0, res)"));
  EXPECT_FALSE(owner->mChangeFlags & PropertySet::eChange_Unsaved);
}

// A resource table goes into a handle container when its record has the
// container's target type, whether or not its name finds that record; a
// record of another type is refused.
TEST_F(LuaContainerResourcesTest, HandleElementsTakeTheTablesOwnRecord) {
  hndtest::TestResource object;
  PropertySet set;
  HandleObjectInfo* own = HandleObjectInfo::Create(ResourceAddress("elsewhere.hndres"),
                                                   GetTypeDescription<hndtest::TestResource>(), &object);
  HandleObjectInfo* other = HandleObjectInfo::Create(ResourceAddress("elsewhere.prop"), GetTypeDescription<PropertySet>(), &set);
  ASSERT_TRUE(own && other);
  own->ModifyHandleCount(1);
  other->ModifyHandleCount(1);
  {
    DCArray<Handle<hndtest::TestResource>> handles;
    Publish("handles", &handles);
    Ptr<ScriptObject> ownRecord = ScriptManager::RetrieveScriptObject(own, GetTypeDescription<HandleObjectInfo>());
    Ptr<ScriptObject> otherRecord = ScriptManager::RetrieveScriptObject(other, GetTypeDescription<HandleObjectInfo>());
    ownRecord->PushTable(L);
    lua_setglobal(L, "res");
    otherRecord->PushTable(L);
    lua_setglobal(L, "set");
    EXPECT_FALSE(Reports("ContainerInsertElement(handles, res)"));
    ASSERT_EQ(handles.GetSize(), 1);
    EXPECT_EQ(handles[0].GetHandleObjectInfo(), own);
    EXPECT_TRUE(Reports("ContainerInsertElement(handles, set)"));
    EXPECT_EQ(handles.GetSize(), 1);
    Do("res = nil set = nil handles = nil");
    ownRecord->SetObject(nullptr, nullptr);
    otherRecord->SetObject(nullptr, nullptr);
  }
  own->mpObject = nullptr;  // the objects are the test's, not the records'
  other->mpObject = nullptr;
  own->ModifyHandleCount(-1);
  other->ModifyHandleCount(-1);
}

}  // namespace
