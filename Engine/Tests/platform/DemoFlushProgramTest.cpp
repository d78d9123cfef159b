// Both demo games played by the built program while a script thread empties
// the resource cache every few frames (DEMO_FLUSH_FRAMES), as a game does
// between chapters and on its way back to a menu: whatever the game still
// uses (the frames queued for drawing, the running dialog, chores, sounds,
// paths, particles) must survive each flush, and the story must play to its
// end. Under the sanitizers a read of anything freed ends the run.
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "resources/LocationTestSupport.h"
#include "support/DemoRuns.h"

namespace {

// Each flush makes the courtyard load its meshes, textures and effects
// again; under ThreadSanitizer, where that costs several times as much, a
// flush every 100 frames still reaches every part of the story.
#if defined(__SANITIZE_THREAD__)
constexpr char kFlushEvery[] = "DEMO_FLUSH_FRAMES=100";
#else
constexpr char kFlushEvery[] = "DEMO_FLUSH_FRAMES=20";
#endif

using demotest::ExpectInOrder;

TEST(DemoFlushProgram, TheCourtyardPlaysToItsEndWhileTheCacheIsFlushed) {
  loctest::ScratchFolder scratch;
  ASSERT_FALSE(scratch.Path().empty());
  const std::string home = scratch.MakeFolder("home");
  char cwd[1024];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  std::string printed;
  ASSERT_EQ(demotest::PlayToTheEnd(std::string(cwd) + "/Demo", kFlushEvery, home, scratch.Path(), printed), 0)
      << printed;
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
  ASSERT_TRUE(demotest::ChooseLegacyGame(home, cwd));
  std::string printed;
  ASSERT_EQ(demotest::PlayToTheEnd(std::string(cwd) + "/Demo/legacy", kFlushEvery, home, scratch.Path(), printed), 0)
      << printed;
  ExpectInOrder(printed, {"line: Welcome, traveller.\n",
                          "choices: A room, please. / Which way north?; the guest picks 1\n",
                          "line: Top of the stairs.\n",
                          "choices: A room, please. / Which way north?; the guest picks 2\n",
                          "line: Safe travels.\n", "legacy dialog ended; 0 answers left\n"});
}

}  // namespace
