// RenderPassBuilders: the scene passes of the after-effect scene. A
// RenderPassDesc says which kind of pass it is, which targets it draws into
// and which of them it clears; AddRenderPass turns it into one pass per view
// of the scene (the main view and every viewport view), all listed in the
// main view's pass list, pass by pass and view by view. A view after the
// first gets a clearing pass of the description's targets just before its
// own pass; the passes themselves clear nothing.
//
// Threads: the main thread, while a frame is recorded.
#pragma once

#include <cstdint>

#include "render/device/RenderTargets.h"

class RenderContext;
class RenderPass;
class RenderView;
class Scene;

struct RenderPassDesc {
  int32_t mKind = 9;
  RenderTargetIDSet mTargets;
  bool mbWindowSized = false;
  bool mbClearColor = false;
  bool mbClearDepth = false;
  bool mbClearStencil = false;
};

// The pass made for the last view; null when there are no views.
RenderPass* AddRenderPass(const RenderPassDesc& desc, RenderView** views, int32_t count, RenderContext& context,
                          const char* name);

bool SceneUsesBrush(const Scene* scene);     // render feature "brush" and the scene's outline or brush depth of field

RenderPass* AddGBufferPass(Scene* scene, RenderView** views, int32_t count, RenderContext& context);
RenderPass* AddGlowPass(Scene* scene, RenderView** views, int32_t count, RenderContext& context, bool clearColor);
RenderPass* AddVelocityPass(Scene* scene, RenderView** views, int32_t count, RenderContext& context);
RenderPass* AddSSSPass(Scene* scene, RenderView** views, int32_t count, RenderContext& context);
RenderPass* AddMainShadowsPass(Scene* scene, RenderView** views, int32_t count, RenderContext& context,
                               bool clearDepthStencil);
RenderPass* AddMainPostShadowsPass(Scene* scene, RenderView** views, int32_t count, RenderContext& context);
RenderPass* AddDownsampledPass(Scene* scene, RenderView** views, int32_t count, RenderContext& context,
                               int32_t quality);
