// Light-group instances: which lights take the four per-pixel slots and
// with what weight, which go to the two SH lists, how a choice carries its
// per-light state across evaluations, the fade of far lights, and the
// change notes from the group.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "meta/Meta.h"
#include "render/device/RenderDevice.h"
#include "render/scene/LightGroupInstance.h"
#include "scene/LightGroup.h"
#include "scene/LightInstance.h"
#include "scene/SceneTestSupport.h"
#include "types/EngineTypeRegistration.h"

namespace {

using namespace scenetest;

class LightGroupInstanceTest : public SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    RegisterEngineTypes();
    LoadAgentModuleProps();
    mModule = GetAgentModuleProps(eModule_Light);
    mModule.GetHandleObjectInfo()->SetObject(new PropertySet);
    mModule.GetHandleObjectInfo()->SetFlags(HandleObjectInfo::eFlag_Loaded);
    RenderDevice::GetRenderPrefs() = RenderDevice::RenderPrefs();
    mGroup = mScene.GetLightGroup(Symbol("default"), true);
    mInstance = std::make_unique<LightGroupInstance>();
    mInstance->SetGroup(mGroup);
  }
  void TearDown() override {
    mInstance.reset();
    SceneFixture::TearDown();
    mScene.DeleteLightGroups();
    mModule.Clear();
    ReleaseAgentModuleProps();
  }

  template <class T>
  static void Put(LightInstance* light, const char* key, const T& value) {
    SetKey<T>(light->GetAgent()->GetAgentPropertiesHandle(), key, value);
    PropertySet::ProcessDeferredCallbacks();
  }

  // A white light of group "default", on, at position. A point light close
  // to the object (inside its minimum distance 1) scores
  // (specular + 1) / 2 + 1, so strength s needs specular 2 s - 3.
  LightInstance* Add(const char* name, int32_t type, const Vector3& position, float strength = 2.0f) {
    Ptr<Agent> agent = MakeAgent(name);
    if (!agent) return nullptr;
    agent->GetAgentProperties()->AddParent(mModule, false, false, false, false);
    Set<Symbol> groups;
    groups.insert(Symbol("default"));
    SetKey<Set<Symbol>>(agent->GetAgentPropertiesHandle(), "Light Groups", groups);
    LightInstance::CreateForAgent(agent.get(), mModule);
    LightInstance* light = agent->GetNode()->GetObjData<LightInstance>(Symbol());
    if (!light) return nullptr;
    Put<Color>(light, "Light Color", Color(1, 1, 1, 1));
    Put<float>(light, "Light Dimmer", 1.0f);
    Put<float>(light, "Light Intensity Specular", 2.0f * strength - 3.0f);
    Put<LightType>(light, "Light Type", LightType{type});
    Put<bool>(light, "Light Turned On", true);
    light->GetAgent()->GetNode()->SetLocalPosition(position);
    return light;
  }
  void Evaluate(bool fades = false) { mInstance->Evaluate(mGroup, Transform(), 1.0f, fades); }
  std::vector<LightInstance*> SHList() const {
    std::vector<LightInstance*> lights;
    for (const auto& e : mInstance->mSHLights) lights.push_back(e.mpLight);
    return lights;
  }

  Handle<PropertySet> mModule;
  LightGroup* mGroup = nullptr;
  std::unique_ptr<LightGroupInstance> mInstance;
};

TEST_F(LightGroupInstanceTest, TheFourthSlotFadesAsTheFifthLightApproaches) {
  const float strengths[] = {10, 8, 6, 5, 4};
  const char* names[] = {"a", "b", "c", "d", "e"};
  std::vector<LightInstance*> lights;
  for (int i = 0; i < 5; ++i) lights.push_back(Add(names[i], LightType::ePointLight, Vector3(0.5f, 0, 0), strengths[i]));
  Evaluate();

  ASSERT_EQ(mInstance->GetSlotCount(), 4);
  EXPECT_EQ(mInstance->mSlots[0].mpLight, lights[0]) << "the strongest light keeps slot 0";
  std::vector<LightInstance*> chosen;
  for (const auto& slot : mInstance->mSlots) {
    chosen.push_back(slot.mpLight);
    const float expected = slot.mpLight == lights[3] ? 0.5f : 1.0f;  // (5 - 4) / (6 - 4)
    EXPECT_FLOAT_EQ(slot.mWeight, expected);
    EXPECT_EQ(slot.mRefresh, 2.0f);
  }
  std::sort(chosen.begin(), chosen.end());
  std::vector<LightInstance*> expected(lights.begin(), lights.begin() + 4);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(chosen, expected);
  EXPECT_EQ(SHList(), std::vector<LightInstance*>{lights[4]});
  EXPECT_EQ(mInstance->mDirectionalLights.GetSize(), 0);
}

TEST_F(LightGroupInstanceTest, FadesDecideWhoIsLitPerPixel) {
  // A strong light far away covers a tiny angle and hardly varies over a
  // small object: fade 0, so it goes to SH and the near lights get the slots.
  LightInstance* far = Add("far", LightType::ePointLight, Vector3(50, 0, 0), 10.0f);
  Put<float>(far, "Light Max Distance", 100.0f);
  LightInstance* near1 = Add("near1", LightType::ePointLight, Vector3(0.5f, 0, 0));
  LightInstance* near2 = Add("near2", LightType::ePointLight, Vector3(0, 0.5f, 0));

  struct Case {
    float radius;
    bool fades;
    bool farDirect;
  };
  const Case cases[] = {
      {0.1f, true, false},   // fade 0: never a slot
      {0.1f, false, true},   // no fades: every candidate at full weight
      {4.0f, true, true},    // a large object keeps every light at full weight
  };
  for (const Case& c : cases) {
    mInstance->ResetLights();
    mInstance->mRadius = c.radius;
    Evaluate(c.fades);
    SCOPED_TRACE(c.radius);
    SCOPED_TRACE(c.fades);
    bool farInSlot = false;
    for (const auto& slot : mInstance->mSlots) {
      if (slot.mpLight == far) {
        farInSlot = true;
        EXPECT_EQ(slot.mWeight, 1.0f);
      }
    }
    EXPECT_EQ(farInSlot, c.farDirect);
    EXPECT_EQ(SHList().size(), c.farDirect ? 0u : 1u);
    EXPECT_EQ(mInstance->GetSlotCount(), c.farDirect ? 3 : 2);
    const bool nearChosen = mInstance->mSlots[0].mpLight == near1 || mInstance->mSlots[1].mpLight == near1 ||
                            mInstance->mSlots[2].mpLight == near1;
    EXPECT_TRUE(nearChosen);
    (void)near2;
  }
}

TEST(LightFadeTest, FarSmallAndNearLargeCases) {
  LightInstance light(nullptr);
  light.mLightType = LightType{LightType::ePointLight};
  light.mbXformStale = false;
  light.mMinDistance = 1.0f;
  light.mMaxDistance = 100.0f;
  struct Case {
    Vector3 position;
    float radius;
    float fade;
  };
  const Case cases[] = {
      {Vector3(50, 0, 0), 4.0f, 1.0f},    // radius above 3: always 1
      {Vector3(50, 0, 0), 0.1f, 0.0f},    // far and small
      {Vector3(0, 0, 0), 0.1f, 1.0f},     // at the centre: the whole sky
      {Vector3(0, 0.5f, 0), 0.1f, 0.130993f},  // inside the minimum distance: the angle alone
  };
  for (const Case& c : cases) {
    light.mCachedXform.mTrans = c.position;
    EXPECT_NEAR(LightGroupInstance::ComputeLightFade(light, c.radius, Vector3()), c.fade, 1e-5f) << c.position.x;
  }
  // Falloff that changes fast across the object keeps it direct.
  light.mMaxDistance = 1.2f;
  light.mCachedXform.mTrans = Vector3(1.0f, 0, 0);
  EXPECT_EQ(LightGroupInstance::ComputeLightFade(light, 0.1f, Vector3()), 1.0f);
}

TEST_F(LightGroupInstanceTest, AChoiceKeepsItsOrderAndPerLightStateAcrossEvaluations) {
  const char* names[] = {"lamp", "candle", "torch", "window"};
  std::vector<LightInstance*> lights;
  for (int i = 0; i < 4; ++i) lights.push_back(Add(names[i], LightType::ePointLight, Vector3(0.5f, 0, 0), 10.0f - i));
  Evaluate();
  ASSERT_EQ(mInstance->GetSlotCount(), 4);
  EXPECT_EQ(mInstance->mSlots[0].mpLight, lights[0]);
  for (int s = 2; s < 4; ++s)
    EXPECT_LT(mInstance->mSlots[s - 1].mpLight->GetAgentName(), mInstance->mSlots[s].mpLight->GetAgentName())
        << "slots 1 to 3 go by name";

  std::vector<LightInstance*> order;
  for (auto& slot : mInstance->mSlots) order.push_back(slot.mpLight);
  mInstance->mSlots[2].mRefresh = 7.0f;
  LightInstance* marked = mInstance->mSlots[2].mpLight;

  // The strengths of the last three swap: same set, same order, same state.
  Put<float>(lights[1], "Light Intensity Specular", 2.0f * 5.0f - 3.0f);
  Put<float>(lights[3], "Light Intensity Specular", 2.0f * 9.0f - 3.0f);
  Evaluate();
  for (int s = 0; s < 4; ++s) EXPECT_EQ(mInstance->mSlots[s].mpLight, order[s]) << s;
  for (auto& slot : mInstance->mSlots)
    if (slot.mpLight == marked) {
      EXPECT_EQ(slot.mRefresh, 7.0f);
    }
}

TEST_F(LightGroupInstanceTest, AllDirectOrdersByPriorityAndNeverFades) {
  // The far light would fade to nothing; all-direct keeps it at full weight.
  LightInstance* far = Add("far", LightType::ePointLight, Vector3(50, 0, 0), 10.0f);
  Put<float>(far, "Light Max Distance", 100.0f);
  LightInstance* low = Add("low", LightType::ePointLight, Vector3(0.5f, 0, 0), 3.0f);
  LightInstance* high = Add("high", LightType::ePointLight, Vector3(0.5f, 0, 0), 2.0f);
  Put<float>(far, "Light Toon Priority", 2.0f);
  Put<float>(low, "Light Toon Priority", 1.0f);
  Put<float>(high, "Light Toon Priority", 5.0f);
  mInstance->mRadius = 0.1f;
  mInstance->mFlags[LightGroupInstance::eFlag_AllDirect] = true;
  Evaluate(true);
  ASSERT_EQ(mInstance->GetSlotCount(), 3);
  EXPECT_EQ(mInstance->mSlots[0].mpLight, high);
  EXPECT_EQ(mInstance->mSlots[1].mpLight, far);
  EXPECT_EQ(mInstance->mSlots[2].mpLight, low);
  for (const auto& slot : mInstance->mSlots) EXPECT_EQ(slot.mWeight, slot.mpLight ? 1.0f : 0.0f);
}

TEST_F(LightGroupInstanceTest, ListsTakeTheLightsTheSlotsDoNot) {
  LightInstance* point = Add("point", LightType::ePointLight, Vector3(0.5f, 0, 0));
  LightInstance* simple = Add("simple", LightType::ePointLightSimple, Vector3(0.5f, 0, 0));
  LightInstance* sun = Add("sun", LightType::eDirectional, Vector3());
  LightInstance* ambient = Add("ambient", LightType::eLocalAmbientLight, Vector3(3, 0, 0));
  LightInstance* specular = Add("shine", LightType::eLightmapSpecular, Vector3(3, 0, 0));
  Evaluate();
  EXPECT_EQ(mInstance->GetSlotCount(), 1);
  EXPECT_EQ(mInstance->mSlots[0].mpLight, point);
  EXPECT_EQ(SHList(), std::vector<LightInstance*>{simple});
  ASSERT_EQ(mInstance->mDirectionalLights.GetSize(), 1);
  EXPECT_EQ(mInstance->mDirectionalLights[0].mpLight, sun);
  EXPECT_EQ(mInstance->mpNearestAmbient, ambient);
  EXPECT_EQ(mInstance->mpNearestLightmapSpecular, specular);

  // An empty group, and no group at all: four empty slots, empty lists.
  for (LightGroup* group : {mScene.GetLightGroup(Symbol("empty"), true), static_cast<LightGroup*>(nullptr)}) {
    mInstance->Evaluate(group, Transform(), 1.0f, true);
    EXPECT_EQ(mInstance->GetSlotCount(), 0);
    EXPECT_EQ(mInstance->mSHLights.GetSize(), 0);
    EXPECT_EQ(mInstance->mDirectionalLights.GetSize(), 0);
    EXPECT_EQ(mInstance->mpNearestAmbient, nullptr);
  }
}

TEST_F(LightGroupInstanceTest, ChangeNotesRefreshTheLightsRecordAndForgetLightsThatLeave) {
  LightInstance* a = Add("a", LightType::ePointLight, Vector3(0.5f, 0, 0), 6.0f);
  LightInstance* b = Add("b", LightType::ePointLightSimple, Vector3(0.5f, 0, 0));
  Evaluate();
  mInstance->mbNeedsUpdate = false;
  mInstance->mSlots[0].mbBaked = true;

  Put<float>(a, "Light Intensity", 0.5f);  // a change of the slot's light
  EXPECT_TRUE(mInstance->mbNeedsUpdate);
  EXPECT_EQ(mInstance->mSlots[0].mRefresh, 5.0f);
  EXPECT_FALSE(mInstance->mSlots[0].mbBaked) << "a stale bake is dropped";
  EXPECT_TRUE(mInstance->mbChanged);
  EXPECT_EQ(mInstance->mSHLights[0].mRefresh, 2.0f) << "other lights are not touched";

  // The simple light leaves the group: no record may keep pointing at it.
  Set<Symbol> none;
  Put<Set<Symbol>>(b, "Light Groups", none);
  EXPECT_EQ(mInstance->mSHLights.GetSize(), 0);
  Ptr<Agent> agent = a->GetAgent();
  Agent::Destroy(agent);
  EXPECT_EQ(mInstance->GetSlotCount(), 0);

  // A light dropping out of the choice while its bake is pending marks the
  // instance changed.
  LightInstance* c = Add("c", LightType::ePointLight, Vector3(0.5f, 0, 0));
  Evaluate();
  mInstance->mSlots[0].mbBaked = true;
  mInstance->mbChanged = false;
  Put<bool>(c, "Light Turned On", false);
  mInstance->mSlots[0].mbBaked = true;  // the note above cleared it; mark it again
  mInstance->mbChanged = false;
  Evaluate();
  EXPECT_TRUE(mInstance->mbChanged);
  EXPECT_EQ(mInstance->GetSlotCount(), 0);
}

}  // namespace
