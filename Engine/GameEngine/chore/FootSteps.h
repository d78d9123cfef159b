// FootSteps: the older footstep module of an agent, which plays sound files
// chosen in turn from the lists of a footstep bank.
//
// FootSteps::FootstepBank is a described value type: the property key of the
// module's banks holds a Map<Symbol, FootSteps::FootstepBank>. Only the two
// sound lists are described and stored; the positions of the next sound to
// play are run-time state, copied with the bank and new after a read.
//
// Ownership: banks are plain values of their holder.
// Threads: main thread.
#pragma once

#include <cstdint>

#include "containers/DCArray.h"
#include "containers/Map.h"
#include "handles/Handle.h"
#include "handles/HandleDescriptions.h"
#include "meta/MetaClassDescription.h"
#include "sound/SoundData.h"
#include "sound/SoundFootsteps.h"

// Provisional: the module itself (its fields, property keys, foot monitors,
// preloading and per-frame update) does not exist yet; only its bank type.
class FootSteps {
 public:
  struct FootstepBank {
    DCArray<Handle<SoundData>> mSounds;                                          // the "Default" material's sounds
    Map<SoundFootsteps::EnumMaterial, DCArray<Handle<SoundData>>> mMaterialFootsteps;  // per other material
    int32_t mNextSound = 0;                                                      // next index into mSounds
    Map<SoundFootsteps::EnumMaterial, int32_t> mNextMaterialSound;               // next index per material
  };
};

template <> struct MetaTypeName<FootSteps::FootstepBank> { static constexpr MetaName kName{"FootSteps::FootstepBank"}; };

// No flags; members "mSounds", "mMaterialFootsteps".
template <> struct MetaBuilder<FootSteps::FootstepBank> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
