// A fixture for the script functions that work through cameras: the scene
// fixture with an 800 x 600 viewport, cameras hung on agents' nodes the way
// the camera module hangs them (under the empty name), and the results of a
// Lua call as one line.
#pragma once

#include <string>

#include "render/device/RenderDevice.h"
#include "scene/Camera.h"
#include "scene/SceneTestSupport.h"
#include "script/LuaResultsSupport.h"

namespace cameratest {

class CameraScriptFixture : public scenetest::SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    RenderDevice::SetViewportSize(800, 600);
  }
  void TearDown() override {
    RenderDevice::SetViewportSize(0, 0);
    SceneFixture::TearDown();
  }

  // A camera of 60 degrees with clips 0.5 and 100, following the agent's node.
  static Camera* AttachCamera(Agent* agent) {
    auto* camera = new Camera;
    camera->SetAgent(Ptr<Agent>(agent));
    camera->SetHFOV(60.0f);
    camera->SetNearClip(0.5f);
    camera->SetFarClip(100.0f);
    if (!agent->GetNode()->AddObjData(camera, Symbol())) {
      delete camera;
      return nullptr;
    }
    return camera;
  }

  std::string Results(const std::string& call) { return luatest::Results(L, call); }
};

}  // namespace cameratest
