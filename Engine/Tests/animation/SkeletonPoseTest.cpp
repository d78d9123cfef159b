// Packed skeleton pose keys and uncompressed skeleton pose values: decoding,
// blending, per-controller contexts, the checks on pose blocks and samples,
// and the pose they write.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "CompressedTestSupport.h"
#include "MixerTestSupport.h"
#include "animation/skeleton/CompressedSkeletonPoseKeys.h"
#include "animation/skeleton/Skeleton.h"
#include "animation/skeleton/SkeletonPoseValue.h"
#include "containers/Set.h"
#include "core/MemoryPool.h"
#include "core/ScratchStack.h"
#include "platform/base/OnesTable.h"

namespace skeletonposetest {

using namespace animtest;

namespace {

// --- A test-side packer of pose blocks ---------------------------------------------------------

struct Range {
  // A coded axis stores how far a value lies from mMin as a fraction of mSize. The packer divides
  // by mSize without a check, so no axis of a range used by PoseBlock may be zero.
  Vector3 mMin, mSize;
};

// Clamps before scaling, so a value outside its range takes the nearest end instead of wrapping
// into another field. The cast truncates rather than rounds: Unit(0.5f, 1023.0f) is 511.5 and
// gives 511, so a code never stands for more than the value it came from.
uint32_t Unit(float v, float scale) {
  v = std::min(1.0f, std::max(0.0f, v));
  return static_cast<uint32_t>(v * scale);
}

// Splits a 20/22/22-bit triple into the low and high words.
void Split(const uint32_t q[3], uint32_t* lo, uint32_t* hi) {
  *lo = (q[0] & 0x3FF) | (q[1] & 0x7FF) << 10 | (q[2] & 0x7FF) << 21;
  *hi = (q[0] >> 10 & 0x3FF) | (q[1] >> 11 & 0x7FF) << 10 | (q[2] >> 11 & 0x7FF) << 21;
}

// Describes a pose block in plain transforms; Bytes() packs it. The order is 128 bytes of ranges
// and counts, 8 bytes per bone name, the absolute keys, the change keys, the times and the runs.
// Nothing here checks the fields against each other, so each key must hold at least mBones
// transforms.
struct PoseBlock {
  // Must be a multiple of four, because the keys are packed in groups of four bones and a
  // remainder would be left out of them.
  uint32_t mBones = 4;
  Range mChangeT{Vector3(-1, -1, -1), Vector3(2, 2, 2)};
  // Change rotations whose x, y or z lies outside -0.5 to 0.5 are clamped when packed.
  Range mChangeR{Vector3(-0.5f, -0.5f, -0.5f), Vector3(1, 1, 1)};
  Range mAbsT{Vector3(-4, -4, -4), Vector3(8, 8, 8)};
  // May be shorter than mBones; the bones left over get a CRC of zero.
  std::vector<Symbol> mNames;
  std::vector<std::vector<Transform>> mAbsolute;  // per absolute key, per bone
  std::vector<std::vector<Transform>> mChanges;   // per change key, per bone (rotation: the change)
  std::vector<float> mTimes;
  // Counts of change keys, split by the absolute keys. {0, 0} with two absolute keys means no
  // changes at all; {1, 1} with one absolute key means one change before it and one after. In the
  // valid blocks built here the runs add up to the number of change keys.
  std::vector<int32_t> mRuns;

  ByteList Bytes() const {
    // The ranges fill bytes 0 to 95 and the four counts 96 to 111; the last 16 bytes stay zero.
    ByteList b(128, 0);
    const auto put4 = [&](size_t at, const Vector3& v) {
      const float f[4] = {v.x, v.y, v.z, 0.0f};
      std::memcpy(&b[at], f, 16);
    };
    put4(0, mChangeT.mMin);
    put4(16, mChangeT.mSize);
    put4(32, mChangeR.mMin);
    put4(48, mChangeR.mSize);
    put4(64, mAbsT.mMin);
    put4(80, mAbsT.mSize);
    // Bones, keys, absolute keys and runs, at bytes 96, 100, 104 and 108.
    // MalformedPoseBlocksAreRefused overwrites single bytes at these offsets, so moving a count
    // means changing that test too. The number of change keys has no word of its own: it is the
    // key count less the absolute keys.
    const uint32_t header[4] = {mBones, static_cast<uint32_t>(mTimes.size()), static_cast<uint32_t>(mAbsolute.size()),
                                static_cast<uint32_t>(mRuns.size())};
    std::memcpy(&b[96], header, 16);
    for (uint32_t i = 0; i < mBones; ++i) {
      const uint64_t crc = i < mNames.size() ? mNames[i].GetCRC() : 0;
      // Low byte first, whatever the byte order of the host.
      for (int k = 0; k < 8; ++k) b.push_back(static_cast<uint8_t>(crc >> (8 * k)));
    }
    // Absolute keys are stored together ahead of the change keys, not in time order; the runs are
    // what put the two kinds back in sequence.
    for (const auto& key : mAbsolute) {
      for (uint32_t g = 0; g < mBones / 4; ++g) {
        // One group of four bones, a word per lane: 0 to 3 hold the low translation words, 4 to 7
        // the high ones, 8 to 11 the low rotation words and 12 to 15 the high ones.
        uint32_t words[16];
        for (int lane = 0; lane < 4; ++lane) {
          const Transform& t = key[4 * g + lane];
          Quaternion r = t.mRot;
          // Only x, y and z are stored, so the sign of w would be lost. A quaternion and its
          // negation are the same rotation, so flipping to w >= 0 loses nothing.
          if (r.w < 0) r = Quaternion(-r.x, -r.y, -r.z, -r.w);
          const float rc[3] = {r.x, r.y, r.z};
          const float tc[3] = {(t.mTrans.x - mAbsT.mMin.x) / mAbsT.mSize.x, (t.mTrans.y - mAbsT.mMin.y) / mAbsT.mSize.y,
                               (t.mTrans.z - mAbsT.mMin.z) / mAbsT.mSize.z};
          uint32_t tq[3], rq[3];
          for (int a = 0; a < 3; ++a) {
            // The largest 20-bit code for x and the largest 22-bit code for y and z, matching the
            // widths Split expects.
            const float m = a == 0 ? 1048575.0f : 4194303.0f;
            tq[a] = Unit(tc[a], m);
            // Rotation parts need no stored range: -1 to 1 is mapped to 0 to 1, so 0.6 becomes 0.8
            // and 0 becomes 0.5.
            rq[a] = Unit((std::min(1.0f, std::max(-1.0f, rc[a])) + 1.0f) / 2.0f, m);
          }
          Split(tq, &words[lane], &words[4 + lane]);
          Split(rq, &words[8 + lane], &words[12 + lane]);
        }
        const uint8_t* w = reinterpret_cast<const uint8_t*>(words);
        b.insert(b.end(), w, w + 64);
      }
    }
    for (const auto& key : mChanges) {
      for (uint32_t g = 0; g < mBones / 4; ++g) {
        // A change key takes half the space of an absolute one: one word of translation and one of
        // rotation per bone.
        uint32_t words[8];
        for (int lane = 0; lane < 4; ++lane) {
          const Transform& t = key[4 * g + lane];
          const auto pack = [](const Vector3& v, const Range& r) {
            // x takes 10 bits, y and z 11 each. With mChangeT, a translation of (0.5, 0, 0) gives
            // the fractions 0.75, 0.5 and 0.5, hence the codes 767, 1023 and 1023.
            return Unit((v.x - r.mMin.x) / r.mSize.x, 1023.0f) | Unit((v.y - r.mMin.y) / r.mSize.y, 2047.0f) << 10 |
                   Unit((v.z - r.mMin.z) / r.mSize.z, 2047.0f) << 21;
          };
          words[lane] = pack(t.mTrans, mChangeT);
          // Unlike the absolute keys, the rotation is packed as given with no sign flip, so a test
          // must supply changes with w >= 0.
          words[4 + lane] = pack(Vector3(t.mRot.x, t.mRot.y, t.mRot.z), mChangeR);
        }
        const uint8_t* w = reinterpret_cast<const uint8_t*>(words);
        b.insert(b.end(), w, w + 32);
      }
    }
    for (float t : mTimes) PutFloat(b, t);
    // The runs must stay last: the malformed block test reaches the final run through the last
    // four bytes.
    for (int32_t r : mRuns) PutU32(b, static_cast<uint32_t>(r));
    return b;
  }
};

// Puts the block's byte count in front of it, the form in which Load hands a block to Serialize.
ByteList Stored(const ByteList& block) {
  ByteList main;
  PutU32(main, static_cast<uint32_t>(block.size()));
  main.insert(main.end(), block.begin(), block.end());
  return main;
}

// Joints take their indices from the order of the names, and the tests use those indices to read
// bones, masks and weights.
Skeleton MakeSkeleton(std::initializer_list<const char*> names) {
  Skeleton s;
  for (const char* n : names) {
    Skeleton::Entry e;
    e.mJointName = Symbol(n);
    s.mEntries.Add(e);
  }
  return s;
}

// Taking the absolute value of the dot product accepts a quaternion and its negation as equal. The
// rotation check is far looser than the translation check: a dot product of 0.998, the edge of the
// default tolerance, is still about 7 degrees away.
void ExpectTransform(const Transform& got, const Transform& expected, float tolerance = 2e-3f) {
  EXPECT_NEAR(got.mTrans.x, expected.mTrans.x, tolerance);
  EXPECT_NEAR(got.mTrans.y, expected.mTrans.y, tolerance);
  EXPECT_NEAR(got.mTrans.z, expected.mTrans.z, tolerance);
  const float dot = got.mRot.x * expected.mRot.x + got.mRot.y * expected.mRot.y + got.mRot.z * expected.mRot.z +
                    got.mRot.w * expected.mRot.w;
  EXPECT_NEAR(std::fabs(dot), 1.0f, tolerance);
}

// A bone no value wrote: as allocated, all zero with weight 0.
void ExpectUnwritten(const SkeletonPose& pose, int32_t bone) {
  // Compared exactly, without a tolerance, so even a tiny write shows up.
  const Transform t = pose.GetBone(pose.mAbsolute, bone);
  const float parts[7] = {t.mTrans.x, t.mTrans.y, t.mTrans.z, t.mRot.x, t.mRot.y, t.mRot.z, t.mRot.w};
  for (float f : parts) EXPECT_EQ(f, 0.0f) << "bone " << bone;
  EXPECT_EQ(pose.mWeights[bone], 0.0f) << "bone " << bone;
}

class SkeletonPoseTest : public HandleWorld {
 protected:
  void SetUp() override {
    HandleWorld::SetUp();
    ScratchStack::CreateMain();
  }
  // Controllers are deleted by the frame's walk, never by their last
  // release: without the walk, their pose contexts would outlive the test.
  void TearDown() override {
    // Has to run before the base class takes its world down.
    PlaybackController::DeleteReleased();
    HandleWorld::TearDown();
  }

  // Loads a block into mKeys (answers the load's result).
  int32_t Load(const ByteList& block) {
    // Held in a member rather than a local, so the arena is still there when the test decodes
    // after Load returns. A second Load replaces the reader and its arena.
    mReader = std::make_unique<ArenaReader>(Stored(block), static_cast<uint32_t>(block.size() + 64));
    // The tests expect 1 for a block that was taken and 0 for one that was refused.
    return mKeys.Serialize(mReader->Arena(), 0);
  }

  // Declared before mKeys, so the keys are destroyed first and the arena they were loaded into
  // goes after them.
  std::unique_ptr<ArenaReader> mReader;
  CompressedSkeletonPoseKeys mKeys;
};

// Both rotations are of unit length (0.36 + 0.64 = 1) and turn about different axes, so a mix-up
// of bones or keys shows. The translations fit mAbsT but not mChangeT, so these poses can only be
// stored as absolute keys.
const Transform kA(Quaternion(0, 0.6f, 0, 0.8f), Vector3(1, 2, 3));
const Transform kB(Quaternion(0.6f, 0, 0, 0.8f), Vector3(-1, 0, 2));
const Transform kI;

// Hip and foot go from kA to kB while knee and toe go the other way, so reading the wrong lane
// gives a wrong pose. The block comes to 304 bytes: 128 + 32 of names + 128 of keys + 8 of times +
// 8 of runs.
PoseBlock TwoAbsoluteKeys() {
  PoseBlock p;
  p.mNames = {Symbol("hip"), Symbol("knee"), Symbol("foot"), Symbol("toe")};
  p.mAbsolute = {{kA, kB, kA, kB}, {kB, kA, kB, kA}};
  p.mTimes = {0.0f, 1.0f};
  p.mRuns = {0, 0};
  return p;
}

}  // namespace

// The skeleton lists its joints in another order than the block, so this also covers the mapping
// by name.
TEST_F(SkeletonPoseTest, PackedKeysBlendTwoKeysOnlyForUsedBones) {
  ASSERT_EQ(Load(TwoAbsoluteKeys().Bytes()), 1);
  Skeleton skeleton = MakeSkeleton({"root", "foot", "hip", "knee"});
  const float mask[] = {1.0f, 1.0f, 1.0f, 0.0f};  // knee masked off; toe missing
  SkeletonPose pose;
  ASSERT_TRUE(pose.Allocate(&skeleton));
  pose.mpBoneMask = mask;
  Ptr<PlaybackController> controller(new PlaybackController);
  const float weights[] = {0.5f, 0.5f, 0.5f, 0.5f};
  mKeys.ComputeValue(&pose, controller.get(), 0.25f, weights);
  const Transform hip = pose.GetBone(pose.mAbsolute, 2);
  const Transform expected = BlendKeys<Transform>(kA, kB, 0.25f);
  // Borrows the decoded rotation so that only the translation is tested: a quarter of the way from
  // (1, 2, 3) to (-1, 0, 2) is (0.5, 1.5, 2.75).
  ExpectTransform(hip, Transform(hip.mRot, expected.mTrans));
  // The expected rotation is a straight blend of the components, normalized afterwards: (0.15,
  // 0.45, 0, 0.8) has a length of about 0.93 before that.
  Quaternion lerped(kA.mRot.x * 0.75f + kB.mRot.x * 0.25f, kA.mRot.y * 0.75f + kB.mRot.y * 0.25f,
                    kA.mRot.z * 0.75f + kB.mRot.z * 0.25f, kA.mRot.w * 0.75f + kB.mRot.w * 0.25f);
  lerped.Normalize();
  ExpectTransform(hip, Transform(lerped, hip.mTrans));
  // The foot moves from kA to kB like the hip, but is held against the whole BlendKeys result,
  // with a tolerance ten times wider.
  ExpectTransform(pose.GetBone(pose.mAbsolute, 1), BlendKeys<Transform>(kA, kB, 0.25f), 2e-2f);
  ExpectUnwritten(pose, 3);  // masked off
  ExpectUnwritten(pose, 0);  // not in the animation
  EXPECT_EQ(pose.mWeights[2], 0.5f);
  EXPECT_EQ(pose.mWeights[3], 0.0f);
  // Root and knee got nothing, so the pose is only partly covered.
  EXPECT_EQ(pose.mCoverage, SkeletonPose::eCoverage_Partial);
  // At the last key: that key; before the first (two keys): the first.
  // (Past the last key the blend of the last two keys goes on unclamped.)
  mKeys.ComputeValue(&pose, controller.get(), 1.0f, nullptr);
  ExpectTransform(pose.GetBone(pose.mAbsolute, 2), kB);
  mKeys.ComputeValue(&pose, controller.get(), -3.0f, nullptr);
  ExpectTransform(pose.GetBone(pose.mAbsolute, 2), kA);
  // Three evaluations on one controller share a single context instead of adding one each.
  EXPECT_EQ(controller->GetObjDataCount(), 1);
}

TEST_F(SkeletonPoseTest, ChangeKeysApplyToThePreviousKeyAndTheIdentityFirst) {
  PoseBlock p;
  p.mNames = {Symbol("hip"), Symbol("knee"), Symbol("foot"), Symbol("toe")};
  // w is worked out from x so that the quaternion has unit length, and it is positive, as the
  // change packing needs.
  const Transform step(Quaternion(0.2f, 0, 0, std::sqrt(1.0f - 0.04f)), Vector3(0.5f, 0, 0));
  p.mChanges = {{step, step, step, step}, {step, step, step, step}};
  p.mAbsolute = {{kA, kA, kA, kA}};
  p.mTimes = {0.0f, 1.0f, 2.0f};
  p.mRuns = {1, 1};  // change, absolute, change
  ASSERT_EQ(Load(p.Bytes()), 1);
  Skeleton skeleton = MakeSkeleton({"hip"});
  SkeletonPose pose;
  ASSERT_TRUE(pose.Allocate(&skeleton));
  Ptr<PlaybackController> controller(new PlaybackController);
  mKeys.ComputeValue(&pose, controller.get(), 0.0f, nullptr);
  // No key comes before the first change, so it applies to the identity and the result is the step
  // itself.
  ExpectTransform(pose.GetBone(pose.mAbsolute, 0), step);
  EXPECT_EQ(pose.mCoverage, SkeletonPose::eCoverage_Full);
  mKeys.ComputeValue(&pose, controller.get(), 2.0f, nullptr);
  // The change is multiplied on the right of the previous rotation, while its translation is
  // simply added, not turned by that rotation: (1, 2, 3) + (0.5, 0, 0) = (1.5, 2, 3).
  ExpectTransform(pose.GetBone(pose.mAbsolute, 0),
                  Transform(kA.mRot * step.mRot, kA.mTrans + step.mTrans));
  // Back to the start gives what a fresh controller gives.
  mKeys.ComputeValue(&pose, controller.get(), 0.5f, nullptr);
  // A change key only has meaning on top of the keys before it, so going back from time 2 cannot
  // continue from the pose last decoded. The fresh controller has no such state and gives the
  // reference.
  const Transform back = pose.GetBone(pose.mAbsolute, 0);
  Ptr<PlaybackController> fresh(new PlaybackController);
  mKeys.ComputeValue(&pose, fresh.get(), 0.5f, nullptr);
  ExpectTransform(pose.GetBone(pose.mAbsolute, 0), back, 1e-6f);
}

// Two controllers on one value keep their own contexts; a context follows
// a change of skeleton.
TEST_F(SkeletonPoseTest, ControllersKeepTheirOwnContexts) {
  PoseBlock block = TwoAbsoluteKeys();
  block.mTimes = {0.0f, 1.0f};
  ASSERT_EQ(Load(block.Bytes()), 1);
  Skeleton first = MakeSkeleton({"hip"});
  Skeleton second = MakeSkeleton({"toe", "knee", "hip"});
  SkeletonPose a, b;
  ASSERT_TRUE(a.Allocate(&first));
  ASSERT_TRUE(b.Allocate(&first));
  Ptr<PlaybackController> one(new PlaybackController), two(new PlaybackController);
  // The calls alternate between the two ends of the animation, so a context shared by both
  // controllers would be pulled back and forth.
  for (int i = 0; i < 3; ++i) {
    mKeys.ComputeValue(&a, one.get(), 0.0f, nullptr);
    mKeys.ComputeValue(&b, two.get(), 1.0f, nullptr);
  }
  ExpectTransform(a.GetBone(a.mAbsolute, 0), kA);
  ExpectTransform(b.GetBone(b.mAbsolute, 0), kB);
  // Same pose and controller, new skeleton: the hip moves from index 0 to 2, so bone indices kept
  // from the first skeleton would write to the wrong joint.
  ASSERT_TRUE(a.Allocate(&second));
  mKeys.ComputeValue(&a, one.get(), 1.0f, nullptr);
  ExpectTransform(a.GetBone(a.mAbsolute, 2), kB);
  ExpectTransform(a.GetBone(a.mAbsolute, 0), kA);  // the toe: the block's fourth bone
  // The context was adapted to the new skeleton, not joined by a second one.
  EXPECT_EQ(one->GetObjDataCount(), 1);
}

TEST_F(SkeletonPoseTest, AdditivePosesLeaveTheWeightsAndCoverNothing) {
  ASSERT_EQ(Load(TwoAbsoluteKeys().Bytes()), 1);
  mKeys.mFlags |= AnimationValueInterfaceBase::eAnimValue_Additive;
  Skeleton skeleton = MakeSkeleton({"hip"});
  SkeletonPose pose;
  ASSERT_TRUE(pose.Allocate(&skeleton));
  // Set to full beforehand, so the final check shows that the evaluation itself puts the coverage
  // back to none.
  pose.mCoverage = SkeletonPose::eCoverage_Full;
  const float half = 0.5f;
  mKeys.ComputeValue(&pose, nullptr, 0.0f, &half);
  const Transform t = pose.GetBone(pose.mAdditive, 0);
  // The weight scales the additive pose from the identity: half the rotation, and (1, 2, 3) halved
  // to (0.5, 1, 1.5).
  ExpectTransform(t, Transform(Slerp(Quaternion(), kA.mRot, 0.5f), kA.mTrans * 0.5f));
  ExpectUnwritten(pose, 0);
  EXPECT_EQ(pose.mCoverage, SkeletonPose::eCoverage_None);
}

TEST_F(SkeletonPoseTest, MalformedPoseBlocksAreRefused) {
  // Each case damages a valid packed block. Setting byte 99 makes the bone count 0x40000004, still
  // a multiple of four; at 8 bytes a name that wraps to 32 in 32 bits, the size of four names, so
  // a check in 32-bit arithmetic would let it pass. The run case makes the runs add up to 3 where
  // there are no change keys.
  struct Case {
    const char* mpWhat;
    void (*mpBreak)(PoseBlock&, ByteList&);
  } cases[] = {
      {"bone count not a multiple of four",
       [](PoseBlock&, ByteList& b) { b[96] = 5; }},
      {"more absolute keys than keys", [](PoseBlock&, ByteList& b) { b[104] = 9; }},
      {"runs that do not add up", [](PoseBlock&, ByteList& b) { b[b.size() - 4] = 3; }},
      {"a key count past the block", [](PoseBlock&, ByteList& b) { b[102] = 0x40; }},
      {"a bone count past the block", [](PoseBlock&, ByteList& b) { b[99] = 0x40; }},
      {"a block shorter than its header", [](PoseBlock&, ByteList& b) { b.resize(100); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mpWhat);
    PoseBlock p = TwoAbsoluteKeys();
    ByteList bytes = p.Bytes();
    c.mpBreak(p, bytes);
    // Starts from empty keys, so the key count below can only come from this load.
    mKeys = CompressedSkeletonPoseKeys();
    EXPECT_EQ(Load(bytes), 0);
    EXPECT_EQ(mKeys.GetKeyCount(), 0);
    Skeleton skeleton = MakeSkeleton({"hip"});
    SkeletonPose pose;
    ASSERT_TRUE(pose.Allocate(&skeleton));
    // Refused keys can still be evaluated; they must leave the pose uncovered.
    mKeys.ComputeValue(&pose, nullptr, 0.5f, nullptr);
    EXPECT_EQ(pose.mCoverage, SkeletonPose::eCoverage_None);
  }
}

// --- Uncompressed pose values ------------------------------------------------------------------

namespace {

// Values and modes go by bone position, matching the order of mBones. A shorter list leaves the
// later bones without data in that sample.
SkeletonPoseValue::Sample Sample(float time, std::vector<Transform> values, std::vector<int32_t> modes) {
  SkeletonPoseValue::Sample s;
  s.mTime = time;
  for (const Transform& t : values) s.mValues.Add(t);
  for (int32_t m : modes) s.mTangents.Add(m);
  return s;
}

SkeletonPoseValue TwoBoneValue() {
  SkeletonPoseValue v;
  // The -1 is the skeleton index before the bone has been looked up in a skeleton.
  v.mBones.Add({Symbol("hip"), 0, -1});
  v.mBones.Add({Symbol("knee"), AnimationValueInterfaceBase::eAnimValue_NameHidden, -1});
  v.mSamples.Add(Sample(0.0f, {kA, kA}, {eTangentKnot, eTangentStepped}));
  v.mSamples.Add(Sample(1.0f, {kB, kB}, {eTangentKnot, eTangentKnot}));
  v.mSamples.Add(Sample(2.0f, {kA}, {eTangentKnot}));  // knee missing here
  // Must come after the last Add, since the reciprocal times depend on the neighbouring samples.
  v.RecomputeSamples();
  return v;
}

}  // namespace

// The skeleton reverses the value's bone order: knee is 0 and hip is 1.
TEST_F(SkeletonPoseTest, PoseValuesInterpolateEachBoneByItsTangents) {
  SkeletonPoseValue v = TwoBoneValue();
  Skeleton skeleton = MakeSkeleton({"knee", "hip"});
  SkeletonPose pose;
  ASSERT_TRUE(pose.Allocate(&skeleton));
  v.ComputeValue(&pose, nullptr, 0.5f, nullptr);
  ExpectTransform(pose.GetBone(pose.mAbsolute, 1), BlendKeys<Transform>(kA, kB, 0.5f), 1e-5f);  // knots
  // The knee's first sample is stepped, so it holds kA halfway to the next sample instead of
  // blending.
  ExpectTransform(pose.GetBone(pose.mAbsolute, 0), kA, 1e-5f);                                 // stepped
  EXPECT_EQ(pose.mCoverage, SkeletonPose::eCoverage_Full);
  // Between the second and third samples the knee has no data: only the hip moves.
  pose.SetBone(pose.mAbsolute, 0, kI);
  // Pose and weight are overwritten with marks, so that a leftover from the first evaluation
  // cannot be mistaken for a write by the second.
  pose.mWeights[0] = 0.0f;
  v.ComputeValue(&pose, nullptr, 1.5f, nullptr);
  ExpectTransform(pose.GetBone(pose.mAbsolute, 1), BlendKeys<Transform>(kB, kA, 0.5f), 1e-5f);
  ExpectTransform(pose.GetBone(pose.mAbsolute, 0), kI, 0.0f);
  EXPECT_EQ(pose.mWeights[0], 0.0f);
  EXPECT_EQ(pose.mCoverage, SkeletonPose::eCoverage_Partial);
  // Outside the samples: the end samples unblended.
  v.ComputeValue(&pose, nullptr, -1.0f, nullptr);
  ExpectTransform(pose.GetBone(pose.mAbsolute, 1), kA, 1e-6f);
  // A second skeleton re-resolves the bones.
  Skeleton other = MakeSkeleton({"hip"});
  ASSERT_TRUE(pose.Allocate(&other));
  // Past the last sample at 2.0, which has the hip at kA.
  v.ComputeValue(&pose, nullptr, 5.0f, nullptr);
  ExpectTransform(pose.GetBone(pose.mAbsolute, 0), kA, 1e-6f);
  // The knee is not in this skeleton, so its index from the first one must be cleared rather than
  // kept.
  EXPECT_EQ(v.mBones[1].mSkeletonIndex, -1);
}

TEST_F(SkeletonPoseTest, PoseValuesNameTheirVisibleBonesAndReadBack) {
  SkeletonPoseValue v = TwoBoneValue();
  Set<Symbol> names;
  v.CollectNames(&names);
  // The knee carries the name-hidden flag, which leaves the hip alone.
  EXPECT_EQ(names.size(), 1u);
  EXPECT_TRUE(names.count(Symbol("hip")));
  SkeletonPoseValue::Sample fresh;
  EXPECT_EQ(fresh.mTime, 0.0f);
  EXPECT_EQ(fresh.mRecipTimeToNextSample, 0.0f);
  // The samples are one second apart, so the reciprocal is 1 / (1 - 0).
  EXPECT_EQ(v.mSamples[0].mRecipTimeToNextSample, 1.0f);
  // The last sample has no next one to measure to, and is expected to hold 1 rather than the 0 of
  // a fresh sample.
  EXPECT_EQ(v.mSamples[2].mRecipTimeToNextSample, 1.0f);
  EXPECT_EQ(v.GetValueType(), GetTypeDescription<SkeletonPose>());
  EXPECT_EQ(MetaClassDescription::FindBySymbol(Symbol("SkeletonPoseValue")), GetTypeDescription<SkeletonPoseValue>());
  EXPECT_EQ(MetaClassDescription::FindBySymbol(Symbol("CompressedSkeletonPoseKeys")),
            GetTypeDescription<CompressedSkeletonPoseKeys>());
}

// Poses packed by the engine's writer, stored through the value's own
// serialiser and read back, answer each key within the codes' steps: the
// bones are padded to a group of four, a rotation with negative w comes
// back as the same rotation, and a bone that never moves keeps its place.
TEST_F(SkeletonPoseTest, PackedPosesWriteAndReadBack) {
  const std::vector<Symbol> bones = {Symbol("hip"), Symbol("knee"), Symbol("foot"), Symbol("toe"), Symbol("tip")};
  const Transform still(Quaternion(0, 0, 0, 1), Vector3(0.5f, 0.5f, 0.5f));
  const Transform flipped(Quaternion(-0.6f, 0, 0, -0.8f), Vector3(3, -2, 1));
  const std::vector<float> times = {0.0f, 0.5f, 2.0f};
  // One row per key and one column per bone, so bone b of key k is at k * 5 + b.
  const std::vector<Transform> poses = {kA, kB, still, kI, flipped,   //
                                        kB, kA, still, flipped, kI,   //
                                        kA, kA, still, kB, kB};
  CompressedSkeletonPoseKeys written;
  ASSERT_TRUE(written.SetBlock(CompressedSkeletonPoseKeys::PackBlock(bones, times, poses)));
  EXPECT_EQ(written.mLayout.mBones, 8u);

  MetaStream writer;
  ASSERT_TRUE(writer.BeginWriteToMemory(ResourceAddress(Symbol("pose-write")), 0));
  // An arena with no memory behind it: writing only advances mUsed, which has to end at the block
  // size rounded up to 32. A size of 100 would give 128.
  AnimationValueArena counting(&writer, nullptr, 0);
  ASSERT_EQ(written.Serialize(&counting, 0), 1);
  EXPECT_EQ(counting.mUsed, (written.mDataSize + 31u) & ~31u);
  Ptr<DataStream> data = writer.CloseToDataStream();
  MetaStream reader;
  ASSERT_TRUE(data && reader.Open(data, MetaStream::eMode_Read, 0));
  // Supplies memory only. The arena below pairs that memory with the stream just written, with 32
  // bytes to spare for the rounding.
  ArenaReader space({}, written.mDataSize + 32);
  AnimationValueArena arena(&reader, reinterpret_cast<uint8_t*>(space.Arena()->mpBase), written.mDataSize + 32);
  ASSERT_EQ(mKeys.Serialize(&arena, 0), 1);
  // Closed before anything is decoded, so the keys must work without the stream.
  reader.Close();
  ASSERT_EQ(mKeys.GetKeyCount(), 3);
  std::vector<Symbol> names = mKeys.GetBoneNames();
  // Drops the three padding bones that brought five up to eight.
  names.resize(5);
  EXPECT_EQ(names, bones);

  Skeleton skeleton = MakeSkeleton({"tip", "toe", "foot", "knee", "hip"});
  SkeletonPose pose;
  ASSERT_TRUE(pose.Allocate(&skeleton));
  for (size_t k = 0; k < times.size(); ++k) {
    mKeys.ComputeValue(&pose, nullptr, times[k], nullptr);
    for (size_t b = 0; b < bones.size(); ++b) {
      SCOPED_TRACE("key " + std::to_string(k) + ", bone " + std::to_string(b));
      // The skeleton lists the bones backwards, hence 4 - b. For key 1 and bone 3, the toe, joint
      // 1 is compared with poses[8], which is flipped.
      ExpectTransform(pose.GetBone(pose.mAbsolute, static_cast<int32_t>(4 - b)), poses[k * bones.size() + b], 1e-4f);
    }
  }
}

TEST_F(SkeletonPoseTest, PackingRefusesPosesItCannotStore) {
  const std::vector<Symbol> one = {Symbol("hip")};
  struct Case {
    const char* mWhat;
    std::vector<Symbol> mBones;
    std::vector<float> mTimes;
    std::vector<Transform> mPoses;
  };
  const Case cases[] = {
      {"times going back", one, {1.0f, 0.5f}, {kA, kB}},
      {"a pose missing", one, {0.0f, 1.0f}, {kA}},
      {"no bones", {}, {0.0f}, {}},
      {"no keys", one, {}, {}},
      {"a time not finite", one, {0.0f, NAN}, {kA, kB}},
      {"a translation not finite", one, {0.0f}, {Transform(kI.mRot, Vector3(INFINITY, 0, 0))}},
  };
  // An empty result is how PackBlock reports a refusal.
  for (const Case& c : cases) {
    EXPECT_TRUE(CompressedSkeletonPoseKeys::PackBlock(c.mBones, c.mTimes, c.mPoses).empty()) << c.mWhat;
  }
  // A block that does not read is not taken.
  std::vector<uint8_t> block = CompressedSkeletonPoseKeys::PackBlock(one, {0.0f}, {kA});
  // One byte short is enough for SetBlock to refuse the block and leave the keys empty.
  block.resize(block.size() - 1);
  EXPECT_FALSE(mKeys.SetBlock(block));
  EXPECT_EQ(mKeys.GetKeyCount(), 0);
}

// A pose record starts with its absolute pose zero (nothing written, no
// weight), its additive pose the identity and everything let through; its
// entry weights are the full table until a mixer sets them.
TEST_F(SkeletonPoseTest, AllocatedPosesStartZeroWithAnIdentityAdditivePart) {
  Skeleton skeleton = MakeSkeleton({"hip", "knee", "foot", "toe", "tip"});
  // AllocateValue makes the absolute part alone; Allocate adds the additive pose and the
  // pass-through weights.
  for (bool additive : {false, true}) {
    SCOPED_TRACE(additive ? "Allocate" : "AllocateValue");
    SkeletonPose pose;
    EXPECT_EQ(pose.mpEntryWeights, OnesTable);
    ASSERT_TRUE(additive ? pose.Allocate(&skeleton) : pose.AllocateValue(&skeleton));
    // Five joints are rounded up to eight, and the loops below cover the padding bones too.
    ASSERT_EQ(pose.mBoneCount, 8);
    for (int32_t b = 0; b < pose.mBoneCount; ++b) ExpectUnwritten(pose, b);
    EXPECT_EQ(pose.mCoverage, SkeletonPose::eCoverage_None);
    EXPECT_EQ(pose.mpEntryWeights, OnesTable);
    if (!additive) {
      EXPECT_EQ(pose.mAdditive, nullptr);
      EXPECT_EQ(pose.mPassThrough, nullptr);
      continue;
    }
    ASSERT_NE(pose.mAdditive, nullptr);
    for (int32_t b = 0; b < pose.mBoneCount; ++b) {
      ExpectTransform(pose.GetBone(pose.mAdditive, b), kI, 0.0f);
      EXPECT_EQ(pose.mPassThrough[b], 1.0f);
    }
    EXPECT_EQ(pose.mPassThroughCoverage, SkeletonPose::eCoverage_Full);
  }
}

// The tools' packing routines lay out the codes the decoder reads (the
// test-side packer above, which the decoding tests check): every form, with
// values clamped into their ranges, an axis of no range, and rotations with
// negative w packed as their w >= 0 form.
TEST_F(SkeletonPoseTest, PackingRoutinesLayOutTheDecodedCodes) {
  // Default block, used only for its ranges.
  const PoseBlock layout;
  const Range& t = layout.mChangeT;
  const Range& r = layout.mChangeR;
  // Some parts lie outside mChangeT on purpose. (5, -5, 1) has the fractions 3, -2 and 1 there,
  // which clamp to the codes 1023, 0 and 2047.
  const Vector3 translations[] = {Vector3(0, 0, 0), Vector3(-1, 1, 0.3f), Vector3(0.999f, -0.25f, -2), Vector3(5, -5, 1)};
  const auto testChange = [](const Vector3& v, const Range& range) {
    return Unit((v.x - range.mMin.x) / range.mSize.x, 1023.0f) |
           Unit((v.y - range.mMin.y) / range.mSize.y, 2047.0f) << 10 |
           Unit((v.z - range.mMin.z) / range.mSize.z, 2047.0f) << 21;
  };
  for (const Vector3& v : translations) {
    // The codes must match bit for bit, so the engine's routine has to truncate as Unit does;
    // rounding would differ by one in places.
    EXPECT_EQ(CompressedSkeletonPoseKeys::PackChangeTranslation(v, t.mMin, t.mSize), testChange(v, t)) << v.x;
    const float tc[3] = {(v.x - layout.mAbsT.mMin.x) / layout.mAbsT.mSize.x,
                         (v.y - layout.mAbsT.mMin.y) / layout.mAbsT.mSize.y,
                         (v.z - layout.mAbsT.mMin.z) / layout.mAbsT.mSize.z};
    uint32_t q[3], lo, hi, plo, phi;
    for (int a = 0; a < 3; ++a) q[a] = Unit(tc[a], a == 0 ? 1048575.0f : 4194303.0f);
    Split(q, &lo, &hi);
    CompressedSkeletonPoseKeys::PackAbsoluteTranslation(v, layout.mAbsT.mMin, layout.mAbsT.mSize, &plo, &phi);
    EXPECT_EQ(plo, lo) << v.x;
    EXPECT_EQ(phi, hi) << v.x;
  }
  const Quaternion rotations[] = {Quaternion(0.2f, -0.1f, 0.3f, std::sqrt(1.0f - 0.14f)), Quaternion(0.6f, 0, 0, -0.8f),
                                  Quaternion(), Quaternion(0, -0.7071f, 0, -0.7071f)};
  for (const Quaternion& q : rotations) {
    // The expected codes come from the w >= 0 form, while the routines get q as it is and must
    // flip it themselves.
    const Quaternion positive = q.w < 0.0f ? Quaternion(-q.x, -q.y, -q.z, -q.w) : q;
    EXPECT_EQ(CompressedSkeletonPoseKeys::PackChangeRotation(q, r.mMin, r.mSize),
              testChange(Vector3(positive.x, positive.y, positive.z), r))
        << q.w;
    uint32_t c[3], lo, hi, plo, phi;
    const float pc[3] = {positive.x, positive.y, positive.z};
    for (int a = 0; a < 3; ++a) c[a] = Unit((pc[a] + 1.0f) / 2.0f, a == 0 ? 1048575.0f : 4194303.0f);
    Split(c, &lo, &hi);
    CompressedSkeletonPoseKeys::PackAbsoluteRotation(q, &plo, &phi);
    EXPECT_EQ(plo, lo) << q.w;
    EXPECT_EQ(phi, hi) << q.w;
  }
  // No range on an axis: that axis packs as 0 whatever the value.
  EXPECT_EQ(CompressedSkeletonPoseKeys::PackChangeTranslation(Vector3(3, 3, 3), Vector3(), Vector3(0, 1, 0)),
            2047u << 10);

  // The 16-bit form: 5, 5 and 6 bits, decoded within one step of the range.
  const Vector3 min(-2, 0, 8), range(4, 1, 8);
  // x sits in the low 5 bits, y in the next 5 and z in the top 6. The maximum on each axis sets
  // every bit, and the two single-axis checks further down pin the shifts at 5 and 10.
  EXPECT_EQ(CompressedSkeletonPoseKeys::PackTranslation16(Vector3(2, 1, 16), min, range), 0xFFFFu);
  EXPECT_EQ(CompressedSkeletonPoseKeys::PackTranslation16(Vector3(-9, -1, 0), min, range), 0u);
  EXPECT_EQ(CompressedSkeletonPoseKeys::PackTranslation16(Vector3(-2, 1, 8), min, range), 31u << 5);
  EXPECT_EQ(CompressedSkeletonPoseKeys::PackTranslation16(Vector3(-2, 0, 16), min, range), 63u << 10);
  for (const Vector3& v : {Vector3(0.3f, 0.5f, 12.3f), Vector3(-1.9f, 0.99f, 15.1f)}) {
    const Vector3 back =
        CompressedSkeletonPoseKeys::UnpackTranslation16(CompressedSkeletonPoseKeys::PackTranslation16(v, min, range),
                                                        min, range);
    // Truncation means the decoded value never exceeds the original and falls short by less than
    // one step. For x = 0.3 the code is 0.575 * 31 = 17.8, cut to 17, which comes back as about
    // 0.194; a step is 4 / 31, about 0.129. The 1e-5 allows for float rounding.
    EXPECT_LE(back.x, v.x + 1e-5f);
    EXPECT_GT(back.x, v.x - range.x / 31.0f - 1e-5f);
    EXPECT_LE(back.y, v.y + 1e-5f);
    EXPECT_GT(back.y, v.y - range.y / 31.0f - 1e-5f);
    EXPECT_LE(back.z, v.z + 1e-5f);
    EXPECT_GT(back.z, v.z - range.z / 63.0f - 1e-5f);
  }
}

}  // namespace skeletonposetest

// Contexts are blocks of their own pool.
extern MemoryPool gPoolCompressedSkeletonPoseContext;

namespace skeletonposetest {

TEST_F(SkeletonPoseTest, ContextsComeFromTheirPool) {
  MetaClassDescription* d = GetTypeDescription<CompressedSkeletonPoseContext>();
  // Usage is compared with this starting figure, not with zero, so blocks already taken from the
  // pool do not matter.
  const int64_t before = gPoolCompressedSkeletonPoseContext.GetUsedBytes();
  void* context = d->New();
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(gPoolCompressedSkeletonPoseContext.GetUsedBytes(),
            before + gPoolCompressedSkeletonPoseContext.GetBlockSize());
  EXPECT_EQ(static_cast<CompressedSkeletonPoseContext*>(context)->mDecodedKey, 0xFFFFFF);
  // Has to go through the same type description that made the context, so that the block returns
  // to its pool.
  d->Delete(context);
  EXPECT_EQ(gPoolCompressedSkeletonPoseContext.GetUsedBytes(), before);
}

}  // namespace skeletonposetest
