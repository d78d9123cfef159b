// The built program, run as a new player would: in an empty game folder with
// a fresh home, no display, ended by SIGTERM.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "EngineTestSupport.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

namespace {

using enginetest::GetKey;

// Starts the program in `folder` with HOME and the XDG folders under `home`,
// and any further environment entries.
pid_t StartProgram(const std::string& folder, const std::string& home, const std::vector<std::string>& extra = {}) {
  const pid_t child = fork();
  if (child != 0) return child;
  if (chdir(folder.c_str()) != 0) _exit(127);
  std::vector<std::string> environment = {
      "HOME=" + home,
      "XDG_CONFIG_HOME=" + home + ".config",
      "XDG_DATA_HOME=" + home + ".local/share",
      "XDG_RUNTIME_DIR=" + home,
      "TMPDIR=" + home,
      "PATH=/usr/bin:/bin",
      "ASAN_OPTIONS=detect_leaks=1",
  };
  environment.insert(environment.end(), extra.begin(), extra.end());
  // The software GL driver's thread count and the thread sanitizer's options
  // pass through, so a sanitizer run of the program sees what the tests see.
  for (const char* name : {"LP_NUM_THREADS", "TSAN_OPTIONS"})
    if (const char* value = getenv(name)) environment.push_back(std::string(name) + "=" + value);
  std::vector<char*> envp;
  for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);
  char* argv[] = {const_cast<char*>(ENGINE_PROGRAM_PATH), nullptr};
  execve(ENGINE_PROGRAM_PATH, argv, envp.data());
  _exit(127);
}

// The exit status once the process ends within `limit`; -1 when it is still running.
int WaitForExit(pid_t child, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (std::chrono::steady_clock::now() >= end) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// True once the process catches SIGTERM (the entry has set its close
// handlers) and runs more than one thread (the engine's pools exist). The
// handler mask comes first: a sanitizer's runtime may start a thread of its
// own before the program's entry runs.
bool WaitForEngineThreads(pid_t child, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  const std::string status = "/proc/" + std::to_string(child) + "/status";
  while (std::chrono::steady_clock::now() < end) {
    FILE* file = fopen(status.c_str(), "r");
    if (!file) return false;
    char line[256];
    int threads = 0;
    unsigned long long caught = 0;
    while (fgets(line, sizeof line, file)) {
      if (std::strncmp(line, "Threads:", 8) == 0) threads = std::atoi(line + 8);
      if (std::strncmp(line, "SigCgt:", 7) == 0) caught = std::strtoull(line + 7, nullptr, 16);
    }
    fclose(file);
    if (threads > 1 && (caught & (1ull << (SIGTERM - 1)))) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

int32_t LaunchCount(const std::string& home) {
  PropertySet saved;
  const std::string path = enginetest::FindFile(home, "prefs.prop");
  if (path.empty() || !enginetest::ReadPropFile(path, saved)) return -1;
  return GetKey<int32_t>(saved, "Usage Launch Count", -1);
}

TEST(GameEngineProgram, ANewPlayerStartsRunsAndEndsOnSigtermAndASecondCopyLeavesAtOnce) {
  loctest::ScratchFolder scratch;
  ASSERT_FALSE(scratch.Path().empty());
  const std::string game = scratch.MakeFolder("game");
  const std::string home = scratch.MakeFolder("home");

  for (int32_t run = 1; run <= 2; ++run) {
    const pid_t first = StartProgram(game, home);
    ASSERT_GT(first, 0);
    ASSERT_TRUE(WaitForEngineThreads(first, std::chrono::seconds(30)));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // a few dozen frames
    ASSERT_EQ(WaitForExit(first, std::chrono::milliseconds(0)), -1) << "the game ended by itself";

    if (run == 1) {
      // One copy per user: the second leaves at once, with 0.
      const pid_t second = StartProgram(game, home);
      ASSERT_GT(second, 0);
      EXPECT_EQ(WaitForExit(second, std::chrono::seconds(10)), 0);
    }

    ASSERT_EQ(kill(first, SIGTERM), 0);
    const int status = WaitForExit(first, std::chrono::seconds(15));
    if (status == -1) kill(first, SIGKILL), waitpid(first, nullptr, 0);
    EXPECT_EQ(status, 0) << "run " << run;
    EXPECT_EQ(LaunchCount(home), run);
  }
}

// The packed demo in capture mode: it steps 1/30 s per frame, writes frame
// 45 (1.5 s of game time, when the boot script has set its second
// background colour) at the asked size and quits by itself with 0.
TEST(GameEngineProgram, TheDemoInCaptureModeWritesItsFrameAndQuits) {
  loctest::ScratchFolder scratch;
  ASSERT_FALSE(scratch.Path().empty());
  const std::string home = scratch.MakeFolder("home");
  const std::string picture = scratch.Path() + "/frame45.png";
  char cwd[1024];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  const std::string demo = std::string(cwd) + "/Demo";
  const pid_t child = StartProgram(demo, home,
                                   {"ENGINE_CAPTURE_FILE=" + picture, "ENGINE_CAPTURE_FRAME=45", "ENGINE_CAPTURE_SIZE=320x180"});
  ASSERT_GT(child, 0);
  const int status = WaitForExit(child, std::chrono::seconds(120));
  if (status == -1) kill(child, SIGKILL), waitpid(child, nullptr, 0);
  ASSERT_EQ(status, 0);
  int width = 0, height = 0, channels = 0;
  stbi_uc* pixels = stbi_load(picture.c_str(), &width, &height, &channels, 4);
  ASSERT_NE(pixels, nullptr) << picture;
  EXPECT_EQ(width, 320);
  EXPECT_EQ(height, 180);
  // (0.8, 0.5, 0.1): the demo's second colour, in the middle and the corners.
  for (const auto& [x, y] : {std::pair{160, 90}, std::pair{0, 0}, std::pair{319, 179}}) {
    const stbi_uc* p = pixels + (static_cast<size_t>(y) * width + x) * 4;
    EXPECT_EQ(p[0], 204) << x << ", " << y;
    EXPECT_EQ(p[1], 127) << x << ", " << y;
    EXPECT_EQ(p[2], 25) << x << ", " << y;
  }
  // Cursor 0 circles the middle at radius 0.25 with the demo's arrow,
  // tinted (1, 0.9, 0.2): 1.5 s in, its 24-pixel square spans about columns
  // 166-189 and rows 134-157, the arrow's tip at the top left. Inside the
  // white body the tint shows whole; the dark outline left of it is darker
  // than the background; beside the arrow, the clear texels show the
  // background. (The boot script also locked 16:9, which resets the device.)
  const auto at = [&](int x, int y) {
    const stbi_uc* p = pixels + (static_cast<size_t>(y) * width + x) * 4;
    return std::vector<int>{p[0], p[1], p[2]};
  };
  EXPECT_EQ(at(169, 140), (std::vector<int>{255, 230, 51}));
  EXPECT_LT(at(166, 140)[0], 150);
  EXPECT_EQ(at(185, 140), (std::vector<int>{204, 127, 25}));
  stbi_image_free(pixels);
}

// The packed demo's walker: its walk loops with a wave on the right arm,
// and the boot script prints its left foot's and right hand's world
// positions every half second. The walker stands at (3, 0, 6): the foot
// swings low and close to its rest place, the raised hand stays above the
// shoulder on the walker's right.
TEST(GameEngineProgram, TheDemoWalkerSwingsItsFootAndRaisesItsHand) {
  loctest::ScratchFolder scratch;
  ASSERT_FALSE(scratch.Path().empty());
  const std::string home = scratch.MakeFolder("home");
  const std::string output = scratch.Path() + "/stdout.txt";
  char cwd[1024];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  const std::string demo = std::string(cwd) + "/Demo";
  fflush(stdout);
  const int saved = dup(STDOUT_FILENO);
  const int file = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(file, 0);
  dup2(file, STDOUT_FILENO);
  const pid_t child = StartProgram(demo, home,
                                   {"ENGINE_CAPTURE_FILE=" + scratch.Path() + "/frame.png", "ENGINE_CAPTURE_FRAME=60",
                                    "ENGINE_CAPTURE_SIZE=64x36"});
  dup2(saved, STDOUT_FILENO);
  close(saved);
  close(file);
  ASSERT_GT(child, 0);
  const int status = WaitForExit(child, std::chrono::seconds(120));
  if (status == -1) kill(child, SIGKILL), waitpid(child, nullptr, 0);
  ASSERT_EQ(status, 0);
  std::ifstream in(output);
  std::string line;
  int lines = 0;
  while (std::getline(in, line)) {
    float f[6] = {};
    if (std::sscanf(line.c_str(), "walker: left foot (%f, %f, %f), right hand (%f, %f, %f)", &f[0], &f[1], &f[2],
                    &f[3], &f[4], &f[5]) != 6) {
      continue;
    }
    ++lines;
    EXPECT_NEAR(f[0], 3.1f, 0.05f) << line;   // the thigh swings about x: the foot keeps its side
    EXPECT_NEAR(f[1], 0.1f, 0.12f) << line;   // near the ground
    EXPECT_NEAR(f[2], 6.05f, 0.5f) << line;   // forward and back of its rest place
    EXPECT_NEAR(f[3], 2.7f, 0.3f) << line;    // on the walker's right
    EXPECT_GT(f[4], 1.6f) << line;            // above the shoulder (1.5)
    EXPECT_NEAR(f[5], 6.0f, 0.2f) << line;
  }
  EXPECT_GE(lines, 2) << "the walker's report lines";
}

}  // namespace
