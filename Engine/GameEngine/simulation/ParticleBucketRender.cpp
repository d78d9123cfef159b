// ParticleBucket: the frame's submission (culling, one instance per visible
// view, the simulation job), the fill jobs that sort and write the vertices,
// and the deferred draw counts.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/JobCounter.h"
#include "core/LinearHeap.h"
#include "core/TempBuffer.h"
#include "platform/base/ThreadPool.h"
#include "render/device/EffectParameterCatalogue.h"
#include "render/device/EffectParameterTable.h"
#include "render/device/R7Effect.h"
#include "render/device/R7EffectBinary.h"
#include "render/device/R7EffectManager.h"
#include "render/device/R7EffectParameterBuffer.h"
#include "render/device/R7EffectTypes.h"
#include "render/device/R7Texture.h"
#include "render/device/R7VertexArray.h"
#include "render/device/R7VertexBuffer.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderFrameUpdateList.h"
#include "render/device/StaticRenderResources.h"
#include "render/scene/EffectParameterChain.h"
#include "render/scene/EffectParameterPackers.h"
#include "render/scene/RenderFrame.h"
#include "render/scene/RenderInst.h"
#include "render/scene/RenderObjectHooks.h"
#include "render/scene/RenderParameterBlocks.h"
#include "render/scene/RenderPass.h"
#include "render/scene/RenderView.h"
#include "render/scene/Shadows.h"
#include "render/device/RenderTargetDesc.h"
#include "scene/Camera.h"
#include "scene/LightGroup.h"
#include "scene/Scene.h"
#include "simulation/ParticleBucket.h"
#include "simulation/ParticleResources.h"

namespace {

constexpr uint8_t kTriangleList = 4;

bool IsZeroPlane(const Plane& p) { return p.a == 0.0f && p.b == 0.0f && p.c == 0.0f && p.d == 0.0f; }

// The plane in the emitter's space: M times the plane as a column.
Plane ToLocal(const Plane& p, const Matrix4& M) {
  // Points are row vectors (world = local * M), so plane . (local * M) equals (M * plane) . local
  // and no inverse is needed. With M moving by 5 along x, the plane x - 7 gets d = 5 - 7 = -2:
  // local x = 2 lies on it, just as world x = 7 does.
  const float v[4] = {p.a, p.b, p.c, p.d};
  float r[4];
  for (int32_t row = 0; row < 4; ++row)
    r[row] = M.m[row][0] * v[0] + M.m[row][1] * v[1] + M.m[row][2] * v[2] + M.m[row][3] * v[3];
  return Plane{r[0], r[1], r[2], r[3]};
}

// The box is rejected only when all eight corners are on or behind one single plane. A box that is
// outside but crosses every plane's positive side is kept, so the test may draw too much but does
// not drop a box that reaches into the frustum. lo and hi are in the emitter's space when local is
// given.
bool OutsideFrustum(const Frustum& frustum, const Vector3& lo, const Vector3& hi, const Matrix4* local) {
  for (const Plane& world : frustum.mPlanes) {
    // A camera that has no planes yet culls nothing.
    if (IsZeroPlane(world)) continue;
    const Plane plane = local ? ToLocal(world, *local) : world;
    bool inside = false;
    for (int32_t c = 0; c < 8 && !inside; ++c) {
      // The bits of c choose the corner: c = 5 gives (hi.x, lo.y, hi.z).
      const Vector3 corner((c & 1) ? hi.x : lo.x, (c & 2) ? hi.y : lo.y, (c & 4) ? hi.z : lo.z);
      if (plane.Distance(corner) > 0.0f) inside = true;
    }
    if (!inside) return true;
  }
  return false;
}

}  // namespace

uint32_t ParticleBucket::GetEffectFeatures() const {
  uint32_t features = 0;
  if (mKey.mbFaceDirection) features |= 0x100000;
  if (mKey.mbSpriteAnimationSmooth) features |= 0x200000;
  // Soft depth counts only at quality level 0, while a low-resolution bucket asks for this bit at
  // every level.
  if (mKey.mbLowResolution || (mKey.mbSoftDepthTest && mKey.mQualityLevel == 0)) features |= 0x400000;
  // Variants 0 and 2 leave the property curves to the vertex shader, so the effect must be the one
  // that samples them there.
  if (mVariant == 0 || mVariant == 2) features |= 0x800000;
  if (Scene* scene = GetScene(); scene && scene->mbFXColorEnabled) features |= 0x10000;
  return features;
}

void ParticleBucket::SelectEffect() {
  mEffectFeatures = GetEffectFeatures();
  R7EffectManager::GetEffectAtCurrentQuality(mhEffect, eEffect_Particle, mEffectFeatures);
  ClearDirty(kDirtyEffect);
}

void ParticleBucket::UpdateLights() {
  // Does work only when the light group instance reports a change or the object was marked dirty.
  // An unlit bucket returns here and keeps the block the constructor filled.
  if (!mpLights || !(mpLights->mbChanged || (GetDirtyFlags() & kDirtyLights))) return;
  Scene* scene = GetScene();
  // The constructor may have found no group of that name, so the lookup is tried again until one
  // is attached.
  if (!mpLights->GetGroup() && scene)
    if (LightGroup* group = scene->GetLightGroup(mpLights->mName, false)) mpLights->SetGroup(group);
  mpLights->Evaluate(mpLights->GetGroup(), Transform(), 1.0f, false);
  ObjectLightParams params;
  params.mWorld.SetIdentity();
  mLightFlags = BuildObjectLightEnvironment(mLights, *mpLights, params);
  // The new values are only in mLights so far; the bit makes UploadParameterBlocks send them with
  // this frame.
  mPendingBlocks |= 1u << BufferLights;
  mpLights->mbChanged = false;
  ClearDirty(kDirtyLights);
}

// Each block's bit is cleared as soon as its copy is staged, so after a failure part-way the next
// call continues with the remaining blocks and does not resend the earlier ones. With nothing
// pending it succeeds even without an update list.
bool ParticleBucket::UploadParameterBlocks(RenderFrameUpdateList* updates) {
  if (!mpParameters) return false;
  for (int32_t id : {int32_t(BufferLights), int32_t(BufferMaterial), int32_t(BufferParticle)}) {
    if (!(mPendingBlocks & (1u << id))) continue;
    const int32_t floats = GetEffectParameterIdInfo(id).mSize;
    const uint32_t bytes = static_cast<uint32_t>(floats) * sizeof(float);
    // Offsets are kept in floats while the upload takes bytes, hence the multiplication.
    auto* staging = updates ? static_cast<float*>(updates->QueueParameterUpload(
                                  mpParameters, static_cast<uint32_t>(mParameterOffsets[id]) * sizeof(float), bytes, id))
                            : nullptr;
    if (!staging) return false;
    // The catalogue's block size may differ from the local array's: clearing first leaves a
    // defined tail, and the min in the copies keeps them inside both.
    std::memset(staging, 0, bytes);
    if (id == BufferLights)
      std::memcpy(staging, mLights, std::min(sizeof(mLights), size_t(bytes)));
    else if (id == BufferMaterial)
      std::memcpy(staging, mMaterial, std::min(sizeof(mMaterial), size_t(bytes)));
    else
      PackParticleParameters(staging, mSheetX, mSheetY);
    mPendingBlocks &= ~(1u << id);
  }
  return true;
}

void ParticleBucket::RenderFrame(RenderObjectSubmitContext* context) {
  if (mParticles.empty()) {
    // Only frames that find the bucket empty advance this clock; AddParticles sets it back to
    // zero. A missing context adds no time.
    mEmptyTime += context ? context->mFrameTime : 0.0f;
    return;
  }
  // A declined bucket loses its particles, each taken off its emitter's count.
  if (!SubmitViews(context)) ReleaseParticles();
}

// Every return of false must come before the job is handed to the pool, because RenderFrame
// answers it by releasing the particles, which a running simulation would still be using.
bool ParticleBucket::SubmitViews(RenderObjectSubmitContext* context) {
  if (mKey.mQualityLevel != RenderDevice::GetQualityLevel()) return false;
  if (!context || !context->mpFrame || !context->mpFrame->GetHeap()) return false;
  LinearHeap* heap = context->mpFrame->GetHeap();
  // Null for a world-space bucket; otherwise the bounds, positions and velocities are in the space
  // of this matrix.
  const Matrix4* local = mKey.mpState ? &mKey.mpState->mWorldMatrix : nullptr;

  // 2. The views that see the bounds.
  RenderView* visible[64];
  int32_t viewCount = 0;
  for (const ViewBlock* block = GetViewBlocks(); block; block = block->mpNext) {
    // Only the head block can be partly filled, so its slot count applies to it alone and the
    // later blocks are read in full.
    const int32_t used = block == GetViewBlocks() ? GetViewSlotCount() : kViewsPerBlock;
    for (int32_t i = 0; i < used && viewCount < 64; ++i) {
      RenderView* view = block->mpViews[i];
      Camera* camera = view ? view->GetCamera() : nullptr;
      if (!camera || !view->GetPass(mRenderPass)) continue;
      // The bounds are those of the last completed simulation step, since this frame's step has
      // not run yet.
      if (OutsideFrustum(camera->GetFrustum(), mBoundsMin, mBoundsMax, local)) continue;
      visible[viewCount++] = view;
    }
  }

  // 3. The job record.
  auto* job = static_cast<ParticleBucketJob*>(heap->Alloc(sizeof(ParticleBucketJob), alignof(ParticleBucketJob)));
  if (!job) return false;
  *job = ParticleBucketJob();
  job->mpBucket = this;
  job->mTimeStep = context->mFrameTime;
  job->mpFill = &ParticleBucket::FillViewJob;
  // Without a job counter no pool is used, and the simulation and the fills run right here on the
  // caller.
  JobCounter* counter = context->mpShadowJobs ? &context->mpShadowJobs->GetJobs() : nullptr;
  job->mpJobs = counter;

  // 4. One instance, one upload and one fill a visible view.
  if (viewCount > 0) {
    // The effect is chosen the first time a view sees the bucket, and again only after it is
    // marked dirty.
    if (!mbEffectSelected || (GetDirtyFlags() & kDirtyEffect)) {
      SelectEffect();
      mbEffectSelected = true;
    }
    R7EffectBinary* binary = mhEffect.Get();
    if (!binary) return false;
    R7RenderResource::MarkUsed(binary);
    const ParticleProperties* properties = mKey.mhProperties.Get();
    const ParticleSprite* sprite = mKey.mhSprite.Get();
    // Has to come before GetEffect, which takes the mLightFlags that this call may change.
    UpdateLights();
    R7Effect* effect =
        sprite ? binary->GetEffect(mAlphaFlags | mLightFlags, static_cast<uint32_t>(mKey.mAlphaMode)) : nullptr;
    if (!sprite || !effect) return false;
    RenderFrameUpdateList* updates = context->mpFrame->GetUpdateList();
    R7Texture* texture = sprite->mhTexture[0].Get();
    if (!texture) texture = StaticRenderResources::GetStaticWhiteTexture();
    R7RenderResource::MarkUsed(texture);
    // Every texture drawn is read whole before the frame draws.
    if (updates) updates->QueueUpdate(texture, 2, 0.0f);
    // The property curves baked into textures, for the vertex programs that
    // sample them; absent ones stay unbound.
    static constexpr int32_t kPropertySamplers[ParticleProperties::kTextureSlots] = {
        Sampler_sParticlePositionMap, Sampler_sParticleOrientationMap, Sampler_sParticleColorMap};
    R7Texture* propertyTextures[ParticleProperties::kTextureSlots] = {};
    for (int32_t slot = 0; properties && slot < ParticleProperties::kTextureSlots; ++slot) {
      propertyTextures[slot] = properties->GetTexture(slot);
      if (!propertyTextures[slot]) continue;
      if (updates) updates->QueueUpdate(propertyTextures[slot], 2, 0.0f);
      R7RenderResource::MarkUsed(propertyTextures[slot]);
    }
    const int32_t depthTarget = mKey.mbLowResolution ? eRenderTargetID_DepthBufferQuarter : eRenderTargetID_DepthBuffer;
    const int32_t linearDepthTarget =
        mKey.mbLowResolution ? eRenderTargetID_LinearDepthQuarter : eRenderTargetID_LinearDepth;
    // What every instance binds: the camera, object and particle blocks and
    // the sprite always; the rest only when the effect reads it.
    EffectParameterMask mask;
    for (int32_t id : {int32_t(BufferCamera), int32_t(BufferObject), int32_t(BufferParticle),
                       int32_t(Sampler_sDiffuseMap)})
      mask.Set(id);
    for (int32_t id : {int32_t(BufferLights), int32_t(BufferMaterial), int32_t(Sampler_sDepthBufferMap),
                       int32_t(Sampler_sLinearDepthMap)})
      if (effect->mNeededParameters.Test(id)) mask.Set(id);
    for (int32_t slot = 0; slot < ParticleProperties::kTextureSlots; ++slot)
      if (propertyTextures[slot] && effect->mNeededParameters.Test(kPropertySamplers[slot]))
        mask.Set(kPropertySamplers[slot]);

    // The bucket's blocks reach its buffer through this frame's uploads
    // (only the changed ones); a frame that cannot take them draws nothing,
    // and the particles still age.
    const bool blocksReady = UploadParameterBlocks(updates);

    // All views of this frame use the same pair; the flip makes the next drawn frame take the
    // other.
    const int32_t pair = mPairIndex;
    mPairIndex ^= 1;
    R7RenderResource::MarkUsed(mpParameters);
    R7RenderResource::MarkUsed(mpVertexBuffers[pair]);
    R7RenderResource::MarkUsed(mpVertexArrays[pair]);
    // Sized for every visible view, though views that fail below take no entry: made counts the
    // entries filled, which stay packed at the front.
    auto* fills = static_cast<ParticleViewFill*>(
        heap->Alloc(sizeof(ParticleViewFill) * static_cast<size_t>(viewCount), alignof(ParticleViewFill)));
    if (!fills) return false;
    // Room for the larger of the particles and the reserve: one record a
    // particle when instanced, else four vertices through the shared quad
    // list, which covers a fixed number of quads.
    const int32_t wanted = std::max(static_cast<int32_t>(mParticles.size()), mReserve);
    const int32_t capacity = mbInstancing ? wanted : std::min(wanted, StaticRenderResources::kQuadListQuads);
    const int32_t vertexCount = mbInstancing ? capacity : capacity * 4;
    EffectParameterMask frameMask;
    frameMask.Set(BufferCamera);
    frameMask.Set(BufferObject);
    int32_t frameOffsets[kEffectBufferParameterCount];
    // One layout serves every view; each view allocates its own frameFloats floats for it.
    const int32_t frameFloats = EffectParameterTable::ComputeOffsets(0, frameMask, frameOffsets);
    int32_t made = 0;
    for (int32_t v = 0; v < viewCount; ++v) {
      RenderView* view = visible[v];
      Camera* camera = view->GetCamera();
      RenderPass* pass = view->GetPass(mRenderPass);
      // Without the parameter blocks no vertex memory is requested, so the view gets neither an
      // instance nor a fill, and made stays where it is.
      uint8_t* vertices = blocksReady && updates ? static_cast<uint8_t*>(updates->QueueVertexBufferFill(
                                        mpVertexBuffers[pair], mpVertexArrays[pair], vertexCount, mStride,
                                        eResourceUsage_Dynamic))
                                  : nullptr;
      RenderInst* inst = vertices ? pass->NewInst() : nullptr;
      auto* record = inst ? heap->NewObject<ParticleDrawCount>() : nullptr;
      if (!record) continue;
      inst->mpEffect = effect;
      inst->mRenderState = mRenderState;
      inst->SetSortKey(2, mKey.mRenderLayer, 0);
      inst->mpVertexArray = mpVertexArrays[pair];
      // The view's table: frame memory for the camera and object blocks
      // only; the bucket's own blocks are bound from its buffer.
      EffectParameterTable* table = inst->mChain.PushLayout(heap, mask);
      float* frameBlocks = table ? static_cast<float*>(heap->Alloc(size_t(frameFloats) * sizeof(float), 16)) : nullptr;
      if (!frameBlocks) {
        // The instance is already in the pass but will get no fill, so its effect is cleared
        // before the view is skipped.
        inst->mpEffect = nullptr;
        continue;
      }
      std::memset(frameBlocks, 0, size_t(frameFloats) * sizeof(float));
      table->BindBlock(frameBlocks, frameOffsets, frameFloats);
      table->BindBuffer(mpParameters, mParameterOffsets);
      RenderCameraParams cameraParams;
      cameraParams.Fill(*camera);
      cameraParams.mViewport = pass->GetViewport();
      cameraParams.mTargetWidth = pass->GetTargetWidth();
      cameraParams.mTargetHeight = pass->GetTargetHeight();
      if (float* block = table->GetBlock(BufferCamera)) SetCameraParameterBuffer(block, cameraParams);
      Matrix4 world;
      world.SetIdentity();
      // Local-space vertices hold positions relative to the emitter, so the object block must
      // carry the emitter's matrix; world-space ones use identity.
      if (local) world = *local;
      if (float* block = table->GetBlock(BufferObject))
        RenderInst::SetWorldMatrixParams(block, world, RenderObjectParams::GetDefault());
      table->SetTexture(Sampler_sDiffuseMap, texture);
      for (int32_t slot = 0; slot < ParticleProperties::kTextureSlots; ++slot)
        if (propertyTextures[slot]) table->SetTexture(kPropertySamplers[slot], propertyTextures[slot]);
      table->SetRenderTarget(Sampler_sDepthBufferMap, depthTarget);
      table->SetRenderTarget(Sampler_sLinearDepthMap, linearDepthTarget);
      table->MarkUsed();

      record->mpHeap = heap;
      record->mpInst = inst;
      record->mWritten = 0;
      record->mbInstanced = mbInstancing;
      ParticleViewFill& fill = fills[made++];
      fill = ParticleViewFill();
      // Row-vector order: local to world, then world to view. FillViewVariant can thus take the
      // depth straight from the stored position.
      fill.mViewMatrix = local ? *local * camera->GetViewMatrix() : camera->GetViewMatrix();
      fill.mpJobs = counter;
      fill.mpProperties = properties;
      fill.mpSprite = sprite;
      fill.mpBucket = this;
      fill.mpVertices = vertices;
      fill.mCapacity = capacity;
      // The count goes into the heap record, which SetDrawCounts reads later through the callback
      // registered below.
      fill.mpWritten = &record->mWritten;
      fill.mbFourVertex = !mbInstancing;
      if (!context->mpShadowJobs || !context->mpShadowJobs->AddCallback(&ParticleBucket::SetDrawCounts, record))
        fill.mpWritten = nullptr;  // no deferred count: the instance draws nothing
    }
    job->mViewCount = made;
    job->mpViews = fills;
  }

  // 5. The simulation runs even when no view sees the bucket.
  ThreadPool* pool = counter ? ThreadPool::GetDefaultPool(ThreadPool::eCPU) : nullptr;
  // The pending count goes up before the job is submitted, so the counter cannot look finished
  // while the job is still on its way. RunSimulationJob completes it on either path, pool or
  // caller.
  if (counter) counter->AddPending();
  if (!pool || !pool->Submit(&ParticleBucket::RunSimulationJob, job)) RunSimulationJob(job);
  return true;
}

void ParticleBucket::RunSimulationJob(void* argument) {
  auto* job = static_cast<ParticleBucketJob*>(argument);
  ParticleBucket* bucket = job->mpBucket;
  // The fills read the particles, so they are queued only after the step has finished changing
  // them; from then on they can run side by side because FillView is const.
  bucket->Simulate(job->mTimeStep);
  // If the step killed the last particle, no fill runs and the counts in the records stay 0.
  if (job->mViewCount > 0 && !bucket->mParticles.empty()) {
    ThreadPool* pool = job->mpJobs ? ThreadPool::GetDefaultPool(ThreadPool::eCPU) : nullptr;
    ThreadPool::Batch batch;
    for (int32_t v = 0; v < job->mViewCount; ++v) {
      ParticleViewFill* fill = &job->mpViews[v];
      if (fill->mpJobs) fill->mpJobs->AddPending();
      // A fill that cannot join the batch runs at once. The pending count was raised either way,
      // and FillViewJob lowers it.
      if (!pool || !pool->AddToBatch(batch, job->mpFill, fill)) job->mpFill(fill);
    }
    if (pool) pool->SubmitBatch(batch);
  }
  // Completed last: every fill has been added to the counter by now, so it does not reach zero
  // between the simulation and its fills.
  if (job->mpJobs) job->mpJobs->Complete(true);
}

void ParticleBucket::FillViewJob(void* argument) {
  auto* fill = static_cast<ParticleViewFill*>(argument);
  const int32_t written = fill->mpBucket->FillView(*fill);
  // The count is stored before Complete, so whoever waits on the counter finds it in place.
  if (fill->mpWritten) *fill->mpWritten = written;
  if (fill->mpJobs) fill->mpJobs->Complete(true);
}

void ParticleBucket::SetDrawCounts(void* argument) {
  auto* record = static_cast<ParticleDrawCount*>(argument);
  const int32_t c = record->mWritten;
  // With nothing written, no draw range is added and the instance draws nothing.
  if (c <= 0 || !record->mpInst) return;
  if (record->mbInstanced) {
    // One quad of the shared corners, repeated for every particle.
    record->mpInst->SetDrawCounts(0, 3);
    record->mpInst->AddDrawRange(record->mpHeap, kTriangleList, 0, 2, static_cast<uint32_t>(c));
    return;
  }
  // The highest vertex index and the triangle count: 10 particles use vertices 0 to 39 and 20
  // triangles.
  record->mpInst->SetDrawCounts(0, static_cast<uint32_t>(4 * c - 1));
  record->mpInst->AddDrawRange(record->mpHeap, kTriangleList, 0, static_cast<uint32_t>(2 * c), 1);
}

// --- Fill --------------------------------------------------------------------------------------------------

namespace {

// Sorting these small pairs leaves mParticles in place, which is needed because fills of several
// views may read it at once, each with its own order.
struct DepthPair {
  int32_t mIndex;
  float mDepth;
};

inline uint8_t ToByte(float v) {
  // The negated test also sends NaN to 0. Values in between are cut, not rounded: 0.5 gives 127.
  if (!(v > 0.0f)) return 0;
  if (v >= 1.0f) return 255;
  return static_cast<uint8_t>(v * 255.0f);
}

inline float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// Frames A and B of a particle's sprite animation.
void SpriteFrames(const ParticleSprite* sprite, const ParticleEntry& p, float& a, float& b) {
  if (!sprite || p.mSpriteAnimation < 0 || p.mSpriteAnimation >= sprite->mAnimations.GetSize()) {
    a = b = 0.0f;
    return;
  }
  const ParticleSprite::Animation& anim = sprite->mAnimations[p.mSpriteAnimation];
  const float s = static_cast<float>(anim.mStartFrame);
  const float n = static_cast<float>(anim.mFrameCount);
  if (!(n > 0.0f)) {
    a = b = s;
    return;
  }
  // Frame A keeps its fraction while B is the whole frame after it, wrapping at the end. With
  // start 8, 4 frames, rate 10 and age 0.35, f is 3.5, so a is 11.5 and b wraps to 8.
  float f = std::fmod(p.mAge * p.mFrameRate, n);
  // An infinite product makes fmod return NaN, which would otherwise reach the vertex.
  if (!(f == f)) f = 0.0f;
  // Holds f below n, so A stays within the animation's own frames.
  if (f - (n - 0.01f) >= 0.0f) f = n - 0.01f;
  a = f + s;
  b = std::fmod(std::floor(f) + 1.0f, n) + s;
}

// The 12 sample values at the particle's age; neutral without samples.
void SampleProperties(const ParticleProperties* properties, const ParticleEntry& p, float out[12]) {
  // Values 0 to 2 are a position offset, 4 to 7 a 2x2 matrix (identity here) and 8 to 11 colour
  // and alpha factors, so these defaults leave a particle unchanged.
  static constexpr float kNeutral[12] = {0, 0, 0, 0, 1, 0, 0, 1, 1, 1, 1, 1};
  const ParticlePropertySamples* samples = nullptr;
  if (properties && p.mPropertyIndex >= 0 && p.mPropertyIndex < properties->mAnimations.GetSize())
    samples = properties->mAnimations[p.mPropertyIndex].mpSamples.get();
  if (!samples || samples->GetSampleCount() <= 0 || !samples->GetSamples()) {
    std::memcpy(out, kNeutral, sizeof(kNeutral));
    return;
  }
  // Turns the age into a sample position: 32 samples at age 1 of a lifetime of 4 give 8. A
  // lifetime of zero reads the start.
  const float x = p.mLifetime > 0.0f ? static_cast<float>(samples->GetSampleCount()) * p.mAge / p.mLifetime : 0.0f;
  samples->Sample(out, x);
}

}  // namespace

int32_t ParticleBucket::FillView(const ParticleViewFill& fill) const {
  // Picks the compiled body once per view, so that the loop over the particles does not test the
  // variant.
  switch (mVariant) {
    case 0: return FillViewVariant<0>(fill);
    case 1: return FillViewVariant<1>(fill);
    case 2: return FillViewVariant<2>(fill);
    default: return FillViewVariant<3>(fill);
  }
}

template <int32_t kVariant>
int32_t ParticleBucket::FillViewVariant(const ParticleViewFill& fill) const {
  constexpr bool kCpuSampling = kVariant == 1 || kVariant == 3;
  constexpr bool kDirection = kVariant >= 2;
  const int32_t count = static_cast<int32_t>(mParticles.size());
  if (count <= 0 || !fill.mpVertices || fill.mCapacity <= 0) return 0;
  TempBuffer pairBuffer(count * static_cast<int32_t>(sizeof(DepthPair)), 4);
  auto* pairs = static_cast<DepthPair*>(pairBuffer.GetData());
  // Without room for the sort pairs the view writes nothing, so its instance gets no draw range.
  if (!pairs) return 0;
  const Matrix4& m = fill.mViewMatrix;
  int32_t kept = 0;
  for (int32_t i = 0; i < count; ++i) {
    const ParticleEntry& p = mParticles[static_cast<size_t>(i)];
    const ParticleEmitterState* S = p.mpState;
    if (!S->mbVisible) continue;
    const Vector3& x = p.mPosition;
    // The camera looks down negative view z, so negating the third column's result makes depth
    // grow away from it.
    const float depth = -(x.x * m.m[0][2] + x.y * m.m[1][2] + x.z * m.m[2][2] + m.m[3][2]);
    // Particles on or outside the fade ends would have no alpha, so they are left out before
    // sorting. The strict comparisons also reject a NaN depth, which would break the ordering
    // std::sort relies on.
    if (S->mFadeNearEnd < depth && depth < S->mFadeFarEnd) pairs[kept++] = {i, depth};
  }
  std::sort(pairs, pairs + kept, [](const DepthPair& a, const DepthPair& b) { return a.mDepth > b.mDepth; });
  // When the buffer is too small, the farthest particles are kept and the nearest left out,
  // because the pairs are sorted far to near.
  const int32_t written = std::min(kept, fill.mCapacity);
  const int32_t vertexCount = fill.mbFourVertex ? 4 : 1;
  const int32_t stride = StrideFor(kVariant, fill.mbFourVertex);
  static constexpr float kCorners[4][2] = {{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}};
  uint8_t* out = fill.mpVertices;
  for (int32_t k = 0; k < written; ++k) {
    const ParticleEntry& p = mParticles[static_cast<size_t>(pairs[k].mIndex)];
    const ParticleEmitterState* S = p.mpState;
    const float depth = pairs[k].mDepth;
    float frameA = 0.0f, frameB = 0.0f;
    SpriteFrames(fill.mpSprite, p, frameA, frameB);
    // With mFadeNearEnd 1 and a scale of 0.5, depth 2 gives 0.5 and depth 3 or more gives 1. The
    // far side mirrors this, and the two factors are multiplied.
    const float nearF = Clamp01((depth - S->mFadeNearEnd) * S->mFadeNearScale);
    const float farF = Clamp01((S->mFadeFarEnd - depth) * S->mFadeFarScale);
    const float F = nearF * farF * S->mGlobalAlpha;
    // Floats 0 to 11 are the first three vertex components; 12 to 15 are velocity and
    // scale-by-speed, copied only by the direction variants.
    float record[19];
    uint8_t colour[4];
    if constexpr (kCpuSampling) {
      float s[12];
      SampleProperties(fill.mpProperties, p, s);
      record[0] = p.mPosition.x + s[0];
      record[1] = p.mPosition.y + s[1];
      record[2] = p.mPosition.z + s[2];
      const float* o = p.mOrientation;
      // The particle's 2x2 orientation times the sampled 2x2 matrix; the neutral identity leaves
      // the orientation as it was.
      record[4] = o[0] * s[4] + o[1] * s[6];
      record[5] = o[0] * s[5] + o[1] * s[7];
      record[6] = o[2] * s[4] + o[3] * s[6];
      record[7] = o[2] * s[5] + o[3] * s[7];
      // The curves are already applied here, so the age fraction and row that variants 0 and 2
      // send are zero.
      record[8] = 0.0f;
      record[9] = 0.0f;
      colour[0] = ToByte(p.mIntensity * s[8]);
      colour[1] = ToByte(p.mIntensity * s[9]);
      colour[2] = ToByte(p.mIntensity * s[10]);
      colour[3] = ToByte(p.mAlpha * s[11] * F);
    } else {
      record[0] = p.mPosition.x;
      record[1] = p.mPosition.y;
      record[2] = p.mPosition.z;
      std::memcpy(&record[4], p.mOrientation, sizeof(p.mOrientation));
      // The shader gets the age as a fraction of the lifetime: age 1 of 4 gives 0.25. The test
      // avoids dividing by zero.
      record[8] = p.mLifetime != 0.0f ? p.mAge / p.mLifetime : 0.0f;
      record[9] = p.mPropertyRow;
      const uint8_t i = ToByte(p.mIntensity);
      colour[0] = colour[1] = colour[2] = i;
      colour[3] = ToByte(p.mAlpha * F);
    }
    record[3] = S->mGlobalColorCorrection;
    record[10] = frameA;
    record[11] = frameB;
    record[12] = p.mVelocity.x;
    record[13] = p.mVelocity.y;
    record[14] = p.mVelocity.z;
    record[15] = p.mScaleBySpeed;
    for (int32_t c = 0; c < vertexCount; ++c) {
      // The offsets repeat the layout set in the constructor: 48 bytes of floats, the colour at
      // 48, velocity and scale at 52 if present, then the corner. A change here must be made there
      // and in StrideFor as well.
      std::memcpy(out, record, 48);
      std::memcpy(out + 48, colour, 4);
      int32_t at = 52;
      if constexpr (kDirection) {
        std::memcpy(out + 52, &record[12], 16);
        at = 68;
      }
      // The four vertices of a particle differ only in this corner. An instanced particle has a
      // single record and takes its corners from the shared vertex buffer.
      if (fill.mbFourVertex) std::memcpy(out + at, kCorners[c], 8);
      out += stride;
    }
  }
  return written;
}

template int32_t ParticleBucket::FillViewVariant<0>(const ParticleViewFill&) const;
template int32_t ParticleBucket::FillViewVariant<1>(const ParticleViewFill&) const;
template int32_t ParticleBucket::FillViewVariant<2>(const ParticleViewFill&) const;
template int32_t ParticleBucket::FillViewVariant<3>(const ParticleViewFill&) const;
