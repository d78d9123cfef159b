// Shadows: the per-frame set-up of shadow maps, their cameras and jobs.
#include <immintrin.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <new>

#include "core/LinearHeap.h"
#include "core/ScratchStack.h"
#include "core/TempBuffer.h"
#include "render/device/R7EffectTypes.h"
#include "render/device/RenderDevice.h"
#include "render/scene/RenderContext.h"
#include "render/scene/RenderObject_Mesh.h"
#include "render/scene/RenderPass.h"
#include "render/scene/RenderScene.h"
#include "render/scene/RenderView.h"
#include "render/scene/Shadows.h"
#include "scene/Camera.h"
#include "scene/LightInstance.h"
#include "scene/Scene.h"

namespace {

constexpr float kMinDivisor = 1e-6f;
constexpr std::chrono::microseconds kShadowJobSpin{200};   // the wait's spin before it sleeps
constexpr float kDegreesToRadians = 0.017453292f;

template <class T>
T* NewRecord(LinearHeap* heap) {
  void* memory = heap->Alloc(sizeof(T), alignof(T));
  return memory ? new (memory) T() : nullptr;
}

Camera* MainCamera(const ShadowFrameState& state) { return state.mpGridView->mpCamera; }

// A grid of this light's receivers, or null when the heap refused it.
ShadowGrid* NewReceiverGrid(ShadowFrameState& state, Scene* scene, LightInstance* light) {
  ShadowGrid* grid = NewRecord<ShadowGrid>(state.mpGridView->mpHeap);
  if (!grid || !grid->Init(state.mpGridView)) return nullptr;
  BuildShadowReceiverGrid(*grid, scene, light);
  return grid;
}

ShadowGridResult* NewResult(LinearHeap* heap, ShadowGrid* grid, const Vector3& direction) {
  ShadowGridResult* result = heap->NewObject<ShadowGridResult>();
  if (!result || !result->Init(grid, direction)) return nullptr;
  return result;
}

String AgentName(LightInstance* light) { return light->GetAgentName().AsString(); }

// Per-caster directional and point shadows share everything but the direction.
void SetUpPerCasterShadows(ShadowFrameState& state, ThreadPool::Batch& batch, RenderScene* renderScene,
                           RenderContext& context, LightInstance* light, bool ownTargets, bool point) {
  Scene* scene = renderScene->GetScene();
  TempBuffer storage;
  const ShadowCasterList casters = CollectShadowCasters(scene, light, storage);
  if (casters.mCount == 0) return;
  LinearHeap* heap = state.mpGridView->mpHeap;
  const int32_t effect = GetShadowApplyEffect();
  const int32_t mapSize = GetShadowMapSize();
  Camera* main = MainCamera(state);
  const Vector3 lightDirection = point ? Vector3() : light->GetWorldDirection();
  ShadowGrid* grid = NewReceiverGrid(state, scene, light);
  if (!grid) return;
  const String name = AgentName(light);
  for (int32_t k = 0; k < casters.mCount; ++k) {
    RenderObject_Mesh* caster = casters.mpCasters[k];
    auto* job = NewRecord<ShadowCasterJob>(heap);
    if (!job) return;
    GetShadowCasterBox(caster, job->mCentre, job->mCorners);
    Vector3 dir = lightDirection;
    if (point) {
      dir = (job->mCentre - light->GetWorldPosition()).Normalized();
      // A light inside the caster's centre has no direction to it: the
      // light's own facing stands in, so the light camera stays finite.
      if (dir.LengthSquared() < kNormalizeEpsilon) dir = light->GetWorldDirection();
    }
    job->mpCounter = &state.mJobs;
    job->mpResult = NewResult(heap, grid, dir);
    if (!job->mpResult) return;
    SubmitShadowJob(batch, state.mJobs, &RunShadowCasterJob, job);

    auto* map = NewRecord<ShadowMap>(heap);
    Camera* camera = heap->NewObject<Camera>();
    if (!map || !camera) return;
    map->mpLight = light;
    map->mApplyEffect = effect;
    map->mMapSize = mapSize;
    FitCasterShadowCamera(job->mCentre, job->mCorners, dir, *camera, mapSize);
    ComputeShadowTextureMatrix(kShadowMapBorder, mapSize, *map, light->mShadowBias, *camera);
    if (!CreateShadowMapView(state, camera, *map, renderScene, context, mapSize, 0.0f, 0.0f, name.c_str(), false,
                             ownTargets))
      return;
    caster->AddView(map->mpView);
    SetShadowApplyStencil(map->mApplyState);
    map->mNear = main->mNearClip;
    map->mFar = main->mFarClip;
    map->mpGridResult = job->mpResult;
    state.Append(map);
  }
}

}  // namespace

// --- Records and the job queue ----------------------------------------------------------------------------

void ShadowFrameState::Append(ShadowMap* map) {
  map->mpPrev = mpLast;
  map->mpNext = nullptr;
  if (mpLast)
    mpLast->mpNext = map;
  else
    mpFirst = map;
  mpLast = map;
  ++mCount;
}

bool ShadowJobQueue::AddCallback(Function function, void* argument) {
  void* memory = mpHeap->Alloc(sizeof(Callback), alignof(Callback));
  if (!memory) return false;
  auto* c = new (memory) Callback{mpNewest, nullptr, function, argument};
  if (mpNewest)
    mpNewest->mpNext = c;
  else
    mpOldest = c;
  mpNewest = c;
  ++mCount;
  return true;
}

void ShadowJobQueue::Finish() {
  mJobs.Complete(true);
  mJobs.Wait();
  while (Callback* c = mpOldest) {
    mpOldest = c->mpNext;
    if (mpOldest)
      mpOldest->mpPrev = nullptr;
    else
      mpNewest = nullptr;
    --mCount;
    c->mpFunction(c->mpArgument);
  }
}

void SubmitShadowJob(ThreadPool::Batch& batch, JobCounter& counter, ThreadPool::Function entry, void* job) {
  counter.AddPending();
  ThreadPool* pool = ThreadPool::GetDefaultPool(ThreadPool::eCPU);
  // The job waits in the batch: SetUpSceneShadows hands the whole batch
  // to the workers once every light is set up, so no job runs before that.
  // Without a pool (or memory for the item) it runs at once: its result is
  // complete before anyone waits for it.
  if (!pool || !pool->AddToBatch(batch, entry, job)) entry(job);
}

void WaitForShadowJobs(JobCounter& counter) {
  // The waiting thread runs the jobs still queued itself rather than sleep
  // until a worker takes them: on a busy machine a woken worker may wait
  // longer for a processor than the whole frame's jobs take.
  if (ThreadPool* pool = ThreadPool::GetDefaultPool(ThreadPool::eCPU)) {
    while (counter.GetPendingCount() > 0 &&
           (pool->RunQueuedItem(&RunShadowCasterJob) || pool->RunQueuedItem(&RunShadowGoboJob))) {
    }
  }
  // The jobs still running take microseconds each: the thread keeps its
  // processor for a short while before it sleeps, since once asleep it
  // waits to be scheduled again after the last one ends.
  const auto until = std::chrono::steady_clock::now() + kShadowJobSpin;
  while (counter.GetPendingCount() > 0 && std::chrono::steady_clock::now() < until) _mm_pause();
  counter.Wait();
}

// --- Scene set-up ---------------------------------------------------------------------------------------------

bool SetUpSceneShadows(RenderView* mainView, RenderContext& context, ShadowFrameState& state) {
  RenderScene* renderScene = mainView->GetScene();
  Scene* scene = renderScene ? renderScene->GetScene() : nullptr;
  Camera* camera = scene ? scene->GetActiveCamera() : nullptr;
  if (!camera) return false;
  const bool ownTargets = RenderDevice::GetQualityLevel() == 0;
  LinearHeap* heap = mainView->GetHeap();
  state.mpAtlas = heap->NewObject<ShadowAtlas>(heap);
  state.mpGridView = NewRecord<ShadowGridView>(heap);
  if (!state.mpAtlas || !state.mpGridView) return false;
  state.mpGridView->Init(heap, kShadowGridColumns, kShadowGridRows, camera);

  ThreadPool::Batch batch;
  for (LightInstance* light = scene->mLights.GetHead(); light; light = LinkedList<LightInstance, 0>::Next(light)) {
    if (!light->mbTurnedOn) continue;
    ScratchMark mark;
    switch (light->mLightType.mLightType) {
      case LightType::eDirectionalShadows:
        SetUpDirectionalShadows(state, batch, renderScene, context, light, ownTargets);
        break;
      case LightType::ePointShadows:
        SetUpPointShadows(state, batch, renderScene, context, light, ownTargets);
        break;
      case LightType::eGoboShadows:
        SetUpGoboShadow(state, batch, renderScene, light);
        break;
      case LightType::eDirectionalSceneShadows:
        SetUpCascadedShadows(state, batch, renderScene, context, light, ownTargets);
        break;
      default:
        break;
    }
  }
  if (ThreadPool* pool = ThreadPool::GetDefaultPool(ThreadPool::eCPU)) pool->SubmitBatch(batch);
  if (state.mCount == 0) return false;
  state.mpMainView = mainView;
  return true;
}

ShadowCasterList CollectShadowCasters(Scene* scene, LightInstance* light, TempBuffer& storage) {
  ShadowCasterList list;
  const auto& objects = scene->GetRenderObjects();
  // A scene too big for the scratch stack takes its list from the heap.
  if (!storage.Allocate(static_cast<int32_t>((objects.size() + 1) * sizeof(RenderObject_Mesh*)), 4)) return list;
  list.mpCasters = static_cast<RenderObject_Mesh**>(storage.GetData());
  for (RenderObjectInterface* object : objects) {
    RenderObject_Mesh* mesh = object->GetMesh();
    if (!mesh || !mesh->mbCastShadows) continue;
    if (!(object->GetRenderFlags() & RenderObjectInterface::kRenderFlag_SceneViews)) continue;
    if (!mesh->IsShadowCasterFor(light)) continue;
    list.mpCasters[list.mCount++] = mesh;
  }
  list.mpCasters[list.mCount] = nullptr;
  return list;
}

void SetUpDirectionalShadows(ShadowFrameState& state, ThreadPool::Batch& batch, RenderScene* renderScene,
                             RenderContext& context, LightInstance* light, bool ownTargets) {
  SetUpPerCasterShadows(state, batch, renderScene, context, light, ownTargets, false);
}

void SetUpPointShadows(ShadowFrameState& state, ThreadPool::Batch& batch, RenderScene* renderScene,
                       RenderContext& context, LightInstance* light, bool ownTargets) {
  SetUpPerCasterShadows(state, batch, renderScene, context, light, ownTargets, true);
}

void SetUpGoboShadow(ShadowFrameState& state, ThreadPool::Batch& batch, RenderScene* renderScene,
                     LightInstance* light) {
  R7Texture* texture = light->mhSpotTexture.Get();
  if (!texture) return;
  LinearHeap* heap = state.mpGridView->mpHeap;
  Camera* main = MainCamera(state);
  const Vector3 dir = light->GetWorldDirection();
  const float spotAngle = light->mSpotOuterRadius * kDegreesToRadians;
  ShadowGrid* grid = NewReceiverGrid(state, renderScene->GetScene(), light);
  auto* job = grid ? NewRecord<ShadowGoboJob>(heap) : nullptr;
  if (!job) return;
  light->GetWorldPosition();                     // refreshes the cached pose when stale
  job->mRotation = light->mCachedXform.mRot;
  job->mPosition = light->mCachedXform.mTrans;
  job->mSpotAngle = spotAngle;
  job->mpCounter = &state.mJobs;
  job->mpResult = NewResult(heap, grid, dir);
  if (!job->mpResult) return;
  SubmitShadowJob(batch, state.mJobs, &RunShadowGoboJob, job);

  auto* map = NewRecord<ShadowMap>(heap);
  if (!map) return;
  map->mpLight = light;
  map->mApplyEffect = eEffect_ProjectedTextureShadow;
  map->mpGoboTexture = texture;
  map->mMapSize = static_cast<int32_t>(texture->mWidth);
  map->mLightDirection = dir;
  ComputeGoboTextureMatrix(job->mRotation, job->mPosition, map->mShadowMatrix, spotAngle);
  SetShadowApplyStencil(map->mApplyState);
  map->mNear = main->mNearClip;
  map->mFar = main->mFarClip;
  map->mpGridResult = job->mpResult;
  state.Append(map);
}

// --- Shared helpers -------------------------------------------------------------------------------------------

int32_t GetShadowMapSize() { return RenderDevice::GetQualityLevel() == 0 ? 1024 : 512; }

int32_t GetShadowApplyEffect() {
  return RenderDevice::IsFeatureEnabled(RenderDevice::eFeature_ShadowsHQ) ? eEffect_DirectionalLightShadow_High
                                                                          : eEffect_DirectionalLightShadow;
}

void SetShadowApplyStencil(R7RenderStateBlock& s) {
  using F = R7RenderStateBlock;
  s.SetField(F::eStencilEnable, 1);
  s.SetField(F::eStencilFunc, 5);                // not-equal
  s.SetField(F::eStencilMask, 0x80);
  s.SetField(F::eStencilRef, 0);
  s.SetField(F::eStencilWriteMask, 0);
  s.SetField(F::eCullMode, 0);
  s.SetField(F::eZEnable, 1);
  s.SetField(F::eZFunc, 3);                      // less-or-equal
}

void GetShadowCasterBox(RenderObject_Mesh* mesh, Vector3& centre, Vector3 corners[8]) {
  // The mesh numbers its box corners with x in bit 2, y in bit 1 and z in
  // bit 0 of a Gray walk; the shadow volume's face and edge tables need the
  // cell-corner numbering, whose faces wind the other way round.
  static constexpr int32_t kFromMesh[8] = {0, 4, 7, 3, 1, 5, 6, 2};
  Vector3 box[8];
  mesh->GetWorldBoxCorners(centre, box);
  for (int32_t k = 0; k < 8; ++k) corners[k] = box[kFromMesh[k]];
}

void FitCasterShadowCamera(const Vector3& centre, const Vector3 corners[8], const Vector3& dir, Camera& camera,
                           int32_t mapSize) {
  const float d = kShadowEyeBackOff * (corners[0] - corners[7]).Length();
  camera.SetPositionAndTarget(centre - dir * d, centre);
  const Matrix4 view = camera.GetViewMatrix();
  Vector3 lo(kShadowFloatMax, kShadowFloatMax, kShadowFloatMax), hi(-kShadowFloatMax, -kShadowFloatMax, -kShadowFloatMax);
  for (int32_t k = 0; k < 8; ++k) {
    const Vector3 p = TransformPoint(view, corners[k]);
    lo = Vector3(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
    hi = Vector3(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
  }
  SnapShadowBounds(lo, hi, static_cast<float>(mapSize - 2 * kShadowMapBorder));
  const float near = -hi.z;
  float far = -lo.z;
  if (!RenderDevice::HasCapability(RenderDevice::eCap_HardwareShadowDepth)) far = near + std::max(5.0f, far - near);
  camera.SetOrthographic(lo.x, hi.x, hi.y, lo.y, near, far);
  camera.SetNearClip(near);
  camera.SetFarClip(far);
}

void ComputeShadowTextureMatrix(int32_t border, int32_t size, ShadowMap& map, float bias, Camera& camera) {
  const float s = static_cast<float>(size - 2 * border) / static_cast<float>(size);
  const float o = static_cast<float>(border) / static_cast<float>(size);
  // A flat caster can give the light camera no depth range at all: the
  // divisor is held at 1e-6 so the bias stays finite.
  const float range = std::max(camera.mOrthoFar - camera.mOrthoNear, kMinDivisor);
  const float b = std::max(bias / range, 0.0f);
  // Clip space to texture space, with the bias on the depth row.
  // The device always runs depth from 0 at the near plane to 1 at the far
  // plane (it has no reversed-depth mode), so the depth row is z - b.
  const Matrix4 toTexture(0.5f, 0.0f, 0.0f, 0.0f, 0.0f, -0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.5f, 0.5f, -b, 1.0f);
  const Matrix4 border2(s, 0.0f, 0.0f, 0.0f, 0.0f, s, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, o, o, 0.0f, 1.0f);
  map.mShadowMatrix = camera.GetViewMatrix() * camera.GetProjectionMatrix() * toTexture * border2;
  map.mLightDirection = Quaternion::RotateVector(Vector3(0.0f, 0.0f, 1.0f), camera.mTransform.mRot);
}

void ComputeGoboTextureMatrix(const Quaternion& q, const Vector3& t, Matrix4& out, float angle) {
  const Quaternion inverse = q.Conjugate();
  const Matrix4 view = MatrixRotationTranslation(inverse, Quaternion::RotateVector(-t, inverse));
  // tan(angle / 2) is floored at 1e-6: a gobo of angle 0 would divide by
  // zero, and one of 180 degrees or more would turn the projection over.
  const float y = 1.0f / std::max(std::tan(angle * 0.5f), kMinDivisor);
  const float n = 1.0f, f = 300.0f;
  const Matrix4 p(y, 0.0f, 0.0f, 0.0f, 0.0f, y, 0.0f, 0.0f, 0.0f, 0.0f, f / (n - f), -1.0f, 0.0f, 0.0f, n * f / (n - f),
                  0.0f);
  out = view * p;
}

bool CreateShadowMapView(ShadowFrameState& state, Camera* camera, ShadowMap& map, RenderScene* renderScene,
                         RenderContext& context, int32_t size, float boundsMin, float boundsMax, const char* name,
                         bool cascade, bool ownTarget) {
  map.mAllocation = ownTarget ? CreateShadowMapTarget(context, size, size, kShadowMapFormatKey, name)
                              : state.mpAtlas->Allocate(context, size, size, kShadowMapFormatKey);
  RenderViewDesc desc;
  desc.mpCamera = camera;
  desc.mViewport[0] = map.mAllocation.mWidth;
  desc.mViewport[1] = map.mAllocation.mHeight;
  desc.mViewport[2] = map.mAllocation.mX;
  desc.mViewport[3] = map.mAllocation.mY;
  desc.mMinDepth = 0.0f;
  desc.mMaxDepth = 1.0f;
  desc.mBorder = kShadowMapBorder;
  desc.mViewKind = 1;
  desc.mbObjectFlag = cascade;
  desc.mbDraw = true;
  RenderView* view = renderScene->CreateView(desc);
  if (!view) return false;
  view->SetName("ShadowMap %s", name);
  map.mpView = view;
  RenderPassParams params;
  params.mKind = 8;
  params.mSortClass = 2;
  params.mTargets.SetDepth(map.mAllocation.mTarget);
  params.mDepthBoundsMin = boundsMin;
  params.mDepthBoundsMax = boundsMax;
  return view->AddPass(params, context) != nullptr;
}
