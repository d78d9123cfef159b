// The demo games played to their ends by the built program, for the program
// tests that play them under some setting: the run, the legacy game chosen
// through the player's settings, and the check of the printed story.
#pragma once

#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Registry/Registry.h"
#include "support/ProgramRun.h"

namespace demotest {

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs the game in `game` in capture mode past its end, so that its own quit
// ends the run, with the environment entry `setting`; the exit status, what
// it printed in `printed` and, when `errors` is given, the start of its
// error output (a sanitizer's report, up to its shadow-memory map).
inline int PlayToTheEnd(const std::string& game, const std::string& setting, const std::string& home,
                        const std::string& scratch, std::string& printed, std::string* errors = nullptr) {
  const std::string output = scratch + "/stdout.txt";
  const std::string errorOutput = errors ? scratch + "/stderr.txt" : std::string();
  const pid_t child = programtest::StartProgram(
      ENGINE_PROGRAM_PATH, game, home,
      {setting, "ENGINE_CAPTURE_FILE=" + scratch + "/frame.png", "ENGINE_CAPTURE_FRAME=3000",
       "ENGINE_CAPTURE_SIZE=128x72"},
      output, errorOutput);
  if (child <= 0) return -1;
  const int status = programtest::WaitForExit(child, std::chrono::seconds(400));
  if (status == -1) kill(child, SIGKILL), waitpid(child, nullptr, 0);
  printed = ReadFile(output);
  if (errors) {
    *errors = ReadFile(errorOutput);
    *errors = errors->substr(0, std::min<size_t>(errors->find("Shadow bytes around"), 20000));
  }
  return status;
}

// The program reads the game below its own folder unless the player's
// "GameDataFolder" names another: this names the legacy game's folder alone,
// under `home`, for the program run from `folder`.
inline bool ChooseLegacyGame(const std::string& home, const std::string& folder) {
  RegistrySetFolder(home + ".config/Kestrove Games/");
  const std::string path(ENGINE_PROGRAM_PATH);
  const bool written = RegistryWrite(path.substr(path.rfind('/') + 1), "GameDataFolder", folder + "/Demo/legacy/");
  RegistrySetFolder(std::string());
  return written;
}

// Each line in `expected` is printed, in that order.
inline void ExpectInOrder(const std::string& printed, const std::vector<std::string>& expected) {
  size_t at = 0;
  for (const std::string& line : expected) {
    const size_t found = printed.find(line, at);
    ASSERT_NE(found, std::string::npos) << "missing after offset " << at << ": " << line << "\n" << printed;
    at = found + 1;
  }
}

}  // namespace demotest
