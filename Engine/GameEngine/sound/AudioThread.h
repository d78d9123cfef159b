// AudioThread: the "Audio Thread" that owns every sound-library object, and
// the Context it runs on: the audio thread's state (AudioThreadState.h)
// with the thread, its two receive queues and the library's set-up.
//
// The Context is built on the main thread (queues, wake event, handler
// tables), which then starts the thread. The thread sets up the sound
// library's Studio system over the engine's memory arena and file hooks,
// loads the master banks (event mode) or runs without them (low-level
// mode), builds the GUID tables and the buses (one "CreateBus" each), posts
// "InitComplete" {failed, buses from the description, event mode} to the
// main thread and loops: wait at most 20 ms for the wake event, run the
// immediate then the frame queue's messages, step the reverb fade, the
// buses and the channels (AudioThreadState::AudioTick), flush the replies,
// update the Studio system. "ShutdownTemporarily" suspends the channels and
// lets the buses, the banks and the library go while the thread keeps
// looping; "RestartFromTemporaryShutdown" sets them up again and resumes the
// channels. StopAudioThread raises the stop request, waits a limited time
// for the thread to end and deletes it; the thread stops every channel at
// once, drops the buses and releases the library on its way out. A thread
// the stop gave up on is left behind: when it comes back it ends at once
// and leaves that end to the next stop that finds it ended.
//
// Ownership: the Context owns the thread object, both inbound queues and
// their tables; the main-thread sound system owns the queue to the main
// thread, which the Context only posts to.
// Threads: construction, Start/Stop and destruction on the main thread
// while no thread runs (or after it ended); everything else on the audio
// thread, except the wake event (set by the main thread after it flushes a
// queue), the queues (one producer, one consumer each) and the stop request
// and left-behind mark (atomic). Nothing here throws.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/Random.h"
#include "core/Symbol.h"
#include "core/SyncEvent.h"
#include "sound/AudioThreadState.h"
#include "sound/SoundMessageHandlerTable.h"
#include "sound/SoundMessageQueue.h"

class Thread;
namespace SoundShim {
class WaveFileWriter;
}  // namespace SoundShim
namespace FMOD {
namespace Studio {
class Bank;
}  // namespace Studio
}  // namespace FMOD

namespace SoundSystemInternal::AudioThread {

class Context : public AudioThreadState {
 public:
  // `toMainQueue`: the queue the thread posts its replies to (the main
  // thread consumes it); it must outlive the thread.
  explicit Context(SoundMessageQueue* toMainQueue);
  ~Context() override;  // stops a thread still running, waiting as long as it takes
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  // --- Main thread -----------------------------------------------------------
  // Finds the locations holding "Master Bank.bank" (then, only when found,
  // "Master Bank.strings.bank"), re-seeds the thread's random generator and
  // starts the thread; returns at once. False when a thread already runs or
  // none could be made.
  bool StartAudioThread();
  // The same with the two locations given (zero Symbols: none).
  bool StartAudioThreadWith(Symbol masterLocation, Symbol stringsLocation);
  // How long a stop waits for the thread by default: it ends within a tick
  // of seeing the request, then lets the library go.
  static constexpr uint32_t kStopWaitMs = 5000;
  // Raises the stop request and waits at most `limitMs` (0: without limit)
  // for the thread to end; then deletes it and answers true. A thread that
  // has not ended in time is left running, marked left behind, and the
  // answer is false. Whatever held it up, once back it finds the mark before
  // its next step (between two messages, at each step of its loop and of
  // its set-up) and ends at once, touching nothing outside this Context: no
  // loan, no file, no further message or library call. Its library (the
  // channels, the loader's sounds, the buses, the Studio system) is let go
  // by the later stop that finds it ended, on that stop's thread; until
  // then this Context must stay alive.
  bool StopAudioThread(uint32_t limitMs = kStopWaitMs);
  bool IsRunning() const { return mpThread != nullptr; }
  bool IsLeftBehind() const { return mbLeftBehind.load(std::memory_order_acquire); }
  // Thread's end result: 0 after an orderly stop, -1 when the set-up
  // failed; 1 while it has not ended.
  int32_t GetThreadResult() const { return mThreadResult.load(std::memory_order_acquire); }

  // Capture (the library mixing offline): asks the thread to mix one engine
  // frame (1,600 frames) into mpCaptureWriter and waits for it at most
  // `waitMs`; false when it was not mixed in time.
  bool CaptureEngineFrame(int32_t waitMs);
  int32_t GetCapturedFrames() const { return mCaptureDone.load(std::memory_order_acquire); }

  SoundMessageQueue& GetFrameQueue() { return mFrameQueue; }
  SoundMessageQueue& GetImmediateQueue() { return mImmediateQueue; }
  SyncEvent& GetWakeEvent() { return mWakeEvent; }

  // --- Audio thread ------------------------------------------------------------
  // Memory hooks, Studio system, file hooks, system callback, initialise
  // with 128 channels and right-handed 3D; true when all of it worked.
  bool InitializeFmodStudio();
  // Releases the Studio system, then removes the file and memory hooks.
  void ReleaseFmodStudio();
  // Loads "Master Bank.bank" then "Master Bank.strings.bank" through the
  // file hooks' "%llx/%llx" names; false when either location is zero or a
  // bank does not load (the master bank is unloaded again then).
  bool LoadMasterBanks(Symbol masterLocation, Symbol stringsLocation);
  // Suspends every channel, lets the buses go, unloads the strings bank,
  // then the master bank, and marks the shutdown.
  void SuspendForTemporaryShutdown();
  // After InitializeFmodStudio: reloads the banks from the locations of the
  // last successful load (event mode is left as it was), rebuilds the GUID
  // tables and the buses, and resumes every channel.
  void ResumeFromTemporaryShutdown();
  // Posts "InitComplete" {not success, buses from the description, event
  // mode} to the main thread.
  void PostInitComplete(bool success);
  // One loop iteration: the wait, both queues, the audio tick, the replies.
  void AudioThreadTick();
  // "FMOD_ERR(0x%08X)" in one static buffer (the last call wins).
  static const char* FmodErrorText(int32_t code);

  // --- State (audio thread; read by tests after the thread ended) ----------------
  Symbol mMasterBankLocation;                       // locations of the last successful bank load
  Symbol mStringsBankLocation;
  FMOD::Studio::Bank* mpMasterBank = nullptr;
  FMOD::Studio::Bank* mpStringsBank = nullptr;
  bool mbBusesFromDescription = false;              // set by the bus creation
  SoundShim::WaveFileWriter* mpCaptureWriter = nullptr;  // set before the start; not owned

 private:
  struct CreationRecord {
    Context* mpContext;
    Symbol mMasterLocation;
    Symbol mStringsLocation;
  };
  static void AudioThreadMain(void* argument);
  int32_t Run(const CreationRecord& record);
  // The thread's end: every channel stopped at once, then the buses.
  void EndChannelsAndBuses();
  // What the thread lets go at its end: channels and buses, the loader, the
  // GUID tables, the library with its hooks.
  void EndLibrary();
  // The thread, left behind, ends without touching anything: true then.
  bool EndsLeftBehind();
  // Mixes the engine frames asked for since the last turn (silence when the
  // library cannot mix) into the capture file.
  void MixCapturedFrames();
  // Capture: waits (one wake or 20 ms) for the next frame's mix to be asked
  // for; true when it is, then the turn runs. Meanwhile answers the
  // immediate queue, whose requests the main thread may be waiting on.
  bool WaitForCaptureTurn();

  Thread* mpThread = nullptr;
  std::atomic<int32_t> mStopRequested{0};
  std::atomic<bool> mbLeftBehind{false};            // a stop gave up waiting for the thread
  bool mbEndLeft = false;                           // the thread ended without EndLibrary (read after the join)
  std::atomic<int32_t> mThreadResult{1};
  std::atomic<int32_t> mCaptureRequested{0};
  std::atomic<int32_t> mCaptureDone{0};
  SyncEvent mWakeEvent;
  SoundMessageHandlerTable mFrameQueueHandlers;
  SoundMessageQueue mFrameQueue;
  SoundMessageHandlerTable mImmediateQueueHandlers;
  SoundMessageQueue mImmediateQueue;
};

}  // namespace SoundSystemInternal::AudioThread
