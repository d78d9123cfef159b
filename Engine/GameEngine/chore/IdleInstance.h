// Idles: looping chores that keep a character alive between actions. An
// agent plays them in numbered slots (1 the background slot, 2 to 11 the
// idle slots 1 to 10); each slot holds one IdleInstance, which plays one idle
// chore at a time and changes to the next with a transition: a cut, or a
// linear or eased cross-fade of the chores' playback controllers.
//
// How long a transition lasts, its curve and the priority the slot's chores
// play at come from the slot's defaults (IdleSlotDefaults) in the game
// preferences, which an instance may override. Transition styles: 1 take the
// default, 2 cut, 3 linear (fade kind 0), 4 eased (fade kind 1). A time of -1
// means the default time and a time of 0 a cut.
//
// Ownership: an idle group owns its instances (IdleManager.h). An instance
// holds counts on its controllers; the callbacks it puts on them are taken
// off again whenever it lets a controller go, and all of them when it dies.
// Threads: main thread; callbacks arrive from the per-frame controller update.
#pragma once

#include <cstdint>

#include "containers/DCArray.h"
#include "core/String.h"
#include "core/Symbol.h"
#include "handles/Handle.h"
#include "handles/Ptr.h"
#include "meta/MetaClassDescription.h"

class Chore;
class PlaybackController;
class PropertySet;
class ResourceConcreteLocation;

struct IdleTransitionSettings {
  enum : int32_t { eStyle_Default = 1, eStyle_Cut = 2, eStyle_Linear = 3, eStyle_Eased = 4 };

  float mTransitionTime = 0.25f;                 // seconds; -1 the default
  int32_t mTransitionStyle = eStyle_Eased;       // the table above
  int32_t mTransitionStyleDummy = 0;             // the style as it is stored
};

struct IdleSlotDefaults {
  IdleTransitionSettings mTransitionInDefault;   // starting an idle in an empty slot
  IdleTransitionSettings mTransitionDefault;     // changing from one idle to the next
  IdleTransitionSettings mTransitionOutDefault;  // ending the slot's idle
  int32_t mBasePriority = 100;
  Symbol mSlotFriendlyName;
};

namespace IdleSlots {
constexpr int32_t kSlotCount = 11;               // slots 1 to 11
// The preference key of a slot's defaults; the empty text outside 1 to 11.
const String& GetSlotKey(int32_t slot);
extern const String kIdleSlotKeyPrefix;          // "Idle Defaults: Idle Slot "
}  // namespace IdleSlots

class IdleInstance {
 public:
  static constexpr int32_t kNotSetPriority = -99999;

  explicit IdleInstance(int32_t slot);            // overrides not set, nothing playing
  ~IdleInstance();                                // StopAll
  IdleInstance(const IdleInstance&) = delete;
  IdleInstance& operator=(const IdleInstance&) = delete;

  void Play(const Handle<Chore>& chore, int32_t style, float time);  // the chore becomes the slot's idle
  void Stop(int32_t style, float time);           // ends the slot's idle
  void StopAll();                                 // stops and kills every controller at once
  bool IsActive() const;                          // something playing or fading
  IdleSlotDefaults* GetSlotDefaults() const;      // the preferences' value for the slot, or null

  // The effective settings: the override, else the slot default, else the
  // class default (0.25 s, eased, priority 100).
  float GetTransitionInTime() const;
  float GetTransitionTime() const;
  float GetTransitionOutTime() const;
  int32_t GetTransitionInStyle() const;
  int32_t GetTransitionStyle() const;
  int32_t GetTransitionOutStyle() const;
  int32_t GetBasePriority() const;

  void MakeCurrent(PlaybackController* controller);       // a cut, or a fade-in that finished
  void OnFadeOutFinished(PlaybackController* controller);  // a fade-out that finished

  IdleSlotDefaults mOverrides;
  Ptr<PlaybackController> mpCurrent;
  DCArray<Ptr<PlaybackController>> mFadingIn;
  DCArray<Ptr<PlaybackController>> mFadingOut;
  int32_t mNextPriority = 100;
  int32_t mSlot = 0;

 private:
  Ptr<PlaybackController> StartChore(Chore& chore);  // at the next priority, playing and looping
  void RemoveFadeInCallbacks();
  void StopAndKillFadingIn(PlaybackController* keep);
};

template <> struct MetaTypeName<IdleTransitionSettings> {
  static constexpr MetaName kName{"IdleTransitionSettings"};
};
template <> struct MetaBuilder<IdleTransitionSettings> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
template <> struct MetaTypeName<IdleSlotDefaults> { static constexpr MetaName kName{"IdleSlotDefaults"}; };
template <> struct MetaBuilder<IdleSlotDefaults> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
