// Requests that wait for the other side: the back-off steps, immediate
// messages and queries answered by a consumer thread, the time limit when no
// one answers (and a late answer that must not reach the asker's frame), a
// full immediate buffer, and the "Synchronize" rendezvous.
#include "sound/SoundMessageRequest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "core/SyncEvent.h"
#include "sound/SoundMessageBackoff.h"
#include "sound/SoundMessageHandlerTable.h"
#include "sound/SoundMessageKinds.h"
#include "sound/SoundMessagePayloads.h"
#include "sound/SoundMessageQueue.h"

namespace SoundMessageRequestTest {

TEST(SpinWaitBackoff, SpinsThenYieldsThenSleeps) {
  const struct {
    uint32_t tryNumber;
    SpinWaitBackoff::Step step;
  } cases[] = {
      {0, SpinWaitBackoff::kPause},           {999, SpinWaitBackoff::kPause},
      {1000, SpinWaitBackoff::kSwitchThread}, {1009, SpinWaitBackoff::kSwitchThread},
      {1010, SpinWaitBackoff::kSleepZero},    {1019, SpinWaitBackoff::kSleepZero},
      {1020, SpinWaitBackoff::kSleepOne},     {4000000000u, SpinWaitBackoff::kSleepOne},
  };
  for (const auto& c : cases) EXPECT_EQ(SpinWaitBackoff::StepFor(c.tryNumber), c.step) << c.tryNumber;
}

TEST(SpinWaitBackoff, AWaitEndsAtItsDeadline) {
  const auto start = SpinWaitBackoff::Clock::now();
  EXPECT_FALSE(SpinWaitBackoff::WaitUntil([] { return false; }, SpinWaitBackoff::DeadlineIn(0.05)));
  EXPECT_GE(SpinWaitBackoff::Clock::now() - start, std::chrono::milliseconds(50));
  EXPECT_TRUE(SpinWaitBackoff::WaitUntil([] { return true; }, SpinWaitBackoff::DeadlineIn(0.0)));
}

// The audio thread's side for these tests: answers the queries, counts mutes.
struct AudioSide {
  SoundMessageQueue queue{kSoundImmediateQueueBytes};
  SyncEvent wake;
  SoundMessageHandlerTable table;
  std::atomic<int32_t> mutes{0};
  std::atomic<bool> stop{false};
  std::thread thread;

  static void OnMute(void* context, const uint8_t*) { ++static_cast<AudioSide*>(context)->mutes; }
  static void OnEventLength(void*, const uint8_t* payload) {
    const auto message = ReadSoundPayload<SoundMsgSoundEventLength>(payload);
    message.mpReply->AnswerFloat(message.mEvent == Symbol("event:/door") ? 2.5f : 0.0f);
  }
  static void OnGuid(void*, const uint8_t* payload) {
    const auto message = ReadSoundPayload<SoundMsgSoundEventGuidFromDisplayName>(payload);
    message.mpReply->AnswerSymbol(Symbol(message.mDisplayName.GetCRC() + 1));
  }
  static void OnSynchronize(void*, const uint8_t* payload) { CompleteSoundSynchronize(payload); }

  AudioSide() {
    const SoundMessageHandlerTable::Entry entries[] = {
        {SoundMessageKind::kMuteSystem, OnMute},
        {SoundMessageKind::kSoundEventLength, OnEventLength},
        {SoundMessageKind::kSoundEventGuidFromDisplayName, OnGuid},
        {SoundMessageKind::kSynchronize, OnSynchronize},
    };
    EXPECT_TRUE(table.Fill(this, entries, 4));
  }
  // The audio loop: waits up to 20 ms for the wake event, then takes.
  void Start() {
    thread = std::thread([this] {
      while (!stop.load()) {
        if (wake.WaitTimeout(20)) {
          wake.Reset();
          queue.Dispatch(table);
        }
      }
      queue.Dispatch(table);
    });
  }
  ~AudioSide() {
    stop = true;
    if (thread.joinable()) thread.join();
    queue.Dispatch(table);  // answers whatever was still published, as a late audio thread would
  }
};

TEST(SoundMessageRequest, QueriesGetTheirAnswersFromTheAudioThread) {
  AudioSide audio;
  audio.Start();
  const uint8_t mute = 1;
  EXPECT_EQ(SendSoundMessage(audio.queue, &audio.wake, SoundMessageKind::kMuteSystem, &mute, 1),
            SoundSendResult::kTaken);
  for (int32_t i = 0; i < 50; ++i) {
    SoundQuery length;
    SoundMsgSoundEventLength payload{length.GetCell(), Symbol(i % 2 ? "event:/door" : "event:/none")};
    ASSERT_TRUE(length.Send(audio.queue, &audio.wake, SoundMessageKind::kSoundEventLength, &payload, sizeof payload));
    EXPECT_EQ(length.GetFloat(), i % 2 ? 2.5f : 0.0f);

    SoundQuery guid;
    SoundMsgSoundEventGuidFromDisplayName guidPayload{guid.GetCell(), Symbol(uint64_t(1000 + i))};
    ASSERT_TRUE(guid.Send(audio.queue, &audio.wake, SoundMessageKind::kSoundEventGuidFromDisplayName, &guidPayload,
                          sizeof guidPayload));
    EXPECT_EQ(guid.GetSymbol(), Symbol(uint64_t(1001 + i)));
  }
  EXPECT_EQ(audio.mutes.load(), 1);
}

TEST(SoundMessageRequest, AQueryNobodyAnswersGivesTheNeutralAnswerAndSurvivesALateOne) {
  AudioSide audio;  // not started: the audio thread hangs
  const auto start = SpinWaitBackoff::Clock::now();
  {
    SoundQuery length;
    SoundMsgSoundEventLength payload{length.GetCell(), Symbol("event:/door")};
    EXPECT_FALSE(length.Send(audio.queue, &audio.wake, SoundMessageKind::kSoundEventLength, &payload, sizeof payload,
                             0.05));
    EXPECT_FALSE(length.IsAnswered());
    EXPECT_EQ(length.GetFloat(), 0.0f);
  }  // the asker's frame is gone
  EXPECT_LT(SpinWaitBackoff::Clock::now() - start, std::chrono::seconds(2));
  // The audio thread wakes late and answers into the cell, which it then
  // frees (the sanitizers watch this).
  EXPECT_TRUE(audio.queue.Dispatch(audio.table));
}

TEST(SoundMessageRequest, AFullImmediateBufferIsPublishedToMakeRoom) {
  AudioSide audio;
  // Fill the write buffer while an earlier buffer still waits untaken.
  const uint8_t mute = 1;
  ASSERT_TRUE(audio.queue.GetWriteBuffer().Post(SoundMessageKind::kMuteSystem, &mute, 1));
  ASSERT_TRUE(audio.queue.Flush());
  audio.wake.Set();
  int32_t filled = 0;
  while (audio.queue.GetWriteBuffer().Post(SoundMessageKind::kMuteSystem, &mute, 1)) ++filled;
  EXPECT_EQ(filled, 1024 / 17);

  // With no audio thread the query cannot even be posted: neutral answer.
  {
    SoundQuery length;
    SoundMsgSoundEventLength payload{length.GetCell(), Symbol("event:/door")};
    EXPECT_FALSE(length.Send(audio.queue, &audio.wake, SoundMessageKind::kSoundEventLength, &payload, sizeof payload,
                             0.05));
    EXPECT_EQ(length.GetFloat(), 0.0f);
  }
  // With one, the waiting mutes go out first and the query is answered.
  audio.Start();
  SoundQuery length;
  SoundMsgSoundEventLength payload{length.GetCell(), Symbol("event:/door")};
  EXPECT_TRUE(length.Send(audio.queue, &audio.wake, SoundMessageKind::kSoundEventLength, &payload, sizeof payload));
  EXPECT_EQ(length.GetFloat(), 2.5f);
  EXPECT_EQ(audio.mutes.load(), 1 + filled);
}

TEST(SoundMessageRequest, AMessageLargerThanABufferIsNotPosted) {
  SoundMessageQueue queue(64);
  uint8_t big[64] = {};
  EXPECT_EQ(SendSoundMessage(queue, nullptr, SoundMessageKind::kStopChannel, big, sizeof big, 0.01),
            SoundSendResult::kNotPosted);
  EXPECT_TRUE(queue.IsWriteBufferEmpty());
  EXPECT_TRUE(queue.IsHandOffFree());
}

TEST(SoundMessageRequest, SynchronizeHoldsTheReceiverUntilTheSenderOpens) {
  AudioSide audio;
  std::atomic<int32_t> dispatched{0};
  std::atomic<bool> stop{false};
  std::thread receiver([&] {
    while (!stop.load()) {
      if (audio.wake.WaitTimeout(20)) {
        audio.wake.Reset();
        if (audio.queue.Dispatch(audio.table)) ++dispatched;
      }
    }
  });

  for (int32_t round = 0; round < 3; ++round) {
    SoundSynchronizeRequest request;
    ASSERT_TRUE(request.Send(audio.queue, &audio.wake));
    // The receiver has answered and now waits at the gate, inside its
    // dispatch, while the sender works.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(dispatched.load(), round);
    request.Open();
    EXPECT_TRUE(SpinWaitBackoff::WaitUntil([&] { return dispatched.load() == round + 1; },
                                           SpinWaitBackoff::DeadlineIn(5.0)));
  }
  stop = true;
  receiver.join();
}

TEST(SoundMessageRequest, ASynchronizeNobodyAnswersLetsTheLateReceiverThrough) {
  SoundMessageQueue queue(kSoundImmediateQueueBytes);
  {
    SoundSynchronizeRequest request;
    EXPECT_FALSE(request.Send(queue, nullptr, 0.05));
  }  // the sender gave up and opened the gate on leaving
  SoundMessageHandlerTable table;
  const SoundMessageHandlerTable::Entry entries[] = {{SoundMessageKind::kSynchronize, AudioSide::OnSynchronize}};
  ASSERT_TRUE(table.Fill(nullptr, entries, 1));
  EXPECT_TRUE(queue.Dispatch(table));  // does not block; frees the cell and the gate
}

}  // namespace SoundMessageRequestTest
