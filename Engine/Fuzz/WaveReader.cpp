// Feeds arbitrary bytes to the sound library's WAV reader, directly and as a
// sound opened from memory that is then played on the virtual clock through
// its loop and sync points. A file the reader accepts must decode to exactly
// its frames, its loop and cue points must lie inside them, and nothing may
// be read outside the bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Sound/SoundLibrary.h"
#include "Sound/SoundLibraryControl.h"
#include "Sound/WaveReader.h"
#include "FuzzSeeds.h"

namespace {

void Put16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
  Put16(b, v & 0xFFFFu);
  Put16(b, v >> 16);
}
void Tag(std::vector<uint8_t>& b, const char* tag) { b.insert(b.end(), tag, tag + 4); }

// A small WAV: format, optional loop and cue chunks, then the data.
std::vector<uint8_t> Wave(uint16_t tag, uint16_t channels, uint16_t bits, uint32_t frames, bool loop, bool cues) {
  std::vector<uint8_t> b;
  Tag(b, "RIFF");
  Put32(b, 0);
  Tag(b, "WAVE");
  Tag(b, "fmt ");
  Put32(b, 16);
  Put16(b, tag);
  Put16(b, channels);
  Put32(b, 22050);
  Put32(b, 22050u * channels * bits / 8);
  Put16(b, static_cast<uint32_t>(channels * bits / 8));
  Put16(b, bits);
  if (loop) {
    Tag(b, "smpl");
    Put32(b, 60);
    for (int i = 0; i < 7; ++i) Put32(b, 0);
    Put32(b, 1);
    Put32(b, 0);
    Put32(b, 0);
    Put32(b, 0);
    Put32(b, frames / 4);
    Put32(b, frames / 2);
    Put32(b, 0);
    Put32(b, 0);
  }
  if (cues) {
    Tag(b, "cue ");
    Put32(b, 4 + 48);
    Put32(b, 2);
    for (uint32_t i = 0; i < 2; ++i) {
      Put32(b, i + 1);
      Put32(b, frames / 3 * (i + 1));
      Tag(b, "data");
      Put32(b, 0);
      Put32(b, 0);
      Put32(b, frames / 3 * (i + 1));
    }
  }
  Tag(b, "data");
  const uint32_t bytes = frames * channels * bits / 8;
  Put32(b, bytes);
  for (uint32_t i = 0; i < bytes; ++i) b.push_back(static_cast<uint8_t>(i * 37u));
  if (bytes & 1u) b.push_back(0);
  return b;
}

FMOD::System* System() {
  static FMOD::System* system = [] {
    SoundLibraryControl::SetJournalEnabled(false);
    SoundLibraryControl::SetClockMode(SoundLibraryControl::ClockMode::kManual);
    SoundLibraryControl::SetOutputMode(SoundLibraryControl::OutputMode::kNone);
    FMOD::System* made = nullptr;
    if (FMOD::System_Create(&made) != FMOD_OK || made->init(8, FMOD_INIT_NORMAL, nullptr) != FMOD_OK) std::abort();
    return made;
  }();
  return system;
}

}  // namespace

FuzzSeedList FuzzSeeds() {
  return {Wave(1, 1, 16, 64, true, true), Wave(1, 2, 8, 33, false, true), Wave(3, 1, 32, 20, true, false),
          Wave(1, 2, 24, 9, false, false)};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact copy, so that the sanitizer sees any read past the bytes.
  std::vector<uint8_t> bytes(data, data + size);
  SoundShim::WaveInfo info;
  if (SoundShim::WaveReader::Read(bytes.data(), bytes.size(), info) == SoundShim::WaveResult::kOk) {
    const std::vector<float> samples = SoundShim::WaveReader::Decode(bytes.data(), bytes.size(), info);
    if (samples.size() != static_cast<size_t>(info.mFrames) * static_cast<size_t>(info.mChannels)) std::abort();
    if (info.mHasLoop && (info.mLoopStart > info.mLoopEnd || info.mLoopEnd >= info.mFrames)) std::abort();
    for (uint32_t cue : info.mSyncPoints) {
      if (cue >= info.mFrames) std::abort();
    }
  }
  if (size == 0) return 0;

  // The same bytes through the library: open from memory, play to the end.
  FMOD_CREATESOUNDEXINFO exinfo{};
  exinfo.cbsize = sizeof(exinfo);
  exinfo.length = static_cast<uint32_t>(size);
  FMOD::Sound* sound = nullptr;
  if (System()->createSound(reinterpret_cast<const char*>(bytes.data()), FMOD_OPENMEMORY | FMOD_LOOP_NORMAL, &exinfo,
                            &sound) != FMOD_OK) {
    return 0;
  }
  FMOD::Channel* channel = nullptr;
  if (System()->playSound(sound, nullptr, false, &channel) == FMOD_OK) {
    channel->setLoopCount(2);
    for (int i = 0; i < 8; ++i) SoundLibraryControl::AdvanceClock(0.25);
  }
  sound->release();
  return 0;
}
