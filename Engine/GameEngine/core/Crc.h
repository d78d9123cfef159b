// Crc: the engine's checksums.
//   - CRC-64/ECMA-182 (polynomial 0x42F0E1EBA9EA3693, most significant bit first,
//     no reflection, no final complement, start value chosen by the caller). Over
//     text with its ASCII letters lower-cased it is the `Symbol` hash; over raw bytes
//     and unfolded text it hashes the run-time game-logic state.
//   - The standard CRC-32 (reflected polynomial 0xEDB88320, complemented before the
//     first byte and after the last), used by the reflection CRC operation and the
//     version records of serialised types.
//   - `HashWords32`, a word hash built on the CRC-32 table.
// Every function reads constant tables only: any thread may call them, nothing
// allocates or locks. Continuing a CRC from an earlier result is exact: the CRC of
// B started from the CRC of A equals the CRC of A followed by B.
#pragma once

#include <cstdint>

extern const uint64_t gCRC64Table[256];    // entry i: remainder of byte i in the top 8 bits
extern const uint32_t gCRC32Table[256];    // the standard reflected CRC-32 table
extern const uint8_t gCaseFoldTable[256];  // 'A'..'Z' to 'a'..'z'; every other byte to itself

// CRC-64/ECMA-182 continued from `previous` over `count` bytes. The CRC-64 forms
// answer `previous` for a null pointer (callers should not pass one).
uint64_t CRC64(uint64_t previous, const void* bytes, uint32_t count);
// The same over the bytes of a zero-terminated text.
uint64_t CRC64String(uint64_t previous, const char* text);
// The same with each byte first mapped through gCaseFoldTable: the Symbol hash.
uint64_t CRC64StringLower(uint64_t previous, const char* text);

// Standard CRC-32 continued from `previous`; a null `bytes` answers 0 whatever
// `previous` is, and a count of 0 answers `previous`.
uint32_t CRC32(uint32_t previous, const void* bytes, uint32_t count);
// CRC-32 from 0 of `count` bytes of text; when not case sensitive each byte is first
// mapped through gCaseFoldTable. `String::GetCRC32` is this over the string's bytes
// (an empty text gives 0).
uint32_t GetCRC32(const char* text, uint32_t count, bool caseSensitive);

// Allows (true, the default) or forbids the carry-less-multiplication forms, which
// are used only where the processor has them; answers whether they were in use.
// Results never depend on it: tests use it to check both forms.
bool SetCRCAcceleration(bool enabled);

// Word hash: per word v, h = (h << 8) ^ gCRC32Table[(h + v) >> 24] ^ v (sum modulo
// 2^32), started from `previous`, with no complement.
uint32_t HashWords32(uint32_t previous, const uint32_t* words, uint32_t count);
