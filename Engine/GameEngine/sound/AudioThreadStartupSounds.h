// AudioThreadStartupSounds: the events the audio thread starts by itself once
// the library is set up: every event of the loaded banks whose user property
// "PlayAtStart" is true (the demo's fountain loop), so a game is heard
// before anything asks for a sound.
//
// Provisional: the main-thread facade does not play sounds yet; once it
// does, scenes start their own ambience and this goes.
//
// Threads: audio thread only.
#pragma once

#include <cstdint>

namespace FMOD::Studio {
class System;
}  // namespace FMOD::Studio

namespace SoundSystemInternal::AudioThread {

// Starts the marked events of every loaded bank and answers how many
// started; their instances go with the system. Nothing without a system.
int32_t StartStartupSounds(FMOD::Studio::System* studio);

}  // namespace SoundSystemInternal::AudioThread
