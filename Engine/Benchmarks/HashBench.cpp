// Checksums, name hashes, SHA-256 and the cipher. Where there is an obvious
// alternative it runs beside them: zlib's crc32 for our CRC-32, our CRC-32 for our
// CRC-64, std::hash of a std::string for Symbol construction.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <functional>
#include <string>
#include <vector>

#include "core/Blowfish.h"
#include "core/Crc.h"
#include "core/Sha2.h"
#include "core/Symbol.h"

namespace {

std::vector<uint8_t> MakeBuffer(size_t n) {
  std::vector<uint8_t> v(n);
  uint32_t x = 2463534242u;
  for (auto& b : v) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = uint8_t(x);
  }
  return v;
}

void BM_Crc64(benchmark::State& state) {
  const auto buffer = MakeBuffer(size_t(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(CRC64(0, buffer.data(), uint32_t(buffer.size())));
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Crc64)->Arg(1 << 20);

void BM_Crc32(benchmark::State& state) {
  const auto buffer = MakeBuffer(size_t(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(CRC32(0, buffer.data(), uint32_t(buffer.size())));
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Crc32)->Arg(1 << 20);

void BM_ZlibCrc32(benchmark::State& state) {
  const auto buffer = MakeBuffer(size_t(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(crc32(0, buffer.data(), uInt(buffer.size())));
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_ZlibCrc32)->Arg(1 << 20);

// A 16-byte mixed-case resource name, the typical Symbol input.
std::string MakeName(size_t n) {
  std::string name = "Scene_Library01.";
  name.resize(n, 'x');
  return name;
}

void BM_SymbolFromText(benchmark::State& state) {
  const std::string name = MakeName(size_t(state.range(0)));
  const char* text = name.c_str();
  for (auto _ : state) {
    benchmark::DoNotOptimize(text);
    benchmark::DoNotOptimize(Symbol(text));
  }
}
BENCHMARK(BM_SymbolFromText)->Arg(16);

void BM_StdHashString(benchmark::State& state) {
  const std::string name = MakeName(size_t(state.range(0)));
  const std::hash<std::string> hasher;
  for (auto _ : state) {
    benchmark::DoNotOptimize(name);
    benchmark::DoNotOptimize(hasher(name));
  }
}
BENCHMARK(BM_StdHashString)->Arg(16);

void BM_Sha256(benchmark::State& state) {
  const auto buffer = MakeBuffer(size_t(state.range(0)));
  uint8_t digest[SHA256_DIGEST_SIZE];
  for (auto _ : state) {
    sha256(buffer.data(), uint32_t(buffer.size()), digest);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Sha256)->Arg(1 << 20);

// Enciphers the same buffer in place again and again (the cost does not depend on
// the bytes).
void BM_BlowfishEncrypt(benchmark::State& state) {
  auto buffer = MakeBuffer(size_t(state.range(0)));
  const Blowfish cipher("benchmark key");
  for (auto _ : state) {
    benchmark::DoNotOptimize(cipher.EncryptBlocks(buffer.data(), uint32_t(buffer.size())));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_BlowfishEncrypt)->Arg(1 << 20);

}  // namespace
