// ParticleAffectorGroup: membership, the rebuild of the parameter arrays,
// snapshots and their local-space copies, and the counted lifetime.
#include "simulation/ParticleAffectorGroup.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "meta/CoreTypeDescriptions.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"
#include "simulation/ParticleAffector.h"
#include "simulation/ParticleEmitterState.h"

// Flattens the affectors listed under one name into a force sum and parameter arrays. Membership
// changes and MarkChanged raise mbChanged, and Update rebuilds only then, so an unchanged group
// costs one test. TakeSnapshot lends pointers into the arrays, which hold until the next Rebuild;
// ToLocalSpace redirects them to copies in an emitter's space. The group is deleted once it is
// both released by its set and no longer counted, whichever happens last.
void ParticleAffectorGroup::Update() {
  if (!mbChanged) return;
  Rebuild();
  mbChanged = false;
}

void ParticleAffectorGroup::AddAffector(ParticleAffector* affector) {
  if (!affector) return;
  mAffectors.push_back(affector);
  mbChanged = true;
}

void ParticleAffectorGroup::RemoveAffector(ParticleAffector* affector) {
  const auto end = std::remove(mAffectors.begin(), mAffectors.end(), affector);
  if (end == mAffectors.end()) return;
  mAffectors.erase(end, mAffectors.end());
  mbChanged = true;
}

int32_t ParticleAffectorGroup::CountAffector(const ParticleAffector* affector) const {
  return static_cast<int32_t>(std::count(mAffectors.begin(), mAffectors.end(), affector));
}

namespace {

// The floor of 1e-6 keeps a zero or negative distance from giving an infinite or negative factor:
// 10 gives 0.1, 0 gives about 1000000.
float AffectorInverseRange(float maxDistance) { return 1.0f / (maxDistance < 1e-6f ? 1e-6f : maxDistance); }

// Multiplies a row vector by the matrix. Without translate, row 3 drops out, as a direction needs:
// under a pure shift of (5, 0, 0), the point (1, 0, 0) becomes (6, 0, 0) but the direction stays
// (1, 0, 0).
Vector3 AffectorTransformPoint(const Vector3& p, const Matrix4& m, bool translate) {
  const float w = translate ? 1.0f : 0.0f;
  return Vector3(p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + w * m.m[3][0],
                 p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + w * m.m[3][1],
                 p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + w * m.m[3][2]);
}

}  // namespace

// Starts from empty arrays and skips disabled affectors, which stay listed and return once
// enabled. Refilling may move the arrays, so snapshots taken earlier must no longer be read.
void ParticleAffectorGroup::Rebuild() {
  mForceSum = Vector3();
  mAttractors.clear();
  mKillPlanes.clear();
  mCollisionPlanes.clear();
  mKillCounts.clear();
  for (const ParticleAffector* a : mAffectors) {
    if (!a->mbEnabled) continue;
    switch (a->mKind) {
      case EnumParticleAffectorType::eParticleAffector_Force:
        mForceSum = mForceSum + a->mAxis * a->mForceStrength;
        break;
      case EnumParticleAffectorType::eParticleAffector_Attractor:
        mAttractors.push_back({a->mPosition, AffectorInverseRange(a->mAttractorMaxDistance), a->mAttractorStrength});
        break;
      case EnumParticleAffectorType::eParticleAffector_KillPlane:
        // Dot(p, normal) + distance is positive behind the plane and negative on the side the axis
        // points to. With axis (0, 0, 1) at z = 3, the normal is (0, 0, -1) and the distance 3: z
        // = 1 gives 2, z = 5 gives -2. The slot is the size before the push below, so it indexes
        // that new entry.
        mKillPlanes.push_back({a->mAxis * -1.0f, Dot(a->mPosition, a->mAxis),
                               static_cast<uint32_t>(mKillCounts.size())});
        mKillCounts.push_back(0);
        break;
      case EnumParticleAffectorType::eParticleAffector_KillBox:
        AddKillBox(*a);
        break;
      case EnumParticleAffectorType::eParticleAffector_CollisionPlane:
        // Same plane form as the kill plane; a negative bounce becomes 0.
        mCollisionPlanes.push_back(
            {a->mAxis * -1.0f, Dot(a->mPosition, a->mAxis), a->mBounce >= 0.0f ? a->mBounce : 0.0f});
        break;
      default:
        break;
    }
  }
}

// Turns the box into six planes through its transformed corners. Killing outside, the normals
// point out and one positive face already means outside, so each plane has its own count of 0.
// Killing inside, the normals point in and a point is inside only when all six are positive, so
// they share one slot.
void ParticleAffectorGroup::AddKillBox(const ParticleAffector& a) {
  const Vector3& e = a.mExtents;
  static constexpr float kSigns[8][3] = {{-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1},
                                         {1, -1, -1},  {1, -1, 1},  {1, 1, 1},  {1, 1, -1}};
  Vector3 corners[8];
  for (int32_t i = 0; i < 8; ++i)
    corners[i] = AffectorTransformPoint(Vector3(kSigns[i][0] * e.x, kSigns[i][1] * e.y, kSigns[i][2] * e.z), a.mWorldMatrix, true);
  // The corner order makes the cross product below point outward: face {7, 3, 2, 6} has edges (-2,
  // 0, 0) and (0, 0, 2) on a unit-extent box, giving (0, 4, 0), the +Y side. Reordering a face can
  // flip its normal.
  static constexpr int32_t kFaces[6][4] = {{7, 3, 2, 6}, {4, 5, 1, 0}, {0, 1, 2, 3},
                                           {4, 7, 6, 5}, {0, 3, 7, 4}, {1, 5, 6, 2}};
  const float w = a.mbKillInside ? -1.0f : 1.0f;
  for (const auto& face : kFaces) {
    const Vector3& pa = corners[face[0]];
    const Vector3 u = corners[face[1]] - pa, v = corners[face[3]] - pa;
    Vector3 n(u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x);
    const float l2 = Dot(n, n);
    // A face with almost no area, as from a zero extent, is divided by 1 instead of by zero.
    const float l = l2 - 1e-20f < 0.0f ? 1.0f : std::sqrt(l2);
    n = n * (w / l);
    // With two counts already present, an outside box takes slots 2 to 7, while an inside box
    // gives all six planes slot 2, because its single count is pushed after the loop.
    mKillPlanes.push_back({n, -Dot(pa, n), static_cast<uint32_t>(mKillCounts.size())});
    if (!a.mbKillInside) mKillCounts.push_back(0);
  }
  if (a.mbKillInside) mKillCounts.push_back(5);
}

// The force sum is copied but the arrays are only borrowed; an empty array leaves its pointer
// null.
ParticleAffectorSnapshot ParticleAffectorGroup::TakeSnapshot() const {
  ParticleAffectorSnapshot s;
  s.mForceSum = mForceSum;
  s.mAttractorCount = static_cast<int32_t>(mAttractors.size());
  s.mKillPlaneCount = static_cast<int32_t>(mKillPlanes.size());
  s.mCollisionPlaneCount = static_cast<int32_t>(mCollisionPlanes.size());
  s.mKillCountCount = static_cast<int32_t>(mKillCounts.size());
  if (s.mAttractorCount) s.mpAttractors = mAttractors.data();
  if (s.mKillPlaneCount) s.mpKillPlanes = mKillPlanes.data();
  if (s.mCollisionPlaneCount) s.mpCollisionPlanes = mCollisionPlanes.data();
  if (s.mKillCountCount) s.mpKillCounts = mKillCounts.data();
  return s;
}

// Kill counts take no room here: they do not depend on space, so the snapshot keeps pointing at
// the group's own.
size_t ParticleAffectorSnapshot::LocalSpaceBytes(const ParticleAffectorSnapshot& s) {
  return static_cast<size_t>(s.mAttractorCount) * sizeof(ParticleAttractorParams) +
         static_cast<size_t>(s.mKillPlaneCount) * sizeof(ParticleKillPlaneParams) +
         static_cast<size_t>(s.mCollisionPlaneCount) * sizeof(ParticleCollisionPlaneParams);
}

void ParticleAffectorSnapshot::ToLocalSpace(const ParticleEmitterState& state, void* storage) {
  const Matrix4& M = state.mWorldMatrix;
  const Matrix4& I = state.mInverseWorldMatrix;
  mForceSum = AffectorTransformPoint(mForceSum, I, false);
  // The three arrays lie back to back in storage without padding, in the order LocalSpaceBytes
  // adds them up; a record with stricter alignment would break this.
  auto* attractors = static_cast<ParticleAttractorParams*>(storage);
  auto* kills = reinterpret_cast<ParticleKillPlaneParams*>(attractors + mAttractorCount);
  auto* collisions = reinterpret_cast<ParticleCollisionPlaneParams*>(kills + mKillPlaneCount);
  // Planes go to local space through the world matrix itself, not its inverse: a local point times
  // M, dotted with the plane, equals the point dotted with M times the plane. For an emitter
  // shifted to z = 3, normal (0, 0, -1) with distance 3 gets distance 3 * -1 + 3 = 0, a plane
  // through the emitter's origin.
  const auto plane = [&M](const Vector3& n, float d, Vector3& outN, float& outD) {
    const float p[4] = {n.x, n.y, n.z, d};
    float r[4];
    for (int32_t row = 0; row < 4; ++row)
      r[row] = M.m[row][0] * p[0] + M.m[row][1] * p[1] + M.m[row][2] * p[2] + M.m[row][3] * p[3];
    outN = Vector3(r[0], r[1], r[2]);
    outD = r[3];
  };
  for (int32_t i = 0; i < mAttractorCount; ++i) {
    attractors[i] = mpAttractors[i];
    attractors[i].mPosition = AffectorTransformPoint(mpAttractors[i].mPosition, I, true);
  }
  for (int32_t i = 0; i < mKillPlaneCount; ++i) {
    kills[i] = mpKillPlanes[i];
    plane(mpKillPlanes[i].mNormal, mpKillPlanes[i].mDistance, kills[i].mNormal, kills[i].mDistance);
  }
  for (int32_t i = 0; i < mCollisionPlaneCount; ++i) {
    collisions[i] = mpCollisionPlanes[i];
    plane(mpCollisionPlanes[i].mNormal, mpCollisionPlanes[i].mDistance, collisions[i].mNormal,
          collisions[i].mDistance);
  }
  // Redirected only after the loops, which still read the source arrays through these pointers.
  mpAttractors = mAttractorCount ? attractors : nullptr;
  mpKillPlanes = mKillPlaneCount ? kills : nullptr;
  mpCollisionPlanes = mCollisionPlaneCount ? collisions : nullptr;
}

void ParticleAffectorGroup::ReleaseFromSet(ParticleAffectorGroup* group) {
  if (!group) return;
  // A group kept alive by a Ptr may outlast its set, so the back pointer is cleared.
  group->mpSet = nullptr;
  group->mbReleased = true;
  if (group->mRefCount <= 0) delete group;
}

void PtrRefCountHook(ParticleAffectorGroup* group, int delta) {
  group->mRefCount += delta;
  // A count of zero alone does not delete, since the set may still list the group. If a bucket
  // holds one Ptr when the set lets go, the group survives with count 1 and dies here when that
  // Ptr drops.
  if (group->mRefCount <= 0 && group->mbReleased) delete group;
}

void MetaBuilder<ParticleAttractorParams>::BuildTypeDescription(MetaClassDescription& d) {
  // Static, so the member records outlast the call; a further Add needs a larger array.
  static MetaMemberDescription sMembers[3];
  MetaMemberList<ParticleAttractorParams> members(d, sMembers);
  members.Add("mPosition", &ParticleAttractorParams::mPosition);
  members.Add("mInverseRange", &ParticleAttractorParams::mInverseRange);
  members.Add("mStrength", &ParticleAttractorParams::mStrength);
}

void MetaBuilder<ParticleKillPlaneParams>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[3];
  MetaMemberList<ParticleKillPlaneParams> members(d, sMembers);
  members.Add("mNormal", &ParticleKillPlaneParams::mNormal);
  members.Add("mDistance", &ParticleKillPlaneParams::mDistance);
  members.Add("mKillCountSlot", &ParticleKillPlaneParams::mKillCountSlot);
}

void MetaBuilder<ParticleCollisionPlaneParams>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[3];
  MetaMemberList<ParticleCollisionPlaneParams> members(d, sMembers);
  members.Add("mNormal", &ParticleCollisionPlaneParams::mNormal);
  members.Add("mDistance", &ParticleCollisionPlaneParams::mDistance);
  members.Add("mBounce", &ParticleCollisionPlaneParams::mBounce);
}
