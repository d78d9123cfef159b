// The scene "room" with the agent "sign", whose set inherits a text
// module's property file and starts with "Text String" "Hello" and a
// "Text Width", and the agent "plain" without it: what the tests of both
// text modules' keys start from. TextObject is the module's render object.
#pragma once

#include <gtest/gtest.h>

#include "scene/AgentModules.h"
#include "scene/Node.h"
#include "scene/SceneTestSupport.h"
#include "types/EngineTypeRegistration.h"

namespace scenetest {

template <class TextObject>
class TextModuleFixture : public SceneFixture {
 protected:
  // registerModules, when given, runs before the module files load.
  TextModuleFixture(AgentModule module, float width, void (*registerModules)() = nullptr)
      : mModuleKind(module), mWidth(width), mRegisterModules(registerModules) {}

  void SetUp() override {
    SceneFixture::SetUp();
    RegisterEngineTypes();
    if (mRegisterModules) mRegisterModules();
    LoadAgentModuleProps();
    mModule = GetAgentModuleProps(mModuleKind);
    mModule.GetHandleObjectInfo()->SetObject(new PropertySet);
    mModule.GetHandleObjectInfo()->SetFlags(HandleObjectInfo::eFlag_Loaded);
    SetKey<String>(mModule, "Text String", String("Hello"));
    SetKey<float>(mModule, "Text Width", mWidth);
    mScene.mName = "room";
    mScene.mbActive = false;
    mScene.AddAgent(String("sign"), mModule);
    mScene.AddAgent(String("plain"), Handle<PropertySet>());
    mScene.InstantiateAgents();
  }
  void TearDown() override {
    mScene.Close();
    mScene.DeleteAllAgentInfos();
    mModule.Clear();
    ReleaseAgentModuleProps();
    SceneFixture::TearDown();
  }
  static Agent* Find(const char* name) { return Agent::FindAgent(Symbol(name)); }
  static TextObject* Text(const char* name) {
    Agent* agent = Find(name);
    return agent && agent->GetNode() ? agent->GetNode()->GetObjData<TextObject>(Symbol()) : nullptr;
  }
  // Writes a key of "sign" and runs the deferred callbacks.
  template <class T>
  static void Set(const char* key, const T& value) {
    SetKey<T>(Find("sign")->GetAgentPropertiesHandle(), key, value);
    PropertySet::ProcessDeferredCallbacks();
  }

  // Destroys "sign": its object goes with it, and a key written to its
  // set afterwards runs no callback of the gone object.
  void ExpectTheObjectGoesWithItsAgent() {
    ASSERT_NE(Text("sign"), nullptr);
    Handle<PropertySet> props = Find("sign")->GetAgentPropertiesHandle();
    Ptr<Agent> doomed(Find("sign"));
    Agent::Destroy(doomed);
    SetKey<String>(props, "Text String", String("after"));
    PropertySet::ProcessDeferredCallbacks();
    EXPECT_EQ(Find("sign"), nullptr);
  }

  AgentModule mModuleKind;
  float mWidth;
  void (*mRegisterModules)();
  Handle<PropertySet> mModule;
};

}  // namespace scenetest
