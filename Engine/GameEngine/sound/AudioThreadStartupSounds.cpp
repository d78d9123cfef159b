// The events the audio thread starts by itself (AudioThreadStartupSounds.h).
#include "sound/AudioThreadStartupSounds.h"

#include <cstddef>
#include <vector>

#include "Sound/StudioLibrary.h"

namespace SoundSystemInternal::AudioThread {

// Walks every event of every bank the studio system lists and starts one instance of each whose
// boolean user property PlayAtStart is true. A bank or event whose query fails is passed over, so
// the others still start; a missing system or failed bank listing ends the call with 0.
int32_t StartStartupSounds(FMOD::Studio::System* studio) {
  int32_t started = 0;
  int32_t bankCount = 0;
  if (studio == nullptr || studio->getBankCount(&bankCount) != FMOD_OK || bankCount <= 0) return started;
  std::vector<FMOD::Studio::Bank*> banks(static_cast<size_t>(bankCount), nullptr);
  // The call writes the number of entries it filled back into bankCount, which then bounds the
  // loop.
  if (studio->getBankList(banks.data(), bankCount, &bankCount) != FMOD_OK) return started;
  for (int32_t b = 0; b < bankCount; ++b) {
    int32_t eventCount = 0;
    if (banks[b]->getEventCount(&eventCount) != FMOD_OK || eventCount <= 0) continue;
    std::vector<FMOD::Studio::EventDescription*> events(static_cast<size_t>(eventCount), nullptr);
    if (banks[b]->getEventList(events.data(), eventCount, &eventCount) != FMOD_OK) continue;
    for (int32_t e = 0; e < eventCount; ++e) {
      FMOD_STUDIO_USER_PROPERTY property{};
      if (events[e]->getUserProperty("PlayAtStart", &property) != FMOD_OK ||
          property.type != FMOD_STUDIO_USER_PROPERTY_TYPE_BOOLEAN || !property.boolvalue)
        continue;
      FMOD::Studio::EventInstance* instance = nullptr;
      if (events[e]->createInstance(&instance) != FMOD_OK || instance == nullptr) continue;
      // Only an instance that fails to start is released here.
      if (instance->start() == FMOD_OK)
        ++started;
      else
        instance->release();
    }
  }
  return started;
}

}  // namespace SoundSystemInternal::AudioThread
