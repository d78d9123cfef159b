// ParticleEmitter: an agent attachment that spawns particles. It joins its
// scene's particle set, which steps it once per frame while the scene is
// drawn; it draws into the bucket the set shares between emitters with
// equal bucket descriptions.
//
// Ownership: the emitter belongs to its agent's node; the set only lists it.
// Leaving the scene (or being destroyed) unlinks it from the set and gives
// its bucket back. Threads: main thread only.
#pragma once

#include "containers/LinkedList.h"
#include "simulation/ParticleBucket.h"

class SceneParticleSet;

class ParticleEmitter : public ListNode<ParticleEmitter, 0> {
 public:
  ParticleEmitter() = default;
  ParticleEmitter(const ParticleEmitter&) = delete;
  ParticleEmitter& operator=(const ParticleEmitter&) = delete;
  virtual ~ParticleEmitter();                       // LeaveScene

  void JoinScene(SceneParticleSet* set);            // appended to the set's emitters
  void LeaveScene();                                // unlinked; the bucket is given back
  // The per-frame step: takes a bucket from the set when it has none.
  // Provisional: spawning and moving particles belong to the particle
  // system, which is not built yet.
  virtual void Update(float timeStep);

  SceneParticleSet* GetSet() const { return mpSet; }
  ParticleBucket* GetBucket() const { return mpBucket; }

  ParticleBucketDescription mBucketDescription;

 private:
  SceneParticleSet* mpSet = nullptr;                // the set listing it, or null
  ParticleBucket* mpBucket = nullptr;               // owned by the set; one user counted
};
