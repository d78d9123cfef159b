// The effect parameter catalogue (ids, sizes, layouts, defaults, name
// lookups), parameter tables (layout, binding, the memory handed out for
// writing, frame stamps) and parameter buffers filled through the frame's
// update list.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/LinearHeap.h"
#include "core/MainHeap.h"
#include "platform/base/JobMemory.h"
#include "render/device/EffectParameterCatalogue.h"
#include "render/device/EffectParameterTable.h"
#include "render/device/R7EffectParameterBuffer.h"
#include "render/device/R7Texture.h"
#include "render/device/RenderFrameUpdateList.h"
#include "RenderTestSupport.h"

namespace {

using rendertest::RenderFixture;

// Checks three layers that build on each other: the catalogue, which gives each effect parameter
// id its size, type and default; tables, which reserve slots for a set of ids and bind buffers,
// memory blocks, textures or render targets to them; and parameter buffers, which hold the floats.
// Tables and buffers take their layout from the catalogue, so it has to be built before either is
// used. A write goes from FindBuffer into staging memory, waits in the frame's update list and
// lands in the buffer when that list is executed. Sets of ids travel between the layers as bit
// masks.
EffectParameterMask MaskOf(std::initializer_list<int32_t> ids) {
  EffectParameterMask mask;
  for (int32_t id : ids) mask.Set(id);
  return mask;
}

// The catalogue is global and built again before each test here, so building it must be
// repeatable. No render device is started.
class EffectParameterCatalogueTest : public testing::Test {
 protected:
  void SetUp() override { BuildEffectParameterCatalogue(); }
};

// --- Catalogue ------------------------------------------------------------------------------------

TEST_F(EffectParameterCatalogueTest, BufferIdsHaveTheirNamesAndSizes) {
  struct Row {
    int32_t mId;
    const char* mpName;
    int32_t mSize;
  };
  // Sizes count floats, not bytes: 108 for BufferCamera is 432 bytes. Offsets and defaults
  // elsewhere use the same unit.
  const Row rows[] = {
      {0, "BufferCamera", 108},   {1, "BufferScene", 16},          {2, "BufferObject", 32},
      {3, "BufferLights", 148},   {4, "BufferTexture", 24},        {5, "BufferMaterial", 36},
      {6, "BufferSkinning", 768}, {7, "BufferSkinning_Low", 336}, {8, "BufferOutline", 12},
      {9, "BufferShadow", 52},    {10, "BufferParticle", 4},       {11, "BufferSimple", 12},
      {12, "BufferPost", 72},     {13, "BufferBrush", 20},
  };
  for (const Row& row : rows) {
    const EffectParameterIdInfo& info = GetEffectParameterIdInfo(row.mId);
    EXPECT_STREQ(info.mpName, row.mpName) << row.mId;
    EXPECT_EQ(info.mType, 0) << row.mId;
    // Buffers carry -1 here, which keeps them apart from samplers, where the value is 0 or 1.
    EXPECT_EQ(info.mAnisotropic, -1) << row.mId;
    EXPECT_EQ(info.mSize, row.mSize) << row.mId;
    EXPECT_NE(info.mpDefault, nullptr) << row.mId;
  }
}

TEST_F(EffectParameterCatalogueTest, SamplerIdsAndTheFiveAnisotropicOnes) {
  struct Row {
    int32_t mId;
    const char* mpName;
    int32_t mAnisotropic;
  };
  const Row rows[] = {
      {14, "Sampler_sDiffuseMap", 1},          {15, "Sampler_sDetailMap", 1},
      {16, "Sampler_sNormalMap", 1},           {17, "Sampler_sDetailNormalMap", 1},
      {18, "Sampler_sSpecularMap", 0},         {21, "Sampler_sLightMap", 0},
      {26, "Sampler_sBrushNormalMap", 1},      {27, "Sampler_sAmbientOcclusionMap", 0},
      {31, "Sampler_sBumpLightmapLookup", 0},  {38, "Sampler_sOcclusionMap", 0},
      {46, "Sampler_sFxaaConsole360TexExpBiasNegOne", 0}, {48, "Sampler_sPostInput0", 0},
      {58, "Sampler_sParticleColorMap", 0},
  };
  for (const Row& row : rows) {
    const EffectParameterIdInfo& info = GetEffectParameterIdInfo(row.mId);
    EXPECT_STREQ(info.mpName, row.mpName) << row.mId;
    EXPECT_EQ(info.mType, 1) << row.mId;
    EXPECT_EQ(info.mAnisotropic, row.mAnisotropic) << row.mId;
    EXPECT_EQ(info.mSize, 0) << row.mId;
  }
  int32_t anisotropic = 0;
  // The rows above only sample the ids, so this counts over all 45 samplers (14 to 58) and would
  // notice a sixth anisotropic one.
  for (int32_t id = 14; id < 59; ++id) anisotropic += GetEffectParameterIdInfo(id).mAnisotropic == 1 ? 1 : 0;
  EXPECT_EQ(anisotropic, 5);
  // Without the static black texture (no object cache here) samplers default to nothing.
  EXPECT_EQ(GetEffectParameterIdInfo(Sampler_sDiffuseMap).mpDefault, nullptr);
}

TEST_F(EffectParameterCatalogueTest, ValueTypesTakeTheirWords) {
  // Indexed by value type. Type 0 is a buffer and needs two words, a pointer plus an offset or
  // count; type 1 is a sampler and needs one. The rest are plain values of 1, 2, 3, 4 and 16
  // floats. Table slots are laid out from these numbers.
  const int32_t words[7] = {2, 1, 1, 2, 3, 4, 16};
  for (int32_t type = 0; type < 7; ++type) {
    EXPECT_EQ(GetEffectValueTypeSize(type).mWords, words[type]) << type;
    EXPECT_EQ(GetEffectValueTypeSize(type).mAlignment, 1) << type;
  }
}

// The layouts are a contract with the shaders: fields lie inside their
// buffer and never overlap.
TEST_F(EffectParameterCatalogueTest, FieldsFitTheirBuffersWithoutOverlap) {
  // Buffers and samplers cannot be fields, so their two entries are 0; line up the others with the
  // value types.
  const int32_t typeFloats[7] = {0, 0, 1, 2, 3, 4, 16};
  // Holds one counter for each float of each buffer. A field raises the counters it covers, and
  // one that is no longer 0 betrays an overlap.
  std::vector<std::vector<int32_t>> cover(14);
  for (int32_t id = 0; id < 14; ++id) cover[id].assign(GetEffectParameterIdInfo(id).mSize, 0);
  std::set<std::string> names;
  for (int32_t i = 0; i < kEffectParameterFieldCount; ++i) {
    const EffectParameterField& f = GetEffectParameterField(i);
    ASSERT_NE(f.mpName, nullptr) << i;
    ASSERT_TRUE(f.mBufferId >= 0 && f.mBufferId < 14) << f.mpName;
    ASSERT_TRUE(f.mType >= 2 && f.mType <= 6) << f.mpName;
    EXPECT_TRUE(f.mPrecision >= 0 && f.mPrecision <= 2) << f.mpName;
    // An array count of 0 means a single value, not an empty one. A type-5 field with count 3
    // covers 4 x 3 = 12 floats.
    const int32_t floats = typeFloats[f.mType] * (f.mArrayCount > 0 ? f.mArrayCount : 1);
    for (int32_t k = f.mOffset; k < f.mOffset + floats; ++k) {
      // Has to be an ASSERT: the next line indexes with k and would read outside the vector if the
      // field ran past its buffer.
      ASSERT_LT(k, static_cast<int32_t>(cover[f.mBufferId].size())) << f.mpName;
      EXPECT_EQ(cover[f.mBufferId][k]++, 0) << f.mpName << " overlaps at " << k;
    }
    names.insert(f.mpName);
  }
  EXPECT_EQ(names.size(), 168u);  // sSkinningMatrices lies in both skinning buffers
}

TEST_F(EffectParameterCatalogueTest, FieldRowsAsTheShadersReadThem) {
  struct Row {
    const char* mpName;
    int32_t mBuffer, mType, mPrecision, mCount, mOffset;
  };
  // The numbers are buffer, type, precision, array count and float offset. sSkinningMatrices has
  // 192 elements of four floats, 768 in all, which is the whole of buffer 6.
  const Row rows[] = {
      {"sViewProjectionMatrix", 0, 6, 2, 0, 0},  {"sSharpDetailFilter", 0, 2, 1, 0, 27},
      {"sInvExposure", 0, 2, 1, 0, 107},         {"sHDRRange", 1, 2, 1, 0, 14},
      {"sWorldMatrix", 2, 5, 2, 3, 0},           {"sRecieveShadowsDoublesided", 2, 2, 1, 0, 28},
      {"sSHParam45678", 3, 5, 1, 5, 36},         {"sLightmapSpecularIntensity", 3, 2, 1, 0, 147},
      {"sTextureSize0", 4, 3, 2, 0, 22},         {"sGlowIntensity", 5, 2, 1, 0, 28},
      {"sMaterialAOFalloff", 5, 2, 1, 0, 35},    {"sSkinningMatrices", 6, 5, 2, 192, 0},
      {"sMaterialSilhouetteParams", 8, 5, 1, 0, 8}, {"sShadowPCFKernel", 9, 5, 1, 4, 24},
      {"sShadowMapSize", 9, 3, 2, 0, 48},        {"sTextureSheetParams", 10, 3, 1, 0, 0},
      {"sMipLevel", 11, 2, 1, 0, 9},             {"sVignetteTint", 12, 5, 1, 0, 52},
      {"sScreenSpaceDepthScale", 12, 2, 2, 0, 70}, {"sBrushFarScaleBoost", 13, 2, 1, 0, 17},
  };
  for (const Row& row : rows) {
    // When two rows share a name the lookup returns the first, so sSkinningMatrices gives the row
    // of buffer 6 and not the one of the low buffer.
    const int32_t index = FindEffectParameterField(row.mpName);
    ASSERT_GE(index, 0) << row.mpName;
    const EffectParameterField& f = GetEffectParameterField(index);
    EXPECT_STREQ(f.mpName, row.mpName);
    EXPECT_EQ(f.mBufferId, row.mBuffer) << row.mpName;
    EXPECT_EQ(f.mType, row.mType) << row.mpName;
    EXPECT_EQ(f.mPrecision, row.mPrecision) << row.mpName;
    EXPECT_EQ(f.mArrayCount, row.mCount) << row.mpName;
    EXPECT_EQ(f.mOffset, row.mOffset) << row.mpName;
  }
  EXPECT_EQ(FindEffectParameterField("sLightMap"), -1);
  // The match is exact, so a trailing space is enough to miss.
  EXPECT_EQ(FindEffectParameterField("sViewMatrix "), -1);
  // The low skinning buffer's row is found by walking, not by name.
  int32_t lowRows = 0;
  for (int32_t i = 0; i < kEffectParameterFieldCount; ++i) {
    const EffectParameterField& f = GetEffectParameterField(i);
    if (f.mBufferId == BufferSkinning_Low) {
      ++lowRows;
      // 84 elements x 4 floats = 336, the full size of the low buffer.
      EXPECT_EQ(f.mArrayCount, 84);
    }
  }
  EXPECT_EQ(lowRows, 1);
}

TEST_F(EffectParameterCatalogueTest, DefaultBlocks) {
  auto block = [](int32_t id) { return static_cast<const float*>(GetEffectParameterIdInfo(id).mpDefault); };
  // {id, the floats that are 1}; every other float of these blocks is 0.
  struct Row {
    int32_t mId;
    std::vector<int32_t> mOnes;
  };
  // Offsets are floats from the start of the block. A 4 x 4 identity at offset 40 has its ones at
  // 40, 45, 50 and 55, a step of five along the diagonal. A field that moves in the catalogue has
  // to move here too.
  const Row rows[] = {
      {BufferScene, {3, 7}},    // sColorPlaneColor, sFogColor alpha
      {BufferMaterial, {7, 11}},  // diffuse and ambient alpha
      {BufferOutline, {3, 7}},  // silhouette and invert alpha
      {BufferSimple, {3}},      // sSimpleColor alpha
      {BufferObject, {}},  {BufferTexture, {}}, {BufferParticle, {}}, {BufferBrush, {}},
      {BufferSkinning, {}}, {BufferSkinning_Low, {}},
      {BufferShadow, {}},
      {BufferPost, {55, 63, 70}},  // vignette and radial-blur tint alpha, screen-space depth scale
      // The nine SH terms' alphas, then sLight0Color's and sLight0SpecularColor's.
      {BufferLights, {23, 27, 31, 35, 39, 43, 47, 51, 55, 79, 83}},
      // Identity view-projection, projection, view, inverse view and previous
      // view-projection; the view's z column (0, 0, 1, 0); both exposure factors.
      {BufferCamera, {0, 5, 10, 15, 18, 40, 45, 50, 55, 56, 61, 66, 71, 72, 77, 82, 87, 88, 93, 98, 103, 106, 107}},
  };
  for (const Row& row : rows) {
    const float* values = block(row.mId);
    ASSERT_NE(values, nullptr) << row.mId;
    for (int32_t i = 0; i < GetEffectParameterIdInfo(row.mId).mSize; ++i) {
      const bool one = std::find(row.mOnes.begin(), row.mOnes.end(), i) != row.mOnes.end();
      EXPECT_EQ(values[i], one ? 1.0f : 0.0f) << row.mId << " float " << i;
    }
  }
  // The low buffer is the shorter of the two, so its 336 floats are simply the front of the 768
  // zeros.
  EXPECT_EQ(block(BufferSkinning), block(BufferSkinning_Low));  // one shared block
}

TEST_F(EffectParameterCatalogueTest, FindEffectParameterIdByShaderName) {
  struct Row {
    const char* mpText;
    int32_t mId;
  };
  // The lookup drops a leading "samp_", cuts the text at its last '.', and returns the first id
  // whose name begins with what is left. "samp_Sampler_sLightMap.3" becomes "Sampler_sLightMap"
  // and gives 21. The order of ids therefore decides between names that share a beginning, as with
  // the two skinning buffers.
  const Row rows[] = {
      {"samp_Sampler_sLightMap", 21},
      {"Sampler_sLightMap.0", 21},
      {"samp_Sampler_sLightMap.3", 21},
      {"Sampler_sLightMap", 21},
      {"sLightMap", -1},             // a field name, not an id name
      {"Buffer", 0},                 // the first name that begins with it
      {"BufferSkinning", 6},         // before BufferSkinning_Low
      {"BufferSkinning_Low", 7},
      {"Sampler_sPostInput", 48},
      {"samp_Sampler_sDiffuseMap.x.y", -1},  // only the last '.' goes: "Sampler_sDiffuseMap.x"
      {"BufferCameraX", -1},
      {"samp_", 0},                  // nothing left: every name begins with it
  };
  for (const Row& row : rows) EXPECT_EQ(FindEffectParameterId(row.mpText), row.mId) << row.mpText;
  // A null name counts as not found, unlike an empty remainder, which matches id 0.
  EXPECT_EQ(FindEffectParameterId(nullptr), -1);
}

TEST_F(EffectParameterCatalogueTest, ComputeOffsetsAndMaskHelpers) {
  struct Row {
    int32_t mStart;
    std::vector<int32_t> mIds;
    std::vector<int32_t> mOffsets;  // ids 0..13
    int32_t mTotal;
  };
  // The total is the end position and includes the start. From 10, id 5 takes 36 floats and id 13
  // begins at 46; its 20 floats end at 66.
  const Row rows[] = {
      {0, {0, 2}, {0, -1, 108, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}, 140},
      {0, {}, {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}, 0},
      {10, {5, 13, 20}, {-1, -1, -1, -1, -1, 10, -1, -1, -1, -1, -1, -1, -1, 46}, 66},  // samplers take no room
      {0, {6, 7}, {-1, -1, -1, -1, -1, -1, 0, 768, -1, -1, -1, -1, -1, -1}, 1104},
  };
  for (const Row& row : rows) {
    EffectParameterMask mask;
    for (int32_t id : row.mIds) mask.Set(id);
    // Left uninitialized because ComputeOffsets writes all 14 entries, with -1 for buffers the
    // mask lacks.
    int32_t offsets[14];
    EXPECT_EQ(EffectParameterTable::ComputeOffsets(row.mStart, mask, offsets), row.mTotal);
    EXPECT_EQ(std::vector<int32_t>(offsets, offsets + 14), row.mOffsets);
    // Bit 30 is set beforehand to show that the helper adds bits to the mask and does not clear it
    // first.
    EffectParameterMask fromOffsets = MaskOf({30});
    EffectParameterMaskFromOffsets(offsets, fromOffsets);
    for (int32_t id = 0; id < 14; ++id) EXPECT_EQ(fromOffsets.Test(id), row.mOffsets[id] >= 0) << id;
    EXPECT_TRUE(fromOffsets.Test(30));  // bits already set stay
  }
  const EffectParameterMask mask = MaskOf({0, 2, 21, 58});
  EXPECT_EQ(CountEffectParameterIds(mask), 4);
  // Ids 0, 2 and 21 are bits of the first word: 1 + 4 + 0x200000. Id 58 is bit 58 - 32 = 26 of the
  // second word, 0x04000000.
  EXPECT_EQ(mask.mWords[0], 0x00200005u);
  EXPECT_EQ(mask.mWords[1], 0x04000000u);
  EXPECT_STREQ(EffectParameterMaskToString(mask).c_str(),
               "BufferCamera, BufferObject, Sampler_sLightMap, Sampler_sParticleColorMap");
  EXPECT_STREQ(EffectParameterMaskToString(EffectParameterMask()).c_str(), "");
}

// --- Tables -----------------------------------------------------------------------------------------

class EffectParameterTableTest : public RenderFixture {
 protected:
  void SetUp() override {
    RenderFixture::SetUp();
    BuildEffectParameterCatalogue();
  }
  LinearHeap mHeap{0x1000};
};

// Slots are 8-byte words on 64-bit builds (a pointer fits one word); the
// word positions are those of the 32-bit layout, so the byte sizes double.
TEST_F(EffectParameterTableTest, LayoutPutsEntriesFirstThenSlotsInIdOrder) {
  struct Row {
    std::vector<int32_t> mIds;
    int32_t mTotal;
    std::vector<int32_t> mSlots;
  };
  // A table starts with one word per entry, followed by the slots: two words for a buffer, one for
  // a sampler. For {0, 2, 21, 38} the entries take words 0 to 3, the buffers start at 4 and 6, the
  // samplers sit at 8 and 9, and the total is 10.
  const Row rows[] = {
      {{}, 0, {}},
      {{0, 14}, 5, {2, 4}},
      {{14, 0}, 5, {2, 4}},                // entries stand in id order whatever the order of asking
      {{5}, 3, {1}},
      {{21}, 2, {1}},
      {{0, 2, 21, 38}, 10, {4, 6, 8, 9}},
  };
  for (const Row& row : rows) {
    EffectParameterMask mask;
    for (int32_t id : row.mIds) mask.Set(id);
    EffectParameterTable table;
    ASSERT_TRUE(table.Init(&mHeap, mask));
    EXPECT_EQ(table.GetCount(), static_cast<int32_t>(row.mIds.size()));
    EXPECT_EQ(table.GetTotal(), row.mTotal);
    EXPECT_FALSE(table.IsOwned());
    std::vector<int32_t> slots;
    int32_t previousId = -1;
    for (int32_t i = 0; i < table.GetCount(); ++i) {
      EXPECT_GT(table.GetId(i), previousId);
      previousId = table.GetId(i);
      // Kind 0 marks an entry that is present but has nothing bound yet.
      EXPECT_EQ(table.GetKind(i), 0);
      // Pointer difference in words, so the expected positions do not depend on how large a word
      // is.
      slots.push_back(static_cast<int32_t>(table.GetSlot(i) - table.GetStorage()));
    }
    EXPECT_EQ(slots, row.mSlots);
  }
  EffectParameterTable empty;
  ASSERT_TRUE(empty.Init(&mHeap, EffectParameterMask()));
  // An empty mask is a valid request: Init succeeds but allocates nothing, so callers cannot take
  // null storage as a failure.
  EXPECT_EQ(empty.GetStorage(), nullptr);
  EXPECT_EQ(sizeof(EffectParameterTable::Word), 8u);  // total 5 words = 40 bytes
}

TEST_F(EffectParameterTableTest, OwnedStorageIsFreedByResetAndReplacedByCopyToHeap) {
  EffectParameterTable owned;
  // Without a heap argument the table allocates its own storage and has to free it; with one, as
  // in the layout test, the heap keeps that duty.
  ASSERT_TRUE(owned.Init(MaskOf({0, 14})));
  EXPECT_TRUE(owned.IsOwned());
  ASSERT_TRUE(owned.InitSingle(BufferMaterial));  // the old owned storage goes first
  EXPECT_TRUE(owned.IsOwned());
  EXPECT_EQ(owned.GetCount(), 1);
  // One entry word and two slot words for the single buffer.
  EXPECT_EQ(owned.GetTotal(), 3);
  float block[36] = {};
  // The table stores the pointer and the count, not the 36 floats, so block has to live as long as
  // a table refers to it.
  owned.SetBlock(BufferMaterial, block, 36);

  EffectParameterTable copy;
  ASSERT_TRUE(copy.Init(MaskOf({21})));
  // The copy held owned storage for another id, which has to be released before the heap storage
  // replaces it. Afterwards it has the same three words at a different address.
  ASSERT_TRUE(copy.CopyToHeap(&mHeap, owned));
  EXPECT_FALSE(copy.IsOwned());
  EXPECT_NE(copy.GetStorage(), owned.GetStorage());
  EXPECT_EQ(copy.GetTotal(), 3);
  EXPECT_EQ(copy.GetBlock(BufferMaterial), block);
  EXPECT_EQ(std::memcmp(copy.GetStorage(), owned.GetStorage(), 3 * 8), 0);

  // A copy by value shares the storage and never frees it (LeakSanitizer
  // and AddressSanitizer would see a double or missing free).
  {
    // Sharing is only valid while the owner keeps its storage: once owned is reset or initialized
    // again, such a copy points at freed memory. A copy that must last longer needs CopyToHeap.
    EffectParameterTable shared(owned);
    EXPECT_EQ(shared.GetStorage(), owned.GetStorage());
    EXPECT_FALSE(shared.IsOwned());
    EffectParameterTable assigned;
    ASSERT_TRUE(assigned.Init(MaskOf({0})));
    assigned = owned;  // its own storage goes first
    EXPECT_EQ(assigned.GetStorage(), owned.GetStorage());
    EXPECT_FALSE(assigned.IsOwned());
  }
  // The two sharing tables have left their scope, and the owner still reads its binding.
  EXPECT_EQ(owned.GetBlock(BufferMaterial), block);

  owned.Reset();
  EXPECT_EQ(owned.GetStorage(), nullptr);
  EXPECT_EQ(owned.GetCount(), 0);
  EXPECT_EQ(owned.GetTotal(), 0);
  EXPECT_FALSE(owned.IsOwned());
  EXPECT_EQ(copy.GetBlock(BufferMaterial), block);  // the copy keeps its own bytes

  uint16_t size = 7;
  uint8_t owns = 1;
  void* pointer = MainHeap::Alloc(16, 8);
  // Takes all three values by reference and clears them together, so no stale pointer, size or
  // ownership flag stays behind.
  OwnedArray::Reset(pointer, size, owns);  // frees (LeakSanitizer checks) and clears
  EXPECT_EQ(pointer, nullptr);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(owns, 0);
  // Ids run from 0 to 58, so 59 is the first number refused.
  EXPECT_FALSE(owned.InitSingle(59));  // not an id
}

TEST_F(EffectParameterTableTest, SettersBindTheirKindAndIgnoreAbsentIds) {
  EffectParameterTable table;
  // One id for each setter. The kinds that result are 1 for a buffer with an offset, 2 for a block
  // with a float count, 3 for a texture and 4 for a render target index.
  ASSERT_TRUE(table.Init(&mHeap, MaskOf({0, 2, 14, 21})));
  R7EffectParameterBuffer buffer;
  R7Texture texture;
  float block[32] = {};
  table.SetBuffer(BufferCamera, &buffer, 12);
  table.SetBlock(BufferObject, block, 32);
  table.SetTexture(Sampler_sDiffuseMap, &texture);
  table.SetRenderTarget(Sampler_sLightMap, 9);
  // Absent ids change nothing.
  table.SetBuffer(BufferScene, &buffer, 0);
  table.SetTexture(Sampler_sOcclusionMap, &texture);
  // An id the table lacks has index -1 and a null slot. The setters accept such ids quietly, so a
  // caller that needs to know whether a binding took hold must look it up.
  EXPECT_EQ(table.FindIndex(BufferScene), -1);
  EXPECT_EQ(table.FindSlot(Sampler_sOcclusionMap), nullptr);

  const EffectParameterTable::Word* slot = table.FindSlot(BufferCamera);
  EXPECT_EQ(table.GetKind(table.FindIndex(BufferCamera)), 1);
  EXPECT_EQ(EffectParameterTable::SlotBuffer(slot), &buffer);
  EXPECT_EQ(EffectParameterTable::SlotOffset(slot), 12);
  slot = table.FindSlot(BufferObject);
  EXPECT_EQ(table.GetKind(table.FindIndex(BufferObject)), 2);
  EXPECT_EQ(EffectParameterTable::SlotBlock(slot), block);
  EXPECT_EQ(EffectParameterTable::SlotCount(slot), 32);
  EXPECT_EQ(table.GetKind(table.FindIndex(Sampler_sDiffuseMap)), 3);
  EXPECT_EQ(EffectParameterTable::SlotTexture(table.FindSlot(Sampler_sDiffuseMap)), &texture);
  EXPECT_EQ(table.GetKind(table.FindIndex(Sampler_sLightMap)), 4);
  EXPECT_EQ(EffectParameterTable::SlotRenderTarget(table.FindSlot(Sampler_sLightMap)), 9);
  // Negative indices are stored as they are; -1 comes back as a signed value and does not unbind
  // the entry.
  table.SetRenderTarget(Sampler_sLightMap, -1);
  EXPECT_EQ(EffectParameterTable::SlotRenderTarget(table.FindSlot(Sampler_sLightMap)), -1);

  // Only an entry of kind 2 yields a block. A bound buffer and an absent id both give null, so
  // null alone does not tell them apart.
  EXPECT_EQ(table.GetBlock(BufferObject), block);
  EXPECT_EQ(table.GetBlock(BufferCamera), nullptr);  // kind 1
  EXPECT_EQ(table.GetBlock(BufferScene), nullptr);   // absent
}

TEST_F(EffectParameterTableTest, BindBlockAndBindBufferCoverThePresentBuffers) {
  EffectParameterTable table;
  ASSERT_TRUE(table.Init(&mHeap, MaskOf({0, 2, 14})));
  int32_t offsets[14];
  const int32_t total = EffectParameterTable::ComputeOffsets(0, MaskOf({0, 2}), offsets);
  ASSERT_EQ(total, 140);
  float block[140] = {};
  // Binds each present buffer to its part of one block: the camera gets the first 108 floats and
  // the object the 32 after them. The sampler has no offset and stays unset.
  table.BindBlock(block, offsets, total);
  EXPECT_EQ(EffectParameterTable::SlotBlock(table.FindSlot(BufferCamera)), block);
  EXPECT_EQ(EffectParameterTable::SlotCount(table.FindSlot(BufferCamera)), 108);
  EXPECT_EQ(EffectParameterTable::SlotBlock(table.FindSlot(BufferObject)), block + 108);
  EXPECT_EQ(EffectParameterTable::SlotCount(table.FindSlot(BufferObject)), 32);
  EXPECT_EQ(table.GetKind(table.FindIndex(Sampler_sDiffuseMap)), 0);

  // An offset for a buffer the table lacks binds nothing; one the table
  // holds without an offset stays as it was.
  EffectParameterTable other;
  ASSERT_TRUE(other.Init(&mHeap, MaskOf({1, 5})));
  R7EffectParameterBuffer buffer;
  // Covers both mismatches at once: id 0 has an offset but is not in the table, and id 1 is in the
  // table but has -1. Only id 5 satisfies both sides and is bound, at 16.
  const int32_t bufferOffsets[14] = {0, -1, -1, -1, -1, 16, -1, -1, -1, -1, -1, -1, -1, -1};
  other.BindBuffer(&buffer, bufferOffsets);
  EXPECT_EQ(other.GetKind(other.FindIndex(BufferScene)), 0);
  EXPECT_EQ(other.GetKind(other.FindIndex(BufferMaterial)), 1);
  EXPECT_EQ(EffectParameterTable::SlotBuffer(other.FindSlot(BufferMaterial)), &buffer);
  EXPECT_EQ(EffectParameterTable::SlotOffset(other.FindSlot(BufferMaterial)), 16);
}

TEST_F(EffectParameterTableTest, CopyValuesTakesOnlyTexturesAndRenderTargets) {
  EffectParameterTable table;
  ASSERT_TRUE(table.Init(&mHeap, MaskOf({0, 14, 21, 38, 58})));
  R7Texture before;
  R7Texture texture;
  table.SetTexture(Sampler_sLightMap, &before);
  // One value per sampler id, indexed by id - 14, hence 45 of them. The fields are kind, texture
  // and render target index.
  EffectSamplerValue values[45];
  values[Sampler_sDiffuseMap - 14] = {3, &texture, -1};
  values[Sampler_sLightMap - 14] = {2, &texture, -1};      // not a sampler kind: the entry stays
  values[Sampler_sOcclusionMap - 14] = {4, nullptr, 9};
  table.CopyValues(values);
  EXPECT_EQ(table.GetKind(table.FindIndex(BufferCamera)), 0);
  EXPECT_EQ(EffectParameterTable::SlotTexture(table.FindSlot(Sampler_sDiffuseMap)), &texture);
  EXPECT_EQ(table.GetKind(table.FindIndex(Sampler_sLightMap)), 3);
  EXPECT_EQ(EffectParameterTable::SlotTexture(table.FindSlot(Sampler_sLightMap)), &before);
  EXPECT_EQ(table.GetKind(table.FindIndex(Sampler_sOcclusionMap)), 4);
  EXPECT_EQ(EffectParameterTable::SlotRenderTarget(table.FindSlot(Sampler_sOcclusionMap)), 9);
  // No value was given for this sampler, so its entry is still unset after the copy.
  EXPECT_EQ(table.GetKind(table.FindIndex(Sampler_sParticleColorMap)), 0);
}

TEST_F(EffectParameterTableTest, FindBufferHandsOutMemoryByKind) {
  RenderFrameUpdateList updates(&mHeap);
  EffectParameterTable table;
  ASSERT_TRUE(table.Init(&mHeap, MaskOf({1, 2, 5, 14})));
  R7EffectParameterBuffer buffer;
  ASSERT_TRUE(buffer.Allocate(64, 0));
  float block[32] = {};
  R7Texture texture;
  // The offset is in floats, so uploads for this id start at float 20 of the 64 allocated.
  table.SetBuffer(BufferScene, &buffer, 20);
  table.SetBlock(BufferObject, block, 32);
  table.SetTexture(Sampler_sDiffuseMap, &texture);

  // A bound block is handed out directly, with no staging and no queue entry, so a write to it
  // takes effect at once. The size is in bytes and may be at most the block's 32 x 4 = 128.
  EXPECT_EQ(table.FindBuffer(&updates, BufferObject, 32 * 4), block);
  EXPECT_EQ(table.FindBuffer(&updates, BufferObject, 33 * 4), nullptr);  // would run past the block
  EXPECT_EQ(table.FindBuffer(&updates, Sampler_sDiffuseMap, 4), nullptr);
  EXPECT_EQ(table.FindBuffer(&updates, BufferMaterial, 4), nullptr);     // unset
  EXPECT_EQ(table.FindBuffer(&updates, BufferCamera, 4), nullptr);       // absent
  // Neither the direct block nor the four refusals may leave anything in the queue.
  EXPECT_EQ(updates.GetPendingCount(), 0);

  // A bound buffer is not handed out itself. The call queues an upload and returns staging memory,
  // which has to be filled before the list is executed.
  void* staging = table.FindBuffer(&updates, BufferScene, 16 * 4);
  ASSERT_NE(staging, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(staging) % 16, 0u);
  EXPECT_EQ(updates.GetPendingCount(), 1);
  EXPECT_EQ(updates.GetParameterBytes(), 64u);
  // Bytes are also counted per parameter id; with a single upload queued, all three counts agree.
  EXPECT_EQ(updates.GetParameterBytes(BufferScene), 64u);
  EXPECT_EQ(updates.GetTotalBytes(), 64u);
  float values[16];
  for (int32_t i = 0; i < 16; ++i) values[i] = static_cast<float>(i + 1);
  std::memcpy(staging, values, sizeof(values));

  uint32_t tallies[2];
  ASSERT_TRUE(updates.Execute(tallies, 0));
  EXPECT_EQ(updates.GetPendingCount(), 0);
  const float* storage = buffer.GetStorage();
  // Floats 19 and 36 border the written range of 20 to 35 and still hold the zeros from
  // allocation.
  EXPECT_EQ(storage[19], 0.0f);
  for (int32_t i = 0; i < 16; ++i) EXPECT_EQ(storage[20 + i], values[i]) << i;  // at byte offset 4 x 20
  EXPECT_EQ(storage[36], 0.0f);
}

TEST_F(EffectParameterTableTest, SetFrameStampsStampsBoundBuffersAndTextures) {
  EffectParameterTable table;
  ASSERT_TRUE(table.Init(&mHeap, MaskOf({0, 2, 14, 21})));
  auto* buffer = new R7EffectParameterBuffer;
  auto* texture = new R7Texture;
  R7Texture unbound;
  float block[32];
  table.SetBuffer(BufferCamera, buffer, 0);
  table.SetBlock(BufferObject, block, 32);
  table.SetTexture(Sampler_sDiffuseMap, texture);
  table.SetRenderTarget(Sampler_sLightMap, 3);
  // The stamp needs more than 32 bits; cut to 32 it would come back as 7. Entries bound to a block
  // or a render target have no resource to stamp and are passed over.
  table.SetFrameStamps(0x100000007ull);
  EXPECT_EQ(buffer->GetFrameStamp(), 0x100000007ull);
  EXPECT_EQ(texture->GetFrameStamp(), 0x100000007ull);
  EXPECT_EQ(unbound.GetFrameStamp(), 0u);

  // MarkUsed takes the stamp of the frame being filled.
  StartThread(false);
  // Three frames bring the stamp to 3. MarkUsed then writes that value over the much larger one
  // set above: stamps are replaced, not raised to a maximum.
  for (int32_t frame = 0; frame < 3; ++frame) {
    RenderThread::BeginFrame();
    RenderThread::SubmitFrame();
  }
  table.MarkUsed();
  EXPECT_EQ(buffer->GetFrameStamp(), 3u);
  EXPECT_EQ(texture->GetFrameStamp(), 3u);
  R7RenderResource::Delete(buffer);
  R7RenderResource::Delete(texture);
}

// --- Parameter buffers ---------------------------------------------------------------------------------

// Stamps reach the bindings a table holds now, whichever copy sharing its
// storage bound them, entries past the 32nd included.
TEST_F(EffectParameterTableTest, FrameStampsFollowRebindingAndSharedCopies) {
  EffectParameterMask all;
  for (int32_t id = 0; id < eEffectParameter_Count; ++id) all.Set(id);
  EffectParameterTable table;
  ASSERT_TRUE(table.Init(&mHeap, all));
  // Makes sure that index 40 exists, so the mask of stamped entries really has to reach beyond its
  // first 32 bits.
  ASSERT_GT(table.GetCount(), 40);
  auto* buffer = new R7EffectParameterBuffer;
  R7Texture textures[3];
  float block[4];
  const int32_t late = table.GetId(40);  // a sampler in the mask's high half
  table.SetTexture(Sampler_sDiffuseMap, &textures[0]);
  table.SetTexture(late, &textures[1]);
  table.SetBuffer(BufferObject, buffer, 0);
  // From here on a rebinding made through copy changes what table must stamp, though no setter of
  // table runs. A list of resources kept inside each table object would go stale.
  EffectParameterTable copy = table;            // shares the storage
  copy.SetBlock(BufferObject, block, 4);        // a buffer becomes a block
  copy.SetRenderTarget(Sampler_sDiffuseMap, 2); // a texture becomes a target
  copy.SetTexture(Sampler_sLightMap, &textures[2]);
  table.SetFrameStamps(9);
  // The buffer and the first texture were replaced through the copy and no longer belong to the
  // table, so the stamp must pass them by.
  EXPECT_EQ(buffer->GetFrameStamp(), 0u);
  EXPECT_EQ(textures[0].GetFrameStamp(), 0u);
  EXPECT_EQ(textures[1].GetFrameStamp(), 9u);
  EXPECT_EQ(textures[2].GetFrameStamp(), 9u);

  // A byte copy carries the bindings; binding the same kind twice counts once.
  EffectParameterTable heapCopy;
  ASSERT_TRUE(heapCopy.CopyToHeap(&mHeap, table));
  heapCopy.SetTexture(late, &textures[1]);
  // Binds the buffer and replaces it at once with a block. The buffer must end up unstamped, while
  // the repeated texture binding above must not upset the bookkeeping.
  heapCopy.SetBuffer(BufferObject, buffer, 0);
  heapCopy.SetBlock(BufferObject, block, 4);
  heapCopy.SetFrameStamps(10);
  EXPECT_EQ(buffer->GetFrameStamp(), 0u);
  EXPECT_EQ(textures[1].GetFrameStamp(), 10u);
  EXPECT_EQ(textures[2].GetFrameStamp(), 10u);
  // Both tables end with the same two stamped entries, the two textures, although they got there
  // by different calls.
  EXPECT_EQ(table.GetStampedMask(), heapCopy.GetStampedMask());
  R7RenderResource::Delete(buffer);
}

TEST_F(EffectParameterTableTest, AllocateRoundsToWholeRegisters) {
  struct Row {
    int32_t mFloats;
    bool mResult;
    int32_t mCapacity;
  };
  const Row rows[] = {{5, true, 8}, {4, true, 4}, {1, true, 4}, {0, false, 0}, {-3, false, 0}, {768, true, 768}};
  for (const Row& row : rows) {
    R7EffectParameterBuffer buffer;
    // Gives the buffer storage beforehand, so the rows with 0 and -3 show that a failed Allocate
    // drops what was there and leaves capacity 0 and null storage.
    ASSERT_TRUE(buffer.Allocate(12, 0));
    EXPECT_EQ(buffer.Allocate(row.mFloats, 0), row.mResult) << row.mFloats;
    EXPECT_EQ(buffer.GetCapacity(), row.mCapacity) << row.mFloats;
    EXPECT_EQ(buffer.GetStorage() != nullptr, row.mResult) << row.mFloats;
    if (row.mResult) {
      EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer.GetStorage()) % 32, 0u);
      // Fresh storage is zeroed over the whole rounded capacity, so for 5 floats the padding up to
      // 8 is zero as well.
      for (int32_t i = 0; i < row.mCapacity; ++i) EXPECT_EQ(buffer.GetStorage()[i], 0.0f);
    }
  }
  R7EffectParameterBuffer buffer;
  EXPECT_EQ(buffer.GetMemoryCategory(), 15);
  EXPECT_STREQ(R7RenderResource::GetMemoryCategoryName(buffer.GetMemoryCategory()), "Effect Parameter");
  EXPECT_EQ(buffer.AllocateForId(BufferCamera, 0), 108);
  EXPECT_EQ(buffer.GetCapacity(), 108);
  // Returns 0 for a sampler and keeps the current storage, unlike Allocate(0, 0), which gives it
  // up.
  EXPECT_EQ(buffer.AllocateForId(Sampler_sDiffuseMap, 0), 0);
  EXPECT_EQ(buffer.GetCapacity(), 108);  // nothing allocated for a sampler
  int32_t offsets[14];
  // Lays the buffers out back to back in id order: 32 floats for id 2, then 24 for id 4, 56 in
  // all. The sampler adds nothing.
  EXPECT_EQ(buffer.AllocateForMask(MaskOf({2, 4, 14}), offsets, 0), 56);
  EXPECT_EQ(offsets[2], 0);
  EXPECT_EQ(offsets[4], 32);
  EXPECT_EQ(buffer.GetCapacity(), 56);
}

// A write is clamped to the storage: the upload of a binding whose offset
// and size reach past the buffer copies only what fits.
TEST_F(EffectParameterTableTest, WritesAreClampedToTheStorage) {
  struct Row {
    uint32_t mOffset;
    uint32_t mBytes;
    bool mWritten;
    int32_t mFirst, mLast;  // floats written, [first, last)
  };
  // Offsets and sizes are in bytes, the last two columns in floats, and the storage is 8 floats or
  // 32 bytes. At offset 28 one float is left, so a write of 400 bytes stores a single value. An
  // offset at or beyond 32 writes nothing and returns false.
  const Row rows[] = {
      {0, 32, true, 0, 8},
      {16, 32, true, 4, 8},   // 4 floats past the end are dropped
      {28, 400, true, 7, 8},
      {32, 4, false, 0, 0},   // starts at the end
      {1u << 31, 4, false, 0, 0},
  };
  for (const Row& row : rows) {
    R7EffectParameterBuffer buffer;
    ASSERT_TRUE(buffer.Allocate(8, 0));
    std::vector<float> source(row.mBytes / 4 + 1, 5.0f);
    EXPECT_EQ(buffer.Write(row.mOffset, row.mBytes, source.data()), row.mWritten) << row.mOffset;
    for (int32_t i = 0; i < 8; ++i) {
      EXPECT_EQ(buffer.GetStorage()[i], i >= row.mFirst && i < row.mLast ? 5.0f : 0.0f) << row.mOffset << " " << i;
    }
  }
  R7EffectParameterBuffer empty;
  const float value = 1.0f;
  // A buffer that was never allocated refuses the write instead of touching its null storage.
  EXPECT_FALSE(empty.Write(0, 4, &value));
}

// Runs each upload test twice, with and without a separate render thread, since the copy into the
// buffer happens on whichever thread executes the frame.
class EffectParameterUploadTest : public EffectParameterTableTest, public testing::WithParamInterface<bool> {};

// The main thread fills staging memory; the thread that executes the frame
// copies it into the buffer before drawing. A binding whose offset reaches
// past the buffer uploads only what fits.
TEST_P(EffectParameterUploadTest, UploadsReachTheBufferWhenTheFrameRuns) {
  StartThread(GetParam());
  auto* buffer = new R7EffectParameterBuffer;
  int32_t offsets[14];
  // 12 floats for id 8 and 12 for id 11 fill the storage exactly, so an upload that is too long
  // for the second one runs off the end.
  ASSERT_EQ(buffer->AllocateForMask(MaskOf({8, 11}), offsets, 0), 24);  // outline at 0, simple at 12
  EffectParameterTable table;
  ASSERT_TRUE(table.Init(MaskOf({8, 11})));
  table.BindBuffer(buffer, offsets);
  table.MarkUsed();

  float outline[12];
  float simple[12];
  for (int32_t i = 0; i < 12; ++i) outline[i] = 1.0f + i, simple[i] = 100.0f + i;
  RenderFrameUpdateList* updates = RenderThread::GetFrameUpdateList();
  std::memcpy(table.FindBuffer(updates, BufferOutline, sizeof(outline)), outline, sizeof(outline));
  // 16 floats for a 12-float buffer at the end of the storage: 4 fall off.
  float* tooLong = static_cast<float*>(table.FindBuffer(updates, BufferSimple, 16 * 4));
  ASSERT_NE(tooLong, nullptr);
  // The four surplus floats are -1, a value found nowhere else in the data, so it would stand out
  // if it were stored over either range.
  for (int32_t i = 0; i < 16; ++i) tooLong[i] = i < 12 ? simple[i] : -1.0f;
  EXPECT_EQ(buffer->GetStorage()[0], 0.0f);  // nothing written before the frame runs
  RenderThread::SubmitFrame();
  // With a render thread the copy is made over there, so the storage may only be read once that
  // thread is idle.
  RenderThread::WaitForIdle();
  const float* storage = buffer->GetStorage();
  for (int32_t i = 0; i < 12; ++i) {
    EXPECT_EQ(storage[i], outline[i]) << i;
    EXPECT_EQ(storage[12 + i], simple[i]) << i;
  }
  R7RenderResource::Destroy(buffer);
  // Gives the destruction a frame to be carried out in before the test ends.
  RenderThread::SubmitFrame();
  RenderThread::WaitForIdle();
}

TEST_P(EffectParameterUploadTest, DestroyingABufferDropsItsQueuedUploads) {
  StartThread(GetParam());
  auto* buffer = new R7EffectParameterBuffer;
  ASSERT_TRUE(buffer->Allocate(4, 0));
  // Remembers whether this call made the job memory, so that the test destroys only what it
  // created itself.
  const bool madeJobMemory = JobMemory::Create() != nullptr;
  RenderFrameUpdateList* updates = RenderThread::GetFrameUpdateList();
  ASSERT_NE(updates->QueueParameterUpload(buffer, 0, 16, BufferParticle), nullptr);
  // More than half a heap page: staged in job memory, given back when dropped.
  void* large = updates->QueueParameterUpload(buffer, 0, 0x40001, BufferParticle);
  ASSERT_NE(large, nullptr);
  EXPECT_TRUE(JobMemory::IsInRegion(large));
  EXPECT_EQ(updates->GetPendingCount(), 2);
  EXPECT_EQ(updates->GetParameterBytes(BufferParticle), 16u + 0x40001u);
  R7RenderResource::Destroy(buffer);
  // Destroying the buffer drops both uploads at once, before any frame is submitted. Otherwise
  // they would be copied later into a buffer that no longer exists.
  EXPECT_EQ(updates->GetPendingCount(), 0);
  RenderThread::SubmitFrame();
  RenderThread::SubmitFrame();
  RenderThread::WaitForIdle();
  if (madeJobMemory) JobMemory::Destroy();
}

INSTANTIATE_TEST_SUITE_P(Threads, EffectParameterUploadTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           // The name becomes part of the test's full name, so a failure tells
                           // which threading mode it came from.
                           return info.param ? "Threaded" : "MainThread";
                         });

}  // namespace
