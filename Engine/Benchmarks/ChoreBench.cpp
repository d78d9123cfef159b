// One frame of chores: N agents, each playing its own instance of one looping
// chore whose ten agent tracks each animate one float property key; the frame
// is the controller update, the chore instances' update and the animation
// managers' update, which mixes every key and writes it into the agent's
// runtime set. Beside it the same keyframed evaluations written straight into
// the same runtime sets: the cost of the chore's controllers, curves, mixers
// and the managers over the bare evaluation and write.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "BenchServices.h"
#include "animation/playback/AnimationManager.h"
#include "animation/playback/PlaybackController.h"
#include "animation/values/AnimatedValueDescriptions.h"
#include "animation/values/KeyframedValue.h"
#include "chore/Chore.h"
#include "chore/ChoreInst.h"
#include "core/Blowfish.h"
#include "handles/ComputedValue.h"
#include "handles/HandleTable.h"
#include "handles/ObjectCacheManager.h"
#include "handles/PropertySet.h"
#include "platform/base/JobMemory.h"
#include "resources/ResourceLogicalLocation.h"
#include "scene/Agent.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "types/EngineTypeRegistration.h"

namespace {

constexpr int32_t kTracks = 10;
constexpr float kLength = 1.5f;
constexpr float kStep = 1.0f / 60.0f;

Symbol KeyName(int32_t track) { return Symbol(("Key" + std::to_string(track)).c_str()); }

// A property curve of four smooth keys, a little different on every track.
KeyframedValue<float>* Curve(int32_t track) {
  auto* v = new KeyframedValue<float>();
  AnimationValueInterfaceBase* base = static_cast<AnimatedValueInterface<float>*>(v);
  base->mName = KeyName(track);
  base->mFlags = AnimationValueInterfaceBase::eAnimValue_Behaviour1;
  base->SetKind(AnimationManager::eKindProperty);
  const float values[4] = {0.0f, 1.0f, 0.25f, 0.0f};
  const float scale = 1.0f + 0.5f * static_cast<float>(track);
  for (int i = 0; i < 4; ++i) v->AddKey(0.5f * static_cast<float>(i), values[i] * scale, eTangentSmooth);
  return v;
}

// An agent with its runtime set holding the ten keys at zero.
struct Actors {
  Scene mScene;
  std::vector<Ptr<Agent>> mAgents;
  std::vector<PropertySet*> mRuntimeSets;

  explicit Actors(int32_t count) {
    mScene.mName = "bench";
    mScene.mbActive = true;
    std::vector<Symbol> keys;
    for (int32_t k = 0; k < kTracks; ++k) keys.push_back(KeyName(k));
    for (int32_t i = 0; i < count; ++i) {
      PropertySet* runtimeSet = nullptr;
      Ptr<Agent> agent =
          benchsupport::MakeAgentWithRuntimeKeys(&mScene, "actor" + std::to_string(i), keys, &runtimeSet);
      mAgents.push_back(agent);
      mRuntimeSets.push_back(runtimeSet);
    }
  }
  ~Actors() {
    for (Ptr<Agent>& agent : mAgents) Agent::Destroy(agent);
  }
};

struct ChoreWorld {
  Actors mActors;
  Chore mChore;
  std::vector<Ptr<PlaybackController>> mControllers;

  explicit ChoreWorld(int32_t count) : mActors(count) {
    mChore.mName = "bench.chore";
    const int32_t agentIndex = mChore.AddAgent(String("Actor"));
    ChoreAgent* actor = mChore.GetAgent(agentIndex);
    for (int32_t k = 0; k < kTracks; ++k) {
      const int32_t index = mChore.AddResource(Symbol(("Actor track " + std::to_string(k)).c_str()), nullptr,
                                               Chore::eAdd_AgentResource);
      ChoreResource* track = mChore.GetResource(index);
      track->mResLength = kLength;
      track->mPriority = 1 + k % 3;
      track->mControlAnimation.AddValue(static_cast<AnimatedValueInterface<float>*>(Curve(k)));
      actor->AddResource(index);
    }
    mChore.mLength = kLength;
    // The tracks hand their values to the agent instances through the hooks
    // the program fills at start-up; unfilled, every instance starts empty.
    InstallAnimationChoreHooks();
    for (int32_t i = 0; i < count; ++i) {
      Map<String, String> remap;
      remap[String("Actor")] = mActors.mAgents[i]->GetName();
      Ptr<PlaybackController> c(new PlaybackController());
      mChore.CreateInstance(0, &remap, c.get());
      c->SetFlag(PlaybackController::eLooping);
      c->Play();
      c->SetTime(0.01f * static_cast<float>(i));
      mControllers.push_back(c);
    }
  }
  ~ChoreWorld() {
    mControllers.clear();
    PlaybackController::KillAll();
  }
};

void BM_ChoreFrame(benchmark::State& state) {
  benchsupport::EngineServices services;
  const int32_t count = static_cast<int32_t>(state.range(0));
  ChoreWorld world(count);
  for (const Ptr<PlaybackController>& c : world.mControllers) {
    ChoreInst* inst = c->GetObjData<ChoreInst>(Symbol());
    if (!inst || inst->GetAgentInstanceCount() != 1) {
      state.SkipWithError("a chore instance has no agent");
      return;
    }
    if (inst->GetAgentInstance(0)->mAnimation.GetValueCount() != kTracks) {
      state.SkipWithError("a chore agent instance did not take every track's value");
      return;
    }
  }
  auto frame = [] {
    PlaybackController::UpdateAll(kStep, kStep);
    ChoreInst::UpdateAll();
    AnimationManager::UpdateAll(-2);
  };
  frame();  // the controllers' first update only starts them
  for (auto _ : state) frame();
  float check = -1.0f;
  world.mActors.mRuntimeSets[count - 1]->GetKeyValue<float>(KeyName(kTracks - 1), &check, 1);
  if (check == 0.0f) state.SkipWithError("the chore wrote no value");
  benchmark::DoNotOptimize(check);
  state.SetItemsProcessed(state.iterations() * count * kTracks);
}
BENCHMARK(BM_ChoreFrame)->Arg(100);

// The same ten evaluations per agent, the times advanced by hand, each value
// written into its key of the agent's runtime set.
void BM_ChoreValuesRaw(benchmark::State& state) {
  benchsupport::EngineServices services;
  const int32_t count = static_cast<int32_t>(state.range(0));
  Actors actors(count);
  std::vector<KeyframedValue<float>*> curves;
  std::vector<Symbol> keys;
  for (int32_t k = 0; k < kTracks; ++k) {
    curves.push_back(Curve(k));
    keys.push_back(KeyName(k));
  }
  std::vector<float> times(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) times[i] = 0.01f * static_cast<float>(i);
  const float full = 1.0f;
  for (auto _ : state) {
    for (int32_t i = 0; i < count; ++i) {
      float& t = times[i];
      t += kStep;
      if (t >= kLength) t -= kLength;
      PropertySet* set = actors.mRuntimeSets[i];
      for (int32_t k = 0; k < kTracks; ++k) {
        ComputedValue<float> value;
        curves[k]->ComputeValue(&value, nullptr, t, &full);
        set->SetKeyValue<float>(keys[k], &value.mValue, true);
      }
    }
  }
  float check = -1.0f;
  actors.mRuntimeSets[0]->GetKeyValue<float>(keys[kTracks - 1], &check, 1);
  benchmark::DoNotOptimize(check);
  for (KeyframedValue<float>* curve : curves) delete curve;
  state.SetItemsProcessed(state.iterations() * count * kTracks);
}
BENCHMARK(BM_ChoreValuesRaw)->Arg(100);

}  // namespace
