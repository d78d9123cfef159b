// Glyph and picture quads (TextQuadBuilder.h).
#include "text/layout/TextQuadBuilder.h"

// TODO(text): batches and vertices
void TextVertex::PackColor(const Color&, uint8_t out[4]) { out[0] = out[1] = out[2] = out[3] = 0; }
void TextQuadLayer::AddGlyph(R7Texture*, const Font::GlyphInfo*, const Handle<Font>&, float, float, float,
                             const Color&, float) {}
void TextQuadLayer::AddImage(R7Texture*, float, float, float, float, const Color&, float) {}
int32_t TextQuadLayer::CountVertices() const { return 0; }
int32_t TextQuadLayer::WriteVertices(TextVertex*, TextDrawRangeList&) const { return 0; }
void TextQuadLayer::CollectFonts(TextFontSet&) const {}
void TextQuadBuilder::AddGlyph(int32_t, R7Texture*, const Font::GlyphInfo*, const Handle<Font>&, float, float, float,
                               const Color&, float, const Color&, float) {}
void TextQuadBuilder::AddImage(int32_t, R7Texture*, float, float, const Color&, float, const Color&, float) {}
int32_t TextQuadBuilder::CountVertices() const { return 0; }
int32_t TextQuadBuilder::WriteVertices(TextVertex*, TextDrawRangeList&, TextDrawRangeList&) const { return 0; }
void TextQuadBuilder::CollectFonts(TextFontSet&) const {}
void TextQuadBuilder::Record(TextGlyphTextureTable&, int32_t, R7Texture*) {}
