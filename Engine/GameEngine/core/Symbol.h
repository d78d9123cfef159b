// Symbol: the engine's name hash, the key of nearly every table.
//
// A Symbol is one 64-bit value: the CRC-64/ECMA-182 (see core/Crc.h) of a name with
// its ASCII letters lower-cased, so two names are the same name exactly when their
// Symbols are equal, whatever the case of their ASCII letters. Bytes of 0x80 and
// above are hashed unchanged. The name text is not kept; the text form of a Symbol
// is its value in decimal. 0 is the empty Symbol (the Symbol of the empty text).
//
// Ownership: a plain value, copied and compared as its 64-bit number.
// Threads: any thread may use Symbols and their functions; `AsCString` writes into a
// buffer of the calling thread.
#pragma once

#include <cstdint>

#include "core/Crc.h"

class String;

class Symbol {
 public:
  static const Symbol EmptySymbol;  // holds 0; constant-initialised before any code runs

  constexpr Symbol() : mCrc64(0) {}                        // the empty Symbol
  constexpr explicit Symbol(uint64_t crc) : mCrc64(crc) {} // the value unchanged
  Symbol(const char* text) : mCrc64(CRC64StringLower(0, text)) {}  // lower-cased text; not null
  Symbol(const String& text);                              // the same, up to the first zero byte
  constexpr Symbol(const Symbol&) = default;
  constexpr Symbol& operator=(const Symbol&) = default;    // copies the value

  uint64_t SetCRC(uint64_t crc) { return mCrc64 = crc; }   // stores and answers the value
  constexpr uint64_t GetCRC() const { return mCrc64; }     // the 64-bit value
  Symbol& Concat(const char* text);                        // continue over the lower-cased text

  constexpr bool operator==(const Symbol& o) const { return mCrc64 == o.mCrc64; }
  constexpr bool operator!=(const Symbol& o) const { return mCrc64 != o.mCrc64; }
  constexpr bool operator<(const Symbol& o) const { return mCrc64 < o.mCrc64; }  // unsigned order
  constexpr bool operator>(const Symbol& o) const { return mCrc64 > o.mCrc64; }
  constexpr bool operator<=(const Symbol& o) const { return mCrc64 <= o.mCrc64; }
  constexpr bool operator>=(const Symbol& o) const { return mCrc64 >= o.mCrc64; }

  // The value as "%llu" in a buffer of the calling thread, valid until that thread's
  // next AsCString or AsString.
  const char* AsCString() const;
  String AsString() const;                                 // the same text as a new String

  // Searches for a one-byte change of `text` (lower-cased, ASCII letters only) that
  // makes its Symbol equal `value`; only bytes outside the allowed name set are
  // tried, each replaced by every allowed byte in turn. On a match `text` becomes the
  // lower-cased, corrected copy and the answer is true; otherwise `text` is unchanged.
  static bool RepairName(uint64_t value, String& text);

  // Behaviour of Symbol's reflection operations (ids 9, 6, 10, 23, 74).
  // The reflection core wraps these in its operation signature and registers them.
  static bool MetaEquivalence(const Symbol& a, const Symbol& b);  // id 9: the verdict
  static void MetaConvertFromString(Symbol* target, const String& source);  // id 6, String source
  static void MetaFromString(Symbol* target, const String* source);  // id 10; null source: empty
  static void MetaToString(const Symbol& value, String* out);        // id 23: empty text

  uint64_t mCrc64;  // the hash; the one reflected member
};

static_assert(sizeof(Symbol) == 8, "a Symbol is one 64-bit value");
