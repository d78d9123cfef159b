// PostEffects until the post-effect table is built.
//
// Provisional: the post-effect table and its rows are not built here; every
// request adds nothing and reports false. Only the choice of the final row
// is made from the preferences and the quality level.
#include "render/device/RenderDevice.h"
#include "render/scene/PostEffects.h"

bool ApplyPostEffect(RenderView*, RenderContext&, int32_t, const PostEffectOptions&) { return false; }

bool ApplyFinalColorPostEffect(RenderView*, RenderContext&, bool) { return false; }

int32_t GetFinalPostEffect() {
  if (!RenderDevice::GetFXAntiAliasing()) return 19;
  if (RenderDevice::GetQualityLevel() != 0 || RenderDevice::GetFXAntiAliasingType() != 0) return 18;
  return 17;
}
