// Mesh triangle sets take their material and texture blocks from the shared
// parameter-block cache: equal contents share one slot with one upload, a
// change moves the set's reference, and references go back with the set.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "render/device/EffectParameterCatalogue.h"
#include "render/device/RenderFrameUpdateList.h"
#include "render/device/SharedParameterBlockCache.h"
#include "render/scene/MeshAgentTestSupport.h"

namespace {

using Cache = SharedParameterBlockCache;
using BlockHandle = SharedParameterBlockCache::Handle;

bool SameHandle(BlockHandle a, BlockHandle b) { return a.mPageId == b.mPageId && a.mSlot == b.mSlot; }

class MeshSharedBlocksTest : public meshtest::MeshAgentFixture {
 protected:
  void SetUp() override {
    MeshAgentFixture::SetUp();
    BuildEffectParameterCatalogue();
    ASSERT_TRUE(Cache::Create());
  }
  void TearDown() override {
    MeshAgentFixture::TearDown();   // the agents give their references back first
    Cache::Destroy();
  }

  // A camera and one agent per name, each showing a mesh of its own with
  // the same texture; the flags (when given) go on each mesh's set.
  Camera* MakeScene(std::initializer_list<const char*> agents, std::initializer_list<uint32_t> flags = {}) {
    mScene.AddAgent(String("cam"), mModules[eModule_Camera]);
    for (const char* agent : agents) mScene.AddAgent(String(agent), mModules[eModule_Renderable]);
    mScene.InstantiateAgents();
    Texture("brick.d3dtx");
    const uint32_t* flag = flags.begin();
    for (const char* agent : agents) {
      Handle<D3DMesh> mesh = MakeMesh((std::string(agent) + ".d3dmesh").c_str(), {{0, "brick.d3dtx"}});
      if (flag != flags.end()) mesh.Get()->mTriangleSets[0].mFlags.mFlags |= *flag++;
      Set<Handle<D3DMesh>>(agent, "D3D Mesh", mesh);
      if (RenderObject_Mesh* object = MeshOf(agent)) object->PrepareToDraw();
    }
    Camera* camera = Find("cam")->GetNode()->GetObjData<Camera>(Symbol());
    camera->SetNearClip(0.1f);
    camera->SetFarClip(100.0f);
    return camera;
  }
  // Records one frame with an update list of its own; answers the bytes it
  // queued for material blocks.
  uint32_t Record(Camera* camera, const meshtest::OneViewFrame** out = nullptr) {
    LinearHeap heap(0x10000);
    RenderFrameUpdateList updates(&heap);
    meshtest::OneViewFrame frame(mScene, &updates);
    frame.Record(camera);
    if (out) *out = nullptr;
    mLastDrawHadBuffer = false;
    if (const RenderInst* inst = frame.FirstDraw()) {
      for (const EffectParameterChain* c = &inst->mChain; c && c->mpTable; c = c->mpParent) {
        const int32_t index = c->mpTable->FindIndex(BufferMaterial);
        if (index < 0) continue;
        const EffectParameterTable::Word* slot = c->mpTable->GetSlot(index);
        mLastDrawHadBuffer = c->mpTable->GetKind(index) == EffectParameterTable::eBinding_Buffer;
        mLastBuffer = EffectParameterTable::SlotBuffer(slot);
        mLastOffset = EffectParameterTable::SlotOffset(slot);
        break;
      }
    }
    return updates.GetParameterBytes(BufferMaterial);
  }
  RenderObject_Mesh::TriangleSetInstance& SetOf(const char* agent) {
    return MeshOf(agent)->mBaseMeshInstance.mTriangleSets[0];
  }
  static int32_t Refs(int32_t pool, BlockHandle h) { return Cache::Get()->GetReferenceCount(pool, h); }

  bool mLastDrawHadBuffer = false;
  R7EffectParameterBuffer* mLastBuffer = nullptr;
  int32_t mLastOffset = -1;
};

TEST_F(MeshSharedBlocksTest, EqualMaterialsShareASlotAndAColourChangeMovesTheReference) {
  Camera* camera = MakeScene({"a", "b"});
  ASSERT_TRUE(MeshOf("a") && MeshOf("b"));

  // Two sets with equal materials: one slot, one upload, the draw binding
  // the page buffer at the slot's offset.
  EXPECT_EQ(Record(camera), uint32_t(kMaterialBufferFloats * 4));
  const BlockHandle first = SetOf("a").mMaterialBlock;
  ASSERT_FALSE(first.IsNone());
  EXPECT_TRUE(SameHandle(SetOf("b").mMaterialBlock, first));
  EXPECT_TRUE(SameHandle(SetOf("b").mTextureBlock, SetOf("a").mTextureBlock));
  EXPECT_EQ(Refs(Cache::ePool_Material, first), 2);
  EXPECT_EQ(Refs(Cache::ePool_Texture, SetOf("a").mTextureBlock), 2);
  ASSERT_TRUE(mLastDrawHadBuffer);
  EXPECT_EQ(mLastBuffer, Cache::Get()->GetPageBuffer(Cache::ePool_Material, first.mPageId));
  EXPECT_EQ(mLastOffset, first.mSlot * kMaterialBufferFloats);

  // An unchanged frame acquires nothing.
  EXPECT_EQ(Record(camera), 0u);

  // A's colour changes: a slot of its own, the old one kept for b.
  MeshOf("a")->SetDiffuseColor(Color(0.5f, 0.25f, 1.0f, 1.0f));
  EXPECT_EQ(Record(camera), uint32_t(kMaterialBufferFloats * 4));
  const BlockHandle moved = SetOf("a").mMaterialBlock;
  EXPECT_FALSE(SameHandle(moved, first));
  EXPECT_EQ(Refs(Cache::ePool_Material, first), 1);
  EXPECT_EQ(Refs(Cache::ePool_Material, moved), 1);

  // B follows: it shares a's new slot, uploads nothing, and the old slot is free.
  MeshOf("b")->SetDiffuseColor(Color(0.5f, 0.25f, 1.0f, 1.0f));
  EXPECT_EQ(Record(camera), 0u);
  EXPECT_TRUE(SameHandle(SetOf("b").mMaterialBlock, moved));
  EXPECT_EQ(Refs(Cache::ePool_Material, moved), 2);
  EXPECT_EQ(Refs(Cache::ePool_Material, first), 0);
  EXPECT_EQ(Cache::Get()->GetPageCount(Cache::ePool_Material), 1);
}

TEST_F(MeshSharedBlocksTest, CopiesTakeTheirOwnReferencesAndReleasedSetsGiveThemBack) {
  Camera* camera = MakeScene({"a"});
  ASSERT_NE(MeshOf("a"), nullptr);
  Record(camera);
  const BlockHandle material = SetOf("a").mMaterialBlock;
  const BlockHandle texture = SetOf("a").mTextureBlock;
  ASSERT_EQ(Refs(Cache::ePool_Material, material), 1);

  {
    // A copy holds nothing until drawn; assigning over a set lets its references go.
    RenderObject_Mesh::TriangleSetInstance copy(SetOf("a"));
    EXPECT_TRUE(copy.mMaterialBlock.IsNone());
    EXPECT_TRUE(copy.mTextureBlock.IsNone());
    EXPECT_EQ(Refs(Cache::ePool_Material, material), 1);
    RenderObject_Mesh::TriangleSetInstance drawn(SetOf("a"));
    SetOf("a") = drawn;
    EXPECT_EQ(Refs(Cache::ePool_Material, material), 0);
    EXPECT_EQ(Refs(Cache::ePool_Texture, texture), 0);
  }
  // The assigned set takes its blocks again on its next draw, with a draw
  // still bound to the shared buffer.
  Record(camera);
  EXPECT_FALSE(SetOf("a").mMaterialBlock.IsNone());
  EXPECT_EQ(Refs(Cache::ePool_Material, SetOf("a").mMaterialBlock), 1);
  EXPECT_TRUE(mLastDrawHadBuffer);

  // A new mesh releases the instance: both references go back.
  const BlockHandle held = SetOf("a").mMaterialBlock;
  const BlockHandle heldTexture = SetOf("a").mTextureBlock;
  Set<Handle<D3DMesh>>("a", "D3D Mesh", MakeMesh("other.d3dmesh", {{0, "brick.d3dtx"}}));
  EXPECT_EQ(Refs(Cache::ePool_Material, held), 0);
  EXPECT_EQ(Refs(Cache::ePool_Texture, heldTexture), 0);
}

// Only sets drawn with the new toon outline take an outline block; equal
// outlines share it as materials do.
TEST_F(MeshSharedBlocksTest, NewToonOutlinesTakeASharedOutlineBlock) {
  using TS = D3DMesh::TriangleSet;
  struct Case {
    const char* agent;
    uint32_t flags;
    bool block;
  };
  const Case cases[] = {
      {"plain", 0, false},
      {"old", TS::eFlagHasToonOutline, false},
      {"new", TS::eFlagHasToonOutline | TS::eFlagNewToonOutline, true},
      {"twin", TS::eFlagHasToonOutline | TS::eFlagNewToonOutline, true},
  };
  Camera* camera = MakeScene({"plain", "old", "new", "twin"},
                             {cases[0].flags, cases[1].flags, cases[2].flags, cases[3].flags});
  Record(camera);
  for (const Case& c : cases) {
    const BlockHandle outline = SetOf(c.agent).mOutlineBlock;
    EXPECT_EQ(!outline.IsNone(), c.block) << c.agent;
    if (c.block) {
      EXPECT_EQ(Refs(Cache::ePool_Outline, outline), 2) << c.agent;
    }
    // The old outline keeps a block of its own values; the new one binds the page.
    const EffectParameterTable& layout = SetOf(c.agent).mFrameTable.GetLayout();
    const int32_t index = layout.FindIndex(BufferOutline);
    if (!c.flags) continue;
    ASSERT_GE(index, 0) << c.agent;
    EXPECT_EQ(layout.GetKind(index) == EffectParameterTable::eBinding_Buffer, c.block) << c.agent;
  }
  EXPECT_TRUE(SameHandle(SetOf("new").mOutlineBlock, SetOf("twin").mOutlineBlock));
}

}  // namespace
