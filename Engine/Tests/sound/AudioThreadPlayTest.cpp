// Playing through the running audio thread, as the main thread drives it:
// messages posted and flushed with a wake-up, replies taken from the queue
// to the main thread. The thread ends with 128 channels playing, shuts the
// library down for a while and brings it back, and ends channels stopped
// while their sounds still open (run under the sanitizers, ThreadSanitizer
// included).
#include <gtest/gtest.h>

#include <chrono>
#include <set>

#include "AudioPlayTestSupport.h"
#include "sound/SoundEventData.h"
#include "sound/SoundMessageRequest.h"

namespace AudioPlayTest {

class AudioThreadPlay : public AudioPlayFixture {
 protected:
  bool SetUpOnTestThread() override {
    UseRealTimeThread();
    return false;
  }
  void Start() {
    ASSERT_TRUE(mContext->StartAudioThreadWith(mLocationName, mLocationName));
    ASSERT_TRUE(WaitFor([&] {
      for (const Report& r : mReports)
        if (r.mKind == SoundMessageKind::kInitComplete) return !r.As<SoundMsgInitComplete>().mbFailed;
      return false;
    }));
  }
  // Publishes what was posted (waiting for the hand-off) and wakes the thread.
  void Send() {
    for (int i = 0; i < 5000 && !mContext->GetFrameQueue().Flush(); ++i) Thread::Sleep(1);
    mContext->GetWakeEvent().Set();
  }
  // Takes the replies until `done` holds (at most ten seconds).
  template <class Done>
  bool WaitFor(Done done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
      TakeReplies();
      if (done()) return true;
      Thread::Sleep(2);
    }
    return false;
  }
  void TakeReplies() {
    if (const SoundMessageBuffer* buffer = mToMain.Take()) {
      Symbol kind;
      const uint8_t* cursor = nullptr;
      while (buffer->NextMessage(kind, cursor)) {
        const uint32_t size = SoundMessageBuffer::PayloadSize(cursor);
        mReports.push_back({kind, std::vector<uint8_t>(cursor, cursor + size)});
      }
    }
  }
  std::set<int32_t> Ids(Symbol kind) {
    std::set<int32_t> ids;
    for (const Report& r : mReports)
      if (r.mKind == kind) ids.insert(r.As<SoundMsgChannelStopped>().mChannelId);
    return ids;
  }
  bool Ask(Symbol kind) {
    SoundQuery query;
    const SoundMsgTemporaryShutdown payload{query.GetCell()};
    return query.Send(mContext->GetImmediateQueue(), &mContext->GetWakeEvent(), kind, &payload, sizeof payload) &&
           query.GetBool();
  }
  void PlayAmbienceOf(int32_t id) {
    SoundAmbience::AmbienceDefinition definition;
    SoundAmbience::EventContext context;
    context.mEventname.mEventGuid = KeyOf("event:/sfx/loop");
    definition.mEvents.Add(context);
    SoundMsgPlayAmbience message{};
    message.mChannelId = id;
    message.mState.CopyFrom(Record(id));
    message.mpDefinition = SoundAmbience::AmbienceDefinition::CopyToHeap(definition);
    Post(SoundMessageKind::kPlayAmbience, message);
  }
  float Position(int32_t id) {
    SoundQuery query;
    const SoundMsgChannelTimelinePosition payload{query.GetCell(), id};
    query.Send(mContext->GetImmediateQueue(), &mContext->GetWakeEvent(), SoundMessageKind::kChannelTimelinePosition,
               &payload, sizeof payload);
    return query.GetFloat();
  }
};

TEST_F(AudioThreadPlay, TheThreadEndsWith128ChannelsPlaying) {
  ASSERT_NO_FATAL_FAILURE(Start());
  for (int32_t id = 0; id < 128; ++id) {
    if (id % 4 == 0)
      PlaySound(id, "loop.wav", true);
    else
      PlayEvent(id, "event:/sfx/loop");
  }
  Send();
  EXPECT_TRUE(WaitFor([&] { return Ids(SoundMessageKind::kChannelPlayed).size() == 128; }));
  EXPECT_GT(SoundLibraryControl::LiveChannels(), 0);
  mContext->StopAudioThread();
  EXPECT_EQ(mContext->GetThreadResult(), 0);
  EXPECT_EQ(SoundLibraryControl::LiveChannels(), 0);
  EXPECT_EQ(SoundLibraryControl::LiveSounds(), 0);
}

TEST_F(AudioThreadPlay, ATemporaryShutdownSuspendsAndTheRestartResumes) {
  ASSERT_NO_FATAL_FAILURE(Start());
  PlayEvent(1, "event:/sfx/loop");
  PlaySound(2, "loop.wav", true);
  PlayAmbienceOf(3);
  Send();
  ASSERT_TRUE(WaitFor([&] { return Ids(SoundMessageKind::kChannelPlayed).size() == 3; }));
  Thread::Sleep(50);
  EXPECT_TRUE(Ask(SoundMessageKind::kShutdownTemporarily));
  EXPECT_EQ(SoundLibraryControl::LiveSystems(), 0);
  // A restart whose library cannot be made answers false and stays down.
  SoundLibraryControl::FailCall("Studio::System::create", FMOD_ERR_MEMORY, 1);
  EXPECT_FALSE(Ask(SoundMessageKind::kRestartFromTemporaryShutdown));
  EXPECT_EQ(SoundLibraryControl::LiveSystems(), 0);
  EXPECT_TRUE(Ask(SoundMessageKind::kRestartFromTemporaryShutdown));
  EXPECT_EQ(SoundLibraryControl::LiveSystems(), 1);
  // The looped channels play on; nothing was reported stopped.
  EXPECT_TRUE(WaitFor([&] { return Position(1) > 0.05f && Position(2) > 0.05f; }));
  EXPECT_TRUE(Ids(SoundMessageKind::kChannelStopped).empty());
  for (int32_t id = 1; id <= 3; ++id) Stop(id);
  Send();
  EXPECT_TRUE(WaitFor([&] { return Ids(SoundMessageKind::kChannelStopped).size() == 3; }));
}

TEST_F(AudioThreadPlay, ChannelsStoppedWhileTheirSoundsOpenEnd) {
  ASSERT_NO_FATAL_FAILURE(Start());
  LoadDialogBank();
  Send();
  Thread::Sleep(100);
  for (int32_t id = 0; id < 8; ++id) {
    if (id % 2 == 0)
      PlaySound(id, id % 4 == 0 ? "voice.wav" : "step.wav");
    else
      PlayDialogLine(id);
    Stop(id);
  }
  Send();
  EXPECT_TRUE(WaitFor([&] { return Ids(SoundMessageKind::kChannelStopped).size() == 8; }));
}

}  // namespace AudioPlayTest
