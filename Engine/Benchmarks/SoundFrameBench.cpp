// The main-thread sound frame beside the obvious alternative, in the same
// run: 200 sounds playing on their own controllers, a tenth of them changing
// their volume each frame. BM_SoundFrame runs SoundSystem::Update (scheduled
// playbacks, refresh of every channel from its controller, change bits,
// posting, the hand-off); BM_SoundFrameRaw writes the same changes straight
// into a plain array of channel records and posts them into one message
// buffer. The audio side takes each frame's buffer in both.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "BenchServices.h"
#include "animation/playback/PlaybackController.h"
#include "core/String.h"
#include "sound/SoundData.h"
#include "sound/SoundMessageBuffer.h"
#include "sound/SoundMessageKinds.h"
#include "sound/SoundMessagePayloads.h"
#include "sound/SoundMessageQueue.h"
#include "sound/SoundSystem.h"
#include "sound/SoundSystemImplementation.h"

namespace {

void BM_SoundFrame(benchmark::State& state) {
  benchsupport::EngineServices services;
  SoundSystem::CreateDetached(false);
  SoundSystem& sound = *SoundSystem::Get();
  SoundMessageQueue& frames = sound.GetImplementation().FrameQueue();
  const int32_t count = static_cast<int32_t>(state.range(0));
  std::vector<Ptr<PlaybackController>> controllers;
  for (int32_t i = 0; i < count; ++i) {
    const String name = String::Format("bench%d.wav", i);
    auto* data = new SoundData(Symbol(name), nullptr);
    data->SetLength(1000.0f);
    Handle<SoundData> handle(ObjectCacheManager::Get()->AddObject(ResourceAddress(Symbol(name)), data,
                                                                   GetTypeDescription<SoundData>()));
    controllers.push_back(sound.Play(SoundSystem::AudioResource(handle), SoundSystem::PlayParams()).mpController);
  }
  SoundSystem::Update();  // the play messages
  frames.Take();
  const int32_t changing = count / 10;
  int32_t frame = 0;
  for (auto _ : state) {
    for (int32_t k = 0; k < changing; ++k) {
      PlaybackController* c = controllers[(frame * changing + k) % count].get();
      c->SetContribution(c->mContribution > 0.5f ? 0.25f : 0.75f);
    }
    SoundSystem::Update();
    benchmark::DoNotOptimize(frames.Take());
    ++frame;
  }
  state.SetItemsProcessed(state.iterations() * count);
  for (Ptr<PlaybackController>& c : controllers) c->Kill();
  controllers.clear();
  SoundSystem::Destroy();
  PlaybackController::DeleteReleased();
}
BENCHMARK(BM_SoundFrame)->Arg(200);

struct RawChannel {
  int32_t mId;
  uint32_t mChangeMask;
  float mVolume;
};

void BM_SoundFrameRaw(benchmark::State& state) {
  const int32_t count = static_cast<int32_t>(state.range(0));
  std::vector<RawChannel> channels;
  for (int32_t i = 0; i < count; ++i) channels.push_back(RawChannel{i, 0, 1.0f});
  SoundMessageQueue frames(kSoundFrameQueueBytes);
  const int32_t changing = count / 10;
  int32_t frame = 0;
  for (auto _ : state) {
    for (int32_t k = 0; k < changing; ++k) {
      RawChannel& c = channels[(frame * changing + k) % count];
      const float volume = c.mVolume > 0.5f ? 0.25f : 0.75f;
      if (volume != c.mVolume) {
        c.mVolume = volume;
        c.mChangeMask |= SoundChannelState::kVolume;
      }
    }
    SoundMessageBuffer& buffer = frames.GetWriteBuffer();
    for (RawChannel& c : channels) {
      if (!(c.mChangeMask & SoundChannelState::kVolume)) continue;
      const SoundMsgChangeChannelParameter payload{c.mId, 2, c.mVolume};
      if (buffer.Post(SoundMessageKind::kChangeChannelParameter, &payload, sizeof payload)) c.mChangeMask = 0;
    }
    frames.Flush();
    benchmark::DoNotOptimize(frames.Take());
    ++frame;
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_SoundFrameRaw)->Arg(200);

}  // namespace
