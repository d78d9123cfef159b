// The descriptions of the render-object interface, the mesh render object,
// its mesh instance and its run-time records: member lists in order, the
// object operations each table holds, and the pointer type's name.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "meta/MetaMemberDescription.h"
#include "render/scene/RenderObject_Mesh.h"

namespace {

std::vector<std::string> Members(const MetaClassDescription* d) {
  std::vector<std::string> out;
  for (const MetaMemberDescription* m = d->mpFirstMember; m; m = m->mpNextMember) out.emplace_back(m->mpName);
  return out;
}

TEST(RenderObjectDescriptionsTest, InterfaceAndMeshInstanceListTheirMembersInOrder) {
  EXPECT_EQ(Members(GetTypeDescription<RenderObjectInterface>()),
            (std::vector<std::string>{"mpScene", "mName", "mRenderLayer", "mRenderDirty", "mRenderCategory"}));
  EXPECT_EQ(Members(GetTypeDescription<RenderObject_Mesh::MeshInstance>()),
            (std::vector<std::string>{"mhD3DMesh", "mhSceneProperties", "mBoundingSphere", "mBoundingBox",
                                      "mTriangleSets", "mVertexAnimationInstances", "mbDeformable", "mbVisible"}));
  const MetaClassDescription* base = GetTypeDescription<RenderObjectInterface>();
  EXPECT_EQ(base->mpObjectOperations->mpNew, nullptr);
  EXPECT_NE(base->mpObjectOperations->mpDelete, nullptr);
}

TEST(RenderObjectDescriptionsTest, TheMeshObjectIsMadeByItsOwnerAndCastsToItself) {
  MetaClassDescription* d = GetTypeDescription<RenderObject_Mesh>();
  const std::vector<std::string> members = Members(d);
  ASSERT_EQ(members.size(), 42u);
  EXPECT_EQ(members.front(), "Baseclass_RenderObjectInterface");
  EXPECT_EQ(members[4], "mLightGroupInstances");
  EXPECT_EQ(members[37], "mSpecularColor");
  EXPECT_EQ(members[38], "mLightGroupInstances");
  EXPECT_EQ(members.back(), "mbDebugRenderBoneBounds");
  EXPECT_EQ(d->New(), nullptr);
  // The array listed twice is harmless only because the type is never
  // streamed member by member: it has no stream operation of its own, and
  // the render object is not a resource.
  EXPECT_EQ(d->GetOperationSpecialization(eMetaOp_Serialize), nullptr);
  EXPECT_EQ(d->mpExt, nullptr);

  RenderObject_Mesh mesh;
  void* object = &mesh;
  MetaClassDescription* found = GetTypeDescription<RenderObjectInterface>();
  d->mpObjectOperations->mpCastToConcrete(&object, &found);
  EXPECT_EQ(object, static_cast<void*>(&mesh));
  EXPECT_EQ(found, d);
  // The interface part is not the complete object (the node listener comes
  // first); the interface still finds the mesh behind it.
  RenderObjectInterface* asInterface = &mesh;
  EXPECT_NE(static_cast<void*>(asInterface), static_cast<void*>(&mesh));
  EXPECT_EQ(asInterface->GetMesh(), &mesh);
  EXPECT_EQ(asInterface->GetMetaClassDescription(), d);
}

TEST(RenderObjectDescriptionsTest, RecordsHaveNoMembersAndThePointerTypeCannotBeMade) {
  EXPECT_TRUE(Members(GetTypeDescription<RenderObject_Mesh::TriangleSetInstance>()).empty());
  EXPECT_TRUE(Members(GetTypeDescription<RenderObject_Mesh::TextureInstance>()).empty());
  MetaClassDescription* pointer = GetTypeDescription<RenderObject_Mesh*>();
  EXPECT_EQ(MetaClassDescription::FindBySymbol(Symbol("RenderObject_Mesh*")), pointer);
  EXPECT_EQ(MetaClassDescription::FindBySymbol(Symbol("RenderObject_Mesh *")), nullptr);
  EXPECT_EQ(pointer->mpObjectOperations->mpNew, nullptr);

  MetaClassDescription* palette = GetTypeDescription<RenderObject_Mesh::BonePaletteInstance>();
  auto* made = static_cast<RenderObject_Mesh::BonePaletteInstance*>(palette->New());
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->mBoneIndices.GetSize(), 0);
  for (int32_t i : {3, 1, 4}) made->mBoneIndices.Add(i);
  alignas(RenderObject_Mesh::BonePaletteInstance) unsigned char storage[sizeof(RenderObject_Mesh::BonePaletteInstance)];
  palette->mpObjectOperations->mpCopyConstruct(storage, made);
  auto* copy = reinterpret_cast<RenderObject_Mesh::BonePaletteInstance*>(storage);
  made->mBoneIndices[0] = 9;
  ASSERT_EQ(copy->mBoneIndices.GetSize(), 3);
  EXPECT_EQ(copy->mBoneIndices[0], 3);
  palette->mpObjectOperations->mpDestroy(copy);
  palette->Delete(made);

  // A copied triangle-set instance owns its own parameter storage.
  RenderObject_Mesh owner;
  D3DMesh::TriangleSet set;
  set.mTxIndex[0] = 0;
  RenderObject_Mesh::TriangleSetInstance original;
  owner.SetupTriangleSetParameters(set, original);
  RenderObject_Mesh::TriangleSetInstance copied(original);
  EXPECT_EQ(copied.mParameterMask, original.mParameterMask);
  EXPECT_EQ(copied.mParameters.GetCount(), original.mParameters.GetCount());
  EXPECT_NE(copied.mParameters.GetStorage(), original.mParameters.GetStorage());
}

}  // namespace
