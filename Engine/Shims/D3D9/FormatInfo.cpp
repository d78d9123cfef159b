/*
 * Maps each Direct3D format to a kind, block size and byte count, and converts pixels between
 * those byte layouts and RGBA floats. The table in GetFormatInfo drives the rest: the size helpers
 * divide by its block dimensions, and the rectangle functions pick a path by its kind and step
 * through memory by its byte count. DecodeRect sends colour formats through DecodePixel and
 * compressed ones through DecodeBlock, while EncodeRect and EncodeClearValue share EncodePixel. No
 * state is kept between calls, so there is no required call order; callers must supply buffers
 * large enough, as no function here checks their bounds.
 */
#include "D3D9/FormatInfo.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace D3D9Shim {

// A format listed here as kColor must also have a case in both DecodePixel and EncodePixel.
// CanDecode, CanEncode and the rectangle functions look only at the kind, so without those cases
// they would report success while decoding to opaque black or writing nothing.
FormatInfo GetFormatInfo(D3DFORMAT format) {
  auto color = [](uint32_t bytes) { return FormatInfo{FormatKind::kColor, 1, 1, bytes, false}; };
  auto depth = [](uint32_t bytes, bool stencil) { return FormatInfo{FormatKind::kDepth, 1, 1, bytes, stencil}; };
  switch (format) {
    case D3DFMT_A8: case D3DFMT_L8: case D3DFMT_R3G3B2: case D3DFMT_A4L4:
      return color(1);
    case D3DFMT_R5G6B5: case D3DFMT_X1R5G5B5: case D3DFMT_A1R5G5B5: case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4: case D3DFMT_A8R3G3B2: case D3DFMT_A8L8: case D3DFMT_L16: case D3DFMT_R16F:
      return color(2);
    case D3DFMT_R8G8B8:
      return color(3);
    case D3DFMT_A8R8G8B8: case D3DFMT_X8R8G8B8: case D3DFMT_A8B8G8R8: case D3DFMT_X8B8G8R8:
    case D3DFMT_A2R10G10B10: case D3DFMT_A2B10G10R10: case D3DFMT_G16R16: case D3DFMT_G16R16F: case D3DFMT_R32F:
      return color(4);
    case D3DFMT_A16B16G16R16: case D3DFMT_A16B16G16R16F: case D3DFMT_G32R32F:
      return color(8);
    case D3DFMT_A32B32G32R32F:
      return color(16);
    case D3DFMT_D16: case D3DFMT_D16_LOCKABLE: case D3DFMT_DF16:
      return depth(2, false);
    case D3DFMT_D15S1:
      return depth(2, true);
    case D3DFMT_D24X8: case D3DFMT_D32: case D3DFMT_DF24: case D3DFMT_D32F_LOCKABLE:
      return depth(4, false);
    case D3DFMT_D24S8: case D3DFMT_D24X4S4: case D3DFMT_D24FS8: case D3DFMT_INTZ: case D3DFMT_RAWZ:
      return depth(4, true);
    // These pack 4x4 texels into 8 bytes, half a byte per texel; the group below spends 16 bytes
    // per block because it stores a second 8-byte half.
    case D3DFMT_DXT1: case D3DFMT_ATI1:
      return FormatInfo{FormatKind::kCompressed, 4, 4, 8, false};
    case D3DFMT_DXT2: case D3DFMT_DXT3: case D3DFMT_DXT4: case D3DFMT_DXT5: case D3DFMT_ATI2:
      return FormatInfo{FormatKind::kCompressed, 4, 4, 16, false};
    // Zero bytes per pixel makes RowPitch and SurfaceBytes come out as 0 for this format.
    case D3DFMT_NULL:
      return FormatInfo{FormatKind::kNull, 1, 1, 0, false};
    default:
      // The default-constructed value has kind kUnknown, 1x1 blocks and 0 bytes. The block size of
      // 1 keeps the divisions in RowPitch and RowCount valid, so an unlisted format yields a pitch
      // of 0.
      return FormatInfo{};
  }
}

uint32_t RowPitch(D3DFORMAT format, uint32_t width) {
  const FormatInfo info = GetFormatInfo(format);
  // Rounds up to whole blocks before multiplying by the block's bytes. A DXT1 row 5 texels wide
  // gives (5 + 3) / 4 = 2 blocks, so 16 bytes; for uncompressed formats the block width is 1 and
  // this is simply width times bytes per pixel.
  return (width + info.mBlockWidth - 1) / info.mBlockWidth * info.mBlockBytes;
}

uint32_t RowCount(D3DFORMAT format, uint32_t height) {
  const FormatInfo info = GetFormatInfo(format);
  // Rounds up in the same way: a compressed image 6 texels high has (6 + 3) / 4 = 2 block rows.
  return (height + info.mBlockHeight - 1) / info.mBlockHeight;
}

float HalfToFloat(uint16_t half) {
  // Splits the half into 1 sign bit, 5 exponent bits and 10 mantissa bits. For 0x3C00 the exponent
  // is 15 and the mantissa 0, so the normal branch gives 1024 * 2^(15 - 25) = 1.0.
  const uint32_t sign = (half >> 15) & 1, exponent = (half >> 10) & 0x1F, mantissa = half & 0x3FF;
  float value;
  // Exponent 0 marks zero and denormals, which have no implicit leading 1 bit; their step is
  // 2^-24. Normals get that bit from the OR with 0x400 below.
  if (exponent == 0) value = std::ldexp(static_cast<float>(mantissa), -24);
  else if (exponent == 31) value = mantissa != 0 ? NAN : INFINITY;
  else value = std::ldexp(static_cast<float>(mantissa | 0x400), static_cast<int>(exponent) - 25);
  return sign ? -value : value;
}

uint16_t FloatToHalf(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  // Moves the float's sign from bit 31 to bit 15. It is taken from the raw bits so that negative
  // zero and negative NaN keep their sign too.
  const uint32_t sign = (bits >> 16) & 0x8000;
  const float magnitude = std::fabs(value);
  // NaN has to be handled before the comparisons below, since each of them is false for NaN and it
  // would fall through to frexp.
  if (std::isnan(value)) return static_cast<uint16_t>(sign | 0x7E00);
  // 65504 is the largest finite half and 65520 lies midway between it and the next step, 65536, so
  // values from here up round to infinity. Just below, 65519 still becomes 0x7BFF, which is 65504.
  if (magnitude >= 65520.0f) return static_cast<uint16_t>(sign | 0x7C00);
  if (magnitude < 6.103515625e-05f) {  // below the smallest normal: denormal, rounded
    // 16777216 is 2^24, the inverse of the denormal step used in HalfToFloat. If rounding reaches
    // 1024, the result is 0x400, which is exactly the bit pattern of the smallest normal, so no
    // carry needs handling.
    return static_cast<uint16_t>(sign | static_cast<uint32_t>(std::lround(magnitude * 16777216.0f)));
  }
  int exponent = 0;
  const float fraction = std::frexp(magnitude, &exponent);  // magnitude = fraction * 2^exponent, fraction in [0.5, 1)
  // Doubling the fraction brings it into [1, 2); removing the implicit 1 leaves the part to store
  // in 10 bits. For 1.0, frexp gives 0.5 and exponent 1, so the mantissa is 0, the biased exponent
  // is 15 and the result is 0x3C00.
  uint32_t mantissa = static_cast<uint32_t>(std::lround((fraction * 2.0f - 1.0f) * 1024.0f));
  uint32_t biased = static_cast<uint32_t>(exponent - 1 + 15);
  // Rounding can overflow the 10 bits, and the carry then belongs in the exponent. For 1.9998 the
  // mantissa rounds to 1024, so it becomes 0 with exponent 16: 0x4000, or 2.0.
  if (mantissa == 1024) { mantissa = 0; ++biased; }
  if (biased >= 31) return static_cast<uint16_t>(sign | 0x7C00);
  return static_cast<uint16_t>(sign | (biased << 10) | mantissa);
}

namespace {

// Divides by the largest value of the field, so all bits set gives exactly 1.0: 31 in 5 bits is 31
// / 31. The shift requires bits to be below 32.
inline float Unorm(uint32_t value, uint32_t bits) { return static_cast<float>(value) / static_cast<float>((1u << bits) - 1); }
inline uint32_t ToUnorm(float value, uint32_t bits) {
  // NaN is replaced first because std::clamp would pass it through, and converting NaN to an
  // integer is undefined. Infinities and out-of-range values end up at 0 or 1.
  const float clamped = std::clamp(std::isnan(value) ? 0.0f : value, 0.0f, 1.0f);
  // Adding 0.5 before the truncating cast rounds to nearest: 0.5 in 8 bits is 127.5 + 0.5, stored
  // as 128.
  return static_cast<uint32_t>(clamped * static_cast<float>((1u << bits) - 1) + 0.5f);
}
inline uint32_t Field(uint32_t word, uint32_t shift, uint32_t bits) { return (word >> shift) & ((1u << bits) - 1); }
// The weights add up to 1, so a grey pixel keeps its level when it is written to a luminance
// format.
inline float Luminance(const float* p) { return p[0] * 0.2125f + p[1] * 0.7154f + p[2] * 0.0721f; }

template <class T>
T Read(const uint8_t* p) {
  // Copying the bytes instead of casting the pointer keeps this valid at any address, as pixel
  // data need not be aligned for T. The value is taken in the host's byte order, which the shifts
  // in the callers expect to be little-endian.
  T value;
  std::memcpy(&value, p, sizeof(T));
  return value;
}
template <class T>
void Write(uint8_t* p, T value) {
  std::memcpy(p, &value, sizeof(T));
}

// Uncompressed pixel to RGBA.
void DecodePixel(D3DFORMAT format, const uint8_t* p, float* o) {
  // Starts from opaque black so that a case need only set the channels its format stores. The X
  // variants rely on this: they share a case with their alpha twin and skip only the alpha read.
  o[0] = o[1] = o[2] = 0.0f;
  o[3] = 1.0f;
  switch (format) {
    case D3DFMT_A8R8G8B8: case D3DFMT_X8R8G8B8: {
      // The format name lists channels from the highest bits down, so in little-endian memory blue
      // comes first and alpha last.
      o[2] = Unorm(p[0], 8); o[1] = Unorm(p[1], 8); o[0] = Unorm(p[2], 8);
      if (format == D3DFMT_A8R8G8B8) o[3] = Unorm(p[3], 8);
      break;
    }
    case D3DFMT_A8B8G8R8: case D3DFMT_X8B8G8R8: {
      o[0] = Unorm(p[0], 8); o[1] = Unorm(p[1], 8); o[2] = Unorm(p[2], 8);
      if (format == D3DFMT_A8B8G8R8) o[3] = Unorm(p[3], 8);
      break;
    }
    case D3DFMT_R8G8B8: o[2] = Unorm(p[0], 8); o[1] = Unorm(p[1], 8); o[0] = Unorm(p[2], 8); break;
    case D3DFMT_R5G6B5: {
      const uint32_t v = Read<uint16_t>(p);
      o[0] = Unorm(Field(v, 11, 5), 5); o[1] = Unorm(Field(v, 5, 6), 6); o[2] = Unorm(Field(v, 0, 5), 5);
      break;
    }
    case D3DFMT_X1R5G5B5: case D3DFMT_A1R5G5B5: {
      const uint32_t v = Read<uint16_t>(p);
      o[0] = Unorm(Field(v, 10, 5), 5); o[1] = Unorm(Field(v, 5, 5), 5); o[2] = Unorm(Field(v, 0, 5), 5);
      if (format == D3DFMT_A1R5G5B5) o[3] = static_cast<float>(Field(v, 15, 1));
      break;
    }
    case D3DFMT_A4R4G4B4: case D3DFMT_X4R4G4B4: {
      const uint32_t v = Read<uint16_t>(p);
      o[0] = Unorm(Field(v, 8, 4), 4); o[1] = Unorm(Field(v, 4, 4), 4); o[2] = Unorm(Field(v, 0, 4), 4);
      if (format == D3DFMT_A4R4G4B4) o[3] = Unorm(Field(v, 12, 4), 4);
      break;
    }
    case D3DFMT_R3G3B2: case D3DFMT_A8R3G3B2: {
      // Both formats keep the colour in the low byte; the 16-bit one adds alpha in the high byte,
      // so the same shifts serve both.
      const uint32_t v = format == D3DFMT_R3G3B2 ? p[0] : Read<uint16_t>(p);
      o[0] = Unorm(Field(v, 5, 3), 3); o[1] = Unorm(Field(v, 2, 3), 3); o[2] = Unorm(Field(v, 0, 2), 2);
      if (format == D3DFMT_A8R3G3B2) o[3] = Unorm(Field(v, 8, 8), 8);
      break;
    }
    case D3DFMT_A2R10G10B10: case D3DFMT_A2B10G10R10: {
      const uint32_t v = Read<uint32_t>(p);
      // The two formats differ only in which end holds red, so both outer fields are read first
      // and then assigned by format.
      const float low = Unorm(Field(v, 0, 10), 10), high = Unorm(Field(v, 20, 10), 10);
      o[1] = Unorm(Field(v, 10, 10), 10);
      o[0] = format == D3DFMT_A2R10G10B10 ? high : low;
      o[2] = format == D3DFMT_A2R10G10B10 ? low : high;
      o[3] = Unorm(Field(v, 30, 2), 2);
      break;
    }
    // Blue is set to 1 explicitly, as in the one- and two-channel float formats below, overriding
    // the 0 set at the top.
    case D3DFMT_G16R16: o[0] = Unorm(Read<uint16_t>(p), 16); o[1] = Unorm(Read<uint16_t>(p + 2), 16); o[2] = 1.0f; break;
    case D3DFMT_A16B16G16R16:
      for (int c = 0; c < 4; ++c) o[c] = Unorm(Read<uint16_t>(p + 2 * c), 16);
      break;
    case D3DFMT_A8: o[3] = Unorm(p[0], 8); break;
    case D3DFMT_L8: o[0] = o[1] = o[2] = Unorm(p[0], 8); break;
    case D3DFMT_A8L8: o[0] = o[1] = o[2] = Unorm(p[0], 8); o[3] = Unorm(p[1], 8); break;
    case D3DFMT_A4L4: o[0] = o[1] = o[2] = Unorm(p[0] & 0xF, 4); o[3] = Unorm(p[0] >> 4, 4); break;
    case D3DFMT_L16: o[0] = o[1] = o[2] = Unorm(Read<uint16_t>(p), 16); break;
    case D3DFMT_R16F: o[0] = HalfToFloat(Read<uint16_t>(p)); o[1] = o[2] = 1.0f; break;
    case D3DFMT_G16R16F:
      o[0] = HalfToFloat(Read<uint16_t>(p)); o[1] = HalfToFloat(Read<uint16_t>(p + 2)); o[2] = 1.0f;
      break;
    case D3DFMT_A16B16G16R16F:
      for (int c = 0; c < 4; ++c) o[c] = HalfToFloat(Read<uint16_t>(p + 2 * c));
      break;
    case D3DFMT_R32F: o[0] = Read<float>(p); o[1] = o[2] = 1.0f; break;
    case D3DFMT_G32R32F: o[0] = Read<float>(p); o[1] = Read<float>(p + 4); o[2] = 1.0f; break;
    case D3DFMT_A32B32G32R32F:
      for (int c = 0; c < 4; ++c) o[c] = Read<float>(p + 4 * c);
      break;
    default: break;
  }
}

// Mirrors DecodePixel, and the two must agree on every layout. Channels the format lacks are
// dropped, and an unlisted format leaves the target bytes untouched.
void EncodePixel(D3DFORMAT format, const float* i, uint8_t* p) {
  switch (format) {
    case D3DFMT_A8R8G8B8: case D3DFMT_X8R8G8B8:
      p[0] = static_cast<uint8_t>(ToUnorm(i[2], 8)); p[1] = static_cast<uint8_t>(ToUnorm(i[1], 8));
      p[2] = static_cast<uint8_t>(ToUnorm(i[0], 8));
      // The unused byte is filled with ones, so the X format's pixel has the same bytes as an
      // opaque pixel of its alpha twin.
      p[3] = format == D3DFMT_A8R8G8B8 ? static_cast<uint8_t>(ToUnorm(i[3], 8)) : 0xFF;
      break;
    case D3DFMT_A8B8G8R8: case D3DFMT_X8B8G8R8:
      p[0] = static_cast<uint8_t>(ToUnorm(i[0], 8)); p[1] = static_cast<uint8_t>(ToUnorm(i[1], 8));
      p[2] = static_cast<uint8_t>(ToUnorm(i[2], 8));
      p[3] = format == D3DFMT_A8B8G8R8 ? static_cast<uint8_t>(ToUnorm(i[3], 8)) : 0xFF;
      break;
    case D3DFMT_R8G8B8:
      p[0] = static_cast<uint8_t>(ToUnorm(i[2], 8)); p[1] = static_cast<uint8_t>(ToUnorm(i[1], 8));
      p[2] = static_cast<uint8_t>(ToUnorm(i[0], 8));
      break;
    case D3DFMT_R5G6B5:
      Write<uint16_t>(p, static_cast<uint16_t>((ToUnorm(i[0], 5) << 11) | (ToUnorm(i[1], 6) << 5) | ToUnorm(i[2], 5)));
      break;
    case D3DFMT_X1R5G5B5: case D3DFMT_A1R5G5B5: {
      // One-bit alpha is a threshold through ToUnorm's rounding: 0.5 and above store 1, anything
      // lower stores 0.
      const uint32_t a = format == D3DFMT_A1R5G5B5 ? ToUnorm(i[3], 1) : 1;
      Write<uint16_t>(p, static_cast<uint16_t>((a << 15) | (ToUnorm(i[0], 5) << 10) | (ToUnorm(i[1], 5) << 5) |
                                               ToUnorm(i[2], 5)));
      break;
    }
    case D3DFMT_A4R4G4B4: case D3DFMT_X4R4G4B4: {
      const uint32_t a = format == D3DFMT_A4R4G4B4 ? ToUnorm(i[3], 4) : 0xF;
      Write<uint16_t>(p, static_cast<uint16_t>((a << 12) | (ToUnorm(i[0], 4) << 8) | (ToUnorm(i[1], 4) << 4) |
                                               ToUnorm(i[2], 4)));
      break;
    }
    case D3DFMT_R3G3B2:
      p[0] = static_cast<uint8_t>((ToUnorm(i[0], 3) << 5) | (ToUnorm(i[1], 3) << 2) | ToUnorm(i[2], 2));
      break;
    case D3DFMT_A8R3G3B2:
      Write<uint16_t>(p, static_cast<uint16_t>((ToUnorm(i[3], 8) << 8) | (ToUnorm(i[0], 3) << 5) |
                                               (ToUnorm(i[1], 3) << 2) | ToUnorm(i[2], 2)));
      break;
    case D3DFMT_A2R10G10B10: case D3DFMT_A2B10G10R10: {
      const float high = format == D3DFMT_A2R10G10B10 ? i[0] : i[2];
      const float low = format == D3DFMT_A2R10G10B10 ? i[2] : i[0];
      Write<uint32_t>(p, (ToUnorm(i[3], 2) << 30) | (ToUnorm(high, 10) << 20) | (ToUnorm(i[1], 10) << 10) |
                             ToUnorm(low, 10));
      break;
    }
    case D3DFMT_G16R16:
      Write<uint16_t>(p, static_cast<uint16_t>(ToUnorm(i[0], 16)));
      Write<uint16_t>(p + 2, static_cast<uint16_t>(ToUnorm(i[1], 16)));
      break;
    case D3DFMT_A16B16G16R16:
      for (int c = 0; c < 4; ++c) Write<uint16_t>(p + 2 * c, static_cast<uint16_t>(ToUnorm(i[c], 16)));
      break;
    case D3DFMT_A8: p[0] = static_cast<uint8_t>(ToUnorm(i[3], 8)); break;
    // Luminance formats have a single channel for three inputs, so colour is reduced to a weighted
    // sum. Decoding copies that value to red, green and blue, so the hue does not survive a round
    // trip.
    case D3DFMT_L8: p[0] = static_cast<uint8_t>(ToUnorm(Luminance(i), 8)); break;
    case D3DFMT_A8L8:
      p[0] = static_cast<uint8_t>(ToUnorm(Luminance(i), 8)); p[1] = static_cast<uint8_t>(ToUnorm(i[3], 8));
      break;
    case D3DFMT_A4L4:
      p[0] = static_cast<uint8_t>((ToUnorm(i[3], 4) << 4) | ToUnorm(Luminance(i), 4));
      break;
    case D3DFMT_L16: Write<uint16_t>(p, static_cast<uint16_t>(ToUnorm(Luminance(i), 16))); break;
    // Float formats bypass ToUnorm, so negative values and values above 1 are kept; for halves,
    // magnitudes too large to represent become infinity.
    case D3DFMT_R16F: Write<uint16_t>(p, FloatToHalf(i[0])); break;
    case D3DFMT_G16R16F: Write<uint16_t>(p, FloatToHalf(i[0])); Write<uint16_t>(p + 2, FloatToHalf(i[1])); break;
    case D3DFMT_A16B16G16R16F:
      for (int c = 0; c < 4; ++c) Write<uint16_t>(p + 2 * c, FloatToHalf(i[c]));
      break;
    case D3DFMT_R32F: Write<float>(p, i[0]); break;
    case D3DFMT_G32R32F: Write<float>(p, i[0]); Write<float>(p + 4, i[1]); break;
    case D3DFMT_A32B32G32R32F:
      for (int c = 0; c < 4; ++c) Write<float>(p + 4 * c, i[c]);
      break;
    default: break;
  }
}

// ---- Block decoding ----

// A DXT colour block (8 bytes) into 16 RGBA texels; `opaque` forces the four-colour mode (DXT3/5).
void DecodeColorBlock(const uint8_t* block, bool opaque, float out[16][4]) {
  // The block opens with two 5:6:5 endpoint colours, followed by 32 bits of palette indices.
  const uint16_t c0 = Read<uint16_t>(block), c1 = Read<uint16_t>(block + 2);
  float palette[4][4];
  auto expand = [](uint16_t c, float* o) {
    o[0] = Unorm(Field(c, 11, 5), 5); o[1] = Unorm(Field(c, 5, 6), 6); o[2] = Unorm(Field(c, 0, 5), 5); o[3] = 1.0f;
  };
  expand(c0, palette[0]);
  expand(c1, palette[1]);
  for (int c = 0; c < 3; ++c) {
    // The order of the raw endpoint values selects the mode. With c0 = 0xF800 (red) and c1 =
    // 0x001F (blue), entry 2 is two thirds red and one third blue; with the endpoints swapped,
    // entry 2 is their average and entry 3 is transparent black. Sorting or swapping endpoints
    // would therefore change the picture.
    if (opaque || c0 > c1) {
      palette[2][c] = (2.0f * palette[0][c] + palette[1][c]) / 3.0f;
      palette[3][c] = (palette[0][c] + 2.0f * palette[1][c]) / 3.0f;
    } else {
      palette[2][c] = (palette[0][c] + palette[1][c]) / 2.0f;
      palette[3][c] = 0.0f;
    }
  }
  palette[2][3] = 1.0f;
  palette[3][3] = (opaque || c0 > c1) ? 1.0f : 0.0f;
  const uint32_t indices = Read<uint32_t>(block + 4);
  // Each texel takes two bits, starting from the lowest and running row by row: texel 5, the
  // second column of the second row, uses bits 10 and 11.
  for (int t = 0; t < 16; ++t) std::memcpy(out[t], palette[(indices >> (2 * t)) & 3], sizeof(float) * 4);
}

// A BC4-style 8-byte channel block into 16 values.
void DecodeChannelBlock(const uint8_t* block, float out[16]) {
  const float a0 = Unorm(block[0], 8), a1 = Unorm(block[1], 8);
  float values[8] = {a0, a1};
  // As with colour blocks, endpoint order picks the mode, here on the raw bytes. A first endpoint
  // greater than the second gives six values in between: for 255 and 0, entry 2 is 6/7 and entry 7
  // is 1/7. Otherwise there are four in between, and the last two entries are fixed at 0 and 1.
  if (block[0] > block[1]) {
    for (int k = 1; k < 7; ++k) values[k + 1] = ((7 - k) * a0 + k * a1) / 7.0f;
  } else {
    for (int k = 1; k < 5; ++k) values[k + 1] = ((5 - k) * a0 + k * a1) / 5.0f;
    values[6] = 0.0f;
    values[7] = 1.0f;
  }
  uint64_t bits = 0;
  // Gathers the six index bytes into one 48-bit number, since the 3-bit indices cross byte
  // borders: texel 2 uses bits 6 to 8. The cast to 64 bits is needed for shifts of up to 40.
  for (int b = 0; b < 6; ++b) bits |= static_cast<uint64_t>(block[2 + b]) << (8 * b);
  for (int t = 0; t < 16; ++t) out[t] = values[(bits >> (3 * t)) & 7];
}

void DecodeBlock(D3DFORMAT format, const uint8_t* block, float out[16][4]) {
  switch (format) {
    case D3DFMT_DXT1: DecodeColorBlock(block, false, out); break;
    case D3DFMT_DXT2: case D3DFMT_DXT3: {
      // Colour sits in the second half of the block and alpha in the first. The colour must be
      // decoded first, because DecodeColorBlock also writes alpha and would overwrite the real
      // values.
      DecodeColorBlock(block + 8, true, out);
      // Explicit 4-bit alpha, two texels per byte with the low half first: texel 5 reads the high
      // half of byte 2.
      for (int t = 0; t < 16; ++t) out[t][3] = Unorm((block[t / 2] >> (4 * (t & 1))) & 0xF, 4);
      break;
    }
    case D3DFMT_DXT4: case D3DFMT_DXT5: {
      // DXT4 takes the same path as DXT5, and DXT2 the same as DXT3, so colours come back as
      // stored, with no division by alpha.
      DecodeColorBlock(block + 8, true, out);
      float alpha[16];
      DecodeChannelBlock(block, alpha);
      for (int t = 0; t < 16; ++t) out[t][3] = alpha[t];
      break;
    }
    case D3DFMT_ATI1: {
      float value[16];
      DecodeChannelBlock(block, value);
      for (int t = 0; t < 16; ++t) { out[t][0] = out[t][1] = out[t][2] = value[t]; out[t][3] = 1.0f; }
      break;
    }
    case D3DFMT_ATI2: {
      float x[16], y[16];
      DecodeChannelBlock(block, x);
      DecodeChannelBlock(block + 8, y);
      for (int t = 0; t < 16; ++t) { out[t][0] = x[t]; out[t][1] = y[t]; out[t][2] = 0.0f; out[t][3] = 1.0f; }
      break;
    }
    default: break;
  }
}

}  // namespace

// Looks at the format only; DecodeRect can still refuse a compressed rectangle whose corner is off
// the block grid.
bool CanDecode(D3DFORMAT format) {
  const FormatInfo info = GetFormatInfo(format);
  return info.mKind == FormatKind::kColor || info.mKind == FormatKind::kCompressed;
}

bool CanEncode(D3DFORMAT format) { return GetFormatInfo(format).mKind == FormatKind::kColor; }

bool DecodeRect(D3DFORMAT format, const uint8_t* image, uint32_t pitch, uint32_t x, uint32_t y, uint32_t w,
                uint32_t h, float* rgba) {
  const FormatInfo info = GetFormatInfo(format);
  if (info.mKind == FormatKind::kColor) {
    for (uint32_t row = 0; row < h; ++row) {
      // For colour formats, x and y count pixels. The casts to size_t make the products 64-bit on
      // 64-bit targets, so offsets into large images do not wrap at 32 bits.
      const uint8_t* source = image + static_cast<size_t>(y + row) * pitch + static_cast<size_t>(x) * info.mBlockBytes;
      for (uint32_t column = 0; column < w; ++column) {
        DecodePixel(format, source + static_cast<size_t>(column) * info.mBlockBytes,
                    rgba + (static_cast<size_t>(row) * w + column) * 4);
      }
    }
    return true;
  }
  // Depth, null and unknown formats are refused here, as are compressed rectangles that start
  // inside a block; rgba is then left unwritten.
  if (info.mKind != FormatKind::kCompressed || x % 4 != 0 || y % 4 != 0) return false;
  float texels[16][4];
  // Here pitch is the distance between rows of blocks. Width and height need not be multiples of
  // 4, but whole blocks are read even at the edges, so a 2x2 image must still supply one full
  // block.
  for (uint32_t blockRow = 0; blockRow < (h + 3) / 4; ++blockRow) {
    for (uint32_t blockColumn = 0; blockColumn < (w + 3) / 4; ++blockColumn) {
      const uint8_t* block = image + static_cast<size_t>(y / 4 + blockRow) * pitch +
                             static_cast<size_t>(x / 4 + blockColumn) * info.mBlockBytes;
      DecodeBlock(format, block, texels);
      for (uint32_t t = 0; t < 16; ++t) {
        const uint32_t px = blockColumn * 4 + t % 4, py = blockRow * 4 + t / 4;
        // Drops the texels of edge blocks that lie outside the rectangle. With w = 6, two block
        // columns are decoded and columns 6 and 7 are skipped; without the test they would spill
        // into the next output row or past the buffer.
        if (px < w && py < h) std::memcpy(rgba + (static_cast<size_t>(py) * w + px) * 4, texels[t], sizeof(float) * 4);
      }
    }
  }
  return true;
}

bool EncodeRect(D3DFORMAT format, const float* rgba, uint32_t w, uint32_t h, uint8_t* image, uint32_t pitch,
                uint32_t x, uint32_t y) {
  const FormatInfo info = GetFormatInfo(format);
  // Returns before touching the image for compressed, depth, null and unknown formats. On success,
  // only the w x h pixels are written, and any padding between rows stays as it was.
  if (info.mKind != FormatKind::kColor) return false;
  for (uint32_t row = 0; row < h; ++row) {
    uint8_t* target = image + static_cast<size_t>(y + row) * pitch + static_cast<size_t>(x) * info.mBlockBytes;
    for (uint32_t column = 0; column < w; ++column) {
      EncodePixel(format, rgba + (static_cast<size_t>(row) * w + column) * 4,
                  target + static_cast<size_t>(column) * info.mBlockBytes);
    }
  }
  return true;
}

uint32_t EncodeClearValue(D3DFORMAT format, D3DCOLOR color, float z, uint32_t stencil, bool clearDepth,
                          bool clearStencil, uint8_t out[16], uint8_t keepMask[16]) {
  const FormatInfo info = GetFormatInfo(format);
  std::memset(out, 0, 16);
  // Set bits in keepMask mark bits of the destination that the clear must preserve, so an all-zero
  // mask means a full overwrite. Both arrays are 16 bytes to fit the widest pixel, A32B32G32R32F.
  std::memset(keepMask, 0, 16);
  if (info.mKind == FormatKind::kColor) {
    // D3DCOLOR packs alpha, red, green and blue from the top byte down; EncodePixel expects red
    // first. The depth and stencil arguments play no part for colour formats.
    const float rgba[4] = {Unorm((color >> 16) & 0xFF, 8), Unorm((color >> 8) & 0xFF, 8), Unorm(color & 0xFF, 8),
                           Unorm(color >> 24, 8)};
    EncodePixel(format, rgba, out);
    return info.mBlockBytes;
  }
  if (info.mKind != FormatKind::kDepth) return 0;
  const float depth = std::clamp(z, 0.0f, 1.0f);
  if (info.mBlockBytes == 2) {
    Write<uint16_t>(out, static_cast<uint16_t>(ToUnorm(depth, 16)));
    if (!clearDepth) keepMask[0] = keepMask[1] = 0xFF;
    return 2;
  }
  // 24-bit depth in the high three bytes, stencil (or nothing) in the low byte.
  const uint32_t value = (ToUnorm(depth, 24) << 8) | (stencil & 0xFF);
  Write<uint32_t>(out, value);
  // In little-endian memory, bytes 1 to 3 hold the bits above the stencil byte, so a stencil-only
  // clear preserves them.
  if (!clearDepth) keepMask[1] = keepMask[2] = keepMask[3] = 0xFF;
  // The low byte is replaced only when a stencil clear is asked for and the format has stencil.
  // With both flags false, the whole mask is 0xFF and the value changes nothing, yet the size is
  // still returned.
  if (!clearStencil || !info.mHasStencil) keepMask[0] = 0xFF;
  return 4;
}

}  // namespace D3D9Shim
