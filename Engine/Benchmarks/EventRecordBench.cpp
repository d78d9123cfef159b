// Event recording: 100,000 events with three values each, recorded from four
// threads at once into each thread's own event stack (no log registered, so
// nothing is handed on). BM_EventRecordRaw appends the same values to
// per-thread vectors, the least any recording could cost, in the same run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "gamelogic/EventLogMgr.h"
#include "platform/base/Thread.h"

namespace {

// Events are shared out evenly, so 100,000 events make 25,000 for each thread. The raw benchmark
// also sizes its array of vectors by this.
constexpr int kThreads = 4;

// Starts fresh threads on every call and joins them before returning, so both benchmarks pay the
// same thread cost. A remainder of the division is dropped, so the event count should be a
// multiple of kThreads.
template <class Body>
void RunThreads(int64_t events, Body body) {
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The thread number is captured by value because t changes while threads start; body can be a
    // reference because the joins below outlast its use.
    threads.emplace_back([t, events, &body] { body(t, events / kThreads); });
  }
  for (std::thread& t : threads) t.join();
}

}  // namespace

static void BM_EventRecord(benchmark::State& state) {
  Thread::InitializeThreadData();
  EventLogMgr::Create();
  const Symbol keys[3] = {Symbol("Agent"), Symbol("Time"), Symbol("Frame Time")};
  const int64_t events = state.range(0);
  for (auto _ : state) {
    RunThreads(events, [&keys](int t, int64_t count) {
      // The threads are new in every iteration, so each attaches itself before it records.
      Thread::AttachCurrentThread();
      for (int64_t i = 0; i < count; ++i) {
        EventLogMgr::BeginEvent(__FILE__, __LINE__);
        EventLogMgr::AddEventDatumSymbol(keys[0], keys[t & 1], 0, 0);
        EventLogMgr::AddEventDatumInt(keys[1], i, 10, 2);
        EventLogMgr::AddEventDatumFloat(keys[2], static_cast<double>(i) * 0.5, 10, 1);
        EventLogMgr::EndEvent();
      }
    });
  }
  state.SetItemsProcessed(state.iterations() * events);
  EventLogMgr::Destroy();
}
// The work runs on other threads, so wall time is measured; the main thread's CPU time would miss
// it.
BENCHMARK(BM_EventRecord)->Arg(100000)->UseRealTime();

static void BM_EventRecordRaw(benchmark::State& state) {
  struct Value {
    uint64_t mKey;
    uint64_t mPayload;
    int8_t mLevel;
  };
  const Symbol keys[3] = {Symbol("Agent"), Symbol("Time"), Symbol("Frame Time")};
  const int64_t events = state.range(0);
  // Kept outside the timed loop: clear() leaves the capacity, so later iterations append without
  // reallocating.
  std::vector<Value> perThread[kThreads];
  for (auto _ : state) {
    RunThreads(events, [&keys, &perThread](int t, int64_t count) {
      std::vector<Value>& out = perThread[t];
      out.clear();
      for (int64_t i = 0; i < count; ++i) {
        out.push_back({keys[0].GetCRC(), keys[t & 1].GetCRC(), 0});
        out.push_back({keys[1].GetCRC(), static_cast<uint64_t>(i), 10});
        const double d = static_cast<double>(i) * 0.5;
        uint64_t bits;
        // Copies the bit pattern of the double; a cast would convert its value instead.
        __builtin_memcpy(&bits, &d, sizeof bits);
        out.push_back({keys[2].GetCRC(), bits, 10});
      }
      benchmark::DoNotOptimize(out.data());
    });
  }
  state.SetItemsProcessed(state.iterations() * events);
}
BENCHMARK(BM_EventRecordRaw)->Arg(100000)->UseRealTime();
