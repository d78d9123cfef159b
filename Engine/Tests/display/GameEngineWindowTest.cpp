// The built program with the packed demo in a real window (run under a
// virtual X server by the test script; skipped without a display): it plays
// the demo to its end and leaves, and SIGTERM ends it cleanly mid-run. Both
// end with status 0 in their time, which needs the window to outlive the
// render thread: a window destroyed under the thread's last frame left the
// program waiting for ever. With CI=true a program that never shows its
// window fails the test instead of skipping it.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "Window/WindowBackend.h"
#include "resources/LocationTestSupport.h"
#include "support/ProgramRun.h"

namespace {

using programtest::KillIfRunning;
using programtest::WaitForExit;

bool InCI() {
  const char* ci = getenv("CI");
  return ci != nullptr && std::string(ci) == "true";
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// True when a visible window of process `child` is on the display.
bool HasVisibleWindow(pid_t child) {
  const std::string command =
      "xdotool search --onlyvisible --pid " + std::to_string(child) + " --name '^Kestrove Games$' 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return false;
  char line[64];
  const bool found = fgets(line, sizeof line, pipe) != nullptr;
  pclose(pipe);
  return found;
}

// The packed demo, started in its folder on this display.
class DemoInAWindow : public testing::Test {
 protected:
  void SetUp() override {
    if (!WindowShim::HasDisplayEnvironment()) GTEST_SKIP() << "no display";
    ASSERT_FALSE(mScratch.Path().empty());
    mHome = mScratch.MakeFolder("home");
    mErrors = mScratch.Path() + "errors.txt";
    char cwd[1024];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    std::vector<std::string> display;
    for (const char* name : {"DISPLAY", "XAUTHORITY"})
      if (const char* value = getenv(name)) display.push_back(std::string(name) + "=" + value);
    mChild = programtest::StartProgram(ENGINE_PROGRAM_PATH, std::string(cwd) + "/Demo", mHome, display,
                                       mScratch.Path() + "output.txt", mErrors);
    ASSERT_GT(mChild, 0);
    // A sanitizer build on a busy machine takes a while to reach its window.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!HasVisibleWindow(mChild)) {
      mStatus = WaitForExit(mChild, std::chrono::milliseconds(100));
      if (mStatus != -1 || std::chrono::steady_clock::now() >= end) {
        const std::string why = "the demo showed no window (status " + std::to_string(mStatus) + "); it printed:\n" +
                                ReadFile(mScratch.Path() + "output.txt") + "errors:\n" + ReadFile(mErrors);
        if (InCI()) FAIL() << why;
        GTEST_SKIP() << why;
      }
    }
  }
  void TearDown() override {
    if (mChild > 0) KillIfRunning(mChild, mStatus);
  }

  loctest::ScratchFolder mScratch;
  std::string mHome, mErrors;
  pid_t mChild = -1;
  int mStatus = -1;  // the exit status once known
};

TEST_F(DemoInAWindow, RunsToItsEndAndLeavesWithStatusZero) {
  // The demo's own run is about half a minute; sanitizer builds take longer.
  mStatus = WaitForExit(mChild, std::chrono::seconds(240));
  ASSERT_NE(mStatus, -1) << "the demo did not end: " << ReadFile(mErrors);
  EXPECT_EQ(mStatus, 0) << ReadFile(mErrors);
}

TEST_F(DemoInAWindow, SigtermEndsItWithinTwoSecondsWithStatusZero) {
  // Past the boot's splash and effect building (a frame there may take over
  // a second on a busy machine), into the scene with frames in flight.
  std::this_thread::sleep_for(std::chrono::seconds(6));
  ASSERT_EQ(mStatus = WaitForExit(mChild, std::chrono::milliseconds(0)), -1) << "the demo ended by itself";
  ASSERT_EQ(kill(mChild, SIGTERM), 0);
  // The optimised program ends within 2 s. A sanitizer build frees every
  // block through its checks and then runs the leak check over the whole heap
  // before it exits, which alone takes seconds on a busy machine.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  const auto limit = std::chrono::seconds(20);
#else
  const auto limit = std::chrono::seconds(2);
#endif
  mStatus = WaitForExit(mChild, limit);
  ASSERT_NE(mStatus, -1) << "still running " << limit.count() << " s after SIGTERM: " << ReadFile(mErrors);
  EXPECT_EQ(mStatus, 0) << ReadFile(mErrors);
}

}  // namespace
