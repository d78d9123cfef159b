// The descriptions of the mesh resource's parts (MeshTypeDescriptions.h).
#include "types/MeshTypeDescriptions.h"

#include "meta/MetaMemberDescription.h"
#include "meta/MetaSerialize.h"
#include "render/device/R7Texture.h"

namespace {
// Gives Meta::SerializeMembers the signature of an operation handler, so that it can stand in a
// type's operation table. All four arguments pass through unchanged and the result comes back as
// it is, so success or failure is decided by the member-by-member pass alone. The texture and the
// triangle set both register it; a change here alters how the two of them are read and written.
int32_t SerializeMemberwise(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream) {
  return Meta::SerializeMembers(pObj, d, m, pStream);
}
}  // namespace

// Fills the description of the texture record. The builders below follow the same pattern: a
// static table with exactly as many slots as there are entries, a list helper that ties the table
// to the description, then one Add per entry.
void MetaBuilder<D3DMesh::Texture>::BuildTypeDescription(MetaClassDescription& d) {
  using T = D3DMesh::Texture;
  // Static because the description goes on using the table after this call returns, when a plain
  // local array would be gone. The list helper itself may be a temporary, since it is needed only
  // while entries are added.
  static MetaOperationDescription sOps[1];
  MetaOperationList(d, sOps).Add(eMetaOp_Serialize, &SerializeMemberwise);
  // Seven slots for seven Adds; mFlags takes one of them however many flag names it has. A new
  // member needs a larger array as well as its own Add.
  static MetaMemberDescription sMembers[7];
  MetaMemberList<T> members(d, sMembers);
  // The quoted name and the member pointer are written separately, and the compiler checks only
  // the pointer. When a field is renamed, the string has to be changed by hand.
  members.Add("mName", &T::mName);
  // Add returns the new member's description by reference, and the flag names are attached through
  // it. Taking a copy here would put the names on the copy and leave the registered member without
  // them.
  MetaMemberDescription& flags = members.Add("mFlags", &T::mFlags, eMetaMemberFlag_FlagBits);
  static MetaFlagDescription sFlagNames[3];
  MetaFlagList(flags, sFlagNames)
      .Add("eFlagHasLightmap", T::eFlagHasLightmap)
      .Add("eFlagHasNonLightmap", T::eFlagHasNonLightmap)
      .Add("eFlagHasSpecular", T::eFlagHasSpecular);
  members.Add("mNameSymbol", &T::mNameSymbol);
  members.Add("mBoundingBox", &T::mBoundingBox);
  members.Add("mBoundingSphere", &T::mBoundingSphere);
  members.Add("mMaxObjAreaPerUVArea", &T::mMaxObjAreaPerUVArea);
  members.Add("mAverageObjAreaPerUVArea", &T::mAverageObjAreaPerUVArea);
}

// Describes one triangle set, the largest record here: 33 members, 24 flag names and two
// enumerations with 11 and 2 named values. The names sit in tables of their own and do not count
// towards the 33.
void MetaBuilder<D3DMesh::TriangleSet>::BuildTypeDescription(MetaClassDescription& d) {
  using T = D3DMesh::TriangleSet;
  static MetaOperationDescription sOps[1];
  MetaOperationList(d, sOps).Add(eMetaOp_Serialize, &SerializeMemberwise);
  static MetaMemberDescription sMembers[33];
  MetaMemberList<T> members(d, sMembers);
  MetaMemberDescription& flags = members.Add("mFlags", &T::mFlags, eMetaMemberFlag_FlagBits);
  // One slot for each of the 24 names chained below. A new flag needs its enumerator in the class,
  // a slot here and an Add, or the description will not know its name.
  static MetaFlagDescription sFlagNames[24];
  MetaFlagList(flags, sFlagNames)
      .Add("eFlagSelected", T::eFlagSelected)
      .Add("eFlagToonRendering", T::eFlagToonRendering)
      .Add("eFlagToonEnvLighting", T::eFlagToonEnvLighting)
      .Add("eFlagVertexAnimation", T::eFlagVertexAnimation)
      .Add("eFlagDoubleSided", T::eFlagDoubleSided)
      .Add("eFlagBumpAsNormalMap", T::eFlagBumpAsNormalMap)
      .Add("eFlagDetailBumpAsNormalMap", T::eFlagDetailBumpAsNormalMap)
      .Add("eFlagReceiveShadows", T::eFlagReceiveShadows)
      .Add("eFlagCastShadows", T::eFlagCastShadows)
      .Add("eFlagSelfIlluminated", T::eFlagSelfIlluminated)
      .Add("eFlagVertexAlpha", T::eFlagVertexAlpha)
      .Add("eFlagOverride3DAlpha", T::eFlagOverride3DAlpha)
      .Add("eFlagUVScreenSpaceZoom", T::eFlagUVScreenSpaceZoom)
      .Add("eFlagTriangleStrips", T::eFlagTriangleStrips)
      .Add("eFlagVertexColor", T::eFlagVertexColor)
      .Add("eFlagDistanceFieldLightmap", T::eFlagDistanceFieldLightmap)
      .Add("eFlagShadowInvertDetailmap", T::eFlagShadowInvertDetailmap)
      .Add("eFlagNewToonOutline", T::eFlagNewToonOutline)
      .Add("eFlagHasToonOutline", T::eFlagHasToonOutline)
      .Add("eFlagViewDependentDetailMap", T::eFlagViewDependentDetailMap)
      .Add("eFlagSharpDetailMap", T::eFlagSharpDetailMap)
      .Add("eFlagSingleMatrixSkinning", T::eFlagSingleMatrixSkinning)
      .Add("eFlagSpecularGloss", T::eFlagSpecularGloss)
      .Add("eFlagVertexColorSubtract", T::eFlagVertexColorSubtract);
  members.Add("mBonePaletteIndex", &T::mBonePaletteIndex);
  members.Add("mLocalTransformPaletteIndex", &T::mLocalTransformPaletteIndex);
  members.Add("mLocalTransformIndex", &T::mLocalTransformIndex);
  members.Add("mMinVertIndex", &T::mMinVertIndex);
  members.Add("mMaxVertIndex", &T::mMaxVertIndex);
  members.Add("mStartIndex", &T::mStartIndex);
  members.Add("mNumPrimitives", &T::mNumPrimitives);
  members.Add("mBoundingBox", &T::mBoundingBox);
  members.Add("mBoundingSphere", &T::mBoundingSphere);
  members.Add("mTxIndex", &T::mTxIndex);
  members.Add("mTriStrips", &T::mTriStrips);
  members.Add("mNumTotalIndices", &T::mNumTotalIndices);
  members.Add("mfBumpHeight", &T::mfBumpHeight);
  members.Add("mfDetailBumpHeight", &T::mfDetailBumpHeight);
  members.Add("mSpecularPower", &T::mSpecularPower);
  members.Add("mSpecularColor", &T::mSpecularColor);
  members.Add("mAmbientColor", &T::mAmbientColor);
  members.Add("mToonOutlineColor", &T::mToonOutlineColor);
  members.Add("mToonOutlineInvertColor", &T::mToonOutlineInvertColor);
  members.Add("mToonOutlineSize", &T::mToonOutlineSize);
  members.Add("mToonMaxZConstOutlineSize", &T::mToonMaxZConstOutlineSize);
  members.Add("mToonMinZConstOutlineSize", &T::mToonMinZConstOutlineSize);
  members.Add("mGlowIntensity", &T::mGlowIntensity);
  members.Add("mReceiveShadowIntensity", &T::mReceiveShadowIntensity);
  // Described as an enumeration held in an int, where mFlags above is a set of bits: the field has
  // one of the eleven values below at a time, and they are not meant to be combined.
  MetaMemberDescription& alpha = members.Add("mAlphaMode", &T::mAlphaMode, eMetaMemberFlag_EnumInt);
  static MetaEnumDescription sAlphaModes[11];
  MetaEnumList(alpha, sAlphaModes)
      .Add("eBlendModeNormal", T::eBlendModeNormal)
      .Add("eBlendModeAlpha", T::eBlendModeAlpha)
      .Add("eBlendModeAlphaAlphaTest", T::eBlendModeAlphaAlphaTest)
      .Add("eBlendModeAlphaTest", T::eBlendModeAlphaTest)
      .Add("eBlendModeInvAlphaTest", T::eBlendModeInvAlphaTest)
      .Add("eBlendModeAdd", T::eBlendModeAdd)
      .Add("eBlendModeMultiply", T::eBlendModeMultiply)
      .Add("eBlendModeInvMultiply", T::eBlendModeInvMultiply)
      .Add("eBlendModeAlphaAdd", T::eBlendModeAlphaAdd)
      .Add("eBlendModeAlphaSubtract", T::eBlendModeAlphaSubtract)
      .Add("eBlendModeAlphaInvAlphaTest", T::eBlendModeAlphaInvAlphaTest);
  members.Add("mfReflectivity", &T::mfReflectivity);
  members.Add("mToonShades", &T::mToonShades);
  MetaMemberDescription& uvGen = members.Add("mUVGenMode", &T::mUVGenMode, eMetaMemberFlag_EnumInt);
  static MetaEnumDescription sUVGenModes[2];
  // These two strings carry the TriangleSet:: qualifier, while the alpha mode names above are
  // bare. Code that compares value names has to use each string exactly as it is spelled here.
  MetaEnumList(uvGen, sUVGenModes)
      .Add("TriangleSet::eUVGENDefault", T::eUVGENDefault)
      .Add("TriangleSet::eUVGENPositionCameraSpace", T::eUVGENPositionCameraSpace);
  members.Add("mUVScreenSpaceScaling", &T::mUVScreenSpaceScaling);
  members.Add("mSpecularOnAlpha", &T::mSpecularOnAlpha);
  members.Add("mSubsurfaceScateringRadius", &T::mSubsurfaceScateringRadius);
  members.Add("mDiffuseColor", &T::mDiffuseColor);
}

// From this builder down the records register members only. None adds an operation handler, so
// SerializeMemberwise is not tied to them as it is to the texture and the triangle set.
void MetaBuilder<D3DMesh::PaletteEntry>::BuildTypeDescription(MetaClassDescription& d) {
  using T = D3DMesh::PaletteEntry;
  static MetaMemberDescription sMembers[4];
  MetaMemberList<T> members(d, sMembers);
  members.Add("mBoneName", &T::mBoneName);
  members.Add("mBoundingBox", &T::mBoundingBox);
  members.Add("mBoundingSphere", &T::mBoundingSphere);
  members.Add("mNumVerts", &T::mNumVerts);
}

// Shares the string "mNumVerts" with the palette entry, without a clash: T names another class in
// each builder, and each function has its own static sMembers.
void MetaBuilder<D3DMesh::SkinningEntry>::BuildTypeDescription(MetaClassDescription& d) {
  using T = D3DMesh::SkinningEntry;
  static MetaMemberDescription sMembers[4];
  MetaMemberList<T> members(d, sMembers);
  members.Add("mNumVerts", &T::mNumVerts);
  members.Add("mBoneCount", &T::mBoneCount);
  members.Add("mTextureIndex", &T::mTextureIndex);
  members.Add("mBoneIndex", &T::mBoneIndex);
}

void MetaBuilder<D3DMesh::BoneEntry>::BuildTypeDescription(MetaClassDescription& d) {
  using T = D3DMesh::BoneEntry;
  static MetaMemberDescription sMembers[2];
  MetaMemberList<T> members(d, sMembers);
  members.Add("mBoneName", &T::mBoneName);
  members.Add("mTextureIndex", &T::mTextureIndex);
}

// The two slots cover the transform and the camera-facing type; both are added with default member
// flags, so no value names are attached to mCameraFacingType.
void MetaBuilder<D3DMesh::LocalTransformEntry>::BuildTypeDescription(MetaClassDescription& d) {
  using T = D3DMesh::LocalTransformEntry;
  static MetaMemberDescription sMembers[2];
  MetaMemberList<T> members(d, sMembers);
  members.Add("mTransform", &T::mTransform);
  members.Add("mCameraFacingType", &T::mCameraFacingType);
}

void MetaBuilder<D3DMesh::VertexAnimation>::BuildTypeDescription(MetaClassDescription& d) {
  using T = D3DMesh::VertexAnimation;
  static MetaMemberDescription sMembers[4];
  MetaMemberList<T> members(d, sMembers);
  members.Add("mName", &T::mName);
  members.Add("mResourceGroupMembership", &T::mResourceGroupMembership);
  members.Add("mStartIndex", &T::mStartIndex);
  members.Add("mNumVertices", &T::mNumVertices);
}

void MetaBuilder<D3DMesh::AnimatedVertexEntry>::BuildTypeDescription(MetaClassDescription& d) {
  using T = D3DMesh::AnimatedVertexEntry;
  static MetaMemberDescription sMembers[5];
  MetaMemberList<T> members(d, sMembers);
  members.Add("mGroupName", &T::mGroupName);
  members.Add("mSubGroupName", &T::mSubGroupName);
  members.Add("mBufferIndices", &T::mBufferIndices);
  members.Add("mResourceGroupMembership", &T::mResourceGroupMembership);
  members.Add("mBufferOffset", &T::mBufferOffset);
}

// Has mName, mResourceGroupMembership and mNumVertices in common with the vertex animation record,
// but the member pointers are bound to this class, so the two lists can change independently.
void MetaBuilder<D3DMesh::AnimatedVertexSubGroupEntry>::BuildTypeDescription(MetaClassDescription& d) {
  using T = D3DMesh::AnimatedVertexSubGroupEntry;
  static MetaMemberDescription sMembers[5];
  MetaMemberList<T> members(d, sMembers);
  members.Add("mName", &T::mName);
  members.Add("mResourceGroupMembership", &T::mResourceGroupMembership);
  members.Add("mVertexIndices", &T::mVertexIndices);
  members.Add("mVertexOffset", &T::mVertexOffset);
  members.Add("mNumVertices", &T::mNumVertices);
}

void MetaBuilder<D3DMesh::AnimatedVertexGroupEntry>::BuildTypeDescription(MetaClassDescription& d) {
  using T = D3DMesh::AnimatedVertexGroupEntry;
  static MetaMemberDescription sMembers[3];
  MetaMemberList<T> members(d, sMembers);
  members.Add("mName", &T::mName);
  members.Add("mSubEntries", &T::mSubEntries);
  members.Add("mVertexOffset", &T::mVertexOffset);
}
