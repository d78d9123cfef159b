// UTF8: character counts and cursors over UTF-8 text, as text layout and the
// text functions of scripts measure it. A character is a lead byte and the
// bytes its top bits announce (0xxxxxxx one, 110xxxxx two, 1110xxxx three,
// 11110xxx four); any other byte (a stray continuation byte, 11111xxx) counts
// as a character of one byte. A sequence cut short by the end still counts
// once. Nothing is validated: this is a measure, not a decoder (see Utf.h).
//
// Threads: no state; any thread. Never allocates.
#pragma once

#include <cstdint>

namespace UTF8 {
// Bytes the character starting with this lead byte announces (1 to 4).
int32_t SequenceLength(uint8_t leadByte);
// Characters in [begin, end).
int32_t Length(const char* begin, const char* end);
// The position `count` characters after begin, never past end; a count of 0
// or less leaves begin.
const char* Advance(const char* begin, const char* end, int32_t count);
}  // namespace UTF8
