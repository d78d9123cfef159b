// RenderSortKey: packing of the draw-order keys.
#include "render/scene/RenderSortKey.h"

#include <algorithm>

namespace {

// Packs each ordering field into its own bits of one 64-bit integer: inputs are clamped or masked
// to the field's width and then shifted, so none spills into its neighbour. The public builders OR
// these pieces together, and all depth fields start from the same clamped distance fraction.
uint64_t BucketBits(int32_t bucket) { return static_cast<uint64_t>(static_cast<uint32_t>(bucket) & 3u) << 62; }

uint64_t PriorityBits(int32_t priority) {
  const int32_t p = std::clamp(priority, -32768, 32767);
  // The bias makes unsigned order follow signed order: priority -1 is stored as 32767, just below
  // 0 at 32768.
  return static_cast<uint64_t>(p + 32768) << 46;
}

uint64_t OrderBits(int32_t order) { return static_cast<uint64_t>(std::clamp(order, 0, 1023)) << 24; }

// The distance as a fraction of the range: 0 for anything not above 0 (a NaN
// included, which would otherwise reach the integer conversion).
float DistanceFraction(float distance) {
  const float d = distance > 0.0f ? std::min(distance, RenderSortKey::kMaxDistance) : 0.0f;
  // 0.005 is 1 / kMaxDistance, so the two must change together. Distance 50 gives 0.25, which
  // DepthField truncates from 1023.75 to 1023.
  return d * 0.005f;
}

}  // namespace

uint32_t RenderSortKey::DepthField(float distance) {
  return static_cast<uint32_t>(DistanceFraction(distance) * 4095.0f);
}

uint64_t RenderSortKey::Make(int32_t bucket, int32_t priority, int32_t order) {
  return BucketBits(bucket) | PriorityBits(priority) | (uint64_t{4095} << 34) | OrderBits(order);
}

uint64_t RenderSortKey::MakeBackToFront(int32_t bucket, int32_t priority, int32_t order, float distance) {
  // Distance 0 gives 4095 and distance 50 gives 3071, so the farther one sorts first.
  const auto depth = static_cast<uint64_t>((1.0f - DistanceFraction(distance)) * 4095.0f);
  return BucketBits(bucket) | PriorityBits(priority) | (depth << 34) | OrderBits(order);
}

uint64_t RenderSortKey::MakeDepth(float distance) { return static_cast<uint64_t>(DepthField(distance)) << 34; }

uint64_t RenderSortKey::MakeFlagged(bool a, int32_t priority, bool c, float distance, uint32_t low) {
  return (static_cast<uint64_t>(a) << 63) | (static_cast<uint64_t>(!c) << 62) | PriorityBits(priority) |
         (static_cast<uint64_t>(DepthField(distance)) << 34) | low;
}

uint64_t RenderSortKey::MakeState(int32_t bucket, int32_t priority, uintptr_t p, uintptr_t s) {
  // Addresses that agree in bits 8-27 share a field value, so equal keys do not prove equal state.
  return BucketBits(bucket) | PriorityBits(priority) | (static_cast<uint64_t>((p >> 8) & 0xFFFFF) << 20) |
         static_cast<uint64_t>((s >> 8) & 0xFFFFF);
}
