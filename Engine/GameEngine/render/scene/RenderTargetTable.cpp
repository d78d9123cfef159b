// RenderTargetTable: the surfaces of one frame's render targets.
#include "render/scene/RenderTargetTable.h"

#include <algorithm>

#include "core/LinearHeap.h"
#include "render/device/R7Texture.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderTargetDesc.h"
#include "render/device/RenderTargetPool.h"
#include "render/device/SurfaceFormat.h"
#include "render/scene/RenderTargetUsage.h"

// Copies the main thread's sizes, clear values and use counts into an array indexed by target id,
// then manages the surfaces behind it. BindSet takes surfaces from the pool on demand, Resolve
// moves the written one to the readers' side, and ReleaseUse hands both back when the count
// reaches zero. EndFrame returns whatever is still held, so it has to run before the table is
// built again, or those surfaces would lose their only pointers here.
bool RenderTargetTable::Build(LinearHeap* heap, const RenderTargetUsage& usage) {
  int32_t count = RenderTargetUsage::kFixedTargetCount;
  // The array must reach the highest current custom id, not just hold their number: with ids 31
  // and 33 it gets 34 entries.
  for (const RenderCustomTarget* t = usage.GetCurrentCustomTargets(); t; t = t->mpNext)
    count = std::max(count, t->mId + 1);
  auto* entries = static_cast<RenderTargetTableEntry*>(
      heap ? heap->Alloc(sizeof(RenderTargetTableEntry) * count, alignof(RenderTargetTableEntry)) : nullptr);
  // No member has been assigned yet, so a refused allocation leaves the table as it was.
  if (!entries) return false;
  int32_t windowWidth = 0, windowHeight = 0;
  RenderDevice::GetWindowSize(windowWidth, windowHeight);
  for (int32_t id = 0; id < count; ++id) {
    // Every slot is constructed, including ids in a gap that no current custom target fills. Such
    // a slot keeps size 0, so BindSet never asks the pool for its surface.
    RenderTargetTableEntry& e = *new (&entries[id]) RenderTargetTableEntry;
    e.mId = id;
    if (id < RenderTargetUsage::kFixedTargetCount) {
      const RenderTargetDesc& desc = GetRenderTargetDesc(id);
      e.mUsage = desc.mUsage;
      desc.GetSize(windowWidth, windowHeight, 0, e.mWidth, e.mHeight);
      std::copy(desc.mClearColor, desc.mClearColor + 4, e.mClearColor);
      e.mClearDepth = desc.mClearDepth;
      e.mClearStencil = desc.mClearStencil;
      e.mUses = usage.GetUseCount(id);
    }
  }
  for (const RenderCustomTarget* t = usage.GetCurrentCustomTargets(); t; t = t->mpNext) {
    RenderTargetTableEntry& e = entries[t->mId];
    e.mUsage = t->mUsage;
    e.mWidth = t->mWidth;
    e.mHeight = t->mHeight;
    std::copy(t->mClearColor, t->mClearColor + 4, e.mClearColor);
    e.mClearDepth = t->mClearDepth;
    e.mClearStencil = t->mClearStencil;
    e.mUses = t->mUses;
  }
  mpEntries = entries;
  mCount = count;
  return true;
}

R7Texture* RenderTargetTable::GetTexture(int32_t id) {
  RenderTargetTableEntry* e = GetEntry(id);
  if (!e) return nullptr;
  return e->mpReadable ? e->mpReadable : e->mpCurrent;
}

void RenderTargetTable::BindSet(const RenderTargetIDSet& set, RenderSurfaceRef& binding, RenderClear& clear,
                                int32_t colorFormats[4], int32_t& depthFormat) {
  binding = RenderSurfaceRef();
  clear = RenderClear();
  // A surface is made with as many mips as the highest level bound from it.
  auto surface = [&](RenderTargetTableEntry& e, int32_t mip) -> R7Texture* {
    if (!e.mpCurrent && e.mWidth > 0 && e.mHeight > 0)
      e.mpCurrent = RenderTargetPool::Acquire(e.mUsage, e.mWidth, e.mHeight, std::max(mip, 0) + 1);
    return e.mpCurrent;
  };
  for (int32_t slot = 0; slot < 4; ++slot) {
    colorFormats[slot] = eSurface_Unknown;
    const RenderTargetIDSet::Pair& c = set.mColor[slot];
    RenderTargetTableEntry* e = GetEntry(c.mId);
    if (!e) continue;
    R7Texture* texture = surface(*e, c.mMip);
    // A level the surface does not have leaves the slot unbound and its format eSurface_Unknown.
    if (texture && c.mMip < static_cast<int32_t>(texture->mNumMipLevels)) {
      binding.SetColor(slot, texture, c.mMip);
      colorFormats[slot] = texture->mSurfaceFormat;
    }
    std::copy(e->mClearColor, e->mClearColor + 4, clear.mColor);
  }
  depthFormat = eSurface_Unknown;
  if (RenderTargetTableEntry* e = GetEntry(set.mDepth)) {
    if (R7Texture* texture = surface(*e, 0)) {
      binding.SetDepth(texture);
      depthFormat = texture->mSurfaceFormat;
    }
    clear.mDepth = e->mClearDepth;
    clear.mStencil = e->mClearStencil;
  }
}

void RenderTargetTable::Resolve(int32_t id) {
  RenderTargetTableEntry* e = GetEntry(id);
  // A second Resolve with no bind in between stops here, so the readable surface survives it.
  if (!e || !e->mpCurrent) return;
  // The surface of an earlier resolve goes back first, since the next line overwrites the pointer
  // to it.
  if (e->mpReadable) RenderTargetPool::Release(e->mpReadable);
  e->mpReadable = e->mpCurrent;
  e->mpCurrent = nullptr;
}

void RenderTargetTable::ReleaseSurfaces(RenderTargetTableEntry& e) {
  if (e.mpCurrent) RenderTargetPool::Release(e.mpCurrent);
  if (e.mpReadable) RenderTargetPool::Release(e.mpReadable);
  // Clearing both pointers keeps EndFrame, which visits every entry, from releasing the same
  // surfaces a second time.
  e.mpCurrent = e.mpReadable = nullptr;
}

void RenderTargetTable::ReleaseUse(int32_t id) {
  RenderTargetTableEntry* e = GetEntry(id);
  // A count already at 0 is not lowered further. A target bound without a counted use therefore
  // keeps its surfaces until EndFrame.
  if (!e || e->mUses <= 0) return;
  if (--e->mUses == 0) ReleaseSurfaces(*e);
}

void RenderTargetTable::ReleaseSet(const RenderTargetIDSet& set) {
  // Mirrors RenderTargetUsage::AddSetUses slot by slot: an id in two slots was counted twice and
  // is released twice.
  for (const RenderTargetIDSet::Pair& c : set.mColor) ReleaseUse(c.mId);
  ReleaseUse(set.mDepth);
}

void RenderTargetTable::EndFrame() {
  for (int32_t id = 0; id < mCount; ++id) ReleaseSurfaces(mpEntries[id]);
  // The entries are the frame heap's, so they are only forgotten; with the count at 0, GetEntry
  // answers null for any id.
  mpEntries = nullptr;
  mCount = 0;
}
