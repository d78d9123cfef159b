// One-channel block textures ("DXT5A"): stored as ATI1 blocks when the
// device has them, else as the alpha halves of DXT5 blocks; written and read
// back through locks in either form, and read as colour the same on both.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "RenderDeviceTestSupport.h"
#include "render/device/R7Texture.h"
#include "render/device/SurfaceFormat.h"

namespace {

using namespace rendertest;

// Four 8-byte blocks of an 8 x 8 image, each one value everywhere (every
// index 0 picks the first endpoint): 40, 80, 120, 160.
std::vector<uint8_t> OneChannelBlocks() {
  std::vector<uint8_t> blocks(32, 0);
  for (int i = 0; i < 4; ++i) {
    blocks[i * 8] = static_cast<uint8_t>(40 * (i + 1));
    blocks[i * 8 + 1] = 5;
  }
  return blocks;
}

class OneChannelTextureTest : public DeviceFixture {
 protected:
  // An 8 x 8 "DXT5A" texture holding OneChannelBlocks, written through a lock.
  void MakeTexture(R7Texture& texture) {
    R7TextureCreateParams params;
    params.mFormat = eSurface_DXT5A;
    params.mWidth = 8;
    params.mHeight = 8;
    params.mMipCount = 1;
    ASSERT_TRUE(texture.Create(params));
    R7TextureLockRequest write;
    write.mbWrite = true;
    R7TextureLock lock;
    ASSERT_TRUE(texture.LockSurface(lock, write));
    ASSERT_EQ(lock.mPitch, 16);
    ASSERT_EQ(lock.mRows, 2);
    const std::vector<uint8_t> blocks = OneChannelBlocks();
    for (int32_t row = 0; row < 2; ++row) std::memcpy(lock.mpData + row * lock.mPitch, &blocks[row * 16], 16);
    texture.UnlockSurface(lock);
  }
  static std::vector<uint8_t> Read(R7Texture& texture, int32_t format) {
    R7TextureLockRequest read;
    read.mbRead = true;
    read.mFormat = format;
    R7TextureLock lock;
    std::vector<uint8_t> bytes;
    if (!texture.LockSurface(lock, read)) return bytes;
    for (int32_t row = 0; row < lock.mRows; ++row)
      bytes.insert(bytes.end(), lock.mpData + row * lock.mPitch,
                   lock.mpData + row * lock.mPitch + (lock.mBitsPerBlock * lock.mBlocksPerRow + 7) / 8);
    texture.UnlockSurface(lock);
    return bytes;
  }
  static D3DFORMAT StoredFormat(R7Texture& texture) {
    IDirect3DSurface9* surface = texture.GetSurface(0, 0);
    D3DSURFACE_DESC desc{};
    if (surface) {
      surface->GetDesc(&desc);
      surface->Release();
    }
    return desc.Format;
  }
  // The value read as colour at pixel (x, y): {red, green, blue, alpha}.
  static std::vector<int> Texel(const std::vector<uint8_t>& argb, int x, int y) {
    const uint8_t* p = &argb[static_cast<size_t>(y * 8 + x) * 4];
    return {p[2], p[1], p[0], p[3]};
  }
};

TEST_F(OneChannelTextureTest, WithoutATI1TheBlocksAreTheAlphaOfDXT5) {
  gProfile.RemoveFormat(D3DFMT_ATI1);
  ASSERT_TRUE(Create());
  R7Texture texture;
  MakeTexture(texture);
  ASSERT_EQ(StoredFormat(texture), D3DFMT_DXT5);

  // Stored: each block in the first half of a DXT5 block, the colour half zero.
  std::vector<uint8_t> expanded(64, 0);
  const std::vector<uint8_t> blocks = OneChannelBlocks();
  for (int i = 0; i < 4; ++i) std::memcpy(&expanded[i * 16], &blocks[i * 8], 8);
  EXPECT_EQ(Read(texture, eSurface_DXT5), expanded);
  // Read back in its own format: the same blocks as written.
  EXPECT_EQ(Read(texture, eSurface_DXT5A), blocks);
  // As colour: the value is the alpha, over black.
  const std::vector<uint8_t> argb = Read(texture, eSurface_ARGB8);
  ASSERT_EQ(argb.size(), 256u);
  EXPECT_EQ(Texel(argb, 1, 1), (std::vector<int>{0, 0, 0, 40}));
  EXPECT_EQ(Texel(argb, 6, 1), (std::vector<int>{0, 0, 0, 80}));
  EXPECT_EQ(Texel(argb, 1, 6), (std::vector<int>{0, 0, 0, 120}));
  EXPECT_EQ(Texel(argb, 7, 7), (std::vector<int>{0, 0, 0, 160}));
}

TEST_F(OneChannelTextureTest, WithATI1TheBlocksAreKeptAndReadAsOnTheOtherDevice) {
  ASSERT_TRUE(Create());
  R7Texture texture;
  MakeTexture(texture);
  ASSERT_EQ(StoredFormat(texture), D3DFMT_ATI1);
  EXPECT_EQ(Read(texture, eSurface_DXT5A), OneChannelBlocks());
  const std::vector<uint8_t> argb = Read(texture, eSurface_ARGB8);
  ASSERT_EQ(argb.size(), 256u);
  EXPECT_EQ(Texel(argb, 1, 1), (std::vector<int>{0, 0, 0, 40}));
  EXPECT_EQ(Texel(argb, 7, 7), (std::vector<int>{0, 0, 0, 160}));
}

// Expanding puts block i at 16 * i with eight zero bytes behind it; compacting
// takes it back, also for a size that is not whole blocks.
TEST(CompressedBlocks, ExpandAndCompactAreInverse) {
  const std::vector<uint8_t> blocks = OneChannelBlocks();
  std::vector<uint8_t> expanded(64, 0xEE), back(32, 0);
  ExpandCompressedBlocks(expanded.data(), blocks.data(), 7, 5);  // 2 x 2 blocks
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(std::memcmp(&expanded[i * 16], &blocks[i * 8], 8), 0) << i;
    EXPECT_EQ(std::vector<uint8_t>(expanded.begin() + i * 16 + 8, expanded.begin() + i * 16 + 16),
              std::vector<uint8_t>(8, 0)) << i;
  }
  CompactCompressedBlocks(back.data(), expanded.data(), 7, 5);
  EXPECT_EQ(back, blocks);
}

}  // namespace
