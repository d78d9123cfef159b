// A scene's light-probe set: the light-probe module's attachments join it
// and follow their keys, clearing it (when the scene closes) detaches every
// probe, and the light-environment scene keys make it before they raise
// their render-dirty bits.
#include <gtest/gtest.h>

#include "render/scene/LightProbe.h"
#include "scene/SceneInstData.h"
#include "scene/SceneLightProbeSet.h"
#include "scene/SceneTestSupport.h"
#include "types/EngineTypeRegistration.h"

namespace {

using namespace scenetest;

// The scene is left inactive with no agents, so a test can look at it before its light-probe set
// exists. Open then adds the agents and instantiates them, with a probe agent only when asked,
// since the first probe makes the set by itself. Changes go through Set, which runs the deferred
// callbacks before the test looks at the result. TearDown closes the scene before the module
// handles are cleared.
class SceneLightProbeSetTest : public SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    RegisterEngineTypes();
    LoadAgentModuleProps();
    mSceneModule = LoadedModuleProps(eModule_Scene);
    mProbeModule = LoadedModuleProps(eModule_LightProbe);
    // The extents are non-zero and written on the module, so a probe that takes its values on
    // attaching can be told from one left at zero.
    SetKey<Vector3>(mProbeModule, "LightProbe - Extents Min", Vector3(-1, -1, -1));
    SetKey<Vector3>(mProbeModule, "LightProbe - Extents Max", Vector3(1, 1, 1));
    SetKey<bool>(mProbeModule, "LightProbe - Enable Probes", false);
    SetKey<bool>(mProbeModule, "LightProbe - Extents Reflection", false);
    SetKey<bool>(mSceneModule, "LightEnv Enabled", false);
    mScene.mName = "room";
    mScene.mbActive = false;
  }
  void TearDown() override {
    mScene.Close();
    mSceneModule.Clear();
    mProbeModule.Clear();
    ReleaseAgentModuleProps();
    SceneFixture::TearDown();
  }
  // Activates the scene with its own agent and, when asked, a probe agent.
  void Open(bool withProbe) {
    // The scene's own agent has the same name as the scene and inherits the scene module, which is
    // how the "LightEnv" keys written on it reach the scene.
    mScene.AddAgent(String("room"), mSceneModule);
    if (withProbe) mScene.AddAgent(String("probe"), mProbeModule);
    mScene.InstantiateAgents();
  }
  // The value goes on the agent's own set and overrides the module's for that agent. The agent
  // must exist, because the lookup is not checked.
  template <class T>
  static void Set(const char* agent, const char* key, const T& value) {
    SetKey<T>(Agent::FindAgent(Symbol(agent))->GetAgentPropertiesHandle(), key, value);
    PropertySet::ProcessDeferredCallbacks();
  }
  static LightProbe* ProbeOf(const char* agent) {
    return Agent::FindAgent(Symbol(agent))->GetNode()->GetObjData<LightProbe>(Symbol());
  }

  Handle<PropertySet> mSceneModule;
  Handle<PropertySet> mProbeModule;
};

TEST_F(SceneLightProbeSetTest, AProbeAgentJoinsTheSceneSetAndFollowsItsKeys) {
  EXPECT_EQ(mScene.mpLightProbes, nullptr);
  Open(true);
  ASSERT_NE(mScene.mpLightProbes, nullptr) << "the first probe makes the scene's set";
  LightProbe* probe = ProbeOf("probe");
  ASSERT_NE(probe, nullptr);
  EXPECT_EQ(ProbeOf("room"), nullptr) << "only agents inheriting the module get a probe";
  // Looking at the tail shows that the probe is linked into the list, and the next test relies on
  // new probes joining at that end.
  EXPECT_EQ(mScene.mpLightProbes->GetProbes().GetTail(), probe);
  EXPECT_EQ(probe->mpScene.get(), &mScene);
  EXPECT_EQ(probe->GetAgentName(), String("probe"));
  EXPECT_EQ(probe->mExtentsMin, Vector3(-1, -1, -1)) << "the present values are taken at once";
  EXPECT_EQ(probe->mExtentsMax, Vector3(1, 1, 1));

  Set<Vector3>("probe", "LightProbe - Extents Max", Vector3(2, 3, 4));
  Set<bool>("probe", "LightProbe - Enable Probes", true);
  Set<bool>("probe", "LightProbe - Extents Reflection", true);
  EXPECT_EQ(probe->mExtentsMax, Vector3(2, 3, 4));
  EXPECT_TRUE(probe->mbEnableProbes);
  EXPECT_TRUE(probe->mbExtentsReflection);
  Set<String>("probe", "LightProbe - Enable Probes", String("no"));
  EXPECT_TRUE(probe->mbEnableProbes) << "a value of another type is ignored, not misread";

  mScene.Close();
  EXPECT_EQ(mScene.mpLightProbes, nullptr) << "closing deletes the set";
  EXPECT_EQ(Agent::FindAgent(Symbol("probe")), nullptr);
}

TEST_F(SceneLightProbeSetTest, ClearingTheSetDetachesEveryProbe) {
  Open(true);
  Agent* agent = Agent::FindAgent(Symbol("probe"));
  // This second probe is attached by hand to an agent that already has one, so the set holds two
  // probes with the same agent. It lives on the stack and is gone before TearDown closes the
  // scene, so it must be detached by then, which Clear does.
  LightProbe second;
  second.Attach(agent);
  SceneLightProbeSet* set = mScene.GetLightProbeSet();
  ASSERT_EQ(set->GetProbes().GetCount(), 2);
  EXPECT_EQ(set->GetProbes().GetTail(), &second);
  // A null probe is answered with false and leaves the list alone.
  EXPECT_FALSE(set->Remove(nullptr));

  set->Clear();
  EXPECT_EQ(set->GetProbes().GetCount(), 0);
  // Clear empties the set and cuts its link to the scene but does not delete it, so the pointer
  // can still be used here.
  EXPECT_EQ(set->GetScene(), nullptr);
  for (LightProbe* probe : {ProbeOf("probe"), &second}) {
    EXPECT_EQ(probe->mpProbeSet, nullptr);
    EXPECT_EQ(probe->mpAgent, nullptr);
    EXPECT_EQ(probe->mpScene, nullptr);
  }
  // Both probes were attached to this agent, so a callback left behind would write 9 into the
  // second one. It keeps the -1 it took from the module on attaching.
  Set<Vector3>("probe", "LightProbe - Extents Min", Vector3(9, 9, 9));
  EXPECT_EQ(second.mExtentsMin, Vector3(-1, -1, -1)) << "a detached probe has no key callbacks";
}

TEST_F(SceneLightProbeSetTest, LightEnvironmentKeysMakeTheSetThenRaiseTheirBits) {
  Open(false);
  ASSERT_NE(Agent::FindAgent(Symbol("room"))->GetNode()->GetObjData<SceneInstData>(Symbol()), nullptr);
  EXPECT_EQ(mScene.mpLightProbes, nullptr) << "an unchanged value makes nothing";

  const Handle<LightProbeData> data(ResourceAddress("room.probe"));
  struct Case {
    const char* mKey;
    bool mChange;  // false: the value the scene already holds
    uint32_t mDirty;
  };
  // The rows depend on their order, because the scene keeps its values between them. The first row
  // changes false to true and raises 0x88, that is 0x80 and 0x08. The second writes true again,
  // finds no change and raises nothing. The reflection key raises 0x28, which shares the 0x08 bit
  // but has 0x20 in place of 0x80.
  const Case cases[] = {
      {"LightEnv Enabled", true, 0x88},
      {"LightEnv Enabled", false, 0x00},
      {"LightEnv Reflection Enabled", true, 0x28},
      {"LightEnv Probe Data", true, 0x88},
      {"LightEnv Probe Data", false, 0x00},
  };
  for (const Case& c : cases) {
    // Dropping the set and zeroing the flags gives each row a fresh start, so a set or a bit found
    // afterwards comes from that row's write. The key values themselves are kept, which the
    // unchanged rows need.
    mScene.ReleaseEffectSets();
    mScene.mRenderDirtyFlags = 0;
    if (std::string(c.mKey) == "LightEnv Probe Data") {
      Set<Handle<LightProbeData>>("room", c.mKey, data);
      // The handle is stored in both probe-data rows. Only the first of them counts as a change,
      // because the second writes an equal handle.
      EXPECT_EQ(mScene.mhLightEnvProbeData, data);
    } else {
      Set<bool>("room", c.mKey, true);
    }
    EXPECT_EQ(mScene.mRenderDirtyFlags, c.mDirty) << c.mKey;
    EXPECT_EQ(mScene.mpLightProbes != nullptr, c.mChange) << c.mKey << ": the set is made only on a change";
  }
  EXPECT_TRUE(mScene.mbLightEnvEnabled);
  EXPECT_TRUE(mScene.mbLightEnvReflectionEnabled);
}

}  // namespace
