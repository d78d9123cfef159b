// Inverse kinematics on one skeleton instance with N three-bone chains (two
// arms, then legs) whose goals are out of the straight pose's way, so every
// solve runs the optimiser in full.
// BM_IKSkeletonSolve: IKSkeleton::Solve as the instance's update calls it
// (pose copy from the nodes, solve, goal rotation and snap).
// BM_RunIKSolverRaw: the optimiser alone on the same prepared solver, its
// bones reset to the same starting pose before each run. The two should stay
// close: a solve must not rebuild the solver skeleton or reallocate.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "animation/skeleton/Skeleton.h"
#include "animation/skeleton/SkeletonInstance.h"
#include "scene/Node.h"
#include "simulation/ik/IKSkeleton.h"

namespace {

struct Limb {
  const char* mNames[3];
  Vector3 mOffset;
  Vector3 mGoal;
};

const Limb kLimbs[] = {
    {{"l_shoulder", "l_elbow", "l_hand"}, Vector3(0.3f, 0, 0), Vector3(0.4f, 1.9f, 0.5f)},
    {{"r_shoulder", "r_elbow", "r_hand"}, Vector3(-0.3f, 0, 0), Vector3(-0.5f, 1.0f, 0.4f)},
    {{"l_hip", "l_knee", "l_foot"}, Vector3(0.1f, -0.5f, 0), Vector3(0.3f, 0.2f, 0.3f)},
    {{"r_hip", "r_knee", "r_foot"}, Vector3(-0.1f, -0.5f, 0), Vector3(-0.2f, 0.1f, -0.3f)},
};

struct Fixture {
  explicit Fixture(int64_t chains) {
    Skeleton::Entry spine;
    spine.mJointName = Symbol("spine");
    spine.mLocalPos = Vector3(0, 1.5f, 0);
    mSkeleton.mEntries.Add(spine);
    for (int64_t c = 0; c < chains && c < 4; ++c) {
      const Limb& limb = kLimbs[c];
      for (int j = 0; j < 3; ++j) {
        Skeleton::Entry e;
        e.mJointName = Symbol(limb.mNames[j]);
        e.mParentIndex = j == 0 ? 0 : mSkeleton.mEntries.GetSize() - 1;
        e.mLocalPos = j == 0 ? limb.mOffset : Vector3(limb.mOffset.x, -0.3f, 0.05f);
        mSkeleton.mEntries.Add(e);
      }
    }
    InstallIKSkeletonHooks();  // the instance makes its IK skeleton through the simulation's hooks
    mParent = Node::CreateNode();
    mSkeleton.ComputeDerivedData();
    mInstance.reset(mSkeleton.CreateInstance(nullptr, mParent, Handle<Skeleton>()));
    mIK = static_cast<IKSkeleton_OpenTissue*>(mInstance->GetIKSkeleton());
    for (int64_t c = 0; c < chains && c < 4; ++c) {
      IKChain* chain = mIK->AddChain(Symbol(kLimbs[c].mNames[2]), 3, true);
      chain->SetGoal(Transform(Quaternion(), kLimbs[c].mGoal));
      mChains.emplace_back(chain);
    }
    mIK->Solve(mInstance.get());  // the one rebuild
  }
  ~Fixture() {
    mChains.clear();
    mInstance.reset();
  }

  Skeleton mSkeleton;
  Ptr<Node> mParent;
  std::unique_ptr<SkeletonInstance> mInstance;
  IKSkeleton_OpenTissue* mIK = nullptr;
  std::vector<std::unique_ptr<IKChain>> mChains;
};

void BM_IKSkeletonSolve(benchmark::State& state) {
  Fixture f(state.range(0));
  for (auto _ : state) {
    f.mIK->Solve(f.mInstance.get());
    benchmark::DoNotOptimize(f.mIK->mSolver.mX.data().begin());
  }
  state.counters["iterations/solve"] = static_cast<double>(f.mIK->GetLastResult().mIterations);
}
BENCHMARK(BM_IKSkeletonSolve)->Arg(2);

void BM_RunIKSolverRaw(benchmark::State& state) {
  Fixture f(state.range(0));
  f.mIK->Solve(f.mInstance.get());
  IKSolverSkeleton& skeleton = f.mIK->mSolverSkeleton;
  // The starting pose: the nodes' local transforms, as the solve takes them.
  std::vector<IKRigid> start;
  for (int32_t b = 0; b < skeleton.GetBoneCount(); ++b) {
    SklNodeData* joint = f.mInstance->FindNode(skeleton.GetBone(b)->mName);
    start.push_back(joint ? ToIK(joint->GetNode()->mLocalXform) : skeleton.GetBone(b)->mRelative);
  }
  for (auto _ : state) {
    for (int32_t b = 0; b < skeleton.GetBoneCount(); ++b) skeleton.GetBone(b)->mRelative = start[static_cast<size_t>(b)];
    skeleton.UpdateAbsolute();
    const IKSolverResult result = RunIKSolver(f.mIK->mSolver, IKSkeleton_OpenTissue::kSettings);
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_RunIKSolverRaw)->Arg(2);

}  // namespace
