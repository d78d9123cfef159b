// RenderScene: one drawn Scene (or a plain one without a Scene) in a frame:
// its parameter chain (the frame's with the scene's own table), the camera
// entries that all passes of one camera at one size and viewport share (one
// camera table each), and every pass made for its views.
//
// Ownership: the frame heap. Threads: the main thread builds it and fills
// the camera tables at frame finish (Prepare); the render thread reads
// neither the Scene nor the cameras.
#pragma once

#include <cstdint>

#include "render/device/RenderTargets.h"
#include "render/scene/EffectParameterChain.h"

class Camera;
class EffectParameterTable;
class LinearHeap;
class RenderFrame;
class RenderPass;
class RenderView;
class Scene;
struct BrushParameterInputs;
struct PostParameterInputs;
struct RenderViewDesc;

// The source of BufferScene.
struct RenderSceneConstants {
  float mFogColor[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  float mFXColor[4] = {0.0f, 0.0f, 0.0f, 1.0f};   // colour and opacity
  float mShadowColor[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  float mFogNear = 0.0f;
  float mFogFar = 0.0f;
  bool mbAfterEffects = false;
};

// The post and brush inputs of one camera at one target size: the scene's
// after-effect settings (the fields of effects that are off stay 0), the
// camera's own effect and lens values, and the target size in pixels.
void FillPostParameterInputs(Scene& scene, Camera& camera, int32_t width, int32_t height, PostParameterInputs& out);
void FillBrushParameterInputs(const Scene& scene, const Camera& camera, int32_t width, int32_t height,
                              BrushParameterInputs& out);

struct RenderSceneCameraEntry {
  RenderSceneCameraEntry* mpNext = nullptr;
  RenderSceneCameraEntry* mpNextInBucket = nullptr;  // the next entry of its bucket in the scene's index
  Camera* mpCamera = nullptr;
  RenderViewport mViewport;
  int32_t mTargetWidth = 0;
  int32_t mTargetHeight = 0;
  EffectParameterTable* mpTable = nullptr;
  EffectParameterChain mChain;
};

class RenderScene {
 public:
  RenderScene(RenderFrame* frame, LinearHeap* heap, Scene* scene, bool afterEffects);

  void SetName(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // A view of this scene in no list yet (RenderFrame::AddView or
  // RenderView::AddSubView links it); null when the heap refused it.
  RenderView* CreateView(const RenderViewDesc& params);
  // The chain of the camera entry for that camera, target size and
  // viewport, made when none matches; null when the heap refused it.
  const EffectParameterChain* GetCameraEntry(Camera* camera, int32_t width, int32_t height,
                                             const RenderViewport& viewport);
  // Writes every camera entry's camera block and, in a scene with after
  // effects, its post and brush blocks (at frame finish).
  void Prepare();

  const char* GetName() const { return mpName; }
  Scene* GetScene() const { return mpScene; }
  RenderFrame* GetFrame() const { return mpFrame; }
  bool HasAfterEffects() const { return mbAfterEffects; }
  const EffectParameterChain& GetChain() const { return mChain; }
  RenderSceneConstants& GetConstants() { return mConstants; }
  int32_t GetCameraEntryCount() const { return mCameraEntryCount; }
  int32_t GetPassCount() const { return mPassCount; }
  RenderScene* GetNext() const { return mpNext; }

 private:
  friend class RenderFrame;
  friend class RenderView;
  void AppendPass(RenderPass* pass);
  void IndexCameraEntry(RenderSceneCameraEntry* entry);  // adds it, growing the index as entries come

  RenderScene* mpNext = nullptr;
  LinearHeap* mpHeap;
  const char* mpName = "Scene";
  RenderFrame* mpFrame;
  Scene* mpScene;
  bool mbAfterEffects;
  RenderSceneConstants mConstants;
  EffectParameterChain mChain;
  EffectParameterTable* mpTable = nullptr;        // the scene's own table
  RenderSceneCameraEntry* mpFirstCamera = nullptr;
  RenderSceneCameraEntry* mpLastCamera = nullptr;
  int32_t mCameraEntryCount = 0;
  // The camera entries hashed by camera, target size and viewport: a frame
  // with a shadow view per caster asks for hundreds, so finding one must
  // not walk them all. Grown by doubling on the frame heap; null when the
  // heap refused it (the list is then walked).
  RenderSceneCameraEntry** mpCameraBuckets = nullptr;
  int32_t mCameraBucketCount = 0;
  RenderPass* mpFirstPass = nullptr;
  RenderPass* mpLastPass = nullptr;
  int32_t mPassCount = 0;
};
