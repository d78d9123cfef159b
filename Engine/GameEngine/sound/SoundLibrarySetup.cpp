// The engine's start, per-frame step and stop of its audio thread (see
// SoundLibrarySetup.h).
#include "sound/SoundLibrarySetup.h"

#include <cstddef>
#include <cstdio>
#include <memory>
#include <new>
#include <vector>

#include "Sound/AudioOutput.h"
#include "Sound/SoundLibraryControl.h"
#include "Sound/WaveFile.h"
#include "platform/base/Thread.h"
#include "sound/AudioThread.h"
#include "sound/FmodFileSystem.h"
#include "sound/SoundClock.h"
#include "sound/SoundMessageKinds.h"
#include "sound/SoundMessagePayloads.h"
#include "sound/SoundMessageQueue.h"

namespace SoundLibrarySetupDetail {

using SoundSystemInternal::AudioThread::Context;

// The set-up of the library reads two banks; a device that takes long to
// open is the slowest part. Beyond this the engine goes on without sound.
constexpr int32_t kInitWaitMs = 10000;
constexpr uint32_t kPollMs = 16;
// A captured frame is mixed within this or the frame goes on without it.
constexpr int32_t kCaptureWaitMs = 5000;

SoundMessageQueue* gToMain = nullptr;
Context* gContext = nullptr;
std::unique_ptr<SoundShim::WaveFileWriter> gCapture;
bool gDevicePrepared = false;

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

void FinishCapture() {
  if (gCapture == nullptr) return;
  if (!gCapture->Finish()) std::fprintf(stderr, "The captured sound could not be written.\n");
  gCapture.reset();
  SoundLibraryControl::SetOutputMode(SoundLibraryControl::OutputMode::kAuto);
  SoundLibraryControl::SetClockMode(SoundLibraryControl::ClockMode::kRealTime);
  SoundLibraryControl::SetOpenMode(SoundLibraryControl::OpenMode::kFileThread);
  SoundClock::UseCaptureClock(false);
}

void FreeAll() {
  delete gContext;
  gContext = nullptr;
  delete gToMain;
  gToMain = nullptr;
  FinishCapture();
  if (gDevicePrepared) SoundShim::AudioOutput::ReleaseDevice();
  gDevicePrepared = false;
}

// An audio thread that did not end when told to, with what it still uses.
struct LeftThread {
  Context* mpContext;
  SoundMessageQueue* mpToMain;
  std::unique_ptr<SoundShim::WaveFileWriter> mpCapture;
  bool mbDevicePrepared;
};
std::vector<LeftThread>* gpLeftThreads = nullptr;  // never freed: reachable while a thread may run

void LeaveThreadBehind() {
  std::fprintf(stderr, "The audio thread did not stop in time; the engine goes on without it.\n");
  if (gpLeftThreads == nullptr) gpLeftThreads = new (std::nothrow) std::vector<LeftThread>;
  if (gpLeftThreads != nullptr) {
    gpLeftThreads->push_back({gContext, gToMain, std::move(gCapture), gDevicePrepared});
  } else {
    (void)gCapture.release();  // without a list nothing of it is freed: better kept than freed under the thread
  }
  gContext = nullptr;
  gToMain = nullptr;
  gDevicePrepared = false;
}

// Frees what left threads used once they have ended (called while no
// thread of the library runs).
void FreeEndedThreads() {
  if (gpLeftThreads == nullptr) return;
  std::vector<LeftThread>& left = *gpLeftThreads;
  for (size_t i = 0; i < left.size();) {
    // A thread that has given its result is past its run and only leaves
    // its thread layer: it is waited for, so its library goes now.
    const uint32_t waitMs = left[i].mpContext->GetThreadResult() != 1 ? 0 : 1;
    if (!left[i].mpContext->StopAudioThread(waitMs)) {
      ++i;
      continue;
    }
    delete left[i].mpContext;
    delete left[i].mpToMain;
    gCapture = std::move(left[i].mpCapture);
    gDevicePrepared = left[i].mbDevicePrepared;
    FreeAll();
    left.erase(left.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

}  // namespace SoundLibrarySetupDetail

using namespace SoundLibrarySetupDetail;

bool StartSoundLibraryThread(const char* captureWavPath, const SoundBusSystem::BusHolder* busHolder,
                             const DialogSoundNames* dialogNames) {
  if (gContext != nullptr) return true;
  FreeEndedThreads();
  // The engine's resources are there again for the library it starts now.
  SetFmodFileSystemClosed(false);
  const bool capturing = captureWavPath != nullptr && captureWavPath[0] != '\0';
  if (capturing) {
    gCapture = std::make_unique<SoundShim::WaveFileWriter>();
    if (!gCapture->Open(captureWavPath, 2, SoundShim::kMixRate)) {
      std::fprintf(stderr, "The sound capture file %s could not be made; the game runs without sound.\n",
                   captureWavPath);
      gCapture.reset();
      return false;
    }
    // The library's positions move only with the mixed frames, its opens
    // end in its next update (not on a file thread in real time, so a line
    // starts in the same captured frame on every run), and both threads time
    // things on the captured frames' clock.
    SoundLibraryControl::SetOutputMode(SoundLibraryControl::OutputMode::kOffline);
    SoundLibraryControl::SetClockMode(SoundLibraryControl::ClockMode::kManual);
    SoundLibraryControl::SetOpenMode(SoundLibraryControl::OpenMode::kDeterministic);
    SoundClock::UseCaptureClock(true);
  } else if (SoundLibraryControl::GetOutputMode() == SoundLibraryControl::OutputMode::kAuto) {
    // No device leaves the mixer running with its sound dropped; the probe
    // keeps the audio library's own complaints off the error output, so this
    // is the one line a machine without a sound card prints about it.
    if (!SoundShim::AudioOutput::PrepareDevice())
      std::fprintf(stderr, "No sound device could be opened; the game plays without sound.\n");
    gDevicePrepared = true;
  }
  gToMain = new (std::nothrow) SoundMessageQueue(kSoundToMainQueueBytes);
  gContext = gToMain != nullptr ? new (std::nothrow) Context(gToMain) : nullptr;
  if (gContext != nullptr) {
    gContext->mpCaptureWriter = gCapture.get();
    gContext->mpBusHolder = busHolder;
    gContext->mpDialogSoundNames = dialogNames;
  }
  if (gContext == nullptr || !gContext->StartAudioThread()) {
    std::fprintf(stderr, "The audio thread could not be started; the game runs without sound.\n");
    FreeAll();
    return false;
  }
  return true;
}

bool StartSoundLibrary(const char* captureWavPath) {
  if (gContext != nullptr) return true;
  if (!StartSoundLibraryThread(captureWavPath)) return false;
  SoundMsgInitComplete init{true, false, false};
  bool answered = false;
  for (int32_t waited = 0; waited <= kInitWaitMs && !answered; waited += kPollMs) {
    answered = TakeInitComplete(&init);
    if (!answered) Thread::Sleep(kPollMs);
  }
  if (!answered || init.mbFailed) {
    std::fprintf(stderr, "The sound library could not be set up; the game runs without sound.\n");
    StopSoundLibrary();
    return false;
  }
  return true;
}

void UpdateSoundLibrary() {
  if (gContext == nullptr) return;
  // Without the sound system's frame, nobody reads the replies: they are
  // taken and dropped, so none waits forever.
  gToMain->Take();
  CaptureSoundLibraryFrame();
}

void CaptureSoundLibraryFrame() {
  if (gContext == nullptr || gCapture == nullptr) return;
  if (!gContext->CaptureEngineFrame(kCaptureWaitMs))
    std::fprintf(stderr, "The audio thread did not mix the captured frame in time.\n");
  SoundClock::AdvanceCaptureFrame();  // the next frame's time, mixed or late
}

bool StopSoundLibrary(uint32_t limitMs) {
  bool stopped = true;
  if (gContext != nullptr && !gContext->StopAudioThread(limitMs)) {
    LeaveThreadBehind();
    stopped = false;
  }
  FreeAll();
  FreeEndedThreads();
  // Threads still left behind may call the file hooks from now on, when the
  // resource locations may be gone: the hooks answer them without a file.
  SetFmodFileSystemClosed(gpLeftThreads != nullptr && !gpLeftThreads->empty());
  return stopped;
}

bool IsSoundLibraryRunning() { return gContext != nullptr; }

int32_t GetCapturedSoundFrames() {
  return gContext != nullptr ? gContext->GetCapturedFrames() : 0;
}

SoundSystemInternal::AudioThread::Context* GetAudioThreadContext() { return gContext; }
SoundMessageQueue* GetAudioToMainQueue() { return gToMain; }
