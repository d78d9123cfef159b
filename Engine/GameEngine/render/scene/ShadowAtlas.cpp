// ShadowAtlas: shadow-map targets and their guillotine packing.
#include "render/scene/ShadowAtlas.h"

#include <algorithm>
#include <new>

#include "core/LinearHeap.h"
#include "render/scene/RenderContext.h"

namespace {

// Every shadow target clears to colour 0, depth 1 and stencil 0.
RenderClearValues ShadowClearValues() { return RenderClearValues(); }

}  // namespace

// Overwrites both links, so the rectangle must not be in any list at this point.
void ShadowAtlasRectList::Append(ShadowAtlasRect* r) {
  r->mpNext = nullptr;
  r->mpPrev = mpLast;
  if (mpLast)
    mpLast->mpNext = r;
  else
    mpFirst = r;
  mpLast = r;
  ++mCount;
}

// The rectangle must belong to this very list: nothing checks it, and the ends and the count of
// the list it is called on are changed. The links are cleared afterwards, so it can be appended
// elsewhere.
void ShadowAtlasRectList::Unlink(ShadowAtlasRect* r) {
  if (r->mpPrev)
    r->mpPrev->mpNext = r->mpNext;
  else
    mpFirst = r->mpNext;
  if (r->mpNext)
    r->mpNext->mpPrev = r->mpPrev;
  else
    mpLast = r->mpPrev;
  r->mpPrev = r->mpNext = nullptr;
  --mCount;
}

ShadowAtlasRect* ShadowAtlasRectList::PopFirst() {
  ShadowAtlasRect* r = mpFirst;
  if (r) Unlink(r);
  return r;
}

// Rectangles are recycled through the spare list, so the heap grows only when that list is empty.
// Position and size are always set anew; null means the heap refused.
ShadowAtlasRect* ShadowAtlas::NewRect(int32_t x, int32_t y, int32_t width, int32_t height) {
  ShadowAtlasRect* r = mSpare.PopFirst();
  if (!r) {
    void* memory = mpHeap->Alloc(sizeof(ShadowAtlasRect), alignof(ShadowAtlasRect));
    if (!memory) return nullptr;
    r = new (memory) ShadowAtlasRect();
  }
  r->mX = x;
  r->mY = y;
  r->mWidth = width;
  r->mHeight = height;
  return r;
}

// Takes the first open page of the same format with room, and adds a page only when none fits. A
// new page is at least as large as the request, so a valid request fits on it.
ShadowMapAllocation ShadowAtlas::Allocate(RenderContext& context, int32_t width, int32_t height, int32_t formatKey) {
  ShadowMapAllocation out;
  for (ShadowAtlasPage* page = mpFirstOpen; page;) {
    ShadowAtlasPage* next = page->mpNextOpen;        // the page may close below
    if (page->mFormatKey == formatKey && AllocateOnPage(page, width, height, out)) return out;
    page = next;
  }
  ShadowAtlasPage* page = AddPage(context, formatKey, width, height);
  if (!page || !AllocateOnPage(page, width, height, out)) return ShadowMapAllocation();
  return out;
}

ShadowAtlasPage* ShadowAtlas::AddPage(RenderContext& context, int32_t formatKey, int32_t width, int32_t height) {
  // Each side grows on its own: a request of 1500 by 300 gives a page of 1500 by 1024.
  const int32_t w = std::max(width, kMinPageSize), h = std::max(height, kMinPageSize);
  void* memory = mpHeap->Alloc(sizeof(ShadowAtlasPage), alignof(ShadowAtlasPage));
  if (!memory) return nullptr;
  auto* page = new (memory) ShadowAtlasPage();
  // Both heap allocations come before the temporary target is taken and the page is linked, so a
  // failure leaves the lists unchanged and uses no target.
  ShadowAtlasRect* whole = NewRect(0, 0, w, h);
  if (!whole) return nullptr;
  page->mTarget = context.GetTempTarget(w, h, formatKey, ShadowClearValues());
  page->mFormatKey = formatKey;
  page->mWidth = w;
  page->mHeight = h;
  page->mFree.Append(whole);
  page->mpPrev = mpLastPage;
  if (mpLastPage)
    mpLastPage->mpNext = page;
  else
    mpFirstPage = page;
  mpLastPage = page;
  ++mPageCount;
  // A new page is the last page, so appending keeps the open list in page order.
  page->mpPrevOpen = mpLastOpen;
  if (mpLastOpen)
    mpLastOpen->mpNextOpen = page;
  else
    mpFirstOpen = page;
  mpLastOpen = page;
  page->mbOpen = true;
  return page;
}

bool ShadowAtlas::AllocateOnPage(ShadowAtlasPage* page, int32_t w, int32_t h, ShadowMapAllocation& out) {
  if (w < 1 || h < 1) return false;
  ShadowAtlasRect* r = page->mFree.mpFirst;
  while (r && (r->mWidth < w || r->mHeight < h)) r = r->mpNext;
  if (!r) return false;
  const int32_t dw = r->mWidth - w, dh = r->mHeight - h;
  ShadowAtlasRect* a = nullptr;
  ShadowAtlasRect* b = nullptr;
  // The map takes the corner at the rectangle's origin, and the cut gives the side with more space
  // left the full length. Placing 512 by 256 on an empty 1024 page leaves dw = 512 and dh = 768,
  // so the free parts are 512 by 256 beside the map and 1024 by 768 after it.
  if (dw < dh) {
    a = NewRect(r->mX + w, r->mY, dw, h);
    b = NewRect(r->mX, r->mY + h, r->mWidth, dh);
  } else {
    a = NewRect(r->mX + w, r->mY, dw, r->mHeight);
    b = NewRect(r->mX, r->mY + h, w, dh);
  }
  for (ShadowAtlasRect* part : {a, b}) {
    // If the heap refused a part, its area is lost for this page, but the map itself is still
    // placed.
    if (!part) continue;
    if (part->mWidth < 1 || part->mHeight < 1)
      mSpare.Append(part);
    else
      page->mFree.Append(part);
  }
  // Fractions of the page's own size: a page grown past 1024 texels for a
  // large request still gets its rectangles right.
  const float pw = static_cast<float>(page->mWidth), ph = static_cast<float>(page->mHeight);
  out.mTarget = page->mTarget;
  out.mX = static_cast<float>(r->mX) / pw;
  out.mY = static_cast<float>(r->mY) / ph;
  out.mWidth = static_cast<float>(w) / pw;
  out.mHeight = static_cast<float>(h) / ph;
  // r is released only now: had it gone to the spare list before the split, NewRect could have
  // handed it out again and overwritten the position still being read.
  page->mFree.Unlink(r);
  mSpare.Append(r);
  CloseIfFull(page);
  return true;
}

// Closing is final, because rectangles are never given back to a page. The page stays in the list
// of all pages.
void ShadowAtlas::CloseIfFull(ShadowAtlasPage* page) {
  if (!page->mbOpen || page->mFree.mCount > 0) return;
  if (page->mpPrevOpen)
    page->mpPrevOpen->mpNextOpen = page->mpNextOpen;
  else
    mpFirstOpen = page->mpNextOpen;
  if (page->mpNextOpen)
    page->mpNextOpen->mpPrevOpen = page->mpPrevOpen;
  else
    mpLastOpen = page->mpPrevOpen;
  page->mpPrevOpen = page->mpNextOpen = nullptr;
  page->mbOpen = false;
}

// The rectangle covers the whole target even when none was available, so callers must test mTarget
// for -1.
ShadowMapAllocation CreateShadowMapTarget(RenderContext& context, int32_t width, int32_t height, int32_t formatKey,
                                          const char* name) {
  ShadowMapAllocation out;
  out.mTarget = context.GetTempTarget(width, height, formatKey, ShadowClearValues());
  if (out.mTarget >= 0) context.SetTargetName(out.mTarget, "ShadowMap %s", name ? name : "");
  out.mWidth = out.mHeight = 1.0f;
  return out;
}
