/*
 * Describes the scene, its agent records with the list that holds them, and the mesh resource to
 * the reflection system. Each builder fills static tables of operations and members once, and the
 * operation entries lead back into the classes' own handlers. The agent list is a special case: it
 * gets hand-written object operations and a checksum handler that walks the records and passes the
 * operation on to each. The parts inside a mesh have their own builders elsewhere; here only the
 * mesh's top-level members are tied together.
 */
#include "types/SceneTypeDescriptions.h"

#include <new>

#include "containers/ContainerDescriptions.h"
#include "handles/HandleDescriptions.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"
#include "meta/MetaOperation.h"
#include "meta/MetaSerialize.h"
#include "meta/PtrDescription.h"
#include "render/scene/D3DMesh.h"
#include "scene/Scene.h"

// Eight operations and six members, matching the two table sizes. The handlers are members of
// Scene, so the special treatment of a scene lies there and this function only connects it.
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

  static MetaMemberDescription sMembers[6];
  MetaMemberList<Scene> members(d, sMembers);
  // Time scale, active state and agent list are described but flagged as not serialized, so they
  // can be reached by name without being part of the stored members. mbHidden, the name and the
  // referenced scenes have no such flag.
  members.Add("mTimeScale", &Scene::mTimeScale, eMetaMemberFlag_NotSerialized);
  members.Add("mbActive", &Scene::mbActive, eMetaMemberFlag_NotSerialized);
  members.Add("mbHidden", &Scene::mbHidden);
  members.Add("mName", &Scene::mName);
  members.Add("mAgentList", &Scene::mAgentList, eMetaMemberFlag_NotSerialized);
  members.Add("mReferencedScenes", &Scene::mReferencedScenes);
}

namespace {
// Adapter with the handler signature: it hands the post-serialize step on to the record's members.
// The agent record uses it beside its own OnSerialize.
int32_t PostSerializeRecord(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream) {
  return Meta::PostSerializeMembers(pObj, d, m, pStream);
}

using AgentInfoList = LinkedList<Scene::AgentInfo, 0>;

void* NewAgentInfoList() { return new AgentInfoList; }
// Deletes the list object alone. Records still linked in it are not freed, so their owner has to
// deal with them separately.
void DeleteAgentInfoList(void* pObj) { delete static_cast<AgentInfoList*>(pObj); }
// Builds an empty list in memory supplied by the caller, which must be large enough and suitably
// aligned for the list; nothing is allocated here.
void ConstructAgentInfoList(void* pMemory) { new (pMemory) AgentInfoList; }
// The records belong to the scene whose list holds them, and the list frees
// none of them: a copy starts empty, as a copied scene does, rather than
// sharing records that two owners would then unlink and free.
void CopyAgentInfoList(void* pMemory, const void*) { new (pMemory) AgentInfoList; }
// Deliberately empty: destroying a list in place leaves the records to the scene that owns them.
void DestroyAgentInfoList(void*) {}

// Every record is visited, also after a failure; 1 and 2 both count.
int32_t AddAgentInfoListToCRC32(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pInfo) {
  // A missing list is a failure, but an empty one is not: the loop below then has no passes and ok
  // stays true.
  if (!pObj) return eMetaOpResult_Failed;
  bool ok = true;
  MetaClassDescription* type = GetTypeDescription<Scene::AgentInfo>();
  for (Scene::AgentInfo* r = static_cast<AgentInfoList*>(pObj)->GetHead(); r; r = AgentInfoList::Next(r)) {
    // The call stands on the right of &=, so it runs even when ok is already false; "ok && call"
    // would skip it. With results 1, 0 and 2, ok goes true, false, false and the list reports
    // failure, yet the third record has still been added. The same pInfo goes to each record, so
    // they all feed one checksum, in list order.
    ok &= Meta::PerformOperation(r, type, nullptr, eMetaOp_AddToCRC32, pInfo) != 0;
  }
  return ok ? eMetaOpResult_Succeeded : eMetaOpResult_Failed;
}
}  // namespace

// Reading and writing go to the record's own handler, while the later step uses the plain
// member-by-member adapter above.
void MetaBuilder<Scene::AgentInfo>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaOperationDescription sOps[2];
  MetaOperationList ops(d, sOps);
  ops.Add(eMetaOp_Serialize, &Scene::AgentInfo::OnSerialize);
  ops.Add(eMetaOp_PostSerialize, &PostSerializeRecord);
  static MetaMemberDescription sMembers[3];
  MetaMemberList<Scene::AgentInfo> members(d, sMembers);
  members.Add("mpAgent", &Scene::AgentInfo::mpAgent);
  members.Add("mAgentName", &Scene::AgentInfo::mAgentName);
  members.Add("mAgentSceneProps", &Scene::AgentInfo::mAgentSceneProps);
}

// The entries are positional: new, delete, construct, copy, destroy, then an unused last slot.
// Several of the functions have the same signature, so swapping two of them would still compile.
const MetaObjectOperations MetaBuilder<LinkedList<Scene::AgentInfo, 0>>::kOperations = {
    &NewAgentInfoList, &DeleteAgentInfoList, &ConstructAgentInfoList, &CopyAgentInfoList, &DestroyAgentInfoList,
    nullptr};

void MetaBuilder<LinkedList<Scene::AgentInfo, 0>>::BuildTypeDescription(MetaClassDescription& d) {
  // Marks the list type itself as not serialized, in addition to the flag on Scene's mAgentList
  // member. The checksum is the only operation registered.
  d.AddFlags(eMetaClassFlag_NotSerialized);
  static MetaOperationDescription sOps[1];
  MetaOperationList(d, sOps).Add(eMetaOp_AddToCRC32, &AddAgentInfoListToCRC32);
}

void MetaBuilder<D3DMesh>::BuildTypeDescription(MetaClassDescription& d) {
  d.mpExt = "d3dmesh";
  // Goes together with the GetVideoMemorySize handler registered below, which answers for the
  // mesh's share of video memory.
  d.AddFlags(eMetaClassFlag_VideoMemory);
  static MetaOperationDescription sOps[5];
  MetaOperationList ops(d, sOps);
  ops.Add(eMetaOp_AddToCache, &D3DMesh::OnAddToCache);
  ops.Add(eMetaOp_Serialize, &D3DMesh::OnSerialize);
  ops.Add(eMetaOp_PostSerialize, &D3DMesh::OnPostSerialize);
  ops.Add(eMetaOp_TouchHandles, &D3DMesh::OnTouchHandles);
  ops.Add(eMetaOp_GetVideoMemorySize, &D3DMesh::OnGetVideoMemorySize);

  static MetaMemberDescription sMembers[22];
  MetaMemberList<D3DMesh> members(d, sMembers);
  members.Add("mName", &D3DMesh::mName);
  members.Add("mVersion", &D3DMesh::mVersion);
  // The reference is kept so that the 19 stream and state names below are attached to this very
  // member. mFlags counts as one of the 22 members.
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
  members.Add("mBoundingBox", &D3DMesh::mBoundingBox);
  members.Add("mBoundingSphere", &D3DMesh::mBoundingSphere);
  members.Add("mTriangleSets", &D3DMesh::mTriangleSets);
  members.Add("mVertexAnimations", &D3DMesh::mVertexAnimations);
  members.Add("mBonePalettes", &D3DMesh::mBonePalettes);
  members.Add("mSkinningData", &D3DMesh::mSkinningData);
  members.Add("mBoneData", &D3DMesh::mBoneData);
  members.Add("mLocalTransformPalettes", &D3DMesh::mLocalTransformPalettes);
  members.Add("mTriangleStripState", &D3DMesh::mTriangleStripState);
  members.Add("mAnimatedVertexCount", &D3DMesh::mAnimatedVertexCount);
  members.Add("mTextures", &D3DMesh::mTextures);
  members.Add("mDiffuseScale", &D3DMesh::mDiffuseScale);
  members.Add("mLightMapScale", &D3DMesh::mLightMapScale);
  members.Add("mShadowMapScale", &D3DMesh::mShadowMapScale);
  members.Add("mDetailScale", &D3DMesh::mDetailScale);
  members.Add("mScaledUVScale", &D3DMesh::mScaledUVScale);
  members.Add("mToolAnimatedVertexEntries", &D3DMesh::mToolAnimatedVertexEntries);
  members.Add("mToolAnimatedVertexGroupEntries", &D3DMesh::mToolAnimatedVertexGroupEntries);
  // The only mesh member given eMetaMemberFlag_Mark20; the two tool vertex tables before it take
  // the default flags.
  members.Add("mToolProps", &D3DMesh::mToolProps, eMetaMemberFlag_Mark20);
}

// Names the description getters for Scene and for its handle as template instances of this file,
// which includes both the full Scene class and the handle descriptions they draw on.
ENGINE_TEMPLATE_INSTANCE(MetaClassDescription* GetTypeDescription<Scene>())
ENGINE_TEMPLATE_INSTANCE(MetaClassDescription* GetTypeDescription<Handle<Scene>>())
