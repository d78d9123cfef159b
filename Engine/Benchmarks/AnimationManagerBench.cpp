// One frame of animated property keys: N agents, each playing two looping
// animations (priorities 2 and 1, the upper one at contribution 0.5) on the
// same three float keys; the frame is one controller update and one manager
// update, which mixes each key and writes it into the agent's runtime set.
// Beside it the same keyframed evaluations and weighted blends into plain
// floats: the cost of the mixers, computed values and property writes over
// the bare evaluation.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "BenchServices.h"
#include "animation/playback/Animation.h"
#include "animation/playback/AnimationManager.h"
#include "animation/playback/PlaybackController.h"
#include "animation/values/AnimatedValueDescriptions.h"
#include "core/Blowfish.h"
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

const char* const kKeys[3] = {"Glow", "Height", "Spin"};
constexpr float kStep = 1.0f / 60.0f;

struct World {
  Scene mScene;
  std::vector<Ptr<Agent>> mAgents;
  Animation mHigh, mLow;
  std::vector<Ptr<PlaybackController>> mControllers;

  explicit World(int32_t count) {
    mScene.mName = "bench";
    mScene.mbActive = true;
    for (int k = 0; k < 3; ++k) {
      mHigh.AddValue(benchsupport::PropertyCurve(kKeys[k], 2.0f + static_cast<float>(k)));
      mLow.AddValue(benchsupport::PropertyCurve(kKeys[k], 1.0f + static_cast<float>(k)));
    }
    const std::vector<Symbol> keys = {Symbol(kKeys[0]), Symbol(kKeys[1]), Symbol(kKeys[2])};
    for (int32_t i = 0; i < count; ++i) {
      Ptr<Agent> agent =
          benchsupport::MakeAgentWithRuntimeKeys(&mScene, "agent" + std::to_string(i), keys, nullptr);
      auto* manager = agent->GetNode()->GetOrCreateObjData<AnimationManager>(Symbol());
      manager->mpAgent = agent;
      for (int a = 0; a < 2; ++a) {
        Ptr<PlaybackController> c(new PlaybackController());
        c->SetLength(1.5f);
        c->SetPriority(a == 0 ? 2 : 1);
        c->SetContribution(a == 0 ? 0.5f : 1.0f);
        c->SetFlag(PlaybackController::eLooping);
        manager->ApplyAnimation(c, a == 0 ? &mHigh : &mLow, AnimationManager::eProperties);
        c->Play();
        c->SetTime(0.01f * static_cast<float>(i));
        mControllers.push_back(c);
      }
      mAgents.push_back(agent);
    }
  }
  ~World() {
    mControllers.clear();
    for (Ptr<Agent>& agent : mAgents) Agent::Destroy(agent);
    PlaybackController::KillAll();
  }
};

void BM_AnimatedPropertiesFrame(benchmark::State& state) {
  benchsupport::EngineServices services;
  const int32_t count = static_cast<int32_t>(state.range(0));
  World world(count);
  for (auto _ : state) {
    PlaybackController::UpdateAll(kStep, kStep);
    AnimationManager::UpdateAll(-2);
  }
  float check = 0.0f;
  world.mAgents[0]->GetRuntimeProperties()->GetKeyValue<float>(Symbol("Glow"), &check, 1);
  benchmark::DoNotOptimize(check);
  state.SetItemsProcessed(state.iterations() * count * 3);
}
BENCHMARK(BM_AnimatedPropertiesFrame)->Arg(100);

// The same six evaluations per agent and the two-group blend (upper at 0.5
// over lower at 1.0) into plain floats, the times advanced by hand.
void BM_PropertyBlendRaw(benchmark::State& state) {
  benchsupport::EngineServices services;
  const int32_t count = static_cast<int32_t>(state.range(0));
  std::vector<KeyframedValue<float>*> high, low;
  for (int k = 0; k < 3; ++k) {
    high.push_back(benchsupport::PropertyCurve(kKeys[k], 2.0f + static_cast<float>(k)));
    low.push_back(benchsupport::PropertyCurve(kKeys[k], 1.0f + static_cast<float>(k)));
  }
  std::vector<float> times(static_cast<size_t>(count) * 2), out(static_cast<size_t>(count) * 3);
  for (int32_t i = 0; i < count; ++i) times[2 * i] = times[2 * i + 1] = 0.01f * static_cast<float>(i);
  const float full = 1.0f;
  for (auto _ : state) {
    for (int32_t i = 0; i < count; ++i) {
      for (int a = 0; a < 2; ++a) {
        float& t = times[2 * i + a];
        t += kStep;
        if (t >= 1.5f) t -= 1.5f;
      }
      for (int k = 0; k < 3; ++k) {
        ComputedValue<float> upper, lower;
        high[k]->ComputeValue(&upper, nullptr, times[2 * i], &full);
        low[k]->ComputeValue(&lower, nullptr, times[2 * i + 1], &full);
        const float c = 0.5f * upper.mContribution;
        out[3 * i + k] = upper.mValue * c + lower.mValue * (1.0f - c);
      }
    }
    benchmark::DoNotOptimize(out.data());
  }
  for (int k = 0; k < 3; ++k) {
    delete high[k];
    delete low[k];
  }
  state.SetItemsProcessed(state.iterations() * count * 3);
}
BENCHMARK(BM_PropertyBlendRaw)->Arg(100);

}  // namespace
