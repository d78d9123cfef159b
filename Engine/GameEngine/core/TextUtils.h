// TextUtils: text processing above the plain String operations: identifier
// tests, marked spans ("[laughs]", "{delay:5}") and the options written in
// them, the quote-aware tokeniser, and small number parsers and printers.
// The String members of this area (FindIdentifier, ReplaceIdentifier, the
// Escape* family, RemoveDelimited, RemoveBracketedText, ExtractDelimitedText,
// CountWords) are declared in String.h and defined in TextUtils.cpp;
// wildcard matching is in Wildcard.h.
//
// Pure functions of their arguments or in-place edits of a String; no state
// between calls; any thread on distinct arguments. Input is never trusted:
// every parser stops at the text's terminator and every writer at the bounds
// it is given. A null marker or text reads as "nothing found".
#pragma once

#include <cstdint>

#include "core/Range.h"
#include "core/String.h"

template <typename T> class DCArray;

// 'a'-'z', 'A'-'Z', '0'-'9', '_', or a byte of extra (null adds nothing).
bool IsIdentifierChar(char c, const char* extra);

// --- Marked spans --------------------------------------------------------------
void RemoveSquareBracketText(String& text);        // RemoveDelimited("[", "]", collapse), Trim
void RemoveCurlyBracketText(String& text);         // the same with "{" and "}"
// Spans from each opening marker to the next closing marker (markers compared
// without regard to ASCII case); both ends inclusive. The array is emptied first.
void FindDelimitedRanges(const char* text, DCArray<Range>& ranges, const char* open, const char* close);
String RemoveDelimitedText(const char* text, const char* open, const char* close);  // null marker: copy
String RemoveRanges(const char* text, const DCArray<Range>& ranges);  // erased in array order
bool SplitKeyValue(const String& text, String& key, String& value);  // at the first ':'; both present
String JoinKeyValue(const String& key, const String& value);         // key + ":" + value
// The integer of "<open>key:value<close>" (key without regard to case);
// -1 when absent, given twice or not a number.
int32_t ParseOptionInt(const char* text, const char* key, const char* open, const char* close);

// --- Tokens and numbers --------------------------------------------------------------
// Appends the tokens (split at delimiters, default " \t\n\r", with quoted
// groups) to tokens, which is not emptied first.
void TokenizeString(const String& text, DCArray<String>& tokens, const char* delimiters);
uint64_t ParseUInt64(const char* text, int32_t radix);  // radix 0 or 2..36; overflow: largest
int64_t ParseInt64(const char* text, int32_t radix);    // overflow: largest or smallest by sign
String UInt64ToString(uint64_t value, int32_t radix);   // radix 2..36, lower case; else empty
// Each byte from the next two hexadecimal digits; false at the first pair that
// is not two digits (bytes before it are written). A count of 0 gives true.
bool HexToBytes(uint8_t* out, const char* hex, uint32_t count);
// Copies at most size - 1 bytes and the terminator; answers the bytes copied.
// A size below 1 or a null destination writes nothing and answers 0.
int32_t StringCopyBounded(char* destination, const char* text, int32_t size);
