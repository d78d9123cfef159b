// SoundSynth: the soundbuild tool's synthesiser and encoders. It makes a
// described sound (SoundDescription::Sound) as 16-bit PCM and writes it as a
// RIFF WAV (with a "smpl" loop when the sound has one) or as an Ogg Vorbis
// stream. Both are reproducible: the noise comes from the sound's own seed
// and the Vorbis stream carries a fixed serial number.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "SoundDescription.h"

namespace SoundSynth {

struct Pcm {
  int32_t mRate = 48000;
  int32_t mChannels = 1;
  std::vector<int16_t> mSamples;                   // interleaved
  uint32_t Frames() const { return static_cast<uint32_t>(mSamples.size() / static_cast<size_t>(mChannels)); }
};

constexpr int kVorbisSerial = 0x454e4b31;

Pcm Make(const SoundDescription::Sound& sound);

// 44-byte header, "fmt " PCM 16-bit, "data"; a "smpl" chunk with one forward
// loop (sample frames, end inclusive) when loopEnd > loopStart.
std::vector<uint8_t> EncodeWave(const Pcm& pcm, int64_t loopStart = -1, int64_t loopEnd = -1);

// An Ogg Vorbis stream of the samples (quality 0.4); false with a reason.
bool EncodeVorbis(const Pcm& pcm, std::vector<uint8_t>& out, std::string& error);

// Reads the samples of every sound made from a file ("file" shape) from
// `folder`, and takes the file's rate, channels and length; false with a
// reason when a file is missing or not a 16-bit PCM WAV file.
bool LoadFiles(SoundDescription::Description& description, const std::string& folder, std::string& error);

// The sound's encoded bytes as the description asks (WAV or Ogg Vorbis).
bool Encode(const SoundDescription::Sound& sound, std::vector<uint8_t>& out, uint32_t& lengthMs, std::string& error);

}  // namespace SoundSynth
