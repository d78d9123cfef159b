// R7RenderResource: registry lists, byte counters and deferred deletion.
#include "render/device/R7RenderResource.h"

#include <cstdio>

#include "core/CriticalSection.h"
#include "core/ScopedCriticalSection.h"
#include "render/device/CountedList.h"
#include "render/device/RenderHooks.h"
#include "platform/base/Thread.h"
#include "render/device/RenderLog.h"
#include "render/device/RenderThread.h"

// A registry list; entries carry the id of the list that holds them.
struct RenderResourceList : CountedList<R7RenderResource> {
  // Expects the caller to hold the lock of list id, because neither the links nor mListId are
  // protected here.
  void Append(R7RenderResource* r, int32_t id) {
    CountedList::Append(r);
    r->mListId = id;
  }
  void Unlink(R7RenderResource* r) {
    CountedList::Unlink(r);
    r->mListId = R7RenderResource::kNoList;
  }
  // The taken entries are on no list.
  RenderResourceList TakeAll() {
    // Resetting every id to kNoList matters to later code: a taken resource whose destructor runs
    // finds -1 in Remove and returns, instead of being unlinked from a registry list that no
    // longer holds it.
    RenderResourceList taken;
    static_cast<CountedList&>(taken) = CountedList::TakeAll();
    for (R7RenderResource* r = taken.mpHead; r; r = r->mpNext) r->mListId = R7RenderResource::kNoList;
    return taken;
  }
  // Empties other from its head. The base Unlink is enough here because Append writes the new id
  // straight away. The caller holds the lock of the receiving list, while other is a local list
  // that needs none.
  void AppendAll(RenderResourceList& other, int32_t id) {
    while (R7RenderResource* r = other.mpHead) {
      other.CountedList::Unlink(r);
      Append(r, id);
    }
  }
};

struct RenderResourceRegistry {
  // mLocks[i] guards mLists[i]. The counters and the pass count are atomics, so they are read and
  // changed without these locks.
  CriticalSection mLocks[4];
  std::atomic<int64_t> mTotal{0};
  std::atomic<int64_t> mCategory[R7RenderResource::kCategoryCount] = {};
  RenderResourceList mLists[4];
  std::atomic<int32_t> mReleasePasses{0};

  void Append(R7RenderResource* r, int32_t list) {
    ScopedCriticalSection lock(mLocks[list]);
    mLists[list].Append(r, list);
  }
  void Remove(R7RenderResource* r) {
    // The resource's own id picks both the lock and the list. A resource that was never
    // registered, or was taken off by TakeAll, has -1 and is left alone.
    const int32_t list = r->mListId;
    if (list < 0 || list > 3) return;
    ScopedCriticalSection lock(mLocks[list]);
    mLists[list].Unlink(r);
  }
  // Takes the two locks one after the other, never together, so moves in opposite directions
  // cannot block each other. In between, the resource is on no list.
  void Move(R7RenderResource* r, int32_t to) {
    Remove(r);
    Append(r, to);
  }
};

namespace {

// The release store in InitRegistry pairs with the acquire load in Registry, so a thread that sees
// the pointer also sees a fully built registry.
std::atomic<RenderResourceRegistry*> gpRegistry{nullptr};

RenderResourceRegistry* Registry() { return gpRegistry.load(std::memory_order_acquire); }

// Counters are signed 64-bit sums but are reported as 32 bits: -20 reads as 0 and 5000000000 reads
// as 4294967295 instead of wrapping.
uint32_t Clamp32(int64_t v) { return v <= 0 ? 0u : (v > 0xFFFFFFFFll ? 0xFFFFFFFFu : static_cast<uint32_t>(v)); }

// Indexed by MemoryCategory, so the order must follow that enum. Entry 0 also answers for values
// out of range.
const char* const kCategoryNames[R7RenderResource::kCategoryCount] = {
    "Unknown",         "Render Target",   "Diffuse Texture", "Normalmap Texture", "Lightmap Texture",
    "Detail Texture",  "AO Texture",      "Font Texture",    "Particle Texture",  "Misc Texture",
    "Static Mesh",     "Text Mesh",       "Dynamic Mesh",    "Particle Mesh",     "Effect",
    "Effect Parameter"};

}  // namespace

R7RenderResource::R7RenderResource() {
  RenderResourceRegistry* registry = Registry();
  // Without a registry the resource stays usable but unlisted, with mListId at kNoList, and the
  // release and restore walks do not reach it.
  if (!registry) return;
  // A resource made inside a release callback must not join the walk that
  // is running: it has nothing to release yet.
  registry->Append(this, registry->mReleasePasses.load(std::memory_order_acquire) == 0 ? eList_Live
                                                                                       : eList_CreatedDuringRelease);
}

R7RenderResource::~R7RenderResource() {
  if (RenderResourceRegistry* registry = Registry()) {
    registry->Remove(this);
    // The size is widened before it is negated. Negating the 32-bit unsigned value would turn 100
    // into 4294967196 and raise the counters instead of lowering them.
    Count(-static_cast<int64_t>(mSize));
  }
  // Done with or without a registry, since queued updates may still name this resource.
  RenderThread::RemoveResourceUpdates(this);
}

void R7RenderResource::Count(int64_t bytes) {
  RenderResourceRegistry* registry = Registry();
  if (!registry || bytes == 0) return;
  registry->mTotal.fetch_add(bytes, std::memory_order_relaxed);
  // An unknown category is booked under 0, for additions and subtractions alike, so the two still
  // cancel out.
  const int32_t category = (mMemoryCategory >= 0 && mMemoryCategory < kCategoryCount) ? mMemoryCategory : 0;
  registry->mCategory[category].fetch_add(bytes, std::memory_order_relaxed);
}

void R7RenderResource::Destroy(R7RenderResource* resource) {
  if (!resource) return;
  RenderResourceRegistry* registry = Registry();
  const int32_t kind = Thread::GetThreadKind();
  // Deletes at once when there is nothing to wait for: on the render thread itself, before a
  // render thread exists, or without a registry to queue in.
  if (!registry || kind == Thread::kRenderThreadKind || !RenderThread::IsCreated()) {
    delete resource;
    return;
  }
  if (kind == Thread::kMainThreadKind) {
    // Updates of the frame being filled go first, so that none of them refers to the resource
    // after its release.
    if (RenderFrameUpdateList* updates = RenderThread::GetFrameUpdateList()) updates->RemoveResource(resource);
    // Notifying and stamping must come before the Move. Once the resource is on the deferred list,
    // the thread that runs DeleteQueued may free it, so nothing here touches it afterwards.
    resource->MarkDestroyedAndNotify();
    resource->HoldForBuiltFrames();
    registry->Move(resource, eList_Deferred);
    return;
  }
  // A loader thread may not run OnDestroy (it touches main-thread state):
  // the main thread finishes the request at its next submit or collect.
  registry->Move(resource, eList_OffThread);
}

void R7RenderResource::Delete(R7RenderResource* resource) { delete resource; }

void R7RenderResource::MarkDestroyedAndNotify() {
  // The flag is set before the callback, so OnDestroy and whatever it calls already see the
  // resource as being destroyed.
  mFlags.fetch_or(kFlag_DestroyRequested, std::memory_order_acq_rel);
  OnDestroy();
}

void R7RenderResource::HoldForBuiltFrames() {
  // Frames record draws of effects, textures, buffers and fonts without
  // stamping each of them: the release itself is stamped with the newest
  // frame built so far, so no frame queued or being filled before the
  // release draws from freed memory.
  const uint64_t release = RenderThread::GetReleaseStamp();
  // The stamp is only ever raised here. With a release stamp of 12, a resource last used in frame
  // 9 moves to 12, and one already at 15 keeps 15.
  if (release > GetFrameStamp()) mFrameStamp.store(release, std::memory_order_relaxed);
}

void R7RenderResource::MarkUsed(R7RenderResource* resource) {
  if (resource) resource->mFrameStamp.store(RenderThread::GetFrameStamps(), std::memory_order_relaxed);
}

void R7RenderResource::SetMemoryCategory(int32_t category) {
  if (category == mMemoryCategory) return;
  // The subtraction must run while mMemoryCategory still holds the old value, because Count picks
  // the counter from it. Moving 4096 bytes from category 0 to 2 lowers counter 0, then raises
  // counter 2, and the total ends unchanged.
  Count(-static_cast<int64_t>(mSize));
  mMemoryCategory = category;
  Count(mSize);
}

void R7RenderResource::SetSize(uint32_t bytes) {
  if (bytes == mSize) return;
  Count(-static_cast<int64_t>(mSize));
  mSize = bytes;
  Count(mSize);
}

void R7RenderResource::AddSize(uint32_t bytes) {
  mSize += bytes;
  // Only the increment is counted, as the earlier size is already in the counters.
  Count(bytes);
}

uint32_t R7RenderResource::GetTotalMemory() {
  RenderResourceRegistry* registry = Registry();
  return registry ? Clamp32(registry->mTotal.load(std::memory_order_relaxed)) : 0;
}

uint32_t R7RenderResource::GetCategoryMemory(int32_t category) {
  RenderResourceRegistry* registry = Registry();
  if (!registry || category < 0 || category >= kCategoryCount) return 0;
  return Clamp32(registry->mCategory[category].load(std::memory_order_relaxed));
}

const char* R7RenderResource::GetMemoryCategoryName(int32_t category) {
  return (category >= 0 && category < kCategoryCount) ? kCategoryNames[category] : kCategoryNames[0];
}

bool R7RenderResource::InitRegistry() {
  // The layers below render learn their render answers here, at the render
  // layer's first start-up step.
  InstallRenderHooks();
  // The hooks above are installed on every call, but a second call keeps the existing registry and
  // returns false.
  if (Registry()) return false;
  gpRegistry.store(new RenderResourceRegistry, std::memory_order_release);
  return true;
}

bool R7RenderResource::HasRegistry() { return Registry() != nullptr; }

void R7RenderResource::ShutdownRegistry() {
  RenderResourceRegistry* registry = Registry();
  if (!registry) return;
  // Entering each lock once makes sure no other thread is inside one.
  int32_t leftovers = 0;
  for (int32_t i = 0; i < 4; ++i) {
    ScopedCriticalSection lock(registry->mLocks[i]);
    RenderResourceList taken = registry->mLists[i].TakeAll();
    for (R7RenderResource* r = taken.mpHead; r;) {
      R7RenderResource* next = r->mpNext;
      // Clears the links as well as the id, so a survivor holds no pointer to a neighbour that may
      // be deleted before it.
      r->mpPrev = r->mpNext = nullptr;
      r = next;
    }
    leftovers += taken.mCount;
  }
  // Resources that outlive the registry are detached, not freed: their owners
  // may still delete them, and their destructors then find no registry.
  if (leftovers > 0) RenderLog("render resources still alive at shutdown: %d", leftovers);
  // The pointer is cleared before the delete, so later calls take their no-registry path instead
  // of reaching freed memory.
  gpRegistry.store(nullptr, std::memory_order_release);
  delete registry;
}

void R7RenderResource::ProcessOffThreadDestroys() {
  RenderResourceRegistry* registry = Registry();
  if (!registry) return;
  RenderResourceList taken;
  {
    ScopedCriticalSection lock(registry->mLocks[eList_OffThread]);
    if (registry->mLists[eList_OffThread].mCount == 0) return;
    // The list is emptied under its lock, but OnDestroy runs after the lock is dropped, so a
    // callback may itself destroy or create resources.
    taken = registry->mLists[eList_OffThread].TakeAll();
  }
  for (R7RenderResource* r = taken.mpHead; r; r = r->mpNext) {
    r->MarkDestroyedAndNotify();
    r->HoldForBuiltFrames();
  }
  // Entries become visible to DeleteQueued only after each of them has been notified and stamped.
  ScopedCriticalSection lock(registry->mLocks[eList_Deferred]);
  registry->mLists[eList_Deferred].AppendAll(taken, eList_Deferred);
}

// The comparison is strict: DeleteQueued(13) deletes a resource stamped 12 and keeps one stamped
// 13 for a later call.
void R7RenderResource::DeleteQueued(uint64_t stamp) {
  RenderResourceRegistry* registry = Registry();
  if (!registry) return;
  RenderResourceList taken;
  {
    ScopedCriticalSection lock(registry->mLocks[eList_Deferred]);
    if (registry->mLists[eList_Deferred].mCount == 0) return;
    // Taking the whole list lets the destructors run without the lock held. What must wait is put
    // back at the end.
    taken = registry->mLists[eList_Deferred].TakeAll();
  }
  for (R7RenderResource* r = taken.mpHead; r;) {
    R7RenderResource* next = r->mpNext;
    // The last frame that uses it has run once a slot with a higher stamp runs.
    if (r->GetFrameStamp() < stamp) {
      // The destructor cannot do this step: TakeAll set the id to -1, so Remove returns early and
      // the local list would keep a pointer to freed memory.
      taken.Unlink(r);
      delete r;
    }
    r = next;
  }
  if (taken.mCount == 0) return;
  ScopedCriticalSection lock(registry->mLocks[eList_Deferred]);
  registry->mLists[eList_Deferred].AppendAll(taken, eList_Deferred);
}

void R7RenderResource::ReleaseAllDeviceObjects() {
  RenderResourceRegistry* registry = Registry();
  if (!registry) return;
  // From here until the matching decrement, new resources go to list 1, which keeps the list being
  // walked from growing under the walk.
  registry->mReleasePasses.fetch_add(1, std::memory_order_acq_rel);
  {
    ScopedCriticalSection lock(registry->mLocks[eList_Live]);
    for (R7RenderResource* r = registry->mLists[eList_Live].mpHead; r;) {
      R7RenderResource* next = r->mpNext;
      r->ReleaseDeviceObjects();
      r = next;
    }
  }
  // The count drops before list 1 is emptied, so resources constructed from now on join the live
  // list directly.
  registry->mReleasePasses.fetch_sub(1, std::memory_order_acq_rel);
  RenderResourceList made;
  {
    ScopedCriticalSection lock(registry->mLocks[eList_CreatedDuringRelease]);
    // Passing through a local list means the locks of list 1 and list 0 are not held together
    // here.
    made = registry->mLists[eList_CreatedDuringRelease].TakeAll();
  }
  ScopedCriticalSection lock(registry->mLocks[eList_Live]);
  registry->mLists[eList_Live].AppendAll(made, eList_Live);
}

void R7RenderResource::RestoreAllDeviceObjects() {
  RenderResourceRegistry* registry = Registry();
  if (!registry) return;
  // Visits live resources only, including those made during the release pass. Resources waiting
  // for deletion get no device objects back.
  ScopedCriticalSection lock(registry->mLocks[eList_Live]);
  for (R7RenderResource* r = registry->mLists[eList_Live].mpHead; r;) {
    R7RenderResource* next = r->mpNext;
    r->RestoreDeviceObjects();
    r = next;
  }
}

int32_t R7RenderResource::GetListCount(int32_t list) {
  RenderResourceRegistry* registry = Registry();
  if (!registry || list < 0 || list > 3) return 0;
  ScopedCriticalSection lock(registry->mLocks[list]);
  return registry->mLists[list].mCount;
}
