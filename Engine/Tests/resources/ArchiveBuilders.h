// The tests' own writers of chunked containers and archives (independent of
// the engine's writer, so that crafted and damaged files can be made), and
// byte helpers. Free of the test framework: the fuzz targets make their seed
// files with them too. A step that fails is reported through
// ARCHIVE_BUILDER_CHECK: a test failure in the tests (ArchiveTestSupport.h),
// an abort elsewhere.
#pragma once

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/Blowfish.h"
#include "core/Symbol.h"
#include "resources/DataStreamContainer.h"
#include "resources/KVArchive2.h"

#ifndef ARCHIVE_BUILDER_CHECK
#define ARCHIVE_BUILDER_CHECK(condition) ((condition) ? (void)0 : std::abort())
#endif

namespace arctest {

using Bytes = std::vector<uint8_t>;

inline void PutU16(Bytes& out, uint16_t v) {
  for (int i = 0; i < 2; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline void PutU32(Bytes& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline void PutU64(Bytes& out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline uint32_t GetU32(const Bytes& in, size_t at) {
  uint32_t v = 0;
  std::memcpy(&v, in.data() + at, 4);
  return v;
}
inline uint64_t GetU64(const Bytes& in, size_t at) {
  uint64_t v = 0;
  std::memcpy(&v, in.data() + at, 8);
  return v;
}

// Bytes that compress well but not trivially.
inline Bytes TextLike(size_t size, uint32_t seed = 1) {
  static const char* const kWords[] = {"lantern ", "harbour ", "quiet ", "the ", "of ", "storm\n", "window ", "a "};
  Bytes out;
  out.reserve(size);
  uint32_t state = seed;
  while (out.size() < size) {
    state = state * 1103515245u + 12345u;
    const char* word = kWords[(state >> 16) % 8];
    for (const char* c = word; *c && out.size() < size; ++c) out.push_back(static_cast<uint8_t>(*c));
  }
  return out;
}

// Bytes that do not compress.
inline Bytes Noise(size_t size, uint32_t seed = 7) {
  Bytes out(size);
  uint64_t state = seed * 0x9E3779B97F4A7C15ull + 1;
  for (size_t i = 0; i < size; ++i) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    out[i] = static_cast<uint8_t>(state);
  }
  return out;
}

// Raw DEFLATE at zlib's best level: a different encoder setting from the
// engine's writer, which the reader must not care about.
inline Bytes DeflateRaw(const Bytes& plain) {
  z_stream stream = {};
  ARCHIVE_BUILDER_CHECK(deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK);
  Bytes out(deflateBound(&stream, plain.size()));
  stream.next_in = const_cast<Bytef*>(plain.data());
  stream.avail_in = static_cast<uInt>(plain.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  ARCHIVE_BUILDER_CHECK(deflate(&stream, Z_FINISH) == Z_STREAM_END);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// Enciphers the whole 8-byte blocks in place with the engine's shared cipher.
inline void Encipher(Bytes& bytes) {
  Blowfish* cipher = Blowfish::GetInstance();
  ARCHIVE_BUILDER_CHECK(cipher && cipher->EncryptBlocks(bytes.data(), static_cast<uint32_t>(bytes.size() & ~size_t(7))));
}

// A chunked container from already stored chunks (offsets computed).
inline Bytes ChunkedFromStored(uint32_t magic, uint32_t chunkSize, const std::vector<Bytes>& stored) {
  Bytes out;
  PutU32(out, magic);
  PutU32(out, chunkSize);
  PutU32(out, static_cast<uint32_t>(stored.size()));
  uint64_t offset = 8ull * stored.size() + 20;
  for (const Bytes& chunk : stored) {
    PutU64(out, offset);
    offset += chunk.size();
  }
  PutU64(out, offset);
  for (const Bytes& chunk : stored) out.insert(out.end(), chunk.begin(), chunk.end());
  return out;
}

// The tests' own chunked writer: pads to whole chunks, deflates each chunk
// (raw when that is not shorter) and enciphers for "KVCE".
inline Bytes MakeChunked(const Bytes& data, uint32_t chunkSize, bool encipher) {
  std::vector<Bytes> stored;
  for (size_t at = 0; at < data.size(); at += chunkSize) {
    Bytes chunk(data.begin() + at, data.begin() + std::min(data.size(), at + chunkSize));
    chunk.resize(chunkSize, 0);
    Bytes packed = DeflateRaw(chunk);
    Bytes storedChunk = packed.size() < chunk.size() ? packed : chunk;
    if (encipher) Encipher(storedChunk);
    stored.push_back(storedChunk);
  }
  return ChunkedFromStored(encipher ? kContainerMagicEnciphered : kContainerMagicCompressed, chunkSize, stored);
}

inline Bytes MakePlain(const Bytes& data) {
  Bytes out;
  PutU32(out, kContainerMagicPlain);
  PutU64(out, data.size());
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

// One file of an archive.
struct ArchiveFile {
  std::string mName;
  Bytes mData;
};

// The tests' own archive writer. Version 3 stores entries sorted by CRC and
// names in 64 KiB pages; version 2 stores entries in the given order (so a
// test can leave them unsorted) with length-prefixed names.
inline Bytes MakeArchive(int version, const std::vector<ArchiveFile>& files, uint32_t option = 0) {
  std::vector<size_t> order(files.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  if (version == 3) {
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return Symbol(files[a].mName.c_str()) < Symbol(files[b].mName.c_str()); });
  }
  Bytes names;
  std::vector<uint32_t> nameOffsets, pages, pageOffsets;
  for (size_t i : order) {
    const std::string& name = files[i].mName;
    if (version == 3) {
      size_t page = names.size() / 0x10000, inPage = names.size() % 0x10000;
      if (inPage + name.size() + 1 > 0x10000) {
        names.resize((page + 1) * 0x10000, 0);
        page += 1;
        inPage = 0;
      }
      pages.push_back(static_cast<uint32_t>(page));
      pageOffsets.push_back(static_cast<uint32_t>(inPage));
      names.insert(names.end(), name.begin(), name.end());
      names.push_back(0);
    } else {
      nameOffsets.push_back(static_cast<uint32_t>(names.size()));
      PutU32(names, static_cast<uint32_t>(name.size()));
      names.insert(names.end(), name.begin(), name.end());
    }
  }
  Bytes out;
  PutU32(out, version == 3 ? KVArchive2::kMagicV3 : KVArchive2::kMagicV2);
  PutU32(out, option);
  PutU32(out, static_cast<uint32_t>(names.size()));
  PutU32(out, static_cast<uint32_t>(files.size()));
  uint64_t dataOffset = 0;
  for (size_t k = 0; k < order.size(); ++k) {
    const ArchiveFile& file = files[order[k]];
    PutU64(out, Symbol(file.mName.c_str()).GetCRC());
    PutU64(out, dataOffset);
    if (version == 3) {
      PutU32(out, static_cast<uint32_t>(file.mData.size()));
      PutU32(out, 0);
      PutU16(out, static_cast<uint16_t>(pages[k]));
      PutU16(out, static_cast<uint16_t>(pageOffsets[k]));
    } else {
      PutU32(out, nameOffsets[k]);
      PutU32(out, static_cast<uint32_t>(file.mData.size()));
      PutU32(out, 0);
    }
    dataOffset += file.mData.size();
  }
  out.insert(out.end(), names.begin(), names.end());
  for (size_t i : order) out.insert(out.end(), files[i].mData.begin(), files[i].mData.end());
  return out;
}

}  // namespace arctest
