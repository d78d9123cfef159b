// Packing a Vector3 that lies in an axis-aligned box into 32, 24 or 16 bits
// and back. Each axis becomes t = (value - min) / (max - min) (0 when the box
// has no extent on that axis), clamped to [0, 1] (a value outside the box
// packs as the nearest face, NaN as the minimum), times the field's largest
// value, truncated:
//   32 bits: x bits 0-9 (1023), y bits 10-20 (2047), z bits 21-31 (2047)
//   24 bits: x bits 0-7, y bits 8-15, z bits 16-23 (255 each)
//   16 bits: x bits 0-4 (31), y bits 5-10 (63), z bits 11-15 (31)
// Unpacking gives min + field / largest * (max - min).
//
// Plain functions; any thread.
#pragma once

#include <cstdint>

#include "core/BoundingBox.h"
#include "core/Vector.h"

namespace Vector3Packing {

inline uint32_t PackField(float value, float min, float max, uint32_t largest) {
  const float extent = max - min;
  float t = extent > 0.0f ? (value - min) / extent : 0.0f;
  if (!(t > 0.0f)) t = 0.0f;  // below the box, or NaN
  if (t > 1.0f) t = 1.0f;
  return static_cast<uint32_t>(t * static_cast<float>(largest));
}

inline float UnpackField(uint32_t field, float min, float max, uint32_t largest) {
  return min + static_cast<float>(field) * (1.0f / static_cast<float>(largest)) * (max - min);
}

template <int XBits, int YBits, int ZBits>
uint32_t Pack(const Vector3& v, const BoundingBox& box) {
  constexpr uint32_t xMax = (1u << XBits) - 1, yMax = (1u << YBits) - 1, zMax = (1u << ZBits) - 1;
  return PackField(v.x, box.mMin.x, box.mMax.x, xMax) | (PackField(v.y, box.mMin.y, box.mMax.y, yMax) << XBits) |
         (PackField(v.z, box.mMin.z, box.mMax.z, zMax) << (XBits + YBits));
}

template <int XBits, int YBits, int ZBits>
Vector3 Unpack(uint32_t packed, const BoundingBox& box) {
  constexpr uint32_t xMax = (1u << XBits) - 1, yMax = (1u << YBits) - 1, zMax = (1u << ZBits) - 1;
  return Vector3(UnpackField(packed & xMax, box.mMin.x, box.mMax.x, xMax),
                 UnpackField((packed >> XBits) & yMax, box.mMin.y, box.mMax.y, yMax),
                 UnpackField((packed >> (XBits + YBits)) & zMax, box.mMin.z, box.mMax.z, zMax));
}

inline uint32_t Pack32(const Vector3& v, const BoundingBox& box) { return Pack<10, 11, 11>(v, box); }
inline Vector3 Unpack32(uint32_t p, const BoundingBox& box) { return Unpack<10, 11, 11>(p, box); }
inline uint32_t Pack24(const Vector3& v, const BoundingBox& box) { return Pack<8, 8, 8>(v, box); }
inline Vector3 Unpack24(uint32_t p, const BoundingBox& box) { return Unpack<8, 8, 8>(p, box); }
inline uint16_t Pack16(const Vector3& v, const BoundingBox& box) { return static_cast<uint16_t>(Pack<5, 6, 5>(v, box)); }
inline Vector3 Unpack16(uint16_t p, const BoundingBox& box) { return Unpack<5, 6, 5>(p, box); }

}  // namespace Vector3Packing
