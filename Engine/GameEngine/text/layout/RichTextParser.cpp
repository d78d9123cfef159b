// Rich-text markup (RichTextParser.h).
#include "text/layout/RichTextParser.h"

#include <cstdlib>
#include <memory>

#include "core/Utf.h"
#include "resources/ResourceAddress.h"
#include "text/layout/StyleAttributeTable.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

String Trimmed(String text) {
  text.Trim();
  return text;
}

}  // namespace

uint32_t ReadCodePoint(const char*& cursor, const char* end, bool utf8) {
  if (cursor >= end) return 0;
  if (utf8) return Utf8DecodeNext(cursor, end);
  return static_cast<uint8_t>(*cursor++);
}

uint32_t PeekCodePoint(const char* cursor, const char* end, bool utf8) { return ReadCodePoint(cursor, end, utf8); }

float ParseRichTextNumber(const String& text) {
  const char* p = text.c_str();
  while (IsSpace(*p)) ++p;
  const char* start = p;
  if (*p == '+' || *p == '-') ++p;
  int32_t digits = 0;
  for (; IsDigit(*p); ++p) ++digits;
  if (*p == '.')
    for (++p; IsDigit(*p); ++p) ++digits;
  if (digits == 0) return 0.0f;
  if (*p == 'e' || *p == 'E') {
    const char* q = p + 1;
    if (*q == '+' || *q == '-') ++q;
    if (IsDigit(*q)) {
      while (IsDigit(*q)) ++q;
      p = q;
    }
  }
  // Only the part read above reaches the converter, so forms it would take
  // and this format does not ("inf", "nan", hexadecimal) are never read.
  const String number(start, p);
  return static_cast<float>(std::strtod(number.c_str(), nullptr));
}

// --- Parse state --------------------------------------------------------------------------------------

void RichTextParseState::AddTextSpan(const std::vector<uint32_t>& codePoints) {
  out.push_back(Ptr<IElementSpan>(new TextElementSpan(codePoints, current)));
}

void RichTextParseState::AddImageSpan(const String& name, float offset) {
  const String resource = name.EndsWith(String(".d3dtx")) ? name : name + ".d3dtx";
  Handle<R7Texture> texture;
  texture.SetObject(ResourceAddress(Symbol(resource.c_str())));
  if (texture.IsLoaded()) out.push_back(Ptr<IElementSpan>(new ImageElementSpan(texture, offset, current)));
}

// --- Chunks -------------------------------------------------------------------------------------------

// "\\", "^" and "<" are single bytes that never continue a UTF-8 sequence,
// so the walks below test the byte at the cursor and decode each character
// once, as they step past it.
bool TextChunk::Parse(const char*& cursor, const char* end) {
  bool escaped = false;
  while (cursor < end) {
    const char b = *cursor;
    if (!escaped && (b == '^' || b == '<')) break;
    if (!escaped && b == '\\') {
      escaped = true;
      ++cursor;
      continue;
    }
    escaped = false;
    mCodePoints.push_back(ReadCodePoint(cursor, end, true));
  }
  return true;
}

void TextChunk::Apply(RichTextParseState& state) const { state.AddTextSpan(mCodePoints); }

bool MarkupChunk::Parse(const char*& cursor, const char* end) {
  const char* start = cursor;
  for (; cursor < end; ++cursor) {
    if (*cursor == '^') {
      const String content(start, cursor);
      ++cursor;
      return ParseNameValue(content);
    }
  }
  return false;
}

bool MarkupChunk::ParseNameValue(const String& content) {
  if (content.empty()) {
    mName.Clear();
    mValue.Clear();
    return true;
  }
  const uint32_t colon = content.find(':');
  if (colon == String::npos) return false;
  mName = Trimmed(content.Substr(0, colon));
  mValue = Trimmed(content.Substr(colon + 1));
  return true;
}

void MarkupChunk::Apply(RichTextParseState& state) const {
  if (mName.empty()) {
    if (mValue.empty()) state.current = state.base;  // '^^': every attribute back to the base
    return;
  }
  if (mValue.empty())
    GetStyleAttributeTable().Restore(mName, state.base, state.current);
  else
    GetStyleAttributeTable().Apply(mName, mValue, state.current);
}

bool ImageChunk::Parse(const char*& cursor, const char* end) {
  const char* start = cursor;
  for (; cursor < end; ++cursor) {
    if (*cursor == '>') {
      const String content(start, cursor);
      ++cursor;
      ParseNameOffset(content);
      return true;
    }
  }
  return false;
}

void ImageChunk::ParseNameOffset(const String& content) {
  const uint32_t colon = content.find(':');
  mName = Trimmed(colon == String::npos ? content : content.Substr(0, colon));
  if (colon != String::npos && colon + 1 < content.size()) mOffset = ParseRichTextNumber(content.Substr(colon + 1));
}

void ImageChunk::Apply(RichTextParseState& state) const { state.AddImageSpan(mName, mOffset); }

// --- Tokenizer ----------------------------------------------------------------------------------------

RichTextTokenizer::RichTextTokenizer(const String& text)
    : mText(text), mpCursor(mText.c_str()), mpEnd(mText.c_str() + mText.size()) {}

IChunk* RichTextTokenizer::NextTextChunk() {
  const char* start = mpCursor;
  int32_t count = 0;
  bool escaped = false;
  while (mpCursor < mpEnd) {
    const char c = *mpCursor;
    if (escaped || (c != '\\' && c != '^' && c != '<')) {
      ++count;
      escaped = false;
      ReadCodePoint(mpCursor, mpEnd, true);
      continue;
    }
    if (c == '\\') {
      escaped = true;
      ++mpCursor;
      continue;
    }
    if (count > 0) break;  // the text before the markup first
    std::unique_ptr<IChunk> chunk;
    if (c == '^')
      chunk = std::make_unique<MarkupChunk>();
    else
      chunk = std::make_unique<ImageChunk>();
    ++mpCursor;
    if (!chunk->Parse(mpCursor, mpEnd)) {
      mpCursor = mpEnd;  // nothing from malformed markup on is shown
      return nullptr;
    }
    return chunk.release();
  }
  if (count == 0) return nullptr;
  auto* chunk = new TextChunk();
  const char* cursor = start;
  chunk->Parse(cursor, mpCursor);
  return chunk;
}

void ParseRichText(const String& text, const TextStyle& base, ElementSpanList& out) {
  RichTextParseState state(base, out);
  RichTextTokenizer tokenizer(text);
  while (IChunk* chunk = tokenizer.NextTextChunk()) {
    chunk->Apply(state);
    delete chunk;
  }
}
