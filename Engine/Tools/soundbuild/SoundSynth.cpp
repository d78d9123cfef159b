/*
 * Turns a described sound into the bytes of a WAV or Ogg Vorbis file. LoadFiles has to run first
 * for sounds read from a file, because it stores their samples, rate and channels in the
 * description. Encode then calls Make for interleaved 16-bit PCM, works out the length in
 * milliseconds and passes the PCM to EncodeVorbis or EncodeWave. Loop points reach only the WAV
 * path. No state is kept between calls, so a sound's samples follow from its description alone.
 */
#include "SoundSynth.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "Sound/WaveReader.h"

namespace SoundSynth {

namespace {

// Writes the lowest byte first, as RIFF needs, whatever the host's byte order: 48000 (0xBB80)
// becomes 80 BB 00 00.
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void PutU16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

// Copies exactly four characters without the terminator, so a tag must have at least four; "fmt "
// needs its trailing blank.
void PutTag(std::vector<uint8_t>& out, const char* tag) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(tag[i]));
}

}  // namespace

// A File sound returns its loaded samples unchanged, with no amplitude or ramps applied. The other
// shapes are computed frame by frame, and the same value goes to each channel. The result holds at
// least one frame in either case, so the encoders get some data even for a length of 0 seconds.
Pcm Make(const SoundDescription::Sound& s) {
  Pcm pcm;
  pcm.mRate = s.mRate;
  pcm.mChannels = s.mStereo ? 2 : 1;
  if (s.mShape == SoundDescription::Shape::File) {
    pcm.mSamples = s.mFileSamples;
    if (pcm.mSamples.empty()) pcm.mSamples.assign(static_cast<size_t>(pcm.mChannels), 0);
    return pcm;
  }
  const int64_t frames = std::max<int64_t>(1, std::llround(s.mSeconds * s.mRate));
  pcm.mSamples.resize(static_cast<size_t>(frames * pcm.mChannels));
  const double pi = 3.14159265358979323846;
  const double attack = s.mAttack * s.mRate, release = s.mRelease * s.mRate;
  // The xorshift steps below map zero to zero, so a zero seed would give a constant instead of
  // noise; it is replaced by a fixed non-zero value.
  uint32_t noise = s.mSeed ? s.mSeed : 0x9e3779b9u;
  double phase = 0.0;
  for (int64_t i = 0; i < frames; ++i) {
    double v = 0.0;
    switch (s.mShape) {
      case SoundDescription::Shape::Tone:
        v = std::sin(2.0 * pi * s.mFrequency * static_cast<double>(i) / s.mRate);
        break;
      case SoundDescription::Shape::Sweep: {
        // The frequency moves linearly over the frames, and the phase is summed step by step.
        // Putting the changing frequency straight into the Tone formula would make the pitch move
        // too fast, as the whole elapsed time would be rescaled at each frame.
        const double f = s.mFrequency + (s.mFrequency2 - s.mFrequency) * static_cast<double>(i) / static_cast<double>(frames);
        v = std::sin(phase);
        phase += 2.0 * pi * f / s.mRate;
        if (phase > 2.0 * pi) phase -= 2.0 * pi;
        break;
      }
      case SoundDescription::Shape::Noise:
        noise ^= noise << 13;
        noise ^= noise >> 17;
        noise ^= noise << 5;
        // Maps the 32-bit range to -1..1: 4294967295 / 2147483647.5 - 1 is 1.0.
        v = static_cast<double>(noise) / 2147483647.5 - 1.0;
        break;
      case SoundDescription::Shape::Silence:
      case SoundDescription::Shape::File:  // read from its file, never made (above)
        break;
    }
    double gain = s.mAmplitude;
    // The first frame has gain 0 and the last one too when both ramps are set, which avoids
    // clicks. At 48000 Hz the default 0.005 s is 240 frames, so frame 120 has half the gain. In a
    // sound shorter than both ramps together they overlap and their factors multiply.
    if (attack > 0.0 && static_cast<double>(i) < attack) gain *= static_cast<double>(i) / attack;
    const double left = static_cast<double>(frames - 1 - i);
    if (release > 0.0 && left < release) gain *= left / release;
    const double x = std::clamp(v * gain, -1.0, 1.0);
    // Scaling by 32767 keeps both ends within 16 bits: 1.0 gives 32767 and -1.0 gives -32767.
    const int16_t sample = static_cast<int16_t>(std::lround(x * 32767.0));
    for (int c = 0; c < pcm.mChannels; ++c) pcm.mSamples[static_cast<size_t>(i * pcm.mChannels + c)] = sample;
  }
  return pcm;
}

std::vector<uint8_t> EncodeWave(const Pcm& pcm, int64_t loopStart, int64_t loopEnd) {
  // The default arguments of -1 fail this test, so the chunk is left out; so does a loop whose end
  // is not after its start.
  const bool loop = loopStart >= 0 && loopEnd > loopStart;
  const uint32_t dataBytes = static_cast<uint32_t>(pcm.mSamples.size() * 2);
  const uint32_t smplBytes = loop ? 36 + 24 : 0;
  std::vector<uint8_t> out;
  PutTag(out, "RIFF");
  // The RIFF size counts all that follows this field: "WAVE", then each chunk with its 8-byte
  // head. One mono frame without a loop has 2 data bytes, giving 4 + 24 + 10 = 38; a loop adds 68.
  // The chunks written below must match this sum.
  PutU32(out, 4 + (8 + 16) + (8 + dataBytes) + (loop ? 8 + smplBytes : 0));
  PutTag(out, "WAVE");
  PutTag(out, "fmt ");
  PutU32(out, 16);
  PutU16(out, 1);
  PutU16(out, static_cast<uint16_t>(pcm.mChannels));
  PutU32(out, static_cast<uint32_t>(pcm.mRate));
  PutU32(out, static_cast<uint32_t>(pcm.mRate * pcm.mChannels * 2));
  PutU16(out, static_cast<uint16_t>(pcm.mChannels * 2));
  PutU16(out, 16);
  PutTag(out, "data");
  PutU32(out, dataBytes);
  for (int16_t s : pcm.mSamples) PutU16(out, static_cast<uint16_t>(s));
  if (loop) {
    PutTag(out, "smpl");
    PutU32(out, smplBytes);
    PutU32(out, 0);                                           // manufacturer
    PutU32(out, 0);                                           // product
    PutU32(out, static_cast<uint32_t>(1000000000.0 / pcm.mRate));  // sample period, ns
    PutU32(out, 60);                                          // unity note
    PutU32(out, 0);                                           // pitch fraction
    PutU32(out, 0);                                           // SMPTE format
    PutU32(out, 0);                                           // SMPTE offset
    PutU32(out, 1);                                           // loops
    PutU32(out, 0);                                           // sampler data
    PutU32(out, 0);                                           // cue id
    PutU32(out, 0);                                           // forward loop
    PutU32(out, static_cast<uint32_t>(loopStart));
    PutU32(out, static_cast<uint32_t>(loopEnd));
    PutU32(out, 0);                                           // fraction
    PutU32(out, 0);                                           // play count: endless
  }
  return out;
}

// Runs the usual libvorbis chain: samples to blocks, blocks to packets, packets to Ogg pages,
// which are appended to the output. On failure the output is left empty.
bool EncodeVorbis(const Pcm& pcm, std::vector<uint8_t>& out, std::string& error) {
  out.clear();
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, pcm.mChannels, pcm.mRate, 0.4f) != 0) {
    vorbis_info_clear(&vi);
    error = "the Vorbis encoder refused the format";
    return false;
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, kVorbisSerial);
  ogg_packet header, comments, codebooks;
  vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comments);
  ogg_stream_packetin(&os, &codebooks);
  ogg_page page;
  // A page only points into the stream's own buffers, so its bytes are copied before the next Ogg
  // call.
  auto putPage = [&]() {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
  };
  while (ogg_stream_flush(&os, &page) != 0) putPage();

  // Feeds the samples in pieces of up to 1024 frames and drains the finished blocks after each
  // piece. 2500 frames go in as 1024, 1024 and 452; a fourth pass finds none left and ends the
  // stream.
  const uint32_t frames = pcm.Frames();
  const uint32_t chunk = 1024;
  bool ended = false;
  for (uint32_t done = 0; !ended;) {
    const uint32_t n = std::min(chunk, frames - done);
    if (n == 0) {
      // A count of zero tells the encoder that the input is over, so that it releases its last
      // blocks and marks the final packet as end of stream.
      vorbis_analysis_wrote(&vd, 0);
    } else {
      float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
      for (uint32_t i = 0; i < n; ++i) {
        for (int c = 0; c < pcm.mChannels; ++c) {
          buffer[c][i] = pcm.mSamples[static_cast<size_t>((done + i) * pcm.mChannels + c)] / 32768.0f;
        }
      }
      vorbis_analysis_wrote(&vd, static_cast<int>(n));
      done += n;
    }
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&vd, &packet)) {
        ogg_stream_packetin(&os, &packet);
        while (ogg_stream_pageout(&os, &page) != 0) {
          putPage();
          if (ogg_page_eos(&page)) ended = true;
        }
      }
    }
    if (n == 0) ended = true;
  }
  while (ogg_stream_flush(&os, &page) != 0) putPage();
  // The info is cleared last, since the analysis state refers to it.
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return true;
}

// Works through the sounds in order and stops at the first failure, so the sounds before it have
// already been updated by then. Sounds of other shapes are left alone.
bool LoadFiles(SoundDescription::Description& description, const std::string& folder, std::string& error) {
  for (SoundDescription::Sound& s : description.mSounds) {
    if (s.mShape != SoundDescription::Shape::File) continue;
    const std::string path = folder + "/" + s.mFile;
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    SoundShim::WaveInfo info;
    if (!in.good() && !in.eof()) {
      error = "cannot read " + path;
      return false;
    }
    // The result is tested first, so the format fields are looked at only after a successful read.
    if (SoundShim::WaveReader::Read(bytes.data(), bytes.size(), info) != SoundShim::WaveResult::kOk ||
        info.mFormatTag != 1 || info.mBitsPerSample != 16 || info.mFrames == 0 || info.mSampleRate < 8000 ||
        info.mSampleRate > 96000) {
      error = "sound " + s.mName + ": " + path + " is no 16-bit PCM WAV file with samples";
      return false;
    }
    const std::vector<float> samples = SoundShim::WaveReader::Decode(bytes.data(), bytes.size(), info);
    s.mFileSamples.clear();
    s.mFileSamples.reserve(samples.size());
    for (float v : samples) {
      // A value of 1.0 would scale to 32768, one above the 16-bit maximum, so it is held at 32767.
      s.mFileSamples.push_back(static_cast<int16_t>(std::clamp(std::lround(v * 32768.0f), -32768L, 32767L)));
    }
    s.mRate = info.mSampleRate;
    s.mStereo = info.mChannels == 2;
    s.mSeconds = static_cast<double>(info.mFrames) / info.mSampleRate;
  }
  return true;
}

bool Encode(const SoundDescription::Sound& sound, std::vector<uint8_t>& out, uint32_t& lengthMs, std::string& error) {
  const Pcm pcm = Make(sound);
  // Rounds to the nearest millisecond: 100 frames at 48000 Hz give (100000 + 24000) / 48000 = 2.
  // The 64-bit product is needed because frames * 1000 passes 32 bits after about 89 seconds at
  // that rate. The length is set before encoding, so it is filled in even when the Vorbis encoder
  // fails.
  lengthMs = static_cast<uint32_t>((static_cast<uint64_t>(pcm.Frames()) * 1000 + static_cast<uint64_t>(pcm.mRate) / 2) /
                                   static_cast<uint64_t>(pcm.mRate));
  if (sound.mVorbis) return EncodeVorbis(pcm, out, error);
  int64_t loopStart = -1, loopEnd = -1;
  if (sound.mLoopStart >= 0) {
    loopStart = std::llround(sound.mLoopStart * sound.mRate);
    // The loop end is inclusive, so it may be at most the last frame: a loop end of 1 s in a 1 s
    // sound at 48000 Hz becomes 47999, not 48000.
    loopEnd = std::min<int64_t>(std::llround(sound.mLoopEnd * sound.mRate), static_cast<int64_t>(pcm.Frames()) - 1);
  }
  out = EncodeWave(pcm, loopStart, loopEnd);
  return true;
}

}  // namespace SoundSynth
