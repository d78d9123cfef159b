// ParticleEmitter: the state, the bucket key, the module's life, its keys and
// setters, and the per-frame update that spawns particles.
#include "simulation/ParticleEmitter.h"

#include <algorithm>
#include <cmath>

#include "core/Quaternion.h"
#include "core/Random.h"
#include "core/TempBuffer.h"
#include "handles/FunctionBase.h"
#include "platform/base/ProgramServices.h"
#include "render/device/RenderDevice.h"
#include "scene/Agent.h"
#include "scene/AgentModules.h"
#include "scene/Scene.h"
#include "scene/SceneParticleSet.h"
#include "simulation/ParticleAffector.h"
#include "simulation/ParticleBucket.h"
#include "simulation/ParticleResources.h"

// --- State and key ----------------------------------------------------------------------------------------

ParticleEmitterState::ParticleEmitterState() {
  // Identity matrices keep the state usable until Update first sees a dirty transform on an agent
  // with a node. Before that nothing in this code writes them.
  mWorldMatrix.SetIdentity();
  mInverseWorldMatrix.SetIdentity();
}

// Turns the near fade range into a multiplier, so that a fade needs no division later. Near start
// lies beyond near end: with the default keys 1.0 and 0.5 the result is 1 / 0.5 = 2. If start is
// at or below end, the floor of 0.001 caps the scale at 1000 and rules out a division by zero or a
// negative scale.
void ParticleEmitterState::UpdateFadeNearScale() {
  mFadeNearScale = 1.0f / std::max(mFadeNearStart - mFadeNearEnd, 0.001f);
}

// The far range runs the other way, with end beyond start, so the subtraction is swapped: the
// default keys 299 and 300 give 1 / 1 = 1. The same 0.001 floor applies.
void ParticleEmitterState::UpdateFadeFarScale() {
  mFadeFarScale = 1.0f / std::max(mFadeFarEnd - mFadeFarStart, 0.001f);
}

// Applies a reference change and deletes the state when the new count reaches zero. fetch_add
// returns the old value, so delta is added again to get the new one: old 1 with delta -1 gives 0,
// and the state goes. Acquire-release ordering makes the writes of other threads that dropped
// their reference visible before the delete.
void PtrRefCountHook(ParticleEmitterState* state, int delta) {
  if (state->mRefCount.fetch_add(delta, std::memory_order_acq_rel) + delta <= 0) {
    state->mpEmitter = nullptr;
    delete state;
  }
}

// Decides whether two emitters may share a bucket. mpState is compared by address: SetLocalSpace
// puts the emitter's own state there, so local-space emitters do not match each other, while
// world-space ones leave it null and can match. A field added to the key must be compared here
// too, or emitters that differ in it would land in one bucket.
bool ParticleBucketKey::operator==(const ParticleBucketKey& o) const {
  return mpState.get() == o.mpState.get() && mQualityLevel == o.mQualityLevel && mRenderLayer == o.mRenderLayer &&
         mAlphaMode == o.mAlphaMode && mhProperties == o.mhProperties && mhSprite == o.mhSprite &&
         mLightingGroup == o.mLightingGroup && mParticleGroup == o.mParticleGroup &&
         mbFaceDirection == o.mbFaceDirection && mbSpriteAnimationSmooth == o.mbSpriteAnimationSmooth &&
         mbLowResolution == o.mbLowResolution && mbSoftDepthTest == o.mbSoftDepthTest;
}

// --- Keys -------------------------------------------------------------------------------------------------

const char* const ParticleEmitter::kKeyNames[kEmitterKeyCount + kAffectorKeyCount] = {
    "Emitter - Enabled", "Emitter - Local Space", "Emitter - Effect Scale", "Emitter - Spawn Rate",
    "Emitter - Spawn Burst Duration", "Emitter - Spawn Angle", "Emitter - Spawn Shape",
    "Emitter - Spawn Extent Min", "Emitter - Spawn Extent Max", "Emitter - Render Layer", "Emitter - Alpha Mode",
    "Emitter - Lighting Group", "Emitter - Particle Group", "Emitter - Lighting Enable",
    "Emitter - Low Resolution", "Emitter - Soft Depth Test", "Emitter - Fade Near Start",
    "Emitter - Fade Near End", "Emitter - Fade Far Start", "Emitter - Fade Far End", "Emitter - PP ScaleX",
    "Emitter - PP ScaleY", "Emitter - PP Scale Min", "Emitter - PP Scale Max", "Emitter - PP Speed Min",
    "Emitter - PP Speed Max", "Emitter - PP Lifespan Min", "Emitter - PP Lifespan Max",
    "Emitter - PP Rotation Min", "Emitter - PP Rotation Max", "Emitter - PP Intensity Min",
    "Emitter - PP Intensity Max", "Emitter - PP Alpha Min", "Emitter - PP Alpha Max", "Emitter - PP Bounce Min",
    "Emitter - PP Bounce Max", "Emitter - PP Inherit Velocity", "Emitter - PP Face Direction",
    "Emitter - PP Scale By Speed", "Emitter - Sprite", "Emitter - Sprite Animations",
    "Emitter - Sprite Animation Cycles", "Emitter - Sprite Animation Rate", "Emitter - Sprite Animation Smooth",
    "Emitter - Properties", "Emitter - Property Animations", "Emitter - Global Alpha",
    "Emitter - Global Color Correction", "Emitter - Global Force", "Emitter - Global Attraction",
    "Emitter - Global Bounce", "Emitter - Teleport Threshold", "Emitter - Time Scale", "Emitter - Pre Roll",
    // The affector module's keys.
    "Affector - Groups", "Affector - Enabled", "Affector - Type", "Force - Strength", "Attractor - Strength",
    "Attractor - Max Distance", "KillVolume - Extents", "KillVolume - Kill Inside", "Collider - Bounce",
};

namespace {

// F is the setter's signature without its class, for example void (*)(bool) for SetEnabled. It has
// to agree with the type of the value stored under the key.
template <class F>
using EmitterCallback = MethodOptimizedImpl<ParticleEmitter, F>;

// These functions work on untyped memory for the meta system. The pointer must be exactly a
// ParticleEmitter pointer that was converted to void*, because static_cast does no check.
void DeleteEmitter(void* pObj) { delete static_cast<ParticleEmitter*>(pObj); }
// Runs the destructor without freeing the memory, as the counterpart of ConstructEmitter and
// CopyConstructEmitter, which build in storage owned by the caller.
void DestroyEmitter(void* pObj) {
  if (pObj) static_cast<ParticleEmitter*>(pObj)->~ParticleEmitter();
}
void* NewEmitter() { return new ParticleEmitter; }
void ConstructEmitter(void* p) {
  if (p) new (p) ParticleEmitter;
}
// A copy starts as a default emitter and then takes over the settings alone. It is attached to no
// agent, set or bucket, and a null source leaves it with the defaults.
void CopyConstructEmitter(void* p, const void* source) {
  if (!p) return;
  auto* copy = new (p) ParticleEmitter;
  if (source) copy->CopySettings(*static_cast<const ParticleEmitter*>(source));
}

// A unit draw of the global generator: [0, 1].
inline float UnitDraw() {
  // The factor is 2 to the power -32. The largest 32-bit draw gives about 0.99999999977, which
  // rounds to 1.0f when narrowed to float; this is why the upper end is included. Code that scales
  // a draw to an array index must allow for that.
  return static_cast<float>(static_cast<double>(Random::Global().Next()) * 2.3283064365386963e-10);
}
inline float Lerp(float a, float b, float r) { return (b - a) * r + a; }

// The size test has to come first, since this form of std::equal reads as many elements from b as
// a holds.
bool SameSet(const Set<Symbol>& a, const Set<Symbol>& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

}  // namespace

// The table is positional: new, delete, construct, copy-construct, destroy. The functions have
// similar signatures, so a swapped pair can compile without complaint.
const MetaObjectOperations MetaBuilder<ParticleEmitter>::kOperations = {
    &NewEmitter, &DeleteEmitter, &ConstructEmitter, &CopyConstructEmitter, &DestroyEmitter, nullptr};

void MetaBuilder<ParticleEmitter>::BuildTypeDescription(MetaClassDescription&) {}

// --- Life -------------------------------------------------------------------------------------------------

ParticleEmitter::ParticleEmitter() = default;

// Copies configuration, not runtime: the agent, scene, set, bucket, reserve, accumulator and burst
// clock are left alone. The cone values travel with mSpawnAngle because SetSpawnAngle returns
// early for an unchanged angle and would not recompute them. A new setting has to be added here by
// hand.
void ParticleEmitter::CopySettings(const ParticleEmitter& other) {
  mSpawnShape = other.mSpawnShape;
  mSpawnExtentMin = other.mSpawnExtentMin;
  mSpawnExtentMax = other.mSpawnExtentMax;
  mSpawnAngle = other.mSpawnAngle;
  mPropertyAnimationNames = other.mPropertyAnimationNames;
  mSpriteAnimationNames = other.mSpriteAnimationNames;
  mSizeX = other.mSizeX;
  mSizeY = other.mSizeY;
  mLightingGroup = other.mLightingGroup;
  mEffectScale = other.mEffectScale;
  mSpawnRate = other.mSpawnRate;
  mBurstDuration = other.mBurstDuration;
  mSpeedMin = other.mSpeedMin;
  mSpeedMax = other.mSpeedMax;
  mLifespanMin = other.mLifespanMin;
  mLifespanMax = other.mLifespanMax;
  mSpriteAnimationRate = other.mSpriteAnimationRate;
  mSpriteAnimationCycles = other.mSpriteAnimationCycles;
  mScaleMin = other.mScaleMin;
  mScaleMax = other.mScaleMax;
  mRotationMin = other.mRotationMin;
  mRotationMax = other.mRotationMax;
  mIntensityMin = other.mIntensityMin;
  mIntensityMax = other.mIntensityMax;
  mAlphaMin = other.mAlphaMin;
  mAlphaMax = other.mAlphaMax;
  mBounceMin = other.mBounceMin;
  mBounceMax = other.mBounceMax;
  mTeleportThreshold = other.mTeleportThreshold;
  mInheritVelocity = other.mInheritVelocity;
  mScaleBySpeed = other.mScaleBySpeed;
  mConeCosine = other.mConeCosine;
  mConeXScale = other.mConeXScale;
  mConeYScale = other.mConeYScale;
  mbEnabled = other.mbEnabled;
  mbPreRoll = other.mbPreRoll;
  mbLocalSpace = other.mbLocalSpace;
  mbLightingEnable = other.mbLightingEnable;
  mBucketKey = other.mBucketKey;
  mBucketKey.mpState = nullptr;  // the source's local-space state stays its own
}

// Detach checks each link for null, so it does no harm if the emitter was detached before or never
// attached. StopListening then ends the node listening that Attach began, which Detach does not
// touch.
ParticleEmitter::~ParticleEmitter() {
  Detach();
  StopListening();
}

// Gives an agent an emitter if its properties descend from the module's property set. An emitter
// already stored on the node under the empty symbol ends the call, so repeated calls do not stack
// up modules.
void ParticleEmitter::CreateIfKeyed(Agent* agent, const Handle<PropertySet>& moduleProps) {
  if (!agent || !agent->GetNode()) return;
  PropertySet* props = agent->GetAgentProperties();
  if (!props || !props->IsMyParent(moduleProps, true)) return;
  if (agent->GetNode()->GetObjData<ParticleEmitter>(Symbol())) return;
  auto* emitter = new ParticleEmitter;
  emitter->Attach(agent);
  // The emitter is already attached at this point. If the node refuses it, the delete runs the
  // destructor, which takes it out of the particle set and removes its callbacks again.
  if (!agent->GetNode()->AddObjData(emitter, Symbol())) delete emitter;
}

// Links the emitter to scene, set, node and properties, in that order. An agent without a scene
// still gets a state and callbacks, but Update then stops at its mpSet test.
void ParticleEmitter::Attach(Agent* agent) {
  if (!agent) return;
  mpScene = agent->GetScene();
  mpSet = mpScene ? mpScene->GetParticleSet() : nullptr;
  mpAgent = agent;
  if (mpSet) mpSet->AddEmitter(this);
  // Forces the first Update to read the agent's transform, even if the node never reports a move.
  mbTransformDirty = true;
  if (Node* node = agent->GetNode()) node->AddListener(this);
  // The state is a separate counted object because spawn records and, in local space, the bucket
  // key refer to it. It can therefore outlive the emitter, and Detach clears its back pointer for
  // that case.
  auto* state = new ParticleEmitterState;
  state->mpEmitter = this;
  mpState = state;
  PropertySet* props = agent->GetAgentProperties();
  if (!props) return;
  using E = ParticleEmitter;
  int32_t i = 0;
  // Each call takes the next entry of kKeyNames, so the binds below must keep the exact order of
  // that table. AddModuleKeyDefaults walks the same table in the same way. A key inserted in one
  // place and not in the others shifts every later key onto the wrong setter or default.
  const auto bind = [&](FunctionBase* callback) { props->AddKeyCallback(Symbol(kKeyNames[i++]), callback); };
  bind(new EmitterCallback<void (*)(bool)>(this, &E::SetEnabled));
  bind(new EmitterCallback<void (*)(bool)>(this, &E::SetLocalSpace));
  bind(new EmitterCallback<void (*)(float)>(this, &E::SetEffectScale));
  bind(new EmitterCallback<void (*)(float)>(this, &E::SetSpawnRate));
  bind(new EmitterCallback<void (*)(float)>(this, &E::SetBurstDuration));
  bind(new EmitterCallback<void (*)(const Vector2&)>(this, &E::SetSpawnAngle));
  bind(new EmitterCallback<void (*)(const EnumEmitterSpawnShape&)>(this, &E::SetSpawnShape));
  bind(new EmitterCallback<void (*)(const Vector3&)>(this, &E::SetSpawnExtentMin));
  bind(new EmitterCallback<void (*)(const Vector3&)>(this, &E::SetSpawnExtentMax));
  bind(new EmitterCallback<void (*)(int32_t)>(this, &E::SetRenderLayer));
  bind(new EmitterCallback<void (*)(const BlendMode&)>(this, &E::SetAlphaMode));
  bind(new EmitterCallback<void (*)(const Symbol&)>(this, &E::SetLightingGroup));
  bind(new EmitterCallback<void (*)(const Symbol&)>(this, &E::SetParticleGroup));
  bind(new EmitterCallback<void (*)(bool)>(this, &E::SetLightingEnable));
  bind(new EmitterCallback<void (*)(bool)>(this, &E::SetLowResolution));
  bind(new EmitterCallback<void (*)(bool)>(this, &E::SetSoftDepthTest));
  bind(new EmitterCallback<void (*)(float)>(this, &E::SetFadeNearStart));
  bind(new EmitterCallback<void (*)(float)>(this, &E::SetFadeNearEnd));
  bind(new EmitterCallback<void (*)(float)>(this, &E::SetFadeFarStart));
  bind(new EmitterCallback<void (*)(float)>(this, &E::SetFadeFarEnd));
  bind(new EmitterCallback<void (*)(float)>(this, &E::SetSizeX));
  bind(new EmitterCallback<void (*)(float)>(this, &E::SetSizeY));
  bind(new EmitterCallback<void (*)(float)>(this, &E::SetScaleMin));
  bind(new EmitterCallback<void (*)(float)>(this, &E::SetScaleMax));
  bind(new EmitterCallback<void (*)(float)>(this, &E::SetSpeedMin));
  bind(new EmitterCallback<void (*)(float)>(this, &E::SetSpeedMax));
  bind(new EmitterCallback<void (*)(float)>(this, &E::SetLifespanMin));
  bind(new EmitterCallback<void (*)(float)>(this, &E::SetLifespanMax));
  bind(new EmitterCallback<void (*)(float)>(this, &E::SetRotationMin));
  bind(new EmitterCallback<void (*)(float)>(this, &E::SetRotationMax));
  bind(new EmitterCallback<void (*)(float)>(this, &E::SetIntensityMin));
  bind(new EmitterCallback<void (*)(float)>(this, &E::SetIntensityMax));
  bind(new EmitterCallback<void (*)(float)>(this, &E::SetAlphaMin));
  bind(new EmitterCallback<void (*)(float)>(this, &E::SetAlphaMax));
  bind(new EmitterCallback<void (*)(float)>(this, &E::SetBounceMin));
  bind(new EmitterCallback<void (*)(float)>(this, &E::SetBounceMax));
  bind(new EmitterCallback<void (*)(float)>(this, &E::SetInheritVelocity));
  bind(new EmitterCallback<void (*)(bool)>(this, &E::SetFaceDirection));
  bind(new EmitterCallback<void (*)(float)>(this, &E::SetScaleBySpeed));
  bind(new EmitterCallback<void (*)(const Handle<ParticleSprite>&)>(this, &E::SetSprite));
  bind(new EmitterCallback<void (*)(const Set<Symbol>&)>(this, &E::SetSpriteAnimations));
  bind(new EmitterCallback<void (*)(float)>(this, &E::SetSpriteAnimationCycles));
  bind(new EmitterCallback<void (*)(float)>(this, &E::SetSpriteAnimationRate));
  bind(new EmitterCallback<void (*)(bool)>(this, &E::SetSpriteAnimationSmooth));
  bind(new EmitterCallback<void (*)(const Handle<ParticleProperties>&)>(this, &E::SetProperties));
  bind(new EmitterCallback<void (*)(const Set<Symbol>&)>(this, &E::SetPropertyAnimations));
  bind(new EmitterCallback<void (*)(float)>(this, &E::SetGlobalAlpha));
  bind(new EmitterCallback<void (*)(float)>(this, &E::SetGlobalColorCorrection));
  bind(new EmitterCallback<void (*)(float)>(this, &E::SetGlobalForce));
  bind(new EmitterCallback<void (*)(float)>(this, &E::SetGlobalAttraction));
  bind(new EmitterCallback<void (*)(float)>(this, &E::SetGlobalBounce));
  bind(new EmitterCallback<void (*)(float)>(this, &E::SetTeleportThreshold));
  bind(new EmitterCallback<void (*)(float)>(this, &E::SetTimeScale));
  bind(new EmitterCallback<void (*)(bool)>(this, &E::SetPreRoll));
  props->AddKeyCallback(Symbol("Runtime: Visible"), new EmitterCallback<void (*)(bool)>(this, &E::SetVisible));
  // Comes last for two reasons: the callbacks have to be bound, and mpState has to exist, since
  // the fade, global, time scale and visibility setters drop their value while it is null.
  props->CallCallbacks(this);
}

// Undoes Attach. The bucket is released first, while the set it came from is still linked. The
// callbacks go before mpAgent is cleared, because the properties are reached through the agent.
void ParticleEmitter::Detach() {
  ReleaseBucket();
  if (mpAgent) {
    if (PropertySet* props = mpAgent->GetAgentProperties()) props->RemoveAllCallbacks(this);
    mpAgent = nullptr;
  }
  if (mpSet) mpSet->RemoveEmitter(this);
  mpSet = nullptr;
  if (mpState) {
    // Others may still hold a reference to the state, so the back pointer is cleared before this
    // reference is dropped. They then find null rather than a destroyed emitter.
    mpState->mpEmitter = nullptr;
    mpState = nullptr;
  }
  mBucketKey.mpState = nullptr;
  mpScene = nullptr;
}

// Takes back exactly the reserve this emitter last added, then leaves the bucket. mReservedCount
// counts only while mpBucket is set; it is not reset here because Update adds the full reserve
// again when it gets a new bucket.
void ParticleEmitter::ReleaseBucket() {
  if (!mpBucket) return;
  mpBucket->AdjustReserve(-mReservedCount);
  mpBucket->RemoveEmitter();
  mpBucket = nullptr;
}

// Particles spawned by this emitter and still counted in the shared state. The count is atomic, so
// it can be read while another thread changes it.
int32_t ParticleEmitter::GetLiveCount() const {
  return mpState ? mpState->mLiveCount.load(std::memory_order_acquire) : 0;
}

// Returns the number spawned since the last call and resets it, so two readers would each see just
// part of the total.
int32_t ParticleEmitter::TakeSpawnCounter() {
  const int32_t n = mSpawnCounter;
  mSpawnCounter = 0;
  return n;
}

// --- Setters ----------------------------------------------------------------------------------------------

template <class T>
void ParticleEmitter::ChangeKey(T& field, const T& value) {
  // Expects a field of mBucketKey. A bucket is looked up by key, so a changed key makes the
  // current one wrong; the next spawning Update fetches the right one. An equal value returns
  // early and keeps the bucket, which saves a lookup when a property is set again to the same
  // value.
  if (field == value) return;
  field = value;
  ReleaseBucket();
}

void ParticleEmitter::SetEnabled(bool v) {
  // Restarts the burst clock only on the change from off to on. Setting true on a running emitter
  // does not replay its burst.
  if (v && !mbEnabled) mBurstElapsed = 0.0f;
  mbEnabled = v;
}

void ParticleEmitter::SetLocalSpace(bool v) {
  if (v == mbLocalSpace) return;
  mbLocalSpace = v;
  // In local space the emitter's own state becomes part of the key, which gives it a bucket apart
  // from other emitters. In world space the null state lets emitters with otherwise equal keys
  // share.
  mBucketKey.mpState = v ? mpState : Ptr<ParticleEmitterState>();
  ReleaseBucket();
}

// Precomputes the cone for RandomSpawnDirection. The angles are full widths in degrees, so half
// the larger one sets the cosine, and the smaller axis is squeezed by the ratio. For (90, 45) that
// is cos 45 = 0.7071, x scale 1 and y scale 0.5.
void ParticleEmitter::SetSpawnAngle(const Vector2& v) {
  const float dx = v.x - mSpawnAngle.x, dy = v.y - mSpawnAngle.y;
  // Squared distance, so changes shorter than 0.001 degrees are ignored. The comparison is with
  // the last accepted angle, which means slow drift still gets through once it adds up.
  if (dx * dx + dy * dy < 0.000001f) return;
  mSpawnAngle = v;
  // Handled apart because the ratio below would divide zero by zero. Cosine 1 with both scales at
  // 0 makes every direction (0, 0, 1).
  if (std::fabs(v.x) < 0.000001f && std::fabs(v.y) < 0.000001f) {
    mConeCosine = 1.0f;
    mConeXScale = 0.0f;
    mConeYScale = 0.0f;
  } else if (v.y > v.x) {
    mConeCosine = std::cos(v.y * 0.5f * kDegreesToRadians);
    mConeXScale = v.x / v.y;
    mConeYScale = 1.0f;
  } else {
    mConeCosine = std::cos(v.x * 0.5f * kDegreesToRadians);
    mConeYScale = v.y / v.x;
    mConeXScale = 1.0f;
  }
}

void ParticleEmitter::SetRenderLayer(int32_t v) { ChangeKey(mBucketKey.mRenderLayer, v); }
void ParticleEmitter::SetAlphaMode(const BlendMode& v) { ChangeKey(mBucketKey.mAlphaMode, v.mVal); }

void ParticleEmitter::SetLightingGroup(const Symbol& v) {
  if (v == mLightingGroup) return;
  mLightingGroup = v;
  // The key is not touched here, because it depends on both the group and the enable flag. Update
  // resolves the two together through UpdateLightingKey, so changing both costs at most one bucket
  // release.
  mbLightingDirty = true;
}

void ParticleEmitter::SetParticleGroup(const Symbol& v) { ChangeKey(mBucketKey.mParticleGroup, v); }

void ParticleEmitter::SetLightingEnable(bool v) {
  if (v == mbLightingEnable) return;
  mbLightingEnable = v;
  mbLightingDirty = true;
}

void ParticleEmitter::SetLowResolution(bool v) {
  // Without the device feature the request is dropped and the key keeps its present value, so the
  // flag does not split emitters into separate buckets.
  if (!RenderDevice::IsFeatureEnabled(RenderDevice::eFeature_LowResAlpha)) return;
  ChangeKey(mBucketKey.mbLowResolution, v);
}

void ParticleEmitter::SetSoftDepthTest(bool v) { ChangeKey(mBucketKey.mbSoftDepthTest, v); }

void ParticleEmitter::SetFadeNearStart(float v) {
  if (!mpState) return;
  mpState->mFadeNearStart = v;
  mpState->UpdateFadeNearScale();
}
void ParticleEmitter::SetFadeNearEnd(float v) {
  if (!mpState) return;
  mpState->mFadeNearEnd = v;
  mpState->UpdateFadeNearScale();
}
void ParticleEmitter::SetFadeFarStart(float v) {
  if (!mpState) return;
  mpState->mFadeFarStart = v;
  mpState->UpdateFadeFarScale();
}
void ParticleEmitter::SetFadeFarEnd(float v) {
  if (!mpState) return;
  mpState->mFadeFarEnd = v;
  mpState->UpdateFadeFarScale();
}

void ParticleEmitter::SetFaceDirection(bool v) { ChangeKey(mBucketKey.mbFaceDirection, v); }

void ParticleEmitter::SetSprite(const Handle<ParticleSprite>& v) {
  if (v == mBucketKey.mhSprite) return;
  mBucketKey.mhSprite = v;
  // The indices are positions in the old sprite's animation list and mean nothing for the new one.
  // An empty vector is the signal for Update to rebuild them.
  mSpriteAnimationIndices.clear();
  ReleaseBucket();
}

void ParticleEmitter::SetSpriteAnimations(const Set<Symbol>& v) {
  if (SameSet(v, mSpriteAnimationNames)) return;
  mSpriteAnimationNames = v;
  // The bucket stays, since animation names are not part of the key: the chosen animation is
  // stored in each spawn record.
  mSpriteAnimationIndices.clear();
}

void ParticleEmitter::SetSpriteAnimationSmooth(bool v) { ChangeKey(mBucketKey.mbSpriteAnimationSmooth, v); }

void ParticleEmitter::SetProperties(const Handle<ParticleProperties>& v) {
  if (v == mBucketKey.mhProperties) return;
  mBucketKey.mhProperties = v;
  // As with the sprite, cached indices belong to the previous resource and must go before the next
  // spawn uses them.
  mPropertyAnimationIndices.clear();
  ReleaseBucket();
}

void ParticleEmitter::SetPropertyAnimations(const Set<Symbol>& v) {
  if (SameSet(v, mPropertyAnimationNames)) return;
  mPropertyAnimationNames = v;
  mPropertyAnimationIndices.clear();
}

void ParticleEmitter::SetGlobalAlpha(float v) { if (mpState) mpState->mGlobalAlpha = v; }
void ParticleEmitter::SetGlobalColorCorrection(float v) { if (mpState) mpState->mGlobalColorCorrection = v; }
void ParticleEmitter::SetGlobalForce(float v) { if (mpState) mpState->mGlobalForce = v; }
void ParticleEmitter::SetGlobalAttraction(float v) { if (mpState) mpState->mGlobalAttraction = v; }
void ParticleEmitter::SetGlobalBounce(float v) { if (mpState) mpState->mGlobalBounce = v; }
// A negative scale becomes 0, which stops spawn time instead of running it backwards.
void ParticleEmitter::SetTimeScale(float v) { if (mpState) mpState->mTimeScale = std::max(v, 0.0f); }
void ParticleEmitter::SetVisible(bool v) { if (mpState) mpState->mbVisible = v; }

void ParticleEmitter::UpdateLightingKey() {
  // With lighting off the key gets the empty symbol whatever the group is. Changing the group of
  // an unlit emitter therefore leaves its key and bucket as they are.
  const Symbol wanted = mbLightingEnable ? mLightingGroup : Symbol();
  if (wanted != mBucketKey.mLightingGroup) {
    mBucketKey.mLightingGroup = wanted;
    ReleaseBucket();
  }
  mbLightingDirty = false;
}

// --- Spawning ---------------------------------------------------------------------------------------------

Vector3 ParticleEmitter::RandomSpawnPosition() {
  // Both corners are scaled about the emitter's origin, so the effect scale moves an off-centre
  // spawn volume as well as resizing it.
  const Vector3 low = mSpawnExtentMin * mEffectScale, high = mSpawnExtentMax * mEffectScale;
  float rx, ry, rz;
  if (mSpawnShape == EnumEmitterSpawnShape::eEmitterSpawn_Box) {
    rx = UnitDraw();
    ry = UnitDraw();
    rz = UnitDraw();
  } else {
    float u, v, w;
    // Draws points in the cube from -1 to 1 until one falls inside the unit sphere, which keeps
    // the density even. About 52 percent of draws pass, so the loop is short on average but has no
    // fixed limit. The result is mapped back to 0..1, giving an ellipsoid that fits inside the
    // extent box.
    do {
      u = 2.0f * UnitDraw() - 1.0f;
      v = 2.0f * UnitDraw() - 1.0f;
      w = 2.0f * UnitDraw() - 1.0f;
    } while (!(u * u + v * v + w * w < 1.0f));
    rx = (u + 1.0f) / 2.0f;
    ry = (v + 1.0f) / 2.0f;
    rz = (w + 1.0f) / 2.0f;
  }
  return Vector3(low.x + (high.x - low.x) * rx, low.y + (high.y - low.y) * ry, low.z + (high.z - low.z) * rz);
}

Vector3 ParticleEmitter::RandomSpawnDirection() {
  // Picking z evenly between the cone's cosine and 1 spreads directions evenly over the round cap
  // about +Z. With mConeCosine at 0.7071 a draw of 0.5 gives z = 0.854. At -1, from an angle of
  // 360, the cap is the whole sphere.
  const float z = mConeCosine + UnitDraw() * (1.0f - mConeCosine);
  const float phi = UnitDraw() * 6.2831855f;
  // The max guards the root against a tiny negative value when rounding puts z * z just above 1.
  const float s = std::sqrt(std::max(0.0f, 1.0f - z * z));
  const float x = std::cos(phi) * s * mConeXScale, y = std::sin(phi) * s * mConeYScale;
  const float l2 = x * x + y * y + z * z;
  // The axis scales shorten x and y, so the vector must be normalised again. It can also vanish:
  // for angles (0, 180) z may be 0, and a phi of 0 makes y 0 too. Such a vector is returned as it
  // is rather than divided by zero.
  if (l2 - 1e-20f >= 0.0f) {
    const float l = std::sqrt(l2);
    return Vector3(x / l, y / l, z / l);
  }
  return Vector3(x, y, z);
}

namespace {

// Turns animation names into indices of the resource. No names means every animation is allowed,
// and names the resource lacks are skipped.
template <class Resource>
void BuildIndices(std::vector<int32_t>& out, const Set<Symbol>& names, const Resource& resource) {
  out.clear();
  if (names.empty()) {
    for (int32_t i = 0; i < resource.mAnimations.GetSize(); ++i) out.push_back(i);
  } else {
    for (const Symbol& name : names) {
      const int32_t found = resource.FindAnimation(name);
      if (found >= 0) out.push_back(found);
    }
  }
  // The result is never empty. Update relies on this twice: it takes the vector's size as a
  // modulus, and it reads an empty vector as a request to rebuild.
  if (out.empty()) out.push_back(0);
}

}  // namespace

void ParticleEmitter::BuildPropertyAnimationIndices(const ParticleProperties& properties) {
  BuildIndices(mPropertyAnimationIndices, mPropertyAnimationNames, properties);
}

void ParticleEmitter::BuildSpriteAnimationIndices(const ParticleSprite& sprite) {
  BuildIndices(mSpriteAnimationIndices, mSpriteAnimationNames, sprite);
}

void ParticleEmitter::Update(float dt) {
  ParticleEmitterState* state = mpState.get();
  if (!state) return;
  // Spawning runs on scaled time, while the emitter's velocity below uses the unscaled dt, since
  // the agent's motion is not slowed by this emitter's time scale.
  const float scaled = state->mTimeScale * dt;
  Vector3 emitterVelocity, teleport;
  Agent* agent = mpAgent.get();
  if (mbTransformDirty && agent && agent->GetNode()) {
    const Vector3 p = agent->GetWorldPosition();
    const Vector3 d = p - mPreviousPosition;
    if (dt > 0.0f) {
      emitterVelocity = d * (1.0f / dt);
      // The threshold is a speed, not a distance: at 0.02 s a jump of 1 unit counts as 50. A
      // negative threshold, the default key value, turns the test off.
      if (mTeleportThreshold >= 0.0f && emitterVelocity.Length() > mTeleportThreshold) teleport = d;
    }
    // Updated even when dt is 0, so a move made during a pause is not counted as velocity in the
    // next step.
    mPreviousPosition = p;
    const Transform& t = agent->GetWorldTransform();
    state->mWorldMatrix = MatrixRotationTranslation(t.mRot, t.mTrans);
    // The transform holds just a rotation and a translation, so the inverse needs no general
    // matrix inversion: conjugate the rotation, then rotate the negated translation by it.
    const Quaternion inverse = t.mRot.Conjugate();
    state->mInverseWorldMatrix = MatrixRotationTranslation(inverse, Quaternion::RotateVector(t.mTrans * -1.0f, inverse));
    mbTransformDirty = false;
  }
  // Written on each update, also for a disabled emitter, so an offset from one jump does not
  // linger into the next update.
  state->mTeleportOffset = teleport;
  if (!mbEnabled) {
    // Clearing the flag lets the pre-roll happen again when the emitter is switched back on.
    mbStarted = false;
    return;
  }
  // A finished burst stays silent until SetEnabled goes from off to on and resets the clock. A
  // negative duration means continuous emission and skips this test.
  if (mBurstDuration >= 0.0f && mBurstElapsed > mBurstDuration) return;
  // Both resources are needed before anything spawns. Returning here leaves the accumulator, the
  // burst clock and mbStarted untouched, so a burst or pre-roll waits until the resources are
  // available.
  ParticleProperties* properties = mBucketKey.mhProperties.Get();
  ParticleSprite* sprite = mBucketKey.mhSprite.Get();
  if (!properties || !sprite || !mpSet) return;

  const int32_t quality = RenderDevice::GetQualityLevel();
  // The quality level is part of the key, so a change at run time moves the emitter to another
  // bucket.
  if (quality != mBucketKey.mQualityLevel) {
    mBucketKey.mQualityLevel = quality;
    ReleaseBucket();
  }
  if (mPropertyAnimationIndices.empty()) BuildPropertyAnimationIndices(*properties);
  if (mSpriteAnimationIndices.empty()) BuildSpriteAnimationIndices(*sprite);
  // Has to precede the bucket lookup, because it may change the key and release the bucket.
  if (mbLightingDirty) UpdateLightingKey();

  // The reserve is data-driven: clamp before it becomes an integer.
  const float wanted = mLifespanMax * mSpawnRate;
  const int32_t reserve =
      wanted > 0.0f ? static_cast<int32_t>(std::min(wanted, static_cast<float>(ParticleBucket::kMaxParticles))) : 0;
  if (!mpBucket) {
    mpBucket = mpSet->GetBucket(mBucketKey);
    if (!mpBucket) return;
    mpBucket->AddEmitter();
    mpBucket->AdjustReserve(reserve);
  } else {
    // Passes on only the difference, since a bucket may serve several emitters: a rise from 100 to
    // 150 adds 50.
    mpBucket->AdjustReserve(reserve - mReservedCount);
  }
  mReservedCount = reserve;

  float spawnTime = scaled;
  if (!mbStarted) {
    // Pre-roll adds a full maximum lifespan to the first step, so the effect appears as if it had
    // been running. With a lifespan of 2 s, 50 per second and a step of 0.02 s, the accumulator
    // gains 2.02 * 50 = 101. The limit of kMaxSpawnPerFrame still applies.
    if (mbPreRoll) spawnTime = mLifespanMax + scaled;
    mbStarted = true;
  }
  // A duration of practically zero is an instant burst: mSpawnRate is then a particle count,
  // emitted in one go. Setting the clock to 1 puts it past the duration, so the next update stops
  // early. It also avoids dividing by that duration below.
  if (mBurstDuration >= 0.0f && mBurstDuration < 0.000001f) {
    mAccumulator = mSpawnRate;
    mBurstElapsed = 1.0f;
  } else if (mBurstDuration >= 0.000001f) {
    // In a timed burst mSpawnRate is the total for the burst, not a rate: 100 over 2 s adds 50 per
    // second. In the continuous case below it is particles per second.
    mAccumulator += mSpawnRate / mBurstDuration * spawnTime;
    mBurstElapsed += spawnTime;
  } else {
    mAccumulator += spawnTime * mSpawnRate;
  }
  // A negative or runaway accumulator (data, NaN) spawns nothing and is reset.
  if (!(mAccumulator >= 0.0f)) {
    mAccumulator = 0.0f;
    return;
  }
  // Whole particles spawn now, and the fraction stays in the accumulator, so low rates still come
  // out right over several updates. Whatever exceeds the frame limit stays there as well.
  const int32_t n = static_cast<int32_t>(std::min(mAccumulator, static_cast<float>(kMaxSpawnPerFrame)));
  if (n <= 0) return;

  TempBuffer buffer(static_cast<int32_t>(static_cast<size_t>(n) * sizeof(ParticleSpawnRecord)),
                    static_cast<int32_t>(alignof(ParticleSpawnRecord)));
  auto* records = static_cast<ParticleSpawnRecord*>(buffer.GetData());
  if (!records) return;  // no room for the records: nothing spawns this frame
  // Spreads births evenly over the step instead of starting them all at once. With a spawn time of
  // 0.05 and an accumulator of 2.5 the step is 0.02, and the two particles start with ages 0.03
  // and 0.01. The division is sound because n is at least 1, so the accumulator is too.
  const float step = spawnTime / mAccumulator;
  int32_t created = 0;
  const Matrix4& m = state->mWorldMatrix;
  for (int32_t k = 0; k < n; ++k) {
    mAccumulator -= 1.0f;
    spawnTime -= step;
    const float preAge = spawnTime;
    const float lifespan = Lerp(mLifespanMin, mLifespanMax, UnitDraw());
    const float size = Lerp(mScaleMin, mScaleMax, UnitDraw()) * mEffectScale;
    // Drops particles that would be dead on arrival or have no size. With pre-roll this is common:
    // an age of 1.8 against a drawn lifespan of 1.5 is skipped. The accumulator was already
    // reduced, so the skipped particle is not tried again.
    if (preAge >= lifespan || size <= 0.0f) continue;
    const Vector3 P = RandomSpawnPosition();
    const Vector3 D = RandomSpawnDirection();
    const int32_t propertyAnimation =
        mPropertyAnimationIndices[Random::Global().Next() % static_cast<uint32_t>(mPropertyAnimationIndices.size())];
    const int32_t spriteAnimation =
        mSpriteAnimationIndices[Random::Global().Next() % static_cast<uint32_t>(mSpriteAnimationIndices.size())];
    const float rotation = Lerp(mRotationMin, mRotationMax, UnitDraw());
    const float intensity = Lerp(mIntensityMin, mIntensityMax, UnitDraw());
    const float alpha = Lerp(mAlphaMin, mAlphaMax, UnitDraw());
    const float bounce = Lerp(mBounceMin, mBounceMax, UnitDraw());
    const float speed = Lerp(mSpeedMin, mSpeedMax, UnitDraw()) * mEffectScale;
    // Indexed by created, not k, so skipped particles leave no gaps and AddParticles gets one
    // dense run.
    ParticleSpawnRecord& r = records[created];
    if (mbLocalSpace) {
      // Local-space particles stay in emitter coordinates; the emitter's matrix is in the state
      // their records refer to.
      r.mPosition = P;
      r.mVelocity = D * speed;
    } else {
      // Row-vector convention: the translation sits in row 3. It is added for the position and
      // left out for the direction, which must only be rotated.
      r.mPosition = Vector3(P.x * m.m[0][0] + P.y * m.m[1][0] + P.z * m.m[2][0] + m.m[3][0],
                            P.x * m.m[0][1] + P.y * m.m[1][1] + P.z * m.m[2][1] + m.m[3][1],
                            P.x * m.m[0][2] + P.y * m.m[1][2] + P.z * m.m[2][2] + m.m[3][2]);
      const Vector3 dir(D.x * m.m[0][0] + D.y * m.m[1][0] + D.z * m.m[2][0],
                        D.x * m.m[0][1] + D.y * m.m[1][1] + D.z * m.m[2][1],
                        D.x * m.m[0][2] + D.y * m.m[1][2] + D.z * m.m[2][2]);
      r.mVelocity = (dir + emitterVelocity * mInheritVelocity) * speed;
    }
    float rate = mSpriteAnimationRate;
    // A positive cycle count overrides the fixed rate, so the animation plays that many times over
    // the particle's life. With 16 frames, 2 cycles and 4 s the rate is 32 / 4 = 8. Smooth
    // animation takes one frame off, giving 31 / 4 = 7.75.
    if (mSpriteAnimationCycles > 0.0f) {
      // A sprite without that animation has no frames: the rate is 0.
      const int32_t frames = spriteAnimation >= 0 && spriteAnimation < sprite->mAnimations.GetSize()
                                 ? sprite->mAnimations[spriteAnimation].mFrameCount
                                 : 0;
      float f = static_cast<float>(frames) * mSpriteAnimationCycles;
      if (mBucketKey.mbSpriteAnimationSmooth) f -= 1.0f;
      rate = frames > 0 && lifespan > 0.0f ? f / lifespan : 0.0f;
    }
    r.mpState = state;
    r.mSizeX = mSizeX * size;
    r.mSizeY = mSizeY * size;
    r.mRotation = rotation;
    r.mIntensity = intensity;
    r.mAlpha = alpha;
    r.mLifespan = lifespan;
    r.mAnimationRate = rate;
    r.mBounce = bounce;
    r.mScaleBySpeed = mScaleBySpeed;
    r.mPreAge = preAge;
    r.mPropertyAnimation = propertyAnimation;
    r.mSpriteAnimation = spriteAnimation;
    ++created;
  }
  if (created > 0) {
    mSpawnCounter += created;
    // Raised before the records are handed over, so the live count already includes these
    // particles when the bucket receives them.
    state->mLiveCount.fetch_add(created, std::memory_order_acq_rel);
    mpBucket->AddParticles(records, created);
  }
}

// --- Module file ------------------------------------------------------------------------------------------

bool ParticleEmitter::SetupModuleKeys(ResourceConcreteLocation* location) {
  PropertySet set;
  AddModuleKeyDefaults(set);
  return WritePropertySetToLocation(Ptr<ResourceConcreteLocation>(location), String(kModuleFileName), set);
}

void ParticleEmitter::AddModuleKeyDefaults(PropertySet& set) {
  int32_t i = 0;
  const auto put = [&](const auto& value) {
    using T = std::decay_t<decltype(value)>;
    // The stored type is deduced from the argument, so literals matter: int32_t(0) and 0.0f create
    // different key types. Each must suit the setter that Attach binds to the same key.
    set.SetKeyValue<T>(Symbol(kKeyNames[i++]), &value, true);
  };
  const bool on = true, off = false;
  BlendMode defaultMode;
  defaultMode.mVal = BlendMode::eDefault;
  EnumEmitterSpawnShape box;
  box.mVal = EnumEmitterSpawnShape::eEmitterSpawn_Box;
  put(on);                      // Enabled
  put(off);                     // Local Space
  put(1.0f);                    // Effect Scale
  put(1.0f);                    // Spawn Rate
  // Negative means continuous emission; 0 here would make new emitters fire a single instant
  // burst.
  put(-1.0f);                   // Spawn Burst Duration
  put(Vector2(0.0f, 0.0f));     // Spawn Angle
  put(box);                     // Spawn Shape
  put(Vector3());               // Spawn Extent Min
  put(Vector3());               // Spawn Extent Max
  put(int32_t(0));              // Render Layer
  put(defaultMode);             // Alpha Mode
  put(Symbol());                // Lighting Group
  put(Symbol());                // Particle Group
  put(off);                     // Lighting Enable
  put(off);                     // Low Resolution
  put(off);                     // Soft Depth Test
  put(1.0f);                    // Fade Near Start
  put(0.5f);                    // Fade Near End
  put(299.0f);                  // Fade Far Start
  put(300.0f);                  // Fade Far End
  put(1.0f);                    // PP ScaleX
  put(1.0f);                    // PP ScaleY
  put(1.0f);                    // PP Scale Min
  put(1.0f);                    // PP Scale Max
  put(0.0f);                    // PP Speed Min
  put(0.0f);                    // PP Speed Max
  put(1.0f);                    // PP Lifespan Min
  put(1.0f);                    // PP Lifespan Max
  put(0.0f);                    // PP Rotation Min
  put(0.0f);                    // PP Rotation Max
  put(1.0f);                    // PP Intensity Min
  put(1.0f);                    // PP Intensity Max
  put(1.0f);                    // PP Alpha Min
  put(1.0f);                    // PP Alpha Max
  put(1.0f);                    // PP Bounce Min
  put(1.0f);                    // PP Bounce Max
  put(0.0f);                    // PP Inherit Velocity
  put(off);                     // PP Face Direction
  put(0.0f);                    // PP Scale By Speed
  // Update spawns nothing until this handle and the properties handle below both resolve, so an
  // emitter with untouched defaults emits nothing.
  put(Handle<ParticleSprite>());  // Sprite
  put(Set<Symbol>());           // Sprite Animations
  // At 0 cycles Update uses the fixed animation rate of the next key.
  put(0.0f);                    // Sprite Animation Cycles
  put(10.0f);                   // Sprite Animation Rate
  put(off);                     // Sprite Animation Smooth
  put(Handle<ParticleProperties>());  // Properties
  put(Set<Symbol>());           // Property Animations
  put(1.0f);                    // Global Alpha
  put(0.0f);                    // Global Color Correction
  put(1.0f);                    // Global Force
  put(1.0f);                    // Global Attraction
  put(1.0f);                    // Global Bounce
  put(-1.0f);                   // Teleport Threshold
  put(1.0f);                    // Time Scale
  put(off);                     // Pre Roll
}

// Ties each module's CreateIfKeyed to its own agent step. That function then decides for each
// agent whether the module is wanted.
void RegisterParticleAgentModules() {
  SetAgentModuleCreateFunction(eStep_ParticleEmitter, &ParticleEmitter::CreateIfKeyed);
  SetAgentModuleCreateFunction(eStep_ParticleAffector, &ParticleAffector::CreateIfKeyed);
}
