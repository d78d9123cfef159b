// Glyph and picture quads: the vertex and its colour bytes, the corners and
// texture coordinates of glyph and picture quads, batching by texture with
// distance-field glyphs and pictures after bitmap glyphs, the shadow layer
// written first, and the boxes of a line drawn into a builder.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <vector>

#include "text/layout/InlineBox.h"
#include "text/layout/TextLayoutTestSupport.h"
#include "text/layout/TextQuadBuilder.h"

namespace {

using textlayouttest::LayoutFixture;

struct Quad {
  float x0, y0, x1, y1, x2, y2, x3, y3;
};

TEST(TextVertexFormat, TwentyFourBytesWithClampedColourBytes) {
  EXPECT_EQ(sizeof(TextVertex), 24u);
  EXPECT_EQ(offsetof(TextVertex, x), 0u);
  EXPECT_EQ(offsetof(TextVertex, z), 8u);
  EXPECT_EQ(offsetof(TextVertex, u), 12u);
  EXPECT_EQ(offsetof(TextVertex, v), 16u);
  EXPECT_EQ(offsetof(TextVertex, color), 20u);
  const struct Case {
    float component;
    uint8_t byte;
  } cases[] = {{-1.0f, 0}, {0.0f, 0}, {0.5f, 127}, {0.999f, 254}, {1.0f, 255}, {7.0f, 255}, {std::nanf(""), 0}};
  for (const Case& c : cases) {
    uint8_t bytes[4];
    TextVertex::PackColor(Color(c.component, 1.0f, 0.0f, 0.5f), bytes);
    EXPECT_EQ(bytes[0], c.byte) << c.component;
    EXPECT_EQ(bytes[1], 255);
    EXPECT_EQ(bytes[2], 0);
    EXPECT_EQ(bytes[3], 127);
  }
}

class TextQuadBuilderTest : public LayoutFixture {
 protected:
  void SetUp() override {
    LayoutFixture::SetUp();
    for (int32_t page = 0; page < mFontObject.GetTexturePageCount(); ++page) {
      mFontObject.GetTexture(page)->mWidth = 64;
      mFontObject.GetTexture(page)->mHeight = 32;
    }
    for (int32_t i = 0; i < kGlyphs; ++i) {
      mMainTextures.Add(nullptr);
      mShadowTextures.Add(nullptr);
    }
  }
  // Writes the builder; the vertices, shadow ones first.
  std::vector<TextVertex> Write(const TextQuadBuilder& builder) {
    std::vector<TextVertex> vertices(static_cast<size_t>(builder.CountVertices()));
    EXPECT_EQ(builder.WriteVertices(vertices.data(), mMainRanges, mShadowRanges), static_cast<int32_t>(vertices.size()));
    return vertices;
  }
  static Quad Corners(const TextVertex* v) {
    return {v[0].x, v[0].y, v[1].x, v[1].y, v[2].x, v[2].y, v[3].x, v[3].y};
  }
  R7Texture* Page(int32_t page) { return mFontObject.GetTexture(page); }

  static constexpr int32_t kGlyphs = 8;
  TextGlyphTextureTable mMainTextures;
  TextGlyphTextureTable mShadowTextures;
  TextDrawRangeList mMainRanges;
  TextDrawRangeList mShadowRanges;
};

// With skew 0 a glyph is a rectangle whose bottom-left corner is (x + x
// offset, bottom of the glyph); skew leans its top right and its bottom
// left, both scaled; texture coordinates move half a texel.
TEST_F(TextQuadBuilderTest, GlyphQuadsFollowTheGlyphRecord) {
  const Font::GlyphInfo* glyph = mFontObject.GetGlyphInfo('A');  // 8 x 16, x offset 1, y offset 2
  const struct Case {
    float skew, scale;
    Quad quad;
  } cases[] = {
      // top = 100 + 20s - 2s; bottom = top - 16s; left = 50 + s; right = left + 8s
      {0.0f, 1.0f, {51, 118, 51, 102, 59, 102, 59, 118}},
      {0.0f, 2.0f, {52, 136, 52, 104, 68, 104, 68, 136}},
      {1.5f, 2.0f, {55, 136, 49, 104, 65, 104, 71, 136}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale + c.skew);
    TextQuadBuilder builder(mMainTextures, mShadowTextures);
    builder.AddGlyph(0, Page(0), glyph, mFont, 50.0f, 100.0f, c.skew, Color(1, 0, 0, 1), 0.0f, Color(), c.scale);
    const std::vector<TextVertex> v = Write(builder);
    ASSERT_EQ(v.size(), 4u);
    const Quad q = Corners(v.data());
    EXPECT_EQ(std::vector<float>({q.x0, q.y0, q.x1, q.y1, q.x2, q.y2, q.x3, q.y3}),
              std::vector<float>({c.quad.x0, c.quad.y0, c.quad.x1, c.quad.y1, c.quad.x2, c.quad.y2, c.quad.x3,
                                  c.quad.y3}));
    const float du = 0.5f / 64, dv = 0.5f / 32;
    EXPECT_EQ(v[0].u, glyph->mGlyph.left + du);
    EXPECT_EQ(v[0].v, glyph->mGlyph.top + dv);
    EXPECT_EQ(v[2].u, glyph->mGlyph.right + du);
    EXPECT_EQ(v[2].v, glyph->mGlyph.bottom + dv);
    EXPECT_EQ(v[1].z, 0.0f);
    EXPECT_EQ(v[3].color[0], 255);
    EXPECT_EQ(v[3].color[1], 0);
    mMainRanges.ClearElements();
  }
}

TEST_F(TextQuadBuilderTest, PictureQuadsSpanTheTextureScaledWithItsUVWindow) {
  R7Texture picture;
  picture.mWidth = 20;
  picture.mHeight = 10;
  picture.mUVOffset = Vector2(0.25f, 0.5f);
  picture.mUVScale = Vector2(0.5f, 0.25f);
  TextQuadBuilder builder(mMainTextures, mShadowTextures);
  builder.AddImage(3, &picture, 5.0f, 7.0f, Color(0, 0, 1, 1), 0.0f, Color(), 2.0f);
  const std::vector<TextVertex> v = Write(builder);
  ASSERT_EQ(v.size(), 4u);
  const Quad q = Corners(v.data());
  EXPECT_EQ(std::vector<float>({q.x0, q.y0, q.x1, q.y1, q.x2, q.y2, q.x3, q.y3}),
            std::vector<float>({5, 27, 5, 7, 45, 7, 45, 27}));
  const float uL = 0.25f + 0.5f / 20, vT = 0.5f + 0.5f / 10;
  EXPECT_EQ(v[0].u, uL);
  EXPECT_EQ(v[0].v, vT);
  EXPECT_EQ(v[2].u, uL + 0.5f);
  EXPECT_EQ(v[2].v, vT + 0.25f);
  EXPECT_EQ(mMainTextures[3], &picture);
  ASSERT_EQ(mMainRanges.GetSize(), 1);
  EXPECT_EQ(mMainRanges[0].indexCount, 6);
}

// One range per texture, whatever order the glyphs came in: bitmap glyphs
// by ascending texture address, then distance-field glyphs (flagged), then
// pictures. The shadow layer's quads come first in memory, offset by the
// shadow height, and only glyphs with a shadow enter its table.
TEST_F(TextQuadBuilderTest, QuadsBatchByTextureWithTheShadowFirst) {
  Font fieldObject;
  texttest::FillTestFont(fieldObject);
  fieldObject.mIsDistanceField = true;
  const Handle<Font> field = Register<Font>("field.font", &fieldObject);
  R7Texture picture;
  const Font::GlyphInfo* a = mFontObject.GetGlyphInfo('a');
  const Color white(1, 1, 1, 1), black(0, 0, 0, 1);

  TextQuadBuilder builder(mMainTextures, mShadowTextures);
  EXPECT_EQ(builder.CountVertices(), 0);
  builder.AddImage(0, &picture, 0, 0, white, 0.0f, black, 1.0f);
  builder.AddGlyph(1, fieldObject.GetTexture(0), a, field, 0, 0, 0, white, 0.0f, black, 1.0f);
  builder.AddGlyph(2, Page(2), a, mFont, 0, 0, 0, white, 0.0f, black, 1.0f);
  builder.AddGlyph(3, Page(1), a, mFont, 0, 0, 0, white, 0.0f, black, 1.0f);
  builder.AddGlyph(4, Page(2), a, mFont, 0, 0, 0, white, 0.0f, black, 1.0f);
  builder.AddGlyph(5, Page(1), a, mFont, 10.0f, 0, 0, white, 2.0f, black, 1.0f);
  const std::vector<TextVertex> v = Write(builder);
  ASSERT_EQ(v.size(), 4u * 7);

  ASSERT_EQ(mShadowRanges.GetSize(), 1);
  EXPECT_EQ(mShadowRanges[0].texture, Page(1));
  EXPECT_EQ(mShadowRanges[0].vertexCount, 4);
  EXPECT_EQ(v[1].x, 10.0f + 1.0f + 2.0f);  // the shadow's bottom-left corner, moved right and down
  EXPECT_EQ(v[1].color[0], 0);

  ASSERT_EQ(mMainRanges.GetSize(), 4);
  R7Texture* first = std::min(Page(1), Page(2));
  R7Texture* second = std::max(Page(1), Page(2));
  const struct {
    R7Texture* texture;
    int32_t vertices;
    uint8_t distanceField;
  } expected[] = {
      {first, 8, 0}, {second, 8, 0}, {fieldObject.GetTexture(0), 4, 1}, {&picture, 4, 0}};
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(mMainRanges[i].texture, expected[i].texture) << i;
    EXPECT_EQ(mMainRanges[i].vertexCount, expected[i].vertices) << i;
    EXPECT_EQ(mMainRanges[i].indexCount, expected[i].vertices / 4 * 6) << i;
    EXPECT_EQ(mMainRanges[i].distanceField, expected[i].distanceField) << i;
  }
  EXPECT_EQ(mMainTextures[5], Page(1));
  EXPECT_EQ(mShadowTextures[5], Page(1));
  for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(mShadowTextures[i], nullptr) << i;

  TextFontSet fonts;
  builder.CollectFonts(fonts);
  EXPECT_EQ(fonts.size(), 2u);
}

// A line's boxes drawn at the reference line: spaces advance without a
// quad, each glyph index names its texture, and the shadow follows the
// style's shadow height.
TEST_F(TextQuadBuilderTest, TextBoxesDrawOneQuadPerVisibleGlyph) {
  TextStyle style = Base();
  style.shadowHeight = 1.0f;
  const TextInlineBox box({'a', ' ', 0x4E01, 'b'}, style);
  TextQuadBuilder builder(mMainTextures, mShadowTextures);
  box.Draw(100.0f, 50.0f, textlayouttest::kDescent, 2, builder);
  const std::vector<TextVertex> v = Write(builder);
  ASSERT_EQ(v.size(), 4u * 3 * 2);
  EXPECT_EQ(mMainTextures[2], Page(0));
  EXPECT_EQ(mMainTextures[3], nullptr);
  EXPECT_EQ(mMainTextures[4], Page(1 + 0x4E01 % 5));
  EXPECT_EQ(mMainTextures[5], Page(0));
  EXPECT_EQ(mShadowTextures[4], Page(1 + 0x4E01 % 5));

  // The 'b' stands after 10 + 10 + 18 units; the glyph cell's bottom is the
  // reference line when the box's descent is the line's.
  float bLeft = 0.0f, bBottom = 0.0f;
  for (size_t i = 12; i < v.size(); i += 4)
    if (v[i].u == mFontObject.GetGlyphInfo('b')->mGlyph.left + 0.5f / 64 && v[i].color[0] == 255) {
      bLeft = v[i + 1].x;
      bBottom = v[i + 1].y - (texttest::kLineHeight - 2.0f - 16.0f);  // back from the glyph's bottom
    }
  EXPECT_EQ(bLeft, 100.0f + 38.0f + 1.0f);
  EXPECT_EQ(bBottom, 50.0f);
}

}  // namespace
