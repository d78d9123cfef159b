// Helpers of the camera tests: an active scene "room" (so it has its default
// camera layer), the camera module's property file loaded as an empty set,
// agents of the scene made from it (each gets its module camera), and a Lua
// camera-change callback that appends each agent name it is given to the
// global text "log".
#pragma once

#include <string>

#include "platform/program/GameEngine.h"
#include "scene/Camera.h"
#include "scene/SceneTestSupport.h"

namespace scenetest {

class CameraSceneFixture : public SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    SetFeatureLevel(4);
    LoadAgentModuleProps();
    mModule = GetAgentModuleProps(eModule_Camera);
    mModule.GetHandleObjectInfo()->SetObject(new PropertySet);
    mModule.GetHandleObjectInfo()->SetFlags(HandleObjectInfo::eFlag_Loaded);
    mScene.mbActive = false;
    mScene.InstantiateAgents();
    Run("log = ''\nfunction OnCameraChange(name) log = log .. name .. ',' end");
  }
  void TearDown() override {
    mScene.Close();
    mScene.DeleteAllAgentInfos();                           // their sets name the module as parent
    mModule.Clear();
    ReleaseAgentModuleProps();
    SetFeatureLevel(0);
    SceneFixture::TearDown();
  }

  // An agent of the scene (or of another) made from the camera module.
  Agent* MakeCameraAgent(const char* name, Scene* scene = nullptr) {
    Ptr<Agent> agent = (scene ? scene : &mScene)->CreateAgent(String(name), mModule, Vector3(0, 0, 0),
                                                              Quaternion(), false);
    return agent.get();
  }
  static Camera* CameraOf(const Agent* agent) {
    return agent && agent->GetNode() ? agent->GetNode()->GetObjData<Camera>(Symbol()) : nullptr;
  }
  Camera* MakeCamera(const char* name) { return CameraOf(MakeCameraAgent(name)); }

  template <class T>
  static void SetAgentKey(const Agent* agent, const char* key, const T& value) {
    SetKey<T>(agent->GetAgentPropertiesHandle(), key, value);
    PropertySet::ProcessDeferredCallbacks();
  }

  void ListenForCameraChanges() { mScene.mCameraChangeCallbacks.Add(String("OnCameraChange")); }
  std::string TakeLog() {
    lua_getglobal(L, "log");
    std::string text = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
    lua_pop(L, 1);
    Run("log = ''");
    return text;
  }

  Handle<PropertySet> mModule;
};

}  // namespace scenetest
