// RenderObjectInterface: the common base of everything a scene draws (meshes,
// text, particle buckets). An object belongs to one scene, carries a name
// (which a view's camera can exclude), render flags, a render layer and dirty
// flags, and learns once per frame the views that will show it: a short list
// of blocks of four view pointers in the frame heap, newest block first.
// RenderObjectBase_PerView adds the rule of drawing once into each of those
// views.
//
// Ownership: an object lives as long as its owner (mesh module, text object,
// particle bucket); its view blocks live in the frame heap and are valid
// only while the frame that offered the views is being recorded.
// Threads: main thread only; the render thread reads the blocks' heap later,
// never the object.
#pragma once

#include <cstdint>

#include "containers/LinkedList.h"
#include "core/Symbol.h"
#include "handles/Ptr.h"

class MetaClassDescription;
class RenderObject_Mesh;
class RenderView;
class Scene;
struct RenderObjectSubmitContext;

class RenderObjectInterface : public ListNode<RenderObjectInterface, 0> {
 public:
  static constexpr uint32_t kRenderFlag_Mesh = 0x1;          // the object is a RenderObject_Mesh
  static constexpr uint32_t kRenderFlag_SceneViews = 0x10000;   // offered the scene's views (always set)
  static constexpr uint32_t kAllDirty = 0xFF;
  static constexpr int32_t kViewsPerBlock = 4;

  // One block of the per-view list: up to four views, the next (older) block.
  struct ViewBlock {
    RenderView* mpViews[kViewsPerBlock] = {};
    ViewBlock* mpNext = nullptr;
  };

  // Placement in the scene's list: 0 at the end, 2 at the front, others at
  // the scene's insertion point. A null scene puts the object in no list.
  RenderObjectInterface(Scene* scene, uint32_t renderFlags, int32_t placement);
  virtual ~RenderObjectInterface();
  RenderObjectInterface(const RenderObjectInterface&) = delete;
  RenderObjectInterface& operator=(const RenderObjectInterface&) = delete;

  // --- Overridden by the kinds of render object --------------------------------------------------
  virtual void Update(void* argument);                        // nothing here
  virtual void RenderFrame(RenderObjectSubmitContext* context);   // records its draws; nothing here
  // Null here: its only caller is the mesh cast, and the mesh answers its
  // own description, so no class that keeps this answer is ever asked.
  virtual MetaClassDescription* GetMetaClassDescription() const;   // null here
  virtual void* GetObject() { return this; }

  // --- State -----------------------------------------------------------------------------------
  void SetDirty(uint32_t bits) { mDirtyFlags |= bits; }
  void ClearDirty(uint32_t bits) { mDirtyFlags &= ~bits; }
  void ClearAllDirty() { mDirtyFlags = 0; }
  void SetRenderFlags(uint32_t bits, bool on);
  void SetRenderLayer(int32_t layer) { mRenderLayer = layer; }
  void SetName(const Symbol& name) { mName = name; }
  RenderObject_Mesh* GetMesh();                               // null unless the mesh flag is set

  // --- Views of the current frame ------------------------------------------------------------------
  // Appends a view (a new block from the view's frame heap when the newest
  // is full); false when the heap refused the block.
  bool AddView(RenderView* view);
  void ClearViews();                                          // the blocks stay in the frame heap
  const ViewBlock* GetViewBlocks() const { return mpViewBlocks; }
  int32_t GetViewSlotCount() const { return mViewSlotCount; }   // used slots of the newest block
  int32_t GetViewCount() const;

  Scene* GetScene() const { return mpScene.get(); }
  const Symbol& GetName() const { return mName; }
  uint32_t GetRenderFlags() const { return mRenderFlags; }
  int32_t GetRenderLayer() const { return mRenderLayer; }
  uint32_t GetDirtyFlags() const { return mDirtyFlags; }

 protected:
  Ptr<Scene> mpScene;
  Symbol mName;
  int32_t mRenderLayer = 0;
  uint32_t mDirtyFlags = kAllDirty;
  uint32_t mRenderFlags;
  ViewBlock* mpViewBlocks = nullptr;
  int32_t mViewSlotCount = 0;
};

// A render object that draws once into each view that sees it.
class RenderObjectBase_PerView : public RenderObjectInterface {
 public:
  using RenderObjectInterface::RenderObjectInterface;

  // Every view of the list (newest block first, its slots in order), then
  // every dirty flag cleared.
  void RenderFrame(RenderObjectSubmitContext* context) override;
  // Draws the object into one view.
  virtual void RenderView(::RenderView* view) = 0;
};
