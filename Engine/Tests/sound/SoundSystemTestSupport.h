// Test support for the main-thread sound system: a detached system (no audio
// thread; the test plays the audio thread's side), readers of the messages it
// posts and of the playbacks it scheduled.
#pragma once

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "animation/playback/PlaybackController.h"
#include "sound/AudioThread.h"
#include "sound/SoundMessageBuffer.h"
#include "sound/SoundMessageKinds.h"
#include "sound/SoundMessagePayloads.h"
#include "sound/SoundMessageQueue.h"
#include "sound/SoundSystem.h"
#include "sound/SoundSystemImplementation.h"
#include "types/EngineTypeRegistration.h"

namespace soundtest {

struct Message {
  Symbol mKind;
  std::vector<uint8_t> mPayload;
  template <class P>
  P As() const {
    P value;
    std::memset(static_cast<void*>(&value), 0, sizeof value);
    std::memcpy(static_cast<void*>(&value), mPayload.data(), std::min(sizeof value, mPayload.size()));
    return value;
  }
};

inline std::vector<Message> Read(const SoundMessageBuffer& buffer) {
  std::vector<Message> out;
  Symbol kind;
  const uint8_t* cursor = nullptr;
  while (buffer.NextMessage(kind, cursor)) {
    const uint32_t size = SoundMessageBuffer::PayloadSize(cursor);
    out.push_back(Message{kind, std::vector<uint8_t>(cursor, cursor + size)});
  }
  return out;
}

// What the consumer takes from a queue now (nothing when nothing was published).
inline std::vector<Message> TakeAll(SoundMessageQueue& queue) {
  const SoundMessageBuffer* buffer = queue.Take();
  return buffer ? Read(*buffer) : std::vector<Message>();
}

inline std::vector<Message> OfKind(const std::vector<Message>& all, Symbol kind) {
  std::vector<Message> out;
  for (const Message& m : all) {
    if (m.mKind == kind) out.push_back(m);
  }
  return out;
}

// A dialog line's request as a speaker makes it: the dialog event named by
// its key, the line's bank and id, on a started controller of that length.
inline SoundSystem::PlayRequest DialogLineRequest(Symbol event, Symbol bank, uint32_t line, float length) {
  Ptr<PlaybackController> controller(new PlaybackController());
  controller->SetLength(length);
  controller->Play();
  SoundSystem::PlayRequest request;
  request.mKind = SoundSystem::eAudioResource_EventName;
  request.mEventName.mEventGuid = event;
  request.mEventNameKind = 2;
  request.mDialogBank = bank;
  request.mLanguageResourceId = line;
  request.mpController = controller;
  return request;
}

// A detached sound system for the length of a test.
class DetachedSoundSystem {
 public:
  explicit DetachedSoundSystem(bool eventSystem = false, bool disabled = false) {
    SoundSystem::Destroy();
    SoundSystem::CreateDetached(eventSystem, disabled);
  }
  ~DetachedSoundSystem() { SoundSystem::Destroy(); }
  DetachedSoundSystem(const DetachedSoundSystem&) = delete;
  DetachedSoundSystem& operator=(const DetachedSoundSystem&) = delete;

  SoundSystem& System() { return *SoundSystem::Get(); }
  SoundSystem::Implementation& Impl() { return SoundSystem::Get()->GetImplementation(); }
  SoundMessageQueue& FrameQueue() { return Impl().FrameQueue(); }
  SoundMessageQueue& ImmediateQueue() { return Impl().ImmediateQueue(); }
  // Messages posted for the next frame, not yet handed over.
  std::vector<Message> Pending() { return Read(FrameQueue().GetWriteBuffer()); }
  // One frame, then what the audio thread would take from the frame queue.
  std::vector<Message> Frame() {
    SoundSystem::Update();
    return TakeAll(FrameQueue());
  }
  // Answers on the reply queue as the audio thread would.
  void Reply(Symbol kind, const void* payload, uint32_t size) {
    SoundMessageQueue* toMain = Impl().mpToMainQueue;
    (void)toMain->GetWriteBuffer().Post(kind, payload, size);
    (void)toMain->Flush();
  }
  // Sound data preloads minus unloads posted for a sound.
  int32_t PreloadBalance(Symbol name) {
    int32_t balance = 0;
    for (const Message& m : Pending()) {
      if (m.mKind == SoundMessageKind::kPreloadSoundData && m.As<SoundMsgPreloadSoundData>().mName == name) ++balance;
      if (m.mKind == SoundMessageKind::kUnloadSoundData && m.As<SoundMsgUnloadSoundData>().mName == name) --balance;
    }
    return balance;
  }
  // The scheduled playbacks' sources, in id order.
  std::vector<const SoundSystem::Implementation::Source*> Scheduled() {
    std::vector<const SoundSystem::Implementation::Source*> out;
    for (const auto& [id, scheduler] : Impl().mScheduled) {
      if (scheduler->mpSource) out.push_back(scheduler->mpSource.get());
    }
    return out;
  }
  std::vector<Symbol> ScheduledNames() {
    std::vector<Symbol> out;
    for (const auto* source : Scheduled()) out.push_back(source->mResource.GetObjectName());
    return out;
  }
};

// A test fixture over Base (a handle or scene fixture) with the engine's types
// registered and a detached sound system. Controllers are killed before the
// sound system goes; released ones are deleted before and after Base tears down.
template <class Base>
class DetachedSoundFixture : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    RegisterEngineTypes();
    mSound = std::make_unique<DetachedSoundSystem>();
  }
  void TearDown() override {
    PlaybackController::KillAll();
    mSound.reset();
    PlaybackController::DeleteReleased();
    Base::TearDown();
    PlaybackController::DeleteReleased();
  }
  std::unique_ptr<DetachedSoundSystem> mSound;
};

}  // namespace soundtest
