// ParticleBucket: creation, adding particles, the simulation step and the
// bucket's life. Submission and the fill jobs: ParticleBucketRender.cpp.
#include "simulation/ParticleBucket.h"

#include <algorithm>
#include <cmath>

#include "core/TempBuffer.h"
#include "render/device/R7EffectParameterBuffer.h"
#include "render/device/R7RenderResource.h"
#include "render/device/R7VertexArray.h"
#include "render/device/R7VertexBuffer.h"
#include "render/device/R7VertexComponent.h"
#include "render/device/RenderDevice.h"
#include "render/device/StaticRenderResources.h"
#include "scene/Scene.h"
#include "scene/SceneParticleSet.h"
#include "simulation/ParticleResources.h"

namespace {

// ParticleEntry keeps its state as a raw pointer, so this pair counts the reference by hand: one
// taken when an entry joins mParticles, one released when it leaves. Moving an entry within the
// vector must not touch the count.
inline void AddStateRef(ParticleEmitterState* state) { PtrRefCountHook(state, 1); }
inline void ReleaseState(ParticleEmitterState* state) { PtrRefCountHook(state, -1); }

}  // namespace

// 52 bytes are three four-float components and a four-byte colour (3 * 16 + 4). Variants 2 and 3
// add 16 for velocity and scale-by-speed, and the four-vertex form 8 for the corner, so variant 3
// without instancing takes 76. The constructor's component offsets and the copies in
// FillViewVariant must agree with these sizes.
int32_t ParticleBucket::StrideFor(int32_t variant, bool fourVertex) {
  const int32_t base = variant >= 2 ? 68 : 52;
  return fourVertex ? base + 8 : base;
}

// The class steers depth writes, the render pass and the light group's alpha flag in the
// constructor. An unlisted mode counts as opaque.
int32_t ParticleBucket::BlendClass(int32_t m) {
  switch (m) {
    case 1: case 5: case 6: case 7: case 8: case 9: return 2;
    case 2: case 3: case 4: case 10: case 11: case 12: case 13: case 14: return 1;
    default: return 0;
  }
}

ParticleBucket::ParticleBucket(Scene* scene, const ParticleBucketKey& key, int32_t variant, bool instancing)
    : RenderObjectInterface(scene, kRenderObjectKind, 2), mKey(key), mVariant(variant), mbInstancing(instancing) {
  // Vertex buffers: the variant's components, four corner vertices a particle
  // unless instanced.
  const bool fourVertex = !instancing;
  mStride = StrideFor(variant, fourVertex);
  // Two pairs, because SubmitViews moves on to the other one after each frame it prepares for
  // drawing.
  for (int32_t i = 0; i < 2; ++i) {
    auto* buffer = new R7VertexBuffer();
    buffer->SetComponent(0, 0, 4, eVTypeFloat);
    buffer->SetComponent(7, 16, 4, eVTypeFloat);
    buffer->SetComponent(6, 32, 4, eVTypeFloat);
    buffer->SetComponent(5, 48, 4, eVTypeU8N);
    if (variant >= 2) buffer->SetComponent(2, 52, 4, eVTypeFloat);
    if (fourVertex) buffer->SetComponent(1, variant >= 2 ? 68 : 52, 2, eVTypeFloat);
    buffer->mVertSize = mStride;
    buffer->mUsage = eResourceUsage_Dynamic;
    buffer->SetMemoryCategory(R7RenderResource::eMemory_ParticleMesh);
    mpVertexBuffers[i] = buffer;
    auto* array = new R7VertexArray();
    array->ClearStreams(buffer);
    array->SetIndexBuffer(StaticRenderResources::GetIndexBuffer(StaticRenderResources::eIndexBuffer_Quads));
    // Instanced: the shared four corners are the geometry every particle's
    // one record repeats.
    if (instancing)
      array->SetMainVertexBuffer(StaticRenderResources::GetVertexBuffer(StaticRenderResources::eVertexBuffer_Corners));
    mpVertexArrays[i] = array;
  }
  // The sprite's size, sheet and blend mode.
  int32_t spriteBlend = 0;
  if (ParticleSprite* sprite = mKey.mhSprite.Get()) {
    mSpriteSize = sprite->mSpriteSize;
    mSheetX = sprite->mTextureX;
    mSheetY = sprite->mTextureY;
    spriteBlend = sprite->mBlendMode.mVal;
  }
  // A key mode of -1 means the sprite's own mode; without a sprite that is 0, which counts as
  // opaque.
  mBlendMode = mKey.mAlphaMode != -1 ? mKey.mAlphaMode : spriteBlend;
  const int32_t blendClass = BlendClass(mBlendMode);
  // Parameter blocks: the lights, material and particle blocks one after
  // another in the bucket's own buffer; all three go up with the first frame
  // that draws the bucket.
  EffectParameterMask blocks;
  blocks.Set(BufferLights);
  blocks.Set(BufferMaterial);
  blocks.Set(BufferParticle);
  mpParameters = new R7EffectParameterBuffer();
  // Without storage the bucket lives on with a null buffer: UploadParameterBlocks then fails, so
  // no instance is recorded while the particles still age.
  if (mpParameters->AllocateForMask(blocks, mParameterOffsets, -1) <= 0 || !mpParameters->GetStorage()) {
    R7RenderResource::Destroy(mpParameters);
    mpParameters = nullptr;
  }
  mPendingBlocks = (1u << BufferLights) | (1u << BufferMaterial) | (1u << BufferParticle);
  // Lighting: a lit bucket takes its lights from the scene's group of that
  // name, seen from everywhere (the bounds cover the world); an unlit one
  // keeps full white ambient light.
  if (mKey.mLightingGroup != Symbol() && scene) {
    mpLights = std::make_unique<LightGroupInstance>();
    mpLights->mName = mKey.mLightingGroup;
    mpLights->mBoundsMin = Vector3(-100000.0f, -100000.0f, -100000.0f);
    mpLights->mBoundsMax = Vector3(100000.0f, 100000.0f, 100000.0f);
    mpLights->mLocalCenter = Vector3(0.0f, 0.0f, 0.0f);
    mpLights->mRadius = 100000.0f;
    mpLights->mFlags[LightGroupInstance::eFlag_HasAlpha] = blendClass != 0;
    mpLights->SetGroup(scene->GetLightGroup(mKey.mLightingGroup, true));
  }
  // This also runs for a lit bucket, whose block holds these values until UpdateLights builds the
  // real ones.
  ClearObjectLightEnvironment(mLights, Color(1.0f, 1.0f, 1.0f, 0.0f));
  // Material: nothing but the alpha reference of the tested modes.
  constexpr int32_t kAlphaReference = 30;   // the description's entry that becomes sAlphaRef
  MaterialDescription material;
  material[kAlphaReference] = 0.5f;
  FillMaterialParameters(mMaterial, material);
  // Render states and pass.
  mRenderState.SetBlendMode(mBlendMode);
  mAlphaFlags = BlendModeToAlphaFlags(mBlendMode);
  if (blendClass == 0) {
    mRenderState.SetField(R7RenderStateBlock::eZWriteEnable, 1);
    mRenderState.SetField(R7RenderStateBlock::eZEnable, 1);
    mRenderState.SetField(R7RenderStateBlock::eColorWriteEnable, 15);
    mRenderPass = 4;
  } else if (!mKey.mbLowResolution) {
    // Depth is tested but not written, so the see-through parts of a sprite do not block what is
    // drawn after it.
    mRenderState.SetField(R7RenderStateBlock::eZWriteEnable, 0);
    mRenderState.SetField(R7RenderStateBlock::eColorWriteEnable, 7);
    mRenderState.SetField(R7RenderStateBlock::eZEnable, 1);
    mRenderPass = 4;
  } else {
    // Here the fixed depth test is off; GetEffectFeatures asks for an extra effect feature for
    // such buckets, and SubmitViews binds the quarter-size depth targets.
    mRenderState.SetField(R7RenderStateBlock::eZWriteEnable, 0);
    mRenderState.SetField(R7RenderStateBlock::eZEnable, 0);
    mRenderState.SetField(R7RenderStateBlock::eColorWriteEnable, 15);
    mRenderState.SetField(R7RenderStateBlock::eSeparateAlphaBlendEnable, 1);
    mRenderState.SetField(R7RenderStateBlock::eSrcBlendAlpha, 0);
    mRenderState.SetField(R7RenderStateBlock::eDestBlendAlpha, 5);
    mRenderPass = 5;
  }
}

ParticleBucket::~ParticleBucket() {
  for (int32_t i = 0; i < 2; ++i) {
    R7RenderResource::Destroy(mpVertexArrays[i]);
    R7RenderResource::Destroy(mpVertexBuffers[i]);
  }
  R7RenderResource::Destroy(mpParameters);
  for (ParticleEntry& p : mParticles) ReleaseState(p.mpState);
  mParticles.clear();
  mpGroup = nullptr;
}

ParticleBucket* CreateParticleBucket(const ParticleBucketKey& key, SceneParticleSet* set) {
  const bool vtf = RenderDevice::HasCapability(RenderDevice::eCap_VertexTextures);
  // Instancing comes with shader model 3 vertex programs.
  const bool instancing = RenderDevice::HasCapability(RenderDevice::eCap_VertexShader3);
  Scene* scene = set ? set->GetScene() : nullptr;
  ParticleBucket* bucket = nullptr;
  // Face direction on a device without vertex textures gives 2 + 1 = 3, the default case.
  switch (ParticleBucket::VariantFor(key.mbFaceDirection, vtf)) {
    case 0: bucket = new ParticleBucketImpl<0>(scene, key, instancing); break;
    case 1: bucket = new ParticleBucketImpl<1>(scene, key, instancing); break;
    case 2: bucket = new ParticleBucketImpl<2>(scene, key, instancing); break;
    default: bucket = new ParticleBucketImpl<3>(scene, key, instancing); break;
  }
  if (set && key.mParticleGroup != Symbol()) {
    if (ParticleAffectorGroup* group = set->FindAffectorGroup(key.mParticleGroup, true))
      bucket->SetAffectorGroup(group);
  }
  return bucket;
}

void ParticleBucket::AdjustReserve(int32_t n) {
  // The sum is taken in 64 bits so that it cannot overflow before the clamp; 1,000,000 plus
  // 100,000 ends at 1,048,576. A negative n lowers the reserve, never below zero.
  const int64_t sum = static_cast<int64_t>(mReserve) + n;
  mReserve = static_cast<int32_t>(std::clamp<int64_t>(sum, 0, kMaxParticles));
}

void ParticleBucket::AddParticles(const ParticleSpawnRecord* records, int32_t count) {
  const ParticleProperties* properties = mKey.mhProperties.Get();
  const int32_t n = properties ? properties->mAnimations.GetSize() : 0;
  const Vector3 g = mpGroup ? mpGroup->mForceSum : Vector3();
  if (count <= 0 || !records) {
    // Even an empty delivery restarts the empty clock, which CanBeDeleted compares with its five
    // seconds.
    mEmptyTime = 0.0f;
    return;
  }
  // With 1,048,570 live particles and 10 records, room is 6, so 6 are taken and 4 dropped. The
  // records were counted as live before they came here, so the ones taken need no increment.
  const int32_t room = kMaxParticles - static_cast<int32_t>(mParticles.size());
  const int32_t taken = std::min(count, std::max(room, 0));
  // What does not fit is dropped and taken off its emitter's count.
  for (int32_t k = taken; k < count; ++k)
    if (records[k].mpState) records[k].mpState->mLiveCount.fetch_sub(1, std::memory_order_acq_rel);
  const size_t wanted = std::max<size_t>(static_cast<size_t>(mReserve), mParticles.size() + taken);
  if (wanted > mParticles.capacity()) mParticles.reserve(wanted);
  for (int32_t k = 0; k < taken; ++k) {
    const ParticleSpawnRecord& r = records[k];
    ParticleEntry e{};
    e.mpState = r.mpState;
    AddStateRef(e.mpState);
    e.mPosition = r.mPosition;
    e.mVelocity = r.mVelocity;
    const float sx = r.mSizeX * mSpriteSize.x, sy = r.mSizeY * mSpriteSize.y;
    const float c = std::cos(r.mRotation), s = std::sin(r.mRotation);
    // Rotation times scale, so the size applies before the turn: a quarter turn with sx 2 and sy 1
    // gives the rows (0, -1) and (2, 0).
    e.mOrientation[0] = c * sx;
    e.mOrientation[1] = -s * sy;
    e.mOrientation[2] = s * sx;
    e.mOrientation[3] = c * sy;
    e.mRadius = sx - sy >= 0.0f ? sx : sy;
    // Halving leaves headroom in the 8-bit vertex colour: a spawned 1.0 becomes byte 127, and 2.0
    // reaches 255.
    e.mIntensity = r.mIntensity * 0.5f;
    e.mAlpha = r.mAlpha * 0.5f;
    e.mLifetime = r.mLifespan;
    e.mFrameRate = r.mAnimationRate;
    e.mBounce = r.mBounce;
    e.mSpriteAnimation = r.mSpriteAnimation;
    e.mAge = r.mPreAge;
    // A particle born part-way through a step is moved to where constant force would have taken
    // it: p + v a + g a^2 / 2. The position must be updated first, since it needs the starting
    // velocity.
    if (r.mPreAge > 1e-6f) {
      const float a = r.mPreAge;
      e.mPosition = e.mPosition + e.mVelocity * a + g * (a * a * 0.5f);
      e.mVelocity = e.mVelocity + g * a;
    }
    e.mPropertyIndex = r.mPropertyAnimation;
    // The centre of the animation's texture row, (index + 0.5) / n: index 2 of 4 gives 0.625.
    e.mPropertyRow = n > 0 ? static_cast<float>(r.mPropertyAnimation) / static_cast<float>(n) + 0.5f / static_cast<float>(n)
                           : 0.0f;
    e.mScaleBySpeed = r.mScaleBySpeed;
    mParticles.push_back(e);
  }
  mEmptyTime = 0.0f;
}

void ParticleBucket::ReleaseParticles() {
  for (ParticleEntry& p : mParticles) {
    // The count is lowered before the reference goes, because that reference may be the last one
    // keeping the state alive.
    p.mpState->mLiveCount.fetch_sub(1, std::memory_order_acq_rel);
    ReleaseState(p.mpState);
  }
  mParticles.clear();
}

// --- Simulation ---------------------------------------------------------------------------------------------

template <bool kWorld>
void ParticleBucket::SimulateSpace(float dt, const ParticleAffectorSnapshot& s, uint32_t* counters) {
  // The bounds start inverted so that the first survivor sets both ends; they stay inverted when
  // no particle survives.
  Vector3 lo(3.4028235e38f, 3.4028235e38f, 3.4028235e38f), hi(-3.4028235e38f, -3.4028235e38f, -3.4028235e38f);
  size_t i = 0;
  while (i < mParticles.size()) {
    ParticleEntry& p = mParticles[i];
    ParticleEmitterState* S = p.mpState;
    const float t = S->mTimeScale * dt;
    p.mAge += t;
    // Written as a negation so that a particle dies at exactly its lifetime, and also when either
    // value is NaN.
    bool dies = !(p.mLifetime > p.mAge);
    if (!dies && s.mKillPlaneCount > 0) {
      // The counters are reloaded for every particle, so each one has its own allowance. With a
      // count of 1 in a slot, the first plane the particle is beyond uses it up and the second
      // kills it.
      for (int32_t k = 0; k < s.mKillCountCount; ++k) counters[k] = s.mpKillCounts[k];
      for (int32_t k = 0; k < s.mKillPlaneCount; ++k) {
        const ParticleKillPlaneParams& plane = s.mpKillPlanes[k];
        if (Dot(plane.mNormal, p.mPosition) + plane.mDistance >= 0.0f) {
          uint32_t& c = counters[plane.mKillCountSlot < static_cast<uint32_t>(s.mKillCountCount) ? plane.mKillCountSlot : 0];
          if (c == 0) {
            dies = true;
            break;
          }
          --c;
        }
      }
    }
    if (!dies) {
      for (int32_t k = 0; k < s.mCollisionPlaneCount; ++k) {
        const ParticleCollisionPlaneParams& plane = s.mpCollisionPlanes[k];
        const float v = Dot(plane.mNormal, p.mPosition) + plane.mDistance;
        // The negative side of a plane is the free side. Only the first plane found crossed is
        // handled in a step.
        if (!(v >= 0.0f)) continue;
        const float l2 = Dot(p.mVelocity, p.mVelocity);
        const float L = l2 - 1e-20f < 0.0f ? 1.0f : std::sqrt(l2);
        const Vector3 u = p.mVelocity * (1.0f / L);
        float c = Dot(u, plane.mNormal);
        // c is the share of the motion that goes into the plane. The floor avoids dividing by
        // zero, and makes a particle beyond the plane but moving along or out of it look very
        // deep, which normally kills it below.
        if (c - 1e-6f < 0.0f) c = 1e-6f;
        // The distance back along the path to the plane: v 0.03 at c 0.5 gives 0.06. Anything over
        // 0.1 dies instead of bouncing.
        float depth = v / c;
        if (depth > 0.1f) {
          dies = true;
          break;
        }
        // Slightly more than the depth, so the particle lands on the free side: 0.06 becomes
        // 0.0616.
        depth = depth * 1.01f + 0.001f;
        p.mPosition = p.mPosition - u * depth;
        // Mirrors the velocity about the plane, v - 2 (v . n) n, then scales it by the three
        // bounce factors.
        const float d = -2.0f * Dot(p.mVelocity, plane.mNormal);
        p.mVelocity = (p.mVelocity + plane.mNormal * d) * (plane.mBounce * p.mBounce * S->mGlobalBounce);
        break;
      }
    }
    if (dies) {
      S->mLiveCount.fetch_sub(1, std::memory_order_acq_rel);
      // The last entry fills the gap and i stays put, so the moved particle is simulated next. S
      // was read beforehand because p is overwritten here.
      if (i + 1 < mParticles.size()) p = mParticles.back();
      mParticles.pop_back();
      ReleaseState(S);
      continue;
    }
    Vector3 A = s.mForceSum * S->mGlobalForce;
    for (int32_t k = 0; k < s.mAttractorCount; ++k) {
      const ParticleAttractorParams& at = s.mpAttractors[k];
      const Vector3 D = at.mPosition - p.mPosition;
      const float l2 = Dot(D, D);
      const float L = l2 - 1e-20f < 0.0f ? 1.0f : std::sqrt(l2);
      // The pull fades linearly to zero at the range: with an inverse range of 0.1, a distance of
      // 4 leaves 0.6 and 10 or more leaves nothing.
      float f = 1.0f - at.mInverseRange * L;
      if (f < 0.0f) f = 0.0f;
      A = A + D * (at.mStrength * f * S->mGlobalAttraction / L);
    }
    // The offset is a whole jump, so it is not scaled by time. Local-space particles follow the
    // emitter's matrix instead.
    if constexpr (kWorld) p.mPosition = p.mPosition + S->mTeleportOffset;
    // The position moves with the old velocity; the new acceleration shows in the position from
    // the next step on.
    p.mPosition = p.mPosition + p.mVelocity * t;
    p.mVelocity = p.mVelocity + A * t;
    const float r = p.mRadius;
    const Vector3 a(p.mPosition.x - r, p.mPosition.y - r, p.mPosition.z - r);
    const Vector3 b(p.mPosition.x + r, p.mPosition.y + r, p.mPosition.z + r);
    if (lo.x - a.x >= 0.0f) lo.x = a.x;
    if (lo.y - a.y >= 0.0f) lo.y = a.y;
    if (lo.z - a.z >= 0.0f) lo.z = a.z;
    if (hi.x - b.x < 0.0f) hi.x = b.x;
    if (hi.y - b.y < 0.0f) hi.y = b.y;
    if (hi.z - b.z < 0.0f) hi.z = b.z;
    ++i;
  }
  mBoundsMin = lo;
  mBoundsMax = hi;
}

void ParticleBucket::Simulate(float dt) {
  ParticleAffectorSnapshot snapshot;
  if (mpGroup) snapshot = mpGroup->TakeSnapshot();
  // counters points into this buffer, so it has to outlive the SimulateSpace call.
  TempBuffer counterBuffer;
  uint32_t* counters = nullptr;
  if (snapshot.mKillCountCount > 0) {
    counters = static_cast<uint32_t*>(
        counterBuffer.Allocate(snapshot.mKillCountCount * static_cast<int32_t>(sizeof(uint32_t)), 4));
    if (!counters) snapshot.mKillPlaneCount = 0;  // no room for the counters: no kill planes this step
  }
  ParticleEmitterState* local = mKey.mpState.get();
  TempBuffer localBuffer;
  if (local) {
    const size_t bytes = ParticleAffectorSnapshot::LocalSpaceBytes(snapshot);
    void* storage = bytes ? localBuffer.Allocate(static_cast<int32_t>(bytes), 16) : nullptr;
    if (bytes && !storage) {
      // Without room for the converted affectors, the step runs with none, rather than applying
      // world-space values to local positions.
      snapshot = ParticleAffectorSnapshot();
    } else {
      snapshot.ToLocalSpace(*local, storage);
    }
    SimulateSpace<false>(dt, snapshot, counters);
  } else {
    SimulateSpace<true>(dt, snapshot, counters);
  }
}
