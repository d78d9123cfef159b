// What a triangle set's draws carry: the vertex alpha of its material block
// whenever constant alpha is set (also at 1 and above, where constant alpha
// no longer blends), and the sort key of its GBuffer draw, which groups the
// draws of one effect.
#include <gtest/gtest.h>

#include <cstdint>

#include "render/device/EffectParameterCatalogue.h"
#include "render/scene/MeshAgentTestSupport.h"
#include "render/scene/RenderPass.h"
#include "render/scene/RenderSortKey.h"
#include "render/scene/RenderView.h"

namespace {

using namespace meshtest;

constexpr int32_t kVertexAlpha = 2;   // sVertexAlpha in BufferMaterial

class MeshTriangleSetDrawTest : public MeshAgentFixture {
 protected:
  void SetUp() override {
    MeshAgentFixture::SetUp();
    BuildEffectParameterCatalogue();
    mScene.AddAgent(String("cam"), mModules[eModule_Camera]);
    Texture("crate.d3dtx");
    ASSERT_NE(MeshAgent("crate", MakeMesh("crate.d3dmesh", {{D3DMesh::eTexture_Diffuse, "crate.d3dtx"}})), nullptr);
    mpCamera = Find("cam")->GetNode()->GetObjData<Camera>(Symbol());
    ASSERT_NE(mpCamera, nullptr);
    mpCamera->SetNearClip(0.1f);
    mpCamera->SetFarClip(100.0f);
  }
  Camera* mpCamera = nullptr;
};

TEST_F(MeshTriangleSetDrawTest, TheVertexAlphaTakesTheConstantAlphaWheneverItIsSet) {
  struct Case {
    const char* what;
    float alpha;      // "Render Constant Alpha"; negative: off
    float multiply;   // "Render Constant Alpha Multiply"
    float expected;
  };
  const Case cases[] = {
      {"off", -1.0f, 1.0f, 1.0f},
      {"half", 0.5f, 1.0f, 0.5f},
      {"above 1 after the multiply", 0.8f, 1.5f, 1.2f},
  };
  for (const Case& c : cases) {
    Set<float>("crate", "Render Constant Alpha", c.alpha);
    Set<float>("crate", "Render Constant Alpha Multiply", c.multiply);
    OneViewFrame frame(mScene);
    frame.Record(mpCamera);
    RenderInst* inst = frame.FirstDraw();
    ASSERT_NE(inst, nullptr) << c.what;
    const float* material = FindBlock(inst->mChain, BufferMaterial);
    ASSERT_NE(material, nullptr) << c.what;
    EXPECT_FLOAT_EQ(material[kVertexAlpha], c.expected) << c.what;
  }
}

TEST_F(MeshTriangleSetDrawTest, TheGBufferKeyEndsWithItsEffect) {
  OneViewFrame frame(mScene);
  RenderView* view = frame.AddView(mpCamera);
  RenderPassParams params;
  params.mKind = eRenderPass_GBuffer;
  ASSERT_NE(view->AddPass(params, frame.mContext), nullptr);
  frame.Submit();
  RenderInst* inst = view->GetPass(eRenderPass_GBuffer)->GetInstList().GetHead();
  ASSERT_NE(inst, nullptr);
  EXPECT_EQ(static_cast<uint32_t>(inst->mKey), static_cast<uint32_t>(reinterpret_cast<uintptr_t>(inst->mpEffect)));
  const uint64_t key = RenderSortKey::MakeFlagged(false, 0, false, 0.0f, 0);
  EXPECT_EQ(inst->mKey >> 62, key >> 62) << "not blended, no mask write";
}

}  // namespace
