// ParticleAffector: an agent attachment that acts on the particles of its
// scene (forces, attractors, kill and collision volumes). It joins its
// scene's particle set, which steps it once per frame before the emitters.
//
// Ownership: the affector belongs to its agent's node; the set only lists
// it. Threads: main thread only.
#pragma once

#include "containers/LinkedList.h"

class SceneParticleSet;

class ParticleAffector : public ListNode<ParticleAffector, 0> {
 public:
  ParticleAffector() = default;
  ParticleAffector(const ParticleAffector&) = delete;
  ParticleAffector& operator=(const ParticleAffector&) = delete;
  virtual ~ParticleAffector();                      // LeaveScene

  void JoinScene(SceneParticleSet* set);            // appended to the set's affectors
  void LeaveScene();                                // unlinked
  // Provisional: the affector's effect belongs to the particle system,
  // which is not built yet; the step does nothing.
  virtual void Update() {}

  SceneParticleSet* GetSet() const { return mpSet; }

 private:
  SceneParticleSet* mpSet = nullptr;                // the set listing it, or null
};
