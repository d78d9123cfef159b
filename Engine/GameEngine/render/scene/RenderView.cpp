// RenderView: passes, nested views and target references of a view.
#include "render/scene/RenderView.h"

#include <cstdarg>

#include "render/device/RenderDevice.h"
#include "render/scene/RenderFrameHeap.h"
#include "render/scene/RenderObjectInterface.h"
#include "render/scene/RenderScene.h"
#include "scene/Agent.h"
#include "scene/Camera.h"
#include "scene/Scene.h"

// Builds a view as one chain of entries, passes and nested views alike, in the order they are
// added. A pass is made in two steps: NewPass allocates and sizes it and enters it in the scene,
// then AttachPass registers it by kind, counts its targets and links it into the chain. NewInst
// and CopyInst look a pass up by kind, so it has to be attached before anything is recorded into
// it.
void RenderView::SetName(const char* format, ...) {
  va_list args;
  va_start(args, format);
  // When formatting fails, the view keeps the name it had.
  if (const char* name = FormatFrameStringV(mpHeap, format, args)) mpName = name;
  va_end(args);
}

void RenderView::AppendEntry(RenderViewEntry* entry) {
  entry->mpNextEntry = nullptr;
  if (mpLastEntry)
    mpLastEntry->mpNextEntry = entry;
  else
    mpFirstEntry = entry;
  mpLastEntry = entry;
  ++mEntryCount;
}

RenderPass* RenderView::NewPass(const RenderPassParams& params, RenderContext& context) {
  RenderPass* pass = NewFrameRecord<RenderPass>(mpHeap, this, mpHeap, params);
  if (!pass) return nullptr;
  int32_t width = 0, height = 0;
  if (params.mbToBackBuffer)
    RenderDevice::GetWindowSize(width, height);
  else
    context.GetTargetSetSize(params.mTargets, width, height);
  pass->mTargetWidth = width;
  pass->mTargetHeight = height;
  // The view's rectangle is normalised, so it needs the target size found above; one view can get
  // different pixel rectangles in passes of different sizes. The border comes off after that
  // conversion, and the camera entry below is asked for with the final viewport.
  pass->mViewport = RenderViewport::FromNormalized(mParams.mViewport, mParams.mMinDepth, mParams.mMaxDepth, width, height);
  pass->mViewport.Shrink(mParams.mBorder);
  const EffectParameterChain* chain = mpScene->GetCameraEntry(mParams.mpCamera, width, height, pass->mViewport);
  // Returning before AppendPass keeps a pass without camera parameters out of the scene.
  if (!chain) return nullptr;
  pass->mChain = *chain;
  mpScene->AppendPass(pass);
  return pass;
}

void RenderView::AttachPass(RenderPass* pass, RenderContext& context) {
  if (!pass) return;
  // The kind table and mask belong to the view the pass was made for, but the chain is this
  // view's. Through AppendPassOf the two can differ, which places another view's pass at this
  // point of the order.
  RenderView* owner = pass->mpOwner;
  const int32_t kind = pass->mParams.mKind;
  // A later pass of the same kind replaces the earlier one in this table, while both stay in the
  // chain.
  if (kind >= 0 && kind < eRenderPass_KindCount) owner->mpPasses[kind] = pass;
  if (!pass->mParams.mbToBackBuffer) context.AddTargetSetRefs(pass->mParams.mTargets);
  // The mask has 32 bits, and a shift by a negative amount or by 32 or more would be undefined.
  if (kind >= 0 && kind < 32) owner->mPassKindMask |= 1u << kind;
  AppendEntry(pass);
}

RenderPass* RenderView::AddPass(const RenderPassParams& params, RenderContext& context) {
  return AppendPassOf(this, params, context);
}

RenderPass* RenderView::AppendPassOf(RenderView* owner, const RenderPassParams& params, RenderContext& context) {
  RenderPass* pass = owner ? owner->NewPass(params, context) : nullptr;
  // AttachPass ignores null, so a missing owner or a failed NewPass adds nothing and the caller
  // gets null.
  AttachPass(pass, context);
  return pass;
}

void RenderView::AddDefaultPasses(const RenderClear& clear) {
  // Window-sized passes count no targets: a scratch context does.
  RenderContext scratch(mpHeap);
  RenderPassParams params;
  params.mbToBackBuffer = true;
  params.mKind = eRenderPass_Main_Shadows;
  params.mbClearColor = clear.mbColor;
  params.mbClearDepth = clear.mbDepth;
  params.mbClearStencil = clear.mbStencil;
  AddPass(params, scratch);
  params.mKind = eRenderPass_Main_PostShadows;
  // Both passes draw to the back buffer, so a clear in the second would erase what the first drew.
  params.mbClearColor = params.mbClearDepth = params.mbClearStencil = false;
  AddPass(params, scratch);
}

bool RenderView::AddSubView(RenderView* view) {
  // The chain links entries, so the nested view gets a small record that points to it.
  RenderSubViewEntry* entry = view ? NewFrameRecord<RenderSubViewEntry>(mpHeap, view) : nullptr;
  if (!entry) return false;
  AppendEntry(entry);
  return true;
}

bool RenderView::AddInputTarget(RenderContext& context, int32_t id) { return AddTargetInput(mpHeap, mInputs, context, id); }

RenderInst* RenderView::NewInst(int32_t kind) {
  RenderPass* pass = GetPass(kind);
  // Null when the view has no pass of this kind, so callers must check the result.
  return pass ? pass->NewInst() : nullptr;
}

RenderInst* RenderView::CopyInst(int32_t kind, const RenderInst& source) {
  RenderPass* pass = GetPass(kind);
  return pass ? pass->CopyInst(source) : nullptr;
}

RenderInst* RenderView::CopyInst(int32_t kind, const RenderInst& source, EffectParameterTable* const* tables,
                                 int32_t count) {
  RenderPass* pass = GetPass(kind);
  return pass ? pass->CopyInst(source, tables, count) : nullptr;
}

void RenderView::CollectRenderObjects(Scene* scene, uint32_t mask) {
  if (!scene) return;
  const Camera* camera = mParams.mpCamera;
  for (RenderObjectInterface* object : scene->GetRenderObjects()) {
    // Every bit of the mask must be set: mask 6 skips an object whose flags are 2, while mask 0
    // accepts any object.
    if ((object->GetRenderFlags() & mask) != mask) continue;
    if (camera && camera->IsExcluded(object->GetName())) continue;
    object->AddView(this);
  }
}
