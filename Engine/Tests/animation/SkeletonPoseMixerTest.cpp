// Skeleton poses gathered from joint values (the compound) and mixed by
// priority (the skeleton-pose mixer): joint resolution, the coverage
// summaries over padded bone counts, contribution-weighted combination,
// resource-group weights and the folding of joint values per controller.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "AnimationTestSupport.h"
#include "MixerTestSupport.h"
#include "animation/playback/MixerFactories.h"
#include "animation/playback/ResourceGroupInfo.h"
#include "animation/playback/SkeletonPoseCompoundValue.h"
#include "animation/playback/SkeletonPoseMixer.h"
#include "animation/playback/TransitionMap.h"
#include "animation/skeleton/Skeleton.h"
#include "core/MainHeap.h"
#include "core/ScratchStack.h"
#include "handles/ObjectCacheManager.h"
#include "handles/PropertySet.h"
#include "platform/base/OnesTable.h"
#include "support/ConsoleCapture.h"

namespace skeletonposemixertest {

namespace {

using Value = AnimationValueInterfaceBase;
using PC = PlaybackController;
// AddEntry turns away a value that lacks this flag, so the joint helper below sets it unless told
// otherwise.
constexpr uint32_t kHomogeneous = Value::eAnimValue_NameHidden;

// Names the bones bone0, bone1 and so on, so a joint value called "bone1" resolves to index 1. The
// pose pads the count to a multiple of four: 10 bones take 12 lanes and 30 take 32.
Skeleton Bones(int32_t count) {
  Skeleton s;
  for (int32_t i = 0; i < count; ++i) {
    Skeleton::Entry e;
    e.mJointName = Symbol(("bone" + std::to_string(i)).c_str());
    s.mEntries.Add(e);
  }
  return s;
}

// A joint value with separate translation and rotation weights.
std::unique_ptr<mixtest::FixedTransform> Joint(const char* name, const Transform& t, float translation = 1.0f,
                                               float rotation = 1.0f, uint32_t flags = kHomogeneous) {
  // The caller owns the value. Compounds and mixers get a bare pointer to it, so they must be
  // gone, or have let go of it, before the unique_ptr dies.
  auto v = std::make_unique<mixtest::FixedTransform>(t, translation, rotation);
  v->mName = Symbol(name);
  v->mFlags |= flags;
  return v;
}

// A whole-pose value that writes every bone of the skeleton at its weight
// and counts its evaluations.
class UniformPose : public AnimationValueInterfaceBase {
 public:
  UniformPose(const Transform& t, float weight) : mValue(t), mWeight(weight) { SetKind(8); }
  // ComputeValue casts its untyped record to SkeletonPose, which holds only as long as this names
  // the same type.
  MetaClassDescription* GetValueType() const override { return ::GetTypeDescription<SkeletonPose>(); }
  void ComputeValue(void* pRecord, PlaybackController*, float, const float* contribution) override {
    ++mEvaluations;
    auto* pose = static_cast<SkeletonPose*>(pRecord);
    // An additive pose fills the additive half alone and ignores the incoming contribution.
    // Reporting no absolute coverage keeps it from ending the mixer's walk to lower priorities.
    if (HasFlags(eAnimValue_Additive)) {
      for (int32_t b = 0; b < pose->mpSkeleton->GetNumEntries(); ++b) pose->SetBone(pose->mAdditive, b, mValue);
      pose->mCoverage = SkeletonPose::eCoverage_None;
      return;
    }
    // Real bones alone add to the total, while the threshold is the padded count. Eight bones at
    // weight 1 give 8 against 8 lanes, which is full; ten give 10 against 12, which is partial.
    float total = 0.0f;
    for (int32_t b = 0; b < pose->mpSkeleton->GetNumEntries(); ++b) {
      pose->SetBone(pose->mAbsolute, b, mValue);
      pose->mWeights[b] = mWeight * contribution[b];
      total += pose->mWeights[b];
    }
    // Reads one float per padded lane, so the array passed in must be that long: 8 for eight
    // bones, 12 for ten. An additive pose returns earlier and leaves this empty.
    mLastContribution.assign(contribution, contribution + pose->mBoneCount);
    // The padded count decides, as in every pose summary of the mixer.
    pose->mCoverage = total >= pose->mBoneCount - 1e-6f ? SkeletonPose::eCoverage_Full
                      : total > 1e-6f                   ? SkeletonPose::eCoverage_Partial
                                                        : SkeletonPose::eCoverage_None;
  }
  Transform mValue;
  float mWeight;
  int mEvaluations = 0;
  std::vector<float> mLastContribution;
};

// A whole-pose value that also notes, while it is evaluated, the heap bytes
// in use and whether the record it is given lies in the thread's scratch
// stack. It allocates nothing itself.
class ProbePose : public AnimationValueInterfaceBase {
 public:
  explicit ProbePose(bool additive) {
    SetKind(8);
    if (additive) mFlags |= eAnimValue_Additive;
  }
  MetaClassDescription* GetValueType() const override { return ::GetTypeDescription<SkeletonPose>(); }
  void ComputeValue(void* pRecord, PlaybackController*, float, const float* contribution) override {
    auto* pose = static_cast<SkeletonPose*>(pRecord);
    // Overwritten at each evaluation, so after several runs it tells of the last one.
    mHeapBytes = MainHeap::GetAllocatedBytes();
    const ScratchStack* stack = ScratchStack::GetCurrent();
    // The address tested is that of the bone array the record points to, because the record itself
    // may lie elsewhere.
    const auto* at = reinterpret_cast<const uint8_t*>(pose->mAbsolute);
    // Sticky: a single evaluation outside the stack, or with no current stack, leaves it false for
    // good. The range is half open, so an address at the very end of the buffer counts as outside.
    mInScratch = mInScratch && stack && at >= stack->mpBuffer && at < stack->mpBuffer + stack->mCapacity;
    const Transform t(Quaternion(), Vector3(1, 0, 0));
    float total = 0.0f;
    for (int32_t b = 0; b < pose->mpSkeleton->GetNumEntries(); ++b) {
      pose->WriteSampledBone(b, t, contribution[b], HasFlags(eAnimValue_Additive), &total);
    }
    pose->FinishCoverage(HasFlags(eAnimValue_Additive), total);
  }
  // No byte count is negative, so a probe that was never evaluated fails the comparison with the
  // heap total.
  int64_t mHeapBytes = -1;
  bool mInScratch = true;
};

// Gives each test the handle world, the full-weight table, the mixer factories and a scratch
// stack, and keeps the controllers alive until the test is over.
class SkeletonPoseMixerTest : public animtest::HandleWorld {
 protected:
  // The table must be filled before a test passes it as weights, and the factories registered
  // before CreateMixerForType is asked for a pose mixer. The mark can be taken only once the main
  // stack exists.
  void SetUp() override {
    HandleWorld::SetUp();
    InitOnesTable();
    RegisterValueMixerFactories();
    ScratchStack::CreateMain();
    mScratchMark = ScratchStack::GetMark();
  }
  // Rewinds the scratch stack to where the test began, then drops the references held here before
  // the controllers are killed and the released ones deleted. The base world goes last, as it was
  // set up first.
  void TearDown() override {
    ScratchStack::SetMark(mScratchMark);
    mControllers.clear();
    PC::KillAll();
    PC::DeleteReleased();
    HandleWorld::TearDown();
  }
  uint32_t mScratchMark = 0;
  // The bare pointer returned stays valid until TearDown because mControllers holds a reference.
  // Controllers are appended in the order they are made, and some tests reach them by index or
  // through back().
  PC* Controller(int32_t priority, float contribution = 1.0f) {
    Ptr<PC> c(new PC());
    c->SetLength(1.0f);
    c->SetPriority(priority);
    c->SetContribution(contribution);
    c->SetActive(true);
    mControllers.push_back(c);
    return c.get();
  }
  std::vector<Ptr<PC>> mControllers;
};

// --- The compound -------------------------------------------------------------------------------

TEST_F(SkeletonPoseMixerTest, TheCompoundKeepsOneHomogeneousValuePerNameAboveTheThreshold) {
  auto hip = Joint("bone0", Transform());
  // Additive, while the value of the same name before it is absolute. It still gets no place, so a
  // name held in one list also blocks the other; otherwise the additive count below would be 2.
  auto hipAgain = Joint("bone0", Transform(), 1.0f, 1.0f, kHomogeneous | Value::eAnimValue_Additive);
  auto knee = Joint("bone1", Transform());
  auto plain = Joint("bone2", Transform(), 1.0f, 1.0f, 0);
  auto foot = Joint("bone3", Transform(), 1.0f, 1.0f, kHomogeneous | Value::eAnimValue_Additive);
  SkeletonPoseCompoundValue compound;  // after its values: it reads them when it dies
  struct Case {
    Value* mValue;
    float mContribution;
    bool mAnswer;
  };
  const Case cases[] = {
      {nullptr, 1.0f, false},
      {plain.get(), 1.0f, false},   // not homogeneous
      {hip.get(), 1.0f, true},
      {hipAgain.get(), 1.0f, true},  // the name is held: nothing added
      {knee.get(), 0.0f, true},      // at or below 1e-5: nothing added
      {foot.get(), 0.5f, true},      // additive
  };
  // The cases run in order on one compound, so an answer can depend on the calls before it. True
  // means the value was acceptable, not that it was stored: four calls answer true, yet only two
  // entries result.
  for (const Case& c : cases) EXPECT_EQ(compound.AddEntry(c.mValue, c.mContribution), c.mAnswer);
  EXPECT_EQ(compound.mEntries.GetSize(), 1);
  EXPECT_EQ(compound.mAdditiveEntries.GetSize(), 1);
  EXPECT_TRUE(compound.HasFlags(kHomogeneous | Value::eAnimValue_Additive));
  EXPECT_TRUE(compound.HasValueNamed(Symbol("bone3")));
  EXPECT_FALSE(compound.HasValueNamed(Symbol("bone1")));

  // A compound that holds entries without the homogeneous mark refuses with a console line.
  ConsoleCapture console;
  // Clearing the mark by hand brings about the mixed state. The knee is otherwise fit to be added,
  // being homogeneous, not yet held and at full contribution, so the refusal can come from the
  // compound alone.
  compound.mFlags &= ~kHomogeneous;
  EXPECT_FALSE(compound.AddEntry(knee.get(), 1.0f));
  EXPECT_TRUE(console.Contains("Attempt to mix homogenous and non homogenous data in skeleton for bone"));
}

TEST_F(SkeletonPoseMixerTest, TheCompoundWritesItsJointsIntoTheSkeletonEvaluated) {
  const Transform a(Quaternion(), Vector3(1, 2, 3));
  // Translation and rotation weigh differently here, but a pose has one weight per bone, so one of
  // the two has to be chosen.
  auto split = Joint("bone1", a, 0.3f, 0.7f);
  auto masked = Joint("bone2", a);
  // No bone of the first skeleton has this name. AddEntry takes it all the same, because names are
  // matched to bones when the compound is evaluated.
  auto missing = Joint("elbow", a);
  SkeletonPoseCompoundValue compound;
  for (Value* v : {static_cast<Value*>(split.get()), static_cast<Value*>(masked.get()), static_cast<Value*>(missing.get())}) {
    ASSERT_TRUE(compound.AddEntry(v, 1.0f));
  }
  Skeleton first = Bones(3);
  SkeletonPose pose;
  ASSERT_TRUE(pose.Allocate(&first));
  // Four lanes for three bones, as the count is padded. The third value sits at 1e-5, the same
  // bound AddEntry uses, and the weight written for it is a plain 0.
  float mask[4] = {1.0f, 1.0f, 0.00001f, 1.0f};
  compound.ComputeValue(&pose, nullptr, 0.0f, mask);
  EXPECT_FLOAT_EQ(pose.mWeights[1], 0.7f) << "the larger of the two weights";
  EXPECT_EQ(pose.mWeights[2], 0.0f) << "masked off";
  EXPECT_EQ(pose.mCoverage, SkeletonPose::eCoverage_Partial);
  EXPECT_EQ(pose.GetBone(pose.mAbsolute, 1).mTrans, a.mTrans);

  // Another skeleton where the names stand elsewhere.
  Skeleton second = Bones(3);
  second.mEntries[0].mJointName = Symbol("elbow");
  second.mEntries[1].mJointName = Symbol("bone2");
  second.mEntries[2].mJointName = Symbol("bone1");
  SkeletonPose other;
  ASSERT_TRUE(other.Allocate(&second));
  // A null contribution stands for full weight on every bone. The joints must be looked up anew
  // for this skeleton: an index kept from the first would put the 0.7 of bone1 in lane 1 instead
  // of lane 2.
  compound.ComputeValue(&other, nullptr, 0.0f, nullptr);
  EXPECT_FLOAT_EQ(other.mWeights[0], 1.0f);
  EXPECT_FLOAT_EQ(other.mWeights[1], 1.0f);
  EXPECT_FLOAT_EQ(other.mWeights[2], 0.7f);
}

TEST_F(SkeletonPoseMixerTest, FullCoverageCountsThePaddedBones) {
  struct Case {
    int32_t mBones;
    int32_t mExpected;
  };
  // Every real bone is written at weight 1 in both cases. Thirty of them sum to 30 against 32
  // lanes and stay partial; 32 reach the padded count exactly.
  const Case cases[] = {{30, SkeletonPose::eCoverage_Partial}, {32, SkeletonPose::eCoverage_Full}};
  for (const Case& c : cases) {
    Skeleton s = Bones(c.mBones);
    std::vector<std::unique_ptr<mixtest::FixedTransform>> joints;
    SkeletonPoseCompoundValue compound;
    for (int32_t i = 0; i < c.mBones; ++i) {
      // The vector may move its unique_ptrs as it grows, but the values themselves stay put, so
      // the pointers the compound already holds remain good.
      joints.push_back(Joint(("bone" + std::to_string(i)).c_str(), Transform()));
      compound.AddEntry(joints.back().get(), 1.0f);
    }
    SkeletonPose pose;
    ASSERT_TRUE(pose.Allocate(&s));
    EXPECT_EQ(pose.mBoneCount, 32);
    compound.ComputeValue(&pose, nullptr, 0.0f, OnesTable);
    EXPECT_EQ(pose.mCoverage, c.mExpected) << c.mBones;
  }
}

// Every pose reads one weight per bone from the 512-entry full-weight table;
// a skeleton built or grown in memory past that size gets no pose rather
// than weights read from past the table's end.
TEST_F(SkeletonPoseMixerTest, ASkeletonLargerThanTheFullWeightTableGetsNoPose) {
  AnimationMixerBase* mixer = CreateMixerForType(GetTypeDescription<SkeletonPose>());
  ASSERT_NE(mixer, nullptr);
  mixer->mName = Symbol("SkeletonPose");
  // Index 511 is the last one a table of 512 weights can serve, so the largest allowed skeleton is
  // tested on its final bone.
  auto last = Joint("bone511", Transform(Quaternion(), Vector3(0, 2, 0)));
  mixer->AddValue(Controller(1), last.get(), HandleBase(), OnesTable);
  struct Case {
    int32_t mBones;
    bool mPosed;
  };
  for (const Case& c : {Case{512, true}, Case{513, false}, Case{600, false}}) {
    // Each pose takes its arrays from the scratch stack, so the mark is restored after each case
    // to keep three large skeletons from piling up.
    const uint32_t mark = ScratchStack::GetMark();
    Skeleton s = Bones(c.mBones);
    SkeletonPose pose;
    const bool allocated = pose.Allocate(&s);
    EXPECT_EQ(allocated, c.mPosed) << c.mBones;
    // A refused pose has no bone arrays, so it must not reach the mixer. Its bone count of 0 tells
    // the same to code that checks the pose later.
    if (allocated) {
      mixer->ComputeValue(&pose, nullptr, 0.0f, OnesTable);
      EXPECT_EQ(pose.GetBone(pose.mAbsolute, 511).mTrans, Vector3(0, 2, 0)) << c.mBones;
    } else {
      EXPECT_EQ(pose.mBoneCount, 0) << c.mBones;
    }
    ScratchStack::SetMark(mark);
  }
  delete mixer;
}

// --- The mixer ----------------------------------------------------------------------------------

TEST_F(SkeletonPoseMixerTest, JointValuesOfOneControllerShareOneCompoundEntry) {
  AnimationMixerBase* mixer = CreateMixerForType(GetTypeDescription<SkeletonPose>());
  ASSERT_NE(mixer, nullptr);
  mixer->mName = Symbol("SkeletonPose");
  PC* c = Controller(1);
  auto hip = Joint("bone0", Transform(Quaternion(), Vector3(1, 0, 0)));
  auto knee = Joint("bone1", Transform(Quaternion(), Vector3(0, 1, 0)));
  auto additive = Joint("bone1", Transform(), 1.0f, 1.0f, kHomogeneous | Value::eAnimValue_Additive);
  mixer->AddValue(c, hip.get(), HandleBase(), OnesTable);
  mixer->AddValue(c, knee.get(), HandleBase(), OnesTable);
  // Two values, one count: both joints went into a compound the mixer made for this controller.
  EXPECT_EQ(mixer->GetValueCount(), 1);
  mixer->AddValue(c, additive.get(), HandleBase(), OnesTable);
  EXPECT_EQ(mixer->GetValueCount(), 2) << "the additive one gets its own compound";
  // The active list is read directly below, so it is sorted first. ComputeValue does this by
  // itself.
  mixer->Sort();
  // The entry holds neither of the joint values but the compound that gathers them, which took
  // over the mixer's name.
  auto* compound = dynamic_cast<SkeletonPoseCompoundValue*>(mixer->mActiveValues.GetHead()->mpValue.get());
  ASSERT_NE(compound, nullptr);
  EXPECT_EQ(compound->mName, Symbol("SkeletonPose"));
  EXPECT_EQ(compound->GetKindByte(), 8);

  Skeleton s = Bones(10);
  SkeletonPose pose;
  ASSERT_TRUE(pose.Allocate(&s));
  EXPECT_EQ(pose.mBoneCount, 12);
  mixer->RemoveValuesOf(c);  // only the absolute compound: one entry, the fast path
  mixer->AddValue(c, hip.get(), HandleBase(), OnesTable);
  mixer->AddValue(c, knee.get(), HandleBase(), OnesTable);
  mixer->ComputeValue(&pose, nullptr, 0.0f, OnesTable);
  EXPECT_EQ(pose.GetBone(pose.mAbsolute, 0).mTrans, Vector3(1, 0, 0));
  EXPECT_EQ(pose.GetBone(pose.mAbsolute, 1).mTrans, Vector3(0, 1, 0));
  // Only two of the twelve lanes carry weight.
  EXPECT_EQ(pose.mCoverage, SkeletonPose::eCoverage_Partial);
  // Must come before the joint values die at the end of the test, because a compound reads its
  // values when it is destroyed.
  delete mixer;
}

TEST_F(SkeletonPoseMixerTest, TenBonesNeverCoverTheTwelveLanes) {
  AnimationMixer<SkeletonPose> mixer;
  auto* highPose = new UniformPose(Transform(), 1.0f);
  auto* lowPose = new UniformPose(Transform(), 1.0f);
  // These references keep the heap values alive for the whole test. They are declared after the
  // mixer and so go first, which is why the entries are removed by hand at the end.
  const Ptr<Value> held[] = {Ptr<Value>(highPose), Ptr<Value>(lowPose)};
  UniformPose& low = *lowPose;
  mixer.AddValue(Controller(5), highPose, HandleBase(), OnesTable);
  mixer.AddValue(Controller(1), lowPose, HandleBase(), OnesTable);
  Skeleton s = Bones(10);
  SkeletonPose pose;
  ASSERT_TRUE(pose.Allocate(&s));
  // The pose at priority 5 sums to 10 over its real bones, short of the 12 lanes, so the mixer has
  // to go on to the one at priority 1.
  mixer.ComputeValue(&pose, nullptr, 0.0f, OnesTable);
  EXPECT_EQ(pose.mCoverage, SkeletonPose::eCoverage_Partial);
  EXPECT_EQ(low.mEvaluations, 1) << "the top group did not cover: the walk goes on";
  // The controllers were made inline in the AddValue calls, so they are reached by the order of
  // creation: index 0 has priority 5 and index 1 has priority 1.
  mixer.RemoveValuesOf(mControllers[0].get());
  mixer.RemoveValuesOf(mControllers[1].get());
}

TEST_F(SkeletonPoseMixerTest, EqualPrioritiesSumByContributionAndAFullTopGroupStopsTheWalk) {
  const Quaternion qa(0, 0, 0.6f, 0.8f);
  const Quaternion qb(0, 0, -0.6f, -0.8f);  // the same rotation from the other hemisphere
  Skeleton s = Bones(8);
  struct Case {
    const char* mWhat;
    float mA, mB;                            // the two controllers' contributions
    int mLowerEvaluations;
    Vector3 mTranslation;
  };
  // In the full case each controller has half the say, so 0.5 * 4 gives 2 on both axes. In the
  // partial case the sum is (1, 3, 0), and 0.75 of it over a lower pose at the origin gives (0.75,
  // 2.25, 0).
  const Case cases[] = {
      // Both cover: one full group, output unchanged by blending; the lower pose is never asked.
      {"full top group", 1.0f, 1.0f, 0, Vector3(2, 2, 0)},
      // Neither covers: the group (0.25 (4, 0, 0) + 0.75 (0, 4, 0), weight 0.75) blends over the lower pose.
      {"partial top group", 0.25f, 0.75f, 1, Vector3(0.75f, 2.25f, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mWhat);
    AnimationMixer<SkeletonPose> mixer;
    auto* pa = new UniformPose(Transform(qa, Vector3(4, 0, 0)), 1.0f);
    auto* pb = new UniformPose(Transform(qb, Vector3(0, 4, 0)), 1.0f);
    auto* pl = new UniformPose(Transform(), 1.0f);
    const Ptr<Value> held[] = {Ptr<Value>(pa), Ptr<Value>(pb), Ptr<Value>(pl)};
    UniformPose& a = *pa;
    UniformPose& b = *pb;
    UniformPose& lower = *pl;
    PC* ca = Controller(5, c.mA);
    PC* cb = Controller(5, c.mB);
    PC* cl = Controller(1);
    mixer.AddValue(ca, &a, HandleBase(), OnesTable);
    mixer.AddValue(cb, &b, HandleBase(), OnesTable);
    mixer.AddValue(cl, &lower, HandleBase(), OnesTable);
    SkeletonPose pose;
    ASSERT_TRUE(pose.Allocate(&s));
    mixer.ComputeValue(&pose, nullptr, 0.0f, OnesTable);
    EXPECT_EQ(lower.mEvaluations, c.mLowerEvaluations);
    EXPECT_EQ(pose.mCoverage, SkeletonPose::eCoverage_Full);
    // The first and last of the eight bones fall in different groups of four lanes, so an error
    // confined to one group would show.
    for (int32_t bone : {0, 7}) {
      const Transform t = pose.GetBone(pose.mAbsolute, bone);
      EXPECT_NEAR(t.mTrans.x, c.mTranslation.x, 1e-5f);
      EXPECT_NEAR(t.mTrans.y, c.mTranslation.y, 1e-5f);
      // In the partial case the lower pose's identity rotation is blended in, so the result no
      // longer equals qa and only the translation is compared.
      if (c.mLowerEvaluations == 0) {
        // Sign-aligned: 0.5 qa - 0.5 qb = qa (or its negation, by list order), not a zero sum.
        EXPECT_NEAR(std::fabs(Dot(t.mRot, qa)), 1.0f, 1e-5f);
      }
    }
    // The controllers outlive this mixer, since the fixture holds them until TearDown, so their
    // entries are taken out before the mixer goes out of scope.
    for (PC* p : {ca, cb, cl}) mixer.RemoveValuesOf(p);
  }
}

TEST_F(SkeletonPoseMixerTest, EachBoneWeighsTheControllerTimesTheIncomingWeight) {
  AnimationMixer<SkeletonPose> mixer;
  auto* value = new UniformPose(Transform(), 1.0f);
  const Ptr<Value> held(value);
  UniformPose& pose = *value;
  PC* c = Controller(1);
  mixer.AddValue(c, &pose, HandleBase(), OnesTable);
  const float half[8] = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
  Skeleton s = Bones(8);
  SkeletonPose out;
  ASSERT_TRUE(out.Allocate(&s));
  // Changed after the value was added, so the contribution has to be read when the mixer evaluates
  // and not fixed by AddValue.
  c->SetContribution(0.5f);
  mixer.ComputeValue(&out, nullptr, 0.0f, half);
  // 0.5 from the controller times 0.5 from the caller. Over eight bones that sums to 2 of 8, hence
  // the partial coverage below.
  EXPECT_FLOAT_EQ(pose.mLastContribution[3], 0.25f) << "controller times incoming";
  EXPECT_EQ(out.mCoverage, SkeletonPose::eCoverage_Partial);
  mixer.RemoveValuesOf(c);
}

// Each value computes with its record's entry weights set to the weight
// array its entry was added with (the full table for none), on the single
// entry path and in the walk.
TEST_F(SkeletonPoseMixerTest, EachValueSeesItsEntrysWeightsOnTheRecord) {
  // Its weight of 0.5 gives at most 2 against four lanes, so it never covers the skeleton and the
  // walk always reaches the entries below it.
  class WeightProbe : public UniformPose {
   public:
    WeightProbe() : UniformPose(Transform(), 0.5f) {}
    void ComputeValue(void* pRecord, PlaybackController* c, float time, const float* contribution) override {
      // Noted during the evaluation, as the mixer sets this pointer for each entry in turn and a
      // later one replaces it.
      mSeen = static_cast<SkeletonPose*>(pRecord)->mpEntryWeights;
      UniformPose::ComputeValue(pRecord, c, time, contribution);
    }
    const float* mSeen = nullptr;
  };
  // The arrays are compared by address, so the mixer must hand on the very array given to AddValue
  // and not a copy. They therefore have to live as long as the entries do.
  const float weightsA[4] = {0.5f, 1.0f, 1.0f, 1.0f};
  const float weightsB[4] = {1.0f, 0.25f, 1.0f, 1.0f};
  const Ptr<Value> a(new WeightProbe), b(new WeightProbe);
  auto& probeA = static_cast<WeightProbe&>(*a);
  auto& probeB = static_cast<WeightProbe&>(*b);
  Skeleton s = Bones(4);
  AnimationMixer<SkeletonPose> mixer;
  PC* first = Controller(2);
  mixer.AddValue(first, a.get(), HandleBase(), weightsA);
  {
    SkeletonPose out;
    ASSERT_TRUE(out.Allocate(&s));
    mixer.ComputeValue(&out, nullptr, 0.0f, OnesTable);
    EXPECT_EQ(probeA.mSeen, weightsA) << "one entry";
  }
  PC* second = Controller(1);
  // With a second entry the mixer leaves the single-entry path. Null weights must reach the value
  // as the full table, so that it can read the pointer without a check.
  mixer.AddValue(second, b.get(), HandleBase(), nullptr);
  {
    SkeletonPose out;
    ASSERT_TRUE(out.Allocate(&s));
    mixer.ComputeValue(&out, nullptr, 0.0f, OnesTable);
    EXPECT_EQ(probeA.mSeen, weightsA) << "the walk";
    EXPECT_EQ(probeB.mSeen, OnesTable) << "added without weights";
  }
  // The same value is now held twice, by controllers of priority 1 and 0. It is evaluated once for
  // each, and priority 0 comes last, so the probe ends up with the address of weightsB.
  mixer.AddValue(Controller(0), b.get(), HandleBase(), weightsB);
  {
    SkeletonPose out;
    ASSERT_TRUE(out.Allocate(&s));
    mixer.ComputeValue(&out, nullptr, 0.0f, OnesTable);
    EXPECT_EQ(probeB.mSeen, weightsB) << "the last entry evaluated";
  }
  mixer.RemoveValuesOf(first);
  mixer.RemoveValuesOf(second);
  // The last controller was made inline in its AddValue call, so back() is the way to reach it.
  mixer.RemoveValuesOf(mControllers.back().get());
}

TEST_F(SkeletonPoseMixerTest, AdditivePosesAboveComposeOntoTheOutputsAdditivePart) {
  // A 90 degree turn, chosen so that the order in which the two additive poses are composed
  // changes the result.
  const Quaternion quarter(0.70710677f, 0, 0, 0.70710677f);  // about x: z goes to -y
  AnimationMixer<SkeletonPose> mixer;
  auto* base = new UniformPose(Transform(Quaternion(), Vector3(0, 1, 0)), 1.0f);
  auto* lean = new UniformPose(Transform(quarter, Vector3(1, 0, 0)), 1.0f);
  auto* nudge = new UniformPose(Transform(Quaternion(), Vector3(0, 0, 2)), 1.0f);
  lean->mFlags |= Value::eAnimValue_Additive;
  nudge->mFlags |= Value::eAnimValue_Additive;
  const Ptr<Value> held[] = {Ptr<Value>(base), Ptr<Value>(lean), Ptr<Value>(nudge)};
  PC* top = Controller(7);
  PC* middle = Controller(5);
  PC* bottom = Controller(1);
  // Both additive poses stand above the only absolute one. They cover nothing, so the walk must
  // pass them and still reach the base at priority 1.
  mixer.AddValue(top, lean, HandleBase(), OnesTable);
  mixer.AddValue(middle, nudge, HandleBase(), OnesTable);
  mixer.AddValue(bottom, base, HandleBase(), OnesTable);
  Skeleton s = Bones(4);
  SkeletonPose pose;
  ASSERT_TRUE(pose.Allocate(&s));
  mixer.ComputeValue(&pose, nullptr, 0.0f, OnesTable);
  // The mixer itself carries the additive flag once it has evaluated additive entries, which is
  // how a parent mixer can tell.
  EXPECT_TRUE(mixer.HasFlags(Value::eAnimValue_Additive));
  EXPECT_EQ(base->mEvaluations, 1);
  EXPECT_EQ(pose.mCoverage, SkeletonPose::eCoverage_Full);
  EXPECT_EQ(pose.GetBone(pose.mAbsolute, 2).mTrans, Vector3(0, 1, 0));
  // The lean first, then the nudge turned by the lean's rotation: (1, 0, 0) + quarter(0, 0, 2).
  const Transform added = pose.GetBone(pose.mAdditive, 2);
  // The quarter turn takes (0, 0, 2) to (0, -2, 0), and adding (1, 0, 0) gives (1, -2, 0). In the
  // other order the nudge's identity rotation would turn nothing and the sum would be (1, 0, 2).
  EXPECT_NEAR(added.mTrans.x, 1.0f, 1e-5f);
  EXPECT_NEAR(added.mTrans.y, -2.0f, 1e-5f);
  EXPECT_NEAR(added.mTrans.z, 0.0f, 1e-5f);
  // A quaternion and its negation are the same rotation, so the sign of the dot product is left
  // out.
  EXPECT_NEAR(std::fabs(Dot(added.mRot, quarter)), 1.0f, 1e-5f);
  for (PC* p : {top, middle, bottom}) mixer.RemoveValuesOf(p);
}

// A nested mixer hands its parent a pass-through per bone: a partly blended
// entry inside it lets half of the additive poses below the parent's entry
// through. Expected values worked by hand: every bone holds the inner
// absolute pose at full weight, and the lower additive pose arrives at half
// strength (half the translation, half the angle) behind what the inner
// mixer itself added.
TEST_F(SkeletonPoseMixerTest, NestedMixersPassAdditivePosesThroughByBone) {
  const float s45 = 0.38268343f, c45 = 0.92387953f;  // sin and cos of 22.5 degrees
  const Quaternion quarterZ(0, 0, 0.70710678f, 0.70710678f);
  const Quaternion quarterX(0.70710678f, 0, 0, 0.70710678f);
  const Transform body(Quaternion(), Vector3(0, 0, 5));
  struct Pose {
    int32_t mPriority;
    Transform mValue;
    bool mAdditive;
    // Handed to the controller's SetAdditiveMix. On the absolute entry it does not weaken the pose
    // itself, only decides how much of the additive poses below gets through.
    float mBlendWeight;
  };
  struct Case {
    const char* mWhat;
    std::vector<Pose> mInner;                       // entries of the nested mixer
    Pose mBelow;                                    // the parent's additive entry below it
    Vector3 mTranslation;                           // the parent's additive result
    Quaternion mRotation;
  };
  // In the second case (0, 4, 0) is halved to (0, 2, 0), and turning it 45 degrees about z gives
  // (-1.414, 1.414, 0). The inner (1, 0, 0) is then added. The expected rotation is the product of
  // the two 45 degree turns, z on the left and x on the right; swapping them would flip the sign
  // of its y part.
  const Case cases[] = {
      // One inner entry (its single-entry path), blend weight 0.5: the quarter turn about z below
      // arrives as an eighth, its translation halved.
      {"one partly blended entry", {{2, body, false, 0.5f}}, {1, Transform(quarterZ, Vector3(2, 0, 0)), true, 1.0f},
       Vector3(1, 0, 0), Quaternion(0, 0, s45, c45)},
      // Two inner entries: the inner walk halves its own additive entry and hands on 0.5; the
      // parent halves the quarter turn about x below and turns its (0, 2, 0) by the inner eighth
      // about z before adding it to the inner (1, 0, 0).
      {"a partly blended entry over an additive one",
       {{3, body, false, 0.5f}, {2, Transform(quarterZ, Vector3(2, 0, 0)), true, 1.0f}},
       {1, Transform(quarterX, Vector3(0, 4, 0)), true, 1.0f},
       Vector3(1.0f - 1.41421356f, 1.41421356f, 0.0f),
       Quaternion(c45 * s45, s45 * s45, c45 * s45, c45 * c45)},
  };
  Skeleton s = Bones(4);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mWhat);
    std::vector<Ptr<Value>> held;
    std::vector<PC*> used;
    // Gives every pose a controller of its own, so each has its own priority and blend weight.
    // Value and controller are both recorded, the one to keep it alive and the other for the
    // removal at the end.
    const auto add = [&](AnimationMixer<SkeletonPose>& mixer, const Pose& p) {
      auto* value = new UniformPose(p.mValue, 1.0f);
      if (p.mAdditive) value->mFlags |= Value::eAnimValue_Additive;
      held.emplace_back(value);
      PC* controller = Controller(p.mPriority);
      controller->SetAdditiveMix(p.mBlendWeight);
      used.push_back(controller);
      mixer.AddValue(controller, value, HandleBase(), OnesTable);
    };
    // On the heap because it is held through a Ptr like any other value. The list of references is
    // declared before the outer mixer and so outlives it.
    auto* inner = new AnimationMixer<SkeletonPose>;
    held.emplace_back(inner);
    for (const Pose& p : c.mInner) add(*inner, p);
    AnimationMixer<SkeletonPose> outer;
    // No blend weight is set on this controller, so the 0.5 expected below has to come from the
    // entry inside the nested mixer.
    PC* nest = Controller(5);
    used.push_back(nest);
    outer.AddValue(nest, inner, HandleBase(), OnesTable);
    add(outer, c.mBelow);

    SkeletonPose pose;
    ASSERT_TRUE(pose.Allocate(&s));
    outer.ComputeValue(&pose, nullptr, 0.0f, OnesTable);
    EXPECT_EQ(pose.mCoverage, SkeletonPose::eCoverage_Full);
    EXPECT_EQ(pose.mPassThroughCoverage, SkeletonPose::eCoverage_Partial);
    for (int32_t b = 0; b < 4; ++b) {
      // The additive entry below has a blend weight of 1 and takes nothing away, so what the
      // nested mixer let through is also what the parent reports.
      EXPECT_FLOAT_EQ(pose.mPassThrough[b], 0.5f) << b;
      EXPECT_EQ(pose.GetBone(pose.mAbsolute, b).mTrans, body.mTrans) << b;
      const Transform added = pose.GetBone(pose.mAdditive, b);
      EXPECT_NEAR(added.mTrans.x, c.mTranslation.x, 1e-5f) << b;
      EXPECT_NEAR(added.mTrans.y, c.mTranslation.y, 1e-5f) << b;
      EXPECT_NEAR(added.mTrans.z, c.mTranslation.z, 1e-5f) << b;
      // No absolute value is taken here, unlike in the tests above, so the sign of the quaternion
      // has to match as well.
      EXPECT_NEAR(Dot(added.mRot, c.mRotation), 1.0f, 1e-5f) << b;
    }
    // Each controller has entries in just one of the two mixers, and asking the other to remove it
    // as well saves keeping track of which.
    for (PC* p : used) {
      inner->RemoveValuesOf(p);
      outer.RemoveValuesOf(p);
    }
  }
}

// Mixing takes its pose records from the scratch stack: while the entries
// are evaluated (nested mixer included) no heap block is held, and none is
// left after; the scratch stack is back at its mark.
TEST_F(SkeletonPoseMixerTest, MixingSeveralEntriesHoldsNoHeapMemory) {
  // Two probes sit inside the nested mixer and two beside it in the outer one, so both levels are
  // watched while they hold their intermediate poses.
  auto* inner = new AnimationMixer<SkeletonPose>;
  auto* a = new ProbePose(false);
  auto* b = new ProbePose(false);
  auto* lean = new ProbePose(true);
  auto* base = new ProbePose(false);
  const Ptr<Value> held[] = {Ptr<Value>(inner), Ptr<Value>(a), Ptr<Value>(b), Ptr<Value>(lean), Ptr<Value>(base)};
  PC* innerTop = Controller(4, 0.5f);
  PC* innerLow = Controller(2);
  PC* nest = Controller(5);
  PC* middle = Controller(3);
  PC* bottom = Controller(1);
  // The partly blended entry makes the nested mixer work out a pass-through for each bone, so the
  // memory this takes is measured too.
  innerTop->SetAdditiveMix(0.5f);
  inner->AddValue(innerTop, a, HandleBase(), OnesTable);
  inner->AddValue(innerLow, b, HandleBase(), OnesTable);
  AnimationMixer<SkeletonPose> outer;
  outer.AddValue(nest, inner, HandleBase(), OnesTable);
  outer.AddValue(middle, lean, HandleBase(), OnesTable);
  outer.AddValue(bottom, base, HandleBase(), OnesTable);
  // Ten bones never fill the twelve lanes, so no absolute pose ends a walk early and all four
  // probes are evaluated.
  Skeleton s = Bones(10);
  SkeletonPose pose;
  ASSERT_TRUE(pose.Allocate(&s));
  outer.ComputeValue(&pose, nullptr, 0.0f, OnesTable);  // sorts every list first

  // Taken after the first run, so the sorting done there is not counted. The pose's own arrays
  // also lie below this mark and do not disturb the comparison.
  const uint32_t mark = ScratchStack::GetMark();
  const int64_t before = MainHeap::GetAllocatedBytes();
  outer.ComputeValue(&pose, nullptr, 0.0f, OnesTable);
  EXPECT_EQ(MainHeap::GetAllocatedBytes(), before);
  EXPECT_EQ(ScratchStack::GetMark(), mark);
  // The byte counts come from the second run, which overwrote the first, while the scratch check
  // covers both runs.
  for (const ProbePose* probe : {a, b, lean, base}) {
    EXPECT_EQ(probe->mHeapBytes, before) << "a heap block was held while an entry was evaluated";
    EXPECT_TRUE(probe->mInScratch);
  }
  for (PC* p : {innerTop, innerLow, nest, middle, bottom}) {
    inner->RemoveValuesOf(p);
    outer.RemoveValuesOf(p);
  }
}

TEST_F(SkeletonPoseMixerTest, GroupWeightsFollowTheMappedGroupOfHighestPriority) {
  Skeleton s = Bones(3);
  s.mEntries[0].mResourceGroupMembership[String("arm")] = 0.4f;   // below 0.5: not a member
  s.mEntries[1].mResourceGroupMembership[String("arm")] = 1.0f;
  s.mEntries[1].mResourceGroupMembership[String("body")] = 1.0f;
  s.mEntries[2].mResourceGroupMembership[String("body")] = 1.0f;
  TransitionMap map;
  // Two keys of equal value make a curve that gives v for any input, so the weights expected below
  // depend only on which group is chosen. The samples a new remapper starts with are cleared
  // first.
  auto constant = [](float v) {
    TransitionRemapper r;
    r.mRemapKeys.mSamples.ClearElements();
    r.mRemapKeys.AddKey(0.0f, v, eTangentKnot);
    r.mRemapKeys.AddKey(1.0f, v, eTangentKnot);
    return r;
  };
  // The first number is the group's priority: arm has 3 and body 1.
  map.mTransitionRemappers[String("arm")] = TransitionMap::TransitionMapInfo{3, constant(0.2f)};
  map.mTransitionRemappers[String("body")] = TransitionMap::TransitionMapInfo{1, constant(0.9f)};
  float lanes[4];
  // Four lanes are written at once, so the array needs four floats although there are three bones.
  // Bone 1 belongs to both groups and takes the 0.2 of arm, as 3 beats 1; bone 2 is in body alone
  // and takes 0.9.
  AnimationMixer<SkeletonPose>::GetGroupWeights(&s, 0, 0.5f, &map, lanes);
  EXPECT_FLOAT_EQ(lanes[0], 0.5f) << "membership 0.4 keeps the default";
  EXPECT_FLOAT_EQ(lanes[1], 0.2f) << "the higher priority decides";
  EXPECT_FLOAT_EQ(lanes[2], 0.9f);
  EXPECT_FLOAT_EQ(lanes[3], 0.5f) << "a lane past the bones";
}

TEST_F(SkeletonPoseMixerTest, TakingAMapFillsItsPrioritiesFromTheGroupFile) {
  auto* map = new TransitionMap;
  for (const char* group : {"arm", "body", "tail"}) {
    // Priority 7 is not among the values expected at the end, so a priority that was left alone
    // can be told from one that was filled in.
    map->mTransitionRemappers[String(group)] = TransitionMap::TransitionMapInfo{7, TransitionRemapper()};
  }
  const HandleBase mapHandle =
      ObjectCacheManager::Get()->AddObject(ResourceAddress(Symbol("arms.tmap")), map, GetTypeDescription<TransitionMap>());
  // Another resource type is passed over, not read as a map.
  const HandleBase otherHandle =
      ObjectCacheManager::Get()->AddObject(ResourceAddress(Symbol("other.prop")), new PropertySet,
                                           GetTypeDescription<PropertySet>());
  Ptr<Value> pose(new UniformPose(Transform(), 1.0f));
  AnimationMixer<SkeletonPose> mixer;

  mixer.AddValue(Controller(1), pose.get(), mapHandle, nullptr);
  for (const auto& [group, info] : map->mTransitionRemappers) {
    EXPECT_EQ(info.mPriority, 7) << group.c_str() << ": without the group file nothing changes";
  }

  auto* groups = new PropertySet;
  auto* parent = new PropertySet;
  const HandleBase parentHandle = ObjectCacheManager::Get()->AddObject(ResourceAddress(Symbol("base_groups.prop")),
                                                                       parent, GetTypeDescription<PropertySet>());
  ObjectCacheManager::Get()->AddObject(ResourceAddress(Symbol("anim_group_properties.prop")), groups,
                                       GetTypeDescription<PropertySet>());
  groups->AddParent(Handle<PropertySet>(ResourceAddress(Symbol("base_groups.prop"))), false, false, false, false);
  ResourceGroupInfo info;
  // The one variable serves both keys, so SetKeyValue must have taken the value before it changes:
  // arm is still expected at 4 and not at 2.
  info.mPriority = 4;
  groups->SetKeyValue<ResourceGroupInfo>(Symbol("arm"), &info, true);
  info.mPriority = 2;
  // Stored in the parent set only, so finding the priority of body takes a lookup that follows
  // parents.
  parent->SetKeyValue<ResourceGroupInfo>(Symbol("body"), &info, true);

  // The steps below mean something only if the group file can be reached through the cache by this
  // name; without it the priorities would stay at 7.
  ASSERT_NE(Handle<PropertySet>(ResourceAddress(Symbol("anim_group_properties.prop"))).Get(), nullptr);
  mixer.AddValue(Controller(1), pose.get(), mapHandle, nullptr);
  mixer.AddValue(Controller(1), pose.get(), otherHandle, nullptr);
  const struct {
    const char* mpGroup;
    // The tail group is in neither property set and drops from 7 to 0, so with the group file
    // present a group it does not name is reset and does not keep its old priority.
    int32_t mPriority;
  } rows[] = {{"arm", 4}, {"body", 2}, {"tail", 0}};
  for (const auto& row : rows) {
    EXPECT_EQ(map->mTransitionRemappers[String(row.mpGroup)].mPriority, row.mPriority) << row.mpGroup;
  }
}

}  // namespace

}  // namespace skeletonposemixertest
