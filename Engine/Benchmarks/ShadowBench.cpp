// The CPU side of one frame's shadows on the recording back end: one
// "Directional shadows" light over a receiving ground with N casters, from
// SetUpSceneShadows through ShadowJobQueue::Finish to FinishSceneShadows:
//   BM_ShadowJobsPooled/N  the caster jobs on the "CPU" pool, while the main
//                          thread sets up the rest;
//   BM_ShadowJobsInline/N  the same with the pool in run-at-submit mode, so
//                          every job runs on the main thread when submitted.
// The ratio is what the pool buys. Submitting the frame (the recording back
// end fills every surface on the CPU) is left out of the timing; the frame
// then ends as the engine's does, so the dynamic geometry of one frame is
// reused by the next instead of piling up as new buffers.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "BenchServices.h"
#include "D3D9/D3D9Shim.h"
#include "core/ScratchStack.h"
#include "platform/base/Thread.h"
#include "platform/base/ThreadPool.h"
#include "render/device/DynamicDrawData.h"
#include "render/device/EffectParameterCatalogue.h"
#include "render/device/R7RenderResource.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderThread.h"
#include "render/scene/RenderContext.h"
#include "render/scene/RenderFrame.h"
#include "render/scene/RenderObject_Mesh.h"
#include "render/scene/RenderScene.h"
#include "render/scene/RenderView.h"
#include "render/scene/Shadows.h"
#include "scene/Camera.h"
#include "scene/LightGroup.h"
#include "scene/LightInstance.h"
#include "scene/Scene.h"

namespace {

// One run's recording device and thread pools, and the scene; the scene
// goes before the device.
struct ShadowBenchScene {
  benchsupport::DeviceScope mDevice{&benchsupport::MakeRecordingObject, 320, 180};
  benchsupport::FrameServices mFrameServices;
  benchsupport::ThreadPoolScope mPools;
  Camera mCamera;
  Scene mScene;
  std::unique_ptr<LightInstance> mpLight;
  std::vector<std::unique_ptr<RenderObject_Mesh>> mMeshes;   // the ground first
  bool mbReady = false;

  explicit ShadowBenchScene(int32_t casters);
  ~ShadowBenchScene() {
    if (mDevice.IsReady()) RenderThread::Flush();   // no frame in flight still points at the scene
    mMeshes.clear();
    if (mpLight) mScene.RemoveLight(mpLight.get());
  }
};

RenderObject_Mesh* AddBox(ShadowBenchScene& s, const Vector3& at, float half, bool casts) {
  s.mMeshes.push_back(std::make_unique<RenderObject_Mesh>(&s.mScene));
  RenderObject_Mesh* mesh = s.mMeshes.back().get();
  mesh->mAnimatedBoundingBox = BoundingBox(Vector3(-half, -half, -half), Vector3(half, half, half));
  mesh->mLocalBoundingSphere = Sphere(Vector3(), half * 1.7320508f);
  mesh->mWorldTransform.mTrans = at;
  mesh->mWorldMatrix = MatrixTranslation(at);
  mesh->mbCastShadows = casts;
  mesh->mbReceiveShadowsNew = !casts;
  return mesh;
}

ShadowBenchScene::ShadowBenchScene(int32_t casters) {
  if (!mDevice.IsReady() || !mFrameServices.IsReady()) return;
  mScene.mName = "shadow bench";
  mScene.AddCameraLayer(String("default"), 0);
  mCamera.SetHFOV(60.0f);
  mCamera.SetAspectRatio(1.6f);
  mCamera.SetNearClip(0.1f);
  mCamera.SetFarClip(1000.0f);
  mCamera.SetPositionAndTarget(Vector3(0, 0, 0), Vector3(0, 0, 10));
  mScene.PushCamera(&mCamera);
  mpLight = std::make_unique<LightInstance>(nullptr);
  LightInstance& light = *mpLight;
  light.mLightType.mLightType = LightType::eDirectionalShadows;
  light.mbTurnedOn = true;
  light.mCachedXform.mRot = Quaternion(0.6f, 0.0f, 0.0f, 0.8f);   // down and forward
  light.mbXformStale = false;
  light.mShadowBias = 0.2f;
  mScene.AddLight(&light);
  ShadowLayer layer;
  layer.insert(Ptr<LightInstance>(&light));
  mScene.mShadowLayers.Add(layer);
  mScene.mShadowLayerBits = 1;
  mScene.mbLightsDirty = false;
  AddBox(*this, Vector3(0, -6, 40), 20.0f, false);
  while (static_cast<int32_t>(mMeshes.size()) < casters + 1) {
    const int32_t k = static_cast<int32_t>(mMeshes.size()) - 1;
    AddBox(*this, Vector3(-14.0f + 4.0f * static_cast<float>(k % 8), 2.0f, 26.0f + 4.0f * static_cast<float>(k / 8)),
           0.8f, true);
  }
  mbReady = true;
}

void RunShadowFrames(benchmark::State& state, bool inline_) {
  ShadowBenchScene scene(static_cast<int32_t>(state.range(0)));
  ShadowBenchScene* bench = &scene;
  auto* pool = static_cast<ThreadPool_Default*>(ThreadPool::GetDefaultPool(ThreadPool::eCPU));
  if (!bench->mbReady || !pool) {
    state.SkipWithError("no recording device or pool");
    return;
  }
  pool->SetRunAtSubmit(inline_);
  int64_t records = 0;
  for (auto _ : state) {
    if (!RenderThread::BeginFrame()) continue;
    RenderThread::CollectFinishedFrames();
    RenderFrame* frame = RenderThread::GetCurrentFrame();
    LinearHeap* heap = frame->GetHeap();
    RenderContext context(heap);
    ShadowJobQueue jobs(heap);
    jobs.Reset();
    {
      ShadowFrameState shadows;
      RenderScene* rs = frame->AddScene(&bench->mScene, true);
      RenderViewDesc desc;
      desc.mpCamera = &bench->mCamera;
      RenderView* main = frame->AddView(rs, desc);
      if (SetUpSceneShadows(main, context, shadows)) {
        AddShadowApplyPasses(context, shadows, true);
        jobs.Finish();
        FinishSceneShadows(context, shadows, true);
      } else {
        jobs.Finish();
      }
      records += shadows.mCount;
    }
    state.PauseTiming();
    for (auto& mesh : bench->mMeshes) mesh->ClearViews();
    frame->Finalize(context);
    RenderThread::SubmitFrame();
    DynamicDrawData::EndFrame();
    state.ResumeTiming();
  }
  pool->SetRunAtSubmit(false);
  if (records != state.iterations() * state.range(0)) state.SkipWithError("a caster made no record");
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ShadowJobsPooled(benchmark::State& state) { RunShadowFrames(state, false); }
void BM_ShadowJobsInline(benchmark::State& state) { RunShadowFrames(state, true); }
BENCHMARK(BM_ShadowJobsPooled)->Arg(64)->UseRealTime();
BENCHMARK(BM_ShadowJobsInline)->Arg(64)->UseRealTime();

}  // namespace
