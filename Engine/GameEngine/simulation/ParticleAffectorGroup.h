// ParticleAffectorGroup: the affectors of one scene collected under a name,
// turned once per frame (when marked) into one force sum and three arrays of
// ready-to-use parameters that the buckets' simulation reads through a
// ParticleAffectorSnapshot. Made by the scene's particle set on request.
//
// The changed flag says the parameters must be rebuilt: set when the group is
// made and by MarkChanged, cleared by the per-frame step after rebuilding.
//
// Ownership: the scene's particle set makes its groups and lets them go when
// it removes them or is cleared. Ptr<ParticleAffectorGroup> counts for real
// (a bucket holds its group that way): a group let go while a Ptr holds it
// stays alive, detached, until the last Ptr goes. Affectors are listed, not
// owned; an affector leaves its groups when it detaches.
// Threads: main thread, except that a frame's simulation jobs read the
// arrays; the main thread does not rebuild while the frame's jobs run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "containers/LinkedList.h"
#include "core/Symbol.h"
#include "core/Vector.h"
#include "meta/MetaClassDescription.h"

class SceneParticleSet;
class ParticleAffector;
class ParticleAffectorGroup;
struct ParticleEmitterState;

void PtrRefCountHook(ParticleAffectorGroup* group, int delta);

struct ParticleAttractorParams {
  Vector3 mPosition;
  float mInverseRange = 0.0f;
  float mStrength = 0.0f;
};
struct ParticleKillPlaneParams {
  Vector3 mNormal;
  float mDistance = 0.0f;
  uint32_t mKillCountSlot = 0;
};
struct ParticleCollisionPlaneParams {
  Vector3 mNormal;
  float mDistance = 0.0f;
  float mBounce = 0.0f;
};

// Pointers into a group's arrays (or into scratch copies of them).
struct ParticleAffectorSnapshot {
  Vector3 mForceSum;
  const ParticleAttractorParams* mpAttractors = nullptr;
  const ParticleKillPlaneParams* mpKillPlanes = nullptr;
  const ParticleCollisionPlaneParams* mpCollisionPlanes = nullptr;
  const uint32_t* mpKillCounts = nullptr;
  int32_t mAttractorCount = 0, mKillPlaneCount = 0, mCollisionPlaneCount = 0, mKillCountCount = 0;

  // Into the emitter's space: the arrays are copied to `storage` (which must
  // hold LocalSpaceBytes()), the snapshot points at the copies.
  static size_t LocalSpaceBytes(const ParticleAffectorSnapshot& s);
  void ToLocalSpace(const ParticleEmitterState& state, void* storage);
};

class ParticleAffectorGroup : public ListNode<ParticleAffectorGroup, 0> {
 public:
  ParticleAffectorGroup(SceneParticleSet* set, const Symbol& name) : mpSet(set), mName(name) {}
  ParticleAffectorGroup(const ParticleAffectorGroup&) = delete;
  ParticleAffectorGroup& operator=(const ParticleAffectorGroup&) = delete;
  virtual ~ParticleAffectorGroup() = default;

  void Update();                                    // Rebuild when marked, then clear the mark
  void MarkChanged() { mbChanged = true; }
  bool IsChanged() const { return mbChanged; }
  int32_t GetRefCount() const { return mRefCount; }

  void AddAffector(ParticleAffector* affector);     // appended even when present; marks
  void RemoveAffector(ParticleAffector* affector);  // every occurrence; marks when there was one
  int32_t CountAffector(const ParticleAffector* affector) const;
  ParticleAffectorSnapshot TakeSnapshot() const;

  static void ReleaseFromSet(ParticleAffectorGroup* group);

  SceneParticleSet* mpSet;
  Symbol mName;
  std::vector<ParticleAffector*> mAffectors;
  std::vector<ParticleAttractorParams> mAttractors;
  std::vector<ParticleKillPlaneParams> mKillPlanes;
  std::vector<ParticleCollisionPlaneParams> mCollisionPlanes;
  std::vector<uint32_t> mKillCounts;
  Vector3 mForceSum;

 protected:
  virtual void Rebuild();

 private:
  friend void PtrRefCountHook(ParticleAffectorGroup* group, int delta);
  void AddKillBox(const ParticleAffector& affector);

  int32_t mRefCount = 0;
  bool mbChanged = true;
  bool mbReleased = false;
};

// The parameter records are reflected types: their members, and the
// default new, delete, construct, copy and destroy.
template <> struct MetaTypeName<ParticleAttractorParams> { static constexpr MetaName kName{"ParticleAttractorParams"}; };
template <> struct MetaTypeName<ParticleKillPlaneParams> { static constexpr MetaName kName{"ParticleKillPlaneParams"}; };
template <> struct MetaTypeName<ParticleCollisionPlaneParams> {
  static constexpr MetaName kName{"ParticleCollisionPlaneParams"};
};
template <> struct MetaBuilder<ParticleAttractorParams> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
template <> struct MetaBuilder<ParticleKillPlaneParams> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
template <> struct MetaBuilder<ParticleCollisionPlaneParams> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
