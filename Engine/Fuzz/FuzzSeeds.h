// Seed inputs of a fuzz target: a few valid inputs made by code, so that
// fuzzing starts from real files rather than from nothing. Each target
// defines FuzzSeeds(); run with FUZZ_WRITE_SEEDS=<folder> in its environment
// it writes them there (seed-00, seed-01, ...) and exits without fuzzing.
// scripts/fuzz.sh does that before each run and hands the folder to the
// fuzzer beside the growing corpus. Include this header in one target file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "resources/DataStream.h"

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

// `first` followed by `rest`: a target's selector byte before a file.
inline std::vector<uint8_t> FuzzPrefixed(uint8_t first, const std::vector<uint8_t>& rest) {
  std::vector<uint8_t> out{first};
  out.insert(out.end(), rest.begin(), rest.end());
  return out;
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
