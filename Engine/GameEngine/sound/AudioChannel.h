// SoundSystemInternal::AudioThread::Channel: one sound playing on the audio
// thread. The base holds the play request's settings, runs one state machine
// for every kind of channel once per audio tick, keeps volume fades, follows
// the expected playback position and corrects drift, and reports starts
// ("ChannelPlayed") and stops ("ChannelStopped", posted by the tick) to the
// main thread. The kinds (event, snapshot, dialog, ambience, low-level)
// supply the sound-library work through the virtual operations.
//
// States: 0 created, 1 starting, 2 loading, 3 playing, 4 stopping,
// 5 stopped, 6 suspended. Allowed moves: 0->1; 1->2,3,4,6; 2->1,4; 3->4;
// 4->5; 6->1,4; none from 5 (see SetState).
//
// Ownership: counted (AudioRef); the state's channel maps hold the counts;
// the state is not owned. Threads: audio thread only (counts change with
// locked additions).
#pragma once

#include <atomic>
#include <cstdint>
#include <map>

#include "core/Symbol.h"
#include "core/Vector.h"
#include "handles/WeakPointer.h"
#include "sound/SoundChannelState.h"

namespace SoundSystemInternal::AudioThread {

class AudioThreadState;

class Channel : public WeakPointerID {
 public:
  enum Kind : int32_t { kLowLevel = 1, kEvent = 2, kSnapshot = 3, kDialog = 4, kAmbience = 5 };
  enum State : int32_t {
    kCreated = 0,
    kStarting = 1,
    kLoading = 2,
    kPlaying = 3,
    kStopping = 4,
    kStopped = 5,
    kSuspended = 6,
  };
  struct Fade {
    float mFromDb = 0.0f;
    float mToDb = 0.0f;
    float mDuration = 0.0f;  // seconds
    float mElapsed = 0.0f;   // seconds
    float CurrentDb() const;
  };

  // Copies the request's settings; both time stamps are now.
  Channel(AudioThreadState& state, int32_t internalIndex, int32_t kind, const ChannelParameterBlock& parameters,
          Symbol name);
  ~Channel() override;  // the fades go; the weak-reference slot forgets the channel
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  void AddRef() { mRefCount.fetch_add(1, std::memory_order_relaxed); }
  void Release() {
    if (mRefCount.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }
  int32_t GetRefCount() const { return mRefCount.load(std::memory_order_acquire); }

  // --- What each kind supplies (the base answers are the defaults) ----------------------------
  virtual void Stop(bool immediate);
  virtual float GetPosition();           // seconds
  virtual float GetLength();             // seconds, 0 unknown
  virtual bool IsLooping();
  virtual bool CanResume();              // may start at or seek to a position
  virtual bool GetStopReport();          // what "ChannelStopped" carries
  virtual Channel* Clone() = 0;          // a new channel for the same request (uncounted)
  virtual void Suspend();
  virtual void Resume();
  virtual bool IsFailed();
  virtual void BeginLoad();
  virtual bool IsReady();
  virtual bool Start(float position);    // false: try again next tick
  virtual void ContinueLoad();
  virtual bool IsWaiting();
  virtual void FreeFmodObjects();        // gives the sound library's objects back
  virtual bool IgnoresPlayerOrigin();
  virtual void Update(float dt);
  virtual void Set3DPosition(const Vector3& position);
  virtual void ApplyVolume(float volume);  // the linear volume for the library
  virtual void ApplyPaused(bool paused);
  virtual void SetParameter(Symbol name, float value);
  virtual void Seek(float seconds);
  virtual bool IsPlaying();

  // --- State ---------------------------------------------------------------------------------
  void StepStateMachine();
  void SetState(int32_t state);          // only the allowed moves; a state outside 0-6 takes any
  int32_t GetState() const { return mState; }
  bool IsActive() const;                 // 0-3 or 6
  bool IsFinished() const;               // any state but 0-4 and 6
  bool IsStopping() const;               // 4 or 5 (or an invalid state)
  bool IsPlayingNow();                   // not finished and IsPlaying
  bool IsSuspendedNow() const;           // suspended, or shut down while looped

  // --- Volume and fades ------------------------------------------------------------------------
  void SetVolume(float volume);          // stores it, applies FadeGain x volume
  float FadeGain() const;                // 10^(sum of the fades' current dB / 20)
  bool AdvanceFades(float dt);           // the first unfinished fade moves; true when one did
  int32_t SetFade(int32_t id, float toDb, float duration);  // a new id when `id` has no fade
  const std::map<int32_t, Fade>& GetFades() const { return mFades; }

  // --- Requests from the main thread ----------------------------------------------------------
  void RequestStop();                    // "StopChannel"
  void SetPausedByRequest(bool paused);  // "PauseChannel"
  void SetTime(float seconds);           // parameter 1
  void SetVolumeByRequest(float volume); // parameter 2
  void SetTolerance(float seconds);      // parameter 4
  void SetPosition(const Vector3& position);  // "ChangeChannel3dPostion"
  void RefreshPosition();                // after a listener update

  // --- Fields ------------------------------------------------------------------------------------
  std::atomic<int32_t> mRefCount{0};
  int32_t mInternalIndex;
  int32_t mKind;
  bool mbStopRequested = false;
  int32_t mState = kCreated;
  // Expected position: mRequestedTime; report played: mbMusicChannel. The
  // record is packed to 4 bytes but holds Symbols: kept on an 8-byte boundary.
  alignas(8) ChannelParameterBlock mParameters;
  bool mbSuspended = false;
  Symbol mName;
  int64_t mPositionSampleStamp;          // performance counter
  int64_t mTickStamp;                    // performance counter
  AudioThreadState* mpState;             // not owned
  std::map<int32_t, Fade> mFades;

 private:
  float TakeTickSeconds();               // seconds since the tick stamp, which becomes now
  void PostPlayed(bool played);
};

}  // namespace SoundSystemInternal::AudioThread
