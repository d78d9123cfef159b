// Streamed textures as the GL back end draws them: a screen draw of a
// texture whose smallest mips alone have arrived reads the rest first; a
// texture whose last read failed draws with the mips that arrived before it.
// Every mip of the test texture has a colour of its own, so the picture
// names the mip that was sampled. Written as PNG into the build folder.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "DrawPictureFixture.h"
#include "render/device/DebugDraw.h"

namespace texturestreamingpicturetest {

namespace {

using namespace rendertest;
using TextureStreamingPictureTest = DrawPictureFixture;

// Red, green and blue of the colour that fills mip `mip`.
std::vector<int> MipColour(uint32_t mip) {
  return {static_cast<int>(mip * 0x1F), static_cast<int>(0xF8 - mip * 0x10), 0x40};
}

// A square ARGB8 texture with its whole chain, each mip one colour, as a file.
typetest::Bytes MakeFile(uint16_t side) {
  R7Texture t;
  R7TextureCreateParams p;
  p.mWidth = p.mHeight = side;
  if (!t.Create(p)) return {};
  for (uint32_t mip = 0; mip < t.mNumMipLevels; ++mip) {
    R7TextureLock lock;
    R7TextureLockRequest request;
    request.mMip = static_cast<int32_t>(mip);
    request.mbWrite = true;
    if (!t.LockSurface(lock, request)) return {};
    const std::vector<int> c = MipColour(mip);
    const uint8_t texel[4] = {static_cast<uint8_t>(c[2]), static_cast<uint8_t>(c[1]), static_cast<uint8_t>(c[0]), 0xFF};
    for (int32_t row = 0; row < lock.mRows; ++row)
      for (int32_t x = 0; x < lock.mBlocksPerRow; ++x) std::memcpy(lock.mpData + row * lock.mPitch + 4 * x, texel, 4);
    t.UnlockSurface(lock);
  }
  int32_t result = 0;
  typetest::Bytes bytes = typetest::StreamBytes(typetest::WriteBinary(t, &result));
  return result == 1 ? bytes : typetest::Bytes();
}

// A stream whose reads past `limit` fail.
class FailingStream : public DataStream {
 public:
  FailingStream(Ptr<DataStream> inner, uint64_t limit)
      : DataStream(inner->GetResourceAddress()), mpInner(inner), mLimit(limit) {}
  bool Read(DataStreamOp& op) override { return op.mOffset + op.mSize <= mLimit && mpInner->Read(op); }
  bool Write(DataStreamOp&) override { return false; }
  void GetInfo(DataStreamInfo& info) override { mpInner->GetInfo(info); }

 private:
  Ptr<DataStream> mpInner;
  uint64_t mLimit;
};

void Pump(R7Texture& t) {
  for (int32_t i = 0; i < 20000 && t.IsReadPending(); ++i) {
    AsyncStreamManager::Get()->ProcessCompletions(0);
    if (t.IsReadPending()) std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
  ASSERT_FALSE(t.IsReadPending());
}

// A 64 x 64 texture drawn one texel per pixel over columns and rows 32-95,
// so the sampler wants mip 0. Only the two smallest mips have arrived when
// the sprite is drawn; a screen draw asks for every surface and its frame
// reads them in before it draws, so the picture shows mip 0 at once.
TEST_F(TextureStreamingPictureTest, AScreenDrawOfAHalfLoadedTextureReadsItInFirst) {
  const typetest::Bytes file = MakeFile(64);
  ASSERT_FALSE(file.empty());
  R7Texture t;
  ASSERT_EQ(typetest::ReadBinary(CreateBufferStream(Symbol("mips.d3dtx"), const_cast<uint8_t*>(file.data()), file.size()), t), 1);
  ASSERT_EQ(t.mNumMipLevels, 7u);
  t.MarkRequested();
  ASSERT_TRUE(t.RequestMipLevels(2.0f));
  Pump(t);
  ASSERT_EQ(t.mNumSurfacesLoaded, 2u);
  ASSERT_TRUE(t.HasStreamData());
  auto sprite = [&t](RenderView* view) {
    DebugDraw::DrawSprite(view->GetPass(4), &t, Vector2(0.25f, 0.25f), Vector2(0.5f, 0.5f), 0.0f, Color(1, 1, 1, 1));
  };
  const Readback read = Draw(sprite, "streaming_read_in_first.png");
  ASSERT_TRUE(read.mbOk);
  EXPECT_EQ(t.mNumSurfacesLoaded, 7u);
  EXPECT_FALSE(t.HasStreamData());
  ExpectNear(read.Pixel(64, 64), MipColour(0), 2, 64, 64);
  ExpectNear(read.Pixel(40, 88), MipColour(0), 2, 40, 88);
  EXPECT_EQ(read.Pixel(16, 16), kBackground);
}

// A 256 x 256 texture streams in two reads: mips 8-1, then mip 0, whose
// read fails. The texture keeps mips 8-1 and, drawn one texel per pixel
// over the whole view (so the sampler wants mip 0), shows mip 1, silently.
TEST_F(TextureStreamingPictureTest, AFailedReadDrawsWhatArrived) {
  const typetest::Bytes file = MakeFile(256);
  ASSERT_FALSE(file.empty());
  R7Texture t;
  Ptr<DataStream> bytes = CreateBufferStream(Symbol("mips.d3dtx"), const_cast<uint8_t*>(file.data()), file.size());
  ASSERT_EQ(typetest::ReadBinary(Ptr<DataStream>(new FailingStream(bytes, file.size() - 1000)), t), 1);
  t.MarkRequested();
  ASSERT_TRUE(t.RequestAllSurfaces());
  Pump(t);
  EXPECT_EQ(t.mNumSurfacesLoaded, 8u);
  EXPECT_FALSE(t.HasStreamData());
  const Readback read = Draw(
      [&t](RenderView* view) {
        DebugDraw::DrawSprite(view->GetPass(4), &t, Vector2(0.0f, 0.0f), Vector2(2.0f, 2.0f), 0.0f, Color(1, 1, 1, 1));
      },
      "streaming_failed_read.png");
  ASSERT_TRUE(read.mbOk);
  for (const auto& [x, y] : {std::pair{8u, 8u}, std::pair{64u, 64u}, std::pair{120u, 100u}})
    ExpectNear(read.Pixel(x, y), MipColour(1), 2, x, y);
}

}  // namespace

}  // namespace texturestreamingpicturetest
