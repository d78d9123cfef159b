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
#include <string>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "animation/playback/PlaybackController.h"
#include "core/Symbol.h"
#include "handles/Handle.h"
#include "handles/HandleBase.h"
#include "handles/PropertySet.h"
#include "handles/Ptr.h"
#include "sound/DialogBankRegistry.h"
#include "sound/SoundBusSystem.h"
#include "sound/SoundChannelState.h"
#include "sound/SoundMessageHandlerTable.h"
#include "sound/SoundMessageQueue.h"
#include "sound/SoundSystem.h"

class Agent;
class AnimationValueInterfaceBase;
class ChoreResource;
class SyncEvent;
class SoundMessageBuffer;
namespace SoundSystemInternal::AudioThread {
class Context;
}  // namespace SoundSystemInternal::AudioThread

namespace SoundSystemInternal::MainThread {

// One animated float that scales a sound, read at its controller's time.
// The value belongs to a chore, which stays loaded while its controller
// plays; once the controller stops the last value read holds.
struct SoundContribution {
  AnimationValueInterfaceBase* mpValue = nullptr;   // not owned
  Ptr<PlaybackController> mpController;
  float mLastValue = 1.0f;
  float Evaluate() { return mpValue ? EvaluateValue() : mLastValue; }
  float EvaluateValue();
};
using SoundContributionList = std::vector<SoundContribution>;
float EvaluateContributionList(SoundContributionList& list);
inline float EvaluateContributions(SoundContributionList& list) {  // the product; 1 when empty
  return list.empty() ? 1.0f : EvaluateContributionList(list);
}

// An event parameter a chore animates, with the chores' scales of it.
struct SoundParameterBinding {
  Symbol mName;
  SoundContribution mValue;                      // the parameter's curve at the sound's clock
  SoundContributionList mContributions;
};

// Whether a controller plays: a root once started, a chore track's
// controller while its chore's tree is active; not once it has finished.
inline bool IsControllerPlaying(const PlaybackController* controller) {
  return controller->HasFlag(PlaybackController::eActive) && !controller->HasFlag(PlaybackController::eFinished);
}

// Whether a chore sound's animated value is something other than an event
// parameter ("time", "contribution", "LangRes Volume" and the two reserved
// trigger names).
bool IsNonParameterChoreKey(const Symbol& key);

// What a channel plays and where it takes its settings from; shared by the
// scheduled playback that made it and every channel it made.
class SoundChannelSource {
 public:
  int32_t mKind = SoundSystem::eAudioResource_None;
  HandleBase mResource;
  SoundEventName<0> mEventName;
  int32_t mEventNameKind = 0;                   // N of the event name: 0 event, 1 snapshot, 2 dialog
  Ptr<PlaybackController> mpController;         // plays the sound
  Ptr<PlaybackController> mpTimeController;     // gives the time
  Symbol mName;
  Symbol mBus;
  float mPosition[3] = {0.0f, 0.0f, 0.0f};
  float mVolumeScale = 1.0f;
  bool mbPlayIn3d = false;
  bool mbLanguage = false;
  bool mbOptionB = false;
  bool mbWaitingForLength = false;              // the controller has the provisional length
  int8_t mStream = -1;                          // the play's choice; -1: the sound's own
  // Settings given through the facade for the whole playback.
  float mPitch = 1.0f;
  float mMinDistance = -1.0f;                   // 3D distances; -1: unset
  float mMaxDistance = -1.0f;
  std::map<Symbol, float> mParameters;          // event parameters
  // The sound file's own settings, read once at the first channel.
  bool mbPropertiesRead = false;
  float mPropVolume = 1.0f;                     // linear, from "Sound Data: Volume dB"
  float mPropReverbWet = 1.0f;
  float mPropPitch = 1.0f;
  Symbol mPropBus;
  bool mbPropStream = false;
  bool mbPropLowPass = false;
  bool mbPropHighPass = false;
  float mPropLowPassCutoff = 22000.0f;
  float mPropHighPassCutoff = 0.0f;
  // What the chores that play the sound add: "Chore Volume" and its language
  // or sfx form for every chore up the controller's ancestry, the track's
  // own "LangRes Volume", and one binding per animated event parameter.
  SoundContributionList mVolumeContributions;
  std::vector<SoundParameterBinding> mParameterBindings;
  SoundContribution mLangResVolume;              // the track's "LangRes Volume"
  // Dialog lines.
  Symbol mDialogBank;                           // the speaker's bank, empty when none
  Symbol mVoiceWave;
  uint32_t mLanguageResourceId = 0;

  int32_t GetRefCount() const { return mRefCount.load(std::memory_order_acquire); }
  void AddRef(int32_t delta);                   // deletes the source at 0

 private:
  std::atomic<int32_t> mRefCount{0};
};

inline void PtrRefCountHook(SoundChannelSource* source, int delta) { source->AddRef(delta); }

// One channel the audio thread was asked to play.
struct Channel {
  SoundChannelState mState;
  std::vector<Symbol> mChangedParameters;       // in order, no duplicates
  std::map<Symbol, float> mParameters;          // event parameter values
  float mLevel = 1.0f;
  Ptr<SoundChannelSource> mpSource;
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
  Ptr<SoundChannelSource> mpSource;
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
  using Source = SoundSystemInternal::MainThread::SoundChannelSource;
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
  float ComputeUserControlVolume(int32_t index) const;
  void PostChannelChanges(SoundMessageBuffer& buffer, const std::vector<Channel*>& changed,
                          std::vector<int32_t>& failed);
  void RemoveFailedChannels(const std::vector<int32_t>& failed);

  // --- Channels -------------------------------------------------------------------
  int32_t CreateChannel(const Ptr<Source>& source);
  Channel* FindChannel(int32_t id);
  void RefreshChannelFromSource(Channel& channel, bool firstTime);
  // 0: not posted (no room; kept for the next frame), 1: posted, -1: failed (erase).
  int32_t StartChannel(SoundMessageBuffer& buffer, Channel& channel);
  int32_t PostPlaySoundData(SoundMessageBuffer& buffer, Channel& channel);
  int32_t PostPlaySoundEventData(SoundMessageBuffer& buffer, Channel& channel);
  int32_t PostPlayAmbience(SoundMessageBuffer& buffer, Channel& channel);
  bool PostRemainingChanges(SoundMessageBuffer& buffer, Channel& channel);
  void SetChannelEventParameter(Channel& channel, const Symbol& name, float value);
  void EndChannelWithController(int32_t id);

  // --- Scheduling -----------------------------------------------------------------
  Scheduler* SchedulePlayback(const SoundSystem::PlayRequest& request);
  // Binds a new source to the chores that play it (volumes, parameters).
  void BindChoreSound(Source& source, const ChoreResource* track, PlaybackController* controller);
  // Adds to `target` the values named `key` and (language flag) `languageKey`
  // or `sfxKey` of the own agent's track of every chore up from `controller`.
  static void BindChoreContributions(SoundSystemInternal::MainThread::SoundContributionList& target,
                                     PlaybackController* controller, bool language, const Symbol& key,
                                     const Symbol& languageKey, const Symbol& sfxKey);
  Scheduler* FindScheduler(int32_t id);

  // --- Posting --------------------------------------------------------------------
  bool PostFrame(Symbol kind, const void* payload, uint32_t size);   // into the frame queue's write buffer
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
  DialogBankRegistry mDialogBanks;
  Ptr<SoundBusSystem::BusHolder> mpMasterBusHolder;  // lent to the audio thread; null: its default buses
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

  std::vector<Channel*> mChangedChannels;       // the frame's scratch lists, kept for their storage
  std::vector<int32_t> mFailedChannels;

  SoundMessageHandlerTable mToMainHandlers;
  SoundMessageQueue* mpToMainQueue = nullptr;
  SoundSystemInternal::AudioThread::Context* mpContext = nullptr;

 private:
  std::unique_ptr<SoundMessageQueue> mpOwnToMain;
  std::unique_ptr<SoundSystemInternal::AudioThread::Context> mpOwnContext;
};
