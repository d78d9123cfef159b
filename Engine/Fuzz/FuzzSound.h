// The sound library of the fuzz targets that play what they read: one
// system, made once per process, that mixes offline (no device, no journal).
#pragma once

#include <cstdlib>

#include "Sound/SoundLibrary.h"
#include "Sound/SoundLibraryControl.h"

inline FMOD::System* FuzzSoundSystem() {
  static FMOD::System* system = [] {
    SoundLibraryControl::SetJournalEnabled(false);
    SoundLibraryControl::SetOutputMode(SoundLibraryControl::OutputMode::kOffline);
    FMOD::System* made = nullptr;
    if (FMOD::System_Create(&made) != FMOD_OK || made->init(8, FMOD_INIT_NORMAL, nullptr) != FMOD_OK) std::abort();
    return made;
  }();
  return system;
}
