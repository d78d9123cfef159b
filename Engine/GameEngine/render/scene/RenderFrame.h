// RenderFrame: the description of one frame that the main thread records in
// a frame slot and the render thread executes: the scenes drawn, the views
// in draw order with their passes and instances, the frame-wide parameter
// table every chain starts from, and the frame's render-target table.
//
// Execution draws the views in list order, the entries of each view in the
// order they were added (a nested view in place, on the device's binding
// stack), and the instances of each pass by sort key; it rebinds targets
// only when they change, swaps a target when a pass stops writing it,
// and gives target surfaces back after their last use.
//
// Ownership: made in its slot's LinearHeap with everything it holds; gone
// when the slot is rewound.
// Threads: the main thread fills it (up to Finish), the render thread
// executes it after the hand-over; the graph has no locks.
#pragma once

#include <cstdint>

#include "core/Color.h"
#include "render/scene/EffectParameterChain.h"
#include "render/scene/RenderDrawState.h"
#include "render/scene/FrameTargetTable.h"

class EffectParameterTable;
class LinearHeap;
class R7Texture;
template <class T> class Handle;
class RenderFrameUpdateList;
class RenderPass;
class RenderScene;
class RenderContext;
class RenderView;
class Scene;
struct RenderViewDesc;

class RenderFrame {
 public:
  RenderFrame(LinearHeap* heap, RenderFrameUpdateList* updates);

  // The frame's own parameters, taken on the main thread when the frame
  // opens: the frame table (sampler defaults) and the background colour the
  // back-buffer clears use (so the render thread reads no preference).
  void CreateFrameParameters();

  // --- Building (main thread) ---------------------------------------------------------------------
  RenderScene* AddScene(Scene* scene, bool afterEffects);   // appended; null when the heap refused it
  RenderScene* NewScene();                                   // a plain scene without a Scene
  RenderView* AddView(RenderScene* scene, const RenderViewDesc& params);   // appended to the view list
  void PushView(RenderView* view);
  // Once, after every pass and instance: gives the temporary targets back,
  // builds the target table and writes the scenes' parameter blocks.
  void Finalize(RenderContext& context);

  // --- Execution (render thread) -------------------------------------------------------------------
  bool Execute(uint64_t stamp);                              // true when the back buffer was drawn into

  LinearHeap* GetHeap() const { return mpHeap; }
  // Unique among the frames of the run (a frame made in the memory of an
  // earlier one has another): what per-frame memos are keyed by.
  uint64_t GetSerial() const { return mSerial; }
  RenderFrameUpdateList* GetUpdateList() const { return mpUpdateList; }
  const EffectParameterChain& GetChain() const { return mChain; }
  RenderView* GetFirstView() const { return mpFirstView; }
  int32_t GetViewCount() const { return mViewCount; }
  RenderScene* GetFirstScene() const { return mpFirstScene; }
  int32_t GetSceneCount() const { return mSceneCount; }
  FrameTargetTable& GetTargetTable() { return mTargets; }
  const Color& GetBackground() const { return mBackground; }
  // True for the frame's table and the tables of its scenes and camera
  // entries: the tables every pass chain is made of. The frame notes them
  // as it makes them; the answer compares addresses only.
  bool IsSharedTable(const EffectParameterTable* table) const {
    const auto address = reinterpret_cast<uintptr_t>(table);
    if (address < mSharedLow || address > mSharedHigh) return false;
    for (int32_t i = 0; i < mSharedCount; ++i)
      if (mSharedTables[i] == table) return true;
    return mbSharedOverflow && IsSharedTableSlow(table);
  }
  void AddSharedTable(const EffectParameterTable* table);   // null ignored

 private:
  // `depth` counts the nested views above this one (0: a view of the list).
  void ExecuteView(RenderView* view, RenderDrawState& state, uint32_t parentMask, int32_t depth);
  void DiscardView(RenderView* view, int32_t depth);
  // One pass of a view (steps from the condition to the draw); `pushed` is
  // set when the pass pushed the binding of a nested view.
  void DrawPass(RenderPass* pass, RenderView* view, RenderDrawState& state, bool nested, bool& pushed);
  bool IsSharedTableSlow(const EffectParameterTable* table) const;   // walks the scenes and cameras
  R7Texture* UseSceneTexture(const Handle<R7Texture>& handle);

  LinearHeap* mpHeap;
  RenderFrameUpdateList* mpUpdateList;
  uint64_t mSerial;
  FrameTargetTable mTargets;
  EffectParameterChain mChain;
  EffectParameterTable* mpFrameTable = nullptr;
  RenderView* mpFirstView = nullptr;
  RenderView* mpLastView = nullptr;
  int32_t mViewCount = 0;
  RenderScene* mpFirstScene = nullptr;
  RenderScene* mpLastScene = nullptr;
  int32_t mSceneCount = 0;
  Color mBackground;
  // The shared tables noted so far, within [mSharedLow, mSharedHigh]; past
  // the array's room the walk answers.
  static constexpr int32_t kSharedTableRoom = 16;
  const EffectParameterTable* mSharedTables[kSharedTableRoom] = {};
  int32_t mSharedCount = 0;
  bool mbSharedOverflow = false;
  uintptr_t mSharedLow = UINTPTR_MAX;
  uintptr_t mSharedHigh = 0;
};
