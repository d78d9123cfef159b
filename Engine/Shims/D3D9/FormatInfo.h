// FormatInfo: byte geometry of Direct3D formats and conversion of their
// pixels to and from four floats, shared by both back ends and the D3DX
// stand-ins. Compressed formats decode only; encoding them is refused.
// Threads: any (pure functions).
#pragma once

#include <cstddef>
#include <cstdint>

#include "D3D9/D3D9Types.h"

namespace D3D9Shim {

enum class FormatKind { kUnknown, kColor, kCompressed, kDepth, kNull };

struct FormatInfo {
  FormatKind mKind = FormatKind::kUnknown;
  uint32_t mBlockWidth = 1;   // 4 for compressed formats
  uint32_t mBlockHeight = 1;
  uint32_t mBlockBytes = 0;   // bytes per pixel (uncompressed) or per 4x4 block
  bool mHasStencil = false;
};

FormatInfo GetFormatInfo(D3DFORMAT format);
inline bool IsCompressed(D3DFORMAT format) { return GetFormatInfo(format).mKind == FormatKind::kCompressed; }
inline bool IsDepthFormat(D3DFORMAT format) { return GetFormatInfo(format).mKind == FormatKind::kDepth; }

// Bytes of one row of pixels (of blocks, for compressed formats).
uint32_t RowPitch(D3DFORMAT format, uint32_t width);
// Rows of pixels (of blocks).
uint32_t RowCount(D3DFORMAT format, uint32_t height);
inline uint64_t SurfaceBytes(D3DFORMAT format, uint32_t width, uint32_t height) {
  return static_cast<uint64_t>(RowPitch(format, width)) * RowCount(format, height);
}

// True when the format's pixels can be turned into floats (DecodeRect).
bool CanDecode(D3DFORMAT format);
// True when floats can be written in the format (EncodeRect).
bool CanEncode(D3DFORMAT format);

// Decodes the w x h pixels at (x, y) of an image (rows `pitch` bytes apart)
// into RGBA floats, row after row. Compressed formats need x and y on block
// boundaries. Channels a format lacks read as the device reads them (alpha 1,
// luminance into red, green and blue, missing float channels 1).
bool DecodeRect(D3DFORMAT format, const uint8_t* image, uint32_t pitch, uint32_t x, uint32_t y, uint32_t w,
                uint32_t h, float* rgba);
// Encodes w x h RGBA floats into the image at (x, y).
bool EncodeRect(D3DFORMAT format, const float* rgba, uint32_t w, uint32_t h, uint8_t* image, uint32_t pitch,
                uint32_t x, uint32_t y);

// One pixel (or depth-stencil value) of a clear, in the format's bytes; answers the byte count (0: cannot).
uint32_t EncodeClearValue(D3DFORMAT format, D3DCOLOR color, float z, uint32_t stencil, bool clearDepth,
                          bool clearStencil, uint8_t out[16], uint8_t keepMask[16]);

float HalfToFloat(uint16_t half);
uint16_t FloatToHalf(float value);

}  // namespace D3D9Shim
