#include "types/SceneTypeDescriptions.h"

#include "containers/ContainerDescriptions.h"
#include "handles/HandleDescriptions.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"
#include "render/scene/D3DMesh.h"
#include "scene/Scene.h"

void MetaBuilder<Scene>::BuildTypeDescription(MetaClassDescription& d) {
  d.mpExt = "scene";
  static MetaOperationDescription sOps[8];
  MetaOperationList ops(d, sOps);
  ops.Add(eMetaOp_Serialize, &Scene::OnSerialize);
  ops.Add(eMetaOp_PostSerialize, &Scene::OnPostSerialize);
  ops.Add(eMetaOp_GetLength, &Scene::OnGetLength);
  ops.Add(eMetaOp_SetObjectName, &Scene::OnSetObjectName);
  ops.Add(eMetaOp_GetObjectName, &Scene::OnGetObjectName);
  ops.Add(eMetaOp_AddToCache, &Scene::OnAddToCache);
  ops.Add(eMetaOp_SetupChoreResource, &Scene::OnSetupChoreResource);
  ops.Add(eMetaOp_TouchHandles, &Scene::OnTouchHandles);

  static MetaMemberDescription sMembers[5];
  MetaMemberList<Scene> members(d, sMembers);
  members.Add("mTimeScale", &Scene::mTimeScale, eMetaMemberFlag_NotSerialized);
  members.Add("mbActive", &Scene::mbActive, eMetaMemberFlag_NotSerialized);
  members.Add("mbHidden", &Scene::mbHidden);
  members.Add("mName", &Scene::mName);
  members.Add("mReferencedScenes", &Scene::mReferencedScenes);
}

void MetaBuilder<D3DMesh>::BuildTypeDescription(MetaClassDescription& d) {
  d.mpExt = "d3dmesh";
  d.AddFlags(eMetaClassFlag_VideoMemory);
  static MetaMemberDescription sMembers[3];
  MetaMemberList<D3DMesh> members(d, sMembers);
  members.Add("mName", &D3DMesh::mName);
  members.Add("mVersion", &D3DMesh::mVersion);
  MetaMemberDescription& flags = members.Add("mFlags", &D3DMesh::mFlags, eMetaMemberFlag_FlagBits);
  static MetaFlagDescription sFlagNames[19];
  MetaFlagList(flags, sFlagNames)
      .Add("eHasIndexBuffer", D3DMesh::eHasIndexBuffer)
      .Add("eHasPosStream", D3DMesh::eHasPosStream)
      .Add("eHasNormStream", D3DMesh::eHasNormStream)
      .Add("eHasSmoothNormStream", D3DMesh::eHasSmoothNormStream)
      .Add("eHasBlendWeightStream", D3DMesh::eHasBlendWeightStream)
      .Add("eHasBlendIdxStream", D3DMesh::eHasBlendIdxStream)
      .Add("eHasUV1Stream", D3DMesh::eHasUV1Stream)
      .Add("eHasUV2Stream", D3DMesh::eHasUV2Stream)
      .Add("eHasUV3Stream", D3DMesh::eHasUV3Stream)
      .Add("eHasUV4Stream", D3DMesh::eHasUV4Stream)
      .Add("eHasTangentStream", D3DMesh::eHasTangentStream)
      .Add("eHasColorStream", D3DMesh::eHasColorStream)
      .Add("eHasVertexAnimation", D3DMesh::eHasVertexAnimation)
      .Add("eTriangleSetsFixedUp", D3DMesh::eTriangleSetsFixedUp)
      .Add("eHasZeroVertexAlpha", D3DMesh::eHasZeroVertexAlpha)
      .Add("eIsManualSort", D3DMesh::eIsManualSort)
      .Add("eHasInterleavedStream", D3DMesh::eHasInterleavedStream)
      .Add("eHasSoftwareSkinningStream", D3DMesh::eHasSoftwareSkinningStream)
      .Add("eDeformable", D3DMesh::eDeformable);
}
