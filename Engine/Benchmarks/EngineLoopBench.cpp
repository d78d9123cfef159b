// One engine frame with every service built so far and no scripts, on the
// headless window: the frame with a game time step (every update and the
// render step) beside the frame without one (only the steps that always run).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/FrameTimer.h"
#include "platform/GameEngine.h"
#include "platform/GameWindow.h"

namespace {

// A clock that moves one 60 Hz frame per read, so every frame has a step.
uint32_t SteppingClock(void* context) {
  auto* now = static_cast<uint32_t*>(context);
  *now += 16;
  return *now;
}

// Starts the engine once, in a scratch game folder with a scratch home; it
// runs until the process ends.
void EnsureEngine() {
  static const bool sReady = [] {
    char pattern[] = "/tmp/engine_loop_benchXXXXXX";
    const char* root = mkdtemp(pattern);
    if (root == nullptr) return false;
    const std::string game = std::string(root) + "/game";
    const std::string home = std::string(root) + "/home";
    mkdir(game.c_str(), 0700);
    mkdir(home.c_str(), 0700);
    mkdir((home + "/Documents").c_str(), 0700);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    if (chdir(game.c_str()) != 0) return false;
    GameEngine::SetExecutablePath((std::string(root) + "/BenchGame").c_str());
    GameEngine::Initialize("");
    GameEngine::GetGameWindow()->Show(true);
    return true;
  }();
  (void)sReady;
}

// Frames at the given time scale, each one 16 ms after the one before.
void RunFrames(benchmark::State& state, float timeScale) {
  EnsureEngine();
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
