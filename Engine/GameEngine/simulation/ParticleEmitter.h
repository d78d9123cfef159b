// ParticleEmitter: the agent module that spawns particles. An agent whose
// property set inherits "module_particleemitter.prop" gets one on its node
// (object data under the empty name). It takes every setting from the
// agent's 54 emitter keys (and "Runtime: Visible") through key callbacks,
// listens to the node's transform, and each frame, called by the scene's
// particle set, spawns particles into the bucket its bucket key selects.
//
// Ownership: the agent's node owns the emitter; the scene's particle set only
// lists it. The emitter holds one reference on its state; its bucket belongs
// to the set (the emitter counts itself in it and adds its reserve).
// Threads: main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "containers/LinkedList.h"
#include "containers/Set.h"
#include "core/Vector.h"
#include "handles/Handle.h"
#include "handles/PropertySet.h"
#include "handles/Ptr.h"
#include "meta/MetaClassDescription.h"
#include "render/scene/BlendMode.h"
#include "scene/Node.h"
#include "scene/SceneForward.h"
#include "simulation/ParticleEmitterState.h"
#include "simulation/ParticleEnumerations.h"

class ParticleBucket;
class ParticleProperties;
class ParticleSprite;
class ResourceConcreteLocation;
class SceneParticleSet;

class ParticleEmitter : public NodeListener, public ListNode<ParticleEmitter, 0> {
 public:
  static constexpr int32_t kEmitterKeyCount = 54;
  static constexpr int32_t kAffectorKeyCount = 9;
  static const char* const kKeyNames[kEmitterKeyCount + kAffectorKeyCount];  // emitter keys, then affector keys
  static constexpr const char* kModuleFileName = "module_particleemitter.prop";
  static constexpr float kDegreesToRadians = 0.017453292f;
  static constexpr int32_t kMaxSpawnPerFrame = 1 << 20;  // a due count beyond this is capped

  ParticleEmitter();
  ~ParticleEmitter() override;                      // Detach
  ParticleEmitter(const ParticleEmitter&) = delete;
  ParticleEmitter& operator=(const ParticleEmitter&) = delete;

  // The module's create function: one emitter for an agent of the module.
  static void CreateIfKeyed(Agent* agent, const Handle<PropertySet>& moduleProps);
  void Attach(Agent* agent);
  void Detach();
  void Update(float dt);                            // spawning: the scene particle set calls it each frame
  void ReleaseBucket();
  void OnNodeChanged() override { mbTransformDirty = true; }
  // The key-fed settings and the bucket key of another emitter (without its
  // state); nothing is attached: no agent, set, bucket, state or node.
  void CopySettings(const ParticleEmitter& other);

  // Writes the 54 emitter keys with their defaults as the module file.
  static bool SetupModuleKeys(ResourceConcreteLocation* location);
  static void AddModuleKeyDefaults(PropertySet& set);

  // --- Spawning helpers ----------------------------------------------------------------------------------
  Vector3 RandomSpawnPosition();
  Vector3 RandomSpawnDirection();
  void BuildPropertyAnimationIndices(const ParticleProperties& properties);
  void BuildSpriteAnimationIndices(const ParticleSprite& sprite);
  void UpdateLightingKey();

  // --- Key setters ----------------------------------------------------------------------------------------
  void SetEnabled(bool v);
  void SetLocalSpace(bool v);
  void SetEffectScale(float v) { mEffectScale = v; }
  void SetSpawnRate(float v) { mSpawnRate = v; }
  void SetBurstDuration(float v) { mBurstDuration = v; }
  void SetSpawnAngle(const Vector2& v);
  void SetSpawnShape(const EnumEmitterSpawnShape& v) { mSpawnShape = v.mVal; }
  void SetSpawnExtentMin(const Vector3& v) { mSpawnExtentMin = v; }
  void SetSpawnExtentMax(const Vector3& v) { mSpawnExtentMax = v; }
  void SetRenderLayer(int32_t v);
  void SetAlphaMode(const BlendMode& v);
  void SetLightingGroup(const Symbol& v);
  void SetParticleGroup(const Symbol& v);
  void SetLightingEnable(bool v);
  void SetLowResolution(bool v);
  void SetSoftDepthTest(bool v);
  void SetFadeNearStart(float v);
  void SetFadeNearEnd(float v);
  void SetFadeFarStart(float v);
  void SetFadeFarEnd(float v);
  void SetSizeX(float v) { mSizeX = v; }
  void SetSizeY(float v) { mSizeY = v; }
  void SetScaleMin(float v) { mScaleMin = v; }
  void SetScaleMax(float v) { mScaleMax = v; }
  void SetSpeedMin(float v) { mSpeedMin = v; }
  void SetSpeedMax(float v) { mSpeedMax = v; }
  void SetLifespanMin(float v) { mLifespanMin = v; }
  void SetLifespanMax(float v) { mLifespanMax = v; }
  void SetRotationMin(float v) { mRotationMin = v * kDegreesToRadians; }
  void SetRotationMax(float v) { mRotationMax = v * kDegreesToRadians; }
  void SetIntensityMin(float v) { mIntensityMin = v; }
  void SetIntensityMax(float v) { mIntensityMax = v; }
  void SetAlphaMin(float v) { mAlphaMin = v; }
  void SetAlphaMax(float v) { mAlphaMax = v; }
  void SetBounceMin(float v) { mBounceMin = v; }
  void SetBounceMax(float v) { mBounceMax = v; }
  void SetInheritVelocity(float v) { mInheritVelocity = v; }
  void SetFaceDirection(bool v);
  void SetScaleBySpeed(float v) { mScaleBySpeed = v; }
  void SetSprite(const Handle<ParticleSprite>& v);
  void SetSpriteAnimations(const Set<Symbol>& v);
  void SetSpriteAnimationCycles(float v) { mSpriteAnimationCycles = v; }
  void SetSpriteAnimationRate(float v) { mSpriteAnimationRate = v; }
  void SetSpriteAnimationSmooth(bool v);
  void SetProperties(const Handle<ParticleProperties>& v);
  void SetPropertyAnimations(const Set<Symbol>& v);
  void SetGlobalAlpha(float v);
  void SetGlobalColorCorrection(float v);
  void SetGlobalForce(float v);
  void SetGlobalAttraction(float v);
  void SetGlobalBounce(float v);
  void SetTeleportThreshold(float v) { mTeleportThreshold = v; }
  void SetTimeScale(float v);
  void SetPreRoll(bool v) { mbPreRoll = v; }
  void SetVisible(bool v);

  // --- Queries ---------------------------------------------------------------------------------------------
  ParticleEmitterState* GetState() const { return mpState.get(); }
  ParticleBucket* GetBucket() const { return mpBucket; }
  SceneParticleSet* GetSet() const { return mpSet; }
  const ParticleBucketKey& GetBucketKey() const { return mBucketKey; }
  int32_t GetLiveCount() const;                     // 0 without a state
  int32_t TakeSpawnCounter();                       // answers it and sets it to 0

  // Settings, public for the module's tests and tools.
  int32_t mSpawnShape = EnumEmitterSpawnShape::eEmitterSpawn_Box;
  Vector3 mSpawnExtentMin, mSpawnExtentMax;
  Vector2 mSpawnAngle;
  Set<Symbol> mPropertyAnimationNames, mSpriteAnimationNames;
  std::vector<int32_t> mPropertyAnimationIndices, mSpriteAnimationIndices;
  float mSizeX = 0.0f, mSizeY = 0.0f;
  Symbol mLightingGroup;
  int32_t mReservedCount = 0;
  int32_t mSpawnCounter = 0;
  float mEffectScale = 1.0f, mSpawnRate = 0.0f, mBurstDuration = -1.0f, mAccumulator = 0.0f;
  float mSpeedMin = 0.0f, mSpeedMax = 0.0f, mLifespanMin = 1.0f, mLifespanMax = 1.0f;
  float mSpriteAnimationRate = 0.0f, mSpriteAnimationCycles = 0.0f;
  float mScaleMin = 1.0f, mScaleMax = 1.0f, mRotationMin = 0.0f, mRotationMax = 0.0f;
  float mIntensityMin = 1.0f, mIntensityMax = 1.0f, mAlphaMin = 1.0f, mAlphaMax = 1.0f;
  float mBounceMin = 1.0f, mBounceMax = 1.0f, mTeleportThreshold = -1.0f, mInheritVelocity = 0.0f;
  float mScaleBySpeed = 0.0f, mBurstElapsed = 0.0f;
  float mConeCosine = 1.0f, mConeXScale = 0.0f, mConeYScale = 0.0f;
  bool mbEnabled = false, mbPreRoll = false, mbLocalSpace = false, mbLightingEnable = false;
  bool mbTransformDirty = true, mbLightingDirty = true, mbStarted = false;
  Vector3 mPreviousPosition;

 private:
  template <class T>
  void ChangeKey(T& field, const T& value);         // stores a different value and lets the bucket go

  SceneParticleSet* mpSet = nullptr;
  ParticleBucket* mpBucket = nullptr;
  Ptr<ParticleEmitterState> mpState;
  Ptr<Scene> mpScene;
  Ptr<Agent> mpAgent;
  ParticleBucketKey mBucketKey;
};

template <> struct MetaTypeName<ParticleEmitter> { static constexpr MetaName kName{"ParticleEmitter"}; };
// No members; new, delete, construct, copy (an unattached emitter with the
// source's settings, see CopySettings) and destroy.
template <> struct MetaBuilder<ParticleEmitter> {
  static const MetaObjectOperations kOperations;
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};

// Registers the emitter and affector modules' create functions.
void RegisterParticleAgentModules();
