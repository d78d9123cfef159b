// Per-thread memory: bump allocation from a linear heap and from the calling
// thread's scratch stack. Compare with BM_MallocFree (MemoryBench.cpp) of the
// same size in the same run.
#include <benchmark/benchmark.h>

#include "core/LinearHeap.h"
#include "core/ScratchStack.h"
#include "platform/base/Thread.h"

// One allocation from a frame heap; the heap is rewound every 4,096
// allocations, as a frame would be, so its pages are reused.
static void BM_LinearHeapAlloc(benchmark::State& state) {
  const size_t size = static_cast<size_t>(state.range(0));
  LinearHeap heap(0x80000, eErrorAlloc);
  int count = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(heap.Alloc(size, 8));
    if (++count == 4096) {
      heap.ReleaseObjects();
      count = 0;
    }
  }
}
BENCHMARK(BM_LinearHeapAlloc)->Arg(64);

// One scratch block taken and given back by rewinding to the mark before it.
static void BM_ScratchAllocRelease(benchmark::State& state) {
  const size_t size = static_cast<size_t>(state.range(0));
  Thread::InitializeThreadData();
  const bool created = ScratchStack::CreateMain();
  for (auto _ : state) {
    const uint32_t mark = ScratchStack::GetMark();
    void* p = ScratchStack::Alloc(size, 16);
    benchmark::DoNotOptimize(p);
    ScratchStack::SetMark(mark);
  }
  if (created) ScratchStack::Destroy();
}
BENCHMARK(BM_ScratchAllocRelease)->Arg(256);
