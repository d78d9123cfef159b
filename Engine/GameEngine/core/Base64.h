// Base64: the standard encoding of RFC 4648, section 4 (alphabet A-Z a-z 0-9 + /,
// '=' padding, no line breaks). The JSON meta stream writes 64-bit integers (their
// eight bytes, little-endian) and raw data blocks with it.
//
// Results are buffers from MainHeap (alignment 4) that the caller owns and frees
// with MainHeap::Free; they carry no terminator, their length comes beside them.
// Threads: any thread. The decoding table is constant data.
#pragma once

#include <cstdint>

// 4 * ceil(count / 3) characters; the length is stored into *length (when given)
// before the buffer is taken. Null when the buffer cannot be had, when bytes is
// null with a count, or when the text would not fit a 32-bit length (*length 0).
char* Base64Encode(const void* bytes, uint32_t count, uint32_t* length);

// Decodes `length` characters. A length that is not a multiple of 4 (or a null text
// with a length) answers null and leaves *count unwritten; 0 gives an empty buffer.
// The byte count is length / 4 * 3, less one for a final '=' and one more for a '='
// before it. Bytes outside the alphabet, '=' and blanks inside the text count as 0;
// nothing is read or written outside the two buffers, whatever the text holds.
uint8_t* Base64Decode(const char* text, uint32_t length, uint32_t* count);

// As Base64Decode, but only for canonical text: null (and *count unwritten) when a
// byte is outside the alphabet, or when '=' stands anywhere but in the last one or
// two places of the text (after "x=" only another '=' may follow). For data that
// must not be read as something else when damaged.
uint8_t* Base64DecodeStrict(const char* text, uint32_t length, uint32_t* count);

// The decoding table is built when the program is compiled; nothing is left to fill.
void Base64BuildDecodeTable();
