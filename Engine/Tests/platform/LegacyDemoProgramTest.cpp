// The demo's second game folder (Demo/legacy), run by the built program as a
// player would: with the node-dialog system off it plays the inn's legacy
// dialog, answers its choices from the script and quits when it has ended.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>

#include "resources/LocationTestSupport.h"
#include "support/DemoRuns.h"

namespace {

TEST(LegacyDemoProgram, TheInnDialogPlaysItsLinesAndChoicesAndEnds) {
  loctest::ScratchFolder scratch;
  ASSERT_FALSE(scratch.Path().empty());
  const std::string home = scratch.MakeFolder("home");
  const std::string output = scratch.Path() + "/stdout.txt";
  char cwd[1024];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_TRUE(demotest::ChooseLegacyGame(home, cwd));
  // Capture mode steps the game 1/30 s a frame without a display; the frame
  // asked for lies past the end, so the script's quit ends the run.
  const pid_t child = programtest::StartProgram(
      ENGINE_PROGRAM_PATH, std::string(cwd) + "/Demo/legacy", home,
      {"ENGINE_CAPTURE_FILE=" + scratch.Path() + "/frame.png", "ENGINE_CAPTURE_FRAME=3000",
       "ENGINE_CAPTURE_SIZE=64x64"},
      output);
  ASSERT_GT(child, 0);
  const int status = programtest::WaitForExit(child, std::chrono::seconds(240));
  if (status == -1) kill(child, SIGKILL), waitpid(child, nullptr, 0);
  ASSERT_EQ(status, 0);
  std::ifstream in(output);
  const std::string printed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The lines in the order they show, the director's comment left out; the
  // choices by their display texts.
  const char* const expected[] = {
      "Legacy demo: node dialogs off, inn.dlg has the dialog inn\n",
      "line: Welcome, traveller.\n",
      "line: Cold night out.\n",
      "choices: A room, please. / Which way north?; the guest picks 1\n",
      "line: Top of the stairs.\n",
      "line: Mind the cat.\n",
      "choices: A room, please. / Which way north?; the guest picks 2\n",
      "line: Follow the river.\n",
      "line: Safe travels.\n",
      "legacy dialog ended; 0 answers left\n",
  };
  size_t at = 0;
  for (const char* line : expected) {
    const size_t found = printed.find(line, at);
    ASSERT_NE(found, std::string::npos) << "missing after offset " << at << ": " << line << printed;
    at = found + 1;
  }
}

}  // namespace
