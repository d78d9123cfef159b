// The sound message queue beside the obvious alternative, in the same run:
// 1,000 messages posted on one thread and taken on another, through the
// lock-free three-buffer queue and through a std::vector swapped under a
// std::mutex. Both write the same 16-byte headers and 12-byte payloads and
// both sides wait the same way (a few pauses, then yielding the processor,
// which keeps a loaded machine from starving the other thread), so the
// difference is the hand-off itself.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "sound/SoundMessageKinds.h"
#include "sound/SoundMessagePayloads.h"
#include "sound/SoundMessageQueue.h"

namespace {

// One try of a wait: the caller counts its tries.
inline void Spin(uint32_t& tries) {
  if (++tries < 64) {
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#endif
  } else {
    std::this_thread::yield();
  }
}

// Adds up a buffer's messages as a taker would read them.
int64_t ReadMessages(const uint8_t* data, size_t length, int64_t* sum) {
  int64_t count = 0;
  size_t at = 0;
  while (at + 16 <= length) {
    uint32_t size;
    std::memcpy(&size, data + at + 8, 4);
    SoundMsgChangeChannelParameter payload;
    std::memcpy(&payload, data + at + 16, sizeof payload);
    *sum += payload.mChannelId + payload.mParameter;
    at += 16 + size;
    ++count;
  }
  return count;
}

SoundMsgChangeChannelParameter MakePayload(int32_t i) { return {i, 2, 0.5f}; }

void BM_SoundQueueRoundTrip(benchmark::State& state) {
  const int32_t count = static_cast<int32_t>(state.range(0));
  SoundMessageQueue queue(kSoundFrameQueueBytes);
  std::atomic<int64_t> taken{0};
  std::atomic<bool> stop{false};
  std::thread taker([&] {
    int64_t sum = 0;
    uint32_t tries = 0;
    while (!stop.load(std::memory_order_relaxed)) {
      const SoundMessageBuffer* buffer = queue.Take();
      if (!buffer) {
        Spin(tries);
        continue;
      }
      tries = 0;
      taken.fetch_add(ReadMessages(buffer->GetData(), buffer->GetLength(), &sum), std::memory_order_release);
    }
    benchmark::DoNotOptimize(sum);
  });

  int64_t target = 0;
  for (auto _ : state) {
    uint32_t tries = 0;
    for (int32_t i = 0; i < count; ++i) {
      const SoundMsgChangeChannelParameter payload = MakePayload(i);
      while (!queue.GetWriteBuffer().Post(SoundMessageKind::kChangeChannelParameter, &payload, sizeof payload)) {
        if (!queue.Flush()) Spin(tries);
      }
    }
    while (!queue.Flush()) Spin(tries);
    target += count;
    tries = 0;
    while (taken.load(std::memory_order_acquire) < target) Spin(tries);
  }
  stop = true;
  taker.join();
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_SoundQueueRoundTrip)->Arg(1000)->UseRealTime();

void BM_SoundQueueMutexRaw(benchmark::State& state) {
  const int32_t count = static_cast<int32_t>(state.range(0));
  std::mutex mutex;
  std::vector<uint8_t> shared;
  shared.reserve(kSoundFrameQueueBytes);
  std::atomic<int64_t> taken{0};
  std::atomic<bool> stop{false};
  std::thread taker([&] {
    std::vector<uint8_t> mine;
    mine.reserve(kSoundFrameQueueBytes);
    int64_t sum = 0;
    uint32_t tries = 0;
    while (!stop.load(std::memory_order_relaxed)) {
      {
        std::lock_guard<std::mutex> lock(mutex);
        mine.swap(shared);
      }
      if (mine.empty()) {
        Spin(tries);
        continue;
      }
      tries = 0;
      taken.fetch_add(ReadMessages(mine.data(), mine.size(), &sum), std::memory_order_release);
      mine.clear();
    }
    benchmark::DoNotOptimize(sum);
  });

  std::vector<uint8_t> local;
  local.reserve(kSoundFrameQueueBytes);
  const uint64_t kind = SoundMessageKind::kChangeChannelParameter.GetCRC();
  int64_t target = 0;
  for (auto _ : state) {
    for (int32_t i = 0; i < count; ++i) {
      const SoundMsgChangeChannelParameter payload = MakePayload(i);
      const uint32_t size = sizeof payload;
      uint8_t message[16 + sizeof payload] = {};
      std::memcpy(message, &kind, 8);
      std::memcpy(message + 8, &size, 4);
      std::memcpy(message + 16, &payload, size);
      local.insert(local.end(), message, message + sizeof message);
    }
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (shared.empty()) shared.swap(local);
      else shared.insert(shared.end(), local.begin(), local.end());
    }
    local.clear();
    target += count;
    uint32_t tries = 0;
    while (taken.load(std::memory_order_acquire) < target) Spin(tries);
  }
  stop = true;
  taker.join();
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_SoundQueueMutexRaw)->Arg(1000)->UseRealTime();

}  // namespace
