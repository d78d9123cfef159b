// ParticleBucket: the shared draw storage of the particle emitters of one
// scene whose bucket descriptions are equal. The scene's particle set
// (SceneParticleSet) finds or makes the bucket an emitter asks for, keeps
// every bucket on its list and deletes a bucket once nobody has used it for
// a few frames.
//
// ParticleBucketDescription: what makes two emitters share a bucket.
//
// Ownership: the scene's particle set owns its buckets (deleted through the
// virtual destructor); emitters count themselves as users.
// Threads: main thread only.
#pragma once

#include <cstdint>

#include "containers/LinkedList.h"
#include "handles/HandleBase.h"

// Provisional: the meaning of the values belongs to the particle system,
// which is not built yet; the set compares them part by part.
struct ParticleBucketDescription {
  uint32_t mValues[4] = {};                         // four 32-bit values
  uint8_t mFlags[4] = {};                           // four flag bytes
  HandleBase mhResources[2];                        // two resources, compared as handles
  uint64_t mKeys[2] = {};                           // two 64-bit values

  bool operator==(const ParticleBucketDescription& other) const;  // every part equal
};

class ParticleBucket : public ListNode<ParticleBucket, 0> {
 public:
  explicit ParticleBucket(const ParticleBucketDescription& description) : mDescription(description) {}
  ParticleBucket(const ParticleBucket&) = delete;
  ParticleBucket& operator=(const ParticleBucket&) = delete;
  virtual ~ParticleBucket() = default;

  void AddUser() { ++mUserCount; mIdleCount = 0; }  // an emitter draws into it
  void RemoveUser() { if (mUserCount > 0) --mUserCount; }

  // Provisional: the particle system's bucket counts the frames it spends
  // without users in mIdleCount; until it exists nothing advances the count.
  ParticleBucketDescription mDescription;
  int32_t mUserCount = 0;                           // emitters drawing into it
  int32_t mIdleCount = 0;                           // frames without users
};
