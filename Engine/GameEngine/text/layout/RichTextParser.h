// Rich-text markup: a UTF-8 string with style changes '^name:value^' and
// inline pictures '<name>' or '<name:offset>', turned into element spans.
//
// "\" makes the next character plain text ("\^", "\<", "\\"); a "\" at the
// very end is dropped. Markup content runs to the next "^" and picture
// content to the next ">", with no escapes and no nesting inside. '^^'
// restores the base style, '^name:^' one attribute of it; styles do not
// stack. Content without its closing character, or non-empty markup without
// ":", ends the text there (what came before stays). Pictures are "d3dtx"
// textures; one that cannot be loaded is left out.
//
// Ownership: chunks belong to the parse loop; spans are shared (TextElement.h).
// Threads: main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "core/String.h"
#include "text/layout/TextElement.h"
#include "text/layout/TextStyle.h"

struct RichTextParseState {
  RichTextParseState(const TextStyle& base, ElementSpanList& out) : current(base), base(base), out(out) {}

  void AddTextSpan(const std::vector<uint32_t>& codePoints);  // a span in the current style
  void AddImageSpan(const String& name, float offset);        // name[.d3dtx], when it loads

  TextStyle current;
  TextStyle base;
  ElementSpanList& out;
};

class IChunk {
 public:
  virtual ~IChunk() = default;
  // Reads the chunk's content from cursor (moving it) up to end; true when
  // well formed.
  virtual bool Parse(const char*& cursor, const char* end) = 0;
  virtual void Apply(RichTextParseState& state) const = 0;
};

class TextChunk final : public IChunk {
 public:
  bool Parse(const char*& cursor, const char* end) override;   // always true
  void Apply(RichTextParseState& state) const override;
  const std::vector<uint32_t>& GetCodePoints() const { return mCodePoints; }

 private:
  std::vector<uint32_t> mCodePoints;
};

class MarkupChunk final : public IChunk {
 public:
  bool Parse(const char*& cursor, const char* end) override;   // after the opening "^"
  void Apply(RichTextParseState& state) const override;
  // "" → empty name and value; else "name:value", each trimmed; false without ":".
  bool ParseNameValue(const String& content);
  const String& GetName() const { return mName; }
  const String& GetValue() const { return mValue; }

 private:
  bool ParseNameValue(const char* begin, const char* end);  // the same over the bytes [begin, end)

  String mName;
  String mValue;
};

class ImageChunk final : public IChunk {
 public:
  bool Parse(const char*& cursor, const char* end) override;   // after the opening "<"
  void Apply(RichTextParseState& state) const override;
  void ParseNameOffset(const String& content);                // "name" or "name:offset"
  const String& GetName() const { return mName; }
  float GetOffset() const { return mOffset; }

 private:
  String mName;
  float mOffset = 0.0f;
};

class RichTextTokenizer {
 public:
  explicit RichTextTokenizer(const String& text);
  // The next chunk, owned by the caller; null at the end of the text or at
  // malformed markup.
  IChunk* NextTextChunk();

 private:
  String mText;
  const char* mpCursor;
  const char* mpEnd;
};

// Appends the spans of text, parsed over the base style, to out.
void ParseRichText(const String& text, const TextStyle& base, ElementSpanList& out);

// The character at cursor: UTF-8 decoded (never past end, U+FFFD for a bad
// or cut-short sequence) when utf8 is set, else one byte. Read moves past it.
uint32_t ReadCodePoint(const char*& cursor, const char* end, bool utf8);
uint32_t PeekCodePoint(const char* cursor, const char* end, bool utf8);

// A decimal number at the start of text (leading whitespace, sign, digits,
// point, exponent); 0 when there are no digits.
float ParseRichTextNumber(const String& text);
