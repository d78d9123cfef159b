// Surface formats: block geometry, mip chains, texture byte sizes and the
// fixed conversions to and from Direct3D formats; the fixed render targets.
#include <gtest/gtest.h>

#include <vector>

#include "render/device/RenderTargetDesc.h"
#include "render/device/SurfaceFormat.h"

namespace {

// Four-character Direct3D formats, spelled out as their little-endian bytes.
constexpr uint32_t kDXT1 = 0x31545844u, kDXT3 = 0x33545844u, kDXT5 = 0x35545844u, kATI1 = 0x31495441u,
                   kATI2 = 0x32495441u;

// Each row gives block width, block height, bits per block, bits per pixel and least byte count.
// Bits per pixel is bits per block divided by the texels of a block: 64 / (4 x 4) = 4 for DXT1, 64
// / (4 x 8) = 2 for PVRTC2. A format the function does not know, such as 6, still gets a 1 x 1
// block, with 0 bits, so a caller never divides by a zero block side.
TEST(SurfaceFormat, BlockGeometry) {
  const struct {
    int32_t mFormat;
    SurfaceFormatInfo mInfo;
  } cases[] = {
      {eSurface_L8, {1, 1, 8, 8, 1}},          {eSurface_Depth16, {1, 1, 16, 16, 2}},
      {eSurface_ARGB8, {1, 1, 32, 32, 4}},     {128, {1, 1, 32, 32, 4}},
      {eSurface_RGBA16F, {1, 1, 64, 64, 8}},   {eSurface_RGBA32F, {1, 1, 128, 128, 16}},
      {eSurface_DXT1, {4, 4, 64, 4, 8}},       {eSurface_DXT5A, {4, 4, 64, 4, 8}},
      {eSurface_DXN, {4, 4, 128, 8, 16}},      {eSurface_BC7, {4, 4, 128, 8, 16}},
      {eSurface_PVRTC2, {4, 8, 64, 2, 32}},    {eSurface_PVRTC4a, {4, 4, 64, 4, 32}},
      {eSurface_Unknown, {1, 1, 0, 0, 1}},     {6, {1, 1, 0, 0, 1}},
  };
  for (const auto& c : cases) {
    const SurfaceFormatInfo info = GetSurfaceFormatInfo(c.mFormat);
    EXPECT_EQ(info.mBlockWidth, c.mInfo.mBlockWidth) << c.mFormat;
    EXPECT_EQ(info.mBlockHeight, c.mInfo.mBlockHeight) << c.mFormat;
    EXPECT_EQ(info.mBitsPerBlock, c.mInfo.mBitsPerBlock) << c.mFormat;
    EXPECT_EQ(info.mBitsPerPixel, c.mInfo.mBitsPerPixel) << c.mFormat;
    EXPECT_EQ(info.mMinBytes, c.mInfo.mMinBytes) << c.mFormat;
  }
}

TEST(SurfaceFormat, MipLevelCountsAndByteSizes) {
  // 256, 128 and so on down to 1 makes nine levels. The chain ends when either side would halve to
  // 0, so 256 x 1 has one level. DXT1 ends at its 4 x 4 block, 256 down to 4, which makes seven.
  // An empty surface still counts one.
  EXPECT_EQ(GetMipLevelCount(eSurface_ARGB8, 256, 256), 9);
  EXPECT_EQ(GetMipLevelCount(eSurface_ARGB8, 256, 1), 1);
  EXPECT_EQ(GetMipLevelCount(eSurface_DXT1, 256, 256), 7);
  EXPECT_EQ(GetMipLevelCount(eSurface_ARGB8, 0, 0), 1);
  // 32768 + 8192 + 2048 + 512 + 128 + 32 + 8 + 2 + 1: small mips count bits, not blocks.
  EXPECT_EQ(GetTextureByteSize(eTextureLayout_2D, eSurface_DXT1, 256, 256, 9), 43691u);
  // A cube is six 2D chains. The nine mips asked for are all counted, although GetMipLevelCount
  // gives DXT1 only seven at this size; the 1 x 1 mip is 4 bits and rounds up to one byte.
  EXPECT_EQ(GetTextureByteSize(eTextureLayout_Cube, eSurface_DXT1, 256, 256, 9), 43691u * 6);
  // Mip count 0 takes the full chain: 4x2 and 2x1 (halving again would leave a 0 side).
  EXPECT_EQ(GetTextureByteSize(eTextureLayout_2D, eSurface_ARGB8, 4, 2, 0), 32u + 8u);
  EXPECT_EQ(GetTextureByteSize(eTextureLayout_2D, eSurface_ARGB8, 1, 1, 5), 4u);  // stops after the 1x1 mip
}

TEST(SurfaceFormat, FixedDirect3DTables) {
  // Several surface formats share one Direct3D format (48 and 50 both give 80, 49 and 51 both give
  // 77), so this direction loses information. 0 is the answer for a format without a counterpart,
  // such as 69 or -1.
  const struct {
    int32_t mSurface;
    uint32_t mD3D;
  } toD3D[] = {{0, 21},   {1, 36},   {2, 23},    {3, 25},    {4, 26},    {5, 35},    {16, 28},   {17, 50},
               {18, 51},  {19, 81},  {20, 34},   {32, 111},  {33, 112},  {34, 113},  {35, 114},  {36, 115},
               {37, 116}, {48, 80},  {50, 80},   {49, 77},   {51, 77},   {52, 75},   {64, kDXT1}, {65, kDXT3},
               {66, kDXT5}, {67, kATI1}, {68, kATI2}, {128, 22}, {69, 0},   {-1, 0}};
  for (const auto& c : toD3D) EXPECT_EQ(SurfaceFormatToD3D(c.mSurface), c.mD3D) << c.mSurface;
  // This table is not the inverse of the one above. 20, 22 and 29 all become 0, so surface 128
  // goes out as 22 and comes back as 0, and 35 goes out as 114 while 114 comes back as -1, the
  // answer for no match. DXT2 and DXT4 are read as the DXT3 and DXT5 formats.
  const struct {
    uint32_t mD3D;
    int32_t mSurface;
  } fromD3D[] = {{20, 0},  {22, 0},  {29, 0},  {24, 2},  {30, 4},  {31, 5},  {52, 18},   {70, 50},
                 {71, 51}, {73, 52}, {79, 52}, {116, 37}, {kATI1, 67}, {0x32545844u, 65}, {0x34545844u, 66},
                 {kATI2, 68}, {114, -1}, {0, -1}};
  for (const auto& c : fromD3D) EXPECT_EQ(D3DToSurfaceFormat(c.mD3D), c.mSurface) << c.mD3D;
}

// 8-byte blocks into 16-byte blocks and back: a 9x5 surface has 3 x 2 blocks.
TEST(SurfaceFormat, CompressedBlockExpansionAndCompaction) {
  // The wide buffer starts as 0xEE so that the zero half of each block must have been written, not
  // just left alone. The source bytes run from 1 to 48, so a block copied to the wrong place
  // shows.
  std::vector<uint8_t> small(6 * 8), wide(6 * 16, 0xEE), back(6 * 8, 0);
  for (size_t i = 0; i < small.size(); ++i) small[i] = static_cast<uint8_t>(i + 1);
  ExpandCompressedBlocks(wide.data(), small.data(), 9, 5);
  for (size_t b = 0; b < 6; ++b) {
    for (size_t i = 0; i < 8; ++i) {
      EXPECT_EQ(wide[b * 16 + i], small[b * 8 + i]);
      EXPECT_EQ(wide[b * 16 + 8 + i], 0) << "the second half is zero";
    }
  }
  // Compaction keeps the first 8 bytes of each 16-byte block, which undoes the expansion exactly.
  CompactCompressedBlocks(back.data(), wide.data(), 9, 5);
  EXPECT_EQ(back, small);
  ExpandCompressedBlocks(wide.data(), small.data(), 0, 5);  // no blocks: nothing written
  EXPECT_EQ(wide[0], 1);
}

TEST(RenderTargetDesc, SizesAndQualityDependentUsages) {
  BuildRenderTargetDescs(0);
  int32_t w = 0, h = 0;
  // 1280 x 720 at a sixteenth per side is 80 x 45. With 7 as the third argument instead of 0, both
  // sides stop at 1 and never reach 0.
  GetRenderTargetDesc(eRenderTargetID_OutlineBlur3x).GetSize(1280, 720, 0, w, h);
  EXPECT_EQ(w, 80);
  EXPECT_EQ(h, 45);
  GetRenderTargetDesc(eRenderTargetID_OutlineBlur3x).GetSize(1280, 720, 7, w, h);
  EXPECT_EQ(w, 1);
  EXPECT_EQ(h, 1);
  EXPECT_EQ(GetRenderTargetDesc(eRenderTargetID_LinearDepth).mUsage, 10);
  EXPECT_EQ(GetRenderTargetDesc(eRenderTargetID_OutlineSrcQuarter).mUsage, 1);
  // The descriptions are one shared table that this call rebuilds. Under setting 1 the five
  // targets below all have usage 9, where LinearDepth had 10 and OutlineSrcQuarter had 1 under
  // setting 0.
  BuildRenderTargetDescs(1);
  for (int32_t id : {eRenderTargetID_LinearDepth, eRenderTargetID_LinearDepthExtruded,
                     eRenderTargetID_DepthBufferQuarter, eRenderTargetID_LinearDepthQuarter,
                     eRenderTargetID_OutlineSrcQuarter})
    EXPECT_EQ(GetRenderTargetDesc(id).mUsage, 9) << id;
  EXPECT_EQ(GetRenderTargetDesc(eRenderTargetID_DepthBuffer).mUsage, 14);
  EXPECT_EQ(GetRenderTargetDesc(eRenderTargetID_BackBufferQuarter).mClearColor[3], 1.0f);
  EXPECT_EQ(GetRenderTargetDesc(eRenderTargetID_GlowBlur4x).mWidthScale, 0.0625f);
  EXPECT_EQ(GetRenderTargetDesc(eRenderTargetID_SMAA_Blend).mKept, 0);
  EXPECT_STREQ(GetRenderTargetDesc(eRenderTargetID_SMAA_Blend).mName, "eRenderTargetID_SMAA_Blend");
  // Puts the shared table back to setting 0, so that tests running later in the same process do
  // not inherit setting 1.
  BuildRenderTargetDescs(0);
}

}  // namespace
