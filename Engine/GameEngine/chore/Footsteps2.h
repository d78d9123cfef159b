// Footsteps2: the footstep module of an agent that plays sound events.
//
// Footsteps2::FootstepBank is a described value type: the module's default
// bank and its map of banks by name (Map<Symbol, Footsteps2::FootstepBank>)
// are property values. A bank names the event of the "Default" material and
// one event per other material.
//
// Ownership: banks are plain values of their holder.
// Threads: main thread.
#pragma once

#include "containers/Map.h"
#include "meta/MetaClassDescription.h"
#include "sound/SoundEventName.h"
#include "sound/SoundFootsteps.h"

// Provisional: the module itself (its fields, property keys, foot tracking
// and per-frame update) does not exist yet; only its bank type.
class Footsteps2 {
 public:
  struct FootstepBank {
    SoundEventName<0> mEventName;                                           // the "Default" material's event
    Map<SoundFootsteps::EnumMaterial, SoundEventName<0>> mMaterialMap;      // per other material
  };
};

template <> struct MetaTypeName<Footsteps2::FootstepBank> { static constexpr MetaName kName{"Footsteps2::FootstepBank"}; };

// No flags; members "mEventName", "mMaterialMap".
template <> struct MetaBuilder<Footsteps2::FootstepBank> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
