// Effect shaders on a recording device: made for loaded variants before the
// frame draws, made on demand for resolved variances, refused when too new
// for the device, and made again after a device reset.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RenderDeviceTestSupport.h"
#include "handles/HandleObjectInfo.h"
#include "handles/HandleTable.h"
#include "handles/ObjectCacheManager.h"
#include "render/device/R7EffectBinary.h"
#include "render/device/R7EffectManager.h"
#include "render/device/RenderThread.h"
#include "resources/ResourceLogicalLocation.h"
#include "support/ConsoleCapture.h"
#include "support/TypeTestSupport.h"

namespace r7effectshaderstest {

namespace {

using namespace rendertest;
using Data = R7EffectBinaryDataHlsl_D3D;

void SetProgram(BinaryBuffer& buffer, DWORD version) {
  const std::vector<uint8_t> blob = D3D9Shim::MakeShaderBlob(version, "void main() {}\n");
  buffer.SetData(static_cast<int32_t>(blob.size()), blob.data());
}

// Two passes: both programs, then a pixel program alone.
Data* MakeData(uint32_t variance, DWORD pixelVersion = D3DPS_VERSION(3, 0)) {
  auto* data = new Data;
  data->mPlatform = ePlatform_PC;
  data->mVariance = variance;
  R7EffectBinaryDataCg::Pass both;
  SetProgram(both.mVertexProgram, D3DVS_VERSION(3, 0));
  SetProgram(both.mFragmentProgram, pixelVersion);
  R7EffectBinaryDataCg::Pass pixelOnly;
  SetProgram(pixelOnly.mFragmentProgram, pixelVersion);
  data->mPasses.Add(both);
  data->mPasses.Add(pixelOnly);
  return data;
}

typetest::Bytes File(std::initializer_list<Data*> data) {
  R7EffectBinary binary(eEffect_SceneSimple, 0x400, 0);
  for (Data* d : data) binary.AddData(d);
  int32_t result = -1;
  typetest::Bytes bytes = typetest::StreamBytes(typetest::WriteBinary(binary, &result));
  EXPECT_EQ(result, 1);
  return bytes;
}

int32_t Load(typetest::Bytes& file, R7EffectBinary& binary) {
  return typetest::ReadBinary(CreateBufferStream(Symbol("effect.r7fxb"), file.data(), file.size()), binary);
}

class R7EffectShadersTest : public DeviceFixture {
 protected:
  void SetUp() override {
    DeviceFixture::SetUp();
    RegisterEngineTypes();
    R7EffectManager::ResetState();
  }
  void TearDown() override {
    R7EffectManager::ResetState();
    DeviceFixture::TearDown();
  }
};

// Binaries held by the object cache, the ones a device reset lets go of
// their effects.
class R7EffectShadersCacheTest : public R7EffectShadersTest {
 protected:
  void SetUp() override {
    R7EffectShadersTest::SetUp();
    ResourceLogicalLocation::CreateMaster();
    HandleTable::CreateHandleTable();
    ObjectCacheManager::Create();
  }
  void TearDown() override {
    for (HandleBase& record : mRecords) {
      auto* binary = static_cast<R7EffectBinary*>(record.GetHandleObjectInfo()->mpObject);
      record.GetHandleObjectInfo()->SetObject(nullptr);
      R7RenderResource::Destroy(binary);
    }
    mRecords.clear();
    ObjectCacheManager::Get()->Shutdown();
    HandleTable::DestroyHandleTable();
    ResourceLogicalLocation::ShutdownAll();
    R7EffectShadersTest::TearDown();
  }
  // A binary read from `file` and then given to the cache.
  R7EffectBinary* LoadCached(typetest::Bytes& file) {
    auto* binary = new R7EffectBinary;
    EXPECT_EQ(Load(file, *binary), 1);
    mRecords.push_back(ObjectCacheManager::Get()->AddObject(
        ResourceAddress(Symbol(("cached" + std::to_string(mRecords.size()) + ".r7fxb").c_str())), binary,
        GetTypeDescription<R7EffectBinary>()));
    EXPECT_NE(binary->GetCacheEntry(), nullptr);
    return binary;
  }
  std::vector<HandleBase> mRecords;
};

TEST_F(R7EffectShadersTest, LoadedVariantsGetShadersBeforeTheirFrameDraws) {
  ASSERT_TRUE(Create());
  typetest::Bytes file = File({MakeData(0x80), MakeData(0x1080)});
  TakeLog();
  auto* binary = new R7EffectBinary;
  ASSERT_TRUE(RenderThread::BeginFrame());
  ASSERT_EQ(Load(file, *binary), 1);
  auto* effect = static_cast<R7HlslEffect_D3D*>(binary->FindEffect(0x80));
  ASSERT_NE(effect, nullptr);
  EXPECT_EQ(effect->GetPass(0)->mpVertexShader, nullptr);  // queued, not made yet
  RenderThread::SubmitFrame();

  ASSERT_EQ(effect->GetPassCount(), 2);
  EXPECT_NE(effect->GetPass(0)->mpVertexShader, nullptr);
  EXPECT_NE(effect->GetPass(0)->mpPixelShader, nullptr);
  EXPECT_EQ(effect->GetPass(1)->mpVertexShader, nullptr);  // a pass without a vertex program
  EXPECT_NE(effect->GetPass(1)->mpPixelShader, nullptr);
  const std::vector<std::string> log = TakeLog();
  EXPECT_EQ(Calls(log, "CreateVertexShader").size(), 2u);
  EXPECT_EQ(Calls(log, "CreatePixelShader").size(), 4u);
  R7RenderResource::Destroy(binary);
}

TEST_F(R7EffectShadersCacheTest, VariancesResolveOnceAndAreMadeOnDemand) {
  ASSERT_TRUE(Create());
  typetest::Bytes file = File({MakeData(0x80), MakeData(0x1080)});
  R7EffectBinary& binary = *LoadCached(file);
  RenderThread::SubmitFrame();
  R7Effect* loaded = binary.FindEffect(0x80);
  ASSERT_NE(loaded, nullptr);

  // 0x81: bit 0x1 is not a SceneSimple variance, so it resolves to 0x80 and
  // is then found under the asked variance directly.
  EXPECT_EQ(binary.GetEffect(0x81), loaded);
  EXPECT_EQ(binary.FindEffect(0x81), loaded);
  EXPECT_EQ(binary.GetEffectList().GetCount(), 2);

  // A variance with no data even after resolution: none.
  EXPECT_EQ(binary.GetEffect(0x1000), nullptr);

  // A device reset drops the effects of a cached binary; the data stays and
  // makes them again.
  binary.ReleaseDeviceObjects();
  EXPECT_EQ(binary.GetEffectList().GetCount(), 0);
  EXPECT_EQ(binary.GetSize(), 0u);
  TakeLog();
  auto* again = static_cast<R7HlslEffect_D3D*>(binary.GetEffectForVariance(0x1080));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->mVariance, 0x1080u);
  EXPECT_NE(again->GetPass(1)->mpPixelShader, nullptr);
  EXPECT_EQ(Calls(TakeLog(), "CreatePixelShader").size(), 2u);
  EXPECT_EQ(binary.GetSize(), binary.GetDataList().GetHead()->GetSize());
}

TEST_F(R7EffectShadersTest, ProgramsTooNewForTheDeviceLeaveNoPasses) {
  gProfile = D3D9Shim::RecordingProfile::ShaderModel2();
  ASSERT_TRUE(Create());
  Data* source = MakeData(0x80);
  R7EffectBinary binary(eEffect_SceneSimple, 0x400, 0);
  binary.AddData(source);
  auto* effect = static_cast<R7HlslEffect_D3D*>(source->CreateEffect(&binary));
  ASSERT_NE(effect, nullptr);
  EXPECT_FALSE(source->CreateShaders(effect, &binary));
  EXPECT_EQ(effect->GetPassCount(), 0);
  delete effect;
  // On demand the effect is dropped and the answer is none.
  EXPECT_EQ(binary.GetEffect(0x80), nullptr);
  EXPECT_EQ(binary.GetEffectList().GetCount(), 0);

  // Version 2.0 programs pass on the same device.
  R7EffectBinary older(eEffect_SceneSimple, 0x400, 0);
  Data* fits = MakeData(0x80, D3DPS_VERSION(2, 0));
  SetProgram(fits->mPasses[0].mVertexProgram, D3DVS_VERSION(2, 0));
  older.AddData(fits);
  EXPECT_NE(older.GetEffect(0x80), nullptr);
}

// A device reset between a load and its frame: the variance is made again on
// demand, and the load's queued update then finds that effect. Its programs
// are kept, not made a second time over the first (which would leak them).
TEST_F(R7EffectShadersCacheTest, AResetBeforeTheLoadsFrameKeepsTheProgramsMadeOnDemand) {
  ASSERT_TRUE(Create());
  typetest::Bytes file = File({MakeData(0x80)});
  R7EffectBinary& binary = *LoadCached(file);  // the shaders are queued for the next frame
  binary.ReleaseDeviceObjects();
  ASSERT_EQ(binary.FindEffect(0x80), nullptr);
  TakeLog();
  auto* effect = static_cast<R7HlslEffect_D3D*>(binary.GetEffect(0x80));
  ASSERT_NE(effect, nullptr);
  IDirect3DVertexShader9* vertex = effect->GetPass(0)->mpVertexShader;
  IDirect3DPixelShader9* pixel = effect->GetPass(0)->mpPixelShader;
  ASSERT_NE(vertex, nullptr);
  ASSERT_NE(pixel, nullptr);
  RenderThread::SubmitFrame();
  EXPECT_EQ(binary.FindEffect(0x80), effect);
  EXPECT_EQ(effect->GetPass(0)->mpVertexShader, vertex);
  EXPECT_EQ(effect->GetPass(0)->mpPixelShader, pixel);
  const std::vector<std::string> log = TakeLog();
  EXPECT_EQ(Calls(log, "CreateVertexShader").size(), 1u);
  EXPECT_EQ(Calls(log, "CreatePixelShader").size(), 2u);
}

// Loaded programs the device refuses: those effects keep no passes and draw
// nothing, the frame's other work goes on, and the binary says so once.
TEST_F(R7EffectShadersTest, RefusedLoadedProgramsAreReportedOnceAndNeverFailTheFrame) {
  gProfile = D3D9Shim::RecordingProfile::ShaderModel2();
  ASSERT_TRUE(Create());
  typetest::Bytes file = File({MakeData(0x80), MakeData(0x1080)});
  ConsoleCapture console;
  auto* binary = new R7EffectBinary;
  ASSERT_TRUE(RenderThread::BeginFrame());
  ASSERT_EQ(Load(file, *binary), 1);
  RenderThread::SubmitFrame();
  RenderThread::SubmitFrame();
  EXPECT_EQ(static_cast<R7HlslEffect_D3D*>(binary->FindEffect(0x80))->GetPassCount(), 0);
  EXPECT_EQ(static_cast<R7HlslEffect_D3D*>(binary->FindEffect(0x1080))->GetPassCount(), 0);
  int reports = 0;
  for (const auto& line : console.Lines()) {
    if (line.mText.find("refused the shaders") == std::string::npos) continue;
    ++reports;
    // The report says why: here the shader model the device lacks.
    EXPECT_NE(line.mText.find("pass 0, vertex program: the program's version 0xFFFE0300 is newer than the "
                              "device's 0xFFFE0200"),
              std::string::npos)
        << line.mText;
  }
  EXPECT_EQ(reports, 1);
  EXPECT_EQ(gFatalCalls.load(), 0);
  R7RenderResource::Destroy(binary);
}

}  // namespace

}  // namespace r7effectshaderstest
