// The GL back end, headless (EGL on Mesa's surfaceless platform): clears and
// read-back, a 1:1 textured copy that only comes out exact with the
// half-pixel offset, sRGB writes, alpha testing, culling, constants, and
// handing the context to another thread. Pictures go to the build folder.
//
// Without a GL context these tests skip, except with CI=true, where they fail:
// a broken GL set-up must not pass as a run without pictures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <utility>
#include <string>
#include <thread>

#include "D3D9/D3D9Shim.h"
#include "D3D9/D3DX9.h"
#include "shims/D3D9TestSupport.h"

namespace {

using D3D9Test::Ref;

bool OnCi() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::string(ci) == "true";
}

// Makes a headless GL device, or answers false after failing (CI) or skipping.
#define MAKE_GL_DEVICE(rig, width, height)                                                        \
  GLRig rig(width, height);                                                                       \
  if (rig.device.p == nullptr) {                                                                  \
    if (OnCi()) FAIL() << "no GL context on CI: " << rig.error;                                   \
    GTEST_SKIP() << "no GL context: " << rig.error;                                               \
  }

struct GLRig {
  Ref<IDirect3D9> d3d;
  Ref<IDirect3DDevice9> device;
  std::string error;

  GLRig(uint32_t width, uint32_t height) {
    d3d.p = D3D9Shim::CreateDirect3D9(D3D9Shim::Backend::kGL, 0);
    if (d3d.p == nullptr) {
      error = D3D9Shim::LastError();
      return;
    }
    D3DPRESENT_PARAMETERS params = D3D9Test::Params(width, height);
    if (FAILED(d3d->CreateDevice(0, D3DDEVTYPE_HAL, 0, 0x56, &params, &device))) error = "CreateDevice failed";
  }
};

// Reads a render target's pixels as ARGB words.
std::vector<uint32_t> ReadTarget(IDirect3DDevice9* device, IDirect3DSurface9* target) {
  D3DSURFACE_DESC desc{};
  target->GetDesc(&desc);
  Ref<IDirect3DSurface9> copy;
  std::vector<uint32_t> pixels;
  if (FAILED(device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, &copy)) ||
      FAILED(device->GetRenderTargetData(target, copy))) {
    return pixels;
  }
  D3DLOCKED_RECT locked{};
  if (FAILED(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY))) return pixels;
  pixels.resize(static_cast<size_t>(desc.Width) * desc.Height);
  for (uint32_t y = 0; y < desc.Height; ++y) {
    std::memcpy(pixels.data() + static_cast<size_t>(y) * desc.Width, static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch,
                desc.Width * 4);
  }
  copy->UnlockRect();
  return pixels;
}

const char* const kQuadVertexShader = R"(
layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec2 inTexCoord;
out vec2 vTexCoord;
void main() {
  gl_Position = vec4(inPosition, 1.0);
  vTexCoord = inTexCoord;
}
)";

const char* const kTexturePixelShader = R"(
uniform sampler2D s0;
in vec2 vTexCoord;
void main() { oC0 = texture(s0, vTexCoord); }
)";

const char* const kConstantPixelShader = R"(
in vec2 vTexCoord;
void main() { oC0 = pc[3]; }
)";

struct QuadVertex {
  float x, y, z, u, v;
};

// Everything a quad draw needs: shaders, declaration and a strip of four vertices.
struct Quad {
  Ref<IDirect3DVertexShader9> vs;
  Ref<IDirect3DPixelShader9> ps;
  Ref<IDirect3DVertexDeclaration9> declaration;
  Ref<IDirect3DVertexBuffer9> vertices;

  bool Make(IDirect3DDevice9* device, const char* pixelShader, uint32_t width, uint32_t height, bool clockwise,
            float z = 0.0f) {
    const std::vector<uint8_t> vsBlob = D3D9Shim::MakeShaderBlob(D3DVS_VERSION(3, 0), kQuadVertexShader);
    const std::vector<uint8_t> psBlob = D3D9Shim::MakeShaderBlob(D3DPS_VERSION(3, 0), pixelShader);
    if (FAILED(device->CreateVertexShader(reinterpret_cast<const DWORD*>(vsBlob.data()),
                                          static_cast<uint32_t>(vsBlob.size()), &vs)) ||
        FAILED(device->CreatePixelShader(reinterpret_cast<const DWORD*>(psBlob.data()),
                                         static_cast<uint32_t>(psBlob.size()), &ps))) {
      return false;
    }
    const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                          {0, 12, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
                                          D3DDECL_END};
    if (FAILED(device->CreateVertexDeclaration(elements, &declaration))) return false;
    // A full-target quad placed the Direct3D way: half a pixel up and left,
    // so that texel centres land on pixel centres.
    const float dx = 1.0f / static_cast<float>(width), dy = 1.0f / static_cast<float>(height);
    const float left = -1.0f - dx, right = 1.0f - dx, top = 1.0f + dy, bottom = -1.0f + dy;
    QuadVertex strip[4] = {{left, top, z, 0, 0}, {right, top, z, 1, 0}, {left, bottom, z, 0, 1},
                           {right, bottom, z, 1, 1}};
    if (!clockwise) std::swap(strip[1], strip[2]);
    if (FAILED(device->CreateVertexBuffer(sizeof(strip), 0, 0, D3DPOOL_MANAGED, &vertices))) return false;
    void* data = nullptr;
    if (FAILED(vertices->Lock(0, 0, &data, 0))) return false;
    std::memcpy(data, strip, sizeof(strip));
    vertices->Unlock();
    return true;
  }

  void Draw(IDirect3DDevice9* device) const {
    device->SetVertexShader(vs);
    device->SetPixelShader(ps);
    device->SetVertexDeclaration(declaration);
    device->SetStreamSource(0, vertices, 0, sizeof(QuadVertex));
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
  }
};

TEST(D3D9GL, ClearFillsTheViewportAndReadsBack) {
  MAKE_GL_DEVICE(rig, 96, 64);
  const std::string renderer = D3D9Shim::RendererName(rig.d3d);
  EXPECT_FALSE(renderer.empty());
  D3DADAPTER_IDENTIFIER9 identifier{};
  rig.d3d->GetAdapterIdentifier(0, 0, &identifier);
  EXPECT_EQ(renderer, identifier.Description);
  D3DCAPS9 caps{};
  rig.device->GetDeviceCaps(&caps);
  EXPECT_EQ(caps.VertexShaderVersion, D3DVS_VERSION(3, 0));
  EXPECT_EQ(caps.PixelShaderVersion, D3DPS_VERSION(3, 0));
  EXPECT_EQ(caps.NumSimultaneousRTs, 4u);
  if (renderer.find("llvmpipe") != std::string::npos) {
    // The software rasterizer's anisotropic sampling can hold a frame for
    // minutes: the device offers plain filtering there.
    EXPECT_EQ(caps.MaxAnisotropy, 1u);
    EXPECT_EQ(caps.TextureFilterCaps & (D3DPTFILTERCAPS_MINFANISOTROPIC | D3DPTFILTERCAPS_MAGFANISOTROPIC), 0u);
  }
  EXPECT_EQ(rig.d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_TEXTURE,
                                       D3DFMT_INTZ),
            D3D_OK);

  Ref<IDirect3DSurface9> back;
  ASSERT_EQ(rig.device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
  ASSERT_EQ(rig.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF000000, 1.0f, 0),
            D3D_OK);
  // A letter-box viewport; the scissor and the write mask must not limit the clear.
  const D3DVIEWPORT9 viewport{0, 8, 96, 48, 0.0f, 1.0f};
  rig.device->SetViewport(&viewport);
  const RECT scissor{0, 0, 2, 2};
  rig.device->SetScissorRect(&scissor);
  rig.device->SetRenderState(D3DRS_SCISSORTESTENABLE, 1);
  rig.device->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
  ASSERT_EQ(rig.device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_ARGB(255, 51, 102, 153), 1.0f, 0), D3D_OK);
  const std::vector<uint32_t> pixels = ReadTarget(rig.device, back);
  ASSERT_EQ(pixels.size(), 96u * 64u);
  EXPECT_EQ(pixels[0], 0xFF000000u);                 // top bar
  EXPECT_EQ(pixels[7 * 96 + 50], 0xFF000000u);
  EXPECT_EQ(pixels[8 * 96 + 0], 0xFF336699u);        // first row of the viewport
  EXPECT_EQ(pixels[55 * 96 + 95], 0xFF336699u);      // last row of the viewport
  EXPECT_EQ(pixels[56 * 96 + 10], 0xFF000000u);      // bottom bar
  // The lockable back buffer reads the same.
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(back->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  uint32_t word = 0;
  std::memcpy(&word, static_cast<uint8_t*>(locked.pBits) + 30 * locked.Pitch + 40 * 4, 4);
  back->UnlockRect();
  EXPECT_EQ(word, 0xFF336699u);
  EXPECT_TRUE(D3D9Shim::WriteSurfacePng(back, "d3d9_gl_clear.png"));
  EXPECT_EQ(rig.device->Present(nullptr, nullptr, 0, nullptr), D3D_OK);
}

TEST(D3D9GL, TextureDrawnOneToOneCopiesExactly) {
  constexpr uint32_t kSize = 64;
  MAKE_GL_DEVICE(rig, kSize, kSize);
  Ref<IDirect3DTexture9> source, target;
  ASSERT_EQ(rig.device->CreateTexture(kSize, kSize, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &source), D3D_OK);
  ASSERT_EQ(rig.device->CreateTexture(kSize, kSize, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                      &target),
            D3D_OK);
  std::vector<uint32_t> pattern(kSize * kSize);
  for (uint32_t y = 0; y < kSize; ++y) {
    for (uint32_t x = 0; x < kSize; ++x) pattern[y * kSize + x] = D3DCOLOR_ARGB(255, x * 4, y * 4, ((x ^ y) & 63) * 4);
  }
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(source->LockRect(0, &locked, nullptr, 0), D3D_OK);
  for (uint32_t y = 0; y < kSize; ++y) {
    std::memcpy(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch, pattern.data() + y * kSize, kSize * 4);
  }
  source->UnlockRect(0);

  Quad quad;
  ASSERT_TRUE(quad.Make(rig.device, kTexturePixelShader, kSize, kSize, true));
  Ref<IDirect3DSurface9> surface;
  target->GetSurfaceLevel(0, &surface);
  rig.device->SetRenderTarget(0, surface);
  rig.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
  rig.device->SetRenderState(D3DRS_ZENABLE, 0);
  rig.device->SetTexture(0, source);
  // Linear filtering: any misalignment would blend neighbouring texels.
  rig.device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
  rig.device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  rig.device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
  rig.device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
  rig.device->BeginScene();
  quad.Draw(rig.device);
  rig.device->EndScene();
  const std::vector<uint32_t> pixels = ReadTarget(rig.device, surface);
  ASSERT_EQ(pixels.size(), pattern.size());
  size_t differing = 0;
  for (size_t i = 0; i < pixels.size(); ++i) differing += pixels[i] != pattern[i];
  EXPECT_EQ(differing, 0u) << "first pixels: " << std::hex << pixels[0] << " " << pixels[1] << " " << pixels[kSize];
  EXPECT_TRUE(D3D9Shim::WriteSurfacePng(surface, "d3d9_gl_copy.png"));
}

TEST(D3D9GL, ConstantsSrgbWritesAlphaTestAndCulling) {
  MAKE_GL_DEVICE(rig, 32, 32);
  Quad clockwise, counter;
  ASSERT_TRUE(clockwise.Make(rig.device, kConstantPixelShader, 32, 32, true));
  ASSERT_TRUE(counter.Make(rig.device, kConstantPixelShader, 32, 32, false));
  Ref<IDirect3DSurface9> back;
  rig.device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
  rig.device->SetRenderState(D3DRS_ZENABLE, 0);
  auto drawAndRead = [&](const Quad& quad, const float colour[4]) {
    rig.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    rig.device->SetPixelShaderConstantF(3, colour, 1);
    quad.Draw(rig.device);
    const std::vector<uint32_t> pixels = ReadTarget(rig.device, back);
    return pixels.empty() ? 0u : pixels[16 * 32 + 16];
  };
  const float half[4] = {0.5f, 0.25f, 1.0f, 1.0f};
  EXPECT_EQ(drawAndRead(clockwise, half), 0xFF8040FFu);
  // Clockwise is the front face: culling counter-clockwise (the default) keeps it, culling clockwise drops it.
  EXPECT_EQ(drawAndRead(counter, half), 0xFF000000u);
  rig.device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
  EXPECT_EQ(drawAndRead(clockwise, half), 0xFF000000u);
  EXPECT_EQ(drawAndRead(counter, half), 0xFF8040FFu);
  rig.device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  // sRGB writes encode linear 0.5 as about 188 and 0.25 as about 137 (drivers round by a level).
  rig.device->SetRenderState(D3DRS_SRGBWRITEENABLE, 1);
  const uint32_t encoded = drawAndRead(clockwise, half);
  EXPECT_NEAR(static_cast<int>((encoded >> 16) & 0xFF), 188, 1);
  EXPECT_NEAR(static_cast<int>((encoded >> 8) & 0xFF), 137, 1);
  EXPECT_EQ(encoded & 0xFF, 0xFFu);
  rig.device->SetRenderState(D3DRS_SRGBWRITEENABLE, 0);
  // Alpha testing: alpha 0.2 (51) fails "greater than 127" and passes "less or equal".
  const float faint[4] = {1.0f, 1.0f, 1.0f, 0.2f};
  rig.device->SetRenderState(D3DRS_ALPHATESTENABLE, 1);
  rig.device->SetRenderState(D3DRS_ALPHAREF, 127);
  rig.device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
  EXPECT_EQ(drawAndRead(clockwise, faint), 0xFF000000u);
  rig.device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_LESSEQUAL);
  EXPECT_EQ(drawAndRead(clockwise, faint), 0xFFFFFFFFu);
}

TEST(D3D9GL, ContextMovesToAnotherThread) {
  MAKE_GL_DEVICE(rig, 16, 16);
  Ref<IDirect3DSurface9> back;
  rig.device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
  D3D9Shim::ReleaseCurrent(rig.device);
  uint32_t seen = 0;
  std::thread([&] {
    ASSERT_TRUE(D3D9Shim::MakeCurrent(rig.device));
    rig.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF10E020, 1.0f, 0);
    const std::vector<uint32_t> pixels = ReadTarget(rig.device, back);
    seen = pixels.empty() ? 0 : pixels[5];
    D3D9Shim::ReleaseCurrent(rig.device);
  }).join();
  EXPECT_EQ(seen, 0xFF10E020u);
  ASSERT_TRUE(D3D9Shim::MakeCurrent(rig.device));
  EXPECT_EQ(ReadTarget(rig.device, back)[0], 0xFF10E020u);
}

TEST(D3D9GL, BadShadersAndCompressedTexturesSampled) {
  MAKE_GL_DEVICE(rig, 8, 8);
  const std::vector<uint8_t> broken = D3D9Shim::MakeShaderBlob(D3DPS_VERSION(3, 0), "void main() { oC0 = nonsense; }");
  Ref<IDirect3DPixelShader9> ps;
  EXPECT_TRUE(FAILED(rig.device->CreatePixelShader(reinterpret_cast<const DWORD*>(broken.data()),
                                                   static_cast<uint32_t>(broken.size()), &ps)));
  EXPECT_EQ(ps.p, nullptr);
  // The compiler's reason is kept for the caller to report.
  EXPECT_NE(D3D9Shim::LastShaderMessage(rig.device).find("nonsense"), std::string::npos)
      << D3D9Shim::LastShaderMessage(rig.device);

  // A DXT1 texture filled through D3DX and drawn: the red block comes out red.
  Ref<IDirect3DTexture9> dxt;
  ASSERT_EQ(rig.device->CreateTexture(8, 8, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &dxt), D3D_OK);
  const uint8_t red[8] = {0x00, 0xF8, 0x1F, 0x00, 0, 0, 0, 0};
  uint8_t blocks[32];
  for (int b = 0; b < 4; ++b) std::memcpy(blocks + 8 * b, red, 8);
  Ref<IDirect3DSurface9> level;
  dxt->GetSurfaceLevel(0, &level);
  const RECT all{0, 0, 8, 8};
  ASSERT_EQ(D3DXLoadSurfaceFromMemory(level, nullptr, blocks, D3DFMT_DXT1, 16, &all, D3DX_DEFAULT, 0), D3D_OK);
  Quad quad;
  ASSERT_TRUE(quad.Make(rig.device, kTexturePixelShader, 8, 8, true));
  Ref<IDirect3DSurface9> back;
  rig.device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
  rig.device->SetRenderState(D3DRS_ZENABLE, 0);
  rig.device->SetTexture(0, dxt);
  quad.Draw(rig.device);
  EXPECT_EQ(ReadTarget(rig.device, back)[9], 0xFFFF0000u);
}

}  // namespace

namespace {

TEST(D3D9GL, ResetResizesAndResourcesLiveOn) {
  MAKE_GL_DEVICE(rig, 32, 32);
  Ref<IDirect3DTexture9> texture;
  ASSERT_EQ(rig.device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
  std::memset(locked.pBits, 0x5A, 4 * 4 * 4);
  texture->UnlockRect(0);

  D3DPRESENT_PARAMETERS params = D3D9Test::Params(48, 20);
  ASSERT_EQ(rig.device->Reset(&params), D3D_OK);
  Ref<IDirect3DSurface9> back;
  ASSERT_EQ(rig.device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
  ASSERT_EQ(rig.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF204060, 1.0f, 0), D3D_OK);
  const std::vector<uint32_t> pixels = ReadTarget(rig.device, back);
  ASSERT_EQ(pixels.size(), 48u * 20u);
  EXPECT_EQ(pixels[47 + 19 * 48], 0xFF204060u);
  ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  EXPECT_EQ(static_cast<uint8_t*>(locked.pBits)[63], 0x5A);
  texture->UnlockRect(0);

  // A resource released on another thread is freed by the owner's next call.
  IDirect3DTexture9* elsewhere = nullptr;
  ASSERT_EQ(rig.device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &elsewhere), D3D_OK);
  std::thread([elsewhere] { elsewhere->Release(); }).join();
  EXPECT_EQ(rig.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0), D3D_OK);
}

}  // namespace

namespace {

TEST(D3D9GL, DepthOnlyPassIntoAReadableDepthTexture) {
  MAKE_GL_DEVICE(rig, 32, 32);
  Ref<IDirect3DTexture9> depth;
  ASSERT_EQ(rig.device->CreateTexture(32, 32, 1, D3DUSAGE_DEPTHSTENCIL, D3DFMT_INTZ, D3DPOOL_DEFAULT, &depth), D3D_OK);
  Ref<IDirect3DSurface9> depthSurface, nullTarget, back;
  depth->GetSurfaceLevel(0, &depthSurface);
  ASSERT_EQ(rig.device->CreateRenderTarget(32, 32, D3DFMT_NULL, D3DMULTISAMPLE_NONE, 0, 0, &nullTarget), D3D_OK);
  rig.device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
  Quad write, read;
  ASSERT_TRUE(write.Make(rig.device, kConstantPixelShader, 32, 32, true, 0.25f));
  ASSERT_TRUE(read.Make(rig.device, kTexturePixelShader, 32, 32, true));

  // Depth only: a colour target of no format, depth written at 0.25.
  rig.device->SetRenderTarget(0, nullTarget);
  rig.device->SetDepthStencilSurface(depthSurface);
  ASSERT_EQ(rig.device->Clear(0, nullptr, D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 1.0f, 0), D3D_OK);
  rig.device->SetRenderState(D3DRS_ZENABLE, 1);
  rig.device->SetRenderState(D3DRS_ZWRITEENABLE, 1);
  write.Draw(rig.device);

  // Then read it as a texture into the back buffer: every channel holds the depth.
  rig.device->SetRenderTarget(0, back);
  rig.device->SetDepthStencilSurface(nullptr);
  rig.device->SetRenderState(D3DRS_ZENABLE, 0);
  rig.device->SetTexture(0, depth);
  read.Draw(rig.device);
  rig.device->SetTexture(0, nullptr);
  const uint32_t pixel = ReadTarget(rig.device, back)[16 * 32 + 16];
  EXPECT_NEAR(static_cast<int>((pixel >> 16) & 0xFF), 64, 1);
  EXPECT_NEAR(static_cast<int>(pixel & 0xFF), 64, 1);
}

}  // namespace

namespace {

const char* const kCubePixelShader = R"(
uniform samplerCube s0;
in vec2 vTexCoord;
void main() { oC0 = texture(s0, pc[0].xyz); }
)";

// Cube faces in Direct3D's order, and the level of detail of managed textures.
TEST(D3D9GL, CubeFacesAndLevelOfDetail) {
  MAKE_GL_DEVICE(rig, 8, 8);
  Ref<IDirect3DSurface9> back;
  rig.device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
  rig.device->SetRenderState(D3DRS_ZENABLE, 0);

  Ref<IDirect3DCubeTexture9> cube;
  ASSERT_EQ(rig.device->CreateCubeTexture(4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube), D3D_OK);
  const uint32_t faceColours[6] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF};
  for (uint32_t face = 0; face < 6; ++face) {
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(cube->LockRect(static_cast<D3DCUBEMAP_FACES>(face), 0, &locked, nullptr, 0), D3D_OK);
    for (uint32_t y = 0; y < 4; ++y) {
      for (uint32_t x = 0; x < 4; ++x) {
        std::memcpy(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, &faceColours[face], 4);
      }
    }
    cube->UnlockRect(static_cast<D3DCUBEMAP_FACES>(face), 0);
  }
  Quad quad;
  ASSERT_TRUE(quad.Make(rig.device, kCubePixelShader, 8, 8, true));
  rig.device->SetTexture(0, cube);
  const float directions[6][4] = {{1, 0, 0, 0}, {-1, 0, 0, 0}, {0, 1, 0, 0},
                                  {0, -1, 0, 0}, {0, 0, 1, 0}, {0, 0, -1, 0}};
  for (uint32_t face = 0; face < 6; ++face) {
    rig.device->SetPixelShaderConstantF(0, directions[face], 1);
    quad.Draw(rig.device);
    EXPECT_EQ(ReadTarget(rig.device, back)[27], faceColours[face]) << "face " << face;
  }

  // Two levels, red then green; a level of detail of 1 samples only the green one.
  Ref<IDirect3DTexture9> mipped;
  ASSERT_EQ(rig.device->CreateTexture(2, 2, 2, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &mipped), D3D_OK);
  for (uint32_t level = 0; level < 2; ++level) {
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(mipped->LockRect(level, &locked, nullptr, 0), D3D_OK);
    const uint32_t colour = level == 0 ? 0xFFFF0000 : 0xFF00FF00;
    for (uint32_t y = 0; y < (2u >> level); ++y) {
      for (uint32_t x = 0; x < (2u >> level); ++x) {
        std::memcpy(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, &colour, 4);
      }
    }
    mipped->UnlockRect(level);
  }
  Quad flat;
  ASSERT_TRUE(flat.Make(rig.device, kTexturePixelShader, 8, 8, true));
  rig.device->SetTexture(0, mipped);
  rig.device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_POINT);
  flat.Draw(rig.device);
  EXPECT_EQ(ReadTarget(rig.device, back)[27], 0xFFFF0000u);  // magnified: level 0
  EXPECT_EQ(mipped->SetLOD(1), 0u);
  flat.Draw(rig.device);
  EXPECT_EQ(ReadTarget(rig.device, back)[27], 0xFF00FF00u);
  // A level past the last is held at the last: it samples level 1 and the
  // next call answers 1.
  EXPECT_EQ(mipped->SetLOD(0), 1u);
  flat.Draw(rig.device);
  EXPECT_EQ(ReadTarget(rig.device, back)[27], 0xFFFF0000u);
  EXPECT_EQ(mipped->SetLOD(5), 0u);
  flat.Draw(rig.device);
  EXPECT_EQ(ReadTarget(rig.device, back)[27], 0xFF00FF00u);
  EXPECT_EQ(mipped->SetLOD(0), 1u);
}

// After a one-pixel scissor, binding a target as target 0 scissors to the
// whole target again: a scissored draw covers all of it.
TEST(D3D9GL, BindingTargetZeroResetsTheScissor) {
  MAKE_GL_DEVICE(rig, 8, 8);
  Ref<IDirect3DTexture9> target;
  ASSERT_EQ(rig.device->CreateTexture(4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target),
            D3D_OK);
  Ref<IDirect3DSurface9> surface;
  ASSERT_EQ(target->GetSurfaceLevel(0, &surface), D3D_OK);
  Quad quad;
  ASSERT_TRUE(quad.Make(rig.device, kConstantPixelShader, 4, 4, true));
  const RECT tiny{0, 0, 1, 1};
  rig.device->SetScissorRect(&tiny);
  rig.device->SetRenderState(D3DRS_SCISSORTESTENABLE, 1);
  rig.device->SetRenderState(D3DRS_ZENABLE, 0);
  ASSERT_EQ(rig.device->SetRenderTarget(0, surface), D3D_OK);
  RECT scissor{};
  rig.device->GetScissorRect(&scissor);
  EXPECT_EQ(scissor.right, 4);
  EXPECT_EQ(scissor.bottom, 4);
  rig.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  const float green[4] = {0, 1, 0, 1};
  rig.device->SetPixelShaderConstantF(3, green, 1);
  rig.device->BeginScene();
  quad.Draw(rig.device);
  rig.device->EndScene();
  const std::vector<uint32_t> pixels = ReadTarget(rig.device, surface);
  ASSERT_EQ(pixels.size(), 16u);
  for (size_t i = 0; i < pixels.size(); ++i) EXPECT_EQ(pixels[i], 0xFF00FF00u) << i;
}

}  // namespace

namespace {

// A depth bias moves a draw toward the viewer (negative) or away, in depth units.
TEST(D3D9GL, DepthBiasIsInDepthUnits) {
  MAKE_GL_DEVICE(rig, 8, 8);
  Ref<IDirect3DSurface9> back;
  rig.device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
  Quad quad;
  ASSERT_TRUE(quad.Make(rig.device, kConstantPixelShader, 8, 8, true, 0.5f));
  const float red[4] = {1, 0, 0, 1}, green[4] = {0, 1, 0, 1};
  auto biased = [&](float bias) {
    rig.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    rig.device->SetRenderState(D3DRS_ZENABLE, 1);
    rig.device->SetRenderState(D3DRS_ZWRITEENABLE, 1);
    rig.device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    rig.device->SetRenderState(D3DRS_DEPTHBIAS, 0);
    rig.device->SetPixelShaderConstantF(3, red, 1);
    quad.Draw(rig.device);
    DWORD bits;
    std::memcpy(&bits, &bias, 4);
    rig.device->SetRenderState(D3DRS_DEPTHBIAS, bits);
    rig.device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
    rig.device->SetPixelShaderConstantF(3, green, 1);
    quad.Draw(rig.device);
    return ReadTarget(rig.device, back)[27];
  };
  EXPECT_EQ(biased(0.0f), 0xFFFF0000u);     // equal depth fails "less"
  EXPECT_EQ(biased(-0.001f), 0xFF00FF00u);  // pulled closer: passes
  EXPECT_EQ(biased(0.001f), 0xFFFF0000u);   // pushed away: fails
}

// The device sends GL only what changed; a clear that opens the write masks
// and the scissor must leave the next draw under the states set.
TEST(D3D9GL, ClearBetweenDrawsKeepsTheMasksAndScissorSet) {
  MAKE_GL_DEVICE(rig, 8, 8);
  Ref<IDirect3DSurface9> back;
  rig.device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
  Quad quad;
  ASSERT_TRUE(quad.Make(rig.device, kConstantPixelShader, 8, 8, true));
  const float green[4] = {0, 1, 0, 1};
  rig.device->SetPixelShaderConstantF(3, green, 1);
  rig.device->SetRenderState(D3DRS_ZENABLE, 0);
  rig.device->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
  rig.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  quad.Draw(rig.device);
  EXPECT_EQ(ReadTarget(rig.device, back)[27], 0xFF000000u);
  rig.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF112233, 1.0f, 0);
  quad.Draw(rig.device);
  EXPECT_EQ(ReadTarget(rig.device, back)[27], 0xFF112233u) << "the clear left the colour mask open";

  rig.device->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
  const RECT corner{0, 0, 2, 2};
  rig.device->SetScissorRect(&corner);
  rig.device->SetRenderState(D3DRS_SCISSORTESTENABLE, 1);
  rig.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  quad.Draw(rig.device);
  const std::vector<uint32_t> pixels = ReadTarget(rig.device, back);
  ASSERT_EQ(pixels.size(), 64u);
  EXPECT_EQ(pixels[0], 0xFF00FF00u);
  EXPECT_EQ(pixels[27], 0xFF000000u) << "the clear's scissor stayed";
}

// Slots a program does not read are left as they are; a texture that goes
// and comes back, or is replaced while another program draws, is still the
// one the next draw that reads it sees.
TEST(D3D9GL, TexturesFollowTheirSlotsAcrossPrograms) {
  MAKE_GL_DEVICE(rig, 8, 8);
  Ref<IDirect3DSurface9> back;
  rig.device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
  Quad textured, constant;
  ASSERT_TRUE(textured.Make(rig.device, kTexturePixelShader, 8, 8, true));
  ASSERT_TRUE(constant.Make(rig.device, kConstantPixelShader, 8, 8, true));
  auto solid = [&](D3DCOLOR colour, Ref<IDirect3DTexture9>& texture) {
    D3DLOCKED_RECT locked{};
    if (FAILED(rig.device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture)) ||
        FAILED(texture->LockRect(0, &locked, nullptr, 0))) {
      return false;
    }
    for (int y = 0; y < 2; ++y) {
      const D3DCOLOR row[2] = {colour, colour};
      std::memcpy(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch, row, sizeof(row));
    }
    texture->UnlockRect(0);
    return true;
  };
  Ref<IDirect3DTexture9> red, blue;
  ASSERT_TRUE(solid(0xFFFF0000, red));
  ASSERT_TRUE(solid(0xFF0000FF, blue));
  rig.device->SetRenderState(D3DRS_ZENABLE, 0);
  const float grey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
  rig.device->SetPixelShaderConstantF(3, grey, 1);
  auto draw = [&](const Quad& quad) {
    quad.Draw(rig.device);
    return ReadTarget(rig.device, back)[27];
  };
  struct Step {
    IDirect3DTexture9* texture;
    const Quad* quad;
    uint32_t expected;
  };
  const Step steps[] = {
      {red, &textured, 0xFFFF0000u},   // first bind
      {nullptr, &constant, 0xFF808080u},  // unbound while a program that reads nothing draws
      {red, &textured, 0xFFFF0000u},   // back again
      {blue, &constant, 0xFF808080u},  // replaced while the slot is not read
      {blue, &textured, 0xFF0000FFu},  // the replacement is what is read
      {nullptr, &constant, 0xFF808080u},
      {red, &textured, 0xFFFF0000u},
  };
  for (size_t i = 0; i < std::size(steps); ++i) {
    rig.device->SetTexture(0, steps[i].texture);
    EXPECT_EQ(draw(*steps[i].quad), steps[i].expected) << "step " << i;
  }
}

// Vertex array objects are kept per declaration and buffers: a buffer made
// after another was released (GL may give it the same name) draws its own
// vertices, two buffers taking turns under one declaration each draw theirs,
// and writing part of a buffer changes that part only.
TEST(D3D9GL, VertexBuffersDrawTheirOwnVerticesAfterOthersGo) {
  MAKE_GL_DEVICE(rig, 8, 8);
  Ref<IDirect3DSurface9> back;
  rig.device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
  Quad whole;
  ASSERT_TRUE(whole.Make(rig.device, kConstantPixelShader, 8, 8, true));
  // The left half of the target only.
  auto leftHalf = [&](Ref<IDirect3DVertexBuffer9>& buffer) {
    const QuadVertex strip[4] = {{-1, 1, 0, 0, 0}, {0, 1, 0, 1, 0}, {-1, -1, 0, 0, 1}, {0, -1, 0, 1, 1}};
    void* data = nullptr;
    if (FAILED(rig.device->CreateVertexBuffer(sizeof(strip), 0, 0, D3DPOOL_MANAGED, &buffer)) ||
        FAILED(buffer->Lock(0, 0, &data, 0))) {
      return false;
    }
    std::memcpy(data, strip, sizeof(strip));
    buffer->Unlock();
    return true;
  };
  const float green[4] = {0, 1, 0, 1};
  rig.device->SetPixelShaderConstantF(3, green, 1);
  rig.device->SetRenderState(D3DRS_ZENABLE, 0);
  auto drawWith = [&](IDirect3DVertexBuffer9* buffer) {
    rig.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    rig.device->SetVertexShader(whole.vs);
    rig.device->SetPixelShader(whole.ps);
    rig.device->SetVertexDeclaration(whole.declaration);
    rig.device->SetStreamSource(0, buffer, 0, sizeof(QuadVertex));
    rig.device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    const std::vector<uint32_t> pixels = ReadTarget(rig.device, back);
    return pixels.size() == 64 ? std::make_pair(pixels[3 * 8 + 1], pixels[3 * 8 + 6]) : std::make_pair(0u, 0u);
  };
  const auto bothHalves = std::make_pair(0xFF00FF00u, 0xFF00FF00u);
  const auto leftOnly = std::make_pair(0xFF00FF00u, 0xFF000000u);
  EXPECT_EQ(drawWith(whole.vertices), bothHalves);
  // Gone while bound to nothing: the next buffer may reuse its name.
  Ref<IDirect3DVertexBuffer9> left;
  rig.device->SetStreamSource(0, nullptr, 0, 0);
  whole.vertices->Release();
  whole.vertices.p = nullptr;
  ASSERT_TRUE(leftHalf(left));
  EXPECT_EQ(drawWith(left), leftOnly);
  Quad again;
  ASSERT_TRUE(again.Make(rig.device, kConstantPixelShader, 8, 8, true));
  for (int turn = 0; turn < 2; ++turn) {
    EXPECT_EQ(drawWith(again.vertices), bothHalves) << turn;
    EXPECT_EQ(drawWith(left), leftOnly) << turn;
  }
  // Two writes of part of a drawn buffer: the right corners move to the
  // middle, and what was not written stays.
  for (uint32_t corner : {1u, 3u}) {
    void* data = nullptr;
    ASSERT_EQ(again.vertices->Lock(corner * sizeof(QuadVertex), sizeof(float), &data, 0), D3D_OK);
    const float middle = -1.0f / 8.0f;
    std::memcpy(data, &middle, sizeof(middle));
    again.vertices->Unlock();
  }
  EXPECT_EQ(drawWith(again.vertices), leftOnly);
}

// A shader pair is linked when it is prepared; one that cannot link is
// refused there, with the linker's reason.
TEST(D3D9GL, ShaderPairsArePreparedOrRefused) {
  MAKE_GL_DEVICE(rig, 8, 8);
  Quad quad;
  ASSERT_TRUE(quad.Make(rig.device, kTexturePixelShader, 8, 8, true));
  EXPECT_TRUE(D3D9Shim::PrepareShaderPair(rig.device, quad.vs, quad.ps));
  EXPECT_TRUE(D3D9Shim::LastShaderMessage(rig.device).empty());
  // The pixel shader reads vTexCoord as another type than the vertex shader writes.
  const std::vector<uint8_t> mismatched =
      D3D9Shim::MakeShaderBlob(D3DPS_VERSION(3, 0), "in vec3 vTexCoord;\nvoid main() { oC0 = vec4(vTexCoord, 1.0); }\n");
  Ref<IDirect3DPixelShader9> pixel;
  ASSERT_EQ(rig.device->CreatePixelShader(reinterpret_cast<const DWORD*>(mismatched.data()),
                                          static_cast<uint32_t>(mismatched.size()), &pixel),
            D3D_OK);
  EXPECT_FALSE(D3D9Shim::PrepareShaderPair(rig.device, quad.vs, pixel));
  EXPECT_NE(D3D9Shim::LastShaderMessage(rig.device).find("do not link"), std::string::npos);
  EXPECT_FALSE(D3D9Shim::PrepareShaderPair(rig.device, nullptr, quad.ps));
}

}  // namespace
