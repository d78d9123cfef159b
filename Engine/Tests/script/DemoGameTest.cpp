// The demo game runs on the script manager alone: its project script at
// start-up, its boot script as the pending start-up script, then frames
// until it asks the engine to quit by itself.
#include <fstream>

#include "ScriptTestSupport.h"
#include "platform/program/GameEngine.h"

using namespace scripttest;

namespace {

int gQuitRequests = 0;
int luaTestEngineQuit(lua_State*) {
  ++gQuitRequests;
  return 0;
}

class DemoGameTest : public ScriptFixture {};

TEST_F(DemoGameTest, RunsItsThreadsAndEndsTheRunByItself) {
  std::ifstream where("demo_source_dir.txt");
  std::string folder;
  std::getline(where, folder);
  ASSERT_FALSE(folder.empty()) << "run from the build folder";
  for (const char* name : {"_project.lua", "_boot.lua", "demo_state.lua"}) {
    std::ifstream file(folder + "/" + name);
    ASSERT_TRUE(file) << name;
    WriteScript(name, std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>()));
  }
  gQuitRequests = 0;
  ASSERT_TRUE(ScriptManager::RunScriptFile(String("_project.lua")));
  EXPECT_EQ(Eval("ProjectReady"), "true");
  ScriptManager::SetPendingStartupScript(String("_boot.lua"), false);
  bool registered = false;
  int frames = 0;
  for (; frames < 60 * 30 && gQuitRequests == 0; ++frames) {
    ScriptManager::Update(1.0f / 60.0f);
    if (!registered) {  // the boot script's fresh state
      lua_register(ScriptManager::GetLuaState(), "EngineQuit", &luaTestEngineQuit);
      registered = true;
    }
  }
  EXPECT_EQ(gQuitRequests, 1);
  EXPECT_GT(frames, 3 * 60);  // a few seconds of frames
  EXPECT_LT(frames, 6 * 60);
  EXPECT_EQ(Eval("require('demo_state.lua').workerFrames"), "120");
  EXPECT_EQ(Eval("#require('demo_state.lua').finished"), "4");
  // The walker steps round a square of side 1: never more than about 1.5 away.
  EXPECT_EQ(Eval("tostring(require('demo_state.lua').distance < 1.5)"), "true");
  // The background colour changes once a second: at the start and after 1, 2 and 3 seconds.
  EXPECT_EQ(Eval("tostring(require('demo_state.lua').backgroundChanges >= 3)"), "true");
  // The cursor moves once a frame until the end.
  EXPECT_EQ(Eval("tostring(require('demo_state.lua').cursorMoves > 3 * 60)"), "true");
  // The boot script held the splash: its delay stopped rendering at once.
  EXPECT_EQ(Eval("tostring(require('demo_state.lua').splashHeld)"), "true");
  EXPECT_GE(GameEngine::GetRenderSkipCount(), 1);
  // The delay belongs to the engine loop, which this test does not run.
  for (int i = 0; i < 64 && GameEngine::GetRenderSkipCount() > 0; ++i) Rendering();
}

}  // namespace
