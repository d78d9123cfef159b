// The program's value converters for the script layer, driven from Lua: an
// animation-or-chore key read by a script while the load it starts sweeps the
// set that holds the key.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "chore/AnimOrChore.h"
#include "handles/FrameCounters.h"
#include "handles/FunctionBase.h"
#include "handles/PropertySet.h"
#include "meta/MetaResource.h"
#include "script/ScriptTestSupport.h"

namespace {

// NameOf(t): "table of <name>" for the table of a resource that the test
// knows by name, else what tostring says.
int TestNameOf(lua_State* L) {
  ScriptObject* object = ScriptObject::FromScriptValue(L, 1);
  const HandleObjectInfo* record = object && object->mpDescription == GetTypeDescription<HandleObjectInfo>()
                                       ? static_cast<HandleObjectInfo*>(object->mpObject)
                                       : nullptr;
  for (const char* name : {"present.chore", "absent.chore"}) {
    if (record && record->mObjectName == Symbol(name)) {
      lua_pushstring(L, (std::string("table of ") + name).c_str());
      return 1;
    }
  }
  luaL_tolstring(L, 1, nullptr);
  return 1;
}

using scripttest::SweepAtNextLoad;

class ScriptLayerHooksTest : public scripttest::CachedScriptFixture {
 protected:
  void SetUp() override {
    CachedScriptFixture::SetUp();
    lua_register(L, "NameOf", &TestNameOf);
  }
};

// Asking the chore whether it is loaded loads it, and that load may sweep
// the set holding the key: the value in the set is gone by the time the
// answer comes back, so the push must choose from what the key held when it
// began. Both ends of the choice are read after the sweep: the chore that
// loads, and the chore that fails so that the animation is asked next.
TEST_F(ScriptLayerHooksTest, AnAnimOrChoreKeyReadsThroughASweepOfItsSet) {
  {
    Chore chore;
    mLocation->CreateResource(String("present.chore"), eResourceAccess_Write);
    SaveRequest request;
    request.mName = Symbol("present.chore");
    request.mpLocation = mLocation;
    ASSERT_EQ(Meta::SaveToResource(&chore, GetTypeDescription<Chore>(), nullptr, &request), 1);
  }
  const struct {
    const char* mpChore;
    const char* mpResult;  // what the script reads
  } cases[] = {
      {"present.chore", "table of present.chore"},
      {"absent.chore", "nil"},
  };
  int32_t n = 0;
  for (const auto& c : cases) {
    const std::string name = "holder" + std::to_string(++n);
    PropertySet* set = AddLoaded<PropertySet>(name + ".prop");
    AnimOrChore either;
    either.SetChore(Handle<Chore>(ResourceAddress(c.mpChore)));
    set->SetKeyValue(Symbol("Either"), &either, true);
    // The chore is not loaded yet, so reading the key loads it; once the
    // local value lets go, only the key holds the chore's record.
    ASSERT_FALSE(either.mhChore.IsLoadedFlag()) << c.mpChore;
    either.Clear();
    HandleObjectInfo* record = Find(name + ".prop").GetHandleObjectInfo();
    record->ClearFlags(HandleObjectInfo::eFlag_RegisteredObject | HandleObjectInfo::eFlag_NonPurgable);
    record->mLastRenderFrame = FrameCounters::GetRenderFrameNumber() - 1;
    {
      SweepAtNextLoad sweep([record] { EXPECT_TRUE(record->Unload()); });
      EXPECT_EQ(Eval("NameOf(PropertyGet('" + name + "', 'Either'))"), c.mpResult) << c.mpChore;
      EXPECT_TRUE(SweepAtNextLoad::Swept()) << c.mpChore;
    }
    EXPECT_EQ(record->mpObject, nullptr) << c.mpChore;
    Do("collectgarbage()");
  }
}

}  // namespace
