// Recording one frame of a scene with after effects on the recording back
// end: RenderSceneFrame (the driver: scenes, views, scene passes, target
// bookkeeping, overlay views, finalising and executing the frame) against
// the same views, passes and targets appended straight to a RenderFrame,
// with the scene's render objects' instances in its main passes. The
// argument is the number of render objects (instances).
//
// Until the scene's render objects record themselves, the driver's frame
// holds no instances: its figure is the driver's own cost, the direct one
// includes the instances.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "D3D9/D3D9Shim.h"
#include "render/device/EffectParameterCatalogue.h"
#include "render/device/R7RenderResource.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderThread.h"
#include "render/scene/RenderContext.h"
#include "render/scene/RenderFrame.h"
#include "render/scene/RenderPassBuilders.h"
#include "render/scene/RenderScene.h"
#include "render/scene/RenderSceneFrame.h"
#include "render/scene/RenderView.h"
#include "scene/Camera.h"
#include "scene/Scene.h"

namespace {

IDirect3D9* MakeRecordingObject(HWND window) {
  return D3D9Shim::CreateDirect3D9(D3D9Shim::Backend::kRecording, window);
}

struct BenchScene {
  Scene mScene;
  Camera mCamera;
  bool mbReady = false;
};

BenchScene* GetBenchScene() {
  static BenchScene* sScene = nullptr;
  if (sScene) return sScene->mbReady ? sScene : nullptr;
  sScene = new BenchScene;   // lives for the run: the scene list and the device refer to it
  R7RenderResource::InitRegistry();
  if (!RenderDevice::GetDevice()) {
    RenderThread::SetThreadCreationEnabled(false);
    RenderThread::Start();
    RenderDevice::SetDirect3DMaker(&MakeRecordingObject);
    RenderDevice::SetHeadlessBackBufferSize(320, 180);
    if (!RenderDevice::CreateDevice(0)) return nullptr;
  }
  BuildEffectParameterCatalogue();
  RenderDevice::InitRenderFeatures();
  RenderDevice::SetQualityLevel(0);
  RenderDevice::SetRenderFeatureEnabled(RenderDevice::eFeature_MotionBlur, false);
  Scene& scene = sScene->mScene;
  scene.mName = "bench";
  scene.mbAfterEffectsEnabled = true;
  scene.AddCameraLayer(String("default"), 0);
  scene.PushCamera(&sScene->mCamera);
  sScene->mbReady = true;
  return sScene;
}

void BM_SceneRenderFrame(benchmark::State& state) {
  BenchScene* bench = GetBenchScene();
  if (!bench) {
    state.SkipWithError("no recording device");
    return;
  }
  Scene::GetSceneList().InsertBefore(nullptr, &bench->mScene);
  int64_t drawn = 0;
  for (auto _ : state) drawn += RenderSceneFrame() ? 1 : 0;
  Scene::GetSceneList().Remove(&bench->mScene);
  if (drawn != state.iterations()) state.SkipWithError("a frame was not recorded");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SceneRenderFrame)->Arg(200);

// The frame the driver records for the bench scene, built by hand.
void BM_FrameGraphDirect(benchmark::State& state) {
  BenchScene* bench = GetBenchScene();
  if (!bench) {
    state.SkipWithError("no recording device");
    return;
  }
  const int32_t objects = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    if (!RenderThread::BeginFrame()) continue;
    RenderThread::CollectFinishedFrames();
    RenderFrame* frame = RenderThread::GetCurrentFrame();
    RenderContext context(frame->GetHeap());
    RenderScene* rs = frame->AddScene(&bench->mScene, true);
    RenderViewDesc desc;
    desc.mpCamera = &bench->mCamera;
    RenderView* main = frame->AddView(rs, desc);
    RenderView* views[1] = {main};
    Scene* scene = &bench->mScene;
    RenderPass* passes[] = {
        AddGBufferPass(scene, views, 1, context),
        AddGlowPass(scene, views, 1, context, false),
        AddSSSPass(scene, views, 1, context),
        AddMainShadowsPass(scene, views, 1, context, false),
        AddMainPostShadowsPass(scene, views, 1, context),
    };
    for (int32_t i = 0; i < objects; ++i) {
      RenderPass* pass = passes[i % 5];
      if (RenderInst* inst = pass ? pass->NewInst() : nullptr) inst->mKey = static_cast<uint64_t>(i);
    }
    desc.mpCamera = nullptr;
    RenderDevice::GetViewportRect(desc.mViewport);
    frame->AddView(rs, desc)->AddDefaultPasses(RenderClear::None());
    frame->AddView(rs, RenderViewDesc())->AddDefaultPasses(RenderClear::None());
    frame->Finalize(context);
    RenderThread::SubmitFrame();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FrameGraphDirect)->Arg(200);

}  // namespace
