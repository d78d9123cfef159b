// RenderPassBuilders: the scene passes and their targets.
#include "render/scene/RenderPassBuilders.h"

#include "render/device/RenderDevice.h"
#include "render/scene/PostEffects.h"
#include "render/scene/RenderContext.h"
#include "render/scene/RenderPass.h"
#include "render/scene/RenderView.h"
#include "scene/Scene.h"

// Records the scene's passes by turning a short description into one pass per view. Each builder
// below picks a kind, targets and clear flags, then hands them to AddRenderPass, which puts the
// passes into the list of views[0] while each view keeps ownership of its own. Builders that read
// another target register it on the returned pass, the one for the last view. Targets are shared
// between the views, which is why clearing needs separate passes.
RenderPass* AddRenderPass(const RenderPassDesc& desc, RenderView** views, int32_t count, RenderContext& context,
                          const char* name) {
  const bool needsClear = desc.mbClearColor || desc.mbClearDepth || desc.mbClearStencil;
  context.MarkTargetsUsed(desc.mTargets);
  RenderView* main = count > 0 ? views[0] : nullptr;
  RenderPass* last = nullptr;
  for (int32_t i = 0; i < count && main; ++i) {
    // The first view needs no clearing pass, because mbClearOnRetarget stays true and its targets
    // are cleared when bound anew. Later views draw into the same targets and would otherwise meet
    // the previous view's contents.
    if (needsClear && i > 0) {
      RenderPassParams clear;
      // eRenderPass_None keeps the clearing pass out of the owner's table of kinds, leaving that
      // place to the real pass.
      clear.mKind = eRenderPass_None;
      // Lower than any class GetPassSortClass returns (0 to 2). The mask set next ties the clear
      // to the view's own draws: kind 3 gives 1 << 3 = 8.
      clear.mSortClass = -1;
      // The clearing pass runs only when the view draws something of its kind.
      if (desc.mKind >= 0 && desc.mKind < 32) clear.mAllOfMask = 1u << desc.mKind;
      clear.mTargets = desc.mTargets;
      clear.mbClearColor = desc.mbClearColor;
      clear.mbClearDepth = desc.mbClearDepth;
      clear.mbClearStencil = desc.mbClearStencil;
      clear.mbToBackBuffer = desc.mbWindowSized;
      if (RenderPass* pass = main->AppendPassOf(views[i], clear, context)) pass->SetName("Scene Clear \"%s\"", name);
    }
    RenderPassParams params;
    params.mKind = desc.mKind;
    params.mSortClass = GetPassSortClass(desc.mKind);
    params.mTargets = desc.mTargets;
    params.mbToBackBuffer = desc.mbWindowSized;
    last = main->AppendPassOf(views[i], params, context);
    if (last) last->SetName("Scene \"%s\"", name);
  }
  // Null also when the last view's pass could not be made, even if earlier views got theirs, so
  // callers test it.
  return last;
}

// A null scene counts as not using the brush, and the device feature must be on whatever the
// scene's flags say.
bool SceneUsesBrush(const Scene* scene) {
  return scene && RenderDevice::IsFeatureEnabled(RenderDevice::eFeature_Brush) &&
         (scene->mbFXBrushOutlineEnabled || scene->mbFXBrushDOFEnabled);
}

namespace {

// The main passes bind GBuffer1 for the brush only at low quality.
void SetMainTargets(Scene* scene, RenderPassDesc& desc) {
  // Both main passes take their targets from here, so the post-shadows pass continues on the
  // picture the shadows pass left.
  desc.mTargets = RenderTargetIDSet(eRenderTargetID_BackBufferHDR);
  if (SceneUsesBrush(scene) && RenderDevice::GetQualityLevel() != 0)
    desc.mTargets.SetColor(1, eRenderTargetID_GBuffer1, 0);
  desc.mTargets.SetDepth(eRenderTargetID_DepthBuffer);
}

}  // namespace

RenderPass* AddGBufferPass(Scene* scene, RenderView** views, int32_t count, RenderContext& context) {
  RenderPassDesc desc;
  desc.mKind = eRenderPass_GBuffer;
  desc.mTargets = RenderTargetIDSet(eRenderTargetID_GBuffer0);
  // The slot of linear depth depends on the brush: 2 when GBuffer1 takes slot 1, otherwise 1. With
  // the linear depth feature enabled it is not bound at all.
  int32_t slot = 1;
  if (SceneUsesBrush(scene)) desc.mTargets.SetColor(slot++, eRenderTargetID_GBuffer1, 0);
  if (!RenderDevice::IsFeatureEnabled(RenderDevice::eFeature_LinearDepth))
    desc.mTargets.SetColor(slot, eRenderTargetID_LinearDepth, 0);
  desc.mTargets.SetDepth(eRenderTargetID_DepthBuffer);
  desc.mbClearColor = desc.mbClearDepth = desc.mbClearStencil = true;
  return AddRenderPass(desc, views, count, context, "GBuffer");
}

// Draws into GBuffer0, the target the GBuffer pass also writes, so clearColor decides whether
// those contents survive. Depth is never asked to be cleared.
RenderPass* AddGlowPass(Scene*, RenderView** views, int32_t count, RenderContext& context, bool clearColor) {
  RenderPassDesc desc;
  desc.mKind = eRenderPass_Glow;
  desc.mTargets = RenderTargetIDSet(eRenderTargetID_GBuffer0);
  desc.mTargets.SetDepth(eRenderTargetID_DepthBuffer);
  desc.mbClearColor = clearColor;
  return AddRenderPass(desc, views, count, context, "Glow");
}

RenderPass* AddVelocityPass(Scene*, RenderView** views, int32_t count, RenderContext& context) {
  RenderPassDesc desc;
  desc.mKind = eRenderPass_Velocity;
  desc.mTargets = RenderTargetIDSet(eRenderTargetID_Velocity);
  desc.mTargets.SetDepth(eRenderTargetID_DepthBuffer);
  desc.mbClearColor = true;
  return AddRenderPass(desc, views, count, context, "Velocity");
}

RenderPass* AddSSSPass(Scene*, RenderView** views, int32_t count, RenderContext& context) {
  RenderPassDesc desc;
  desc.mKind = eRenderPass_SSS;
  desc.mTargets.SetDepth(eRenderTargetID_DepthBuffer);
  desc.mbClearColor = true;
  return AddRenderPass(desc, views, count, context, "SSS");
}

// Pass false for clearDepthStencil to keep the depth and stencil that earlier passes left in the
// depth buffer; colour is cleared either way.
RenderPass* AddMainShadowsPass(Scene* scene, RenderView** views, int32_t count, RenderContext& context,
                               bool clearDepthStencil) {
  RenderPassDesc desc;
  desc.mKind = eRenderPass_Main_Shadows;
  SetMainTargets(scene, desc);
  desc.mbClearColor = true;
  desc.mbClearDepth = desc.mbClearStencil = clearDepthStencil;
  RenderPass* pass = AddRenderPass(desc, views, count, context, "Main_Shadows");
  if (pass) pass->AddInputTarget(context, eRenderTargetID_Occlusion);
  return pass;
}

RenderPass* AddMainPostShadowsPass(Scene* scene, RenderView** views, int32_t count, RenderContext& context) {
  RenderPassDesc desc;
  desc.mKind = eRenderPass_Main_PostShadows;
  // No clear flag is set, so later views get no clearing pass that would wipe the lit picture.
  SetMainTargets(scene, desc);
  return AddRenderPass(desc, views, count, context, "Main_PostShadows");
}

RenderPass* AddDownsampledPass(Scene*, RenderView** views, int32_t count, RenderContext& context, int32_t) {
  PostEffectOptions options;
  options.mMask = 32;
  // The pass has to be recorded between effects 37 and 38, so the order of these calls matters.
  // Both effects go to the main view only, and the count test keeps views[0] from being read when
  // there are no views.
  if (count > 0) ApplyPostEffect(views[0], context, 37, options);
  RenderPassDesc desc;
  desc.mKind = eRenderPass_Downsampled;
  desc.mTargets = RenderTargetIDSet(eRenderTargetID_BackBufferQuarter);
  desc.mbClearColor = true;
  RenderPass* pass = AddRenderPass(desc, views, count, context, "Downsampled");
  if (pass) pass->AddInputTarget(context, eRenderTargetID_LinearDepthQuarter);
  if (count > 0) ApplyPostEffect(views[0], context, 38, options);
  return pass;
}
