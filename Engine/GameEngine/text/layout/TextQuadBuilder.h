// Glyph and picture quads of drawn text, batched by texture.
//
// Every visible glyph and every picture becomes one quad. A TextQuadLayer
// groups its quads by texture: bitmap glyphs, then distance-field glyphs,
// then pictures, each in ascending texture address; it writes 4 vertices per
// quad and one draw range per batch. TextQuadBuilder keeps two layers, the
// drop shadow (written first, so it lies under the text) and the main one,
// and records in the caller's tables which texture each glyph index uses.
//
// Ownership: layers keep pointers to glyph records and textures, which must
// outlive the writing; the font sets hold handles. The texture tables belong
// to the caller and must hold an entry for every glyph index passed.
// Threads: main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "containers/DCArray.h"
#include "containers/Set.h"
#include "core/Color.h"
#include "handles/Handle.h"
#include "render/device/Font.h"
#include "render/device/R7Texture.h"

// The vertex of text quads (24 bytes): position, texture coordinate and
// colour bytes red, green, blue, alpha (each component clamped to 0..1, x 255,
// truncated).
struct TextVertex {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float u = 0.0f;
  float v = 0.0f;
  uint8_t color[4] = {0, 0, 0, 0};

  static void PackColor(const Color& c, uint8_t out[4]);
};
static_assert(sizeof(TextVertex) == 24 && offsetof(TextVertex, u) == 12 && offsetof(TextVertex, color) == 20);

// One draw: the batch's texture, its index and vertex counts (6 and 4 per
// quad) and whether its glyphs are distance fields.
struct TextDrawRange {
  R7Texture* texture = nullptr;
  int32_t indexCount = 0;
  int32_t vertexCount = 0;
  uint8_t distanceField = 0;
};

using TextDrawRangeList = DCArray<TextDrawRange>;
using TextGlyphTextureTable = DCArray<R7Texture*>;
using TextFontSet = Set<Handle<Font>>;

class TextQuadLayer {
 public:
  TextQuadLayer() = default;
  TextQuadLayer(const TextQuadLayer&) = delete;     // it points into its own maps
  TextQuadLayer& operator=(const TextQuadLayer&) = delete;

  void AddGlyph(R7Texture* texture, const Font::GlyphInfo* glyph, const Handle<Font>& font, float x, float y,
                float skew, const Color& color, float scale);
  void AddImage(R7Texture* texture, float x, float y, float width, float height, const Color& color, float scale);
  int32_t CountVertices() const;
  // Writes the batches' vertices from vertices on, appending one range per
  // batch; the number of vertices written.
  int32_t WriteVertices(TextVertex* vertices, TextDrawRangeList& ranges) const;
  void CollectFonts(TextFontSet& fonts) const;

 private:
  struct GlyphRecord {
    const Font::GlyphInfo* glyph;
    float fontHeight;
    float x, y, skew;
    Color color;
    float scale;
  };
  struct ImageRecord {
    float x, y, width, height;
    Color color;
    float scale;
  };

  TextFontSet mFonts;
  std::map<R7Texture*, std::vector<GlyphRecord>> mBitmapGlyphs;
  std::map<R7Texture*, std::vector<GlyphRecord>> mDistanceFieldGlyphs;
  std::map<R7Texture*, std::vector<ImageRecord>> mImages;
  // The last glyph's font and batch (map nodes stay where they are).
  const HandleObjectInfo* mpLastFont = nullptr;
  const R7Texture* mpLastTexture = nullptr;
  const std::map<R7Texture*, std::vector<GlyphRecord>>* mpLastBatches = nullptr;
  std::vector<GlyphRecord>* mpLastGlyphs = nullptr;
};

class TextQuadBuilder {
 public:
  TextQuadBuilder(TextGlyphTextureTable& mainTextures, TextGlyphTextureTable& shadowTextures)
      : mMainTextures(mainTextures), mShadowTextures(shadowTextures) {}

  void AddGlyph(int32_t glyphIndex, R7Texture* texture, const Font::GlyphInfo* glyph, const Handle<Font>& font,
                float x, float y, float skew, const Color& color, float shadowHeight, const Color& shadowColor,
                float scale);
  void AddImage(int32_t glyphIndex, R7Texture* texture, float x, float y, const Color& color, float shadowHeight,
                const Color& shadowColor, float scale);
  int32_t CountVertices() const;
  // Shadow vertices first, then the main ones; the total written.
  int32_t WriteVertices(TextVertex* vertices, TextDrawRangeList& mainRanges, TextDrawRangeList& shadowRanges) const;
  void CollectFonts(TextFontSet& fonts) const;      // main layer's, then the shadow's

 private:
  void Record(TextGlyphTextureTable& table, int32_t glyphIndex, R7Texture* texture);

  TextQuadLayer mMain;
  TextQuadLayer mShadow;
  TextGlyphTextureTable& mMainTextures;
  TextGlyphTextureTable& mShadowTextures;
};
