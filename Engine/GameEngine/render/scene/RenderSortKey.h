// RenderSortKey: the 64-bit key that orders the draws of a pass. Keys are
// compared as one unsigned integer, ascending, so the builders pack the
// whole ordering (bucket, priority, depth, order or state) into one word.
//
// Common fields: bucket in bits 62-63, priority (signed, clamped to 16 bits
// and biased by 32768) in bits 46-61, a 12-bit depth in bits 34-45 and a
// 10-bit order in bits 24-33. Distances are clamped to 0..200.
//
// Threads: plain functions of their arguments.
#pragma once

#include <cstdint>

namespace RenderSortKey {

constexpr float kMaxDistance = 200.0f;

// bucket, priority, depth field 4095, order, low 24 bits zero.
uint64_t Make(int32_t bucket, int32_t priority, int32_t order);
// As Make, with the depth field falling with the distance: far instances first.
uint64_t MakeBackToFront(int32_t bucket, int32_t priority, int32_t order, float distance);
// The depth field alone: near instances first.
uint64_t MakeDepth(float distance);
// bit 63 = a, bit 62 = !c, priority, depth, bits 32-33 zero, the low word as given.
uint64_t MakeFlagged(bool a, int32_t priority, bool c, float distance, uint32_t low);
// bucket, priority, then bits 8-27 of two object addresses, so that
// instances with the same state objects sort next to each other.
uint64_t MakeState(int32_t bucket, int32_t priority, uintptr_t p, uintptr_t s);

// The fields, as the builders store them.
uint32_t DepthField(float distance);                     // 0..4095, rising with the distance
inline uint32_t GetBucket(uint64_t key) { return static_cast<uint32_t>(key >> 62); }
inline int32_t GetPriority(uint64_t key) { return static_cast<int32_t>((key >> 46) & 0xFFFF) - 32768; }
inline uint32_t GetDepth(uint64_t key) { return static_cast<uint32_t>((key >> 34) & 0xFFF); }
inline uint32_t GetOrder(uint64_t key) { return static_cast<uint32_t>((key >> 24) & 0x3FF); }

}  // namespace RenderSortKey
