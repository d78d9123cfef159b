// Script objects of engine objects: one record and one table per engine
// object, the metatable chosen by what is wrapped, records handed to Lua's
// collector, and wrappers that outlive their object.
#include <string>

#include "ScriptTestSupport.h"
#include "containers/DCArray.h"
#include "core/MemoryPool.h"
#include "handles/HandleDescriptions.h"
#include "handles/HandleObjectInfo.h"
#include "handles/PropertySet.h"
#include "meta/ContainerInterfaceDescription.h"
#include "meta/MetaClassDescription.h"
#include "script/ScriptValueConversion.h"

namespace {

struct PlainThing {
  int32_t mValue = 0;
};
struct TransientThing {
  int32_t mValue = 0;
};

}  // namespace

template <> struct MetaTypeName<PlainThing> { static constexpr MetaName kName{"PlainThing"}; };
template <> struct MetaBuilder<PlainThing> {
  static void BuildTypeDescription(MetaClassDescription&) {}
};
template <> struct MetaTypeName<TransientThing> { static constexpr MetaName kName{"TransientThing"}; };
template <> struct MetaBuilder<TransientThing> {
  static void BuildTypeDescription(MetaClassDescription& d) { d.AddFlags(eMetaClassFlag_ScriptTransient); }
};

namespace {

using scripttest::ScriptFixture;

class ScriptObjectTest : public ScriptFixture {
 protected:
  // Pushes the record's table as the global of that name.
  void SetGlobal(const char* name, const Ptr<ScriptObject>& record) {
    ASSERT_TRUE(record);
    record->PushTable(L);
    lua_setglobal(L, name);
  }
  // True when the global's metatable is the script manager's metatable of that index.
  bool HasMetatable(const char* name, int32_t index) {
    lua_getglobal(L, name);
    bool same = false;
    if (lua_getmetatable(L, -1)) {
      lua_rawgeti(L, LUA_REGISTRYINDEX, ScriptManager::GetMetatableRef(index));
      same = lua_rawequal(L, -1, -2);
      lua_pop(L, 2);
    }
    lua_pop(L, 1);
    return same;
  }
};

TEST_F(ScriptObjectTest, OneRecordAndOneTablePerObject) {
  PlainThing thing;
  Ptr<ScriptObject> first = ScriptManager::RetrieveScriptObject(&thing, GetTypeDescription<PlainThing>());
  Ptr<ScriptObject> second = ScriptManager::RetrieveScriptObject(&thing, GetTypeDescription<PlainThing>());
  EXPECT_EQ(first, second);
  EXPECT_EQ(ScriptManager::FindScriptObject(&thing), first);
  EXPECT_FALSE(ScriptManager::FindScriptObject(nullptr));
  EXPECT_FALSE(ScriptManager::RetrieveScriptObject(nullptr, GetTypeDescription<PlainThing>()));
  SetGlobal("a", first);
  SetGlobal("b", second);
  EXPECT_EQ(Eval("tostring(rawequal(a, b))"), "true");
  EXPECT_TRUE(HasMetatable("a", ScriptManager::eMeta_ScriptObject));
  EXPECT_EQ(Eval("tostring(a)"), "\"R7 Object\"");
  EXPECT_EQ(first->GetTypeName(), String("PlainThing"));

  // A script argument gives the record back.
  lua_getglobal(L, "a");
  Ptr<ScriptObject> back;
  GetScriptObjectFromScriptArg(back, L, -1);
  EXPECT_EQ(back, first);
  lua_pop(L, 1);

  // Destroying the record leaves the script's table as an empty wrapper.
  ScriptObject* raw = first.get();
  first = nullptr;
  second = nullptr;
  back = nullptr;
  delete raw;
  EXPECT_FALSE(ScriptManager::FindScriptObject(&thing));
  EXPECT_EQ(Eval("tostring(rawget(a, '__ScriptObject'))"), "nil");
}

TEST_F(ScriptObjectTest, MetatableFollowsWhatIsWrapped) {
  DCArray<int32_t> array;
  SetGlobal("c", ScriptManager::RetrieveScriptObject(static_cast<ContainerInterface*>(&array),
                                                     GetTypeDescription<ContainerInterface>()));
  EXPECT_TRUE(HasMetatable("c", ScriptManager::eMeta_Container));

  HandleObjectInfo* propInfo =
      HandleObjectInfo::Create(ResourceAddress("wrapped.prop"), GetTypeDescription<PropertySet>(), nullptr);
  HandleObjectInfo* otherInfo =
      HandleObjectInfo::Create(ResourceAddress("wrapped.thing"), GetTypeDescription<PlainThing>(), nullptr);
  ASSERT_TRUE(propInfo && otherInfo);
  Ptr<ScriptObject> prop = ScriptManager::RetrieveScriptObject(propInfo, GetTypeDescription<HandleObjectInfo>());
  SetGlobal("p", prop);
  SetGlobal("o", ScriptManager::RetrieveScriptObject(otherInfo, GetTypeDescription<HandleObjectInfo>()));
  EXPECT_TRUE(HasMetatable("p", ScriptManager::eMeta_PropertySet));
  EXPECT_TRUE(HasMetatable("o", ScriptManager::eMeta_ScriptObject));
  EXPECT_EQ(prop->GetTypeName(), String("Handle<PropertySet>"));
  // The wrapper holds the cache entry; detached, it lets the entry go
  // (the last count destroys an entry outside the handle table) and the
  // script's table stays, wrapping nothing.
  EXPECT_EQ(propInfo->mScriptObjectCount, 1);
  EXPECT_EQ(propInfo->GetHandleCount(), 1);
  prop->SetObject(nullptr, nullptr);
  ScriptManager::FindScriptObject(otherInfo)->SetObject(nullptr, nullptr);
  EXPECT_EQ(Eval("tostring(p)"), "\"unknown script object\"");
}

TEST_F(ScriptObjectTest, TransientTypesGetATablePerPushThatLuaOwns) {
  TransientThing thing;
  {
    Ptr<ScriptObject> record = ScriptManager::RetrieveScriptObject(&thing, GetTypeDescription<TransientThing>());
    record->PushTable(L);
    lua_setglobal(L, "t1");
    EXPECT_TRUE(record->mFlags & ScriptObject::eFlag_Collected);
    EXPECT_EQ(record->mRef, -1);
  }
  EXPECT_EQ(GetScriptCollectorList().GetCount(), 1);
  // The next request for the same object makes a new record and table.
  ScriptManager::RetrieveScriptObject(&thing, GetTypeDescription<TransientThing>())->PushTable(L);
  lua_setglobal(L, "t2");
  EXPECT_EQ(Eval("tostring(rawequal(t1, t2))"), "false");
  EXPECT_EQ(GetScriptCollectorList().GetCount(), 2);
  Do("t1 = nil collectgarbage() collectgarbage()");
  EXPECT_EQ(GetScriptCollectorList().GetCount(), 1);
  // What Lua still holds at shutdown is deleted with the state.
}

// Records and their thread data come from their own pools, and a pool that
// has nothing left gives no record (or a thread record without data). A weak
// pointer to a record reads null once the record is gone.
TEST_F(ScriptObjectTest, RecordsAndThreadDataComeFromTheirPoolsAndWeakPointersSeeThemGo) {
  PlainThing thing;
  const int64_t records = gPoolScriptObject.GetUsedBytes();
  Ptr<ScriptObject> record = ScriptManager::RetrieveScriptObject(&thing, GetTypeDescription<PlainThing>());
  ASSERT_TRUE(record);
  EXPECT_EQ(gPoolScriptObject.GetUsedBytes(), records + static_cast<int64_t>(sizeof(ScriptObject)));

  const int64_t threads = gPoolThreadData.GetUsedBytes();
  record->SetKind(ScriptObject::eKind_Thread);
  ASSERT_TRUE(record->mpThreadData);
  EXPECT_EQ(gPoolThreadData.GetUsedBytes(), threads + static_cast<int64_t>(sizeof(ThreadData)));
  EXPECT_EQ(record->mpThreadData->mCoroutineRef, -1);
  record->SetKind(ScriptObject::eKind_Object);
  EXPECT_EQ(gPoolThreadData.GetUsedBytes(), threads);

  PooledBlock::FailNextAllocations(&gPoolThreadData, 1);
  record->SetKind(ScriptObject::eKind_Thread);
  EXPECT_EQ(record->mpThreadData, nullptr);
  EXPECT_FALSE(record->IsThread());

  WeakPtr<ScriptObject> weak(record.get());
  EXPECT_EQ(weak.Get(), record.get());
  ScriptObject* raw = record.get();
  record = nullptr;
  delete raw;
  EXPECT_EQ(weak.Get(), nullptr);
  EXPECT_EQ(gPoolScriptObject.GetUsedBytes(), records);

  PooledBlock::FailNextAllocations(&gPoolScriptObject, 1);
  EXPECT_FALSE(ScriptManager::RetrieveScriptObject(&thing, GetTypeDescription<PlainThing>()));
  EXPECT_FALSE(ScriptManager::FindScriptObject(&thing));
}

// The record is read back from its table whether the engine keeps it or Lua
// owns it; a userdata of the same size that the engine did not make for a
// record (none, or another metatable) is never taken for one.
TEST_F(ScriptObjectTest, OnlyTheEnginesOwnWrapperUserdataIsRead) {
  PlainThing plain;
  TransientThing transient;
  Ptr<ScriptObject> kept = ScriptManager::RetrieveScriptObject(&plain, GetTypeDescription<PlainThing>());
  kept->PushTable(L);
  EXPECT_EQ(ScriptObject::FromScriptValue(L, -1), kept.get());
  lua_pop(L, 1);
  Ptr<ScriptObject> owned = ScriptManager::RetrieveScriptObject(&transient, GetTypeDescription<TransientThing>());
  owned->PushTable(L);
  ASSERT_TRUE(owned->mFlags & ScriptObject::eFlag_Collected);
  EXPECT_EQ(ScriptObject::FromScriptValue(L, -1), owned.get());
  lua_pop(L, 1);

  for (const bool withMetatable : {false, true}) {
    lua_createtable(L, 0, 1);
    lua_pushliteral(L, "__ScriptObject");
    *static_cast<ScriptObject**>(lua_newuserdata(L, sizeof(ScriptObject*))) = kept.get();
    if (withMetatable) {
      lua_rawgeti(L, LUA_REGISTRYINDEX, ScriptManager::GetMetatableRef(ScriptManager::eMeta_Symbol));
      lua_setmetatable(L, -2);
    }
    lua_rawset(L, -3);
    EXPECT_EQ(ScriptObject::FromScriptValue(L, -1), nullptr) << withMetatable;
    lua_pop(L, 1);
  }
  EXPECT_EQ(lua_gettop(L), 0);
}

}  // namespace
