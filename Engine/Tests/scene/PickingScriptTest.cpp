// The picking script functions, driven from Lua over one fixed layout: the
// agent, scene, cursor and math functions that find agents through their
// selection boxes, with their answers for missing agents, boxes and cameras.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/program/Cursor.h"
#include "platform/FakeWindowBackend.h"
#include "platform/program/GameWindow.h"
#include "scene/SelectableTestSupport.h"

namespace {

using namespace scenetest;

// The layout, seen by the room's camera at the origin looking along +Z:
//   near (z 10), hidden (z 12, hidden), other (z 15, scene "other"),
//   far (z 20), plain (z 5, not game-selectable), aside (x 30, off screen);
//   in "props" (no camera): big (half size 3) and touching (beside near);
//   "cam" carries a camera at the origin; "bare" has no selection box.
class PickingScriptTest : public SelectableFixture {
 protected:
  void SetUp() override {
    SelectableFixture::SetUp();
    mOther.mName = "other";
    mProps.mName = "props";
    CameraFor(&mScene);
    CameraFor(&mOther);
    MakeBoxAt("far", Vector3(0, 0, 20));
    MakeBoxAt("aside", Vector3(30, 0, 10));
    MakeBoxAt("other", Vector3(0, 0, 15), &mOther);
    MakeBoxAt("hidden", Vector3(0, 0, 12))->mbHidden = true;
    MakeBoxAt("near", Vector3(0, 0, 10));
    const bool no = false;
    const Vector3 min(-0.5f, -0.5f, -0.5f), max(0.5f, 0.5f, 0.5f);
    MakeSelectableAgent("plain", &min, &max, nullptr, &no)->GetNode()->SetLocalPosition(Vector3(0, 0, 5));
    MakeBoxAt("big", Vector3(0, 0, 10), &mProps, 3.0f);
    MakeBoxAt("touching", Vector3(1, 0, 10), &mProps);
    MakeAgent("bare")->Setup();
    Ptr<Agent> cam = MakeAgent("cam");
    cam->Setup();
    // The camera hangs on its agent's node, where camera agents keep theirs.
    auto* camera = new Camera;
    camera->SetHFOV(60.0f);
    camera->SetAspectRatio(1.0f);
    camera->SetNearClip(0.1f);
    camera->SetFarClip(1000.0f);
    camera->SetAgent(cam);
    ASSERT_TRUE(cam->GetNode()->AddObjData(camera, Symbol()));
    mpWindow = std::make_unique<GameWindow>(std::make_unique<platformtest::FakeWindowBackend>(mWindowState));
    Cursor::CreateFirst();
    Run("function name(a) return a and AgentGetName(a) or 'nil' end\n"
        "function names(t)\n"
        "  if t == nil then return 'nil' end\n"
        "  local r = {}\n"
        "  for i, a in ipairs(t) do r[#r + 1] = AgentGetName(a) end\n"
        "  return table.concat(r, ',')\n"
        "end\n"
        "function xyz(v) return v.x .. ',' .. v.y .. ',' .. v.z end\n"
        "centre = Vector(0.5, 0.5)");
  }
  void TearDown() override {
    Cursor::DestroyAll();
    mpWindow.reset();
    SelectableFixture::TearDown();
  }
  static std::string Eval(const std::string& expression) {
    std::string out;
    for (const String& s : ScriptManager::DoString(String(("return tostring(" + expression + ")").c_str())))
      out.append(s.c_str(), s.size());
    return out;
  }
  struct Row {
    const char* mExpression;
    const char* mExpected;
  };
  void Check(const std::vector<Row>& rows) {
    for (const Row& row : rows) EXPECT_EQ(Eval(row.mExpression), row.mExpected) << row.mExpression;
  }

  Scene mOther, mProps;
  platformtest::FakeWindowBackend::State mWindowState;
  std::unique_ptr<GameWindow> mpWindow;
};

TEST_F(PickingScriptTest, AgentsUnderAPoint) {
  Check({
      {"name(AgentAtLogicalScreenPos(centre))", "near"},
      {"name(AgentAtLogicalScreenPos(centre, false))", "plain"},
      {"name(AgentAtLogicalScreenPos(centre, true, AgentFind('other')))", "other"},
      {"name(AgentAtLogicalScreenPos(Vector(0.1, 0.1)))", "nil"},
      {"name(AgentAtLogicalScreenPos())", "nil"},
      {"names(AgentsAtLogicalScreenPos(centre))", "near,other,far"},
      {"names(AgentsAtLogicalScreenPos(centre, false))", "plain,near,other,far"},
      {"names(AgentsAtLogicalScreenPos(centre, true, AgentFind('far')))", "near,far"},
      {"names(AgentsAtLogicalScreenPos(Vector(0.1, 0.1)))", "nil"},
      {"name(AgentAtScreenPos(centre))", "near"},
      {"name(AgentAtScreenPos(centre, false))", "plain"},
      {"select('#', AgentAtCursorPos(1, 2))", "3"},
      {"name(select(3, AgentAtCursorPos(1, 2)))", "near"},
      {"name(CursorGetAgent())", "near"},
      {"name(CursorGetAgent(4))", "nil"},
  });
  mWindowState.mFocus = false;
  Check({
      {"name(AgentAtScreenPos(centre))", "nil"},
      {"name(AgentAtCursorPos())", "nil"},
      {"name(AgentAtLogicalScreenPos(centre))", "near"},
  });
}

TEST_F(PickingScriptTest, OneAgentUnderAPoint) {
  Check({
      {"IsAgentAtLogicalScreenPos('far', centre)", "true"},
      {"IsAgentAtLogicalScreenPos('hidden', centre)", "true"},
      {"IsAgentAtLogicalScreenPos('aside', centre)", "false"},
      {"IsAgentAtLogicalScreenPos('bare', centre)", "false"},
      {"IsAgentAtLogicalScreenPos('nobody', centre)", "false"},
      {"AgentIsUnderCursor('near')", "true"},
      {"AgentIsUnderCursor('aside')", "false"},
      {"AgentIsUnderCursor()", "false"},
      {"AgentSelectionIsOccluded('far')", "true"},
      {"AgentSelectionIsOccluded('near')", "false"},
      {"AgentSelectionIsOccluded('hidden')", "true"},
      {"AgentSelectionIsOccluded('bare')", "false"},
      {"AgentSelectionIsOccluded('nobody')", "false"},
  });
}

TEST_F(PickingScriptTest, BoxesAgainstBoxesAndRays) {
  Check({
      {"AgentCollide('near', 'touching')", "true"},
      {"AgentCollide('near', 'far')", "false"},
      {"AgentCollide('near', 'bare')", "false"},
      {"AgentContaining('big', 'near')", "true"},
      {"AgentContaining('near', 'big')", "false"},
      {"AgentContaining('big', 'nobody')", "false"},
      {"MathRayAgentIntersect(Vector(0, 0, -5), Vector(0, 0, 10), 'near')", "0.44999998807907"},
      {"MathRayAgentIntersect(Vector(0, 0, 0), Vector(0, 0, 10), 'near')", "0"},
      {"MathRayAgentIntersect(Vector(3, 0, -5), Vector(0, 0, 10), 'near')", "nil"},
      {"MathRayAgentIntersect(Vector(0, 0, -5), Vector(0, 0, 10), 'bare')", "nil"},
      {"xyz(CursorGetPointOnAgent('near'))", "0,0,9.5"},
      {"xyz(CursorGetPointOnAgent('plain'))", "0,0,0"},
      {"xyz(CursorGetPointOnAgent('aside'))", "0,0,0"},
  });
}

TEST_F(PickingScriptTest, SelectableAgentsOfAScene) {
  Check({
      {"names(SceneGetSelectableAgents(AgentFind('near')))", "near,hidden,aside,far"},
      {"names(SceneGetSelectableAgents(AgentFind('other')))", "other"},
      {"names(SceneGetSelectableAgents(nil))", ""},
      {"names(SceneGetSelectableAgentsInCamera(AgentFind('near'), 'cam'))", "near,far"},
      {"names(SceneGetSelectableAgentsInCamera(AgentFind('near'), 'near'))", ""},
      {"names(SceneGetSelectableAgentsInCamera(nil, 'cam'))", ""},
  });
}

// The rays start at the scene's active camera: "cam" is made the room's, 2
// behind the origin looking along +Z. Headless there is no engine window, so
// a viewport direction is the camera's unrotated forward axis (0, 0, 1); a
// scene without an active camera answers (0, 0, 0).
TEST_F(PickingScriptTest, RaysAndVisibilityFromTheSceneCamera) {
  ASSERT_TRUE(mScene.AddCameraLayer(mScene.mName, 0));
  Run("CameraActivate('cam')");
  ASSERT_NE(mScene.GetActiveCamera(), nullptr);
  Agent::FindAgent(Symbol("cam"))->GetNode()->SetLocalPosition(Vector3(0, 0, -2));
  Check({
      {"xyz(CursorGet3DOrigin(AgentFind('near')))", "0,0,-2"},
      {"xyz(CursorGet3DOrigin('room', 'two arguments: the bottom scene'))", "0,0,0"},
      {"xyz(CursorGet3DOrigin(AgentFind('other')))", "0,0,0"},
      {"xyz(CursorGet3DDirection(AgentFind('near')))", "0,0,1"},
      {"xyz(CursorGet3DDirection(AgentFind('other')))", "0,0,0"},
      {"xyz(ScreenPosToWorldDir(centre, AgentFind('near')))", "0,0,1"},
      {"xyz(ScreenPosToWorldDir(centre, AgentFind('other')))", "0,0,0"},
      {"AgentIsOnScreen('near')", "true"},
      {"AgentIsOnScreen('aside')", "false"},
      {"AgentIsOnScreen('bare')", "false"},
      {"AgentIsOnScreen('other')", "false"},
      {"AgentIsOnScreen('nobody')", "false"},
  });
}

// The distance from a screen point to the outline of an agent's box as the
// room's camera (at the origin, looking along +Z) sees it.
TEST_F(PickingScriptTest, DistanceFromAScreenPointToTheBoxOutline) {
  ASSERT_TRUE(mScene.AddCameraLayer(mScene.mName, 0));
  Run("CameraActivate('cam')");
  Camera* camera = mScene.GetActiveCamera();
  ASSERT_NE(camera, nullptr);
  // The near face of "near" (z 9.5) makes the outline; camera +x draws left,
  // so its right edge is the corner at x -0.5.
  const float right = camera->WorldToScreen(Vector3(-0.5f, 0.0f, 9.5f)).x;
  ASSERT_GT(right, 0.5f);
  auto distance = [](const std::string& call) { return std::stof(Eval(call)); };
  EXPECT_EQ(distance("AgentDistanceToScreenPos('near', centre)"), 0.0f);
  EXPECT_NEAR(distance("AgentDistanceToScreenPos('near', Vector(" + std::to_string(right + 0.1f) + ", 0.5, 7))"),
              0.1f, 1e-4f)
      << "right of the outline: the horizontal distance to its right edge (z is ignored)";
  // Behind the camera the box has no outline.
  Agent::FindAgent(Symbol("near"))->GetNode()->SetLocalPosition(Vector3(0, 0, -10));
  EXPECT_EQ(distance("AgentDistanceToScreenPos('near', Vector(0.9, 0.9))"), 0.0f);
  // Straddling the camera: the edges are cut at the near depth, and the point
  // in the middle stays inside.
  Agent::FindAgent(Symbol("near"))->GetNode()->SetLocalPosition(Vector3(0, 0, 0.2f));
  EXPECT_EQ(distance("AgentDistanceToScreenPos('near', centre)"), 0.0f);
  Check({
      {"AgentDistanceToScreenPos('bare', centre)", "inf"},
      {"AgentDistanceToScreenPos('other', centre)", "inf"},  // its scene has no active camera
      {"AgentDistanceToScreenPos('nobody', centre)", "inf"},
  });
}

}  // namespace
