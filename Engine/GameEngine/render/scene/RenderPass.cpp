// RenderPass: names, target references and the instances of a pass.
#include "render/scene/RenderPass.h"

#include <cstdarg>

#include "render/scene/RenderFrame.h"
#include "render/scene/RenderFrameHeap.h"
#include "render/scene/RenderScene.h"
#include "render/scene/RenderView.h"

void RenderPass::SetName(const char* format, ...) {
  va_list args;
  va_start(args, format);
  if (const char* name = FormatFrameStringV(mpHeap, format, args)) mpName = name;
  va_end(args);
}

int32_t GetPassSortClass(int32_t kind) {
  if (kind == 0 || kind == 1) return 0;
  return kind == eRenderPass_None ? 2 : 1;
}

bool RenderPass::AddInputTarget(RenderContext& context, int32_t id) { return AddTargetInput(mpHeap, mInputs, context, id); }

RenderInst* RenderPass::NewInst() {
  RenderInst* inst = NewFrameRecord<RenderInst>(mpHeap);
  if (!inst) return nullptr;
  inst->mChain = mChain;
  mInsts.Push(inst);
  return inst;
}

RenderInst* RenderPass::NewInstWithChain(const EffectParameterChain& chain) {
  RenderInst* inst = NewInst();
  if (inst) inst->mChain.Merge(mpHeap, chain);
  return inst;
}

RenderInst* RenderPass::CopyInst(const RenderInst& source) {
  RenderInst* inst = NewFrameRecord<RenderInst>(mpHeap, source);
  if (!inst) return nullptr;
  inst->mChain = mChain;
  // Only the source's own tables go on top: those above the shared frame,
  // scene and camera tables of the pass it was made in. Merging its whole
  // chain would put the source pass's camera table above this pass's one,
  // and a copy into a pass of another camera would draw with the wrong camera.
  constexpr int32_t kMaxOwnTables = 32;
  int32_t count = 0;
  const RenderFrame* frame = mpOwner && mpOwner->GetScene() ? mpOwner->GetScene()->GetFrame() : nullptr;
  for (const EffectParameterChain* c = &source.mChain; c && c->mpTable && count < kMaxOwnTables; c = c->mpParent) {
    if (frame && frame->IsSharedTable(c->mpTable)) break;
    ++count;
  }
  if (!inst->mChain.PushNewest(mpHeap, source.mChain, count)) return nullptr;
  mInsts.Push(inst);
  return inst;
}

RenderInst* RenderPass::CopyInst(const RenderInst& source, EffectParameterTable* const* tables, int32_t count) {
  RenderInst* inst = NewFrameRecord<RenderInst>(mpHeap, source);
  if (!inst) return nullptr;
  inst->mChain = mChain;
  if (!inst->mChain.PushTables(mpHeap, tables, count)) return nullptr;
  mInsts.Push(inst);
  return inst;
}
