// The debug text in the demo's default font through the GL back end: a line
// drawn with DrawString shows the glyphs' coverage where their records put
// them and the background everywhere else. Written as PNG into the build
// folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "DrawPictureFixture.h"
#include "render/device/DebugDraw.h"
#include "render/device/Font.h"

namespace {

using namespace rendertest;

class FontPictureTest : public DrawPictureFixture {
 protected:
  void SetUp() override {
    DrawPictureFixture::SetUp();
    if (!mbReady) return;
    std::ifstream in("Demo/default.font", std::ios::binary);
    mFile.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    ASSERT_FALSE(mFile.empty()) << "Demo/default.font (made by the demo target)";
    mpFont = new Font;
    ASSERT_EQ(typetest::ReadBinary(CreateBufferStream(Symbol("default.font"), mFile.data(), mFile.size()), *mpFont), 1);
    ASSERT_EQ(mpFont->GetTexturePageCount(), 1);
    R7Texture& page = *mpFont->GetTexture(0);
    // One page of one mip: its texels are the file's last bytes (the data
    // section), kept here to know the coverage without reading the device.
    ASSERT_EQ(page.mNumMipLevels, 1u);
    ASSERT_EQ(page.mSurfaceFormat, eSurface_ARGB8);
    mPageWidth = static_cast<int32_t>(page.mWidth);
    const size_t texels = static_cast<size_t>(page.mWidth) * page.mHeight * 4;
    ASSERT_GT(mFile.size(), texels);
    mTexels.assign(mFile.end() - static_cast<std::ptrdiff_t>(texels), mFile.end());
    ASSERT_TRUE(page.EnsureLoadedAndValid());
    mFont = ObjectCacheManager::Get()->AddObject(ResourceAddress(Symbol("default.font")), mpFont,
                                                 GetTypeDescription<Font>());
    ASSERT_EQ(StaticRenderResources::GetDefaultFont(), mpFont);
  }
  void TearDown() override {
    if (HandleObjectInfo* record = mFont.GetHandleObjectInfo()) record->SetObject(nullptr);
    mFont.Clear();
    R7RenderResource::Delete(mpFont);
    DrawPictureFixture::TearDown();
  }
  // The coverage of texel (x, y) of a glyph's cell, 0 .. 255.
  uint8_t Coverage(const Font::GlyphInfo& glyph, int32_t x, int32_t y) const {
    const float size = static_cast<float>(mPageWidth);
    const int32_t left = static_cast<int32_t>(glyph.mGlyph.left * size + 0.5f);
    const int32_t top = static_cast<int32_t>(glyph.mGlyph.top * size + 0.5f);
    return mTexels[(static_cast<size_t>(top + y) * static_cast<size_t>(mPageWidth) + static_cast<size_t>(left + x)) * 4 + 3];
  }
  // The mean coverage of the 2 x 2 texels ending at (x, y) (the cell's
  // clear border outside it): pixel centres sit on integers, so the pixel
  // at x, y from a glyph's top-left corner samples the texels' shared corner.
  int Sampled(const Font::GlyphInfo& glyph, int32_t x, int32_t y) const {
    int sum = 0;
    for (int32_t ty = y - 1; ty <= y; ++ty)
      for (int32_t tx = x - 1; tx <= x; ++tx) {
        const bool inside = tx >= 0 && ty >= 0 && tx < glyph.mWidth && ty < glyph.mHeight;
        sum += inside ? Coverage(glyph, tx, ty) : 0;
      }
    return sum / 4;
  }

  typetest::Bytes mFile;
  typetest::Bytes mTexels;   // the page's, blue, green, red, alpha
  int32_t mPageWidth = 0;
  Font* mpFont = nullptr;
  HandleBase mFont;
};

// "HH" in white from (32, 48): over each "H" every pixel is white over the
// background by the coverage its texels give it (bright on the stems and
// the bar, the background between them); the second "H" starts one advance
// later; outside the line is background.
TEST_F(FontPictureTest, ALineOfDebugTextShowsItsGlyphsCoverage) {
  const Readback read = Draw(
      [](RenderView* view) {
        DebugDrawParams2D params;
        params.mTargetWidth = kSize;
        params.mTargetHeight = kSize;
        params.mColor = Color(1, 1, 1, 1);
        DebugDraw::DrawString(view, params, Vector2(0.25f, 0.375f), "HH", 2);
      },
      "debugdraw_text.png");
  ASSERT_TRUE(read.mbOk);
  ASSERT_EQ(read.mWidth, static_cast<uint32_t>(kSize));
  const Font::GlyphInfo& h = mpFont->mGlyphInfo['H'];
  ASSERT_GT(h.mWidth, 4.0f);
  int32_t covered = 0, clear = 0;
  for (int32_t glyph = 0; glyph < 2; ++glyph) {
    const int32_t left = 32 + static_cast<int32_t>(h.mXOffset + h.mXAdvance * static_cast<float>(glyph));
    const int32_t top = 48 + static_cast<int32_t>(h.mYOffset);
    // The quad's edges fall on pixel centres, where the rasterisers may
    // break the tie either way: only the pixels inside are checked.
    for (int32_t y = 1; y < static_cast<int32_t>(h.mHeight); ++y) {
      for (int32_t x = 1; x < static_cast<int32_t>(h.mWidth); ++x) {
        const int c = Sampled(h, x, y);
        const uint32_t px = static_cast<uint32_t>(left + x), py = static_cast<uint32_t>(top + y);
        // White over the background by the coverage.
        std::vector<int> expected;
        for (int background : kBackground) expected.push_back(background + (255 - background) * c / 255);
        ExpectNear(read.Pixel(px, py), expected, 4, px, py);
        covered += c >= 0x80;
        clear += c == 0;
      }
    }
  }
  EXPECT_GT(covered, 20) << "the stems and the bar";
  EXPECT_GT(clear, 20) << "between the stems";
  for (const auto& [x, y] : {std::pair{20u, 56u}, std::pair{64u, 30u}, std::pair{64u, 80u}, std::pair{110u, 56u}})
    EXPECT_EQ(read.Pixel(x, y), kBackground) << x << ", " << y;
}

}  // namespace
