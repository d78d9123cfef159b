// AnimationMixerBase: the base of every mixer, the animated value that mixes
// the values of several playing sources driving one target (a bone, a mover,
// a property ...). Each entry (AnimationMixerValueInfo) pairs a value with the
// controller that drives it; the base keeps the entries sorted by their
// controllers' priorities, apart from those that contribute nothing, and the
// subclasses (AnimationMixer<T>) mix the sorted entries in ComputeValue.
//
// Sorting is lazy: adding, removing and the controllers' change
// notifications only mark the mixer and every mixer above it dirty
// (eAnimValue_MixerDirty); the first reader sorts (Sort). A mixer can be the
// value of another mixer's entry; it then keeps a link to that parent.
//
// Ownership: each entry holds one count on its controller and one on its
// value (a value flagged eAnimValue_EngineCreated that nothing else counts is
// therefore deleted with its entry), one reference and one lock on its
// resource when it names one. Entries come from the "AnimationMixerValueInfo"
// pool. A copied mixer starts without entries. The parent link owns nothing.
// Threads: main thread only; nothing here locks.
#pragma once

#include <cstdint>

#include "animation/playback/PlaybackController.h"
#include "animation/values/AnimationValueInterfaceBase.h"
#include "containers/LinkedList.h"
#include "handles/HandleBase.h"

class AnimationMixerBase;

// One entry of a mixer; linked into one of the mixer's two lists (family 0)
// and into its controller's mMixerEntries (family 1).
class AnimationMixerValueInfo : public ListNode<AnimationMixerValueInfo, 0>,
                                public ListNode<AnimationMixerValueInfo, 1> {
 public:
  AnimationMixerValueInfo() = default;
  AnimationMixerValueInfo(const AnimationMixerValueInfo&) = delete;
  AnimationMixerValueInfo& operator=(const AnimationMixerValueInfo&) = delete;
  ~AnimationMixerValueInfo();                       // cuts a child mixer's link; releases value, lock, controller

  // Notifications from the controller; each marks the mixer dirty only when
  // the change can alter the active set or the lowest additive priority.
  void ContributionChanged(float oldValue, float newValue);  // crossing 1e-5
  void PriorityChanged(int32_t oldValue, int32_t newValue);  // always
  void AdditiveMixChanged(float oldValue, float newValue);   // crossing 1.0

  static void* operator new(size_t size) noexcept;  // a block of the entry pool, or null
  static void operator delete(void* block) noexcept;

  AnimationMixerBase* mpMixer = nullptr;            // the mixer that owns the entry
  Ptr<PlaybackController> mpController;             // the driving controller (counted)
  Ptr<AnimationValueInterfaceBase> mpValue;         // the contributing value (counted)
  HandleBase mhResource;                            // resource played from (one lock held); usually empty
  const float* mpContributionScale = nullptr;       // the adder's weight; the first float counts
};

class AnimationMixerBase : public AnimationValueInterfaceBase {
 public:
  using EntryList = LinkedList<AnimationMixerValueInfo, 0>;
  static constexpr int32_t kNoAdditivePriority = 9999999;

  AnimationMixerBase() = default;                   // no entries, flags 0, no parent
  // Name, flags, parent link and lowest additive priority; the entries stay
  // with the source, so that each is released once.
  AnimationMixerBase(const AnimationMixerBase& other);
  AnimationMixerBase& operator=(const AnimationMixerBase&) = delete;
  ~AnimationMixerBase() override;                   // frees every entry; nothing is marked dirty

  // --- Operations of an animated value ---------------------------------------------------
  AnimationMixerBase* GetMixer() override { return this; }
  bool IsConstant() const override { return false; }
  bool IsEmpty() const override { return false; }   // also without entries
  // Adds one entry, inactive until the next sort. A null resource scale
  // weighs 1.0.
  void AddValue(PlaybackController* controller, AnimationValueInterfaceBase* value, const HandleBase& resource,
                const float* contributionScale) override;
  void AddValue(PlaybackController* controller, AnimationValueInterfaceBase* value);  // no resource, weight 1
  bool RemoveValuesOf(PlaybackController* controller) override;  // every entry of it; true when any went

  // --- Sorting and state ------------------------------------------------------------------
  void Sort() {                                     // sorts when dirty
    if (mFlags & eAnimValue_MixerDirty) SortValues();
  }
  void SortValues();                                // rebuilds both lists and the derived bits
  void SetDirty();                                  // this mixer and every one above it
  void SetAdditive(bool additive);                  // changes bit 0x10000; parents marked dirty
  void SetEnabled(bool enabled);                    // changes bit 0x1; parents marked dirty
  // The first entry (active list first) of the controller whose value's
  // additive bit equals additive; null when none.
  AnimationMixerValueInfo* FindValueInfo(PlaybackController* controller, bool additive);
  int32_t GetValueCount() const { return mActiveValues.GetCount() + mInactiveValues.GetCount(); }

  // Members, in the order of the object.
  EntryList mInactiveValues;                        // added since the last sort, or contributing nothing
  EntryList mActiveValues;                          // contributing, in descending controller priority
  AnimationMixerBase* mpParentMixer = nullptr;      // the mixer one of whose entries holds this one
  int32_t mLowestAdditivePriority = kNoAdditivePriority;  // lowest priority of an additive active entry

 protected:
  // The shared block pool of the concrete mixer classes.
  static void* PoolNew(size_t size) noexcept;
  static void PoolDelete(void* block) noexcept;

 private:
  void AddValueInfo(PlaybackController* controller, AnimationValueInterfaceBase* value, const HandleBase& resource,
                    const float* contributionScale);
  void InsertActiveByPriority(AnimationMixerValueInfo* entry);
  void MarkParentsDirty();
  // When `resource` is a loadable transition map, gives each of its group
  // infos, in key order, the priority of its group in the group file (0 for
  // a group the file lacks); without the file nothing changes.
  void ApplyGroupPriorities(const HandleBase& resource);
};

// An entry counts as active when its controller's active contribution is at
// least this (a NaN does not).
constexpr float kMixerActiveContribution = 1e-5f;
