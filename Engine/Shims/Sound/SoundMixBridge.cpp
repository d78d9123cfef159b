// The low-level objects' link to the mixer: sources for decoded sounds and,
// once the mixer is there, voices and buses for channels and groups.
//
// Provisional: no mixer is linked yet; sounds keep no audible source and
// the output is silent (offline renders answer zeros).
#include <cstring>

#include "Sound/SoundLibraryControl.h"
#include "Sound/SoundLowLevel.h"

namespace SoundLow {

FMOD_RESULT BridgeOpen(SystemImpl*) { return FMOD_OK; }
void BridgeClose(SystemImpl*) {}
void BridgeSync(SystemImpl*) {}
void BridgeRemoveVoice(SystemImpl*, ChannelImpl*) {}
void BridgeRemoveBus(SystemImpl*, GroupImpl*) {}

bool BridgeRender(SystemImpl* system, float* interleaved, uint32_t frames) {
  if (SoundLibraryControl::GetOutputMode() != SoundLibraryControl::OutputMode::kOffline || frames % 480 != 0) {
    return false;
  }
  std::memset(interleaved, 0, sizeof(float) * 2 * frames);
  AdvanceSystem(system, frames / 48000.0);
  return true;
}

std::shared_ptr<SoundShim::PcmSource> BridgeMemorySource(int32_t, int32_t, uint32_t, uint32_t, std::vector<float>,
                                                         std::vector<uint32_t>) {
  return nullptr;
}

FMOD_RESULT BridgeOpenVorbis(const uint8_t*, uint32_t, FMOD_MODE, ParsedSound&) { return FMOD_ERR_FORMAT; }

}  // namespace SoundLow
