// ParticleBucket: the live particles of every emitter of one scene that draws
// with the same settings (equal ParticleBucketKey). Emitters add particles on
// the main thread; once per drawn frame the bucket culls itself against the
// views that show it, records one render instance per visible view, and hands
// a simulation job to the "CPU" pool, which moves the particles and then
// queues one fill job per visible view that sorts them back to front and
// writes their vertices; after the frame's jobs the draw counts are set.
//
// Four variants: ParticleBucketImpl<N>, N = (face direction ? 2 : 0) +
// (vertex texture fetch ? 0 : 1). Variants 0 and 2 leave the property curves
// to the vertex shader; 1 and 3 sample them on the CPU. Variants 2 and 3
// carry the velocity and scale-by-speed to the shader. All four keep one
// particle record; only the vertex layout and the fill differ.
//
// Ownership: the scene's particle set owns its buckets. A bucket holds a
// reference on each particle's emitter state, the key's references, a
// counted Ptr on its affector group, its vertex buffers and arrays, and the
// parameter buffer of its lights, material and particle blocks (all given up
// through deferred destruction).
// Threads: AddParticles, the emitter counts, Render and SetDrawCounts on the
// main thread; Simulate and the fill jobs on "CPU" workers within the
// frame's render step, while no main-thread code touches the particles.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "containers/LinkedList.h"
#include "core/Matrix4.h"
#include "core/Vector.h"
#include "handles/Handle.h"
#include "handles/Ptr.h"
#include "render/device/MaterialParameters.h"
#include "render/device/R7EffectBinary.h"
#include "render/device/R7EffectParameterType.h"
#include "render/device/R7RenderStateBlock.h"
#include "render/scene/LightGroupInstance.h"
#include "render/scene/ObjectLightEnvironment.h"
#include "render/scene/RenderObjectInterface.h"
#include "simulation/ParticleAffectorGroup.h"
#include "simulation/ParticleEmitterState.h"

class JobCounter;
class LinearHeap;
class ParticleBucket;
class ParticleProperties;
class ParticleSprite;
class R7Effect;
class R7EffectParameterBuffer;
class R7VertexArray;
class R7VertexBuffer;
class RenderFrameUpdateList;
struct RenderInst;
class SceneParticleSet;

// One particle, the same record in every variant.
struct ParticleEntry {
  ParticleEmitterState* mpState;        // one reference held
  Vector3 mPosition;                    // world, or the emitter's space for a local-space bucket
  Vector3 mVelocity;
  float mOrientation[4];                // 2x2 rows: (c sx, -s sy), (s sx, c sy)
  float mRadius;
  float mBounce;
  float mIntensity;                     // half of the spawned value
  float mAlpha;                         // half of the spawned value
  float mLifetime;
  float mFrameRate;
  float mAge;
  int32_t mSpriteAnimation;
  float mPropertyRow;                   // variants 0, 2: texture row coordinate
  int32_t mPropertyIndex;               // variants 1, 3: the animation index
  float mScaleBySpeed;                  // variants 2, 3
};

// Where a view's fill job writes, and what it reads.
struct ParticleViewFill {
  Matrix4 mViewMatrix;
  JobCounter* mpJobs = nullptr;
  const ParticleProperties* mpProperties = nullptr;
  const ParticleSprite* mpSprite = nullptr;
  ParticleBucket* mpBucket = nullptr;
  uint8_t* mpVertices = nullptr;        // room for mCapacity particles
  int32_t mCapacity = 0;
  int32_t* mpWritten = nullptr;         // particles written
  bool mbFourVertex = true;             // four corner vertices per particle (no hardware instancing)
};

// A view's instance waiting for its count (in the frame heap).
struct ParticleDrawCount {
  LinearHeap* mpHeap = nullptr;
  RenderInst* mpInst = nullptr;
  int32_t mWritten = 0;                 // particles the view's fill wrote
  bool mbInstanced = false;             // one instance a particle over the shared corners
};

struct ParticleBucketJob {
  ParticleBucket* mpBucket = nullptr;
  JobCounter* mpJobs = nullptr;
  float mTimeStep = 0.0f;
  void (*mpFill)(void* fill) = nullptr;
  int32_t mViewCount = 0;
  ParticleViewFill* mpViews = nullptr;
};

class ParticleBucket : public RenderObjectInterface, public ListNode<ParticleBucket, 0> {
 public:
  static constexpr float kDeleteAfterEmptySeconds = 5.0f;
  static constexpr int32_t kMaxParticles = 1 << 20;   // per bucket; what does not fit is dropped
  static constexpr uint32_t kRenderObjectKind = 4;
  static constexpr uint32_t kDirtyEffect = 0x20;
  static constexpr uint32_t kDirtyLights = 0x8;

  // Variant for the two settings; the device's caps decide vertex fetch.
  static int32_t VariantFor(bool faceDirection, bool vertexTextureFetch) {
    return (faceDirection ? 2 : 0) + (vertexTextureFetch ? 0 : 1);
  }
  // Bytes per vertex of a variant, with or without the corner stream.
  static int32_t StrideFor(int32_t variant, bool fourVertex);
  // Blend class: 2 blended, 1 alpha tested, 0 opaque.
  static int32_t BlendClass(int32_t blendMode);

  ParticleBucket(Scene* scene, const ParticleBucketKey& key, int32_t variant, bool instancing);
  ~ParticleBucket() override;
  ParticleBucket(const ParticleBucket&) = delete;
  ParticleBucket& operator=(const ParticleBucket&) = delete;

  // --- Main thread ----------------------------------------------------------------------------------------
  void AddParticles(const ParticleSpawnRecord* records, int32_t count);
  void AddEmitter() { ++mEmitterCount; }
  void RemoveEmitter() { if (mEmitterCount > 0) --mEmitterCount; }
  void AdjustReserve(int32_t n);
  bool CanBeDeleted() const { return mEmitterCount == 0 && mEmptyTime > kDeleteAfterEmptySeconds; }
  void RenderFrame(RenderObjectSubmitContext* context) override;   // Render
  void SelectEffect();
  uint32_t GetEffectFeatures() const;               // the feature bits SelectEffect asks for
  // Drops every particle, taking each off its emitter's live count.
  void ReleaseParticles();
  // Culls and records the frame's views and submits the simulation; false
  // when the bucket declines to draw (quality changed, no effect, sprite or
  // variant), before any job was submitted.
  bool SubmitViews(RenderObjectSubmitContext* context);

  // --- Jobs -------------------------------------------------------------------------------------------------
  void Simulate(float dt);
  static void RunSimulationJob(void* job);
  static void FillViewJob(void* fill);
  static void SetDrawCounts(void* record);
  // The fill of one view, run on the caller (the jobs call it).
  int32_t FillView(const ParticleViewFill& fill) const;

  // --- Queries ----------------------------------------------------------------------------------------------
  const ParticleBucketKey& GetKey() const { return mKey; }
  int32_t GetVariant() const { return mVariant; }
  int32_t GetParticleCount() const { return static_cast<int32_t>(mParticles.size()); }
  const std::vector<ParticleEntry>& GetParticles() const { return mParticles; }
  std::vector<ParticleEntry>& GetParticles() { return mParticles; }
  int32_t GetEmitterCount() const { return mEmitterCount; }
  int32_t GetReserve() const { return mReserve; }
  float GetEmptyTime() const { return mEmptyTime; }
  void SetEmptyTime(float t) { mEmptyTime = t; }
  int32_t GetRenderPass() const { return mRenderPass; }
  int32_t GetStride() const { return mStride; }
  int32_t GetBlendMode() const { return mBlendMode; }
  bool IsInstanced() const { return mbInstancing; }
  const R7RenderStateBlock& GetRenderState() const { return mRenderState; }
  const Vector3& GetBoundsMin() const { return mBoundsMin; }
  const Vector3& GetBoundsMax() const { return mBoundsMax; }
  ParticleAffectorGroup* GetAffectorGroup() const { return mpGroup.get(); }
  void SetAffectorGroup(ParticleAffectorGroup* group) { mpGroup = group; }
  R7VertexBuffer* GetVertexBuffer(int32_t pair) const { return mpVertexBuffers[pair & 1]; }
  uint32_t GetEffectKeyFeatures() const { return mEffectFeatures; }
  int32_t GetNextPair() const { return mPairIndex; }
  R7VertexArray* GetVertexArray(int32_t pair) const { return mpVertexArrays[pair & 1]; }
  // The lights and material blocks the bucket hands its effect, and the
  // lit bucket's light group instance (null without a lighting group).
  const float* GetLightsBlock() const { return mLights; }
  const float* GetMaterialBlock() const { return mMaterial; }
  LightGroupInstance* GetLightGroupInstance() const { return mpLights.get(); }
  uint32_t GetLightFlags() const { return mLightFlags; }
  // The buffer holding those blocks and the particle block, which every
  // view's table binds (null when its storage could not be had), and the
  // offset in floats of a block in it (-1 for the other ids).
  R7EffectParameterBuffer* GetParameterBuffer() const { return mpParameters; }
  int32_t GetParameterOffset(int32_t id) const {
    return id >= 0 && id < kEffectBufferParameterCount ? mParameterOffsets[id] : -1;
  }

 private:
  template <bool kWorld>
  void SimulateSpace(float dt, const ParticleAffectorSnapshot& snapshot, uint32_t* counters);
  template <int32_t kVariant>
  int32_t FillViewVariant(const ParticleViewFill& fill) const;
  void UpdateLights();
  // Queues the blocks changed since their last upload on the frame's update
  // list; false when one of them could not be queued (it stays pending).
  bool UploadParameterBlocks(RenderFrameUpdateList* updates);

  ParticleBucketKey mKey;
  Ptr<ParticleAffectorGroup> mpGroup;
  Vector2 mSpriteSize;
  int32_t mSheetX = 0, mSheetY = 0;
  float mEmptyTime = 0.0f;
  int32_t mEmitterCount = 0;
  int32_t mReserve = 0;
  Vector3 mBoundsMin, mBoundsMax;
  int32_t mRenderPass = 4;
  R7VertexBuffer* mpVertexBuffers[2] = {};
  R7VertexArray* mpVertexArrays[2] = {};
  int32_t mPairIndex = 0;
  int32_t mStride = 0;
  int32_t mVariant = 0;
  bool mbInstancing = false;
  int32_t mBlendMode = 1;
  uint32_t mAlphaFlags = 0;
  uint32_t mEffectFeatures = 0;
  bool mbEffectSelected = false;
  Handle<R7EffectBinary> mhEffect;
  R7RenderStateBlock mRenderState;
  std::unique_ptr<LightGroupInstance> mpLights;
  uint32_t mLightFlags = 0;             // what the light environment answered
  float mLights[ObjectLights::kBlockFloats] = {};
  float mMaterial[kMaterialBufferFloats] = {};
  // The lights, material and particle blocks as the effect reads them: one
  // buffer of the bucket's own, so a frame binds it instead of copying the
  // blocks into every view's table; a block reaches it through the frame's
  // uploads when it changed (bit 1 << id pending).
  R7EffectParameterBuffer* mpParameters = nullptr;
  int32_t mParameterOffsets[kEffectBufferParameterCount] = {};
  uint32_t mPendingBlocks = 0;
  std::vector<ParticleEntry> mParticles;
};

// The variants differ only in what they were made with; the particle set
// creates them through CreateParticleBucket.
template <int32_t N>
class ParticleBucketImpl : public ParticleBucket {
 public:
  ParticleBucketImpl(Scene* scene, const ParticleBucketKey& key, bool instancing)
      : ParticleBucket(scene, key, N, instancing) {}
};

// A new bucket of the variant the key and the device's caps choose.
ParticleBucket* CreateParticleBucket(const ParticleBucketKey& key, SceneParticleSet* set);
