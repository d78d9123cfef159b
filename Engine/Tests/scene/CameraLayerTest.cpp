// Camera layers and the scene's active camera: pushing, popping and
// activating with the camera-change callbacks, layers above the default one,
// cameras deleted while on a layer, the "Active Camera" key, the auto-focus
// depth range, closing, and the audio queries that prefer the active
// camera's overrides.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "core/Matrix4.h"
#include "render/scene/RenderObject_Mesh.h"
#include "scene/CameraLayer.h"
#include "scene/CameraSceneSupport.h"
#include "sound/SoundEventName.h"

namespace {

using namespace scenetest;

class CameraLayerTest : public CameraSceneFixture {};

TEST_F(CameraLayerTest, TheDefaultLayerIsNamedAfterTheScene) {
  ASSERT_EQ(mScene.mCameraLayers.GetCount(), 1);
  CameraLayer* layer = mScene.GetDefaultCameraLayer();
  EXPECT_EQ(layer->GetName(), String("room"));
  EXPECT_EQ(layer->GetNumber(), 0);
  EXPECT_EQ(mScene.GetActiveCamera(), nullptr);
}

// A layer's stack and the scene's auto-focus set as engine containers:
// their element descriptions, and the stack's index operations.
TEST_F(CameraLayerTest, TheCameraStackAndTheAutoFocusSetAreEngineContainers) {
  EXPECT_EQ(mScene.mAutoFocusMeshes.GetElementDescription(), GetTypeDescription<RenderObject_Mesh*>());
  CameraLayer::CameraStack stack;
  ContainerInterface& container = stack;
  EXPECT_EQ(container.GetElementDescription(), GetTypeDescription<WeakPtr<Camera>>());
  Camera* a = MakeCamera("camA");
  Camera* b = MakeCamera("camB");
  Camera* c = MakeCamera("camC");
  const WeakPtr<Camera> refA(a), refB(b), refC(c);
  auto at = [&](int32_t i) { return static_cast<WeakPtr<Camera>*>(container.GetElement(i))->Get(); };
  container.AddElement(0, nullptr, &refA, nullptr);
  container.AddElement(5, nullptr, &refB, nullptr);       // past the end: at the end
  ASSERT_EQ(container.GetNumElements(), 2);
  EXPECT_EQ(at(0), a);
  EXPECT_EQ(at(1), b);
  container.SetElement(1, nullptr, &refC, nullptr);       // in place
  EXPECT_EQ(at(1), c);
  container.SetElement(2, nullptr, &refB, nullptr);       // past the end: inserted at the front
  ASSERT_EQ(container.GetNumElements(), 3);
  EXPECT_EQ(at(0), b);
  EXPECT_EQ(at(1), a);
  EXPECT_EQ(at(2), c);
  container.AddElement(1, nullptr, nullptr, nullptr);     // no value: a null reference
  EXPECT_EQ(at(1), nullptr);
  container.RemoveElement(9);                             // past the end: nothing
  EXPECT_EQ(container.GetNumElements(), 4);
  container.RemoveElement(1);
  EXPECT_EQ(container.GetNumElements(), 3);
  EXPECT_EQ(at(1), a);
}

TEST_F(CameraLayerTest, PushPushPopRunsTheCallbacksForEachChange) {
  Camera* a = MakeCamera("camA");
  Camera* b = MakeCamera("camB");
  ListenForCameraChanges();
  mScene.PushCamera(a);
  mScene.PushCamera(b);
  EXPECT_EQ(mScene.GetActiveCamera(), b);
  EXPECT_TRUE(b->IsActive());
  EXPECT_FALSE(a->IsActive()) << "the previous camera was told";
  mScene.PopCamera(b);
  EXPECT_EQ(mScene.GetActiveCamera(), a);
  EXPECT_TRUE(a->IsActive());
  EXPECT_FALSE(b->IsActive());
  EXPECT_EQ(TakeLog(), "camA,camB,camA,");

  // Pushing the top again or null, and popping what is not there, change nothing.
  mScene.PushCamera(a);
  mScene.PushCamera(nullptr);
  mScene.PopCamera(b);
  mScene.PopCamera(nullptr);
  EXPECT_EQ(mScene.GetDefaultCameraLayer()->GetEntryCount(), 1);
  EXPECT_EQ(TakeLog(), "");
}

TEST_F(CameraLayerTest, CallbacksThatFailOrAreNoFunctionsAreSkipped) {
  Camera* a = MakeCamera("camA");
  Run("function Broken(name) error('no') end\nNotAFunction = 3");
  for (const char* name : {"Broken", "NotAFunction", "", "Missing", "OnCameraChange"}) {
    mScene.mCameraChangeCallbacks.Add(String(name));
  }
  const int top = lua_gettop(L);
  mScene.PushCamera(a);
  EXPECT_EQ(TakeLog(), "camA,");
  EXPECT_EQ(lua_gettop(L), top) << "the stack is restored";
}

TEST_F(CameraLayerTest, ACallbackMayChangeTheCallbacksAndTheLayers) {
  Camera* a = MakeCamera("camA");
  Camera* b = MakeCamera("camB");
  lua_register(L, "TestCloseScene", [](lua_State* state) {
    lua_settop(state, 0);
    Scene::GetSceneList().GetHead()->Close();
    return 0;
  });
  Run("function CloseOnB(name) if name == 'camB' then TestCloseScene() end end");
  mScene.mCameraChangeCallbacks.Add(String("CloseOnB"));
  ListenForCameraChanges();
  mScene.PushCamera(a);
  mScene.PushCamera(b);                                     // the scene closes inside
  EXPECT_EQ(TakeLog(), "camA,") << "the closed scene's list was emptied";
  EXPECT_EQ(mScene.mCameraLayers.GetCount(), 0);
  EXPECT_EQ(mScene.GetActiveCamera(), nullptr);
}

TEST_F(CameraLayerTest, APushUnderANewerLayerStillRunsTheChangeSteps) {
  Camera* a = MakeCamera("camA");
  Camera* c = MakeCamera("camC");
  CameraLayer* chore = mScene.AddCameraLayer(String("chore"), 1);
  ASSERT_EQ(mScene.mCameraLayers.GetHead(), chore);
  EXPECT_EQ(mScene.GetDefaultCameraLayer()->GetName(), String("room"));
  ListenForCameraChanges();
  chore->PushCamera(c);
  EXPECT_EQ(TakeLog(), "camC,");

  // The scene's copy of the camera colour is handed again by SetActive(true).
  mScene.mCameraFXColorOpacity = 0.7f;
  mScene.mRenderDirtyFlags = 0;
  mScene.PushCamera(a);
  EXPECT_EQ(mScene.GetActiveCamera(), c);
  EXPECT_TRUE(c->IsActive());
  EXPECT_FALSE(a->IsActive());
  EXPECT_EQ(mScene.mCameraFXColorOpacity, 0.0f);
  EXPECT_EQ(mScene.mRenderDirtyFlags & 0x0Au, 0x0Au);
  EXPECT_EQ(TakeLog(), "camC,");

  // A removal names the layer exactly; the default camera takes over.
  GameEngine::SetRenderingEnabled(true);
  while (GameEngine::GetRenderSkipCount() > 0) Rendering();
  mScene.RemoveCameraLayer(String("chor"), 1);
  mScene.RemoveCameraLayer(String("chore"), 2);
  EXPECT_EQ(mScene.mCameraLayers.GetCount(), 2);
  EXPECT_EQ(GameEngine::GetRenderSkipCount(), 0);
  mScene.RemoveCameraLayer(String("chore"), 1);
  EXPECT_EQ(mScene.mCameraLayers.GetCount(), 1);
  EXPECT_EQ(mScene.GetActiveCamera(), a);
  EXPECT_TRUE(a->IsActive());
  EXPECT_EQ(TakeLog(), "camA,");
  EXPECT_EQ(GameEngine::GetRenderSkipCount(), 1) << "the next frame's drawing is skipped";
  while (GameEngine::GetRenderSkipCount() > 0) Rendering();
}

TEST_F(CameraLayerTest, ADeletedCameraIsDroppedAndTheOneBelowAnswers) {
  Agent* agentA = MakeCameraAgent("camA");
  Agent* agentB = MakeCameraAgent("camB");
  Camera* a = CameraOf(agentA);
  auto* loose = new Camera;                                 // not owned by a node
  loose->SetAgent(Ptr<Agent>(agentB));
  mScene.PushCamera(a);
  mScene.PushCamera(loose);
  ASSERT_EQ(mScene.GetActiveCamera(), loose);
  delete loose;                                             // never popped
  EXPECT_EQ(mScene.GetDefaultCameraLayer()->GetEntryCount(), 2);
  EXPECT_EQ(mScene.GetActiveCamera(), a);
  EXPECT_EQ(mScene.GetDefaultCameraLayer()->GetEntryCount(), 1) << "the dead entry went";

  // Activating empties the layer first; activating the only camera again is nothing.
  Camera* c = MakeCamera("camC");
  ListenForCameraChanges();
  mScene.ActivateCamera(c);
  mScene.ActivateCamera(c);
  EXPECT_EQ(mScene.GetDefaultCameraLayer()->GetEntryCount(), 1);
  EXPECT_EQ(mScene.GetActiveCamera(), c);
  EXPECT_EQ(TakeLog(), "camC,");
  mScene.ActivateCamera(nullptr);
  EXPECT_EQ(mScene.GetActiveCamera(), nullptr);
  EXPECT_FALSE(c->IsActive());
}

// After each frame the active camera keeps the pose drawn, so the next
// frame's previous view (and previous view-projection) is the last frame's.
TEST_F(CameraLayerTest, AfterAFrameTheActiveCameraRemembersThePoseDrawn) {
  auto same = [](const Matrix4& x, const Matrix4& y) {
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c)
        if (std::fabs(x.m[r][c] - y.m[r][c]) > 1e-5f) return false;
    return true;
  };
  Agent* agentA = MakeCameraAgent("camA");
  Agent* agentB = MakeCameraAgent("camB");
  Camera* a = CameraOf(agentA);
  Camera* b = CameraOf(agentB);
  mScene.PushCamera(a);
  agentA->GetNode()->SetLocalPosition(Vector3(1, 2, 3));
  const Matrix4 drawn = a->GetViewMatrix();
  mScene.PostRender();
  agentA->GetNode()->SetLocalPosition(Vector3(4, 2, 3));
  EXPECT_FALSE(same(a->GetViewMatrix(), drawn));
  EXPECT_TRUE(same(a->GetPreviousViewMatrix(), drawn));
  mScene.PostRender();
  EXPECT_TRUE(same(a->GetPreviousViewMatrix(), a->GetViewMatrix()));

  // Only the active camera: another one keeps its old pose.
  agentB->GetNode()->SetLocalPosition(Vector3(9, 0, 0));
  const Matrix4 before = b->GetPreviousViewMatrix();
  b->GetViewMatrix();
  mScene.PostRender();
  EXPECT_TRUE(same(b->GetPreviousViewMatrix(), before));

  // A deleted active camera is skipped.
  auto* loose = new Camera;
  loose->SetAgent(Ptr<Agent>(agentB));
  mScene.PushCamera(loose);
  ASSERT_EQ(mScene.GetActiveCamera(), loose);
  delete loose;
  mScene.PostRender();
}

TEST_F(CameraLayerTest, TheActiveCameraKeyPicksCamerasByLayerAndAgentName) {
  Camera* a = MakeCamera("camA");
  Camera* b = MakeCamera("camB");
  CameraLayer* def = mScene.GetDefaultCameraLayer();
  CameraLayer* chore = mScene.AddCameraLayer(String("chore"), 1);
  CameraLayer* named = mScene.AddCameraLayer(String("camB"), 2);
  CameraLayer* room = mScene.AddCameraLayer(String("room"), 3);
  def->PushCamera(a);
  struct Case {
    const char* mValue;
    Camera* mDefault;                                       // tops afterwards
    Camera* mChore;
    Camera* mNamed;
    Camera* mRoom;
  };
  const Case cases[] = {
      {"camA", a, nullptr, nullptr, nullptr},               // no layer of that name
      {"camB", a, nullptr, b, nullptr},                     // both names from the value
      {"chore:camA", a, a, b, nullptr},
      {"room:camB", b, a, b, b},                            // the default layer is named "room" too
      {"room:", b, a, b, nullptr},                          // never the default layer; no record: emptied
      {":camA", b, a, b, nullptr},                          // no layer name: nothing
      {"chore:nobody", b, nullptr, b, nullptr},             // no record: emptied
      {"chore:camA:x", b, nullptr, b, nullptr},             // the agent "camA:x" has no record
  };
  for (const Case& c : cases) {
    mScene.SetActiveCameraByName(String(c.mValue));
    EXPECT_EQ(def->GetTopCamera(), c.mDefault) << c.mValue;
    EXPECT_EQ(chore->GetTopCamera(), c.mChore) << c.mValue;
    EXPECT_EQ(named->GetTopCamera(), c.mNamed) << c.mValue;
    EXPECT_EQ(room->GetTopCamera(), c.mRoom) << c.mValue;
  }
  EXPECT_EQ(mScene.GetActiveCamera(), b);

  // A record whose agent is not made changes nothing.
  mScene.AddAgent(String("pending"), Handle<PropertySet>());
  mScene.SetActiveCameraByName(String("camB:pending"));
  EXPECT_EQ(named->GetTopCamera(), b);
}

TEST_F(CameraLayerTest, TheSceneAgentsActiveCameraKeyIsBound) {
  Handle<PropertySet> sceneModule = GetAgentModuleProps(eModule_Scene);
  sceneModule.GetHandleObjectInfo()->SetObject(new PropertySet);
  sceneModule.GetHandleObjectInfo()->SetFlags(HandleObjectInfo::eFlag_Loaded);
  Scene hall;
  hall.mName = "hall";
  hall.AddAgent(String("hall"), sceneModule);
  hall.AddAgent(String("camA"), mModule);
  hall.InstantiateAgents();
  CameraLayer* chore = hall.AddCameraLayer(String("chore"), 1);
  SetAgentKey<String>(hall.GetSceneAgent(), "Active Camera", String("chore:camA"));
  EXPECT_EQ(chore->GetTopCamera(), CameraOf(Agent::FindAgent(Symbol("camA"))));
  EXPECT_EQ(hall.GetActiveCamera(), chore->GetTopCamera());
  hall.Close();
  hall.DeleteAllAgentInfos();
}

TEST_F(CameraLayerTest, DepthRangeCoversTheVisibleAutoFocusMeshes) {
  Camera camera;                                            // at the origin, looking along +Z
  camera.SetHFOV(60.0f);
  camera.SetAspectRatio(1.0f);
  camera.SetNearClip(1.0f);
  camera.SetFarClip(100.0f);
  float nearDepth = 0.0f, farDepth = 0.0f;
  mScene.GetAutoFocusRange(&camera, &nearDepth, &farDepth);
  EXPECT_EQ(nearDepth, 100.0f);
  EXPECT_EQ(farDepth, -1.0f);

  // Meshes measured by their own world spheres: a local sphere of radius r
  // about the origin, placed by the world matrix and grown by the scale.
  struct Placed {
    Vector3 position;
    float radius, scale;
  } placed[] = {
      {Vector3(0, 0, 10), 1.0f, 1.0f},                      // seen: 9 .. 11
      {Vector3(0, 0, 30), 1.0f, 2.0f},                      // seen, scaled: 28 .. 32
      {Vector3(0, 0, -10), 1.0f, 1.0f},                     // behind
      {Vector3(100, 0, 10), 1.0f, 1.0f},                    // far to the side
  };
  std::vector<std::unique_ptr<RenderObject_Mesh>> meshes;
  for (const Placed& p : placed) {
    meshes.emplace_back(new RenderObject_Mesh(&mScene));
    meshes.back()->mLocalBoundingSphere = Sphere(Vector3(0, 0, 0), p.radius);
    meshes.back()->mWorldMatrix = MatrixTranslation(p.position);
    meshes.back()->mMaxRenderScale = p.scale;
    mScene.SetAutoFocusMesh(meshes.back().get(), true);
  }
  mScene.GetAutoFocusRange(&camera, &nearDepth, &farDepth);
  EXPECT_NEAR(nearDepth, 9.0f, 1e-4f);
  EXPECT_NEAR(farDepth, 32.0f, 1e-4f);
  mScene.SetAutoFocusMesh(meshes[0].get(), false);
  mScene.GetAutoFocusRange(&camera, &nearDepth, nullptr);
  EXPECT_NEAR(nearDepth, 28.0f, 1e-4f);
  meshes[1].reset();                                        // a deleted mesh leaves the set
  mScene.GetAutoFocusRange(&camera, nullptr, &farDepth);
  EXPECT_EQ(farDepth, -1.0f) << "nothing visible";
  mScene.Close();
  EXPECT_TRUE(mScene.mAutoFocusMeshes.empty());
}

TEST_F(CameraLayerTest, AClosedSceneHasNoLayersAndNoActiveCamera) {
  auto* loose = new Camera;                                 // outlives the close
  mScene.PushCamera(loose);
  ASSERT_EQ(mScene.GetActiveCamera(), loose);
  mScene.Close();
  EXPECT_EQ(mScene.mCameraLayers.GetCount(), 0);
  EXPECT_EQ(mScene.GetActiveCamera(), nullptr);
  mScene.PushCamera(loose);
  mScene.ActivateCamera(loose);
  EXPECT_EQ(mScene.GetActiveCamera(), nullptr);
  delete loose;
}

TEST_F(CameraLayerTest, AudioQueriesPreferTheActiveCamerasOverrides) {
  Agent* camAgent = MakeCameraAgent("camA");
  Agent* listener = MakeCameraAgent("listener");
  Agent* origin = MakeCameraAgent("origin");
  EXPECT_EQ(mScene.GetAudioListener().get(), nullptr);
  mScene.PushCamera(CameraOf(camAgent));
  EXPECT_EQ(mScene.GetAudioListener().get(), camAgent) << "the camera's own agent last";
  EXPECT_EQ(mScene.GetAudioPlayerOrigin().get(), nullptr) << "no fallback to the camera";
  mScene.SetAudioListener(String("origin"));
  EXPECT_EQ(mScene.GetAudioListener().get(), origin);
  SetAgentKey<String>(camAgent, "Audio Listener Override", String("listener"));
  SetAgentKey<String>(camAgent, "Audio Player Origin Override", String("origin"));
  EXPECT_EQ(mScene.GetAudioListener().get(), listener);
  EXPECT_EQ(mScene.GetAudioPlayerOrigin().get(), origin);

  EXPECT_TRUE(mScene.GetReverbSnapshot().IsEmpty());
  SoundEventName<1> snapshot;
  snapshot.mEventGuid = Symbol("{guid}");
  SetAgentKey<SoundEventName<1>>(camAgent, "Audio Reverb Event Snapshot Override", snapshot);
  EXPECT_EQ(mScene.GetReverbSnapshot().mEventGuid, Symbol("{guid}"));
  EXPECT_EQ(mScene.GetReverbSnapshot().mKind, 1);
}

}  // namespace
