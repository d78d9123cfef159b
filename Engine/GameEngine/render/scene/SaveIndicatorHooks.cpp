// SaveIndicatorHooks: the one record, empty until the save system fills it,
// and the calls through it.
#include "render/scene/SaveIndicatorHooks.h"

namespace {

constinit SaveIndicatorHooks gHooks;

}  // namespace

SaveIndicatorHooks& GetSaveIndicatorHooks() { return gHooks; }

namespace SaveIndicator {

bool IsVisible() { return gHooks.mpIsVisible && gHooks.mpIsVisible(); }

void Draw(RenderPass* pass) {
  if (gHooks.mpDraw) gHooks.mpDraw(pass);
}

}  // namespace SaveIndicator
