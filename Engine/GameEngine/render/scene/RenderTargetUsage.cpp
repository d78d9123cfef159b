// RenderTargetUsage: counting the uses of render targets while a frame is built.
#include "render/scene/RenderTargetUsage.h"

#include <algorithm>

#include "render/device/RenderDevice.h"
#include "render/scene/RenderFrameHeap.h"
#include "render/scene/RenderTargetTable.h"

// Counts how often each target id is used while the frame is built; RenderTargetTable later copies
// the counts and counts them down. Fixed ids index an array, while custom ids are records found by
// walking two linked lists. New custom targets start as pending, and RenderTargetTable::Build
// reads only the current list, so activating or merging has to come before it.
RenderCustomTarget* RenderTargetUsage::AddCustomTarget(int32_t width, int32_t height, int32_t usage,
                                                       const RenderClear& clear) {
  RenderCustomTarget* t = NewFrameRecord<RenderCustomTarget>(mpHeap);
  if (!t) return nullptr;
  t->mId = mNextCustomId++;
  t->mWidth = width;
  t->mHeight = height;
  t->mUsage = usage;
  std::copy(clear.mColor, clear.mColor + 4, t->mClearColor);
  t->mClearDepth = clear.mDepth;
  t->mClearStencil = clear.mStencil;
  t->mpNext = mpPending;
  mpPending = t;
  return t;
}

void RenderTargetUsage::ActivateCustomTarget(RenderCustomTarget* target) {
  // Walking the links instead of the records lets the head be unlinked like any other. A target
  // that is not pending, or null, matches nothing and changes nothing.
  for (RenderCustomTarget** link = &mpPending; *link; link = &(*link)->mpNext) {
    if (*link != target) continue;
    *link = target->mpNext;
    target->mpNext = mpCurrent;
    mpCurrent = target;
    return;
  }
}

// Each call unlinks the pending head, which is what ends the loop.
void RenderTargetUsage::MergeCustomTargets() {
  while (mpPending) ActivateCustomTarget(mpPending);
}

void RenderTargetUsage::SetTargetName(RenderCustomTarget* target, const char* name) {
  if (target) target->mpName = FormatFrameString(mpHeap, "%s", name ? name : "");
}

RenderCustomTarget* RenderTargetUsage::FindCustom(int32_t id) const {
  // A target sits in one list at a time and ids are handed out by a rising counter, so the first
  // match is the only one.
  for (RenderCustomTarget* list : {mpPending, mpCurrent})
    for (RenderCustomTarget* t = list; t; t = t->mpNext)
      if (t->mId == id) return t;
  return nullptr;
}

void RenderTargetUsage::AddUse(int32_t id) {
  if (id < 0) return;
  if (id < kFixedTargetCount) {
    ++mFixedUses[id];
  } else if (RenderCustomTarget* t = FindCustom(id)) {
    ++t->mUses;
  }
}

void RenderTargetUsage::AddSetUses(const RenderTargetIDSet& set) {
  for (const RenderTargetIDSet::Pair& c : set.mColor) AddUse(c.mId);
  AddUse(set.mDepth);
}

int32_t RenderTargetUsage::GetUseCount(int32_t id) const {
  if (id < 0) return 0;
  if (id < kFixedTargetCount) return mFixedUses[id];
  const RenderCustomTarget* t = FindCustom(id);
  return t ? t->mUses : 0;
}

void RenderTargetUsage::GetSetSize(const RenderTargetIDSet& set, int32_t& width, int32_t& height) const {
  width = height = 0;
  int32_t windowWidth = 0, windowHeight = 0;
  RenderDevice::GetWindowSize(windowWidth, windowHeight);
  auto add = [&](int32_t id, int32_t mip) {
    int32_t w = 0, h = 0;
    if (id < 0) return;
    if (id < kFixedTargetCount) {
      GetRenderTargetDesc(id).GetSize(windowWidth, windowHeight, mip, w, h);
    } else if (const RenderCustomTarget* t = FindCustom(id)) {
      w = t->mWidth;
      h = t->mHeight;
    }
    // Width and height are maximised separately: targets of 512x256 and 256x512 give 512x512, a
    // size neither has.
    width = std::max(width, w);
    height = std::max(height, h);
  };
  for (const RenderTargetIDSet::Pair& c : set.mColor) add(c.mId, c.mMip);
  add(set.mDepth, 0);
}

bool RenderTargetRefList::Add(LinearHeap* heap, RenderTargetUsage& usage, int32_t id) {
  RenderTargetRef* ref = NewFrameRecord<RenderTargetRef>(heap);
  // Leaving before AddUse matters: a use counted without an entry would never be given back by
  // Release, and the target's surfaces would stay held until the table's EndFrame.
  if (!ref) return false;
  ref->mId = id;
  if (mpTail)
    mpTail->mpNext = ref;
  else
    mpHead = ref;
  mpTail = ref;
  ++mCount;
  usage.AddUse(id);
  return true;
}

void RenderTargetRefList::Release(RenderTargetTable* table) {
  // With a null table the list is still emptied, but no uses are given back. The entries
  // themselves stay in the frame heap.
  for (RenderTargetRef* ref = mpHead; ref; ref = ref->mpNext)
    if (table) table->ReleaseUse(ref->mId);
  mpHead = mpTail = nullptr;
  mCount = 0;
}
