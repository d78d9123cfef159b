// RenderScene: views, camera entries and the camera blocks of a scene.
#include "render/scene/RenderScene.h"

#include <cstdarg>

#include "render/device/EffectParameterTable.h"
#include "render/device/R7EffectParameterType.h"
#include "render/scene/RenderFrame.h"
#include "render/scene/RenderFrameHeap.h"
#include "render/scene/RenderParameterBlocks.h"
#include "render/scene/RenderPass.h"
#include "render/scene/RenderView.h"
#include "scene/Camera.h"

namespace {

constexpr int32_t kBufferCamera = 0;
constexpr int32_t kBufferPost = 12;
constexpr int32_t kBufferBrush = 13;

}  // namespace

RenderScene::RenderScene(RenderFrame* frame, LinearHeap* heap, Scene* scene, bool afterEffects)
    : mpHeap(heap), mpFrame(frame), mpScene(scene), mbAfterEffects(afterEffects) {
  mConstants.mbAfterEffects = afterEffects;
  if (frame) mChain = frame->GetChain();
}

void RenderScene::SetName(const char* format, ...) {
  va_list args;
  va_start(args, format);
  if (const char* name = FormatFrameStringV(mpHeap, format, args)) mpName = name;
  va_end(args);
}

RenderView* RenderScene::CreateView(const RenderViewDesc& params) {
  RenderView* view = NewFrameRecord<RenderView>(mpHeap, this, mpHeap, params);
  if (!view) return nullptr;
  if (!params.mpCamera) {
    // A view without camera draws with a neutral one that lives as long as the frame.
    Camera* camera = mpHeap->NewObject<Camera>();
    if (!camera) return nullptr;
    camera->SetNearClip(0.0f);
    camera->SetFarClip(1.0f);
    view->mParams.mpCamera = camera;
  }
  return view;
}

const EffectParameterChain* RenderScene::GetCameraEntry(Camera* camera, int32_t width, int32_t height,
                                                        const RenderViewport& viewport) {
  for (RenderSceneCameraEntry* e = mpFirstCamera; e; e = e->mpNext) {
    // Depths compare as floats: a NaN never matches, so it gets its own entry.
    if (e->mpCamera == camera && e->mTargetWidth == width && e->mTargetHeight == height &&
        e->mViewport.mWidth == viewport.mWidth && e->mViewport.mHeight == viewport.mHeight &&
        e->mViewport.mX == viewport.mX && e->mViewport.mY == viewport.mY && e->mViewport.mMinZ == viewport.mMinZ &&
        e->mViewport.mMaxZ == viewport.mMaxZ)
      return &e->mChain;
  }
  RenderSceneCameraEntry* e = NewFrameRecord<RenderSceneCameraEntry>(mpHeap);
  if (!e) return nullptr;
  e->mpCamera = camera;
  e->mViewport = viewport;
  e->mTargetWidth = width;
  e->mTargetHeight = height;
  e->mChain = mChain;
  EffectParameterMask mask;
  mask.Set(static_cast<R7EffectParameterType>(kBufferCamera));
  if (mbAfterEffects) {
    mask.Set(static_cast<R7EffectParameterType>(kBufferPost));
    mask.Set(static_cast<R7EffectParameterType>(kBufferBrush));
  }
  e->mpTable = EffectParameterTable::Create(e->mChain, mpHeap, mask);
  if (mpLastCamera)
    mpLastCamera->mpNext = e;
  else
    mpFirstCamera = e;
  mpLastCamera = e;
  ++mCameraEntryCount;
  return &e->mChain;
}

void RenderScene::AppendPass(RenderPass* pass) {
  pass->mpNextInScene = nullptr;
  if (mpLastPass)
    mpLastPass->mpNextInScene = pass;
  else
    mpFirstPass = pass;
  mpLastPass = pass;
  ++mPassCount;
}

// Provisional: BufferPost and BufferBrush of scenes with after effects are
// written once the post-effect records and their writers exist.
void RenderScene::Prepare() {
  for (RenderSceneCameraEntry* e = mpFirstCamera; e; e = e->mpNext) {
    float* block = e->mpTable ? e->mpTable->GetBlock(kBufferCamera) : nullptr;
    if (!block || !e->mpCamera) continue;
    RenderCameraParams params;
    params.Fill(*e->mpCamera);
    params.mViewport = e->mViewport;
    params.mTargetWidth = e->mTargetWidth;
    params.mTargetHeight = e->mTargetHeight;
    SetCameraParameterBuffer(block, params);
  }
}
