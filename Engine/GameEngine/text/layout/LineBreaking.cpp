// Line breaking and lines (LineBreaking.h).
#include "text/layout/LineBreaking.h"

#include <algorithm>
#include <cmath>

namespace {

bool IsBreakSpace(uint32_t c) { return c == 32 || c == 10 || c == 9 || c == 13; }

// Characters that may not start a line: closing marks, small kana, iteration
// marks, dashes and punctuation.
constexpr uint32_t kNoLineStart[] = {
    0x0021, 0x0029, 0x002C, 0x002E, 0x003A, 0x003B, 0x003F, 0x005D, 0x00BB, 0x2010, 0x2013, 0x2014, 0x2015,
    0x2019, 0x201D, 0x2025, 0x2026, 0x203C, 0x2047, 0x2048, 0x2049, 0x3001, 0x3002, 0x3005, 0x3009, 0x300B,
    0x300D, 0x300F, 0x3011, 0x3015, 0x3017, 0x3019, 0x301C, 0x301F, 0x3033, 0x3034, 0x3035, 0x303B, 0x3041,
    0x3043, 0x3045, 0x3047, 0x3049, 0x3063, 0x3083, 0x3085, 0x3087, 0x308E, 0x3095, 0x3096, 0x30A0, 0x30A1,
    0x30A3, 0x30A5, 0x30A7, 0x30A9, 0x30C3, 0x30E3, 0x30E5, 0x30E7, 0x30EE, 0x30F5, 0x30F6, 0x30FB, 0x30FC,
    0x30FD, 0x30FE, 0x31F0, 0x31F1, 0x31F2, 0x31F3, 0x31F4, 0x31F5, 0x31F6, 0x31F7, 0x31F8, 0x31F9, 0x31FA,
    0x31FB, 0x31FC, 0x31FD, 0x31FE, 0x31FF, 0xFF01, 0xFF09, 0xFF1A, 0xFF1F, 0xFF5D, 0xFF60,
};

// Characters that may not end a line: opening marks and the dashes and
// ellipses that bind to what follows.
constexpr uint32_t kNoLineEnd[] = {
    0x0028, 0x005B, 0x00AB, 0x2014, 0x2015, 0x2018, 0x201C, 0x2025, 0x2026, 0x3008, 0x300A, 0x300C,
    0x300E, 0x3010, 0x3014, 0x3016, 0x3018, 0x301D, 0x3033, 0x3034, 0x3035, 0xFF08, 0xFF5B, 0xFF5F,
};

// A set of code points as bits, for the blocks of 256 characters that
// hold members of the set: one test a character instead of a search.
class CodePointSet {
 public:
  template <size_t N>
  constexpr explicit CodePointSet(const uint32_t (&members)[N]) {
    for (uint32_t c : members) {
      int32_t block = 0;
      while (block < mBlocks && mBlockStarts[block] != c / 256) ++block;
      if (block == mBlocks) mBlockStarts[mBlocks++] = c / 256;
      mBits[block][(c % 256) / 64] |= uint64_t{1} << (c % 64);
    }
  }
  constexpr bool Contains(uint32_t c) const {
    for (int32_t block = 0; block < mBlocks; ++block)
      if (mBlockStarts[block] == c / 256) return (mBits[block][(c % 256) / 64] >> (c % 64)) & 1;
    return false;
  }

 private:
  static constexpr int32_t kMaxBlocks = 8;
  uint32_t mBlockStarts[kMaxBlocks] = {};
  uint64_t mBits[kMaxBlocks][4] = {};
  int32_t mBlocks = 0;
};

constexpr CodePointSet kNoLineStartSet(kNoLineStart);
constexpr CodePointSet kNoLineEndSet(kNoLineEnd);

// The code point of a character element; false for pictures.
bool GetCodePoint(const IElement* element, uint32_t& c) {
  const TextElement* text = element ? element->AsText() : nullptr;
  if (!text) return false;
  c = text->GetCodePoint();
  return true;
}

}  // namespace

bool GetLineBreakClass(uint32_t prev, uint32_t next) {
  if (IsBreakSpace(prev) || IsBreakSpace(next)) return true;
  if (next <= 255 && prev <= 255) return false;
  if (kNoLineStartSet.Contains(next)) return false;
  if (kNoLineEndSet.Contains(prev)) return false;
  return true;
}

// --- ElementCursor ------------------------------------------------------------------------------------

ElementCursor::ElementCursor(const ElementSpanList& spans) : mSpans(spans) { EnterSpan(0); }

void ElementCursor::EnterSpan(int32_t span) {
  const int32_t spans = static_cast<int32_t>(mSpans.size());
  while (span < spans && (!mSpans[static_cast<size_t>(span)] || mSpans[static_cast<size_t>(span)]->GetCount() <= 0))
    ++span;
  mSpan = span;
  mIndex = 0;
  mpSpan = span < spans ? mSpans[static_cast<size_t>(span)].get() : nullptr;
  mpStyle = mpSpan ? &mpSpan->GetStyle() : nullptr;
  mCount = mpSpan ? mpSpan->GetCount() : 0;
}

const IElement* ElementCursor::GetElement() const {
  return IsEnded() || mIndex >= mCount ? nullptr : mpSpan->GetElement(mIndex);
}

const IElement* ElementCursor::PeekNext() const {
  if (IsEnded()) return nullptr;
  if (mIndex + 1 < mCount) return mpSpan->GetElement(mIndex + 1);
  ElementCursor next(*this);
  next.EnterSpan(mSpan + 1);
  return next.GetElement();
}

void ElementCursor::Advance() {
  if (IsEnded()) return;
  if (++mIndex >= mCount) EnterSpan(mSpan + 1);
}

// --- Words --------------------------------------------------------------------------------------------

// Characters are the common element: their final class lets the calls below
// go straight to TextElement, past the virtual table.
bool NextWord(ElementCursor& cursor, float lineWidth, bool skipLeading, Word& word, float& wordWidth,
              bool& lineBreak, const TextStyle*& breakStyle) {
  word.clear();
  wordWidth = 0.0f;
  lineBreak = false;
  int32_t taken = 0;
  for (;;) {
    const IElement* e = cursor.GetElement();
    if (!e) return taken > 0;
    const TextStyle& style = cursor.GetStyle();
    ++taken;
    const TextElement* text = e->AsText();
    if ((text ? text->IsWhitespace() : e->IsWhitespace()) && skipLeading && !(lineWidth > 0.0f)) {
      cursor.Advance();  // dropped at the start of a line
      continue;
    }
    if (text ? text->IsLineBreak() : e->IsLineBreak()) {
      lineBreak = true;
      breakStyle = &style;
      cursor.Advance();
      return true;
    }
    wordWidth += text ? text->Measure(style) : e->Measure(style);
    word.push_back(WordElement{e, &style});
    uint32_t n = 0;
    const bool joined = text && GetCodePoint(cursor.PeekNext(), n) && !GetLineBreakClass(text->GetCodePoint(), n);
    cursor.Advance();
    if (!joined) return true;
  }
}

float EmitWord(InlineBoxBuilder& builder, const WordElement* first, const WordElement* end, bool skipLeading) {
  float skipped = 0.0f;
  if (skipLeading) {
    for (; first != end && first->element->IsWhitespace(); ++first) skipped += first->element->Measure(*first->style);
  }
  for (; first != end; ++first) {
    if (const TextElement* text = first->element->AsText())
      builder.AddChar(text->GetCodePoint(), *first->style);
    else
      first->element->Emit(builder, *first->style);
  }
  return skipped;
}

void FlowInlineBoxes(bool skipLeading, bool wrap, float maxWidth, ElementCursor& cursor, InlineBoxList& out) {
  InlineBoxBuilder builder(out);
  float lineWidth = 0.0f;
  Word word;
  float wordWidth = 0.0f;
  bool lineBreak = false;
  const TextStyle* breakStyle = nullptr;
  while (NextWord(cursor, lineWidth, skipLeading, word, wordWidth, lineBreak, breakStyle)) {
    // Whitespace skipped at the end of the text leaves an empty word: nothing
    // to place. A line width that is not a number (from a kerning or scale
    // that is not) would otherwise send it to a line break needing its style.
    if (!lineBreak && word.empty()) continue;
    const WordElement* begin = word.data();
    const WordElement* end = begin + word.size();
    if (lineBreak) {
      builder.AddLineBreak(*breakStyle);
      lineWidth = 0.0f;
    } else if (!wrap || wordWidth + lineWidth < maxWidth) {
      const float skipped = EmitWord(builder, begin, end, skipLeading && !(lineWidth > 0.0f));
      lineWidth = lineWidth + wordWidth - skipped;
    } else if (wordWidth < maxWidth) {
      builder.AddLineBreak(*begin->style);
      const float skipped = EmitWord(builder, begin, end, skipLeading);
      lineWidth = wordWidth - skipped;
    } else {
      // Wider than a line: cut between elements; an element that no line can
      // hold is dropped.
      const WordElement* p = begin;
      for (;;) {
        float part = 0.0f;
        const WordElement* start = p;
        bool over = false;
        for (; p != end; ++p) {
          const float w = p->element->Measure(*p->style);
          if (part + lineWidth + w >= maxWidth) {
            over = w >= maxWidth;
            break;
          }
          part += w;
        }
        if (p == start) {
          if (over) ++p;
        } else {
          const float skipped = EmitWord(builder, start, p, skipLeading && !(lineWidth > 0.0f));
          lineWidth = lineWidth + part - skipped;
        }
        if (p == end) break;
        builder.AddLineBreak(*p->style);
        lineWidth = 0.0f;
      }
    }
  }
  builder.Flush();
}

// --- Lines --------------------------------------------------------------------------------------------

bool CompareDescent(const IInlineBox& a, const IInlineBox& b) {
  return std::trunc(a.GetDescent()) < std::trunc(b.GetDescent());
}

bool BuildLine(const InlineBoxList& boxes, int32_t first, bool trimTrailing, float leading, TextLine& line,
               int32_t& count) {
  count = 0;
  const int32_t size = static_cast<int32_t>(boxes.size());
  if (first < 0 || first >= size) return false;
  line.boxes.clear();
  float width = 0.0f;
  for (int32_t i = first; i < size; ++i) {
    const Ptr<IInlineBox>& box = boxes[static_cast<size_t>(i)];
    ++count;
    width += box->GetWidth();
    if (box->IsLineBreak()) {
      if (line.boxes.empty()) line.boxes.push_back(box);  // an empty line keeps its height
      break;
    }
    line.boxes.push_back(box);
  }
  if (trimTrailing && !line.boxes.empty()) width -= line.boxes.back()->TrimTrailingWhitespace();

  const IInlineBox* lowest = nullptr;
  for (const Ptr<IInlineBox>& box : line.boxes)
    if (box->GetDescent() >= 0.0f && (!lowest || CompareDescent(*box, *lowest))) lowest = box.get();
  const float baseline = lowest ? lowest->GetDescent() : 0.0f;

  float top = 0.0f, bottom = 0.0f;
  int32_t glyphs = 0;
  for (const Ptr<IInlineBox>& box : line.boxes) {
    top = std::max(top, box->GetTop(baseline));
    bottom = std::min(bottom, box->GetBottom(baseline));
    glyphs += box->GetGlyphCount();
  }
  line.width = width;
  line.height = (top - bottom) * leading;
  line.depth = std::fabs(bottom);
  line.baseline = baseline;
  line.glyphCount = glyphs;
  return true;
}
