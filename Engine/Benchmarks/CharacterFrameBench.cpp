// One engine frame of the packed demo's crowd (Demo/demo_scale.lua): N
// copies of the guard in the courtyard, each with its style idle, its
// caption and its footsteps, walking paths over the walk boxes. The whole
// program runs as it does headless, on the recording back end, so no driver
// time is counted; the time is the main thread's processor time per frame,
// and "per_character" divides it by N. Runs in the build folder, where
// the packed demo is; skips when it is missing.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

#include "BenchScratch.h"
#include "BenchServices.h"
#include "platform/program/Application.h"
#include "platform/program/GameEngine.h"
#include "platform/program/EngineServiceHooks.h"
#include "platform/program/GameWindow.h"
#include "render/device/RenderDevice.h"

namespace {

constexpr int32_t kWarmupFrames = 30;  // the scene opens, the guards are made and start walking

// The demo started with the crowd in a scratch home, and shut down at the
// end: the working folder and the environment are put back as they were.
class CrowdRun : public benchsupport::ScratchRun {
 public:
  explicit CrowdRun(int64_t count) {
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd)) return;
    const std::string demo = std::string(cwd) + "/Demo";
    if (!std::filesystem::exists(demo + "/_boot.lua")) return;
    if (!MakeRoot("/tmp/character_frame_benchXXXXXX")) return;
    mkdir((mRoot + "/Documents").c_str(), 0700);
    SetEnv("HOME", mRoot);
    SetEnv("XDG_CONFIG_HOME", mRoot + "/.config");
    SetEnv("DEMO_SCALE_CHARACTERS", std::to_string(count));
    SetEnv("DEMO_SCALE_FRAMES", "100000000");  // the crowd never ends the run itself
    // Capture mode: a fixed 1/30 s step and loads finished before a frame
    // draws; its picture is never reached.
    SetEnv("ENGINE_CAPTURE_FILE", mRoot + "/never.png");
    SetEnv("ENGINE_CAPTURE_FRAME", "1000000");
    SetEnv("ENGINE_CAPTURE_SIZE", "320x180");
    if (!EnterFolder(demo, cwd)) return;
    RenderDevice::SetDirect3DMaker(&benchsupport::MakeRecordingObject);
    GameEngine::SetExecutablePath((demo + "/GameEngine").c_str());
    // As the program's outer loop starts a run: the boot script waits for
    // the first frame.
    mbReady = GameEngine::Initialize("") && Application::Start();
    if (!mbReady) return;
    GetEngineServiceHooks().mpSetPendingStartupScript("_boot.lua", false);
    GameEngine::GetGameWindow()->Show(true);
  }
  ~CrowdRun() {
    if (Application::IsStarted()) Application::Shutdown();
    if (GameEngine::IsInitialized()) GameEngine::Shutdown();
    RenderDevice::SetDirect3DMaker(nullptr);
  }
  bool IsReady() const { return mbReady; }

 private:
  bool mbReady = false;
};

void BM_CharacterFrame(benchmark::State& state) {
  const CrowdRun run(state.range(0));
  if (!run.IsReady()) {
    state.SkipWithError("the packed demo did not start (run in the build folder)");
    return;
  }
  for (int32_t i = 0; i < kWarmupFrames; ++i) Application::RunTurn();
  for (auto _ : state) Application::RunTurn();
  // Seconds of main-thread time per character and frame.
  state.counters["per_character"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * static_cast<double>(state.range(0)),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CharacterFrame)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
