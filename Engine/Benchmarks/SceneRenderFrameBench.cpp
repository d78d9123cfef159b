// Recording one frame of a scene with after effects on the recording back
// end, with N render objects that each draw one instance into every pass of
// the views they are offered:
//   BM_SceneRenderFrame/N  the driver (RecordSceneFrame: scenes, views, scene
//                          passes, the post chain's requests, target
//                          bookkeeping, the objects' draws, overlay views,
//                          finalising the frame);
//   BM_FrameGraphDirect/N  the same views, passes, targets and instances
//                          appended straight to a RenderFrame and finalised.
// The difference is what the driver costs beyond the frame it records.
// Running the frame (submitting it; the recording back end fills every
// cleared surface on the CPU, which would swamp both figures) is left out of
// the timing. No post effects are loaded, so the post chain's requests add
// no passes in either.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "BenchServices.h"
#include "../Tests/render/scene/SceneFrameTestSupport.h"
#include "D3D9/D3D9Shim.h"
#include "core/ScratchStack.h"
#include "platform/base/Thread.h"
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

using scenerendertest::PassInstanceObject;

// One run's recording device, the scene, its camera and `objects` render
// objects; the scene goes before the device.
struct BenchScene {
  benchsupport::DeviceScope mDevice{&benchsupport::MakeRecordingObject, 320, 180};
  benchsupport::FrameServices mFrameServices;
  Camera mCamera;
  Scene mScene;
  std::vector<std::unique_ptr<PassInstanceObject>> mObjects;
  bool mbReady = false;

  explicit BenchScene(int32_t objects) {
    if (!mDevice.IsReady() || !mFrameServices.IsReady()) return;
    RenderDevice::SetRenderFeatureEnabled(RenderDevice::eFeature_MotionBlur, false);
    mScene.mName = "bench";
    mScene.mbAfterEffectsEnabled = true;
    mScene.AddCameraLayer(String("default"), 0);
    mScene.PushCamera(&mCamera);
    for (int32_t i = 0; i < objects; ++i)
      mObjects.push_back(std::make_unique<PassInstanceObject>(&mScene, nullptr, nullptr, mObjects.size()));
    mbReady = true;
  }
  ~BenchScene() {
    if (mDevice.IsReady()) RenderThread::Flush();   // no frame in flight still points at the scene
    mObjects.clear();
  }
};

void BM_SceneRenderFrame(benchmark::State& state) {
  BenchScene scene(static_cast<int32_t>(state.range(0)));
  BenchScene* bench = &scene;
  if (!bench->mbReady) {
    state.SkipWithError("no recording device");
    return;
  }
  Scene::GetSceneList().InsertBefore(nullptr, &bench->mScene);
  int64_t drawn = 0;
  std::vector<Scene*> scenes;
  for (auto _ : state) {
    if (!RenderThread::BeginFrame()) continue;
    RenderThread::CollectFinishedFrames();
    drawn += RecordSceneFrame(RenderThread::GetCurrentFrame(), false, scenes) > 0 ? 1 : 0;
    state.PauseTiming();
    RenderThread::SubmitFrame();
    for (Scene* scene : scenes) scene->PostRender();
    state.ResumeTiming();
  }
  Scene::GetSceneList().Remove(&bench->mScene);
  if (drawn != state.iterations()) state.SkipWithError("a frame was not recorded");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SceneRenderFrame)->Arg(200);

// The frame the driver records for the bench scene, built by hand.
void BM_FrameGraphDirect(benchmark::State& state) {
  BenchScene scene(static_cast<int32_t>(state.range(0)));
  BenchScene* bench = &scene;
  if (!bench->mbReady) {
    state.SkipWithError("no recording device");
    return;
  }
  const int32_t objects = static_cast<int32_t>(state.range(0));
  int64_t drawn = 0;
  for (auto _ : state) {
    if (!RenderThread::BeginFrame()) continue;
    RenderThread::CollectFinishedFrames();
    RenderFrame* frame = RenderThread::GetCurrentFrame();
    LinearHeap* heap = frame->GetHeap();
    RenderContext context(heap);
    Scene* scene = &bench->mScene;
    RenderScene* rs = frame->AddScene(scene, true);
    rs->SetName("bench");
    RenderViewDesc desc;
    desc.mpCamera = &bench->mCamera;
    RenderView* main = frame->AddView(rs, desc);
    main->SetName("%s", "");
    RenderView* views[1] = {main};
    RenderPass* passes[] = {
        AddGBufferPass(scene, views, 1, context),
        AddGlowPass(scene, views, 1, context, false),
        AddSSSPass(scene, views, 1, context),
        AddMainShadowsPass(scene, views, 1, context, false),
        AddMainPostShadowsPass(scene, views, 1, context),
    };
    // What each object draws: one instance into each pass, the passes in kind order.
    const int32_t kindOrder[] = {0, 2, 3, 4, 1};
    for (int32_t i = 0; i < objects; ++i) {
      for (int32_t k : kindOrder) {
        RenderInst* inst = passes[k] ? passes[k]->NewInst() : nullptr;
        if (!inst) continue;
        inst->mKey = static_cast<uint64_t>(i);
        inst->AddDrawRange(heap, 4, 0, 1, 1);
      }
    }
    RenderDevice::GetViewportRect(desc.mViewport);
    frame->AddView(rs, desc)->AddDefaultPasses(RenderClear::None());
    desc.mViewport[0] = desc.mViewport[1] = 1.0f;
    desc.mViewport[2] = desc.mViewport[3] = 0.0f;
    frame->AddView(rs, desc)->AddDefaultPasses(RenderClear::None());
    frame->Finalize(context);
    state.PauseTiming();
    RenderThread::SubmitFrame();
    state.ResumeTiming();
    ++drawn;
  }
  if (drawn != state.iterations()) state.SkipWithError("a frame was not recorded");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FrameGraphDirect)->Arg(200);

}  // namespace
