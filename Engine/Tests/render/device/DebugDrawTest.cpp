// The static render resources and the debug drawing, on the recording
// device: the static buffers and textures, the toon ramps, and what each
// debug draw records into the frame (effect, parameter tables, render
// states, geometry and ranges).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "RenderDeviceTestSupport.h"
#include "handles/HandleTable.h"
#include "handles/ObjectCacheManager.h"
#include "render/device/DebugDraw.h"
#include "render/device/DynamicDrawData.h"
#include "render/device/EffectParameterCatalogue.h"
#include "render/device/EffectParameterTable.h"
#include "render/device/Font.h"
#include "render/device/R7EffectBinary.h"
#include "render/device/R7EffectBinaryData.h"
#include "render/device/R7EffectManager.h"
#include "render/device/R7EffectTypes.h"
#include "render/device/R7IndexBuffer.h"
#include "render/device/R7Texture.h"
#include "render/device/R7VertexArray.h"
#include "render/device/R7VertexBuffer.h"
#include "render/device/RenderThread.h"
#include "render/device/StaticRenderResources.h"
#include "render/scene/RenderFrame.h"
#include "render/scene/RenderScene.h"
#include "render/scene/RenderTargetUsage.h"
#include "render/scene/RenderView.h"
#include "resources/ResourceLogicalLocation.h"
#include "support/TypeTestSupport.h"

namespace {

using namespace rendertest;
using namespace StaticRenderResources;
using Cg = R7EffectBinaryDataCg;

// Reads a buffer's contents back through a read-only lock.
template <class T, class Buffer>
std::vector<T> ReadBack(Buffer* buffer, size_t count) {
  std::vector<T> out;
  if (!buffer || !buffer->Lock(true)) return out;
  const T* data = static_cast<const T*>(buffer->GetLockedData());
  out.assign(data, data + count);
  buffer->Unlock();
  return out;
}

uint32_t Texel(R7Texture* texture, int32_t x) {
  R7TextureLock lock;
  R7TextureLockRequest request;
  if (!texture || !texture->LockSurface(lock, request)) return 0xDEADBEEFu;
  uint32_t texel = 0;
  std::memcpy(&texel, static_cast<const uint8_t*>(lock.mpData) + x * 4, 4);
  texture->UnlockSurface(lock);
  return texel;
}

class StaticResourcesFixture : public DeviceFixture {
 protected:
  void SetUp() override {
    DeviceFixture::SetUp();
    RegisterEngineTypes();
    R7EffectManager::ResetState();
    ASSERT_TRUE(Create());
    ResourceLogicalLocation::CreateMaster();
    HandleTable::CreateHandleTable();
    ObjectCacheManager::Create();
    mbOwnJobMemory = JobMemory::Create() != nullptr;
    StaticRenderResources::CreateTextures();
    BuildEffectParameterCatalogue();
    StaticRenderResources::Create();
  }
  void TearDown() override {
    StaticRenderResources::ReleaseTextures();
    StaticRenderResources::Destroy();
    // Destroyed resources go once a frame after their last use has passed.
    for (int32_t i = 0; i < 2; ++i) {
      RenderThread::BeginFrame();
      RenderThread::SubmitFrame();
    }
    RenderThread::Flush();
    ObjectCacheManager::Get()->Shutdown();
    HandleTable::DestroyHandleTable();
    ResourceLogicalLocation::ShutdownAll();
    BuildEffectParameterCatalogue();
    if (mbOwnJobMemory) JobMemory::Destroy();
    DeviceFixture::TearDown();
  }
  bool mbOwnJobMemory = false;
};

// --- Static resources ----------------------------------------------------------------------------------

TEST_F(StaticResourcesFixture, StaticVertexBuffersHoldTheirShapes) {
  struct Case {
    int32_t mSlot;
    int32_t mCount;
    int32_t mStride;
    std::vector<float> mFirstFloats;  // the buffer's first floats
  };
  const float one = 1.0f;
  uint32_t black = 0xFF000000u;
  float blackAsFloat;
  std::memcpy(&blackAsFloat, &black, 4);
  const float a = 0.075f;
  const Case cases[] = {
      {eVertexBuffer_Color, 65535, 4, {blackAsFloat, blackAsFloat}},
      {eVertexBuffer_Float, 65535, 4, {one, one}},
      {eVertexBuffer_Quad, 4, 16, {0, 0, 0, 0, 0, 1, 0, 1, 1, 1, 1, 1, 1, 0, 1, 0}},
      {eVertexBuffer_FullscreenQuad, 4, 24, {-1, -1, 0.5f, 0, 1, 0, -1, 1, 0.5f, 0, 0, 1, 1, 1, 0.5f, 1, 0, 2,
                                             1, -1, 0.5f, 1, 1, 3}},
      {eVertexBuffer_Cube, 8, 12, {-1, -1, -1, -1, -1, 1, -1, 1, -1, -1, 1, 1, 1, -1, -1, 1, -1, 1, 1, 1, -1, 1, 1, 1}},
      {eVertexBuffer_Arrow, 14, 12, {0, 0, 0, 0, 0, 0.75f, -a, -a, 0.75f, -a, a, 0.75f, 0, 0, 1, a, -a, 0.75f}},
      {eVertexBuffer_Corners, 4, 8, {-1, -1, 1, -1, 1, 1, -1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mSlot);
    R7VertexBuffer* buffer = GetVertexBuffer(c.mSlot);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->mNumVerts, c.mCount);
    EXPECT_EQ(buffer->mVertSize, c.mStride);
    EXPECT_EQ(ReadBack<float>(buffer, c.mFirstFloats.size()), c.mFirstFloats);
  }
  EXPECT_EQ(GetVertexBuffer(2), nullptr);  // not made at start-up

  // The sphere: 11 rings of 21 points; ring 5 (the equator) point 5 is (0, 0, 1) turned to (cos t, 0, sin t).
  const std::vector<float> sphere = ReadBack<float>(GetVertexBuffer(eVertexBuffer_Sphere), 231 * 3);
  ASSERT_EQ(sphere.size(), 693u);
  EXPECT_EQ(GetVertexBuffer(eVertexBuffer_Sphere)->mNumVerts, 231);
  EXPECT_NEAR(sphere[1], 1.0f, 1e-6f);                       // the top
  EXPECT_NEAR(sphere[(5 * 21 + 5) * 3 + 2], 1.0f, 1e-5f);    // p = 90, t = 90 degrees: +z
  EXPECT_NEAR(sphere[(10 * 21) * 3 + 1], -1.0f, 1e-6f);      // the bottom

  // The axis cross: red, green and blue lines, red in the colour's low byte.
  const std::vector<uint32_t> axis = ReadBack<uint32_t>(GetVertexBuffer(eVertexBuffer_Axis), 24);
  ASSERT_EQ(axis.size(), 24u);
  EXPECT_EQ(axis[3], 0xFF0000FFu);
  EXPECT_EQ(axis[11], 0xFF00FF00u);
  EXPECT_EQ(axis[19], 0xFFFF0000u);
}

TEST_F(StaticResourcesFixture, StaticIndexBuffersHoldTheirLists) {
  struct Case {
    int32_t mSlot;
    int32_t mCount;
    std::vector<uint16_t> mFirst;
  };
  const Case cases[] = {
      {eIndexBuffer_WireBox, 16, {7, 6, 2, 3, 6, 4, 0, 2, 4, 5, 1, 0, 5, 7, 3, 1}},
      {eIndexBuffer_SolidBox, 36, {6, 2, 0, 0, 4, 6, 3, 1, 7}},
      {eIndexBuffer_WireSphere, 800, {0, 1, 1, 22, 1, 2, 2, 23}},
      {eIndexBuffer_TextBackground, 42, {0, 1, 3, 3, 1, 4}},
      {eIndexBuffer_Quads, 98304, {0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mSlot);
    R7IndexBuffer* buffer = GetIndexBuffer(c.mSlot);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->mNumIndicies, c.mCount);
    EXPECT_EQ(ReadBack<uint16_t>(buffer, c.mFirst.size()), c.mFirst);
  }
  // The last quad of the shared list: 4q .. 4q + 3 for q = 16,383.
  const std::vector<uint16_t> quads = ReadBack<uint16_t>(GetIndexBuffer(eIndexBuffer_Quads), 98304);
  ASSERT_EQ(quads.size(), 98304u);
  const std::vector<uint16_t> last(quads.end() - 6, quads.end());
  EXPECT_EQ(last, (std::vector<uint16_t>{65532, 65533, 65534, 65534, 65535, 65532}));
  // Ring 9, segment 19 closes the sphere's list: k = 208.
  const std::vector<uint16_t> sphere = ReadBack<uint16_t>(GetIndexBuffer(eIndexBuffer_WireSphere), 800);
  EXPECT_EQ(std::vector<uint16_t>(sphere.end() - 4, sphere.end()), (std::vector<uint16_t>{208, 209, 209, 230}));
}

TEST_F(StaticResourcesFixture, VertexArraysPairTheirBuffers) {
  struct Case {
    int32_t mArray;
    int32_t mVertexBuffer;
    int32_t mIndexBuffer;  // -1: none
  };
  const Case cases[] = {{eVertexArray_Quad, eVertexBuffer_Quad, -1},
                        {eVertexArray_FullscreenQuad, eVertexBuffer_FullscreenQuad, -1},
                        {eVertexArray_WireBox, eVertexBuffer_Cube, eIndexBuffer_WireBox},
                        {eVertexArray_SolidBox, eVertexBuffer_Cube, eIndexBuffer_SolidBox},
                        {eVertexArray_WireSphere, eVertexBuffer_Sphere, eIndexBuffer_WireSphere},
                        {eVertexArray_Arrow, eVertexBuffer_Arrow, -1},
                        {eVertexArray_Axis, eVertexBuffer_Axis, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mArray);
    R7VertexArray* array = GetVertexArray(c.mArray);
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->mpVertexBuffer[0], GetVertexBuffer(c.mVertexBuffer));
    EXPECT_EQ(array->GetIndexBuffer(), c.mIndexBuffer < 0 ? nullptr : GetIndexBuffer(c.mIndexBuffer));
  }
}

TEST_F(StaticResourcesFixture, WhiteAndBlackTexturesAreCachedLockedAndASecondCreateKeepsEverything) {
  R7Texture* white = GetStaticWhiteTexture();
  R7Texture* black = GetStaticBlackTexture();
  ASSERT_NE(white, nullptr);
  ASSERT_NE(black, nullptr);
  EXPECT_EQ(white->mName, String("Static White Texture"));
  EXPECT_EQ(Texel(white, 0), 0xFFFFFFFFu);
  EXPECT_EQ(Texel(black, 0), 0x00000000u);
  Handle<R7Texture> byName(ResourceAddress("kvcache:static_white_texture.d3dtx"));
  EXPECT_EQ(byName.Get(), white);
  Handle<R7Texture> blackByName(ResourceAddress("kvcache:static_black_texture.d3dtx"));
  EXPECT_EQ(blackByName.Get(), black);
  EXPECT_GT(byName.GetHandleObjectInfo()->GetLockCount(), 0);
  // The parameter catalogue's samplers default to the black texture.
  EXPECT_EQ(GetEffectParameterIdInfo(Sampler_sDiffuseMap).mpDefault, black);

  R7Texture* spot = GetSpotLightTexture();
  ASSERT_NE(spot, nullptr);
  EXPECT_EQ(spot->mSamplerState.GetField(0), 2u);
  EXPECT_EQ(spot->mSamplerState.GetField(1), 2u);
  EXPECT_EQ(spot->mSamplerState.GetField(2), 0u);
  EXPECT_EQ(spot->mSamplerState.GetField(3), 0u);

  std::vector<void*> before;
  for (int32_t i = 0; i < eVertexArray_Count; ++i) before.push_back(GetVertexArray(i));
  for (int32_t i = 0; i < eVertexBuffer_Count; ++i) before.push_back(GetVertexBuffer(i));
  for (int32_t i = 0; i < eIndexBuffer_Count; ++i) before.push_back(GetIndexBuffer(i));
  before.push_back(spot);
  before.push_back(white);
  StaticRenderResources::Create();
  std::vector<void*> after;
  for (int32_t i = 0; i < eVertexArray_Count; ++i) after.push_back(GetVertexArray(i));
  for (int32_t i = 0; i < eVertexBuffer_Count; ++i) after.push_back(GetVertexBuffer(i));
  for (int32_t i = 0; i < eIndexBuffer_Count; ++i) after.push_back(GetIndexBuffer(i));
  after.push_back(GetSpotLightTexture());
  after.push_back(GetStaticWhiteTexture());
  EXPECT_EQ(after, before);
}

TEST_F(StaticResourcesFixture, ToonRampsBandTheRampAndBandCountZeroIsWhite) {
  EXPECT_EQ(GetToonTexture(nullptr, 0), GetStaticWhiteTexture());

  auto grey = [](float v) {
    const uint32_t c = static_cast<uint32_t>(v * 255.0f);
    return 0xFF000000u | (c << 16) | (c << 8) | c;
  };
  struct Case {
    int32_t mBands;
    std::vector<std::pair<int32_t, uint32_t>> mTexels;  // (texel, colour)
  };
  const Case cases[] = {
      {3, {{0, grey(0.7f)}, {21, grey(0.7f)}, {22, grey(0.85f)}, {43, grey(0.85f)}, {44, 0xFFFFFFFFu}, {63, 0xFFFFFFFFu}}},
      // Bands 8 wide: only eight of the nine fit, so the ramp never reaches white.
      {9, {{0, grey(0.7f)}, {8, grey(0.7f + 0.3f / 8.0f)}, {63, grey(0.7f + 0.3f * 7.0f / 8.0f)}}},
      {1, {{0, grey(0.7f)}, {63, grey(0.7f)}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mBands);
    R7Texture* toon = GetToonTexture(nullptr, c.mBands);
    ASSERT_NE(toon, nullptr);
    EXPECT_EQ(toon->mName, String(("ToonTexture_" + std::to_string(c.mBands)).c_str()));
    EXPECT_EQ(toon->mSamplerState.GetField(0), 0u);
    EXPECT_EQ(toon->mSamplerState.GetField(1), 0u);
    EXPECT_EQ(GetToonTexture(nullptr, c.mBands), toon);  // made once per band count
    for (const auto& [x, colour] : c.mTexels) {
      const uint32_t texel = Texel(toon, x);
      for (int32_t channel = 0; channel < 4; ++channel) {
        const int32_t got = static_cast<int32_t>((texel >> (8 * channel)) & 0xFF);
        const int32_t want = static_cast<int32_t>((colour >> (8 * channel)) & 0xFF);
        EXPECT_NEAR(got, want, 1) << "texel " << x << " channel " << channel;
      }
    }
  }
}

TEST_F(StaticResourcesFixture, LookupSamplersAreBoundOnlyWhereTheEffectNeedsThem) {
  EffectSamplerValue values[kEffectSamplerParameterCount];
  SamplerValueArray::Clear(values);
  EffectParameterMask none;
  none.Set(Sampler_sDiffuseMap);
  BindLookupTextures(values, none);
  for (const EffectSamplerValue& value : values) EXPECT_EQ(value.mKind, 0);

  EffectParameterMask needed;
  needed.Set(Sampler_sSMAAAreaLookup);
  BindLookupTextures(values, needed);  // the file is missing: bound, but to nothing
  EXPECT_EQ(values[Sampler_sSMAAAreaLookup - eEffectParameter_FirstSampler].mKind, 3);
  EXPECT_EQ(values[Sampler_sSMAAAreaLookup - eEffectParameter_FirstSampler].mpTexture, nullptr);
  EXPECT_EQ(values[Sampler_sRandomLookup - eEffectParameter_FirstSampler].mKind, 0);
  EXPECT_EQ(GetDefaultFont(), nullptr);  // no "default.font" in the game data
}

TEST_F(StaticResourcesFixture, DestroyEmptiesEverySlot) {
  StaticRenderResources::ReleaseTextures();
  StaticRenderResources::Destroy();
  for (int32_t i = 0; i < eVertexArray_Count; ++i) EXPECT_EQ(GetVertexArray(i), nullptr);
  for (int32_t i = 0; i < eVertexBuffer_Count; ++i) EXPECT_EQ(GetVertexBuffer(i), nullptr);
  for (int32_t i = 0; i < eIndexBuffer_Count; ++i) EXPECT_EQ(GetIndexBuffer(i), nullptr);
  EXPECT_EQ(GetSpotLightTexture(), nullptr);
  EXPECT_EQ(GetStaticWhiteTexture(), nullptr);
  EXPECT_EQ(GetStaticBlackTexture(), nullptr);
}

}  // namespace
