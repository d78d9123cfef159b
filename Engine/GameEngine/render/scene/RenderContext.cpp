// RenderContext: temporary targets, pass references and sizes of one frame.
#include "render/scene/RenderContext.h"

#include <algorithm>
#include <cstdarg>

#include "render/device/RenderDevice.h"
#include "render/device/SurfaceFormat.h"
#include "render/scene/RenderFrameHeap.h"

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

bool SameClear(const RenderClearValues& a, const RenderClearValues& b) {
  return a.mColor[0] == b.mColor[0] && a.mColor[1] == b.mColor[1] && a.mColor[2] == b.mColor[2] &&
         a.mColor[3] == b.mColor[3] && a.mDepth == b.mDepth && a.mStencil == b.mStencil;
}

bool IsFixed(int32_t id) { return id >= 0 && id < RenderContext::kFixedTargetCount; }

}  // namespace

// --- Temporary targets ---------------------------------------------------------------------------------

TempTarget* RenderContext::NewRecord(int32_t width, int32_t height, int32_t format, const RenderClearValues& clear) {
  TempTarget* t = NewFrameRecord<TempTarget>(mpHeap);
  if (!t) return nullptr;
  t->mWidth = width;
  t->mHeight = height;
  t->mFormat = format;
  t->mClear = clear;
  t->mId = mNextId++;
  return t;
}

int32_t RenderContext::GetTempTarget(int32_t width, int32_t height, int32_t format, const RenderClearValues& clear) {
  TempTarget* t = mFree.mpHead;
  while (t && !(t->mWidth == width && t->mHeight == height && t->mFormat == format && SameClear(t->mClear, clear)))
    t = t->mpNext;
  if (t)
    mFree.Unlink(t);
  else
    t = NewRecord(width, height, format, clear);
  if (!t) return -1;
  mInUse.Append(t);
  return t->mId;
}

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
  for (TempTarget* t = mInUse.mpHead; t; t = t->mpNext) {
    if (t->mId != id) continue;
    // The references already counted still stand; a reuse adds its own.
    mInUse.Unlink(t);
    mFree.Append(t);
    return;
  }
}

void RenderContext::ReleaseAllTempTargets() {
  while (TempTarget* t = mInUse.mpTail) {
    mInUse.Unlink(t);
    mFree.Append(t);
  }
}

TempTarget* RenderContext::FindTempTarget(int32_t id) const {
  for (const TempTargetList* list : {&mFree, &mInUse})
    for (TempTarget* t = list->mpHead; t; t = t->mpNext)
      if (t->mId == id) return t;
  return nullptr;
}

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

void RenderContext::GetTargetSetSize(const RenderTargetIDSet& set, int32_t& width, int32_t& height) const {
  width = height = 0;
  auto add = [&](int32_t id, int32_t level) {
    int32_t w = 0, h = 0;
    if (!GetTargetSize(id, level, w, h)) return;
    width = std::max(width, w);
    height = std::max(height, h);
  };
  for (const RenderTargetIDSet::Pair& c : set.mColor) add(c.mId, c.mMip);
  add(set.mDepth, 0);
}

bool AddTargetInput(LinearHeap* heap, PassInputList& list, RenderContext& context, int32_t id) {
  PassInputNode* node = NewFrameRecord<PassInputNode>(heap);
  if (!node) return false;
  node->mId = id;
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
