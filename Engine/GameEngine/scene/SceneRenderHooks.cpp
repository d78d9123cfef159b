// SceneRenderHooks: the one record, empty until the render layer fills it,
// and the viewport answers that stand in for a missing render device.
#include "scene/SceneRenderHooks.h"

#include "platform/base/ProgramServices.h"

namespace {

constinit SceneRenderHooks gSceneRenderHooks;

// The aspect of an empty viewport (no window yet).
constexpr float kSceneDefaultAspect = 16.0f / 9.0f;

}  // namespace

SceneRenderHooks& GetSceneRenderHooks() { return gSceneRenderHooks; }

void GetSceneViewportSize(int32_t& width, int32_t& height) {
  if (gSceneRenderHooks.mpGetViewportSize) {
    gSceneRenderHooks.mpGetViewportSize(width, height);
    return;
  }
  ProgramServices::GetGameWindowClientSize(width, height);
}

void GetSceneViewportOffset(int32_t& x, int32_t& y) {
  if (gSceneRenderHooks.mpGetViewportOffset) {
    gSceneRenderHooks.mpGetViewportOffset(x, y);
    return;
  }
  x = 0;
  y = 0;
}

float GetSceneViewportAspect() {
  if (gSceneRenderHooks.mpGetViewportAspect) return gSceneRenderHooks.mpGetViewportAspect();
  int32_t width = 0, height = 0;
  GetSceneViewportSize(width, height);
  if (width <= 0 || height <= 0) return kSceneDefaultAspect;
  return static_cast<float>(width) / static_cast<float>(height);
}
