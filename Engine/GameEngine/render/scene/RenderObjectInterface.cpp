// RenderObjectInterface: scene membership, flags and the per-view list.
#include "render/scene/RenderObjectInterface.h"

#include "render/scene/RenderFrameHeap.h"
#include "render/scene/RenderView.h"
#include "scene/Scene.h"

// Ties a drawable to its scene and keeps the chain of view blocks that says where it is drawn this
// frame. AddView fills the chain, the per-view RenderFrame walks it, and ClearViews drops it,
// which has to happen before the frame heap's memory is reused. mViewSlotCount describes the
// newest block only; older blocks are full.
RenderObjectInterface::RenderObjectInterface(Scene* scene, uint32_t renderFlags, int32_t placement)
    : mpScene(scene), mRenderFlags(renderFlags | kRenderFlag_SceneViews) {
  if (scene) scene->AddRenderObject(this, placement);
}

RenderObjectInterface::~RenderObjectInterface() {
  if (Scene* scene = mpScene.get()) scene->RemoveRenderObject(this);
  mpScene = nullptr;
}

void RenderObjectInterface::Update(void*) {}

void RenderObjectInterface::RenderFrame(RenderObjectSubmitContext*) {}

MetaClassDescription* RenderObjectInterface::GetMetaClassDescription() const { return nullptr; }

void RenderObjectInterface::SetRenderFlags(uint32_t bits, bool on) {
  if (on)
    mRenderFlags |= bits;
  else
    mRenderFlags &= ~bits;
}

RenderObject_Mesh* RenderObjectInterface::GetMesh() {
  // GetObject returns void*, so this cast is right only if an object carrying the mesh flag
  // returns its RenderObject_Mesh address.
  return (mRenderFlags & kRenderFlag_Mesh) ? static_cast<RenderObject_Mesh*>(GetObject()) : nullptr;
}

bool RenderObjectInterface::AddView(RenderView* view) {
  if (!view) return false;
  // A fifth view finds the count at 4, so a new block goes in front and the view takes its slot 0.
  // A refused block returns before anything is linked, leaving the chain as it was.
  if (!mpViewBlocks || mViewSlotCount == kViewsPerBlock) {
    ViewBlock* block = NewFrameRecord<ViewBlock>(view->GetHeap());
    if (!block) return false;
    block->mpNext = mpViewBlocks;
    mpViewBlocks = block;
    mViewSlotCount = 0;
  }
  mpViewBlocks->mpViews[mViewSlotCount++] = view;
  return true;
}

void RenderObjectInterface::ClearViews() {
  mpViewBlocks = nullptr;
  mViewSlotCount = 0;
}

int32_t RenderObjectInterface::GetViewCount() const {
  int32_t count = 0;
  for (const ViewBlock* block = mpViewBlocks; block; block = block->mpNext)
    count += block == mpViewBlocks ? mViewSlotCount : kViewsPerBlock;
  return count;
}

void RenderObjectBase_PerView::RenderFrame(RenderObjectSubmitContext*) {
  for (const ViewBlock* block = mpViewBlocks; block; block = block->mpNext) {
    const int32_t used = block == mpViewBlocks ? mViewSlotCount : kViewsPerBlock;
    for (int32_t i = 0; i < used; ++i) RenderView(block->mpViews[i]);
  }
  ClearAllDirty();
}
