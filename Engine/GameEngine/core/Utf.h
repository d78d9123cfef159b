// Utf: conversion between the engine's UTF-8 text and UTF-16, the form that
// wide-character system interfaces take.
//
// `WideString` is a short-lived UTF-16 copy of a text, made on the stack just
// before a wide-character call; texts of up to 259 characters use its inline
// buffer, longer ones a main-heap buffer that it frees itself.
// `Utf16ToString` turns a UTF-16 answer back into a `String`.
//
// Invalid input never fails a conversion: every ill-formed part becomes
// U+FFFD. From UTF-8 that is each maximal ill-formed subsequence (a stray
// continuation byte, a lead byte not followed by enough continuation bytes,
// an overlong form, an encoded surrogate, a value above U+10FFFF, the bytes
// C0, C1 and F5 to FF); from UTF-16 it is each unpaired surrogate. The
// bounded converters read exactly the given count and never write past the
// given capacity. Conversions fail only for a null text, a code page other
// than UTF-8, or when a buffer cannot be allocated.
//
// Threads: no shared state; any thread may convert. A WideString belongs to
// the thread that made it.
#pragma once

#include <cstdint>

#include "core/String.h"

constexpr uint32_t kCodePageUtf8 = 65001;  // the only code page the engine passes

// Decodes the character at cursor and moves the cursor past it, never past
// end. An ill-formed part (see above), a sequence that the end cuts short
// included, is U+FFFD. At the end: 0, and the cursor stays.
uint32_t Utf8DecodeNext(const char*& cursor, const char* end);

// UTF-16 units that n bytes of UTF-8 become; writes at most outCapacity units
// to out (which may be null when outCapacity is 0). No terminator is added.
uint32_t Utf8ToUtf16(const char* text, uint32_t n, char16_t* out, uint32_t outCapacity);
// UTF-8 bytes that n UTF-16 units become; writes at most outCapacity bytes.
uint32_t Utf16ToUtf8(const char16_t* text, uint32_t n, char* out, uint32_t outCapacity);
// Units before the terminator of a zero-terminated UTF-16 text (0 for null).
uint32_t Utf16Length(const char16_t* text);

// The String of a zero-terminated UTF-16 text; empty for null.
String Utf16ToString(const char16_t* wide);

// Copies the longest prefix of text that fits in size - 1 bytes and does not
// split a UTF-8 sequence, then a terminator; the bytes copied. Null text
// copies nothing; size 0 writes nothing.
uint32_t Utf8CopyBounded(char* destination, const char* text, uint32_t size);

class WideString {
 public:
  static constexpr int32_t kInlineUnits = 260;

  WideString(const char* text, uint32_t codePage);    // converts up to the first zero byte
  WideString(const String& text, uint32_t codePage);  // the same over text.c_str()
  ~WideString() { Clear(); }
  WideString(const WideString&) = delete;
  WideString& operator=(const WideString&) = delete;

  void Clear();                                       // frees a heap buffer; length 0, null
  int32_t GetLength() const { return mLength; }       // units with the terminator; 0 on failure
  const char16_t* c_str() const { return mpUnits; }   // null on failure
  bool IsInline() const { return mpUnits == mInline; }

 private:
  int32_t mLength = 0;
  char16_t* mpUnits = nullptr;
  char16_t mInline[kInlineUnits];
};
