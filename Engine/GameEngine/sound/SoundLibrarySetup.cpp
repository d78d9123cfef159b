// The engine's start and stop of its audio thread (see SoundLibrarySetup.h).
#include "sound/SoundLibrarySetup.h"

#include <cstdio>
#include <new>

#include "platform/base/Thread.h"
#include "sound/AudioThread.h"
#include "sound/SoundMessageKinds.h"
#include "sound/SoundMessagePayloads.h"
#include "sound/SoundMessageQueue.h"

namespace SoundLibrarySetupDetail {

using SoundSystemInternal::AudioThread::Context;

// The set-up of the library reads two banks; a device that takes long to
// open is the slowest part. Beyond this the engine goes on without sound.
constexpr int32_t kInitWaitMs = 10000;
constexpr uint32_t kPollMs = 16;

SoundMessageQueue* gToMain = nullptr;
Context* gContext = nullptr;

// Takes what the thread published; true with its answer once "InitComplete"
// is among it. Other replies of the set-up have no reader yet and are
// dropped with the buffer.
bool TakeInitComplete(SoundMsgInitComplete* out) {
  const SoundMessageBuffer* buffer = gToMain->Take();
  if (buffer == nullptr) return false;
  Symbol kind;
  const uint8_t* cursor = nullptr;
  while (buffer->NextMessage(kind, cursor)) {
    if (kind == SoundMessageKind::kInitComplete) {
      *out = ReadSoundPayload<SoundMsgInitComplete>(cursor);
      return true;
    }
  }
  return false;
}

void FreeAll() {
  delete gContext;
  gContext = nullptr;
  delete gToMain;
  gToMain = nullptr;
}

}  // namespace SoundLibrarySetupDetail

using namespace SoundLibrarySetupDetail;

bool StartSoundLibrary() {
  if (gContext != nullptr) return true;
  gToMain = new (std::nothrow) SoundMessageQueue(kSoundToMainQueueBytes);
  gContext = gToMain != nullptr ? new (std::nothrow) Context(gToMain) : nullptr;
  if (gContext == nullptr || !gContext->StartAudioThread()) {
    std::fprintf(stderr, "The audio thread could not be started; the game runs without sound.\n");
    FreeAll();
    return false;
  }
  SoundMsgInitComplete init{true, false, false};
  bool answered = false;
  for (int32_t waited = 0; waited <= kInitWaitMs && !answered; waited += kPollMs) {
    answered = TakeInitComplete(&init);
    if (!answered) Thread::Sleep(kPollMs);
  }
  if (!answered || init.mbFailed) {
    std::fprintf(stderr, "The sound library could not be set up; the game runs without sound.\n");
    gContext->StopAudioThread();
    FreeAll();
    return false;
  }
  return true;
}

void StopSoundLibrary() {
  if (gContext != nullptr) gContext->StopAudioThread();
  FreeAll();
}

bool IsSoundLibraryRunning() { return gContext != nullptr; }

SoundSystemInternal::AudioThread::Context* GetAudioThreadContext() { return gContext; }
SoundMessageQueue* GetAudioToMainQueue() { return gToMain; }
