// One engine frame with every service built so far and no scripts, on the
// headless window: the frame with a game time step (every update and the
// render step) beside the frame without one (only the steps that always run).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

#include "BenchScratch.h"
#include "platform/base/FrameTimer.h"
#include "platform/program/GameEngine.h"
#include "platform/program/GameWindow.h"

namespace {

// A clock that moves one 60 Hz frame per read, so every frame has a step.
uint32_t SteppingClock(void* context) {
  auto* now = static_cast<uint32_t*>(context);
  *now += 16;
  return *now;
}

// The engine started for one run in a scratch game folder with a scratch
// home, and shut down at its end: the working folder, the environment and
// the scratch folder are put back as they were.
class EngineRun : public benchsupport::ScratchRun {
 public:
  EngineRun() {
    if (!MakeRoot("/tmp/engine_loop_benchXXXXXX")) return;
    const std::string game = mRoot + "/game";
    const std::string home = mRoot + "/home";
    mkdir(game.c_str(), 0700);
    mkdir(home.c_str(), 0700);
    mkdir((home + "/Documents").c_str(), 0700);
    SetEnv("HOME", home);
    SetEnv("XDG_CONFIG_HOME", home + "/.config");
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd) || !EnterFolder(game, cwd)) return;
    GameEngine::SetExecutablePath((mRoot + "/BenchGame").c_str());
    mbReady = GameEngine::Initialize("");
    if (mbReady) GameEngine::GetGameWindow()->Show(true);
  }
  ~EngineRun() {
    if (GameEngine::IsInitialized()) GameEngine::Shutdown();
  }
  bool IsReady() const { return mbReady; }

 private:
  bool mbReady = false;
};

// Frames at the given time scale, each one 16 ms after the one before.
void RunFrames(benchmark::State& state, float timeScale) {
  const EngineRun engine;
  if (!engine.IsReady()) {
    state.SkipWithError("the engine did not start");
    return;
  }
  static uint32_t sNow = 0;
  FrameTimer::Get().SetTimeScale(timeScale);
  FrameTimer::Get().SetClock(&SteppingClock, &sNow);
  for (auto _ : state) benchmark::DoNotOptimize(GameEngine::Loop());
  FrameTimer::Get().SetClock(nullptr, nullptr);
  FrameTimer::Get().SetTimeScale(1.0f);
}

void BM_EngineLoopHeadless(benchmark::State& state) { RunFrames(state, 1.0f); }
BENCHMARK(BM_EngineLoopHeadless);

void BM_EngineLoopHeadlessZeroStep(benchmark::State& state) { RunFrames(state, 0.0f); }
BENCHMARK(BM_EngineLoopHeadlessZeroStep);

}  // namespace
