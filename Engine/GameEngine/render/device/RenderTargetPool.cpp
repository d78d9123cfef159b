// RenderTargetPool: free and in-use lists of pooled render targets.
#include "render/device/RenderTargetPool.h"

#include "core/ScopedCriticalSection.h"
#include "render/device/CountedList.h"
#include "handles/FrameCounters.h"
#include "platform/base/Console.h"
#include "render/device/R7Texture.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderThread.h"

namespace {

// An entry carries its own links, so it can be in only one list at a time and must be unlinked
// before it is appended elsewhere or deleted.
struct EntryList : CountedList<PooledRenderTarget> {
  PooledRenderTarget* Find(const R7Texture* texture) const {
    for (PooledRenderTarget* e = mpHead; e; e = e->mpNext)
      if (e->mpTexture == texture) return e;
    return nullptr;
  }
};

// gFree and gInUse are used without a lock, by the thread that executes frames. gReturned is the
// hand-over list for other threads and is touched only under ReturnedLock.
EntryList gFree, gInUse, gReturned;
CriticalSection gReturnedLockWithoutThread;

// The render thread's lock 0 guards gReturned; when GetLock gives none, the pool's own lock takes
// its place.
CriticalSection& ReturnedLock() {
  CriticalSection* lock = RenderThread::GetLock(0);
  return lock ? *lock : gReturnedLockWithoutThread;
}

int32_t FrameNumber() { return FrameCounters::GetEngineFrameNumber(); }

// Frees the texture and its entry together. The entry must already be out of its list, since
// nothing is unlinked here.
void DeleteEntry(PooledRenderTarget* e) {
  R7RenderResource::Delete(e->mpTexture);
  delete e;
}

// Format and sampler choice per usage: sampler fields 0 and 1 are always 0
// (clamped); field 2 (filtering) is off for depth and single-float targets.
struct UsageRow {
  // Null for a usage without a name, which GetRenderTargetUsageName turns into "Unknown".
  const char* mName;
  int32_t mFormat;
  bool mbSRGB;
  bool mbFilter;
};
// Any usage not listed falls back to an unnamed, filtered ARGB8 row, so the function always gives
// a usable format.
UsageRow RowOf(int32_t usage) {
  switch (usage) {
    case 1: return {"eRenderTargetUsage_RGBA8", eSurface_ARGB8, false, true};
    case 2: return {"eRenderTargetUsage_sRGBA8", eSurface_ARGB8, true, true};
    case 3: return {"eRenderTargetUsage_RGB565", eSurface_RGB565, false, true};
    case 4: return {"eRenderTargetUsage_RGBA16F", eSurface_RGBA16F, false, true};
    case 5: return {"eRenderTargetUsage_RGBA32F", eSurface_RGBA32F, false, true};
    case 6: return {nullptr, 38, false, true};
    case 7: return {"eRenderTargetUsage_RG16F", eSurface_RG16F, false, true};
    case 8: return {nullptr, eSurface_RG16, false, true};
    case 9: return {nullptr, eSurface_R16F, false, false};
    case 10: return {nullptr, eSurface_R32F, false, false};
    case 11:
    case 12: {
      // Hardware comparison needs the PCF depth formats; without them the
      // shadow map is a readable depth texture sampled without filtering.
      const bool pcf = RenderDevice::HasCapability(RenderDevice::eCap_HardwareShadowDepth);
      const int32_t format = usage == 11 ? (pcf ? eSurface_DepthPCF16 : eSurface_Depth16)
                                         : (pcf ? eSurface_DepthPCF24 : eSurface_Depth24);
      // Filtering follows the capability. Usage 11 gives a filtered DepthPCF16 with it and an
      // unfiltered Depth16 without it.
      return {usage == 11 ? "eRenderTargetUsage_ShadowMap16" : "eRenderTargetUsage_ShadowMap24", format, false, pcf};
    }
    case 13: return {"eRenderTargetUsage_Depth", eSurface_Depth24, false, false};
    case 14: return {"eRenderTargetUsage_DepthStencil", eSurface_DepthStencil32, false, false};
    case 15: return {"eRenderTargetUsage_WriteOnlyDepthStencil", eSurface_DepthStencil32, false, false};
    case 16: return {"eRenderTargetUsage_LinearDepth", eSurface_R32F, false, false};
    case 0: return {"eRenderTargetUsage_Default", eSurface_ARGB8, false, true};
    case -1: return {"eRenderTargetUsage_Unused", eSurface_ARGB8, false, true};
    default: return {nullptr, eSurface_ARGB8, false, true};
  }
}

// Makes a texture and an entry that is in no list yet; the caller links it and sets mFrame.
// Returns null for a size outside 1 to 65535 or when the texture cannot be created.
PooledRenderTarget* Create(int32_t usage, int32_t width, int32_t height, int32_t mipCount) {
  // The creation parameters hold the size in 16 bits, so a larger value would wrap: 65536 would
  // become 0.
  if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF) return nullptr;
  const UsageRow row = RowOf(usage);
  auto* texture = new R7Texture;
  R7SamplerStateBlock sampler;
  sampler.SetField(R7SamplerStateBlock::eAddressU, 0);
  sampler.SetField(R7SamplerStateBlock::eAddressV, 0);
  sampler.SetField(R7SamplerStateBlock::eFilter, row.mbFilter ? 1 : 0);
  texture->mSamplerState = sampler;
  R7TextureCreateParams params;
  params.mFormat = row.mFormat;
  params.mGamma = row.mbSRGB ? eSurfaceGamma_sRGB : eSurfaceGamma_Linear;
  params.mUsage = eResourceUsage_RenderTarget;
  // Only the write-only depth-stencil usage asks for access 2. Its format is the same as that of
  // usage 14, so this value is what sets the two apart.
  params.mRenderTargetAccess = usage == eRenderTargetUsage_WriteOnlyDepthStencil ? 2 : 1;
  params.mWidth = static_cast<uint16_t>(width);
  params.mHeight = static_cast<uint16_t>(height);
  params.mMipCount = static_cast<uint16_t>(mipCount);
  // The entry is allocated only after this succeeds, so on failure only the texture has to be
  // deleted.
  if (!texture->Create(params)) {
    R7RenderResource::Delete(texture);
    return nullptr;
  }
  auto* entry = new PooledRenderTarget;
  entry->mpTexture = texture;
  entry->mUsage = usage;
  return entry;
}

}  // namespace

// Takes the first free entry that matches exactly, or creates one. The contents are not cleared,
// so a reused target still holds what was drawn before.
R7Texture* RenderTargetPool::Acquire(int32_t usage, int32_t width, int32_t height, int32_t mipCount) {
  PooledRenderTarget* entry = nullptr;
  for (PooledRenderTarget* e = gFree.mpHead; e; e = e->mpNext) {
    const R7Texture* t = e->mpTexture;
    // The usage number is compared, not the format. Usages 10 and 16 are both R32F, yet a free
    // target of one is not given out for the other.
    if (e->mUsage == usage && static_cast<int32_t>(t->mWidth) == width && static_cast<int32_t>(t->mHeight) == height &&
        static_cast<int32_t>(t->mNumMipLevels) == mipCount) {
      entry = e;
      gFree.Unlink(e);
      break;
    }
  }
  if (!entry) entry = Create(usage, width, height, mipCount);
  if (!entry) return nullptr;
  gInUse.Append(entry);
  // Age counts from this stamp; Release and Return do not renew it.
  entry->mFrame = FrameNumber();
  return entry->mpTexture;
}

// A texture that is not on the in-use list, such as one already released or detached, changes
// nothing and gives false.
bool RenderTargetPool::Release(R7Texture* texture) {
  PooledRenderTarget* e = gInUse.Find(texture);
  if (!e) return false;
  gInUse.Unlink(e);
  gFree.Append(e);
  return true;
}

// The entry is then in no list: the counts leave it out and Clear does not delete it. The new
// owner gives it back through Return.
PooledRenderTarget* RenderTargetPool::Detach(R7Texture* texture) {
  PooledRenderTarget* e = gInUse.Find(texture);
  if (e) gInUse.Unlink(e);
  return e;
}

// Parks the entry on gReturned, because gFree may be in use on the executing thread at that
// moment. It cannot be acquired again until the next Recycle. Null is ignored.
void RenderTargetPool::Return(PooledRenderTarget* entry) {
  if (!entry) return;
  ScopedCriticalSection lock(ReturnedLock());
  gReturned.Append(entry);
}

void RenderTargetPool::Recycle() {
  {
    // The lock covers only the move to gFree, so threads calling Return do not wait while textures
    // are deleted below.
    ScopedCriticalSection lock(ReturnedLock());
    while (PooledRenderTarget* e = gReturned.mpHead) {
      gReturned.Unlink(e);
      gFree.Append(e);
    }
  }
  const int32_t now = FrameNumber();
  for (PooledRenderTarget* e = gFree.mpHead; e;) {
    // Read before the entry may be deleted, since its links go with it.
    PooledRenderTarget* next = e->mpNext;
    // An entry acquired in frame 100 survives a Recycle in frame 109 and is deleted in frame 110.
    // One held from frame 100 to 112 and not acquired again goes at the first Recycle after its
    // release.
    if (now - e->mFrame >= kPurgeAge) {
      gFree.Unlink(e);
      DeleteEntry(e);
    }
    e = next;
  }
}

// Deletes targets still in use as well, so textures obtained from Acquire must not be used
// afterwards. Entries taken with Detach are left to their owners.
void RenderTargetPool::Clear() {
  for (EntryList* list : {&gInUse, &gFree}) {
    while (PooledRenderTarget* e = list->mpHead) {
      list->Unlink(e);
      DeleteEntry(e);
    }
  }
  // Needed for gReturned alone, as the two lists above belong to the executing thread.
  ScopedCriticalSection lock(ReturnedLock());
  while (PooledRenderTarget* e = gReturned.mpHead) {
    gReturned.Unlink(e);
    DeleteEntry(e);
  }
}

// Always makes a new target, even when a matching one is free, so two equal calls leave two on the
// free list. A failed creation adds nothing and is not reported.
void RenderTargetPool::Preallocate(int32_t usage, int32_t width, int32_t height, int32_t mipCount) {
  if (PooledRenderTarget* e = Create(usage, width, height, mipCount)) {
    // Without this stamp mFrame would be 0, and once the frame number had reached 10 the next
    // Recycle would delete the target before its first use.
    e->mFrame = FrameNumber();
    gFree.Append(e);
  }
}

void RenderTargetPool::DebugDump() {
  ConsoleBase* console = ConsoleBase::GetEngineConsole();
  if (!console) return;
  for (PooledRenderTarget* e = gFree.mpHead; e; e = e->mpNext)
    console->Printf("Render Target %s (%dx%d)\n", GetRenderTargetUsageName(e->mUsage), static_cast<int32_t>(e->mpTexture->mWidth),
                    static_cast<int32_t>(e->mpTexture->mHeight));
}

// Entries waiting in gReturned are counted in neither figure until Recycle moves them to the free
// list.
int32_t RenderTargetPool::GetFreeCount() { return gFree.mCount; }
int32_t RenderTargetPool::GetInUseCount() { return gInUse.mCount; }

// A depth-stencil target (14) can stand in for depth only (13) or write-only depth-stencil (15),
// but not the other way round. Acquire does not apply this rule; it wants the exact usage.
bool IsRenderTargetUsageCompatible(int32_t requested, int32_t available) {
  return requested == available || ((requested == 13 || requested == 15) && available == 14);
}

const char* GetRenderTargetUsageName(int32_t usage) {
  const char* name = RowOf(usage).mName;
  return name ? name : "Unknown";
}
