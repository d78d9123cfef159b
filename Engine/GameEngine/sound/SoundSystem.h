// SoundSystem: the one object through which the engine uses sound. It lives
// on the main thread and owns the main-thread sound system (Implementation,
// SoundSystemImplementation.h): the channel records, the scheduled
// playbacks, the event-bank requests and the dialog bank registry, and
// through the sound library's set-up the audio thread.
//
// Every operation either changes main-thread state that the per-frame work
// (Update) turns into messages, or posts to the audio thread itself. A few
// are queries that wait for the answer; every wait has a time limit, after
// which the neutral answer (0, empty Symbol, false) is given. While the
// audio thread reported a failed start (or never answered), the system is
// disabled: every operation does nothing or gives its neutral answer, and
// Play answers {null, -1}.
//
// Playing: Play ties a sound file (SoundData), an event (SoundEventData) or
// a snapshot (SoundEventSnapshotData) to a PlaybackController that gives it
// time, length, volume, looping and scene. The controller owns the channel:
// a ChannelHolder hung on the controller's object data stops the channel
// when the controller goes.
//
// Ownership: one instance (Create/Destroy; Get is null outside). Threads:
// main thread only.
#pragma once

#include <cstdint>

#include "core/Symbol.h"
#include "core/Vector.h"
#include "handles/Handle.h"
#include "handles/HandleBase.h"
#include "handles/Ptr.h"
#include "handles/WeakPointer.h"
#include "meta/MetaClassDescription.h"
#include "sound/SoundEventName.h"

class Agent;
class PlaybackController;
class PropertySet;
class Scene;
class SoundData;
class SoundEventData;
class SoundEventSnapshotData;
class ChoreResource;
struct SoundBankWaveMapEntry;
namespace SoundSystemInternal::MainThread {
struct Channel;
}

class SoundSystem {
 public:
  class Implementation;

  // What can be played.
  enum AudioResourceKind : int32_t {
    eAudioResource_None = 0,
    eAudioResource_SoundData = 1,
    eAudioResource_SoundEventData = 2,
    eAudioResource_SoundEventSnapshotData = 3,
    eAudioResource_EventName = 4,
    eAudioResource_AmbienceDefinition = 5,
  };
  // What to play: a resource by handle, or an event by name (kind 4).
  struct AudioResource {
    AudioResource() = default;
    AudioResource(const Handle<SoundData>& h) : mHandle(h), mKind(eAudioResource_SoundData) {}
    AudioResource(const Handle<SoundEventData>& h) : mHandle(h), mKind(eAudioResource_SoundEventData) {}
    AudioResource(const Handle<SoundEventSnapshotData>& h) : mHandle(h), mKind(eAudioResource_SoundEventSnapshotData) {}
    // Takes the handle and its kind from the resource's type; a handle of any
    // other type leaves an empty handle and kind 0.
    AudioResource& operator=(const HandleBase& handle);
    // Same kind and, for kind 4, the same event name; else the same handle.
    bool operator==(const AudioResource& other) const;
    bool operator!=(const AudioResource& other) const { return !(*this == other); }
    bool IsNamedEvent() const { return mKind == eAudioResource_EventName && mEventName.mEventGuid != Symbol(); }
    bool IsLoaded() const { return mHandle.IsLoaded(); }   // the object is in memory (stamps its last use)
    bool IsLoadedSoundData() const { return mKind == eAudioResource_SoundData && IsLoaded(); }
    bool IsLoadedEventData() const { return mKind == eAudioResource_SoundEventData && IsLoaded(); }
    bool IsLoadedSnapshotData() const { return mKind == eAudioResource_SoundEventSnapshotData && IsLoaded(); }
    bool IsLoadedAmbience() const { return mKind == eAudioResource_AmbienceDefinition && IsLoaded(); }
    HandleBase mHandle;                 // empty for an event named only by its name
    SoundEventName<0> mEventName;       // kind 4
    int32_t mKind = eAudioResource_None;
  };

  // The caller's wishes for one play (defaults as constructed).
  struct PlayParams {
    Ptr<Agent> mpAgent;                 // the request keeps a weak pointer to it
    Scene* mpScene = nullptr;           // when set, the new controller joins that scene
    Ptr<PlaybackController> mpController;  // an existing controller to play on; null: a new one
    Symbol mName;                       // carried to the scheduler ("/Voice", an agent's name)
    float mPosition[3] = {0.0f, 0.0f, 0.0f};  // where the sound plays when mbPlayIn3d
    float mVolume = 1.0f;               // below 1: the controller's contribution
    float mFadeIn = 0.0f;               // seconds, when starting at once
    uint32_t mControllerFlags = 0;      // OR-ed into the controller's flags
    bool mbLooping = false;             // the controller's looping flag
    bool mbPlayIn3d = false;            // the channel takes mPosition
    bool mbStart = true;                // start playback at once
    bool mbOptionB = false;             // carried to the scheduler
    int8_t mStream = -1;                // -1: the sound's own "Play as Stream"; 0 or 1: this play's choice
    Symbol mBus;                        // output bus; empty: the sound's own
  };
  struct PlayResult {
    Ptr<PlaybackController> mpController;
    int32_t mChannelId = -1;
  };

  // What the scheduler is handed: a play request with its time windows.
  struct PlayRequest {
    HandleBase mResource;
    SoundEventName<0> mEventName;
    int32_t mKind = eAudioResource_None;
    Handle<PropertySet> mhResourceProperties;  // a chore track's own properties; empty otherwise
    WeakPtr<Agent> mpAgent;
    Ptr<PlaybackController> mpController;      // plays the sound
    Ptr<PlaybackController> mpTimeController;  // gives the time; null: mpController
    const ChoreResource* mpChoreResource = nullptr;  // carries the sound's animated values, or null
    Symbol mName;
    float mPosition[3] = {0.0f, 0.0f, 0.0f};
    float mVolumeScale = 1.0f;
    bool mbOptionB = false;
    bool mbLanguage = false;                   // a voice line
    bool mbPlayIn3d = false;
    bool mbLengthUnknown = false;
    bool mbDirect = false;                     // no controller: mVolumeScale and mBus are taken as they are
    int8_t mStream = -1;
    Symbol mBus;
    int32_t mEventNameKind = 0;                // N of mEventName: 0 event, 1 snapshot, 2 dialog line
    // A dialog line: the speaker's dialog bank, and the wave by name or by the line's id.
    Symbol mDialogBank;
    Symbol mVoiceWave;
    uint32_t mLanguageResourceId = 0;
    // Scheduling.
    bool mbPlayAtOnce = true;                  // one channel at once; else by windows
    bool mbStopAtWindowEnd = false;
    struct Window {
      float mStart;
      float mEnd;
    };
    Window* mpWindows = nullptr;               // mWindowCount {start, end} pairs, the time controller's seconds
    int32_t mWindowCount = 0;
  };

  // --- Lifecycle -------------------------------------------------------------------------------
  // Makes the system, starts the audio thread and waits (at most a few
  // seconds) for its start; `captureWavPath` as StartSoundLibrary's. A
  // second call changes nothing.
  static void Create(const char* captureWavPath = nullptr);
  // Makes the system without an audio thread: the caller plays the audio
  // thread's side, reading the frame and immediate queues and answering on
  // the reply queue (tools and tests). The start counts as answered with
  // the given flags.
  static void CreateDetached(bool eventSystem, bool disabled = false);
  static void Destroy();
  static SoundSystem* Get();
  // The program reports each positional event and each chore track's sound
  // it schedules on standard output ("sound: event at (x, y, z), volume v";
  // "sound: <name> on a chore track, priority p, flags 0x..." with
  // ", dialog bank <bank>" for a dialog line, named by its voice), for the
  // program's own checks. Kept across Create and Destroy.
  static void SetReportPlays(bool report);
  static bool Exists() { return Get() != nullptr; }
  static void Update();                         // once per frame whose game time step is above 0
  Implementation& GetImplementation() { return *mpImpl; }

  // --- Posted with the next frame ----------------------------------------------------------------
  void QueueSoundEventDataForPreload(const Symbol& name, float priority);
  void QueueSoundDataForPreload(const Symbol& name, const Symbol& location, float priority);
  void PreloadSoundData(const Symbol& name, const Symbol& location, int32_t mode);
  void UnloadSoundData(const Symbol& name, const Symbol& location);

  // --- Immediate ---------------------------------------------------------------------------------
  void MuteSystem(bool mute);
  void PauseSystem(bool pause);

  // --- Queries (wait for the audio thread, with a time limit) ----------------------------------
  float GetSoundDataLength(const Symbol& name, const Symbol& location, bool stream);
  float GetSoundEventLength(const Symbol& event);
  Symbol GetEventGuidFromDisplayName(const Symbol& displayName);
  float GetChannelRawTime(int32_t id);
  bool ShutdownTemporarily();
  bool RestartFromTemporaryShutdown();

  // --- Channels ----------------------------------------------------------------------------------
  void StopChannel(int32_t id);
  void SetChannelPitch(int32_t id, float pitch);
  void SetChannelRawTime(int32_t id, float seconds);
  void SetChannel3dDistances(int32_t id, float minimum, float maximum);
  void SetChannelEventParameter(int32_t id, const Symbol& name, float value);
  bool HasChannel(int32_t id) const;
  SoundSystemInternal::MainThread::Channel* FindAudioChannel(int32_t id);  // the channel record, or null
  // The playback's channels report whether they played: one that did not,
  // or that stops before it reported, ends the playback's controller, so a
  // script waiting for the controller goes on.
  void AwaitPlayReport(int32_t id);

  // --- Event banks -------------------------------------------------------------------------------
  void RequestEventBankLoad(const Symbol& bank, const Symbol& owner);
  void RequestEventBankUnload(const Symbol& bank, const Symbol& owner);
  void ReleaseEventBanksOfOwner(const Symbol& owner);

  // --- Dialog banks ------------------------------------------------------------------------------
  void LoadDialogSoundBank(const Symbol& owner, const Symbol& bank);
  void UnloadDialogSoundBank(const Symbol& owner, const Symbol& bank);
  // Lengths of dialog waves in the loaded dialog banks; 0 without a system
  // or when no bank lists the wave.
  static float GetDialogLineLength(uint32_t lineId);
  static float GetDialogWaveLength(const Symbol& wave);
  // The dialog bank a line's wave plays from: the owner's banks first, then
  // every owner's; the empty Symbol when no registered bank lists it.
  Symbol FindDialogBankOfWave(const Symbol& owner, const Symbol& wave) const;

  // --- Buses -------------------------------------------------------------------------------------
  // Binds every bus's parameter keys ("Audio Bus: <name> Volume", "... Reverb
  // Wet Level", and "... Low Pass Cutoff" / "... High Pass Cutoff" for a bus
  // whose filter is on) to the agent: a value the agent's runtime properties
  // hold goes to the bus, a missing key gets the bus's value (filters 1.0),
  // and a change of the key in the agent's properties sets the bus from then
  // on. Nothing with the event system or while disabled.
  void CreateBuses(Agent* agent);
  // Back to neutral effects ("audio_buses" agent): the voice bus's volume,
  // and every bus's reverb wet level and filter cutoffs, become 1.0, in the
  // buses and in the agent's runtime properties (filter keys only where they
  // exist). Nothing without that agent or its runtime properties.
  void ResetBusEffects();

  // --- Status ------------------------------------------------------------------------------------
  bool CanStartPlayback() const;
  bool IsEventSystemActive() const;
  bool IsDisabled() const;
  // The output's sample rate and speaker mode (the library's speaker-mode
  // value). Each asks while its kept value is 0 and then keeps both; the
  // answer is 0 while the audio thread has not set the library up (disabled,
  // detached, or before its start).
  int32_t GetOutputSampleRate();
  int32_t GetSpeakerMode();

  // --- Playing -----------------------------------------------------------------------------------
  PlayResult Play(const AudioResource& resource, const PlayParams& params);
  // Hands a caller-built request to the scheduler and hangs the new channel
  // on the request's controller; -1 when disabled.
  int32_t ScheduleRequest(const PlayRequest& request);

  // --- Scene music and ambience ------------------------------------------------------------------
  // What the scene wants to hear from the next posting frame on (a later call
  // before it replaces the request); an empty resource stops what plays.
  void SetSceneAmbience(Scene* scene, const AudioResource& resource, float volume);
  void SetSceneMusic(Scene* scene, const AudioResource& resource, float volume);
  // The scene's music goes on playing once the scene stops being the bottom
  // one, until a later scene takes it over or starts another music.
  void StartMusicDriftForSceneChange(Scene* scene);

 private:
  SoundSystem();
  ~SoundSystem();
  Implementation* mpImpl;
};

// The channel id hung on a controller, or -1 when none.
int32_t GetChannelIdOfController(const PlaybackController* controller);
// Hangs a new ChannelHolder with the id on the controller ("anon%p").
void AttachChannelToController(PlaybackController* owner, int32_t id);

// The id of one channel, kept in a controller's object data: stops the
// channel when the controller lets it go.
class SoundChannelHolder {
 public:
  SoundChannelHolder() = default;
  explicit SoundChannelHolder(int32_t id) : mChannelId(id) {}
  SoundChannelHolder(const SoundChannelHolder& other) = default;
  ~SoundChannelHolder();                        // stops the channel when the system exists
  int32_t mChannelId = -1;
};

template <> struct MetaTypeName<SoundChannelHolder> {
  static constexpr MetaName kName{"SoundSystem::Implementation::ChannelHolder"};
};
template <> struct MetaBuilder<SoundChannelHolder> {
  static void BuildTypeDescription(MetaClassDescription&) {}
};

// The hooks the chores' footsteps and the scenes call, filled while the
// system exists (Create) and emptied by Destroy.
void InstallSoundSystemHooks();
void RemoveSoundSystemHooks();
