// The demo's effects as the demo's build writes them (fxbuild, into the build
// folder's Demo/): every binary the simple draws ask for is there, loads with
// this engine's effect table, holds every variance its type allows, and every
// program compiles and links in a headless GL context, so GLSL that breaks
// turns the run red. A GL device then makes the effects' shaders itself.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "RenderDeviceTestSupport.h"
#include "render/device/R7EffectBinary.h"
#include "render/device/R7EffectManager.h"
#include "render/device/R7RenderStateBlock.h"
#include "shims/D3D9TestSupport.h"
#include "support/ConsoleCapture.h"
#include "support/TypeTestSupport.h"

namespace r7effectglsltest {

namespace {

using namespace rendertest;
using Data = R7EffectBinaryDataHlsl_D3D;

bool OnCI() {
  const char* ci = std::getenv("CI");
  return ci && std::strcmp(ci, "true") == 0;
}

struct DemoEffect {
  const char* mFile;
  int32_t mType;
  uint32_t mFeatures;
  int32_t mQuality;
};

const DemoEffect kDemoEffects[] = {
    {"SceneSimple_QHi.r7fxb", eEffect_SceneSimple, 0, 0},
    {"SceneSimple_QLo.r7fxb", eEffect_SceneSimple, 0, 1},
    {"SceneSimple_VCOL_QHi.r7fxb", eEffect_SceneSimple, 0x400, 0},
    {"SceneSimple_VCOL_QLo.r7fxb", eEffect_SceneSimple, 0x400, 1},
    {"SceneSimple_Texture_QHi.r7fxb", eEffect_SceneSimple_Texture, 0, 0},
    {"SceneSimple_Texture_QLo.r7fxb", eEffect_SceneSimple_Texture, 0, 1},
};

// The file's bytes (tests run in the build folder, beside the packed demo).
typetest::Bytes ReadDemoFile(const char* name) {
  std::ifstream in(std::string("Demo/") + name, std::ios::binary);
  return typetest::Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int32_t Load(typetest::Bytes& file, R7EffectBinary& binary) {
  return typetest::ReadBinary(CreateBufferStream(Symbol("effect.r7fxb"), file.data(), file.size()), binary);
}

// The first variance of a demo effect the build wrote; null (with the
// reason reported) when the file is missing or does not load.
const Data* LoadFirstData(const char* name, R7EffectBinary& binary) {
  typetest::Bytes file = ReadDemoFile(name);
  if (file.empty() || Load(file, binary) != 1) {
    ADD_FAILURE() << name << " is missing from the demo's build or does not load";
    return nullptr;
  }
  return static_cast<const Data*>(binary.GetDataList().GetHead());
}

class R7EffectGLSLTest : public DeviceFixture {
 protected:
  void SetUp() override {
    DeviceFixture::SetUp();
    RegisterEngineTypes();
    R7EffectManager::ResetState();
    R7EffectManager::SetEffectTableHash(R7EffectManager::ComputeEffectTableHash());
  }
  void TearDown() override {
    R7EffectManager::ResetState();
    DeviceFixture::TearDown();
  }
};

TEST_F(R7EffectGLSLTest, DemoEffectsLoadAndEveryProgramCompiles) {
  std::string error;
  std::unique_ptr<D3D9Shim::GLSLChecker> checker = D3D9Shim::GLSLChecker::Create(&error);
  if (!checker) {
    // A broken GL set-up must not let broken shaders through unnoticed.
    if (OnCI()) FAIL() << "no GL context on CI: " << error;
    GTEST_SKIP() << "no GL context: " << error;
  }
  for (const DemoEffect& e : kDemoEffects) {
    SCOPED_TRACE(e.mFile);
    typetest::Bytes file = ReadDemoFile(e.mFile);
    ASSERT_FALSE(file.empty()) << "the demo's build writes it";
    // The name is the one the engine asks for.
    String name;
    R7EffectManager::BuildEffectFileName(name, e.mType, e.mFeatures, e.mQuality);
    EXPECT_STREQ(name.c_str(), e.mFile);

    R7EffectBinary binary;
    ASSERT_EQ(Load(file, binary), 1);
    EXPECT_EQ(binary.mStateCrc, R7EffectManager::GetEffectTableHash());
    EXPECT_EQ(binary.mEffectType, e.mType);
    EXPECT_EQ(binary.mEffectFeatures, e.mFeatures);
    EXPECT_EQ(binary.mEffectTechnique, e.mQuality);

    std::set<uint32_t> variances;
    for (const R7EffectBinaryData* d = binary.GetDataList().GetHead(); d; d = d->mpNext) {
      variances.insert(d->mVariance);
      const auto* data = static_cast<const Data*>(d);
      ASSERT_EQ(data->mPasses.GetSize(), 1);
      const R7EffectBinaryDataCg::Pass& pass = data->mPasses[0];
      DWORD vsVersion = 0, psVersion = 0;
      std::string_view vs, ps;
      ASSERT_TRUE(D3D9Shim::ReadShaderBlob(pass.mVertexProgram.GetData(), pass.mVertexProgram.GetSize(), &vsVersion, &vs));
      ASSERT_TRUE(D3D9Shim::ReadShaderBlob(pass.mFragmentProgram.GetData(), pass.mFragmentProgram.GetSize(), &psVersion, &ps));
      // High quality needs shader model 3; low quality runs on shader model 2.
      EXPECT_EQ(vsVersion, e.mQuality == 0 ? 0xFFFE0300u : 0xFFFE0200u);
      EXPECT_EQ(psVersion, e.mQuality == 0 ? 0xFFFF0300u : 0xFFFF0200u);
      std::string log;
      EXPECT_TRUE(checker->Link(vs, ps, &log)) << "variance 0x" << std::hex << d->mVariance << ":\n" << log;
      // Position always; colours with _VCOL; texture coordinates when textured.
      const uint32_t slots = 0x1u | (e.mFeatures & 0x400 ? 0x20u : 0) | (e.mType == eEffect_SceneSimple_Texture ? 0x2u : 0);
      EXPECT_EQ(pass.mVertexDecl.mStreamFlags, slots);
    }
    EXPECT_EQ(variances, (std::set<uint32_t>{0x0, 0x80, 0x1000, 0x1080}));
    // Written again, the binary is the tool's file byte for byte.
    EXPECT_EQ(typetest::StreamBytes(typetest::WriteBinary(binary)), file);
  }
}

// A pass's own states override the draw's exactly in the fields its
// description names: the caster pass writes depth whatever its triangle
// set's state says and keeps the set's culling, and a post pass clamps its
// input in both directions and leaves the sampler's filter to the caller.
TEST_F(R7EffectGLSLTest, DemoPassStatesOverrideExactlyTheirOwnFields) {
  R7EffectBinary casterBinary;
  const Data* casterData = LoadFirstData("SceneShadowMap_QHi.r7fxb", casterBinary);
  ASSERT_NE(casterData, nullptr);
  ASSERT_EQ(casterData->mPasses.GetSize(), 1);
  const R7EffectBinaryDataCg::Pass& pass = casterData->mPasses[0];
  R7RenderStateBlock draw;
  draw.SetField(R7RenderStateBlock::eZEnable, 0);
  draw.SetField(R7RenderStateBlock::eZWriteEnable, 0);
  draw.SetField(R7RenderStateBlock::eCullMode, 2);
  draw.SetField(R7RenderStateBlock::eStencilRef, 0x41);
  const R7RenderStateBlock merged = R7RenderStateBlock::Merge(draw, pass.mStateBlock, pass.mStateMask);
  EXPECT_EQ(merged.GetField(R7RenderStateBlock::eZEnable), 1u);
  EXPECT_EQ(merged.GetField(R7RenderStateBlock::eZWriteEnable), 1u);
  R7RenderStateBlock rest = draw;
  rest.SetField(R7RenderStateBlock::eZEnable, 1);
  rest.SetField(R7RenderStateBlock::eZWriteEnable, 1);
  EXPECT_EQ(merged, rest) << "no other field of the draw's state changes";

  R7EffectBinary copyBinary;
  const Data* copyData = LoadFirstData("FX_Copy_QHi.r7fxb", copyBinary);
  ASSERT_NE(copyData, nullptr);
  ASSERT_EQ(copyData->mSamplerState.GetSize(), 1);
  const R7EffectBinaryDataCg::SamplerState& sampler = copyData->mSamplerState[0];
  // Address U sits in bits 0-3 and address V in bits 4-7.
  EXPECT_EQ(sampler.mStateMask.mData, 0xFFu);
  EXPECT_EQ(sampler.mStateBlock.GetField(R7SamplerStateBlock::eAddressU), 0u);
  EXPECT_EQ(sampler.mStateBlock.GetField(R7SamplerStateBlock::eAddressV), 0u);
}

// The shadow apply passes blend as their descriptions say once their states
// reach the device: into the occlusion target each light's shadow keeps the
// darker of its own and what earlier lights wrote (max, one, one), so a light
// whose pixel is lit cannot erase another's shadow; onto the scene colour the
// shade darkens what is there (add, zero, inverse source colour).
TEST_F(R7EffectGLSLTest, ShadowApplyPassesBlendAsTheirTargetsNeed) {
  ASSERT_TRUE(Create(false));
  struct Case {
    const char* file;
    DWORD op, source, destination;
  };
  const Case cases[] = {
      {"DirectionalLightShadow_QHi.r7fxb", D3DBLENDOP_MAX, D3DBLEND_ONE, D3DBLEND_ONE},
      {"DirectionalLightShadow_High_QHi.r7fxb", D3DBLENDOP_MAX, D3DBLEND_ONE, D3DBLEND_ONE},
      {"ProjectedTextureShadow_QHi.r7fxb", D3DBLENDOP_MAX, D3DBLEND_ONE, D3DBLEND_ONE},
      {"DirectionalLightShadow_QLo.r7fxb", D3DBLENDOP_ADD, D3DBLEND_ZERO, D3DBLEND_INVSRCCOLOR},
      {"DirectionalLightShadow_High_QLo.r7fxb", D3DBLENDOP_ADD, D3DBLEND_ZERO, D3DBLEND_INVSRCCOLOR},
      {"ProjectedTextureShadow_QLo.r7fxb", D3DBLENDOP_ADD, D3DBLEND_ZERO, D3DBLEND_INVSRCCOLOR},
  };
  IDirect3DDevice9* device = RenderDevice::GetDevice();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    R7EffectBinary binary;
    const Data* data = LoadFirstData(c.file, binary);
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->mPasses.GetSize(), 1);
    const R7EffectBinaryDataCg::Pass& pass = data->mPasses[0];
    RenderDevice::ResetStateCache();
    RenderDevice::ApplyRenderStateBlock(R7RenderStateBlock::Merge(R7RenderStateBlock(), pass.mStateBlock, pass.mStateMask));
    DWORD enabled = 0, op = 0, source = 0, destination = 0;
    device->GetRenderState(D3DRS_ALPHABLENDENABLE, &enabled);
    device->GetRenderState(D3DRS_BLENDOP, &op);
    device->GetRenderState(D3DRS_SRCBLEND, &source);
    device->GetRenderState(D3DRS_DESTBLEND, &destination);
    EXPECT_EQ(enabled, 1u);
    EXPECT_EQ(op, c.op);
    EXPECT_EQ(source, c.source);
    EXPECT_EQ(destination, c.destination);
  }
}

// A toon outline is the mesh's surface pushed out along its normals: its
// passes keep the shell's back faces, the ones the triangle set's own draw
// culls (cull mode 1 for a set that is not mirrored), so the outline shows
// round the mesh instead of covering it.
TEST_F(R7EffectGLSLTest, ToonOutlinesCullTheFacesTheirMeshShows) {
  ASSERT_TRUE(Create(false));
  IDirect3DDevice9* device = RenderDevice::GetDevice();
  const auto deviceCull = [device](const R7RenderStateBlock& block) {
    RenderDevice::ResetStateCache();
    RenderDevice::ApplyRenderStateBlock(block);
    DWORD cull = 0;
    device->GetRenderState(D3DRS_CULLMODE, &cull);
    return cull;
  };
  R7RenderStateBlock set;
  set.SetField(R7RenderStateBlock::eCullMode, 1);
  ASSERT_EQ(deviceCull(set), static_cast<DWORD>(D3DCULL_CW));
  for (const char* type : {"SceneToonOutline", "SceneToonOutline2"}) {
    for (const char* variant : {"_QHi", "_QLo", "_SKN_QHi", "_SKN_QLo"}) {
      const std::string file = std::string(type) + variant + ".r7fxb";
      SCOPED_TRACE(file);
      R7EffectBinary binary;
      const Data* data = LoadFirstData(file.c_str(), binary);
      ASSERT_NE(data, nullptr);
      ASSERT_EQ(data->mPasses.GetSize(), 1);
      const R7EffectBinaryDataCg::Pass& pass = data->mPasses[0];
      EXPECT_EQ(deviceCull(R7RenderStateBlock::Merge(set, pass.mStateBlock, pass.mStateMask)),
                static_cast<DWORD>(D3DCULL_CCW));
    }
  }
}

// The effects' shaders made by a GL device through the engine's own route;
// with a program the device refuses, the GLSL compiler's message is what the
// binary reports.
TEST_F(R7EffectGLSLTest, GLDeviceMakesTheDemoShadersAndReportsWhatItRefuses) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "GL devices are not made under the thread sanitizer";
#endif
  RenderDevice::SetDirect3DMaker(
      [](HWND window) { return D3D9Shim::CreateDirect3D9(D3D9Shim::Backend::kGL, window); });
  StartThread(false);
  if (!RenderDevice::CreateDevice(0)) {
    if (OnCI()) FAIL() << "no GL device on CI: " << D3D9Shim::LastError();
    GTEST_SKIP() << "no GL device: " << D3D9Shim::LastError();
  }
  ASSERT_FALSE(D3D9Shim::IsRecording(RenderDevice::GetDevice()));
  for (const DemoEffect& e : kDemoEffects) {
    SCOPED_TRACE(e.mFile);
    typetest::Bytes file = ReadDemoFile(e.mFile);
    R7EffectBinary binary;
    ASSERT_EQ(Load(file, binary), 1);
    RenderThread::SubmitFrame();  // the frame makes the loaded effects' shaders; the rest come on demand
    for (uint32_t variance : {0x0u, 0x80u, 0x1000u, 0x1080u}) {
      auto* effect = static_cast<R7HlslEffect_D3D*>(binary.GetEffect(variance));
      ASSERT_NE(effect, nullptr) << std::hex << variance;
      ASSERT_EQ(effect->GetPassCount(), 1);
      EXPECT_NE(effect->GetPass(0)->mpVertexShader, nullptr);
      EXPECT_NE(effect->GetPass(0)->mpPixelShader, nullptr);
    }
  }

  // A program the compiler refuses: its message goes into the binary's report.
  R7EffectBinary broken(eEffect_SceneSimple, 0, 0);
  auto* data = new Data;
  data->mPlatform = ePlatform_PC;
  R7EffectBinaryDataCg::Pass pass;
  const std::vector<uint8_t> blob = D3D9Shim::MakeShaderBlob(D3DPS_VERSION(3, 0), "void main() { oC0 = missingColour; }");
  pass.mFragmentProgram.SetData(static_cast<int32_t>(blob.size()), blob.data());
  data->mPasses.Add(pass);
  broken.AddData(data);
  ConsoleCapture console;
  EXPECT_EQ(broken.GetEffect(0), nullptr);
  int reports = 0;
  for (const auto& line : console.Lines()) {
    if (line.mText.find("refused the shaders") == std::string::npos) continue;
    ++reports;
    EXPECT_NE(line.mText.find("pixel shader does not compile"), std::string::npos) << line.mText;
    EXPECT_NE(line.mText.find("missingColour"), std::string::npos) << line.mText;
  }
  EXPECT_EQ(reports, 1);
}

// The centre row of the back buffer (X8R8G8B8), as 32-bit words.
std::vector<uint32_t> CentreRow(IDirect3DDevice9* device, uint32_t size) {
  std::vector<uint32_t> row;
  D3D9Test::Ref<IDirect3DSurface9> back, copy;
  D3DSURFACE_DESC desc{};
  if (FAILED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back)) || FAILED(back->GetDesc(&desc)) ||
      FAILED(device->CreateOffscreenPlainSurface(size, size, desc.Format, D3DPOOL_SYSTEMMEM, &copy)) ||
      FAILED(device->GetRenderTargetData(back, copy))) {
    return row;
  }
  D3DLOCKED_RECT locked{};
  if (FAILED(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY))) return row;
  row.resize(size);
  std::memcpy(row.data(), static_cast<uint8_t*>(locked.pBits) + (size / 2) * locked.Pitch, size * 4);
  copy->UnlockRect();
  return row;
}

// The demo's programs drawn straight on a GL device with the registers their
// descriptions give: a quad moved by the world matrix lands where the
// matrices put it, in the constant colour; the clip-plane variance cuts it;
// without the alpha variance the colour is opaque; textured, the texture
// shows through the texture-coordinate rows.
TEST_F(R7EffectGLSLTest, DemoProgramsDrawWhereTheirRegistersPutThem) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "pictures are not taken under the thread sanitizer";
#endif
  constexpr uint32_t kSize = 32;
  D3D9Test::Ref<IDirect3D9> d3d;
  d3d.p = D3D9Shim::CreateDirect3D9(D3D9Shim::Backend::kGL, 0);
  D3D9Test::Ref<IDirect3DDevice9> device;
  D3DPRESENT_PARAMETERS params = D3D9Test::Params(kSize, kSize);
  if (!d3d.p || FAILED(d3d->CreateDevice(0, D3DDEVTYPE_HAL, 0, 0x56, &params, &device))) {
    if (OnCI()) FAIL() << "no GL device on CI: " << D3D9Shim::LastError();
    GTEST_SKIP() << "no GL device: " << D3D9Shim::LastError();
  }
  // A quad from -0.5 to 0.5 with position and texture coordinates.
  struct Vertex {
    float x, y, z, u, v;
  };
  const Vertex strip[4] = {{-0.5f, 0.5f, 0, 0, 0}, {0.5f, 0.5f, 0, 1, 0}, {-0.5f, -0.5f, 0, 0, 1}, {0.5f, -0.5f, 0, 1, 1}};
  D3D9Test::Ref<IDirect3DVertexBuffer9> vertices;
  ASSERT_EQ(device->CreateVertexBuffer(sizeof(strip), 0, 0, D3DPOOL_MANAGED, &vertices), D3D_OK);
  void* bytes = nullptr;
  ASSERT_EQ(vertices->Lock(0, 0, &bytes, 0), D3D_OK);
  std::memcpy(bytes, strip, sizeof(strip));
  vertices->Unlock();
  const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                        {0, 12, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0}, D3DDECL_END};
  D3D9Test::Ref<IDirect3DVertexDeclaration9> declaration;
  ASSERT_EQ(device->CreateVertexDeclaration(elements, &declaration), D3D_OK);
  // A 1x1 green texture for the textured effect.
  D3D9Test::Ref<IDirect3DTexture9> green;
  ASSERT_EQ(device->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &green), D3D_OK);
  D3DLOCKED_RECT texel{};
  ASSERT_EQ(green->LockRect(0, &texel, nullptr, 0), D3D_OK);
  *static_cast<uint32_t*>(texel.pBits) = 0xFF00FF00u;
  green->UnlockRect(0);

  // Registers as the descriptions place them: BufferCamera 0-3 (identity
  // view-projection), BufferObject 4-6 (world moved right by 0.25),
  // BufferSimple 7-8 (colour, clip plane), BufferTexture 9-10 (identity rows).
  const float constants[11][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1},
                                  {1, 0, 0, 0.25f}, {0, 1, 0, 0}, {0, 0, 1, 0},
                                  {1, 0, 0, 0.25f}, {-1, 0, 0, 0.5f}, {1, 0, 0, 0}, {0, 1, 0, 0}};
  device->SetVertexShaderConstantF(0, &constants[0][0], 11);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device->SetRenderState(D3DRS_ZENABLE, 0);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  device->SetTexture(0, green);

  // Per draw: the binary, its variance, and the colour expected at columns
  // 5 (outside), 14 and 20 (inside) and 26 (inside, beyond the clip plane
  // x = 0.5, which is column 24). Red at alpha 0.25 blends to 0x40 only
  // with the alpha variance.
  const struct {
    const char* file;
    uint32_t variance;
    bool textured;
    uint32_t expected[4];  // RGB
  } draws[] = {
      {"SceneSimple_QHi.r7fxb", 0x0, false, {0x000000u, 0xFF0000u, 0xFF0000u, 0xFF0000u}},
      {"SceneSimple_QHi.r7fxb", 0x1000, false, {0x000000u, 0xFF0000u, 0xFF0000u, 0x000000u}},
      {"SceneSimple_QLo.r7fxb", 0x80, false, {0x000000u, 0x400000u, 0x400000u, 0x400000u}},
      {"SceneSimple_Texture_QHi.r7fxb", 0x0, true, {0x000000u, 0x00FF00u, 0x00FF00u, 0x00FF00u}},
  };
  for (const auto& d : draws) {
    SCOPED_TRACE(std::string(d.file) + " variance " + std::to_string(d.variance));
    typetest::Bytes file = ReadDemoFile(d.file);
    R7EffectBinary binary;
    ASSERT_EQ(Load(file, binary), 1);
    const auto* data = static_cast<const Data*>(binary.FindVariant(d.variance));
    ASSERT_NE(data, nullptr);
    const R7EffectBinaryDataCg::Pass& pass = data->mPasses[0];
    D3D9Test::Ref<IDirect3DVertexShader9> vs;
    D3D9Test::Ref<IDirect3DPixelShader9> ps;
    ASSERT_EQ(device->CreateVertexShader(static_cast<const DWORD*>(pass.mVertexProgram.GetData()),
                                         static_cast<uint32_t>(pass.mVertexProgram.GetSize()), &vs), D3D_OK);
    ASSERT_EQ(device->CreatePixelShader(static_cast<const DWORD*>(pass.mFragmentProgram.GetData()),
                                        static_cast<uint32_t>(pass.mFragmentProgram.GetSize()), &ps), D3D_OK);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    device->BeginScene();
    device->SetVertexShader(vs);
    device->SetPixelShader(ps);
    device->SetVertexDeclaration(declaration);
    device->SetStreamSource(0, vertices, 0, sizeof(Vertex));
    // The colour's alpha counts only with the alpha variance.
    const float red[4] = {1, 0, 0, 0.25f};
    const float white[4] = {1, 1, 1, 1};
    device->SetVertexShaderConstantF(7, d.textured ? white : red, 1);
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    device->EndScene();
    const std::vector<uint32_t> row = CentreRow(device, kSize);
    ASSERT_EQ(row.size(), kSize);
    const uint32_t columns[4] = {5, 14, 20, 26};
    for (int i = 0; i < 4; ++i) {
      const uint32_t got = row[columns[i]];
      const uint32_t want = d.expected[i];
      // One level of rounding either way in the blended red.
      const int32_t diff = static_cast<int32_t>((got >> 16) & 0xFF) - static_cast<int32_t>((want >> 16) & 0xFF);
      EXPECT_TRUE((got & 0x00FFFFu) == (want & 0x00FFFFu) && diff >= -1 && diff <= 1)
          << "column " << columns[i] << ": 0x" << std::hex << got << ", expected 0x" << want;
    }
  }
}

}  // namespace

}  // namespace r7effectglsltest
