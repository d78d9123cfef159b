// Elements and element spans (TextElement.h).
#include "text/layout/TextElement.h"

#include "text/layout/InlineBox.h"

// Elements pass themselves to the box builder with their span's style, and spans hold the elements
// and count their own references.
void TextElement::Emit(InlineBoxBuilder& builder, const TextStyle& style) const { builder.AddChar(mCodePoint, style); }

float ImageElement::Measure(const TextStyle& style) const {
  const R7Texture* texture = mTexture.Get();
  return texture ? style.imageScale * static_cast<float>(texture->mWidth) : 0.0f;
}

void ImageElement::Emit(InlineBoxBuilder& builder, const TextStyle& style) const {
  builder.AddImage(mTexture, mOffset, style);
}

void IElementSpan::ModifyRefCount(int32_t delta) {
  // fetch_add returns the count before the change, so adding delta gives the new one; the object
  // must not be touched after this line.
  if (mRefCount.fetch_add(delta) + delta == 0) delete this;
}

TextElementSpan::TextElementSpan(const std::vector<uint32_t>& codePoints, const TextStyle& style)
    : IElementSpan(style) {
  mElements.reserve(codePoints.size());
  for (uint32_t c : codePoints) mElements.emplace_back(c);
}
