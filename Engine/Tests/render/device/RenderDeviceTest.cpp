// The render device over a recording Direct3D object: creation and what it
// probes, failures, the lost-device cycle, resets that keep resources,
// display modes, features and the background frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "D3D9/D3D9Shim.h"
#include "RenderDeviceTestSupport.h"
#include "platform/base/ProgramServices.h"
#include "platform/program/GameWindow.h"
#include "render/device/R7Texture.h"
#include "handles/PropertySet.h"
#include "render/scene/RenderAgentModules.h"
#include "scene/LightInstance.h"
#include "scene/Scene.h"
#include "scene/SceneRenderHooks.h"
#include "render/device/RenderTargets.h"

namespace {

using namespace rendertest;

// Each test here sets up its own device or does without one. gProfile describes the hardware the
// recording object pretends to be, so a test changes it before Create(), and uses Recorder() only
// once a device has been made.
class RenderDeviceTest : public DeviceFixture {};

TEST_F(RenderDeviceTest, CreationProbesShaderModel3) {
  ASSERT_TRUE(Create());
  EXPECT_TRUE(RenderDevice::IsDeviceReady());
  // Bits 0-13, 16 and 17: everything the profile offers, no 9Ex (19) and no
  // depth bounds (4).
  const uint32_t expected = 0x3FEFu | (1u << 16) | (1u << 17);
  // 0x3FEF is 0x3FFF (bits 0 to 13) with bit 4 taken out; with bits 16 and 17 the whole mask is
  // 0x33FEF. An exact comparison also catches a bit that should not be set.
  EXPECT_EQ(RenderDevice::GetCapabilities(), expected);
  EXPECT_TRUE(RenderDevice::IsPlainD3D9());
  const struct {
    int32_t mSurface;
    D3DFORMAT mFormat;
  } table[] = {{eSurface_ARGB8, D3DFMT_A8R8G8B8}, {eSurface_R16F, D3DFMT_R16F},    {eSurface_DepthPCF16, D3DFMT_D16},
               {eSurface_DepthPCF24, D3DFMT_D24X8}, {eSurface_Depth16, D3DFMT_DF16}, {eSurface_Depth24, D3DFMT_DF24},
               {eSurface_DepthStencil32, D3DFMT_INTZ}, {eSurface_DXT5A, D3DFMT_ATI1}, {eSurface_DXN, D3DFMT_ATI2},
               {eSurface_BC7, D3DFMT_UNKNOWN},     {128, D3DFMT_UNKNOWN}};
  // The formats are compared one by one, and one without a Direct3D counterpart answers
  // D3DFMT_UNKNOWN. The engine format is printed when a row fails.
  for (const auto& row : table) EXPECT_EQ(RenderDevice::GetSurfaceD3DFormat(row.mSurface), row.mFormat) << row.mSurface;
  EXPECT_EQ(RenderDevice::GetDummyColorFormat(), D3DFMT_NULL);
  EXPECT_EQ(RenderDevice::GetTextureAddress(2), D3DTADDRESS_BORDER);
  // Taking the log empties it, so it is taken once and every check below searches the same copy.
  const std::vector<std::string> log = TakeLog();
  // Anisotropy min(16, 4) on the 16 pixel samplers; lighting off, scissor on.
  EXPECT_EQ(Calls(log, "SetSamplerState(0, 10, 4)").size(), 1u);
  EXPECT_EQ(Calls(log, "SetSamplerState(15, 10, 4)").size(), 1u);
  EXPECT_EQ(Calls(log, "SetRenderState(137, 0)").size(), 1u);
  EXPECT_EQ(Calls(log, "SetRenderState(174, 1)").size(), 1u);
  // The back buffer is bound and cleared black, depth 1, stencil 0.
  EXPECT_EQ(Calls(log, "Clear(0, 7, 0, 1, 0)").size(), 1u);
  R7Texture* back = RenderDevice::GetBackBufferTexture();
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->mWidth, 1280u);
  EXPECT_EQ(back->mHeight, 1024u);
  EXPECT_EQ(back->mRenderTargetAccess, 2);
}

TEST_F(RenderDeviceTest, ShaderModel2AndMissingFormats) {
  gProfile = D3D9Shim::RecordingProfile::ShaderModel2();
  ASSERT_TRUE(Create());
  for (int32_t bit : {0, 1, 2, 3, 5, 6, 9, 12, 13, 16, 17})
    EXPECT_FALSE(RenderDevice::HasCapability(bit)) << bit;
  EXPECT_TRUE(RenderDevice::HasCapability(7));
  EXPECT_TRUE(RenderDevice::HasCapability(11));
  // Formats the lesser profile lacks are replaced where a substitute exists: R16F widens to R32F
  // and DXT5A becomes DXT5. Depth24 has none and stays unknown.
  EXPECT_EQ(RenderDevice::GetSurfaceD3DFormat(eSurface_R16F), D3DFMT_R32F);
  EXPECT_EQ(RenderDevice::GetSurfaceD3DFormat(eSurface_DXT5A), D3DFMT_DXT5);
  EXPECT_EQ(RenderDevice::GetSurfaceD3DFormat(eSurface_Depth24), D3DFMT_UNKNOWN);
  // Without the NULL format the dummy colour surface has to be a real A8R8G8B8 one.
  EXPECT_EQ(RenderDevice::GetDummyColorFormat(), D3DFMT_A8R8G8B8);
  // A depth target the device cannot texture is a plain depth surface.
  R7Texture depth;
  R7TextureCreateParams params;
  params.mFormat = eSurface_Depth24;
  params.mUsage = eResourceUsage_RenderTarget;
  params.mWidth = params.mHeight = 64;
  params.mMipCount = 1;
  // Create succeeds although the lookup above gave D3DFMT_UNKNOWN for this format. There is then
  // no texture to sample, only a surface, which is made as D24X8.
  ASSERT_TRUE(depth.Create(params));
  EXPECT_EQ(depth.GetDeviceTexture(), nullptr);
  IDirect3DSurface9* surface = depth.GetSurface(0, 0);
  ASSERT_NE(surface, nullptr);
  D3DSURFACE_DESC desc{};
  surface->GetDesc(&desc);
  EXPECT_EQ(desc.Format, D3DFMT_D24X8);
  // GetSurface hands out a counted reference, which the caller has to release.
  surface->Release();
}

TEST_F(RenderDeviceTest, FeatureMasksFollowTheCapabilities) {
  // Bit i of mEnabled is feature i. Against the full 0x1FF, 0xDF lacks bits 5 and 8, 0xFF lacks
  // bit 8, and 0x9F lacks bits 5, 6 and 8. So quality 1 turns off feature 5 in both profiles, but
  // feature 6 only with shader model 2.
  const struct {
    bool mShaderModel3;
    int32_t mQuality;
    uint32_t mEnabled;
  } cases[] = {{true, 0, 0x1FF}, {true, 1, 0xDF}, {false, 0, 0xFF}, {false, 1, 0x9F}};
  for (const auto& c : cases) {
    gProfile = c.mShaderModel3 ? D3D9Shim::RecordingProfile::ShaderModel3() : D3D9Shim::RecordingProfile::ShaderModel2();
    ASSERT_TRUE(Create());
    // The features are set up after the device exists, because their masks depend on the
    // capabilities probed at creation.
    RenderDevice::InitRenderFeatures();
    SetQualityLevel(c.mQuality);
    for (int32_t i = 0; i < RenderDevice::eFeature_Count; ++i)
      EXPECT_EQ(RenderDevice::IsFeatureEnabled(i), ((c.mEnabled >> i) & 1u) != 0) << i << " q" << c.mQuality;
    EXPECT_EQ(RenderDevice::FindRenderFeature(Symbol("lineardepth")), 8);
    EXPECT_EQ(RenderDevice::FindRenderFeature(Symbol("nothing")), -1);
    // Feature 0 is on in all four masks, so turning it off and on again shows in every case.
    RenderDevice::SetRenderFeatureEnabled(0, false);
    EXPECT_FALSE(RenderDevice::IsFeatureEnabled(0));
    RenderDevice::SetRenderFeatureEnabled(0, true);
    EXPECT_TRUE(RenderDevice::IsFeatureEnabled(0));
    // FindRenderFeature answers -1 for an unknown name, so the query has to take -1 and say no.
    EXPECT_FALSE(RenderDevice::IsFeatureEnabled(-1));
    // Each case needs a new device for its profile, so everything is taken down before the next
    // turn: effect state and features first, then the device, then the thread.
    R7EffectManager::ResetState();
    RenderDevice::ShutdownRenderFeatures();
    RenderDevice::Shutdown();
    RenderThread::Stop();
  }
}

TEST_F(RenderDeviceTest, CreationFailuresAnswerFalse) {
  gProfile.mFailCreateObject = true;
  EXPECT_FALSE(Create());
  EXPECT_FALSE(RenderDevice::IsDeviceReady());
  // Shutdown and Stop also follow a failed creation, so the next attempt starts from the same
  // state as the first.
  RenderDevice::Shutdown();
  RenderThread::Stop();
  // A new profile clears the failure flag set above; otherwise the software fallback could not be
  // reached.
  gProfile = D3D9Shim::RecordingProfile::ShaderModel3();
  gProfile.mFailHardwareDevice = true;  // the software device is made instead
  EXPECT_TRUE(Create());
  RenderDevice::Shutdown();
  RenderThread::Stop();
  // The hardware flag is still set from the step before, so now both kinds of device fail and no
  // device pointer may remain.
  gProfile.mFailSoftwareDevice = true;
  EXPECT_FALSE(Create());
  EXPECT_EQ(RenderDevice::GetDevice(), nullptr);
}

TEST_F(RenderDeviceTest, ALostDeviceIsResetWhenItCanBe) {
  ASSERT_TRUE(Create());
  D3D9Shim::Recording* r = Recorder();
  r->QueuePresentResults({D3DERR_DEVICELOST});
  // Direct3D 9 answers D3DERR_DEVICELOST while a reset is impossible and D3DERR_DEVICENOTRESET
  // once it can be done. The answers move from one to the other, so the request has to appear at
  // the third Present and not earlier.
  r->QueueCooperativeLevelResults({D3DERR_DEVICELOST, D3DERR_DEVICELOST, D3DERR_DEVICENOTRESET, D3DERR_DEVICENOTRESET});
  RenderDevice::Present();  // lost: presents stop
  EXPECT_FALSE(RenderDevice::IsResetRequested());
  RenderDevice::Present();  // still lost
  EXPECT_FALSE(RenderDevice::IsResetRequested());
  RenderDevice::Present();  // can be reset now
  EXPECT_TRUE(RenderDevice::IsResetRequested());
  // The log is emptied here so that the count below covers only what HandleDeviceReset does.
  r->ClearLog();
  RenderDevice::HandleDeviceReset();
  EXPECT_FALSE(RenderDevice::IsResetRequested());
  EXPECT_TRUE(RenderDevice::IsDeviceReady());
  EXPECT_EQ(Calls(TakeLog(), "Reset(").size(), 1u);
}

TEST_F(RenderDeviceTest, AResetWaitsWhileTheDeviceIsStillLost) {
  ASSERT_TRUE(Create());
  RenderDevice::RequestReset();
  Recorder()->QueueCooperativeLevelResults({D3DERR_DEVICELOST});
  Recorder()->ClearLog();
  RenderDevice::HandleDeviceReset();
  // The request is dropped even though no Reset call was made. It has to be raised again later, as
  // Present does in the test above once the device can be reset.
  EXPECT_FALSE(RenderDevice::IsResetRequested());
  EXPECT_TRUE(Calls(TakeLog(), "Reset(").empty());
}

TEST_F(RenderDeviceTest, AFailedResetIsRetriedAndEndsInAFatalErrorAfterTen) {
  ASSERT_TRUE(Create());
  // Twelve failures are more than the ten attempts made, so no attempt can succeed because the
  // queue has run out.
  std::vector<HRESULT> failures(12, D3DERR_INVALIDCALL);
  Recorder()->QueueResetResults(failures);
  RenderDevice::RequestReset();
  // Nine failed attempts each leave the request pending and the device not ready, without a fatal
  // error; the tenth, after the loop, raises it exactly once.
  for (int i = 0; i < 9; ++i) {
    RenderDevice::HandleDeviceReset();
    EXPECT_TRUE(RenderDevice::IsResetRequested()) << i;  // still pending
    EXPECT_FALSE(RenderDevice::IsDeviceReady());
  }
  EXPECT_EQ(gFatalCalls.load(), 0);
  RenderDevice::HandleDeviceReset();
  EXPECT_EQ(gFatalCalls.load(), 1);
  Recorder()->QueueResetResults({});
  std::vector<HRESULT> none;
  Recorder()->QueueResetResults(none);
}

TEST_F(RenderDeviceTest, AResizeResetKeepsResourcesAndTheirBytes) {
  ASSERT_TRUE(Create());
  R7Texture texture;
  R7TextureCreateParams params;
  params.mWidth = 8;
  params.mHeight = 4;
  params.mMipCount = 1;
  ASSERT_TRUE(texture.Create(params));
  R7TextureLockRequest write;
  write.mbWrite = true;
  R7TextureLock lock;
  ASSERT_TRUE(texture.LockSurface(lock, write));
  // A row is 8 texels of 4 bytes, 32 bytes in all, and rows are reached through mPitch because the
  // stride may be wider. The values run from 0 to 127 without a repeat, so a shifted or swapped
  // row would show.
  for (int32_t row = 0; row < lock.mRows; ++row)
    for (int32_t i = 0; i < 32; ++i) lock.mpData[row * lock.mPitch + i] = static_cast<uint8_t>(row * 32 + i);
  texture.UnlockSurface(lock);
  const uint32_t before = R7RenderResource::GetTotalMemory();

  // With no window to measure, the back buffer size is given by hand. It has to be in place before
  // HandleDeviceReset builds the new back buffer.
  RenderDevice::SetHeadlessBackBufferSize(640, 360);
  RenderDevice::SetWindowSizePref(Vector2(640.0f, 360.0f));
  EXPECT_TRUE(RenderDevice::IsResetRequested());
  RenderDevice::HandleDeviceReset();
  EXPECT_TRUE(RenderDevice::IsDeviceReady());
  EXPECT_EQ(RenderDevice::GetBackBufferTexture()->mWidth, 640u);
  EXPECT_EQ(RenderDevice::GetBackBufferTexture()->mHeight, 360u);

  R7TextureLockRequest read;
  read.mbRead = true;
  // The lock is taken on the same texture object as before the reset, so this shows both that the
  // object is still usable and that its contents came back.
  ASSERT_TRUE(texture.LockSurface(lock, read));
  for (int32_t row = 0; row < lock.mRows; ++row)
    for (int32_t i = 0; i < 32; ++i) EXPECT_EQ(lock.mpData[row * lock.mPitch + i], static_cast<uint8_t>(row * 32 + i));
  texture.UnlockSurface(lock);
  // The total has to match although the back buffer went from 1280x1024 to 640x360: the reset may
  // neither count the texture twice nor drop it from the tally.
  EXPECT_EQ(R7RenderResource::GetTotalMemory() - texture.GetSize(), before - texture.GetSize());
  RenderDevice::SetWindowSizePref(Vector2(800.0f, 450.0f));
}

TEST_F(RenderDeviceTest, TheAspectLockAndFullScreenResetTheDevice) {
  ASSERT_TRUE(Create());
  int32_t w = 0, h = 0, x = 0, y = 0;
  RenderDevice::SetAspectLock(true);
  EXPECT_TRUE(RenderDevice::IsResetRequested());
  RenderDevice::HandleDeviceReset();
  RenderDevice::GetViewportSize(w, h);
  RenderDevice::GetViewportOffset(x, y);
  // The 1280x1024 back buffer is locked to 16:9: 1280 * 9 / 16 = 720 rows, and (1024 - 720) / 2 =
  // 152 rows of bar above them.
  EXPECT_EQ(w, 1280);
  EXPECT_EQ(h, 720);
  EXPECT_EQ(y, 152);
  RenderDevice::SetWindowed(true);  // no change: no reset
  EXPECT_FALSE(RenderDevice::IsResetRequested());
  // The toggle only asks for a reset; the new mode is checked after HandleDeviceReset has carried
  // it out.
  RenderDevice::ToggleFullscreen(false);
  EXPECT_TRUE(RenderDevice::IsResetRequested());
  RenderDevice::HandleDeviceReset();
  EXPECT_TRUE(RenderDevice::IsDeviceReady());
  EXPECT_FALSE(RenderDevice::IsWindowed());
  RenderDevice::ToggleFullscreen(false);
  RenderDevice::HandleDeviceReset();
  EXPECT_TRUE(RenderDevice::IsWindowed());
}

// The game window takes the look of the mode: full screen once the device
// has been reset to it, windowed as soon as the switch is asked for.
TEST_F(RenderDeviceTest, TheModeSwitchGivesTheGameWindowItsLook) {
  GameWindow window(GameWindow::Backend::kHeadless);
  // CreateDevice is called directly here to pass this window's handle, so the thread setup before
  // it is done by hand.
  StartThread(false);
  ASSERT_TRUE(RenderDevice::CreateDevice(window.GetHandle()));
  EXPECT_FALSE(window.IsFullscreenStyle());
  RenderDevice::ToggleFullscreen(false);
  EXPECT_FALSE(window.IsFullscreenStyle());
  RenderDevice::HandleDeviceReset();
  ASSERT_TRUE(RenderDevice::IsDeviceReady());
  EXPECT_TRUE(window.IsFullscreenStyle());
  // Only the window's look changes at this call. The device follows at the next reset, which must
  // leave the windowed look in place.
  RenderDevice::SetWindowed(true);
  EXPECT_FALSE(window.IsFullscreenStyle());
  RenderDevice::HandleDeviceReset();
  EXPECT_FALSE(window.IsFullscreenStyle());
  EXPECT_TRUE(RenderDevice::IsWindowed());
}

// The game window comes to the front once the device is made and after each
// reset. A windowed device presents at once, with a window or headless;
// full screen presents on the vertical blank.
TEST_F(RenderDeviceTest, TheGameWindowIsRaisedAfterCreationAndEveryReset) {
  // A static can be used by a lambda that captures nothing. It keeps its value between runs of the
  // test, so it is set to zero first.
  static int32_t sRaised;
  sRaised = 0;
  ProgramServices::WindowQueries queries;
  queries.mRaise = [] { ++sRaised; };
  ProgramServices::SetWindowQueries(queries);
  StartThread(false);
  // Handle 0 further down means headless, while 7 counts as a window here; the raise goes to the
  // counter installed above.
  ASSERT_TRUE(RenderDevice::CreateDevice(7));
  EXPECT_EQ(sRaised, 1);
  // The presentation interval is the last value on a logged Reset line. The leading comma and the
  // closing bracket make the suffix match the whole number and not just its last digits.
  const std::string vblank = ", " + std::to_string(D3DPRESENT_INTERVAL_ONE) + ")";
  const std::string immediate = ", " + std::to_string(D3DPRESENT_INTERVAL_IMMEDIATE) + ")";
  ASSERT_TRUE(RenderDevice::IsWindowed());
  Recorder()->ClearLog();
  RenderDevice::RequestReset();
  RenderDevice::HandleDeviceReset();
  EXPECT_EQ(sRaised, 2);
  std::vector<std::string> resets = Calls(TakeLog(), "Reset(");
  ASSERT_EQ(resets.size(), 1u);
  EXPECT_TRUE(resets[0].ends_with(immediate)) << resets[0];
  RenderDevice::ToggleFullscreen(false);
  RenderDevice::HandleDeviceReset();
  EXPECT_EQ(sRaised, 3);
  resets = Calls(TakeLog(), "Reset(");
  ASSERT_EQ(resets.size(), 1u);
  EXPECT_TRUE(resets[0].ends_with(vblank)) << resets[0];
  ProgramServices::SetWindowQueries(ProgramServices::WindowQueries());
  // The mode goes back to windowed before the shutdown, so that the headless device made next is
  // windowed and presents immediately.
  RenderDevice::ToggleFullscreen(false);
  RenderDevice::Shutdown();

  // Headless: nothing to raise, and presents at once.
  ASSERT_TRUE(RenderDevice::CreateDevice(0));
  Recorder()->ClearLog();
  RenderDevice::RequestReset();
  RenderDevice::HandleDeviceReset();
  resets = Calls(TakeLog(), "Reset(");
  ASSERT_EQ(resets.size(), 1u);
  EXPECT_TRUE(resets[0].ends_with(immediate)) << resets[0];
  EXPECT_EQ(sRaised, 3);
}

TEST_F(RenderDeviceTest, TheClosestDisplayModeWinsByWidthThenHeight) {
  gProfile.mDisplayModes = {{800, 600, 60, D3DFMT_X8R8G8B8}, {1024, 768, 60, D3DFMT_X8R8G8B8},
                            {1024, 700, 60, D3DFMT_X8R8G8B8}, {1024, 768, 75, D3DFMT_X8R8G8B8}};
  ASSERT_TRUE(Create());
  // Width is settled first, then height among the modes of that width. For 1000x700, 1024 is 24
  // away and 800 is 200 away, and 700 then matches exactly. For 1000x760, 768 is 8 away and 700 is
  // 60 away. For 820.5x590, 800 is nearer than 1024 and has only the height 600.
  const struct {
    float mW, mH;
    float mExpectedW, mExpectedH;
  } cases[] = {{1000, 700, 1024, 700}, {1000, 760, 1024, 768}, {820.5f, 590, 800, 600}};
  for (const auto& c : cases) {
    // The size is passed by reference and overwritten with the chosen mode, so each case works on
    // copies.
    float w = c.mW, h = c.mH;
    RenderDevice::ChooseClosestDisplayMode(w, h);
    EXPECT_EQ(w, c.mExpectedW);
    EXPECT_EQ(h, c.mExpectedH);
  }
  DCArray<Vector2> modes;
  RenderDevice::GetDisplayModes(modes);
  EXPECT_EQ(modes.GetSize(), 3);  // the 75 Hz duplicate is dropped
  EXPECT_TRUE(RenderDevice::IsDisplayModeSupported(1024, 700));
  // Support means an exact match: 1000x700 is refused although the choice above would turn it into
  // 1024x700.
  EXPECT_FALSE(RenderDevice::IsDisplayModeSupported(1000, 700));
}

TEST_F(RenderDeviceTest, TheBackgroundFrameClearsBlackThenTheViewport) {
  ASSERT_TRUE(Create());
  // The aspect lock makes the viewport smaller than the back buffer, which gives the black bars
  // this test looks for.
  RenderDevice::SetAspectLock(true);
  RenderDevice::HandleDeviceReset();
  RenderDevice::SetBackgroundColor(Color(0.2f, 0.4f, 0.6f, 1.0f));
  // The colour was set with alpha 1 but is handed out with alpha 0, which is why the packed clear
  // colour below starts with 00.
  EXPECT_EQ(RenderDevice::GetBackgroundColor().a, 0.0f);
  Recorder()->ClearLog();
  ASSERT_TRUE(RenderDevice::DrawBackgroundFrame(RenderDevice::GetBackgroundColor()));
  const std::vector<std::string> log = TakeLog();
  const std::vector<std::string> clears = Calls(log, "Clear(");
  // The first clear has flags 7 (colour, depth and stencil), the second has flag 1 (colour only).
  ASSERT_EQ(clears.size(), 2u);
  EXPECT_EQ(clears[0], "Clear(0, 7, 0, 1, 0)");
  // 0.2, 0.4, 0.6 as bytes 51, 102, 153; alpha 0.
  EXPECT_EQ(clears[1], "Clear(0, 1, " + std::to_string(0x00336699u) + ", 1, 0)");
  // A Direct3D 9 Clear without rectangles covers just the current viewport, so the bars stay black
  // only if this viewport is set before the second clear.
  EXPECT_EQ(Calls(log, "SetViewport(0, 152, 1280, 720, 0, 1)").size(), 1u);
  // Read the back buffer: the bars are black, the viewport in the colour.
  R7Texture* back = RenderDevice::GetBackBufferTexture();
  std::vector<uint8_t> rgba;
  uint32_t w = 0, h = 0;
  IDirect3DSurface9* surface = back->GetSurface(0, 0);
  ASSERT_TRUE(D3D9Shim::ReadSurfaceRGBA(surface, rgba, w, h));
  surface->Release();
  ASSERT_EQ(w, 1280u);
  ASSERT_EQ(h, 1024u);
  // Pixels lie row by row at four bytes each, and alpha is left out of the comparison. The index
  // is widened to size_t before it is multiplied.
  auto pixel = [&](uint32_t px, uint32_t py) {
    const uint8_t* p = &rgba[(static_cast<size_t>(py) * w + px) * 4];
    return std::vector<int>{p[0], p[1], p[2]};
  };
  // The viewport covers rows 152 to 871 (152 + 720 - 1). Rows 151 and 872 are its direct
  // neighbours, so an error of one row at either edge is caught.
  EXPECT_EQ(pixel(640, 151), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(pixel(640, 152), (std::vector<int>{51, 102, 153}));
  EXPECT_EQ(pixel(0, 871), (std::vector<int>{51, 102, 153}));
  EXPECT_EQ(pixel(640, 872), (std::vector<int>{0, 0, 0}));
}

TEST_F(RenderDeviceTest, GammaCorrectReturnsTheBackgroundInLinearLight) {
  // No device is created here: the background colour and the gamma flag can be used without one.
  RenderDevice::SetBackgroundColor(Color(0.5f, 0.5f, 0.5f, 1.0f));
  RenderDevice::GetRenderPrefs().mbGammaCorrect = true;
  const Color c = RenderDevice::GetBackgroundColor();
  // The preferences are shared and outlive this test, so the flag is put back.
  RenderDevice::GetRenderPrefs().mbGammaCorrect = false;
  // 0.5 to the power 2.2 is about 0.21764. The conversion applies to the colour, while alpha is 0
  // as it is without gamma correction.
  EXPECT_NEAR(c.r, 0.2176376f, 1e-5f);
  EXPECT_EQ(c.a, 0.0f);
}

// The device lives on the render thread: creation, frames, a reset and the
// shutdown make no call from another thread.
TEST_F(RenderDeviceTest, WithARenderThreadEveryDeviceCallRunsOnIt) {
  ASSERT_TRUE(Create(true));
  D3D9Shim::Recording* r = Recorder();
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(BeginDrawnFrame());
    RenderThread::SubmitFrame();
  }
  // The reset falls between two runs of frames, so it has to reach the device on the render thread
  // after frames have already been submitted there.
  RenderDevice::SetAspectLock(true);
  RenderDevice::HandleDeviceReset();
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(BeginDrawnFrame());
    RenderThread::SubmitFrame();
  }
  // Submitted frames are drawn on the other thread, so the counters are read only after it has
  // gone idle.
  RenderThread::WaitForIdle();
  EXPECT_EQ(r->WrongThreadCalls(), 0u);
  // Five frames before the reset and five after it give at least ten presents.
  EXPECT_GE(r->CountCalls("Present"), 10u);
}

// Switching multithreaded rendering off and on hands the device over: no
// call reaches it from a thread where it is not current.
TEST_F(RenderDeviceTest, SwitchingMultithreadingMovesTheDevice) {
  ASSERT_TRUE(Create(true));
  D3D9Shim::Recording* r = Recorder();
  // A failed ASSERT inside this lambda leaves only the lambda, not the test; the frames it skips
  // are then missing from the Present count at the end.
  auto frames = [] {
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(BeginDrawnFrame());
      RenderThread::SubmitFrame();
    }
  };
  frames();
  RenderThread::SetMultithreaded(false);
  EXPECT_FALSE(RenderThread::IsMultithreaded());
  frames();
  RenderThread::SetMultithreaded(true);
  EXPECT_TRUE(RenderThread::IsMultithreaded());
  frames();
  RenderThread::WaitForIdle();
  EXPECT_EQ(r->WrongThreadCalls(), 0u);
  // Three runs of three frames each: threaded, single-threaded and threaded again.
  EXPECT_GE(r->CountCalls("Present"), 9u);
}

// The device's preference keys: a change reaches the device's value, also
// after a second binding (a second device creation).
TEST(RenderDevicePreferences, KeysFeedTheDevice) {
  // This test uses no fixture, so it sets up the thread data itself.
  Thread::InitializeThreadData();
  PropertySet set;
  set.mPropertyFlags.Set(PropertySet::eFlag_ImmediateCallbacks);
  RenderDevice::RenderPrefs::BindDeviceKeys(set);
  RenderDevice::RenderPrefs::BindDeviceKeys(set);
  const Color color(0.1f, 0.2f, 0.3f, 1.0f);
  set.SetKeyValue<Color>(Symbol("Background Color"), &color, true);
  const int32_t quality = 2;
  set.SetKeyValue<int32_t>(Symbol("FX Brush Quality"), &quality, true);
  // Waiting callbacks are run by hand before the device's values are read.
  PropertySet::ProcessDeferredCallbacks();
  const Color background = RenderDevice::GetBackgroundColor();
  EXPECT_FLOAT_EQ(background.r, 0.1f);
  EXPECT_FLOAT_EQ(background.b, 0.3f);
  EXPECT_EQ(background.a, 0.0f);
  EXPECT_EQ(RenderDevice::GetFXBrushQuality(), 2);
  // The background colour is shared state that outlives the property set, so it is cleared for
  // later tests.
  RenderDevice::SetBackgroundColor(Color(0, 0, 0, 0));
}

// "Gamma Correct" changes every listed scene's lights at once: each mixes its
// colour again in the new space, without a change of its own.
TEST(RenderDevicePreferences, GammaCorrectRemixesTheLightsOfEveryScene) {
  Thread::InitializeThreadData();
  HandleTable::CreateHandleTable();
  // Registering the modules changes the global scene hooks, so they are saved here and put back at
  // the end.
  const SceneRenderHooks savedHooks = GetSceneRenderHooks();
  RegisterRenderAgentModules();
  {
    PropertySet prefs;
    prefs.mPropertyFlags.Set(PropertySet::eFlag_ImmediateCallbacks);
    Handle<PropertySet> handle(HandleTable::Get()->CreateHandleForObject(&prefs, GetTypeDescription<PropertySet>(),
                                                                         false, Symbol("gamma-prefs.prop")));
    prefs.AdoptSelfRecord(handle.GetHandleObjectInfo());
    ProgramServices::SetPreferences(handle, nullptr);
    // Bind takes no property set, so the preferences have to be installed before it is called.
    RenderDevice::GetRenderPrefs().Bind();
    Scene scenes[2];
    std::unique_ptr<LightInstance> lights[2];
    for (int32_t i = 0; i < 2; ++i) {
      // The scenes are entered in the global list by hand, since the preference change is meant to
      // reach the scenes on it.
      Scene::GetSceneList().InsertBefore(nullptr, &scenes[i]);
      lights[i] = std::make_unique<LightInstance>(nullptr);
      lights[i]->mColor = Color(0.5f, 0.5f, 0.5f, 1.0f);
      lights[i]->mDimmer = 1.0f;
      scenes[i].AddLight(lights[i].get());
      // This is the only explicit mix. Later changes of mMixedColor have to come from the
      // preference alone.
      lights[i]->UpdateMixedColor();
      ASSERT_FLOAT_EQ(lights[i]->mMixedColor.r, 0.5f);
    }
    // On gives 0.5 to the power 2.2, about 0.218, and off gives 0.5 again. The return shows that
    // each mix starts from mColor and not from the previous result.
    for (const bool on : {true, false}) {
      prefs.SetKeyValue<bool>(Symbol("Gamma Correct"), &on, true);
      PropertySet::ProcessDeferredCallbacks();
      for (const auto& light : lights) EXPECT_NEAR(light->mMixedColor.r, on ? std::pow(0.5f, 2.2f) : 0.5f, 1e-4f) << on;
    }
    // The scenes are locals, so they have to leave the global list before they are destroyed, and
    // each light leaves its scene before it is deleted.
    for (int32_t i = 0; i < 2; ++i) {
      scenes[i].RemoveLight(lights[i].get());
      lights[i].reset();
      Scene::GetSceneList().Remove(&scenes[i]);
    }
    // The binding is undone and the preferences handle replaced while prefs still exists. The
    // inner block then ends, so its handles are gone before the handle table is destroyed.
    RenderDevice::GetRenderPrefs().Unbind();
    ProgramServices::SetPreferences(Handle<PropertySet>(), nullptr);
  }
  RenderDevice::GetRenderPrefs().mbGammaCorrect = false;
  GetSceneRenderHooks() = savedHooks;
  HandleTable::DestroyHandleTable();
}

}  // namespace
