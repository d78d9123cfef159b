// R7VertexComponent: element sizes and conversions.
#include "render/device/R7VertexComponent.h"

#include <cmath>
#include <cstring>

#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"

namespace {

// Converts vertex components between their stored element types and floats, one vertex at a time.
// DecodeVertexComponent also records the largest magnitude seen per element, and
// EncodeVertexComponent divides normalised and packed values by such scales, so that values beyond
// 1 still fit. Plain integers and floats ignore the scale. Values are clamped before each cast to
// an integer type, and the half-float functions work on the bit patterns directly.
int32_t ElementSize(int32_t type) {
  switch (type) {
    case eVTypeFloat: return 4;
    case eVTypeS8N: case eVTypeU8N: case eVTypeS8: case eVTypeU8: return 1;
    case eVTypeS16N: case eVTypeU16N: case eVTypeS16: case eVTypeU16: case eVTypeF16: return 2;
    // The packed type also lands here, as it has no separate elements; GetVertexComponentSize
    // handles it before asking.
    default: return 0;
  }
}

// Truncation toward zero after clamping; a NaN (a zero scale, bad data) is 0.
int32_t TruncClamped(float value, int32_t low, int32_t high) {
  // A NaN fails both comparisons below and would reach the cast, where the result is undefined.
  if (std::isnan(value)) return 0;
  if (value <= static_cast<float>(low)) return low;
  if (value >= static_cast<float>(high)) return high;
  return static_cast<int32_t>(value);
}

// Rounding to the nearest integer (halves up) after clamping.
int32_t RoundClamped(float value, int32_t low, int32_t high) { return TruncClamped(std::floor(value + 0.5f), low, high); }

// Copying avoids an unaligned access, since a component may start at any byte.
template <class T>
T Load(const uint8_t* p) {
  T value;
  std::memcpy(&value, p, sizeof(T));
  return value;
}

template <class T>
void Store(uint8_t* p, T value) {
  std::memcpy(p, &value, sizeof(T));
}

// m is 1 with normalisation and 0 without, and widens the divisor. S8N 127 gives 1.0 with m 0 and
// 127/128 with m 1. Without it, -128 gives slightly less than -1.
float DecodeElement(const uint8_t* p, int32_t type, float m) {
  switch (type) {
    case eVTypeFloat: return Load<float>(p);
    case eVTypeS8N: return static_cast<float>(Load<int8_t>(p)) / (127.0f + m);
    case eVTypeU8N: return static_cast<float>(Load<uint8_t>(p)) / (255.0f + m);
    case eVTypeS16N: return static_cast<float>(Load<int16_t>(p)) / (32767.0f + m);
    case eVTypeU16N: return static_cast<float>(Load<uint16_t>(p)) / (65535.0f + m);
    case eVTypeS8: return static_cast<float>(Load<int8_t>(p));
    case eVTypeU8: return static_cast<float>(Load<uint8_t>(p));
    case eVTypeS16: return static_cast<float>(Load<int16_t>(p));
    case eVTypeU16: return static_cast<float>(Load<uint16_t>(p));
    case eVTypeF16: return HalfToFloat(Load<uint16_t>(p));
    default: return 0.0f;
  }
}

// s brings v into range first: for U8N with m 0, v 2 and s 4 give 127.5, stored as 127. With m 1 a
// full 1.0 becomes 256 and is clamped to 255. Zero over a zero scale is a NaN, which is stored as
// 0.
void EncodeElement(uint8_t* p, float v, float s, int32_t type, float m) {
  switch (type) {
    case eVTypeFloat: Store<float>(p, v); break;
    case eVTypeS8N: Store<int8_t>(p, static_cast<int8_t>(TruncClamped((127.0f + m) * v / s, -128, 127))); break;
    case eVTypeU8N: Store<uint8_t>(p, static_cast<uint8_t>(TruncClamped((255.0f + m) * v / s, 0, 255))); break;
    case eVTypeS16N:
      Store<int16_t>(p, static_cast<int16_t>(TruncClamped((32767.0f + m) * v / s, -32768, 32767)));
      break;
    case eVTypeU16N: Store<uint16_t>(p, static_cast<uint16_t>(TruncClamped((65535.0f + m) * v / s, 0, 65535))); break;
    // Plain integers round instead of truncating, halves upward: 2.5 becomes 3 and -2.5 becomes
    // -2.
    case eVTypeS8: Store<int8_t>(p, static_cast<int8_t>(RoundClamped(v, -128, 127))); break;
    case eVTypeU8: Store<uint8_t>(p, static_cast<uint8_t>(RoundClamped(v, 0, 255))); break;
    case eVTypeS16: Store<int16_t>(p, static_cast<int16_t>(RoundClamped(v, -32768, 32767))); break;
    case eVTypeU16: Store<uint16_t>(p, static_cast<uint16_t>(RoundClamped(v, 0, 65535))); break;
    // Half floats are not normalised: like floats, the scale plays no part.
    case eVTypeF16: Store<uint16_t>(p, FloatToHalf(v)); break;
    default: break;
  }
}

// The packed type's fields: positive values scale by the largest positive
// field value, others by the magnitude of the most negative one.
uint32_t PackSigned11(float v) {
  if (v > 0.0f) return static_cast<uint32_t>(static_cast<int32_t>(v * 1023.0f)) & 0x7FFu;
  // The mask keeps the low 11 bits of the two's complement value, so the sign bits do not spill
  // into the neighbouring field: -1.0 becomes -1024, stored as 0x400.
  return static_cast<uint32_t>(-static_cast<int32_t>(-v * 1024.0f)) & 0x7FFu;
}
uint32_t PackSigned10(float v) {
  if (v > 0.0f) return static_cast<uint32_t>(static_cast<int32_t>(v * 511.0f)) & 0x3FFu;
  return static_cast<uint32_t>(-static_cast<int32_t>(-v * 512.0f)) & 0x3FFu;
}

// Brings a value into the range from -1 to 1 that the two packing functions need. Zero over zero
// gives 0, and any other value over zero clamps to 1 or -1.
float PackedValue(float value, float scale) {
  const float v = value / scale;
  if (std::isnan(v)) return 0.0f;
  return v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : v);
}

}  // namespace

int64_t GetVertexComponentSize(int32_t type, uint32_t count) {
  // The packed word takes 4 bytes whatever the count says. Other sizes carry no padding: three
  // S16N take 6.
  if (type == eVTypeS11_11_10N) return 4;
  return static_cast<int64_t>(ElementSize(type)) * count;
}

void DecodeVertexComponent(float* out, float* maxima, const void* source, int32_t type, bool normalisation,
                           uint32_t count) {
  if (type == eVTypeS11_11_10N) return;
  const float m = normalisation ? 1.0f : 0.0f;
  const int32_t size = ElementSize(type);
  const uint8_t* p = static_cast<const uint8_t*>(source);
  for (uint32_t i = 0; i < count; ++i, p += size) {
    out[i] = DecodeElement(p, type, m);
    // The maxima only grow, so the caller sets their starting values. fmax passes over a NaN, so
    // one bad element does not spoil the scale for later vertices.
    maxima[i] = std::fmax(maxima[i], std::fabs(out[i]));
  }
}

void EncodeVertexComponent(void* destination, const float* values, int32_t type, bool normalisation, uint32_t count,
                           const float* scales) {
  uint8_t* p = static_cast<uint8_t*>(destination);
  if (type == eVTypeS11_11_10N) {
    // The first value takes bits 0 to 10, the second 11 to 21, the third 22 to 31. Three values
    // and three scales are read here whatever count is.
    const uint32_t word = PackSigned11(PackedValue(values[0], scales[0])) |
                          PackSigned11(PackedValue(values[1], scales[1])) << 11 |
                          PackSigned10(PackedValue(values[2], scales[2])) << 22;
    Store<uint32_t>(p, word);
    return;
  }
  const float m = normalisation ? 1.0f : 0.0f;
  const int32_t size = ElementSize(type);
  for (uint32_t i = 0; i < count; ++i, p += size) EncodeElement(p, values[i], scales[i], type, m);
}

float HalfToFloat(uint16_t half) {
  const uint32_t sign = static_cast<uint32_t>(half & 0x8000u) << 16;
  const uint32_t exponent = (half >> 10) & 0x1Fu;
  const uint32_t mantissa = half & 0x3FFu;
  float magnitude;
  if (exponent == 0) {
    magnitude = std::ldexp(static_cast<float>(mantissa), -24);  // zero and subnormals
  } else if (exponent == 31) {
    magnitude = mantissa ? std::numeric_limits<float>::quiet_NaN() : std::numeric_limits<float>::infinity();
  } else {
    // Adds the implied leading bit and takes the exponent bias and the 10 mantissa bits out
    // together: 0x3C00 has exponent 15, giving 1024 x 2^-10 = 1.
    magnitude = std::ldexp(static_cast<float>(mantissa | 0x400u), static_cast<int>(exponent) - 25);
  }
  uint32_t bits;
  std::memcpy(&bits, &magnitude, 4);
  // The sign is put in as a bit, so negative zero and the sign of a NaN are kept.
  bits |= sign;
  float result;
  std::memcpy(&result, &bits, 4);
  return result;
}

uint16_t FloatToHalf(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  const uint16_t sign = static_cast<uint16_t>((bits >> 16) & 0x8000u);
  const float magnitude = std::fabs(value);
  if (std::isnan(value)) return static_cast<uint16_t>(sign | 0x7E00u);
  // The largest half is 65504 and the next step would be 65536; 65520 lies halfway and rounds up
  // to infinity.
  if (magnitude >= 65520.0f) return static_cast<uint16_t>(sign | 0x7C00u);  // rounds past the largest half
  if (magnitude < std::ldexp(1.0f, -14)) {
    // Subnormal halves: units of 2^-24, rounded to nearest even.
    const float units = std::nearbyint(magnitude * 16777216.0f);
    // Rounding up to 1024 units needs no special case: 0x400 is the bit pattern of the smallest
    // normal half, 2^-14, which is the same value.
    return static_cast<uint16_t>(sign | static_cast<uint16_t>(units));
  }
  int exponent = 0;
  const float fraction = std::frexp(magnitude, &exponent);  // magnitude = fraction x 2^exponent, fraction in [0.5, 1)
  // 11 significant bits, rounded to nearest even; a carry moves to the next exponent.
  uint32_t significand = static_cast<uint32_t>(std::nearbyint(std::ldexp(fraction, 11)));
  // A fraction just below 1 can round up to 2048, which needs a twelfth bit; halving it and
  // raising the exponent keeps the value.
  if (significand == 0x800u) {
    significand = 0x400u;
    ++exponent;
  }
  // frexp's fraction starts at 0.5, not 1, hence the 1 taken off before the bias of 15 is added.
  // 1.0 is 0.5 x 2^1, so it gets 15 and encodes as 0x3C00.
  const uint32_t biased = static_cast<uint32_t>(exponent - 1 + 15);
  if (biased >= 31) return static_cast<uint16_t>(sign | 0x7C00u);
  return static_cast<uint16_t>(sign | (biased << 10) | (significand & 0x3FFu));
}

void MetaBuilder<R7VertexComponent>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[3];
  MetaMemberList<R7VertexComponent> members(d, sMembers);
  members.Add("mOffset", &R7VertexComponent::mOffset);
  members.Add("mCount", &R7VertexComponent::mCount);
  // The flag marks the integer as an enumeration; the six names below fill sTypeNames, so another
  // name needs a larger array.
  MetaMemberDescription& type = members.Add("mType", &R7VertexComponent::mType, eMetaMemberFlag_EnumInt);
  static MetaEnumDescription sTypeNames[6];
  MetaEnumList(type, sTypeNames)
      .Add("eVTypeNone", eVTypeNone)
      .Add("eVTypeFloat", eVTypeFloat)
      .Add("eVTypeS8N", eVTypeS8N)
      .Add("eVTypeU8N", eVTypeU8N)
      .Add("eVTypeS16N", eVTypeS16N)
      .Add("eVTypeU16N", eVTypeU16N);
}
