// The type descriptions of the render-object interface, the mesh render
// object and its mesh instance. None is a resource and none is ever loaded:
// the descriptions tag the object on its agent's node, let the generic
// operations walk its members and name the element types of its arrays.
#include "containers/ContainerDescriptions.h"
#include "meta/CoreTypeDescriptions.h"
#include "handles/HandleDescriptions.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"
#include "meta/PtrDescription.h"
#include "render/scene/RenderObject_Mesh.h"
#include "scene/Scene.h"

namespace {

// The operation that gathers the handle records an object uses; its
// argument is the caller's Set<HandleObjectInfo*>.
constexpr int32_t kMetaOpCollectResources = 62;

// Protected members of the interface, reachable from a derived scope.
struct InterfaceMembers : RenderObjectInterface {
  static constexpr auto kScene = &InterfaceMembers::mpScene;
  static constexpr auto kName = &InterfaceMembers::mName;
  static constexpr auto kLayer = &InterfaceMembers::mRenderLayer;
  static constexpr auto kDirty = &InterfaceMembers::mDirtyFlags;
  static constexpr auto kFlags = &InterfaceMembers::mRenderFlags;
};

void DeleteInterface(void* pObj) { delete static_cast<RenderObjectInterface*>(pObj); }
void DestroyInterface(void* pObj) {
  if (pObj) static_cast<RenderObjectInterface*>(pObj)->~RenderObjectInterface();
}
void DeleteMesh(void* pObj) { delete static_cast<RenderObject_Mesh*>(pObj); }
void DestroyMesh(void* pObj) {
  if (pObj) static_cast<RenderObject_Mesh*>(pObj)->~RenderObject_Mesh();
}
void ConstructNothing(void*) {}
void CopyNothing(void*, const void*) {}

// The object behind a mesh pointer and its description, through the
// interface's own answers.
void CastMeshToConcrete(void** ppObj, MetaClassDescription** ppDescription) {
  if (!ppObj || !*ppObj) return;
  auto* mesh = static_cast<RenderObject_Mesh*>(*ppObj);
  RenderObjectInterface* base = mesh;
  *ppObj = base->GetObject();
  if (ppDescription) *ppDescription = base->GetMetaClassDescription();
}

// Priorities are not used by this engine's cache: the walk only reaches
// every handle the object holds.
int32_t TouchMeshHandles(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pFloat) {
  auto* mesh = static_cast<RenderObject_Mesh*>(pObj);
  if (!mesh || !pFloat) return eMetaOpResult_Succeeded;
  const float priority = *static_cast<const float*>(pFloat);
  auto touch = [priority](const HandleBase& handle) {
    if (HandleObjectInfo* info = handle.GetHandleObjectInfo()) info->SetPriority(priority);
  };
  auto instance = [&](const RenderObject_Mesh::MeshInstance& m) {
    touch(m.mhD3DMesh);
    for (const RenderObject_Mesh::TriangleSetInstance& set : m.mTriangleSets)
      for (const Handle<R7EffectBinary>& effect : set.mEffects) touch(effect);
  };
  instance(mesh->mBaseMeshInstance);
  for (const RenderObject_Mesh::MeshInstance& m : mesh->mMeshInstanceList) instance(m);
  return eMetaOpResult_Succeeded;
}

int32_t CollectMeshResources(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pSet) {
  auto* mesh = static_cast<RenderObject_Mesh*>(pObj);
  if (mesh && pSet) mesh->CollectResources(*static_cast<Set<HandleObjectInfo*>*>(pSet));
  return eMetaOpResult_Succeeded;
}

}  // namespace

const MetaObjectOperations MetaBuilder<RenderObjectInterface>::kOperations = {
    nullptr, &DeleteInterface, &ConstructNothing, &CopyNothing, &DestroyInterface, nullptr};

void MetaBuilder<RenderObjectInterface>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[5];
  MetaMemberList<RenderObjectInterface> members(d, sMembers);
  members.Add("mpScene", InterfaceMembers::kScene);
  members.Add("mName", InterfaceMembers::kName);
  members.Add("mRenderLayer", InterfaceMembers::kLayer);
  members.Add("mRenderDirty", InterfaceMembers::kDirty);
  members.Add("mRenderCategory", InterfaceMembers::kFlags);
}

void MetaBuilder<RenderObject_Mesh::MeshInstance>::BuildTypeDescription(MetaClassDescription& d) {
  using M = RenderObject_Mesh::MeshInstance;
  static MetaMemberDescription sMembers[8];
  MetaMemberList<M> members(d, sMembers);
  members.Add("mhD3DMesh", &M::mhD3DMesh);
  members.Add("mhSceneProperties", &M::mhSceneProperties);
  members.Add("mBoundingSphere", &M::mBoundingSphere);
  members.Add("mBoundingBox", &M::mBoundingBox);
  members.Add("mTriangleSets", &M::mTriangleSets);
  members.Add("mVertexAnimationInstances", &M::mVertexAnimationInstances);
  members.Add("mbDeformable", &M::mbDeformable);
  members.Add("mbVisible", &M::mbVisible);
}

const MetaObjectOperations MetaBuilder<RenderObject_Mesh>::kOperations = {
    nullptr, &DeleteMesh, &ConstructNothing, &CopyNothing, &DestroyMesh, &CastMeshToConcrete};

void MetaBuilder<RenderObject_Mesh>::BuildTypeDescription(MetaClassDescription& d) {
  using R = RenderObject_Mesh;
  static MetaOperationDescription sOperations[2];
  MetaOperationList ops(d, sOperations);
  ops.Add(eMetaOp_TouchHandles, &TouchMeshHandles);
  ops.Add(kMetaOpCollectResources, &CollectMeshResources);
  // The light-group instances are listed twice, the second record after the
  // colours, as stored descriptions of the type expect. A member-wise walk
  // therefore meets that array twice; nothing serialises the type member by
  // member (it has no stream operation and is never stored), so the second
  // record changes no data.
  static MetaMemberDescription sMembers[42];
  MetaMemberList<R> members(d, sMembers);
  members.AddBase<RenderObjectInterface>("Baseclass_RenderObjectInterface");
  members.Add("mBaseMeshInstance", &R::mBaseMeshInstance);
  members.Add("mMeshInstanceList", &R::mMeshInstanceList);
  members.Add("mTextureInstances", &R::mTextureInstances);
  members.Add("mLightGroupInstances", &R::mLightGroupInstances);
  members.Add("mbDraw", &R::mbDraw);
  members.Add("mbCameraFacing", &R::mbCameraFacing);
  members.Add("mCamFacingType", &R::mCamFacingType);
  members.Add("mbZTest", &R::mbZTest);
  members.Add("mbZWrite", &R::mbZWrite);
  members.Add("mbZWriteAlpha", &R::mbZWriteAlpha);
  members.Add("mbZ3DAlpha", &R::mbZ3DAlpha);
  members.Add("mZFunc", &R::mZFunc);
  members.Add("mbColorWrite", &R::mbColorWrite);
  members.Add("mbCulling", &R::mbCulling);
  members.Add("mbShowNormals", &R::mbShowNormals);
  members.Add("mbShowTangents", &R::mbShowTangents);
  members.Add("mbShowBitangents", &R::mbShowBitangents);
  members.Add("mbShowBounds", &R::mbShowBounds);
  members.Add("mObjectScale", &R::mObjectScale);
  members.Add("mAxisScale", &R::mAxisScale);
  members.Add("mSharedSkeletonAgentName", &R::mSharedSkeletonAgentName);
  members.Add("mbPreparedToDraw", &R::mbPreparedToDraw);
  members.Add("mbCastShadows", &R::mbCastShadows);
  members.Add("mbReceiveShadowsNew", &R::mbReceiveShadowsNew);
  members.Add("mbRecieveShadowsDecal", &R::mbRecieveShadowsDecal);
  members.Add("mbRecieveShadowsDoublesided", &R::mbRecieveShadowsDoublesided);
  members.Add("mRecShadowsIntensity", &R::mRecShadowsIntensity);
  members.Add("mbConstantAlpha", &R::mbConstantAlpha);
  members.Add("mAlphaStreamValue", &R::mAlphaStreamValue);
  members.Add("mAlphaMultiply", &R::mAlphaMultiply);
  members.Add("mbForceAsAlpha", &R::mbForceAsAlpha);
  members.Add("mbHasGlow", &R::mbHasGlow);
  members.Add("mbHasAlpha", &R::mbHasAlpha);
  members.Add("mbFXColorActive", &R::mbFXColorActive);
  members.Add("mConstantEmission", &R::mConstantEmission);
  members.Add("mDiffuseColor", &R::mDiffuseColor);
  members.Add("mSpecularColor", &R::mSpecularColor);
  members.Add("mLightGroupInstances", &R::mLightGroupInstances);
  members.Add("mLightGroups", &R::mLightGroups);
  members.Add("mDebugRender", &R::mDebugRender);
  members.Add("mbDebugRenderBoneBounds", &R::mbDebugRenderBoneBounds);
}

MetaClassDescription* ContainerTypeDescription<RenderObject_Mesh*>::Get() { return GetTypeDescription<RenderObject_Mesh*>(); }
