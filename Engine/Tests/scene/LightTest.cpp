// Lights: the 35 light keys and what each one changes, mixed colours and
// world positions, group membership, the light collection's scores and
// legacy limits, the scene's light sets and their masks (including more sets
// than the six-bit budget can number), light groups across a scene's
// activation and close, and the light-type names.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "meta/Meta.h"
#include "render/device/RenderDevice.h"
#include "render/scene/RenderObject_Mesh.h"
#include "scene/LightGroup.h"
#include "scene/LightInstance.h"
#include "scene/SceneTestSupport.h"
#include "types/EngineTypeRegistration.h"

namespace {

using namespace scenetest;

// Builds the value that the "Light Groups" key holds, so the tests can name groups as plain
// strings.
Set<Symbol> Names(std::initializer_list<const char*> names) {
  Set<Symbol> set;
  for (const char* n : names) set.insert(Symbol(n));
  return set;
}

// The light module's property set stands in for "module_light.prop".
class LightTest : public SceneFixture {
 protected:
  // Types are registered before the module property sets are loaded and used. The light module's
  // handle then gets a fresh, empty property set, so no stored defaults reach the lights and the
  // tests see the values a light is constructed with.
  void SetUp() override {
    SceneFixture::SetUp();
    RegisterEngineTypes();
    LoadAgentModuleProps();
    mModule = GetAgentModuleProps(eModule_Light);
    mModule.GetHandleObjectInfo()->SetObject(new PropertySet);
    // The object was put in by hand, so the flag has to be set by hand too; it marks the handle's
    // content as present.
    mModule.GetHandleObjectInfo()->SetFlags(HandleObjectInfo::eFlag_Loaded);
    // The render preferences are global to the process. They are reset here and again in TearDown,
    // so the gamma or legacy-limit setting of one test can't change the results of the next.
    RenderDevice::GetRenderPrefs() = RenderDevice::RenderPrefs();
  }
  // The order matters. The bound instance goes first, while the groups of mScene still exist;
  // those groups are deleted after the base fixture has torn down; and the module handle is
  // cleared before the module property sets are released.
  void TearDown() override {
    mInstance.reset();
    RenderDevice::GetRenderPrefs() = RenderDevice::RenderPrefs();
    SceneFixture::TearDown();
    mScene.DeleteLightGroups();
    mModule.Clear();
    ReleaseAgentModuleProps();
  }

  // An agent with the light module and the given groups; answers its light.
  LightInstance* MakeLight(const char* name, std::initializer_list<const char*> groups = {"default"}) {
    // Answers null when no agent could be made, which is why the tests assert on the result before
    // they use it.
    Ptr<Agent> agent = MakeAgent(name);
    if (!agent) return nullptr;
    agent->GetAgentProperties()->AddParent(mModule, false, false, false, false);
    // The groups are written before the light is created, so the light starts out in them instead
    // of being moved there by a later key change.
    SetKey<Set<Symbol>>(agent->GetAgentPropertiesHandle(), "Light Groups", Names(groups));
    LightInstance::CreateForAgent(agent.get(), mModule);
    // The caller gets a plain pointer and owns nothing: the light belongs to its agent and goes
    // when the agent is destroyed.
    return agent->GetNode()->GetObjData<LightInstance>(Symbol());
  }
  // Writes a key the way game data would and returns once the light has taken the value. T must be
  // the key's own type: a String written to "Light Groups" leaves the light's groups as they were.
  template <class T>
  static void Put(LightInstance* light, const char* key, const T& value) {
    SetKey<T>(light->GetAgent()->GetAgentPropertiesHandle(), key, value);
    // Key callbacks may be deferred, so they are run here. Without this call a test could read the
    // light's member before the new value has reached it.
    PropertySet::ProcessDeferredCallbacks();
  }
  // Binds one light-group instance to a group, as a lit mesh would.
  LightGroupInstance* Watch(LightGroup* group) {
    // Replaces the instance of an earlier call, so a pointer from that call is dead afterwards.
    // The fixture owns the instance, and the result stays valid until the next call or TearDown.
    mInstance = std::make_unique<LightGroupInstance>();
    mInstance->SetGroup(group);
    return mInstance.get();
  }

  // The parent property set of the test lights. A key written here rather than on an agent is
  // inherited by the agents made from it.
  Handle<PropertySet> mModule;
  std::unique_ptr<LightGroupInstance> mInstance;
};

// --- Keys --------------------------------------------------------------------------------------

TEST_F(LightTest, EveryLightKeyIsBoundInItsOrder) {
  const char* const keys[] = {
      "Light Color", "Light Color Dark", "Light Key Light", "Light Intensity", "Light Intensity Diffuse",
      "Light Intensity Specular", "Light Max Distance", "Light Min Distance", "Light Shadow Max Distance",
      "Light Shadow Distance Falloff", "Light Shadow Cascades", "Light Shadow Bias", "Light Dimmer",
      "Light Color Correction", "Light Toon Priority", "Light Toon Opacity", "Light Type", "Light Groups",
      "Light Turned On", "Light Wrap Around", "Dynamic on LightMap", "Light Spot Inner Radius",
      "Light Spot Outer Radius", "Light Ambient Occlusion", "Light Rim Intensity", "Light Rim Wrap Around",
      "Light Rim Occlusion", "Light Spot Texture", "Light Spot Texture Translate", "Light Spot Texture Scale",
      "Light Spot Texture Shear", "Light Spot Texture Shear Origin", "Light Spot Texture Rotate",
      "Light Spot Texture Rotate Origin", "Light Static",
  };
  // The count and the loop below complete each other: a listed key without a callback fails in the
  // loop, and a bound key that the list lacks makes the count differ here.
  EXPECT_EQ(LightInstance::CountBoundKeys(), static_cast<int32_t>(std::size(keys)));
  LightInstance* light = MakeLight("lamp");
  ASSERT_NE(light, nullptr);
  PropertySet* props = light->GetAgent()->GetAgentProperties();
  for (const char* key : keys) EXPECT_TRUE(props->HasKeyCallback(Symbol(key), nullptr)) << key;

  // Defined values before any key arrives: off, and of the kind nothing uses.
  EXPECT_FALSE(light->mbTurnedOn);
  EXPECT_EQ(light->mLightType.mLightType, LightType::eNone);
  // One cascade is also the lower end of the range that key writes are clamped to, 1 to 10.
  EXPECT_EQ(light->mShadowCascades, 1);
  EXPECT_EQ(light->mSpotInnerRadius, 0.2f);
  EXPECT_EQ(light->mMaxDistance, 2.0f);

  Agent* agent = light->GetAgent().get();
  Ptr<Agent> doomed(agent);
  Agent::Destroy(doomed);
  EXPECT_FALSE(props->HasKeyCallback(Symbol("Light Color"), nullptr)) << "the light's callbacks go with it";
}

TEST_F(LightTest, KeysStoreTheirValuesAndWakeWhatTheyMust) {
  LightInstance* light = MakeLight("lamp");
  ASSERT_NE(light, nullptr);
  // With false the scene looks the group up and answers null if it is missing; with true it makes
  // the group.
  LightGroup* group = mScene.GetLightGroup(Symbol("default"), false);
  ASSERT_NE(group, nullptr);
  LightGroupInstance* instance = Watch(group);
  const float nan = std::numeric_limits<float>::quiet_NaN();

  // What a key write should do: notify the group's instances (any level),
  // mark the group's light kinds stale and the scene's lights dirty (type
  // and on/off only), and what the member holds afterwards.
  struct Case {
    const char* mName;
    std::function<void()> mWrite;
    std::function<bool()> mStored;
    bool mNotifies;
    bool mKindChange;
  };
  // The rows run in order on one light, and later rows build on earlier ones: "same intensity"
  // expects no notice because the row before it stored 3. Cascades are clamped to 1 to 10, so 12
  // becomes 10 and -5 becomes 1. The wrap is kept just above -1, and NaN ends at that same lower
  // bound; since the row before it left -0.5, this counts as a change and notifies. Shadow
  // distance, cascades and the spot texture values are stored without waking the instances.
  const Case cases[] = {
      {"intensity", [&] { Put<float>(light, "Light Intensity", 3.0f); }, [&] { return light->mIntensity == 3.0f; }, true, false},
      {"same intensity", [&] { Put<float>(light, "Light Intensity", 3.0f); }, [&] { return light->mIntensity == 3.0f; }, false, false},
      {"colour", [&] { Put<Color>(light, "Light Color", Color(1, 0, 0, 1)); }, [&] { return light->mColor == Color(1, 0, 0, 1); }, true, false},
      {"same colour", [&] { Put<Color>(light, "Light Color", Color(1, 0, 0, 1)); }, [] { return true; }, false, false},
      {"key light", [&] { Put<bool>(light, "Light Key Light", true); }, [&] { return light->mbKeyLight; }, true, false},
      {"max distance", [&] { Put<float>(light, "Light Max Distance", 5.0f); }, [&] { return light->mMaxDistance == 5.0f; }, true, false},
      {"shadow max distance", [&] { Put<float>(light, "Light Shadow Max Distance", 7.0f); }, [&] { return light->mShadowMaxDistance == 7.0f; }, false, false},
      {"cascades 0", [&] { Put<int32_t>(light, "Light Shadow Cascades", 0); }, [&] { return light->mShadowCascades == 1; }, false, false},
      {"cascades 12", [&] { Put<int32_t>(light, "Light Shadow Cascades", 12); }, [&] { return light->mShadowCascades == 10; }, false, false},
      {"cascades -5", [&] { Put<int32_t>(light, "Light Shadow Cascades", -5); }, [&] { return light->mShadowCascades == 1; }, false, false},
      {"cascades 4", [&] { Put<int32_t>(light, "Light Shadow Cascades", 4); }, [&] { return light->mShadowCascades == 4; }, false, false},
      {"wrap -2", [&] { Put<float>(light, "Light Wrap Around", -2.0f); }, [&] { return light->mWrapAround == -0.999999f; }, true, false},
      {"wrap -0.5", [&] { Put<float>(light, "Light Wrap Around", -0.5f); }, [&] { return light->mWrapAround == -0.5f; }, true, false},
      {"wrap NaN", [&] { Put<float>(light, "Light Wrap Around", nan); }, [&] { return light->mWrapAround == -0.999999f; }, true, false},
      {"dimmer NaN", [&] { Put<float>(light, "Light Dimmer", nan); }, [&] { return std::isnan(light->mDimmer); }, true, false},
      // The set sees an equal value and calls nobody; the light itself takes a NaN as a change.
      {"dimmer NaN again", [&] { light->SetIfChanged<float, &LightInstance::mDimmer, 1>(nan); }, [&] { return std::isnan(light->mDimmer); }, true, false},
      {"type", [&] { Put<LightType>(light, "Light Type", LightType{LightType::ePointShadows}); }, [&] { return light->mLightType.mLightType == 4; }, true, true},
      {"same type", [&] { Put<LightType>(light, "Light Type", LightType{LightType::ePointShadows}); }, [] { return true; }, false, false},
      {"turned on", [&] { Put<bool>(light, "Light Turned On", true); }, [&] { return light->mbTurnedOn; }, true, true},
      {"spot rotate", [&] { Put<float>(light, "Light Spot Texture Rotate", 0.5f); }, [&] { return light->mSpotTextureRotate == 0.5f; }, false, false},
      {"spot scale", [&] { Put<Vector2>(light, "Light Spot Texture Scale", Vector2(2, 3)); }, [&] { return light->mSpotTextureScale.x == 2.0f; }, false, false},
      {"static", [&] { Put<bool>(light, "Light Static", true); }, [&] { return light->mbStatic; }, true, false},
      {"a value of another type is not read", [&] { Put<String>(light, "Light Groups", String("rim")); }, [&] { return light->mGroups == Names({"default"}); }, false, false},
  };
  for (const Case& c : cases) {
    // The three marks are cleared before the write, so whatever is set afterwards was caused by
    // this row and not by an earlier one.
    instance->mbNeedsUpdate = false;
    group->HasLocalLights();  // refreshes the kinds: bit 0 clear
    mScene.mbLightsDirty = false;
    c.mWrite();
    EXPECT_TRUE(c.mStored()) << c.mName;
    EXPECT_EQ(instance->mbNeedsUpdate, c.mNotifies) << c.mName;
    // A kind change has to reach two places: the group, whose cached light kinds are no longer
    // right, and the scene, whose shadow light sets depend on type and on/off. A change of
    // brightness or colour must leave both alone, as it can't alter which lights need a set.
    EXPECT_EQ((group->mFlags & LightGroup::eFlag_KindsStale) != 0, c.mKindChange) << c.mName;
    EXPECT_EQ(mScene.mbLightsDirty, c.mKindChange) << c.mName;
  }
}

TEST_F(LightTest, TheMixedColourBlendsDarkToLightByTheDimmer) {
  LightInstance* light = MakeLight("lamp");
  ASSERT_NE(light, nullptr);
  // The alphas 0.3 and 0.7 differ from the correction of 0.25, so an alpha blended from the two
  // colours could not pass for it.
  Put<Color>(light, "Light Color", Color(1.0f, 0.5f, 0.0f, 0.3f));
  Put<Color>(light, "Light Color Dark", Color(0.0f, 0.1f, 0.2f, 0.7f));
  Put<float>(light, "Light Intensity", 2.0f);
  Put<float>(light, "Light Color Correction", 0.25f);
  struct Case {
    float mDimmer;
    Color mMixed;
  };
  const Case cases[] = {
      {0.0f, Color(0.0f, 0.2f, 0.4f, 0.25f)},
      {1.0f, Color(2.0f, 1.0f, 0.0f, 0.25f)},
      {0.5f, Color(1.0f, 0.6f, 0.2f, 0.25f)},
  };
  for (const Case& c : cases) {
    Put<float>(light, "Light Dimmer", c.mDimmer);
    EXPECT_FLOAT_EQ(light->mMixedColor.r, c.mMixed.r) << c.mDimmer;
    EXPECT_FLOAT_EQ(light->mMixedColor.g, c.mMixed.g) << c.mDimmer;
    EXPECT_FLOAT_EQ(light->mMixedColor.b, c.mMixed.b) << c.mDimmer;
    EXPECT_EQ(light->mMixedColor.a, c.mMixed.a) << "the colour correction, not an alpha";
  }

  // Gamma: a grey at dimmer 1 and intensity 1 mixes to 0.5^2.2 once the
  // preference is on and the lights are told (level 3).
  Put<Color>(light, "Light Color", Color(0.5f, 0.5f, 0.5f, 1.0f));
  // With intensity and dimmer at 1 the dark colour and the scaling drop out, which leaves the
  // gamma curve as the one thing that changes the grey: 0.5 becomes about 0.218.
  Put<float>(light, "Light Intensity", 1.0f);
  Put<float>(light, "Light Dimmer", 1.0f);
  RenderDevice::GetRenderPrefs().mbGammaCorrect = true;
  // The update goes through the global scene list, so the fixture's scene is put on it just for
  // this call. It is taken off at once, as the list must not keep a pointer to a scene that dies
  // with the fixture.
  Scene::GetSceneList().InsertBefore(nullptr, &mScene);
  Scene::UpdateLightsAll(3);
  Scene::GetSceneList().Remove(&mScene);
  EXPECT_NEAR(light->mMixedColor.r, std::pow(0.5f, 2.2f), 1e-6f);
  EXPECT_NEAR(light->mMixedColor.b, std::pow(0.5f, 2.2f), 1e-6f);
}

TEST_F(LightTest, WorldPositionsByKind) {
  LightInstance* light = MakeLight("lamp");
  ASSERT_NE(light, nullptr);
  Node* node = light->GetAgent()->GetNode();
  struct Case {
    int32_t mType;
    Vector3 mPosition;
  };
  // The node has not been moved here. The three directional kinds then answer a point 1000 units
  // down the z axis, while a point light answers the node's own position.
  const Case atOrigin[] = {
      {LightType::eDirectional, Vector3(0, 0, -1000)},
      {LightType::eDirectionalShadows, Vector3(0, 0, -1000)},
      {LightType::eDirectionalSceneShadows, Vector3(0, 0, -1000)},
      {LightType::ePointLight, Vector3(0, 0, 0)},
      {LightType::eNone, Vector3(0, 0, 0)},
  };
  for (const Case& c : atOrigin) {
    Put<LightType>(light, "Light Type", LightType{c.mType});
    const Vector3 p = light->GetWorldPosition();
    EXPECT_EQ(p.x, c.mPosition.x) << c.mType;
    EXPECT_EQ(p.y, c.mPosition.y) << c.mType;
    EXPECT_EQ(p.z, c.mPosition.z) << c.mType;
  }
  Put<LightType>(light, "Light Type", LightType{LightType::ePointLight});
  node->SetLocalPosition(Vector3(1, 2, 3));
  // Moving the node marks the light's transform stale, and the next position query has to pick up
  // the move.
  EXPECT_TRUE(light->mbXformStale) << "the node told the light";
  const Vector3 p = light->GetWorldPosition();
  EXPECT_EQ(p.x, 1.0f);
  EXPECT_EQ(p.y, 2.0f);
  EXPECT_EQ(p.z, 3.0f);
  // The node still stands at (1, 2, 3), so a zero here comes from the light's kind and not from
  // the node.
  Put<LightType>(light, "Light Type", LightType{LightType::eNone});
  EXPECT_EQ(light->GetWorldPosition().x, 0.0f) << "a light of no kind sits nowhere";
}

// --- Groups ------------------------------------------------------------------------------------

TEST_F(LightTest, ChangingGroupsMovesTheLightAndMakesMissingGroups) {
  // Both lights start in "default" in the order they are made, so "first" is at the front and
  // "lamp" behind it.
  LightInstance* first = MakeLight("first");
  LightInstance* lamp = MakeLight("lamp");
  ASSERT_NE(lamp, nullptr);
  LightGroup* defaults = mScene.GetLightGroup(Symbol("default"), false);
  ASSERT_NE(defaults, nullptr);
  ASSERT_EQ(defaults->mLights.size(), 2u);
  EXPECT_EQ(defaults->mLights.front().get(), first);
  EXPECT_EQ(mScene.GetLightGroup(Symbol("rim"), false), nullptr);

  Put<Set<Symbol>>(lamp, "Light Groups", Names({"default", "rim"}));
  // The order of the two writes decides the result. "default" starts as first, lamp; the write to
  // lamp takes it out and puts it back at the end, which changes nothing; this write does the same
  // to first and leaves lamp, first.
  Put<Set<Symbol>>(first, "Light Groups", Names({"default", "rim"}));
  EXPECT_EQ(defaults->mLights.back().get(), first) << "named again: left and joined again, at the end";
  LightGroup* rim = mScene.GetLightGroup(Symbol("rim"), false);
  ASSERT_NE(rim, nullptr);
  EXPECT_TRUE(rim->ContainsLight(lamp));
  EXPECT_EQ(mScene.mLightGroups.GetTail(), rim) << "new groups go at the tail";

  // A light listed twice is collected twice and removed at once.
  rim->AddLight(lamp);
  EXPECT_EQ(rim->mLights.size(), 3u);
  rim->RemoveLight(lamp);
  EXPECT_EQ(rim->mLights.size(), 1u);
  EXPECT_FALSE(rim->ContainsLight(lamp));

  // Removing a light whose groups are gone makes none of them again.
  lamp->mGroups = Names({"gone"});
  mScene.RemoveLight(lamp);
  EXPECT_EQ(mScene.GetLightGroup(Symbol("gone"), false), nullptr);
  // Undoes the removal above, so the scene lists the light again when the fixture tears down.
  mScene.AddLight(lamp);
}

// A light is known to the scene's light list, to its groups and to the shadow light sets. The test
// first gets it into all three places, then checks that destroying the agent clears each of them.
TEST_F(LightTest, DeletingTheAgentRemovesItsLightEverywhere) {
  LightInstance* lamp = MakeLight("lamp", {"default", "rim"});
  ASSERT_NE(lamp, nullptr);
  Put<LightType>(lamp, "Light Type", LightType{LightType::eGoboShadows});
  Put<bool>(lamp, "Light Turned On", true);
  RenderObject_Mesh receiver;
  // A light set is made for a group that has a turned-on shadow light and a mesh that receives
  // shadows. Without this mesh there would be no set 0 to look into.
  mScene.GetLightGroup(Symbol("rim"), false)->AddMesh(eLightGroupMeshSet_ShadowReceive, &receiver);
  ASSERT_TRUE(mScene.PrepareShadowLayers());
  ASSERT_EQ(mScene.mShadowLayers[0].count(Ptr<LightInstance>(lamp)), 1u);
  ASSERT_EQ(mScene.mLights.GetCount(), 1);

  Ptr<Agent> agent = lamp->GetAgent();
  Agent::Destroy(agent);
  EXPECT_EQ(mScene.mLights.GetCount(), 0);
  // The set stays in its place and becomes empty; the light's going does not remove it.
  EXPECT_TRUE(mScene.mShadowLayers[0].empty());
  EXPECT_TRUE(mScene.GetLightGroup(Symbol("default"), false)->mLights.empty());
  EXPECT_TRUE(mScene.GetLightGroup(Symbol("rim"), false)->mLights.empty());
}

TEST_F(LightTest, ActivationMakesTheDefaultGroupAndClosingLeavesNoGroups) {
  // The groups are set on the module itself, so the agent inherits them. No light names "default",
  // which shows that activating the scene makes that group by itself.
  SetKey<Set<Symbol>>(mModule, "Light Groups", Names({"rim"}));
  // A scene of the test's own, because the test closes it while the fixture's scene has to last
  // until TearDown.
  Scene scene;
  scene.mName = "hall";
  scene.AddAgent(String("lamp"), mModule);
  scene.InstantiateAgents();
  Agent* lamp = Agent::FindAgent(Symbol("lamp"));
  ASSERT_NE(lamp, nullptr);
  LightInstance* light = lamp->GetNode()->GetObjData<LightInstance>(Symbol());
  ASSERT_NE(light, nullptr) << "the light module attached a light";
  EXPECT_NE(scene.GetLightGroup(Symbol("default"), false), nullptr);
  LightGroup* rim = scene.GetLightGroup(Symbol("rim"), false);
  ASSERT_NE(rim, nullptr);
  EXPECT_TRUE(rim->ContainsLight(light));
  // A weak pointer doesn't keep the group alive, so it can show that closing the scene really
  // destroyed it. The fixture's instance outlives the group and has to be unbound from it.
  WeakPtr<LightGroup> weakRim(rim);
  LightGroupInstance* instance = Watch(rim);

  scene.Close();
  EXPECT_EQ(scene.mLightGroups.GetCount(), 0) << "the closing lights did not make their groups again";
  EXPECT_EQ(scene.mLights.GetCount(), 0);
  EXPECT_EQ(weakRim.Get(), nullptr);
  EXPECT_EQ(instance->GetGroup(), nullptr) << "the instance was told its group went";
}

// --- Light collection --------------------------------------------------------------------------

class LightCollectionTest : public LightTest {
 protected:
  // A light of the given type in group "default", on, white, intensity and
  // dimmer 1, at position.
  LightInstance* Add(const char* name, int32_t type, const Vector3& position) {
    LightInstance* light = MakeLight(name);
    if (!light) return nullptr;
    Put<Color>(light, "Light Color", Color(1, 1, 1, 1));
    Put<float>(light, "Light Dimmer", 1.0f);
    Put<LightType>(light, "Light Type", LightType{type});
    Put<bool>(light, "Light Turned On", true);
    // The light is already in its group and turned on when it moves, so collection has to use the
    // moved position.
    light->GetAgent()->GetNode()->SetLocalPosition(position);
    return light;
  }
  // Runs one collection on group "default" for a sphere at centre. The three sets are emptied
  // first, so lights found by an earlier call in the same test can't show up in this result.
  void Collect(const Vector3& centre, float radius, const LightInstance* preferred = nullptr) {
    mPoint.clear();
    mDirectional.clear();
    mSimple.clear();
    mScene.GetLightGroup(Symbol("default"), false)
        ->CollectLights(centre, radius, preferred, mPoint, mDirectional, mSimple, &mAmbient, &mSpecular);
  }
  // Lists the lights in the set's own order, which the tests expect to run from the best score
  // down, with key lights first.
  static std::vector<LightInstance*> Order(const LightCandidateSet& set) {
    std::vector<LightInstance*> lights;
    for (const LightCandidate& c : set) lights.push_back(c.mpLight);
    return lights;
  }

  LightCandidateSet mPoint, mDirectional, mSimple;
  LightInstance* mAmbient = nullptr;
  LightInstance* mSpecular = nullptr;
};

// The base is (specular + 1) / 2 + wrap + brightness, times a falloff factor. Near and far are 1 -
// (surface distance - min) / range, clamped to 0 to 1, for the sphere's nearest and farthest
// surface. First row: base 2, near and far 0.5, factor 0.25, score 0.5. Fourth row: base 2 + 0.5 +
// 1 = 3.5, times 0.25 is 0.875. Fifth row: near 1 and far 0 give factor 0.5, so the score is 1.
TEST_F(LightCollectionTest, PointScoresFollowTheFalloff) {
  LightInstance* light = Add("bulb", LightType::ePointLight, Vector3(0, 0, 0));
  ASSERT_NE(light, nullptr);
  struct Case {
    float mMax, mMin, mWrap, mSpecular, mDistance, mRadius;
    float mScore;
  };
  const Case cases[] = {
      {2, 1, 0, 1, 1.5f, 0, 0.5f},          // the worked example: range 1, near = far = 0.5
      {2, 1, 0, 1, 0.5f, 0, 2.0f},          // inside the minimum distance: no falloff
      {2, 1, -1, 1, 1.5f, 0, 0.2525f},      // a negative wrap adds 1 % of the brightness
      {2, 1, 0.5f, 3, 1.5f, 0, 0.875f},     // (specular + 1) / 2 + wrap + brightness
      {2, 1, 0, 1, 1.5f, 1, 1.0f},          // a sphere: near 1, far 0
      {1, 1, 0, 1, 1.005f, 0.01f, 1.0f},    // range 0 counts as 0.01: near 1, far 0
  };
  for (const Case& c : cases) {
    Put<float>(light, "Light Max Distance", c.mMax);
    Put<float>(light, "Light Min Distance", c.mMin);
    Put<float>(light, "Light Wrap Around", c.mWrap);
    Put<float>(light, "Light Intensity Specular", c.mSpecular);
    Collect(Vector3(c.mDistance, 0, 0), c.mRadius);
    ASSERT_EQ(mPoint.size(), 1u) << c.mScore;
    EXPECT_NEAR(mPoint.begin()->mScore, c.mScore, 1e-4f);
  }
  // The last row left min 1, wrap 0 and specular 1, so restoring max 2 brings back the first row's
  // setting with its plain score of 0.5. Ten times that is the 5 expected below.
  Put<float>(light, "Light Max Distance", 2.0f);
  Collect(Vector3(1.5f, 0, 0), 0.0f, light);
  EXPECT_NEAR(mPoint.begin()->mScore, 5.0f, 1e-5f) << "the preferred light counts ten times";
}

TEST_F(LightCollectionTest, WhatIsCollectedAndInWhichOrder) {
  LightInstance* edge = Add("edge", LightType::ePointLight, Vector3(3, 0, 0));      // d - r = 2 = max
  LightInstance* far = Add("far", LightType::ePointLight, Vector3(3.01f, 0, 0));
  LightInstance* off = Add("off", LightType::ePointLight, Vector3(0, 0, 0));
  Put<bool>(off, "Light Turned On", false);
  LightInstance* black = Add("black", LightType::eDirectional, Vector3(0, 0, 0));
  Put<Color>(black, "Light Color", Color(0, 0, 0, 0));
  // The mixed colour carries the correction in its alpha, so it is zeroed too; at dimmer 1 the
  // four channels are then 0. Such a light is turned on but must not be collected.
  Put<float>(black, "Light Color Correction", 0.0f);
  LightInstance* sun = Add("sun", LightType::eDirectional, Vector3(0, 0, 0));
  LightInstance* moon = Add("moon", LightType::eDirectional, Vector3(0, 0, 0));
  // At half the sun's intensity the moon would come second by brightness; the key-light mark set
  // next has to outweigh that.
  Put<float>(moon, "Light Intensity", 0.5f);
  Put<bool>(moon, "Light Key Light", true);
  LightInstance* simple = Add("simple", LightType::ePointLightSimple, Vector3(1, 0, 0));
  LightInstance* falloff = Add("falloff", LightType::eLocalAmbientFalloff, Vector3(1, 0, 0));
  // The two ambient lights are equally far from the centre, 5 units up and 5 down, so their scores
  // tie. They, like the specular light 9 units away, are picked although they lie beyond the
  // distance at which a point light is dropped.
  LightInstance* ambientA = Add("ambientA", LightType::eLocalAmbientLight, Vector3(0, 5, 0));
  Add("ambientB", LightType::eLocalAmbientLight, Vector3(0, -5, 0));
  LightInstance* specular = Add("specular", LightType::eLightmapSpecular, Vector3(0, 9, 0));
  ASSERT_NE(specular, nullptr);

  Collect(Vector3(0, 0, 0), 1.0f);
  EXPECT_EQ(Order(mPoint), std::vector<LightInstance*>({edge})) << "the surface exactly in range; farther not";
  EXPECT_EQ(Order(mDirectional), std::vector<LightInstance*>({moon, sun})) << "a key light before a brighter one";
  EXPECT_EQ(Order(mSimple), std::vector<LightInstance*>({simple, falloff})) << "equal scores keep their order";
  EXPECT_EQ(mAmbient, ambientA) << "a tie keeps the earlier light";
  EXPECT_EQ(mSpecular, specular);
  (void)far;
}

TEST_F(LightCollectionTest, LegacyLimitsKeepThreePointsOneDirectionalAndNoSimple) {
  std::vector<LightInstance*> points;
  for (int i = 0; i < 5; ++i) {
    const std::string name = "point" + std::to_string(i);
    points.push_back(Add(name.c_str(), LightType::ePointLight, Vector3(0, 0, 0)));
    ASSERT_NE(points.back(), nullptr);
    // The weakest light is made first, so a limit that simply kept the first three found would
    // fail the last check of this test. A step of 1 in specular adds 0.5 to the score before
    // falloff.
    Put<float>(points.back(), "Light Intensity Specular", static_cast<float>(i));  // higher scores later
  }
  Add("sun", LightType::eDirectional, Vector3(0, 0, 0));
  Add("moon", LightType::eDirectional, Vector3(0, 0, 0));
  Add("simple", LightType::ePointLightSimple, Vector3(0, 0, 0));
  Add("falloff", LightType::eLocalAmbientFalloff, Vector3(0, 0, 0));
  struct Case {
    bool mLegacy;
    size_t mPoints, mDirectional, mSimple;
  };
  // The same lights are collected twice, so the difference in counts comes from the preference
  // alone. The legacy run is last, and its result is what the check after the loop reads.
  for (const Case& c : {Case{false, 5, 2, 2}, Case{true, 3, 1, 0}}) {
    RenderDevice::GetRenderPrefs().mbLegacyLightLimits = c.mLegacy;
    Collect(Vector3(0, 0, 0), 1.0f);
    EXPECT_EQ(mPoint.size(), c.mPoints) << c.mLegacy;
    EXPECT_EQ(mDirectional.size(), c.mDirectional) << c.mLegacy;
    EXPECT_EQ(mSimple.size(), c.mSimple) << c.mLegacy;
  }
  EXPECT_EQ(Order(mPoint), std::vector<LightInstance*>({points[4], points[3], points[2]})) << "the best three stay";
}

// --- Light sets --------------------------------------------------------------------------------

// Lights without agents, set up by hand, in groups of a scene of their own.
class LightSetTest : public SceneFixture {
 protected:
  // Without an agent there are no keys, so the members are set directly and no callback tells a
  // group or the scene; a test that changes one later has to pass the news on itself. The fixture
  // owns the lights, and the pointers stay valid while the vector grows.
  LightInstance* NewShadowLight(bool on = true) {
    mLights.push_back(std::make_unique<LightInstance>(nullptr));
    mLights.back()->mLightType = LightType{LightType::ePointShadows};
    mLights.back()->mbTurnedOn = on;
    return mLights.back().get();
  }
  // A group with these lights that receives shadows on a mesh.
  LightGroup* NewGroup(const std::string& name, std::initializer_list<LightInstance*> lights) {
    // New groups go to the tail of the scene's list, so the order of these calls is the order in
    // which sets are numbered.
    LightGroup* group = mScene.GetLightGroup(Symbol(name.c_str()), true);
    for (LightInstance* l : lights) group->AddLight(l);
    group->AddMesh(eLightGroupMeshSet_ShadowReceive, &mReceiver);
    return group;
  }
  // The masks in list order, which is the order the groups were made in.
  std::vector<uint32_t> Masks() {
    std::vector<uint32_t> masks;
    for (LightGroup* g = mScene.mLightGroups.GetHead(); g; g = LinkedList<LightGroup, 0>::Next(g)) {
      masks.push_back(g->mLightSetMask);
    }
    return masks;
  }
  // The groups are deleted here because they refer to the lights and the mesh, which are members
  // of this fixture and are destroyed after TearDown.
  void TearDown() override {
    mScene.DeleteLightGroups();
    SceneFixture::TearDown();
  }

  RenderObject_Mesh mReceiver;
  std::vector<std::unique_ptr<LightInstance>> mLights;
};

TEST_F(LightSetTest, MasksFitTheSixBitBudget) {
  struct Case {
    int32_t mSets;
    int32_t mBits;
    std::vector<uint32_t> mMasks;  // empty: each mask is its index plus one
  };
  // The first mBits sets get a bit of their own, and the rest share the remaining bits as a number
  // counted from 1. With b own bits, b + 2^(6-b) - 1 sets fit, and the largest b that holds them
  // is used. Seven sets: b = 4 holds 4 + 3, so masks 1, 2, 4, 8 are followed by 1, 2, 3 shifted up
  // by four, which are 16, 32, 48. Twenty sets: b = 2 holds 17, too few; b = 1 holds 32.
  const Case cases[] = {
      {0, 6, {}},
      {1, 6, {1}},
      {6, 6, {1, 2, 4, 8, 16, 32}},
      {7, 4, {1, 2, 4, 8, 16, 32, 48}},
      {8, 3, {1, 2, 4, 8, 16, 24, 32, 40}},
      {20, 1, {1, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30, 32, 34, 36, 38}},
      {62, 0, {}},
      {63, 0, {}},
  };
  for (const Case& c : cases) {
    mScene.DeleteLightGroups();
    // The case with no sets adds nothing that could raise the flag, so it is raised by hand;
    // preparing the sets has to clear it again.
    mScene.mbLightsDirty = true;
    // Each group gets a light of its own, because groups with the same shadow lights would share
    // one set and the count would come out too low.
    for (int32_t i = 0; i < c.mSets; ++i) NewGroup("g" + std::to_string(i), {NewShadowLight()});
    EXPECT_EQ(mScene.PrepareShadowLayers(), c.mSets > 0) << c.mSets;
    EXPECT_EQ(mScene.mShadowLayers.GetSize(), c.mSets);
    EXPECT_EQ(mScene.mShadowLayerBits, c.mBits) << c.mSets;
    EXPECT_FALSE(mScene.mbLightsDirty);
    std::vector<uint32_t> expected = c.mMasks;
    if (expected.empty()) {
      for (int32_t i = 1; i <= c.mSets; ++i) expected.push_back(static_cast<uint32_t>(i));
    }
    EXPECT_EQ(Masks(), expected) << c.mSets;
  }
}

TEST_F(LightSetTest, SetsBeyondTheBudgetGetNoPattern) {
  // Six bits have 63 values other than zero, so 70 groups with different lights leave the last
  // seven without a set.
  for (int32_t i = 0; i < 70; ++i) NewGroup("g" + std::to_string(i), {NewShadowLight()});
  mScene.UpdateShadowLayers();
  EXPECT_EQ(mScene.mShadowLayers.GetSize(), 63);
  EXPECT_EQ(mScene.mShadowLayerBits, 0);
  int32_t i = 0;
  for (LightGroup* g = mScene.mLightGroups.GetHead(); g; g = LinkedList<LightGroup, 0>::Next(g), ++i) {
    // Sets are given out in list order, so the groups that miss out are the last ones. With no own
    // bits left, the mask is simply the index plus one and reaches 63 for index 62.
    if (i < 63) {
      EXPECT_EQ(g->mLightSetIndex, i);
      EXPECT_EQ(g->mLightSetMask, static_cast<uint32_t>(i + 1));
      EXPECT_EQ(g->GetShadowIndex(), i + 1) << "the code its meshes write into the stencil";
    } else {
      EXPECT_EQ(g->mLightSetIndex, -1) << i;
      EXPECT_EQ(g->mLightSetMask, 0u) << "never another set's pattern, never past six bits";
      EXPECT_EQ(g->GetShadowIndex(), -1) << i;
    }
    EXPECT_LT(g->mLightSetMask, 64u);
  }
}

TEST_F(LightSetTest, GroupsShareSetsByTheirExactShadowLights) {
  LightInstance* a = NewShadowLight();
  LightInstance* b = NewShadowLight();
  LightInstance* dark = NewShadowLight(false);
  // The dark light is off and doesn't count, so this group needs the set {a}, the same as the next
  // group.
  LightGroup* one = NewGroup("one", {a, dark});
  LightGroup* same = NewGroup("same", {a});
  LightGroup* both = NewGroup("both", {a, b});
  LightGroup* offOnly = NewGroup("offOnly", {dark});
  LightGroup* unlit = mScene.GetLightGroup(Symbol("unlit"), true);
  unlit->AddLight(b);  // no receiver: needs no set

  EXPECT_TRUE(mScene.PrepareShadowLayers());
  EXPECT_EQ(mScene.mShadowLayers.GetSize(), 2);
  EXPECT_EQ(one->mLightSetIndex, 0);
  EXPECT_EQ(same->mLightSetIndex, 0) << "the same shadow lights share a set";
  EXPECT_EQ(same->mLightSetMask, one->mLightSetMask);
  EXPECT_EQ(both->mLightSetIndex, 1);
  EXPECT_EQ(offOnly->mLightSetIndex, -1) << "a turned-off shadow light needs no set";
  EXPECT_EQ(offOnly->mLightSetMask, 0u);
  EXPECT_EQ(unlit->mLightSetIndex, -1);
  // A match must be exact in both directions. Set 0 is {a} and set 1 is {a, b}, so neither a
  // superset nor a subset of a group's shadow lights will do.
  EXPECT_FALSE(one->MatchesLightSet(mScene.mShadowLayers[1])) << "the set holds an extra light";
  EXPECT_FALSE(both->MatchesLightSet(mScene.mShadowLayers[0])) << "a shadow light is missing from the set";

  // Turning the dark light on (level 3) makes its group need a set again.
  dark->mbTurnedOn = true;
  // The member was written directly, so the group is told by hand. A change at the kind level has
  // to travel on to the scene and mark its lights dirty, or the next prepare call would keep the
  // old sets.
  offOnly->OnLightChanged(LightInstance::eChange_Kind, dark);
  EXPECT_TRUE(mScene.mbLightsDirty);
  mScene.PrepareShadowLayers();
  // Turning the light on also changes what group "one" needs, so sets are renumbered; the check
  // asks for some set and not for a fixed index.
  EXPECT_GE(offOnly->mLightSetIndex, 0);

  // A lit mesh that receives shadows is enough; one that does not is not.
  RenderObject_Mesh lit;
  // The group holds a turned-on shadow light, so whether it needs a set now depends on its meshes
  // alone. The mesh is removed, changed and added afresh, so the test doesn't rely on a group
  // noticing a flag that changes while the mesh is in it.
  lit.mbReceiveShadowsNew = false;
  unlit->AddMesh(eLightGroupMeshSet_Lit, &lit);
  EXPECT_FALSE(unlit->NeedsShadowLightSet());
  unlit->RemoveMesh(eLightGroupMeshSet_Lit, &lit);
  lit.mbReceiveShadowsNew = true;
  unlit->AddMesh(eLightGroupMeshSet_Lit, &lit);
  EXPECT_TRUE(unlit->NeedsShadowLightSet());
  // The answer is how many entries were removed, so a second removal gives 0 and does no harm.
  EXPECT_EQ(unlit->RemoveMesh(eLightGroupMeshSet_Lit, &lit), 1);
  EXPECT_EQ(unlit->RemoveMesh(eLightGroupMeshSet_Lit, &lit), 0);
}

// --- Light-type names --------------------------------------------------------------------------

TEST(LightTypeTest, NamesReadBackAsTheirValues) {
  // There is no fixture here to register the types, and the description looked up next depends on
  // them.
  RegisterEngineTypes();
  MetaClassDescription* d = GetTypeDescription<LightType>();
  MetaMemberDescription* member = d->GetMemberDescription("mLightType");
  ASSERT_NE(member, nullptr);
  int32_t named = 0;
  // Walks the linked list of enum names and parses each back to a value, so a name added to the
  // list later is covered without a change here.
  for (const MetaEnumDescription* e = member->mpEnumDescriptions; e; e = e->mpNext, ++named) {
    LightType t;
    ASSERT_EQ(Meta::FromString(t, String(e->mpEnumName)), 1) << e->mpEnumName;
    EXPECT_EQ(t.mLightType, e->mEnumIntValue) << e->mpEnumName;
  }
  EXPECT_EQ(named, 10) << "value 6 has no name";

  struct Case {
    const char* mText;
    int32_t mValue;  // -1: refused
  };
  // Letter case is ignored, and the shadow kinds accept a long and a short wording for one value.
  // The text must otherwise match as a whole: "Point" is not completed to a longer name, and a
  // trailing space is not trimmed.
  const Case cases[] = {
      {"Directional", 0},
      {"point light", 1},
      {"Local Ambient Light", 2},
      {"Directional casting shadows", 3},
      {"Directional shadows", 3},
      {"pOINT cASTING sHADOWS", 4},
      {"Point shadows", 4},
      {"Gobo shadows", 5},
      {"GOBO SHADOWS", 5},
      {"Point Light Simple", 7},
      {"local ambient falloff", 8},
      {"Directional scene shadows", 9},
      {"Lightmap Specular", 10},
      {"Point", -1},
      {"", -1},
      {"Point Light ", -1},
  };
  for (const Case& c : cases) {
    // The value starts as a valid kind other than the default, so the check below can see that
    // refused text leaves it untouched. For the two gobo rows the value would be 5 either way, and
    // the parse result tells success from refusal.
    LightType t{LightType::eGoboShadows};
    const bool parsed = Meta::FromString(t, String(c.mText)) == 1;
    EXPECT_EQ(parsed, c.mValue >= 0) << c.mText;
    EXPECT_EQ(t.mLightType, c.mValue >= 0 ? c.mValue : LightType::eGoboShadows) << c.mText;
  }
}

}  // namespace
