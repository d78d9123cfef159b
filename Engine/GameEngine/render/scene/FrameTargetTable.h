// FrameTargetTable: the render thread's table of one frame's render targets
// by id (the 31 fixed targets, then the frame's temporary targets), built
// from the RenderContext when the frame is finalised. A target's texture is
// taken from the render-target pool when a pass first binds it, and goes
// back to the pool as soon as the last pass that refers to it has run, so a
// target no pass refers to never gets a texture and targets whose lifetimes
// do not overlap share textures through the pool. Swapping a target keeps
// its drawn content for readers while the next bind makes a fresh texture
// for writing.
//
// Ownership: the entries live in the frame heap; the textures are the pool's
// (an external target's texture is detached and handed to its holder).
// Threads: built on the main thread at frame finalisation, used by the
// render thread afterwards.
#pragma once

#include <cstdint>

#include "render/scene/RenderContext.h"

class LinearHeap;
class R7Texture;

struct FrameTargetEntry {
  const char* mpName = nullptr;
  R7Texture* mpTexture = nullptr;           // the texture being written
  R7Texture* mpPrevious = nullptr;          // the content kept by the last swap
  ExternalTargetHolder* mpHolder = nullptr;
  int32_t mFormat = -1;                     // eRenderTargetUsage_
  RenderClearValues mClear;
  int32_t mRefCount = 0;
  int32_t mWidth = 0;
  int32_t mHeight = 0;
};

class FrameTargetTable {
 public:
  // Fills the table from the context (after its temporary targets were all
  // given back); false when the heap refused the entries.
  bool Build(LinearHeap* heap, const RenderContext& context);

  // Makes the set's missing textures and enters them in the binding record;
  // the clear values of the last bound colour target and of the depth
  // target go into `clear`; the formats of the bound surfaces into the
  // arrays (eSurface_Unknown where none).
  void BindPassTargets(RenderSurfaceRef& binding, RenderClear& clear, const RenderTargetIDSet& set, uint64_t stamps,
                       int32_t colorFormats[4], int32_t& depthFormat);
  R7Texture* GetReadTexture(int32_t id) const;       // the kept content, else the current texture
  void SwapTarget(int32_t id);
  void ReleasePassTargets(const RenderTargetIDSet& set);
  void ReleaseInputTargets(PassInputList& list);     // empties the list
  void EndFrame();                                   // external textures handed over, the rest back to the pool

  int32_t GetCount() const { return mCount; }
  FrameTargetEntry* GetEntry(int32_t id) const { return IsInTable(id) ? &mpEntries[id] : nullptr; }
  bool GetEntrySize(int32_t id, int32_t level, int32_t& width, int32_t& height) const;

 private:
  // Ids compare unsigned, so -1 (and any negative id) is never in the table.
  bool IsInTable(int32_t id) const { return static_cast<uint32_t>(id) < static_cast<uint32_t>(mCount); }
  static R7Texture* GetTexture(FrameTargetEntry& entry, uint64_t stamps);
  void ReleaseRef(int32_t id);

  FrameTargetEntry* mpEntries = nullptr;
  int32_t mCount = 0;
};
