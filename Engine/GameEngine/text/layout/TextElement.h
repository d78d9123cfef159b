// Elements and element spans of parsed rich text.
//
// An element is one thing the line filler places: a character
// (TextElement) or an inline picture (ImageElement). An element span is a
// run of elements that share one TextStyle: the characters of one text chunk
// (TextElementSpan) or exactly one picture (ImageElementSpan).
//
// Ownership: spans are shared by Ptr<IElementSpan> with an atomic count and
// delete themselves when the last reference goes; elements live inside their
// span. Threads: main thread only (the count itself is atomic).
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "handles/Handle.h"
#include "handles/Ptr.h"
#include "render/device/R7Texture.h"
#include "text/layout/TextStyle.h"

class InlineBoxBuilder;

class TextElement;

class IElement {
 public:
  virtual ~IElement() = default;
  virtual bool IsLineBreak() const = 0;             // characters 10 and 13
  virtual bool IsWhitespace() const = 0;            // characters 32 and 9
  virtual float Measure(const TextStyle& style) const = 0;  // advance in layout units
  virtual void Emit(InlineBoxBuilder& builder, const TextStyle& style) const = 0;
  // The character element, or null for a picture (the breaking rules look
  // at pairs of characters).
  const TextElement* AsText() const;

 protected:
  explicit IElement(bool isText) : mIsText(isText) {}
  IElement(const IElement&) = default;
  IElement& operator=(const IElement&) = default;

 private:
  bool mIsText;
};

class TextElement final : public IElement {
 public:
  explicit TextElement(uint32_t codePoint) : IElement(true), mCodePoint(codePoint) {}
  bool IsLineBreak() const override { return mCodePoint == 10 || mCodePoint == 13; }
  bool IsWhitespace() const override { return mCodePoint == 32 || mCodePoint == 9; }
  // glyphScale x advance x kerning; 0 when the font has no glyph to measure.
  float Measure(const TextStyle& style) const override;
  void Emit(InlineBoxBuilder& builder, const TextStyle& style) const override;
  uint32_t GetCodePoint() const { return mCodePoint; }

 private:
  uint32_t mCodePoint;
};

inline const TextElement* IElement::AsText() const { return mIsText ? static_cast<const TextElement*>(this) : nullptr; }

// Here, so that the line filler's direct calls inline it.
inline float TextElement::Measure(const TextStyle& style) const {
  const Font* font = style.font.Get();
  const Font::GlyphInfo* glyph = font ? font->GetGlyphInfo(mCodePoint) : nullptr;
  return glyph ? style.glyphScale * glyph->mXAdvance * style.kerning : 0.0f;
}

class ImageElement final : public IElement {
 public:
  ImageElement(const Handle<R7Texture>& texture, float offset) : IElement(false), mTexture(texture), mOffset(offset) {}
  bool IsLineBreak() const override { return false; }
  bool IsWhitespace() const override { return false; }
  // imageScale x the picture's width; 0 when the picture can no longer be had.
  float Measure(const TextStyle& style) const override;
  void Emit(InlineBoxBuilder& builder, const TextStyle& style) const override;
  const Handle<R7Texture>& GetTexture() const { return mTexture; }
  float GetOffset() const { return mOffset; }     // vertical, before image scaling

 private:
  Handle<R7Texture> mTexture;
  float mOffset;
};

class IElementSpan {
 public:
  explicit IElementSpan(const TextStyle& style) : mStyle(style) {}
  virtual ~IElementSpan() = default;
  IElementSpan(const IElementSpan&) = delete;
  IElementSpan& operator=(const IElementSpan&) = delete;

  virtual const TextStyle& GetStyle() const { return mStyle; }
  virtual const IElement* GetElement(int32_t index) const = 0;  // caller keeps index below the count
  virtual int32_t GetCount() const = 0;

  void ModifyRefCount(int32_t delta);               // deletes the span at zero

 protected:
  std::atomic<int32_t> mRefCount{0};
  TextStyle mStyle;
};

inline void PtrRefCountHook(IElementSpan* span, int delta) { span->ModifyRefCount(delta); }

class TextElementSpan final : public IElementSpan {
 public:
  TextElementSpan(const std::vector<uint32_t>& codePoints, const TextStyle& style);
  const IElement* GetElement(int32_t index) const override { return &mElements[static_cast<size_t>(index)]; }
  int32_t GetCount() const override { return static_cast<int32_t>(mElements.size()); }

 private:
  std::vector<TextElement> mElements;
};

class ImageElementSpan final : public IElementSpan {
 public:
  ImageElementSpan(const Handle<R7Texture>& texture, float offset, const TextStyle& style)
      : IElementSpan(style), mElement(texture, offset) {}
  const IElement* GetElement(int32_t) const override { return &mElement; }
  int32_t GetCount() const override { return 1; }

 private:
  ImageElement mElement;
};

using ElementSpanList = std::vector<Ptr<IElementSpan>>;
