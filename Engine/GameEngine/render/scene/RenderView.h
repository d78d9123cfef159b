// RenderView: a camera looking at a scene into a viewport: an ordered list
// of passes and nested views (drawn in the order they were added, a nested
// view in place), the view's own pass of each kind, and the targets it
// reads. Views are drawn in the order of the frame's view list.
//
// Ownership: the frame heap (the camera copy made for a view without camera
// is registered in the heap and destroyed with the frame).
// Threads: built on the main thread, drawn on the render thread.
#pragma once

#include <cstdint>

#include "render/scene/RenderPass.h"

class Camera;
class LinearHeap;
class RenderScene;
class Scene;

struct RenderViewDesc {
  Camera* mpCamera = nullptr;             // null: a camera copy is made in the frame heap
  // Width, height, x and y as fractions of the target size.
  float mViewport[4] = {1.0f, 1.0f, 0.0f, 0.0f};
  float mMinDepth = 0.0f;
  float mMaxDepth = 1.0f;
  int32_t mBorder = 0;                    // pixels cut from every side
  int32_t mViewKind = 0;                  // 0 scene view, 1 shadow map, 2 render texture, 3 viewport
  bool mbObjectFlag = true;               // consulted by render objects
  bool mbDraw = true;                     // clear: not drawn, its target uses released
};

class RenderView;

// A nested view in a view's entry list.
struct RenderSubViewEntry : RenderViewEntry {
  explicit RenderSubViewEntry(RenderView* view) : RenderViewEntry(eKind_SubView), mpView(view) {}
  RenderView* mpView;
};

class RenderView {
 public:
  RenderView(RenderScene* scene, LinearHeap* heap, const RenderViewDesc& params)
      : mpHeap(heap), mpScene(scene), mParams(params) {}

  void SetName(const char* format, ...) __attribute__((format(printf, 2, 3)));

  // A pass owned by this view and attached to none; null when the heap refused it.
  RenderPass* NewPass(const RenderPassParams& params, RenderContext& context);
  // Appends a pass to this view's entries: entered in its owner's pass table
  // (kinds below 9) and mask, and, unless window-sized, its targets counted.
  void AttachPass(RenderPass* pass, RenderContext& context);
  RenderPass* AddPass(const RenderPassParams& params, RenderContext& context);
  // A pass owned by `owner` and drawn in this view's order.
  RenderPass* AppendPassOf(RenderView* owner, const RenderPassParams& params, RenderContext& context);
  // Kind 3 then kind 4 into the back buffer; the first clears as asked.
  void AddDefaultPasses(const RenderClear& clear);
  bool AddSubView(RenderView* view);
  bool AddInputTarget(RenderContext& context, int32_t id);   // a target the view reads
  // Offers the view to every render object of the scene whose flags hold the
  // whole mask and whose agent the view's camera does not exclude.
  void CollectRenderObjects(Scene* scene, uint32_t mask);

  // Instances in this view's pass of a kind; null without such a pass.
  RenderInst* NewInst(int32_t kind);
  RenderInst* CopyInst(int32_t kind, const RenderInst& source);
  RenderInst* CopyInst(int32_t kind, const RenderInst& source, EffectParameterTable* const* tables, int32_t count);

  RenderPass* GetPass(int32_t kind) const { return kind >= 0 && kind < eRenderPass_KindCount ? mpPasses[kind] : nullptr; }
  RenderScene* GetScene() const { return mpScene; }
  LinearHeap* GetHeap() const { return mpHeap; }
  const RenderViewDesc& GetParams() const { return mParams; }
  Camera* GetCamera() const { return mParams.mpCamera; }
  const char* GetName() const { return mpName; }
  uint32_t GetPassKindMask() const { return mPassKindMask; }
  RenderViewEntry* GetFirstEntry() const { return mpFirstEntry; }
  int32_t GetEntryCount() const { return mEntryCount; }
  PassInputList& GetInputs() { return mInputs; }
  RenderView* GetNext() const { return mpNext; }
  void SetDraw(bool draw) { mParams.mbDraw = draw; }

 private:
  friend class RenderFrame;
  friend class RenderScene;
  void AppendEntry(RenderViewEntry* entry);

  RenderView* mpNext = nullptr;           // the frame's view list
  LinearHeap* mpHeap;
  const char* mpName = "View";
  RenderScene* mpScene;
  RenderViewDesc mParams;
  RenderViewEntry* mpFirstEntry = nullptr;
  RenderViewEntry* mpLastEntry = nullptr;
  int32_t mEntryCount = 0;
  uint32_t mPassKindMask = 0;
  RenderPass* mpPasses[eRenderPass_KindCount] = {};
  PassInputList mInputs;
};
