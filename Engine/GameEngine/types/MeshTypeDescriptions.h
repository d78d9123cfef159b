// The descriptions of the mesh resource's parts: textures, triangle sets,
// bone palettes, skinning and bone entries, local transforms and the vertex
// animation records, with the arrays and maps that hold them. Each is stored
// member by member in the order its builder adds the members.
//
// render/scene/D3DMesh.h includes this header at its end, so every file that
// sees the mesh also sees the descriptions of its parts (the containers need
// their element descriptions wherever they are used). The mesh's own
// description is declared in SceneTypeDescriptions.h.
//
// Threads: as every description (built once under its getter lock).
#pragma once

#include "containers/ContainerDescriptions.h"
#include "handles/HandleDescriptions.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaClassDescription.h"
#include "render/scene/D3DMesh.h"

template <> struct MetaTypeName<D3DMesh::Texture> { static constexpr MetaName kName{"D3DMesh::Texture"}; };
template <> struct MetaTypeName<D3DMesh::TriangleSet> { static constexpr MetaName kName{"D3DMesh::TriangleSet"}; };
template <> struct MetaTypeName<D3DMesh::PaletteEntry> { static constexpr MetaName kName{"D3DMesh::PaletteEntry"}; };
template <> struct MetaTypeName<D3DMesh::SkinningEntry> { static constexpr MetaName kName{"D3DMesh::SkinningEntry"}; };
template <> struct MetaTypeName<D3DMesh::BoneEntry> { static constexpr MetaName kName{"D3DMesh::BoneEntry"}; };
template <> struct MetaTypeName<D3DMesh::LocalTransformEntry> {
  static constexpr MetaName kName{"D3DMesh::LocalTransformEntry"};
};
template <> struct MetaTypeName<D3DMesh::VertexAnimation> {
  static constexpr MetaName kName{"D3DMesh::VertexAnimation"};
};
template <> struct MetaTypeName<D3DMesh::AnimatedVertexEntry> {
  static constexpr MetaName kName{"D3DMesh::AnimatedVertexEntry"};
};
template <> struct MetaTypeName<D3DMesh::AnimatedVertexSubGroupEntry> {
  static constexpr MetaName kName{"D3DMesh::AnimatedVertexSubGroupEntry"};
};
template <> struct MetaTypeName<D3DMesh::AnimatedVertexGroupEntry> {
  static constexpr MetaName kName{"D3DMesh::AnimatedVertexGroupEntry"};
};

// Members mName (Handle<R7Texture>), mFlags (0x40000, three named bits),
// mNameSymbol, mBoundingBox, mBoundingSphere, mMaxObjAreaPerUVArea,
// mAverageObjAreaPerUVArea; id 74 the member serialiser.
template <> struct MetaBuilder<D3DMesh::Texture> { static void BuildTypeDescription(MetaClassDescription& d); };
// 33 members from mFlags (0x40000) to mDiffuseColor; mAlphaMode and
// mUVGenMode carry value names (0x40); id 74 the member serialiser.
template <> struct MetaBuilder<D3DMesh::TriangleSet> { static void BuildTypeDescription(MetaClassDescription& d); };
// Members mBoneName, mBoundingBox, mBoundingSphere, mNumVerts.
template <> struct MetaBuilder<D3DMesh::PaletteEntry> { static void BuildTypeDescription(MetaClassDescription& d); };
// Members mNumVerts, mBoneCount, mTextureIndex, mBoneIndex (four indices).
template <> struct MetaBuilder<D3DMesh::SkinningEntry> { static void BuildTypeDescription(MetaClassDescription& d); };
// Members mBoneName, mTextureIndex.
template <> struct MetaBuilder<D3DMesh::BoneEntry> { static void BuildTypeDescription(MetaClassDescription& d); };
// Members mTransform, mCameraFacingType (a plain int32, no value names).
template <> struct MetaBuilder<D3DMesh::LocalTransformEntry> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
// Members mName, mResourceGroupMembership, mStartIndex, mNumVertices.
template <> struct MetaBuilder<D3DMesh::VertexAnimation> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
// Members mGroupName, mSubGroupName, mBufferIndices, mResourceGroupMembership,
// mBufferOffset.
template <> struct MetaBuilder<D3DMesh::AnimatedVertexEntry> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
// Members mName, mResourceGroupMembership, mVertexIndices, mVertexOffset,
// mNumVertices.
template <> struct MetaBuilder<D3DMesh::AnimatedVertexSubGroupEntry> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
// Members mName, mSubEntries, mVertexOffset.
template <> struct MetaBuilder<D3DMesh::AnimatedVertexGroupEntry> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
