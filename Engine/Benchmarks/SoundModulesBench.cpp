// The sound agent modules' frame beside the obvious alternative, in the same
// run: N agents, each with a looping 3D sound (module_sound_3d.prop) and a
// looping event emitter (module_soundevent_emitter.prop), all moving every
// frame and each changing one float key ("Speed") that the emitter sends as
// an event parameter. BM_SoundModulesFrame runs the key callbacks and
// SoundSystem::Update (the generic drivers re-sending the emitters'
// parameters, every channel following its agent, change bits, posting, the
// hand-off); BM_SoundModulesRaw computes the same distances and gains and
// posts the same position and parameter messages from plain arrays. The
// audio side takes each frame's buffer in both.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "BenchServices.h"
#include "animation/playback/PlaybackController.h"
#include "core/Vector.h"
#include "handles/HandleObjectInfo.h"
#include "handles/ObjectCacheManager.h"
#include "handles/PropertySet.h"
#include "scene/Agent.h"
#include "scene/AgentModules.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "sound/Sound3dInstance.h"
#include "sound/SoundData.h"
#include "sound/SoundEventEmitterInstance.h"
#include "sound/SoundKeys.h"
#include "sound/SoundMessageBuffer.h"
#include "sound/SoundMessageKinds.h"
#include "sound/SoundMessagePayloads.h"
#include "sound/SoundMessageQueue.h"
#include "sound/SoundSystem.h"
#include "sound/SoundSystemImplementation.h"

namespace {

const Symbol kSpeed("Speed");
constexpr float kMinDistance = 1.0f;
constexpr float kMaxDistance = 30.0f;

// Where agent i stands in frame f: on a ring around the listener (the
// origin) whose radius breathes, so every distance changes every frame.
Vector3 PositionOf(int32_t i, int32_t frame) {
  const float angle = 0.0125f * static_cast<float>(i) + 0.01f * static_cast<float>(frame);
  const float radius = 2.0f + 20.0f * (0.5f + 0.5f * std::sin(0.05f * static_cast<float>(frame + i)));
  return Vector3(radius * std::cos(angle), 0.0f, radius * std::sin(angle));
}

float SpeedOf(int32_t i, int32_t frame) { return static_cast<float>((i + frame) % 100); }

// The linear-square roll-off between the two distances.
float GainAt(float distance) {
  if (distance <= kMinDistance) return 1.0f;
  if (distance >= kMaxDistance) return 0.0f;
  const float t = 1.0f - (distance - kMinDistance) / (kMaxDistance - kMinDistance);
  return t * t;
}

// The messages of one taken frame (reported beside the times).
int64_t CountMessages(const SoundMessageBuffer* taken) {
  int64_t count = 0;
  Symbol kind;
  const uint8_t* cursor = nullptr;
  while (taken && taken->NextMessage(kind, cursor)) ++count;
  return count;
}

// The module files as loaded sets: a looping 3D sound and a looping event.
void LoadModuleSets(const Handle<SoundData>& sound) {
  LoadAgentModuleProps();
  for (AgentModule module : {eModule_Sound3d, eModule_SoundEventEmitter}) {
    const Handle<PropertySet>& handle = GetAgentModuleProps(module);
    handle.GetHandleObjectInfo()->SetObject(new PropertySet);
    handle.GetHandleObjectInfo()->SetFlags(HandleObjectInfo::eFlag_Loaded);
  }
  const bool on = true;
  const float minimum = kMinDistance, maximum = kMaxDistance;
  PropertySet* sound3d = GetAgentModuleProps(eModule_Sound3d).Get();
  sound3d->SetKeyValue<Handle<SoundData>>(Symbol("Sound3d: Filename"), &sound, true);
  sound3d->SetKeyValue<bool>(Symbol("Sound3d: Play"), &on, true);
  sound3d->SetKeyValue<bool>(Symbol("Sound3d: Loop"), &on, true);
  sound3d->SetKeyValue<float>(SoundKeys::kSound3dMinDistance, &minimum, true);
  sound3d->SetKeyValue<float>(SoundKeys::kSound3dMaxDistance, &maximum, true);
  PropertySet* emitter = GetAgentModuleProps(eModule_SoundEventEmitter).Get();
  SoundEventName<0> event;
  event.mEventGuid = Symbol("{bench-emitter}");
  emitter->SetKeyValue<SoundEventName<0>>(SoundKeys::kEmitterEventName, &event, true);
  emitter->SetKeyValue<bool>(SoundKeys::kEmitterPlay, &on, true);
  emitter->SetKeyValue<bool>(SoundKeys::kEmitterEventIsLooping, &on, true);
  emitter->SetKeyValue<float>(SoundKeys::kEmitterMinDistance, &minimum, true);
  emitter->SetKeyValue<float>(SoundKeys::kEmitterMaxDistance, &maximum, true);
}

void BM_SoundModulesFrame(benchmark::State& state) {
  benchsupport::EngineServices services;
  SoundSystem::CreateDetached(false);
  SoundMessageQueue& frames = SoundSystem::Get()->GetImplementation().FrameQueue();
  auto* data = new SoundData(Symbol("bench fountain.wav"), nullptr);
  data->SetLength(1000.0f);
  Handle<SoundData> sound(ObjectCacheManager::Get()->AddObject(ResourceAddress(Symbol("bench fountain.wav")), data,
                                                               GetTypeDescription<SoundData>()));
  LoadModuleSets(sound);
  const int32_t count = static_cast<int32_t>(state.range(0));
  {
    Scene scene;
    scene.mName = "bench";
    scene.mbActive = true;
    std::vector<Ptr<Agent>> agents;
    std::vector<PropertySet*> runtimes;
    for (int32_t i = 0; i < count; ++i) {
      PropertySet* runtime = nullptr;
      agents.push_back(benchsupport::MakeAgentWithRuntimeKeys(&scene, "emitter" + std::to_string(i), {kSpeed}, &runtime));
      runtime->AddParent(GetAgentModuleProps(eModule_Sound3d), false, false, false, false);
      runtime->AddParent(GetAgentModuleProps(eModule_SoundEventEmitter), false, false, false, false);
      runtimes.push_back(runtime);
      agents.back()->GetNode()->SetLocalPosition(PositionOf(i, 0));
      Sound3dInstance::CreateIfKeyed(agents.back().get(), GetAgentModuleProps(eModule_Sound3d));
      CreateSoundEventEmitterModule(agents.back().get(), GetAgentModuleProps(eModule_SoundEventEmitter));
    }
    SoundSystem::Update();  // the plays
    frames.Take();
    int32_t frame = 1;
    int64_t messages = 0;
    for (auto _ : state) {
      for (int32_t i = 0; i < count; ++i) {
        agents[i]->GetNode()->SetLocalPosition(PositionOf(i, frame));
        const float speed = SpeedOf(i, frame);
        runtimes[i]->SetKeyValue<float>(kSpeed, &speed, true);
      }
      PropertySet::ProcessDeferredCallbacks();
      SoundSystem::Update();
      const SoundMessageBuffer* taken = frames.Take();
      if (frame == 2) messages = CountMessages(taken);
      benchmark::DoNotOptimize(taken);
      ++frame;
    }
    state.counters["messages"] = static_cast<double>(messages);
    state.SetItemsProcessed(state.iterations() * count);
    for (Ptr<Agent>& agent : agents) Agent::Destroy(agent);
    agents.clear();
  }
  PlaybackController::KillAll();
  SoundSystem::Destroy();
  PlaybackController::DeleteReleased();
  ReleaseAgentModuleProps();
}
BENCHMARK(BM_SoundModulesFrame)->Arg(500);

struct RawEmitter {
  Vector3 mPosition;
  float mSpeed;
  float mGain;
  int32_t mSoundChannel;
  int32_t mEventChannel;
};

void BM_SoundModulesRaw(benchmark::State& state) {
  const int32_t count = static_cast<int32_t>(state.range(0));
  std::vector<RawEmitter> emitters;
  for (int32_t i = 0; i < count; ++i) emitters.push_back(RawEmitter{PositionOf(i, 0), 0.0f, 0.0f, 2 * i, 2 * i + 1});
  SoundMessageQueue frames(kSoundFrameQueueBytes);
  int32_t frame = 1;
  int64_t messages = 0;
  for (auto _ : state) {
    SoundMessageBuffer& buffer = frames.GetWriteBuffer();
    for (int32_t i = 0; i < count; ++i) {
      RawEmitter& e = emitters[i];
      e.mPosition = PositionOf(i, frame);
      e.mGain = GainAt(std::sqrt(e.mPosition.x * e.mPosition.x + e.mPosition.y * e.mPosition.y +
                                 e.mPosition.z * e.mPosition.z));
      const SoundMsgChangeChannel3dPostion sound{e.mSoundChannel, e.mPosition};
      const SoundMsgChangeChannel3dPostion event{e.mEventChannel, e.mPosition};
      (void)buffer.Post(SoundMessageKind::kChangeChannel3dPostion, &sound, sizeof sound);
      (void)buffer.Post(SoundMessageKind::kChangeChannel3dPostion, &event, sizeof event);
      const float speed = SpeedOf(i, frame);
      if (speed != e.mSpeed) {
        e.mSpeed = speed;
        const SoundMsgChangeChannelEventParameter parameter{e.mEventChannel, kSpeed, speed};
        (void)buffer.Post(SoundMessageKind::kChangeChannelEventParameter, &parameter, sizeof parameter);
      }
    }
    benchmark::DoNotOptimize(emitters.data());
    frames.Flush();
    const SoundMessageBuffer* taken = frames.Take();
    if (frame == 2) messages = CountMessages(taken);
    benchmark::DoNotOptimize(taken);
    ++frame;
  }
  state.counters["messages"] = static_cast<double>(messages);
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_SoundModulesRaw)->Arg(500);

}  // namespace
