// AnimationMixerBase: the base of every mixer, the animated value that mixes
// the values of several playing sources driving one target. Each entry is a
// value with the controller that drives it, kept in the order they were
// added. A mixer can feed an entry of another mixer; it then keeps a link to
// that parent.
//
// Provisional: the mixing service's priorities, sorting, blend masks, fades
// and per-entry options are not built; entries, their removal by controller
// and the skipping of paused controllers are the least the mover needs.
//
// Ownership: a mixer holds a count on each of its values and controllers and
// is itself counted (AnimationValueInterfaceBase); a mixer flagged
// eFlag_OwnedByHolder belongs to the entry that holds it. The parent link
// owns nothing. Threads: main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "animation/playback/PlaybackController.h"
#include "animation/values/AnimationValueInterfaceBase.h"

class AnimationMixerBase;

// One mixer entry as its driving controller sees it: the controller keeps the
// entries it drives in mMixerEntries (the links of family 1) and tells each
// one when its active contribution, priority or additive mix changes; the
// owning mixer then sorts again when it is next read.
// Provisional: only the fields and notifications the controller uses are
// here; the mixers' entry bookkeeping and sorting replace the bodies.
class AnimationMixerValueInfo : public ListNode<AnimationMixerValueInfo, 0>,
                                public ListNode<AnimationMixerValueInfo, 1> {
 public:
  void ContributionChanged(float oldValue, float newValue);  // marks the mixer dirty
  void PriorityChanged(int32_t oldValue, int32_t newValue);  // marks the mixer dirty
  void AdditiveMixChanged(float oldValue, float newValue);   // marks the mixer dirty

  AnimationMixerBase* mpMixer = nullptr;             // the mixer that owns the entry
  Ptr<PlaybackController> mpController;              // the driving controller
  AnimationValueInterfaceBase* mpValue = nullptr;    // the contributing value
};

class AnimationMixerBase : public AnimationValueInterfaceBase {
 public:
  enum : uint32_t {
    eMixerFlag_SkipPausedControllers = 0x40000,      // entries whose root controller is paused count nothing
  };

  AnimationMixerBase() = default;

  AnimationMixerBase* GetMixer() override { return this; }
  // Brings the derived flags up to date. Provisional: entries are not
  // sorted by priority yet; the dirty bit is only cleared.
  void Sort() { mFlags &= ~uint32_t(eAnimValue_MixerDirty); }
  void AddValue(PlaybackController* controller, AnimationValueInterfaceBase* value) override;  // appended
  void RemoveValuesOf(PlaybackController* controller) override;                               // every entry of it
  int32_t GetValueCount() const { return static_cast<int32_t>(mEntries.size()); }

  uint32_t mMixerFlags = 0;                          // eMixerFlag_*
  AnimationMixerBase* mpParentMixer = nullptr;       // the mixer fed by this one, or null

 protected:
  struct Entry {
    Ptr<PlaybackController> mpController;
    Ptr<AnimationValueInterfaceBase> mpValue;
  };
  bool Counts(const Entry& entry) const;             // false when its paused root is to be skipped

  std::vector<Entry> mEntries;                       // in the order they were added
};
