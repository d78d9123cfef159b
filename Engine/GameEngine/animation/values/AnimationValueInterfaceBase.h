// AnimationValueInterfaceBase: the base of every animated value (keyframed
// and compressed values, procedural values, mixers, compound values): a
// named value with a flag word that playback evaluates over time.
//
// Ownership: a value belongs to whoever made it, except that a value whose
// flags carry eFlag_OwnedByHolder belongs to the one holder that keeps it
// (a mixer entry or a compound value), which deletes it.
// Threads: main thread only.
#pragma once

#include <cstdint>

#include "core/Symbol.h"
#include "meta/Flags.h"

class AnimationMixerBase;

// Provisional: only the name, the flags, the mixer query and the virtual
// destructor exist; evaluation, cloning, timing, names, serialisation and
// the value-type queries come with the animated-value subsystem.
class AnimationValueInterfaceBase {
 public:
  enum : uint32_t {
    eFlag_OwnedByHolder = 0x4000,                   // deleted by the holder that keeps it
    eFlag_Additive = 0x10000,
  };

  AnimationValueInterfaceBase() = default;
  AnimationValueInterfaceBase(const AnimationValueInterfaceBase&) = default;
  AnimationValueInterfaceBase& operator=(const AnimationValueInterfaceBase&) = default;
  virtual ~AnimationValueInterfaceBase() = default;

  virtual AnimationMixerBase* GetMixer() { return nullptr; }  // the value as a mixer, or null

  Symbol mName;
  Flags mFlags;
};
