// The outputs: the device falls back by itself, capture mixes exactly one
// engine frame at a time into memory or a 16-bit WAV file, and every output
// clamps.
#include "Sound/AudioOutput.h"
#include "Sound/WaveFile.h"
#include "sound/SoundMeasure.h"
#include "support/EnvGuard.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <limits>
#include <thread>
#include <unistd.h>

namespace AudioOutputTest {

using namespace SoundShim;
using namespace SoundMeasure;

std::shared_ptr<PcmSource> LoudTone() {
  return MakeMemorySource(PcmFormat{1, kRate}, Sine(1000, 1.6, kRate));  // beyond full scale
}

// With the dummy driver (CI's) SDL opens a device whose sound goes nowhere;
// with a driver that does not exist SDL gives none and our own thread runs
// the mixer. Either way the mixer keeps time.
TEST(AudioOutputTest, DeviceFallsBackAndKeepsMixing) {
  struct Case {
    const char* driver;
    OutputKind kind;
  } cases[] = {{"dummy", OutputKind::kDevice}, {"no-such-driver", OutputKind::kDropped}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.driver);
    EnvGuard driver("SDL_AUDIODRIVER", c.driver);
    Mixer mixer;
    mixer.AddVoice(LoudTone(), mixer.MasterBus(), 0, VoiceParams());
    std::unique_ptr<AudioOutput> output = AudioOutput::OpenDevice(mixer);
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(output->Kind(), c.kind);
    EXPECT_EQ(output->Step(), nullptr);
    auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (mixer.MixedFrames() < uint64_t(kRate / 10) && std::chrono::steady_clock::now() < giveUp)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GE(mixer.MixedFrames(), uint64_t(kRate / 10));
    EXPECT_TRUE(output->Close());
    uint64_t stopped = mixer.MixedFrames();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(mixer.MixedFrames(), stopped) << "closed outputs mix no more";
  }
}

// A device prepared on one thread and lent: the output made on another only
// attaches its mixer, which the device mixes until the output closes; with
// no device prepared, the output drops its sound on a thread of ours.
TEST(AudioOutputTest, ALentDeviceMixesTheAttachedMixerUntilItCloses) {
  struct Case {
    const char* driver;
    bool opens;
    OutputKind kind;
  } cases[] = {{"dummy", true, OutputKind::kDevice}, {"no-such-driver", false, OutputKind::kDropped}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.driver);
    EnvGuard driver("SDL_AUDIODRIVER", c.driver);
    EXPECT_EQ(AudioOutput::PrepareDevice(), c.opens);
    Mixer mixer;
    mixer.AddVoice(LoudTone(), mixer.MasterBus(), 0, VoiceParams());
    std::unique_ptr<AudioOutput> output;
    std::thread([&] { output = AudioOutput::OpenDevice(mixer); }).join();
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(output->Kind(), c.kind);
    auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (mixer.MixedFrames() < uint64_t(kRate / 10) && std::chrono::steady_clock::now() < giveUp)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GE(mixer.MixedFrames(), uint64_t(kRate / 10));
    std::thread([&] { EXPECT_TRUE(output->Close()); }).join();
    const uint64_t stopped = mixer.MixedFrames();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(mixer.MixedFrames(), stopped) << "a detached mixer is mixed no more";
    output.reset();
    AudioOutput::ReleaseDevice();
  }
}

TEST(AudioOutputTest, CaptureMixesOneEngineFrameAtATime) {
  Mixer mixer;
  VoiceParams params;
  params.mUseLevels = true;
  params.mRightGain = 0.25f;
  mixer.AddVoice(LoudTone(), mixer.MasterBus(), 0, params);
  std::unique_ptr<AudioOutput> capture = AudioOutput::OpenCapture(mixer, "");
  ASSERT_NE(capture, nullptr);
  EXPECT_EQ(capture->Kind(), OutputKind::kCapture);
  for (int32_t frame = 0; frame < 30; ++frame)
    ASSERT_TRUE(capture->CaptureEngineFrame());
  EXPECT_EQ(capture->Captured().size(), size_t(30 * 1600 * 2));
  EXPECT_EQ(mixer.MixedFrames(), uint64_t(48000));
  std::vector<float> left = Channel(capture->Captured(), 2, 0), right = Channel(capture->Captured(), 2, 1);
  EXPECT_EQ(PeakDb(left.data(), left.size()), 0.0) << "clamped at full scale";
  EXPECT_NEAR(ToneDb(right, 1000), ToDb(0.4), 0.5);
  EXPECT_TRUE(capture->Close());
  EXPECT_FALSE(capture->CaptureEngineFrame());
}

TEST(AudioOutputTest, CaptureWritesA16BitWaveFile) {
  std::string path = testing::TempDir() + "sound_capture_" + std::to_string(getpid()) + ".wav";
  Mixer mixer;
  VoiceParams params;
  params.mUseLevels = true;
  params.mLeftGain = 1.0f;
  params.mRightGain = 0.0f;
  mixer.AddVoice(LoudTone(), mixer.MasterBus(), 0, params);
  std::unique_ptr<AudioOutput> capture = AudioOutput::OpenCapture(mixer, path);
  ASSERT_NE(capture, nullptr);
  for (int32_t frame = 0; frame < 3; ++frame)
    ASSERT_TRUE(capture->CaptureEngineFrame());
  ASSERT_TRUE(capture->Close());
  EXPECT_TRUE(capture->Captured().empty());

  std::ifstream file(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::remove(path.c_str());
  ASSERT_EQ(bytes.size(), 44u + 3 * 1600 * 4);
  const uint8_t header[44] = {'R', 'I', 'F', 'F', 0x24, 0x4B, 0x00, 0x00, 'W', 'A', 'V', 'E',
                              'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 2, 0,
                              0x80, 0xBB, 0, 0, 0x00, 0xEE, 0x02, 0x00, 4, 0, 16, 0,
                              'd', 'a', 't', 'a', 0x00, 0x4B, 0x00, 0x00};
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 44), std::vector<uint8_t>(header, header + 44));
  // Frame 3 of the tone is 1.6 × sin(2π·3/48); frames 12 and 36 are past full scale.
  auto sample = [&](size_t frame, int channel) {
    size_t at = 44 + frame * 4 + size_t(channel) * 2;
    return int16_t(uint16_t(bytes[at] | (bytes[at + 1] << 8)));
  };
  EXPECT_EQ(sample(0, 0), 0);
  EXPECT_EQ(sample(3, 0), FloatToPcm16(float(1.6 * std::sin(2.0 * 3.14159265358979323846 * 3.0 / 48.0))));
  EXPECT_EQ(sample(12, 0), 32767);
  EXPECT_EQ(sample(36, 0), -32767);
  EXPECT_EQ(sample(12, 1), 0);

  EXPECT_EQ(AudioOutput::OpenCapture(mixer, "/nonexistent-folder/capture.wav"), nullptr);
}

TEST(AudioOutputTest, FloatsBecome16BitSamples) {
  struct Case {
    float in;
    int16_t out;
  } cases[] = {{0.0f, 0},       {1.0f, 32767},  {-1.0f, -32767}, {2.5f, 32767},
               {-7.0f, -32767}, {0.5f, 16384},  {-0.5f, -16384}, {1e-6f, 0},
               {std::numeric_limits<float>::quiet_NaN(), 0}, {std::numeric_limits<float>::infinity(), 32767}};
  for (const Case& c : cases)
    EXPECT_EQ(FloatToPcm16(c.in), c.out) << c.in;
}

}  // namespace AudioOutputTest
