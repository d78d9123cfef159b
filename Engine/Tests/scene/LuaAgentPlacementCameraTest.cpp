// Agent placement through cameras from Lua: screen positions and placing an
// agent at a screen point through a named camera agent's camera, and through
// the scene camera (the active camera of the agent's scene): the game-window
// check, depths below 0.001 and below the near clip, the cursor placements
// and the pixel scale.
#include <gtest/gtest.h>

#include <string>

#include "script/CameraScriptTestSupport.h"

namespace {

using cameratest::CameraScriptFixture;

class LuaAgentPlacementCameraTest : public CameraScriptFixture {
 protected:
  // "cam" at (1, 2, 3) looking along world +X; "guy" 5 ahead of it, "plain"
  // without a camera: agents of the fixture's scene, or records of the
  // given scene, which is then activated.
  void MakeAgents(Scene* scene = nullptr) {
    for (const char* name : {"cam", "guy", "plain"}) {
      if (scene) {
        scene->AddAgent(String(name), Handle<PropertySet>());
      } else {
        ASSERT_TRUE(MakeAgent(name)) << name;
      }
    }
    if (scene) scene->InstantiateAgents();
    Run("AgentSetPos('cam', Vector(1, 2, 3)); AgentSetRot('cam', Vector(0, 90, 0));"
        "AgentSetPos('guy', Vector(6, 2, 3))");
    mpCamera = AttachCamera(Agent::FindAgent(Symbol("cam")));
    ASSERT_TRUE(mpCamera);
  }

  struct Case {
    const char* mRun;       // Lua statements run first
    const char* mCall;      // then this expression is read
    const char* mExpected;
  };
  void Check(const Case* cases, size_t count) {
    for (size_t i = 0; i < count; ++i) {
      Run(cases[i].mRun);
      EXPECT_EQ(Results(cases[i].mCall), cases[i].mExpected) << cases[i].mRun << " / " << cases[i].mCall;
    }
  }

  Camera* mpCamera = nullptr;
};

// A named camera agent works whatever the scene's active camera is.
TEST_F(LuaAgentPlacementCameraTest, ThroughANamedCameraAgent) {
  MakeAgents();
  const Case cases[] = {
      {"", "AgentGetLogicalScreenPos('guy', 'cam')", "(0.50 0.50 5.00)"},
      {"", "AgentGetLogicalScreenPos('guy', 'plain')", "(0.00 0.00 0.00)"},
      {"", "AgentGetLogicalScreenPos('guy', 'nobody')", "(0.00 0.00 0.00)"},
      {"", "AgentGetLogicalScreenPos('cam', 'cam')", "(0.50 0.50 0.00)"},  // depth 0 reads -0.000001
      // At the given depth on the ray under the screen point.
      {"AgentSetWorldPosFromLogicalScreenPos('guy', {x = 0.5, y = 0.5}, 8, 'cam')", "AgentGetWorldPos('guy')",
       "(9.00 2.00 3.00)"},
      {"AgentSetWorldPosFromLogicalScreenPos('guy', Vector(0.32, 0.5, 0), 5, 'cam')",
       "AgentGetLogicalScreenPos('guy', 'cam')", "(0.32 0.50 5.00)"},
      // A depth below 0.001 keeps the agent's own camera depth.
      {"AgentSetWorldPos('guy', Vector(9, 3, 4));"
       "AgentSetWorldPosFromLogicalScreenPos('guy', {x = 0.5, y = 0.5}, 0, 'cam')",
       "AgentGetWorldPos('guy')", "(9.00 2.00 3.00)"},
      {"AgentSetWorldPos('guy', Vector(7, 3, 4));"
       "AgentSetWorldPosFromLogicalScreenPos('guy', {x = 0.5, y = 0.5}, 0.0005, 'cam')",
       "AgentGetWorldPos('guy')", "(7.00 2.00 3.00)"},
      // Nearer than the near clip (0.5), or behind the camera: the near clip.
      {"AgentSetWorldPosFromLogicalScreenPos('guy', {x = 0.5, y = 0.5}, 0.2, 'cam')", "AgentGetWorldPos('guy')",
       "(1.50 2.00 3.00)"},
      {"AgentSetWorldPos('guy', Vector(-3, 2, 3));"
       "AgentSetWorldPosFromLogicalScreenPos('guy', {x = 0.5, y = 0.5}, 0, 'cam')",
       "AgentGetWorldPos('guy')", "(1.50 2.00 3.00)"},
      // A camera agent without a camera: nothing moves.
      {"AgentSetWorldPos('guy', Vector(4, 4, 4));"
       "AgentSetWorldPosFromLogicalScreenPos('guy', {x = 0.5, y = 0.5}, 8, 'plain')",
       "AgentGetWorldPos('guy')", "(4.00 4.00 4.00)"},
  };
  Check(cases, std::size(cases));
}

// The scene camera of an activated scene: its default layer holds the camera.
TEST_F(LuaAgentPlacementCameraTest, ThroughTheSceneCamera) {
  Scene porch;
  porch.mName = "porch";
  MakeAgents(&porch);
  Run("CameraActivate('cam')");
  if (!porch.GetActiveCamera()) {
    porch.Close();
    GTEST_SKIP() << "scenes have no camera layers yet";
  }
  ASSERT_EQ(porch.GetActiveCamera(), mpCamera);
  const Case cases[] = {
      {"", "AgentGetLogicalScreenPos('guy')", "(0.50 0.50 5.00)"},
      // Headless: no game window, so the checked projections read (0, 0, 0).
      {"", "AgentGetScreenPos('guy')", "(0.00 0.00 0.00)"},
      {"", "AgentGetSelectionScreenPos('guy')", "(0.00 0.00 0.00)"},
      // tan(H/2) x depth x 0.2, with H = 60 degrees for 45 vertical at 4:3.
      {"", "AgentGetPixelScale('guy')", "0.58"},
      {"", "AgentGetPixelScale('cam')", "0.00"},
      {"AgentSetWorldPos('guy', Vector(9, 3, 4)); AgentSetWorldPosFromScreenPos('guy', {x = 0.5, y = 0.5})",
       "AgentGetWorldPos('guy')", "(9.00 2.00 3.00)"},
      {"AgentSetWorldPosFromScreenPos('guy', {x = 0.5, y = 0.5}, 0.2)", "AgentGetWorldPos('guy')",
       "(1.50 2.00 3.00)"},
      {"AgentSetWorldPosFromLogicalScreenPos('guy', {x = 0.5, y = 0.5}, 4)", "AgentGetWorldPos('guy')",
       "(5.00 2.00 3.00)"},
      // The depth is used as given; without one, the near clip. The agent moves too.
      {"", "AgentGetWorldPosFromScreenPos('guy', {x = 0.5, y = 0.5}, 8)", "(9.00 2.00 3.00)"},
      {"", "AgentGetWorldPos('guy')", "(9.00 2.00 3.00)"},
      {"", "AgentGetWorldPosFromScreenPos('guy', {x = 0.5, y = 0.5}, 0.1)", "(1.10 2.00 3.00)"},
      {"", "AgentGetWorldPosFromScreenPos('guy', {x = 0.5, y = 0.5})", "(1.50 2.00 3.00)"},
      // Headless there is no game window: the viewport point is (0, 0, 0).
      {"AgentSetWorldPos('guy', Vector(9, 2, 3))", "AgentGetWorldPosFromCursorPos('guy')", "(0.00 0.00 0.00)"},
      {"", "AgentGetWorldPos('guy')", "(9.00 2.00 3.00)"},  // the getter leaves the agent where it is
      {"AgentSetWorldPos('guy', Vector(9, 2, 3)); AgentSetWorldPosFromCursorPos('guy')",
       "AgentGetWorldPos('guy')", "(0.00 0.00 0.00)"},
  };
  Check(cases, std::size(cases));
  porch.Close();
}

}  // namespace
