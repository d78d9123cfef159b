// IK skeletons over a skeleton instance: the mirrored bones, chains reaching
// their goals over frames, the snap and goal rotation at the chain end,
// chains sharing bones, chain and skeleton deletion in either order, and
// degenerate input that must leave every pose finite.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "animation/skeleton/Skeleton.h"
#include "animation/SkeletonTestSupport.h"
#include "animation/skeleton/SkeletonInstance.h"
#include "core/Geometry.h"
#include "scene/Node.h"
#include "simulation/ik/IKSkeleton.h"

namespace {

using skeltest::JointSpec;
using skeltest::MakeSkeleton;

// A body: pelvis at (0, 1, 0); a leg down (hip, knee, foot, toe); an arm
// out along x (shoulder, elbow, hand).
Skeleton Body() {
  // Each entry holds a name, the index of its parent in this list (-1 for none) and an offset from
  // that parent. Summed along the parents, the hand rests at (1, 1.5, 0) and the foot at (0.2, 0,
  // 0), and the goals in the tests are picked against these positions. Entry 2 is also reached by
  // index, so it must stay the knee.
  return MakeSkeleton({{"pelvis", -1, Vector3(0, 1, 0)},
                       {"hip", 0, Vector3(0.2f, 0, 0)},
                       {"knee", 1, Vector3(0, -0.5f, 0)},
                       {"foot", 2, Vector3(0, -0.5f, 0)},
                       {"toe", 3, Vector3(0, 0, 0.2f)},
                       {"shoulder", 0, Vector3(0, 0.5f, 0)},
                       {"elbow", 5, Vector3(0.5f, 0, 0)},
                       {"hand", 6, Vector3(0.5f, 0, 0)}});
}

Transform Goal(const Vector3& at, const Quaternion& rot = Quaternion()) { return Transform(rot, at); }

float Distance(const Vector3& a, const Vector3& b) {
  const Vector3 d(a.x - b.x, a.y - b.y, a.z - b.z);
  return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

bool Finite(const Transform& t) {
  return std::isfinite(t.mTrans.x) && std::isfinite(t.mTrans.y) && std::isfinite(t.mTrans.z) &&
         std::isfinite(t.mRot.x) && std::isfinite(t.mRot.y) && std::isfinite(t.mRot.z) && std::isfinite(t.mRot.w);
}

class IKSkeletonTest : public ::testing::Test {
 protected:
  // Skeleton instances make their IK skeletons through the simulation's hooks.
  void SetUp() override { InstallIKSkeletonHooks(); }
  // Edits to mEntries have to come before this call, because the derived data and the instance are
  // both made from the skeleton here. The fixture keeps ownership; the returned pointer is good
  // until mInstance is reset.
  SkeletonInstance* Instance(Skeleton& skeleton) {
    mParent = Node::CreateNode();
    skeleton.ComputeDerivedData();
    mInstance.reset(skeleton.CreateInstance(nullptr, mParent, Handle<Skeleton>()));
    return mInstance.get();
  }
  // Goes through the current instance, so it may be called only between Instance() and
  // mInstance.reset().
  IKSkeleton_OpenTissue* IK() { return static_cast<IKSkeleton_OpenTissue*>(mInstance->GetIKSkeleton()); }
  // Position of a joint in the root node's space from the solved bones.
  Vector3 SolvedPosition(const char* name) {
    // A missing bone gives NaN, which Distance() passes on. Comparisons with NaN are false, so the
    // EXPECT_LT and EXPECT_LE checks fail instead of passing by accident.
    IKSolverBone* bone = IK()->mSolverSkeleton.FindBone(Symbol(name));
    return bone ? FromIK(bone->mAbsolute.T) : Vector3(NAN, NAN, NAN);
  }
  // Writes the solved transforms into the instance's nodes, as the IK pass does.
  void ApplySolution() {
    // Joints the solver does not mirror keep their local transform. The flag matters as much as
    // the transform: it makes the next Solve continue from its own last solution, so progress adds
    // up over frames.
    for (SklNodeData& joint : mInstance->mNodes) {
      Transform t;
      if (IK()->GetBoneTransform(joint.GetNode()->mName, &t)) {
        joint.GetNode()->mLocalXform = t;
        joint.GetNode()->Invalidate();
        joint.mBoneFlags |= SklNodeData::eIKDriven;
      }
    }
  }

  // Declared before mInstance so that it is destroyed after it: members go in reverse order, and
  // the instance was created under this node.
  Ptr<Node> mParent;
  std::unique_ptr<SkeletonInstance> mInstance;
};

TEST_F(IKSkeletonTest, TheSolverMirrorsOnlyThePathsToTheChainEnds) {
  Skeleton s = Body();
  s.mEntries[2].mConstraints.mBoneType = BoneContraints::eBoneType_Hinge;
  // The range is written with 0.5 first and -1 second; the solver bone must end up with -1 as its
  // lower limit and 0.5 as its upper.
  s.mEntries[2].mConstraints.mAxisRange[0] = TRange<float>{0.5f, -1.0f};
  Instance(s);
  IKSkeleton_OpenTissue* ik = IK();
  ASSERT_NE(ik, nullptr);
  EXPECT_EQ(mInstance->GetIKSkeleton(), ik) << "made once";
  // The count runs upwards from the named end bone and includes it: 2 gives knee and foot. The
  // bones above them up to the root are still mirrored, which is why five bones are expected for a
  // chain of two.
  std::unique_ptr<IKChain> leg(ik->AddChain(Symbol("foot"), 2, false));
  ik->Solve(mInstance.get());
  // Root, pelvis, hip, knee, foot: parents first, the arm and the toe left out.
  const char* expected[] = {"Skeleton Instance", "pelvis", "hip", "knee", "foot"};
  ASSERT_EQ(ik->mSolverSkeleton.GetBoneCount(), 5);
  for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(ik->mSolverSkeleton.GetBone(i)->mName, Symbol(expected[i])) << i;
  const IKSolverBone* knee = ik->mSolverSkeleton.FindBone(Symbol("knee"));
  EXPECT_EQ(knee->mJointType, eIKJointType_Hinge);
  EXPECT_FLOAT_EQ(knee->mLowerLimits[0], -1.0f);
  EXPECT_FLOAT_EQ(knee->mUpperLimits[0], 0.5f);
  ASSERT_EQ(ik->mSolver.GetChainCount(), 1);
  EXPECT_EQ(ik->mSolver.GetChain(0)->mBones.GetSize(), 2) << "knee and foot";
  Transform t;
  EXPECT_FALSE(ik->GetBoneTransform(Symbol("hand"), &t)) << "outside the mirrored paths";
  EXPECT_TRUE(ik->GetBoneTransform(Symbol("hip"), &t));
}

TEST_F(IKSkeletonTest, ATwoBoneChainReachesItsGoalOverFramesAndSnapsOntoIt) {
  Skeleton s = Body();
  Instance(s);
  std::unique_ptr<IKChain> arm(IK()->AddChain(Symbol("hand"), 3, false));
  // Shoulder at (0, 1.5, 0); the goal is within reach, in front and below.
  const Vector3 goal(0.5f, 1.2f, 0.4f);
  // The goal lies sqrt(0.25 + 0.09 + 0.16), about 0.71, from the shoulder, and the two arm bones
  // together reach 1.
  arm->SetGoal(Goal(goal));
  float previous = 1e9f;
  int frames = 0;
  for (; frames < 200; ++frames) {
    mInstance->mpRootNode->Invalidate();
    IK()->Solve(mInstance.get());
    EXPECT_LE(IK()->GetLastResult().mIterations, 10u);
    // The step is halved until it falls below 0.00001: 0.5^16 is about 0.000015 and 0.5^17 about
    // 0.0000076, so 17 halvings are the most a search can take.
    EXPECT_LE(IK()->GetLastResult().mShrinks, 17u);
    ApplySolution();
    Transform hand;
    ASSERT_TRUE(IK()->GetBoneTransform(Symbol("hand"), &hand));
    const float d = Distance(SolvedPosition("hand"), goal);
    // The small slack lets the distance waver by rounding near the goal while still catching a
    // solve that moves the hand away.
    EXPECT_LE(d, previous + 1e-4f) << "frame " << frames;
    previous = d;
    if (d < 1e-3f) break;
  }
  EXPECT_LT(frames, 200) << "the goal is reached";
  // Once within the snap distance the hand's relative translation carries
  // the remaining error: the node lands exactly on the goal.
  mInstance->mpRootNode->Invalidate();
  // The last ApplySolution ran before the loop was left, so the nodes hold the final pose. The
  // loop accepts an error up to 1e-3, but the check below allows 1e-5, which the solved angles
  // alone need not meet. Goals are in the root node's space, hence the subtraction.
  const Vector3 world = mInstance->FindNode(Symbol("hand"))->GetNode()->GetGlobalTransform().mTrans;
  const Vector3 root = mInstance->mpRootNode->GetGlobalTransform().mTrans;
  EXPECT_NEAR(Distance(Vector3(world.x - root.x, world.y - root.y, world.z - root.z), goal), 0.0f, 1e-5f);
}

TEST_F(IKSkeletonTest, OneBoneChainsOnlyTurnAndSnapTheirEnd) {
  Skeleton s = Body();
  Instance(s);
  std::unique_ptr<IKChain> hand(IK()->AddChain(Symbol("hand"), 1, true));
  // A turn of 0.8 radians about y, stored as the sine and cosine of the half angle.
  const Quaternion turn(0.0f, std::sin(0.4f), 0.0f, std::cos(0.4f));
  struct Case {
    const char* mWhat;
    Vector3 mGoal;
    bool mSnaps;
  };
  // The hand rests at (1, 1.5, 0). The first goal is about 0.0014 away and the second 0.1, so the
  // two lie on either side of the snap distance. Turning the hand cannot move its own origin, so a
  // changed translation can come only from the snap: 0.5 from the elbow becomes 0.501.
  const Case cases[] = {{"within the snap distance", Vector3(1.001f, 1.5f, 0.001f), true},
                        {"out of it", Vector3(1.1f, 1.5f, 0), false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mWhat);
    hand->SetGoal(Goal(c.mGoal, turn));
    IK()->Solve(mInstance.get());
    Transform t;
    ASSERT_TRUE(IK()->GetBoneTransform(Symbol("hand"), &t));
    const Vector3 expected = c.mSnaps ? Vector3(0.501f, 0, 0.001f) : Vector3(0.5f, 0, 0);
    EXPECT_NEAR(Distance(t.mTrans, expected), 0.0f, 1e-6f);
    // The hand's world rotation is the goal's (its parents are unturned).
    EXPECT_NEAR(std::fabs(t.mRot.y * turn.y + t.mRot.w * turn.w), 1.0f, 1e-5f);
  }
}

TEST_F(IKSkeletonTest, IKDrivenJointsStartFromTheLastSolutionUntilARefresh) {
  // A one-bone chain cannot turn its own bone: what the solve reports for
  // the elbow is the rotation it started from.
  const Quaternion animated(0.0f, 0.0f, std::sin(0.3f), std::cos(0.3f));
  struct Case {
    const char* mWhat;
    bool mDriven;
    bool mRefresh;
    bool mStartsFromNode;
  };
  const Case cases[] = {{"not driven: the pose's rotation", false, false, true},
                        {"driven: the previous solution", true, false, false},
                        {"driven after a rewind: the pose again", true, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mWhat);
    Skeleton s = Body();
    Instance(s);
    std::unique_ptr<IKChain> elbow(IK()->AddChain(Symbol("elbow"), 1, false));
    elbow->SetGoal(Goal(Vector3(5, 5, 5)));
    // This first solve leaves an unturned elbow as the previous solution, which is the rotation
    // expected when the joint is driven and not refreshed.
    IK()->Solve(mInstance.get());
    SklNodeData* joint = mInstance->FindNode(Symbol("elbow"));
    if (c.mDriven) joint->mBoneFlags |= SklNodeData::eIKDriven;
    // Changed after the first solve so that the two possible starting rotations differ. Taking the
    // wrong one gives a dot product of cos 0.3, about 0.955, far outside the tolerance.
    joint->GetNode()->mLocalXform.mRot = animated;
    if (c.mRefresh) elbow->RefreshFromPose();
    IK()->Solve(mInstance.get());
    Transform t;
    ASSERT_TRUE(IK()->GetBoneTransform(Symbol("elbow"), &t));
    const Quaternion expected = c.mStartsFromNode ? animated : Quaternion();
    EXPECT_NEAR(std::fabs(t.mRot.z * expected.z + t.mRot.w * expected.w), 1.0f, 1e-5f);
    // The solve must use up the refresh request, or later frames would keep restarting from the
    // pose.
    EXPECT_FALSE(static_cast<IKChain_OpenTissue*>(elbow.get())->mbRefreshRequested);
    mInstance.reset();
  }
}

TEST_F(IKSkeletonTest, ChainsSharingBonesSolveOneProblemAndADeletedChainLeavesIt) {
  Skeleton s = Body();
  Instance(s);
  // Both chains run through the pelvis.
  std::unique_ptr<IKChain> arm(IK()->AddChain(Symbol("hand"), 4, false));
  // Four bones from the hand reach up to the pelvis, three from the foot up to the hip. Turning
  // the pelvis for the arm therefore also carries the leg.
  std::unique_ptr<IKChain> leg(IK()->AddChain(Symbol("foot"), 3, false));
  const Vector3 handGoal(0.6f, 1.9f, 0.3f), footGoal(0.3f, 0.2f, 0.3f);
  arm->SetGoal(Goal(handGoal));
  leg->SetGoal(Goal(footGoal));
  for (int frame = 0; frame < 100; ++frame) {
    IK()->Solve(mInstance.get());
    ApplySolution();
  }
  EXPECT_EQ(IK()->mSolver.GetChainCount(), 2);
  EXPECT_EQ(IK()->mSolverSkeleton.GetBoneCount(), 8) << "root, pelvis, shoulder, elbow, hand, hip, knee, foot";
  EXPECT_LT(Distance(SolvedPosition("hand"), handGoal), 0.01f);
  EXPECT_LT(Distance(SolvedPosition("foot"), footGoal), 0.01f);

  leg.reset();
  // Deleting a chain only has to mark the skeleton dirty at this point; the smaller chain and bone
  // counts are checked after further solves.
  EXPECT_TRUE(IK()->mbDirty);
  const Vector3 handGoal2(0.4f, 1.8f, -0.3f);
  arm->SetGoal(Goal(handGoal2));
  for (int frame = 0; frame < 100; ++frame) {
    IK()->Solve(mInstance.get());
    ApplySolution();
  }
  EXPECT_EQ(IK()->mSolver.GetChainCount(), 1);
  EXPECT_EQ(IK()->mSolverSkeleton.GetBoneCount(), 5);
  EXPECT_LT(Distance(SolvedPosition("hand"), handGoal2), 0.01f) << "the other chain kept its goal";
}

TEST_F(IKSkeletonTest, SkeletonAndChainsMayBeDeletedInEitherOrder) {
  Skeleton s = Body();
  {
    SCOPED_TRACE("instance first");
    Instance(s);
    std::unique_ptr<IKChain> arm(IK()->AddChain(Symbol("hand"), 2, false));
    std::unique_ptr<IKChain> leg(IK()->AddChain(Symbol("foot"), 2, false));
    IK()->Solve(mInstance.get());
    mInstance.reset();  // deletes the IK skeleton: the chains lose their owner
    EXPECT_EQ(static_cast<IKChain_OpenTissue*>(arm.get())->mpOwner, nullptr);
    // These calls have no owner to reach and pass by not crashing. The chains themselves are
    // deleted later, at the end of the scope.
    arm->SetGoal(Goal(Vector3(1, 1, 1)));
    arm->RefreshFromPose();
  }
  {
    SCOPED_TRACE("chains first");
    Instance(s);
    // Raw pointers make the order of deletion explicit: both chains go while the skeleton is alive
    // and must take themselves off its list.
    auto* arm = IK()->AddChain(Symbol("hand"), 2, false);
    auto* leg = IK()->AddChain(Symbol("foot"), 2, false);
    IK()->Solve(mInstance.get());
    delete leg;
    delete arm;
    EXPECT_EQ(IK()->mChains.GetCount(), 0);
    IK()->Solve(mInstance.get());
    EXPECT_EQ(IK()->mSolver.GetChainCount(), 0);
    mInstance.reset();
  }
}

TEST_F(IKSkeletonTest, DegenerateInputLeavesThePoseFinite) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* mWhat;
    bool mZeroLengthBones;
    Transform mGoal;
  };
  // The huge goal is finite, but squaring 3e38 overflows a float. The same holds for the rotation:
  // 1e20 squared is 1e40, above the largest float of about 3.4e38.
  const Case cases[] = {
      {"zero-length bones", true, Goal(Vector3(0.3f, 0.5f, 0.2f))},
      {"zero-length bones, goal on them", true, Goal(Vector3(0, 1, 0))},
      {"NaN goal", false, Goal(Vector3(nan, 1, 0))},
      {"infinite goal", false, Goal(Vector3(0, inf, 0))},
      {"huge goal", false, Goal(Vector3(3e38f, -3e38f, 3e38f))},
      {"NaN goal rotation", false, Goal(Vector3(0.5f, 1, 0), Quaternion(nan, 0, 0, 1))},
      {"unnormalised goal rotation", false, Goal(Vector3(0.5f, 1, 0), Quaternion(0, 0, 0, 1e20f))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mWhat);
    Skeleton s = Body();
    if (c.mZeroLengthBones) {
      for (Skeleton::Entry& e : s.mEntries) e.mLocalPos = Vector3();
    }
    Instance(s);
    std::unique_ptr<IKChain> arm(IK()->AddChain(Symbol("hand"), 3, true));
    // Nine bones are more than the five on the path from root to foot, so the count must be cut
    // short without losing the chain.
    std::unique_ptr<IKChain> leg(IK()->AddChain(Symbol("foot"), 9, false));
    std::unique_ptr<IKChain> nowhere(IK()->AddChain(Symbol("tail"), 2, false));  // names no node: left out
    arm->SetGoal(c.mGoal);
    leg->SetGoal(c.mGoal);
    nowhere->SetGoal(c.mGoal);
    // Later frames start from what the first one wrote back, so a bad value that was stored would
    // spread and show.
    for (int frame = 0; frame < 3; ++frame) {
      IK()->Solve(mInstance.get());
      ApplySolution();
    }
    EXPECT_EQ(IK()->mSolver.GetChainCount(), 2);
    for (int32_t b = 0; b < IK()->mSolverSkeleton.GetBoneCount(); ++b) {
      EXPECT_TRUE(Finite(FromIK(IK()->mSolverSkeleton.GetBone(b)->mAbsolute))) << b;
    }
    // The nodes are checked as well as the solver bones because the snap and the goal rotation
    // reach them through GetBoneTransform.
    for (SklNodeData& joint : mInstance->mNodes) {
      EXPECT_TRUE(Finite(joint.GetNode()->GetGlobalTransform())) << joint.GetNode()->mName.GetCRC();
    }
    mInstance.reset();
  }
}

}  // namespace
