// Both demo games played by the built program while a script thread empties
// the resource cache every few frames (DEMO_FLUSH_FRAMES), as a game does
// between chapters and on its way back to a menu: whatever the game still
// uses (the frames queued for drawing, the running dialog, chores, sounds,
// paths, particles) must survive each flush, and the story must play to its
// end. Under the sanitizers a read of anything freed ends the run.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Registry/Registry.h"
#include "resources/LocationTestSupport.h"
#include "support/ProgramRun.h"

namespace {

// Each flush makes the courtyard load its meshes, textures and effects
// again; under ThreadSanitizer, where that costs several times as much, a
// flush every 100 frames still reaches every part of the story.
#if defined(__SANITIZE_THREAD__)
constexpr char kFlushEvery[] = "DEMO_FLUSH_FRAMES=100";
#else
constexpr char kFlushEvery[] = "DEMO_FLUSH_FRAMES=20";
#endif

// Runs the game in `game` in capture mode past its end, so that its own quit
// ends the run; the exit status, and what it printed in `printed`.
int PlayFlushed(const std::string& game, const std::string& home, const std::string& scratch,
                std::string& printed) {
  const std::string output = scratch + "/stdout.txt";
  const pid_t child = programtest::StartProgram(
      ENGINE_PROGRAM_PATH, game, home,
      {kFlushEvery, "ENGINE_CAPTURE_FILE=" + scratch + "/frame.png", "ENGINE_CAPTURE_FRAME=3000",
       "ENGINE_CAPTURE_SIZE=128x72"},
      output);
  if (child <= 0) return -1;
  const int status = programtest::WaitForExit(child, std::chrono::seconds(400));
  if (status == -1) kill(child, SIGKILL), waitpid(child, nullptr, 0);
  std::ifstream in(output);
  printed.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return status;
}

// Each line in `expected` is printed, in that order.
void ExpectInOrder(const std::string& printed, const std::vector<std::string>& expected) {
  size_t at = 0;
  for (const std::string& line : expected) {
    const size_t found = printed.find(line, at);
    ASSERT_NE(found, std::string::npos) << "missing after offset " << at << ": " << line << "\n" << printed;
    at = found + 1;
  }
}

TEST(DemoFlushProgram, TheCourtyardPlaysToItsEndWhileTheCacheIsFlushed) {
  loctest::ScratchFolder scratch;
  ASSERT_FALSE(scratch.Path().empty());
  const std::string home = scratch.MakeFolder("home");
  char cwd[1024];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  std::string printed;
  ASSERT_EQ(PlayFlushed(std::string(cwd) + "/Demo", home, scratch.Path(), printed), 0) << printed;
  // The dialog's answer, the reach, the walk under the navigation camera,
  // the save and the load all happen, flushes or not.
  ExpectInOrder(printed, {"Demo dialog: guard.dlog loaded\n", "reach ended\n", "guard arrived at (",
                          "Demo save: demo.bundle with the guard at (", "Demo load: the guard is back at (",
                          "Demo done after a load"});
}

TEST(DemoFlushProgram, TheInnsLegacyDialogPlaysToItsEndWhileTheCacheIsFlushed) {
  loctest::ScratchFolder scratch;
  ASSERT_FALSE(scratch.Path().empty());
  const std::string home = scratch.MakeFolder("home");
  char cwd[1024];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  // The program reads the game below its own folder unless the player's
  // "GameDataFolder" names another: here the legacy game's folder alone.
  RegistrySetFolder(home + ".config/Kestrove Games/");
  const std::string path(ENGINE_PROGRAM_PATH);
  const bool written =
      RegistryWrite(path.substr(path.rfind('/') + 1), "GameDataFolder", std::string(cwd) + "/Demo/legacy/");
  RegistrySetFolder(std::string());
  ASSERT_TRUE(written);
  std::string printed;
  ASSERT_EQ(PlayFlushed(std::string(cwd) + "/Demo/legacy", home, scratch.Path(), printed), 0) << printed;
  ExpectInOrder(printed, {"line: Welcome, traveller.\n",
                          "choices: A room, please. / Which way north?; the guest picks 1\n",
                          "line: Top of the stairs.\n",
                          "choices: A room, please. / Which way north?; the guest picks 2\n",
                          "line: Safe travels.\n", "legacy dialog ended; 0 answers left\n"});
}

}  // namespace
