// Runs a fuzz target without the fuzzer, as a regression test: the empty
// input, the target's seeds (made by its FuzzSeeds()), then every file named
// on the command line, a folder standing for the files in it (in name
// order). Each input goes once through LLVMFuzzerTestOneInput, after
// LLVMFuzzerInitialize as the fuzzer would call it, in a heap block of its
// exact size, so that the sanitizers see a read past its end. A target that
// aborts or reports fails the run; the input's name is printed before it
// runs, so the last name printed is the one that failed.
//
// Usage: fuzz_NAME [FILE or FOLDER]...
//        (e.g. a finding of scripts/fuzz.sh: build/asan/fuzz_NAME crash-...)
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);
__attribute__((weak)) std::vector<std::vector<uint8_t>> FuzzSeeds();

namespace {

void Run(const std::string& name, const uint8_t* data, size_t size) {
  std::fprintf(stderr, "replaying %s (%zu bytes)\n", name.c_str(), size);
  std::unique_ptr<uint8_t[]> copy(new uint8_t[size]);
  std::copy(data, data + size, copy.get());
  LLVMFuzzerTestOneInput(copy.get(), size);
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
  std::vector<std::filesystem::path> files;
  for (int i = 1; i < argc; ++i) {
    if (!FilesOf(argv[i], files)) {
      std::fprintf(stderr, "cannot read %s\n", argv[i]);
      return 1;
    }
  }
  if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);

  const uint8_t none = 0;
  Run("the empty input", &none, 0);
  size_t count = 1;
  if (FuzzSeeds) {
    const std::vector<std::vector<uint8_t>> seeds = FuzzSeeds();
    for (size_t i = 0; i < seeds.size(); ++i) {
      if (seeds[i].empty()) {
        std::fprintf(stderr, "seed %zu is empty: the code that makes it no longer writes it\n", i);
        return 1;
      }
      char name[32];
      std::snprintf(name, sizeof name, "seed-%02zu", i);
      Run(name, seeds[i].data(), seeds[i].size());
      ++count;
    }
  }
  std::vector<uint8_t> bytes;
  for (const std::filesystem::path& file : files) {
    if (!ReadFile(file, bytes)) {
      std::fprintf(stderr, "cannot read %s\n", file.c_str());
      return 1;
    }
    Run(file.string(), bytes.data(), bytes.size());
    ++count;
  }
  std::fprintf(stderr, "%zu inputs replayed\n", count);
  return 0;
}
