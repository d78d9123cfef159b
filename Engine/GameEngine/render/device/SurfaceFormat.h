// SurfaceFormat: the engine's texture surface formats (eSurface_ values, as
// stored in texture files), their block geometry, byte sizes of mip chains,
// and the device-independent conversions to and from Direct3D formats.
//
// The device-dependent mapping (which format the adapter actually offers for
// a surface format) is the device's table, filled at device creation.
// Threads: pure functions; any thread.
#pragma once

#include <cstdint>

enum eSurfaceFormat : int32_t {
  eSurface_Unknown = -1,
  eSurface_ARGB8 = 0, eSurface_ARGB16 = 1, eSurface_RGB565 = 2, eSurface_ARGB1555 = 3, eSurface_ARGB4 = 4,
  eSurface_ARGB2101010 = 5,
  eSurface_A8 = 16, eSurface_L8 = 17, eSurface_AL8 = 18, eSurface_L16 = 19, eSurface_RG16 = 20,
  eSurface_R16F = 32, eSurface_RG16F = 33, eSurface_RGBA16F = 34, eSurface_R32F = 35, eSurface_RG32F = 36,
  eSurface_RGBA32F = 37,
  eSurface_DepthPCF16 = 48, eSurface_DepthPCF24 = 49, eSurface_Depth16 = 50, eSurface_Depth24 = 51,
  eSurface_DepthStencil32 = 52,
  eSurface_DXT1 = 64, eSurface_DXT3 = 65, eSurface_DXT5 = 66, eSurface_DXT5A = 67, eSurface_DXN = 68,
  eSurface_CTX1 = 69, eSurface_BC6 = 70, eSurface_BC7 = 71,
  eSurface_PVRTC2 = 80, eSurface_PVRTC4 = 81, eSurface_PVRTC2a = 82, eSurface_PVRTC4a = 83,
};
constexpr int32_t kSurfaceFormatTableSize = 129;          // eSurface_ values 0..128 have table slots

enum eTextureLayout : int32_t { eTextureLayout_Unknown = -1, eTextureLayout_2D = 0, eTextureLayout_Cube = 1 };

struct SurfaceFormatInfo {
  int32_t mBlockWidth;
  int32_t mBlockHeight;
  int32_t mBitsPerBlock;
  int32_t mBitsPerPixel;
  int32_t mMinBytes;
};

SurfaceFormatInfo GetSurfaceFormatInfo(int32_t format);   // 1x1 blocks of 0 bits for unknown formats
int32_t GetMipLevelCount(int32_t format, int32_t width, int32_t height);  // R7Texture::GetMipLevelCount
uint32_t GetTextureByteSize(int32_t layout, int32_t format, int32_t width, int32_t height, int32_t mips);
void GetMipSize(int32_t& width, int32_t& height, int32_t level);  // halved `level` times, never below 1
// Between 8-byte and 16-byte block formats: each 8-byte block becomes the
// first half of a 16-byte block whose second half is zero, and back (a
// one-channel block is the alpha half of a DXT5 block). ceil(height / 4)
// rows of ceil(width / 4) blocks, one row after the other.
void ExpandCompressedBlocks(void* destination, const void* source, int32_t width, int32_t height);
void CompactCompressedBlocks(void* destination, const void* source, int32_t width, int32_t height);

uint32_t SurfaceFormatToD3D(int32_t format);              // the fixed table; D3DFMT_UNKNOWN for none
int32_t D3DToSurfaceFormat(uint32_t d3dFormat);          // eSurface_Unknown for none
