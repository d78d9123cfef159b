// End to end: a WAV file opened through the file hooks and played on a
// channel is heard in the offline render at the level its volumes, groups,
// pause, mute and 3D placement say, and stops being heard when the virtual
// clock ends it.
#include <gtest/gtest.h>

#include <functional>

#include <vorbis/vorbisenc.h>

#include "SoundLibraryTestSupport.h"
#include "SoundMeasure.h"

namespace SoundLibraryOfflineTest {

using namespace SoundLibraryTest;

class OfflineTest : public SystemTest {
 protected:
  SoundLibraryControl::OutputMode Output() const override { return SoundLibraryControl::OutputMode::kOffline; }

  // Renders `seconds` (whole 10 ms blocks) and answers the left and right channels.
  std::pair<std::vector<float>, std::vector<float>> Render(double seconds) {
    const uint32_t frames = static_cast<uint32_t>(seconds * 100.0 + 0.5) * 480u;
    std::vector<float> mix(2 * frames);
    EXPECT_TRUE(SoundLibraryControl::RenderOffline(mSystem, mix.data(), frames));
    return {SoundMeasure::Channel(mix, 2, 0), SoundMeasure::Channel(mix, 2, 1)};
  }
};

TEST_F(OfflineTest, APlayedWaveIsHeardAtItsLevelUntilItEnds) {
  // Half a second of 1 kHz at amplitude 0.5, mono: centred, each side carries 0.707 of it.
  AddFile("5/1", MakeWave(WaveSpec().Frames(24000).Tone(1000.0f, 0.5f)));
  FMOD::Sound* sound = Open("5/1");
  FMOD::ChannelGroup* group = nullptr;
  ASSERT_EQ(mSystem->createChannelGroup("sfx", &group), FMOD_OK);
  ASSERT_EQ(group->setVolume(0.5f), FMOD_OK);
  FMOD::Channel* channel = Play(sound, false, group);
  const auto [left, right] = Render(0.6);
  const double expected = 20.0 * std::log10(0.5 * 0.70710678 * 0.5);  // -15.05 dB
  EXPECT_NEAR(SoundMeasure::ToneDb(left.data(), 19200, 1000.0), expected, 0.5);
  EXPECT_NEAR(SoundMeasure::ToneDb(right.data(), 19200, 1000.0), expected, 0.5);
  EXPECT_EQ(SoundMeasure::OnsetFrame(left), 1);  // a sine starts at 0: its first sample is silent
  // The last 100 ms lie after the end: silence, and the clock has ended the channel.
  EXPECT_LE(SoundMeasure::RmsDb(left.data() + 24000, 4800), -90.0);
  bool playing = true;
  EXPECT_EQ(channel->isPlaying(&playing), FMOD_ERR_INVALID_HANDLE);
  EXPECT_FALSE(playing);
  EXPECT_NEAR(SoundLibraryControl::ClockSeconds(mSystem), 0.6, 1e-9);
  EXPECT_EQ(group->release(), FMOD_OK);
  EXPECT_EQ(sound->release(), FMOD_OK);
}

TEST_F(OfflineTest, PauseMuteAndVolumeAreHeardAsTheyAreSet) {
  AddFile("5/2", MakeWave(WaveSpec().Frames(48000 * 2).Tone(500.0f, 0.5f)));
  FMOD::Sound* sound = Open("5/2");
  FMOD::ChannelGroup* group = nullptr;
  ASSERT_EQ(mSystem->createChannelGroup("music", &group), FMOD_OK);
  FMOD::Channel* channel = Play(sound, false, group);
  const double full = 20.0 * std::log10(0.5 * 0.70710678);  // -9.03 dB
  struct Step {
    const char* mWhat;
    std::function<void()> mChange;
    double mLevel;  // dB of the tone on the left; below -90 for silence
    uint32_t mHeldAt;  // ms the channel stands at after the step (paused steps do not move)
  };
  const Step steps[] = {
      {"playing", [] {}, full, 100},
      {"group paused", [&] { group->setPaused(true); }, -96.0, 100},
      {"group resumed", [&] { group->setPaused(false); }, full, 200},
      {"channel muted", [&] { channel->setMute(true); }, -96.0, 300},
      {"unmuted at a quarter", [&] { channel->setMute(false), channel->setVolume(0.25f); }, full - 12.04, 400},
  };
  for (const Step& step : steps) {
    step.mChange();
    const auto [left, right] = Render(0.1);
    // Skip the first 10 ms, where a change ramps in.
    const double level = SoundMeasure::ToneDb(left.data() + 480, left.size() - 480, 500.0);
    if (step.mLevel < -90.0) {
      EXPECT_LE(SoundMeasure::RmsDb(left.data() + 480, left.size() - 480), -90.0) << step.mWhat;
    } else {
      EXPECT_NEAR(level, step.mLevel, 0.5) << step.mWhat;
    }
    uint32_t ms = 0;
    ASSERT_EQ(channel->getPosition(&ms, FMOD_TIMEUNIT_MS), FMOD_OK);
    EXPECT_EQ(ms, step.mHeldAt) << step.mWhat;
  }
  EXPECT_EQ(group->release(), FMOD_OK);
  EXPECT_EQ(sound->release(), FMOD_OK);
}

TEST_F(OfflineTest, AThreeDChannelIsPlacedAndRolledOffFromTheListener) {
  // The system is right-handed (as the engine sets it up): facing +z with +y up, right is -x.
  AddFile("5/3", MakeWave(WaveSpec().Frames(48000).Tone(1000.0f, 0.5f)));
  FMOD::Sound* sound = Open("5/3", FMOD_3D | FMOD_3D_LINEARSQUAREROLLOFF);
  FMOD::Channel* channel = Play(sound, true);
  ASSERT_EQ(channel->set3DMinMaxDistance(1.0f, 100.0f), FMOD_OK);
  const FMOD_VECTOR at{-5.0f, 0.0f, 0.0f};
  ASSERT_EQ(channel->set3DAttributes(&at, nullptr), FMOD_OK);
  ASSERT_EQ(channel->setPaused(false), FMOD_OK);
  const auto [left, right] = Render(0.2);
  const double gain = (95.0 / 99.0) * (95.0 / 99.0);
  EXPECT_NEAR(SoundLibraryControl::EffectiveGain(channel), gain, 1e-6);
  EXPECT_NEAR(SoundMeasure::ToneDb(right, 1000.0), 20.0 * std::log10(0.5 * gain), 0.5);
  EXPECT_LE(SoundMeasure::ToneDb(left, 1000.0), -60.0);
  EXPECT_EQ(sound->release(), FMOD_OK);
}

}  // namespace SoundLibraryOfflineTest


namespace SoundLibraryOfflineVorbisTest {

using namespace SoundLibraryTest;

// Mono frames as Ogg Vorbis (quality 0.4, a fixed stream serial).
std::vector<uint8_t> EncodeVorbis(const std::vector<float>& mono, int32_t rate) {
  std::vector<uint8_t> bytes;
  vorbis_info info;
  vorbis_info_init(&info);
  EXPECT_EQ(vorbis_encode_init_vbr(&info, 1, rate, 0.4f), 0);
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_dsp_state dsp;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block block;
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, 4242);
  ogg_page page;
  auto append = [&] {
    bytes.insert(bytes.end(), page.header, page.header + page.header_len);
    bytes.insert(bytes.end(), page.body, page.body + page.body_len);
  };
  ogg_packet headers[3];
  vorbis_analysis_headerout(&dsp, &comment, &headers[0], &headers[1], &headers[2]);
  for (ogg_packet& h : headers) ogg_stream_packetin(&stream, &h);
  while (ogg_stream_flush(&stream, &page) != 0) append();
  auto drain = [&] {
    ogg_packet packet;
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
        ogg_stream_packetin(&stream, &packet);
        while (ogg_stream_pageout(&stream, &page) != 0) append();
      }
    }
  };
  for (size_t at = 0; at < mono.size(); at += 1024) {
    const size_t n = std::min<size_t>(1024, mono.size() - at);
    float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
    std::memcpy(buffer[0], mono.data() + at, n * sizeof(float));
    vorbis_analysis_wrote(&dsp, static_cast<int>(n));
    drain();
  }
  vorbis_analysis_wrote(&dsp, 0);
  drain();
  while (ogg_stream_flush(&stream, &page) != 0) append();
  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return bytes;
}

class OfflineVorbisTest : public SystemTest {
 protected:
  SoundLibraryControl::OutputMode Output() const override { return SoundLibraryControl::OutputMode::kOffline; }
};

TEST_F(OfflineVorbisTest, AnOggFileIsHeardAsASampleAndAsAStream) {
  AddFile("6/1", EncodeVorbis(SoundMeasure::Sine(1000.0, 0.5, 48000), 48000));  // one second
  const double expected = 20.0 * std::log10(0.5 * 0.70710678);                 // centred mono
  for (FMOD_MODE mode : {FMOD_DEFAULT, FMOD_CREATECOMPRESSEDSAMPLE, FMOD_CREATESTREAM}) {
    FMOD::Sound* sound = Open("6/1", mode);
    FMOD_SOUND_TYPE type = FMOD_SOUND_TYPE_UNKNOWN;
    ASSERT_EQ(sound->getFormat(&type, nullptr, nullptr, nullptr), FMOD_OK);
    EXPECT_EQ(type, FMOD_SOUND_TYPE_OGGVORBIS);
    uint32_t frames = 0;
    ASSERT_EQ(sound->getLength(&frames, FMOD_TIMEUNIT_PCM), FMOD_OK);
    EXPECT_EQ(frames, 48000u) << mode;
    FMOD::Channel* channel = Play(sound);
    std::vector<float> mix(2 * 24000);
    ASSERT_TRUE(SoundLibraryControl::RenderOffline(mSystem, mix.data(), 24000));
    const std::vector<float> left = SoundMeasure::Channel(mix, 2, 0);
    EXPECT_NEAR(SoundMeasure::ToneDb(left.data() + 4800, 14400, 1000.0), expected, 0.5) << mode;
    uint32_t ms = 0;
    ASSERT_EQ(channel->getPosition(&ms, FMOD_TIMEUNIT_MS), FMOD_OK);
    EXPECT_EQ(ms, 500u);
    if (mode == FMOD_CREATESTREAM) {
      // A stream plays on one channel: playing it again takes over.
      FMOD::Channel* again = Play(sound);
      bool playing = true;
      EXPECT_EQ(channel->isPlaying(&playing), FMOD_ERR_INVALID_HANDLE);
      ASSERT_EQ(again->isPlaying(&playing), FMOD_OK);
      EXPECT_TRUE(playing);
    }
    EXPECT_EQ(sound->release(), FMOD_OK);
  }
}

}  // namespace SoundLibraryOfflineVorbisTest
