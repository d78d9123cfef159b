// Runs a fuzz target without the fuzzer, as a regression test: the empty
// input, the target's seeds (made by its FuzzSeeds()), then every file named
// on the command line, a folder standing for the files in it (in name
// order). Each input goes once through the target's LLVMFuzzerTestOneInput,
// after its LLVMFuzzerInitialize as the fuzzer would call it, in a heap
// block of its exact size, so that the sanitizers see a read past its end.
// A target that aborts or reports fails the run; the input's name is printed
// before it runs, so the last name printed is the one that failed.
//
// Usage: fuzz_replay NAME [FILE or FOLDER]...
//        (e.g. a finding of scripts/fuzz.sh: build/asan/fuzz_replay NAME crash-...)
//        fuzz_replay --list   (the targets it holds)
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "Replay/FuzzTargets.h"

namespace {

void Run(const FuzzTarget& target, const std::string& name, const uint8_t* data, size_t size) {
  std::fprintf(stderr, "replaying %s (%zu bytes)\n", name.c_str(), size);
  std::unique_ptr<uint8_t[]> copy(new uint8_t[size]);
  std::copy(data, data + size, copy.get());
  target.mTestOneInput(copy.get(), size);
}

const FuzzTarget* FindTarget(const char* name) {
  for (size_t i = 0; i < kFuzzTargetCount; ++i) {
    if (std::strcmp(kFuzzTargets[i].mName, name) == 0) return &kFuzzTargets[i];
  }
  return nullptr;
}

bool ReadFile(const std::filesystem::path& path, std::vector<uint8_t>& out) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  out.clear();
  uint8_t block[65536];
  size_t got;
  while ((got = std::fread(block, 1, sizeof block, file)) > 0) out.insert(out.end(), block, block + got);
  const bool ok = !std::ferror(file);
  std::fclose(file);
  return ok;
}

// The files a command-line argument stands for, or false when it names
// nothing readable.
bool FilesOf(const char* argument, std::vector<std::filesystem::path>& out) {
  std::error_code error;
  const std::filesystem::path path(argument);
  if (!std::filesystem::is_directory(path, error)) {
    out.push_back(path);
    return std::filesystem::is_regular_file(path, error);
  }
  std::vector<std::filesystem::path> found;
  for (const auto& entry : std::filesystem::directory_iterator(path, error)) {
    if (entry.is_regular_file(error)) found.push_back(entry.path());
  }
  if (error) return false;
  std::sort(found.begin(), found.end());
  out.insert(out.end(), found.begin(), found.end());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: fuzz_replay NAME [FILE or FOLDER]... | fuzz_replay --list\n");
    return 2;
  }
  if (std::strcmp(argv[1], "--list") == 0) {
    for (size_t i = 0; i < kFuzzTargetCount; ++i) std::printf("%s\n", kFuzzTargets[i].mName);
    return 0;
  }
  const FuzzTarget* target = FindTarget(argv[1]);
  if (!target) {
    std::fprintf(stderr, "no fuzz target %s (fuzz_replay --list lists them)\n", argv[1]);
    return 2;
  }
  std::vector<std::filesystem::path> files;
  for (int i = 2; i < argc; ++i) {
    if (!FilesOf(argv[i], files)) {
      std::fprintf(stderr, "cannot read %s\n", argv[i]);
      return 1;
    }
  }
  // The target sees the arguments the fuzzer would hand it: the program's
  // name and what follows the target's name.
  argv[1] = argv[0];
  int targetArgc = argc - 1;
  char** targetArgv = argv + 1;
  if (target->mInitialize) target->mInitialize(&targetArgc, &targetArgv);

  const uint8_t none = 0;
  Run(*target, "the empty input", &none, 0);
  size_t count = 1;
  if (target->mSeeds) {
    const std::vector<std::vector<uint8_t>> seeds = target->mSeeds();
    for (size_t i = 0; i < seeds.size(); ++i) {
      if (seeds[i].empty()) {
        std::fprintf(stderr, "seed %zu is empty: the code that makes it no longer writes it\n", i);
        return 1;
      }
      char name[32];
      std::snprintf(name, sizeof name, "seed-%02zu", i);
      Run(*target, name, seeds[i].data(), seeds[i].size());
      ++count;
    }
  }
  std::vector<uint8_t> bytes;
  for (const std::filesystem::path& file : files) {
    if (!ReadFile(file, bytes)) {
      std::fprintf(stderr, "cannot read %s\n", file.c_str());
      return 1;
    }
    Run(*target, file.string(), bytes.data(), bytes.size());
    ++count;
  }
  std::fprintf(stderr, "%zu inputs replayed\n", count);
  return 0;
}
