// The IK base of the chore modules on a skeleton instance: its chains mark
// their joints IK-driven and are solved on request; a solved value blocks
// lower priorities by its contribution in the second pass; rewinding resets
// the solver state; the chains leave with their controller or their instance.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "animation/SkeletonInstanceFixture.h"
#include "animation/skeleton/SkeletonIKHooks.h"
#include "chore/InverseKinematicsBase.h"
#include "handles/FrameCounters.h"
#include "simulation/ik/IKSkeleton.h"

namespace {

using Value = AnimationValueInterfaceBase;
using PC = PlaybackController;

using skeltest::AxisAngle;
using skeltest::BoneValue;
using skeltest::Leg;

constexpr uint32_t kHomogeneous = Value::eAnimValue_NameHidden;

class InverseKinematicsBaseTest : public skeltest::InstanceFixture {};

// Shared by the recording classes below, so that one sequence shows the order of calls across
// chains and IK skeleton. It outlives a test, so each user clears it first.
std::vector<std::string> gIKLog;

// Stands in for the solver: it logs its setup, solves and deletion but moves no joint. AddChain
// returns null, so it suits only chains that don't need a solver chain.
class RecordingIKSkeleton : public IKSkeleton {
 public:
  ~RecordingIKSkeleton() override { gIKLog.push_back("ik skeleton deleted"); }
  void SetSkeletonInstance(SkeletonInstance*) override { gIKLog.push_back("setup"); }
  IKChain* AddChain(const Symbol&, int32_t, bool) override { return nullptr; }
  void Solve(SkeletonInstance*) override { gIKLog.push_back("solve"); }
  bool GetBoneTransform(const Symbol&, Transform*) override { return false; }
};

// A chain that logs its calls under a label. It skips Attach: the constructor sets the controller,
// and the test sets the skeleton. Its animated values carry the joint names from which the
// instance learns what to mark as IK-driven.
class RecordingChain : public InverseKinematicsBase {
 public:
  RecordingChain(const char* label, std::vector<const char*> joints, PC* controller) : mLabel(label) {
    mpController = controller;
    for (const char* j : joints) mAnimation.AddValue(new IKAnimatedValue(this, Symbol(j)));
  }
  void UpdateTargets() override { gIKLog.push_back(mLabel + " prepare"); }
  void DetachChains() override { gIKLog.push_back(mLabel + " detached"); }
  std::string mLabel;
};

TEST_F(InverseKinematicsBaseTest, IKChainsMarkTheirJointsSolveOnRequestAndLeaveWithTheirController) {
  gIKLog.clear();
  // Has to be in place before the instance makes its IK skeleton. The factory is global, so the
  // previous one is put back at the end for the tests that need the real solver.
  const IKSkeletonFactory previous = SetIKSkeletonFactory([]() -> IKSkeleton* { return new RecordingIKSkeleton; });
  Skeleton s = Leg();
  SkeletonInstance* instance = Instance(s);
  PC* arm = Controller();
  PC* leg = Controller();
  RecordingChain a("a", {"hip", "knee"}, arm);
  // The knee belongs to both chains, which matters below when just one of them goes.
  RecordingChain b("b", {"knee", "foot"}, leg);
  a.mpSkeleton = b.mpSkeleton = instance;
  instance->AddIKChain(&a);
  instance->AddIKChain(&b);
  ASSERT_NE(instance->GetIKSkeleton(), nullptr);
  for (const SklNodeData& j : instance->mNodes) EXPECT_TRUE(j.mBoneFlags & SklNodeData::eIKDriven);

  instance->RequestIKSolve();
  FrameCounters::AdvanceEngineFrame();
  instance->Update(false, false);
  // All chains set their targets, in the order they were added, before the single solve; a chain
  // prepared after it would be a frame late. The request is used up by this update.
  EXPECT_EQ(gIKLog, (std::vector<std::string>{"setup", "a prepare", "b prepare", "solve"}));
  EXPECT_FALSE(instance->mbIKSolveRequested);

  gIKLog.clear();
  arm->Kill();  // its finished callbacks remove its chains
  EXPECT_EQ(gIKLog, (std::vector<std::string>{"a detached"}));
  // Only the hip loses its mark: the knee is still claimed by the second chain. The IK skeleton
  // also stays as long as a chain is left.
  EXPECT_FALSE(instance->mNodes[0].mBoneFlags & SklNodeData::eIKDriven);
  EXPECT_TRUE(instance->mNodes[1].mBoneFlags & SklNodeData::eIKDriven);
  EXPECT_TRUE(instance->mNodes[2].mBoneFlags & SklNodeData::eIKDriven);
  EXPECT_NE(instance->mpIKSkeleton, nullptr);
  instance->RemoveIKChainsOf(leg);
  // The chain is detached before the IK skeleton is deleted, so it can still let go of what it
  // holds there.
  EXPECT_EQ(gIKLog, (std::vector<std::string>{"a detached", "b detached", "ik skeleton deleted"}));
  EXPECT_EQ(instance->mpIKSkeleton, nullptr);

  // Dying detaches the chains without deleting them.
  gIKLog.clear();
  instance->AddIKChain(&a);
  // Destroys the instance. This time nothing asked for an IK skeleton, so the log has no setup or
  // deletion, just the detaching; the chain object itself lives on in the test.
  mOwned.reset();
  EXPECT_EQ(gIKLog, (std::vector<std::string>{"a detached"}));
  SetIKSkeletonFactory(previous);
}

TEST_F(InverseKinematicsBaseTest, BeforeTheLayersAboveFillTheirHooksAnInstanceRunsNoIK) {
  // A copy, since the next line overwrites the hooks in place through the returned reference. They
  // are shared by the whole program and go back at the end of the test.
  const SkeletonIKHooks installed = GetSkeletonIKHooks();
  GetSkeletonIKHooks() = SkeletonIKHooks();
  gIKLog.clear();
  Skeleton s = Leg();
  SkeletonInstance* instance = Instance(s);
  RecordingChain a("a", {"hip", "knee"}, Controller());
  a.mpSkeleton = instance;
  // With empty hooks the chain isn't even linked in, so the later request, update and removal find
  // nothing to do.
  instance->AddIKChain(&a);
  EXPECT_EQ(instance->mpIKHead, nullptr);
  EXPECT_EQ(instance->mIKChainCount, 0);
  EXPECT_EQ(instance->GetIKSkeleton(), nullptr);
  for (const SklNodeData& j : instance->mNodes) EXPECT_FALSE(j.mBoneFlags & SklNodeData::eIKDriven);
  instance->RequestIKSolve();
  FrameCounters::AdvanceEngineFrame();
  instance->Update(false, false);
  instance->RemoveIKChainsOf(a.GetController());
  EXPECT_TRUE(gIKLog.empty()) << "nothing prepared, solved or detached";
  GetSkeletonIKHooks() = installed;
}

// Reaches the foot for a goal with the knee and foot; counts solver resets.
class Reach : public InverseKinematicsBase {
 public:
  // Counts into the owner's mResets through a pointer, so the tests can read the number of resets
  // from the Reach object.
  struct State : IKSolverState {
    explicit State(int* resets) : mpResets(resets) {}
    void Reset() override { ++*mpResets; }
    int* mpResets;
  };
  explicit Reach(const Vector3& goal) : mGoal(goal) {}
  ~Reach() override { delete mpChain; }
  // Runs as part of Attach, when mpSkeleton is already set. It doesn't use the agent, so the tests
  // can attach with a null one.
  void SetUpForAgent(Agent*) override {
    mpChain = mpSkeleton->GetIKSkeleton()->AddChain(Symbol("foot"), 2, false);
    mAnimation.AddValue(new IKAnimatedValue(this, Symbol("knee")));
    mpSolverState = new State(&mResets);
  }
  void UpdateTargets() override {
    // The chain is null once it has been detached, and there is no goal to set then.
    if (mpChain) mpChain->SetGoal(Transform(Quaternion(), mGoal));
  }
  void DetachChains() override {
    delete mpChain;
    // Clearing the pointer keeps the destructor from deleting the chain a second time.
    mpChain = nullptr;
  }
  Vector3 mGoal;
  IKChain* mpChain = nullptr;
  int mResets = 0;
};

// The angle in radians is twice the arc cosine of the dot product. The absolute value is needed
// because q and -q are the same rotation, and the clamp because rounding can push the product
// above 1, where acos gives NaN. For a quarter turn the product is about 0.707 and the result
// about 1.571.
float AngleBetween(const Quaternion& a, const Quaternion& b) {
  const float d = std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
  return 2.0f * std::acos(d > 1.0f ? 1.0f : d);
}

TEST_F(InverseKinematicsBaseTest, ASolvedIKValueBlocksLowerPrioritiesByItsContributionInTheSecondPass) {
  const Quaternion lowered = AxisAngle(Vector3(1, 0, 0), 0.8f);
  struct Case {
    const char* mWhat;
    float mContribution;
    bool mExactlySolved;
  };
  const Case cases[] = {{"full contribution: the solution alone", 1.0f, true},
                        {"half: between the solution and the lower animation", 0.5f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mWhat);
    Skeleton s = Leg();
    SkeletonInstance* instance = Instance(s);
    PC* low = Controller(0);
    PC* high = Controller(10);
    high->SetContribution(c.mContribution);
    const Vector3 rest = instance->FindNode(Symbol("knee"))->mCurrentPose.mTrans;
    // Keeps the knee's rest position and changes its rotation alone, so the lower animation and
    // the solution can be told apart by angle.
    const Ptr<Value> walk(BoneValue("knee", Transform(lowered, rest), 3, kHomogeneous));
    ASSERT_TRUE(instance->AddAnimatedValue(low, walk.get()));
    Reach reach(Vector3(0.3f, 0.1f, 0.0f));
    ASSERT_TRUE(reach.Attach(instance, high, nullptr));
    EXPECT_TRUE(instance->FindNode(Symbol("knee"))->mBoneFlags & SklNodeData::eIKDriven);

    FrameCounters::AdvanceEngineFrame();
    instance->Update(false, false);
    Transform solved;
    ASSERT_TRUE(instance->mpIKSkeleton->GetBoneTransform(Symbol("knee"), &solved));
    const Quaternion knee = instance->FindNode(Symbol("knee"))->GetNode()->mLocalXform.mRot;
    // A precondition for the checks below: if the solution were close to the lowered pose, the
    // blended knee couldn't be told from either.
    EXPECT_GT(AngleBetween(solved.mRot, lowered), 0.05f) << "the solve moved the knee";
    // At contribution 1 the solved value leaves nothing for lower priorities, so the knee equals
    // the solution. At 0.5 the walk gets the remaining half, and the knee must lie clearly away
    // from both.
    if (c.mExactlySolved) {
      EXPECT_LT(AngleBetween(knee, solved.mRot), 1e-3f);
    } else {
      EXPECT_GT(AngleBetween(knee, solved.mRot), 0.02f);
      EXPECT_GT(AngleBetween(knee, lowered), 0.02f);
    }
    // The only value in the animation is the knee's, added by SetUpForAgent, so index 0 and the
    // cast are right.
    auto* value = static_cast<IKAnimatedValue*>(reach.mAnimation.GetValue(0));
    EXPECT_EQ(value->mWeight, 0.0f) << "weights are reset after the second pass";
    EXPECT_FALSE(instance->mbIKSolveRequested);
    instance->RemoveValuesOf(low);
  }
}

TEST_F(InverseKinematicsBaseTest, RewindingTheIKControllerResetsTheSolverStateAndEndingItRemovesTheIK) {
  Skeleton s = Leg();
  SkeletonInstance* instance = Instance(s);
  PC* high = Controller(10);
  // Held by pointer so that the test can choose which dies first, the IK object or the instance.
  auto reach = std::make_unique<Reach>(Vector3(0.3f, 0.1f, 0.0f));
  ASSERT_TRUE(reach->Attach(instance, high, nullptr));
  // A reset happens when the time is lower than in the frame before: 0.5 to 0.1 gives the first
  // and 0.4 to 0.0 the second, while staying at 0.1 adds none.
  const struct {
    float mTime;
    int mResets;
  } frames[] = {{0.2f, 0}, {0.5f, 0}, {0.1f, 1}, {0.1f, 1}, {0.4f, 1}, {0.0f, 2}};
  for (const auto& f : frames) {
    SCOPED_TRACE(f.mTime);
    // Sets the time directly instead of playing the controller, which allows the jumps backwards.
    high->mTime = f.mTime;
    FrameCounters::AdvanceEngineFrame();
    instance->Update(false, false);
    EXPECT_EQ(reach->mResets, f.mResets);
  }
  // The IK object goes first: it leaves the instance, which drops its IK skeleton.
  reach.reset();
  EXPECT_EQ(instance->mpIKHead, nullptr);
  EXPECT_EQ(instance->mpIKSkeleton, nullptr);
  EXPECT_FALSE(instance->FindNode(Symbol("knee"))->mBoneFlags & SklNodeData::eIKDriven);
  // One more update after the removal shows that the instance no longer reaches for the deleted IK
  // object.
  FrameCounters::AdvanceEngineFrame();
  instance->Update(false, false);

  // The instance goes first: the IK object is detached and can die later.
  reach = std::make_unique<Reach>(Vector3(0.3f, 0.1f, 0.0f));
  ASSERT_TRUE(reach->Attach(instance, high, nullptr));
  FrameCounters::AdvanceEngineFrame();
  instance->Update(false, false);
  // Destroys the instance, which must detach the IK object so that its skeleton and chain pointers
  // are null before it is destroyed itself.
  mOwned.reset();
  EXPECT_EQ(reach->GetSkeleton(), nullptr);
  EXPECT_EQ(reach->mpChain, nullptr);
  reach.reset();
}

}  // namespace
