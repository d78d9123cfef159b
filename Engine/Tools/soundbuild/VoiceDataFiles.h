// VoiceDataFiles: voice clips for the engine's voice data resource, made
// from WAV files with the Speex encoder: the header (VoiceData's members,
// written by the engine's serialiser) followed by the packets. The mode
// follows the sample rate: 8000 Hz narrowband, 16000 Hz wideband, 32000 Hz
// ultra-wideband; stereo is mixed down to mono. Packets are stored plain.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sound/VoiceData.h"

namespace VoiceDataFiles {

// Encodes mono 16-bit samples into packets; fills the header's members
// (length, packet sizes and positions, sample rate, mode). False with a
// reason for a sample rate that has no mode.
bool Encode(const std::vector<int16_t>& samples, int32_t sampleRate, VoiceData& header,
            std::vector<uint8_t>& packets, std::string& error);

// The bytes of a voice data file: the header through the serialiser, then the packets.
bool MakeFile(VoiceData& header, const std::vector<uint8_t>& packets, std::vector<uint8_t>& file, std::string& error);

// A WAV file's bytes to a voice data file's bytes; other rates are resampled
// to the highest mode rate not above theirs (8000 Hz at least).
bool FromWave(const std::vector<uint8_t>& wave, std::vector<uint8_t>& file, std::string& error);

}  // namespace VoiceDataFiles
