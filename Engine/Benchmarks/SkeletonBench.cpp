// One frame of skeletal animation: N skeleton instances of a 60-joint
// skeleton, each playing a walk on every joint (priority 1) with a wave on
// ten joints above it (priority 5). The frame is one controller update and a
// full update of every instance: the pose mixer gathers the joint values into
// compounds and blends the two priorities, the joints take the pose, their
// world transforms are made and the bone matrices rebuilt.
// Beside it the same work in plain loops: the key pairs found beforehand, a
// slerp and lerp per joint per animation, the blend, the parent products
// and the bone matrices.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "BenchServices.h"
#include "animation/playback/PlaybackController.h"
#include "animation/skeleton/SkeletonInstance.h"
#include "animation/values/AnimatedValueDescriptions.h"
#include "animation/values/KeyframedValue.h"
#include "core/Blowfish.h"
#include "handles/FrameCounters.h"
#include "handles/HandleTable.h"
#include "handles/ObjectCacheManager.h"
#include "platform/base/JobMemory.h"
#include "platform/base/OnesTable.h"
#include "resources/ResourceLogicalLocation.h"
#include "scene/Node.h"
#include "types/EngineTypeRegistration.h"

namespace {

constexpr int32_t kJoints = 60;
constexpr int32_t kWaveJoints = 10;
constexpr float kStep = 1.0f / 60.0f;

// The engine's services, with the table of ones the pose mixer reads (filled
// once: it never changes).
struct Services : benchsupport::EngineServices {
  Services() {
    static const bool sOnes = [] {
      InitOnesTable();
      return true;
    }();
    (void)sOnes;
  }
};

Quaternion AxisAngle(float x, float y, float z, float angle) {
  const float s = std::sin(angle * 0.5f);
  return Quaternion(x * s, y * s, z * s, std::cos(angle * 0.5f));
}

// Joint j hangs below joint (j - 1) / 2: a binary tree of short bones.
Skeleton MakeSkeleton() {
  Skeleton s;
  for (int32_t j = 0; j < kJoints; ++j) {
    Skeleton::Entry e;
    e.mJointName = Symbol(("joint" + std::to_string(j)).c_str());
    e.mParentIndex = j == 0 ? -1 : (j - 1) / 2;
    e.mLocalPos = Vector3(0.05f * static_cast<float>(j % 3), 0.2f, 0.0f);
    s.mEntries.Add(e);
  }
  s.ComputeDerivedData();
  return s;
}

// The keys of one joint of one animation: three knots over a second.
struct JointKeys {
  Transform mKeys[3];
};

JointKeys Keys(int32_t joint, float amplitude, const Skeleton& s) {
  JointKeys k;
  const Vector3 t = s.mEntries[joint].mLocalPos * (1.0f / s.mEntries[joint].mLocalPos.LengthOrOne());
  for (int i = 0; i < 3; ++i) {
    const float a = amplitude * (i == 1 ? -1.0f : 1.0f) * (1.0f + 0.01f * static_cast<float>(joint));
    k.mKeys[i] = Transform(AxisAngle(1, 0, 0, a), t);
  }
  return k;
}

AnimationValueInterfaceBase* Track(int32_t joint, const JointKeys& keys) {
  auto* v = new KeyframedValue<Transform>();
  v->mName = Symbol(("joint" + std::to_string(joint)).c_str());
  v->mFlags |= AnimationValueInterfaceBase::eAnimValue_NameHidden;
  v->SetKind(3);
  for (int i = 0; i < 3; ++i) v->AddKey(0.5f * static_cast<float>(i), keys.mKeys[i], eTangentKnot);
  return v;
}

struct World {
  Skeleton mSkeleton = MakeSkeleton();
  std::vector<JointKeys> mWalk, mWave;
  std::vector<Ptr<AnimationValueInterfaceBase>> mValues;
  std::vector<Ptr<Node>> mHolders;
  std::vector<std::unique_ptr<SkeletonInstance>> mInstances;
  std::vector<Ptr<PlaybackController>> mControllers;

  explicit World(int32_t count) {
    for (int32_t j = 0; j < kJoints; ++j) mWalk.push_back(Keys(j, 0.4f, mSkeleton));
    for (int32_t j = 0; j < kWaveJoints; ++j) mWave.push_back(Keys(j, 0.9f, mSkeleton));
    for (int32_t i = 0; i < count; ++i) {
      mHolders.push_back(Node::CreateNode());
      mInstances.emplace_back(mSkeleton.CreateInstance(nullptr, mHolders.back(), Handle<Skeleton>()));
      SkeletonInstance* instance = mInstances.back().get();
      for (int animation = 0; animation < 2; ++animation) {
        Ptr<PlaybackController> c(new PlaybackController());
        c->SetLength(1.0f);
        c->SetPriority(animation == 0 ? 1 : 5);
        c->SetFlag(PlaybackController::eLooping);
        c->SetTime(0.013f * static_cast<float>(i));
        c->Play();
        mControllers.push_back(c);
        const std::vector<JointKeys>& keys = animation == 0 ? mWalk : mWave;
        for (int32_t j = 0; j < static_cast<int32_t>(keys.size()); ++j) {
          mValues.emplace_back(Track(j, keys[j]));
          instance->AddAnimatedValue(c.get(), mValues.back().get());
        }
      }
    }
  }
  ~World() {
    for (auto& instance : mInstances) {
      for (auto& c : mControllers) instance->RemoveValuesOf(c.get());
    }
    mInstances.clear();
    for (auto& c : mControllers) c->Kill();
    mControllers.clear();
    PlaybackController::DeleteReleased();
  }
};

void BM_SkeletonPoseFrame(benchmark::State& state) {
  Services services;
  World world(static_cast<int32_t>(state.range(0)));
  for (auto _ : state) {
    FrameCounters::AdvanceEngineFrame();
    PlaybackController::UpdateAll(kStep, kStep);
    for (auto& instance : world.mInstances) instance->Update(false, false);
    benchmark::DoNotOptimize(world.mInstances.front()->GetBoneMatrices());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SkeletonPoseFrame)->Arg(100);

// The same frame in plain loops over arrays.
void BM_PoseSlerpRaw(benchmark::State& state) {
  Services services;
  const int32_t count = static_cast<int32_t>(state.range(0));
  const Skeleton skeleton = MakeSkeleton();
  std::vector<JointKeys> walk, wave;
  for (int32_t j = 0; j < kJoints; ++j) walk.push_back(Keys(j, 0.4f, skeleton));
  for (int32_t j = 0; j < kWaveJoints; ++j) wave.push_back(Keys(j, 0.9f, skeleton));
  std::vector<float> times(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) times[i] = 0.013f * static_cast<float>(i);
  std::vector<Transform> local(kJoints), world(kJoints);
  std::vector<Matrix4> matrices(static_cast<size_t>(count) * kJoints);
  std::vector<Transform> inverseRest(kJoints);
  for (int32_t j = 0; j < kJoints; ++j) inverseRest[j] = SkeletonMath::Inverse(skeleton.mEntries[j].mRestXform);
  for (auto _ : state) {
    for (int32_t i = 0; i < count; ++i) {
      float& t = times[i];
      t += kStep;
      if (t >= 1.0f) t -= 1.0f;
      const int k = t < 0.5f ? 0 : 1;
      const float u = (t - 0.5f * static_cast<float>(k)) * 2.0f;
      for (int32_t j = 0; j < kJoints; ++j) {
        const Transform& a = walk[j].mKeys[k];
        const Transform& b = walk[j].mKeys[k + 1];
        Transform x(Slerp(a.mRot, b.mRot, u), a.mTrans + (b.mTrans - a.mTrans) * u);
        if (j < kWaveJoints) {
          const Transform& c = wave[j].mKeys[k];
          const Transform& d = wave[j].mKeys[k + 1];
          x = Transform(Slerp(c.mRot, d.mRot, u), c.mTrans + (d.mTrans - c.mTrans) * u);
        }
        const float L = skeleton.mEntries[j].mBoneLength;
        local[j] = Transform(x.mRot, x.mTrans * L);
        world[j] = j == 0 ? local[j] : SkeletonMath::Multiply(world[(j - 1) / 2], local[j]);
        const Transform bone = SkeletonMath::Multiply(world[j], inverseRest[j]);
        matrices[static_cast<size_t>(i) * kJoints + j] = MatrixRotationTranslation(bone.mRot, bone.mTrans);
      }
    }
    benchmark::DoNotOptimize(matrices.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PoseSlerpRaw)->Arg(100);

}  // namespace
