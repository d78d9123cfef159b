// One frame of acting idles: N agents, each cross-fading in style slot 1 from
// the idle of a palette class's "Calm" group (fully in) to that of its "Tense"
// group (fading in over a transition long enough never to end while the
// benchmark runs); the frame is the controller update and the Periodic pass,
// which updates every status and sweeps the released ones. Beside it the same
// 200 controllers, made as the statuses make them, faded and checked
// directly: the cost of the statuses, their registry and the sweep over the
// bare controllers.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "BenchServices.h"
#include "animation/playback/Animation.h"
#include "animation/playback/AnimationManager.h"
#include "animation/playback/PlaybackController.h"
#include "animation/values/AnimatedValueDescriptions.h"
#include "chore/ActingPaletteClass.h"
#include "chore/ActingPaletteClassStatus.h"
#include "chore/ActingPaletteGroup.h"
#include "chore/StyleGuide.h"
#include "containers/Periodic.h"
#include "handles/ObjectCacheManager.h"
#include "scene/Agent.h"
#include "scene/Node.h"
#include "scene/Scene.h"

namespace {

using Status = ActingPaletteClass::PaletteClassStatus;

constexpr float kStep = 1.0f / 60.0f;
constexpr float kLongFade = 1.0e5f;
const char* const kKey = "Breath";

// The two idles, in the object cache for one run.
struct Idles {
  Handle<Animation> mCalm, mTense;
  Idles() {
    mCalm = Make("bench calm.anm", 6.0f, 1.0f);
    mTense = Make("bench tense.anm", 4.0f, 2.0f);
  }
  static Handle<Animation> Make(const char* name, float length, float scale) {
    auto* animation = new Animation;
    animation->mLength = length;
    animation->AddValue(benchsupport::PropertyCurve(kKey, scale));
    return Handle<Animation>(ObjectCacheManager::Get()->AddObject(ResourceAddress(Symbol(name)), animation,
                                                                  GetTypeDescription<Animation>()));
  }
};

struct Cast {
  Scene mScene;
  std::vector<Ptr<Agent>> mAgents;

  explicit Cast(int32_t count) {
    mScene.mName = "bench";
    mScene.mbActive = true;
    const std::vector<Symbol> keys = {Symbol(kKey)};
    for (int32_t i = 0; i < count; ++i) {
      mAgents.push_back(
          benchsupport::MakeAgentWithRuntimeKeys(&mScene, "actor" + std::to_string(i), keys, nullptr));
    }
  }
  ~Cast() {
    for (Ptr<Agent>& agent : mAgents) Agent::Destroy(agent);
  }
};

void Frame() {
  PlaybackController::UpdateAll(kStep, kStep);
  Periodic::UpdateAll();
}

struct ActingWorld {
  Cast mCast;
  ActingPaletteClass mClass;
  ActingPaletteGroup* mCalm = nullptr;
  ActingPaletteGroup* mTense = nullptr;

  ActingWorld(int32_t count, const Idles& idles) : mCast(count) {
    mCalm = mClass.GetDefaultGroup();
    mCalm->mIdle.SetAnimation(idles.mCalm);
    mCalm->mIdleTransitionTimeOverride = 0.05f;
    mTense = mClass.AddGroup(String("Tense"));
    mTense->mIdle.SetAnimation(idles.mTense);
    mTense->mIdleTransitionTimeOverride = kLongFade;
    for (const Ptr<Agent>& agent : mCast.mAgents) {
      ActingPaletteClass::Activate(1, agent->GetName(), Handle<StyleGuide>(), &mClass, mCalm->miUniqueID, -1);
    }
    for (int i = 0; i < 10; ++i) Frame();  // the calm idles are fully in
    for (const Ptr<Agent>& agent : mCast.mAgents) {
      ActingPaletteClass::Activate(1, agent->GetName(), Handle<StyleGuide>(), &mClass, mTense->miUniqueID, -1);
    }
  }
  ~ActingWorld() {
    ActingPaletteClass::ClearAllStatuses();
    PlaybackController::KillAll();
  }
};

void BM_ActingFrame(benchmark::State& state) {
  benchsupport::EngineServices services;
  const int32_t count = static_cast<int32_t>(state.range(0));
  const Idles idles;
  ActingWorld world(count, idles);
  for (const Ptr<Agent>& agent : world.mCast.mAgents) {
    const Status* latest = ActingPaletteClass::GetLatestStatus(1, agent->GetName());
    if (ActingPaletteClass::CountStatuses(1, agent->GetName()) != 2 || !latest ||
        latest->mState != Status::eState_FadingIn || !latest->mpPreviousStatus ||
        latest->mpPreviousStatus->mState != Status::eState_In) {
      state.SkipWithError("an agent is not cross-fading two statuses");
      return;
    }
  }
  for (auto _ : state) Frame();
  const Status* latest = ActingPaletteClass::GetLatestStatus(1, world.mCast.mAgents[0]->GetName());
  if (!latest || latest->mState != Status::eState_FadingIn) state.SkipWithError("the cross-fade ended");
  state.SetItemsProcessed(state.iterations() * count * 2);
}
BENCHMARK(BM_ActingFrame)->Arg(100);

// The same controllers, made and applied as the statuses make them, the new
// one fading in over the old one and its end checked by hand.
void BM_ControllerFadesRaw(benchmark::State& state) {
  benchsupport::EngineServices services;
  const int32_t count = static_cast<int32_t>(state.range(0));
  const Idles idles;
  Cast cast(count);
  std::vector<Ptr<PlaybackController>> controllers;
  for (const Ptr<Agent>& agent : cast.mAgents) {
    auto* manager = agent->GetNode()->GetOrCreateObjData<AnimationManager>(Symbol());
    manager->mpAgent = agent;
    for (int a = 0; a < 2; ++a) {
      Animation* animation = (a == 0 ? idles.mCalm : idles.mTense).Get();
      Ptr<PlaybackController> c(new PlaybackController());
      c->SetLength(animation->mLength);
      c->SetPriority(Status::kBasePriority + a);
      manager->ApplyAnimation(c, animation, -1);
      c->Play();
      c->FadeIn(a == 0 ? 0.05f : kLongFade, PlaybackController::eFadeLinear);
      c->SetFlag(PlaybackController::eLooping);
      controllers.push_back(c);
    }
  }
  for (int i = 0; i < 10; ++i) PlaybackController::UpdateAll(kStep, kStep);
  int32_t ended = 0;
  for (auto _ : state) {
    PlaybackController::UpdateAll(kStep, kStep);
    for (size_t i = 1; i < controllers.size(); i += 2) {
      if (std::fabs(controllers[i]->mContribution - 1.0f) <= 1e-6f) ++ended;
    }
  }
  benchmark::DoNotOptimize(ended);
  controllers.clear();
  PlaybackController::KillAll();
  state.SetItemsProcessed(state.iterations() * count * 2);
}
BENCHMARK(BM_ControllerFadesRaw)->Arg(100);

}  // namespace
