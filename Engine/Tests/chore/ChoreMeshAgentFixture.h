// A chore made from a description on a scene of mesh agents, with the
// keyed-value maker and the controller life cycle the chore-on-agent tests
// share.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "ChoreDescription.h"
#include "animation/playback/AnimationManager.h"
#include "animation/playback/MixerFactories.h"
#include "animation/playback/PlaybackController.h"
#include "animation/values/KeyframedValue.h"
#include "chore/Chore.h"
#include "chore/ChoreInst.h"
#include "platform/base/OnesTable.h"
#include "render/scene/MeshAgentTestSupport.h"

namespace choretest {

// A named value of the given kind with one key at time 0.
template <class T>
AnimationValueInterfaceBase* Keyed(const char* name, int32_t kind, const T& key) {
  auto* v = new KeyframedValue<T>();
  AnimationValueInterfaceBase* value = static_cast<AnimatedValueInterface<T>*>(v);
  value->mName = Symbol(name);
  value->SetKind(static_cast<uint32_t>(kind));
  v->AddKey(0.0f, key, eTangentKnot);
  return value;
}

class ChoreMeshAgentFixture : public meshtest::MeshAgentFixture {
 protected:
  void SetUp() override {
    MeshAgentFixture::SetUp();
    InitOnesTable();
    RegisterValueMixerFactories();
  }
  void TearDown() override {
    mController = nullptr;
    PlaybackController::KillAll();
    MeshAgentFixture::TearDown();
    PlaybackController::DeleteReleased();
  }

  // Parses `text` into a chore that the cache holds as `name`; it becomes mpChore.
  void AddChore(const char* name, const char* text, const std::function<void(Chore*)>& fill = {}) {
    auto* chore = static_cast<Chore*>(GetTypeDescription<Chore>()->New());
    std::string fileName, error;
    ASSERT_TRUE(ChoreDescription::Parse(text, *chore, fileName, error)) << error;
    if (fill) fill(chore);
    Cache().AddObject(ResourceAddress(Symbol(name)), chore, GetTypeDescription<Chore>());
    mpChore = chore;
  }

  Chore* mpChore = nullptr;
  Ptr<PlaybackController> mController;
};

}  // namespace choretest
