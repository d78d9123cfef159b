// RenderSceneFrame: the frame driver.
#include "render/scene/RenderSceneFrame.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "handles/ObjectCacheManager.h"
#include "handles/WeakPointer.h"
#include "platform/base/FrameTimer.h"
#include "core/Color.h"
#include "platform/base/ProgramServices.h"
#include "render/device/DebugDraw.h"
#include "render/device/DynamicDrawData.h"
#include "render/device/R7EffectManager.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderThread.h"
#include "render/scene/PostEffects.h"
#include "render/scene/RenderContext.h"
#include "render/scene/RenderFrame.h"
#include "render/scene/RenderPass.h"
#include "render/scene/RenderFrameHeap.h"
#include "render/scene/RenderObjectHooks.h"
#include "render/scene/RenderObject_Mesh.h"
#include "render/scene/RenderObject_Viewport.h"
#include "render/scene/RenderPassBuilders.h"
#include "render/scene/RenderScene.h"
#include "render/scene/RenderTexture.h"
#include "render/scene/RenderView.h"
#include "render/scene/SaveIndicatorHooks.h"
#include "render/scene/Shadows.h"
#include "resources/AsyncStreamManager.h"
#include "scene/Agent.h"
#include "scene/Camera.h"
#include "scene/Scene.h"

namespace {

// Decisions taken once per frame.
struct FrameDecisions {
  bool mbHighQuality = false;
  bool mbGlow = false;
  bool mbBrush = false;
  bool mbShadows = false;
  bool mbMotionBlur = false;
};

// What CheckCameraMotionBlur keeps between frames.
struct MotionBlurMemory {
  WeakPtr<Camera> mpCamera;
  Vector3 mPosition;
  Vector3 mForward;
};

MotionBlurMemory& Memory() {
  static MotionBlurMemory sMemory;
  return sMemory;
}

bool Feature(RenderDevice::RenderFeature feature) { return RenderDevice::IsFeatureEnabled(feature); }

// Divides by the length when the squared length is at least 1e-20, else by 1.
Vector3 NormalizeOrKeep(const Vector3& v) {
  const float s = v.LengthSquared();
  return s - kNormalizeEpsilon >= 0.0f ? v * (1.0f / std::sqrt(s)) : v;
}

Vector3 AgentForward(Agent* agent) {
  if (!agent || !agent->GetNode()) return Vector3(0.0f, 0.0f, 1.0f);
  return NormalizeOrKeep(Quaternion::RotateVector(Vector3(0.0f, 0.0f, 1.0f), agent->GetWorldRotation()));
}

Vector3 AgentPosition(Agent* agent) {
  return agent && agent->GetNode() ? agent->GetWorldPosition() : Vector3();
}

const char* CameraAgentName(Camera* camera) {
  Ptr<Agent> agent = camera ? camera->GetAgent() : Ptr<Agent>();
  return agent ? agent->GetName().c_str() : "";
}

RenderClear DefaultClear(bool color) {
  RenderClear clear = RenderClear::All(0.0f, 0.0f, 0.0f, 0.0f);
  clear.mbColor = color;
  return clear;
}

PostEffectOptions Options(uint32_t flags = 0, uint32_t mask = 0, bool final = false, bool nested = false) {
  PostEffectOptions o;
  o.mFeatureFlags = flags;
  o.mMask = mask;
  o.mbLastPassToBackBuffer = final;
  o.mbNestedView = nested;
  return o;
}

// The scene passes and post effects of the after-effect scene.
void AddPostEffectChain(Scene* scene, RenderScene* renderScene, RenderView** views, int32_t count,
                        RenderContext& context, const FrameDecisions& d, ShadowFrameState& shadows) {
  RenderView* main = views[0];
  // A mesh joins its light groups when it is first prepared, which would
  // otherwise happen only as it records its draws, after the shadow light
  // sets below are chosen from the groups' members: a scene's first frame
  // then had no light set and drew no shadow. Preparing is done once per
  // change, so doing it here first costs nothing later in the frame.
  if (d.mbShadows) {
    for (RenderObjectInterface* object : scene->GetRenderObjects())
      if (RenderObject_Mesh* mesh = object->GetMesh()) mesh->PrepareToDraw();
  }
  const bool shadowSets = d.mbShadows && scene->PrepareShadowLayers();
  const bool shadowsActive = shadowSets && SetUpSceneShadows(main, context, shadows);

  PostEffectOptions outline;
  bool hasOutline = false, brushDof = false, outlineFilter = false;
  if (d.mbBrush) {
    if (scene->mbFXBrushDOFEnabled) {
      hasOutline = brushDof = true;
      outline.mFeatureFlags = 0x400000;
    }
    if (scene->mbFXBrushOutlineEnabled) {
      outline.mFeatureFlags |= 0x200000;
      hasOutline = true;
      outlineFilter = scene->mbFXBrushOutlineFilterEnabled;
    }
  }
  if (scene->mbFXVignetteDOFEnabled) outline.mFeatureFlags |= 0x100000;

  if (d.mbHighQuality) {
    AddGBufferPass(scene, views, count, context);
    AddGlowPass(scene, views, count, context, false);
    if (Feature(RenderDevice::eFeature_LinearDepth)) ApplyPostEffect(main, context, 20, Options(0, 1, false, true));
    if (shadowsActive) {
      AddShadowApplyPasses(context, shadows, true);
      ApplyPostEffect(main, context, 22, Options());
    } else if (shadowSets) {
      // Meshes of a shadow light set still draw their shadowed variant and
      // read the occlusion target: with no shadow record this frame it must
      // be cleared, not left with whatever the pool's texture held.
      AddOcclusionClearPass(main, context);
    }
    if (d.mbMotionBlur) AddVelocityPass(scene, views, count, context);
    AddSSSPass(scene, views, count, context);
  }
  AddMainShadowsPass(scene, views, count, context, !d.mbHighQuality);
  if (shadowsActive && !d.mbHighQuality) AddShadowApplyPasses(context, shadows, false);
  AddMainPostShadowsPass(scene, views, count, context);
  if (d.mbHighQuality)
    ApplyPostEffect(main, context, 21, Options());
  else if (d.mbGlow)
    AddGlowPass(scene, views, count, context, true);
  if (Feature(RenderDevice::eFeature_LowResAlpha))
    AddDownsampledPass(scene, views, count, context, RenderDevice::GetQualityLevel());
  if (d.mbGlow) ApplyPostEffect(main, context, 1, Options());

  if (hasOutline) {
    RenderView* o = renderScene->CreateView(main->GetParams());
    if (o) {
      o->SetName("Brush Outline");
      main->AddSubView(o);
      ApplyPostEffect(o, context, d.mbHighQuality ? 24 : 25, Options());
      ApplyPostEffect(o, context, 26, Options());
      if (brushDof) ApplyPostEffect(o, context, 29, Options());
      const int32_t brushQuality = d.mbHighQuality ? RenderDevice::GetFXBrushQuality() : 0;
      if (brushQuality != 0) {
        ApplyPostEffect(o, context, 31, outline);
        ApplyPostEffect(o, context, 33, Options(brushQuality > 1 ? 0x300000 : 0x100000));
      } else {
        ApplyPostEffect(o, context, 32, outline);
      }
      if (outlineFilter && d.mbHighQuality) {
        ApplyPostEffect(o, context, 34, Options());
        ApplyPostEffect(o, context, 35, Options());
      }
    }
  }
  if (d.mbMotionBlur) ApplyPostEffect(main, context, 14, Options());
  // The colour pass writes an 8-bit target and the final row (a copy
  // without anti-aliasing) brings it to the back buffer.
  ApplyFinalColorPostEffect(main, context, false);
  ApplyPostEffect(main, context, GetFinalPostEffect(), Options(0, 0, true));
}

// The overlay views of the game window, in the first RenderScene.
void AddOverlayViews(RenderFrame* frame, RenderScene* first, RenderContext& context) {
  Scene* scene = first->GetScene();
  Camera* camera = scene ? scene->GetActiveCamera() : nullptr;
  RenderViewDesc desc;
  desc.mpCamera = camera;
  RenderDevice::GetViewportRect(desc.mViewport);
  RenderView* a = frame->AddView(first, desc);
  desc.mViewport[0] = desc.mViewport[1] = 1.0f;
  desc.mViewport[2] = desc.mViewport[3] = 0.0f;
  RenderView* b = frame->AddView(first, desc);
  if (a) a->AddDefaultPasses(RenderClear::None());
  if (b) b->AddDefaultPasses(RenderClear::None());
  // In play mode the cursors are drawn into the whole-window view.
  ProgramServices::RenderGameWindowOverlay(b);
  if (b && SaveIndicatorHook::IsVisible()) {
    // Over everything else in the window: a window-sized overlay pass,
    // whose back buffer the frame's target counting leaves out.
    RenderPassParams params;
    params.mKind = eRenderPass_None;
    params.mSortClass = 2;
    params.mbToBackBuffer = true;
    params.mbClearOnRetarget = false;
    RenderPass* pass = b->AddPass(params, context);
    if (pass) pass->SetName("Save Indicator");
    SaveIndicatorHook::Draw(pass);
  }
}

}  // namespace

bool CheckCameraMotionBlur() {
  MotionBlurMemory& m = Memory();
  Scene* bottom = Scene::GetBottomScene();
  Camera* camera = bottom ? bottom->GetActiveCamera() : nullptr;
  if (!camera) {
    m.mpCamera = nullptr;
    return false;
  }
  Agent* agent = camera->GetAgent().get();
  if (camera != m.mpCamera.Get()) {
    // Only the camera is taken: the next frame measures the new camera
    // against the pose the old one left. The pose only ever refuses blur, so
    // a cut to a camera far away or facing elsewhere blurs nothing in that
    // frame either, and a cut to a camera close by may blur from then on.
    m.mpCamera = camera;
    return false;
  }
  if (camera->IsFXDelayMotionBlur()) {
    m.mpCamera = camera;
    if (PropertySet* props = agent ? agent->GetAgentProperties() : nullptr) {
      const bool off = false;
      props->SetKeyValue<bool>(Symbol("FX Delay Motion Blur"), &off, true);
    }
    return false;
  }
  bool allowed = true;
  const Vector3 position = AgentPosition(agent);
  const Vector3 forward = AgentForward(agent);
  if (camera->IsFXMotionBlurMovementThresholdActive()) {
    const Vector3 moved = position - m.mPosition;
    if (moved.Length() > camera->GetFXMotionBlurMovementThreshold()) allowed = false;
  }
  if (camera->IsFXMotionBlurRotationThresholdActive()) {
    const float d = Dot(forward, m.mForward);
    const float degrees = std::min(std::fabs(camera->GetFXMotionBlurRotationThreshold()), 180.0f);
    const float limit = 1.0f - std::cos(degrees * 3.14159265f / 180.0f);
    const float frameTime = FrameTimer::Get().GetFrameTime();
    // A zero frame time divides to infinity: any turn then exceeds the limit.
    if (d < 0.0f || std::fabs(1.0f - d) / (frameTime * 30.0f) > limit) allowed = false;
  }
  m.mpCamera = camera;
  m.mPosition = position;
  m.mForward = forward;
  return allowed && camera->IsFXMotionBlurActive();
}

RenderView* AddGameView(RenderFrame* frame) {
  RenderScene* scene = frame ? frame->NewScene() : nullptr;
  if (!scene) return nullptr;
  scene->SetName("Game");
  RenderViewDesc params;
  RenderDevice::GetViewportRect(params.mViewport);
  RenderView* view = frame->AddView(scene, params);
  if (!view) return nullptr;
  view->SetName("Game Viewport");
  view->AddDefaultPasses(RenderClear::All(0.0f, 0.0f, 0.0f, 0.0f));
  return view;
}

int32_t RecordSceneFrame(RenderFrame* frame, bool motionBlur, std::vector<Scene*>& drawnScenes) {
  drawnScenes.clear();
  FrameDecisions d;
  d.mbMotionBlur = motionBlur;
  const int32_t quality = RenderDevice::GetQualityLevel();
  d.mbHighQuality = quality == 0;
  d.mbGlow = Feature(RenderDevice::eFeature_Glow);
  d.mbBrush = Feature(RenderDevice::eFeature_Brush);
  d.mbShadows = Feature(RenderDevice::eFeature_Shadows) &&
                RenderDevice::HasCapability(RenderDevice::eCap_DepthGradients) &&
                (quality != 1 || RenderDevice::HasCapability(RenderDevice::eCap_INTZ));

  if (!frame) return 0;
  RenderContext* context = frame->GetHeap()->NewObject<RenderContext>(frame->GetHeap());
  ShadowJobQueue* jobs = context ? frame->GetHeap()->NewObject<ShadowJobQueue>(frame->GetHeap()) : nullptr;
  if (!jobs) {
    // The frame heap is short: the frame stays empty, but it is submitted
    // all the same, so it is finalised like any other (the executor reads
    // the target table Finalize builds).
    RenderContext fallback(frame->GetHeap());
    frame->Finalize(context ? *context : fallback);
    return 0;
  }
  jobs->Reset();   // the queue's own count, completed by Finish below
  ShadowFrameState shadows;   // its counter waits for the frame's shadow jobs when it goes
  std::vector<RenderScene*> renderScenes;
  for (Scene* s = Scene::GetSceneList().GetHead(); s; s = LinkedList<Scene, 0>::Next(s)) {
    if (s->mbHidden) continue;
    RenderScene* rs = frame->AddScene(s, s->mbAfterEffectsEnabled);
    if (!rs) continue;
    rs->SetName("%s", s->GetNameString().c_str());
    renderScenes.push_back(rs);
    drawnScenes.push_back(s);
  }
  for (RenderScene* rs : renderScenes)
    for (RenderTexture* texture : rs->GetScene()->GetRenderTextures()) texture->Render(rs, *context);

  bool colourCleared = false;
  std::vector<RenderView*> views;
  for (size_t i = 0; i < renderScenes.size(); ++i) {
    RenderScene* rs = renderScenes[i];
    Scene* scene = rs->GetScene();
    Camera* camera = scene->GetActiveCamera();
    if (!camera) continue;
    views.assign(1, nullptr);
    RenderViewDesc desc;
    desc.mpCamera = camera;
    for (RenderObject_Viewport* viewport : scene->GetViewports()) {
      if (!viewport->IsAgentVisible()) continue;
      if (RenderView* v = viewport->CreateView(rs, *context)) views.push_back(v);
    }
    const bool postChain = i == 0 && scene->mbAfterEffectsEnabled;
    if (!postChain) RenderDevice::GetViewportRect(desc.mViewport);
    RenderView* main = frame->AddView(rs, desc);
    if (!main) continue;
    main->SetName("%s", CameraAgentName(camera));
    views[0] = main;
    if (postChain) {
      AddPostEffectChain(scene, rs, views.data(), static_cast<int32_t>(views.size()), *context, d, shadows);
    } else {
      main->AddDefaultPasses(DefaultClear(!colourCleared));
    }
    colourCleared = true;
    for (RenderView* v : views) v->CollectRenderObjects(scene, 0x10000);
  }

  RenderObjectSubmitContext submit;
  submit.mpFrame = frame;
  submit.mpContext = context;
  submit.mpShadowJobs = jobs;
  submit.mFrameStamps = RenderThread::GetFrameStamps();
  submit.mFrameTime = FrameTimer::Get().GetFrameTime();
  for (Scene* s = Scene::GetSceneList().GetHead(); s; s = LinkedList<Scene, 0>::Next(s)) s->SubmitRenderObjects(submit);

  if (!renderScenes.empty()) AddOverlayViews(frame, renderScenes[0], *context);
  jobs->Finish();
  if (shadows.mpMainView) FinishSceneShadows(*context, shadows, d.mbHighQuality);
  frame->Finalize(*context);
  return static_cast<int32_t>(renderScenes.size());
}

bool RenderSceneFrame() {
  if (!RenderThread::BeginFrame()) return false;
  const bool motionBlur = Feature(RenderDevice::eFeature_MotionBlur) && CheckCameraMotionBlur();
  RenderThread::CollectFinishedFrames();
  RenderFrame* frame = RenderThread::GetCurrentFrame();
  R7EffectManager::Update();
  std::vector<Scene*> drawnScenes;
  const int32_t count = RecordSceneFrame(frame, motionBlur, drawnScenes);
  AsyncStreamManager* streams = AsyncStreamManager::Get();
  if (streams) streams->ProcessCompletions(0);
  RenderThread::SubmitFrame();
  RenderDevice::HandleDeviceReset();
  if (streams) streams->ProcessCompletions(0);
  DynamicDrawData::EndFrame();
  // A loading call a script cleared ends once a frame has been drawn.
  if (ObjectCacheManager* cache = ObjectCacheManager::Get()) cache->ApplyPendingLoadingCall();
  for (Scene* scene : drawnScenes) scene->PostRender();
  return count > 0;
}

bool RenderFullscreenTextureFrame(R7Texture* texture) {
  const bool opened = RenderThread::BeginFrame();
  RenderThread::CollectFinishedFrames();
  RenderFrame* frame = opened ? RenderThread::GetCurrentFrame() : nullptr;
  if (frame) {
    RenderContext context(frame->GetHeap());
    RenderScene* scene = frame->NewScene();
    RenderViewDesc params;
    RenderDevice::GetViewportRect(params.mViewport);
    RenderView* view = scene ? frame->AddView(scene, params) : nullptr;
    // The pass writes the back buffer: a pass with no target set would draw
    // where nothing is presented. The bars that keeping the aspect leaves
    // show the background colour rather than an older picture.
    RenderPassParams passParams;
    passParams.mbToBackBuffer = true;
    passParams.mbClearColor = passParams.mbClearDepth = passParams.mbClearStencil = true;
    RenderPass* pass = view ? view->AddPass(passParams, context) : nullptr;
    DebugDraw::DrawFullscreenTexture(pass, texture, Color(1.0f, 1.0f, 1.0f, 1.0f), true, false);
    if (SaveIndicatorHook::IsVisible()) SaveIndicatorHook::Draw(pass);
    frame->Finalize(context);
  }
  // Only the frame opened here is submitted: when none could be opened, the
  // top slot is the caller's open frame, which must not go early.
  if (opened) RenderThread::SubmitFrame();
  return opened;
}
