/*
 * Converts bytes to Base64 text and back through one alphabet and the inverse table computed from
 * it. Both directions work in 24-bit groups, three bytes against four characters, and write into a
 * MainHeap block whose size is worked out beforehand. The strict decoder checks the text and then
 * runs the lenient one, which reads unknown bytes as 0.
 */
#include "core/Base64.h"

#include "core/MainHeap.h"

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

struct DecodeTable {
  uint8_t value[256];
  // Tells 'A', whose value is 0, from the bytes outside the alphabet, which also map to 0.
  bool inAlphabet[256];
};

// Each alphabet byte to its value, every other byte to 0. Built at compile time,
// so no thread ever sees it half filled.
constexpr DecodeTable MakeDecodeTable() {
  DecodeTable t{};
  for (uint8_t v = 0; v < 64; ++v) {
    t.value[uint8_t(kAlphabet[v])] = v;
    t.inAlphabet[uint8_t(kAlphabet[v])] = true;
  }
  return t;
}
constexpr DecodeTable kDecode = MakeDecodeTable();

// Every byte in the alphabet, but for one or two '=' closing the text.
bool IsCanonical(const char* text, uint32_t length) {
  uint32_t padding = 0;
  if (length >= 1 && text[length - 1] == '=') ++padding;
  // A second '=' counts only beside a final one. In "ab=c" padding stays 0, so the loop meets the
  // '=' and rejects the text.
  if (length >= 2 && padding == 1 && text[length - 2] == '=') ++padding;
  const uint8_t* in = reinterpret_cast<const uint8_t*>(text);
  for (uint32_t i = 0; i + padding < length; ++i) {
    if (!kDecode.inAlphabet[in[i]]) return false;
  }
  return true;
}

}  // namespace

char* Base64Encode(const void* bytes, uint32_t count, uint32_t* length) {
  // Widened to 64 bits first, because count + 2 could wrap in 32. Four bytes give (4 + 2) / 3 * 4
  // = 8 characters.
  const uint64_t textLength = (uint64_t(count) + 2) / 3 * 4;
  if (textLength > UINT32_MAX || (!bytes && count)) {
    if (length) *length = 0;
    return nullptr;
  }
  if (length) *length = uint32_t(textLength);
  char* text = static_cast<char*>(MainHeap::Alloc(size_t(textLength), 4));
  if (!text) return nullptr;

  const uint8_t* in = static_cast<const uint8_t*>(bytes);
  char* out = text;
  for (uint32_t i = 0; i < count; i += 3) {
    const uint32_t remaining = count - i;
    const uint32_t b0 = in[i];
    const uint32_t b1 = remaining > 1 ? in[i + 1] : 0;
    const uint32_t b2 = remaining > 2 ? in[i + 2] : 0;
    const uint32_t v = b0 << 16 | b1 << 8 | b2;
    *out++ = kAlphabet[(v >> 18) & 63];
    *out++ = kAlphabet[(v >> 12) & 63];
    *out++ = kAlphabet[(v >> 6) & 63];
    *out++ = kAlphabet[v & 63];
  }
  // Missing input bytes were encoded as zeros, which leaves 'A' in their places; those are
  // overwritten here. The single byte 0x4D first gives "TQAA", then "TQ==".
  if (count % 3 == 1) {
    text[textLength - 2] = '=';
    text[textLength - 1] = '=';
  } else if (count % 3 == 2) {
    text[textLength - 1] = '=';
  }
  return text;
}

uint8_t* Base64Decode(const char* text, uint32_t length, uint32_t* count) {
  if (length % 4 != 0 || (!text && length)) return nullptr;
  uint32_t n = length / 4 * 3;
  if (length) {
    // The length is at least 4 here, so both reads stay inside the text. Eight characters ending
    // in "==" give 6 - 2 = 4 bytes.
    if (text[length - 1] == '=') --n;
    if (text[length - 1] == '=' && text[length - 2] == '=') --n;
  }
  uint8_t* bytes = static_cast<uint8_t*>(MainHeap::Alloc(n, 4));
  if (!bytes) return nullptr;

  const uint8_t* in = reinterpret_cast<const uint8_t*>(text);
  uint32_t written = 0;
  for (uint32_t i = 0; i < length && written < n; i += 4) {
    const uint32_t v = uint32_t(kDecode.value[in[i]]) << 18 | uint32_t(kDecode.value[in[i + 1]]) << 12 |
                       uint32_t(kDecode.value[in[i + 2]]) << 6 | kDecode.value[in[i + 3]];
    const uint8_t group[3] = {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
    // The limit n cuts the last group short, so the bytes that padding stands for are not written
    // past the block.
    for (int k = 0; k < 3 && written < n; ++k) bytes[written++] = group[k];
  }
  if (count) *count = n;
  return bytes;
}

uint8_t* Base64DecodeStrict(const char* text, uint32_t length, uint32_t* count) {
  if (length % 4 != 0 || (!text && length)) return nullptr;
  if (length && !IsCanonical(text, length)) return nullptr;
  return Base64Decode(text, length, count);
}

void Base64BuildDecodeTable() {}
