// The IK solver's model and optimiser: joint parameters to and from frames,
// the gradient against the objective's own finite differences, the stop
// reasons of the projected descent, and where its storage comes from and
// how its failures come back.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

#include "core/MemoryPool.h"
#include "simulation/ik/IKConvert.h"
#include "simulation/ik/IKOptimizer.h"
#include "simulation/ik/IKSolver.h"

namespace {

constexpr float kPi = 3.14159265f;

IKQuat AxisAngle(const IKVec3& axis, float angle) {
  const IKVec3 a = Normalize(axis);
  return IKQuat(std::cos(angle / 2), std::sin(angle / 2) * a);
}

// The same rotation up to sign.
void ExpectSameRotation(const IKQuat& a, const IKQuat& b, float tolerance = 1e-5f) {
  const float dot = a.s * b.s + Dot(a.v, b.v);
  EXPECT_NEAR(std::fabs(dot), 1.0f, tolerance);
}

// Each branch of the conversion (trace at least 0, then the largest of the
// three diagonal elements) gives a unit quaternion that turns vectors as the
// matrix does, with the matrix's own sense of rotation.
TEST(IKSolverTest, QuatFromMatrixAgreesWithTheMatrixOnEveryBranch) {
  const float turn = 150.0f * kPi / 180.0f;  // trace 1 + 2 cos 150 < 0
  const struct {
    const char* mWhat;
    IKVec3 mAxis;
    float mAngle;
  } cases[] = {
      {"small angle: the trace", IKVec3(1, 2, 3), 0.1f},
      {"150 about x: the x diagonal", IKVec3(1, 0, 0), turn},
      {"150 about y: the y diagonal", IKVec3(0, 1, 0), turn},
      {"150 about z: the z diagonal", IKVec3(0, 0, 1), turn},
  };
  const IKVec3 probes[] = {IKVec3(1, 0, 0), IKVec3(0, 1, 0), IKVec3(0, 0, 1), IKVec3(0.3f, -0.5f, 0.8f)};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mWhat);
    const IKMat3 m = RotationAxisAngle(c.mAxis, c.mAngle);
    const IKQuat q = QuatFromMatrix(m);
    EXPECT_NEAR(q.s * q.s + Dot(q.v, q.v), 1.0f, 1e-5f);
    ExpectSameRotation(q, AxisAngle(c.mAxis, c.mAngle));
    for (const IKVec3& v : probes) {
      const IKVec3 byMatrix = m * v;
      const IKVec3 byQuat = Rotate(q, v);
      EXPECT_NEAR(byQuat.x, byMatrix.x, 1e-5f);
      EXPECT_NEAR(byQuat.y, byMatrix.y, 1e-5f);
      EXPECT_NEAR(byQuat.z, byMatrix.z, 1e-5f);
    }
  }
}

TEST(IKSolverTest, JointParametersComeBackFromTheirFrames) {
  struct Case {
    const char* mWhat;
    IKJointType mType;
    IKRigid mFrame;
    float mExpected[3];
    IKVec3 mExpectedAxis;
  };
  const Case cases[] = {
      {"identity hinge: zero axis, angle 0", eIKJointType_Hinge, IKRigid{}, {0, 0, 0}, IKVec3(0, 0, 0)},
      {"hinge about -x", eIKJointType_Hinge, IKRigid{IKVec3(), AxisAngle(IKVec3(-1, 0, 0), 0.8f)}, {0.8f, 0, 0}, IKVec3(-1, 0, 0)},
      {"slider", eIKJointType_Slider, IKRigid{IKVec3(0, 3, 4), IKQuat()}, {5, 0, 0}, IKVec3(0, 0.6f, 0.8f)},
      {"ball about z alone: (angle, psi, 0)", eIKJointType_Ball, IKRigid{IKVec3(), AxisAngle(IKVec3(0, 0, 1), 0.7f)}, {0.7f, 0, 0},
       IKVec3(0, 0, 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mWhat);
    IKSolverBone bone;
    bone.mJointType = c.mType;
    bone.SetParametersFromFrame(c.mFrame);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(bone.mParameters[k], c.mExpected[k], 1e-5f);
    EXPECT_NEAR(bone.mAxis.x, c.mExpectedAxis.x, 1e-5f);
    EXPECT_NEAR(bone.mAxis.y, c.mExpectedAxis.y, 1e-5f);
    EXPECT_NEAR(bone.mAxis.z, c.mExpectedAxis.z, 1e-5f);
    bone.SetFrameFromParameters();
    if (c.mType == eIKJointType_Slider) {
      EXPECT_NEAR(Length(bone.mRelative.T - c.mFrame.T), 0.0f, 1e-5f);
    } else {
      ExpectSameRotation(bone.mRelative.Q, c.mFrame.Q);
    }
  }
  // A general ball rotation goes round through its Z-Y-Z angles.
  static constexpr float kBallAngles[][3] = {{0.3f, 0.5f, -0.4f}, {-2.5f, 2.9f, 1.0f}};
  for (const float* angles : kBallAngles) {
    IKSolverBone a;
    for (int k = 0; k < 3; ++k) a.mParameters[k] = angles[k];
    a.SetFrameFromParameters();
    IKSolverBone b;
    b.SetParametersFromFrame(a.mRelative);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(b.mParameters[k], angles[k], 1e-4f);
  }
}

// An arm: shoulder (ball) at (0, 1, 0) below the root, elbow (hinge bent 0.3
// about z) one unit along x, wrist (ball) one unit further.
struct Arm {
  IKSolverSkeleton skeleton;
  IKSolver solver;
  IKSolverBone* root = nullptr;
  IKSolverBone* shoulder = nullptr;
  IKSolverBone* elbow = nullptr;
  IKSolverBone* wrist = nullptr;

  Arm() {
    root = skeleton.CreateBone();
    skeleton.SetRoot(root);
    shoulder = skeleton.CreateChildBone(root);
    shoulder->mRelative.T = IKVec3(0, 1, 0);
    elbow = skeleton.CreateChildBone(shoulder);
    elbow->mJointType = eIKJointType_Hinge;
    elbow->mAxis = IKVec3(0, 0, 1);
    elbow->mRelative.T = IKVec3(1, 0, 0);
    elbow->mRelative.Q = AxisAngle(IKVec3(0, 0, 1), 0.3f);  // bent: a straight hinge has no axis
    wrist = skeleton.CreateChildBone(elbow);
    wrist->mRelative.T = IKVec3(1, 0, 0);
    skeleton.RenameBone(shoulder, Symbol("shoulder"));
    skeleton.RenameBone(elbow, Symbol("elbow"));
    skeleton.RenameBone(wrist, Symbol("wrist"));
    skeleton.UpdateAbsolute();
    solver.Init(&skeleton);
  }
  void AddChain(IKSolverBone* first, IKSolverBone* end, const IKVec3& goal) {
    IKSolverChain chain;
    chain.Setup(first, end);
    chain.mGoal = goal;
    ASSERT_NE(solver.AddChain(chain), nullptr);
  }
  IKVector Parameters(std::initializer_list<float> values) {
    IKVector x(values.size());
    size_t i = 0;
    for (float v : values) x[i++] = v;
    return x;
  }
};

TEST(IKSolverTest, TheGradientIsTheObjectivesDerivative) {
  // Both chains start at the root, so every bone that moves an end lies on
  // that end's chain.
  Arm arm;
  arm.AddChain(arm.root, arm.wrist, IKVec3(0.5f, 2.0f, 0.7f));
  arm.AddChain(arm.root, arm.elbow, IKVec3(0.2f, 1.5f, -0.3f));
  // root ball, shoulder ball, elbow hinge, wrist ball: 10 parameters.
  const IKVector x = arm.Parameters({0.1f, 0.2f, -0.1f, 0.4f, 0.7f, -0.3f, 0.9f, 0.2f, -0.5f, 0.3f});
  ASSERT_EQ(static_cast<size_t>(arm.skeleton.GetDof()), x.size());
  const IKVector g = arm.solver.Gradient(x);
  ASSERT_EQ(g.size(), x.size());
  for (size_t i = 0; i < x.size(); ++i) {
    SCOPED_TRACE(i);
    IKVector plus = x, minus = x;
    const float h = 1e-3f;
    plus[i] += h;
    minus[i] -= h;
    const float numeric = (arm.solver.Objective(plus) - arm.solver.Objective(minus)) / (2 * h);
    EXPECT_NEAR(g[i], numeric, 2e-3f + 2e-3f * std::fabs(numeric));
  }
  // The wrist is the first chain's end: its own angles do not move its origin.
  for (size_t i = 7; i < 10; ++i) EXPECT_EQ(g[i], 0.0f);

  // A second gradient of the same shape reuses the emptied Jacobian and
  // gives the same values.
  const IKVector again = arm.solver.Gradient(x);
  for (size_t i = 0; i < x.size(); ++i) EXPECT_EQ(again[i], g[i]) << i;
}

// A hand-made tree whose parent was made after its child: the chain's bones
// are then not in the order of their columns, and the gradient is still
// the objective's derivative.
TEST(IKSolverTest, AChainAgainstColumnOrderKeepsItsExactGradient) {
  IKSolverSkeleton skeleton;
  IKSolverBone* hand = skeleton.CreateBone();   // columns 0-2
  IKSolverBone* elbow = skeleton.CreateBone();  // column 3
  IKSolverBone* top = skeleton.CreateBone();    // columns 4-6
  elbow->mJointType = eIKJointType_Hinge;
  elbow->mAxis = IKVec3(0, 0, 1);
  elbow->mRelative.T = IKVec3(1, 0, 0);
  elbow->mpParent = top;
  hand->mRelative.T = IKVec3(1, 0, 0);
  hand->mpParent = elbow;
  top->mRelative.T = IKVec3(0, 1, 0);
  skeleton.SetRoot(top);
  IKSolver solver;
  solver.Init(&skeleton);
  IKSolverChain chain;
  chain.Setup(top, hand);
  chain.mGoal = IKVec3(0.4f, 1.8f, 0.6f);
  ASSERT_NE(solver.AddChain(chain), nullptr);
  const IKVector x = [] {
    IKVector v(7);
    const float values[] = {0.2f, -0.3f, 0.1f, 0.7f, 0.3f, 0.5f, -0.2f};
    for (size_t i = 0; i < 7; ++i) v[i] = values[i];
    return v;
  }();
  // Forward kinematics runs in creation order, so with the parent made last
  // a pose settles only after one pass per level: three here.
  const auto objective = [&](const IKVector& at) {
    for (int pass = 0; pass < 2; ++pass) solver.Objective(at);
    return solver.Objective(at);
  };
  for (int pass = 0; pass < 2; ++pass) solver.Gradient(x);
  const IKVector g = solver.Gradient(x);
  ASSERT_EQ(g.size(), x.size());
  for (size_t i = 0; i < x.size(); ++i) {
    SCOPED_TRACE(i);
    IKVector plus = x, minus = x;
    const float h = 1e-3f;
    plus[i] += h;
    minus[i] -= h;
    const float numeric = (objective(plus) - objective(minus)) / (2 * h);
    EXPECT_NEAR(g[i], numeric, 2e-3f + 2e-3f * std::fabs(numeric));
  }
}

TEST(IKSolverTest, TheProjectionClampsEveryBoneIntoItsLimits) {
  Arm arm;
  arm.elbow->mLowerLimits[0] = 0.5f;
  arm.elbow->mUpperLimits[0] = -0.5f;  // reversed: the lower limit wins
  arm.wrist->mLowerLimits[1] = -0.1f;
  arm.wrist->mUpperLimits[1] = 0.1f;
  arm.root->mbUnlimited = true;
  const IKVector x = arm.Parameters({9, 9, 9, 9, -9, 0, 0.2f, 9, 9, -9});
  IKVector p;
  arm.solver.Project(x, &p);
  const float expected[] = {9, 9, 9, kPi, -kPi, 0, 0.5f, kPi, 0.1f, -kPi};
  for (int32_t i = 0; i < 10; ++i) EXPECT_FLOAT_EQ(p[i], expected[i]) << i;
}

TEST(IKSolverTest, TheRunEndsWithItsStopReasons) {
  const IKSolverSettings engine;  // the engine's values
  struct Case {
    const char* mWhat;
    IKVec3 mGoal;
    IKSolverSettings mSettings;
    IKSolverStatus mExpected;
    bool mKeepsStart;
  };
  IKSolverSettings none = engine;
  none.mMaxIterations = 0;
  IKSolverSettings ascent = engine;
  ascent.mSufficientDecrease = -1.0f;
  IKSolverSettings impossible = engine;
  impossible.mSufficientDecrease = 1e6f;
  IKSolverSettings stuck = impossible;
  stuck.mStepShrink = 1.0f;  // would never shorten the step
  const IKVec3 reached = Arm().wrist->mAbsolute.T;
  const IKVec3 near = reached + IKVec3(0, 0.5f, 0);
  const Case cases[] = {
      {"goal reached: zero gradient", reached, engine, eIKSolverStatus_AbsoluteConvergence, true},
      {"no iterations", near, none, eIKSolverStatus_Iterating, true},
      {"the direction does not descend", near, ascent, eIKSolverStatus_NonDescentDirection, true},
      {"no shortened step decreases enough", near, impossible, eIKSolverStatus_Stagnation, false},
      {"out of reach: the objective stops changing", IKVec3(30, 1, 0), engine, eIKSolverStatus_RelativeConvergence, false},
      {"far goal, ten iterations", IKVec3(0.3f, 2.5f, 0.5f), engine, eIKSolverStatus_OK, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mWhat);
    Arm arm;
    // Only the elbow moves: the shoulder is held in place by its limits.
    for (int k = 0; k < 3; ++k) arm.shoulder->mLowerLimits[k] = arm.shoulder->mUpperLimits[k] = 0.0f;
    for (int k = 0; k < 3; ++k) arm.root->mLowerLimits[k] = arm.root->mUpperLimits[k] = 0.0f;
    arm.AddChain(arm.shoulder, arm.wrist, c.mGoal);
    if (c.mExpected == eIKSolverStatus_OK || c.mExpected == eIKSolverStatus_RelativeConvergence) {
      for (int k = 0; k < 3; ++k) arm.shoulder->mLowerLimits[k] = -kPi, arm.shoulder->mUpperLimits[k] = kPi;
    }
    const IKSolverResult result = RunIKSolver(arm.solver, c.mSettings);
    EXPECT_EQ(result.mStatus, c.mExpected);
    EXPECT_LE(result.mIterations, c.mSettings.mMaxIterations);
    EXPECT_LE(result.mShrinks, 17u);
    if (c.mExpected == eIKSolverStatus_Stagnation) {
      EXPECT_EQ(result.mShrinks, 17u) << "0.5^17 is the first below 0.00001";
    }
    if (c.mExpected == eIKSolverStatus_OK) {
      EXPECT_EQ(result.mIterations, 10u);
    }
    if (c.mKeepsStart) {
      EXPECT_NEAR(Length(arm.wrist->mAbsolute.T - reached), 0.0f, 1e-6f);
    }
  }
  {
    SCOPED_TRACE("a shrink factor of 1 never shortens the step: the search ends at once");
    Arm arm;
    arm.AddChain(arm.shoulder, arm.wrist, near);
    const IKSolverResult result = RunIKSolver(arm.solver, stuck);
    EXPECT_EQ(result.mShrinks, 0u);
    EXPECT_LE(result.mIterations, 10u);
  }
}

TEST(IKSolverTest, LimitsThatCutTheWholeStepStopAtTheProjectedStart) {
  Arm arm;
  for (IKSolverBone* b : {arm.root, arm.shoulder, arm.wrist}) {
    for (int k = 0; k < 3; ++k) b->mLowerLimits[k] = b->mUpperLimits[k] = 0.0f;
  }
  // The elbow starts bent past its upper limit 0.2 and the goal asks for more bend.
  arm.elbow->mRelative.Q = AxisAngle(IKVec3(0, 0, 1), 0.6f);
  arm.elbow->mLowerLimits[0] = -0.2f;
  arm.elbow->mUpperLimits[0] = 0.2f;
  arm.skeleton.UpdateAbsolute();
  arm.AddChain(arm.shoulder, arm.wrist, IKVec3(1, 2, 0));
  const IKSolverResult result = RunIKSolver(arm.solver, IKSolverSettings());
  EXPECT_EQ(result.mStatus, eIKSolverStatus_DescentInNormalCone);
  EXPECT_FLOAT_EQ(arm.elbow->mParameters[0], 0.2f) << "the start, projected into the limits";
  ExpectSameRotation(arm.elbow->mRelative.Q, AxisAngle(IKVec3(0, 0, 1), 0.2f));
}

TEST(IKSolverTest, EmptyProblemsDoNothing) {
  IKSolverSkeleton skeleton;
  IKSolver solver;
  solver.Init(&skeleton);
  EXPECT_EQ(RunIKSolver(solver, IKSolverSettings()).mStatus, eIKSolverStatus_OK);
  EXPECT_EQ(solver.mX.size(), 0u);
  Arm arm;  // bones but no chains
  EXPECT_EQ(arm.solver.Objective(arm.solver.mX), 0.0f);
  EXPECT_EQ(RunIKSolver(arm.solver, IKSolverSettings()).mStatus, eIKSolverStatus_AbsoluteConvergence);
}

// One element comes from the engine's size-class pool that fits it, longer
// storage from the main heap: the vectors' floats and the Jacobian's value
// and index arrays alike. (A float and an index may share a size class.)
TEST(IKSolverTest, StorageComesFromTheEnginesAllocator) {
  MemoryPool* floats = PoolFindForSize(sizeof(float));
  MemoryPool* indices = PoolFindForSize(sizeof(size_t));
  ASSERT_NE(floats, nullptr);
  ASSERT_NE(indices, nullptr);
  const auto blocks = [](MemoryPool* pool) { return pool->GetUsedBytes() / pool->GetBlockSize(); };
  const int64_t floatsBefore = blocks(floats);
  const int64_t indicesBefore = blocks(indices);
  {
    IKVector one(1);
    EXPECT_EQ(blocks(floats), floatsBefore + 1);
    IKVector five(5);
    EXPECT_EQ(blocks(floats), floatsBefore + 1) << "five floats are no single element";
  }
  EXPECT_EQ(blocks(floats), floatsBefore);
  {
    IKSparseMatrix m(1, 1, 1);  // two row starts, one column index, one value
    const int64_t shared = floats == indices ? 1 : 0;
    EXPECT_EQ(blocks(floats), floatsBefore + 1 + shared);
    EXPECT_EQ(blocks(indices), indicesBefore + 1 + shared);
  }
  EXPECT_EQ(blocks(floats), floatsBefore);
  EXPECT_EQ(blocks(indices), indicesBefore);
}

// A double beyond the float range is refused with false and leaves the
// output alone; storage that cannot be had is refused the same way, with
// the vector or matrix as it was. Nothing throws.
TEST(IKSolverTest, FailuresAreReportedNotThrown) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    const char* mWhat;
    double mValue;
    bool mConverted;
    float mExpected;
  } conversions[] = {
      {"an angle", 2.5, true, 2.5f},
      {"the line search's minimum step", kIKMinimumStep, true, 0.00001f},
      {"the largest float", static_cast<double>(FLT_MAX), true, FLT_MAX},
      {"the lowest float", -static_cast<double>(FLT_MAX), true, -FLT_MAX},
      {"too small to keep: 0", 1e-50, true, 0.0f},
      {"above the range", 1e39, false, 7.0f},
      {"below the range", -1e39, false, 7.0f},
      {"the largest double", DBL_MAX, false, 7.0f},
      {"infinity", inf, false, 7.0f},
      {"minus infinity", -inf, false, 7.0f},
  };
  for (const auto& c : conversions) {
    SCOPED_TRACE(c.mWhat);
    float out = 7.0f;
    EXPECT_EQ(IKToFloat(c.mValue, &out), c.mConverted);
    EXPECT_EQ(out, c.mExpected);
  }
  {
    SCOPED_TRACE("NaN is carried for the solve's own finiteness check");
    float out = 7.0f;
    EXPECT_TRUE(IKToFloat(std::numeric_limits<double>::quiet_NaN(), &out));
    EXPECT_TRUE(std::isnan(out));
  }

  IKVector v(3);
  v[2] = 4.0f;
  EXPECT_FALSE(IKResize(v, SIZE_MAX));
  ASSERT_EQ(v.size(), 3u);
  EXPECT_EQ(v[2], 4.0f);
  EXPECT_TRUE(IKResize(v, 4));
  EXPECT_EQ(v[2], 4.0f);
  EXPECT_EQ(v[3], 0.0f);
  IKSparseMatrix m(3, 2, 6);
  EXPECT_FALSE(IKReshape(m, SIZE_MAX / 2, 1));
  EXPECT_EQ(m.size1(), 3u);
  EXPECT_EQ(m.size2(), 2u);
  EXPECT_TRUE(IKReshape(m, 6, 4));
  EXPECT_EQ(m.size1(), 6u);
  EXPECT_EQ(m.size2(), 4u);
}

}  // namespace
