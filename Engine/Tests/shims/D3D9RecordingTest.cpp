// The recording back end of the Direct3D-9-shaped device: adapter answers from
// profiles, the call log, scripted lost/reset answers, allocation failures,
// lock rules and the bytes of locks, clears, copies and D3DX loads.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <thread>

#include "D3D9/D3D9Shim.h"
#include "D3D9/D3DX9.h"
#include "shims/D3D9TestSupport.h"
#include "D3D9/FormatInfo.h"

namespace {

using D3D9Shim::Backend;
using D3D9Shim::RecordingProfile;

using D3D9Test::Ref;

using D3D9Test::Params;

// A recording object and device of the given profile.
struct Rig {
  // Members are destroyed in reverse order of declaration, so device goes before the d3d object
  // that created it.
  Ref<IDirect3D9> d3d;
  Ref<IDirect3DDevice9> device;
  // Not owned: it is obtained from device and must not be used after the device is gone. It stays
  // null if either creation step fails, which is why tests assert on it before the first use.
  D3D9Shim::Recording* rec = nullptr;

  // The gtest ASSERT macros cannot be used in a constructor, so a failure here only leaves rec
  // null and the test has to look at it. The default is a shader model 3 device with a 64x32 back
  // buffer.
  explicit Rig(const RecordingProfile& profile = RecordingProfile::ShaderModel3(), uint32_t width = 64,
               uint32_t height = 32) {
    d3d.p = D3D9Shim::CreateDirect3D9(Backend::kRecording, 0, &profile);
    if (d3d.p == nullptr) return;
    D3DPRESENT_PARAMETERS params = Params(width, height);
    if (SUCCEEDED(d3d->CreateDevice(0, D3DDEVTYPE_HAL, 0, 0x56, &params, &device))) {
      rec = D3D9Shim::GetRecording(device);
    }
  }
};

// Reads one pixel of a lockable surface with four bytes per pixel; other pixel sizes would make
// the x * 4 offset wrong. A refused lock gives 0xDEADBEEF, a value no test here expects, so the
// comparison in the caller fails visibly instead of reading through a null pointer.
uint32_t ReadPixel(IDirect3DSurface9* surface, uint32_t x, uint32_t y) {
  D3DLOCKED_RECT locked{};
  if (FAILED(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY))) return 0xDEADBEEF;
  uint32_t value;
  // Rows are stepped by the pitch the lock reports, not by width * 4, and memcpy avoids any
  // assumption about the alignment of the address.
  std::memcpy(&value, static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, 4);
  surface->UnlockRect();
  return value;
}

// Asks two objects, one per shader model profile, the same questions, then edits the shader model
// 3 profile and builds new objects from it to see the answers change.
TEST(D3D9Recording, ProfilesAnswerAdapterQueries) {
  RecordingProfile sm3 = RecordingProfile::ShaderModel3();
  Ref<IDirect3D9> d3d;
  d3d.p = D3D9Shim::CreateDirect3D9(Backend::kRecording, 0, &sm3);
  ASSERT_NE(d3d.p, nullptr);
  EXPECT_TRUE(D3D9Shim::IsRecording(d3d.p));
  D3DCAPS9 caps{};
  ASSERT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
  // A version token holds the stage in the high word (0xFFFE vertex, 0xFFFF pixel), then the major
  // and the minor version in one byte each, so 0x0300 is 3.0.
  EXPECT_EQ(caps.VertexShaderVersion, 0xFFFE0300u);
  EXPECT_EQ(caps.PixelShaderVersion, 0xFFFF0300u);
  EXPECT_EQ(caps.NumSimultaneousRTs, 4u);
  EXPECT_NE(caps.PS20Caps.Caps & 2u, 0u);

  // One adapter question with the answer expected from each profile. The rows include a format
  // refused by both (NVDB) and two accepted by both (DXT5, and A8R8G8B8 as a render target), so a
  // back end that gave one fixed answer per profile would fail.
  struct Case {
    D3DFORMAT format;
    DWORD usage;
    D3DRESOURCETYPE type;
    HRESULT sm3, sm2;
  } cases[] = {
      {D3DFMT_INTZ, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_TEXTURE, D3D_OK, D3DERR_NOTAVAILABLE},
      {D3DFMT_D24X8, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_TEXTURE, D3D_OK, D3DERR_NOTAVAILABLE},
      {D3DFMT_NULL, D3DUSAGE_RENDERTARGET, D3DRTYPE_SURFACE, D3D_OK, D3DERR_NOTAVAILABLE},
      {D3DFMT_NVDB, 0, D3DRTYPE_SURFACE, D3DERR_NOTAVAILABLE, D3DERR_NOTAVAILABLE},
      {D3DFMT_ATI2, 0, D3DRTYPE_TEXTURE, D3D_OK, D3DERR_NOTAVAILABLE},
      {D3DFMT_R16F, D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3D_OK, D3DERR_NOTAVAILABLE},
      {D3DFMT_A8R8G8B8, D3DUSAGE_QUERY_VERTEXTEXTURE, D3DRTYPE_TEXTURE, D3D_OK, D3DERR_NOTAVAILABLE},
      {D3DFMT_DXT5, 0, D3DRTYPE_TEXTURE, D3D_OK, D3D_OK},
      {D3DFMT_A8R8G8B8, D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3D_OK, D3D_OK},
  };
  RecordingProfile sm2 = RecordingProfile::ShaderModel2();
  Ref<IDirect3D9> old;
  old.p = D3D9Shim::CreateDirect3D9(Backend::kRecording, 0, &sm2);
  ASSERT_NE(old.p, nullptr);
  for (const Case& c : cases) {
    // The format is streamed as a number after each check, since the loop would otherwise not tell
    // which row failed.
    EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, c.usage, c.type, c.format), c.sm3)
        << c.format;
    EXPECT_EQ(old->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, c.usage, c.type, c.format), c.sm2)
        << c.format;
  }
  // The NULL colour format has to pair with a real depth format, here D16, for depth-only
  // rendering to pass the match query.
  EXPECT_EQ(d3d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_NULL, D3DFMT_D16), D3D_OK);

  // A removed format is missing for every use, and creation refuses it.
  sm3.RemoveFormat(D3DFMT_INTZ);
  // The edited profile goes into a new rig, so these answers do not depend on whether the earlier
  // object would notice the change.
  Rig rig(sm3);
  ASSERT_NE(rig.rec, nullptr);
  EXPECT_EQ(rig.d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_TEXTURE,
                                       D3DFMT_INTZ),
            D3DERR_NOTAVAILABLE);
  Ref<IDirect3DTexture9> texture;
  // Creation reports the unsupported format as an invalid call, while the query above reports it
  // as not available. Callers that tell the two codes apart rely on this difference.
  EXPECT_EQ(rig.device->CreateTexture(16, 16, 1, D3DUSAGE_DEPTHSTENCIL, D3DFMT_INTZ, D3DPOOL_DEFAULT, &texture),
            D3DERR_INVALIDCALL);

  // Display modes in enumeration order; only the asked format.
  sm3.mDisplayModes = {{1024, 768, 60, D3DFMT_X8R8G8B8}, {800, 600, 60, D3DFMT_X8R8G8B8},
                       {640, 480, 60, D3DFMT_R5G6B5}};
  Ref<IDirect3D9> modes;
  modes.p = D3D9Shim::CreateDirect3D9(Backend::kRecording, 0, &sm3);
  // Three modes are listed but only two have the asked format, so the 640x480 R5G6B5 entry is not
  // counted.
  ASSERT_EQ(modes->GetAdapterModeCount(0, D3DFMT_X8R8G8B8), 2u);
  D3DDISPLAYMODE mode{};
  ASSERT_EQ(modes->EnumAdapterModes(0, D3DFMT_X8R8G8B8, 1, &mode), D3D_OK);
  EXPECT_EQ(mode.Width, 800u);
  // Indices run within the asked format. Index 2 exists in the whole list but is one past the end
  // of the two X8R8G8B8 modes, so it is refused.
  EXPECT_EQ(modes->EnumAdapterModes(0, D3DFMT_X8R8G8B8, 2, &mode), D3DERR_INVALIDCALL);
}

// Covers failures set in the profile before creation, in contrast to the ones queued on a live
// device through the recording interface.
TEST(D3D9Recording, ScriptedCreationFailures) {
  RecordingProfile profile = RecordingProfile::ShaderModel3();
  profile.mFailCreateObject = true;
  EXPECT_EQ(D3D9Shim::CreateDirect3D9(Backend::kRecording, 0, &profile), nullptr);
  // A null result comes with a reason: the error text must be filled in when the object cannot be
  // created.
  EXPECT_FALSE(D3D9Shim::LastError().empty());

  // Starting again from a fresh profile clears mFailCreateObject; with it still set, the object
  // needed below would not be created.
  profile = RecordingProfile::ShaderModel3();
  profile.mFailAdapterDisplayMode = true;
  profile.mFailHardwareDevice = true;
  Ref<IDirect3D9> d3d;
  d3d.p = D3D9Shim::CreateDirect3D9(Backend::kRecording, 0, &profile);
  D3DDISPLAYMODE mode{};
  EXPECT_EQ(d3d->GetAdapterDisplayMode(0, &mode), D3DERR_NOTAVAILABLE);
  D3DPRESENT_PARAMETERS params = Params(32, 32);
  Ref<IDirect3DDevice9> hardware, software;
  EXPECT_TRUE(FAILED(d3d->CreateDevice(0, D3DDEVTYPE_HAL, 0, 0x56, &params, &hardware)));
  // A failed creation must leave the output pointer null, so that its holder has nothing to
  // release.
  EXPECT_EQ(hardware.p, nullptr);
  // The same call with other behaviour flags succeeds. The scripted failure therefore hits
  // hardware device creation only, and a fallback to a software device can be tested.
  EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, 0, 0x26, &params, &software), D3D_OK);
}

TEST(D3D9Recording, LogNamesCallsAndObjects) {
  Rig rig;
  ASSERT_NE(rig.rec, nullptr);
  // Drops whatever was logged while the rig was set up, so the exact comparison below starts with
  // CreateTexture.
  rig.rec->ClearLog();
  Ref<IDirect3DTexture9> texture;
  ASSERT_EQ(rig.device->CreateTexture(8, 8, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
  const uint32_t n = rig.rec->ObjectNumber(texture);
  ASSERT_NE(n, 0u);
  // Asking for 0 levels creates the full chain: 8x8, 4x4, 2x2 and 1x1 make 4. The log still shows
  // the 0 that was passed.
  EXPECT_EQ(texture->GetLevelCount(), 4u);
  const float bias = -0.001f;
  DWORD bits;
  // Direct3D 9 takes this state as the bits of a float in a DWORD, so the value is copied bit for
  // bit; a cast would convert -0.001 to an integer. The log turns the bits back into a readable
  // float.
  std::memcpy(&bits, &bias, 4);
  rig.device->SetRenderState(D3DRS_ZENABLE, 1);
  rig.device->SetRenderState(D3DRS_DEPTHBIAS, bits);
  rig.device->SetTexture(3, texture);
  rig.device->SetTexture(D3DVERTEXTEXTURESAMPLER1, nullptr);
  rig.device->SetSamplerState(0, D3DSAMP_MAXANISOTROPY, 4);
  rig.device->SetStreamSourceFreq(0, D3DSTREAMSOURCE_INDEXEDDATA | 3);
  // The whole log is compared, so order matters and an extra entry fails the test. Enumerations
  // appear as plain numbers, objects as # and their number, and output pointers are left out. The
  // queries above (GetLevelCount, ObjectNumber) add no entries. The stream frequency is the
  // indexed-data bit 1073741824 plus 3.
  const std::vector<std::string> expected = {
      "CreateTexture(8, 8, 0, 0, 21, 1)",
      "SetRenderState(7, 1)",
      "SetRenderState(195, -0.001)",
      "SetTexture(3, #" + std::to_string(n) + ")",
      "SetTexture(258, null)",
      "SetSamplerState(0, 10, 4)",
      "SetStreamSourceFreq(0, 1073741827)",
  };
  EXPECT_EQ(rig.rec->GetLog(), expected);
  // Both SetTexture calls count, the one that unbinds with null included.
  EXPECT_EQ(rig.rec->CountCalls("SetTexture"), 2u);
  EXPECT_EQ(rig.rec->GetTexture(3), static_cast<IDirect3DBaseTexture9*>(texture.p));
  EXPECT_EQ(rig.rec->GetStreamFrequency(0), 0x40000003u);
  // TakeLog hands the entries over and empties the log, unlike GetLog, which was read above and
  // left them in place.
  EXPECT_EQ(rig.rec->TakeLog().size(), expected.size());
  EXPECT_TRUE(rig.rec->GetLog().empty());

  // Out-of-range numbers are refused.
  EXPECT_EQ(rig.device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(300), 1), D3DERR_INVALIDCALL);
  // Pixel samplers run from 0 to 15, so 16 is the first number past them.
  EXPECT_EQ(rig.device->SetSamplerState(16, D3DSAMP_ADDRESSU, 1), D3DERR_INVALIDCALL);
  // The vertex texture samplers end at 260, which makes 261 the first number past them, even when
  // the call only unbinds.
  EXPECT_EQ(rig.device->SetTexture(261, nullptr), D3DERR_INVALIDCALL);
  const float registers[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // Registers are checked as a range, not just by the first one: 223 + 2 is 225, past the 224
  // pixel shader registers. The vertex call below ends exactly at 256 and is accepted.
  EXPECT_EQ(rig.device->SetPixelShaderConstantF(223, registers, 2), D3DERR_INVALIDCALL);
  ASSERT_EQ(rig.device->SetVertexShaderConstantF(254, registers, 2), D3D_OK);
  float back[8] = {};
  // Two registers of four floats each come back, which fills the eight elements of back.
  rig.rec->GetVertexConstants(254, 2, back);
  EXPECT_EQ(std::memcmp(back, registers, sizeof(back)), 0);
}

// Walks through a device loss as a game sees it: a present fails, the cooperative level moves from
// lost to not reset, one reset is refused, and the next one restores the device.
TEST(D3D9Recording, ScriptedLostDeviceAndReset) {
  Rig rig;
  ASSERT_NE(rig.rec, nullptr);
  rig.rec->QueuePresentResults({D3DERR_DEVICELOST});
  // Queued answers are handed out one per call, in this order, so the two TestCooperativeLevel
  // calls below get lost first and then not reset.
  rig.rec->QueueCooperativeLevelResults({D3DERR_DEVICELOST, D3DERR_DEVICENOTRESET});
  EXPECT_EQ(rig.device->Present(nullptr, nullptr, 0, nullptr), D3DERR_DEVICELOST);
  // Once lost, presents keep failing until a reset.
  EXPECT_EQ(rig.device->Present(nullptr, nullptr, 0, nullptr), D3DERR_DEVICELOST);
  EXPECT_EQ(rig.device->TestCooperativeLevel(), D3DERR_DEVICELOST);
  EXPECT_EQ(rig.device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  D3DPRESENT_PARAMETERS params = Params(128, 96);
  // Scripts a failure for the next Reset only. The failed reset must leave the device lost, which
  // the Present after it checks, and the second Reset finds the queue empty and succeeds.
  rig.rec->QueueResetResults({D3DERR_INVALIDCALL});
  EXPECT_EQ(rig.device->Reset(&params), D3DERR_INVALIDCALL);
  EXPECT_EQ(rig.device->Present(nullptr, nullptr, 0, nullptr), D3DERR_DEVICELOST);
  ASSERT_EQ(rig.device->Reset(&params), D3D_OK);
  EXPECT_EQ(rig.device->TestCooperativeLevel(), D3D_OK);
  EXPECT_EQ(rig.device->Present(nullptr, nullptr, 0, nullptr), D3D_OK);
  Ref<IDirect3DSurface9> back;
  // The back buffer is fetched after the reset, because the reset replaces its size: it must now
  // be 128x96, no longer the 64x32 of the rig. The viewport has to follow as well.
  ASSERT_EQ(rig.device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
  D3DSURFACE_DESC desc{};
  back->GetDesc(&desc);
  EXPECT_EQ(desc.Width, 128u);
  EXPECT_EQ(desc.Height, 96u);
  D3DVIEWPORT9 viewport{};
  rig.device->GetViewport(&viewport);
  EXPECT_EQ(viewport.Width, 128u);
}

// Two policies for resources still alive at a reset: by default they are counted and the reset
// succeeds, and with mResetNeedsDefaultPoolReleased the reset is refused until they are gone.
TEST(D3D9Recording, ResetCountsOrRefusesLiveDefaultPoolResources) {
  RecordingProfile profile = RecordingProfile::ShaderModel3();
  Rig rig(profile);
  Ref<IDirect3DTexture9> target, managed;
  ASSERT_EQ(rig.device->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target),
            D3D_OK);
  ASSERT_EQ(rig.device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &managed), D3D_OK);
  D3DPRESENT_PARAMETERS params = Params(64, 32);
  EXPECT_EQ(rig.device->Reset(&params), D3D_OK);
  // Only the render target counts. The managed texture outlives a reset by design, and the
  // device's own back buffer is not in the number either.
  EXPECT_EQ(rig.rec->DefaultPoolObjectsAtLastReset(), 1u);

  profile.mResetNeedsDefaultPoolReleased = true;
  Rig strict(profile);
  Ref<IDirect3DSurface9> surface;
  ASSERT_EQ(strict.device->CreateRenderTarget(8, 8, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, 0, &surface), D3D_OK);
  EXPECT_EQ(strict.device->Reset(&params), D3DERR_INVALIDCALL);
  surface->Release();
  // The reference was given back by hand, so the pointer is cleared to keep the holder from
  // releasing it a second time.
  surface.p = nullptr;
  EXPECT_EQ(strict.device->Reset(&params), D3D_OK);
}

// Tests two separate ways to make allocations fail: a countdown of failing creations and a ceiling
// on the bytes alive at once.
TEST(D3D9Recording, AllocationFailuresAndBudget) {
  Rig rig;
  // The count is shared by the resource types: the texture uses up one failure, the vertex buffer
  // the other, and the third creation succeeds.
  rig.rec->FailNextAllocations(2);
  Ref<IDirect3DTexture9> a, b, c;
  Ref<IDirect3DVertexBuffer9> vb;
  EXPECT_EQ(rig.device->CreateTexture(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &a), D3DERR_OUTOFVIDEOMEMORY);
  EXPECT_EQ(rig.device->CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, &vb), D3DERR_OUTOFVIDEOMEMORY);
  EXPECT_EQ(rig.device->CreateTexture(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &a), D3D_OK);
  const uint64_t used = rig.rec->LiveResourceBytes();
  // The budget covers the total of live bytes, not just new ones, so what is already in use is
  // added. The next 16x16 texture takes 16 * 16 * 4 = 1024 bytes and lands exactly on the limit,
  // which is still allowed; the 4 bytes of a 1x1 texture then go over it.
  rig.rec->SetAllocationBudget(used + 1024);
  EXPECT_EQ(rig.device->CreateTexture(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &b), D3D_OK);  // 1024 bytes
  EXPECT_EQ(rig.device->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &c), D3DERR_OUTOFVIDEOMEMORY);
  b->Release();
  b.p = nullptr;
  // Releasing b returned its 1024 bytes to the budget, so the creation that was refused before now
  // fits.
  EXPECT_EQ(rig.device->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &c), D3D_OK);
}

TEST(D3D9Recording, LockRulesAndBytes) {
  Rig rig;
  // Which textures can be locked: the ones outside the default pool, and in the default pool the
  // dynamic one only.
  struct Case {
    DWORD usage;
    D3DPOOL pool;
    bool lockable;
  } cases[] = {
      {0, D3DPOOL_MANAGED, true},
      {0, D3DPOOL_SYSTEMMEM, true},
      {0, D3DPOOL_SCRATCH, true},
      {D3DUSAGE_DYNAMIC, D3DPOOL_DEFAULT, true},
      {0, D3DPOOL_DEFAULT, false},
      {D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, false},
  };
  for (const Case& c : cases) {
    Ref<IDirect3DTexture9> texture;
    ASSERT_EQ(rig.device->CreateTexture(8, 8, 1, c.usage, D3DFMT_A8R8G8B8, c.pool, &texture), D3D_OK);
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(SUCCEEDED(texture->LockRect(0, &locked, nullptr, 0)), c.lockable) << c.usage << " " << c.pool;
    if (c.lockable) {
      // Rows are tightly packed: 8 pixels of 4 bytes make 32.
      EXPECT_EQ(locked.Pitch, 32);
      EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3DERR_INVALIDCALL);  // already locked
      // A level stays locked until it is unlocked, and the second LockRect above, though refused,
      // must not have disturbed the first.
      texture->UnlockRect(0);
    }
  }
  EXPECT_EQ(rig.device->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, nullptr),
            D3DERR_INVALIDCALL);

  // Compressed levels: pitch per row of blocks, rectangles on block boundaries,
  // small levels still one block.
  Ref<IDirect3DTexture9> dxt;
  ASSERT_EQ(rig.device->CreateTexture(16, 8, 0, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &dxt), D3D_OK);
  // The chain goes down to a single pixel: 16x8, 8x4, 4x2, 2x1, 1x1. A side that reaches 1 stays
  // there.
  ASSERT_EQ(dxt->GetLevelCount(), 5u);
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(dxt->LockRect(0, &locked, nullptr, 0), D3D_OK);
  // Sixteen pixels are 4 blocks of 8 bytes, so the pitch is 32. Eight pixel rows are 2 rows of
  // blocks, which gives the 64 bytes filled below.
  EXPECT_EQ(locked.Pitch, 32);
  std::memset(locked.pBits, 0xAB, 64);
  dxt->UnlockRect(0);
  // The first rectangle is exactly the block in column 1, row 1. The second has the size of a
  // block but starts at x = 2, inside one, so no block address matches it.
  const RECT aligned{4, 4, 8, 8}, unaligned{2, 0, 6, 4};
  ASSERT_EQ(dxt->LockRect(0, &locked, &aligned, D3DLOCK_READONLY), D3D_OK);
  EXPECT_EQ(static_cast<uint8_t*>(locked.pBits)[0], 0xAB);
  dxt->UnlockRect(0);
  EXPECT_EQ(dxt->LockRect(0, &locked, &unaligned, 0), D3DERR_INVALIDCALL);
  ASSERT_EQ(dxt->LockRect(4, &locked, nullptr, 0), D3D_OK);  // 1x1
  EXPECT_EQ(locked.Pitch, 8);
  dxt->UnlockRect(4);

  // Level surfaces share the texture's reference count.
  IDirect3DSurface9* level = nullptr;
  // Level 2 halves each side twice: 16x8 becomes 4x2.
  ASSERT_EQ(dxt->GetSurfaceLevel(2, &level), D3D_OK);
  D3DSURFACE_DESC desc{};
  level->GetDesc(&desc);
  EXPECT_EQ(desc.Width, 4u);
  EXPECT_EQ(desc.Height, 2u);
  // One reference from the creation, one held through the level surface and the one just added
  // make 3. The two releases that follow leave only the first, which belongs to dxt.
  EXPECT_EQ(dxt->AddRef(), 3u);
  dxt->Release();
  level->Release();

  // Buffers keep what was written.
  Ref<IDirect3DIndexBuffer9> indices;
  ASSERT_EQ(rig.device->CreateIndexBuffer(12, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices), D3D_OK);
  void* data = nullptr;
  // A size of 0 locks from the offset to the end, so offset 4 in a 12-byte buffer gives 8 writable
  // bytes.
  ASSERT_EQ(indices->Lock(4, 0, &data, 0), D3D_OK);
  std::memset(data, 7, 8);
  // The buffer is still locked, so another lock is refused; the pointer is only used again once a
  // later lock has succeeded.
  EXPECT_EQ(indices->Lock(0, 0, &data, 0), D3DERR_INVALIDCALL);
  indices->Unlock();
  ASSERT_EQ(indices->Lock(0, 12, &data, D3DLOCK_READONLY), D3D_OK);
  // Byte 3 lies before the locked range and is still 0: new buffers start zeroed, and the offset
  // was honoured, since byte 4 is the first 7.
  EXPECT_EQ(static_cast<uint8_t*>(data)[3], 0);
  EXPECT_EQ(static_cast<uint8_t*>(data)[4], 7);
  indices->Unlock();
  // The range would end at 8 + 8 = 16, past the 12 bytes of the buffer.
  EXPECT_EQ(indices->Lock(8, 8, &data, 0), D3DERR_INVALIDCALL);
}

// Fills the 16x8 back buffer with one colour, clears again through a smaller viewport, and reads
// pixels on both sides of its edges.
TEST(D3D9Recording, ClearFillsTheViewportOfTheBoundTargets) {
  Rig rig(RecordingProfile::ShaderModel3(), 16, 8);
  Ref<IDirect3DSurface9> back, depth;
  rig.device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
  rig.device->GetDepthStencilSurface(&depth);
  ASSERT_EQ(rig.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0x11223344, 1.0f,
                              0),
            D3D_OK);
  // Covers x 4 to 11 and y 2 to 5, since right and bottom edges are exclusive (4 + 8 = 12, 2 + 4 =
  // 6).
  const D3DVIEWPORT9 viewport{4, 2, 8, 4, 0.0f, 1.0f};
  rig.device->SetViewport(&viewport);
  // The scissor and the write mask do not limit a clear.
  const RECT scissor{0, 0, 1, 1};
  rig.device->SetScissorRect(&scissor);
  rig.device->SetRenderState(D3DRS_SCISSORTESTENABLE, 1);
  rig.device->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
  ASSERT_EQ(rig.device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_ARGB(0, 0x33, 0x66, 0x99), 0.0f, 0), D3D_OK);
  EXPECT_EQ(ReadPixel(back, 3, 2), 0xFF223344u);  // X8: alpha reads back as 0xFF
  // The first and the last pixel of the viewport have the new colour, while (12, 5), just right of
  // it, and (4, 6), just below it, keep the old one.
  EXPECT_EQ(ReadPixel(back, 4, 2), 0xFF336699u);
  EXPECT_EQ(ReadPixel(back, 11, 5), 0xFF336699u);
  EXPECT_EQ(ReadPixel(back, 12, 5), 0xFF223344u);
  EXPECT_EQ(ReadPixel(back, 4, 6), 0xFF223344u);
  // Stencil clears need stencil bits: D24S8 has them, D16 not; depth clears need a depth surface.
  ASSERT_EQ(rig.device->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 0.0f, 0x5A), D3D_OK);
  Ref<IDirect3DSurface9> d16;
  ASSERT_EQ(rig.device->CreateDepthStencilSurface(16, 8, D3DFMT_D16, D3DMULTISAMPLE_NONE, 0, 0, &d16), D3D_OK);
  // From here on the bound depth surface has no stencil bits; the stencil clear accepted a moment
  // ago is refused, while a depth clear still works.
  rig.device->SetDepthStencilSurface(d16);
  EXPECT_EQ(rig.device->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 0.0f, 1), D3DERR_INVALIDCALL);
  EXPECT_EQ(rig.device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 0.5f, 0), D3D_OK);
  rig.device->SetDepthStencilSurface(nullptr);
  EXPECT_EQ(rig.device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 0.5f, 0), D3DERR_INVALIDCALL);
}

// Binding render target 0 makes the viewport and the scissor cover the new
// target, whatever they were before.
TEST(D3D9Recording, BindingTargetZeroResetsTheViewportAndScissor) {
  Rig rig(RecordingProfile::ShaderModel3(), 16, 8);
  Ref<IDirect3DSurface9> small;
  ASSERT_EQ(rig.device->CreateRenderTarget(4, 4, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, 0, &small), D3D_OK);
  const RECT tiny{0, 0, 1, 1};
  rig.device->SetScissorRect(&tiny);
  // Position, size and depth range all differ from the values expected later, so a field that the
  // binding forgot to reset would show.
  const D3DVIEWPORT9 corner{1, 1, 2, 2, 0.25f, 0.5f};
  rig.device->SetViewport(&corner);
  ASSERT_EQ(rig.device->SetRenderTarget(0, small), D3D_OK);
  RECT scissor{};
  ASSERT_EQ(rig.device->GetScissorRect(&scissor), D3D_OK);
  EXPECT_EQ(scissor.left, 0);
  EXPECT_EQ(scissor.top, 0);
  EXPECT_EQ(scissor.right, 4);
  EXPECT_EQ(scissor.bottom, 4);
  D3DVIEWPORT9 viewport{};
  ASSERT_EQ(rig.device->GetViewport(&viewport), D3D_OK);
  EXPECT_EQ(viewport.X, 0u);
  EXPECT_EQ(viewport.Y, 0u);
  EXPECT_EQ(viewport.Width, 4u);
  EXPECT_EQ(viewport.Height, 4u);
  EXPECT_EQ(viewport.MinZ, 0.0f);
  EXPECT_EQ(viewport.MaxZ, 1.0f);
}

TEST(D3D9Recording, SurfaceCopiesKeepFormatsAndSizes) {
  Rig rig;
  Ref<IDirect3DSurface9> system, target, other;
  ASSERT_EQ(rig.device->CreateOffscreenPlainSurface(4, 4, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &system), D3D_OK);
  ASSERT_EQ(rig.device->CreateRenderTarget(4, 4, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, 0, &target), D3D_OK);
  ASSERT_EQ(rig.device->CreateOffscreenPlainSurface(4, 4, D3DFMT_R5G6B5, D3DPOOL_SYSTEMMEM, &other), D3D_OK);
  D3DLOCKED_RECT locked{};
  EXPECT_EQ(target->LockRect(&locked, nullptr, 0), D3DERR_INVALIDCALL);  // render targets do not lock

  // A render target cannot be locked, so its pixels are written by binding and clearing it.
  // Binding also sets the viewport to the 4x4 target, so the clear covers all of it.
  rig.device->SetRenderTarget(0, target);
  rig.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x80FF0000, 1.0f, 0);
  ASSERT_EQ(rig.device->GetRenderTargetData(target, system), D3D_OK);
  // Unlike the X8 back buffer, an A8 target keeps the alpha it was cleared with, here 0x80.
  EXPECT_EQ(ReadPixel(system, 3, 3), 0x80FF0000u);
  // The sizes agree and only the format differs: this copy does not convert pixels.
  EXPECT_EQ(rig.device->GetRenderTargetData(target, other), D3DERR_INVALIDCALL);

  // UpdateSurface goes from system memory to the default pool, same format only.
  Ref<IDirect3DTexture9> texture;
  ASSERT_EQ(rig.device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture), D3D_OK);
  Ref<IDirect3DSurface9> level;
  texture->GetSurfaceLevel(0, &level);
  const POINT at{4, 4};
  // The 4x4 source lands at (4, 4) of the 8x8 level and so covers 4 to 7 in both directions. The
  // reads below check (3, 3) just outside, still zero, and both corners inside.
  ASSERT_EQ(rig.device->UpdateSurface(system, nullptr, level, &at), D3D_OK);
  EXPECT_EQ(rig.device->UpdateSurface(other, nullptr, level, nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(rig.device->UpdateSurface(level, nullptr, system, nullptr), D3DERR_INVALIDCALL);
  // Read the default-pool level back through D3DX into a system surface.
  Ref<IDirect3DSurface9> check;
  ASSERT_EQ(rig.device->CreateOffscreenPlainSurface(8, 8, D3DFMT_A8R8G8B8, D3DPOOL_SCRATCH, &check), D3D_OK);
  ASSERT_EQ(D3DXLoadSurfaceFromSurface(check, nullptr, level, nullptr, D3DX_FILTER_NONE, 0), D3D_OK);
  EXPECT_EQ(ReadPixel(check, 3, 3), 0u);
  EXPECT_EQ(ReadPixel(check, 4, 4), 0x80FF0000u);
  EXPECT_EQ(ReadPixel(check, 7, 7), 0x80FF0000u);
}

// One DXT1 block: colour 0 pure red, colour 1 pure blue, every texel index 0.
constexpr uint8_t kRedBlock[8] = {0x00, 0xF8, 0x1F, 0x00, 0, 0, 0, 0};

TEST(D3D9Recording, D3DXConvertsDecodesAndRefusesEncoding) {
  Rig rig;
  // Returns an owned raw pointer, which the callers store straight into the p of a Ref. The check
  // inside is an EXPECT because ASSERT cannot be used where a value is returned.
  auto plain = [&](uint32_t w, uint32_t h, D3DFORMAT format) {
    IDirect3DSurface9* surface = nullptr;
    EXPECT_EQ(rig.device->CreateOffscreenPlainSurface(w, h, format, D3DPOOL_SCRATCH, &surface), D3D_OK);
    return surface;
  };
  Ref<IDirect3DSurface9> argb, dxt, dxt5, l8, small;
  argb.p = plain(4, 4, D3DFMT_A8R8G8B8);
  dxt.p = plain(4, 4, D3DFMT_DXT1);
  dxt5.p = plain(4, 4, D3DFMT_DXT5);
  l8.p = plain(4, 4, D3DFMT_L8);
  small.p = plain(2, 2, D3DFMT_A8R8G8B8);

  const RECT block{0, 0, 4, 4};
  // The rectangle is in pixels, the pitch in bytes per row of blocks: 4x4 pixels are one DXT1
  // block, so the pitch is 8.
  ASSERT_EQ(D3DXLoadSurfaceFromMemory(dxt, nullptr, kRedBlock, D3DFMT_DXT1, 8, &block, D3DX_DEFAULT, 0), D3D_OK);
  ASSERT_EQ(D3DXLoadSurfaceFromSurface(argb, nullptr, dxt, nullptr, D3DX_FILTER_TRIANGLE, 0), D3D_OK);
  EXPECT_EQ(ReadPixel(argb, 2, 2), 0xFFFF0000u);
  // Encoding into a compressed format is refused and leaves the bytes alone.
  EXPECT_EQ(D3DXLoadSurfaceFromSurface(dxt5, nullptr, argb, nullptr, D3DX_FILTER_TRIANGLE, 0), D3DERR_INVALIDCALL);
  // Same-format compressed copies are plain byte copies.
  Ref<IDirect3DSurface9> dxtCopy;
  dxtCopy.p = plain(4, 4, D3DFMT_DXT1);
  ASSERT_EQ(D3DXLoadSurfaceFromSurface(dxtCopy, nullptr, dxt, nullptr, D3DX_FILTER_TRIANGLE, 0), D3D_OK);
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(dxtCopy->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  // Compares the raw block instead of decoded pixels; decoding and encoding again could give the
  // same colours from different bytes.
  EXPECT_EQ(std::memcmp(locked.pBits, kRedBlock, 8), 0);
  dxtCopy->UnlockRect();

  // Alpha of DXT3 (explicit nibbles) and DXT5 (interpolated), and DXT1's transparent index.
  struct BlockCase {
    D3DFORMAT format;
    uint8_t bytes[16];
    uint32_t pitch;
    uint32_t expected;
  } blocks[] = {
      {D3DFMT_DXT3, {0x33, 0x33, 0x33, 0x33, 0x33, 0x33, 0x33, 0x33, 0x00, 0xF8, 0x1F, 0x00, 0, 0, 0, 0}, 16,
       0x33FF0000u},
      {D3DFMT_DXT5, {0x80, 0x00, 0, 0, 0, 0, 0, 0, 0x00, 0xF8, 0x1F, 0x00, 0, 0, 0, 0}, 16, 0x80FF0000u},
      {D3DFMT_DXT1, {0x1F, 0x00, 0x00, 0xF8, 0xFF, 0xFF, 0xFF, 0xFF}, 8, 0x00000000u},
  };
  for (const BlockCase& c : blocks) {
    // Each case fills the same 4x4 surface completely, so nothing of the previous case is left for
    // the read to pick up.
    ASSERT_EQ(D3DXLoadSurfaceFromMemory(argb, nullptr, c.bytes, c.format, c.pitch, &block, D3DX_DEFAULT, 0), D3D_OK);
    EXPECT_EQ(ReadPixel(argb, 1, 1), c.expected) << c.format;
  }

  // ATI1 (one channel) reads into red, green and blue; ATI2 into red and green.
  const uint8_t channel[16] = {200, 10, 0, 0, 0, 0, 0, 0, 50, 40, 0, 0, 0, 0, 0, 0};
  // Only the first 8 bytes are read as one block. Its value 200 is 0xC8 and appears in all three
  // colour channels, with alpha opaque.
  ASSERT_EQ(D3DXLoadSurfaceFromMemory(argb, nullptr, channel, D3DFMT_ATI1, 8, &block, D3DX_DEFAULT, 0), D3D_OK);
  EXPECT_EQ(ReadPixel(argb, 1, 1), 0xFFC8C8C8u);
  // The same bytes now form one 16-byte block of two channels: 200 (0xC8) goes to red, 50 (0x32)
  // to green, and blue is 0.
  ASSERT_EQ(D3DXLoadSurfaceFromMemory(argb, nullptr, channel, D3DFMT_ATI2, 16, &block, D3DX_DEFAULT, 0), D3D_OK);
  EXPECT_EQ(ReadPixel(argb, 1, 1), 0xFFC83200u);

  // Uncompressed conversions and a shrinking copy averaging 2x2 pixels.
  const uint8_t grey[4] = {0x80, 0x80, 0x80, 0x80};
  const RECT row{0, 0, 4, 1};
  // The source is 4x1 and the target 4x4, so only the source rectangle tells the loader how many
  // bytes it may read; a taller one would run past the four bytes of grey.
  ASSERT_EQ(D3DXLoadSurfaceFromMemory(argb, nullptr, grey, D3DFMT_L8, 4, &row, D3DX_DEFAULT, 0), D3D_OK);
  EXPECT_EQ(ReadPixel(argb, 0, 0), 0xFF808080u);
  const uint32_t quad[4] = {0xFF000000, 0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF};
  const RECT two{0, 0, 2, 2};
  ASSERT_EQ(D3DXLoadSurfaceFromMemory(small, nullptr, quad, D3DFMT_A8R8G8B8, 8, &two, D3DX_DEFAULT, 0), D3D_OK);
  Ref<IDirect3DSurface9> one;
  one.p = plain(1, 1, D3DFMT_A8R8G8B8);
  ASSERT_EQ(D3DXLoadSurfaceFromSurface(one, nullptr, small, nullptr, D3DX_FILTER_BOX, 0), D3D_OK);
  // Two black and two white pixels average to 127.5 per channel, which rounds up to 128, or 0x80.
  // Alpha is 0xFF in all four and stays so.
  EXPECT_EQ(ReadPixel(one, 0, 0), 0xFF808080u);

  const uint32_t version[1] = {0xFFFF0300};
  EXPECT_EQ(D3DXGetShaderVersion(version), 0xFFFF0300u);
  EXPECT_EQ(D3DXGetShaderVersion(nullptr), 0u);
}

// Checks the container that carries shader text through an interface built for bytecode: its
// layout, its size checks, and which stage and version each creation call accepts.
TEST(D3D9Recording, ShaderBlobsAreCheckedAgainstTheirSize) {
  Rig rig;
  const std::vector<uint8_t> blob = D3D9Shim::MakeShaderBlob(D3DVS_VERSION(3, 0), "void main() {}");
  // A 12-byte header and the 14 characters of the text, with no terminating zero.
  ASSERT_EQ(blob.size(), 12u + 14u);
  EXPECT_EQ(std::memcmp(blob.data() + 4, "GLSL", 4), 0);
  DWORD version = 0;
  std::string_view text;
  ASSERT_TRUE(D3D9Shim::ReadShaderBlob(blob.data(), blob.size(), &version, &text));
  EXPECT_EQ(version, 0xFFFE0300u);
  EXPECT_EQ(text, "void main() {}");
  // One byte short of the stated text, and below one byte less than the header itself: both must
  // be refused before anything past the given size is read.
  EXPECT_FALSE(D3D9Shim::ReadShaderBlob(blob.data(), blob.size() - 1, &version, &text));
  EXPECT_FALSE(D3D9Shim::ReadShaderBlob(blob.data(), 11, &version, &text));

  const DWORD* code = reinterpret_cast<const DWORD*>(blob.data());
  Ref<IDirect3DVertexShader9> vs;
  Ref<IDirect3DPixelShader9> ps;
  EXPECT_EQ(rig.device->CreateVertexShader(code, static_cast<uint32_t>(blob.size()), &vs), D3D_OK);
  EXPECT_EQ(rig.device->CreatePixelShader(code, static_cast<uint32_t>(blob.size()), &ps), D3DERR_INVALIDCALL);
  // The message describes the latest creation call, so it has to be read before another shader is
  // created.
  EXPECT_NE(D3D9Shim::LastShaderMessage(rig.device).find("another stage"), std::string::npos);
  Ref<IDirect3DVertexShader9> cut;
  // Passes the full blob but claims 4 bytes less, so the text length in the header no longer fits
  // the claimed size.
  EXPECT_EQ(rig.device->CreateVertexShader(code, static_cast<uint32_t>(blob.size()) - 4, &cut), D3DERR_INVALIDCALL);
  EXPECT_NE(D3D9Shim::LastShaderMessage(rig.device).find("runs past its size"), std::string::npos);

  // Version tokens: shader model 2.0 and 3.0 of the blob's own stage only.
  const struct {
    DWORD version;
    bool pixel;
    HRESULT expected;
  } tokens[] = {
      {0xFFFE0200u, false, D3D_OK}, {0xFFFE0300u, false, D3D_OK}, {0xFFFF0200u, true, D3D_OK},
      {0xFFFF0300u, true, D3D_OK},  {0xFFFE0101u, false, D3DERR_INVALIDCALL},
      {0xFFFE0400u, false, D3DERR_INVALIDCALL}, {0xFFFF0301u, true, D3DERR_INVALIDCALL},
      {0x00000300u, true, D3DERR_INVALIDCALL},
  };
  for (const auto& t : tokens) {
    const std::vector<uint8_t> b = D3D9Shim::MakeShaderBlob(t.version, "void main() {}");
    const DWORD* c = reinterpret_cast<const DWORD*>(b.data());
    const uint32_t n = static_cast<uint32_t>(b.size());
    Ref<IDirect3DVertexShader9> v;
    Ref<IDirect3DPixelShader9> p;
    // Only the call chosen by the pixel flag runs. Both stages use the same blob builder, so the
    // version token alone decides the result.
    EXPECT_EQ(t.pixel ? rig.device->CreatePixelShader(c, n, &p) : rig.device->CreateVertexShader(c, n, &v), t.expected)
        << std::hex << t.version;
    // The message must be empty exactly when creation succeeded. The first token follows the
    // failed creation of cut, so this also checks that a success clears the older message.
    EXPECT_EQ(D3D9Shim::LastShaderMessage(rig.device).empty(), t.expected == D3D_OK) << std::hex << t.version;
  }
  uint32_t size = 0;
  // A null buffer asks for the size only. The answer is that of the whole blob, header included,
  // not just the text.
  ASSERT_EQ(vs->GetFunction(nullptr, &size), D3D_OK);
  EXPECT_EQ(size, blob.size());

  // Declarations keep their elements, end marker included.
  const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                        {0, 12, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0},
                                        D3DDECL_END};
  Ref<IDirect3DVertexDeclaration9> declaration;
  ASSERT_EQ(rig.device->CreateVertexDeclaration(elements, &declaration), D3D_OK);
  uint32_t count = 0;
  declaration->GetDeclaration(nullptr, &count);
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(D3D9Shim::VertexInputLocation(D3DDECLUSAGE_TEXCOORD, 3), 10);
  EXPECT_EQ(D3D9Shim::VertexInputLocation(D3DDECLUSAGE_COLOR, 1), 6);
  // A usage without an input location gives -1, which callers have to check before using the
  // result as an index.
  EXPECT_EQ(D3D9Shim::VertexInputLocation(D3DDECLUSAGE_FOG, 0), -1);
}

// Uses raw pointers instead of Ref because the order of the releases is what is tested: first the
// Direct3D object, then the device, and the texture last.
TEST(D3D9Recording, ObjectsKeepTheDeviceAlive) {
  RecordingProfile profile = RecordingProfile::ShaderModel3();
  IDirect3D9* d3d = D3D9Shim::CreateDirect3D9(Backend::kRecording, 0, &profile);
  D3DPRESENT_PARAMETERS params = Params(8, 8);
  IDirect3DDevice9* device = nullptr;
  ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, 0, 0x56, &params, &device), D3D_OK);
  d3d->Release();
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
  // Leaves the texture bound when the device is released, so the teardown also has to cope with a
  // binding that was never undone.
  device->SetTexture(0, texture);
  D3D9Shim::Recording* rec = D3D9Shim::GetRecording(device);
  EXPECT_EQ(rec->LiveObjectCount(), 4u);  // back buffer, depth surface, texture and its level
  // The count seen by the caller drops to 0 although the texture keeps the device in memory.
  // Neither device nor rec is used after this point.
  EXPECT_EQ(device->Release(), 0u);
  // The texture still works; its release then frees the device (ASan checks).
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
  texture->UnlockRect(0);
  // Returns 0 although the texture is still bound to sampler 0: a binding does not show in the
  // caller's count.
  EXPECT_EQ(texture->Release(), 0u);
}

// A device belongs to one thread at a time, and calls from others are counted, not refused.
// Ownership moves by ReleaseCurrent on the old thread followed by MakeCurrent on the new one.
TEST(D3D9Recording, CallsOffTheOwningThreadAreCounted) {
  Rig rig;
  rig.device->SetRenderState(D3DRS_ZENABLE, 0);
  EXPECT_EQ(rig.rec->WrongThreadCalls(), 0u);
  // Joined at once, so the two threads never touch the device at the same time; only the identity
  // of the caller is tested.
  std::thread([&] { rig.device->SetRenderState(D3DRS_ZENABLE, 1); }).join();
  EXPECT_EQ(rig.rec->WrongThreadCalls(), 1u);
  // Handing the device over makes the other thread's calls the right ones.
  D3D9Shim::ReleaseCurrent(rig.device);
  // The thread gives the device back before it ends; otherwise it would still be owned by a
  // finished thread when the test takes it again below.
  std::thread([&] {
    EXPECT_TRUE(D3D9Shim::MakeCurrent(rig.device));
    rig.device->SetRenderState(D3DRS_ZENABLE, 1);
    D3D9Shim::ReleaseCurrent(rig.device);
  }).join();
  EXPECT_TRUE(D3D9Shim::MakeCurrent(rig.device));
  // Still the single call from before the handover, so neither the change of owner nor the calls
  // made by the new owner were counted.
  EXPECT_EQ(rig.rec->WrongThreadCalls(), 1u);
}

TEST(D3D9Recording, WritesASurfaceAsPng) {
  Rig rig(RecordingProfile::ShaderModel3(), 32, 16);
  Ref<IDirect3DSurface9> back;
  rig.device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
  rig.device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_ARGB(255, 51, 102, 153), 1.0f, 0);
  std::vector<uint8_t> rgba;
  uint32_t width = 0, height = 0;
  ASSERT_TRUE(D3D9Shim::ReadSurfaceRGBA(back, rgba, width, height));
  // Four bytes per pixel with no padding between rows, whatever pitch the surface itself has.
  ASSERT_EQ(rgba.size(), 32u * 16u * 4u);
  // The bytes come in the order red, green, blue, alpha, which is not the order of the packed ARGB
  // colour passed to Clear.
  EXPECT_EQ(rgba[0], 51);
  EXPECT_EQ(rgba[1], 102);
  EXPECT_EQ(rgba[2], 153);
  EXPECT_EQ(rgba[3], 255);
  const std::string path = "d3d9_recording_clear.png";
  ASSERT_TRUE(D3D9Shim::WriteSurfacePng(back, path));
  // Binary mode matters: the signature contains carriage return and line feed bytes that a text
  // stream may translate on some platforms. If the file cannot be opened, the zeroed array fails
  // the comparison.
  std::ifstream file(path, std::ios::binary);
  char signature[8] = {};
  file.read(signature, 8);
  EXPECT_EQ(std::memcmp(signature, "\x89PNG\r\n\x1a\n", 8), 0);
}

}  // namespace

namespace {

// Tests the format helpers alone, without a device: the bytes and number of rows for a size, and
// the conversion between 32-bit and 16-bit floats.
TEST(D3D9Formats, RowGeometryAndHalfFloats) {
  // For compressed formats both numbers count blocks, rounded up: 5x5 in DXT1 is 2 blocks across
  // at 8 bytes, so pitch 16, and 2 rows. Uncompressed rows are not padded, as 7 pixels of L8 give
  // 7 bytes. The NULL format stores nothing, so its pitch is 0, yet it still reports its 16 rows.
  struct Geometry {
    D3DFORMAT format;
    uint32_t width, height, pitch, rows;
  } geometry[] = {
      {D3DFMT_A8R8G8B8, 5, 3, 20, 3}, {D3DFMT_R5G6B5, 5, 3, 10, 3},       {D3DFMT_A32B32G32R32F, 2, 1, 32, 1},
      {D3DFMT_DXT1, 5, 5, 16, 2},     {D3DFMT_DXT5, 1, 1, 16, 1},         {D3DFMT_ATI1, 8, 4, 16, 1},
      {D3DFMT_ATI2, 4, 9, 16, 3},     {D3DFMT_L8, 7, 2, 7, 2},            {D3DFMT_NULL, 16, 16, 0, 16},
  };
  for (const Geometry& g : geometry) {
    EXPECT_EQ(D3D9Shim::RowPitch(g.format, g.width), g.pitch) << g.format;
    EXPECT_EQ(D3D9Shim::RowCount(g.format, g.height), g.rows) << g.format;
  }
  // Includes the ends of the half range: 65504 is the largest finite value, 5.9604645e-08 the
  // smallest above zero, and 1.0e6 is too large and becomes infinity, 0x7C00.
  struct Half {
    float value;
    uint16_t bits;
  } halves[] = {{1.0f, 0x3C00}, {0.5f, 0x3800}, {-2.0f, 0xC000}, {65504.0f, 0x7BFF},
                {5.9604645e-08f, 0x0001}, {1.0e6f, 0x7C00}, {0.0f, 0x0000}};
  for (const Half& h : halves) {
    EXPECT_EQ(D3D9Shim::FloatToHalf(h.value), h.bits) << h.value;
    // Infinity is left out of the way back, because it would not return the 1.0e6 it came from.
    // The other values are exact in 16 bits, so they can be compared without a tolerance.
    if (h.bits != 0x7C00) {
      EXPECT_EQ(D3D9Shim::HalfToFloat(h.bits), h.value) << h.bits;
    }
  }
}

}  // namespace
