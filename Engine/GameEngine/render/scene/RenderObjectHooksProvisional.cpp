// RenderObjectHooks until the render-object interface and the camera render
// textures exist.
//
// Provisional: render objects and camera render textures are built beside
// the frame driver; until they are wired in, no object joins a view or
// records anything and no render texture adds a view.
#include "render/scene/RenderObjectHooks.h"

uint32_t GetRenderObjectFlags(const RenderObjectInterface*) { return 0; }
Agent* GetRenderObjectAgent(const RenderObjectInterface*) { return nullptr; }
void AddRenderObjectToView(RenderObjectInterface*, RenderView*) {}
void SubmitRenderObject(RenderObjectInterface*, RenderObjectSubmitContext&) {}
void SetRenderObjectDirty(RenderObjectInterface*, uint32_t) {}
void AddRenderTextureView(CameraRenderTexture*, RenderScene*, RenderContext&) {}
void EndRenderTextureFrame(CameraRenderTexture*) {}
