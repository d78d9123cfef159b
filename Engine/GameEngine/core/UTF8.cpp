// UTF8: character counts and cursors by lead bytes.
#include "core/UTF8.h"

namespace UTF8 {

// Each mask keeps the length bits and the zero after them: 0xE2 & 0xF0 is 0xE0, so three bytes.
int32_t SequenceLength(uint8_t leadByte) {
  if (leadByte < 0x80) return 1;
  if ((leadByte & 0xE0) == 0xC0) return 2;
  if ((leadByte & 0xF0) == 0xE0) return 3;
  if ((leadByte & 0xF8) == 0xF0) return 4;
  return 1;
}

int32_t Length(const char* begin, const char* end) {
  int32_t count = 0;
  for (const char* p = begin; p < end; ++count) {
    const int32_t step = SequenceLength(static_cast<uint8_t>(*p));
    // Compares the bytes left before stepping, so p never passes end. A final lone 0xE2 announces
    // three bytes, moves to end and counts once.
    p = (end - p) > step ? p + step : end;
  }
  return count;
}

const char* Advance(const char* begin, const char* end, int32_t count) {
  const char* p = begin;
  for (int32_t i = 0; i < count && p < end; ++i) {
    const int32_t step = SequenceLength(static_cast<uint8_t>(*p));
    p = (end - p) > step ? p + step : end;
  }
  return p;
}

}  // namespace UTF8
