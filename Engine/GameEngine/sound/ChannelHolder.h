// ChannelHolder (SoundSystem::Implementation::ChannelHolder): what a playing
// sound is and what drives its settings, shared by the scheduled playback
// that made it and every main-thread channel it made. It binds the play
// request (the resource, the controllers, the agent, the bus, the 3D
// position, the base volume) to the animated values that drive the
// channel's volume, pan, pitch, filters and event parameters: ten named
// parameter slots, extra slots for event parameters a track drives, and the
// event parameters set directly.
//
// A slot's value is its base track's value at the timing controller's time
// (or the start value), multiplied by each contribution's value at its own
// controller's time. A controller's time here is its effective time, the
// one the values under it are evaluated at (a chore track's controller that
// follows its chore's time keeps its own time at 0).
//
// Ownership: reference-counted (Ptr); the last release deletes it. The
// count changes with locked operations; everything else is main thread only.
// ReleaseControllers lets every controller go before a finished channel's
// holder is dropped, so no controller stays referenced by it.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <vector>

#include "core/Symbol.h"
#include "handles/Handle.h"
#include "handles/HandleBase.h"
#include "handles/Ptr.h"
#include "handles/WeakPointer.h"
#include "animation/playback/PlaybackController.h"
#include "sound/SoundEventName.h"
#include "sound/SoundSystem.h"

class Agent;
class Animation;
class AnimationValueInterfaceBase;
class PlaybackController;
class PropertySet;

namespace SoundSystemInternal::MainThread {

// One animated value that multiplies a slot, with the controller whose time
// it is read at.
struct ParameterContribution {
  AnimationValueInterfaceBase* mpValue = nullptr;
  Ptr<PlaybackController> mpController;
};

// A named channel setting driven by animated values.
struct ChannelParameterSlot {
  Symbol mName;
  AnimationValueInterfaceBase* mpBaseTrack = nullptr;   // read at the timing controller's time; null: none
  std::vector<ParameterContribution> mContributions;
};

// An animated volume curve read at a given time.
struct VolumeCurve {
  AnimationValueInterfaceBase* mpValue = nullptr;
  Ptr<PlaybackController> mpController;
};

// The value of an animated value at a time: absolute plus additive part.
float ValueAt(AnimationValueInterfaceBase* value, float time);
// The slot's value: the base track at the timing controller's time (start
// value without either), times every contribution (1.0 for one without a value).
float EvaluateSlot(const ChannelParameterSlot& slot, float start, const PlaybackController* timing);
// The same; most slots of a channel have neither track nor contribution, and
// every channel's slots are read each frame, so that case stays inline.
inline float Evaluate(const ChannelParameterSlot& slot, float start, const PlaybackController* timing) {
  if (!slot.mpBaseTrack && slot.mContributions.empty()) return start;
  return EvaluateSlot(slot, start, timing);
}
// Appends {value, controller}; nothing when either is null.
void AddContribution(ChannelParameterSlot& slot, AnimationValueInterfaceBase* value, PlaybackController* controller);
void ClearSlot(ChannelParameterSlot& slot);            // no base track, no contributions
// For every chore up the controller's ancestry (from `controller` itself),
// adds to the slot the float values named `key`, then `languageKey` for a
// localised line or else `sfxKey`, of the chore's own agent's track, each
// read at that chore's controller's time. A chore without an own agent's
// track, or a missing value, adds nothing.
void AddChoreContributions(ChannelParameterSlot& slot, PlaybackController* controller, bool language,
                           const Symbol& key, const Symbol& languageKey, const Symbol& sfxKey);
float EvaluateTrack(const VolumeCurve& curve, float time);  // 1.0 without a curve

class ChannelHolder {
 public:
  // The ten slots, in their fixed order.
  enum SlotIndex : int32_t {
    eSlot_Volume,
    eSlot_LangResVolume,
    eSlot_Pan,
    eSlot_SurroundDirection,
    eSlot_SurroundExtent,
    eSlot_LfeSend,
    eSlot_Pitch,
    eSlot_ReverbWetLevel,
    eSlot_LowPassCutoff,
    eSlot_HighPassCutoff,
    eSlotCount
  };

  ChannelHolder();                                     // slots named, nothing driven
  ~ChannelHolder();
  ChannelHolder(const ChannelHolder&) = delete;
  ChannelHolder& operator=(const ChannelHolder&) = delete;

  SoundSystem::AudioResource GetAudioResource() const;   // kind, handle and event name
  ChannelParameterSlot* FindSlot(const Symbol& name);    // one of the ten, or null
  void ReleaseControllers();                           // both controllers, the ten slots, the extra slots
  // When the sound file is loaded: the property set, the stream property,
  // the chore animation's tracks as base tracks, and the chores' pitch,
  // reverb and filter contributions (made afresh for every channel the
  // holder starts, so a holder with several windows holds them once).
  void PrepareSoundDataHolder();
  // "Sound Data: Play as Stream" true sets the loaded sound's stream flag;
  // false never clears it.
  void ApplyStreamProperty();
  // The controller-driven volume factor (see the source).
  float StartVolume() const;

  // --- The play request ---------------------------------------------------------------------
  int32_t mKind = SoundSystem::eAudioResource_None;
  HandleBase mResource;
  SoundEventName<0> mEventName;
  int32_t mEventNameKind = 0;                   // N of the event name: 0 event, 1 snapshot, 2 dialog
  Handle<PropertySet> mhProperties;             // the sound's property set
  WeakPtr<Agent> mpAgent;                       // carries the sound in 3D
  Ptr<PlaybackController> mpController;         // plays the sound
  Ptr<PlaybackController> mpTimeController;     // gives the time the tracks are read at
  Animation* mpChoreAnimation = nullptr;        // a chore's tracks for this sound, or null
  Symbol mName;
  Symbol mBus;
  float mPosition[3] = {0.0f, 0.0f, 0.0f};      // the explicit 3D position
  float mVolumeScale = 1.0f;                    // the base volume
  bool mbUseExplicitPosition = false;
  bool mbPlayIn3d = false;
  bool mbLanguage = false;                      // a localised line
  bool mbDirect = false;                        // base volume and bus are taken as they are
  bool mbOptionB = false;
  bool mbWaitingForLength = false;              // the controller has the provisional length
  bool mbReportPlayed = false;                  // its channels report whether they played (a waiting script)
  int8_t mStream = -1;                          // the play's choice; -1: the sound's own
  // Settings given through the facade for the whole playback.
  float mPitch = 1.0f;                          // the pitch factor
  float mMinDistance = -1.0f;                   // 3D distances; -1: unset
  float mMaxDistance = -1.0f;
  float mSeekTime = -1.0f;                      // a pending seek in seconds; -1: none
  VolumeCurve mVolumeCurve;
  ChannelParameterSlot mSlots[eSlotCount];
  std::vector<ChannelParameterSlot> mExtraSlots;  // event parameters driven by tracks
  std::map<Symbol, float> mParameters;          // event parameters set directly
  // Dialog lines.
  Symbol mDialogBank;                           // the speaker's bank, empty when none
  Symbol mVoiceWave;
  uint32_t mLanguageResourceId = 0;

  int32_t GetRefCount() const { return mRefCount.load(std::memory_order_acquire); }
  void AddRef(int32_t delta);                   // deletes the holder at 0

 private:
  std::atomic<int32_t> mRefCount{0};
};

inline void PtrRefCountHook(ChannelHolder* holder, int delta) { holder->AddRef(delta); }

}  // namespace SoundSystemInternal::MainThread
