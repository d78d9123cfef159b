// Vorbis sources: a tone encoded here (fixed stream serial) decodes whole
// and as a stream to the same frames, the stream keeps up through loops and
// seeks, and damaged files play silence without reading out of bounds.
#include "Sound/AudioOutput.h"
#include "Sound/Mixer.h"
#include "Sound/VorbisSource.h"
#include "sound/SoundMeasure.h"

#include <gtest/gtest.h>
#include <vorbis/vorbisenc.h>

#include <chrono>
#include <cmath>
#include <thread>

namespace VorbisSourceTest {

using namespace SoundShim;
using namespace SoundMeasure;

// Encodes interleaved frames as Ogg Vorbis (quality 0.4) with a fixed
// serial; headerBytes, when given, learns where the audio pages start.
std::vector<uint8_t> Encode(const std::vector<float>& frames, int32_t channels, int32_t rate,
                            size_t* headerBytes = nullptr) {
  std::vector<uint8_t> bytes;
  vorbis_info info;
  vorbis_info_init(&info);
  EXPECT_EQ(vorbis_encode_init_vbr(&info, channels, rate, 0.4f), 0);
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_dsp_state dsp;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block block;
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, 20261217);
  ogg_page page;
  auto append = [&] {
    bytes.insert(bytes.end(), page.header, page.header + page.header_len);
    bytes.insert(bytes.end(), page.body, page.body + page.body_len);
  };
  ogg_packet header, commentHeader, codeHeader;
  vorbis_analysis_headerout(&dsp, &comment, &header, &commentHeader, &codeHeader);
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &commentHeader);
  ogg_stream_packetin(&stream, &codeHeader);
  while (ogg_stream_flush(&stream, &page) != 0)
    append();
  if (headerBytes)
    *headerBytes = bytes.size();
  auto drain = [&] {
    ogg_packet packet;
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
        ogg_stream_packetin(&stream, &packet);
        while (ogg_stream_pageout(&stream, &page) != 0)
          append();
      }
    }
  };
  size_t total = frames.size() / size_t(channels);
  for (size_t at = 0; at < total; at += 1024) {
    size_t n = std::min<size_t>(1024, total - at);
    float** buffer = vorbis_analysis_buffer(&dsp, int(n));
    for (size_t i = 0; i < n; ++i)
      for (int32_t c = 0; c < channels; ++c)
        buffer[c][i] = frames[(at + i) * size_t(channels) + size_t(c)];
    vorbis_analysis_wrote(&dsp, int(n));
    drain();
  }
  vorbis_analysis_wrote(&dsp, 0);
  drain();
  while (ogg_stream_flush(&stream, &page) != 0)
    append();
  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return bytes;
}

VorbisOptions Options(VorbisDecode decode, uint32_t loopStart = 0, uint32_t loopEnd = 0xFFFFFFFFu) {
  VorbisOptions options;
  options.mDecode = decode;
  options.mLoopStart = loopStart;
  options.mLoopEnd = loopEnd;
  return options;
}

std::vector<float> StereoChord(size_t frames) {
  std::vector<float> left = Sine(440, 0.4, frames), right = Sine(660, 0.3, frames);
  std::vector<float> out;
  for (size_t i = 0; i < frames; ++i) {
    out.push_back(left[i]);
    out.push_back(right[i]);
  }
  return out;
}

TEST(VorbisSourceTest, WholeDecodeKeepsLengthAndLevel) {
  std::vector<float> original = StereoChord(72000);
  std::vector<uint8_t> bytes = Encode(original, 2, kRate);
  EXPECT_EQ(bytes, Encode(original, 2, kRate)) << "the fixed serial makes the bytes repeatable";
  std::shared_ptr<PcmSource> source;
  ASSERT_EQ(OpenVorbis(bytes, Options(VorbisDecode::kWhole), source), VorbisOpenResult::kOk);
  EXPECT_EQ(source->Format().mChannels, 2);
  EXPECT_EQ(source->Format().mSampleRate, kRate);
  EXPECT_EQ(source->Format().mLength, 72000);
  std::vector<float> decoded(72000 * 2);
  EXPECT_EQ(source->Read(0, 72000, decoded.data()), 72000);
  std::vector<float> left = Channel(decoded, 2, 0), right = Channel(decoded, 2, 1);
  EXPECT_NEAR(ToneDb(left.data() + 24000, 24000, 440), ToDb(0.4), 0.5);
  EXPECT_NEAR(ToneDb(right.data() + 24000, 24000, 660), ToDb(0.3), 0.5);
  EXPECT_LT(ToneDb(left.data() + 24000, 24000, 660), -40.0);
}

// Played through the mixer, a pumped stream sounds exactly like the whole
// decode: from the head, through the ring, round its loop (the wrap reads
// the head while the ring seeks) and after a seek of the voice.
TEST(VorbisSourceTest, PumpedStreamPlaysLikeTheWholeDecode) {
  struct Case {
    int32_t channels, rate;
    uint32_t loopStart, loopEnd;
    float pitch;
  } cases[] = {
      {2, 48000, 0, 71999, 1.0f},       // the whole file loops
      {1, 44100, 30000, 61000, 1.5f},   // an inner loop, resampled
      {2, 48000, 40000, 44000, 1.0f},   // a loop shorter than the head
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.channels << " ch, loop " << c.loopStart << "-" << c.loopEnd);
    std::vector<float> original =
        c.channels == 2 ? StereoChord(72000) : Sine(300, 0.5, 72000, 1, c.rate);
    std::vector<uint8_t> bytes = Encode(original, c.channels, c.rate);
    VorbisOptions whole = Options(VorbisDecode::kWhole, c.loopStart, c.loopEnd);
    VorbisOptions pumped = Options(VorbisDecode::kStreamPumped, c.loopStart, c.loopEnd);
    std::shared_ptr<PcmSource> memory, stream;
    ASSERT_EQ(OpenVorbis(bytes, whole, memory), VorbisOpenResult::kOk);
    ASSERT_EQ(OpenVorbis(bytes, pumped, stream), VorbisOpenResult::kOk);
    EXPECT_EQ(stream->Format().mLength, memory->Format().mLength);
    EXPECT_EQ(stream->Format().mLoopStart, c.loopStart);

    Mixer a, b;
    VoiceParams params;
    params.mLoopCount = -1;
    params.mLoopStart = c.loopStart;
    params.mLoopEnd = c.loopEnd;
    params.mPitch = c.pitch;
    uint32_t voiceA = a.AddVoice(memory, a.MasterBus(), 0, params);
    uint32_t voiceB = b.AddVoice(stream, b.MasterBus(), 0, params);
    std::unique_ptr<AudioOutput> outA = AudioOutput::OpenOffline(a), outB = AudioOutput::OpenOffline(b);
    for (int32_t block = 0; block < 500; ++block) {  // five seconds: several wraps
      if (block == 321) {
        a.SeekVoice(voiceA, 5000);
        b.SeekVoice(voiceB, 5000);
      }
      stream->Pump();
      const float* x = outA->Step();
      const float* y = outB->Step();
      if (block == 321)
        continue;  // the seek outside the head starves this one block while the ring refills
      ASSERT_EQ(std::vector<float>(x, x + kMixBlockFrames * 2), std::vector<float>(y, y + kMixBlockFrames * 2))
          << "block " << block;
    }
    EXPECT_LE(stream->StarvedFrames(), uint64_t(kMixBlockFrames * 2));
    EXPECT_FALSE(stream->HasDecodeError());
  }
}

// The decode thread fills the ring by itself; a reader that waits a little
// gets every frame, after a jump too.
TEST(VorbisSourceTest, DecodeThreadKeepsTheRingFilled) {
  std::vector<uint8_t> bytes = Encode(Sine(500, 0.5, 96000), 1, kRate);
  std::shared_ptr<PcmSource> memory, stream;
  ASSERT_EQ(OpenVorbis(bytes, Options(VorbisDecode::kWhole), memory), VorbisOpenResult::kOk);
  ASSERT_EQ(OpenVorbis(bytes, Options(VorbisDecode::kStreamThread), stream), VorbisOpenResult::kOk);
  std::vector<float> expected(kMixBlockFrames), got(kMixBlockFrames);
  auto readWhenReady = [&](int64_t frame) {
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      uint64_t starved = stream->StarvedFrames();
      stream->Read(frame, kMixBlockFrames, got.data());
      if (stream->StarvedFrames() == starved || std::chrono::steady_clock::now() > give_up)
        return;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  };
  for (int64_t frame : {int64_t(0), int64_t(24000), int64_t(26000), int64_t(80000), int64_t(30000)}) {
    SCOPED_TRACE(frame);
    for (int64_t at = frame; at < frame + 10 * kMixBlockFrames; at += kMixBlockFrames) {
      readWhenReady(at);
      memory->Read(at, kMixBlockFrames, expected.data());
      ASSERT_EQ(got, expected) << "at " << at;
    }
  }
}

// Damaged bytes: either refused at open, or played with silence where the
// data cannot be decoded; never a read outside the bytes (ASan) and never a
// sample that is not a number.
TEST(VorbisSourceTest, DamagedStreamsPlaySilence) {
  // A tone with noise, so that the audio takes several pages.
  std::vector<float> original = Sine(440, 0.4, 72000);
  uint32_t seed = 99;
  for (float& x : original) {
    seed = seed * 1664525u + 1013904223u;
    x += 0.2f * (float(seed >> 8) / 16777216.0f - 0.5f);
  }
  size_t audio = 0;  // where the audio pages start
  const std::vector<uint8_t> good = Encode(original, 1, kRate, &audio);
  ASSERT_GT(good.size(), audio + 1500);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    int32_t opens;    // 0 refused, 1 opens, 2 either (damage that reaches the last page)
    bool silentTail;  // the last quarter second is silence
  };
  const size_t audioBytes = good.size() - audio;
  std::vector<uint8_t> truncated(good.begin(), good.begin() + long(audio + audioBytes * 6 / 10));
  std::vector<uint8_t> garbled = good;
  for (size_t i = audio + audioBytes * 4 / 10; i < audio + audioBytes * 5 / 10; ++i)
    garbled[i] ^= 0x5A;
  std::vector<uint8_t> peppered = good;
  for (size_t i = audio + 100; i < peppered.size(); i += 97)
    peppered[i] = uint8_t(peppered[i] * 31 + 7);
  std::vector<uint8_t> cutHeaders(good.begin(), good.begin() + 60);
  std::string text = "RIFF this is not an ogg stream at all, only words";
  Case cases[] = {
      {"empty", {}, 0, false},
      {"not ogg", std::vector<uint8_t>(text.begin(), text.end()), 0, false},
      {"headers cut", cutHeaders, 0, false},
      {"truncated", truncated, 1, true},
      {"garbled middle", garbled, 1, false},
      {"peppered", peppered, 2, false},
  };
  for (const Case& c : cases) {
    for (VorbisDecode mode : {VorbisDecode::kWhole, VorbisDecode::kStreamPumped}) {
      SCOPED_TRACE(testing::Message() << c.name << (mode == VorbisDecode::kWhole ? " whole" : " pumped"));
      std::shared_ptr<PcmSource> source;
      VorbisOpenResult result = OpenVorbis(c.bytes, Options(mode), source);
      if (c.opens != 2) {
        ASSERT_EQ(result == VorbisOpenResult::kOk, c.opens == 1) << int(result);
      }
      if (result != VorbisOpenResult::kOk) {
        EXPECT_EQ(source, nullptr);
        continue;
      }
      EXPECT_LE(source->Format().mLength, 72000);
      Mixer mixer;
      VoiceParams params;
      params.mUseLevels = true;
      mixer.AddVoice(source, mixer.MasterBus(), 0, params);
      std::vector<float> out;
      std::vector<float> block(kMixBlockFrames * 2);
      for (int32_t b = 0; b < 160; ++b) {  // 1.6 s: past the end of the original
        source->Pump();
        mixer.Mix(block.data(), kMixBlockFrames);
        out.insert(out.end(), block.begin(), block.end());
      }
      for (float x : out)
        ASSERT_TRUE(std::isfinite(x) && std::fabs(x) < 4.0f);
      std::vector<float> left = Channel(out, 2, 0);
      if (c.silentTail) {
        EXPECT_EQ(RmsDb(left.data() + 60000, 12000), kFloorDb);
      }
      EXPECT_LT(RmsDb(left.data() + 72000, left.size() - 72000), -90.0) << "silence after the end";
    }
  }
  // The middle's damage shows as a decode error on the stream.
  std::shared_ptr<PcmSource> source;
  ASSERT_EQ(OpenVorbis(garbled, Options(VorbisDecode::kStreamPumped), source), VorbisOpenResult::kOk);
  std::vector<float> frames(72000);
  for (int32_t i = 0; i < 150; ++i) {
    source->Pump();
    source->Read(i * kMixBlockFrames, kMixBlockFrames, frames.data() + i * kMixBlockFrames);
  }
  EXPECT_TRUE(source->HasDecodeError());
  std::vector<double> windows = RmsPerWindow(frames);
  EXPECT_EQ(*std::min_element(windows.begin(), windows.end()), kFloorDb) << "a silent gap";
  EXPECT_GT(*std::max_element(windows.begin(), windows.end()), -20.0) << "the rest plays";
}

}  // namespace VorbisSourceTest
