// Inline boxes: the laid-out pieces of a line. A TextInlineBox is a run of
// characters in one style, an ImageInlineBox one picture, a
// LineBreakInlineBox the end of a line (it gives an empty line its height).
// InlineBoxBuilder turns emitted characters and pictures into boxes, joining
// consecutive characters of an equal style into one box.
//
// Units are layout units (font units times the style's scales); y grows
// upward. A box's top and bottom are measured from its line's reference
// line, which lies the line's baseline value below the baseline shared by the
// line's text; descent is (font height - font base) x glyph scale.
//
// A character the font cannot show (no glyph and no character 0) measures 0
// and is not drawn; a picture that can no longer be loaded measures 0 and is
// not drawn.
//
// Ownership: boxes are shared by Ptr<IInlineBox> with an atomic count and
// delete themselves when the last reference goes. Threads: main thread only.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "handles/Handle.h"
#include "handles/Ptr.h"
#include "render/device/R7Texture.h"
#include "text/layout/TextStyle.h"

class TextQuadBuilder;

class IInlineBox {
 public:
  IInlineBox() = default;
  virtual ~IInlineBox() = default;
  IInlineBox(const IInlineBox&) = delete;
  IInlineBox& operator=(const IInlineBox&) = delete;

  // Drops trailing spaces and tabs; the width they took.
  virtual float TrimTrailingWhitespace() = 0;
  virtual float GetDescent() const = 0;             // -1: takes no part in the baseline
  virtual float GetWidth() const = 0;
  virtual float GetHeight() const = 0;
  virtual float GetTop(float ref) const = 0;
  virtual float GetBottom(float ref) const = 0;
  // Adds the box's quads: x its left edge, y the line's reference line, ref
  // the line's baseline, glyphIndex the page index of its first glyph.
  virtual void Draw(float x, float y, float ref, int32_t glyphIndex, TextQuadBuilder& builder) const = 0;
  virtual int32_t GetGlyphCount() const = 0;
  virtual bool IsLineBreak() const = 0;

  void ModifyRefCount(int32_t delta);               // deletes the box at zero

 private:
  std::atomic<int32_t> mRefCount{0};
};

inline void PtrRefCountHook(IInlineBox* box, int delta) { box->ModifyRefCount(delta); }

using InlineBoxList = std::vector<Ptr<IInlineBox>>;

class TextInlineBox final : public IInlineBox {
 public:
  TextInlineBox(const std::vector<uint32_t>& codePoints, const TextStyle& style);
  float TrimTrailingWhitespace() override;
  float GetDescent() const override;
  float GetWidth() const override { return mWidth; }
  float GetHeight() const override { return mHeight; }
  float GetTop(float ref) const override;
  float GetBottom(float ref) const override;
  void Draw(float x, float y, float ref, int32_t glyphIndex, TextQuadBuilder& builder) const override;
  int32_t GetGlyphCount() const override { return static_cast<int32_t>(mCodePoints.size()); }
  bool IsLineBreak() const override { return false; }

  const TextStyle& GetStyle() const { return mStyle; }
  const std::vector<uint32_t>& GetCodePoints() const { return mCodePoints; }

 private:
  float mWidth = 0.0f;
  float mHeight = 0.0f;
  TextStyle mStyle;
  std::vector<uint32_t> mCodePoints;
};

class ImageInlineBox final : public IInlineBox {
 public:
  ImageInlineBox(const Handle<R7Texture>& texture, float offset, const TextStyle& style);
  float TrimTrailingWhitespace() override { return 0.0f; }
  float GetDescent() const override { return -1.0f; }
  float GetWidth() const override { return mWidth; }
  float GetHeight() const override { return mHeight; }
  float GetTop(float ref) const override { return mHeight + mOffset + ref; }
  float GetBottom(float ref) const override { return mOffset + ref; }
  void Draw(float x, float y, float ref, int32_t glyphIndex, TextQuadBuilder& builder) const override;
  int32_t GetGlyphCount() const override { return 1; }
  bool IsLineBreak() const override { return false; }

  const TextStyle& GetStyle() const { return mStyle; }
  float GetOffset() const { return mOffset; }       // already scaled

 private:
  float mWidth = 0.0f;
  float mHeight = 0.0f;
  TextStyle mStyle;
  float mOffset = 0.0f;
  Handle<R7Texture> mTexture;
};

class LineBreakInlineBox final : public IInlineBox {
 public:
  explicit LineBreakInlineBox(const TextStyle& style);
  float TrimTrailingWhitespace() override { return 0.0f; }
  float GetDescent() const override;
  float GetWidth() const override { return 0.0f; }
  float GetHeight() const override { return mHeight; }
  float GetTop(float ref) const override;
  float GetBottom(float ref) const override;
  void Draw(float, float, float, int32_t, TextQuadBuilder&) const override {}
  int32_t GetGlyphCount() const override { return 0; }
  bool IsLineBreak() const override { return true; }

  const TextStyle& GetStyle() const { return mStyle; }

 private:
  float mHeight = 0.0f;
  TextStyle mStyle;
};

// Collects emitted characters and pictures into boxes appended to out.
class InlineBoxBuilder {
 public:
  explicit InlineBoxBuilder(InlineBoxList& out) : mOut(out) {}

  void AddChar(uint32_t codePoint, const TextStyle& style);
  void AddImage(const Handle<R7Texture>& texture, float offset, const TextStyle& style);
  // Ends the line. The box takes the pending style; before anything has been
  // emitted there is none, and fallback (the style where the break stands)
  // is taken instead.
  void AddLineBreak(const TextStyle& fallback);
  void Flush();                                     // pending characters become a box

 private:
  InlineBoxList& mOut;
  std::vector<uint32_t> mPending;
  const TextStyle* mpPendingStyle = nullptr;        // held by an element span
};
