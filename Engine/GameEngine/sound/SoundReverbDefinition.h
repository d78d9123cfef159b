// SoundReverbDefinition and SoundReverbPreset: a scene's reverb, as a
// resource of its own (extension "reverb") named by the scene agent's key
// "Scene Audio: Reverb Definition", or as a preset number ("Scene Audio
// Reverb") handed to the sound system.
//
// Ownership: loaded definitions belong to the object cache; a preset is a
// plain value. Threads: main thread only.
#pragma once

#include <cstdint>

#include "handles/HandleDescriptions.h"

// Provisional: the reverb values, the type descriptions of both types and of
// Handle<SoundReverbDefinition> come with the sound system; until then no
// property key can hold either, so the scene keys bound to them wait.
class SoundReverbDefinition {};

struct SoundReverbPreset {
  int32_t mPreset = 0;                              // preset number; negative: none
};

template <> struct MetaBuilder<Handle<SoundReverbDefinition>> { static constexpr bool kUndescribed = true; };
