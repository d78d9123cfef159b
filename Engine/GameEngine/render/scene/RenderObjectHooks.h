// RenderObjectHooks: what the scene render driver and the scene ask of a
// scene's render objects and camera render textures: their flags and agent,
// joining a view, recording themselves into the frame, being told of scene
// changes, and a render texture's view of the frame.
//
// Threads: the main thread, while a frame is recorded.
#pragma once

#include <cstdint>

class Agent;
class CameraRenderTexture;
class RenderContext;
class RenderFrame;
class RenderObjectInterface;
class RenderScene;
class RenderView;
class ShadowJobQueue;

// Handed to every render object when its scene submits it.
struct RenderObjectSubmitContext {
  RenderFrame* mpFrame = nullptr;
  ShadowJobQueue* mpShadowJobs = nullptr;   // Provisional: null until the shadow work exists
  RenderContext* mpContext = nullptr;
  uint64_t mFrameStamps = 0;
  float mFrameTime = 0.0f;                  // the game frame time in seconds
};

uint32_t GetRenderObjectFlags(const RenderObjectInterface* object);
Agent* GetRenderObjectAgent(const RenderObjectInterface* object);      // or null
void AddRenderObjectToView(RenderObjectInterface* object, RenderView* view);
// Records the object's draws into the views it joined, then forgets them.
void SubmitRenderObject(RenderObjectInterface* object, RenderObjectSubmitContext& context);
void SetRenderObjectDirty(RenderObjectInterface* object, uint32_t bits);
void AddRenderTextureView(CameraRenderTexture* texture, RenderScene* scene, RenderContext& context);
void EndRenderTextureFrame(CameraRenderTexture* texture);              // forgets its view of the frame
