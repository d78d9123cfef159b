// Engine containers beside the standard ones they stand in for, in the same
// run: appending to a DCArray against std::vector, and inserting then finding
// Symbol keys in a Map (pool-allocated nodes) against std::map.
//
// The build starts each loop of this file on a 64-byte line of code of its
// own (CMakeLists.txt): a tight loop that straddles two lines runs markedly
// slower here, so without it a comparison followed where the linker happened
// to place each loop rather than the containers.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <vector>

#include "containers/DCArray.h"
#include "containers/Map.h"
#include "core/Symbol.h"

namespace {

// The C heap serves large blocks by mapping pages until a freed mapped block
// raises its threshold, so whichever benchmark ran first would pay page faults
// on every iteration. One large block freed up front puts both sides of each
// comparison on the same settled heap.
void SettleHeap() {
  static const bool settled = [] {
    void* block = std::malloc(8u << 20);
    benchmark::DoNotOptimize(block);
    std::free(block);
    return true;
  }();
  (void)settled;
}

void BM_DCArrayPushBack(benchmark::State& state) {
  SettleHeap();
  const int32_t count = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    DCArray<int32_t> a;
    for (int32_t i = 0; i < count; ++i) a.Add(i);
    benchmark::DoNotOptimize(a.begin());  // by value, as v.data() below: a member passed by reference would pin the array to memory
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_DCArrayPushBack)->Arg(100000);

void BM_StdVectorPushBack(benchmark::State& state) {
  SettleHeap();
  const int32_t count = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    std::vector<int32_t> v;
    for (int32_t i = 0; i < count; ++i) v.push_back(i);
    benchmark::DoNotOptimize(v.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_StdVectorPushBack)->Arg(100000);

// Keys spread over the 64-bit range as name hashes are.
std::vector<Symbol> MakeKeys(int32_t count) {
  std::vector<Symbol> keys;
  keys.reserve(count);
  for (int32_t i = 0; i < count; ++i) keys.push_back(Symbol(static_cast<uint64_t>(i + 1) * 0x9E3779B97F4A7C15ull));
  return keys;
}

template <class M>
void InsertFind(benchmark::State& state) {
  SettleHeap();
  const std::vector<Symbol> keys = MakeKeys(static_cast<int32_t>(state.range(0)));
  for (auto _ : state) {
    M m;
    for (size_t i = 0; i < keys.size(); ++i) m[keys[i]] = static_cast<int32_t>(i);
    int64_t sum = 0;
    for (const Symbol& key : keys) sum += m.find(key)->second;
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_MapInsertFind(benchmark::State& state) { InsertFind<Map<Symbol, int32_t>>(state); }
BENCHMARK(BM_MapInsertFind)->Arg(10000);

void BM_StdMapInsertFind(benchmark::State& state) { InsertFind<std::map<Symbol, int32_t>>(state); }
BENCHMARK(BM_StdMapInsertFind)->Arg(10000);

}  // namespace
