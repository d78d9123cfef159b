// Seed inputs of a fuzz target: a few valid inputs made by code, so that
// fuzzing starts from real files rather than from nothing. Each target
// defines FuzzSeeds(); run with FUZZ_WRITE_SEEDS=<folder> in its environment
// it writes them there (seed-00, seed-01, ...) and exits without fuzzing.
// scripts/fuzz.sh does that before each run and hands the folder to the
// fuzzer beside the growing corpus. Include this header in one target file.
//
// Beside the seeds, the helpers the readers share: starting the services a
// stored object needs, and writing an object to learn its stream's version
// table and main section.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/Blowfish.h"
#include "handles/HandleTable.h"
#include "handles/ObjectCacheManager.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "meta/MetaStreamHeader.h"
#include "platform/base/JobMemory.h"
#include "resources/DataStream.h"
#include "resources/DataStreamBuffer.h"
#include "resources/ResourceLogicalLocation.h"
#include "types/EngineTypeRegistration.h"

using FuzzSeedList = std::vector<std::vector<uint8_t>>;

FuzzSeedList FuzzSeeds();  // the target's seeds, each a whole input

// Every byte of a stream (empty for none).
inline std::vector<uint8_t> FuzzBytesOf(const Ptr<DataStream>& stream) {
  std::vector<uint8_t> out(stream ? stream->GetSize() : 0);
  DataStreamOp op;
  op.mpBuffer = out.data();
  op.mSize = static_cast<uint32_t>(out.size());
  if (!out.empty() && (!stream->Read(op) || op.mProcessed != out.size())) out.clear();
  return out;
}

// Everything an input needs that does not depend on it, made once per
// process: job memory (from which the meta streams take their section pages),
// the cipher, the type registry, the location tree, the handle table and the
// object cache. Answers true, so a target can start it from a static.
inline bool FuzzStartServices() {
  static const bool sStarted = [] {
    JobMemory::Create();
    Blowfish::InitSharedInstance();
    RegisterEngineTypes();
    ResourceLogicalLocation::CreateMaster();
    HandleTable::CreateHandleTable();
    ObjectCacheManager::Create();
    return true;
  }();
  return sStarted;
}

// An object written whole: its stream's version table and its main section.
struct FuzzWrittenObject {
  MetaVersionTable mVersions;
  std::vector<uint8_t> mMain;
};

inline FuzzWrittenObject FuzzWriteObject(void* object, MetaClassDescription* type, const char* name) {
  FuzzWrittenObject out;
  MetaStream writer;
  if (!object || !writer.BeginWriteToMemory(ResourceAddress(Symbol(name)), 0)) return out;
  Meta::SerializeObject(object, type, nullptr, &writer);
  Ptr<DataStream> written = writer.CloseToDataStream();
  MetaStreamHeader header;
  if (written && ReadMetaStreamHeader(written, written->GetSize(), nullptr, ResourceAddress(Symbol(name)), header) ==
                     eMetaStreamHeader_Ok) {
    out.mVersions = header.mVersions;
    const std::vector<uint8_t> all = FuzzBytesOf(written);
    const uint64_t begin = header.mHeaderLength, size = header.mStoredSizes[MetaStream::eSection_Main];
    if (begin + size <= all.size()) out.mMain.assign(all.begin() + begin, all.begin() + begin + size);
  }
  return out;
}

// A whole binary stream: a header announcing `size` bytes of main section
// under `versions`, then the bytes.
inline std::vector<uint8_t> FuzzMainSection(const uint8_t* data, size_t size, const MetaVersionTable& versions) {
  const uint32_t sizes[3] = {static_cast<uint32_t>(size), 0, 0};
  const bool compressed[3] = {false, false, false};
  std::vector<uint8_t> bytes = EncodeMetaStreamHeader(sizes, compressed, versions);
  bytes.insert(bytes.end(), data, data + size);
  return bytes;
}

// Objects whose file has a data section (pixel bytes after the main
// section) travel as inputs of two parts: the main section's size (two
// bytes), the main section, then the data section.
//
// An object written whole as such an input (empty when it does not write or
// its main section is 64 KB or more).
inline std::vector<uint8_t> FuzzMainAndDataSeed(void* object, MetaClassDescription* type, const char* name) {
  std::vector<uint8_t> out;
  MetaStream writer;
  if (!object || !writer.BeginWriteToMemory(ResourceAddress(Symbol(name)), 0) ||
      Meta::SerializeObject(object, type, nullptr, &writer) != 1)
    return out;
  Ptr<DataStream> written = writer.CloseToDataStream();
  MetaStreamHeader header;
  if (!written || ReadMetaStreamHeader(written, written->GetSize(), nullptr, ResourceAddress(Symbol(name)), header) !=
                      eMetaStreamHeader_Ok)
    return out;
  const std::vector<uint8_t> all = FuzzBytesOf(written);
  const uint64_t main = header.mStoredSizes[MetaStream::eSection_Main];
  const uint64_t debug = header.mStoredSizes[MetaStream::eSection_Debug];
  const uint64_t data = header.mStoredSizes[MetaStream::eSection_Data];
  const uint64_t begin = header.mHeaderLength;
  if (main < 0x10000 && begin + main + debug + data <= all.size()) {
    out.push_back(static_cast<uint8_t>(main));
    out.push_back(static_cast<uint8_t>(main >> 8));
    out.insert(out.end(), all.begin() + begin, all.begin() + begin + main);
    out.insert(out.end(), all.begin() + begin + main + debug, all.begin() + begin + main + debug + data);
  }
  return out;
}

// Such an input (at least two bytes) as a whole binary stream under
// `versions`; a main-section size beyond the input takes all of it.
inline std::vector<uint8_t> FuzzMainAndDataStream(const uint8_t* data, size_t size, const MetaVersionTable& versions) {
  size_t main = static_cast<size_t>(data[0]) | static_cast<size_t>(data[1]) << 8;
  if (main > size - 2) main = size - 2;
  const uint32_t sizes[3] = {static_cast<uint32_t>(main), 0, static_cast<uint32_t>(size - 2 - main)};
  const bool compressed[3] = {false, false, false};
  std::vector<uint8_t> bytes = EncodeMetaStreamHeader(sizes, compressed, versions);
  bytes.insert(bytes.end(), data + 2, data + size);
  return bytes;
}

// Reads `object` from a whole binary stream (see FuzzMainSection) as a load
// does; with `postSerialize`, also what a load does next, at once (its own
// failures are the target's to survive). Answers whether the read succeeded.
template <class T>
bool FuzzReadObject(std::vector<uint8_t>& bytes, T& object, bool postSerialize = false) {
  MetaStream reader;
  Ptr<DataStream> input = CreateBufferStream(Symbol("fuzz.input"), bytes.data(), bytes.size());
  int32_t result = 0;
  if (reader.Open(input, MetaStream::eMode_Read, 0)) {
    result = Meta::SerializeObject(&object, GetTypeDescription<T>(), nullptr, &reader);
    if (postSerialize && Meta::IsSuccess(result))
      Meta::PerformPostSerialize(&object, GetTypeDescription<T>(), nullptr, &reader);
  }
  reader.Close();
  return Meta::IsSuccess(result);
}

// Writes `object` again to a memory stream and drops the result: what a read
// left behind must still write.
template <class T>
void FuzzWriteAgain(T& object) {
  MetaStream writer;
  if (writer.BeginWriteToMemory(ResourceAddress(Symbol("fuzz.output")), 0)) {
    Meta::SerializeObject(&object, GetTypeDescription<T>(), nullptr, &writer);
    writer.CloseToDataStream();
  }
}

// `first` followed by `rest`: a target's selector byte before a file.
inline std::vector<uint8_t> FuzzPrefixed(uint8_t first, const std::vector<uint8_t>& rest) {
  std::vector<uint8_t> out{first};
  out.insert(out.end(), rest.begin(), rest.end());
  return out;
}

// The input of a target whose first byte chooses the form: even, the rest
// is the file itself; odd, the rest is a list of (2-byte position, 1-byte
// value) changes to `model`, a valid file.
inline std::vector<uint8_t> FuzzFileOrChangedModel(const uint8_t* data, size_t size,
                                                    const std::vector<uint8_t>& model) {
  std::vector<uint8_t> bytes;
  if (size < 1) return bytes;
  if (!(data[0] & 1)) return std::vector<uint8_t>(data + 1, data + size);
  bytes = model;
  for (size_t i = 1; i + 3 <= size && !bytes.empty(); i += 3) {
    const size_t at = (static_cast<size_t>(data[i]) | static_cast<size_t>(data[i + 1]) << 8) % bytes.size();
    bytes[at] = data[i + 2];
  }
  return bytes;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* folder = std::getenv("FUZZ_WRITE_SEEDS");
  if (!folder) return 0;
  const FuzzSeedList seeds = FuzzSeeds();
  int written = 0;
  for (size_t i = 0; i < seeds.size(); ++i) {
    if (seeds[i].empty()) continue;
    char name[32];
    std::snprintf(name, sizeof name, "/seed-%02zu", i);
    const std::string path = std::string(folder) + name;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
      std::fprintf(stderr, "cannot write the seed %s\n", path.c_str());
      std::exit(1);
    }
    const bool ok = std::fwrite(seeds[i].data(), 1, seeds[i].size(), file) == seeds[i].size();
    if (std::fclose(file) != 0 || !ok) std::exit(1);
    ++written;
  }
  std::fprintf(stderr, "%d seeds written to %s\n", written, folder);
  std::exit(written > 0 ? 0 : 1);
}
