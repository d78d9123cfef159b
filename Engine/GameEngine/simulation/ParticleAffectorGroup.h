// ParticleAffectorGroup: a named group of affector parameters shared by the
// particle affectors of one scene, made by the scene's particle set on
// request (SceneParticleSet::FindAffectorGroup) and stepped by it once per
// frame.
//
// Ownership: the scene's particle set owns its groups and deletes them when
// it is cleared. Threads: main thread only.
#pragma once

#include "containers/LinkedList.h"
#include "core/Symbol.h"

class SceneParticleSet;

class ParticleAffectorGroup : public ListNode<ParticleAffectorGroup, 0> {
 public:
  ParticleAffectorGroup(SceneParticleSet* set, const Symbol& name) : mpSet(set), mName(name) {}
  ParticleAffectorGroup(const ParticleAffectorGroup&) = delete;
  ParticleAffectorGroup& operator=(const ParticleAffectorGroup&) = delete;
  virtual ~ParticleAffectorGroup() = default;

  // Provisional: the group's affector lists and its per-frame step belong to
  // the particle system, which is not built yet; the step does nothing.
  virtual void Update() {}

  SceneParticleSet* mpSet;                          // the set that made the group
  Symbol mName;
};
