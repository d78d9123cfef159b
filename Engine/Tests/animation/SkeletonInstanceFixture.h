// Test support for skeleton instances: a fixture that makes playing
// controllers and instances below a fresh node, a three-joint leg, rotations
// from an axis and an angle, and a joint's own transform value.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "animation/MixerTestSupport.h"
#include "animation/SkeletonTestSupport.h"
#include "animation/playback/MixerFactories.h"
#include "animation/playback/PlaybackController.h"
#include "animation/skeleton/SkeletonInstance.h"
#include "platform/base/OnesTable.h"
#include "scene/SceneTestSupport.h"

namespace skeltest {

inline Quaternion AxisAngle(const Vector3& axis, float angle) {
  const float s = std::sin(angle * 0.5f);
  return Quaternion(axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f));
}

// A joint's own transform value of the given kind.
inline AnimationValueInterfaceBase* BoneValue(const char* name, const Transform& t, uint32_t kind, uint32_t flags) {
  auto* v = new mixtest::FixedTransform(t, 1.0f, 1.0f);
  v->mName = Symbol(name);
  v->mFlags |= flags;
  v->SetKind(kind);
  return v;
}

// A three-joint chain: hip at (0, 1, 0), knee 0.5 below it, foot 0.5 further.
inline Skeleton Leg() {
  return MakeSkeleton({{"hip", -1, Vector3(0, 1, 0)}, {"knee", 0, Vector3(0, -0.5f, 0)}, {"foot", 1, Vector3(0, -0.5f, 0)}});
}

class InstanceFixture : public scenetest::SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    InitOnesTable();
    RegisterValueMixerFactories();
  }
  void TearDown() override {
    mControllers.clear();
    PlaybackController::KillAll();
    SceneFixture::TearDown();
    PlaybackController::DeleteReleased();
  }
  // A playing controller.
  PlaybackController* Controller(int32_t priority = 0) {
    Ptr<PlaybackController> c(new PlaybackController());
    c->SetLength(1.0f);
    c->SetPriority(priority);
    c->SetActive(true);
    mControllers.push_back(c);
    return c.get();
  }
  // An instance without an agent below a fresh node.
  SkeletonInstance* Instance(Skeleton& skeleton) {
    mParent = Node::CreateNode();
    skeleton.ComputeDerivedData();
    mOwned.reset(skeleton.CreateInstance(nullptr, mParent, Handle<Skeleton>()));
    return mOwned.get();
  }

  std::vector<Ptr<PlaybackController>> mControllers;
  Ptr<Node> mParent;
  std::unique_ptr<SkeletonInstance> mOwned;
};

}  // namespace skeltest
