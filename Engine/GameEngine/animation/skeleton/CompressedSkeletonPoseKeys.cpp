// Packed skeleton pose keys (CompressedSkeletonPoseKeys.h).
#include "animation/skeleton/CompressedSkeletonPoseKeys.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "animation/playback/PlaybackController.h"
#include "animation/skeleton/Skeleton.h"
#include "animation/values/AnimationValueArena.h"
#include "animation/values/CompressedKeyDescriptions.h"
#include "core/MemoryPool.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"
#include "meta/MetaStream.h"

namespace {

enum Component { kTx, kTy, kTz, kRx, kRy, kRz, kRw };

uint32_t Word(const uint8_t* at) {
  uint32_t w;
  std::memcpy(&w, at, 4);
  return w;
}

float Float(const uint8_t* at) {
  float f;
  std::memcpy(&f, at, 4);
  return f;
}

struct Vec4 {
  float v[4];
};

Vec4 Vector(const uint8_t* data, uint32_t offset) {
  Vec4 out;
  std::memcpy(out.v, data + offset, 16);
  return out;
}

float RebuildW(float x, float y, float z) { return std::sqrt(std::max(0.0f, 1.0f - x * x - y * y - z * z)); }

}  // namespace

// Declared here rather than with the other pools: only contexts use it.
extern MemoryPool gPoolCompressedSkeletonPoseContext;

void* CompressedSkeletonPoseContext::operator new(size_t size) noexcept {
  if (size > gPoolCompressedSkeletonPoseContext.GetBlockSize()) return nullptr;
  return PoolAlloc(&gPoolCompressedSkeletonPoseContext, size, "CompressedSkeletonPoseContext");
}

void CompressedSkeletonPoseContext::operator delete(void* block) noexcept {
  if (block) PoolFree(&gPoolCompressedSkeletonPoseContext, block);
}

MetaClassDescription* CompressedSkeletonPoseKeys::GetValueType() const { return ::GetTypeDescription<SkeletonPose>(); }

MetaClassDescription* CompressedSkeletonPoseKeys::GetTypeDescription() const {
  return ::GetTypeDescription<CompressedSkeletonPoseKeys>();
}

bool CompressedSkeletonPoseKeys::ReadLayout(const uint8_t* data, uint32_t size, Layout* layout) {
  if (!data || size < kHeaderBytes) return false;
  Layout l;
  l.mBones = Word(data + 96);
  l.mKeys = Word(data + 100);
  l.mAbsoluteKeys = Word(data + 104);
  l.mRuns = Word(data + 108);
  if (l.mBones % 4 != 0 || l.mAbsoluteKeys > l.mKeys) return false;
  const uint64_t n = l.mBones, k = l.mKeys, a = l.mAbsoluteKeys, r = l.mRuns;
  l.mAbsoluteAt = kHeaderBytes + 8 * n;
  l.mChangeAt = l.mAbsoluteAt + 16 * n * a;
  l.mTimesAt = l.mChangeAt + 8 * n * (k - a);
  l.mRunsAt = l.mTimesAt + 4 * k;
  if (l.mRunsAt + 4 * r > size) return false;
  // The runs count the change keys before each absolute key (one more run
  // may follow the last): they must add up to the change keys.
  if (r > a + 1) return false;
  int64_t changes = 0;
  for (uint64_t i = 0; i < r; ++i) {
    const int32_t run = static_cast<int32_t>(Word(data + l.mRunsAt + 4 * i));
    if (run < 0) return false;
    changes += run;
  }
  if (changes != static_cast<int64_t>(k - a)) return false;
  *layout = l;
  return true;
}

int32_t CompressedSkeletonPoseKeys::Serialize(AnimationValueArena* arena, int32_t) {
  MetaStream* s = arena ? arena->mpStream : nullptr;
  if (!s) return 0;
  if (arena->IsWriting()) {
    uint32_t n = mpData ? mDataSize : 0;
    s->SerializeUInt32(&n);
    if (n > 0) s->Serialize(const_cast<uint8_t*>(mpData), n);
    arena->Count((n + 31u) & ~31u);
    return 1;
  }
  mpData = nullptr;
  mDataSize = 0;
  uint32_t n = 0;
  s->SerializeUInt32(&n);
  if (s->HasReadFault()) return 0;
  const uint64_t rounded = (static_cast<uint64_t>(n) + 31u) & ~uint64_t(31);
  void* data = rounded <= UINT32_MAX ? arena->Allocate(static_cast<uint32_t>(rounded)) : nullptr;
  if (!data && n > 0) {
    s->AddError(0, "CompressedSkeletonPoseKeys: the pose block runs past the animation's key data");
    return 0;
  }
  if (n > 0) s->Serialize(data, n);
  if (s->HasReadFault()) return 0;
  Layout layout;
  if (!ReadLayout(static_cast<const uint8_t*>(data), n, &layout)) {
    s->AddError(0, "CompressedSkeletonPoseKeys: the pose block is malformed");
    return 0;
  }
  mpData = static_cast<const uint8_t*>(data);
  mDataSize = n;
  mLayout = layout;
  return 1;
}

namespace {

void PutWord(std::vector<uint8_t>& b, size_t at, uint32_t w) { std::memcpy(b.data() + at, &w, 4); }
void PutFloat(std::vector<uint8_t>& b, size_t at, float f) { std::memcpy(b.data() + at, &f, 4); }

// A fraction from 0 to 1 as the 20-bit (x) or 22-bit (y, z) code, split
// into the low and high words' bits of its axis.
void PackAxis(float unit, int axis, uint32_t* lo, uint32_t* hi) {
  const float scale = axis == 0 ? 1048575.0f : 4194303.0f;
  const uint32_t q = static_cast<uint32_t>(std::clamp(unit, 0.0f, 1.0f) * scale);
  if (axis == 0) {
    *lo |= q & 0x3FF;
    *hi |= (q >> 10) & 0x3FF;
  } else {
    const int shift = axis == 1 ? 10 : 21;
    *lo |= (q & 0x7FF) << shift;
    *hi |= ((q >> 11) & 0x7FF) << shift;
  }
}

// (v - min) / range on one axis, clamped to [0, 1]; 0 without a range.
float UnitOf(float v, float min, float range) {
  return range > 0.0f ? std::clamp((v - min) / range, 0.0f, 1.0f) : 0.0f;
}

uint32_t PackUnits(const Vector3& v, const Vector3& min, const Vector3& range, float sx, float sy, float sz, int ys,
                   int zs) {
  const uint32_t x = static_cast<uint32_t>(UnitOf(v.x, min.x, range.x) * sx);
  const uint32_t y = static_cast<uint32_t>(UnitOf(v.y, min.y, range.y) * sy);
  const uint32_t z = static_cast<uint32_t>(UnitOf(v.z, min.z, range.z) * sz);
  return x | y << ys | z << zs;
}

}  // namespace

void CompressedSkeletonPoseKeys::PackAbsoluteRotation(const Quaternion& q, uint32_t* lo, uint32_t* hi) {
  // w is rebuilt non-negative: the same rotation with w >= 0 is stored.
  const Quaternion r = q.w < 0.0f ? Quaternion(-q.x, -q.y, -q.z, -q.w) : q;
  const float c[3] = {r.x, r.y, r.z};
  *lo = *hi = 0;
  for (int axis = 0; axis < 3; ++axis) PackAxis((std::clamp(c[axis], -1.0f, 1.0f) + 1.0f) / 2.0f, axis, lo, hi);
}

void CompressedSkeletonPoseKeys::PackAbsoluteTranslation(const Vector3& v, const Vector3& min, const Vector3& range,
                                                         uint32_t* lo, uint32_t* hi) {
  const float c[3] = {v.x, v.y, v.z}, m[3] = {min.x, min.y, min.z}, r[3] = {range.x, range.y, range.z};
  *lo = *hi = 0;
  for (int axis = 0; axis < 3; ++axis) {
    PackAxis(r[axis] > 0.0f ? (c[axis] - m[axis]) / r[axis] : 0.0f, axis, lo, hi);
  }
}

uint32_t CompressedSkeletonPoseKeys::PackChangeTranslation(const Vector3& v, const Vector3& min, const Vector3& range) {
  return PackUnits(v, min, range, 1023.0f, 2047.0f, 2047.0f, 10, 21);
}

uint32_t CompressedSkeletonPoseKeys::PackChangeRotation(const Quaternion& q, const Vector3& min, const Vector3& range) {
  // Packed as its w >= 0 form: a mend, since the decoder could never give
  // back a change with w < 0.
  const float s = q.w < 0.0f ? -1.0f : 1.0f;
  return PackChangeTranslation(Vector3(s * q.x, s * q.y, s * q.z), min, range);
}

uint16_t CompressedSkeletonPoseKeys::PackTranslation16(const Vector3& v, const Vector3& min, const Vector3& range) {
  return static_cast<uint16_t>(PackUnits(v, min, range, 31.0f, 31.0f, 63.0f, 5, 10));
}

Vector3 CompressedSkeletonPoseKeys::UnpackTranslation16(uint16_t packed, const Vector3& min, const Vector3& range) {
  return Vector3(static_cast<float>(packed & 0x1F) / 31.0f * range.x + min.x,
                 static_cast<float>((packed >> 5) & 0x1F) / 31.0f * range.y + min.y,
                 static_cast<float>((packed >> 10) & 0x3F) / 63.0f * range.z + min.z);
}

std::vector<uint8_t> CompressedSkeletonPoseKeys::PackBlock(const std::vector<Symbol>& bones,
                                                           const std::vector<float>& times,
                                                           const std::vector<Transform>& poses) {
  const size_t named = bones.size(), keys = times.size();
  if (named == 0 || keys == 0 || keys > INT32_MAX / 4 || poses.size() != named * keys) return {};
  for (size_t k = 0; k < keys; ++k) {
    if (!std::isfinite(times[k]) || (k > 0 && times[k] < times[k - 1])) return {};
  }
  Vector3 lowest(0, 0, 0), highest(0, 0, 0);
  for (size_t i = 0; i < poses.size(); ++i) {
    const Transform& t = poses[i];
    const float parts[7] = {t.mTrans.x, t.mTrans.y, t.mTrans.z, t.mRot.x, t.mRot.y, t.mRot.z, t.mRot.w};
    for (float f : parts) {
      if (!std::isfinite(f)) return {};
    }
    const Vector3& v = t.mTrans;
    if (i == 0) lowest = highest = v;
    lowest = Vector3(std::min(lowest.x, v.x), std::min(lowest.y, v.y), std::min(lowest.z, v.z));
    highest = Vector3(std::max(highest.x, v.x), std::max(highest.y, v.y), std::max(highest.z, v.z));
  }
  const size_t n = (named + 3) / 4 * 4;
  const size_t absoluteAt = kHeaderBytes + 8 * n, timesAt = absoluteAt + 16 * n * keys;
  std::vector<uint8_t> b(timesAt + 4 * keys, 0);
  const float minimum[3] = {lowest.x, lowest.y, lowest.z};
  const float range[3] = {highest.x - lowest.x, highest.y - lowest.y, highest.z - lowest.z};
  for (int axis = 0; axis < 3; ++axis) {
    PutFloat(b, 64 + 4 * axis, minimum[axis]);
    PutFloat(b, 80 + 4 * axis, range[axis]);
  }
  PutWord(b, 96, static_cast<uint32_t>(n));
  PutWord(b, 100, static_cast<uint32_t>(keys));
  PutWord(b, 104, static_cast<uint32_t>(keys));
  PutWord(b, 108, 0);  // no runs: every key is absolute
  for (size_t i = 0; i < named; ++i) {
    const uint64_t name = bones[i].GetCRC();
    std::memcpy(b.data() + kHeaderBytes + 8 * i, &name, 8);
  }
  for (size_t k = 0; k < keys; ++k) {
    PutFloat(b, timesAt + 4 * k, times[k]);
    for (size_t bone = 0; bone < n; ++bone) {
      const Transform t = bone < named ? poses[k * named + bone] : Transform();
      Quaternion r = t.mRot;
      r.Normalize();
      uint32_t tlo = 0, thi = 0, rlo = 0, rhi = 0;
      PackAbsoluteTranslation(t.mTrans, lowest, highest - lowest, &tlo, &thi);
      PackAbsoluteRotation(r, &rlo, &rhi);
      const size_t group = absoluteAt + 16 * n * k + 64 * (bone / 4), lane = 4 * (bone % 4);
      PutWord(b, group + lane, tlo);
      PutWord(b, group + 16 + lane, thi);
      PutWord(b, group + 32 + lane, rlo);
      PutWord(b, group + 48 + lane, rhi);
    }
  }
  return b;
}

bool CompressedSkeletonPoseKeys::SetBlock(std::vector<uint8_t> block) {
  Layout layout;
  if (block.size() > UINT32_MAX ||
      !ReadLayout(block.data(), static_cast<uint32_t>(block.size()), &layout)) {
    return false;
  }
  mOwnedBlock = std::move(block);
  mpData = mOwnedBlock.data();
  mDataSize = static_cast<uint32_t>(mOwnedBlock.size());
  mLayout = layout;
  return true;
}

std::vector<Symbol> CompressedSkeletonPoseKeys::GetBoneNames() const {
  std::vector<Symbol> names;
  if (!mpData) return names;
  for (uint32_t i = 0; i < mLayout.mBones; ++i) {
    uint64_t name;
    std::memcpy(&name, mpData + kHeaderBytes + 8 * i, 8);
    names.push_back(Symbol(name));
  }
  return names;
}

void CompressedSkeletonPoseKeys::BuildContext(CompressedSkeletonPoseContext& c, const Skeleton* skeleton,
                                              const float* mask) const {
  c = CompressedSkeletonPoseContext();
  c.mpValue = this;
  c.mpData = mpData;
  c.mpSkeleton = skeleton;
  c.mSkeletonJoints = skeleton ? skeleton->GetNumEntries() : 0;
  c.mpBoneMask = mask;
  if (!mpData || !skeleton) return;
  const uint32_t groups = mLayout.mBones / 4;
  for (uint32_t g = 0; g < groups; ++g) {
    int16_t indices[4];
    bool used = false;
    for (uint32_t lane = 0; lane < 4; ++lane) {
      uint64_t name;
      std::memcpy(&name, mpData + kHeaderBytes + 8 * (4 * g + lane), 8);
      const int32_t i = skeleton->FindEntryIndex(Symbol(name));
      const bool boneUsed = i >= 0 && i <= INT16_MAX && (!mask || mask[i] > 0.0f);
      indices[lane] = boneUsed ? static_cast<int16_t>(i) : int16_t(-1);
      used = used || boneUsed;
    }
    if (!used) continue;
    c.mActiveGroups.push_back(static_cast<uint16_t>(4 * g));
    c.mSkeletonIndices.insert(c.mSkeletonIndices.end(), indices, indices + 4);
  }
  c.mActiveBoneCount = static_cast<int32_t>(4 * c.mActiveGroups.size());
  c.mKeyRing.assign(4 * c.mActiveGroups.size(), CompressedSkeletonPoseContext::GroupKey{});
}

void CompressedSkeletonPoseKeys::Restart(CompressedSkeletonPoseContext& c) const {
  c.mChangesLeft = mLayout.mRuns > 0 ? static_cast<int32_t>(Word(mpData + mLayout.mRunsAt)) : 0;
  c.mDecodedKey = -1;
  c.mRingHead = 0;
  c.mAbsoluteKeysRead = 0;
  c.mNextAbsoluteKey = 0;
  c.mNextChangeKey = 0;
  const size_t groups = c.mActiveGroups.size();
  for (size_t g = 0; g < groups; ++g) {
    CompressedSkeletonPoseContext::GroupKey& slot = c.mKeyRing[g];
    slot = {};
    for (int lane = 0; lane < 4; ++lane) slot.mValues[kRw][lane] = 1.0f;
  }
}

void CompressedSkeletonPoseKeys::DecodeKey(CompressedSkeletonPoseContext& c, int32_t k) const {
  const size_t groups = c.mActiveGroups.size();
  const int32_t previous = c.mRingHead;
  c.mRingHead = (c.mRingHead + 1) % 4;
  CompressedSkeletonPoseContext::GroupKey* now = &c.mKeyRing[static_cast<size_t>(c.mRingHead) * groups];
  const CompressedSkeletonPoseContext::GroupKey* before = &c.mKeyRing[static_cast<size_t>(previous) * groups];
  const uint64_t n = mLayout.mBones;
  if (k >= static_cast<int32_t>(mLayout.mKeys)) {
    std::copy(before, before + groups, now);
  } else if (c.mChangesLeft == 0 && c.mNextAbsoluteKey < static_cast<int32_t>(mLayout.mAbsoluteKeys)) {
    const Vec4 min = Vector(mpData, 64), range = Vector(mpData, 80);
    const uint8_t* key = mpData + mLayout.mAbsoluteAt + 16 * n * static_cast<uint64_t>(c.mNextAbsoluteKey);
    for (size_t g = 0; g < groups; ++g) {
      const uint8_t* at = key + 64 * (c.mActiveGroups[g] / 4);
      for (int lane = 0; lane < 4; ++lane) {
        const uint32_t tlo = Word(at + 4 * lane), thi = Word(at + 16 + 4 * lane);
        const uint32_t rlo = Word(at + 32 + 4 * lane), rhi = Word(at + 48 + 4 * lane);
        const uint32_t q[3][2] = {{(tlo & 0x3FF) | (thi & 0x3FF) << 10, (rlo & 0x3FF) | (rhi & 0x3FF) << 10},
                                  {((tlo >> 10) & 0x7FF) | ((thi >> 10) & 0x7FF) << 11,
                                   ((rlo >> 10) & 0x7FF) | ((rhi >> 10) & 0x7FF) << 11},
                                  {((tlo >> 21) & 0x7FF) | ((thi >> 21) & 0x7FF) << 11,
                                   ((rlo >> 21) & 0x7FF) | ((rhi >> 21) & 0x7FF) << 11}};
        for (int axis = 0; axis < 3; ++axis) {
          const float m = axis == 0 ? 1048575.0f : 4194303.0f;
          now[g].mValues[kTx + axis][lane] = static_cast<float>(q[axis][0]) / m * range.v[axis] + min.v[axis];
          now[g].mValues[kRx + axis][lane] = static_cast<float>(q[axis][1]) * 2.0f / m - 1.0f;
        }
        now[g].mValues[kRw][lane] =
            RebuildW(now[g].mValues[kRx][lane], now[g].mValues[kRy][lane], now[g].mValues[kRz][lane]);
      }
    }
    ++c.mAbsoluteKeysRead;
    ++c.mNextAbsoluteKey;
    if (c.mAbsoluteKeysRead < static_cast<int32_t>(mLayout.mRuns)) {
      c.mChangesLeft = static_cast<int32_t>(Word(mpData + mLayout.mRunsAt + 4 * c.mAbsoluteKeysRead));
    }
  } else {
    const Vec4 tmin = Vector(mpData, 0), trange = Vector(mpData, 16);
    const Vec4 rmin = Vector(mpData, 32), rrange = Vector(mpData, 48);
    const uint64_t changes = mLayout.mKeys - mLayout.mAbsoluteKeys;
    const uint64_t index = std::min<uint64_t>(static_cast<uint64_t>(c.mNextChangeKey), changes ? changes - 1 : 0);
    const uint8_t* key = mpData + mLayout.mChangeAt + 8 * n * index;
    for (size_t g = 0; g < groups; ++g) {
      const uint8_t* at = key + 32 * (c.mActiveGroups[g] / 4);
      for (int lane = 0; lane < 4; ++lane) {
        const uint32_t tw = Word(at + 4 * lane), rw = Word(at + 16 + 4 * lane);
        const uint32_t tq[3] = {tw & 0x3FF, (tw >> 10) & 0x7FF, (tw >> 21) & 0x7FF};
        const uint32_t rq[3] = {rw & 0x3FF, (rw >> 10) & 0x7FF, (rw >> 21) & 0x7FF};
        float d[3];
        for (int axis = 0; axis < 3; ++axis) {
          const float m = axis == 0 ? 1023.0f : 2047.0f;
          now[g].mValues[kTx + axis][lane] =
              before[g].mValues[kTx + axis][lane] + static_cast<float>(tq[axis]) / m * trange.v[axis] + tmin.v[axis];
          d[axis] = static_cast<float>(rq[axis]) / m * rrange.v[axis] + rmin.v[axis];
        }
        const Quaternion p(before[g].mValues[kRx][lane], before[g].mValues[kRy][lane], before[g].mValues[kRz][lane],
                           before[g].mValues[kRw][lane]);
        const Quaternion r = p * Quaternion(d[0], d[1], d[2], RebuildW(d[0], d[1], d[2]));
        now[g].mValues[kRx][lane] = r.x;
        now[g].mValues[kRy][lane] = r.y;
        now[g].mValues[kRz][lane] = r.z;
        now[g].mValues[kRw][lane] = r.w;
      }
    }
    ++c.mNextChangeKey;
    if (c.mChangesLeft > 0) --c.mChangesLeft;
  }
  if (k == 0) {
    for (int slot = 0; slot < 4; ++slot) {
      if (slot != c.mRingHead) std::copy(now, now + groups, &c.mKeyRing[static_cast<size_t>(slot) * groups]);
    }
  }
}

void CompressedSkeletonPoseKeys::ComputeValue(void* pRecord, PlaybackController* controller, float time,
                                              const float* contribution) {
  auto* output = static_cast<SkeletonPose*>(pRecord);
  const int32_t keys = GetKeyCount();
  if (!output || keys == 0) return;

  // The controller's context for this value, built again when what it was
  // built for changed; without a controller, one for this call only.
  CompressedSkeletonPoseContext local;
  CompressedSkeletonPoseContext* context = &local;
  if (controller) {
    const Symbol name(static_cast<uint64_t>(reinterpret_cast<intptr_t>(this)));
    context = controller->GetOrCreateObjData<CompressedSkeletonPoseContext>(name);
    if (!context) return;
  }
  const Skeleton* skeleton = output->mpSkeleton;
  if (context->mpValue != this || context->mpData != mpData || context->mpSkeleton != skeleton ||
      context->mSkeletonJoints != (skeleton ? skeleton->GetNumEntries() : 0) || context->mpBoneMask != output->mpBoneMask) {
    BuildContext(*context, skeleton, output->mpBoneMask);
  }
  CompressedSkeletonPoseContext& c = *context;
  if (c.mActiveBoneCount == 0) return;

  const uint8_t* times = mpData + mLayout.mTimesAt;
  int32_t lo = 0, hi = keys - 1;
  do {
    const int32_t mid = (lo + hi) / 2;
    if (time >= Float(times + 4 * mid)) {
      lo = mid;
    } else {
      hi = mid;
    }
  } while (hi - lo > 1);
  const float t0 = Float(times + 4 * lo), t1 = Float(times + 4 * hi);
  const int32_t target = std::min(hi + 1, keys);
  if (c.mDecodedKey > target) Restart(c);
  while (c.mDecodedKey < target) DecodeKey(c, ++c.mDecodedKey);

  float u = t1 - t0 - 0.000001f >= 0.0f ? (time - t0) / (t1 - t0) : 0.0f;
  if (!std::isfinite(u)) u = 0.0f;
  const size_t groups = c.mActiveGroups.size();
  const auto slotOf = [&](int32_t key) {
    return static_cast<size_t>(((c.mRingHead - (c.mDecodedKey - key)) % 4 + 4) % 4) * groups;
  };
  const SkeletonPose::Group* p = &c.mKeyRing[slotOf(hi - 1)];
  const SkeletonPose::Group* q = &c.mKeyRing[slotOf(hi)];
  ScratchPose scratch(static_cast<uint32_t>(groups * sizeof(SkeletonPose::Group)));
  auto* pose = static_cast<SkeletonPose::Group*>(scratch.Get());
  if (!pose) return;
  for (size_t g = 0; g < groups; ++g) {
    for (int lane = 0; lane < 4; ++lane) {
      for (int axis = kTx; axis <= kTz; ++axis) {
        const float a = p[g].mValues[axis][lane];
        pose[g].mValues[axis][lane] = a + (q[g].mValues[axis][lane] - a) * u;
      }
      float dot = 0.0f;
      for (int axis = kRx; axis <= kRw; ++axis) dot += p[g].mValues[axis][lane] * q[g].mValues[axis][lane];
      const float s = dot >= 0.0f ? u : -u;
      float length2 = 0.0f;
      for (int axis = kRx; axis <= kRw; ++axis) {
        const float r = p[g].mValues[axis][lane] * (1.0f - u) + q[g].mValues[axis][lane] * s;
        pose[g].mValues[axis][lane] = r;
        length2 += r * r;
      }
      // A rotation that cancels out is the identity rather than NaN.
      const float inverse = length2 >= 1e-20f ? 1.0f / std::sqrt(length2) : 0.0f;
      for (int axis = kRx; axis <= kRw; ++axis) pose[g].mValues[axis][lane] *= inverse;
      if (inverse == 0.0f) pose[g].mValues[kRw][lane] = 1.0f;
    }
  }
  ApplyPose(c, *output, pose, contribution);
}

void CompressedSkeletonPoseKeys::ApplyPose(CompressedSkeletonPoseContext& c, SkeletonPose& output,
                                           const SkeletonPose::Group* pose, const float* contributions) {
  const bool additive = IsAdditive();
  float total = 0.0f;
  for (size_t g = 0; g < c.mActiveGroups.size(); ++g) {
    for (int lane = 0; lane < 4; ++lane) {
      const int32_t i = c.mSkeletonIndices[4 * g + lane];
      if (i < 0 || !output.HasBone(i)) continue;
      const float w = contributions ? contributions[i] : 1.0f;
      const float* v[7];
      for (int axis = 0; axis < 7; ++axis) v[axis] = &pose[g].mValues[axis][lane];
      Transform t(Quaternion(*v[kRx], *v[kRy], *v[kRz], *v[kRw]), Vector3(*v[kTx], *v[kTy], *v[kTz]));
      output.WriteSampledBone(i, t, w, additive, &total);
    }
  }
  output.FinishCoverage(additive, total);
}

const MetaObjectOperations MetaBuilder<CompressedSkeletonPoseKeys>::kOperations =
    AnimatedValueMeta::WithCast<CompressedSkeletonPoseKeys>(&ObjectOpCastToConcreteAnimationValue);

void MetaBuilder<CompressedSkeletonPoseKeys>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[2];
  MetaMemberList<CompressedSkeletonPoseKeys> members(d, sMembers);
  members.AddBase<AnimationValueInterfaceBase>("Baseclass_AnimationValueInterfaceBase");
  members.AddAs<int32_t>("mDataSize", &CompressedSkeletonPoseKeys::mDataSize);
}
