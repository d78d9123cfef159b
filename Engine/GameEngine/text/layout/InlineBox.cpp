// Inline boxes and their builder (InlineBox.h).
#include "text/layout/InlineBox.h"

#include "text/layout/TextQuadBuilder.h"

void IInlineBox::ModifyRefCount(int32_t delta) {
  if (mRefCount.fetch_add(delta) + delta == 0) delete this;
}

// TODO(text): measures and drawing
TextInlineBox::TextInlineBox(const std::vector<uint32_t>& codePoints, const TextStyle& style)
    : mStyle(style), mCodePoints(codePoints) {}
float TextInlineBox::TrimTrailingWhitespace() { return 0.0f; }
float TextInlineBox::GetDescent() const { return 0.0f; }
float TextInlineBox::GetTop(float) const { return mHeight; }
float TextInlineBox::GetBottom(float) const { return 0.0f; }
void TextInlineBox::Draw(float, float, float, int32_t, TextQuadBuilder&) const {}

ImageInlineBox::ImageInlineBox(const Handle<R7Texture>& texture, float offset, const TextStyle& style)
    : mStyle(style), mOffset(offset * style.imageScale), mTexture(texture) {}
void ImageInlineBox::Draw(float, float, float, int32_t, TextQuadBuilder&) const {}

LineBreakInlineBox::LineBreakInlineBox(const TextStyle& style) : mStyle(style) {}
float LineBreakInlineBox::GetDescent() const { return 0.0f; }
float LineBreakInlineBox::GetTop(float) const { return mHeight; }
float LineBreakInlineBox::GetBottom(float) const { return 0.0f; }

void InlineBoxBuilder::AddChar(uint32_t, const TextStyle&) {}
void InlineBoxBuilder::AddImage(const Handle<R7Texture>&, float, const TextStyle&) {}
void InlineBoxBuilder::AddLineBreak(const TextStyle&) {}
void InlineBoxBuilder::Flush() {}
