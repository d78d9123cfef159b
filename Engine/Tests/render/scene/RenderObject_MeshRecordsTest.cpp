// Copies of the mesh render object's per-instance records: every copy must
// outlive its source (arrays copy their elements when they grow, then
// destroy the old ones) and a copy's changes must not reach the source.
// Run under the address sanitizer, a shared block freed twice or read after
// its owner went shows up here.
#include <gtest/gtest.h>

#include <cstdint>

#include "animation/values/AnimationValueInterfaceBase.h"
#include "render/scene/D3DMesh.h"
#include "render/scene/RenderObject_Mesh.h"

namespace {

// A mixer stand-in that counts its deletions.
struct CountedMixer : AnimationValueInterfaceBase {
  explicit CountedMixer(int32_t* deleted) : mpDeleted(deleted) {}
  ~CountedMixer() override { ++*mpDeleted; }
  int32_t* mpDeleted;
};

using VAI = RenderObject_Mesh::VertexAnimationInstance;
using TSI = RenderObject_Mesh::TriangleSetInstance;

TEST(RenderObjectMeshRecordsTest, VertexAnimationMixersSurviveGrowthAndCopiesAndGoWithTheLastHolder) {
  int32_t deleted = 0;
  {
    DCArray<VAI> source;
    VAI* first = source.AddDefault();
    ASSERT_NE(first, nullptr);
    first->mpPositionsMixer = new CountedMixer(&deleted);
    first->mpNormalsMixer = new CountedMixer(&deleted);
    AnimationValueInterfaceBase* positions = first->mpPositionsMixer.get();
    // Growth copies every element into a new block and destroys the old one.
    for (int32_t i = 0; i < 40; ++i) ASSERT_NE(source.AddDefault(), nullptr);
    EXPECT_EQ(deleted, 0);
    EXPECT_EQ(source[0].mpPositionsMixer.get(), positions);
    EXPECT_EQ(source[1].mpPositionsMixer, nullptr);

    DCArray<VAI> copy(source);
    // Giving the copy a mixer of its own leaves the source's in place.
    copy[0].mpNormalsMixer = new CountedMixer(&deleted);
    EXPECT_EQ(deleted, 0);
    EXPECT_NE(copy[0].mpNormalsMixer, source[0].mpNormalsMixer);
    source.ClearElements();
    EXPECT_EQ(deleted, 1);  // only the normals mixer nobody holds any more
    EXPECT_EQ(copy[0].mpPositionsMixer.get(), positions);
    EXPECT_EQ(copy[0].mpPositionsMixer->mName, Symbol());

    // Assignment over an element holding mixers lets its own go.
    copy[0] = VAI();
    EXPECT_EQ(deleted, 3);
  }
  EXPECT_EQ(deleted, 3);
}

TEST(RenderObjectMeshRecordsTest, TriangleSetInstanceCopiesOwnTheirParameterTables) {
  RenderObject_Mesh owner;
  D3DMesh::TriangleSet set;
  set.mTxIndex[0] = 0;
  R7Texture* const bound = reinterpret_cast<R7Texture*>(uintptr_t(0x1000));
  R7Texture* const other = reinterpret_cast<R7Texture*>(uintptr_t(0x2000));
  const int32_t sampler = TextureSlotToSamplerId(0);
  ASSERT_GE(sampler, 0);

  DCArray<TSI> sets;
  TSI* original = sets.AddDefault();
  ASSERT_NE(original, nullptr);
  owner.SetupTriangleSetParameters(set, *original);
  original->mParameters.SetTexture(sampler, bound);
  original->mLightGroupInstanceIndex = 2;
  const int32_t count = original->mParameters.GetCount();
  ASSERT_GT(count, 0);
  for (int32_t i = 0; i < 20; ++i) ASSERT_NE(sets.AddDefault(), nullptr);  // grows by copying

  // The moved element shows the same entries and bindings in a block of its own.
  ASSERT_EQ(sets[0].mParameters.GetCount(), count);
  ASSERT_TRUE(sets[0].mParameters.IsOwned());
  ASSERT_NE(sets[0].mParameters.FindSlot(sampler), nullptr);
  EXPECT_EQ(EffectParameterTable::SlotTexture(sets[0].mParameters.FindSlot(sampler)), bound);
  EXPECT_EQ(sets[0].mLightGroupInstanceIndex, 2);

  {
    TSI copy(sets[0]);
    EXPECT_NE(copy.mParameters.GetStorage(), sets[0].mParameters.GetStorage());
    copy.mParameters.SetTexture(sampler, other);
    EXPECT_EQ(EffectParameterTable::SlotTexture(sets[0].mParameters.FindSlot(sampler)), bound);

    TSI assigned;
    assigned = copy;
    sets.ClearElements();  // the sources go first
    copy = TSI();          // and a copy emptied by assignment frees its block
    EXPECT_EQ(copy.mParameters.GetCount(), 0);
    ASSERT_EQ(assigned.mParameters.GetCount(), count);
    EXPECT_EQ(EffectParameterTable::SlotTexture(assigned.mParameters.FindSlot(sampler)), other);
    assigned = assigned;   // self-assignment keeps the block
    EXPECT_EQ(EffectParameterTable::SlotTexture(assigned.mParameters.FindSlot(sampler)), other);
  }
}

TEST(RenderObjectMeshRecordsTest, MeshInstanceCopiesAreIndependent) {
  int32_t deleted = 0;
  RenderObject_Mesh owner;
  D3DMesh::TriangleSet set;
  set.mTxIndex[0] = 0;
  DCArray<RenderObject_Mesh::MeshInstance> list;
  {
    RenderObject_Mesh::MeshInstance source;
    for (int32_t slot = 0; slot < RenderObject_Mesh::kTextureSlotCount; ++slot) source.mTextureIndices[slot].Add(slot);
    owner.SetupTriangleSetParameters(set, *source.mTriangleSets.AddDefault());
    source.mVertexAnimationInstances.AddDefault()->mpPositionsMixer = new CountedMixer(&deleted);
    source.mBoneIndices.Add(7);
    source.mbSetUp = true;
    for (int32_t i = 0; i < 6; ++i) ASSERT_NE(list.Add(source), nullptr);
    list[0].mTextureIndices[13][0] = 99;
    list[0].mBoneIndices[0] = 8;
    EXPECT_EQ(source.mTextureIndices[13][0], 13);
    EXPECT_EQ(source.mBoneIndices[0], 7);
    EXPECT_NE(list[0].mTriangleSets[0].mParameters.GetStorage(), source.mTriangleSets[0].mParameters.GetStorage());
  }
  // The source is gone; each copy still holds its arrays and the shared mixer.
  EXPECT_EQ(deleted, 0);
  ASSERT_EQ(list.GetSize(), 6);
  for (int32_t slot = 0; slot < RenderObject_Mesh::kTextureSlotCount; ++slot)
    EXPECT_EQ(list[5].mTextureIndices[slot][0], slot);
  EXPECT_EQ(list[0].mTextureIndices[13][0], 99);
  EXPECT_EQ(list[5].mTriangleSets[0].mParameters.GetCount(), list[0].mTriangleSets[0].mParameters.GetCount());
  EXPECT_TRUE(list[5].mbSetUp);
  EXPECT_EQ(list[5].mVertexArrays[0], nullptr);  // vertex arrays are never shared
  list.RemoveElement(0);
  EXPECT_EQ(list[0].mTextureIndices[13][0], 13);
  list.ClearElements();
  EXPECT_EQ(deleted, 1);
}

}  // namespace
