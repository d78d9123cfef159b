// Both demo games played by the built program while a script thread, every
// few frames, reverts the next of the game's resources (DEMO_REVERT_FRAMES:
// its chores, dialog, lines, walk boxes, style, phonemes, an animation and
// its agents' property sets) and clears the run-time property sets, as a
// game does after a patch and when it starts over: what the game still uses
// (a playing chore, the running dialog and its state, the lines a text
// shows, the sets its agents inherit from) must survive each revert and each
// clear, and the story must play to its end. Under the sanitizers a read of
// anything freed ends the run.
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "resources/LocationTestSupport.h"
#include "support/DemoRuns.h"

// A named namespace: the unity build puts this file beside the flush test's.
namespace demorevert {

// A revert reads one small file again, so the gaps are short: the courtyard
// goes round its seventeen resources about five times, the inn's short
// dialog reverts its two a dozen times each.
constexpr char kCourtyardRevertEvery[] = "DEMO_REVERT_FRAMES=10";
constexpr char kInnRevertEvery[] = "DEMO_REVERT_FRAMES=5";

using demotest::ExpectInOrder;

// The revert thread found every resource, read some of them again (one in
// use is kept), reached `lastOfTurn` (the last of the game's list) and was
// still reverting after `late`.
void ExpectReverted(const std::string& printed, const std::string& lastOfTurn, const std::string& late) {
  EXPECT_EQ(printed.find(" not found\n"), std::string::npos) << printed;
  EXPECT_NE(printed.find(" read again\n"), std::string::npos) << printed;
  EXPECT_NE(printed.find(lastOfTurn), std::string::npos) << printed;
  const size_t at = printed.find(late);
  EXPECT_TRUE(at != std::string::npos && printed.find("revert ", at) != std::string::npos) << printed;
}

TEST(DemoRevertProgram, TheCourtyardPlaysToItsEndWhileItsResourcesAreRevertedAndItsRuntimeSetsCleared) {
  loctest::ScratchFolder scratch;
  ASSERT_FALSE(scratch.Path().empty());
  const std::string home = scratch.MakeFolder("home");
  char cwd[1024];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  std::string printed, errors;
  ASSERT_EQ(demotest::PlayToTheEnd(std::string(cwd) + "/Demo", kCourtyardRevertEvery, home, scratch.Path(), printed,
                                   &errors),
            0)
      << printed << "\n" << errors;
  ExpectInOrder(printed, {"Demo dialog: guard.dlog loaded\n", "reach ended\n", "guard arrived at (",
                          "Demo save: demo.bundle with the guard at (", "Demo load: the guard is back at (",
                          "Demo done after a load"});
  // Every resource was found and reverted, and the reverts went on to the
  // end, through the load, which starts the script (and its thread) again.
  ExpectReverted(printed, "revert 17: guard_tense.chore ", "guard arrived at (");
  ExpectInOrder(printed, {"Demo load: the guard is back at (", "revert 1: guard_line.chore "});
}

TEST(DemoRevertProgram, TheInnsLegacyDialogPlaysToItsEndWhileItsResourcesAreRevertedAndItsRuntimeSetsCleared) {
  loctest::ScratchFolder scratch;
  ASSERT_FALSE(scratch.Path().empty());
  const std::string home = scratch.MakeFolder("home");
  char cwd[1024];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_TRUE(demotest::ChooseLegacyGame(home, cwd));
  std::string printed, errors;
  ASSERT_EQ(demotest::PlayToTheEnd(std::string(cwd) + "/Demo/legacy", kInnRevertEvery, home, scratch.Path(), printed,
                                   &errors),
            0)
      << printed << "\n" << errors;
  ExpectReverted(printed, "revert 2: inn.langdb ", "line: Top of the stairs.\n");
  ExpectInOrder(printed, {"line: Welcome, traveller.\n",
                          "choices: A room, please. / Which way north?; the guest picks 1\n",
                          "line: Top of the stairs.\n",
                          // The clears reset the dialog's run-time state as it
                          // plays, so the second offer need not be a plain run's.
                          "Which way north?; the guest picks ", "line: Safe travels.\n",
                          "legacy dialog ended; 0 answers left\n"});
}

}  // namespace demorevert
