// FrameTargetTable: the textures of one frame's render targets.
#include "render/scene/FrameTargetTable.h"

#include <algorithm>

#include "core/LinearHeap.h"
#include "render/device/R7Texture.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderTargetPool.h"
#include "render/device/SurfaceFormat.h"

// Entries are indexed by id, fixed targets filled first and temporary ones from the free list
// after. An id that neither loop reaches keeps its default entry, whose zero size means it never
// gets a texture. On failure the table's former entries and count are left as they were.
bool FrameTargetTable::Build(LinearHeap* heap, const RenderContext& context) {
  const int32_t count = context.GetNextId();
  auto* entries = static_cast<FrameTargetEntry*>(
      heap ? heap->Alloc(sizeof(FrameTargetEntry) * count, alignof(FrameTargetEntry)) : nullptr);
  if (!entries) return false;
  // The heap hands out raw memory, so each entry is constructed in place; nothing here runs
  // destructors later.
  for (int32_t id = 0; id < count; ++id) new (&entries[id]) FrameTargetEntry;
  const Color background = RenderDevice::GetBackgroundColor();   // linear under "Gamma Correct"
  for (int32_t id = 0; id < RenderContext::kFixedTargetCount && id < count; ++id) {
    FrameTargetEntry& e = entries[id];
    const RenderTargetDesc& desc = GetRenderTargetDesc(id);
    e.mpName = desc.mName;
    e.mFormat = desc.mUsage;
    std::copy(desc.mClearColor, desc.mClearColor + 4, e.mClear.mColor);
    // The back buffers clear to the device's background colour, but their alpha still comes from
    // the description.
    if (id == eRenderTargetID_BackBuffer || id == eRenderTargetID_BackBufferHDR) {
      e.mClear.mColor[0] = background.r;
      e.mClear.mColor[1] = background.g;
      e.mClear.mColor[2] = background.b;
    }
    e.mClear.mDepth = desc.mClearDepth;
    e.mClear.mStencil = desc.mClearStencil;
    // Counts are only taken down from here on, so the context must have counted every use before
    // Build.
    e.mRefCount = context.GetTargetRefCount(id);
    context.GetTargetSize(id, 0, e.mWidth, e.mHeight);
  }
  for (const TempTarget* t = context.GetFreeList().mpHead; t; t = t->mpNext) {
    if (t->mId < 0 || t->mId >= count) continue;
    FrameTargetEntry& e = entries[t->mId];
    e.mpName = t->mpName;
    e.mFormat = t->mFormat;
    e.mClear = t->mClear;
    e.mWidth = t->mWidth;
    e.mHeight = t->mHeight;
    e.mRefCount = t->mPassRefCount;
    e.mpHolder = t->mpHolder;
  }
  mpEntries = entries;
  mCount = count;
  return true;
}

R7Texture* FrameTargetTable::GetTexture(FrameTargetEntry& e, uint64_t stamps) {
  // A degenerate size makes no texture: the bind goes on with none.
  if (!e.mpTexture && e.mWidth > 0 && e.mHeight > 0) {
    // Stamped only when taken from the pool; later binds of the same target return the texture as
    // it is.
    e.mpTexture = RenderTargetPool::Acquire(e.mFormat, e.mWidth, e.mHeight, 1);
    R7RenderResource::SetFrameStamp(e.mpTexture, stamps);
  }
  return e.mpTexture;
}

void FrameTargetTable::BindPassTargets(RenderSurfaceRef& binding, RenderClear& clear, const RenderTargetIDSet& set,
                                       uint64_t stamps, int32_t colorFormats[4], int32_t& depthFormat) {
  binding = RenderSurfaceRef();
  clear = RenderClear();
  for (int32_t slot = 0; slot < 4; ++slot) {
    colorFormats[slot] = eSurface_Unknown;
    const RenderTargetIDSet::Pair& c = set.mColor[slot];
    FrameTargetEntry* e = GetEntry(c.mId);
    if (!e) continue;
    R7Texture* texture = GetTexture(*e, stamps);
    if (texture && c.mMip >= 0 && c.mMip < static_cast<int32_t>(texture->mNumMipLevels)) {
      binding.SetColor(slot, texture, c.mMip);
      colorFormats[slot] = texture->mSurfaceFormat;
    }
    // The slots share one clear colour, so the highest slot whose id is in the table decides it,
    // even if its mip was out of range and nothing was bound.
    std::copy(e->mClear.mColor, e->mClear.mColor + 4, clear.mColor);
  }
  depthFormat = eSurface_Unknown;
  if (FrameTargetEntry* e = GetEntry(set.mDepth)) {
    if (R7Texture* texture = GetTexture(*e, stamps)) {
      binding.SetDepth(texture);
      depthFormat = texture->mSurfaceFormat;
    }
    clear.mDepth = e->mClear.mDepth;
    clear.mStencil = e->mClear.mStencil;
  }
}

R7Texture* FrameTargetTable::GetReadTexture(int32_t id) const {
  const FrameTargetEntry* e = GetEntry(id);
  if (!e) return nullptr;
  // After a swap, a pass can read the kept content while drawing to the same id, since the two are
  // separate textures.
  return e->mpPrevious ? e->mpPrevious : e->mpTexture;
}

void FrameTargetTable::SwapTarget(int32_t id) {
  FrameTargetEntry* e = GetEntry(id);
  // Without a drawn texture there is nothing new to keep: the content kept
  // by the last swap stays readable rather than being dropped.
  if (!e || !e->mpTexture) return;
  // Example: a bind makes A and a swap keeps it; the next bind makes B, and the next swap keeps B
  // and releases A.
  R7Texture* old = e->mpPrevious;
  e->mpPrevious = e->mpTexture;
  e->mpTexture = nullptr;
  if (old) RenderTargetPool::Release(old);
}

void FrameTargetTable::ReleaseRef(int32_t id) {
  FrameTargetEntry* e = GetEntry(id);
  if (!e) return;
  // Tests the count before the decrement: 2 becomes 1 and nothing happens, 1 becomes 0 and the
  // textures go back. A count already at 0 goes negative without a release, and EndFrame picks up
  // what is left.
  if (e->mRefCount-- != 1) return;
  if (e->mpPrevious) RenderTargetPool::Release(e->mpPrevious);
  if (e->mpTexture) RenderTargetPool::Release(e->mpTexture);
  e->mpPrevious = e->mpTexture = nullptr;
}

void FrameTargetTable::ReleasePassTargets(const RenderTargetIDSet& set) {
  // Takes one reference per slot, so a target named in two slots must have been counted twice;
  // unused slots with id -1 fall through.
  for (const RenderTargetIDSet::Pair& c : set.mColor) ReleaseRef(c.mId);
  ReleaseRef(set.mDepth);
}

void FrameTargetTable::ReleaseInputTargets(PassInputList& list) {
  while (PassInputNode* node = list.mpHead) {
    // Only unlinks the nodes; their memory is not freed here.
    list.mpHead = node->mpNext;
    ReleaseRef(node->mId);
  }
  list.mpTail = nullptr;
  list.mCount = 0;
}

bool FrameTargetTable::GetEntrySize(int32_t id, int32_t level, int32_t& width, int32_t& height) const {
  width = height = 0;
  const FrameTargetEntry* e = GetEntry(id);
  if (!e) return false;
  width = e->mWidth;
  height = e->mHeight;
  GetMipSize(width, height, std::clamp(level, 0, 32));
  return true;
}

void FrameTargetTable::EndFrame() {
  for (int32_t id = 0; id < mCount; ++id) {
    FrameTargetEntry& e = mpEntries[id];
    if (ExternalTargetHolder* holder = e.mpHolder) {
      // Lowered directly rather than through ReleaseRef, which at 1 would give the textures to the
      // pool before they could be handed over.
      --e.mRefCount;
      // A reference to the member itself, so clearing it below keeps the detached texture from
      // also being released to the pool. If both textures exist, the kept one is handed over and
      // the other released.
      R7Texture*& handed = e.mpPrevious ? e.mpPrevious : e.mpTexture;
      if (handed) {
        holder->mpEntry = RenderTargetPool::Detach(handed);
        holder->mpTexture = handed;
        handed = nullptr;
      }
      // Comes after the holder's fields are written, so a thread that sees the lower count also
      // sees the texture. It drops even when there was no texture to hand over.
      holder->mPending.fetch_sub(1);
    }
    if (e.mpPrevious) RenderTargetPool::Release(e.mpPrevious);
    if (e.mpTexture) RenderTargetPool::Release(e.mpTexture);
    e.mpPrevious = e.mpTexture = nullptr;
  }
  mpEntries = nullptr;
  mCount = 0;
}
