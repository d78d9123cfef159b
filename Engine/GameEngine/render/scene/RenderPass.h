// RenderPass: one set of render targets with its clears and a list of draws
// (RenderInst), the viewport in pixels, and the targets it reads.
//
// A pass is owned by one view (camera, viewport and heap come from it) and
// is attached to the entry list of the view that draws it, usually the same
// one; RenderView::AppendPassOf gives a view a pass of a kind while another
// view draws it in its own order. The pass's kind (0..8) enters it in its
// owner's pass table; the all-of and any-of masks make it conditional on the
// kinds that hold instances.
//
// Ownership: the frame heap. Threads: built on the main thread, drawn on the
// render thread.
#pragma once

#include <cstdint>

#include "render/device/RenderTargets.h"
#include "render/scene/EffectParameterChain.h"
#include "render/scene/RenderInst.h"
#include "render/scene/RenderContext.h"

class LinearHeap;
class RenderView;

// The sort class a pass of a kind is given: kinds 0 and 1 draw first,
// overlay and clearing passes (9) last.
int32_t GetPassSortClass(int32_t kind);

// Pass kinds used by the frame driver.
enum RenderPassKind : int32_t {
  eRenderPass_GBuffer = 0, eRenderPass_SSS = 2, eRenderPass_Main_Shadows = 3, eRenderPass_Main_PostShadows = 4,
  eRenderPass_Downsampled = 5, eRenderPass_Glow = 6, eRenderPass_Velocity = 7, eRenderPass_KindCount = 9,
  eRenderPass_None = 9,
};

struct RenderPassParams {
  uint32_t mAllOfMask = 0;               // drawn only when every kind here holds instances
  uint32_t mAnyOfMask = 0;               // drawn only when some kind here holds instances
  int32_t mKind = eRenderPass_None;
  int32_t mSortClass = 2;
  RenderTargetIDSet mTargets;
  float mClearColor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  float mClearDepth = 1.0f;
  int32_t mClearStencil = 0;
  bool mbClearColor = false;
  bool mbClearDepth = false;
  bool mbClearStencil = false;
  float mDepthBoundsMin = 0.0f;
  float mDepthBoundsMax = 1.0f;
  // Window-sized: draws into the back buffer at the window size; the target
  // set is ignored and not counted in the RenderContext.
  bool mbToBackBuffer = false;
  bool mbResolveBefore = false;          // resolve a written target that is bound before binding it again
  bool mbClearOnRetarget = true;         // clear whatever is bound anew
  bool mbOwnClearValues = false;         // this pass's clear values, not the targets' recorded ones
  bool mbEnabled = true;
};

// A link of a view's entry list: a pass (kind 0) or a nested view (kind 1).
struct RenderViewEntry {
  enum Kind : int32_t { eKind_Pass = 0, eKind_SubView = 1 };
  explicit RenderViewEntry(int32_t kind) : mEntryKind(kind) {}
  RenderViewEntry* mpNextEntry = nullptr;
  int32_t mEntryKind;
};

class RenderPass : public RenderViewEntry {
 public:
  RenderPass(RenderView* owner, LinearHeap* heap, const RenderPassParams& params)
      : RenderViewEntry(eKind_Pass), mpOwner(owner), mpHeap(heap), mParams(params) {}

  void SetName(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void SetEnabled(bool enabled) { mParams.mbEnabled = enabled; }  // a disabled pass is skipped, its targets released
  // Records a target this pass reads and counts the reference.
  bool AddInputTarget(RenderContext& context, int32_t id);

  // Instances drawn in this pass, with the pass's chain; null when the heap refused one.
  RenderInst* NewInst();
  RenderInst* NewInstWithChain(const EffectParameterChain& chain);   // the chain merged on top
  // A copy of a prepared instance whose chain is this pass's chain with the
  // source's own tables merged on top.
  RenderInst* CopyInst(const RenderInst& source);
  // A copy of an instance (its chain ignored) whose chain is this pass's
  // chain with `tables` pushed on top, oldest first: for callers that know
  // their own tables.
  RenderInst* CopyInst(const RenderInst& source, EffectParameterTable* const* tables, int32_t count);

  RenderView* GetOwner() const { return mpOwner; }
  const RenderPassParams& GetParams() const { return mParams; }
  const char* GetName() const { return mpName; }
  const RenderViewport& GetViewport() const { return mViewport; }
  const EffectParameterChain& GetChain() const { return mChain; }
  RenderInstList& GetInstList() { return mInsts; }
  int32_t GetInstCount() const { return mInsts.GetCount(); }
  int32_t GetTargetWidth() const { return mTargetWidth; }
  int32_t GetTargetHeight() const { return mTargetHeight; }
  PassInputList& GetInputs() { return mInputs; }

 private:
  friend class RenderView;
  friend class RenderFrame;

  RenderView* mpOwner;
  RenderPass* mpNextInScene = nullptr;
  LinearHeap* mpHeap;
  RenderPassParams mParams;
  const char* mpName = "Pass";
  EffectParameterChain mChain;
  RenderInstList mInsts;
  RenderViewport mViewport;
  PassInputList mInputs;
  int32_t mTargetWidth = 0;
  int32_t mTargetHeight = 0;

  friend class RenderScene;
};
