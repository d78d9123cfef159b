// RenderObject_Mesh: construction, destruction, the records' value
// operations, the small queries and the type descriptions.
#include "render/scene/RenderObject_Mesh.h"

#include <algorithm>
#include <cmath>

#include "animation/skeleton/SkeletonInstance.h"
#include "core/MemoryPool.h"
#include "handles/HandleObjectInfo.h"
#include "render/device/R7EffectBinary.h"
#include "render/device/R7EffectParameterBuffer.h"
#include "render/device/R7Texture.h"
#include "render/device/R7VertexArray.h"
#include "render/device/R7VertexBuffer.h"
#include "render/scene/D3DMesh.h"
#include "render/scene/MoviePlayer.h"
#include "scene/LightGroup.h"
#include "scene/LightProbeData.h"
#include "scene/Scene.h"

// --- Records -------------------------------------------------------------------------------------

RenderObject_Mesh::TriangleSetInstance::TriangleSetInstance() = default;
// The members take their defaults first, so the release inside the assignment meets empty handles
// and not uninitialised ones.
RenderObject_Mesh::TriangleSetInstance::TriangleSetInstance(const TriangleSetInstance& other) { *this = other; }
RenderObject_Mesh::TriangleSetInstance::~TriangleSetInstance() { ReleaseSharedBlocks(); }

void RenderObject_Mesh::TriangleSetInstance::ReleaseSharedBlocks() {
  // Without a cache (after its shutdown) no reference can be live.
  if (SharedParameterBlockCache* cache = SharedParameterBlockCache::Get()) {
    cache->ReleaseMaterial(mMaterialBlock);
    cache->ReleaseTexture(mTextureBlock);
    cache->ReleaseOutline(mOutlineBlock);
  }
  // Emptying the handles keeps a later call, such as the destructor's after an assignment, from
  // giving the same reference back twice.
  mMaterialBlock = SharedParameterBlockCache::Handle();
  mTextureBlock = SharedParameterBlockCache::Handle();
  mOutlineBlock = SharedParameterBlockCache::Handle();
}

RenderObject_Mesh::TriangleSetInstance& RenderObject_Mesh::TriangleSetInstance::operator=(
    const TriangleSetInstance& other) {
  // Without this test, assigning a record to itself would release its own blocks and reset its own
  // frame table.
  if (this == &other) return *this;
  for (int32_t i = 0; i < kEffectSlotCount; ++i) mEffects[i] = other.mEffects[i];
  mFeatures = other.mFeatures;
  mEffectChoice = other.mEffectChoice;
  mAlphaFlags = other.mAlphaFlags;
  mAllowedVariance = other.mAllowedVariance;
  std::copy(other.mSpecularFactors, other.mSpecularFactors + 3, mSpecularFactors);
  // The shared blocks are counted per holder: the copy lets its own go and
  // takes references of its own when it is next drawn (its frame table
  // starts empty, which refills both blocks).
  ReleaseSharedBlocks();
  mFrameTable.Reset();
  // A copy owns its own table storage, with the source's entries and
  // bindings: two records must never free one block.
  mParameters.CopyOwned(other.mParameters);
  mParameterMask = other.mParameterMask;
  mTextureSlots = other.mTextureSlots;
  mRenderState = other.mRenderState;
  mLightGroupInstanceIndex = other.mLightGroupInstanceIndex;
  mDirty = other.mDirty;
  return *this;
}

bool RenderObject_Mesh::TextureInstance::HasMovieFrame() const {
  return mMoviePlayer.mpPlayer && mMoviePlayer.mpPlayer->HasMovieFrame();
}

RenderObject_Mesh::MeshInstance::MeshInstance() = default;

// An instance that goes without Release (an array moving or dropping its
// elements) must neither leave its callback on the mesh nor its resources.
RenderObject_Mesh::MeshInstance::~MeshInstance() { DropDeviceData(); }

RenderObject_Mesh::MeshInstance::MeshInstance(const MeshInstance& other) { *this = other; }

void RenderObject_Mesh::MeshInstance::ForgetMeshCallback() {
  if (!mpNotifyingMesh) return;
  // The callback is registered under this instance's address; left on the mesh, it would later be
  // called on an instance that is gone.
  mpNotifyingMesh->mOnDestroyed.RemoveCallbacksForTarget(this);
  mpNotifyingMesh = nullptr;
}

// Each pointer is cleared once its resource is destroyed, so this can run again, as it does when
// an instance is assigned to and later destroyed. The dirty flag records that the vertex arrays
// have to be built anew.
void RenderObject_Mesh::MeshInstance::DropDeviceData() {
  ForgetMeshCallback();
  for (R7VertexArray*& array : mVertexArrays) {
    R7RenderResource::Destroy(array);
    array = nullptr;
  }
  R7RenderResource::Destroy(mpAnimatedPositions);
  R7RenderResource::Destroy(mpAnimatedNormals);
  R7RenderResource::Destroy(mpVertexLightingStream);
  mpAnimatedPositions = nullptr;
  mpAnimatedNormals = nullptr;
  mpVertexLightingStream = nullptr;
  DropDefaultStreams();
  mbVertexArraysDirty = true;
}

void RenderObject_Mesh::MeshInstance::DropDefaultStreams() {
  R7RenderResource::Destroy(mpDefaultColorStream);
  R7RenderResource::Destroy(mpDefaultFloatStream);
  mpDefaultColorStream = nullptr;
  mpDefaultFloatStream = nullptr;
}

RenderObject_Mesh::MeshInstance& RenderObject_Mesh::MeshInstance::operator=(const MeshInstance& other) {
  if (this == &other) return *this;
  // Comes before the copying, so this instance's own resources are not lost. It also leaves
  // mbVertexArraysDirty set, and that flag is deliberately not taken from the source below: the
  // copy has no vertex arrays yet, even when the source's are up to date.
  DropDeviceData();
  mpOwner = other.mpOwner;
  mBoundingSphere = other.mBoundingSphere;
  mBoundingBox = other.mBoundingBox;
  mhD3DMesh = other.mhD3DMesh;
  mhSceneProperties = other.mhSceneProperties;
  mhMeshProperties = other.mhMeshProperties;
  for (int32_t i = 0; i < kTextureSlotCount; ++i) mTextureIndices[i] = other.mTextureIndices[i];
  mTriangleSets = other.mTriangleSets;
  mVertexAnimationInstances = other.mVertexAnimationInstances;
  mpAnimatedPositionSamples = other.mpAnimatedPositionSamples;
  mpAnimatedNormalSamples = other.mpAnimatedNormalSamples;
  mBonePaletteInstances = other.mBonePaletteInstances;
  mBoneIndices = other.mBoneIndices;
  mhSkeleton = other.mhSkeleton;
  // Vertex arrays, animated and vertex-lighting streams and the mesh's
  // callback belong to one instance (dropped above); a copy makes its own.
  mbPositionsAnimated = other.mbPositionsAnimated;
  mbNormalsAnimated = other.mbNormalsAnimated;
  mbDeformable = other.mbDeformable;
  mbSetUp = other.mbSetUp;
  mbVisible = other.mbVisible;
  return *this;
}

D3DMesh* RenderObject_Mesh::MeshInstance::GetMesh() const { return mhD3DMesh.Get(); }

// --- Object --------------------------------------------------------------------------------------

void* RenderObject_Mesh::operator new(size_t size) noexcept {
  return PooledBlock::Alloc(&gPoolRenderObject_Mesh, size, "RenderObject_Mesh");
}

// The destructor is virtual, so the size given here is that of the object's real type, and it has
// to agree with the size the block was allocated with.
void RenderObject_Mesh::operator delete(void* block, size_t size) {
  PooledBlock::Free(&gPoolRenderObject_Mesh, block, size);
}

// The base constructor puts the object in the scene's list, at the end for placement 0, before the
// members of this class are built.
RenderObject_Mesh::RenderObject_Mesh(Scene* scene)
    : RenderObjectInterface(scene, kRenderFlag_Mesh | kRenderFlag_SceneViews, 0) {
  SetDirty(kAllDirty);
}

// The base destructor runs after this body and is what takes the object out of the scene's list,
// so mpScene is still usable throughout and is left for the base to clear.
RenderObject_Mesh::~RenderObject_Mesh() {
  if (mpObjectBuffer) {
    R7RenderResource::Destroy(mpObjectBuffer);
    mpObjectBuffer = nullptr;
  }
  mObjectParameters.Reset();
  delete mpLightProbeSample;
  mpLightProbeSample = nullptr;
  ClearTextureInstances();
  ClearLightGroupInstances();
  mBaseMeshInstance.Release();
  for (MeshInstance& instance : mMeshInstanceList) instance.Release();
  mMeshInstanceList.ClearElements();
  // The property set can outlive this object, so callbacks registered under its address are
  // removed while mpAgent still leads to the set.
  if (mpAgent) {
    if (PropertySet* props = mpAgent->GetAgentProperties()) props->RemoveAllCallbacks(this);
  }
  // The scene measures its auto-focus meshes through their pointers.
  if (mpScene) mpScene->SetAutoFocusMesh(this, false);
  mpShadowCastLightGroup = nullptr;
  mpShadowReceiveLightGroup = nullptr;
  mpMotionBlurCamera = nullptr;
  mpLightEnvNode = nullptr;
  mpAgent = nullptr;
}

MetaClassDescription* RenderObject_Mesh::GetMetaClassDescription() const {
  return GetTypeDescription<RenderObject_Mesh>();
}

// --- Queries -------------------------------------------------------------------------------------

RenderObject_Mesh::TextureInstance* RenderObject_Mesh::FindTextureInstance(const Symbol& name) {
  PrepareToDraw();
  // Only slot 0 is searched, so a texture used solely in another slot gives null, and the first
  // match wins. The result points into the array and does not survive a change to that array's
  // storage.
  for (TextureInstance& t : mTextureInstances[0])
    if (t.mTextureName == name) return &t;
  return nullptr;
}

RenderObject_Mesh::TextureInstance* RenderObject_Mesh::FindTextureInstance(const Handle<R7Texture>& texture) {
  PrepareToDraw();
  for (TextureInstance& t : mTextureInstances[0])
    if (t.mhTexture == texture) return &t;
  return nullptr;
}

int32_t RenderObject_Mesh::GetTextureInstanceCount(int32_t slot) {
  PrepareToDraw();
  // A slot outside the range counts as empty, so a caller can loop up to this count without
  // checking the slot first.
  return slot >= 0 && slot < kTextureSlotCount ? mTextureInstances[slot].GetSize() : 0;
}

RenderObject_Mesh::TextureInstance* RenderObject_Mesh::GetTextureInstance(int32_t slot, int32_t index) {
  PrepareToDraw();
  // The bounds are tested after PrepareToDraw, so they apply to the arrays as that call leaves
  // them.
  if (slot < 0 || slot >= kTextureSlotCount || index < 0 || index >= mTextureInstances[slot].GetSize())
    return nullptr;
  return &mTextureInstances[slot][index];
}

// Three cases in order. A resolved light group decides alone, and mbCastShadows is not consulted.
// A group that is named but not resolved casts for no light. Only with no group named does the
// flag answer, and then it is the same for every light.
bool RenderObject_Mesh::IsShadowCasterFor(LightInstance* light) {
  PrepareToDraw();
  if (LightGroup* group = mpShadowCastLightGroup.Get()) return group->ContainsLight(light);
  if (mShadowCastGroup != Symbol()) return false;
  return mbCastShadows;
}

// Follows the same order as the caster test, with the receive group and mbReceiveShadowsNew.
bool RenderObject_Mesh::IsShadowReceiverFor(LightInstance* light) {
  PrepareToDraw();
  if (LightGroup* group = mpShadowReceiveLightGroup.Get()) return group->ContainsLight(light);
  if (mShadowReceiveGroup != Symbol()) return false;
  return mbReceiveShadowsNew;
}

// Unlike the shadow queries this does not call PrepareToDraw, so it answers from the group
// instances as they stand. One matching group is enough, and an instance without a group is passed
// over.
bool RenderObject_Mesh::IsLitBy(LightInstance* light) {
  for (LightGroupInstance& instance : mLightGroupInstances) {
    LightGroup* group = instance.GetGroup();
    if (group && group->ContainsLight(light)) return true;
  }
  return false;
}

SkeletonInstance* RenderObject_Mesh::GetSkeletonInstance() const {
  if (mSharedSkeletonAgentName != Symbol() && mpScene) {
    const Scene::AgentInfo* shared = mpScene->FindAgent(mSharedSkeletonAgentName);
    // The object's own agent is used only when the shared agent cannot be found. If that agent
    // exists, its answer is final, even when it has no skeleton.
    if (shared && shared->mpAgent) return SkeletonInstance::FindOn(shared->mpAgent.get());
  }
  return SkeletonInstance::FindOn(mpAgent.get());
}

void RenderObject_Mesh::GetWorldBoxCorners(Vector3& centre, Vector3 corners[8]) {
  PrepareToDraw();
  // The shadow passes ask before the object records its frame: the box
  // must already follow this frame's pose (once a frame; the frame's own
  // update then finds it done).
  if (SkeletonInstance* skeleton = GetSkeletonInstance()) UpdateSkinnedBounds(skeleton, false);
  // An agent with a node supplies its current world transform; otherwise the transform stored in
  // the object is used.
  const Transform& t = mpAgent && mpAgent->GetNode() ? mpAgent->GetWorldTransform() : mWorldTransform;
  const Matrix4 m = MatrixScaleRotationTranslation(mRenderScale, t.mRot, t.mTrans);
  const Vector3& a = mAnimatedBoundingBox.mMin;
  const Vector3& b = mAnimatedBoundingBox.mMax;
  // Corners 0 to 3 lie on the minimum x face and 4 to 7 on the maximum x face, both in the same y
  // and z order, so corners i and i + 4 share an edge along x. Code that joins corners by index
  // depends on this order.
  const Vector3 local[8] = {{a.x, a.y, a.z}, {a.x, a.y, b.z}, {a.x, b.y, b.z}, {a.x, b.y, a.z},
                            {b.x, a.y, a.z}, {b.x, a.y, b.z}, {b.x, b.y, b.z}, {b.x, b.y, a.z}};
  Vector3 sum;
  for (int32_t i = 0; i < 8; ++i) {
    corners[i] = TransformPoint(m, local[i]);
    sum = sum + corners[i];
  }
  // The mean of the eight corners is the centre of the transformed box. A box from (0, 0, 0) to
  // (2, 4, 6) with no scale, turn or offset sums to (8, 16, 24), giving (1, 2, 3).
  centre = sum * 0.125f;
}

// The radius grows with the render scale: the mesh is drawn at that scale
// (its culling uses the same scaled radius), so the shadow receiver grid
// and the auto-focus range, which read this sphere, must see the extent it
// is drawn at; an unscaled radius would leave the outer parts of a mesh
// scaled up without shadow cells.
Sphere RenderObject_Mesh::GetWorldBoundingSphere() const {
  // This const query does not call PrepareToDraw, so the centre follows mWorldMatrix as it was
  // last computed. A local radius of 2 with a largest scale of 3 gives 6.
  return Sphere(TransformPoint(mWorldMatrix, mLocalBoundingSphere.mCenter),
                mLocalBoundingSphere.mRadius * mMaxRenderScale);
}

// Weights each mean by its vertex count, so a small mesh does not pull as hard as a large one:
// means 1.0 and 0.0 with counts 100 and 300 give 100 / 400 = 0.25, not 0.5. A total of zero gives
// 0 and avoids the division.
float RenderObject_Mesh::CombineAverageAlpha(const float* means, const int32_t* counts, int32_t n) {
  double weighted = 0.0;
  int64_t total = 0;
  for (int32_t i = 0; i < n; ++i) {
    weighted += static_cast<double>(means[i]) * counts[i];
    total += counts[i];
  }
  return total > 0 ? static_cast<float>(weighted / static_cast<double>(total)) : 0.0f;
}

// A replaceable function pointer, through which GetAverageVertexAlpha gets each mesh's mean. The
// lambda captures nothing, which is what allows it to convert to a plain pointer.
float (*RenderObject_Mesh::sMeshAverageAlpha)(const D3DMesh& mesh) = [](const D3DMesh& mesh) {
  return mesh.GetAverageVertexAlpha();
};

float RenderObject_Mesh::GetAverageVertexAlpha() {
  DCArray<float> means;
  DCArray<int32_t> counts;
  auto add = [&](const MeshInstance& instance) {
    const D3DMesh* mesh = instance.GetMesh();
    // An instance without a mesh adds to neither array, which keeps means and counts in step. If
    // no instance has one, both stay empty and the result is 0.
    if (!mesh) return;
    means.Add(sMeshAverageAlpha(*mesh));
    counts.Add(mesh->GetVertexCount());
  };
  add(mBaseMeshInstance);
  for (const MeshInstance& instance : mMeshInstanceList) add(instance);
  return CombineAverageAlpha(means.begin(), counts.begin(), means.GetSize());
}

// Gathers the meshes and the textures of every slot, not just slot 0. The set keeps one entry for
// a resource that several instances share, and handles without an info object are left out.
void RenderObject_Mesh::CollectResources(Set<HandleObjectInfo*>& infos) {
  PrepareToDraw();
  auto add = [&](const HandleBase& handle) {
    if (HandleObjectInfo* info = handle.GetHandleObjectInfo()) infos.insert(info);
  };
  add(mBaseMeshInstance.mhD3DMesh);
  for (const MeshInstance& instance : mMeshInstanceList) add(instance.mhD3DMesh);
  for (const DCArray<TextureInstance>& slot : mTextureInstances)
    for (const TextureInstance& t : slot) add(t.mhTexture);
}

// The empty body means that calls to this hook neither count references nor delete the object, so
// a holder counted through it does not keep the mesh alive.
void PtrRefCountHook(RenderObject_Mesh*, int) {}

int32_t TextureSlotToSamplerId(int32_t slot) {
  // Indexed by texture slot, with -1 for a slot that has no sampler: slot 6 gives
  // Sampler_sSpecularMap and slot 7 gives -1. If kTextureSlotCount grows, add entries here as
  // well, because those left out would become 0 and not -1.
  static constexpr int32_t kSamplers[RenderObject_Mesh::kTextureSlotCount] = {
      Sampler_sDiffuseMap,  Sampler_sLightMap,       Sampler_sNormalMap,         Sampler_sReflectionMap,
      Sampler_sDetailMap,   Sampler_sDetailNormalMap, Sampler_sSpecularMap,      -1,
      Sampler_sCartoonLightingMap, -1,               Sampler_sStaticShadowMap,   Sampler_sEmissiveTextureMap,
      -1,                   Sampler_sAmbientOcclusionMap};
  return slot >= 0 && slot < RenderObject_Mesh::kTextureSlotCount ? kSamplers[slot] : -1;
}
