// Render-target records.
#include "render/device/RenderTargets.h"

#include <algorithm>

#include "render/device/R7Texture.h"

// Fills in the plain records that describe viewports, target sets and clears; nothing here touches
// the device. Surface sets track a size that grows as targets are added, while id sets carry no
// size because they hold only numbers.
void RenderViewport::Set(int32_t width, int32_t height, int32_t x, int32_t y, float minZ, float maxZ) {
  mWidth = width;
  mHeight = height;
  mX = x;
  mY = y;
  mMinZ = minZ;
  mMaxZ = maxZ;
}

RenderViewport RenderViewport::FromNormalized(const float n[4], float minZ, float maxZ, int32_t targetWidth,
                                              int32_t targetHeight) {
  RenderViewport v;
  // The fractions come in the order width, height, x, y, and the casts drop the remainder: 0.5 of
  // a 1279-wide target gives 639.
  v.Set(static_cast<int32_t>(n[0] * static_cast<float>(targetWidth)), static_cast<int32_t>(n[1] * static_cast<float>(targetHeight)),
        static_cast<int32_t>(n[2] * static_cast<float>(targetWidth)), static_cast<int32_t>(n[3] * static_cast<float>(targetHeight)),
        minZ, maxZ);
  return v;
}

void RenderViewport::Shrink(int32_t b) {
  // The origin moves by one border and the size loses two, so the area stays centred: 100x50 at
  // (0, 0) with border 2 becomes 96x46 at (2, 2).
  mX += b;
  mY += b;
  mWidth -= 2 * b;
  mHeight -= 2 * b;
}

RenderSurfaceRef::RenderSurfaceRef(R7Texture* target, int32_t mip) {
  if (target) SetColor(0, target, mip);
}

void RenderSurfaceRef::SetColor(int32_t index, R7Texture* target, int32_t mip) {
  mColor[index].mpTarget = target;
  mColor[index].mMip = mip;
  // A null target empties the slot but leaves the size as it was.
  if (!target) return;
  int32_t w = static_cast<int32_t>(target->mWidth), h = static_cast<int32_t>(target->mHeight);
  GetMipSize(w, h, mip);
  // Width and height grow separately, so 256x64 and 128x128 together give 256x128.
  mWidth = std::max(mWidth, w);
  mHeight = std::max(mHeight, h);
}

void RenderSurfaceRef::SetDepth(R7Texture* target) {
  mpDepth = target;
  if (!target) return;
  // Depth has no mip, so its full size counts.
  mWidth = std::max(mWidth, static_cast<int32_t>(target->mWidth));
  mHeight = std::max(mHeight, static_cast<int32_t>(target->mHeight));
}

RenderTargetIDSet::RenderTargetIDSet(int32_t id, int32_t mip) {
  mColor[0].mId = id;
  mColor[0].mMip = mip;
}

void RenderTargetIDSet::SetColor(int32_t index, int32_t id, int32_t mip) {
  mColor[index].mId = id;
  mColor[index].mMip = mip;
}

RenderClear RenderClear::All(float r, float g, float b, float a) {
  RenderClear c;
  c.mColor[0] = r;
  c.mColor[1] = g;
  c.mColor[2] = b;
  c.mColor[3] = a;
  c.mbColor = c.mbDepth = c.mbStencil = true;
  return c;
}

uint32_t RenderClear::PackedColor() const {
  // Clamped first: a component above 1 would otherwise spill into the
  // neighbouring channel, one below 0 into all of them. NaN passes through a
  // clamp and has no integer value: it counts as 0.
  auto channel = [](float v) {
    const float c = v >= 0.0f ? std::min(v, 1.0f) : 0.0f;
    return static_cast<uint32_t>(c * 255.0f);
  };
  // Alpha lands in the top byte: r 1, g 0.5, b 0, a 1 packs to 0xFFFF7F00, as 127.5 is cut to 127.
  return (channel(mColor[3]) << 24) | (channel(mColor[0]) << 16) | (channel(mColor[1]) << 8) | channel(mColor[2]);
}
