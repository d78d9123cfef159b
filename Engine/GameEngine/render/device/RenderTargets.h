// Render-target records: viewports, sets of targets to bind, target sets by
// id, and clear requests. The device binds them (RenderDevice).
//
// Threads: plain values, made and used on the thread that draws.
#pragma once

#include <cstdint>

class R7Texture;

struct RenderViewport {
  int32_t mWidth = 0;
  int32_t mHeight = 0;
  int32_t mX = 0;
  int32_t mY = 0;
  float mMinZ = 0.0f;
  float mMaxZ = 1.0f;

  void Set(int32_t width, int32_t height, int32_t x, int32_t y, float minZ, float maxZ);
  static RenderViewport FromNormalized(const float normalized[4], float minZ, float maxZ, int32_t targetWidth,
                                       int32_t targetHeight);
  void Shrink(int32_t border);
  bool operator==(const RenderViewport& o) const {
    return mWidth == o.mWidth && mHeight == o.mHeight && mX == o.mX && mY == o.mY && mMinZ == o.mMinZ &&
           mMaxZ == o.mMaxZ;
  }
};

// Up to four colour targets (each a mip of a texture) and a depth target,
// with their common size: the largest mip size of the targets set.
struct RenderSurfaceRef {
  struct ColorEntry {
    R7Texture* mpTarget = nullptr;
    int32_t mMip = 0;
  };
  ColorEntry mColor[4];
  R7Texture* mpDepth = nullptr;
  int32_t mWidth = 0;
  int32_t mHeight = 0;

  RenderSurfaceRef() = default;
  explicit RenderSurfaceRef(R7Texture* target, int32_t mip = 0);
  void SetColor(int32_t index, R7Texture* target, int32_t mip);
  void SetDepth(R7Texture* target);
};

// Render targets named by id (fixed ids 0..30, custom ids above, -1 none).
struct RenderTargetIDSet {
  struct Pair {
    int32_t mId = -1;
    int32_t mMip = 0;
  };
  Pair mColor[4];
  int32_t mDepth = -1;

  RenderTargetIDSet(int32_t id = -1, int32_t mip = 0);
  void SetColor(int32_t index, int32_t id, int32_t mip);
  void SetDepth(int32_t id) { mDepth = id; }
};

struct RenderClear {
  float mColor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  float mDepth = 1.0f;
  int32_t mStencil = 0;
  bool mbColor = false;
  bool mbDepth = false;
  bool mbStencil = false;

  static RenderClear None() { return RenderClear(); }
  static RenderClear All(float r, float g, float b, float a);  // colour, depth 1 and stencil 0
  uint32_t PackedColor() const;                                // ARGB, each channel clamped first
};
