// RenderSceneFrame: the frame driver.
#include "render/scene/RenderSceneFrame.h"

#include "core/Color.h"
#include "platform/GameWindow.h"
#include "render/device/DebugDraw.h"
#include "render/device/DynamicDrawData.h"
#include "render/device/R7EffectManager.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderThread.h"
#include "render/scene/RenderFrame.h"
#include "render/scene/RenderPass.h"
#include "render/scene/RenderScene.h"
#include "render/scene/RenderTargetUsage.h"
#include "render/scene/RenderView.h"

RenderView* AddGameView(RenderFrame* frame) {
  RenderScene* scene = frame ? frame->NewScene() : nullptr;
  if (!scene) return nullptr;
  scene->SetName("Game");
  RenderViewParams params;
  RenderDevice::GetViewportRect(params.mViewport);
  RenderView* view = frame->AddView(scene, params);
  if (!view) return nullptr;
  view->SetName("Game Viewport");
  view->AddDefaultPasses(RenderClear::All(0.0f, 0.0f, 0.0f, 0.0f));
  return view;
}

bool RenderSceneFrame() {
  const bool opened = RenderThread::BeginFrame();
  RenderThread::CollectFinishedFrames();
  RenderDevice::HandleDeviceReset();
  DynamicDrawData::EndFrame();
  R7EffectManager::Update();
  RenderFrame* frame = opened ? RenderThread::GetCurrentFrame() : nullptr;
  RenderView* view = frame ? AddGameView(frame) : nullptr;
  // The overlay (the cursors) draws into the game view.
  if (GameWindow* window = GameWindow::GetCurrent()) window->RenderOverlay(view);
  if (frame) {
    RenderTargetUsage usage(frame->GetHeap());
    frame->Finish(usage);
  }
  RenderThread::SubmitFrame();
  return opened;
}

bool RenderFullscreenTextureFrame(R7Texture* texture) {
  const bool opened = RenderThread::BeginFrame();
  RenderThread::CollectFinishedFrames();
  RenderFrame* frame = opened ? RenderThread::GetCurrentFrame() : nullptr;
  if (frame) {
    RenderTargetUsage usage(frame->GetHeap());
    RenderScene* scene = frame->NewScene();
    RenderViewParams params;
    RenderDevice::GetViewportRect(params.mViewport);
    RenderView* view = scene ? frame->AddView(scene, params) : nullptr;
    // The pass writes the back buffer: a pass with no target set would draw
    // where nothing is presented. The bars that keeping the aspect leaves
    // show the background colour rather than an older picture.
    RenderPassParams passParams;
    passParams.mbToBackBuffer = true;
    passParams.mbClearColor = passParams.mbClearDepth = passParams.mbClearStencil = true;
    RenderPass* pass = view ? view->AddPass(passParams, usage) : nullptr;
    DebugDraw::DrawFullscreenTexture(pass, texture, Color(1.0f, 1.0f, 1.0f, 1.0f), true, false);
    frame->Finish(usage);
  }
  RenderThread::SubmitFrame();
  return opened;
}
