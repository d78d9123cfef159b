// RenderTexture: another scene through a named camera, drawn into a custom
// render target of the frame.
#include "render/scene/RenderTexture.h"
#include "render/scene/RenderObjectInterface.h"

#include <algorithm>
#include <new>

#include "core/MemoryPool.h"

#include "render/device/RenderTargetPool.h"
#include "render/device/RenderTargets.h"
#include "render/scene/RenderFrame.h"
#include "render/scene/RenderPass.h"
#include "render/scene/RenderScene.h"
#include "render/scene/RenderContext.h"
#include "render/scene/RenderView.h"
#include "scene/Agent.h"
#include "scene/Camera.h"
#include "scene/Node.h"
#include "scene/Scene.h"

RenderTexture::RenderTexture(Scene* owner) : mpOwnerScene(owner) {
  if (owner) owner->AddRenderTexture(this);
}

RenderTexture* RenderTexture::Create(Scene* owner) {
  void* block = PooledBlock::Alloc(nullptr, sizeof(RenderTexture), "RenderTexture");
  return block ? new (block) RenderTexture(owner) : nullptr;
}

void RenderTexture::Destroy(RenderTexture* texture) {
  if (!texture) return;
  texture->~RenderTexture();
  PooledBlock::Free(nullptr, texture, sizeof(RenderTexture));
}

RenderTexture::~RenderTexture() {
  if (Scene* owner = mpOwnerScene.get()) owner->RemoveRenderTexture(this);
  mpOwnerScene = nullptr;
}

void RenderTexture::SetSceneName(const Symbol& name) {
  mSceneName = name;
  mpCachedScene = nullptr;
  mpCachedCamera = nullptr;
}

void RenderTexture::SetCameraName(const Symbol& name) {
  mCameraName = name;
  mpCachedCamera = nullptr;
}

void RenderTexture::GetTargetSize(int32_t size, float aspect, int32_t& width, int32_t& height) {
  width = std::clamp(size, kMinSize, kMaxSize);
  // A degenerate aspect gives the smallest height rather than a division by zero.
  // The height is capped at the largest size as the width is: a tall camera
  // (aspect below 1) with a large size would ask for a target beyond what
  // the device makes, and a tiny aspect would overflow the conversion to an
  // integer. Such a target keeps its width and is squashed in height.
  const float h = aspect > 0.0f ? static_cast<float>(width) / aspect : 0.0f;
  height = h >= static_cast<float>(kMaxSize) ? kMaxSize : std::max(static_cast<int32_t>(h), kMinSize);
}

Scene* RenderTexture::FindScene(RenderScene* renderScene) {
  Scene* scene = mpCachedScene.Get();
  if (!scene && mSceneName.GetCRC() != 0) scene = Scene::FindSceneByName(mSceneName);
  if (!scene && renderScene) scene = renderScene->GetScene();
  mpCachedScene = scene;
  return scene;
}

Camera* RenderTexture::FindCamera(Scene* scene) {
  Camera* camera = mpCachedCamera.Get();
  if (!camera) {
    const Scene::AgentInfo* info = scene->FindAgent(mCameraName);
    Agent* agent = info ? info->mpAgent.get() : nullptr;
    Node* node = agent ? agent->GetNode() : nullptr;
    camera = node ? node->GetObjData<Camera>(Symbol()) : nullptr;
    mpCachedCamera = camera;
  }
  return camera;
}

void RenderTexture::Render(RenderScene* renderScene, RenderContext& usage) {
  if (!renderScene) return;
  Scene* scene = FindScene(renderScene);
  if (!scene) return;
  Camera* camera = FindCamera(scene);
  if (!camera) return;
  // Set up already this frame: every mesh shares the one view.
  if (mTarget.mId != -1) return;

  int32_t width = 0, height = 0;
  GetTargetSize(mSize, camera->GetAspectRatio(), width, height);

  RenderViewDesc params;
  params.mpCamera = camera;
  params.mViewKind = 2;
  params.mbObjectFlag = true;
  params.mbDraw = false;   // until a mesh uses the texture
  RenderView* view = renderScene->GetFrame()->AddView(renderScene, params);
  if (!view) return;
  view->SetName("RenderTexture");
  view->CollectRenderObjects(scene, RenderObjectInterface::kRenderFlag_SceneViews);

  RenderClearValues depthClear;
  RenderClearValues colourClear;
  colourClear.mColor[0] = mClearColor.r;
  colourClear.mColor[1] = mClearColor.g;
  colourClear.mColor[2] = mClearColor.b;
  colourClear.mColor[3] = mClearColor.a;
  const int32_t depth = usage.GetTempTarget(width, height, eRenderTargetUsage_WriteOnlyDepthStencil, depthClear);
  const int32_t colour = usage.GetTempTarget(width, height, eRenderTargetUsage_RGB565, colourClear);
  if (depth < 0 || colour < 0) {
    // Without both targets the view draws nothing: whichever was had goes
    // back, so later views of the frame may use it.
    if (depth >= 0) usage.ReleaseTempTarget(depth);
    if (colour >= 0) usage.ReleaseTempTarget(colour);
    return;
  }
  usage.SetTargetName(colour, "RenderTexture");

  RenderPassParams pass;
  pass.mTargets = RenderTargetIDSet(colour);
  pass.mTargets.SetDepth(depth);
  pass.mKind = eRenderPass_Main_Shadows;
  view->AddPass(pass, usage);
  pass.mKind = eRenderPass_Main_PostShadows;
  view->AddPass(pass, usage);
  // The depth target is needed only by these two passes: later views of the
  // frame may reuse it.
  usage.ReleaseTempTarget(depth);

  mpView = view;
  mTarget.mId = colour;
}

const RenderTexture::TargetId& RenderTexture::Use() {
  if (mpView) mpView->SetDraw(true);
  return mTarget;
}

void RenderTexture::EndFrame() {
  if (Camera* camera = mpCachedCamera.Get()) camera->StorePreviousTransform();
  mpView = nullptr;
  mTarget.mId = -1;
}
