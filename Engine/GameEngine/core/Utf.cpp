// Utf: UTF-8 <-> UTF-16 with U+FFFD for every ill-formed part.
#include "core/Utf.h"

#include <cstring>

#include "core/MainHeap.h"

namespace {

constexpr uint32_t kReplacement = 0xFFFD;

// Decodes one scalar value from [p, end), p < end. Ill-formed input gives
// U+FFFD and consumes the maximal subpart: the lead byte and every following
// byte that could still have begun a well-formed sequence.
uint32_t DecodeUtf8(const uint8_t* p, const uint8_t* end, uint32_t* consumed) {
  uint8_t b0 = p[0];
  if (b0 < 0x80) {
    *consumed = 1;
    return b0;
  }
  uint32_t need;       // continuation bytes after the lead
  uint8_t lo = 0x80;   // allowed range of the first continuation byte
  uint8_t hi = 0xBF;
  uint32_t value;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
    value = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    value = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;  // no overlong forms
    if (b0 == 0xED) hi = 0x9F;  // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    value = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;  // no overlong forms
    if (b0 == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
  } else {
    *consumed = 1;  // 80..C1, F5..FF never start a sequence
    return kReplacement;
  }
  uint32_t i = 1;
  for (; i <= need; ++i) {
    if (p + i >= end) break;
    uint8_t b = p[i];
    if (b < lo || b > hi) break;
    value = (value << 6) | (b & 0x3F);
    lo = 0x80;
    hi = 0xBF;
  }
  *consumed = i > need ? need + 1 : i;
  return i > need ? value : kReplacement;
}

}  // namespace

uint32_t Utf8DecodeNext(const char*& cursor, const char* end) {
  if (!cursor || cursor >= end) return 0;
  uint32_t consumed = 1;
  const uint32_t value = DecodeUtf8(reinterpret_cast<const uint8_t*>(cursor), reinterpret_cast<const uint8_t*>(end),
                                    &consumed);
  cursor += consumed;
  return value;
}

uint32_t Utf8ToUtf16(const char* text, uint32_t n, char16_t* out, uint32_t outCapacity) {
  if (!text) return 0;
  const uint8_t* p = reinterpret_cast<const uint8_t*>(text);
  const uint8_t* end = p + n;
  uint32_t units = 0;
  auto put = [&](uint32_t unit) {
    if (units < outCapacity) out[units] = char16_t(unit);
    ++units;
  };
  while (p < end) {
    uint32_t consumed;
    uint32_t cp = DecodeUtf8(p, end, &consumed);
    p += consumed;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      put(0xD800 + (cp >> 10));
      put(0xDC00 + (cp & 0x3FF));
    } else {
      put(cp);
    }
  }
  return units;
}

uint32_t Utf16ToUtf8(const char16_t* text, uint32_t n, char* out, uint32_t outCapacity) {
  if (!text) return 0;
  uint32_t bytes = 0;
  auto put = [&](uint32_t byte) {
    if (bytes < outCapacity) out[bytes] = char(byte);
    ++bytes;
  };
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t cp = text[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = kReplacement;  // unpaired surrogate
    }
    if (cp < 0x80) {
      put(cp);
    } else if (cp < 0x800) {
      put(0xC0 | (cp >> 6));
      put(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      put(0xE0 | (cp >> 12));
      put(0x80 | ((cp >> 6) & 0x3F));
      put(0x80 | (cp & 0x3F));
    } else {
      put(0xF0 | (cp >> 18));
      put(0x80 | ((cp >> 12) & 0x3F));
      put(0x80 | ((cp >> 6) & 0x3F));
      put(0x80 | (cp & 0x3F));
    }
  }
  return bytes;
}

uint32_t Utf16Length(const char16_t* text) {
  uint32_t n = 0;
  if (text)
    while (text[n]) ++n;
  return n;
}

// Converted straight into the result, with no buffer between: the same
// text, one copy fewer.
String Utf16ToString(const char16_t* wide) {
  String result;
  if (!wide) return result;
  uint32_t n = Utf16Length(wide);
  // At most three bytes per unit, so the count cannot overflow for any
  // text that fits in memory; the length check guards the String limit.
  uint64_t bytes = Utf16ToUtf8(wide, n, nullptr, 0);
  if (bytes > String::kMaxSize) return result;
  result.resize(uint32_t(bytes));
  Utf16ToUtf8(wide, n, &result[0], uint32_t(bytes));
  return result;
}

WideString::WideString(const String& text, uint32_t codePage) : WideString(text.c_str(), codePage) {}

WideString::WideString(const char* text, uint32_t codePage) {
  if (!text || codePage != kCodePageUtf8) return;
  size_t bytes = std::strlen(text);
  if (bytes >= 0x7FFFFFFF) return;
  uint32_t n = uint32_t(bytes);
  uint64_t length = uint64_t(Utf8ToUtf16(text, n, nullptr, 0)) + 1;  // with the terminator
  if (length > 0x7FFFFFFF) return;
  char16_t* units = mInline;
  if (length > uint64_t(kInlineUnits)) {
    units = static_cast<char16_t*>(MainHeap::Alloc(size_t(length) * 2, 4));
    if (!units) return;
  }
  Utf8ToUtf16(text, n, units, uint32_t(length) - 1);
  units[length - 1] = 0;
  mpUnits = units;
  mLength = int32_t(length);
}

void WideString::Clear() {
  if (mpUnits && mpUnits != mInline) MainHeap::Free(mpUnits);
  mpUnits = nullptr;
  mLength = 0;
}

uint32_t Utf8CopyBounded(char* destination, const char* text, uint32_t size) {
  if (destination == nullptr || size == 0) return 0;
  uint32_t length = 0;
  if (text != nullptr) {
    while (length < size - 1 && text[length] != '\0') ++length;
    // A cut inside a sequence drops the sequence: back up over its
    // continuation bytes to its lead byte, which is left out too.
    if (text[length] != '\0') {
      while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
    }
    if (length > 0) std::memcpy(destination, text, length);
  }
  destination[length] = '\0';
  return length;
}
