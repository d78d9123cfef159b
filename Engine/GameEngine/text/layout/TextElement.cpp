// Elements and element spans (TextElement.h).
#include "text/layout/TextElement.h"

#include "text/layout/InlineBox.h"

float TextElement::Measure(const TextStyle& style) const {
  const Font* font = style.font.Get();
  const Font::GlyphInfo* glyph = font ? font->GetGlyphInfo(mCodePoint) : nullptr;
  return glyph ? style.glyphScale * glyph->mXAdvance * style.kerning : 0.0f;
}

void TextElement::Emit(InlineBoxBuilder& builder, const TextStyle& style) const { builder.AddChar(mCodePoint, style); }

float ImageElement::Measure(const TextStyle& style) const {
  const R7Texture* texture = mTexture.Get();
  return texture ? style.imageScale * static_cast<float>(texture->mWidth) : 0.0f;
}

void ImageElement::Emit(InlineBoxBuilder& builder, const TextStyle& style) const {
  builder.AddImage(mTexture, mOffset, style);
}

void IElementSpan::ModifyRefCount(int32_t delta) {
  if (mRefCount.fetch_add(delta) + delta == 0) delete this;
}

TextElementSpan::TextElementSpan(const std::vector<uint32_t>& codePoints, const TextStyle& style)
    : IElementSpan(style) {
  mElements.reserve(codePoints.size());
  for (uint32_t c : codePoints) mElements.emplace_back(c);
}
