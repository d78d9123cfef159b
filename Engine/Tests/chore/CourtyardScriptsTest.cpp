// Scripts a player's mod or a careless level scripter could write, run on the
// packed demo's courtyard while its animations and the guard's patrol chore
// play: each clears, edits, unloads or destroys what is playing, or hands
// the functions indices and names that do not exist. Every row runs a few
// frames before and after its script; under the address, leak and undefined-
// behaviour sanitizers a row passes when nothing is touched after it is
// gone, nothing is left behind (neither once the scene closes nor when the
// program exits with it open), and bad input gives its console line
// instead of a crash. (The tests run in the build folder, after the demo is
// packed.)
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include "ChoreTestSupport.h"
#include "animation/playback/AnimationManager.h"
#include "animation/playback/PlaybackController.h"
#include "chore/ChoreInst.h"
#include "handles/FrameCounters.h"
#include "handles/PropertySet.h"
#include "resources/ResourceDirectory.h"
#include "scene/Mover.h"
#include "scene/SceneTestSupport.h"
#include "support/ConsoleCapture.h"

namespace {

using PC = PlaybackController;

struct Row {
  const char* mName;
  const char* mScript;  // run as a script thread once everything plays
  const char* mError;   // a console line it must print, or null
};

// What plays when a row's script runs: the walker's walk and wave, the
// fountain's glow and the guard (made as the boot script makes it) on its
// patrol chore.
constexpr const char* kPrelude = R"(
guard = AgentCreate("guard", "guard.prop")
walk = PlayAnimationLooping("walker", "walker_walk.anm")
wave = PlayAnimationLooping("walker", "walker_wave.anm")
glow = PlayAnimationLooping("fountain", "fountain_glow.anm")
patrol = ChorePlay("guard_patrol.chore")
)";

const Row kRows[] = {
    {"ClearTheWalkWhileItPlays", "AnimationClear('walker_walk.anm')", nullptr},
    {"ClearTheGlowWhileItPlays", "AnimationClear('fountain_glow.anm')", nullptr},
    {"RemoveChoreValuesAtEveryIndex",
     "for i = -1, 12 do\n"
     "  for _, name in ipairs({'Lantern Glow', 'Breath', 'time', 'contribution', 'absoluteNode', 'head'}) do\n"
     "    ChoreResourceRemoveAnimatedValue('guard_patrol.chore', i, name)\n"
     "  end\n"
     "end",
     "ChoreResourceRemoveAnimatedValue: guard_patrol.chore has no resource 12"},
    {"RemoveAChoreValueAtAHugeIndex", "ChoreResourceRemoveAnimatedValue('guard_patrol.chore', 1e30, 'Breath')",
     "ChoreResourceRemoveAnimatedValue: guard_patrol.chore has no resource"},
    {"UnloadThePlayingChore", "Unload('guard_patrol.chore') UnloadAll()", nullptr},
    {"UnloadEverythingTwice", "UnloadAll() Yield() UnloadAll()", nullptr},
    {"RemoveThePlayingChoresAgent",
     "ChoreRemoveAgent('guard_patrol.chore', 'guard') ControllerStop(patrol) Yield() ControllerPlay(patrol)", nullptr},
    {"DestroyTheGuardWhileItsChorePlaysAndMakeItAgain",
     "AgentDestroy('guard') Yield() AgentCreate('guard', 'guard.prop') ChorePlay('guard_patrol.chore')", nullptr},
    {"ADestroyCallbackDestroysAndRemakesItsAgent",
     "AgentAddOnDestroyCallback('guard', function()\n"
     "  AgentDestroy('guard')\n"
     "  AgentCreate('guard', 'guard.prop')\n"
     "end)\n"
     "AgentDestroy('guard')",
     nullptr},
    {"ASetUpCallbackMakesAgents",
     "EngineAddOnAgentSetupCallback(function(agent)\n"
     "  if not AgentExists('helper') then AgentCreate('helper', 'guard.prop') end\n"
     "end)\n"
     "AgentCreate('visitor', 'guard.prop')",
     nullptr},
    {"ACameraChangeCallbackActivatesCameras",
     "function OnCameraChange() CameraActivate('side_camera') end\n"
     "SceneAddOnCameraChangeCallback('courtyard', 'OnCameraChange')\n"
     "CameraActivate('camera')",
     nullptr},
};

class CourtyardScriptsTest : public scenetest::SceneFixture, public testing::WithParamInterface<Row> {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    choretest::RegisterPlaybackTypes();
    char cwd[1024];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    const std::string demo = std::string(cwd) + "/Demo/";
    ASSERT_TRUE(std::ifstream(demo + "courtyard.scene")) << "run from the build folder after the demo is packed";
    mLocation = ResourceConcreteLocation_Directory::FindOrCreate(Symbol("<Demo>/"), String(demo.c_str()), false);
    ASSERT_TRUE(mLocation);
    Ptr<ResourceLogicalLocation> master;
    ResourceLogicalLocation::GetMaster(master);
    master->AddChild(Symbol("Demo"), 0, Ptr<ResourceLogicalLocation>(mLocation));
    LoadAgentModuleProps();
    Scene::RequestOpen(ResourceAddress("courtyard.scene"), String());
    Frames(1);
    ASSERT_NE(Scene::FindSceneByName(Symbol("courtyard.scene")), nullptr);
  }
  void TearDown() override {
    PC::KillAll();
    Scene::DiscardRequests();
    Scene::RemoveAllScenes();
    ReleaseAgentModuleProps();
    mLocation = nullptr;
    SceneFixture::TearDown();
    PC::DeleteReleased();
    ResourceDirectory::DeleteAll();
  }

  // One game frame of the main loop's animation work; the skeletons bring
  // their poses up to date as the mesh draw would ask them to.
  static void Frames(int32_t count) {
    constexpr float kStep = 1.0f / 30.0f;
    for (int32_t i = 0; i < count; ++i) {
      FrameCounters::AdvanceEngineFrame();
      PC::UpdateAll(kStep, kStep);
      PropertySet::ProcessDeferredCallbacks();
      Scene::UpdateScenes();
      Agent::SetupPendingAgents();
      ScriptManager::Update(kStep);
      ChoreInst::UpdateAll();
      AnimationManager::UpdateAll(-1);
      Mover::UpdateAll();
    }
  }

  Ptr<ResourceConcreteLocation> mLocation;
};

TEST_P(CourtyardScriptsTest, RunsWithoutHarm) {
  const Row& row = GetParam();
  ConsoleCapture console;
  Run(kPrelude);
  Frames(10);
  ASSERT_NE(Agent::FindAgent(Symbol("guard")), nullptr);
  // The script's last line says that it ran to its end without a Lua error.
  ASSERT_TRUE(ScriptManager::StartThreadFromText(String((std::string(row.mScript) + "\nrowDone = true").c_str())));
  Frames(120);  // past the end of the patrol
  EXPECT_EQ(ScriptManager::DoString(String("return tostring(rowDone)"))[0], String("true"));
  if (row.mError) {
    EXPECT_TRUE(console.Contains(row.mError)) << row.mError;
  }
  // A program that ends here, with the scene open and everything the script
  // made still alive, loses nothing: the leak check at its exit finds all of
  // it still owned.
  EXPECT_EXIT(std::exit(0), testing::ExitedWithCode(0), "");
  // Closing the scene takes every agent the script made or remade with it.
  Scene::RemoveAllScenes();
  PC::DeleteReleased();
  EXPECT_EQ(Agent::GetAllAgents().GetCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Rows, CourtyardScriptsTest, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<Row>& info) { return std::string(info.param.mName); });

}  // namespace
