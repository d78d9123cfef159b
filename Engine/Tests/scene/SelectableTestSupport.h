// Helpers of the selectable and picking tests: agents set up with the
// selectable module and a box, and a camera the tests hand to every scene
// (scenes have no camera of their own in these tests).
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/base/FrameTimer.h"
#include "render/device/RenderDevice.h"
#include "scene/Camera.h"
#include "scene/SceneTestSupport.h"
#include "scene/Selectable.h"
#include "types/EngineTypeRegistration.h"

namespace scenetest {

class SelectableFixture : public SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    RegisterEngineTypes();
    LoadAgentModuleProps();
    mSelectableModule = GetAgentModuleProps(eModule_Selectable);
    mSelectableModule.GetHandleObjectInfo()->SetObject(new PropertySet);
    mSelectableModule.GetHandleObjectInfo()->SetFlags(HandleObjectInfo::eFlag_Loaded);
    RenderDevice::SetViewportSize(1000, 1000);
    sCameras.clear();
    Selectable::SetSceneCameraSource(&CameraOf);
    FrameTimer::Get().Update();  // a frame number other than 0
  }
  void TearDown() override {
    while (Agent* a = Agent::GetAllAgents().GetHead()) {
      Ptr<Agent> p(a);
      Agent::Destroy(p);
    }
    Selectable::SetSceneCameraSource(nullptr);
    sCameras.clear();
    RenderDevice::SetViewportSize(0, 0);
    mSelectableModule.Clear();
    ReleaseAgentModuleProps();
    SceneFixture::TearDown();
  }

  // An agent of scene (the fixture's by default) with the selectable module
  // and, when given, its box keys; set up.
  Agent* MakeSelectableAgent(const char* name, const Vector3* min = nullptr, const Vector3* max = nullptr,
                             Scene* scene = nullptr, const bool* gameSelectable = nullptr) {
    Ptr<Agent> agent = MakeAgent(name, nullptr, scene);
    if (!agent) return nullptr;
    agent->GetAgentProperties()->AddParent(mSelectableModule, false, false, true, false);
    if (min) SetKey(agent->GetAgentPropertiesHandle(), "Extents Min", *min);
    if (max) SetKey(agent->GetAgentPropertiesHandle(), "Extents Max", *max);
    if (gameSelectable) SetKey(agent->GetAgentPropertiesHandle(), "Game Selectable", *gameSelectable);
    agent->Setup();
    return agent.get();
  }
  // A unit box (-0.5 to 0.5) placed at position.
  Agent* MakeBoxAt(const char* name, const Vector3& position, Scene* scene = nullptr, float half = 0.5f) {
    const Vector3 min(-half, -half, -half), max(half, half, half);
    Agent* agent = MakeSelectableAgent(name, &min, &max, scene);
    agent->GetNode()->SetLocalPosition(position);
    return agent;
  }
  // A key change of a set-up agent, with its callbacks run.
  template <class T>
  static void Change(const Handle<PropertySet>& props, const char* key, const T& value) {
    SetKey(props, key, value);
    PropertySet::ProcessDeferredCallbacks();
  }
  static Selectable* Sel(const Agent* agent) { return Selectable::FindForAgent(agent); }

  // The names of the list's agents, head first ("-" for none).
  static std::vector<std::string> ListNames() {
    std::vector<std::string> names;
    for (Selectable* s = Selectable::GetList().GetHead(); s; s = LinkedList<Selectable, 0>::Next(s))
      names.emplace_back(s->GetAgent() ? s->GetAgent()->GetName().c_str() : "-");
    return names;
  }

  // Scene cameras for the tests: 60 degrees, square, clips 0.1 and 1000, at
  // the origin looking along +Z unless moved.
  static Camera& CameraFor(Scene* scene) {
    Camera& camera = sCameras[scene];
    camera.SetHFOV(60.0f);
    camera.SetAspectRatio(1.0f);
    camera.SetNearClip(0.1f);
    camera.SetFarClip(1000.0f);
    return camera;
  }
  static Camera* CameraOf(Scene* scene) {
    auto it = sCameras.find(scene);
    return it == sCameras.end() ? nullptr : &it->second;
  }
  static void NextFrame() { FrameTimer::Get().Update(); }

  static inline std::map<Scene*, Camera> sCameras;
  Handle<PropertySet> mSelectableModule;
};

}  // namespace scenetest
