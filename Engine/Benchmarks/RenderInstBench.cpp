// Sorting a pass's render instances: RenderInstList::Sort of 10,000
// instances made in a frame heap with builder-made keys, against std::sort
// of the same 64-bit keys. Each iteration starts from the unsorted order:
// the list is rebuilt (10,000 pushes) and the key array copied.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "core/LinearHeap.h"
#include "core/Random.h"
#include "render/scene/RenderFrameHeap.h"
#include "render/scene/RenderInst.h"
#include "render/scene/RenderSortKey.h"

namespace {

// Keys as the render objects make them: a few buckets and priorities,
// back-to-front depths and orders.
std::vector<uint64_t> MakeKeys(int32_t count) {
  Random random(4242u, 0, 0, 0);
  std::vector<uint64_t> keys;
  keys.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    const int32_t bucket = static_cast<int32_t>(random.Next() % 3);
    const int32_t priority = static_cast<int32_t>(random.Next() % 8) - 4;
    const int32_t order = static_cast<int32_t>(random.Next() % 64);
    const float distance = static_cast<float>(random.Next() % 20000) * 0.01f;
    keys.push_back(RenderSortKey::MakeBackToFront(bucket, priority, order, distance));
  }
  return keys;
}

void BM_RenderInstSort(benchmark::State& state) {
  const int32_t count = static_cast<int32_t>(state.range(0));
  const std::vector<uint64_t> keys = MakeKeys(count);
  LinearHeap instances(0x80000);
  std::vector<RenderInst*> made;
  for (uint64_t key : keys) {
    RenderInst* inst = NewFrameRecord<RenderInst>(&instances);
    inst->mKey = key;
    made.push_back(inst);
  }
  LinearHeap sortHeap(0x80000);
  for (auto _ : state) {
    sortHeap.ReleaseObjects();
    RenderInstList list;
    for (RenderInst* inst : made) list.Push(inst);
    list.Sort(&sortHeap);
    benchmark::DoNotOptimize(list.GetSorted());
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_RenderInstSort)->Arg(10000);

void BM_SortKeysRaw(benchmark::State& state) {
  const std::vector<uint64_t> keys = MakeKeys(static_cast<int32_t>(state.range(0)));
  std::vector<uint64_t> work(keys.size());
  for (auto _ : state) {
    std::copy(keys.begin(), keys.end(), work.begin());
    std::sort(work.begin(), work.end());
    benchmark::DoNotOptimize(work.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SortKeysRaw)->Arg(10000);

}  // namespace
