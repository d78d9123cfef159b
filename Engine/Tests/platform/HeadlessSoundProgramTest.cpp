// The built program on a machine without a sound card: no display, ALSA
// pointed at a card that does not exist and no sound server to reach. The
// run goes on without sound and says so in one plain line of its own; the
// audio library's complaints about the missing card stay off its output.
#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "resources/LocationTestSupport.h"
#include "support/ProgramRun.h"

namespace HeadlessSoundProgramTest {

// True once a thread of the process has the given name.
bool HasThreadNamed(pid_t child, const std::string& name) {
  const std::string tasks = "/proc/" + std::to_string(child) + "/task";
  DIR* folder = opendir(tasks.c_str());
  if (folder == nullptr) return false;
  bool found = false;
  while (dirent* entry = readdir(folder)) {
    if (entry->d_name[0] == '.') continue;
    std::ifstream comm(tasks + "/" + entry->d_name + "/comm");
    std::string line;
    if (std::getline(comm, line) && line == name) {
      found = true;
      break;
    }
  }
  closedir(folder);
  return found;
}

std::vector<std::string> Lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(HeadlessSoundProgram, WithoutASoundCardTheRunIsQuietButForOneLine) {
  loctest::ScratchFolder scratch;
  ASSERT_FALSE(scratch.Path().empty());
  const std::string game = scratch.MakeFolder("game");
  const std::string home = scratch.MakeFolder("home");
  const std::string output = scratch.Path() + "stdout.txt";
  const std::string errors = scratch.Path() + "stderr.txt";
  // No DISPLAY, a card number no machine has, and a sound server socket
  // that does not exist (the run's runtime folder is the fresh home).
  const pid_t child = programtest::StartProgram(
      ENGINE_PROGRAM_PATH, game, home, {"ALSA_CARD=97", "PULSE_SERVER=unix:" + home + "no-such-server"}, output,
      errors);
  ASSERT_GT(child, 0);
  // The audio thread starts right after the device probe; the probe may be
  // slow under a sanitizer, which scans every library the audio layer opens.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  bool probed = false;
  int status = -1;
  while (!(probed = HasThreadNamed(child, "Audio Thread")) && std::chrono::steady_clock::now() < giveUp &&
         (status = programtest::WaitForExit(child, std::chrono::milliseconds(0))) == -1)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(probed) << "the audio thread never started";
  if (status == -1) {
    kill(child, SIGTERM);
    status = programtest::WaitForExit(child, std::chrono::seconds(120));
    programtest::KillIfRunning(child, status);
  }
  EXPECT_EQ(status, 0);

  int32_t withoutSound = 0;
  for (const std::string& path : {output, errors}) {
    for (const std::string& line : Lines(path)) {
      EXPECT_NE(line.rfind("ALSA lib", 0), 0u) << path << ": " << line;
      if (line.find("without sound") != std::string::npos) {
        ++withoutSound;
        EXPECT_EQ(line, "No sound device could be opened; the game plays without sound.");
      }
    }
  }
  EXPECT_EQ(withoutSound, 1);
}

}  // namespace HeadlessSoundProgramTest
