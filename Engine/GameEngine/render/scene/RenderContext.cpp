// RenderContext: temporary targets, pass references and sizes of one frame.
#include "render/scene/RenderContext.h"

#include <algorithm>
#include <cstdarg>
#include <new>

#include "core/LinearHeap.h"
#include "render/device/RenderDevice.h"
#include "render/device/SurfaceFormat.h"
#include "render/scene/RenderFrameHeap.h"

// Both neighbour links are overwritten, so the target must already be off its previous list. The
// in-use and free lists share these links, which is why a target can be on only one of them at a
// time.
void TempTargetList::Append(TempTarget* t) {
  t->mpNext = nullptr;
  t->mpPrev = mpTail;
  if (mpTail)
    mpTail->mpNext = t;
  else
    mpHead = t;
  mpTail = t;
  ++mCount;
}

// The target must be on this very list: a missing neighbour is taken to mean the head or tail of
// this list, and the count drops without a check.
void TempTargetList::Unlink(TempTarget* t) {
  if (t->mpPrev)
    t->mpPrev->mpNext = t->mpNext;
  else
    mpHead = t->mpNext;
  if (t->mpNext)
    t->mpNext->mpPrev = t->mpPrev;
  else
    mpTail = t->mpPrev;
  t->mpPrev = t->mpNext = nullptr;
  --mCount;
}

namespace {

// Exact comparison, without tolerance: a colour of 0.5 and one of 0.5001 give two separate
// targets, and a NaN matches nothing, not even itself.
bool SameClear(const RenderClearValues& a, const RenderClearValues& b) {
  return a.mColor[0] == b.mColor[0] && a.mColor[1] == b.mColor[1] && a.mColor[2] == b.mColor[2] &&
         a.mColor[3] == b.mColor[3] && a.mDepth == b.mDepth && a.mStencil == b.mStencil;
}

bool IsFixed(int32_t id) { return id >= 0 && id < RenderContext::kFixedTargetCount; }

}  // namespace

// --- Temporary targets ---------------------------------------------------------------------------------

namespace {

// Of the fields compared exactly; the clear values are left out, as -0 and 0
// compare equal but differ in bits.
uint32_t TempTargetBucket(int32_t width, int32_t height, int32_t format, int32_t bucketCount) {
  uint64_t h = 0x9E3779B97F4A7C15ull;
  for (int32_t v : {width, height, format}) {
    h ^= static_cast<uint32_t>(v);
    h *= 0x100000001B3ull;
    // Multiplication carries bits only upwards, while the remainder by 64 keeps just the low six.
    // Folding high bits down lets widths such as 1024 and 2048, whose low six bits are all zero,
    // reach different buckets.
    h ^= h >> 29;
  }
  return static_cast<uint32_t>(h % static_cast<uint64_t>(bucketCount));
}

bool SameTempTarget(const TempTarget& t, int32_t width, int32_t height, int32_t format,
                    const RenderClearValues& clear) {
  return t.mWidth == width && t.mHeight == height && t.mFormat == format && SameClear(t.mClear, clear);
}

}  // namespace

// The record is on neither list yet; the caller appends it. Ids are handed out in sequence and a
// failed allocation uses none up, so the id table has no gaps.
TempTarget* RenderContext::NewRecord(int32_t width, int32_t height, int32_t format, const RenderClearValues& clear) {
  TempTarget* t = NewFrameRecord<TempTarget>(mpHeap);
  if (!t) return nullptr;
  t->mWidth = width;
  t->mHeight = height;
  t->mFormat = format;
  t->mClear = clear;
  t->mId = mNextId++;
  IndexById(t);
  return t;
}

void RenderContext::IndexById(TempTarget* t) {
  if (mbByIdLost) return;
  // Temporary ids start right after the fixed ones: id 31 takes slot 0, and id 95 takes slot 64,
  // which makes a table of 64 grow to 128. As ids rise by one, a single doubling is always enough.
  const int32_t slot = t->mId - kFixedTargetCount;
  if (slot >= mByIdCapacity) {
    const int32_t capacity = mByIdCapacity ? mByIdCapacity * 2 : 64;
    auto* table = static_cast<TempTarget**>(
        mpHeap ? mpHeap->Alloc(sizeof(TempTarget*) * static_cast<size_t>(capacity), alignof(TempTarget*)) : nullptr);
    if (!table) {
      // From here on a table would lack this target, so the loss is permanent and lookups walk the
      // lists. The target itself stays valid.
      mbByIdLost = true;
      mpById = nullptr;
      mByIdCapacity = 0;
      return;
    }
    // Heap memory comes uninitialised; slots not yet given to a target must read as null.
    std::fill(table, table + capacity, nullptr);
    if (mpById) std::copy(mpById, mpById + mByIdCapacity, table);
    mpById = table;
    mByIdCapacity = capacity;
  }
  mpById[slot] = t;
}

// The target must be in use. Unlinking comes first because appending to the free list overwrites
// the same links.
void RenderContext::MoveToFree(TempTarget* t) {
  mInUse.Unlink(t);
  mFree.Append(t);
  t->mbFree = true;
  // The buckets are created while the first released target is the only free one, so they hold the
  // whole free list from the start. After a refusal there is no second try: buckets made later
  // would miss the targets already freed.
  if (!mpFreeBuckets && !mbBucketsLost) {
    void* memory = mpHeap ? mpHeap->Alloc(sizeof(FreeBucket) * kFreeBucketCount, alignof(FreeBucket)) : nullptr;
    if (memory) {
      mpFreeBuckets = static_cast<FreeBucket*>(memory);
      for (int32_t i = 0; i < kFreeBucketCount; ++i) new (&mpFreeBuckets[i]) FreeBucket;
    }
    mbBucketsLost = !mpFreeBuckets;
  }
  if (!mpFreeBuckets) return;
  FreeBucket& b = mpFreeBuckets[TempTargetBucket(t->mWidth, t->mHeight, t->mFormat, kFreeBucketCount)];
  t->mpNextInBucket = nullptr;
  t->mpPrevInBucket = b.mpLast;
  if (b.mpLast)
    b.mpLast->mpNextInBucket = t;
  else
    b.mpFirst = t;
  b.mpLast = t;
}

// Undoes the move to the free list. The bucket is recomputed from size and format, so these fields
// must not change while a target is free.
void RenderContext::TakeFromFree(TempTarget* t) {
  mFree.Unlink(t);
  mInUse.Append(t);
  t->mbFree = false;
  if (!mpFreeBuckets) return;
  FreeBucket& b = mpFreeBuckets[TempTargetBucket(t->mWidth, t->mHeight, t->mFormat, kFreeBucketCount)];
  if (t->mpPrevInBucket)
    t->mpPrevInBucket->mpNextInBucket = t->mpNextInBucket;
  else
    b.mpFirst = t->mpNextInBucket;
  if (t->mpNextInBucket)
    t->mpNextInBucket->mpPrevInBucket = t->mpPrevInBucket;
  else
    b.mpLast = t->mpPrevInBucket;
  t->mpPrevInBucket = t->mpNextInBucket = nullptr;
}

TempTarget* RenderContext::FindFreeMatch(int32_t width, int32_t height, int32_t format,
                                         const RenderClearValues& clear) const {
  // A bucket keeps the free list's order, so its first match is the free
  // list's first match.
  TempTarget* t = mpFreeBuckets
                      ? mpFreeBuckets[TempTargetBucket(width, height, format, kFreeBucketCount)].mpFirst
                      : mFree.mpHead;
  // The same loop serves both chains; the member pointer selects whether it follows the bucket
  // links or the free list's own links.
  TempTarget* TempTarget::*next = mpFreeBuckets ? &TempTarget::mpNextInBucket : &TempTarget::mpNext;
  while (t && !SameTempTarget(*t, width, height, format, clear)) t = t->*next;
  return t;
}

// A reused target keeps its id, its reference count and its name until a new name is set. Passes
// that used it earlier and passes that use it now therefore share one id.
int32_t RenderContext::GetTempTarget(int32_t width, int32_t height, int32_t format, const RenderClearValues& clear) {
  if (TempTarget* t = FindFreeMatch(width, height, format, clear)) {
    TakeFromFree(t);
    return t->mId;
  }
  TempTarget* t = NewRecord(width, height, format, clear);
  if (!t) return -1;
  mInUse.Append(t);
  return t->mId;
}

// Always makes a new record instead of taking a free one, as the texture will leave with the
// holder. If the record can't be made, the holder's pending count stays unchanged.
int32_t RenderContext::AddExternalTarget(ExternalTargetHolder* holder, int32_t width, int32_t height, int32_t format,
                                         const RenderClearValues& clear) {
  TempTarget* t = NewRecord(width, height, format, clear);
  if (!t) return -1;
  t->mpHolder = holder;
  // The end of the frame gives this reference up when it hands the texture over.
  t->mPassRefCount = 1;
  if (holder) holder->mPending.fetch_add(1);
  mInUse.Append(t);
  return t->mId;
}

void RenderContext::ReleaseTempTarget(int32_t id) {
  // The references already counted still stand; a reuse adds its own.
  TempTarget* t = FindTempTarget(id);
  // Releasing twice has no effect. Without the flag test, a target already on the free list would
  // be unlinked from the in-use list and corrupt both.
  if (t && !t->mbFree) MoveToFree(t);
}

// Each move unlinks the tail, so the loop ends when the in-use list is empty. A reused target was
// appended again when it was taken, so its place follows the latest hand-out, not its id.
void RenderContext::ReleaseAllTempTargets() {
  while (TempTarget* t = mInUse.mpTail) MoveToFree(t);
}

TempTarget* RenderContext::FindTempTarget(int32_t id) const {
  if (!mbByIdLost) {
    const int32_t slot = id - kFixedTargetCount;
    // Fixed ids give a negative slot and yield null, as do ids not handed out yet. The capacity
    // test also covers the time before the first table exists, when the capacity is 0.
    return slot >= 0 && id < mNextId && slot < mByIdCapacity ? mpById[slot] : nullptr;
  }
  for (const TempTargetList* list : {&mFree, &mInUse})
    for (TempTarget* t = list->mpHead; t; t = t->mpNext)
      if (t->mId == id) return t;
  return nullptr;
}

// When the text can't be formatted, the previous name stays and the result is still 1: the return
// value reports only whether the target exists.
int32_t RenderContext::SetTargetName(int32_t id, const char* format, ...) {
  TempTarget* t = FindTempTarget(id);
  if (!t) return 0;
  va_list args;
  va_start(args, format);
  const char* name = FormatFrameStringV(mpHeap, format, args);
  va_end(args);
  if (name) t->mpName = name;
  return 1;
}

// --- Use of targets --------------------------------------------------------------------------------------

void RenderContext::MarkTargetUsed(int32_t id) {
  if (IsFixed(id)) mFixed[id].mbUsed = true;
}

void RenderContext::MarkTargetsUsed(const RenderTargetIDSet& set) {
  for (const RenderTargetIDSet::Pair& c : set.mColor) MarkTargetUsed(c.mId);
  MarkTargetUsed(set.mDepth);
}

bool RenderContext::IsTargetUsed(int32_t id) const { return IsFixed(id) && mFixed[id].mbUsed; }

void RenderContext::AddTargetRef(int32_t id) {
  if (id < 0) return;
  if (IsFixed(id)) {
    ++mFixed[id].mPassRefCount;
  } else if (TempTarget* t = FindTempTarget(id)) {
    ++t->mPassRefCount;
  }
}

// Counts per slot, not per distinct target: an id bound in two slots of the set gains two
// references.
void RenderContext::AddTargetSetRefs(const RenderTargetIDSet& set) {
  for (const RenderTargetIDSet::Pair& c : set.mColor) AddTargetRef(c.mId);
  AddTargetRef(set.mDepth);
}

int32_t RenderContext::GetTargetRefCount(int32_t id) const {
  if (IsFixed(id)) return mFixed[id].mPassRefCount;
  const TempTarget* t = id >= 0 ? FindTempTarget(id) : nullptr;
  return t ? t->mPassRefCount : 0;
}

// --- Sizes ---------------------------------------------------------------------------------------------------

bool RenderContext::GetTargetSize(int32_t id, int32_t level, int32_t& width, int32_t& height) const {
  width = height = 0;
  if (id < 0) return false;
  if (IsFixed(id)) {
    int32_t viewportWidth = 0, viewportHeight = 0;
    RenderDevice::GetViewportSize(viewportWidth, viewportHeight);
    // Fixed targets take their size from the current viewport, so the answer can change between
    // calls. Level 0 is asked for here because the requested level is applied once, below, for
    // both kinds of target.
    GetRenderTargetDesc(id).GetSize(viewportWidth, viewportHeight, 0, width, height);
  } else if (const TempTarget* t = FindTempTarget(id)) {
    width = t->mWidth;
    height = t->mHeight;
  } else {
    return false;
  }
  // After 32 halvings every size is 1: a larger level from bad data costs nothing more.
  GetMipSize(width, height, std::clamp(level, 0, 32));
  return true;
}

// Takes the largest width and the largest height separately: targets of 1024x512 and 512x1024 give
// 1024x1024. Empty slots and unknown ids add nothing, so a set without targets gives 0x0.
void RenderContext::GetTargetSetSize(const RenderTargetIDSet& set, int32_t& width, int32_t& height) const {
  width = height = 0;
  auto add = [&](int32_t id, int32_t level) {
    int32_t w = 0, h = 0;
    if (!GetTargetSize(id, level, w, h)) return;
    width = std::max(width, w);
    height = std::max(height, h);
  };
  // Colour targets count at the mip level being drawn into, so a 1024-wide target bound at level 1
  // contributes 512; depth counts at full size.
  for (const RenderTargetIDSet::Pair& c : set.mColor) add(c.mId, c.mMip);
  add(set.mDepth, 0);
}

bool AddTargetInput(LinearHeap* heap, PassInputList& list, RenderContext& context, int32_t id) {
  PassInputNode* node = NewFrameRecord<PassInputNode>(heap);
  // Leaves before the list or the reference count is touched, so a refused node changes neither.
  if (!node) return false;
  node->mId = id;
  // Adding ids 3 and then 7 leaves the list as 7, 3; the tail is set only by the first node.
  // Adding the same id again makes a second node and a second reference.
  node->mpNext = list.mpHead;
  if (list.mpHead)
    list.mpHead->mpPrev = node;
  else
    list.mpTail = node;
  list.mpHead = node;
  ++list.mCount;
  context.AddTargetRef(id);
  return true;
}
