// Line breaking and lines (LineBreaking.h).
#include "text/layout/LineBreaking.h"

// TODO(text): breaking, words, flow and lines
bool GetLineBreakClass(uint32_t, uint32_t) { return true; }
ElementCursor::ElementCursor(const ElementSpanList& spans) : mSpans(spans) {}
IElementSpan* ElementCursor::GetSpan() const { return nullptr; }
const IElement* ElementCursor::GetElement() const { return nullptr; }
const IElement* ElementCursor::PeekNext() const { return nullptr; }
void ElementCursor::Advance() {}
void ElementCursor::EnterSpan(int32_t) {}
bool NextWord(ElementCursor&, float, bool, Word&, float&, bool&, const TextStyle*&) { return false; }
float EmitWord(InlineBoxBuilder&, const WordElement*, const WordElement*, bool) { return 0.0f; }
void FlowInlineBoxes(bool, bool, float, ElementCursor&, InlineBoxList&) {}
bool BuildLine(const InlineBoxList&, int32_t, bool, float, TextLine&, int32_t& count) {
  count = 0;
  return false;
}
bool CompareDescent(const IInlineBox& a, const IInlineBox& b) {
  return static_cast<int32_t>(a.GetDescent()) < static_cast<int32_t>(b.GetDescent());
}
