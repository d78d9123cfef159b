/*
 * Reads and writes the header that stands before the sections of a binary meta stream.
 * ReadMetaStreamHeader looks up the magic word, whose version number then decides which fields
 * follow, and walks them with a HeaderCursor that refuses to pass the end of the stream. For
 * enciphered forms the cursor changes to a deciphering stream right after the plain words, and the
 * same stream is handed on for the body. The version table is read last, since the header length
 * and the sizes derived from it are known only once it ends. EncodeMetaStreamHeader writes the
 * newest form alone.
 */
#include "meta/MetaStreamHeader.h"

#include <cstring>

#include "core/Blowfish.h"
#include "meta/MetaClassDescription.h"
#include "meta/SerializedVersionInfo.h"
#include "platform/base/Console.h"
#include "resources/DataStreamLegacyEncrypted.h"

namespace {

// The version in a row steers the whole read: below 3 types are stored by name, from 3 on by
// 64-bit symbol, 4 adds two section sizes and 5 adds three.
const MetaStreamMagicInfo kMagics[] = {
    {kMetaStreamMagicMBIN, 1, false, false},
    {kMetaStreamMagicMBES, 1, true, false},
    {0xFB4A1764u, 2, true, false},
    {0xEB794091u, 2, true, false},
    {0x64AFDEFBu, 2, true, false},
    {kMetaStreamMagicMTRE, 3, false, false},
    {0x64AFDEAAu, 3, true, false},
    {kMetaStreamMagicMCOM, 3, false, true},
    {0x64AFDEBBu, 3, true, true},
    {kMetaStreamMagicMSV4, 4, false, false},
    {kMetaStreamMagicMSV5, 5, false, false},
};

// Reads header fields at a position, never past `mTotal`.
struct HeaderCursor {
  // Can be exchanged in mid-header: mPosition goes on counting, so the new stream must use the
  // same offsets.
  Ptr<DataStream> mpStream;
  uint64_t mPosition = 0;
  uint64_t mTotal = 0;

  // Answers 0 instead of wrapping round when the position has reached the total.
  uint64_t Left() const { return mTotal > mPosition ? mTotal - mPosition : 0; }

  // A short read counts as a failure, and the position moves only after a full one, so a failed
  // call leaves the cursor where it was.
  bool Read(void* buffer, uint32_t size) {
    if (size > Left()) return false;
    DataStreamOp op;
    op.mpBuffer = buffer;
    op.mSize = size;
    op.mOffset = mPosition;
    if (!mpStream->Read(op) || op.mProcessed != size) return false;
    mPosition += size;
    return true;
  }
  // The stored bytes land in the value unchanged, which gives the little-endian number on a
  // little-endian machine.
  bool ReadU32(uint32_t& value) { return Read(&value, 4); }
  bool ReadU64(uint64_t& value) { return Read(&value, 8); }
  // Type names: a length beyond the bytes left, or beyond any sane name, is corrupt.
  static constexpr uint32_t kMaxNameLength = 65536;
  // The length is checked before the string grows. An empty name succeeds without a second read.
  bool ReadString(String& text) {
    uint32_t length = 0;
    if (!ReadU32(length) || length > Left() || length > kMaxNameLength) return false;
    text.resize(length);
    return length == 0 || Read(&text[0], length);
  }
};

}  // namespace

// The result points into the static table, so callers may keep it and must not free it.
const MetaStreamMagicInfo* FindMetaStreamMagic(uint32_t magic) {
  for (const MetaStreamMagicInfo& info : kMagics) {
    if (info.mMagic == magic) return &info;
  }
  return nullptr;
}

const char* DescribeMetaStreamHeaderStatus(MetaStreamHeaderStatus status) {
  switch (status) {
    case eMetaStreamHeader_Ok: return "No error";
    case eMetaStreamHeader_TooShort: return "The stream is too short to hold a header";
    case eMetaStreamHeader_UnknownMagic: return "The stream does not begin with a known meta stream header";
    case eMetaStreamHeader_Truncated: return "The stream header or its version table is truncated";
    case eMetaStreamHeader_TooManyEntries: return "The version table holds more than 1000 entries";
    case eMetaStreamHeader_DataExcess: return "The data section is larger than the stream";
    case eMetaStreamHeader_BadSizes: return "The section sizes do not fit the stream";
    case eMetaStreamHeader_NoDecipher: return "The enciphered stream cannot be deciphered";
  }
  return "Unknown header error";
}

// Each step works on the result of the one before: the legacy translation gets the stripped name,
// not the stored one.
uint64_t ResolveStoredTypeName(const String& name) {
  if (MetaClassDescription* d = MetaClassDescription::FindBySymbol(Symbol(name))) return d->mHash.GetCRC();
  String stripped = name;
  StripTypeNamePrefixes(stripped);
  if (MetaClassDescription* d = MetaClassDescription::FindBySymbol(Symbol(stripped))) return d->mHash.GetCRC();
  String mapped = MapLegacyTypeName(stripped);
  if (MetaClassDescription* d = MetaClassDescription::FindBySymbol(Symbol(mapped))) return d->mHash.GetCRC();
  // The message shows the name as stored, while the returned CRC is that of the translated name.
  if (ConsoleBase* console = ConsoleBase::GetEngineConsole()) {
    console->SetLevel(2);
    console->SetChannel(nullptr);
    console->Printf("Meta stream version table names the unknown type \"%s\"\n", name.c_str());
  }
  return Symbol(mapped).GetCRC();
}

// An empty table matches, as there is no entry to contradict it.
bool VersionTableMatchesRunningTypes(const MetaVersionTable& table) {
  for (const MetaVersionInfo& entry : table) {
    MetaClassDescription* d = MetaClassDescription::FindBySymbol(entry.mTypeSymbolCrc);
    if (!d) return false;
    SerializedVersionInfo* current = GetSerializedVersionInfo(d);
    if (!current || current->mVersionCrc != entry.mVersionCrc) return false;
  }
  return true;
}

// Clears the result first. A refused header keeps what was filled in before the fault, such as
// mVersion and mExcess, so the status must be checked before the rest is used.
MetaStreamHeaderStatus ReadMetaStreamHeader(const Ptr<DataStream>& stream, uint64_t total, Blowfish* cipher,
                                            const ResourceAddress& address, MetaStreamHeader& out) {
  out = MetaStreamHeader();
  if (!stream || total < 4) return eMetaStreamHeader_TooShort;
  HeaderCursor cursor{stream, 0, total};

  uint32_t magic = 0;
  if (!cursor.ReadU32(magic)) return eMetaStreamHeader_TooShort;
  const MetaStreamMagicInfo* info = FindMetaStreamMagic(magic);
  if (!info) return eMetaStreamHeader_UnknownMagic;
  out.mVersion = info->mVersion;
  if (info->mbExtraWord) {
    uint32_t ignored = 0;
    if (!cursor.ReadU32(ignored)) return eMetaStreamHeader_Truncated;
  }
  out.mpBodyStream = stream;
  // The start handed to the deciphering stream is what has been read in plain: 4 bytes for a magic
  // alone, 8 when the extra word follows it.
  if (info->mbEnciphered) {
    // Offsets keep counting from the stream's start; the body is deciphered
    // from here on.
    Ptr<DataStream> deciphering(new DataStreamLegacyEncrypted(stream, address, cipher, info->mVersion,
                                                              static_cast<uint32_t>(cursor.mPosition)));
    if (!deciphering) return eMetaStreamHeader_NoDecipher;
    out.mpBodyStream = deciphering;
    cursor.mpStream = deciphering;
  }

  if (out.mVersion >= 4) {
    // The loop relies on the section constants running main, debug, data without a gap.
    const int32_t first = out.mVersion == 5 ? MetaStream::eSection_Main : MetaStream::eSection_Debug;
    for (int32_t s = first; s <= MetaStream::eSection_Data; ++s) {
      uint32_t stored = 0;
      if (!cursor.ReadU32(stored)) return eMetaStreamHeader_Truncated;
      out.mbCompressed[s] = (stored & kMetaStreamCompressedBit) != 0;
      out.mStoredSizes[s] = stored & ~kMetaStreamCompressedBit;
    }
    // A compressed data section may claim up to 8 bytes per 4 KiB more than
    // the stream holds; anything beyond is refused.
    const uint64_t data = out.mStoredSizes[MetaStream::eSection_Data];
    // A compressed claim of 1,049,600 bytes gives 256 whole blocks and an allowance of 2,048, so a
    // stream of 1,048,000 bytes passes with an excess of 1,600. Below 4,096 bytes the allowance is
    // 0.
    const uint64_t allowance = out.mbCompressed[MetaStream::eSection_Data] ? 8 * (data / 4096) : 0;
    if (data > total && data - total > allowance) {
      out.mExcess = data - total;
      return eMetaStreamHeader_DataExcess;
    }
  }

  uint32_t count = 0;
  if (!cursor.ReadU32(count)) return eMetaStreamHeader_Truncated;
  if (count > kMetaStreamMaxVersionEntries) return eMetaStreamHeader_TooManyEntries;
  // An entry takes 12 bytes (versions 3 to 5) or at least 8 (a name length
  // and a CRC): a table the stream cannot hold is refused before reserving.
  const uint64_t entryMinimum = out.mVersion >= 3 ? 12 : 8;
  // The product is taken in 64 bits. With 1,000 entries of version 3 or later, 12,000 bytes must
  // be left.
  if (static_cast<uint64_t>(count) * entryMinimum > cursor.Left()) return eMetaStreamHeader_Truncated;
  out.mVersions.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    MetaVersionInfo entry;
    if (out.mVersion >= 3) {
      if (!cursor.ReadU64(entry.mTypeSymbolCrc)) return eMetaStreamHeader_Truncated;
    } else {
      String name;
      if (!cursor.ReadString(name)) return eMetaStreamHeader_Truncated;
      entry.mTypeSymbolCrc = ResolveStoredTypeName(name);
    }
    if (!cursor.ReadU32(entry.mVersionCrc)) return eMetaStreamHeader_Truncated;
    out.mVersions.push_back(entry);
  }
  out.mbVersionsMatch = VersionTableMatchesRunningTypes(out.mVersions);

  const uint64_t headerLength = cursor.mPosition;
  out.mHeaderLength = headerLength;
  out.mStoredSizes[MetaStream::eSection_Header] = headerLength;
  // Cannot wrap: the cursor never moves past total.
  const uint64_t rest = total - headerLength;
  if (out.mVersion == 4) {
    // The main section is what the debug and data sections leave.
    const uint64_t others = out.mStoredSizes[MetaStream::eSection_Debug] + out.mStoredSizes[MetaStream::eSection_Data];
    // With 2 entries a version 4 header takes 4 + 8 + 4 + 24 = 40 bytes. In a stream of 1,000 that
    // leaves 960, so debug 100 and data 300 give a main section of 560.
    if (others > rest) return eMetaStreamHeader_BadSizes;
    out.mStoredSizes[MetaStream::eSection_Main] = rest - others;
    if (out.mStoredSizes[MetaStream::eSection_Main] > kMetaStreamMaxSectionSize) return eMetaStreamHeader_BadSizes;
  } else if (out.mVersion < 4) {
    out.mStoredSizes[MetaStream::eSection_Main] = rest;
  }
  return eMetaStreamHeader_Ok;
}

std::vector<uint8_t> EncodeMetaStreamHeader(const uint32_t storedSizes[3], const bool compressed[3],
                                            const MetaVersionTable& table) {
  // The size must be exact, because the writers below advance p without a bounds check. Two
  // entries need 44 bytes.
  std::vector<uint8_t> bytes(20 + 12 * table.size());
  uint8_t* p = bytes.data();
  auto put32 = [&p](uint32_t v) {
    for (int i = 0; i < 4; ++i) *p++ = static_cast<uint8_t>(v >> (8 * i));
  };
  auto put64 = [&p](uint64_t v) {
    for (int i = 0; i < 8; ++i) *p++ = static_cast<uint8_t>(v >> (8 * i));
  };
  put32(kMetaStreamMagicMSV5);
  // The flag shares the word with the size, so a size that used bit 31 would read back as
  // compressed.
  for (int i = 0; i < 3; ++i) put32(storedSizes[i] | (compressed[i] ? kMetaStreamCompressedBit : 0));
  put32(static_cast<uint32_t>(table.size()));
  for (const MetaVersionInfo& entry : table) {
    put64(entry.mTypeSymbolCrc);
    put32(entry.mVersionCrc);
  }
  return bytes;
}
