// ParticleEmitterState: what an emitter shares with every particle it
// spawned: its world matrices, this frame's teleport jump, the live count and
// the global keys (time scale, alpha, colour correction, fades, force,
// attraction, bounce, visibility), so later changes reach particles already
// alive.
//
// ParticleBucketKey: the drawing settings that make emitters share a bucket.
// ParticleSpawnRecord: one new particle as an emitter hands it to its bucket.
//
// Ownership: a state is counted by Ptr with locked additions (the emitter,
// a local-space bucket key and every particle hold one); the last release
// frees it. Threads: the count from any thread; the other fields are written
// on the main thread while no particle job of the frame runs.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/Matrix4.h"
#include "core/Symbol.h"
#include "core/Vector.h"
#include "handles/Handle.h"
#include "handles/Ptr.h"

class ParticleEmitter;
class ParticleProperties;
class ParticleSprite;
struct ParticleEmitterState;

void PtrRefCountHook(ParticleEmitterState* state, int delta);

struct ParticleEmitterState {
  std::atomic<int32_t> mRefCount{0};
  ParticleEmitter* mpEmitter = nullptr;         // not counted; null once the emitter detached
  Matrix4 mWorldMatrix;                         // row vectors, translation in row 3
  Matrix4 mInverseWorldMatrix;
  Vector3 mTeleportOffset;                      // this frame's jump, else zero
  std::atomic<int32_t> mLiveCount{0};           // particles alive
  float mTimeScale = 1.0f;                      // never below 0
  float mGlobalAlpha = 0.0f;
  float mGlobalColorCorrection = 0.0f;
  float mFadeNearStart = 0.0f, mFadeNearEnd = 0.0f, mFadeNearScale = 1.0f;
  float mFadeFarStart = 0.0f, mFadeFarEnd = 0.0f, mFadeFarScale = 1.0f;
  float mGlobalForce = 1.0f, mGlobalAttraction = 1.0f, mGlobalBounce = 1.0f;
  bool mbVisible = true;

  ParticleEmitterState();
  ParticleEmitterState(const ParticleEmitterState&) = delete;
  ParticleEmitterState& operator=(const ParticleEmitterState&) = delete;

  void UpdateFadeNearScale();                   // 1 / max(start - end, 0.001)
  void UpdateFadeFarScale();                    // 1 / max(end - start, 0.001)
};


struct ParticleBucketKey {
  Ptr<ParticleEmitterState> mpState;            // local space only
  int32_t mQualityLevel = 0;
  int32_t mRenderLayer = 0;
  int32_t mAlphaMode = 1;                       // a BlendMode value; -1 takes the sprite's
  Handle<ParticleProperties> mhProperties;
  Handle<ParticleSprite> mhSprite;
  Symbol mLightingGroup;                        // empty while lighting is off
  Symbol mParticleGroup;
  bool mbFaceDirection = false;
  bool mbSpriteAnimationSmooth = false;
  bool mbLowResolution = false;
  bool mbSoftDepthTest = false;

  bool operator==(const ParticleBucketKey& other) const;
};

struct ParticleSpawnRecord {
  ParticleEmitterState* mpState;                // the bucket takes its own reference
  Vector3 mPosition;
  Vector3 mVelocity;
  float mSizeX, mSizeY;
  float mRotation;
  float mIntensity;
  float mAlpha;
  float mLifespan;
  float mAnimationRate;
  float mBounce;
  float mScaleBySpeed;
  float mPreAge;
  int32_t mPropertyAnimation;
  int32_t mSpriteAnimation;
};
