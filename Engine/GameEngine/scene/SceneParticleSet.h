// SceneParticleSet: a scene's particle emitters, particle affectors, named
// affector groups and shared particle buckets. Emitters and affectors join
// and leave it themselves; the set makes buckets and groups on request and
// steps everything once per frame while the scene is drawn.
//
// Ownership: the scene makes the set on first request (Scene::GetParticleSet)
// and clears and deletes it when it closes. The set owns its buckets; it
// owns its affector groups together with the Ptrs that hold them (a group it
// lets go lives on while one does); it only lists emitters and affectors,
// which unlink themselves when they go. Ptr<SceneParticleSet> counts nothing.
// The particle classes are the simulation layer's: the scene knows them by
// declaration, and the set's operations, which walk and make them, are
// compiled beside them (simulation/SceneParticleSet.cpp).
// Threads: main thread only; nothing here locks.
#pragma once

#include <cstdint>

#include "containers/LinkedList.h"
#include "core/Symbol.h"
#include "handles/Ptr.h"
#include "scene/SceneForward.h"

class ParticleAffector;
class ParticleAffectorGroup;
class ParticleBucket;
class ParticleEmitter;
struct ParticleBucketKey;

class SceneParticleSet {
 public:
  explicit SceneParticleSet(Scene* scene) : mpScene(scene) {}
  SceneParticleSet(const SceneParticleSet&) = delete;
  SceneParticleSet& operator=(const SceneParticleSet&) = delete;
  ~SceneParticleSet();                                       // Clear

  void AddEmitter(ParticleEmitter* emitter);                 // appended at the tail
  bool RemoveEmitter(ParticleEmitter* emitter);              // false when it was not linked
  void AddAffector(ParticleAffector* affector);
  bool RemoveAffector(ParticleAffector* affector);
  ParticleBucket* GetBucket(const ParticleBucketKey& key);   // the equal one, else a new one at the tail
  ParticleAffectorGroup* FindAffectorGroup(const Symbol& name, bool create);  // made (at the head) only when asked
  bool RemoveAffectorGroup(const Symbol& name);              // the first of that name is let go; false: none
  void Update(float timeStep);                               // affectors, groups, emitters, then buckets empty and unused for 5 s go
  void Clear();                                              // everything leaves; buckets freed, groups let go

  Scene* GetScene() const { return mpScene.get(); }
  const LinkedList<ParticleBucket, 0>& GetBuckets() const { return mBuckets; }
  const LinkedList<ParticleAffectorGroup, 0>& GetAffectorGroups() const { return mAffectorGroups; }
  const LinkedList<ParticleEmitter, 0>& GetEmitters() const { return mEmitters; }
  const LinkedList<ParticleAffector, 0>& GetAffectors() const { return mAffectors; }

 private:
  Ptr<Scene> mpScene;                                        // the owner; no count
  LinkedList<ParticleBucket, 0> mBuckets;
  LinkedList<ParticleAffectorGroup, 0> mAffectorGroups;
  LinkedList<ParticleEmitter, 0> mEmitters;
  LinkedList<ParticleAffector, 0> mAffectors;
};
