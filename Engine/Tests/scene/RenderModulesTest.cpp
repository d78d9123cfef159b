// The viewport, after-effect and light-probe modules on the agents of an
// active scene: one attachment per agent however often set-up runs, the
// keys followed, and the viewport's view of the camera it names.
#include <gtest/gtest.h>

#include "core/LinearHeap.h"
#include "platform/program/GameEngine.h"
#include "render/scene/AfterEffect.h"
#include "render/scene/LightProbe.h"
#include "render/scene/RenderContext.h"
#include "render/scene/RenderFrame.h"
#include "render/scene/RenderModuleKeys.h"
#include "render/scene/RenderObject_Viewport.h"
#include "render/scene/RenderScene.h"
#include "render/scene/RenderView.h"
#include "scene/Camera.h"
#include "scene/SceneLightProbeSet.h"
#include "scene/SceneTestSupport.h"
#include "types/EngineTypeRegistration.h"

namespace {

using namespace scenetest;

// Each test starts with five agents, one per module under test, already set up in the scene
// "room". SetUp fills the module property sets in memory first and instantiates the agents last,
// so the attachments find their default keys in the parent sets. A test then either repeats the
// set-up, writes a key on one agent through Set, or calls an attachment directly. TearDown closes
// the scene and drops its agent infos before it clears the module handles, so the agents go before
// the sets they inherit from.
class RenderModulesTest : public SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    RegisterEngineTypes();
    SetFeatureLevel(4);
    LoadAgentModuleProps();
    // Only these five entries are filled. The other slots of mModules stay empty handles, which
    // TearDown clears along with the rest.
    for (AgentModule m : {eModule_Scene, eModule_Camera, eModule_Viewport, eModule_AfterEffect, eModule_LightProbe})
      mModules[m] = Module(m);
    // Defaults go on the module sets, not on the agents, so a later Set on an agent overrides them
    // for that agent alone.
    SetKey<Vector2>(mModules[eModule_Viewport], "Viewport Origin", Vector2(0, 0));
    SetKey<Vector2>(mModules[eModule_Viewport], "Viewport Size", Vector2(0.2f, 0.2f));
    SetKey<Symbol>(mModules[eModule_Viewport], "Viewport Camera", Symbol("cam_default"));
    SetKey<bool>(mModules[eModule_Viewport], "Viewport Relative", true);
    SetKey<bool>(mModules[eModule_AfterEffect], "Selectable", false);
    SetKey<bool>(mModules[eModule_Scene], "LightEnv Enabled", false);
    mScene.mName = "room";
    mScene.mbActive = false;
    mScene.AddAgent(String("room"), mModules[eModule_Scene]);
    mScene.AddAgent(String("cam"), mModules[eModule_Camera]);
    mScene.AddAgent(String("screen"), mModules[eModule_Viewport]);
    mScene.AddAgent(String("glass"), mModules[eModule_AfterEffect]);
    mScene.AddAgent(String("probe"), mModules[eModule_LightProbe]);
    mScene.InstantiateAgents();
  }
  void TearDown() override {
    mScene.Close();
    mScene.DeleteAllAgentInfos();
    for (Handle<PropertySet>& m : mModules) m.Clear();
    ReleaseAgentModuleProps();
    SetFeatureLevel(0);
    SceneFixture::TearDown();
  }
  // Gives the module's own handle a new, empty set and marks it loaded, so the keys it holds are
  // the ones SetUp writes. It must be the handle from GetAgentModuleProps, because set-up attaches
  // by inheritance from that set.
  static Handle<PropertySet> Module(AgentModule module) {
    Handle<PropertySet> handle = GetAgentModuleProps(module);
    handle.GetHandleObjectInfo()->SetObject(new PropertySet);
    handle.GetHandleObjectInfo()->SetFlags(HandleObjectInfo::eFlag_Loaded);
    return handle;
  }
  static Agent* Find(const char* name) { return Agent::FindAgent(Symbol(name)); }
  // Writes the key on the agent's own set and then runs the deferred callbacks, so the attachments
  // have seen the value when this returns. The agent must exist, as the result of Find is used
  // unchecked.
  template <class T>
  static void Set(const char* agent, const char* key, const T& value) {
    SetKey<T>(Find(agent)->GetAgentPropertiesHandle(), key, value);
    PropertySet::ProcessDeferredCallbacks();
  }
  RenderObject_Viewport* Viewport() { return Find("screen")->GetNode()->GetObjData<RenderObject_Viewport>(Symbol()); }

  Handle<PropertySet> mModules[eModuleCount];
};

TEST_F(RenderModulesTest, SetUpAgainMakesNoSecondAttachment) {
  ASSERT_EQ(mScene.GetViewports().size(), 1u);
  // The after-effect count is not tied to a scene, so it is compared with its value before the
  // calls rather than with a fixed number.
  const int32_t effects = AfterEffect::GetCount();
  const int32_t probes = mScene.GetLightProbeSet()->GetProbes().GetCount();
  EXPECT_EQ(probes, 1);
  // InstantiateAgents has already run the set-up once. These calls repeat it with the same agents
  // and module sets, and a missing check for an existing attachment would raise the counts below.
  RenderObject_Viewport::CreateForAgent(Find("screen"), mModules[eModule_Viewport]);
  AfterEffect::CreateForAgent(Find("glass"), mModules[eModule_AfterEffect]);
  LightProbe::CreateForAgent(Find("probe"), mModules[eModule_LightProbe]);
  EXPECT_EQ(mScene.GetViewports().size(), 1u);
  EXPECT_EQ(AfterEffect::GetCount(), effects);
  EXPECT_EQ(mScene.GetLightProbeSet()->GetProbes().GetCount(), probes);
  // An agent without the module's set gets nothing.
  RenderObject_Viewport::CreateForAgent(Find("room"), mModules[eModule_Viewport]);
  EXPECT_EQ(mScene.GetViewports().size(), 1u);
}

TEST_F(RenderModulesTest, OnlyViewportsOfShownAgentsCount) {
  EXPECT_EQ(mScene.CountVisibleViewports(), 1);
  // Hiding the agent leaves its viewport attached. Only the visible count drops, which is why
  // showing the agent again restores it without another set-up.
  Find("screen")->SetHidden(true);
  EXPECT_EQ(mScene.CountVisibleViewports(), 0);
  Find("screen")->SetHidden(false);
  EXPECT_EQ(mScene.CountVisibleViewports(), 1);
}

TEST_F(RenderModulesTest, TheAfterEffectFollowsSelectable) {
  AfterEffect* effect = AfterEffect::Find(Find("glass"));
  ASSERT_NE(effect, nullptr);
  // This false is the default on the module set, as the agent has no "Selectable" key of its own
  // yet.
  EXPECT_FALSE(effect->mSelectable);
  Set<bool>("glass", "Selectable", true);
  EXPECT_TRUE(effect->mSelectable);
  EXPECT_EQ(AfterEffect::Find(Find("room")), nullptr);
  // The render script function sets the same flag.
  ScriptManager::DoString(String("RenderSetAgentSelectableAE('glass', false)"));
  EXPECT_FALSE(effect->mSelectable);
  // The number 1 is accepted in place of true.
  ScriptManager::DoString(String("RenderSetAgentSelectableAE('glass', 1)"));
  EXPECT_TRUE(effect->mSelectable);
}

TEST_F(RenderModulesTest, TheViewportShowsTheNamedCameraOverItsRectangle) {
  RenderObject_Viewport* viewport = Viewport();
  ASSERT_NE(viewport, nullptr);
  // The frame and the context both keep using this heap, so it is declared before them and
  // destroyed after them.
  LinearHeap heap(0x10000);
  RenderFrame frame(&heap, nullptr);
  frame.CreateFrameParameters();
  RenderScene* scene = frame.AddScene(&mScene, false);
  RenderContext context(&heap);

  // "cam_default" names no agent: no view, tried again next time.
  EXPECT_EQ(viewport->CreateView(scene, context), nullptr);
  // A failed lookup must leave the cache empty, or the later change to "cam" could not be told
  // from a stale result.
  EXPECT_EQ(viewport->mpCamera.Get(), nullptr);

  Set<Vector2>("screen", "Viewport Origin", Vector2(0.7f, 0.1f));
  Set<Vector2>("screen", "Viewport Size", Vector2(0.25f, 0.5f));
  Set<Symbol>("screen", "Viewport Camera", Symbol("cam"));
  // The expected rectangle is the same in both rounds, so with these values the relative flag must
  // not alter it.
  for (bool relative : {true, false}) {
    Set<bool>("screen", "Viewport Relative", relative);
    RenderView* view = viewport->CreateView(scene, context);
    ASSERT_NE(view, nullptr);
    const RenderViewDesc& d = view->GetParams();
    EXPECT_EQ(d.mpCamera, Find("cam")->GetNode()->GetObjData<Camera>(Symbol()));
    EXPECT_EQ(d.mViewKind, 3);
    // The four floats hold the size first and the origin second: 0.25 by 0.5 at (0.7, 0.1).
    EXPECT_EQ(std::vector<float>(d.mViewport, d.mViewport + 4), (std::vector<float>{0.25f, 0.5f, 0.7f, 0.1f}));
    EXPECT_EQ(d.mMinDepth, 0.0f);
    EXPECT_EQ(d.mMaxDepth, 1.0f);
  }
  Camera* cached = viewport->mpCamera.Get();
  ASSERT_NE(cached, nullptr);
  Set<Symbol>("screen", "Viewport Camera", Symbol("CAM"));   // the same name: the cache stays
  EXPECT_EQ(viewport->mpCamera.Get(), cached);
  Set<Symbol>("screen", "Viewport Camera", Symbol("room"));  // another name: looked up again
  // The old camera has to be gone once the callback has run, before another CreateView. Otherwise
  // the viewport would go on showing "cam" under its new name.
  EXPECT_EQ(viewport->mpCamera.Get(), nullptr);
  EXPECT_EQ(viewport->CreateView(scene, context), nullptr);   // "room" has no camera

  // A hidden agent's viewport is not visible.
  EXPECT_TRUE(viewport->IsAgentVisible());
  Find("screen")->SetHidden(true);
  EXPECT_FALSE(viewport->IsAgentVisible());
}

TEST(RenderModuleKeysTest, KeysAreTheLowerCasedTextsInTheirOrder) {
  const RenderModuleKeys& k = RenderModuleKeys::Get();
  // Symbols compare without regard to letter case, so the lower-case text here and the mixed-case
  // ones below can both match their entries.
  EXPECT_EQ(k.mMesh[60], Symbol("render lightenv enable"));
  EXPECT_EQ(k.mMesh[0], Symbol("D3D Mesh"));
  // Checking the first, a middle and the last entry pins the order: a key inserted or dropped
  // between them would shift the later ones.
  EXPECT_EQ(k.mMesh[RenderModuleKeys::kMeshKeyCount - 1], Symbol("Render LightEnv Reflection Intensity"));
  EXPECT_EQ(k.mMovie[5], Symbol("Movie Capture Options"));
  EXPECT_EQ(k.mViewportCamera, Symbol("viewport camera"));
}

}  // namespace
