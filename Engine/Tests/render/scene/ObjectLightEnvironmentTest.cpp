// The object light environment: the "BufferLights" block one lit object
// draws with, built from its light-group instance, and the feature bits
// that pick its shader variant.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <vector>

#include "render/scene/LightGroupInstance.h"
#include "render/scene/LightingMath.h"
#include "render/scene/ObjectLightEnvironment.h"
#include "scene/LightInstance.h"

namespace {

using namespace ObjectLights;

constexpr float kC0 = 0.23529409f;  // SH constant of coefficient 0

class ObjectLightEnvironmentTest : public ::testing::Test {
 protected:
  // A white point light without an agent, at position, lighting diffuse,
  // specular and nothing else.
  LightInstance* Light(const Vector3& position) {
    LightInstance& light = mLights.emplace_back(nullptr);
    light.mLightType = LightType{LightType::ePointLight};
    light.mbXformStale = false;
    light.mCachedXform.mTrans = position;
    light.mMixedColor = Color(1, 1, 1, 0);
    light.mMinDistance = 1.0f;
    light.mMaxDistance = 5.0f;
    return &light;
  }
  void Slot(int s, LightInstance* light, float weight = 1.0f) {
    mInstance.mSlots[s].mpLight = light;
    mInstance.mSlots[s].mWeight = weight;
  }
  uint32_t Build() {
    block.assign(kBlockFloats, -1.0f);
    return BuildObjectLightEnvironment(block.data(), mInstance, mParams);
  }
  // Component of slot s in the per-light vector at offset.
  float PerLight(int32_t offset, int s) const { return block[offset + 3 - s]; }

  std::deque<LightInstance> mLights;
  LightGroupInstance mInstance;
  ObjectLightParams mParams;
  std::vector<float> block;
};

TEST_F(ObjectLightEnvironmentTest, AmbientOnlyLeavesEverythingElseZero) {
  mParams.mAmbient = Color(0.1f, 0.2f, 0.3f, 1.0f);
  EXPECT_EQ(Build(), 0u);
  const float sh0[4] = {0.1f, 0.2f, 0.3f, 1.0f};
  for (int32_t i = 0; i < kBlockFloats; ++i) {
    float expected = 0.0f;
    if (i >= 20 && i < 24) expected = sh0[i - 20];
    if (i == 143) expected = 1.0f;  // mip count of no reflection map
    EXPECT_FLOAT_EQ(block[i], expected) << i;
  }
  std::vector<float> cleared(kBlockFloats, -1.0f);
  ClearObjectLightEnvironment(cleared.data(), Color(1, 1, 1, 0));
  EXPECT_EQ(cleared[20], 1.0f);
  EXPECT_EQ(cleared[23], 0.0f);
  EXPECT_EQ(cleared[143], 0.0f);
}

TEST_F(ObjectLightEnvironmentTest, SlotsLandInReversedComponentsWithTheirFalloff) {
  struct Case {
    float min, max;
    float minDistance, invDelta;
  };
  const Case cases[4] = {
      {1.0f, 5.0f, 1.25f, -0.25f},
      {2.0f, 2.005f, 256.0f, -256.0f / 2.005f},
      {0.0f, 0.0f, 0.0f, 0.0f},  // no range at all
      {3.0f, 1.0f, 256.0f, -256.0f},  // maximum below minimum
  };
  for (int s = 0; s < 4; ++s) {
    LightInstance* light = Light(Vector3(float(s + 1), 10.0f * s, -1.0f));
    light->mMinDistance = cases[s].min;
    light->mMaxDistance = cases[s].max;
    light->mWrapAround = 0.5f * s;
    light->mToonOpacity = 0.1f * s;
    Slot(s, light);
  }
  Build();
  for (int s = 0; s < 4; ++s) {
    SCOPED_TRACE(s);
    EXPECT_FLOAT_EQ(PerLight(kMinDistance, s), cases[s].minDistance);
    EXPECT_FLOAT_EQ(PerLight(kInvDeltaDistance, s), cases[s].invDelta);
    EXPECT_FLOAT_EQ(PerLight(kPositionX, s), float(s + 1));
    EXPECT_FLOAT_EQ(PerLight(kPositionY, s), 10.0f * s);
    EXPECT_FLOAT_EQ(PerLight(kWrapAroundA, s), 1.0f / (0.5f * s + 1.0f));
    EXPECT_FLOAT_EQ(PerLight(kWrapAroundB, s), 0.5f * s / (0.5f * s + 1.0f));
    EXPECT_FLOAT_EQ(PerLight(kToonOpacity, s), 0.1f * s);
    EXPECT_FLOAT_EQ(PerLight(kColorR, s), 1.0f);
  }
  EXPECT_FLOAT_EQ(block[kLight0Color], 1.0f);
  EXPECT_FLOAT_EQ(block[kLight0SpecularColor], 1.0f);

  // A wrap of -1 (set past the light's own clamp) still gives finite terms;
  // one below -1 keeps the sign of 1 / (wrap + 1).
  const struct {
    float wrap, a, b;
  } wraps[] = {{-1.0f, 1e6f, -1e6f}, {-2.0f, -1.0f, 2.0f}, {-3.0f, -0.5f, 1.5f}};
  for (const auto& w : wraps) {
    mInstance.mSlots[3].mpLight->mWrapAround = w.wrap;
    Build();
    EXPECT_FLOAT_EQ(PerLight(kWrapAroundA, 3), w.a) << w.wrap;
    EXPECT_FLOAT_EQ(PerLight(kWrapAroundB, 3), w.b) << w.wrap;
  }
}

TEST_F(ObjectLightEnvironmentTest, FeatureBitsAndTheLightMappedVariant) {
  LightInstance* light = Light(Vector3(2, 0, 0));
  light->mRimIntensity = 0.5f;
  light->mMixedColor = Color(1, 1, 1, 0.25f);
  Slot(0, light);
  EXPECT_EQ(Build(), eFeature_Diffuse | eFeature_Specular | eFeature_Rim);

  // Light-mapped surfaces take only dynamic lights' diffuse light; specular
  // and rim stay.
  mParams.mbOnlyDynamicOnLightmap = true;
  EXPECT_EQ(Build(), eFeature_Specular | eFeature_Rim);
  EXPECT_EQ(PerLight(kColorR, 0), 0.0f);
  EXPECT_EQ(PerLight(kColorCorrection, 0), 0.0f);
  EXPECT_FLOAT_EQ(PerLight(kSpecularColorR, 0), 1.0f);
  EXPECT_FLOAT_EQ(PerLight(kRimColorR, 0), 0.5f);
  light->mbDynamicOnLightMap = true;
  EXPECT_EQ(Build() & eFeature_Diffuse, eFeature_Diffuse);
  EXPECT_FLOAT_EQ(PerLight(kColorCorrection, 0), 0.25f);

  // A light baked into the vertex stream is left out altogether.
  mInstance.mSlots[0].mbBaked = true;
  EXPECT_EQ(Build(), 0u);
  EXPECT_EQ(PerLight(kColorR, 0), 0.0f);
  EXPECT_EQ(block[kPrimaryRimColor], 0.0f);

  // A lightmap specular light.
  mInstance.mSlots[0].mbBaked = false;
  LightInstance* shine = Light(Vector3(1, 2, 3));
  shine->mSpecularIntensity = 2.0f;
  shine->mIntensity = 3.0f;
  mInstance.mpNearestLightmapSpecular = shine;
  EXPECT_NE(Build() & eFeature_LightmapSpecular, 0u);
  EXPECT_EQ(block[kLightmapSpecularPosition + 2], 3.0f);
  EXPECT_EQ(block[kLightmapSpecularIntensity], 6.0f);
}

TEST_F(ObjectLightEnvironmentTest, TheKeyLightIsThePrimaryRimLight) {
  LightInstance* plain = Light(Vector3(0, 3, 0));
  plain->mRimIntensity = 2.0f;
  LightInstance* key = Light(Vector3(4, 0, 0));
  key->mRimIntensity = 0.5f;
  key->mbKeyLight = true;
  key->mRimWrapAround = 0.5f;
  key->mRimOcclusion = 3.0f;
  Slot(0, plain);
  Slot(1, key);
  Build();
  EXPECT_FLOAT_EQ(block[kPrimaryRimDirection + 0], 1.0f);  // score 1000.5 beats 2
  EXPECT_FLOAT_EQ(block[kPrimaryRimColor], 0.5f);
  EXPECT_FLOAT_EQ(block[kPrimaryRimWrapAround], 1.5f);
  EXPECT_FLOAT_EQ(block[kPrimaryRimOcclusion], 2.0f);  // clamped

  // Equal scores: the lower slot stays primary.
  key->mbKeyLight = false;
  key->mRimIntensity = 2.0f;
  Build();
  EXPECT_FLOAT_EQ(block[kPrimaryRimDirection + 1], 1.0f);

  // A rim light at the object's centre points the way the light faces.
  plain->mCachedXform.mTrans = Vector3();
  Build();
  EXPECT_FLOAT_EQ(block[kPrimaryRimDirection + 2], 1.0f);
}

TEST_F(ObjectLightEnvironmentTest, VertexLightsAreLeftOutEverywhere) {
  // Slot 0: a key rim light at weight 0.25, baked into the vertex stream;
  // per pixel it would win the rim choice and send its rest to SH.
  LightInstance* baked = Light(Vector3(4, 0, 0));
  baked->mRimIntensity = 0.5f;
  baked->mbKeyLight = true;
  LightInstance* plain = Light(Vector3(0, 3, 0));
  plain->mRimIntensity = 2.0f;
  Slot(0, baked, 0.25f);
  mInstance.mSlots[0].mbBaked = true;
  Slot(1, plain);
  uint32_t flags = Build();
  for (int32_t offset : {kMinDistance, kInvDeltaDistance, kPositionX, kPositionY, kPositionZ, kWrapAroundA,
                         kWrapAroundB, kToonOpacity, kAmbientOcclusion, kColorCorrection, kColorR, kColorG, kColorB,
                         kSpecularColorR, kSpecularColorG, kSpecularColorB, kRimColorR, kRimColorG, kRimColorB,
                         kRimWrapAround, kRimOcclusion})
    EXPECT_EQ(PerLight(offset, 0), 0.0f) << offset;
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(block[kLight0Color + i], 0.0f) << i;
    EXPECT_EQ(block[kLight0SpecularColor + i], 0.0f) << i;
  }
  EXPECT_FLOAT_EQ(block[kPrimaryRimDirection + 1], 1.0f) << "the per-pixel rim light is primary";
  EXPECT_FLOAT_EQ(block[kPrimaryRimColor], 2.0f);
  EXPECT_FLOAT_EQ(PerLight(kRimColorR, 1), 2.0f);
  EXPECT_EQ(flags & eFeature_SH, 0u);
  for (int32_t i = kSHParam0; i < kSHParam0 + 36; ++i) EXPECT_EQ(block[i], 0.0f) << i;

  // Extra and directional lights marked as vertex lights add nothing to SH.
  LightInstance* sun = Light(Vector3(0, 0, 1000));
  sun->mLightType = LightType{LightType::eDirectional};
  mInstance.mSHLights.Add({Light(Vector3(0, 0, 2)), 2.0f, true});
  mInstance.mDirectionalLights.Add({sun, 2.0f, true});
  flags = Build();
  EXPECT_EQ(flags & eFeature_SH, 0u);
  for (int32_t i = kSHParam0; i < kSHParam0 + 36; ++i) EXPECT_EQ(block[i], 0.0f) << i;
}

TEST_F(ObjectLightEnvironmentTest, WhatGoesToSphericalHarmonics) {
  const Color colour(0.5f, 1.0f, 2.0f, 0.0f);
  struct Case {
    const char* name;
    float weight;
    Vector3 position;
    float sh0;  // red of SH coefficient 0
    bool shFlag;
  };
  const Case cases[] = {
      {"weight 1 adds nothing", 1.0f, Vector3(0, 2, 0), 0.0f, false},
      {"weight 0.25 adds 0.75 of it", 0.25f, Vector3(0, 2, 0), 0.75f * 0.25f * 0.5f * kC0, true},
      {"out of range adds nothing", 0.25f, Vector3(0, 9, 0), 0.0f, false},
      {"at the centre adds nothing", 0.25f, Vector3(), 0.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mLights.clear();
    LightInstance* light = Light(c.position);
    light->mMixedColor = colour;
    light->mSpecularIntensity = 0.0f;
    Slot(0, light, c.weight);
    const uint32_t flags = Build();
    EXPECT_FLOAT_EQ(block[kSHParam0], c.sh0);
    EXPECT_EQ((flags & eFeature_SH) != 0, c.shFlag);
    for (int32_t i = kSHParam0; i < kSHParam0 + 36; ++i) EXPECT_TRUE(std::isfinite(block[i])) << i;
  }
  Slot(0, nullptr);

  // Extra lights: point lights along their direction with their overlap,
  // other kinds into the constant term without the SH bit.
  LightInstance* point = Light(Vector3(0, 0, 2));
  point->mMixedColor = colour;
  LightInstance* local = Light(Vector3(0, 0, 2));
  local->mMixedColor = colour;
  local->mLightType = LightType{LightType::eLocalAmbientLight};
  local->mDiffuseIntensity = 2.0f;
  mInstance.mSHLights.Add({local, 2.0f, false});
  uint32_t flags = Build();
  // Overlap at distance 2, range 4, radius 0: near = far = 0.75.
  EXPECT_FLOAT_EQ(block[kSHParam0], 0.5f * 0.5625f * 2.0f);
  EXPECT_EQ(flags & eFeature_SH, 0u);
  mInstance.mSHLights.ClearElements();
  mInstance.mSHLights.Add({point, 2.0f, false});
  flags = Build();
  EXPECT_NE(flags & eFeature_SH, 0u);
  EXPECT_FLOAT_EQ(block[kSHParam0], 0.5f * 0.5625f * kC0);
  EXPECT_FLOAT_EQ(block[kSHParam123 + 4 * 1 + 0], 0.5f * 0.5625f * 0.70588231f * 0.6666667f) << "z coefficient";

  // Directional lights: no distance term; the ambient light adds its colour.
  mInstance.mSHLights.ClearElements();
  LightInstance* sun = Light(Vector3(0, 0, 1000));
  sun->mLightType = LightType{LightType::eDirectional};
  mInstance.mDirectionalLights.Add({sun, 2.0f, false});
  LightInstance* ambient = Light(Vector3());
  ambient->mMixedColor = Color(0.25f, 0, 0, 0);
  mInstance.mpNearestAmbient = ambient;
  flags = Build();
  EXPECT_NE(flags & eFeature_SH, 0u);
  EXPECT_FLOAT_EQ(block[kSHParam0], kC0 + 0.25f);
}

TEST_F(ObjectLightEnvironmentTest, ProbeAndReflection) {
  float probe[9][4] = {};
  probe[0][0] = 1.0f;  // red only: luminance 0.3
  probe[0][3] = 0.5f;
  probe[3][1] = 1.0f;  // green only: luminance 0.59
  mParams.mpProbe = probe;
  mParams.mProbeIntensity = 2.0f;
  mParams.mProbeSaturation = 0.0f;  // grey
  mParams.mProbeTint = Color(1, 1, 0.5f, 0);
  EXPECT_EQ(Build(), eFeature_SH);
  EXPECT_FLOAT_EQ(block[kSHParam0 + 0], 0.6f);
  EXPECT_FLOAT_EQ(block[kSHParam0 + 2], 0.3f);
  EXPECT_FLOAT_EQ(block[kSHParam0 + 3], 0.5f) << "alpha unchanged";
  EXPECT_FLOAT_EQ(block[kReflectionSHParams + 0], 0.6f);
  EXPECT_FLOAT_EQ(block[kReflectionSHParams + 3], 1.18f);

  struct Case {
    int32_t size;
    float mips;
  };
  for (const Case& c : {Case{256, 8}, Case{300, 9}, Case{1, 1}, Case{2, 1}, Case{3, 2}}) {
    mParams.mReflectionMapSize = c.size;
    Build();
    EXPECT_EQ(block[kReflectionMipCount], c.mips) << c.size;
  }
  mParams.mReflectionTint = Color(4, -1, 1, 0);
  mParams.mReflectionIntensity = 1.0f;
  mParams.mReflectionScale = 6.0f;
  Build();
  EXPECT_FLOAT_EQ(block[kReflectionColor + 0], 12.0f);
  EXPECT_FLOAT_EQ(block[kReflectionColor + 1], 0.0f);
}

}  // namespace
