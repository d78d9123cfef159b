// Line breaking: element spans flowed into inline boxes, and boxes gathered
// into measured lines.
//
// A line may break at whitespace, and next to any character above 255
// except before the closing marks, small kana and punctuation that may not
// start a line or after the opening marks that may not end one. Between two
// Latin-1 characters it breaks only at whitespace. Words are the runs
// between break opportunities (a space is a word of its own, a picture always
// stands alone). With wrapping, a word that does not fit moves to the next
// line; a word wider than the whole line is cut between elements; an element
// at least as wide as the line is dropped.
//
// Ownership: the cursor, words and builder live during one flow; lines hold
// references on their boxes. Threads: main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "text/layout/InlineBox.h"
#include "text/layout/TextElement.h"

// Whether a line may break between prev and next.
bool GetLineBreakClass(uint32_t prev, uint32_t next);

// Walks the elements of a span list in order.
class ElementCursor {
 public:
  explicit ElementCursor(const ElementSpanList& spans);
  bool IsEnded() const { return mCount == 0; }
  IElementSpan* GetSpan() const { return mpSpan; }  // null once ended
  const TextStyle& GetStyle() const { return *mpStyle; }  // the span's style; only before the end
  const IElement* GetElement() const;               // null once ended
  const IElement* PeekNext() const;                 // the element after the current one, or null
  void Advance();

 private:
  void EnterSpan(int32_t span);                     // skips spans without elements

  const ElementSpanList& mSpans;
  int32_t mSpan = 0;
  int32_t mIndex = 0;
  int32_t mCount = 0;
  IElementSpan* mpSpan = nullptr;                   // mSpans[mSpan], or null past the last
  const TextStyle* mpStyle = nullptr;               // its style
};

struct WordElement {
  const IElement* element;
  const TextStyle* style;
};
using Word = std::vector<WordElement>;

// Takes the next word; false when nothing was taken. A line break leaves the
// word empty and sets lineBreak (and breakStyle to the break's style).
bool NextWord(ElementCursor& cursor, float lineWidth, bool skipLeading, Word& word, float& wordWidth,
              bool& lineBreak, const TextStyle*& breakStyle);
// Emits [first, end) (passing over leading whitespace when skipLeading is
// set); the width of the whitespace it passed over.
float EmitWord(InlineBoxBuilder& builder, const WordElement* first, const WordElement* end, bool skipLeading);
// Flows the cursor's elements into boxes appended to out.
void FlowInlineBoxes(bool skipLeading, bool wrap, float maxWidth, ElementCursor& cursor, InlineBoxList& out);

struct TextLine {
  float width = 0.0f;
  float height = 0.0f;                              // leading applied once
  float depth = 0.0f;                               // lowest point below the reference line
  float baseline = 0.0f;                            // shared baseline above the reference line
  InlineBoxList boxes;
  int32_t glyphCount = 0;
};

// The line starting at boxes[first]; false at the end of the list. count is
// the number of boxes taken, the closing line break included.
bool BuildLine(const InlineBoxList& boxes, int32_t first, bool trimTrailing, float leading, TextLine& line,
               int32_t& count);
// Whether the integer part of a's descent is below that of b.
bool CompareDescent(const IInlineBox& a, const IInlineBox& b);
