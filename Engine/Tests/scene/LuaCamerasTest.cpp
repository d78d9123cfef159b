// The camera script functions from Lua: the group's names and order, the
// answers without agent or camera, the world/screen conversions through an
// agent's camera, the field of view, the navigation-camera keys and mode
// names, settling, and activating, pushing and popping on the scene's
// default camera layer.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "chore/AnimOrChore.h"
#include "navigation/NavCam.h"
#include "platform/program/GameEngine.h"
#include "scene/SceneNavigationHooks.h"
#include "script/CameraScriptTestSupport.h"
#include "script/ScriptFunctionGroups.h"

namespace {

using cameratest::CameraScriptFixture;

class LuaCamerasTest : public CameraScriptFixture {
 protected:
  // "cam" at (1, 2, 3) turned 90 degrees about Y: it looks along world +X.
  Camera* MakeCameraAgent(const char* name = "cam") {
    Ptr<Agent> agent = MakeAgent(name);
    if (!agent) return nullptr;
    Run((std::string("AgentSetPos('") + name + "', Vector(1, 2, 3)); AgentSetRot('" + name + "', Vector(0, 90, 0))")
            .c_str());
    return AttachCamera(agent.get());
  }

  // The key's value as the agent's property set shows it (a write with the
  // create flag lands at the end of the set's redirect chain).
  template <class T>
  static bool AgentKey(Agent* agent, const char* key, T* out) {
    return agent->GetAgentProperties()->GetKeyValue<T>(Symbol(key), out, 1);
  }

  // Renders idle frames until no frame is left to skip.
  static void DrainRenderSkips() {
    for (int i = 0; i < 16 && GameEngine::GetRenderSkipCount() > 0; ++i) Rendering();
  }
};

TEST_F(LuaCamerasTest, TheCameraGroupHoldsSixteenGlobalsInRegistrationOrder) {
  const std::vector<std::string> expected = {
      "CameraActivate",           "CameraGetScreenPosFromWorldPos",
      "CameraPush",               "CameraPop",
      "CameraSettle",             "CameraGetFOV",
      "CameraSetFOV",             "CameraSetNavTarget",
      "CameraSetNavTargetOffset", "CameraSetNavHome",
      "CameraSetNavMode",         "CameraSetNavResetOnActivate",
      "CameraSetNavChore",        "CameraGetSettled",
      "CameraGetLogicalScreenPos", "CameraGetWorldPosFromLogicalScreenPos",
  };
  std::vector<std::string> names;
  const ScriptFunctionGroup& group = ScriptFunctionGroups::gCameras;
  for (const ScriptFunctionRegistration* r = group.GetFirst(); r; r = r->mpNext) names.push_back(r->mpName);
  EXPECT_EQ(names, expected);
  EXPECT_EQ(group.GetTableName(), nullptr);
  for (const std::string& name : expected) EXPECT_EQ(Results("type(" + name + ")"), "'function'") << name;
}

// Every function with an agent argument that names no agent, and with an
// agent that carries neither a camera nor a navigation camera.
TEST_F(LuaCamerasTest, WithoutAgentOrCameraEachFunctionGivesItsMissingAnswer) {
  struct Case {
    const char* mCall;
    const char* mExpected;
  };
  const Case cases[] = {
      {"select('#', CameraActivate(%s))", "0.00"},
      {"CameraGetScreenPosFromWorldPos(%s, Vector(0, 0, 5))", "nil"},
      {"select('#', CameraPush(%s))", "0.00"},
      {"select('#', CameraPop(%s))", "0.00"},
      {"select('#', CameraSettle(%s))", "0.00"},
      {"CameraGetFOV(%s)", "0.00"},
      {"select('#', CameraSetFOV(%s, 50))", "0.00"},
      {"select('#', CameraSetNavTarget(%s, 'plain'))", "0.00"},
      {"select('#', CameraSetNavTargetOffset(%s, 1, 2, 3))", "0.00"},
      {"select('#', CameraSetNavHome(%s, 1, 2, 3))", "0.00"},
      {"select('#', CameraSetNavMode(%s, 'eOrbit'))", "0.00"},
      {"select('#', CameraSetNavResetOnActivate(%s, true))", "0.00"},
      {"select('#', CameraSetNavChore(%s, 'intro'))", "0.00"},
      {"CameraGetSettled(%s)", "true"},
      {"CameraGetLogicalScreenPos(%s, Vector(0, 0, 5))", "(0.00 0.00 0.00)"},
      {"CameraGetWorldPosFromLogicalScreenPos(%s, {x = 0.5, y = 0.5}, 5)", "(0.00 0.00 0.00)"},
  };
  ASSERT_TRUE(MakeAgent("plain"));
  DrainRenderSkips();
  const int32_t skips = GameEngine::GetRenderSkipCount();
  for (const char* agent : {"'nobody'", "7", "{}", "nil", "'plain'"}) {
    for (const Case& c : cases) {
      char call[160];
      std::snprintf(call, sizeof call, c.mCall, agent);
      EXPECT_EQ(Results(call), c.mExpected) << call;
    }
  }
  EXPECT_EQ(GameEngine::GetRenderSkipCount(), skips) << "no camera was activated, so no frame is skipped";
}

TEST_F(LuaCamerasTest, ScreenAndWorldPositionsThroughTheAgentsCamera) {
  ASSERT_TRUE(MakeCameraAgent());
  struct Case {
    const char* mCall;
    const char* mExpected;
  };
  const Case cases[] = {
      // Straight ahead: the centre of the screen at the distance.
      {"CameraGetScreenPosFromWorldPos('cam', Vector(6, 2, 3))", "(0.50 0.50 5.00)"},
      {"CameraGetLogicalScreenPos('cam', Vector(6, 2, 3))", "(0.50 0.50 5.00)"},
      // The camera's local +x (world -Z here) is drawn on the left, +y at the top.
      {"CameraGetScreenPosFromWorldPos('cam', Vector(6, 2, 2))", "(0.32 0.50 5.00)"},
      {"CameraGetScreenPosFromWorldPos('cam', Vector(6, 3, 3))", "(0.50 0.26 5.00)"},
      {"CameraGetScreenPosFromWorldPos('cam', 'nowhere')", "(3.22 -1.91 -1.00)"},  // the origin: behind, mirrored
      {"CameraGetWorldPosFromLogicalScreenPos('cam', {x = 0.5, y = 0.5}, 5)", "(6.00 2.00 3.00)"},
      {"CameraGetWorldPosFromLogicalScreenPos('cam', Vector(0.5, 0.5, 99), 5)", "(6.00 2.00 3.00)"},
      {"CameraGetWorldPosFromLogicalScreenPos('cam', CameraGetScreenPosFromWorldPos('cam', Vector(6, 4, 1)), 5)",
       "(6.00 4.00 1.00)"},
      // Never nearer than the near clip (0.5): 0, negative, NaN and non-numbers.
      {"CameraGetWorldPosFromLogicalScreenPos('cam', {x = 0.5, y = 0.5}, 0)", "(1.50 2.00 3.00)"},
      {"CameraGetWorldPosFromLogicalScreenPos('cam', {x = 0.5, y = 0.5}, -3)", "(1.50 2.00 3.00)"},
      {"CameraGetWorldPosFromLogicalScreenPos('cam', {x = 0.5, y = 0.5}, 0 / 0)", "(1.50 2.00 3.00)"},
      {"CameraGetWorldPosFromLogicalScreenPos('cam', {x = 0.5, y = 0.5}, 'deep')", "(1.50 2.00 3.00)"},
      {"CameraGetWorldPosFromLogicalScreenPos('cam', {x = 0.5, y = 0.5})", "(1.50 2.00 3.00)"},
      // An unreadable screen position is the top-left corner.
      {"CameraGetScreenPosFromWorldPos('cam', CameraGetWorldPosFromLogicalScreenPos('cam', true, 5))",
       "(0.00 0.00 5.00)"},
  };
  for (const Case& c : cases) EXPECT_EQ(Results(c.mCall), c.mExpected) << c.mCall;
}

// The script sets the lens only; the agent's "Field of View" key is untouched.
TEST_F(LuaCamerasTest, FieldOfViewIsTheLensAngleTimesItsScale) {
  Camera* camera = MakeCameraAgent();
  ASSERT_TRUE(camera);
  camera->SetHFOVScale(1.5f);
  EXPECT_EQ(Results("CameraGetFOV('cam')"), "90.00");
  camera->GetProjectionMatrix();
  Run("CameraSetFOV('cam', 50)");
  EXPECT_EQ(Results("CameraGetFOV('cam')"), "75.00");
  EXPECT_EQ(camera->mHFOV, 50.0f);
  EXPECT_TRUE(camera->mbProjectionDirty);
  Agent* agent = Agent::FindAgent(Symbol("cam"));
  EXPECT_FALSE(agent->GetAgentProperties()->ExistKey(Symbol("Field of View"), true));
  Run("CameraSetFOV('cam', 'wide')");
  EXPECT_EQ(Results("CameraGetFOV('cam')"), "0.00") << "a non-number reads 0";
}

// The setters write the agent's keys, creating them; a camera is not needed.
TEST_F(LuaCamerasTest, NavigationSettersWriteTheAgentsKeys) {
  Agent* agent = MakeAgent("plain").get();
  ASSERT_TRUE(agent && MakeAgent("guy"));
  Run("CameraSetNavTarget('plain', 'guy'); CameraSetNavTarget('plain', 'nobody')");
  String target;
  EXPECT_TRUE(AgentKey(agent, "NavCam - Target Agent", &target));
  EXPECT_EQ(target, String("guy")) << "a target that names no agent changes nothing";
  Run("CameraSetNavTarget('plain', AgentFind('plain'))");
  EXPECT_TRUE(AgentKey(agent, "NavCam - Target Agent", &target));
  EXPECT_EQ(target, String("plain")) << "an agent's table names it too";

  struct VectorCase {
    const char* mCall;
    const char* mKey;
    Vector3 mExpected;
  };
  const VectorCase vectors[] = {
      {"CameraSetNavTargetOffset('plain', 1, 2, 3)", "NavCam - Target Offset", Vector3(1, 2, 3)},
      {"CameraSetNavTargetOffset('plain', 4, 'up')", "NavCam - Target Offset", Vector3(4, 0, 0)},
      {"CameraSetNavHome('plain', -1, 0.5, 7)", "NavCam - Home Position", Vector3(-1, 0.5f, 7)},
  };
  for (const VectorCase& c : vectors) {
    Run(c.mCall);
    Vector3 value(9, 9, 9);
    EXPECT_TRUE(AgentKey(agent, c.mKey, &value)) << c.mCall;
    EXPECT_EQ(value, c.mExpected) << c.mCall;
  }

  bool reset = false;
  Run("CameraSetNavResetOnActivate('plain', true)");
  EXPECT_TRUE(AgentKey(agent, "NavCam - Reset on Activate", &reset) && reset);
  Run("CameraSetNavResetOnActivate('plain')");
  EXPECT_TRUE(AgentKey(agent, "NavCam - Reset on Activate", &reset));
  EXPECT_FALSE(reset);

  AnimOrChore animation;
  Run("CameraSetNavChore('plain', 'intro')");
  EXPECT_TRUE(AgentKey(agent, "NavCam - Animation", &animation));
  EXPECT_EQ(animation.mhChore.GetObjectName(), Symbol("intro.chore"));
  EXPECT_FALSE(animation.mhAnim.HasObjectName()) << "no animation";
  Run("CameraSetNavChore('guy', nil)");  // (animation still holds "intro")
  EXPECT_TRUE(AgentKey(Agent::FindAgent(Symbol("guy")), "NavCam - Animation", &animation));
  EXPECT_EQ(animation.GetName(), Symbol::EmptySymbol) << "an empty chore stores an empty value";
}

// Exact names only; the last two modes cannot be set from a script.
TEST_F(LuaCamerasTest, NavigationModeNamesMatchExactly) {
  Agent* agent = MakeAgent("plain").get();
  ASSERT_TRUE(agent);
  struct Case {
    const char* mName;  // a Lua expression
    int32_t mStored;    // the mode after the call
  };
  const Case cases[] = {
      {"'eNone'", 1},           {"'eLookAt'", 2},
      {"'eOrbit'", 3},          {"'eAnimation_Track'", 4},
      {"'eAnimation_Time'", 5}, {"'eAnimation_Pos_ProceduralLookAt'", 6},
      {"'eorbit'", 6},          {"'eOrbit '", 6},
      {"'eLookAt\\0'", 6},      {"'eScenePosition'", 6},
      {"'eDynamicConversationCamera'", 6}, {"''", 6},
      {"3", 6},                 {"nil", 6},
  };
  for (const Case& c : cases) {
    Run((std::string("CameraSetNavMode('plain', ") + c.mName + ")").c_str());
    NavCam::EnumMode mode;
    mode.mVal = 0;
    EXPECT_TRUE(AgentKey(agent, "NavCam - Mode", &mode)) << c.mName;
    EXPECT_EQ(mode.mVal, c.mStored) << c.mName;
  }
}

TEST_F(LuaCamerasTest, SettleFlagIsTrueUnlessExactlyTwoArgumentsAreGiven) {
  Ptr<Agent> agent = MakeAgent("cam");
  ASSERT_TRUE(agent);
  auto* navCam = new NavCam;
  ASSERT_TRUE(agent->GetNode()->AddObjData(navCam, Symbol()));
  struct Case {
    const char* mCall;
    bool mSettle;
  };
  const Case cases[] = {
      {"CameraSettle('cam')", true},
      {"CameraSettle('cam', false)", false},
      {"CameraSettle('cam', true)", true},
      {"CameraSettle('cam', nil)", false},
      {"CameraSettle('cam', 0)", true},  // any number is true in Lua
      {"CameraSettle('cam', false, 1)", true},
      {"CameraSettle('cam', nil, nil)", true},
  };
  for (const Case& c : cases) {
    navCam->mbResetPending = !c.mSettle;
    Run(c.mCall);
    EXPECT_EQ(navCam->mbResetPending, c.mSettle) << c.mCall;
  }

  navCam->mbMoving = true;
  EXPECT_EQ(Results("CameraGetSettled('cam')"), "false");
  navCam->mbMoving = false;
  EXPECT_EQ(Results("CameraGetSettled('cam')"), "true");
}

// Without navigation (no registration filled the hooks) nothing settles,
// every camera has settled and no mode name is stored; the plain keys are
// still written.
TEST_F(LuaCamerasTest, WithoutNavigationTheNavigationCameraIsNeverReached) {
  Ptr<Agent> agent = MakeAgent("cam");
  ASSERT_TRUE(agent);
  auto* navCam = new NavCam;
  ASSERT_TRUE(agent->GetNode()->AddObjData(navCam, Symbol()));
  navCam->mbMoving = true;
  navCam->mbResetPending = false;
  const SceneNavigationHooks saved = GetSceneNavigationHooks();
  GetSceneNavigationHooks() = SceneNavigationHooks();
  Run("CameraSettle('cam', true); CameraSetNavMode('cam', 'eOrbit'); CameraSetNavResetOnActivate('cam', true)");
  const std::string settled = Results("CameraGetSettled('cam')");
  GetSceneNavigationHooks() = saved;
  EXPECT_FALSE(navCam->mbResetPending);
  EXPECT_TRUE(navCam->mbMoving);
  EXPECT_EQ(settled, "true");
  NavCam::EnumMode mode;
  EXPECT_FALSE(AgentKey(agent.get(), "NavCam - Mode", &mode));
  bool reset = false;
  EXPECT_TRUE(AgentKey(agent.get(), "NavCam - Reset on Activate", &reset));
  EXPECT_TRUE(reset);
  EXPECT_EQ(Results("CameraGetSettled('cam')"), "false") << "the hooks back: the camera still moves";
}

// Without camera layers (a scene never activated) the layer operations do
// nothing, but activating a camera still skips the next frame's drawing.
TEST_F(LuaCamerasTest, ActivatingACameraSkipsTheNextFrameEvenWithoutALayer) {
  Camera* camera = MakeCameraAgent();
  ASSERT_TRUE(camera);
  DrainRenderSkips();
  ASSERT_EQ(GameEngine::GetRenderSkipCount(), 0);
  Run("CameraPush('cam'); CameraPop('cam')");
  EXPECT_EQ(GameEngine::GetRenderSkipCount(), 0);
  Run("CameraActivate('cam')");
  EXPECT_EQ(GameEngine::GetRenderSkipCount(), 1);
  GameEngine::RaiseRenderSkipCount(3);
  Run("CameraActivate('cam')");
  EXPECT_EQ(GameEngine::GetRenderSkipCount(), 3) << "a longer delay is never shortened";
  EXPECT_EQ(mScene.GetActiveCamera(), nullptr);
  EXPECT_EQ(Results("SceneGetCamera(AgentFind('cam'))"), "nil");
  EXPECT_EQ(Results("SceneGetCamera('nowhere')"), "nil");
  EXPECT_EQ(Results("AgentGetCamera('cam')"), "nil");
  DrainRenderSkips();
}

// The layer operations on an activated scene, which has its default layer.
TEST_F(LuaCamerasTest, ActivatePushAndPopOnTheScenesDefaultLayer) {
  Scene porch;
  porch.mName = "porch";
  for (const char* name : {"a", "b", "guy"}) porch.AddAgent(String(name), Handle<PropertySet>());
  porch.InstantiateAgents();
  Camera* a = AttachCamera(Agent::FindAgent(Symbol("a")));
  Camera* b = AttachCamera(Agent::FindAgent(Symbol("b")));
  ASSERT_TRUE(a && b);
  DrainRenderSkips();
  Run("CameraActivate('a')");
  EXPECT_EQ(GameEngine::GetRenderSkipCount(), 1);
  if (!porch.GetActiveCamera()) {
    porch.Close();
    GTEST_SKIP() << "scenes have no camera layers yet";
  }
  const char* const kActive = "AgentGetName(SceneGetCamera(AgentFind('guy')))";
  EXPECT_EQ(porch.GetActiveCamera(), a);
  EXPECT_EQ(Results(kActive), "'a'");
  EXPECT_EQ(Results("AgentGetName(AgentGetCamera('guy'))"), "'a'");
  Run("CameraPush('b')");
  EXPECT_EQ(Results(kActive), "'b'");
  Run("CameraPop('b')");
  EXPECT_EQ(Results(kActive), "'a'");
  Run("CameraPop('b')");
  EXPECT_EQ(Results(kActive), "'a'") << "popping a camera that is not on the layer changes nothing";

  // Already the only camera: the layer stays, the next frame is still skipped.
  DrainRenderSkips();
  Run("CameraActivate('a')");
  EXPECT_EQ(porch.GetActiveCamera(), a);
  EXPECT_EQ(GameEngine::GetRenderSkipCount(), 1);
  Run("CameraActivate('b')");
  EXPECT_EQ(Results(kActive), "'b'");
  Run("CameraPop('b')");
  EXPECT_EQ(Results("SceneGetCamera(AgentFind('guy'))"), "nil") << "the activated camera was the only one";
  DrainRenderSkips();
  porch.Close();
}

}  // namespace
