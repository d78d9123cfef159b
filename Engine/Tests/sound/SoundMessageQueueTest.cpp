// The triple-buffer hand-off: what Flush and Take publish, the rotation of
// the three buffers, Dispatch, and a poster and a taker on two threads
// through many flushes with nothing lost and the order kept.
#include "sound/SoundMessageQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "sound/SoundMessageHandlerTable.h"
#include "sound/SoundMessageKinds.h"

namespace SoundMessageQueueTest {

// The payloads of the messages in a buffer, as 32-bit numbers.
std::vector<int32_t> Numbers(const SoundMessageBuffer* buffer) {
  std::vector<int32_t> numbers;
  if (!buffer) return numbers;
  Symbol kind;
  const uint8_t* cursor = nullptr;
  while (buffer->NextMessage(kind, cursor)) {
    int32_t n;
    std::memcpy(&n, cursor, 4);
    numbers.push_back(n);
  }
  return numbers;
}

bool PostNumber(SoundMessageQueue& queue, int32_t n) {
  return queue.GetWriteBuffer().Post(SoundMessageKind::kStopChannel, &n, 4);
}

TEST(SoundMessageQueue, TheSoundSystemsQueuesHaveTheirBufferSizes) {
  EXPECT_EQ(kSoundFrameQueueBytes, 65536u);
  EXPECT_EQ(kSoundImmediateQueueBytes, 1024u);
  EXPECT_EQ(kSoundToMainQueueBytes, 65536u);
  SoundMessageQueue immediate(kSoundImmediateQueueBytes);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(immediate.GetBuffer(i).GetCapacity(), 1024u);
}

TEST(SoundMessageQueue, StartsWithTheFirstBufferForWritingAndNothingPublished) {
  SoundMessageQueue queue(128);
  EXPECT_EQ(&queue.GetWriteBuffer(), &queue.GetBuffer(0));
  EXPECT_TRUE(queue.IsHandOffFree());
  EXPECT_TRUE(queue.IsWriteBufferEmpty());
  EXPECT_EQ(queue.Take(), nullptr);
  // An empty flush succeeds and publishes nothing.
  EXPECT_TRUE(queue.Flush());
  EXPECT_TRUE(queue.IsHandOffFree());
  EXPECT_EQ(queue.Take(), nullptr);
  EXPECT_EQ(&queue.GetWriteBuffer(), &queue.GetBuffer(0));
}

TEST(SoundMessageQueue, RotatesThroughTheThreeBuffers) {
  SoundMessageQueue queue(128);
  // write 0, read 1, hand-off 2: a flush publishes 0 and writes into 2; a take
  // reads 0 and leaves 1 spare, which the next flush writes into.
  ASSERT_TRUE(PostNumber(queue, 1));
  ASSERT_TRUE(queue.Flush());
  EXPECT_FALSE(queue.IsHandOffFree());
  EXPECT_EQ(&queue.GetWriteBuffer(), &queue.GetBuffer(2));
  const SoundMessageBuffer* taken = queue.Take();
  EXPECT_EQ(taken, &queue.GetBuffer(0));
  EXPECT_EQ(Numbers(taken), std::vector<int32_t>{1});
  EXPECT_TRUE(queue.IsHandOffFree());

  ASSERT_TRUE(PostNumber(queue, 2));
  ASSERT_TRUE(queue.Flush());
  EXPECT_EQ(&queue.GetWriteBuffer(), &queue.GetBuffer(1));
  // The consumer's buffer keeps its messages until the producer gets it back.
  EXPECT_EQ(Numbers(taken), std::vector<int32_t>{1});
  taken = queue.Take();
  EXPECT_EQ(taken, &queue.GetBuffer(2));
  EXPECT_EQ(Numbers(taken), std::vector<int32_t>{2});
  EXPECT_EQ(Numbers(&queue.GetBuffer(0)), std::vector<int32_t>{1});

  ASSERT_TRUE(PostNumber(queue, 3));
  ASSERT_TRUE(queue.Flush());
  EXPECT_EQ(&queue.GetWriteBuffer(), &queue.GetBuffer(0));  // back to the producer, reset
  EXPECT_TRUE(queue.IsWriteBufferEmpty());
}

TEST(SoundMessageQueue, ASecondFlushBeforeATakeKeepsItsMessagesForTheNext) {
  SoundMessageQueue queue(128);
  ASSERT_TRUE(PostNumber(queue, 1));
  ASSERT_TRUE(queue.Flush());
  ASSERT_TRUE(PostNumber(queue, 2));
  ASSERT_TRUE(PostNumber(queue, 3));
  EXPECT_FALSE(queue.Flush());
  EXPECT_FALSE(queue.IsWriteBufferEmpty());
  EXPECT_EQ(Numbers(queue.Take()), std::vector<int32_t>{1});
  ASSERT_TRUE(queue.Flush());
  EXPECT_EQ(Numbers(queue.Take()), (std::vector<int32_t>{2, 3}));
  EXPECT_EQ(queue.Take(), nullptr);
}

struct Seen {
  std::vector<int32_t> stops;
  int32_t mutes = 0;
};
void OnStop(void* context, const uint8_t* payload) {
  int32_t n;
  std::memcpy(&n, payload, 4);
  static_cast<Seen*>(context)->stops.push_back(n);
}
void OnMute(void* context, const uint8_t*) { ++static_cast<Seen*>(context)->mutes; }

TEST(SoundMessageQueue, DispatchCallsEachKindsHandlerInOrderAndSkipsUnknownKinds) {
  Seen seen;
  SoundMessageHandlerTable table;
  const SoundMessageHandlerTable::Entry entries[] = {{SoundMessageKind::kStopChannel, OnStop},
                                                      {SoundMessageKind::kMuteSystem, OnMute}};
  ASSERT_TRUE(table.Fill(&seen, entries, 2));

  SoundMessageQueue queue(256);
  EXPECT_FALSE(queue.Dispatch(table));  // nothing published
  const uint8_t flag = 1;
  const int32_t numbers[] = {4, 5};
  SoundMessageBuffer& write = queue.GetWriteBuffer();
  ASSERT_TRUE(write.Post(SoundMessageKind::kStopChannel, &numbers[0], 4));
  ASSERT_TRUE(write.Post(SoundMessageKind::kPauseSystem, &flag, 1));  // no handler here
  ASSERT_TRUE(write.Post(SoundMessageKind::kMuteSystem, &flag, 1));
  ASSERT_TRUE(write.Post(SoundMessageKind::kStopChannel, &numbers[1], 4));
  ASSERT_TRUE(queue.Flush());
  EXPECT_TRUE(queue.Dispatch(table));
  EXPECT_EQ(seen.stops, (std::vector<int32_t>{4, 5}));
  EXPECT_EQ(seen.mutes, 1);
}

// A poster thread sends numbered messages of varied sizes through a small
// queue, flushing whenever its buffer fills; a taker thread reads them. Every
// message arrives once, in order, with its bytes intact.
TEST(SoundMessageQueue, APosterAndATakerOnTwoThreadsLoseNothingAndKeepTheOrder) {
  constexpr int32_t kMessages = 20000;
  SoundMessageQueue queue(200);  // a handful of messages per buffer: many hand-offs
  std::atomic<bool> failed{false};
  std::atomic<int32_t> flushes{0};

  std::thread taker([&] {
    int32_t expected = 0;
    while (expected < kMessages && !failed.load()) {
      const SoundMessageBuffer* buffer = queue.Take();
      if (!buffer) {
        std::this_thread::yield();
        continue;
      }
      Symbol kind;
      const uint8_t* cursor = nullptr;
      while (buffer->NextMessage(kind, cursor)) {
        const uint32_t size = SoundMessageBuffer::PayloadSize(cursor);
        int32_t n;
        std::memcpy(&n, cursor, 4);
        bool ok = n == expected && size == 4 + uint32_t(n % 29) && kind == Symbol(uint64_t(n) * 0x9E3779B97F4A7C15ull);
        for (uint32_t i = 4; i < size; ++i) ok = ok && cursor[i] == uint8_t(n + i);
        if (!ok) {
          failed = true;
          return;
        }
        ++expected;
      }
    }
  });

  uint8_t payload[64];
  for (int32_t n = 0; n < kMessages && !failed.load(); ++n) {
    const uint32_t size = 4 + uint32_t(n % 29);
    std::memcpy(payload, &n, 4);
    for (uint32_t i = 4; i < size; ++i) payload[i] = uint8_t(n + i);
    const Symbol kind(uint64_t(n) * 0x9E3779B97F4A7C15ull);
    while (!queue.GetWriteBuffer().Post(kind, payload, size)) {
      if (queue.Flush()) ++flushes;
      else std::this_thread::yield();
      if (failed.load()) break;
    }
  }
  while (!queue.IsWriteBufferEmpty() && !failed.load()) {
    if (queue.Flush()) ++flushes;
    else std::this_thread::yield();
  }
  taker.join();
  EXPECT_FALSE(failed.load());
  EXPECT_GT(flushes.load(), kMessages / 10);
}

}  // namespace SoundMessageQueueTest
