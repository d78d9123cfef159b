// SaveIndicatorHooks: the one record, empty until the save system fills it,
// and the calls through it.
#include "render/scene/SaveIndicatorHooks.h"

namespace {

constinit SaveIndicatorHooks gSaveIndicatorHooks;

}  // namespace

SaveIndicatorHooks& GetSaveIndicatorHooks() { return gSaveIndicatorHooks; }

namespace SaveIndicatorHook {

bool IsVisible() { return gSaveIndicatorHooks.mpIsVisible && gSaveIndicatorHooks.mpIsVisible(); }

void Draw(RenderPass* pass) {
  if (gSaveIndicatorHooks.mpDraw) gSaveIndicatorHooks.mpDraw(pass);
}

}  // namespace SaveIndicatorHook
