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
#include "support/ConsoleCapture.h"
#include "support/TypeTestSupport.h"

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
    binary.ReleaseDeviceObjects();  // the effects are made again on demand, shaders and all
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

}  // namespace
