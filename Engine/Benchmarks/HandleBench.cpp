// Reaching a loaded object through a handle, beside the obvious alternative:
// finding a 64-bit key in a std::unordered_map of 10,000 entries.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>

#include "BenchServices.h"
#include "handles/Handle.h"
#include "handles/HandleDescriptions.h"
#include "handles/HandleTable.h"
#include "handles/ObjectCacheManager.h"

namespace {
struct BenchResource {
  int32_t mValue = 1;
};
}  // namespace

// The name and the description below let GetTypeDescription work for this type. The
// specialisations have to stand before their first use; the empty builder describes no members.
template <> struct MetaTypeName<BenchResource> { static constexpr MetaName kName{"HndBenchResource"}; };
template <> struct MetaBuilder<BenchResource> {
  static void BuildTypeDescription(MetaClassDescription&) {}
};

namespace {

constexpr int kEntries = 10000;

void BM_HandleResolveLoaded(benchmark::State& state) {
  benchsupport::EngineServices services;
  // The table is given pointers into this vector, so it must not grow or move while the handles
  // are in use.
  std::vector<BenchResource> objects(kEntries);
  std::vector<Handle<BenchResource>> handles;
  handles.reserve(kEntries);
  for (int i = 0; i < kEntries; ++i) {
    // Multiplying by an odd constant modulo 2^64 maps different numbers to different keys, so no
    // two objects share an address.
    HandleBase h = HandleTable::Get()->AddObject(
        ResourceAddress(Symbol(uint64_t(0x9E3779B97F4A7C15ull * (i + 1))), eResourceAddressScheme_KVCache), &objects[i],
        GetTypeDescription<BenchResource>());
    handles.emplace_back(h);
  }
  // The fixed seed gives both benchmarks the same sequence of entries.
  std::mt19937 random(7);
  std::vector<int> order(1024);
  for (int& o : order) o = static_cast<int>(random() % kEntries);
  size_t at = 0;
  for (auto _ : state) {
    // The mask wraps the position, 1024 going back to 0; it works because the order has a power of
    // two entries.
    BenchResource* object = handles[order[at++ & 1023]].GetHandleObjectPointer();
    benchmark::DoNotOptimize(object);
  }
  // The objects belong to the local vector, so they are detached before it goes; the services,
  // declared first, outlive it.
  for (int i = 0; i < kEntries; ++i) handles[i].GetHandleObjectInfo()->SetObject(nullptr);
  handles.clear();
}
BENCHMARK(BM_HandleResolveLoaded);

void BM_StdUnorderedMapFind(benchmark::State& state) {
  std::vector<BenchResource> objects(kEntries);
  std::unordered_map<uint64_t, BenchResource*> map;
  std::vector<uint64_t> keys(kEntries);
  for (int i = 0; i < kEntries; ++i) {
    keys[i] = 0x9E3779B97F4A7C15ull * (i + 1);
    map.emplace(keys[i], &objects[i]);
  }
  std::mt19937 random(7);
  std::vector<uint64_t> order(1024);
  // Holds the keys themselves, so the timed loop doesn't also pay for a look into keys.
  for (uint64_t& o : order) o = keys[random() % kEntries];
  size_t at = 0;
  for (auto _ : state) {
    auto it = map.find(order[at++ & 1023]);
    // Needs no check against end(), as every key in order was put into the map.
    benchmark::DoNotOptimize(it->second);
  }
}
BENCHMARK(BM_StdUnorderedMapFind);

}  // namespace
