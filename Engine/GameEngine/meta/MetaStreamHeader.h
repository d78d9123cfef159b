// MetaStreamHeader: the header of a binary meta stream: the magic words the
// reader accepts, reading a header with its version table, and encoding the
// header the writer produces.
//
// Layout of the current form "MSV5" (little-endian throughout):
//   0  u32 magic          4  u32 main size     8  u32 debug size
//   12 u32 data size      16 u32 entry count N 20 N x {u64 type Symbol, u32 version CRC}
// Bit 31 of a section size marks a compressed section ("KVCZ" container).
// The sections follow back to back in the order main, debug, data; a size of
// 0 is an absent section. Older forms: "MSV4" stores only the debug and data
// sizes (main is the rest); "MTRE", "MCOM" and "MBIN" store no sizes (the
// rest of the stream is the main section), and "MBIN" names types by text.
// The enciphered forms are read through the legacy deciphering stream.
//
// A magic is stored as a 32-bit little-endian word whose value is its four
// characters read big-endian, so "MSV5" is the word 0x4D535635 and the bytes
// 35 56 53 4D on disk.
//
// Every size and count read here is checked against the bytes of the stream
// before anything is reserved or looped over.
// Threads: the functions work on the caller's values; any thread. The type
// registry and version records they consult lock themselves.
#pragma once

#include <cstdint>
#include <vector>

#include "handles/Ptr.h"
#include "meta/MetaStream.h"
#include "resources/DataStream.h"

class Blowfish;

constexpr uint32_t kMetaStreamMagicMSV5 = 0x4D535635u;  // "MSV5": the form the writer produces
constexpr uint32_t kMetaStreamMagicMSV4 = 0x4D535634u;  // "MSV4"
constexpr uint32_t kMetaStreamMagicMCOM = 0x4D434F4Du;  // "MCOM"
constexpr uint32_t kMetaStreamMagicMTRE = 0x4D545245u;  // "MTRE"
constexpr uint32_t kMetaStreamMagicMBIN = 0x4D42494Eu;  // "MBIN"
constexpr uint32_t kMetaStreamMagicMBES = 0x4D424553u;  // "MBES": enciphered version 1

constexpr uint32_t kMetaStreamMaxVersionEntries = 1000;  // larger tables are refused
constexpr uint32_t kMetaStreamCompressedBit = 0x80000000u;
constexpr uint32_t kMetaStreamMaxSectionSize = 0x7FFFFFFFu;  // sizes are 31-bit

// What a magic word tells the reader.
struct MetaStreamMagicInfo {
  uint32_t mMagic;       // the stored word
  int32_t mVersion;      // stream version 1 to 5
  bool mbEnciphered;     // the rest is read through the deciphering stream
  bool mbExtraWord;      // one further u32 follows the magic and is ignored
};

// The table row of a magic word, or null when the reader does not know it.
const MetaStreamMagicInfo* FindMetaStreamMagic(uint32_t magic);

// Why a header was refused.
enum MetaStreamHeaderStatus : int32_t {
  eMetaStreamHeader_Ok = 0,
  eMetaStreamHeader_TooShort,        // fewer than 4 bytes
  eMetaStreamHeader_UnknownMagic,    // not a meta stream
  eMetaStreamHeader_Truncated,       // the header or its table ends early
  eMetaStreamHeader_TooManyEntries,  // more than 1,000 version entries
  eMetaStreamHeader_DataExcess,      // the data section is larger than the stream allows
  eMetaStreamHeader_BadSizes,        // the section sizes do not fit the stream
  eMetaStreamHeader_NoDecipher,      // the deciphering stream could not be made
};

// A header as read.
struct MetaStreamHeader {
  int32_t mVersion = 0;                  // 1 to 5
  uint64_t mHeaderLength = 0;            // H: bytes before the main section
  uint64_t mStoredSizes[MetaStream::eSection_Count] = {};  // header (H), main, debug, data; bit 31 removed
  bool mbCompressed[MetaStream::eSection_Count] = {};      // bit 31 of the stored size
  uint64_t mExcess = 0;                  // bytes by which the data section passes the stream (when refused)
  bool mbVersionsMatch = false;          // every entry's type is registered with the same version CRC
  Ptr<DataStream> mpBodyStream;          // the stream the sections lie in: the input, or its deciphering stream
  MetaVersionTable mVersions;            // the table, in stored order
};

// Reads a header from `stream`, whose size is `total`. `cipher` and
// `address` serve the deciphering stream of the enciphered forms.
MetaStreamHeaderStatus ReadMetaStreamHeader(const Ptr<DataStream>& stream, uint64_t total, Blowfish* cipher,
                                            const ResourceAddress& address, MetaStreamHeader& out);
const char* DescribeMetaStreamHeaderStatus(MetaStreamHeaderStatus status);  // the error text

// The "MSV5" header for the given section sizes and table: 20 + 12 N bytes.
// Sizes must be below 2^31.
std::vector<uint8_t> EncodeMetaStreamHeader(const uint32_t storedSizes[3], const bool compressed[3],
                                            const MetaVersionTable& table);

// The Symbol under which an old stream's type name is entered: the first
// registered type among the name itself, the name without its type-kind
// prefixes, and that name after the legacy translation; without one, the
// translated name (reported on the console at level 2).
uint64_t ResolveStoredTypeName(const String& name);

// True when every entry's type is registered and its current version CRC is
// the entry's.
bool VersionTableMatchesRunningTypes(const MetaVersionTable& table);
