// SurfaceFormat: block geometry, byte sizes and the fixed format tables.
#include "render/device/SurfaceFormat.h"

#include <cstring>

#include "D3D9/D3D9Types.h"

// For each code the bits per block equal the block area times the bits per pixel, so the fields
// must change together: code 64 has 4x4 blocks, and 16 pixels at 4 bits make 64. GetMipLevelCount
// reads only the block sides, GetTextureByteSize only the bits per pixel.
SurfaceFormatInfo GetSurfaceFormatInfo(int32_t format) {
  auto make = [](int32_t bw, int32_t bh, int32_t bitsPerBlock, int32_t bitsPerPixel, int32_t minBytes) {
    return SurfaceFormatInfo{bw, bh, bitsPerBlock, bitsPerPixel, minBytes};
  };
  switch (format) {
    case 16: case 17: return make(1, 1, 8, 8, 1);
    case 2: case 3: case 4: case 18: case 19: case 32: case 48: case 50: return make(1, 1, 16, 16, 2);
    case 0: case 5: case 20: case 33: case 35: case 49: case 51: case 52: case 38: case 128:
      return make(1, 1, 32, 32, 4);
    case 1: case 34: case 36: return make(1, 1, 64, 64, 8);
    case 37: return make(1, 1, 128, 128, 16);
    case 64: case 67: case 69: case 112: case 113: case 114: return make(4, 4, 64, 4, 8);
    case 65: case 66: case 68: case 70: case 71: case 115: return make(4, 4, 128, 8, 16);
    case 80: case 82: return make(4, 8, 64, 2, 32);
    case 81: case 83: return make(4, 4, 64, 4, 32);
    case 96: return make(4, 4, 64, 4, 8);
    case 97: case 98: return make(4, 4, 128, 8, 16);
    // Zero bits make GetTextureByteSize return 0 for an unlisted code, while the 1x1 block still
    // lets GetMipLevelCount count levels.
    default: return make(1, 1, 0, 0, 1);
  }
}

// Counts the top level plus every halving that keeps both sides at least one block long. A 256x256
// texture of 4x4 blocks gives 7 levels (down to 4x4); 256x64 with 1x1 blocks also gives 7, ending
// at 4x1 because the height would next become 0.
int32_t GetMipLevelCount(int32_t format, int32_t width, int32_t height) {
  const SurfaceFormatInfo info = GetSurfaceFormatInfo(format);
  int32_t levels = 1;
  // The chain stops as soon as either side would drop below one block.
  while ((width /= 2) >= info.mBlockWidth && (height /= 2) >= info.mBlockHeight && width > 0 && height > 0) ++levels;
  return levels;
}

void ExpandCompressedBlocks(uint8_t* destination, const uint8_t* source, int32_t width, int32_t height) {
  // Partial blocks at the edges count as whole ones: 10x6 pixels are 3 x 2 = 6 blocks, so 48 bytes
  // are read and 96 written.
  const int64_t blocks = static_cast<int64_t>((width + 3) / 4) * ((height + 3) / 4);
  for (int64_t i = 0; i < blocks; ++i) {
    // The buffers must not overlap: writing output block 0 covers 16 bytes, which in place would
    // destroy source block 1 before it is read.
    std::memcpy(destination + i * 16, source + i * 8, 8);
    std::memset(destination + i * 16 + 8, 0, 8);
  }
}

void CompactCompressedBlocks(uint8_t* destination, const uint8_t* source, int32_t width, int32_t height) {
  const int64_t blocks = static_cast<int64_t>((width + 3) / 4) * ((height + 3) / 4);
  // Only the first 8 bytes of each 16-byte block survive; whatever the second half held is
  // dropped.
  for (int64_t i = 0; i < blocks; ++i) std::memcpy(destination + i * 8, source + i * 16, 8);
}

// Each side is clamped separately, so a long texture keeps halving one side: 20x5 at level 3 goes
// 10x2, 5x1, 2x1. Level 0 leaves both sides as they are.
void GetMipSize(int32_t& width, int32_t& height, int32_t level) {
  for (int32_t i = 0; i < level; ++i) {
    width = width > 1 ? width / 2 : 1;
    height = height > 1 ? height / 2 : 1;
  }
}

uint32_t GetTextureByteSize(int32_t layout, int32_t format, int32_t width, int32_t height, int32_t mips) {
  // A count of 0 asks for the full chain, which for block formats ends at one block rather than at
  // 1x1.
  if (mips == 0) mips = GetMipLevelCount(format, width, height);
  const uint64_t bitsPerPixel = static_cast<uint64_t>(GetSurfaceFormatInfo(format).mBitsPerPixel);
  uint64_t bytes = 0;
  int64_t w = width, h = height;
  // Small mips count bits per pixel, not whole blocks.
  for (int32_t i = 0; i < mips; ++i) {
    // Each level is rounded up to whole bytes. An 8x8 texture of code 64 with 4 mips adds 32 + 8 +
    // 2 + 1 = 43 bytes.
    bytes += (static_cast<uint64_t>(w) * static_cast<uint64_t>(h) * bitsPerPixel + 7) / 8;
    // A mip count larger than the chain adds nothing after the 1x1 level.
    if (w == 1 && h == 1) break;
    w = w > 1 ? w / 2 : 1;
    h = h > 1 ? h / 2 : 1;
  }
  if (layout == eTextureLayout_Cube) bytes *= 6;
  // The sum is kept in 64 bits so that an oversized result saturates here instead of wrapping to a
  // small number.
  return bytes > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(bytes);
}

uint32_t SurfaceFormatToD3D(int32_t format) {
  switch (format) {
    case 0: return D3DFMT_A8R8G8B8;
    case 1: return D3DFMT_A16B16G16R16;
    case 2: return D3DFMT_R5G6B5;
    case 3: return D3DFMT_A1R5G5B5;
    case 4: return D3DFMT_A4R4G4B4;
    case 5: return D3DFMT_A2R10G10B10;
    case 16: return D3DFMT_A8;
    case 17: return D3DFMT_L8;
    case 18: return D3DFMT_A8L8;
    case 19: return D3DFMT_L16;
    case 20: return D3DFMT_G16R16;
    case 32: return D3DFMT_R16F;
    case 33: return D3DFMT_G16R16F;
    case 34: return D3DFMT_A16B16G16R16F;
    case 35: return D3DFMT_R32F;
    case 36: return D3DFMT_G32R32F;
    case 37: return D3DFMT_A32B32G32R32F;
    // Codes 48 and 50 share one device format, as do 49 and 51, so the difference is lost here;
    // D3DToSurfaceFormat answers 50 and 51.
    case 48: case 50: return D3DFMT_D16;
    case 49: case 51: return D3DFMT_D24X8;
    case 52: return D3DFMT_D24S8;
    case 64: return D3DFMT_DXT1;
    case 65: return D3DFMT_DXT3;
    case 66: return D3DFMT_DXT5;
    case 67: return D3DFMT_ATI1;
    case 68: return D3DFMT_ATI2;
    case 128: return D3DFMT_X8R8G8B8;
    default: return D3DFMT_UNKNOWN;
  }
}

// Not an exact inverse of SurfaceFormatToD3D: several device formats fold into one code, so 128
// goes out as X8R8G8B8 (22) and comes back as 0.
int32_t D3DToSurfaceFormat(uint32_t d3dFormat) {
  switch (d3dFormat) {
    case 20: case 21: case 22: case 27: case 29: return 0;
    case 23: case 24: return 2;
    case 25: return 3;
    case 26: case 30: return 4;
    case 28: return 16;
    case 31: case 35: return 5;
    case 34: return 20;
    case 36: return 1;
    case 50: return 17;
    case 51: case 52: return 18;
    case 70: case 80: return 50;
    case 71: case 77: return 51;
    case 73: case 75: case 79: return 52;
    case 81: return 19;
    case 116: return 37;
    default: break;
  }
  // The compressed formats are four-character codes, not small numbers, so they are compared by
  // name after the switch.
  if (d3dFormat == D3DFMT_ATI1) return 67;
  if (d3dFormat == D3DFMT_DXT1) return 64;
  if (d3dFormat == D3DFMT_ATI2) return 68;
  // DXT2 and DXT4 differ from DXT3 and DXT5 only in premultiplied alpha; the block layout is the
  // same.
  if (d3dFormat == D3DFMT_DXT2 || d3dFormat == D3DFMT_DXT3) return 65;
  if (d3dFormat == D3DFMT_DXT4 || d3dFormat == D3DFMT_DXT5) return 66;
  return eSurface_Unknown;
}
