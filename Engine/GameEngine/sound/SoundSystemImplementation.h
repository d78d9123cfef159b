// SoundSystem::Implementation: the main-thread sound system.
//
// It keeps one channel record per channel the audio thread was asked to
// play (SoundSystemInternal::MainThread::Channel), the scheduled playbacks
// that create those channels while their controllers are inside a time
// window (PlaybackScheduler), the event-bank requests and the banks each
// owner holds, the dialog bank registry, the main-thread buses and the five
// user-control slots, and the status flags the audio thread's replies set.
//
// Once per frame (Update) it reads the replies, turns the bank requests into
// immediate messages, and, when the audio thread has taken the previous
// frame's buffer and no resource-set loading call holds the frame, refreshes
// every scheduled playback and channel and posts what changed as one
// buffer. A change bit is cleared only once its message is posted: what did
// not fit this frame goes out with a later one.
//
// Ids: channels and scheduled playbacks take their ids from one counter
// (mNextId), so they never clash.
//
// Ownership: the facade owns this object; this object owns its records,
// schedulers, registry and bank maps. The audio thread's Context and the
// reply queue are the sound library set-up's (or this object's own when it
// was made detached). Threads: main thread only, except what the audio
// thread reads of the dialog bank registry (changed only inside a
// "Synchronize" rendezvous).
#pragma once

#include <atomic>
#include <cmath>
#include <deque>
#include <string>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "animation/playback/PlaybackController.h"
#include "core/Quaternion.h"
#include "core/Symbol.h"
#include "core/Vector.h"
#include "handles/Handle.h"
#include "handles/HandleBase.h"
#include "handles/PropertySet.h"
#include "handles/Ptr.h"
#include "sound/ChannelHolder.h"
#include "sound/DialogBankRegistry.h"
#include "sound/SceneAudioList.h"
#include "sound/SoundBusSystem.h"
#include "sound/SoundChannelState.h"
#include "sound/SoundMessageHandlerTable.h"
#include "sound/SoundMessageQueue.h"
#include "sound/SoundMessageRequest.h"
#include "sound/SoundPlayReports.h"
#include "sound/SoundReverbDefinition.h"
#include "sound/SoundSystem.h"

class Agent;
class ChoreResource;
class Scene;
class SyncEvent;
class SoundMessageBuffer;
namespace SoundSystemInternal::AudioThread {
class Context;
}  // namespace SoundSystemInternal::AudioThread

namespace SoundSystemInternal::MainThread {

// Whether a controller plays: a root once started, a chore track's
// controller while its chore's tree is active; not once it has finished.
inline bool IsControllerPlaying(const PlaybackController* controller) {
  return controller->HasFlag(PlaybackController::eActive) && !controller->HasFlag(PlaybackController::eFinished);
}

// One channel the audio thread was asked to play.
struct Channel {
  SoundChannelState mState;
  std::vector<Symbol> mChangedParameters;       // in order, no duplicates
  std::map<Symbol, float> mParameters;          // event parameter values
  float mLevel = 1.0f;                          // the smoothed pitch gain of a sound file
  Ptr<ChannelHolder> mpSource;
};

// Follows one play request's controller and makes channels while it is
// inside a time window (or one at once).
class PlaybackScheduler {
 public:
  PlaybackScheduler() = default;
  ~PlaybackScheduler();
  PlaybackScheduler(const PlaybackScheduler&) = delete;
  PlaybackScheduler& operator=(const PlaybackScheduler&) = delete;

  void Update(SoundSystem::Implementation& system);
  void Stop(SoundSystem::Implementation& system);
  void OnControllerKilled(PlaybackController* controller);
  void Cancel();

  int32_t mId = -1;
  SoundSystem::Implementation* mpSystem = nullptr;
  Ptr<ChannelHolder> mpSource;
  bool mbPlayAtOnce = true;
  bool mbStopAtWindowEnd = false;
  std::vector<SoundSystem::PlayRequest::Window> mWindows;
  std::map<int32_t, int32_t> mWindowChannels;   // window index -> channel id
  Ptr<PlaybackController> mpHeldController;     // set by Cancel
  PlaybackController* mpCallbackController = nullptr;  // where OnControllerKilled is registered
};

// A main-thread bus: the levels the bus parameter keys set.
struct Bus {
  Symbol mName;
  std::string mText;                            // the name as the audio thread gave it
  // Setters: a value within 1e-6 of the current one changes nothing.
  void SetVolume(float v) { Set(mVolume, v, 1); }
  void SetReverbWetLevel(float v) { Set(mReverbWetLevel, v, 2); }
  void SetLowPassCutoff(float v) { Set(mLowPassCutoff, v, 4); }
  void SetHighPassCutoff(float v) { Set(mHighPassCutoff, v, 8); }
  void Set(float& field, float value, uint32_t bit) {
    if (std::fabs(field - value) <= 1e-6f) return;
    field = value;
    mDirty |= bit;
  }
  // "Audio Bus: " + the bus's name + " " + the word ("Volume", "Reverb Wet
  // Level", "Low Pass Cutoff", "High Pass Cutoff").
  Symbol MakeKeyName(const char* word) const;
  int32_t mUserControl = -1;                    // 0..4, or -1
  float mVolume = 1.0f;
  float mReverbWetLevel = 1.0f;
  float mLowPassCutoff = 1.0f;
  float mHighPassCutoff = 1.0f;
  bool mbLowPassEnabled = false;
  bool mbHighPassEnabled = false;
  uint32_t mDirty = 0;                          // 1 volume, 2 reverb wet, 4 low-pass, 8 high-pass
  float mLastUserVolume = 1.0f;                 // last "AdjustUserControlVolume" sent (the library starts at 1)
  int8_t mLastMuteOverride = 0;                 // last "OverrideMuteUserControlBus" sent (voice)
};

using BankSets = std::map<Symbol, std::set<Symbol>>;  // owner -> banks

}  // namespace SoundSystemInternal::MainThread

class SoundSystem::Implementation {
 public:
  using Channel = SoundSystemInternal::MainThread::Channel;
  using Scheduler = SoundSystemInternal::MainThread::PlaybackScheduler;
  using ChannelHolder = SoundSystemInternal::MainThread::ChannelHolder;
  using Source = ChannelHolder;
  using Bus = SoundSystemInternal::MainThread::Bus;
  using BankSets = SoundSystemInternal::MainThread::BankSets;

  // Detached: no audio thread; the queues are this object's own.
  explicit Implementation(bool detached);
  ~Implementation();
  Implementation(const Implementation&) = delete;
  Implementation& operator=(const Implementation&) = delete;

  // Starts the audio thread and waits for its "InitComplete" (at most
  // kStartWaitMs); disabled when it does not come or reports failure.
  void Start(const char* captureWavPath);
  // Stops the sound library's audio thread. One that does not end in time
  // is left running: the dialog bank registry and the master bus holder it
  // reads are then kept, unchanged, for the rest of the run.
  void StopAttachedLibrary();

  void Update();                                // the frame (see the header)

  // --- Frame steps (public for the tests that drive them one by one) ---------
  bool IsFrameHeld();                           // the hold rule around resource-set loading calls
  void UpdateEventBanks();
  void ApplyPendingSoundLengths();
  void UpdateScheduledPlaybacks();
  void CollectChangedChannels(std::vector<Channel*>& changed);
  void UpdateBuses(SoundMessageBuffer& buffer);
  void BindBusKeys(Agent& agent);
  void UnbindBusKeys();                         // the key callbacks go before the buses do
  void UpdateUserControlVolumes(SoundMessageBuffer& buffer);
  // "ChangeReverb" for the bottom scene's reverb while the event system's
  // snapshots do not carry it: with buses from a bus holder, when the scene's
  // reverb definition (or whether it is loaded) changed: its properties, or
  // preset 0's while it is not loaded; otherwise when the scene's reverb
  // preset gives other properties than those last sent.
  void PostReverb(SoundMessageBuffer& buffer, Scene* bottom);
  float ComputeUserControlVolume(int32_t index) const;
  void PostChannelChanges(SoundMessageBuffer& buffer, const std::vector<Channel*>& changed,
                          std::vector<int32_t>& failed);
  void RemoveFailedChannels(const std::vector<int32_t>& failed);

  // --- Channels -------------------------------------------------------------------
  int32_t CreateChannel(const Ptr<Source>& source);
  Channel* FindChannel(int32_t id);
  void RefreshChannelFromSource(Channel& channel, bool firstTime);  // the per-frame rule
  void UpdateChannelPosition(Channel& channel);   // explicit position, else the agent's; else unchanged
  void UpdateEventChannel(Channel& channel);      // position, then extra slots, then fixed parameters
  void UpdateSoundDataChannel(Channel& channel);  // a loaded sound file's settings (SoundDataChannelUpdate.cpp)
  // The holder's bus when the bus table has it, else "Sound Data: Bus
  // Override" when the table has that, else the empty Symbol.
  Symbol ChooseSoundDataBus(const ChannelHolder& holder) const;
  // 0: not posted (no room; kept for the next frame), 1: posted, -1: failed (erase).
  int32_t StartChannel(SoundMessageBuffer& buffer, Channel& channel);
  int32_t PostPlaySoundData(SoundMessageBuffer& buffer, Channel& channel);
  // "ChangeChannelSnapshot" with a copy of the channel's snapshot, handed
  // over; false (the copy freed) when it did not fit.
  bool PostChannelSnapshot(SoundMessageBuffer& buffer, const SoundChannelState& state, bool onlyLoaded);
  int32_t PostPlaySoundEventData(SoundMessageBuffer& buffer, Channel& channel);
  int32_t PostPlayAmbience(SoundMessageBuffer& buffer, Channel& channel);
  bool PostRemainingChanges(SoundMessageBuffer& buffer, Channel& channel);
  void SetChannelEventParameter(Channel& channel, const Symbol& name, float value);
  void EndChannelWithController(int32_t id);

  // --- Scheduling -----------------------------------------------------------------
  Scheduler* SchedulePlayback(const SoundSystem::PlayRequest& request);
  // Binds a new holder to the chores that play it: the chore volumes in the
  // "volume" slot; for an event, one extra slot per animated parameter of the
  // track with the chores' scales of it, and the track's "LangRes Volume".
  void BindChoreSound(Source& source, const ChoreResource* track, PlaybackController* controller);
  Scheduler* FindScheduler(int32_t id);

  // --- Scene music and ambience (SceneAudioDrivers.cpp) ---------------------------
  using SceneAmbienceRecord = SoundSystemInternal::MainThread::SceneAmbienceRecord;
  using SceneMusicRecord = SoundSystemInternal::MainThread::SceneMusicRecord;
  template <class Record> using SceneAudioList = SoundSystemInternal::MainThread::SceneAudioList<Record>;
  void UpdateSceneAmbience();                   // the two drivers of the posting frame
  void UpdateSceneMusic();
  void ApplySceneAmbienceRequest(const Scene& scene, const AudioResource& resource, float volume);
  void ApplySceneMusicRequest(const Scene& scene, const AudioResource& resource, float volume);
  void ConfigureAmbienceChannel(const Scene& scene, Channel* channel);
  void ConfigureMusicChannel(SceneMusicRecord& record, const Scene& scene, Channel* channel);
  void CreateMusicController(SceneMusicRecord& record, ChannelHolder& source);
  void StopMusicRecord(SceneMusicRecord& record);   // fades out over its fade time, else stops the channel
  void MarkSceneMusicForDrift(const Scene& scene);
  void OnMusicChannelPlayed(int32_t channelId, bool played);
  void RemoveEndedSceneAmbience();
  void RemoveEndedSceneMusic();
  template <class Record> void RemoveEndedSceneAudio(SceneAudioList<Record>& list);

  // --- Listener and reverb snapshot (SoundListenerFrame.cpp) ---------------------
  void UpdateListenerState(SoundMessageBuffer& buffer, Scene* bottom);
  void UpdateReverbSnapshot(Scene* bottom);
  // The listener glide's clock: performance-counter ticks by default; tests
  // may set their own seconds source.
  double (*mpListenerClock)() = nullptr;

  // --- Posting --------------------------------------------------------------------
  bool PostFrame(Symbol kind, const void* payload, uint32_t size);   // into the frame queue's write buffer
  // A request that must reach the audio thread (a length query, a dialog
  // bank's load or unload): into the frame queue's write buffer, or, when it
  // is full or older kept requests still wait, kept for the next frame.
  void PostFrameKept(Symbol kind, const void* payload, uint32_t size);
  // The kept requests, oldest first, as the first posts of the frame; what
  // does not fit stays kept.
  void PostKeptFrameMessages(SoundMessageBuffer& buffer);
  struct KeptMessage {
    Symbol mKind;
    std::vector<uint8_t> mPayload;
  };
  std::deque<KeptMessage> mKeptFrameMessages;
  SoundMessageQueue& FrameQueue();
  SoundMessageQueue& ImmediateQueue();
  SyncEvent* WakeEvent();
  // Immediate request: posted and handed over at once; false when not taken in time.
  bool SendImmediate(Symbol kind, const void* payload, uint32_t size);

  // --- Replies --------------------------------------------------------------------
  void DispatchReplies();
  static void OnInitComplete(void* self, const uint8_t* payload);
  static void OnCreateBus(void* self, const uint8_t* payload);
  static void OnChannelStopped(void* self, const uint8_t* payload);
  static void OnChannelPlayed(void* self, const uint8_t* payload);
  static void OnAsyncSoundDataLengthResult(void* self, const uint8_t* payload);
  static void OnSynchronize(void* self, const uint8_t* payload);

  static constexpr int32_t kStartWaitMs = 10000;

  // --- State ----------------------------------------------------------------------
  int32_t mNextId = 0;
  std::map<int32_t, Channel> mChannelRecords;
  std::map<int32_t, std::unique_ptr<Scheduler>> mScheduled;
  Bus* mUserControls[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
  std::map<Symbol, Bus> mBuses;
  std::vector<Handle<PropertySet>> mBusKeySets;  // agent property sets whose keys call the buses
  BankSets mBankSetsByOwner;
  BankSets mBankUnloadRequests;
  BankSets mBankLoadRequests;
  // On the heap so that an audio thread left running at shutdown can go on
  // reading it after this object has gone (StopAttachedLibrary).
  std::unique_ptr<DialogBankRegistry> mpDialogBankStore = std::make_unique<DialogBankRegistry>();
  DialogBankRegistry& mDialogBanks = *mpDialogBankStore;
  SoundPlayReports mPlayReports;                // "ChannelPlayed" reports awaited by channel id
  Ptr<SoundBusSystem::BusHolder> mpMasterBusHolder;  // lent to the audio thread; null: its default buses
  SoundReverbDefinition mReverb = SoundReverbDefinition::FromPresetValues(0);  // last sent; preset 0 ("Off") at first
  Handle<SoundReverbDefinition> mhReverbSource;  // the definition mReverb came from (bus-holder mode)
  bool mbReverbSourceLoaded = false;
  bool mbInitComplete = false;
  bool mbSoundDisabled = false;
  bool mbBusesFromDescription = false;
  bool mbEventSystem = false;
  bool mbBanksSettled = false;
  bool mbLengthsPending = false;
  int32_t mHoldCounter = -1;
  int64_t mFrameCounter = 0;                    // performance counter at this frame's refresh
  bool mbLoadingCallActive = false;             // set by the object cache's loading call (see IsFrameHeld)
  bool mbAttached = false;                      // runs with the sound library's audio thread
  bool mbLoansKept = false;                     // the registry went to a thread left running
  // How long a request waits for the audio thread (tests shorten it).
  double mRequestTimeoutSeconds = kSoundRequestTimeoutSeconds;

  SceneAudioList<SceneAmbienceRecord> mSceneAmbience;
  SceneAudioList<SceneMusicRecord> mSceneMusic;
  // The listener as last seen on its agents and as last sent (see UpdateListenerState).
  struct ListenerState {
    Vector3 mTargetPosition, mStartPosition, mCurrentPosition;
    Quaternion mTargetOrientation, mStartOrientation, mCurrentOrientation;
    bool mbTargetHasOrigin = false;
    bool mbCurrentHasOrigin = false;
    WeakPtr<Agent> mpOriginAgent;
    Vector3 mTargetOrigin, mStartOrigin, mCurrentOrigin;
    float mCatchUpTimer = 0.0f;                 // seconds of glide left; 0: idle
    double mLastStep = 0.0;                     // clock seconds of the last glide step
    bool mbUnsent = false;                      // the last "UpdateListener" did not fit: send again
  } mListener;
  int32_t mReverbSnapshotId = -1;               // the scheduled playback of the reverb snapshot

  std::vector<Channel*> mChangedChannels;       // the frame's scratch lists, kept for their storage
  std::vector<int32_t> mFailedChannels;

  SoundMessageHandlerTable mToMainHandlers;
  SoundMessageQueue* mpToMainQueue = nullptr;
  SoundSystemInternal::AudioThread::Context* mpContext = nullptr;

 private:
  std::unique_ptr<SoundMessageQueue> mpOwnToMain;
  std::unique_ptr<SoundSystemInternal::AudioThread::Context> mpOwnContext;
};
