// Rich-text markup (RichTextParser.h).
#include "text/layout/RichTextParser.h"

#include <algorithm>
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

// The bytes [begin, end) less the spaces, tabs, carriage returns and line
// feeds at either end, as String::Trim drops them.
String TrimmedRange(const char* begin, const char* end) {
  auto isTrimmed = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (end > begin && isTrimmed(end[-1])) --end;
  while (begin < end && isTrimmed(*begin)) ++begin;
  return String(begin, end);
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
  if (end > cursor) mCodePoints.reserve(mCodePoints.size() + static_cast<size_t>(end - cursor));  // at most a byte each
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
      const char* close = cursor++;
      return ParseNameValue(start, close);
    }
  }
  return false;
}

bool MarkupChunk::ParseNameValue(const String& content) {
  return ParseNameValue(content.c_str(), content.c_str() + content.size());
}

// Markup is read straight from the text's bytes: only the trimmed name and
// value become strings.
bool MarkupChunk::ParseNameValue(const char* begin, const char* end) {
  if (begin == end) {
    mName.Clear();
    mValue.Clear();
    return true;
  }
  const char* colon = std::find(begin, end, ':');
  if (colon == end) return false;
  mName = TrimmedRange(begin, colon);
  mValue = TrimmedRange(colon + 1, end);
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

// The walk steps byte by byte: the decoder never takes an ASCII byte into
// another character, so the special bytes are found at the same places, and
// only whether any text came before them matters here; the characters are
// decoded once, by TextChunk::Parse.
IChunk* RichTextTokenizer::NextTextChunk() {
  const char* start = mpCursor;
  int32_t count = 0;
  bool escaped = false;
  while (mpCursor < mpEnd) {
    const char c = *mpCursor;
    if (escaped || (c != '\\' && c != '^' && c != '<')) {
      count = 1;
      escaped = false;
      ++mpCursor;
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
