// Property-set lookups: a key found in the N-th parent, beside a key found in
// the set itself (the cost of the parent walk is the difference).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "BenchServices.h"
#include "handles/PropertySet.h"

namespace {


// A set with `parents` parents, each holding 16 keys of its own; the wanted
// key lives only in the last parent.
struct Chain {
  explicit Chain(int parents) {
    for (int p = 0; p < parents; ++p) {
      mParents.push_back(std::make_unique<PropertySet>());
      for (int k = 0; k < 16; ++k) {
        const int32_t v = k;
        char name[32];
        std::snprintf(name, sizeof(name), "p%d key %d", p, k);
        mParents.back()->SetKeyValue<int32_t>(Symbol(name), &v, true);
      }
      mChild.AddParent(mParents.back()->GetHandleToSelf(), false, true, false, false);
    }
    const int32_t v = 42;
    mParents.back()->SetKeyValue<int32_t>(Symbol("wanted"), &v, true);
    mChild.SetKeyValue<int32_t>(Symbol("own"), &v, true);
  }
  ~Chain() {
    mChild.ClearParents();
    mParents.clear();
  }
  std::vector<std::unique_ptr<PropertySet>> mParents;
  PropertySet mChild;
};

void BM_PropertySetGetWithParents(benchmark::State& state) {
  benchsupport::EngineServices services;  // the handle table and object cache the parents' handles need
  Chain chain(static_cast<int>(state.range(0)));
  const Symbol key("wanted");
  for (auto _ : state) {
    int32_t out = 0;
    benchmark::DoNotOptimize(chain.mChild.GetKeyValue<int32_t>(key, &out, 1));
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_PropertySetGetWithParents)->Arg(1)->Arg(4);

void BM_PropertySetGetOwn(benchmark::State& state) {
  benchsupport::EngineServices services;
  Chain chain(4);
  const Symbol key("own");
  for (auto _ : state) {
    int32_t out = 0;
    benchmark::DoNotOptimize(chain.mChild.GetKeyValue<int32_t>(key, &out, 1));
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_PropertySetGetOwn);

}  // namespace
