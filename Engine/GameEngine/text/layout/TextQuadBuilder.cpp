// Glyph and picture quads (TextQuadBuilder.h).
#include "text/layout/TextQuadBuilder.h"

#include <algorithm>

namespace {

uint8_t PackComponent(float c) {
  if (!(c > 0.0f)) return 0;  // NaN too
  if (c >= 1.0f) return 255;
  // Only values strictly between 0 and 1 get here, so the product fits a byte; 0.5 gives 127.5,
  // stored as 127.
  return static_cast<uint8_t>(c * 255.0f);
}

void PutVertex(TextVertex& vertex, float x, float y, float u, float v, const uint8_t color[4]) {
  vertex.x = x;
  vertex.y = y;
  vertex.z = 0.0f;
  vertex.u = u;
  vertex.v = v;
  std::copy(color, color + 4, vertex.color);
}

}  // namespace

void TextVertex::PackColor(const Color& c, uint8_t out[4]) {
  out[0] = PackComponent(c.r);
  out[1] = PackComponent(c.g);
  out[2] = PackComponent(c.b);
  out[3] = PackComponent(c.a);
}

// --- TextQuadLayer ------------------------------------------------------------------------------------

void TextQuadLayer::AddGlyph(R7Texture* texture, const Font::GlyphInfo* glyph, const Handle<Font>& font, float x,
                             float y, float skew, const Color& color, float scale) {
  const Font* object = font.Get();
  // A null glyph or a font handle without an object adds no quad and leaves the remembered font
  // and batch as they were.
  if (!glyph || !object) return;
  // Runs of glyphs share a font and mostly a page: the set and the batch
  // are searched again only when either changes.
  if (font.GetHandleObjectInfo() != mpLastFont) {
    mFonts.insert(font);
    mpLastFont = font.GetHandleObjectInfo();
  }
  // One texture can have a batch in both maps, so the test below compares the map as well as the
  // texture.
  auto& batches = object->mIsDistanceField ? mDistanceFieldGlyphs : mBitmapGlyphs;
  if (texture != mpLastTexture || &batches != mpLastBatches) {
    // Indexing creates the batch on first use. Since the remembered map starts as null, the first
    // glyph takes this path even when its texture is null.
    mpLastGlyphs = &batches[texture];
    mpLastTexture = texture;
    mpLastBatches = &batches;
  }
  // The font's height is copied here, so writing the vertices later needs no font lookup; the
  // glyph itself is kept only as a pointer.
  mpLastGlyphs->push_back(GlyphRecord{glyph, object->mHeight, x, y, skew, color, scale});
}

void TextQuadLayer::AddImage(R7Texture* texture, float x, float y, float width, float height, const Color& color,
                             float scale) {
  mImages[texture].push_back(ImageRecord{x, y, width, height, color, scale});
}

int32_t TextQuadLayer::CountVertices() const {
  size_t records = 0;
  for (const auto* batches : {&mBitmapGlyphs, &mDistanceFieldGlyphs})
    for (const auto& [texture, glyphs] : *batches) records += glyphs.size();
  for (const auto& [texture, images] : mImages) records += images.size();
  // WriteVertices emits four vertices for each of these records, so the two must change together;
  // 3 glyphs and 1 picture give 16.
  return static_cast<int32_t>(4 * records);
}

// No capacity is passed, so the buffer must have room for CountVertices() vertices. Ranges are
// appended to whatever the list already holds.
int32_t TextQuadLayer::WriteVertices(TextVertex* vertices, TextDrawRangeList& ranges) const {
  TextVertex* out = vertices;
  auto addRange = [&ranges](R7Texture* texture, size_t records, uint8_t distanceField) {
    const int32_t n = static_cast<int32_t>(records);
    // A range holds counts but no start offset, so ranges must be added in the order their
    // vertices are written. Five quads give 30 indices and 20 vertices.
    ranges.Add(TextDrawRange{texture, 6 * n, 4 * n, distanceField});
  };
  // Half a texel, so that samples fall on texel centres.
  auto halfTexel = [](const R7Texture* texture, float& du, float& dv) {
    // A null texture or a zero size gives no shift instead of a division by zero; a width of 256
    // gives 0.5 / 256, about 0.00195.
    du = texture && texture->mWidth ? 0.5f / static_cast<float>(texture->mWidth) : 0.0f;
    dv = texture && texture->mHeight ? 0.5f / static_cast<float>(texture->mHeight) : 0.0f;
  };

  const uint8_t kFlags[2] = {0, 1};
  const std::map<R7Texture*, std::vector<GlyphRecord>>* glyphBatches[2] = {&mBitmapGlyphs, &mDistanceFieldGlyphs};
  for (int32_t kind = 0; kind < 2; ++kind) {
    for (const auto& [texture, glyphs] : *glyphBatches[kind]) {
      addRange(texture, glyphs.size(), kFlags[kind]);
      float du, dv;
      halfTexel(texture, du, dv);
      for (const GlyphRecord& r : glyphs) {
        const Font::GlyphInfo& g = *r.glyph;
        const float s = r.scale, sk = r.skew * s, left = r.x + g.mXOffset * s, w = g.mWidth * s;
        // Here y grows upwards. With y 100, font height 20, y offset 4, glyph height 12 and scale
        // 2, top is 100 + 40 - 8 = 132 and bottom is 132 - 24 = 108.
        const float top = r.y + r.fontHeight * s - g.mYOffset * s, bottom = top - g.mHeight * s;
        uint8_t color[4];
        TextVertex::PackColor(r.color, color);
        // Corners run top left, bottom left, bottom right, top right. Skew moves the top edge
        // right and the bottom edge left by the same amount, so skew 2 at scale 1.5 sets the edges
        // 6 apart.
        PutVertex(out[0], left + sk, top, g.mGlyph.left + du, g.mGlyph.top + dv, color);
        PutVertex(out[1], left - sk, bottom, g.mGlyph.left + du, g.mGlyph.bottom + dv, color);
        PutVertex(out[2], left + w - sk, bottom, g.mGlyph.right + du, g.mGlyph.bottom + dv, color);
        PutVertex(out[3], left + w + sk, top, g.mGlyph.right + du, g.mGlyph.top + dv, color);
        out += 4;
      }
    }
  }
  for (const auto& [texture, images] : mImages) {
    addRange(texture, images.size(), 0);
    float du, dv;
    halfTexel(texture, du, dv);
    float uL = 0.0f, vT = 0.0f, uR = 1.0f, vB = 1.0f;
    if (texture) {
      uL = texture->mUVOffset.x + du;
      vT = texture->mUVOffset.y + dv;
      // The left edge already includes the half texel, so the right edge is shifted by it too and
      // the sampled width stays equal to the texture's UV scale.
      uR = uL + texture->mUVScale.x;
      vB = vT + texture->mUVScale.y;
    }
    for (const ImageRecord& r : images) {
      // For pictures y is the bottom edge, and scaling keeps the bottom left corner in place: x
      // 10, width 64 and scale 0.5 put the right edge at 42.
      const float right = r.x + r.width * r.scale, top = r.y + r.height * r.scale;
      uint8_t color[4];
      TextVertex::PackColor(r.color, color);
      PutVertex(out[0], r.x, top, uL, vT, color);
      PutVertex(out[1], r.x, r.y, uL, vB, color);
      PutVertex(out[2], right, r.y, uR, vB, color);
      PutVertex(out[3], right, top, uR, vT, color);
      out += 4;
    }
  }
  return static_cast<int32_t>(out - vertices);
}

void TextQuadLayer::CollectFonts(TextFontSet& fonts) const {
  for (const Handle<Font>& font : mFonts) fonts.insert(font);
}

// --- TextQuadBuilder ----------------------------------------------------------------------------------

void TextQuadBuilder::AddGlyph(int32_t glyphIndex, R7Texture* texture, const Font::GlyphInfo* glyph,
                               const Handle<Font>& font, float x, float y, float skew, const Color& color,
                               float shadowHeight, const Color& shadowColor, float scale) {
  if (!glyph) return;
  if (shadowHeight > 0.0f) {
    // The shadow is the same glyph moved right and down; a shadow height of 2 turns (10, 20) into
    // (12, 18). The offset is not multiplied by the scale.
    mShadow.AddGlyph(texture, glyph, font, x + shadowHeight, y - shadowHeight, skew, shadowColor, scale);
    Record(mShadowTextures, glyphIndex, texture);
  }
  mMain.AddGlyph(texture, glyph, font, x, y, skew, color, scale);
  Record(mMainTextures, glyphIndex, texture);
}

void TextQuadBuilder::AddImage(int32_t glyphIndex, R7Texture* texture, float x, float y, const Color& color,
                               float shadowHeight, const Color& shadowColor, float scale) {
  // The size is passed unscaled because the layer applies the scale when writing. A null texture
  // still adds a quad, of zero size, which the vertex count includes.
  const float width = texture ? static_cast<float>(texture->mWidth) : 0.0f;
  const float height = texture ? static_cast<float>(texture->mHeight) : 0.0f;
  if (shadowHeight > 0.0f) {
    mShadow.AddImage(texture, x + shadowHeight, y - shadowHeight, width, height, shadowColor, scale);
    Record(mShadowTextures, glyphIndex, texture);
  }
  mMain.AddImage(texture, x, y, width, height, color, scale);
  Record(mMainTextures, glyphIndex, texture);
}

int32_t TextQuadBuilder::CountVertices() const { return mShadow.CountVertices() + mMain.CountVertices(); }

int32_t TextQuadBuilder::WriteVertices(TextVertex* vertices, TextDrawRangeList& mainRanges,
                                       TextDrawRangeList& shadowRanges) const {
  const int32_t shadow = mShadow.WriteVertices(vertices, shadowRanges);
  // The main vertices start right after the shadow's; with 8 shadow vertices they begin at
  // vertices + 8.
  return shadow + mMain.WriteVertices(vertices + shadow, mainRanges);
}

void TextQuadBuilder::CollectFonts(TextFontSet& fonts) const {
  mMain.CollectFonts(fonts);
  mShadow.CollectFonts(fonts);
}

// A glyph index outside the caller's table is not recorded.
void TextQuadBuilder::Record(TextGlyphTextureTable& table, int32_t glyphIndex, R7Texture* texture) {
  // A later call with the same glyph index replaces the texture recorded before.
  if (glyphIndex >= 0 && glyphIndex < table.GetSize()) table[glyphIndex] = texture;
}
