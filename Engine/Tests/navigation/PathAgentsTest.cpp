// Walking agents from Lua: the path-agent and walk-box script functions in
// their registration order, a walk from request to end with the waiting
// script resumed (at the end, when stopped, when redirected and when the
// agent goes), the distance limit and "Distance Traveled", pathing switched
// off, facing and use positions, and the walk-box answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "animation/playback/PlaybackController.h"
#include "navigation/WalkBoxes.h"
#include "navigation/paths/PathMover.h"
#include "navigation/paths/PathTo.h"
#include "navigation/paths/WalkPath.h"
#include "scene/Camera.h"
#include "scene/Node.h"
#include "scene/Selectable.h"
#include "scene/SceneTestSupport.h"
#include "script/LuaResultsSupport.h"
#include "script/ScriptFunctionGroups.h"
#include "WalkBoxTestSupport.h"

namespace {

using PC = PlaybackController;

class PathAgentsTest : public scenetest::SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    // A 10 by 3 floor with a one-cell pillar at (4, 1).
    auto* boxes = new WalkBoxes(MakeGridBoxes(10, 3, [](int x, int z) { return !(x == 4 && z == 1); }));
    mBoxes = Handle<WalkBoxes>(HandleTable::Get()->CreateHandleForObject(boxes, GetTypeDescription<WalkBoxes>(), true,
                                                                         Symbol("floor.wbox")));
    mScene.SetWalkBoxes(mBoxes);
  }
  void TearDown() override {
    PC::KillAll();
    mScene.SetWalkBoxes(Handle<WalkBoxes>());
    if (HandleObjectInfo* record = mBoxes.GetHandleObjectInfo()) {
      record->SetNonPurgable(false);
      record->Unload();
    }
    mBoxes.Clear();
    SceneFixture::TearDown();
    PC::DeleteReleased();
  }

  // An agent at (x, 0, z) with the path-to module's keys (defaults of the module file).
  Ptr<Agent> Walker(const char* name, float x, float z, bool withModule = true) {
    Ptr<Agent> agent = MakeAgent(name);
    agent->GetNode()->SetLocalPosition(Vector3(x, 0, z));
    if (withModule) {
      Handle<PropertySet> moduleProps = scenetest::MakeSet((std::string("module ") + name).c_str());
      PathTo::FillModuleProperties(*moduleProps.Get());
      agent->GetAgentProperties()->AddParent(moduleProps, false, false, false, false);
      PathTo::CreateForAgent(agent.get(), moduleProps);
    }
    return agent;
  }

  static void Frames(PathMover* mover, int count, float dt = 0.1f) {
    for (int i = 0; i < count; ++i) mover->StepWith(dt);
  }

  std::string Results(const std::string& call) { return luatest::Results(L, call); }

  Handle<WalkBoxes> mBoxes;
};

std::vector<std::string> GroupNames(const ScriptFunctionGroup& group) {
  std::vector<std::string> names;
  for (const ScriptFunctionRegistration* r = group.GetFirst(); r; r = r->mpNext) names.push_back(r->mpName);
  return names;
}

TEST_F(PathAgentsTest, TheGroupsHoldTheirFunctionsInOrder) {
  const std::vector<std::string> paths = {
      "PathAgentTo",        "PathAgentToAndWait",          "PathAgentWait",
      "PathAgentStop",      "PathAgentIsPathing",          "PathAgentGetSpeedScale",
      "PathAgentSetSpeedScale", "PathAgentSetMaxPathLength", "PathAgentGetWalkBoxes",
      "PathAgentDoesPathReachDestination", "PathAgentIsBlocked", "PathAgentGetPathDistanceRemaining",
      "PathAgentSamplePath", "PathAgentGetUsePosition",    "PathAgentFacePos",
      "PathAgentFaceAgent", "PathAgentFaceCamera",         "PathAgentMatchAgent",
  };
  const std::vector<std::string> walkBoxes = {
      "WalkBoxesGetClickPos",          "WalkBoxesPosOnWalkBoxes",        "WalkBoxesEnableAll",
      "WalkBoxesDisableTri",           "WalkBoxesValidatePosition",      "WalkBoxesSetVertexPos",
      "WalkBoxesDisableAreaAroundAgent", "WalkBoxesEnableAreaAroundAgent",
  };
  EXPECT_EQ(GroupNames(ScriptFunctionGroups::gPaths), paths);
  EXPECT_EQ(GroupNames(ScriptFunctionGroups::gWalkBoxes), walkBoxes);
  for (const std::string& name : paths) EXPECT_EQ(Results("type(" + name + ")"), "'function'") << name;
  for (const std::string& name : walkBoxes) EXPECT_EQ(Results("type(" + name + ")"), "'function'") << name;
}

TEST_F(PathAgentsTest, WithoutAnAgentEachFunctionGivesItsNeutralAnswer) {
  const char* cases[][2] = {
      {"PathAgentTo('nobody', Vector(1, 0, 1))", "nil"},
      {"PathAgentIsPathing('nobody')", "false"},
      {"PathAgentGetSpeedScale('nobody')", "0.00"},
      {"PathAgentGetWalkBoxes('nobody')", "nil"},
      {"PathAgentDoesPathReachDestination('nobody')", "false"},
      {"PathAgentIsBlocked('nobody')", "false"},
      {"PathAgentGetPathDistanceRemaining('nobody')", "0.00"},
      {"PathAgentSamplePath('nobody', 3)", "(0.00 0.00 0.00)"},
      {"PathAgentGetUsePosition('nobody', 'nobody')", "(0.00 0.00 0.00)"},
  };
  for (const auto& c : cases) EXPECT_EQ(Results(c[0]), c[1]) << c[0];
}

TEST_F(PathAgentsTest, AWalkGoesAroundThePillarAndResumesTheWaitingScript) {
  Ptr<Agent> guard = Walker("guard", 0.5f, 1.5f);
  EXPECT_EQ(Results("PathAgentIsPathing('guard')"), "false");
  EXPECT_EQ(Results("PathAgentGetSpeedScale('guard')"), "1.00");
  ScriptManager::DoString(String("PathAgentSetSpeedScale('guard', 0)"));
  EXPECT_EQ(Results("PathAgentGetSpeedScale('guard')"), "1.00");
  ScriptManager::DoString(String("ThreadStart(function() PathAgentToAndWait('guard', Vector(8.5, 0, 1.5)); arrived = true end)"));
  PathMover* mover = PathMover::FindOn(guard.get());
  ASSERT_NE(mover, nullptr);
  ASSERT_NE(mover->GetPath(), nullptr);
  Ptr<PC> controller = mover->GetController();
  ASSERT_TRUE(controller);
  EXPECT_EQ(controller->mName, Symbol("guard - Path mover controller"));
  EXPECT_EQ(controller->mPriority, -599);
  EXPECT_TRUE(controller->HasFlag(PC::eLooping));
  EXPECT_EQ(Results("PathAgentIsPathing('guard')"), "true");
  EXPECT_EQ(Results("PathAgentDoesPathReachDestination('guard')"), "true");
  EXPECT_EQ(Results("PathAgentIsBlocked('guard')"), "false");
  const float length = mover->GetPath()->GetTotalLength();
  EXPECT_GT(length, 8.0f);  // longer than the straight line through the pillar
  EXPECT_EQ(Results("PathAgentSamplePath('guard', 100)"), "(8.50 0.00 1.50)");

  // Without a walk animator the agent walks one unit per second.
  Frames(mover, 10);
  EXPECT_NEAR(mover->mDistanceAlongPath, 1.0f, 1e-4f);
  EXPECT_NEAR(mover->GetDistanceRemaining(), length - 1.0f, 1e-4f);
  EXPECT_EQ(Results("tostring(arrived)"), "'nil'");
  Frames(mover, static_cast<int>(length * 10) + 2);
  EXPECT_EQ(Results("tostring(arrived)"), "'true'");
  EXPECT_FALSE(mover->IsPathing());
  EXPECT_EQ(mover->GetPath(), nullptr);
  // The walk added at most the path's length.
  EXPECT_NEAR(PathTo::FindOn(guard.get())->mDistanceTraveled, length, 1e-4f);
  float traveled = 0.0f;
  EXPECT_TRUE(guard->GetAgentProperties()->GetKeyValue<float>(Symbol("Distance Traveled"), &traveled, 1));
  EXPECT_NEAR(traveled, length, 1e-4f);
}

TEST_F(PathAgentsTest, AWaitEndsWhenTheWalkIsStoppedRedirectedOrItsAgentGoes) {
  Ptr<Agent> guard = Walker("guard", 0.5f, 0.5f);
  ScriptManager::DoString(String(R"LUA(
    ThreadStart(function() PathAgentToAndWait('guard', Vector(8.5, 0, 0.5)); first = true end)
  )LUA"));
  PathMover* mover = PathMover::FindOn(guard.get());
  Frames(mover, 30);
  // Stopped after 3 units, then walked 4 more and stopped: 7 in all.
  ScriptManager::DoString(String("PathAgentStop('guard')"));
  EXPECT_EQ(Results("tostring(first)"), "'true'");
  ScriptManager::DoString(String(R"LUA(
    ThreadStart(function() PathAgentToAndWait('guard', Vector(8.5, 0, 2.5)); second = true end)
  )LUA"));
  Frames(mover, 40);
  // A new request ends the old walk (its waiting script goes on) and starts a new one.
  ScriptManager::DoString(String("third = PathAgentTo('guard', Vector(0.5, 0, 2.5)) ~= nil"));
  EXPECT_EQ(Results("tostring(second)"), "'true'");
  EXPECT_EQ(Results("third"), "true");
  EXPECT_NEAR(PathTo::FindOn(guard.get())->mDistanceTraveled, 7.0f, 0.05f);

  ScriptManager::DoString(String(R"LUA(
    ThreadStart(function() PathAgentWait('guard'); fourth = true end)
    TestDestroyAgent('guard')
  )LUA"));
  guard = nullptr;
  EXPECT_EQ(Results("tostring(fourth)"), "'true'");
}

TEST_F(PathAgentsTest, TheModuleLimitsAndSwitchesOffWalks) {
  Ptr<Agent> guard = Walker("guard", 0.5f, 0.5f);
  ScriptManager::DoString(String("PathAgentSetMaxPathLength('guard', 4)"));
  PropertySet::ProcessDeferredCallbacks();  // key callbacks run once per frame
  ScriptManager::DoString(String("walk = PathAgentTo('guard', Vector(9.5, 0, 0.5))"));
  PathMover* mover = PathMover::FindOn(guard.get());
  Frames(mover, 60);
  EXPECT_FALSE(mover->IsPathing());
  EXPECT_NEAR(mover->GetNodeTransform().mTrans.x, 4.5f, 1e-3f);
  EXPECT_NEAR(PathTo::FindOn(guard.get())->mDistanceTraveled, 4.0f, 1e-3f);

  const bool off = false;
  guard->GetAgentProperties()->SetKeyValue<bool>(Symbol("Enable Pathing"), &off, true);
  PropertySet::ProcessDeferredCallbacks();
  EXPECT_EQ(Results("PathAgentTo('guard', Vector(2.5, 0, 0.5))"), "nil");
  // A destination on the agent's own place gives no walk.
  const bool on = true;
  guard->GetAgentProperties()->SetKeyValue<bool>(Symbol("Enable Pathing"), &on, true);
  PropertySet::ProcessDeferredCallbacks();
  const Vector3 here = guard->GetNode()->GetGlobalTransform().mTrans;
  EXPECT_EQ(Results("PathAgentTo('guard', Vector(" + std::to_string(here.x) + ", 0, " + std::to_string(here.z) + "))"),
            "nil");

  // Off the walk boxes: the walk goes to the nearest point and does not reach the destination.
  ASSERT_EQ(Results("PathAgentTo('guard', Vector(3.5, 0, -5)) ~= nil"), "true");
  EXPECT_EQ(Results("PathAgentDoesPathReachDestination('guard')"), "false");
}

TEST_F(PathAgentsTest, FacingMatchingAndUsePositions) {
  Ptr<Agent> guard = Walker("guard", 1, 1);
  Ptr<Agent> door = Walker("door", 1, 3, false);
  // Facing a point straight above turns nothing; facing along +x turns about y only.
  ScriptManager::DoString(String("PathAgentFacePos('guard', Vector(1, 5, 1))"));
  EXPECT_EQ(guard->GetNode()->GetGlobalTransform().mRot, Quaternion());
  ScriptManager::DoString(String("PathAgentFacePos('guard', Vector(3, 4, 1))"));
  const Vector3 forward = Quaternion::RotateVector(Vector3(0, 0, 1), guard->GetNode()->GetGlobalTransform().mRot);
  EXPECT_NEAR(forward.x, 1.0f, 1e-5f);
  EXPECT_NEAR(forward.y, 0.0f, 1e-5f);
  // Use position: the guard's radius 0.5 in front of a target without a module.
  EXPECT_EQ(Results("PathAgentGetUsePosition('guard', 'door')"), "(1.00 0.00 3.50)");
  ScriptManager::DoString(String("PathAgentMatchAgent('guard', 'door')"));
  EXPECT_EQ(guard->GetNode()->GetGlobalTransform().mTrans, Vector3(1, 0, 3));
  EXPECT_EQ(Results("PathAgentGetWalkBoxes('guard') ~= nil"), "true");
}

// The agent's forward (+z) direction in the world.
Vector3 Forward(const Agent* agent) {
  return Quaternion::RotateVector(Vector3(0, 0, 1), agent->GetNode()->GetGlobalTransform().mRot);
}

TEST_F(PathAgentsTest, FacingAnotherAgentOrTheActiveCameraTurnsAboutTheVerticalOnly) {
  Ptr<Agent> guard = Walker("guard", 1, 1);
  Ptr<Agent> lamp = Walker("lamp", 5, 1, false);
  lamp->GetNode()->SetLocalPosition(Vector3(5, 3, 1));  // high above the guard's plane
  ScriptManager::DoString(String("PathAgentFaceAgent('guard', 'lamp')"));
  Vector3 forward = Forward(guard.get());
  EXPECT_NEAR(forward.x, 1.0f, 1e-5f);
  EXPECT_NEAR(forward.y, 0.0f, 1e-5f);
  // A missing agent on either side changes nothing.
  ScriptManager::DoString(String("PathAgentFaceAgent('guard', 'nobody') PathAgentFaceAgent('nobody', 'lamp')"));
  EXPECT_NEAR(Forward(guard.get()).x, 1.0f, 1e-5f);
  // Without an active camera in the scene the guard keeps its heading.
  ScriptManager::DoString(String("PathAgentFaceCamera('guard')"));
  EXPECT_NEAR(Forward(guard.get()).x, 1.0f, 1e-5f);
  // The camera's agent stands behind the guard (towards -z) and above it.
  Ptr<Agent> eye = Walker("eye", 1, -4, false);
  eye->GetNode()->SetLocalPosition(Vector3(1, 2, -4));
  auto* camera = new Camera;
  ASSERT_TRUE(eye->GetNode()->AddObjData(camera, Symbol()));
  camera->SetAgent(eye);
  if (!mScene.GetDefaultCameraLayer()) mScene.AddCameraLayer(String(), 0);
  mScene.PushCamera(camera);
  ASSERT_EQ(mScene.GetActiveCamera(), camera);
  ScriptManager::DoString(String("PathAgentFaceCamera('guard')"));
  forward = Forward(guard.get());
  EXPECT_NEAR(forward.x, 0.0f, 1e-5f);
  EXPECT_NEAR(forward.y, 0.0f, 1e-5f);
  EXPECT_NEAR(forward.z, -1.0f, 1e-5f);
}

TEST_F(PathAgentsTest, TheFloorAroundAnAgentIsSwitchedOffAndOnByItsSelectionBox) {
  // A crate in the middle of cell (1, 1) whose selection box is 0.4 across.
  Ptr<Agent> crate = Walker("crate", 1.5f, 1.5f, false);
  auto* selectable = new Selectable;
  ASSERT_NE(selectable, nullptr);
  ASSERT_TRUE(crate->GetNode()->AddObjData(selectable, Symbol()));
  selectable->SetExtentsMin(Vector3(-0.2f, -0.2f, -0.2f));
  selectable->SetExtentsMax(Vector3(0.2f, 0.2f, 0.2f));
  Walker("ghost", 6.5f, 1.5f, false);  // no selection box
  const auto valid = [this](float x, float z) {
    return Results("WalkBoxesValidatePosition('floor.wbox', Vector(" + std::to_string(x) + ", 0, " +
                   std::to_string(z) + "))");
  };
  const auto disabledCount = [this] {
    int count = 0;
    for (const WalkBoxes::Tri& tri : mBoxes.Get()->mTris) count += tri.mFlags.Test(WalkBoxes::eTriFlag_Disabled);
    return count;
  };
  ScriptManager::DoString(String("WalkBoxesDisableAreaAroundAgent('floor.wbox', 'ghost', 5)"));
  EXPECT_EQ(disabledCount(), 0) << "an agent without a selection box switches nothing";

  // The box alone covers the two triangles of its cell.
  ScriptManager::DoString(String("WalkBoxesDisableAreaAroundAgent('floor.wbox', 'crate')"));
  EXPECT_EQ(disabledCount(), 2);
  EXPECT_EQ(valid(1.5f, 1.5f), "false");
  ScriptManager::DoString(String("WalkBoxesEnableAreaAroundAgent('floor.wbox', 'crate')"));
  EXPECT_EQ(disabledCount(), 0);

  // A margin of 0.5 (a number or a numeric string) reaches into the cells
  // around it; enabling again frees only what the box itself covers.
  for (const char* margin : {"0.5", "'0.5'"}) {
    SCOPED_TRACE(margin);
    ScriptManager::DoString(String((std::string("WalkBoxesDisableAreaAroundAgent('floor.wbox', 'crate', ") + margin +
                                    ")").c_str()));
    EXPECT_GT(disabledCount(), 2);
    EXPECT_EQ(valid(0.9f, 0.9f), "false");
    ScriptManager::DoString(String("WalkBoxesEnableAreaAroundAgent('floor.wbox', 'crate')"));
    EXPECT_EQ(valid(1.5f, 1.5f), "true");
    EXPECT_EQ(valid(0.9f, 0.9f), "false") << "disabled by the margin alone";
    ScriptManager::DoString(String("WalkBoxesEnableAll('floor.wbox')"));
  }
  // Extents grow each axis by its own amount: along z only here.
  ScriptManager::DoString(String("WalkBoxesDisableAreaAroundAgent('floor.wbox', 'crate', Vector(0, 0, 1))"));
  EXPECT_EQ(valid(1.5f, 0.5f), "false");
  EXPECT_EQ(valid(1.5f, 2.5f), "false");
  EXPECT_EQ(valid(0.2f, 1.5f), "true");
  EXPECT_EQ(valid(2.8f, 1.5f), "true");
}

TEST_F(PathAgentsTest, WalkBoxFunctionsFromLua) {
  WalkBoxes* boxes = mBoxes.Get();
  EXPECT_EQ(Results("WalkBoxesValidatePosition('floor.wbox', Vector(0.5, 0, 0.5))"), "true");
  EXPECT_EQ(Results("WalkBoxesValidatePosition('floor.wbox', Vector(4.5, 0, 1.5))"), "false");
  const int tri = boxes->FindTri(Vector3(0.2f, 0, 0.2f));
  const std::string disable = "WalkBoxesDisableTri('floor.wbox', " + std::to_string(tri);
  ScriptManager::DoString(String((disable + ")").c_str()));
  EXPECT_EQ(Results("WalkBoxesValidatePosition('floor.wbox', Vector(0.2, 0, 0.2))"), "false");
  ScriptManager::DoString(String((disable + ", false)").c_str()));
  EXPECT_EQ(Results("WalkBoxesValidatePosition('floor.wbox', Vector(0.2, 0, 0.2))"), "true");
  ScriptManager::DoString(String((disable + ")").c_str()));
  ScriptManager::DoString(String("WalkBoxesEnableAll('floor.wbox')"));
  EXPECT_EQ(Results("WalkBoxesValidatePosition('floor.wbox', Vector(0.2, 0, 0.2))"), "true");
  // An index that is not a number reads as 0, as every number argument does.
  ScriptManager::DoString(String("WalkBoxesDisableTri('floor.wbox', 'x')"));
  EXPECT_TRUE(boxes->mTris[0].mFlags.Test(WalkBoxes::eTriFlag_Disabled));
  ScriptManager::DoString(String("WalkBoxesDisableTri('floor.wbox', {}, false)"));
  EXPECT_FALSE(boxes->mTris[0].mFlags.Test(WalkBoxes::eTriFlag_Disabled));
  // Indices outside the arrays, or no finite numbers, change nothing.
  for (const char* index : {"-1", "1e300", "0/0"}) {
    ScriptManager::DoString(String((std::string("WalkBoxesDisableTri('floor.wbox', ") + index + ")").c_str()));
  }
  ScriptManager::DoString(String(("WalkBoxesDisableTri('floor.wbox', " + std::to_string(boxes->mTris.GetSize()) + ")").c_str()));
  for (int t = 0; t < boxes->mTris.GetSize(); ++t) EXPECT_FALSE(boxes->mTris[t].mFlags.Test(WalkBoxes::eTriFlag_Disabled));
  ScriptManager::DoString(String(("WalkBoxesSetVertexPos('floor.wbox', " + std::to_string(boxes->mVerts.GetSize()) +
                                  ", Vector(9, 9, 9))").c_str()));
  ScriptManager::DoString(String("WalkBoxesSetVertexPos('floor.wbox', 0, Vector(0, 0.5, 0))"));
  EXPECT_EQ(boxes->mVerts[0].mPos, Vector3(0, 0.5f, 0));
  boxes->mVerts[0].mPos = Vector3(0, 0, 0);

  EXPECT_EQ(Results("WalkBoxesPosOnWalkBoxes(Vector(3.5, 2, -1), 0.25, 'floor.wbox')"), "(3.50 0.00 0.25)");
  EXPECT_EQ(Results("WalkBoxesPosOnWalkBoxes(Vector(3.5, 2, -1))"), "(0.00 0.00 0.00)");
  // Without an active camera there is no click position.
  EXPECT_EQ(Results("WalkBoxesGetClickPos('floor.wbox')"), "nil");
}

}  // namespace
