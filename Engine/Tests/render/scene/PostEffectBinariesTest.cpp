// The demo's post effects as its build writes them (fxbuild, into the build
// folder's Demo/): every row of the post table finds a binary of its effect
// type at each quality the type is built for, and the effect samples every
// input of its row (an input it did not declare would never have its
// producer applied), and no post input beyond them.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "../device/RenderDeviceTestSupport.h"
#include "render/device/R7EffectBinary.h"
#include "render/device/R7EffectManager.h"
#include "render/scene/PostEffects.h"
#include "resources/DataStreamBuffer.h"
#include "support/TypeTestSupport.h"

namespace {

using namespace rendertest;

class PostEffectBinariesTest : public DeviceFixture {
 protected:
  void SetUp() override {
    DeviceFixture::SetUp();
    RegisterEngineTypes();
    R7EffectManager::ResetState();
    R7EffectManager::SetEffectTableHash(R7EffectManager::ComputeEffectTableHash());
  }
  void TearDown() override {
    R7EffectManager::ResetState();
    BuildPostEffectTable(0);
    DeviceFixture::TearDown();
  }
};

TEST_F(PostEffectBinariesTest, EveryRowHasItsEffectReadingItsInputs) {
  for (int32_t quality : {0, 1}) {
    BuildPostEffectTable(quality);
    for (int32_t r = 0; r < kPostEffectRowCount; ++r) {
      const PostEffectRow& row = *GetPostEffectRow(r);
      const R7EffectTypeInfo* info = R7EffectTypes::GetTypeInfo(row.mEffectType);
      if (quality > info->mHighestQuality) continue;
      String name;
      R7EffectManager::BuildEffectFileName(name, row.mEffectType, 0, quality);
      SCOPED_TRACE("row " + std::to_string(r) + ": " + name.c_str());
      std::ifstream in(std::string("Demo/") + name.c_str(), std::ios::binary);
      typetest::Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      ASSERT_FALSE(file.empty()) << "the demo's build writes it";
      R7EffectBinary binary;
      ASSERT_EQ(typetest::ReadBinary(CreateBufferStream(Symbol(name.c_str()), file.data(), file.size()), binary), 1);
      // The plain colour grade leaves the radial blur's copy to its _RAD variant.
      const int32_t reads = r == ePostEffect_PostColor ? 1 : row.mInputCount;
      const R7EffectBinaryData* data = binary.GetDataList().GetHead();
      ASSERT_NE(data, nullptr);
      for (; data; data = data->mpNext) {
        const auto* cg = static_cast<const R7EffectBinaryDataCg*>(data);
        for (int32_t k = 0; k < PostEffectRow::kMaxInputs; ++k)
          EXPECT_EQ(cg->mNeededParameters.Test(Sampler_sPostInput0 + k), k < reads) << "input " << k;
      }
    }
  }
}

}  // namespace
