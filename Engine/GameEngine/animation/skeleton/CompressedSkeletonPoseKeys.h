// CompressedSkeletonPoseKeys: the packed form of a whole skeleton animation:
// one value holds every bone's pose at every key, bones in groups of four
// stored component by component. Absolute keys take 16 bytes per bone,
// change keys 8 bytes per bone applied to the key before them. Evaluation
// decodes only the groups that the target skeleton uses and blends two keys
// linearly (translations lerped, rotations lerped and normalised).
//
// CompressedSkeletonPoseContext: the decoder state of one value played by
// one controller (the value is shared by every controller that plays it),
// kept in the controller's object data: which groups are used and where
// their bones sit in the skeleton, and a ring of the last four decoded keys.
//
// The pose block is checked at load: a bone count that is not a multiple of
// four, more absolute keys than keys, a run table that does not add up to
// the change keys, or a layout larger than the block fails the load (the
// value then writes nothing). A context remembers the value, its data, the
// skeleton, its joint count and the bone mask it was built for and is built
// again when any of them changes; copies of a context are deep.
//
// Writing: PackBlock makes a block of absolute keys from whole poses (the
// tools' side); SetBlock gives a value a block of its own to write.
//
// Ownership: a loaded block lives in the animation's key data, a set one in
// the value; contexts belong
// to their controllers. Threads: main thread; the blend scratch comes from
// the calling thread's scratch stack (the heap when that is full).
#pragma once

#include <cstdint>
#include <vector>

#include "animation/skeleton/SkeletonPose.h"
#include "animation/values/AnimationValueInterfaceBase.h"

class CompressedSkeletonPoseKeys;

struct CompressedSkeletonPoseContext {
  // One decoded key of one active group: tx, ty, tz, rx, ry, rz, rw per lane.
  using GroupKey = SkeletonPose::Group;

  // A block of the "CompressedSkeletonPoseContext" pool, or null.
  static void* operator new(size_t size) noexcept;
  static void operator delete(void* block) noexcept;

  const CompressedSkeletonPoseKeys* mpValue = nullptr;  // what it was built for
  const uint8_t* mpData = nullptr;
  const Skeleton* mpSkeleton = nullptr;
  int32_t mSkeletonJoints = -1;
  const float* mpBoneMask = nullptr;
  std::vector<int16_t> mSkeletonIndices;            // 4 per active group; -1: bone not used
  std::vector<uint16_t> mActiveGroups;              // first bone (4g) of each active group
  std::vector<GroupKey> mKeyRing;                   // 4 slots x active groups
  int32_t mActiveBoneCount = 0;
  int32_t mDecodedKey = 0xFFFFFF;                   // newest decoded key; forces a restart at first use
  int32_t mRingHead = 0;
  int32_t mAbsoluteKeysRead = 0;
  int32_t mChangesLeft = 0;
  int32_t mNextAbsoluteKey = 0;
  int32_t mNextChangeKey = 0;
};

class CompressedSkeletonPoseKeys : public AnimationValueInterfaceBase {
 public:
  // The header of a pose block.
  struct Layout {
    uint32_t mBones = 0, mKeys = 0, mAbsoluteKeys = 0, mRuns = 0;
    uint64_t mAbsoluteAt = 0, mChangeAt = 0, mTimesAt = 0, mRunsAt = 0;
  };
  static constexpr uint32_t kHeaderBytes = 128;

  MetaClassDescription* GetValueType() const override;
  MetaClassDescription* GetTypeDescription() const override;
  // uint32 byte count, then the block (n rounded up to 32 in the key data).
  int32_t Serialize(AnimationValueArena* arena, int32_t perTypeValue) override;
  // Writes into a SkeletonPose; contribution points at one weight per
  // skeleton joint (null: 1 for every joint).
  void ComputeValue(void* pRecord, PlaybackController* controller, float time, const float* contribution) override;

  // The block's layout, or false when the header does not fit the block.
  static bool ReadLayout(const uint8_t* data, uint32_t size, Layout* layout);
  // Chooses the active groups for the skeleton and mask.
  void BuildContext(CompressedSkeletonPoseContext& context, const Skeleton* skeleton, const float* mask) const;
  // Writes the blended pose (groups of the context) into the output.
  void ApplyPose(CompressedSkeletonPoseContext& context, SkeletonPose& output, const SkeletonPose::Group* pose,
                 const float* contributions);
  int32_t GetKeyCount() const { return mpData ? static_cast<int32_t>(mLayout.mKeys) : 0; }

  // The packing routines of the tools (the decoder does the same arithmetic
  // four bones at a time). Fractions are truncated to their levels.
  // Absolute rotation, 64 bits: the w >= 0 form of q, x, y, z clamped to
  // [-1, 1] and mapped by (c + 1) / 2 to 20, 22 and 22 bits; the low word
  // holds x bits 0-9, y bits 0-10 at 10 and z bits 0-10 at 21, the high
  // word the rest of each in the same places.
  static void PackAbsoluteRotation(const Quaternion& q, uint32_t* lo, uint32_t* hi);
  // Absolute translation, 64 bits: (v - min) / range clamped to [0, 1] (0
  // on an axis of no range), split as the rotation is.
  static void PackAbsoluteTranslation(const Vector3& v, const Vector3& min, const Vector3& range, uint32_t* lo,
                                      uint32_t* hi);
  // Change translation, 32 bits: (v - min) / range clamped to [0, 1], times
  // 1023, 2047 and 2047, as x | y << 10 | z << 21.
  static uint32_t PackChangeTranslation(const Vector3& v, const Vector3& min, const Vector3& range);
  // Change rotation, 32 bits: x, y, z of q packed as a change translation
  // over the rotation minimum and range. The decoder rebuilds w >= 0, so a
  // rotation with w < 0 is packed as its negation (the same rotation; the
  // minimum and range are those of the w >= 0 forms).
  static uint32_t PackChangeRotation(const Quaternion& q, const Vector3& min, const Vector3& range);
  // The 16-bit translation form (no stream uses it): (v - min) / range
  // clamped to [0, 1], times 31, 31 and 63, as x | y << 5 | z << 10; and
  // its decoding, q / 31, q / 31, q / 63 of the range plus min.
  static uint16_t PackTranslation16(const Vector3& v, const Vector3& min, const Vector3& range);
  static Vector3 UnpackTranslation16(uint16_t packed, const Vector3& min, const Vector3& range);

  // A pose block holding one absolute key per time: poses[k * bones + b] is
  // bone b at key k. Bones are padded with unnamed ones to a multiple of
  // four. Empty when the times do not ascend, a value is not finite or the
  // counts do not match.
  static std::vector<uint8_t> PackBlock(const std::vector<Symbol>& bones, const std::vector<float>& times,
                                        const std::vector<Transform>& poses);
  // Takes a block to own and play (false, and nothing changes, when it is
  // malformed).
  bool SetBlock(std::vector<uint8_t> block);
  // The bones of the block in order (padding included).
  std::vector<Symbol> GetBoneNames() const;

  const uint8_t* mpData = nullptr;                  // the pose block, or null (none, or refused)
  uint32_t mDataSize = 0;                           // its bytes
  Layout mLayout;

 private:
  std::vector<uint8_t> mOwnedBlock;                 // a block given by SetBlock

  void Restart(CompressedSkeletonPoseContext& c) const;
  void DecodeKey(CompressedSkeletonPoseContext& c, int32_t k) const;
};

template <> struct MetaTypeName<CompressedSkeletonPoseContext> {
  static constexpr MetaName kName{"CompressedSkeletonPoseContext"};
};
template <> struct MetaTypeName<CompressedSkeletonPoseKeys> {
  static constexpr MetaName kName{"CompressedSkeletonPoseKeys"};
};
// No members; the default object operations: new and delete (through the
// pool), construct, copy (deep) and destroy.
template <> struct MetaBuilder<CompressedSkeletonPoseContext> {
  static void BuildTypeDescription(MetaClassDescription&) {}
};
// Members Baseclass_AnimationValueInterfaceBase and mDataSize (int32).
template <> struct MetaBuilder<CompressedSkeletonPoseKeys> {
  static const MetaObjectOperations kOperations;
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};
