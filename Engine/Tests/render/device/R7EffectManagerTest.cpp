// Effect choice: the type table, feature and variance reduction, binary
// names, the table hash and quality control.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "handles/FrameCounters.h"
#include "handles/Handle.h"
#include "handles/HandleObjectInfo.h"
#include "handles/HandleTable.h"
#include "handles/ObjectCacheManager.h"
#include "render/device/R7EffectBinary.h"
#include "render/device/R7EffectManager.h"
#include "resources/ResourceLogicalLocation.h"

namespace {

// Exercises the effect choice end to end through static calls: looking up a type's row, reducing
// the requested feature and variance bits to what the type allows, building the binary's name from
// the result, and pointing a handle at that name. Current quality, last quality setting, the
// high-quality capability and the table hash are static state shared by the tests. The fixture
// therefore resets that state before and after each test, so none depends on the order they run
// in.
class R7EffectManagerTest : public testing::Test {
 protected:
  void SetUp() override { R7EffectManager::ResetState(); }
  void TearDown() override { R7EffectManager::ResetState(); }
};

TEST_F(R7EffectManagerTest, TypeTableRows) {
  const struct {
    int32_t type;
    const char* name;
    const char* source;
    const char* define;
    uint32_t features, variance;
    // The largest quality number the type has. 0 means high quality only, so SceneGBuffer has no
    // _QLo binary; 1 means both.
    int32_t highest;
  } rows[] = {
      {0, "Mesh", "NormalMap3Lights.fx", nullptr, 0x7FFFFF, 0x1FF, 1},
      {2, "Particle", "Particle.fx", nullptr, 0xF10000, 0x2141, 1},
      {11, "SceneGBuffer", "SceneGBuffer.fx", nullptr, 0xA00203, 0x400, 0},
      {26, "FX_PostColor", "ScreenSpaceFX\\FullScreenPostColor.fx", nullptr, 0x3FF00000, 0x2000, 1},
      {35, "FX_LinearDownSampleDepth", "ScreenSpaceFX\\FullScreenDownSampleDepth.fx", "LINEAR_DEPTH", 0, 0, 1},
      {57, "BakeTangentNormals_Tool", "BakeTangentNormals_Tool.fx", nullptr, 0, 0, 0},
  };
  for (const auto& r : rows) {
    const R7EffectTypeInfo* info = R7EffectTypes::GetTypeInfo(r.type);
    // Stops the test here on a missing row, since the lines below read through the pointer.
    ASSERT_NE(info, nullptr) << r.type;
    EXPECT_STREQ(info->mpName, r.name);
    EXPECT_STREQ(info->mpSourceFile, r.source);
    if (r.define) {
      EXPECT_STREQ(info->mpDefine, r.define);
    } else {
      EXPECT_EQ(info->mpDefine, nullptr);
    }
    EXPECT_EQ(info->mFeatureMask, r.features) << r.name;
    EXPECT_EQ(info->mVarianceMask, r.variance) << r.name;
    EXPECT_EQ(info->mHighestQuality, r.highest) << r.name;
  }
  // The backslash is one character of the text.
  EXPECT_EQ(std::string(R7EffectTypes::GetTypeInfo(26)->mpSourceFile).find('\\'), 13u);
  // Type numbers run from 0 to 57; the neighbours on both sides give null instead of reading
  // outside the table.
  EXPECT_EQ(R7EffectTypes::GetTypeInfo(-1), nullptr);
  EXPECT_EQ(R7EffectTypes::GetTypeInfo(58), nullptr);
}

// A feature bit has no meaning without its type: 0x100000 is _AO for type 0, _VIGN for type 44 and
// nothing for type 3. Variance bits are looked up without a type.
TEST_F(R7EffectManagerTest, SuffixTables) {
  const struct {
    int32_t type;
    uint32_t bit;
    const char* suffix;
  } features[] = {
      {0, 0x1, "_SKN"},         {3, 0x400, "_VCOL"},     {9, 0x80000, "_GLOSS"},    {0, 0x100000, "_AO"},
      {12, 0x800000, "_GLOW"},  {2, 0x200000, "_SMOOTH"}, {26, 0x20000000, "_DOF3"}, {44, 0x100000, "_VIGN"},
      {45, 0x400000, "_DOF"},   {46, 0x200000, "_AA1"},   {3, 0x100000, nullptr},    {46, 0x400000, nullptr},
  };
  for (const auto& c : features) {
    const char* got = R7EffectTypes::GetFeatureSuffix(c.type, c.bit);
    if (c.suffix) {
      EXPECT_STREQ(got, c.suffix) << c.type << " " << c.bit;
    } else {
      EXPECT_EQ(got, nullptr) << c.type << " " << c.bit;
    }
  }
  EXPECT_STREQ(R7EffectTypes::GetVarianceSuffix(0x1), "_DIFF");
  EXPECT_STREQ(R7EffectTypes::GetVarianceSuffix(0x80), "_A");
  EXPECT_STREQ(R7EffectTypes::GetVarianceSuffix(0x2000), "_FETCH");
  EXPECT_EQ(R7EffectTypes::GetVarianceSuffix(0x4000), nullptr);

  Symbol s("x");
  // 0x1081 is 0x1000 | 0x80 | 0x1, and the suffixes follow from the lowest bit up: _DIFF, _A,
  // _CLP.
  R7EffectManager::AppendVarianceSuffixes(s, 0x1081);
  EXPECT_EQ(s, Symbol("x_DIFF_A_CLP"));
}

TEST_F(R7EffectManagerTest, QualityNames) {
  EXPECT_STREQ(R7EffectTypes::GetQualitySuffix(0), "_QHi");
  EXPECT_STREQ(R7EffectTypes::GetQualitySuffix(1), "_QLo");
  EXPECT_EQ(R7EffectTypes::GetQualitySuffix(2), nullptr);
  EXPECT_STREQ(R7EffectManager::GetTechniqueName(0), "DefaultTechnique");
  EXPECT_STREQ(R7EffectManager::GetTechniqueName(1), "DefaultTechnique_Medium2");
  EXPECT_STREQ(R7EffectManager::GetTechniqueName(-1), "Unknown");
  Symbol s("Mesh");
  // A quality without a suffix leaves the name as it was.
  R7EffectManager::AppendQualitySuffix(s, 5);
  EXPECT_EQ(s, Symbol("Mesh"));
}

TEST_F(R7EffectManagerTest, Resolution) {
  const struct {
    int32_t type, quality;
    uint32_t features, variance;
    uint32_t expectFeatures, expectVariance;
  } cases[] = {
      // Skinning, bump, light: vertex colour added, rim dropped without gloss.
      {0, 0, 0x15, 127, 0x415, 0x4F},
      // Bit 1 without bit 0 goes; the mesh always has vertex colour.
      {0, 0, 0x2, 127, 0x400, 0x7F & ~0x30u},
      // 0x4000 resets to skinning | 0x4000, so 0x8000 is gone before its own step.
      {0, 0, 0x4000 | 0x8000 | 0x1 | 0x4, 0, 0x4401, 0x40},
      // Bits the type does not have are dropped.
      {3, 0, 0xFFFFFFFF, 0xFFFFFFFF, 0x403, 0x1080},
      // Post colour: the film bit needs the tone bit; only the first DOF level stays.
      {26, 0, 0x1000000 | 0x400000 | 0x10000000 | 0x20000000, 0, 0x1000000 | 0x400000 | 0x10000000, 0},
      {26, 0, 0x1000000 | 0x10000000, 0, 0x10000000, 0},
      // Unknown type: nothing survives.
      {58, 0, 0xFF, 0xFF, 0, 0},
  };
  for (const auto& c : cases) {
    // The call takes both masks by reference and overwrites them, so each case works on copies.
    // The variance comes back twice, as the return value and in v. In the first case 0x15 gains
    // 0x400 and becomes 0x415, while 127 (0x7F) loses 0x30 and becomes 0x4F. The third case shows
    // that a variance bit can also be added: 0 becomes 0x40.
    uint32_t f = c.features;
    uint32_t v = c.variance;
    EXPECT_EQ(R7EffectManager::ResolveEffectFeatures(c.type, c.quality, f, v), c.expectVariance) << c.type;
    EXPECT_EQ(f, c.expectFeatures) << c.type << " " << std::hex << c.features;
    EXPECT_EQ(v, c.expectVariance) << c.type;
  }
  // Features count as resolved when resolution has nothing left to change: 0x15 still lacks the
  // 0x400 every mesh gets.
  EXPECT_TRUE(R7EffectManager::AreFeaturesResolved(0, 0, 0x415));
  EXPECT_FALSE(R7EffectManager::AreFeaturesResolved(0, 0, 0x15));

  // A variance that resolution changes is not written back.
  uint32_t f = 0x15;
  uint32_t v = 127;
  // The refusal covers both masks: 127 would shrink to 0x4F, so the features stay 0x15 too,
  // although they alone could have become 0x415.
  EXPECT_FALSE(R7EffectManager::ResolveIfVarianceKept(0, 0, f, v));
  EXPECT_EQ(f, 0x15u);
  EXPECT_EQ(v, 127u);
  // 0x4F is what resolution leaves of 127 for these features, so it passes unchanged and the
  // features are now written.
  v = 0x4F;
  EXPECT_TRUE(R7EffectManager::ResolveIfVarianceKept(0, 0, f, v));
  EXPECT_EQ(f, 0x415u);
  EXPECT_EQ(v, 0x4Fu);
}

// Requests go in with raw bits and are reduced before naming, so 0x2 alone on a mesh yields just
// _VCOL. A suffix need not stand for a single bit: 0x1 with 0x2 reads _1SKN, and film with the
// tone bit it needs reads _FILM alone.
TEST_F(R7EffectManagerTest, EffectNames) {
  const struct {
    int32_t type;
    uint32_t features;
    int32_t quality;
    const char* name;  // null: no binary for the request
  } cases[] = {
      {0, 0x15, 0, "Mesh_SKN_BMP_LGT_VCOL_QHi.r7fxb"},
      {0, 0x2, 0, "Mesh_VCOL_QHi.r7fxb"},
      {0, 0x3, 1, "Mesh_1SKN_VCOL_QLo.r7fxb"},
      {3, 0x400, 1, "SceneSimple_VCOL_QLo.r7fxb"},
      {4, 0, 0, "SceneSimple_Texture_QHi.r7fxb"},
      {39, 0xFFFFFFFF, 1, "FX_Copy_QLo.r7fxb"},
      {26, 0x1000000 | 0x400000, 0, "FX_PostColor_FILM_QHi.r7fxb"},
      {26, 0x1000000, 0, "FX_PostColor_QHi.r7fxb"},
      {26, 0x400000 | 0x2000000 | 0x100000 | 0x8000000, 0, "FX_PostColor_TONE_TDOF_LVL_DOF1_QHi.r7fxb"},
      {2, 0x100000 | 0x800000, 0, "Particle_FACE_VTEX_QHi.r7fxb"},
      {11, 0, 0, "SceneGBuffer_QHi.r7fxb"},
      {11, 0, 1, nullptr},
      {58, 0, 0, nullptr},
  };
  for (const auto& c : cases) {
    Symbol name;
    EXPECT_EQ(R7EffectManager::GetEffectName(name, c.type, c.features, c.quality), c.name != nullptr) << c.type;
    // A refused request leaves the name empty.
    EXPECT_EQ(name, c.name ? Symbol(c.name) : Symbol()) << (c.name ? c.name : "(none)");
    if (!c.name) continue;
    // The text form the tools write files under, letter for letter.
    uint32_t features = c.features, variance = 127;
    // Here the reduction is done by hand first, because the file name is built from resolved
    // features. Both routes must end in the same name.
    R7EffectManager::ResolveEffectFeatures(c.type, c.quality, features, variance);
    String text;
    R7EffectManager::BuildEffectFileName(text, c.type, features, c.quality);
    EXPECT_STREQ(text.c_str(), c.name);
  }
  Symbol mesh;
  R7EffectManager::GetEffectName(mesh, 0, 0x15, 0);
  // Pins the hash of one known name, so a change in the spelling or in the hashing shows up here.
  EXPECT_EQ(mesh.GetCRC(), 7210765347240364057ull);
}

TEST_F(R7EffectManagerTest, TableHash) {
  // A change to the table that alters this value also parts it from the hash that built binaries
  // carry in mStateCrc.
  EXPECT_EQ(R7EffectManager::ComputeEffectTableHash(), 0xC816083Au);
  R7EffectManager::SetEffectTableHash(0xC816083Au);
  EXPECT_EQ(R7EffectManager::GetEffectTableHash(), 0xC816083Au);
}

TEST_F(R7EffectManagerTest, QualityControl) {
  EXPECT_EQ(R7EffectManager::GetLastQualitySetting(), 9);
  // Without the capability high quality is refused.
  EXPECT_FALSE(R7EffectManager::IsQualitySupported(0));
  // Only quality 0 depends on the capability; even 7, which has no suffix, counts as supported.
  EXPECT_TRUE(R7EffectManager::IsQualitySupported(1));
  EXPECT_TRUE(R7EffectManager::IsQualitySupported(7));
  // High quality is refused, so the call falls back to low and returns the quality now in force.
  EXPECT_EQ(R7EffectManager::SetQuality(0), 1);
  EXPECT_EQ(R7EffectManager::SetQuality(5), 1);   // above 1: kept
  EXPECT_EQ(R7EffectManager::SetQuality(-2), -2);  // negatives are stored

  R7EffectManager::SetHighQualityCapability(true);
  EXPECT_TRUE(R7EffectManager::IsQualitySupported(0));
  EXPECT_EQ(R7EffectManager::SetQuality(0), 0);

  // Setting 9 again is the initial setting: nothing changes.
  R7EffectManager::SetQuality(1);
  // SetQuality does not touch the last setting, which is still 9, so this call is a repeat and the
  // quality stays 1.
  R7EffectManager::SetQualityFromSetting(9);
  EXPECT_EQ(R7EffectManager::GetCurrentQuality(), 1);
  R7EffectManager::SetQualityFromSetting(8);
  EXPECT_EQ(R7EffectManager::GetCurrentQuality(), 0);
  R7EffectManager::SetQualityFromSetting(5);
  EXPECT_EQ(R7EffectManager::GetCurrentQuality(), 1);
  EXPECT_EQ(R7EffectManager::GetLastQualitySetting(), 5);
  R7EffectManager::SetHighQualityCapability(false);
  // Now 9 differs from the last setting, 5, so it is not skipped, but without the capability the
  // result is still low.
  R7EffectManager::SetQualityFromSetting(9);
  EXPECT_EQ(R7EffectManager::GetCurrentQuality(), 1);
}

// Handles are made by name; loading waits until the handle is used.
TEST_F(R7EffectManagerTest, HandlesPointAtTheBinaryOfTheRequest) {
  ResourceLogicalLocation::CreateMaster();
  HandleTable::CreateHandleTable();
  ObjectCacheManager::Create();
  {
    // The inner block ends the handle's life before the handle table is destroyed.
    Handle<R7EffectBinary> handle;
    R7EffectManager::GetEffect(handle, eEffect_Mesh, 0x15, 0);
    EXPECT_EQ(handle.GetObjectName(), Symbol("Mesh_SKN_BMP_LGT_VCOL_QHi.r7fxb"));
    EXPECT_EQ(handle.GetTypeDescription(), GetTypeDescription<R7EffectBinary>());
    EXPECT_FALSE(handle.IsLoadedFlag());

    // Moves to a new frame so that the stamp checked below must come from the touch, not from
    // making the handle.
    FrameCounters::AdvanceEngineFrame();
    R7EffectManager::TouchEffectHandle(handle);
    EXPECT_EQ(handle.GetHandleObjectInfo()->mLastUsedFrame, FrameCounters::GetEngineFrameNumber());

    // At the current quality (low without the high-quality capability).
    R7EffectManager::SetQuality(0);
    R7EffectManager::GetEffectAtCurrentQuality(handle, eEffect_SceneSimple, 0x400);
    EXPECT_EQ(handle.GetObjectName(), Symbol("SceneSimple_VCOL_QLo.r7fxb"));

    // Above the type's highest quality: no binary at all.
    R7EffectManager::GetEffect(handle, eEffect_SceneGBuffer, 0, 1);
    // The handle pointed at SceneSimple until now; a refused request clears it instead of leaving
    // the old binary in place.
    EXPECT_TRUE(handle.IsNull());
    R7EffectManager::TouchEffectHandle(handle);  // nothing to stamp
  }
  // Taken down in the reverse of the order they were created in.
  ObjectCacheManager::Get()->Shutdown();
  HandleTable::DestroyHandleTable();
  ResourceLogicalLocation::ShutdownAll();
}

}  // namespace
