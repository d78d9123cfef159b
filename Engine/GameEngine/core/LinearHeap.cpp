// LinearHeap: page chain, bump allocation, contexts and object release.
#include "core/LinearHeap.h"

#include <algorithm>
#include <cstdint>

#include "core/MainHeap.h"
#include "core/ScratchStack.h"

static_assert(sizeof(LinearHeap::Page) == LinearHeap::kPageHeaderSize, "page header is 32 bytes");

LinearHeap::LinearHeap(size_t pageSize, AllocType tag)
    : mpCurrentContext(&mRootContext), mRootContext{}, mPageSize(pageSize), mTag(tag) {}

LinearHeap::~LinearHeap() { FreeAll(); }

void* LinearHeap::AllocSlow(size_t size, size_t alignment) {
  if (alignment == 0) alignment = 1;
  // Alignments up to 32 hold by rounding the offset (data areas start
  // 32-aligned); larger ones are rounded on the address and a new page gets
  // room for the padding, so a fresh page always fits the request.
  const size_t slack = alignment > kPageAlignment ? alignment : 0;
  if (size > SIZE_MAX - slack - kPageHeaderSize - kPageAlignment) return nullptr;
  Page** link = &mpFirstPage;
  Page* page = mpCurrentPage;
  size_t offset = mOffset;
  for (;;) {
    bool fresh = false;
    if (!page) {
      page = AllocatePage(size + slack);
      if (!page) return nullptr;
      *link = page;
      offset = 0;
      fresh = true;
    }
    const size_t padding = ScratchStack::AlignPadding(reinterpret_cast<uintptr_t>(page->Data()) + offset, alignment);
    const size_t room = page->mDataSize - offset;
    if (padding <= room && size <= room - padding) {
      mpCurrentPage = page;
      mOffset = offset + padding + size;
      return page->Data() + offset + padding;
    }
    if (fresh) return nullptr;  // cannot happen: the page was sized for the request
    link = &page->mpNext;
    page = page->mpNext;
    offset = 0;
  }
}

LinearHeap::Page* LinearHeap::AllocatePage(size_t size) {
  const size_t dataSize = std::max(size, mPageSize);
  if (dataSize > SIZE_MAX - kPageHeaderSize) return nullptr;
  void* memory = MainHeap::AllocTagged(mTag, dataSize + kPageHeaderSize, kPageAlignment);
  if (!memory) return nullptr;
  Page* page = new (memory) Page{dataSize, mPageCount, nullptr};
  ++mPageCount;
  mTotalSize += dataSize;
  return page;
}

void LinearHeap::Register(ObjWrapperBase* wrapper) {
  wrapper->mpNext = mpCurrentContext->mpObjects;
  mpCurrentContext->mpObjects = wrapper;
  ++mpCurrentContext->mObjectCount;
}

void LinearHeap::DestroyObjects(Context& context) {
  ObjWrapperBase* wrapper = context.mpObjects;
  while (wrapper) {
    ObjWrapperBase* next = wrapper->mpNext;
    wrapper->~ObjWrapperBase();  // the memory stays in the page
    wrapper = next;
  }
  context.mpObjects = nullptr;
  context.mObjectCount = 0;
}

bool LinearHeap::PushContext() {
  void* memory = Alloc(sizeof(Context), alignof(Context));
  if (!memory) return false;
  // Saved after the record itself, so the record survives until its own pop.
  mpCurrentContext = new (memory) Context{nullptr, 0, mpCurrentPage, mOffset, mpCurrentContext};
  return true;
}

void LinearHeap::PopContext() {
  Context* context = mpCurrentContext;
  if (!context->mpParent) return;
  DestroyObjects(*context);
  mpCurrentPage = context->mpSavedPage ? context->mpSavedPage : mpFirstPage;
  mOffset = context->mpSavedPage ? context->mSavedOffset : 0;
  mpCurrentContext = context->mpParent;
}

void LinearHeap::ReleaseObjects() {
  while (mpCurrentContext->mpParent) PopContext();
  DestroyObjects(mRootContext);
  mpCurrentPage = mpFirstPage;
  mOffset = 0;
}

void LinearHeap::FreeAll() {
  ReleaseObjects();
  Page* page = mpFirstPage;
  while (page) {
    Page* next = page->mpNext;
    MainHeap::Free(page);
    page = next;
  }
  mpFirstPage = mpCurrentPage = nullptr;
  mOffset = 0;
  mPageCount = 0;
  mTotalSize = 0;
}

void LinearHeap::FreeFirstPage() {
  Page* page = mpFirstPage;
  if (!page) return;
  mpFirstPage = page->mpNext;
  // Callers keep allocating from a later page; should they not, the next
  // allocation continues on the following page instead of freed memory.
  if (mpCurrentPage == page) {
    mpCurrentPage = mpFirstPage;
    mOffset = 0;
  }
  MainHeap::Free(page);
  --mPageCount;
  if (!mpFirstPage) {
    mpCurrentPage = nullptr;
    mOffset = 0;
    mTotalSize = 0;
  }
}

int32_t LinearHeap::GetFirstPageNumber() const { return mpFirstPage ? mpFirstPage->mNumber : -1; }

int32_t LinearHeap::FindPageNumber(const void* p) const {
  const auto* address = static_cast<const uint8_t*>(p);
  for (const Page* page = mpFirstPage; page; page = page->mpNext) {
    if (address >= page->Data() && address < page->Data() + page->mDataSize) return page->mNumber;
  }
  return -1;
}

size_t LinearHeap::GetRemainingInCurrentPage() const {
  return mpCurrentPage ? mpCurrentPage->mDataSize - mOffset : mPageSize;
}
