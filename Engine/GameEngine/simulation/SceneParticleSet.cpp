// The scene particle set's operations, compiled beside the particle classes
// they walk, make and free.
#include "scene/SceneParticleSet.h"

#include "simulation/ParticleAffector.h"
#include "simulation/ParticleAffectorGroup.h"
#include "simulation/ParticleBucket.h"
#include "simulation/ParticleEmitter.h"

SceneParticleSet::~SceneParticleSet() { Clear(); }

// A null emitter is ignored. Inserting before null appends, so Update visits emitters in the order
// they were added; the set links them but does not own them.
void SceneParticleSet::AddEmitter(ParticleEmitter* emitter) {
  if (emitter) mEmitters.InsertBefore(nullptr, emitter);
}

bool SceneParticleSet::RemoveEmitter(ParticleEmitter* emitter) { return emitter && mEmitters.Remove(emitter); }

void SceneParticleSet::AddAffector(ParticleAffector* affector) {
  if (affector) mAffectors.InsertBefore(nullptr, affector);
}

bool SceneParticleSet::RemoveAffector(ParticleAffector* affector) { return affector && mAffectors.Remove(affector); }

// A linear search that makes the bucket on a miss, which keeps one bucket per key. The set owns
// the result: Update deletes it once CanBeDeleted allows, so a pointer kept across frames can go
// stale.
ParticleBucket* SceneParticleSet::GetBucket(const ParticleBucketKey& key) {
  for (ParticleBucket* b = mBuckets.GetHead(); b; b = LinkedList<ParticleBucket, 0>::Next(b)) {
    if (b->GetKey() == key) return b;
  }
  return mBuckets.InsertBefore(nullptr, CreateParticleBucket(key, this));
}

ParticleAffectorGroup* SceneParticleSet::FindAffectorGroup(const Symbol& name, bool create) {
  for (ParticleAffectorGroup* g = mAffectorGroups.GetHead(); g; g = LinkedList<ParticleAffectorGroup, 0>::Next(g)) {
    if (g->mName == name) return g;
  }
  if (!create) return nullptr;
  // New groups go in at the head, not the tail. A group created while Update is walking the groups
  // therefore lies behind the walk and gets its first update in the next frame.
  return mAffectorGroups.InsertBefore(mAffectorGroups.GetHead(), new ParticleAffectorGroup(this, name));
}

bool SceneParticleSet::RemoveAffectorGroup(const Symbol& name) {
  for (ParticleAffectorGroup* g = mAffectorGroups.GetHead(); g; g = LinkedList<ParticleAffectorGroup, 0>::Next(g)) {
    if (g->mName == name) {
      mAffectorGroups.Remove(g);
      ParticleAffectorGroup::ReleaseFromSet(g);
      return true;
    }
  }
  return false;
}

// Buckets come last so that CanBeDeleted is asked after this frame's affectors, groups and
// emitters have run. Only emitters are handed the time step. The saved next element must still be
// in the list when an update returns.
void SceneParticleSet::Update(float timeStep) {
  // Each walk reads the next element first: an update may take its own
  // element out of the set.
  for (ParticleAffector* a = mAffectors.GetHead(); a;) {
    ParticleAffector* next = LinkedList<ParticleAffector, 0>::Next(a);
    a->Update();
    a = next;
  }
  for (ParticleAffectorGroup* g = mAffectorGroups.GetHead(); g;) {
    ParticleAffectorGroup* next = LinkedList<ParticleAffectorGroup, 0>::Next(g);
    g->Update();
    g = next;
  }
  for (ParticleEmitter* e = mEmitters.GetHead(); e;) {
    ParticleEmitter* next = LinkedList<ParticleEmitter, 0>::Next(e);
    e->Update(timeStep);
    e = next;
  }
  for (ParticleBucket* b = mBuckets.GetHead(); b;) {
    ParticleBucket* next = LinkedList<ParticleBucket, 0>::Next(b);
    if (b->CanBeDeleted()) {
      // Unlinked before the delete because the list's links live inside the bucket itself.
      mBuckets.Remove(b);
      delete b;
    }
    b = next;
  }
}

// Emitters and affectors are only detached, while buckets are deleted and groups released.
// Emitters leave first, so none is still in the set when its buckets go. A second call finds empty
// lists and does nothing more, so the destructor may follow an explicit Clear.
void SceneParticleSet::Clear() {
  // Emitters and affectors unlink themselves when they leave; one that does
  // not is unlinked here, so the walk always ends.
  while (ParticleEmitter* e = mEmitters.GetHead()) {
    e->Detach();
    // Only the pointer is compared, so this holds whether or not Detach has already unlinked the
    // element.
    if (mEmitters.GetHead() == e) mEmitters.Remove(e);
  }
  while (ParticleAffector* a = mAffectors.GetHead()) {
    a->Detach();
    if (mAffectors.GetHead() == a) mAffectors.Remove(a);
  }
  while (ParticleBucket* b = mBuckets.GetHead()) {
    mBuckets.Remove(b);
    delete b;
  }
  while (ParticleAffectorGroup* g = mAffectorGroups.GetHead()) {
    mAffectorGroups.Remove(g);
    ParticleAffectorGroup::ReleaseFromSet(g);
  }
  mpScene = nullptr;
}
