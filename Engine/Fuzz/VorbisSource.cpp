// Feeds arbitrary bytes to the sound library's Ogg Vorbis reader: decoded
// whole, opened as a pumped stream that is read through its ring (from the
// start, after a jump near the end and across the loop's wrap), and opened
// from memory through the library as a sample and as a stream, both played
// in an offline mix. A stream the reader opens must keep its frames' count
// and reads inside their buffers, a whole decode must give whole frames, and
// nothing may be read outside the bytes (run under the address sanitizer).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Sound/PcmSource.h"
#include "Sound/SoundLibrary.h"
#include "Sound/SoundLibraryControl.h"
#include "Sound/VorbisSource.h"
#include "SoundSynth.h"
#include "FuzzSeeds.h"
#include "FuzzSound.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// A tone of `frames` frames, encoded.
std::vector<uint8_t> Vorbis(int32_t rate, int32_t channels, uint32_t frames) {
  SoundSynth::Pcm pcm;
  pcm.mRate = rate;
  pcm.mChannels = channels;
  for (uint32_t i = 0; i < frames * static_cast<uint32_t>(channels); ++i) {
    pcm.mSamples.push_back(static_cast<int16_t>((i * 613u) % 16384u) - 8192);
  }
  std::vector<uint8_t> out;
  std::string error;
  if (!SoundSynth::EncodeVorbis(pcm, out, error)) out.clear();
  return out;
}

// Reads `count` frames from `first` into a block of exactly their size.
void ReadFrames(SoundShim::PcmSource& source, int64_t first, int32_t count) {
  const int32_t channels = source.Format().mChannels;
  Check(channels == 1 || channels == 2);
  std::unique_ptr<float[]> out(new float[static_cast<size_t>(count) * static_cast<size_t>(channels)]);
  const int32_t got = source.Read(first, count, out.get());
  Check(got >= 0 && got <= count);
}

// The bytes through the library, opened with `mode` and mixed for a second.
void PlayThroughLibrary(const std::vector<uint8_t>& bytes, FMOD_MODE mode) {
  FMOD_CREATESOUNDEXINFO exinfo{};
  exinfo.cbsize = sizeof(exinfo);
  exinfo.length = static_cast<uint32_t>(bytes.size());
  FMOD::Sound* sound = nullptr;
  if (FuzzSoundSystem()->createSound(reinterpret_cast<const char*>(bytes.data()), FMOD_OPENMEMORY | FMOD_LOOP_NORMAL | mode,
                            &exinfo, &sound) != FMOD_OK) {
    return;
  }
  FMOD::Channel* channel = nullptr;
  if (FuzzSoundSystem()->playSound(sound, nullptr, false, &channel) == FMOD_OK) {
    channel->setLoopCount(1);
    std::vector<float> mix(2 * 4800);
    for (int i = 0; i < 10; ++i) SoundLibraryControl::RenderOffline(FuzzSoundSystem(), mix.data(), 4800);
  }
  sound->release();
}

}  // namespace

// Mono and stereo, shorter than the stream's head and longer than its ring.
FuzzSeedList FuzzSeeds() {
  return {Vorbis(22050, 1, 900), Vorbis(48000, 2, 40000), Vorbis(8000, 1, 12000), Vorbis(44100, 2, 64)};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  const std::vector<uint8_t> bytes(data, data + size);

  SoundShim::PcmFormat format;
  std::vector<float> samples;
  bool damaged = false;
  if (SoundShim::VorbisSource::DecodeAll(bytes, format, samples, damaged) == SoundShim::VorbisOpenResult::kOk) {
    Check(format.mChannels == 1 || format.mChannels == 2);
    Check(samples.size() % static_cast<size_t>(format.mChannels) == 0);
  }

  SoundShim::VorbisOptions options;
  options.mDecode = SoundShim::VorbisDecode::kStreamPumped;
  options.mLoopStart = 100;
  options.mLoopEnd = 30000;
  options.mSyncPoints = {50, 700};
  std::shared_ptr<SoundShim::PcmSource> source;
  if (SoundShim::OpenVorbis(bytes, options, source) == SoundShim::VorbisOpenResult::kOk && source) {
    const SoundShim::PcmFormat& stream = source->Format();
    for (int64_t first = 0; first < 4 * SoundShim::VorbisSource::kSlotFrames; first += 1500) {
      source->Pump();
      ReadFrames(*source, first, 1500);
    }
    const int64_t length = stream.mLength > 0 ? stream.mLength : 0;
    for (int64_t first : {length - 700, static_cast<int64_t>(stream.mLoopStart), length + 10, int64_t{-5}}) {
      for (int i = 0; i < 3; ++i) {
        source->Pump();
        ReadFrames(*source, first + i * 600, 600);
      }
    }
    source->HasDecodeError();
  }

  if (size > 0) {
    PlayThroughLibrary(bytes, FMOD_CREATESAMPLE);
    PlayThroughLibrary(bytes, FMOD_CREATESTREAM);
  }
  return 0;
}
