// AnimationMixerBase: the base of every mixer, the animated value that mixes
// the values of several playing sources driving one target. A mixer can feed
// an entry of another mixer; it then keeps a link to that parent.
//
// Ownership: a mixer belongs to the target that made it (or, flagged
// eFlag_OwnedByHolder, to the entry that holds it); the parent link owns
// nothing. Threads: main thread only.
#pragma once

#include "animation/values/AnimationValueInterfaceBase.h"

// Provisional: only the parent link exists; the entries, their sorting by
// priority and the mixing come with the mixers.
class AnimationMixerBase : public AnimationValueInterfaceBase {
 public:
  AnimationMixerBase* GetMixer() override { return this; }

  AnimationMixerBase* mpParentMixer = nullptr;      // the mixer fed by this one, or null
};
