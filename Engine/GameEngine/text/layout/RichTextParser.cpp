// Rich-text markup (RichTextParser.h).
#include "text/layout/RichTextParser.h"

void RichTextParseState::AddTextSpan(const std::vector<uint32_t>&) {}  // TODO(text): spans
void RichTextParseState::AddImageSpan(const String&, float) {}         // TODO(text): pictures
bool TextChunk::Parse(const char*&, const char*) { return true; }      // TODO(text): text
void TextChunk::Apply(RichTextParseState&) const {}                    // TODO(text): text
bool MarkupChunk::Parse(const char*&, const char*) { return false; }   // TODO(text): markup
void MarkupChunk::Apply(RichTextParseState&) const {}                  // TODO(text): markup
bool MarkupChunk::ParseNameValue(const String&) { return false; }      // TODO(text): markup
bool ImageChunk::Parse(const char*&, const char*) { return false; }    // TODO(text): pictures
void ImageChunk::Apply(RichTextParseState&) const {}                   // TODO(text): pictures
void ImageChunk::ParseNameOffset(const String&) {}                     // TODO(text): pictures
RichTextTokenizer::RichTextTokenizer(const String& text)
    : mText(text), mpCursor(mText.c_str()), mpEnd(mText.c_str() + mText.size()) {}
IChunk* RichTextTokenizer::NextTextChunk() { return nullptr; }         // TODO(text): tokenizer
void ParseRichText(const String&, const TextStyle&, ElementSpanList&) {}  // TODO(text): parse
uint32_t ReadCodePoint(const char*& cursor, const char*, bool) { return static_cast<uint8_t>(*cursor++); }  // TODO(text)
uint32_t PeekCodePoint(const char* cursor, const char*, bool) { return static_cast<uint8_t>(*cursor); }  // TODO(text)
float ParseRichTextNumber(const String&) { return 0.0f; }              // TODO(text): numbers
