// The request list of a node-dialog run (DlgRequestList.h).
#include "dialog/dlg/DlgRequestList.h"

#include <new>


DlgContext::Request* DlgRequestList::Insert(int32_t kind, int32_t priority) {
  auto* entry = new (std::nothrow) DlgContext::Request;
  if (!entry) return nullptr;
  entry->mKind = kind;
  entry->mPriority = priority;
  // The walk passes entries of equal priority: with 5, 3, 3, 1 a new 3 stops at the 1 and lands
  // behind both older ones. Null means that no entry is lower, so the new one goes to the tail.
  DlgContext::Request* before = mpHead;
  while (before && before->mPriority >= priority) before = before->mpNext;
  if (before) {
    entry->mpNext = before;
    entry->mpPrev = before->mpPrev;
    if (before->mpPrev) {
      before->mpPrev->mpNext = entry;
    } else {
      mpHead = entry;
    }
    before->mpPrev = entry;
  } else {
    entry->mpPrev = mpTail;
    if (mpTail) {
      mpTail->mpNext = entry;
    } else {
      mpHead = entry;
    }
    mpTail = entry;
  }
  ++mCount;
  return entry;
}

bool DlgRequestList::PopFront() {
  DlgContext::Request* first = mpHead;
  if (!first) return false;
  mpHead = first->mpNext;
  if (mpHead) {
    mpHead->mpPrev = nullptr;
  } else {
    mpTail = nullptr;
  }
  --mCount;
  delete first;
  return true;
}

void DlgRequestList::Clear() {
  while (PopFront()) {
  }
}

void DlgRequestList::Assign(const DlgRequestList& other) {
  // Without this test, Clear would free the very entries about to be copied.
  if (this == &other) return;
  Clear();
  for (const DlgContext::Request* entry = other.mpHead; entry; entry = entry->mpNext) {
    // The source is already in descending order, so each copy lands at the tail and equal
    // priorities keep their order.
    if (DlgContext::Request* copy = Insert(entry->mKind, entry->mPriority)) copy->mArgs = entry->mArgs;
  }
}
