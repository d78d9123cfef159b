// What a drawn mesh asks of texture streaming: one request per texture when
// the camera's distance leaves the band of the last request, none while it
// stays inside, none for a hidden texture, and the texture stamped as used.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "core/LinearHeap.h"
#include "handles/FrameCounters.h"
#include "handles/HandleObjectInfo.h"
#include "render/device/R7Texture.h"
#include "render/device/RenderFrameUpdateList.h"
#include "render/scene/MeshAgentTestSupport.h"
#include "resources/DataStreamBuffer.h"
#include "support/TypeTestSupport.h"

namespace {

using namespace meshtest;

class MeshTextureStreamingTest : public MeshAgentFixture {
 protected:
  void SetUp() override {
    MeshAgentFixture::SetUp();
    // A texture still streaming: the demo's splash picture, read but not loaded.
    std::ifstream in("Demo/splash.d3dtx", std::ios::binary);
    mFile.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    ASSERT_FALSE(mFile.empty()) << "Demo/splash.d3dtx (made by the demo target)";
    mpStone = &Texture("stone.d3dtx");
    R7Texture* stone = static_cast<R7Texture*>(mpStone->GetHandleObjectPointer());
    ASSERT_EQ(typetest::ReadBinary(CreateBufferStream(Symbol("stone.d3dtx"), mFile.data(), mFile.size()), *stone), 1);
    ASSERT_TRUE(stone->HasStreamData());
    mScene.AddAgent(String("cam"), mModules[eModule_Camera]);
    mpBlock = MeshAgent("block", MakeMesh("block.d3dmesh", {{0, "stone.d3dtx"}}));
    ASSERT_NE(mpBlock, nullptr);
    mpCamera = Find("cam")->GetNode()->GetObjData<Camera>(Symbol());
    ASSERT_NE(mpCamera, nullptr);
    mpCamera->SetNearClip(0.1f);
    mpCamera->SetFarClip(100.0f);
  }
  // Records one frame with the camera `back` units behind the block (looking
  // at it); answers the number of texture requests the frame carries.
  int32_t Frame(float back) {
    Find("cam")->GetNode()->SetLocalPosition(Vector3(0.0f, 0.0f, -back));
    LinearHeap heap(0x10000);
    RenderFrameUpdateList updates(&heap);
    {
      OneViewFrame frame(mScene, &updates);
      frame.Record(mpCamera);
    }
    const int32_t count = updates.GetUpdateCount();
    updates.DropAll();
    return count;
  }

  std::vector<uint8_t> mFile;
  HandleBase* mpStone = nullptr;
  RenderObject_Mesh* mpBlock = nullptr;
  Camera* mpCamera = nullptr;
};

// The band of a standing request: further away by less than half a unit, or
// closer by at most a thousandth.
TEST_F(MeshTextureStreamingTest, ANewRequestOnlyWhenTheDistanceLeavesTheBand) {
  ASSERT_EQ(Frame(10.0f), 1) << "the first frame asks";
  const struct Row {
    float back;
    int32_t requests;
  } rows[] = {
      {10.4f, 0},    // 0.4 further
      {10.0f, 0},    // back where the request was made
      {10.55f, 1},   // 0.55 further: a new request at 10.55
      {10.5495f, 0}, // closer by 0.0005
      {10.5f, 1},    // closer by 0.05
      {10.5f, 0},
  };
  for (const Row& row : rows) EXPECT_EQ(Frame(row.back), row.requests) << row.back;
  // A texture change asks again at once, wherever the camera is.
  mpBlock->SetDirty(RenderObject_Mesh::eDirty_Texture);
  EXPECT_EQ(Frame(10.5f), 1);
}

// Preparing a mesh makes the textures of its instances present at once,
// before its first frame asks for them.
TEST_F(MeshTextureStreamingTest, PreparingAMeshMakesItsTexturesPresent) {
  FrameCounters::AdvanceEngineFrame();
  HandleObjectInfo* stone = mpStone->GetHandleObjectInfo();
  ASSERT_NE(stone, nullptr);
  ASSERT_NE(stone->mLastUsedFrame, FrameCounters::GetEngineFrameNumber());
  Set<Handle<D3DMesh>>("block", "D3D Mesh", MakeMesh("wall.d3dmesh", {{0, "stone.d3dtx"}}));
  ASSERT_FALSE(mpBlock->mbPreparedToDraw);
  mpBlock->PrepareToDraw();
  EXPECT_EQ(stone->mLastUsedFrame, FrameCounters::GetEngineFrameNumber());
}

TEST_F(MeshTextureStreamingTest, HiddenTexturesAreNeitherAskedForNorStamped) {
  HandleObjectInfo* record = mpStone->GetHandleObjectInfo();
  ASSERT_NE(record, nullptr);
  FrameCounters::AdvanceEngineFrame();
  ASSERT_EQ(Frame(10.0f), 1);
  EXPECT_EQ(record->mLastUsedFrame, FrameCounters::GetEngineFrameNumber()) << "seen: stamped as used";

  RenderObject_Mesh::TextureInstance* stone = mpBlock->GetTextureInstance(0, 0);
  ASSERT_NE(stone, nullptr);
  stone->mbHidden = true;
  FrameCounters::AdvanceEngineFrame();
  mpBlock->SetDirty(RenderObject_Mesh::eDirty_Texture);
  EXPECT_EQ(Frame(20.0f), 0);
  EXPECT_NE(record->mLastUsedFrame, FrameCounters::GetEngineFrameNumber());
}

}  // namespace
