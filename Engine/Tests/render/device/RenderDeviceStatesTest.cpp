// Applying render-state blocks through the device's cache, binding targets,
// viewports and clears, the render-target pool and textures made in code,
// all read from the recording device's call log.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "RenderDeviceTestSupport.h"
#include "render/device/R7Texture.h"
#include "render/device/RenderTargetPool.h"
#include "render/device/RenderTargets.h"
#include "handles/FrameCounters.h"

namespace {

using namespace rendertest;
using B = R7RenderStateBlock;

class RenderStatesTest : public DeviceFixture {
 protected:
  void SetUp() override {
    DeviceFixture::SetUp();
    ASSERT_TRUE(Create());
    Recorder()->ClearLog();
  }
};

TEST_F(RenderStatesTest, TheFirstBlockSetsEveryStateInOrderThenOnlyChanges) {
  B block;
  RenderDevice::ApplyRenderStateBlock(block);
  const std::vector<std::string> all = TakeLog();
  // Blending, depth, colour writes, culling, alpha test, stencil, slope
  // bias, fill mode and depth bias: no depth bounds on this device.
  const std::vector<std::string> expected = {
      "SetRenderState(27, 0)",  "SetRenderState(171, 1)", "SetRenderState(19, 2)",  "SetRenderState(20, 1)",
      "SetRenderState(206, 0)", "SetRenderState(209, 1)", "SetRenderState(207, 1)", "SetRenderState(208, 1)",
      "SetRenderState(7, 0)",   "SetRenderState(23, 4)",  "SetRenderState(14, 0)",  "SetRenderState(168, 15)",
      "SetRenderState(22, 2)",  "SetRenderState(15, 0)",  "SetRenderState(25, 1)",  "SetRenderState(24, 0)",
      "SetRenderState(52, 0)",  "SetRenderState(53, 1)",  "SetRenderState(54, 1)",  "SetRenderState(55, 1)",
      "SetRenderState(56, 1)",  "SetRenderState(57, 0)",  "SetRenderState(58, 0)",  "SetRenderState(59, 0)",
      "SetRenderState(175, 0)", "SetRenderState(8, 3)",   "SetRenderState(195, 0)"};
  EXPECT_EQ(all, expected);
  RenderDevice::ApplyRenderStateBlock(block);
  EXPECT_TRUE(TakeLog().empty());
  B flipped = block;
  flipped.SetField(B::eCullFlip, 1);  // clockwise becomes counter-clockwise
  RenderDevice::ApplyRenderStateBlock(flipped);
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"SetRenderState(22, 3)"}));
  B wire = flipped;
  wire.SetField(B::eFillMode, 1);
  RenderDevice::ApplyRenderStateBlock(wire);
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"SetRenderState(8, 2)", "SetRenderState(195, -0.001)"}));
  B small = flipped;
  small.SetField(B::eSmallDepthBias, 1);
  RenderDevice::ApplyRenderStateBlock(small);
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"SetRenderState(8, 3)", "SetRenderState(195, -1e-06)"}));
  B blended = small;
  blended.SetBlendMode(eBlendMode_Alpha);
  blended.SetField(B::eDestBlendAlpha, 10);  // the blend factor
  RenderDevice::ApplyRenderStateBlock(blended);
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"SetRenderState(27, 1)", "SetRenderState(19, 5)",
                                                 "SetRenderState(20, 6)", "SetRenderState(208, 14)"}));
  // After a reset the cache is unknown again: everything is set.
  RenderDevice::ResetStateCache();
  RenderDevice::ApplyRenderStateBlock(blended);
  EXPECT_EQ(TakeLog().size(), expected.size());
}

TEST_F(RenderStatesTest, BindingTargetsViewportsAndClears) {
  R7Texture depth;
  R7TextureCreateParams params;
  params.mFormat = eSurface_DepthPCF16;
  params.mUsage = eResourceUsage_RenderTarget;
  params.mWidth = 256;
  params.mHeight = 128;
  params.mMipCount = 1;
  ASSERT_TRUE(depth.Create(params));
  RenderSurfaceRef depthOnly;
  depthOnly.SetDepth(&depth);
  RenderClear clear = RenderClear::All(2.0f, -1.0f, 0.5f, 1.0f);
  RenderDevice::BindRenderTargetsAndClear(depthOnly, clear);
  std::vector<std::string> log = TakeLog();
  EXPECT_EQ(Calls(log, "CreateRenderTarget(256, 128").size(), 1u);  // the dummy colour surface
  // D16 has no stencil: colour and depth only; colours clamped (2 -> 255, -1 -> 0).
  EXPECT_EQ(Calls(log, "Clear(").at(0), "Clear(0, 3, " + std::to_string(0xFFFF007Fu) + ", 1, 0)");
  EXPECT_EQ(Calls(log, "SetViewport(0, 0, 256, 128, 0, 1)").size(), 1u);
  RenderDevice::BindRenderTargetsAndClear(depthOnly, RenderClear::None());
  log = TakeLog();
  EXPECT_TRUE(Calls(log, "CreateRenderTarget(").empty());  // the same size reuses the surface
  EXPECT_EQ(Calls(log, "SetViewport(").size(), 1u);       // a bind always sets its full viewport
  EXPECT_TRUE(Calls(log, "Clear(").empty());

  // A colour target without a depth target: a clear of everything clears
  // the colour alone (asking the device for depth too would lose it all).
  R7Texture target;
  params.mFormat = eSurface_ARGB8;
  params.mWidth = 8;
  params.mHeight = 4;
  ASSERT_TRUE(target.Create(params));
  RenderDevice::BindRenderTargetsAndClear(RenderSurfaceRef(&target, 0), RenderClear::All(0.0f, 1.0f, 0.0f, 1.0f));
  log = TakeLog();
  EXPECT_EQ(Calls(log, "SetDepthStencilSurface(").size(), 1u);
  EXPECT_EQ(Calls(log, "Clear(").at(0), "Clear(0, 1, " + std::to_string(0xFF00FF00u) + ", 1, 0)");
  R7TextureLock lock;
  R7TextureLockRequest read;
  read.mbRead = true;
  ASSERT_TRUE(target.LockSurface(lock, read));
  uint32_t texel = 0;
  std::memcpy(&texel, lock.mpData + lock.mPitch * 3 + 4 * 7, sizeof texel);
  EXPECT_EQ(texel, 0xFF00FF00u) << "the colour was cleared";
  target.UnlockSurface(lock);

  RenderViewport v;
  v.Set(100, 50, 10, 20, 0.0f, 1.0f);
  RenderDevice::SetViewport(v);
  RenderDevice::SetViewport(v);
  log = TakeLog();
  EXPECT_EQ(Calls(log, "SetViewport(").size(), 1u);
  EXPECT_EQ(Calls(log, "SetScissorRect(").size(), 1u);

  RenderDevice::PopRenderTargets();  // empty stack: nothing
  EXPECT_TRUE(TakeLog().empty());
  R7Texture color;
  params.mFormat = eSurface_ARGB8;
  params.mWidth = 64;
  params.mHeight = 32;
  ASSERT_TRUE(color.Create(params));
  RenderDevice::PushRenderTargets(RenderSurfaceRef(&color, 0), RenderClear::None());
  RenderDevice::PopRenderTargets();
  log = TakeLog();
  EXPECT_EQ(Calls(log, "SetViewport(10, 20, 100, 50, 0, 1)").size(), 1u);  // the pushed viewport comes back

  RenderViewport shrunk;
  shrunk.Set(100, 50, 0, 0, 0.0f, 1.0f);
  shrunk.Shrink(5);
  EXPECT_EQ(shrunk.mX, 5);
  EXPECT_EQ(shrunk.mWidth, 90);
  const float normalized[4] = {0.5f, 0.25f, 0.1f, 0.3f};
  const RenderViewport fromNormalized = RenderViewport::FromNormalized(normalized, 0.0f, 1.0f, 1280, 720);
  EXPECT_EQ(fromNormalized.mWidth, 640);
  EXPECT_EQ(fromNormalized.mHeight, 180);
  EXPECT_EQ(fromNormalized.mX, 128);
  EXPECT_EQ(fromNormalized.mY, 216);
}

// A restart that keeps the device forgets the pushed targets and lets the
// dummy colour surfaces go: the next pop restores nothing, and the next
// depth-only bind makes its surface again.
// A clear colour packs each component clamped to [0, 1]; a component that is
// not a number (a colour from prefs or scripts) packs as 0.
TEST(RenderClearColor, ComponentsPackClampedAndNaNAsZero) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    float r, g, b, a;
    uint32_t packed;
  } cases[] = {
      {1.0f, 0.5f, 0.0f, 1.0f, 0xFFFF7F00u},
      {2.0f, -1.0f, inf, -inf, 0x00FF00FFu},
      {nan, 0.5f, nan, 1.0f, 0xFF007F00u},
      {nan, nan, nan, nan, 0u},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RenderClear::All(c.r, c.g, c.b, c.a).PackedColor(), c.packed) << std::hex << c.packed;
  }
}

TEST_F(RenderStatesTest, ClearingTheRunListsForgetsPushedTargetsAndDummySurfaces) {
  IDirect3DSurface9* dummy = RenderDevice::GetDummyColorSurface(64, 32);
  ASSERT_NE(dummy, nullptr);
  dummy->Release();  // the device keeps its own reference
  R7TextureCreateParams params;
  params.mWidth = 64;
  params.mHeight = 32;
  R7Texture color;
  ASSERT_TRUE(color.Create(params));
  RenderViewport v;
  v.Set(100, 50, 10, 20, 0.0f, 1.0f);
  RenderDevice::SetViewport(v);
  RenderDevice::PushRenderTargets(RenderSurfaceRef(&color, 0), RenderClear::None());
  TakeLog();

  RenderDevice::ClearRunLists();
  TakeLog();
  RenderDevice::PopRenderTargets();
  EXPECT_TRUE(TakeLog().empty()) << "nothing pushed any more";
  IDirect3DSurface9* again = RenderDevice::GetDummyColorSurface(64, 32);
  ASSERT_NE(again, nullptr);
  again->Release();
  EXPECT_EQ(Calls(TakeLog(), "CreateRenderTarget(").size(), 1u) << "made again";
}

TEST_F(RenderStatesTest, ThePoolReusesTargetsAndPurgesOldOnes) {
  R7Texture* a = RenderTargetPool::Acquire(eRenderTargetUsage_RGBA8, 64, 32, 1);
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(RenderTargetPool::Release(a));
  EXPECT_FALSE(RenderTargetPool::Release(a));  // no longer in use
  EXPECT_EQ(RenderTargetPool::Acquire(eRenderTargetUsage_RGBA8, 64, 32, 1), a);
  R7Texture* b = RenderTargetPool::Acquire(eRenderTargetUsage_RGBA8, 64, 32, 2);  // another mip count
  EXPECT_NE(b, a);
  EXPECT_EQ(RenderTargetPool::Acquire(eRenderTargetUsage_RGBA8, 0, 32, 1), nullptr);
  RenderTargetPool::Release(a);
  RenderTargetPool::Release(b);
  EXPECT_EQ(RenderTargetPool::GetFreeCount(), 2);
  for (int32_t frame = 1; frame < RenderTargetPool::kPurgeAge; ++frame) {
    FrameCounters::AdvanceEngineFrame();
    RenderTargetPool::Recycle();
  }
  EXPECT_EQ(RenderTargetPool::GetFreeCount(), 2);
  FrameCounters::AdvanceEngineFrame();
  RenderTargetPool::Recycle();  // the 10th frame after the acquire
  EXPECT_EQ(RenderTargetPool::GetFreeCount(), 0);

  R7Texture* shadow = RenderTargetPool::Acquire(eRenderTargetUsage_ShadowMap16, 32, 32, 1);
  ASSERT_NE(shadow, nullptr);
  EXPECT_EQ(shadow->mSurfaceFormat, eSurface_DepthPCF16);
  EXPECT_EQ(shadow->mSamplerState.GetField(R7SamplerStateBlock::eFilter), 1u);
  EXPECT_EQ(shadow->mSamplerState.GetField(R7SamplerStateBlock::eAddressU), 0u);
  PooledRenderTarget* detached = RenderTargetPool::Detach(shadow);
  ASSERT_NE(detached, nullptr);
  RenderTargetPool::Return(detached);
  RenderTargetPool::Recycle();
  EXPECT_EQ(RenderTargetPool::GetFreeCount(), 1);
  RenderTargetPool::Clear();
  EXPECT_EQ(RenderTargetPool::GetFreeCount(), 0);

  EXPECT_TRUE(IsRenderTargetUsageCompatible(13, 14));
  EXPECT_TRUE(IsRenderTargetUsageCompatible(15, 14));
  EXPECT_FALSE(IsRenderTargetUsageCompatible(14, 13));
  EXPECT_STREQ(GetRenderTargetUsageName(16), "eRenderTargetUsage_LinearDepth");
  EXPECT_STREQ(GetRenderTargetUsageName(9), "Unknown");
}

uint32_t Texel(R7Texture& texture, int32_t index) {
  R7TextureLockRequest read;
  read.mbRead = true;
  R7TextureLock lock;
  if (!texture.LockSurface(lock, read)) return 0xDEADBEEFu;
  uint32_t texel;
  std::memcpy(&texel, lock.mpData + index * 4, 4);
  texture.UnlockSurface(lock);
  return texel;
}

TEST_F(RenderStatesTest, TexturesMadeInCode) {
  R7Texture solid;
  ASSERT_TRUE(solid.CreateSolidColor(Color(1.5f, 0.5f, -1.0f, 1.0f)));
  EXPECT_EQ(Texel(solid, 0), 0xFFFF7F00u);
  EXPECT_EQ(solid.GetMemoryCategory(), R7RenderResource::eMemory_MiscTexture);

  R7Texture ramp;
  ASSERT_TRUE(ramp.CreateToonGradient(Color(0.7f, 0.7f, 0.7f, 1.0f), Color(1, 1, 1, 1), 3));
  EXPECT_EQ(ramp.mWidth, 64u);
  EXPECT_EQ(Texel(ramp, 0), 0xFFB2B2B2u);   // 0.7
  EXPECT_EQ(Texel(ramp, 21), 0xFFB2B2B2u);
  EXPECT_EQ(Texel(ramp, 22), 0xFFD8D8D8u);  // 0.85
  EXPECT_EQ(Texel(ramp, 43), 0xFFD8D8D8u);
  EXPECT_EQ(Texel(ramp, 44), 0xFFFFFFFFu);  // white
  EXPECT_EQ(Texel(ramp, 63), 0xFFFFFFFFu);
  R7Texture nine;
  ASSERT_TRUE(nine.CreateToonGradient(Color(0.7f, 0.7f, 0.7f, 1.0f), Color(1, 1, 1, 1), 9));
  EXPECT_NE(Texel(nine, 63), 0xFFFFFFFFu);  // eight bands of 8 fit: the last is not white

  R7Texture empty;
  R7TextureCreateParams zero;
  EXPECT_FALSE(empty.Create(zero));
  Recorder()->FailNextAllocations(1);
  R7TextureCreateParams params;
  params.mWidth = params.mHeight = 16;
  EXPECT_FALSE(empty.Create(params));
  uint32_t tallies[2] = {0, 0};
  tallies[1] = ScratchStack::TakeCounterB();
  EXPECT_EQ(tallies[1], 16u * 16u * 4u + 8u * 8u * 4u + 4u * 4u * 4u + 2u * 2u * 4u + 4u);  // the full chain's bytes
}

}  // namespace
