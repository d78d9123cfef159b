// Inline boxes and their builder (InlineBox.h).
#include "text/layout/InlineBox.h"

#include "text/layout/TextQuadBuilder.h"

namespace {

// The advance of c in the style; 0 without a glyph record.
float GlyphAdvance(const Font* font, uint32_t c, const TextStyle& style) {
  const Font::GlyphInfo* glyph = font ? font->GetGlyphInfo(c) : nullptr;
  return glyph ? glyph->mXAdvance * style.kerning * style.glyphScale : 0.0f;
}

// Vertical measures take the glyph scale but not the kerning, which only stretches advances. A
// font handle that yields nothing gives 0.
float FontLineHeight(const TextStyle& style) {
  const Font* font = style.font.Get();
  return font ? font->mHeight * style.glyphScale : 0.0f;
}

// With height 40, base 30 and glyph scale 0.5 the descent is 5.
float FontDescent(const TextStyle& style) {
  const Font* font = style.font.Get();
  return font ? (font->mHeight - font->mBase) * style.glyphScale : 0.0f;
}

// How far the descent reaches below ref.
float DescentBelow(float descent, float ref) { return descent > ref ? descent - ref : 0.0f; }

}  // namespace

// fetch_add returns the count before the change, so adding delta again gives this call's own
// result, and just the call that reaches zero deletes. The count starts at 0; the box may be gone
// on return.
void IInlineBox::ModifyRefCount(int32_t delta) {
  if (mRefCount.fetch_add(delta) + delta == 0) delete this;
}

// --- TextInlineBox ------------------------------------------------------------------------------------

TextInlineBox::TextInlineBox(const std::vector<uint32_t>& codePoints, const TextStyle& style)
    : mStyle(style), mCodePoints(codePoints) {
  const Font* font = mStyle.font.Get();
  for (uint32_t c : mCodePoints) mWidth += GlyphAdvance(font, c, mStyle);
  mHeight = FontLineHeight(mStyle);
}

// Changes the box itself, so every holder of it sees the shorter run, and a second call returns 0.
// BuildLine takes the result off the line's width and counts glyphs only afterwards. A box left
// without characters keeps its height.
float TextInlineBox::TrimTrailingWhitespace() {
  const Font* font = mStyle.font.Get();
  float trimmed = 0.0f;
  while (!mCodePoints.empty() && (mCodePoints.back() == 32 || mCodePoints.back() == 9)) {
    trimmed += GlyphAdvance(font, mCodePoints.back(), mStyle);
    mCodePoints.pop_back();
  }
  mWidth -= trimmed;
  return trimmed;
}

float TextInlineBox::GetDescent() const { return FontDescent(mStyle); }
// With height 40, descent 10 and ref 6 the box reaches from -4 to 36. BuildLine compares descents
// by whole units, so ref may exceed a descent by a fraction; the bottom is then 0.
float TextInlineBox::GetTop(float ref) const { return mHeight - DescentBelow(GetDescent(), ref); }
float TextInlineBox::GetBottom(float ref) const { return -DescentBelow(GetDescent(), ref); }

void TextInlineBox::Draw(float x, float y, float ref, int32_t glyphIndex, TextQuadBuilder& builder) const {
  Font* font = mStyle.font.Get();
  if (!font) return;
  const float bottom = y - DescentBelow(GetDescent(), ref);
  for (uint32_t c : mCodePoints) {
    const Font::GlyphInfo* glyph = font->GetGlyphInfo(c);
    if (glyph && glyph->mWidth > 0.0f) {
      R7Texture* page = font->GetGlyphTexture(glyph);
      // Spaces and tabs add no quad but still move x on below, as does a glyph without a page.
      if (c != 32 && c != 9 && page)
        builder.AddGlyph(glyphIndex, page, glyph, mStyle.font, x, bottom, mStyle.skew, mStyle.color,
                         mStyle.shadowHeight, mStyle.shadowColor, mStyle.glyphScale);
      x += glyph->mXAdvance * mStyle.glyphScale * mStyle.kerning;
    }
    // Counts undrawn characters too, in step with GetGlyphCount, so later page indices stay
    // aligned.
    ++glyphIndex;
  }
}

// --- ImageInlineBox -----------------------------------------------------------------------------------

ImageInlineBox::ImageInlineBox(const Handle<R7Texture>& texture, float offset, const TextStyle& style)
    : mStyle(style), mOffset(offset * style.imageScale), mTexture(texture) {
  // The size is taken once, here; Draw asks for the texture again.
  if (const R7Texture* object = mTexture.Get()) {
    mWidth = static_cast<float>(object->mWidth) * mStyle.imageScale;
    mHeight = static_cast<float>(object->mHeight) * mStyle.imageScale;
  }
}

void ImageInlineBox::Draw(float x, float y, float ref, int32_t glyphIndex, TextQuadBuilder& builder) const {
  R7Texture* texture = mTexture.Get();
  if (!texture) return;
  // The same height as y + GetBottom(ref): with y 100, ref 6 and a scaled offset of 2 the picture
  // stands at 108.
  builder.AddImage(glyphIndex, texture, x, y + ref + mOffset, mStyle.imageColor, mStyle.shadowHeight,
                   mStyle.shadowColor, mStyle.imageScale);
}

// --- LineBreakInlineBox -------------------------------------------------------------------------------

LineBreakInlineBox::LineBreakInlineBox(const TextStyle& style) : mHeight(FontLineHeight(style)), mStyle(style) {}

float LineBreakInlineBox::GetDescent() const { return FontDescent(mStyle); }
float LineBreakInlineBox::GetTop(float ref) const { return mHeight - DescentBelow(GetDescent(), ref); }
float LineBreakInlineBox::GetBottom(float ref) const { return -DescentBelow(GetDescent(), ref); }

// --- InlineBoxBuilder ---------------------------------------------------------------------------------

void InlineBoxBuilder::AddChar(uint32_t codePoint, const TextStyle& style) {
  // The characters of one span share its style object: only a new span's
  // style needs comparing.
  if (mpPendingStyle != &style && (!mpPendingStyle || *mpPendingStyle != style)) {
    // Must come before the style changes: Flush gives the waiting characters the style
    // mpPendingStyle points to.
    Flush();
    // Only the address is kept, so the style object must outlive its use here; the boxes hold
    // their own copies.
    mpPendingStyle = &style;
  }
  mPending.push_back(codePoint);
}

void InlineBoxBuilder::AddImage(const Handle<R7Texture>& texture, float offset, const TextStyle& style) {
  // Text emitted before the picture must enter the list first.
  Flush();
  // Remembered so that a line break right after the picture takes the picture's style.
  if (!mpPendingStyle || *mpPendingStyle != style) mpPendingStyle = &style;
  mOut.push_back(Ptr<IInlineBox>(new ImageInlineBox(texture, offset, style)));
}

void InlineBoxBuilder::AddLineBreak(const TextStyle& fallback) {
  Flush();
  if (!mpPendingStyle) mpPendingStyle = &fallback;
  mOut.push_back(Ptr<IInlineBox>(new LineBreakInlineBox(*mpPendingStyle)));
}

// The style pointer is set whenever characters wait, since AddChar sets it first. It survives the
// flush for a following line break. Callers must flush at the end, as FlowInlineBoxes does, or the
// last run is lost.
void InlineBoxBuilder::Flush() {
  if (mPending.empty()) return;
  mOut.push_back(Ptr<IInlineBox>(new TextInlineBox(mPending, *mpPendingStyle)));
  mPending.clear();
}
