// Voice data files from WAV (VoiceDataFiles.h).
#include "VoiceDataFiles.h"

#include <speex/speex.h>

#include <algorithm>
#include <cmath>

#include "Sound/WaveReader.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "resources/ResourceAddress.h"

namespace VoiceDataFiles {

namespace {

// The results are Speex's own mode numbers, passed to speex_lib_get_mode and also stored in the
// header; -1 marks a rate without a mode.
int32_t ModeForRate(int32_t rate) {
  switch (rate) {
    case 8000: return 0;
    case 16000: return 1;
    case 32000: return 2;
    default: return -1;
  }
}

// The mode rate a WAV file's rate is taken to: the highest one not above it
// (8000 Hz at least).
int32_t TargetRate(int32_t rate) { return rate >= 32000 ? 32000 : rate >= 16000 ? 16000 : 8000; }

// Linear resampling of mono floats.
std::vector<float> Resample(const std::vector<float>& in, int32_t from, int32_t to) {
  // Returning early for empty input also protects the size() - 1 below, which would wrap around.
  if (from == to || in.empty()) return in;
  // The output keeps the duration, with the count rounded down: 441 samples from 44100 to 32000 Hz
  // become 320.
  const size_t count = static_cast<size_t>(double(in.size()) * to / from);
  std::vector<float> out(count);
  for (size_t i = 0; i < count; ++i) {
    // The output index is turned into a position in the input, and the two samples around it are
    // blended. From 44100 to 32000 Hz, i = 1 gives x = 1.378, so the result is about 62% of sample
    // 1 and 38% of sample 2. Past the last sample both indexes stay on it, so its value is
    // repeated.
    const double x = double(i) * from / to;
    const size_t j = std::min(static_cast<size_t>(x), in.size() - 1);
    const size_t k = std::min(j + 1, in.size() - 1);
    const double f = x - double(j);
    out[i] = static_cast<float>(in[j] * (1.0 - f) + in[k] * f);
  }
  return out;
}

}  // namespace

// Cuts the samples into frames of the size the mode asks for and makes one packet per frame. An
// unsupported rate is refused before the header or the packets are touched. Empty input succeeds
// with no packets and a length of 0.
bool Encode(const std::vector<int16_t>& samples, int32_t sampleRate, VoiceData& header,
            std::vector<uint8_t>& packets, std::string& error) {
  const int32_t mode = ModeForRate(sampleRate);
  if (mode < 0) {
    error = "voice data needs 8000, 16000 or 32000 samples per second, not " + std::to_string(sampleRate);
    return false;
  }
  void* encoder = speex_encoder_init(speex_lib_get_mode(mode));
  if (!encoder) {
    error = "the Speex encoder could not be made";
    return false;
  }
  int quality = 8;
  speex_encoder_ctl(encoder, SPEEX_SET_QUALITY, &quality);
  int rate = sampleRate;
  speex_encoder_ctl(encoder, SPEEX_SET_SAMPLING_RATE, &rate);
  int frameSize = 0;
  speex_encoder_ctl(encoder, SPEEX_GET_FRAME_SIZE, &frameSize);
  SpeexBits bits;
  speex_bits_init(&bits);
  packets.clear();
  header.mPacketPositions.ClearElements();
  std::vector<int16_t> frame(static_cast<size_t>(frameSize));
  std::vector<char> out(4096);
  // The encoder is kept across frames because each frame's coding builds on the ones before; only
  // the bit buffer is reset, so that a packet holds just its own frame.
  for (size_t start = 0; start < samples.size(); start += static_cast<size_t>(frameSize)) {
    // Clearing the frame pads a short last one with silence instead of leftovers from the frame
    // before. With 400 samples and a frame size of 160 there are three packets, the last with 80
    // samples and 80 zeros.
    std::fill(frame.begin(), frame.end(), int16_t(0));
    const size_t n = std::min(samples.size() - start, frame.size());
    std::copy_n(samples.begin() + static_cast<std::ptrdiff_t>(start), n, frame.begin());
    speex_bits_reset(&bits);
    speex_encode_int(encoder, frame.data(), &bits);
    const int bytes = speex_bits_write(&bits, out.data(), static_cast<int>(out.size()));
    // Taken before the packet is appended, so it is the packet's starting byte, counted from the
    // first packet and not from the start of the file.
    header.mPacketPositions.Add(static_cast<int32_t>(packets.size()));
    packets.insert(packets.end(), out.begin(), out.begin() + bytes);
  }
  speex_bits_destroy(&bits);
  speex_encoder_destroy(encoder);
  header.mbEncrypted = false;
  // The length comes from the real sample count, without the padding: 400 samples at 8000 Hz are
  // 0.05 s, though the packets cover 480.
  header.mLength = static_cast<float>(samples.size()) / static_cast<float>(sampleRate);
  header.mAllPacketsSize = static_cast<int32_t>(packets.size());
  header.mPacketSamples = frameSize;
  header.mSampleRate = sampleRate;
  header.mMode = mode;
  return true;
}

// The header must already be filled by Encode, because the packet sizes and positions it holds
// describe the bytes appended here. The packets go in raw, straight after the serialised header,
// and the closed stream is then read back into the output.
bool MakeFile(VoiceData& header, const std::vector<uint8_t>& packets, std::vector<uint8_t>& file, std::string& error) {
  MetaStream writer;
  if (!writer.BeginWriteToMemory(ResourceAddress(Symbol("voice")), 0) ||
      Meta::SerializeObject(&header, GetTypeDescription<VoiceData>(), nullptr, &writer) != 1) {
    error = "the voice data header does not serialise";
    return false;
  }
  if (!packets.empty() &&
      writer.WriteData(packets.data(), static_cast<uint32_t>(packets.size())) != static_cast<uint32_t>(packets.size())) {
    error = "the voice packets could not be written";
    return false;
  }
  Ptr<DataStream> stream = writer.CloseToDataStream();
  if (!stream) {
    error = "the voice data stream could not be closed";
    return false;
  }
  DataStreamInfo info;
  stream->GetInfo(info);
  file.assign(static_cast<size_t>(info.mSize), 0);
  DataStreamOp op;
  op.mpBuffer = file.data();
  op.mSize = static_cast<uint32_t>(file.size());
  // A short read counts as a failure, so a file cut off partway is never reported as a success.
  if (!file.empty() && (!stream->Read(op) || op.mProcessed != file.size())) {
    error = "the voice data stream could not be read back";
    return false;
  }
  return true;
}

// Goes from WAV bytes to floats, then to mono, to a rate Speex has a mode for, and to 16-bit
// samples for Encode and MakeFile.
bool FromWave(const std::vector<uint8_t>& wave, std::vector<uint8_t>& file, std::string& error) {
  SoundShim::WaveInfo info;
  const SoundShim::WaveResult result = SoundShim::WaveReader::Read(wave.data(), wave.size(), info);
  if (result != SoundShim::WaveResult::kOk) {
    error = std::string("not a WAV file the tool reads (") + SoundShim::WaveReader::ResultName(result) + ")";
    return false;
  }
  if (info.mSampleRate <= 0 || info.mChannels <= 0) {
    error = "a WAV file without samples";
    return false;
  }
  const std::vector<float> frames = SoundShim::WaveReader::Decode(wave.data(), wave.size(), info);
  std::vector<float> mono(info.mFrames);
  for (uint32_t i = 0; i < info.mFrames; ++i) {
    float sum = 0.0f;
    for (int32_t c = 0; c < info.mChannels; ++c) sum += frames[static_cast<size_t>(i) * info.mChannels + c];
    // Averaging keeps the mix within the range of its channels: 1.0 and 0.5 give 0.75, where a
    // plain sum would clip.
    mono[i] = sum / static_cast<float>(info.mChannels);
  }
  // 44100 Hz becomes 32000 and 22050 Hz becomes 16000, so Encode is never given a rate without a
  // mode.
  const int32_t rate = TargetRate(info.mSampleRate);
  const std::vector<float> resampled = Resample(mono, info.mSampleRate, rate);
  std::vector<int16_t> samples(resampled.size());
  for (size_t i = 0; i < resampled.size(); ++i) {
    samples[i] = static_cast<int16_t>(std::lround(std::clamp(resampled[i], -1.0f, 1.0f) * 32767.0f));
  }
  VoiceData header;
  std::vector<uint8_t> packets;
  // MakeFile runs only when Encode succeeded, and the error text comes from whichever step failed.
  return Encode(samples, rate, header, packets, error) && MakeFile(header, packets, file, error);
}

}  // namespace VoiceDataFiles
