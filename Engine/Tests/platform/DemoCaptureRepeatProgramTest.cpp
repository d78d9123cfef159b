// Capture mode gives the same sound on every run: two captures of the
// packed demo's first frames, with ENGINE_CAPTURE_AUDIO, write the same
// bytes. The courtyard's sounds start in frame 2, the wind among them from
// the courtyard's ambience, whose events are drawn on the audio thread's own
// generator; the guard's line and its footsteps follow. The runs go on to
// frame 40, past the first footsteps, where runs once parted: the audio
// thread ticked on its 20 ms timer between the captured frames, as often as
// the machine's speed allowed, and seeded its generator from the clock.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "resources/LocationTestSupport.h"
#include "support/ProgramRun.h"

namespace democapturerepeat {

constexpr int32_t kFrames = 40;
constexpr size_t kFrameBytes = 1600 * 2 * 2;  // one engine frame: 1,600 stereo 16-bit frames

// The bytes of one capture's sound file; empty when the run failed.
std::vector<char> CaptureSound(const std::string& game, const std::string& scratch, const std::string& tag) {
  const std::string home = scratch + "/" + tag + "-home/";
  const std::string wave = scratch + "/" + tag + ".wav";
  const pid_t child = programtest::StartProgram(
      ENGINE_PROGRAM_PATH, game, home,
      {"ENGINE_CAPTURE_FILE=" + scratch + "/" + tag + ".png", "ENGINE_CAPTURE_FRAME=" + std::to_string(kFrames),
       "ENGINE_CAPTURE_SIZE=64x64", "ENGINE_CAPTURE_AUDIO=" + wave},
      scratch + "/" + tag + "-stdout.txt", scratch + "/" + tag + "-stderr.txt");
  if (child <= 0) return {};
  const int status = programtest::WaitForExit(child, std::chrono::seconds(300));
  if (status == -1) kill(child, SIGKILL), waitpid(child, nullptr, 0);
  if (status != 0) return {};
  std::ifstream in(wave, std::ios::binary);
  return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(DemoCaptureRepeatProgram, TwoCapturesWriteTheSameSound) {
  loctest::ScratchFolder scratch;
  ASSERT_FALSE(scratch.Path().empty());
  char cwd[1024];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  const std::string game = std::string(cwd) + "/Demo";
  const std::vector<char> first = CaptureSound(game, scratch.Path(), "first");
  const std::vector<char> second = CaptureSound(game, scratch.Path(), "second");
  ASSERT_GT(first.size(), size_t(kFrames) * kFrameBytes) << "the first run wrote its sound";
  ASSERT_EQ(second.size(), first.size()) << "the second run wrote its sound";
  // Something is heard: two silent files would prove nothing.
  const size_t header = first.size() - size_t(kFrames) * kFrameBytes;
  bool heard = false;
  for (size_t i = header; i < first.size() && !heard; ++i) heard = first[i] != 0;
  EXPECT_TRUE(heard);
  size_t parted = 0;
  while (parted < first.size() && first[parted] == second[parted]) ++parted;
  EXPECT_EQ(parted, first.size()) << "the runs part in engine frame "
                                  << (parted < header ? 0 : (parted - header) / kFrameBytes + 1);
}

}  // namespace democapturerepeat
