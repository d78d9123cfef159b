// The engine's allocators beside the C library heap, for blocks of 16, 64
// and 256 bytes: one allocation and its release per iteration.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "core/MainHeap.h"
#include "core/MemoryPool.h"

static void BM_PoolAllocFree(benchmark::State& state) {
  MemoryPool* pool = PoolFindForSize((size_t)state.range(0));
  for (auto _ : state) {
    void* p = PoolAlloc(pool, (size_t)state.range(0), "bench");
    benchmark::DoNotOptimize(p);
    PoolFree(pool, p);
  }
}
BENCHMARK(BM_PoolAllocFree)->Arg(16)->Arg(64)->Arg(256);

static void BM_MallocFree(benchmark::State& state) {
  for (auto _ : state) {
    void* p = std::malloc((size_t)state.range(0));
    benchmark::DoNotOptimize(p);
    std::free(p);
  }
}
BENCHMARK(BM_MallocFree)->Arg(16)->Arg(64)->Arg(256);

static void BM_MainHeapAllocFree(benchmark::State& state) {
  for (auto _ : state) {
    void* p = MainHeap::Alloc((size_t)state.range(0), 16);
    benchmark::DoNotOptimize(p);
    MainHeap::Free(p);
  }
}
BENCHMARK(BM_MainHeapAllocFree)->Arg(16)->Arg(64)->Arg(256);
