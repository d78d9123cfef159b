// The packed demo's sound, captured by the built program: in capture mode
// with ENGINE_CAPTURE_AUDIO it writes every frame's mix, exactly 1,600 frames
// per 1/30 s frame, as a 48 kHz stereo 16-bit WAV file. The courtyard's
// fountain loop plays from the start on both channels at its level, with
// the guard's first line over it.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "resources/LocationTestSupport.h"
#include "sound/SoundMeasure.h"
#include "support/ProgramRun.h"

namespace {

struct Wave {
  int32_t mChannels = 0;
  int32_t mRate = 0;
  int32_t mBits = 0;
  std::vector<float> mFrames;  // interleaved
};

// Reads a PCM WAV file's format and samples; false when it is not one.
bool ReadWave(const std::string& path, Wave& wave) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto u32 = [&bytes](size_t at) { return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 |
                                          uint32_t(bytes[at + 2]) << 16 | uint32_t(bytes[at + 3]) << 24; };
  auto u16 = [&bytes](size_t at) { return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8; };
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
    return false;
  for (size_t at = 12; at + 8 <= bytes.size();) {
    const uint32_t size = u32(at + 4);
    if (at + 8 + size > bytes.size()) return false;
    if (std::memcmp(bytes.data() + at, "fmt ", 4) == 0 && size >= 16) {
      wave.mChannels = int32_t(u16(at + 10));
      wave.mRate = int32_t(u32(at + 12));
      wave.mBits = int32_t(u16(at + 22));
    } else if (std::memcmp(bytes.data() + at, "data", 4) == 0 && wave.mBits == 16) {
      for (size_t i = 0; i + 1 < size; i += 2)
        wave.mFrames.push_back(float(int16_t(u16(at + 8 + i))) / 32768.0f);
    }
    at += 8 + size + (size & 1);
  }
  return wave.mChannels > 0;
}

TEST(DemoSoundCaptureProgram, TheFountainLoopIsCapturedFromTheStartAtItsLevel) {
  constexpr int32_t kFrames = 45;
  loctest::ScratchFolder scratch;
  ASSERT_FALSE(scratch.Path().empty());
  const std::string home = scratch.MakeFolder("home");
  const std::string wavPath = scratch.Path() + "/sound.wav";
  char cwd[1024];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  const pid_t child = programtest::StartProgram(
      ENGINE_PROGRAM_PATH, std::string(cwd) + "/Demo", home,
      {"ENGINE_CAPTURE_FILE=" + scratch.Path() + "/frame.png", "ENGINE_CAPTURE_FRAME=" + std::to_string(kFrames),
       "ENGINE_CAPTURE_SIZE=64x64", "ENGINE_CAPTURE_AUDIO=" + wavPath},
      scratch.Path() + "/stdout.txt");
  ASSERT_GT(child, 0);
  const int status = programtest::WaitForExit(child, std::chrono::seconds(180));
  if (status == -1) kill(child, SIGKILL), waitpid(child, nullptr, 0);
  ASSERT_EQ(status, 0);

  Wave wave;
  ASSERT_TRUE(ReadWave(wavPath, wave)) << wavPath;
  EXPECT_EQ(wave.mChannels, 2);
  EXPECT_EQ(wave.mRate, 48000);
  EXPECT_EQ(wave.mBits, 16);
  // Frames 1 to 45, 1,600 frames each: the sound keeps time with the pictures.
  ASSERT_EQ(wave.mFrames.size(), size_t(kFrames) * 1600 * 2);

  // The loop is white noise of peak 0.25 (RMS 0.25 / sqrt 3) on both
  // channels, heard from the first block of the first frame.
  const double expected = SoundMeasure::ToDb(0.25 / std::sqrt(3.0));
  for (int32_t side = 0; side < 2; ++side) {
    SCOPED_TRACE(side == 0 ? "left" : "right");
    const std::vector<float> mono = SoundMeasure::Channel(wave.mFrames, 2, side);
    const int64_t onset = SoundMeasure::OnsetFrame(mono);
    EXPECT_GE(onset, 0);
    EXPECT_LT(onset, 480) << "within one block";
    const std::vector<double> levels = SoundMeasure::RmsPerWindow(mono);
    ASSERT_EQ(levels.size(), 15u);
    // The guard's first line starts in the third window and is heard over
    // the loop; the loop itself never drops.
    for (size_t window = 0; window < levels.size(); ++window) {
      if (window < 2) {
        EXPECT_NEAR(levels[window], expected, 0.5) << "100 ms window " << window;
      }
      EXPECT_GE(levels[window], expected - 0.5) << "100 ms window " << window;
    }
  }
}

}  // namespace
