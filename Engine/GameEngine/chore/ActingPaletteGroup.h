// ActingPaletteGroup: one idle group of a palette class: its idle (and the
// talking idle and mumbling mouth that go with it), its weight in the random
// choice of a group, its transition settings and entries.
//
// A plain record owned by its class (which issues its id); copies copy
// every member, the id and the transition list included.
// Threads: main thread, or the loading thread that reads its guide.
#pragma once

#include <cstdint>

#include "chore/AnimOrChore.h"
#include "containers/ContainerDescriptions.h"
#include "containers/List.h"
#include "core/String.h"
#include "core/UID.h"
#include "meta/EnumBase.h"
#include "meta/MetaClassDescription.h"

class ActingPaletteGroup : public UID::Owner {
 public:
  // The fade curve of an idle transition.
  struct EnumIdleTransition : EnumBase {
    enum : int32_t { eTransitionLinear = 1, eTransitionEaseInOut = 2, eTransitionUnused = 3 };
    int32_t mVal = eTransitionLinear;
  };
  // One transition entry: an animation or chore with a name and timings.
  struct ActingPaletteTransition {
    AnimOrChore mTransitionIn;
    String mTransition;
    float mCenterOffset = 0.0f;
    float mPreDelay = 0.2f;
    float mPostDelay = 0.2f;
    float mFadeTime = 0.4f;
  };

  ActingPaletteGroup() : mName("New Palette Group") {}
  MetaClassDescription* GetTypeDescription() const override;
  // The override, or (negative override) the project's "Style Idle
  // Transition Time", 0.5 without one; *pUsedDefault tells which.
  float GetIdleTransitionTime(bool* pUsedDefault) const;
  void* GetMetaObject() override { return this; }

  String mName;                                     // compared ignoring case by lookups
  AnimOrChore mIdle;                                // the group's idle
  AnimOrChore mTalkingIdle;                         // idle while talking
  AnimOrChore mMumbleMouth;                         // mouth animation for mumbling
  float mWeight = 1.0f;                             // weight in the random choice of a group
  float mIdleTransitionTimeOverride = -1.0f;        // negative: the project's time
  EnumIdleTransition mIdleTransitionKind;
  List<ActingPaletteTransition> mTransitions;
  AnimOrChore mTransitionIn;                        // played when entering the group
  AnimOrChore mTransitionOut;                       // played when leaving it
  float mRandomAutoMin = 0.0f;
  float mRandomAutoMax = 0.0f;
};

inline void PtrRefCountHook(ActingPaletteGroup*, int) {}  // classes own their groups

template <> struct MetaTypeName<ActingPaletteGroup> { static constexpr MetaName kName{"ActingPaletteGroup"}; };
template <> struct MetaTypeName<ActingPaletteGroup::EnumIdleTransition> {
  static constexpr MetaName kName{"ActingPaletteGroup::EnumIdleTransition"};
};
template <> struct MetaTypeName<ActingPaletteGroup::ActingPaletteTransition> {
  static constexpr MetaName kName{"ActingPaletteGroup::ActingPaletteTransition"};
};

// Members Baseclass_UID::Owner, mName, mIdle, mTalkingIdle, mMumbleMouth,
// mWeight, mTransitionIn, mTransitionOut, mTransitions,
// mIdleTransitionTimeOverride, mIdleTransitionKind, mRandomAutoMin,
// mRandomAutoMax; id 74 (the member serialiser).
template <> struct MetaBuilder<ActingPaletteGroup> {
  static const MetaObjectOperations kOperations;
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};
// "transitionLinear" 1, "transitionEaseInOut" 2, "transitionUnused" 3.
template <> struct MetaBuilder<ActingPaletteGroup::EnumIdleTransition> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
// Members mTransition, mTransitionIn, mCenterOffset, mPreDelay, mPostDelay, mFadeTime.
template <> struct MetaBuilder<ActingPaletteGroup::ActingPaletteTransition> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
