// The mesh object keeps its parameter blocks between frames: each recorded
// frame must still own copies that later changes never reach, and a change
// of the object's values, its place or its texture values must show in the
// next frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "core/LinearHeap.h"
#include "render/device/EffectParameterCatalogue.h"
#include "render/device/R7EffectParameterType.h"
#include "render/device/RenderDevice.h"
#include "render/scene/RenderContext.h"
#include "render/scene/RenderFrame.h"
#include "render/scene/RenderInst.h"
#include "render/scene/RenderObjectHooks.h"
#include "render/scene/RenderScene.h"
#include "render/scene/RenderParameterBlocks.h"
#include "render/scene/RenderPass.h"
#include "render/scene/RenderView.h"
#include "render/scene/MeshAgentTestSupport.h"

namespace {

constexpr int32_t kMaterialFloats = 36;
constexpr int32_t kTextureFloats = 24;

// One recorded frame, kept alive with its heap, and the blocks its main draw
// reads (the newest table holding each id).
struct RecordedFrame {
  std::unique_ptr<meshtest::OneViewFrame> mpFrame;
  std::vector<float> mObject, mMaterial, mTexture;   // their values when recorded
  const float* mpObject = nullptr;
  const float* mpMaterial = nullptr;
  const float* mpTexture = nullptr;
};

class MeshFrameReuseTest : public meshtest::MeshAgentFixture {
 protected:
  void SetUp() override {
    MeshAgentFixture::SetUp();
    BuildEffectParameterCatalogue();   // the block sizes of the tables
  }
  void TearDown() override {
    mFrames.clear();
    MeshAgentFixture::TearDown();
  }

  RecordedFrame& Record(Camera* camera) {
    RecordedFrame& r = mFrames.emplace_back();
    r.mpFrame = std::make_unique<meshtest::OneViewFrame>(mScene);
    r.mpFrame->Record(camera);
    const RenderInst* inst = r.mpFrame->FirstDraw();
    if (!inst) {
      ADD_FAILURE() << "no main draw; views " << MeshOf("box")->GetViewCount();
      return r;
    }
    auto find = [inst](int32_t id) -> const float* {
      for (const EffectParameterChain* c = &inst->mChain; c && c->mpTable; c = c->mpParent)
        if (const float* block = c->mpTable->GetBlock(id)) return block;
      return nullptr;
    };
    r.mpObject = find(BufferObject);
    r.mpMaterial = find(BufferMaterial);
    r.mpTexture = find(BufferTexture);
    if (r.mpObject) r.mObject.assign(r.mpObject, r.mpObject + kBufferObjectFloats);
    if (r.mpMaterial) r.mMaterial.assign(r.mpMaterial, r.mpMaterial + kMaterialFloats);
    if (r.mpTexture) r.mTexture.assign(r.mpTexture, r.mpTexture + kTextureFloats);
    return r;
  }

  static bool Holds(const float* block, const std::vector<float>& values) {
    return block && std::memcmp(block, values.data(), values.size() * sizeof(float)) == 0;
  }

  std::vector<RecordedFrame> mFrames;
};

TEST_F(MeshFrameReuseTest, FramesKeepTheirOwnBlocksAndChangesReachTheNextFrame) {
  mFrames.reserve(8);
  mScene.AddAgent(String("cam"), mModules[eModule_Camera]);
  mScene.AddAgent(String("box"), mModules[eModule_Renderable]);
  mScene.InstantiateAgents();
  Camera* camera = Find("cam")->GetNode()->GetObjData<Camera>(Symbol());
  ASSERT_NE(camera, nullptr);
  camera->SetNearClip(0.1f);
  camera->SetFarClip(100.0f);
  Texture("brick.d3dtx");
  Set<Handle<D3DMesh>>("box", "D3D Mesh", MakeMesh("box.d3dmesh", {{0, "brick.d3dtx"}}));
  RenderObject_Mesh* box = MeshOf("box");
  ASSERT_NE(box, nullptr);
  box->PrepareToDraw();
  Find("box")->GetNode()->SetLocalPosition(Vector3(0.0f, 0.0f, 0.0f));

  // Two frames to settle the moved node, then one with nothing changed.
  Record(camera);
  const RecordedFrame& settled = Record(camera);
  const RecordedFrame& same = Record(camera);
  ASSERT_NE(settled.mpObject, nullptr);
  ASSERT_NE(settled.mpMaterial, nullptr);
  ASSERT_NE(settled.mpTexture, nullptr);
  ASSERT_TRUE(same.mpObject && same.mpMaterial && same.mpTexture);
  EXPECT_NE(same.mpMaterial, settled.mpMaterial) << "each frame has its own copy";
  EXPECT_EQ(same.mObject, settled.mObject);
  EXPECT_EQ(same.mMaterial, settled.mMaterial);
  EXPECT_EQ(same.mTexture, settled.mTexture);

  // A moved node, a new diffuse colour and a moved texture.
  Find("box")->GetNode()->SetLocalPosition(Vector3(0.5f, 0.0f, 0.0f));
  box->SetDiffuseColor(Color(0.5f, 0.25f, 1.0f, 1.0f));
  ASSERT_GT(box->mTextureInstances[0].GetSize(), 0);
  box->mTextureInstances[0][0].SetMoveU(0.25f);
  const RecordedFrame& changed = Record(camera);
  ASSERT_TRUE(changed.mpObject && changed.mpMaterial && changed.mpTexture);
  EXPECT_NE(changed.mObject, same.mObject);
  EXPECT_NE(changed.mMaterial, same.mMaterial);
  EXPECT_NE(changed.mTexture, same.mTexture);
  // The earlier frames still hold what they recorded.
  EXPECT_TRUE(Holds(same.mpObject, same.mObject));
  EXPECT_TRUE(Holds(same.mpMaterial, same.mMaterial));
  EXPECT_TRUE(Holds(same.mpTexture, same.mTexture));
  EXPECT_TRUE(Holds(settled.mpMaterial, same.mMaterial));

  // The second frame after the move takes the transform again; then the
  // blocks stay put.
  Record(camera);
  const RecordedFrame& after = Record(camera);
  const RecordedFrame& again = Record(camera);
  EXPECT_EQ(again.mObject, after.mObject);
  EXPECT_EQ(again.mMaterial, changed.mMaterial);
  EXPECT_EQ(again.mTexture, changed.mTexture);
}

// The gloss feature takes the specular factors out of the material block:
// re-chosen effects that gain or lose it refresh the block although no
// material value changed.
TEST_F(MeshFrameReuseTest, EffectsGainingOrLosingGlossRefreshTheMaterialBlock) {
  mFrames.reserve(4);
  const bool ownFeatures = RenderDevice::FindRenderFeature(Symbol("normalmap")) < 0;   // no table yet
  RenderDevice::InitRenderFeatures();   // nothing when it exists
  ASSERT_TRUE(RenderDevice::IsFeatureEnabled(RenderDevice::eFeature_NormalMap));
  mScene.AddAgent(String("cam"), mModules[eModule_Camera]);
  mScene.AddAgent(String("box"), mModules[eModule_Renderable]);
  mScene.InstantiateAgents();
  Camera* camera = Find("cam")->GetNode()->GetObjData<Camera>(Symbol());
  ASSERT_NE(camera, nullptr);
  camera->SetNearClip(0.1f);
  camera->SetFarClip(100.0f);
  Texture("brick.d3dtx");
  Texture("bumps.d3dtx");
  Handle<D3DMesh> mesh = MakeMesh("box.d3dmesh", {{0, "brick.d3dtx"}, {2, "bumps.d3dtx"}});
  D3DMesh::TriangleSet& set = mesh.Get()->mTriangleSets[0];
  set.mfReflectivity = 0.5f;
  set.mSpecularPower = 20.0f;
  Set<Handle<D3DMesh>>("box", "D3D Mesh", mesh);
  RenderObject_Mesh* box = MeshOf("box");
  ASSERT_NE(box, nullptr);
  box->PrepareToDraw();

  // Floats 20-22 of the block are the specular factors.
  const auto factorsOf = [](const RecordedFrame& r) { return std::vector<float>(&r.mMaterial[20], &r.mMaterial[23]); };
  const RecordedFrame& plain = Record(camera);
  ASSERT_EQ(plain.mMaterial.size(), size_t(kMaterialFloats));
  ASSERT_NE(factorsOf(plain), std::vector<float>(3, 0.0f)) << "the specular power gives factors";

  // The set asks for gloss, and the effects are chosen again (a switch that
  // marks only them): no material value changed.
  set.mFlags.mFlags |= D3DMesh::TriangleSet::eFlagSpecularGloss;
  box->SetFXColorActive(!box->mbFXColorActive);
  const RecordedFrame& glossy = Record(camera);
  ASSERT_EQ(glossy.mMaterial.size(), size_t(kMaterialFloats));
  EXPECT_EQ(factorsOf(glossy), std::vector<float>(3, 0.0f));
  std::vector<float> rest = glossy.mMaterial;
  std::copy(&plain.mMaterial[20], &plain.mMaterial[23], rest.begin() + 20);
  EXPECT_EQ(rest, plain.mMaterial) << "nothing else changed";

  set.mFlags.mFlags &= ~uint32_t(D3DMesh::TriangleSet::eFlagSpecularGloss);
  box->SetFXColorActive(!box->mbFXColorActive);
  EXPECT_EQ(Record(camera).mMaterial, plain.mMaterial);
  if (ownFeatures) RenderDevice::ShutdownRenderFeatures();
}

}  // namespace
