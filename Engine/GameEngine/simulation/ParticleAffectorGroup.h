// ParticleAffectorGroup: a named group of affector parameters shared by the
// particle affectors of one scene, made by the scene's particle set on
// request (SceneParticleSet::FindAffectorGroup) and stepped by it once per
// frame.
//
// The changed flag says the gathered parameters must be rebuilt: it is set
// when the group is made and by MarkChanged (an affector whose settings or
// placement changed marks every group it names), and the group's per-frame
// step clears it after rebuilding, so any number of marks in one frame cost
// one rebuild.
//
// Ownership: the scene's particle set makes its groups and lets them go when
// it removes them or is cleared. Ptr<ParticleAffectorGroup> counts for real
// (a particle bucket holds the group of its emitter that way): a group the
// set lets go while a Ptr still holds it stays alive, detached from the set,
// until the last Ptr lets go; one nobody holds is deleted at once.
// Threads: main thread only; the flag and the count are plain values.
#pragma once

#include <cstdint>

#include "containers/LinkedList.h"
#include "core/Symbol.h"

class SceneParticleSet;
class ParticleAffectorGroup;

void PtrRefCountHook(ParticleAffectorGroup* group, int delta);

class ParticleAffectorGroup : public ListNode<ParticleAffectorGroup, 0> {
 public:
  ParticleAffectorGroup(SceneParticleSet* set, const Symbol& name) : mpSet(set), mName(name) {}
  ParticleAffectorGroup(const ParticleAffectorGroup&) = delete;
  ParticleAffectorGroup& operator=(const ParticleAffectorGroup&) = delete;
  virtual ~ParticleAffectorGroup() = default;

  // The per-frame step: rebuilds the gathered parameters when the group is
  // marked changed, then clears the mark.
  void Update();
  void MarkChanged() { mbChanged = true; }          // rebuilt at the next step
  bool IsChanged() const { return mbChanged; }
  int32_t GetRefCount() const { return mRefCount; }  // Ptrs holding the group

  // The set lets the group go (it is already off the set's list): deleted
  // now when no Ptr holds it, else when the last Ptr lets go.
  static void ReleaseFromSet(ParticleAffectorGroup* group);

  SceneParticleSet* mpSet;                          // the set that made the group; null once let go
  Symbol mName;

 protected:
  // Provisional: gathering the force and parameter arrays from the group's
  // affectors belongs to the particle system, which is not built yet; the
  // rebuild does nothing.
  virtual void Rebuild() {}

 private:
  friend void PtrRefCountHook(ParticleAffectorGroup* group, int delta);

  int32_t mRefCount = 0;
  bool mbChanged = true;                            // made changed: the first step rebuilds
  bool mbReleased = false;                          // the set has let it go
};
