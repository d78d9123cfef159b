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
#include <tuple>
#include <utility>
#include <vector>

#include "RenderDeviceTestSupport.h"
#include "core/LinearHeap.h"
#include "handles/HandleTable.h"
#include "handles/ObjectCacheManager.h"
#include "render/device/DebugDraw.h"
#include "render/device/DynamicDrawData.h"
#include "render/device/EffectParameterCatalogue.h"
#include "render/device/EffectParameterTable.h"
#include "render/device/Font.h"
#include "render/device/R7EffectBinary.h"
#include "render/device/R7EffectBinaryData.h"
#include "platform/program/Cursor.h"
#include "platform/base/JobMemory.h"
#include "render/device/R7EffectManager.h"
#include "render/device/R7EffectTypes.h"
#include "render/device/R7IndexBuffer.h"
#include "render/device/R7Texture.h"
#include "render/device/R7VertexArray.h"
#include "render/device/R7VertexBuffer.h"
#include "render/device/RenderFrameUpdateList.h"
#include "render/device/RenderThread.h"
#include "render/device/StaticRenderResources.h"
#include "render/scene/EffectParameterChain.h"
#include "render/scene/RenderFrame.h"
#include "render/scene/RenderInst.h"
#include "render/scene/RenderScene.h"
#include "render/scene/RenderSceneFrame.h"
#include "render/scene/RenderContext.h"
#include "render/scene/RenderView.h"
#include "resources/AsyncStreamManager.h"
#include "resources/DataStreamBuffer.h"
#include "resources/ResourceLogicalLocation.h"
#include "support/TypeTestSupport.h"

namespace {

using namespace rendertest;
using namespace StaticRenderResources;
using Cg = R7EffectBinaryDataCg;

// Reads a buffer's contents back through a read-only lock.
template <class T, class Buffer>
std::vector<T> ReadBack(Buffer* buffer, size_t count) {
  // Returns an empty vector when the buffer is null or the lock fails, so callers that index into
  // the result assert its size first. The count is in elements of T, not vertices: the sphere's
  // 231 vertices of three floats are read as 693 floats. The data is copied before Unlock, so the
  // result does not depend on the lock.
  std::vector<T> out;
  if (!buffer || !buffer->Lock(true)) return out;
  const T* data = static_cast<const T*>(buffer->GetLockedData());
  out.assign(data, data + count);
  buffer->Unlock();
  return out;
}

// Reads one 32-bit texel, x texels (four bytes each) from the start of the surface a default lock
// request names. A null texture or a failed lock gives 0xDEADBEEF instead of failing the test;
// ToonRampsAreGradientFillsOfTheFrame relies on that value to see that a ramp has not been made
// yet.
uint32_t Texel(R7Texture* texture, int32_t x) {
  R7TextureLock lock;
  R7TextureLockRequest request;
  if (!texture || !texture->LockSurface(lock, request)) return 0xDEADBEEFu;
  uint32_t texel = 0;
  std::memcpy(&texel, static_cast<const uint8_t*>(lock.mpData) + x * 4, 4);
  texture->UnlockSurface(lock);
  return texel;
}

// A device with the static render resources up, made afresh for each test. SetUp reads mbThreaded
// to choose the kind of device, so a derived fixture has to set it in its constructor; setting it
// in a later SetUp or in the test body has no effect on the device.
class StaticResourcesFixture : public DeviceFixture {
 protected:
  void SetUp() override {
    DeviceFixture::SetUp();
    RegisterEngineTypes();
    R7EffectManager::ResetState();
    ASSERT_TRUE(Create(mbThreaded));
    // In threaded mode the main thread waits for the render thread to go idle before it goes on to
    // make the static resources.
    if (mbThreaded) {
      ASSERT_TRUE(RenderThread::WaitForIdle());
    }
    mbOwnJobMemory = StartStaticResources();
  }
  void TearDown() override {
    StopStaticResources(mbOwnJobMemory);
    DeviceFixture::TearDown();
  }
  // What StartStaticResources returned, handed back to StopStaticResources. It stays false when
  // SetUp stops at a failed assertion before reaching that call, and TearDown still runs then.
  bool mbOwnJobMemory = false;
  bool mbThreaded = false;  // frames run on the render thread
};

// --- Static resources ----------------------------------------------------------------------------------

TEST_F(StaticResourcesFixture, StaticVertexBuffersHoldTheirShapes) {
  // The number of entries in mFirstFloats decides how much of the buffer is read, so a large
  // buffer such as the 65,535 colours is checked by its count, its stride and its first few values
  // only.
  struct Case {
    int32_t mSlot;
    int32_t mCount;
    int32_t mStride;
    std::vector<float> mFirstFloats;  // the buffer's first floats
  };
  const float one = 1.0f;
  // The colour buffer holds 32-bit words but the table compares floats, so the word's bits are
  // copied into a float. 0xFF000000 read that way is the finite number -2^127, which compares
  // equal to itself; a bit pattern that reads as NaN, such as 0xFFFFFFFF, would fail even when the
  // buffer is right.
  uint32_t black = 0xFF000000u;
  float blackAsFloat;
  std::memcpy(&blackAsFloat, &black, 4);
  const float a = 0.075f;
  // The quad's four floats repeat the position as the texture coordinate, going round the edge
  // from (0, 0). The full-screen quad has six: x, y, 0.5, u, v and the corner's number, with v = 1
  // at y = -1. Cube corner i takes +1 or -1 for x, y and z from bits 2, 1 and 0 of i, so corner 6
  // is (1, 1, -1); the box index lists depend on that numbering.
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
  // A ring has 21 points for 20 steps of 18 degrees, so its last point falls on its first. Ring r,
  // point s is vertex 21r + s: ring 5, point 5 is vertex 110, and its z is float 110 * 3 + 2 =
  // 332.
  ASSERT_EQ(sphere.size(), 693u);
  EXPECT_EQ(GetVertexBuffer(eVertexBuffer_Sphere)->mNumVerts, 231);
  EXPECT_NEAR(sphere[1], 1.0f, 1e-6f);                       // the top
  EXPECT_NEAR(sphere[(5 * 21 + 5) * 3 + 2], 1.0f, 1e-5f);    // p = 90, t = 90 degrees: +z
  EXPECT_NEAR(sphere[(10 * 21) * 3 + 1], -1.0f, 1e-6f);      // the bottom

  // The axis cross: red, green and blue lines, red in the colour's low byte.
  const std::vector<uint32_t> axis = ReadBack<uint32_t>(GetVertexBuffer(eVertexBuffer_Axis), 24);
  // Six vertices of four words each, a position of three floats and then a packed colour. Words 3,
  // 11 and 19 are the colours of vertices 0, 2 and 4, the first end of each line.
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
  // The wire box is four runs of four corners, and each run gives three edges: 7-6-2-3, 6-4-0-2,
  // 4-5-1-0 and 5-7-3-1 cover the cube's 12 edges once. The wire sphere has two lines per segment,
  // one along the ring (0 to 1) and one to the next ring (1 to 22, 21 further on): 10 rings * 20
  // segments * 4 indices = 800. A quad is two triangles that share the diagonal from corner 0 to
  // corner 2.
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
  // 98,304 indices are 16,384 quads of six. Their 65,536 vertices use up the whole range of a
  // 16-bit index, so the list cannot grow without wider indices; longer text has to be split into
  // several draws.
  ASSERT_EQ(quads.size(), 98304u);
  const std::vector<uint16_t> last(quads.end() - 6, quads.end());
  EXPECT_EQ(last, (std::vector<uint16_t>{65532, 65533, 65534, 65534, 65535, 65532}));
  // Ring 9, segment 19 closes the sphere's list: k = 208.
  const std::vector<uint16_t> sphere = ReadBack<uint16_t>(GetIndexBuffer(eIndexBuffer_WireSphere), 800);
  // k = 9 * 21 + 19 = 208. The pairs join 208 to 209 along the ring and 209 to 230 on the last
  // ring, and 230 is the last of the 231 points.
  EXPECT_EQ(std::vector<uint16_t>(sphere.end() - 4, sphere.end()), (std::vector<uint16_t>{208, 209, 209, 230}));
}

TEST_F(StaticResourcesFixture, VertexArraysPairTheirBuffers) {
  struct Case {
    int32_t mArray;
    int32_t mVertexBuffer;
    int32_t mIndexBuffer;  // -1: none
  };
  // The pairing is checked by address, so an array has to refer to the buffer in the slot itself
  // and not to a copy. Both box arrays share the one cube buffer and differ in their index list
  // alone.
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
  // The draw tests fetch the white texture by this same address when they need a handle for a
  // cursor, so the cached name has to lead to the very object the getter returns.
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

  // Addresses are compared slot by slot, so a buffer that was made again would show up as a
  // different pointer. Empty slots are in the list too, and a second Create must leave them empty.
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
  // With no update list a ramp is filled at once and can be read straight after the call, as the
  // cases below do. With a frame's list the fill is only queued.
  EXPECT_EQ(GetToonTexture(nullptr, 0), GetStaticWhiteTexture());

  // The colour is cut down to a byte, not rounded: 0.7 * 255 = 178.5 gives 178 and 0.85 * 255 =
  // 216.75 gives 216. Alpha is full.
  auto grey = [](float v) {
    const uint32_t c = static_cast<uint32_t>(v * 255.0f);
    return 0xFF000000u | (c << 16) | (c << 8) | c;
  };
  struct Case {
    int32_t mBands;
    std::vector<std::pair<int32_t, uint32_t>> mTexels;  // (texel, colour)
  };
  // A ramp is 64 texels and its band width is 64 / bands rounded up. Three bands are 22 wide and
  // start at texels 0, 22 and 44; band i has grey 0.7 + 0.3 * i / (bands - 1), so 0.7, 0.85 and 1.
  // With nine bands texel 63 lies in band 7, which gives 0.9625. A single band keeps 0.7, with no
  // step to divide.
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
      // Channels are compared one at a time because a tolerance of 1 has no meaning on the packed
      // word: one step in the second byte alone changes the word by 256.
      for (int32_t channel = 0; channel < 4; ++channel) {
        const int32_t got = static_cast<int32_t>((texel >> (8 * channel)) & 0xFF);
        const int32_t want = static_cast<int32_t>((colour >> (8 * channel)) & 0xFF);
        EXPECT_NEAR(got, want, 1) << "texel " << x << " channel " << channel;
      }
    }
  }
}

// A ramp asked for while a frame is filled is a gradient fill of that frame:
// made after the frame's callbacks, and dropped with a texture destroyed first.
TEST_F(StaticResourcesFixture, ToonRampsAreGradientFillsOfTheFrame) {
  // The list is made on a heap of its own and executed by hand, so the order of its work can be
  // watched without a whole frame.
  LinearHeap heap(0x10000);
  RenderFrameUpdateList updates(&heap);
  // The texture object comes back at once so that a draw can refer to it, but it has no surface to
  // lock until the list is executed.
  R7Texture* toon = GetToonTexture(&updates, 5);
  ASSERT_NE(toon, nullptr);
  EXPECT_EQ(updates.GetGradientFillCount(), 1);
  EXPECT_EQ(updates.GetCallbackCount(), 0);
  uint32_t seen = 0;
  // QueueCallback passes the address of seen on as out, so both the function object and seen have
  // to live until Execute has run.
  RenderFrameUpdateList::PlainFunction read([](void* out, R7RenderResource* object) {
    *static_cast<uint32_t*>(out) = Texel(static_cast<R7Texture*>(object), 0);
    return true;
  });
  updates.QueueCallback(toon, &read, &seen, false);
  uint32_t tallies[2] = {1, 1};
  ASSERT_TRUE(updates.Execute(tallies, 0));
  EXPECT_EQ(seen, 0xDEADBEEFu);  // the callback ran before the ramp existed
  // The same rule as for ramps made at once: five bands are 13 texels wide, band 0 has grey 178
  // and band 4, from texel 52 on, is white.
  EXPECT_NEAR(static_cast<int32_t>(Texel(toon, 0) & 0xFF), 178, 1);
  EXPECT_EQ(Texel(toon, 63), 0xFFFFFFFFu);
  EXPECT_EQ(updates.GetPendingCount(), 0);

  // A local texture stands for one destroyed between the request and the frame. Its fill has to be
  // taken off the list before the texture goes out of scope, or the list would still name it.
  R7Texture gone;
  ASSERT_TRUE(updates.QueueGradientFill(&gone, Color(0, 0, 0, 1), Color(1, 1, 1, 1), 2));
  updates.RemoveResource(&gone);
  EXPECT_EQ(updates.GetGradientFillCount(), 0);
}

TEST_F(StaticResourcesFixture, LookupSamplersAreBoundOnlyWhereTheEffectNeedsThem) {
  // The array has one entry per sampler parameter and starts at the first sampler's id, hence the
  // subtraction of eEffectParameter_FirstSampler when it is indexed. Kind 0 is what Clear leaves,
  // an entry with nothing bound.
  EffectSamplerValue values[kEffectSamplerParameterCount];
  SamplerValueArray::Clear(values);
  EffectParameterMask none;
  // The diffuse map is a sampler but not one of the lookups, so a mask that asks for it alone must
  // leave the whole array as it was cleared.
  none.Set(Sampler_sDiffuseMap);
  BindLookupTextures(values, none);
  for (const EffectSamplerValue& value : values) EXPECT_EQ(value.mKind, 0);

  EffectParameterMask needed;
  needed.Set(Sampler_sSMAAAreaLookup);
  BindLookupTextures(values, needed);  // the file is missing: bound, but to nothing
  EXPECT_EQ(values[Sampler_sSMAAAreaLookup - eEffectParameter_FirstSampler].mKind, 3);
  EXPECT_EQ(values[Sampler_sSMAAAreaLookup - eEffectParameter_FirstSampler].mpTexture, nullptr);
  EXPECT_EQ(values[Sampler_sRandomLookup - eEffectParameter_FirstSampler].mKind, 0);
  // DebugDrawTextTest depends on this: it puts its own font into the cache under that name and
  // expects the getter to find it.
  EXPECT_EQ(GetDefaultFont(), nullptr);  // no "default.font" in the game data
}

// Every frame's table starts with the bump-light-map lookup from the game
// data (when there is one) beside the occlusion target.
TEST_F(StaticResourcesFixture, FrameTablesHoldTheBumpLightmapLookupWhenItExists) {
  // Builds a throwaway frame for each question, since the table is filled when the frame
  // parameters are created and a texture cached later would not show in an older one. Returns the
  // entry's kind and texture, or -1 and null when the table has no entry for the id. The frame and
  // its heap end with the call, so only these values leave it.
  auto frameTexture = [](int32_t id) -> std::pair<int32_t, R7Texture*> {
    LinearHeap heap(0x10000);
    RenderFrame frame(&heap, nullptr);
    frame.CreateFrameParameters();
    const EffectParameterTable* table = frame.GetChain().mpTable;
    const int32_t index = table ? table->FindIndex(id) : -1;
    if (index < 0) return {-1, nullptr};
    return {table->GetKind(index), EffectParameterTable::SlotTexture(table->GetSlot(index))};
  };
  EXPECT_EQ(frameTexture(Sampler_sBumpLightmapLookup).first, -1) << "no such file: no entry";
  EXPECT_EQ(frameTexture(Sampler_sOcclusionMap).first, EffectParameterTable::eBinding_RenderTarget);

  // The texture is put in the object cache under the lookup's file name, so the next frame finds
  // it as if it had come from the game data. The handle is kept to the end of the test.
  auto* lookup = new R7Texture;
  ASSERT_TRUE(lookup->CreateSolidColor(Color(0.5f, 0.5f, 0.5f, 1.0f)));
  HandleBase record = ObjectCacheManager::Get()->AddObject(ResourceAddress(Symbol("bumplightmap_lookup.d3dtx")),
                                                           lookup, GetTypeDescription<R7Texture>());
  EXPECT_EQ(frameTexture(Sampler_sBumpLightmapLookup),
            (std::pair<int32_t, R7Texture*>{EffectParameterTable::eBinding_Texture, lookup}));
  EXPECT_EQ(frameTexture(Sampler_sOcclusionMap).first, EffectParameterTable::eBinding_RenderTarget);
}

TEST_F(StaticResourcesFixture, DestroyEmptiesEverySlot) {
  // The textures are released before the rest is destroyed. The fixture's TearDown stops the
  // static resources once more after this, so stopping has to cope with slots that are already
  // empty.
  StaticRenderResources::ReleaseTextures();
  StaticRenderResources::Destroy();
  for (int32_t i = 0; i < eVertexArray_Count; ++i) EXPECT_EQ(GetVertexArray(i), nullptr);
  for (int32_t i = 0; i < eVertexBuffer_Count; ++i) EXPECT_EQ(GetVertexBuffer(i), nullptr);
  for (int32_t i = 0; i < eIndexBuffer_Count; ++i) EXPECT_EQ(GetIndexBuffer(i), nullptr);
  EXPECT_EQ(GetSpotLightTexture(), nullptr);
  EXPECT_EQ(GetStaticWhiteTexture(), nullptr);
  EXPECT_EQ(GetStaticBlackTexture(), nullptr);
}

// --- Debug drawing -------------------------------------------------------------------------------------

// The effects the draws use, with a data object for each variance they ask
// for, in the object cache under their file names; a frame with the game view.
class DebugDrawTest : public StaticResourcesFixture {
 protected:
  // The effect binaries go into the cache and the window gets its size before the frame begins.
  // The frame is then left open: a test records draws into mpPass and either submits it itself or
  // leaves that to TearDown.
  void SetUp() override {
    StaticResourcesFixture::SetUp();
    // Cursor positions are clamped to this size; the cursor test's expected numbers follow from
    // 800 x 600.
    RenderDevice::SetWindowSize(800, 600);
    AddBinary(eEffect_SceneSimple, 0);
    AddBinary(eEffect_SceneSimple, 0x400);
    AddBinary(eEffect_SceneSimple_Texture, 0);  // the texture feature 0x80 resolves to the same binary
    ASSERT_TRUE(RenderThread::BeginFrame());
    mpFrame = RenderThread::GetCurrentFrame();
    mpView = AddGameView(mpFrame);
    ASSERT_NE(mpView, nullptr);
    mpPass = mpView->GetPass(4);
    ASSERT_NE(mpPass, nullptr);
  }
  // The order matters: the open frame has instances that point at the effects, so it is submitted
  // before the binaries are deleted, and the static resources go last.
  void TearDown() override {
    if (mpFrame) Submit();
    // The binaries leave the cache and go here, not through the deferred deletion.
    for (auto& [key, handle] : mBinaries) {
      // The record is emptied before the binary is deleted, so the cache is not left with a
      // pointer to freed memory, and only then is the handle let go.
      auto* binary = static_cast<R7EffectBinary*>(handle.GetHandleObjectPointer());
      HandleObjectInfo* record = handle.GetHandleObjectInfo();
      binary->OnDestroy();
      record->SetObject(nullptr);
      delete binary;
      handle.Clear();
    }
    // Cursors are reached through static functions and not owned by the fixture, so they would
    // carry over into the next test if they were not destroyed here.
    Cursor::DestroyAll();
    StaticResourcesFixture::TearDown();
  }
  // Makes a binary in memory that the effect lookup finds in place of a file. It has one data
  // object for each variance the draws can ask for: 0 opaque, 0x80 blended, 0x1000 clipped and
  // 0x1080 both. Each has a single default pass, since the recording device needs no shader code
  // for these checks.
  void AddBinary(int32_t type, uint32_t features) {
    auto* binary = new R7EffectBinary(type, features, 0);
    for (uint32_t variance : {0x0u, 0x80u, 0x1080u, 0x1000u}) {
      auto* data = new R7EffectBinaryDataHlsl_D3D;
      data->mPlatform = ePlatform_PC;
      data->mVariance = variance;
      data->mPasses.Add(Cg::Pass());
      binary->AddData(data);
    }
    // The cache key is the name the effect manager itself builds for this type and these features,
    // so a draw that asks for the effect arrives here. The map keeps the handle because TearDown
    // has to take the binary out by hand.
    mBinaries[Name(type, features)] = ObjectCacheManager::Get()->AddObject(ResourceAddress(Name(type, features)),
                                                                           binary, GetTypeDescription<R7EffectBinary>());
  }
  static Symbol Name(int32_t type, uint32_t features) {
    Symbol name;
    EXPECT_TRUE(R7EffectManager::GetEffectName(name, type, features, 0));
    return name;
  }
  // Null when the binary was not added or lacks the variance. A draw that found no effect would
  // then compare equal to it, which is why some tests also check that the instance's effect is not
  // null.
  R7Effect* Effect(int32_t type, uint32_t features, uint32_t variance) {
    auto found = mBinaries.find(Name(type, features));
    R7EffectBinary* binary =
        found == mBinaries.end() ? nullptr : static_cast<R7EffectBinary*>(found->second.GetHandleObjectPointer());
    return binary ? binary->FindEffect(variance) : nullptr;
  }
  // The pass's instances, oldest first.
  std::vector<RenderInst*> Insts(RenderPass* pass = nullptr) {
    // The pass links its newest instance first. Inserting each at the front turns the list round,
    // so insts[0] is the first draw and back() the latest. Without an argument the game view's
    // pass from SetUp is read.
    std::vector<RenderInst*> out;
    for (RenderInst* i = (pass ? pass : mpPass)->GetInstList().GetHead(); i; i = i->mpNext) out.insert(out.begin(), i);
    return out;
  }
  // One row per range in the order primitive type, start, primitive count, instance count, so a
  // whole draw can be compared with a literal: {4, 0, 12, 1} is the solid box, 36 indices as 12
  // triangles.
  static std::vector<std::vector<uint32_t>> Ranges(const RenderInst* inst) {
    std::vector<std::vector<uint32_t>> out;
    for (const RenderDrawRange* r = inst->mpDrawRanges; r; r = r->mpNext)
      out.push_back({r->mPrimitiveType, r->mStart, r->mPrimitiveCount, r->mInstanceCount});
    return out;
  }
  // Looks only in the newest table of the instance's chain. Where a caller's chain is put on top,
  // as in the SMAA test, the instance's own table has to be reached through the parent instead.
  static float* Block(const RenderInst* inst, int32_t id) {
    return inst->mChain.mpTable ? inst->mChain.mpTable->GetBlock(id) : nullptr;
  }
  // Runs the frame so that dynamic vertices reach their buffers.
  void Submit() {
    // Finishes and submits the frame, after which mpFrame is null and TearDown knows there is
    // nothing left to submit. Tests copy what they need from the instances, such as their vertex
    // arrays, before calling this and do not go back to the instances afterwards.
    RenderContext usage(mpFrame->GetHeap());
    mpFrame->Finalize(usage);
    RenderThread::SubmitFrame();
    mpFrame = nullptr;
  }
  template <class T>
  static std::vector<T> Vertices(R7VertexArray* array, size_t count) {
    // Reads the array's first vertex buffer, or nothing for a null array. Dynamic vertices are
    // there only once Submit has run.
    return array ? ReadBack<T>(array->mpVertexBuffer[0], count) : std::vector<T>();
  }

  // Handles of the binaries AddBinary cached, by cache name. Effect looks them up here and
  // TearDown deletes what they hold.
  std::map<Symbol, HandleBase> mBinaries;
  // The frame being filled, or null when none is open.
  RenderFrame* mpFrame = nullptr;
  RenderView* mpView = nullptr;
  RenderPass* mpPass = nullptr;
};

TEST_F(DebugDrawTest, BoxesRecordTheUnitCubeScaledAndMovedWithTheirColour) {
  DebugDrawParams params;
  params.mColor = Color(0.25f, 0.5f, 0.75f, 1.0f);
  params.mTransform = MatrixTranslation(Vector3(0, 0, 10));
  // The static cube runs from -1 to 1, so the scale is half the box's size: x from -1 to 3 is 4
  // wide and gives 2, while y and z are 2 wide and give 1.
  DebugDraw::DrawBox(mpView, params, 0, Vector3(-1, 0, 2), Vector3(3, 2, 4));
  DebugDraw::DrawBox(mpView, params, 1, Vector3(-1, 0, 2), Vector3(3, 2, 4));
  DebugDraw::DrawBox(mpView, params, 2, Vector3(-1, 0, 2), Vector3(3, 2, 4));  // no such mode
  const std::vector<RenderInst*> insts = Insts();
  ASSERT_EQ(insts.size(), 2u);

  const RenderInst* solid = insts[0];
  EXPECT_EQ(solid->mpEffect, Effect(eEffect_SceneSimple, 0, 0x80));  // blend mode 1 blends
  EXPECT_NE(solid->mpEffect, nullptr);
  EXPECT_EQ(solid->mKey, ~0ull);
  EXPECT_EQ(solid->mpVertexArray, GetVertexArray(eVertexArray_SolidBox));
  EXPECT_EQ(Ranges(solid), (std::vector<std::vector<uint32_t>>{{4, 0, 12, 1}}));
  // The range recorded with an indexed box ends at its index count less one: 35 for the solid
  // box's 36 indices, 15 for the wire box's 16.
  EXPECT_EQ(std::make_pair(solid->mMinVertexIndex, solid->mMaxVertexIndex), std::make_pair(0u, 35u));
  EXPECT_EQ(solid->mRenderState.GetField(R7RenderStateBlock::eCullMode), 0u);

  const RenderInst* wire = insts[1];
  EXPECT_EQ(wire->mpVertexArray, GetVertexArray(eVertexArray_WireBox));
  // Each run of four indices is a range of its own. Drawn as one strip, the end of one run would
  // be joined to the start of the next, and corner 3 to corner 6 is a diagonal across a face.
  EXPECT_EQ(Ranges(wire), (std::vector<std::vector<uint32_t>>{{3, 0, 3, 1}, {3, 4, 3, 1}, {3, 8, 3, 1}, {3, 12, 3, 1}}));
  EXPECT_EQ(std::make_pair(wire->mMinVertexIndex, wire->mMaxVertexIndex), std::make_pair(0u, 15u));

  // The table holds BufferObject and BufferSimple only.
  const EffectParameterTable* table = solid->mChain.mpTable;
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->GetCount(), 2);
  // The block's twelve floats are three rows of four, with the translation at 3, 7 and 11 and the
  // scale at 0, 5 and 10. The other tests index it the same way.
  const float* world = Block(solid, BufferObject);
  ASSERT_NE(world, nullptr);
  // Columns of the world matrix: scale (2, 1, 1) then the centre (1, 1, 3) moved by the transform.
  EXPECT_EQ(std::vector<float>(world, world + 12), (std::vector<float>{2, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 13}));
  const float* simple = Block(solid, BufferSimple);
  ASSERT_NE(simple, nullptr);
  // The colour fills the first four floats and the clip plane the next four, which are zero when
  // no plane was set.
  EXPECT_EQ(std::vector<float>(simple, simple + 8), (std::vector<float>{0.25f, 0.5f, 0.75f, 1, 0, 0, 0, 0}));
}

// Each draw names its instance after the operation and the record's name.
TEST_F(DebugDrawTest, InstancesAreNamedAfterTheirDrawAndRecord) {
  DebugDrawParams params;
  params.mpName = "probe";
  // A line takes 14 floats, two positions and then a colour for each end. A triangle takes 13,
  // three positions and one colour for the whole of it. A curve takes 12, four coefficients for
  // each axis.
  const float line[14] = {0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  const float triangle[13] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 1, 1};
  const float curve[12] = {0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0};
  DebugDraw::DrawBox(mpView, params, 0, Vector3(0, 0, 0), Vector3(1, 1, 1));
  DebugDraw::DrawSphere(mpView, params, 1, 2.0f);
  DebugDraw::DrawArc(mpView, params, 1, 1.0f, 0.0f, 90.0f);
  DebugDraw::DrawCurve(mpView, params, curve);
  DebugDraw::DrawArrow(mpView, params, 1.0f);
  DebugDraw::DrawAxis(mpView, params, 1.0f);
  DebugDraw::DrawLines(mpView, params, line, 1);
  DebugDraw::DrawTriangles(mpView, params, triangle, 1);
  DebugDrawParams2D screen;
  screen.mpName = "icon";
  screen.mpTexture = GetStaticWhiteTexture();
  screen.mTargetWidth = 64;
  screen.mTargetHeight = 64;
  DebugDraw::DrawBillboard(mpView, screen, Vector2(0.5f, 0.5f), Vector2(8, 8));
  std::vector<std::string> names;
  // A std::string must not be built from a null pointer, so an instance without a name is listed
  // as "(none)" and shows up in the failure message.
  for (const RenderInst* inst : Insts()) names.push_back(inst->mpDebugName ? inst->mpDebugName : "(none)");
  EXPECT_EQ(names, (std::vector<std::string>{"DrawBox: probe", "DrawSphere: probe", "DrawArc: probe",
                                             "DrawCurve: probe", "DrawArrow: probe", "DrawAxis: probe",
                                             "DrawLines: probe", "DrawTriangles: probe", "DrawBillboad: icon"}));
}

// An anti-aliasing pass: one full-screen instance of the binary's variance-0
// effect, drawing the effect pass its draw word names with culling off, over
// a table of the pass's camera, an identity world and the SMAA lookups, with
// the caller's chain on top.
TEST_F(DebugDrawTest, SmaaPassesDrawOneFullScreenInstanceOverTheirLookups) {
  // The binary has to be in the cache before it is asked for by type and features; the fixture
  // adds only those the debug draws use.
  AddBinary(eEffect_FX_SMAA_BlendWeight, 0);
  Handle<R7EffectBinary> binary;
  R7EffectManager::GetEffectAtCurrentQuality(binary, eEffect_FX_SMAA_BlendWeight, 0);
  // Culling is set to a value the pass has to replace, while the depth setting is one it has to
  // keep. Together they show that the caller's state is taken over with only the culling changed.
  R7RenderStateBlock state;
  state.SetField(R7RenderStateBlock::eCullMode, 2);
  state.SetField(R7RenderStateBlock::eZEnable, 0);
  EffectParameterChain inputs;
  EffectParameterMask mask;
  mask.Set(Sampler_sPostInput0);
  // The table joins the caller's chain and comes from the view's heap. It has room for just the
  // one input in the mask.
  EffectParameterTable* input = EffectParameterTable::Create(inputs, mpView->GetHeap(), mask);
  ASSERT_NE(input, nullptr);
  input->SetRenderTarget(Sampler_sPostInput0, 29);
  RenderInst* inst = DrawSmaaPass(mpPass, binary, inputs, state, 1);
  ASSERT_NE(inst, nullptr);
  EXPECT_EQ(Insts(), std::vector<RenderInst*>{inst});
  EXPECT_EQ(inst->mpEffect, Effect(eEffect_FX_SMAA_BlendWeight, 0, 0));
  EXPECT_NE(inst->mpEffect, nullptr);
  EXPECT_EQ(inst->mpVertexArray, GetVertexArray(eVertexArray_FullscreenQuad));
  EXPECT_EQ(Ranges(inst), (std::vector<std::vector<uint32_t>>{{6, 0, 2, 1}}));
  EXPECT_EQ(inst->mPassIndex, 1);
  EXPECT_EQ(inst->mRenderState.GetField(R7RenderStateBlock::eCullMode), 0u);
  EXPECT_EQ(inst->mRenderState.GetField(R7RenderStateBlock::eZEnable), 0u);
  // Newest first: the caller's inputs, then the instance's own table.
  EXPECT_EQ(inst->mChain.mpTable, input);
  ASSERT_NE(inst->mChain.mpParent, nullptr);
  const EffectParameterTable* own = inst->mChain.mpParent->mpTable;
  ASSERT_NE(own, nullptr);
  // Four entries: the camera, the object's world matrix and the two lookups. The caller's input is
  // not among them, since it stays in its own table.
  EXPECT_EQ(own->GetCount(), 4);
  for (int32_t lookup : {Sampler_sSMAAAreaLookup, Sampler_sSMAASearchLookup}) {
    const EffectParameterTable::Word* slot = own->FindSlot(lookup);
    ASSERT_NE(slot, nullptr) << lookup;
    EXPECT_EQ(own->GetKind(own->FindIndex(lookup)), EffectParameterTable::eBinding_Texture);
  }
  const float* world = own->GetBlock(BufferObject);
  ASSERT_NE(world, nullptr);
  EXPECT_EQ(std::vector<float>(world, world + 12), (std::vector<float>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}));
  EXPECT_NE(own->GetBlock(BufferCamera), nullptr);

  Handle<R7EffectBinary> none;  // no binary: nothing recorded
  EXPECT_EQ(DrawSmaaPass(mpPass, none, inputs, state, 0), nullptr);
  EXPECT_EQ(Insts().size(), 1u);
}

TEST_F(DebugDrawTest, TheVarianceComesFromTheBlendModeAndAClipPlaneWithADistance) {
  struct Case {
    const char* mName;
    float mClipPlane[4];
    int32_t mBlendMode;
    uint32_t mVariance;
  };
  // Blend mode 1 contributes 0x80 and a clip plane 0x1000, so both together give 0x1080. What
  // counts for the plane is its fourth number: (0, 1, 0, 0) has a direction but a distance of
  // zero, and does not select the clipped variance.
  const Case cases[] = {{"no clip plane", {0, 0, 0, 0}, 1, 0x80},
                        {"a plane through the origin", {0, 1, 0, 0}, 1, 0x80},
                        {"a plane with a distance", {0, 1, 0, 2}, 1, 0x1080},
                        {"opaque", {0, 0, 0, 0}, 0, 0x0},
                        {"opaque, clipped", {0, 1, 0, 2}, 0, 0x1000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mName);
    DebugDrawParams params;
    std::memcpy(params.mClipPlane, c.mClipPlane, sizeof c.mClipPlane);
    params.SetBlendMode(c.mBlendMode);
    EXPECT_EQ(params.GetVariance(), c.mVariance);
    DebugDraw::DrawSphere(mpView, params, 1, 2.0f);
    ASSERT_FALSE(Insts().empty());
    // The cases all draw into the same pass, so the instances pile up and the one just made is the
    // last.
    const RenderInst* inst = Insts().back();
    EXPECT_EQ(inst->mpEffect, Effect(eEffect_SceneSimple, 0, c.mVariance));
    const float* simple = Block(inst, BufferSimple);
    ASSERT_NE(simple, nullptr);
    // The plane reaches the block whether or not the variance clips: the plane through the origin
    // is written as (0, 1, 0, 0) although the effect chosen for it is the one without clipping.
    EXPECT_EQ(std::vector<float>(simple + 4, simple + 8), std::vector<float>(c.mClipPlane, c.mClipPlane + 4));
  }
}

TEST_F(DebugDrawTest, SpheresDrawOnlyAsWireAndMissingEffectsOrPassesDrawNothing) {
  DebugDrawParams params;
  // Mode 0, which draws a box solid, records nothing for a sphere; the static shapes hold only a
  // wire sphere.
  DebugDraw::DrawSphere(mpView, params, 0, 1.0f);
  EXPECT_TRUE(Insts().empty());
  DebugDraw::DrawSphere(mpView, params, 1, Vector3(1, 2, 3));
  ASSERT_EQ(Insts().size(), 1u);
  EXPECT_EQ(Insts()[0]->mpVertexArray, GetVertexArray(eVertexArray_WireSphere));
  // 800 indices, two to a line, make 400 lines.
  EXPECT_EQ(Ranges(Insts()[0]), (std::vector<std::vector<uint32_t>>{{2, 0, 400, 1}}));
  EXPECT_EQ(Insts()[0]->mMaxVertexIndex, 65535u);

  DebugDrawParams missing;
  missing.mFeatures = 0x1;  // no binary with these features
  DebugDraw::DrawSphere(mpView, missing, 1, 1.0f);
  DebugDrawParams noPass;
  noPass.mPassKind = 0;  // the game view has no pass of kind 0
  DebugDraw::DrawSphere(mpView, noPass, 1, 1.0f);
  // A count of zero records nothing, with a null pointer as well as with valid data.
  DebugDraw::DrawLines(mpView, params, nullptr, 0);
  const float line[14] = {};
  DebugDraw::DrawLines(mpView, params, line, 0);
  EXPECT_EQ(Insts().size(), 1u);
  // Pass 3 has to stay empty too, so a draw that finds no pass of its kind is dropped and does not
  // land in a neighbouring one.
  EXPECT_EQ(mpView->GetPass(3)->GetInstCount(), 0);
}

TEST_F(DebugDrawTest, ArrowsAndAxesDrawTheirStaticShapes) {
  DebugDrawParams params;
  DebugDraw::DrawArrow(mpView, params, 2.0f);
  DebugDraw::DrawAxis(mpView, params, 3.0f);
  const std::vector<RenderInst*> insts = Insts();
  ASSERT_EQ(insts.size(), 2u);
  EXPECT_EQ(insts[0]->mpVertexArray, GetVertexArray(eVertexArray_Arrow));
  // The arrow's 14 vertices are split in two: vertices 0 and 1 are the shaft, one line, and the
  // head follows from vertex 2 as four triangles of three vertices each. Its length is not in the
  // vertices but in the world matrix's scale.
  EXPECT_EQ(Ranges(insts[0]), (std::vector<std::vector<uint32_t>>{{3, 0, 1, 1}, {4, 2, 4, 1}}));
  EXPECT_EQ(Block(insts[0], BufferObject)[0], 2.0f);
  EXPECT_EQ(insts[1]->mpEffect, Effect(eEffect_SceneSimple, 0x400, 0x80));  // vertex colours
  EXPECT_EQ(insts[1]->mpVertexArray, GetVertexArray(eVertexArray_Axis));
  // The six axis vertices make three lines. They carry their own colours, which is why the effect
  // with the 0x400 feature is used.
  EXPECT_EQ(Ranges(insts[1]), (std::vector<std::vector<uint32_t>>{{2, 0, 3, 1}}));
}

TEST_F(DebugDrawTest, ArcsTurnFromPlusZTowardsMinusXWhicheverWayTheAnglesAreGiven) {
  DebugDrawParams params;
  // The same quarter circle three times: as a line, as a line with its angles swapped, and filled
  // (mode 0).
  DebugDraw::DrawArc(mpView, params, 1, 2.0f, 0.0f, 90.0f);
  DebugDraw::DrawArc(mpView, params, 1, 2.0f, 90.0f, 0.0f);
  DebugDraw::DrawArc(mpView, params, 0, 2.0f, 0.0f, 90.0f);
  const std::vector<RenderInst*> insts = Insts();
  ASSERT_EQ(insts.size(), 3u);
  // 32 segments need 33 points. The filled form has the centre in front of them, 34 vertices for
  // 32 triangles that share it.
  EXPECT_EQ(Ranges(insts[0]), (std::vector<std::vector<uint32_t>>{{3, 0, 32, 1}}));
  EXPECT_EQ(Ranges(insts[2]), (std::vector<std::vector<uint32_t>>{{6, 0, 32, 1}}));
  // The radius of 2 is in the matrix, so the vertices checked below lie on a circle of radius 1.
  EXPECT_EQ(Block(insts[0], BufferObject)[0], 2.0f);
  R7VertexArray* arrays[3] = {insts[0]->mpVertexArray, insts[1]->mpVertexArray, insts[2]->mpVertexArray};
  Submit();
  const std::vector<float> forward = Vertices<float>(arrays[0], 33 * 3);
  const std::vector<float> backward = Vertices<float>(arrays[1], 33 * 3);
  const std::vector<float> sector = Vertices<float>(arrays[2], 34 * 3);
  ASSERT_EQ(forward.size(), 99u);
  // The two have to match exactly and in the same order, so swapping the angles must not even
  // reverse the points.
  EXPECT_EQ(forward, backward);
  EXPECT_NEAR(forward[0], 0.0f, 1e-6f);    // starts on +z
  EXPECT_NEAR(forward[2], 1.0f, 1e-6f);
  EXPECT_NEAR(forward[96], -1.0f, 1e-6f);  // ends on -x
  EXPECT_NEAR(forward[98], 0.0f, 1e-6f);
  ASSERT_EQ(sector.size(), 102u);
  EXPECT_EQ(std::vector<float>(sector.begin(), sector.begin() + 3), (std::vector<float>{0, 0, 0}));  // the centre
  EXPECT_EQ(std::vector<float>(sector.begin() + 3, sector.end()), forward);
}

TEST_F(DebugDrawTest, CurvesAndLinesWriteTheirVerticesWithClampedColours) {
  DebugDrawParams params;
  // x = t^3, y = 2t, z = 1.
  const float curve[12] = {1, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 1};
  DebugDraw::DrawCurve(mpView, params, curve);
  // Two lines whose colours go outside 0 to 1 on purpose. In the buffer each end becomes four
  // words, its position and its packed colour, so the four ends take 16 words with the colours at
  // 3, 7, 11 and 15.
  const float lines[28] = {0, 0, 0, 1, 2, 3, 1.5f, 0.5f, -0.2f, 1, 0, 0, 0, 0,
                           4, 5, 6, 7, 8, 9, 1, 1, 1, 1, 0.2f, 0.4f, 0.6f, 0.8f};
  DebugDraw::DrawLines(mpView, params, lines, 2);
  const float triangle[13] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1, 0, 1};
  DebugDraw::DrawTriangles(mpView, params, triangle, 1);
  const std::vector<RenderInst*> insts = Insts();
  ASSERT_EQ(insts.size(), 3u);
  // 20 segments from 21 points at steps of 0.05 in t, so point 10 is t = 0.5, where x = 0.125 and
  // y = 1, and the last point is t = 1.
  EXPECT_EQ(Ranges(insts[0]), (std::vector<std::vector<uint32_t>>{{3, 0, 20, 1}}));
  EXPECT_EQ(insts[1]->mpEffect, Effect(eEffect_SceneSimple, 0x400, 0x80));
  EXPECT_EQ(Ranges(insts[1]), (std::vector<std::vector<uint32_t>>{{2, 0, 2, 1}}));
  EXPECT_EQ(Ranges(insts[2]), (std::vector<std::vector<uint32_t>>{{4, 0, 1, 1}}));
  R7VertexArray* arrays[3] = {insts[0]->mpVertexArray, insts[1]->mpVertexArray, insts[2]->mpVertexArray};
  Submit();
  const std::vector<float> points = Vertices<float>(arrays[0], 21 * 3);
  ASSERT_EQ(points.size(), 63u);
  EXPECT_NEAR(points[10 * 3 + 0], 0.125f, 1e-6f);  // t = 0.5
  EXPECT_NEAR(points[10 * 3 + 1], 1.0f, 1e-6f);
  EXPECT_EQ(std::vector<float>(points.end() - 3, points.end()), (std::vector<float>{1, 2, 1}));
  const std::vector<uint32_t> lineWords = Vertices<uint32_t>(arrays[1], 16);
  ASSERT_EQ(lineWords.size(), 16u);
  EXPECT_EQ(lineWords[3], 0xFF007FFFu);   // 1.5 -> 255, 0.5 -> 127, -0.2 -> 0
  EXPECT_EQ(lineWords[7], 0x00000000u);
  EXPECT_EQ(lineWords[11], 0xFFFFFFFFu);
  // Red is the lowest byte and alpha the highest: 0.2, 0.4, 0.6 and 0.8 times 255 are 51, 102, 153
  // and 204, or 33, 66, 99 and CC in hexadecimal.
  EXPECT_EQ(lineWords[15], 0xCC996633u);
  const std::vector<uint32_t> triangleWords = Vertices<uint32_t>(arrays[2], 12);
  ASSERT_EQ(triangleWords.size(), 12u);
  // The triangle's one colour is repeated for its vertices, so the first and the last hold the
  // same word.
  EXPECT_EQ(triangleWords[3], 0xFF00FF00u);
  EXPECT_EQ(triangleWords[11], 0xFF00FF00u);
}

TEST_F(DebugDrawTest, CursorsAreClampedIntoTheWindowAndFallBackToCursorZerosTexture) {
  // The first cursor is the one whose texture the others fall back to, so its state decides what
  // the second can draw.
  Cursor::CreateFirst();
  Cursor* first = Cursor::GetFirst();
  Cursor* second = Cursor::Create();
  Cursor* third = Cursor::Create();
  HandleBase white = HandleTable::Get()->FindHandleObjectInfo(ResourceAddress("kvcache:static_white_texture.d3dtx"));
  first->SetVisible(true);  // visible, but no texture anywhere: nothing drawn
  DebugDraw::DrawCursors(mpView);
  EXPECT_TRUE(Insts().empty());

  first->SetTexture(Handle<R7Texture>(white));
  first->SetPosition(400, 90);
  first->SetColor(Color(1, 0, 0, 0.5f));
  second->SetVisible(true);
  second->SetTexture(Handle<R7Texture>(ResourceAddress(String("missing.d3dtx"))));  // cannot be loaded
  second->SetPosition(-10, 5000);                                                     // outside: clamped
  second->SetOffset(8.0f, 9.0f);
  second->SetSize(10.0f);
  third->SetTexture(Handle<R7Texture>(white));  // invisible: not drawn
  DebugDraw::DrawCursors(mpView);
  const std::vector<RenderInst*> insts = Insts();
  ASSERT_EQ(insts.size(), 2u);
  EXPECT_STREQ(insts[0]->mpDebugName, "DrawBillboad: DrawCursors");
  struct Expected {
    float mScale;
    float mX, mY;
    Color mColor;
  };
  // The first cursor has the default size 24 and offset (1, 1): x = 400 + 1 and y = 90 - 1, as the
  // offset is added across but taken away vertically. The second is first clamped from (-10, 5000)
  // to (0, 600) and then offset by (8, 9) to (8, 591). It is drawn with the first cursor's
  // texture, because its own cannot be loaded.
  const Expected expected[2] = {{24.0f, 401.0f, 89.0f, Color(1, 0, 0, 0.5f)}, {10.0f, 8.0f, 591.0f, Color(1, 1, 1, 1)}};
  for (int32_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const RenderInst* inst = insts[static_cast<size_t>(i)];
    EXPECT_EQ(inst->mpEffect, Effect(eEffect_SceneSimple_Texture, 0x80, 0x80));
    EXPECT_NE(inst->mpEffect, nullptr);
    EXPECT_EQ(inst->mpVertexArray, GetVertexArray(eVertexArray_Quad));
    EXPECT_EQ(Ranges(inst), (std::vector<std::vector<uint32_t>>{{6, 0, 2, 1}}));
    EXPECT_EQ(inst->mRenderState.GetField(R7RenderStateBlock::eZEnable), 0u);
    EXPECT_EQ(inst->mRenderState.GetField(R7RenderStateBlock::eZWriteEnable), 0u);
    EXPECT_EQ(inst->mRenderState.GetField(R7RenderStateBlock::eZFunc), 3u);
    const EffectParameterTable* table = inst->mChain.mpTable;
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->GetCount(), 5);  // camera, object, texture, simple and the diffuse sampler
    const EffectParameterTable::Word* sampler = table->FindSlot(Sampler_sDiffuseMap);
    ASSERT_NE(sampler, nullptr);
    EXPECT_EQ(EffectParameterTable::SlotTexture(sampler), GetStaticWhiteTexture());
    const float* world = Block(inst, BufferObject);
    ASSERT_NE(world, nullptr);
    EXPECT_FLOAT_EQ(world[0], expected[i].mScale);
    EXPECT_FLOAT_EQ(world[5], expected[i].mScale);
    EXPECT_FLOAT_EQ(world[3], expected[i].mX);
    EXPECT_FLOAT_EQ(world[7], expected[i].mY);
    const float* simple = Block(inst, BufferSimple);
    EXPECT_EQ(Color(simple[0], simple[1], simple[2], simple[3]), expected[i].mColor);
  }
}

// A font made in code: "A", "B", a space and character 0, glyphs 8 x 16
// pixels advancing 10, on a 20-pixel line.
Font* MakeFont() {
  // The font is returned as a plain pointer; DebugDrawTextTest hands it to the object cache.
  auto* font = new Font;
  font->mName = String("Test Font");
  font->mHeight = 20.0f;
  for (uint32_t c : {0u, uint32_t('A'), uint32_t('B'), uint32_t(' ')}) {
    Font::GlyphInfo glyph;
    // The glyph's place across the page comes from the low three bits of its character: 'A' is 65,
    // 65 & 7 = 1, so it spans 0.125 to 0.25. The text test expects those same texture coordinates.
    const float u = static_cast<float>(c & 7) / 8.0f;
    glyph.mGlyph = TRect<float>{u, u + 0.125f, 0.0f, 0.5f};
    // The space has no width but the same advance as the others, so it moves the pen without
    // making a quad.
    glyph.mWidth = c == ' ' ? 0.0f : 8.0f;
    glyph.mHeight = 16.0f;
    glyph.mXOffset = 1.0f;
    glyph.mYOffset = 2.0f;
    glyph.mXAdvance = 10.0f;
    font->mGlyphInfo[c] = glyph;
  }
  if (font->CreateTexturePages(1)) font->GetTexture(0)->CreateSolidColor(Color(1, 1, 1, 1));
  return font;
}

TEST_F(StaticResourcesFixture, FontGlyphsMissingOrEmptyFallBackToCharacterZero) {
  // Without a character 0 there is nothing to fall back to, and the lookup gives null.
  Font font;
  EXPECT_EQ(font.GetGlyphInfo('A'), nullptr);
  Font::GlyphInfo zero, a, empty;
  zero.mGlyph = TRect<float>{0.0f, 0.5f, 0.0f, 1.0f};
  a.mGlyph = TRect<float>{0.5f, 1.0f, 0.0f, 1.0f};
  // Left and right are equal, so the glyph covers nothing; it is present in the map but counts as
  // missing.
  empty.mGlyph = TRect<float>{0.25f, 0.25f, 0.0f, 1.0f};
  font.mGlyphInfo[0] = zero;
  font.mGlyphInfo['A'] = a;
  font.mGlyphInfo['E'] = empty;
  EXPECT_EQ(font.GetGlyphInfo('A'), &font.mGlyphInfo['A']);
  EXPECT_EQ(font.GetGlyphInfo('Z'), &font.mGlyphInfo[0]);
  EXPECT_EQ(font.GetGlyphInfo('E'), &font.mGlyphInfo[0]);
  const Font::GlyphInfo fresh;
  EXPECT_EQ(std::make_tuple(fresh.mTexturePage, fresh.mWidth, fresh.mHeight, fresh.mXAdvance),
            std::make_tuple(0, -1.0f, -1.0f, -1.0f));
}

class DebugDrawTextTest : public DebugDrawTest {
 protected:
  // The font is cached after the base fixture is up, under the name the default font is looked up
  // by. A draw that sets no font then uses it. The target size turns text positions, given as
  // fractions, into pixels.
  void SetUp() override {
    DebugDrawTest::SetUp();
    mpFont = MakeFont();
    mFont = ObjectCacheManager::Get()->AddObject(ResourceAddress(Symbol("default.font")), mpFont,
                                                 GetTypeDescription<Font>());
    ASSERT_EQ(GetDefaultFont(), mpFont);
    mParams.mTargetWidth = 800;
    mParams.mTargetHeight = 600;
  }
  void TearDown() override {
    // The font's handle is let go before the base class submits an open frame and stops the static
    // resources.
    mFont.Clear();
    DebugDrawTest::TearDown();
  }
  Font* mpFont = nullptr;
  HandleBase mFont;
  DebugDrawParams2D mParams;
};

TEST_F(DebugDrawTextTest, GlyphsAreQuadsAlongThePenAndLineFeedsStartANewLine) {
  mParams.mpName = "label";
  DebugDraw::DrawString(mpView, mParams, Vector2(0.5f, 0.25f), "A\nB Ax", 5);  // the length leaves "x" out
  const std::vector<RenderInst*> insts = Insts();
  ASSERT_EQ(insts.size(), 1u);
  const RenderInst* inst = insts[0];
  // The instance's name holds the record's name and just the characters drawn, cut at the given
  // length.
  EXPECT_STREQ(inst->mpDebugName, "DrawString[label]: A\nB A");
  EXPECT_EQ(inst->mpEffect, Effect(eEffect_SceneSimple_Texture, 0, 0x80));
  // Three of the five characters give quads, the line feed and the space none: 3 * 2 = 6 triangles
  // over 3 * 4 = 12 vertices. The text's origin goes into the world matrix as 0.5 * 800 and 0.25 *
  // 600.
  EXPECT_EQ(Ranges(inst), (std::vector<std::vector<uint32_t>>{{4, 0, 6, 1}}));
  EXPECT_EQ(std::make_pair(inst->mMinVertexIndex, inst->mMaxVertexIndex), std::make_pair(0u, 12u));
  const float* world = Block(inst, BufferObject);
  ASSERT_NE(world, nullptr);
  EXPECT_EQ(std::make_pair(world[3], world[7]), std::make_pair(400.0f, 150.0f));
  EXPECT_EQ(EffectParameterTable::SlotTexture(inst->mChain.mpTable->FindSlot(Sampler_sDiffuseMap)),
            mpFont->GetTexture(0));
  R7VertexArray* array = inst->mpVertexArray;
  ASSERT_NE(array, nullptr);
  EXPECT_EQ(array->GetIndexBuffer(), GetIndexBuffer(eIndexBuffer_Quads));
  Submit();
  // A quad takes 16 floats, four vertices of x, y, u and v, so the quads start at 0, 16 and 32.
  const std::vector<float> v = Vertices<float>(array, 3 * 16);
  ASSERT_EQ(v.size(), 48u);
  // "A": top-left, bottom-left, bottom-right, top-right at the pen plus the offsets.
  EXPECT_EQ(std::vector<float>(v.begin(), v.begin() + 16),
            (std::vector<float>{1, 2, 0.125f, 0, 1, 18, 0.125f, 0.5f, 9, 18, 0.25f, 0.5f, 9, 2, 0.25f, 0}));
  // "B" starts the second line at x = 0; the space advances without a quad.
  EXPECT_EQ(std::make_pair(v[16], v[17]), std::make_pair(1.0f, 22.0f));
  // The second "A" follows "B" and the space, so the pen is at 2 * 10 = 20 and the glyph's offset
  // of 1 puts it at 21. Its y is the 20-pixel line height plus the offset of 2.
  EXPECT_EQ(std::make_pair(v[32], v[33]), std::make_pair(21.0f, 22.0f));
}

TEST_F(DebugDrawTextTest, LongStringsDrawInChunksTheQuadListCovers) {
  // One character more than the shared index list has quads for, which forces a second draw with a
  // single quad in it.
  const std::string text(static_cast<size_t>(kQuadListQuads) + 1, 'A');
  DebugDraw::DrawString(mpView, mParams, Vector2(0, 0), String(text.c_str()));
  const std::vector<RenderInst*> insts = Insts();
  ASSERT_EQ(insts.size(), 2u);
  EXPECT_EQ(Ranges(insts[0]), (std::vector<std::vector<uint32_t>>{{4, 0, 2u * kQuadListQuads, 1}}));
  // The second draw's range starts at 0 again because the chunk has its own vertices; indices that
  // went on from the first chunk would be past what the shared list holds.
  EXPECT_EQ(Ranges(insts[1]), (std::vector<std::vector<uint32_t>>{{4, 0, 2, 1}}));
  R7VertexArray* array = insts[1]->mpVertexArray;
  Submit();
  // The chunk goes on where the first stopped.
  const std::vector<float> v = Vertices<float>(array, 4);
  ASSERT_EQ(v.size(), 4u);
  // The pen is carried from chunk to chunk: 10 pixels for each glyph of the first, plus the
  // glyph's own offset of 1.
  EXPECT_EQ(v[0], 10.0f * kQuadListQuads + 1.0f);
}

TEST_F(DebugDrawTextTest, FormattedStringsDrawWhatTheBufferHolds) {
  const std::string text(3000, 'B');
  DebugDraw::DrawStringf(mpView, mParams, Vector2(0, 0), "%s", text.c_str());
  DebugDraw::DrawStringf(mpView, mParams, Vector2(0, 0), "%d%s", 7, "A");  // '7' has no glyph: character 0's
  const std::vector<RenderInst*> insts = Insts();
  ASSERT_EQ(insts.size(), 2u);
  // The 3,000 characters are cut to 2,047, and the cut text is drawn and not dropped. "7A" is
  // short enough to stay whole and gives two quads.
  EXPECT_EQ(Ranges(insts[0]), (std::vector<std::vector<uint32_t>>{{4, 0, 2 * 2047, 1}}));
  EXPECT_EQ(Ranges(insts[1]), (std::vector<std::vector<uint32_t>>{{4, 0, 4, 1}}));

}

// A texture still streaming that a screen draw samples is read in full
// before the frame draws; a texture made in code has nothing to read.
TEST_F(DebugDrawTest, ScreenDrawsAskForEverySurfaceOfAStreamingTexture) {
  R7Texture source;
  R7TextureCreateParams params;
  params.mFormat = eSurface_ARGB8;
  params.mWidth = params.mHeight = 16;
  ASSERT_TRUE(source.Create(params));
  int32_t written = -1;
  const typetest::Bytes file = typetest::StreamBytes(typetest::WriteBinary(source, &written));
  ASSERT_EQ(written, 1);
  R7Texture streaming;
  ASSERT_EQ(typetest::ReadBinary(
                CreateBufferStream(Symbol("debug.d3dtx"), const_cast<uint8_t*>(file.data()), file.size()), streaming),
            1);
  ASSERT_TRUE(streaming.HasStreamData());
  RenderFrameUpdateList* updates = mpFrame->GetUpdateList();
  // The frame may have updates queued already, so the test looks at the change in the count and
  // not at the count itself.
  const int32_t before = updates->GetUpdateCount();
  DebugDraw::DrawSprite(mpPass, GetStaticWhiteTexture(), Vector2(0, 0), Vector2(1, 1), 0.0f, Color(1, 1, 1, 1));
  EXPECT_EQ(updates->GetUpdateCount(), before);
  DebugDraw::DrawSprite(mpPass, &streaming, Vector2(0, 0), Vector2(1, 1), 0.0f, Color(1, 1, 1, 1));
  EXPECT_EQ(updates->GetUpdateCount(), before + 1);
  updates->RemoveResourceUpdate(&streaming);  // the texture goes before the frame runs
}

// The same draws with frames on the render thread, which streams the texture
// and drops its pixel stream while the main thread goes on drawing it in the
// next frames.
class DebugDrawThreadedTest : public DebugDrawTest {
 protected:
  // Set in the constructor because SetUp reads it when it makes the device.
  DebugDrawThreadedTest() { mbThreaded = true; }
  // Opens the next frame once Submit has closed the last. mpPass is cleared first, so a frame or
  // view that could not be made leaves it null for the test to notice. mpView is not renewed here,
  // so after this call only mpFrame and mpPass belong to the open frame.
  void BeginFrameWithPass() {
    mpPass = nullptr;
    if (!RenderThread::BeginFrame()) return;
    mpFrame = RenderThread::GetCurrentFrame();
    if (RenderView* view = AddGameView(mpFrame)) mpPass = view->GetPass(4);
  }
};

TEST_F(DebugDrawThreadedTest, ScreenDrawsReadAStreamingTextureInOnTheRenderThread) {
  // Create gives null when it makes no manager here, and the test then leaves the destruction to
  // whoever owns it.
  const bool ownStreams = AsyncStreamManager::Create() != nullptr;
  R7Texture source;
  R7TextureCreateParams params;
  params.mFormat = eSurface_ARGB8;
  params.mWidth = params.mHeight = 128;
  // The render thread has to be idle before the main thread creates and writes the source texture.
  ASSERT_TRUE(RenderThread::WaitForIdle());
  ASSERT_TRUE(source.Create(params));
  int32_t written = -1;
  const typetest::Bytes file = typetest::StreamBytes(typetest::WriteBinary(source, &written));
  ASSERT_EQ(written, 1);
  // A few textures in turn: each is read in by the frame that first draws it,
  // while the main thread already fills the frames behind that one.
  for (int32_t round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    R7Texture streaming;
    // The first round goes on with the frame SetUp opened; later rounds find it submitted and open
    // their own.
    if (!mpFrame) BeginFrameWithPass();
    ASSERT_NE(mpFrame, nullptr);
    ASSERT_EQ(typetest::ReadBinary(
                  CreateBufferStream(Symbol("debug.d3dtx"), const_cast<uint8_t*>(file.data()), file.size()), streaming),
              1);
    mpFrame->GetUpdateList()->RemoveResourceUpdate(&streaming);  // only the draws ask for it
    ASSERT_TRUE(streaming.HasStreamData());
    for (int32_t frame = 0; frame < 4; ++frame) {
      if (!mpFrame) BeginFrameWithPass();
      ASSERT_NE(mpPass, nullptr);
      DebugDraw::DrawSprite(mpPass, &streaming, Vector2(0, 0), Vector2(1, 1), 0.0f, Color(1, 1, 1, 1));
      Submit();
    }
    // Submitted frames may still be using the texture, a local that ends with this round, so the
    // render thread has to finish before the checks and before the texture is destroyed.
    ASSERT_TRUE(RenderThread::WaitForIdle());
    // A 128 x 128 texture with its full chain of halved sizes has 8 surfaces, from 128 down to 1.
    EXPECT_EQ(streaming.mNumSurfacesLoaded, 8u);
    EXPECT_FALSE(streaming.IsReadPending());
    EXPECT_FALSE(streaming.HasStreamData()) << "a complete texture drops its pixel stream";
  }
  if (ownStreams) AsyncStreamManager::Destroy();
}

TEST_F(DebugDrawTest, FullscreenTexturesAndSpritesUseTheirOwnStates) {
  R7Texture* white = GetStaticWhiteTexture();
  DebugDraw::DrawFullscreenTexture(mpPass, white, Color(1, 1, 1, 1), false, false);
  DebugDraw::DrawSprite(mpPass, white, Vector2(0.25f, 0.125f), Vector2(0.5f, 0.25f), 0.0f, Color(1, 1, 1, 1));
  DebugDraw::DrawSprite(mpPass, white, Vector2(0.25f, 0.125f), Vector2(0.5f, 0.25f), 3.14159265f, Color(1, 1, 1, 1));
  const std::vector<RenderInst*> insts = Insts();
  ASSERT_EQ(insts.size(), 3u);
  struct Case {
    int32_t mBlendMode;
    uint32_t mDepthFunction;
  };
  // The full-screen texture keeps depth function 3, as the cursors do, while both sprites use 7. A
  // turned sprite differs from a straight one in its matrix alone.
  const Case cases[3] = {{0, 3}, {1, 7}, {1, 7}};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    R7RenderStateBlock expected;
    expected.SetBlendMode(cases[i].mBlendMode);
    EXPECT_EQ(insts[i]->mRenderState.GetField(R7RenderStateBlock::eZFunc), cases[i].mDepthFunction);
    EXPECT_EQ(insts[i]->mRenderState.GetField(R7RenderStateBlock::eCullMode), 0u);
    EXPECT_EQ(insts[i]->mpEffect, Effect(eEffect_SceneSimple_Texture, 0, 0));
    EXPECT_EQ(insts[i]->mpVertexArray, GetVertexArray(eVertexArray_Quad));
  }
  const float* fullscreen = Block(insts[0], BufferObject);
  EXPECT_EQ(std::vector<float>(fullscreen, fullscreen + 12), (std::vector<float>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}));
  // Size on the diagonal and position at 3 and 7, both as fractions of the target: 0.5 x 0.25 at
  // (0.25, 0.125).
  const float* sprite = Block(insts[1], BufferObject);
  EXPECT_EQ(std::vector<float>(sprite, sprite + 8), (std::vector<float>{0.5f, 0, 0, 0.25f, 0, 0.25f, 0, 0.125f}));
  // Turned half a turn about its centre: the corner (0, 0) lands on (w, h) from the position.
  const float* turned = Block(insts[2], BufferObject);
  // Half a turn makes the scale negative, and the translation moves by the size to keep the centre
  // at (0.5, 0.25): 0.25 + 0.5 = 0.75 and 0.125 + 0.25 = 0.375. The tolerance is for the sine and
  // cosine of a rounded pi.
  EXPECT_NEAR(turned[0], -0.5f, 1e-6f);
  EXPECT_NEAR(turned[3], 0.75f, 1e-6f);
  EXPECT_NEAR(turned[5], -0.25f, 1e-6f);
  EXPECT_NEAR(turned[7], 0.375f, 1e-6f);
}

}  // namespace
