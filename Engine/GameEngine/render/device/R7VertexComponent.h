// R7VertexComponent: where one vertex attribute lives inside a vertex and in
// which element type, and the conversions between element types and floats.
//
// A vertex buffer describes its layout by 13 components, one per attribute
// slot (0 position, 1 first texture coordinates, 2 normal, 3 blend weights,
// 4 blend indices, 5 and 6 colours, 7 tangent, 8 smooth normal, 9 to 12 more
// texture coordinates). A component of type 0 is absent. A stored layout the
// device cannot read is converted element by element while it loads.
//
// Threads: plain values and pure functions; any thread.
#pragma once

#include <cstdint>

#include "containers/SArray.h"
#include "meta/MetaClassDescription.h"

enum eVertexComponentType : int32_t {
  eVTypeNone = 0,
  eVTypeFloat = 1,
  eVTypeS8N = 2,
  eVTypeU8N = 3,
  eVTypeS16N = 4,
  eVTypeU16N = 5,
  eVTypeS11_11_10N = 6,  // one 32-bit word for three values
  eVTypeS8 = 7,
  eVTypeU8 = 8,
  eVTypeS16 = 9,
  eVTypeU16 = 10,
  eVTypeF16 = 11,
  eVTypeCount = 12,
};

struct R7VertexComponent {
  uint32_t mOffset = 0;  // bytes from the start of a vertex
  uint32_t mCount = 0;   // elements, 1 to 4
  int32_t mType = 0;     // eVertexComponentType; 0 absent

  bool operator==(const R7VertexComponent&) const = default;
};

constexpr int32_t kVertexComponentSlots = 13;
using R7VertexComponents = SArray<R7VertexComponent, kVertexComponentSlots>;

// Bytes of a component: element size x count (4 for the packed type, 0 for
// absent and unknown types). In 64 bits: a count read from a file may be any
// 32-bit number.
int64_t GetVertexComponentSize(int32_t type, uint32_t count);

// Decodes `count` elements of `type` at `source` into out[0..count), raising
// maxima[i] to |out[i]|. With the normalisation flag the normalised types
// divide by the next power of two (128, 256, 32768, 65536) instead of the
// largest value. The packed type is not read: out and maxima stay as they were.
void DecodeVertexComponent(float* out, float* maxima, const void* source, int32_t type, bool normalisation,
                           uint32_t count);
// Encodes values[0..count) as `type` at `destination`, each normalised value
// divided by its scale first. The packed type writes one word from values[0..2].
void EncodeVertexComponent(void* destination, const float* values, int32_t type, bool normalisation, uint32_t count,
                           const float* scales);

// Half floats (IEEE binary16), rounded to nearest even; used for eVTypeF16.
float HalfToFloat(uint16_t half);
uint16_t FloatToHalf(float value);

template <> struct MetaTypeName<R7VertexComponent> { static constexpr MetaName kName{"R7VertexComponent"}; };

// Members mOffset, mCount, mType (with the value names of types 0 to 5).
template <> struct MetaBuilder<R7VertexComponent> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
