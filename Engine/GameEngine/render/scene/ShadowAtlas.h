// ShadowAtlas: the depth render targets of a frame's shadow maps. At high
// quality every map gets a temporary target of its own
// (CreateShadowMapTarget); at low quality maps are packed into shared pages,
// one temporary target each, by guillotine splits of free rectangles. Both
// answer a ShadowMapAllocation: the target id and the map's rectangle as
// fractions of that target.
//
// A page with no free rectangle left can take no map, so the search for a
// page walks only the pages that still have one (in page order, which is
// the order the first fit is taken in): with a map per caster, a frame
// fills hundreds of pages, and the full ones are never looked at again.
//
// Ownership: the atlas, its pages and rectangles live in the frame heap; the
// targets go back to the frame's RenderContext with the frame.
// Threads: main thread only.
#pragma once

#include <cstdint>

class LinearHeap;
class RenderContext;

struct ShadowMapAllocation {
  int32_t mTarget = -1;
  float mX = 0.0f, mY = 0.0f, mWidth = 0.0f, mHeight = 0.0f;
};

struct ShadowAtlasRect {
  ShadowAtlasRect* mpPrev = nullptr;
  ShadowAtlasRect* mpNext = nullptr;
  int32_t mX = 0, mY = 0, mWidth = 0, mHeight = 0;   // texels
};

struct ShadowAtlasRectList {
  int32_t mCount = 0;
  ShadowAtlasRect* mpFirst = nullptr;
  ShadowAtlasRect* mpLast = nullptr;
  void Append(ShadowAtlasRect* r);
  void Unlink(ShadowAtlasRect* r);
  ShadowAtlasRect* PopFirst();                      // null when empty
};

struct ShadowAtlasPage {
  ShadowAtlasPage* mpPrev = nullptr;
  ShadowAtlasPage* mpNext = nullptr;
  int32_t mTarget = -1;
  int32_t mFormatKey = 0;
  int32_t mWidth = 0, mHeight = 0;                  // texels
  ShadowAtlasRectList mFree;
  ShadowAtlasPage* mpPrevOpen = nullptr;            // the atlas's pages with free rectangles, in page order
  ShadowAtlasPage* mpNextOpen = nullptr;
  bool mbOpen = false;
};

class ShadowAtlas {
 public:
  static constexpr int32_t kMinPageSize = 1024;

  explicit ShadowAtlas(LinearHeap* heap) : mpHeap(heap) {}

  // Target -1 and an all-zero rectangle when nothing could be allocated.
  ShadowMapAllocation Allocate(RenderContext& context, int32_t width, int32_t height, int32_t formatKey);
  ShadowAtlasPage* AddPage(RenderContext& context, int32_t formatKey, int32_t width, int32_t height);  // null: no memory
  bool AllocateOnPage(ShadowAtlasPage* page, int32_t width, int32_t height, ShadowMapAllocation& out);

  int32_t GetPageCount() const { return mPageCount; }
  ShadowAtlasPage* GetFirstPage() const { return mpFirstPage; }

 private:
  ShadowAtlasRect* NewRect(int32_t x, int32_t y, int32_t width, int32_t height);  // spare pool first
  void CloseIfFull(ShadowAtlasPage* page);            // off the open list once no rectangle is free

  LinearHeap* mpHeap;
  int32_t mPageCount = 0;
  ShadowAtlasPage* mpFirstPage = nullptr;
  ShadowAtlasPage* mpLastPage = nullptr;
  ShadowAtlasPage* mpFirstOpen = nullptr;
  ShadowAtlasPage* mpLastOpen = nullptr;
  ShadowAtlasRectList mSpare;
};

// A temporary target of its own, named "ShadowMap <name>", the whole of it.
ShadowMapAllocation CreateShadowMapTarget(RenderContext& context, int32_t width, int32_t height, int32_t formatKey,
                                          const char* name);
