// The per-frame rule of a main-thread channel and the sound-data update:
// the time tolerance by game speed, volumes cut to 0, "Sound Data: Volume
// dB" with the snapshot weight unscaled, a pending seek, the surround
// panner's parameters, pitch cents and the pitch track (counted once), the
// low-pass slot, scene reverb by sound kind, and the bus a sound file takes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "animation/playback/PlaybackController.h"
#include "animation/values/AnimationValueInterfaceBase.h"
#include "handles/HandleTestSupport.h"
#include "handles/ObjectCacheManager.h"
#include "handles/PropertySet.h"
#include "platform/base/FrameTimer.h"
#include "sound/ChannelHolder.h"
#include "scene/SceneInstData.h"
#include "sound/SoundBusSnapshot.h"
#include "sound/SoundData.h"
#include "sound/SoundDataChannelUpdate.h"
#include "sound/SoundKeys.h"
#include "sound/SoundSystemTestSupport.h"
#include "types/EngineTypeRegistration.h"

namespace soundchannelupdatetest {

using soundtest::Message;
using soundtest::OfKind;
using SoundSystemInternal::MainThread::ChannelHolder;
namespace Kind = SoundMessageKind;
using PC = PlaybackController;
using State = SoundChannelState;

// A float value with keys: constant `value`, contribution 1.
class ConstantTrack : public AnimationValueInterfaceBase {
 public:
  explicit ConstantTrack(float value) : mValue(value) {}
  // Ignores the time and writes the same value at each call. The record arrives as an untyped
  // pointer and is taken to be a ComputedValue<float>, so this track may only be put into slots
  // that hold floats.
  void ComputeValue(void* pRecord, PlaybackController*, float, const float*) override {
    auto& out = *static_cast<ComputedValue<float>*>(pRecord);
    out.mValue = mValue;
    out.mContribution = 1.0f;
  }
  // Reports one key without filling the arrays, which is enough for the track to count as having
  // keys.
  int32_t GetKeys(DCArray<float>*, DCArray<int32_t>*, void*) const override { return 1; }
  float mValue;
};

// Play starts a sound and hands back the objects behind it. A test then changes the holder, the
// properties, the controller or the time scale, and calls Refresh to apply the per-frame rule to
// the channel's record. Tests that care about messages run mSound->Frame() instead.
class SoundChannelUpdateTest : public soundtest::DetachedSoundFixture<hndtest::HandleFixture> {
 protected:
  void TearDown() override {
    // The frame timer is shared by the whole process, so a scale left by one test would change the
    // tolerances and volumes of the next.
    FrameTimer::Get().SetTimeScale(1.0f);
    DetachedSoundFixture::TearDown();
  }
  SoundSystem::Implementation& Impl() { return mSound->Impl(); }

  // What a test needs to reach into one playing sound. The pointers do not own anything, and
  // mpChannel stays null if the play opened no channel.
  struct Played {
    SoundSystem::PlayResult mResult;
    SoundSystem::Implementation::Channel* mpChannel = nullptr;
    ChannelHolder* mpHolder = nullptr;
    PropertySet* mpProps = nullptr;
  };
  // A sound file played at once, its first frame sent, with a property set of its own.
  Played Play(const char* name, uint32_t controllerFlags = 0) {
    auto* data = new SoundData(Symbol(name), nullptr);
    data->SetLength(10.0f);
    Handle<SoundData> sound(Cache().AddObject(ResourceAddress(Symbol(name)), data, GetTypeDescription<SoundData>()));
    SoundSystem::PlayParams params;
    params.mControllerFlags = controllerFlags;
    Played p;
    p.mResult = mSound->System().Play(SoundSystem::AudioResource(sound), params);
    // The id from the play result finds the scheduler. The channel that carries the state has an
    // id of its own and is looked up further down.
    auto* scheduler = Impl().FindScheduler(p.mResult.mChannelId);
    p.mpHolder = scheduler->mpSource.get();
    const std::string propName = std::string(name) + ".own.prop";
    Handle<PropertySet> props(Cache().AddObject(ResourceAddress(Symbol(propName.c_str())), new PropertySet,
                                                GetTypeDescription<PropertySet>()));
    // The sound gets its own property set before its first frame, so keys a test writes reach this
    // sound alone.
    p.mpHolder->mhProperties = props;
    p.mpProps = props.Get();
    // The window channels are read only after this frame has run, since the lookup below needs one
    // to exist.
    mSound->Frame();
    EXPECT_FALSE(scheduler->mWindowChannels.empty());
    if (!scheduler->mWindowChannels.empty()) p.mpChannel = Impl().FindChannel(scheduler->mWindowChannels.begin()->second);
    EXPECT_NE(p.mpChannel, nullptr);
    return p;
  }
  State& Refresh(Played& p) {
    // A failed Play has already been reported there. Returning a blank record lets the test run on
    // to its other checks instead of crashing on a null channel.
    if (!p.mpChannel) {
      static State sNone;
      return sNone;
    }
    // Updates the record in place. The reference returned below is to the live channel, so a later
    // refresh shows through it as well.
    Impl().RefreshChannelFromSource(*p.mpChannel, false);
    return p.mpChannel->mState;
  }

};

TEST_F(SoundChannelUpdateTest, TheTimeToleranceGrowsForASlightlySlowGameAndNeverShrinks) {
  // The rows run in order on one channel. Half speed leaves the 0.5 alone, 0.95 raises it to 0.625
  // / 0.95, about 0.658, and the return to full speed keeps that value. With a new sound for each
  // row, the last one would expect 0.5.
  struct Case {
    float mScale;
    float mTolerance;
  } cases[] = {{1.0f, 0.5f}, {0.5f, 0.5f}, {0.95f, 0.625f / 0.95f}, {1.0f, 0.625f / 0.95f}};
  Played p = Play("t.wav");
  for (const Case& c : cases) {
    FrameTimer::Get().SetTimeScale(c.mScale);
    EXPECT_NEAR(Refresh(p).mTimeTolerance, c.mTolerance, 1e-5f) << c.mScale;
  }
}

TEST_F(SoundChannelUpdateTest, QuietOrStoppedSoundsSendZeroAndVolumeDbScalesAllButTheSnapshotWeight) {
  Played p = Play("v.wav");
  // The volume and the snapshot weight start from the same contribution and then part. A
  // contribution of 0.009 cuts the volume to 0 but leaves the weight at 0.009, and -6 dB
  // multiplies only the volume, by 10^(-6/20), about 0.501.
  struct Case {
    float mContribution;
    float mScale;
    float mDb;
    float mVolume;
    float mWeight;
  } cases[] = {
      {0.5f, 1.0f, 0.0f, 0.5f, 0.5f},
      {0.009f, 1.0f, 0.0f, 0.0f, 0.009f},          // below 0.01: silent
      {1.0f, 0.005f, 0.0f, 0.0f, 1.0f},            // the game all but stopped
      {1.0f, 1.0f, -6.0f, 0.50118724f, 1.0f},      // -6 dB on the volume only
  };
  for (const Case& c : cases) {
    // Set directly on the controller; Refresh then reads it without a frame in between that could
    // compute it anew.
    p.mResult.mpController->mActiveContribution = c.mContribution;
    FrameTimer::Get().SetTimeScale(c.mScale);
    // Written in each row, also when it is 0 dB, so no row depends on what an earlier one left in
    // the property set.
    p.mpProps->SetKeyValue<float>(SoundKeys::kDataVolumeDb, &c.mDb, true);
    const State& s = Refresh(p);
    EXPECT_NEAR(s.mVolume, c.mVolume, 1e-5f) << c.mContribution << " " << c.mScale << " " << c.mDb;
    EXPECT_NEAR(s.mSnapshotLevel, c.mWeight, 1e-6f);
  }
  // A change of 1e-7 marks nothing.
  p.mpChannel->mState.ClearChangeBits(~0u);
  // The volume is about 0.501 after the last row, where neighbouring floats lie about 6e-8 apart.
  // The sum is therefore a different float, and it is the setter's threshold that keeps the bit
  // down.
  p.mpChannel->mState.SetVolume(p.mpChannel->mState.mVolume + 1e-7f);
  EXPECT_EQ(p.mpChannel->mState.mChangeMask & State::kVolume, 0u);
}

TEST_F(SoundChannelUpdateTest, APendingSeekIsTakenOnceWithAResynchronisation) {
  Played p = Play("seek.wav");
  // Clears what the first frame left raised, so a time bit seen below comes from the seek.
  p.mpChannel->mState.ClearChangeBits(~0u);
  // A value of -1 on the holder means that no seek is pending. The refresh takes the 2.5 and puts
  // -1 back, so the next frame does not seek again.
  p.mpHolder->mSeekTime = 2.5f;
  const State& s = Refresh(p);
  EXPECT_FLOAT_EQ(s.mRequestedTime, 2.5f);
  EXPECT_NE(s.mChangeMask & State::kTime, 0u);
  EXPECT_FLOAT_EQ(p.mpHolder->mSeekTime, -1.0f) << "taken once";
  // The facade's raw time becomes the holder's pending seek.
  mSound->System().SetChannelRawTime(p.mResult.mChannelId, 4.0f);
  // No refresh has run since the call, so the 4.0 is still waiting. The call only stores the time
  // on the holder, and the channel's record takes it at its next update.
  EXPECT_FLOAT_EQ(p.mpHolder->mSeekTime, 4.0f);
}

TEST_F(SoundChannelUpdateTest, TheSurroundPannerSendsItsThreeParametersAndNeverPan) {
  Played p = Play("surround.wav");
  ConstantTrack direction(0.25f), extent(0.75f);
  // The slots hold plain pointers to the two tracks on this test's stack.
  p.mpHolder->mSlots[ChannelHolder::eSlot_SurroundDirection].mpBaseTrack = &direction;
  p.mpHolder->mSlots[ChannelHolder::eSlot_SurroundExtent].mpBaseTrack = &extent;
  std::vector<int32_t> ids;
  // A whole frame instead of Refresh, because the check is about which parameter messages go out
  // and not only about the record.
  for (const Message& m : OfKind(mSound->Frame(), Kind::kChangeChannelParameter)) {
    ids.push_back(m.As<SoundMsgChangeChannelParameter>().mParameter);
  }
  // Ids 6, 7 and 8 are the panner's three parameters and 5 is the pan. Id 8 is expected although
  // no track here feeds it, since switching the panner on raises all three bits. The switch raises
  // the pan bit too, yet pan must not be sent while the panner is on.
  EXPECT_EQ(std::count(ids.begin(), ids.end(), 6), 1);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), 7), 1);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), 8), 1);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), 5), 0);
  EXPECT_FLOAT_EQ(p.mpChannel->mState.mEffect0ParameterA, 0.25f);
  EXPECT_FLOAT_EQ(p.mpChannel->mState.mEffect0ParameterB, 0.75f);
  // The tracks are destroyed when the test body ends, before the fixture's TearDown runs. The
  // slots are cleared so that nothing there can follow a dangling pointer.
  p.mpHolder->mSlots[ChannelHolder::eSlot_SurroundDirection].mpBaseTrack = nullptr;
  p.mpHolder->mSlots[ChannelHolder::eSlot_SurroundExtent].mpBaseTrack = nullptr;
}

TEST_F(SoundChannelUpdateTest, PitchTakesCentsAndThePitchTrackOnce) {
  Played p = Play("pitch.wav");
  ConstantTrack doubled(2.0f);
  // Cents act as 2^(cents / 1200), so 1200 doubles the pitch and -1200 halves it, and the track
  // multiplies that. With a track of 2 and -1200 cents the result is 0.5 * 2 = 1. Counting the
  // track twice would give 2 there, and 4 in the row with 0 cents.
  struct Case {
    int32_t mCents;
    bool mbTrack;
    float mPitch;
  } cases[] = {{1200, false, 2.0f}, {-1200, false, 0.5f}, {0, false, 1.0f}, {0, true, 2.0f}, {-1200, true, 1.0f}};
  for (const Case& c : cases) {
    p.mpProps->SetKeyValue<int32_t>(SoundKeys::kDataPitchCents, &c.mCents, true);
    // The track is taken out again for rows without one, so the order of the rows does not matter.
    p.mpHolder->mSlots[ChannelHolder::eSlot_Pitch].mpBaseTrack = c.mbTrack ? &doubled : nullptr;
    EXPECT_NEAR(Refresh(p).mPitch, c.mPitch, 1e-5f) << c.mCents << " " << c.mbTrack;
  }
  p.mpHolder->mSlots[ChannelHolder::eSlot_Pitch].mpBaseTrack = nullptr;
}

TEST_F(SoundChannelUpdateTest, TheLowPassSlotOpensTheFilterFromTheKeysCutoff) {
  Played p = Play("lp.wav");
  const float cutoff = 800.0f;
  p.mpProps->SetKeyValue<float>(SoundKeys::kDataLowPassCutoff, &cutoff, true);
  // The slot says how far to go from the open filter at 22000 to the key's cutoff. At 0.5 that is
  // 22000 + 0.5 * (800 - 22000) = 11400. A slot of 0 leaves the filter open whatever the key says.
  struct Case {
    float mSlot;
    float mSent;
  } cases[] = {{1.0f, 800.0f}, {0.0f, 22000.0f}, {0.5f, 11400.0f}};
  for (const Case& c : cases) {
    // Lives for one turn of the loop only. The next turn replaces the pointer before anything
    // reads it, and the line after the loop clears the last one.
    ConstantTrack amount(c.mSlot);
    p.mpHolder->mSlots[ChannelHolder::eSlot_LowPassCutoff].mpBaseTrack = &amount;
    EXPECT_NEAR(Refresh(p).mLowPassCutoff, c.mSent, 0.01f) << c.mSlot;
  }
  p.mpHolder->mSlots[ChannelHolder::eSlot_LowPassCutoff].mpBaseTrack = nullptr;
}

TEST_F(SoundChannelUpdateTest, SceneReverbAndBusFollowTheSoundsKind) {
  using SoundSystemInternal::MainThread::ChooseBusByKind;
  using SoundSystemInternal::MainThread::SceneReverbScale;
  // Kinds can be combined, and the bus and the reverb settle that differently: for voice with
  // music, voice decides the bus while music still takes the reverb to 0. Only the row with voice
  // alone keeps the full 1.
  struct Case {
    uint32_t mFlags;
    const char* mpBus;
    float mReverbWithoutScene;
  } cases[] = {
      {PC::eVoice, "voice", 1.0f},
      {PC::eMusic, "music", 0.0f},
      {PC::eAmbient, "ambient", 0.0f},
      {PC::eVoice | PC::eMusic, "voice", 0.0f},   // voice wins the bus; music takes the reverb away
      {0, "sfx", 0.0f},
  };
  for (const Case& c : cases) {
    Ptr<PC> controller(new PC());
    // A bare controller is enough here, since both functions are given the kind through its flags.
    // The null argument below stands for having no scene.
    controller->SetFlag(c.mFlags);
    EXPECT_EQ(ChooseBusByKind(controller.get()), Symbol(c.mpBus)) << c.mpBus;
    EXPECT_FLOAT_EQ(SceneReverbScale(controller.get(), nullptr), c.mReverbWithoutScene) << c.mpBus;
  }
  // The same rule once more through a real play: the flag travels in the play parameters and shows
  // in the channel's record after the first frame.
  Played p = Play("sfx.wav", PC::eAmbient);
  EXPECT_EQ(p.mpChannel->mState.mBus, Symbol("ambient"));
  EXPECT_FLOAT_EQ(p.mpChannel->mState.mReverbWetLevel, 0.0f);
  // Without a bus holder or Studio buses the kind wins over a bus the play named.
  p.mpHolder->mBus = Symbol("music");
  EXPECT_EQ(Refresh(p).mBus, Symbol("ambient"));
}

TEST_F(SoundChannelUpdateTest, WithABusHolderAnUnknownBusGivesWayToTheOverride) {
  Played p = Play("bus.wav");
  // Switches bus choice from the sound's kind to a lookup among the known buses. The next line
  // makes "Foley" the one the rows rely on.
  Impl().mbBusesFromDescription = true;
  Impl().mBuses[Symbol("Foley")].mName = Symbol("Foley");
  // A known bus on the holder is used as it is. An unknown one gives way to the override, but the
  // override has to be known too: with "Nowhere" and "Elsewhere" the sound ends up with no bus
  // name instead of falling back to its kind.
  struct Case {
    const char* mpHolderBus;
    const char* mpOverride;
    const char* mpBus;
  } cases[] = {{"Foley", "", "Foley"}, {"Nowhere", "Foley", "Foley"}, {"Nowhere", "Elsewhere", ""}};
  for (const Case& c : cases) {
    p.mpHolder->mBus = Symbol(c.mpHolderBus);
    const Symbol override = c.mpOverride[0] ? Symbol(c.mpOverride) : Symbol();
    // Written in each row so that an override from the row before does not carry over.
    p.mpProps->SetKeyValue<Symbol>(SoundKeys::kDataBusOverride, &override, true);
    const Symbol expected = c.mpBus[0] ? Symbol(c.mpBus) : Symbol();
    EXPECT_EQ(Refresh(p).mBus, expected) << c.mpHolderBus << " " << c.mpOverride;
  }
}

}  // namespace soundchannelupdatetest

namespace soundchannelupdatetest {

// "CreateBus": a named bus is keyed by its name, a nameless one by the
// payload's key; kind -1 takes no standard slot; a second report resets.
TEST_F(SoundChannelUpdateTest, CreatedBusesAreKeyedByNameAndResetWhenReportedAgain) {
  // The second row gives a name and a different key, to show that the name wins. It is also the
  // only row with a kind of 0 or more, so it alone may fill a standard slot.
  struct Case {
    const char* mpName;
    const char* mpKey;
    int32_t mKind;
    const char* mpEntry;
  } cases[] = {{"", "K", -1, "K"}, {"sfx", "other", 4, "sfx"}, {"Foley", "Foley", -1, "Foley"}};
  for (const Case& c : cases) {
    SoundMsgCreateBus bus{};
    // Bounded by the size of the name array and always terminated, whatever the length of the
    // name.
    std::snprintf(bus.mName, sizeof bus.mName, "%s", c.mpName);
    bus.mKey = Symbol(c.mpKey);
    bus.mKind = c.mKind;
    // Queues the message as though the audio thread had answered. Nothing changes on the main side
    // until DispatchReplies handles it.
    mSound->Reply(Kind::kCreateBus, &bus, sizeof bus);
    Impl().DispatchReplies();
    // Has to come before the indexing below. Indexing a map creates a missing entry, so a lost bus
    // would otherwise turn up as a new one with default values.
    ASSERT_EQ(Impl().mBuses.count(Symbol(c.mpEntry)), 1u) << c.mpEntry;
    EXPECT_EQ(Impl().mBuses[Symbol(c.mpEntry)].mUserControl, c.mKind);
  }
  EXPECT_EQ(Impl().mBuses.count(Symbol("other")), 0u);
  // The slot points at the entry inside the map and not at a copy, so a change made through either
  // one is seen by both.
  EXPECT_EQ(Impl().mUserControls[4], &Impl().mBuses[Symbol("sfx")]);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Impl().mUserControls[i], nullptr) << "kind -1 takes no slot";

  // Held across the second report on purpose: the checks at the end show that the existing entry
  // is reset in place.
  SoundSystem::Implementation::Bus& foley = Impl().mBuses[Symbol("Foley")];
  foley.SetVolume(0.25f);
  // Without a raised bit at this point, the final check that the mask is 0 would prove nothing.
  ASSERT_NE(foley.mDirty, 0u);
  SoundMsgCreateBus again{};
  std::snprintf(again.mName, sizeof again.mName, "Foley");
  again.mKind = -1;
  mSound->Reply(Kind::kCreateBus, &again, sizeof again);
  Impl().DispatchReplies();
  EXPECT_FLOAT_EQ(foley.mVolume, 1.0f);
  // The volume change from before the second report is dropped with its bit, so it is not left
  // waiting to be sent.
  EXPECT_EQ(foley.mDirty, 0u);
}

// A loaded snapshot travels as a copy with the play message; a copy the
// buffer cannot take is freed (the sanitizer build checks nothing leaks).
TEST_F(SoundChannelUpdateTest, ALoadedSnapshotTravelsAsACopyAndAnUntakenCopyIsFreed) {
  auto* snapshot = new SoundBusSnapshot::Snapshot();
  snapshot->mBusVolumes[Symbol("music")] = 0.25f;
  Cache().AddObject(ResourceAddress(Symbol("duck.snapshot")), snapshot, GetTypeDescription<SoundBusSnapshot::Snapshot>());
  Played p = Play("duck.wav");
  SoundChannelState& state = p.mpChannel->mState;
  // Raises the snapshot bit on the live channel, and the next frame sends it.
  state.SetSnapshot(Symbol("duck.snapshot"));
  const std::vector<Message> sent = OfKind(mSound->Frame(), Kind::kChangeChannelSnapshot);
  ASSERT_EQ(sent.size(), 1u);
  // The message carries a bare pointer. Whoever takes the message out of the queue takes over the
  // object, which here is the test.
  auto* copy = static_cast<SoundBusSnapshot::Snapshot*>(sent[0].As<SoundMsgChangeChannelSnapshot>().mpSnapshot);
  ASSERT_NE(copy, nullptr);
  // The audio thread must not share the cached object, which the main thread may change or unload
  // while the copy is in use.
  EXPECT_NE(copy, snapshot);
  EXPECT_FLOAT_EQ(copy->mBusVolumes[Symbol("music")], 0.25f);
  delete copy;   // the audio thread's to free

  SoundMessageBuffer& buffer = mSound->FrameQueue().GetWriteBuffer();
  // The filler's own 16-byte header is subtracted along with the bytes already used, so this post
  // fills the buffer to the last byte and leaves no room for the snapshot message.
  std::vector<uint8_t> filler(buffer.GetCapacity() - 16 - buffer.GetLength());
  ASSERT_TRUE(buffer.Post(Symbol("filler"), filler.data(), static_cast<uint32_t>(filler.size())));
  // The copy is made for a message that cannot be queued. A false result therefore has to mean
  // that the copy was freed too, since no receiver will ever get it.
  EXPECT_FALSE(Impl().PostChannelSnapshot(buffer, state, false));
}

}  // namespace soundchannelupdatetest

namespace soundchannelupdatetest {

// A scene's reverb preset change goes out once as "ChangeReverb" with the
// preset's properties; the same preset again sends nothing.
TEST_F(SoundChannelUpdateTest, ASceneReverbChangeIsSentOnce) {
  SceneAudioLevels& levels = GetSceneAudioLevels();
  // The levels are shared by the whole process, so the preset is kept here and put back at the
  // end. Otherwise a later test would start in the cave.
  const int32_t before = levels.mReverbPreset;
  EXPECT_TRUE(OfKind(mSound->Frame(), Kind::kChangeReverb).empty()) << "preset 0 is where the reverb starts";
  levels.mReverbPreset = 9;   // "Cave"
  const std::vector<Message> sent = OfKind(mSound->Frame(), Kind::kChangeReverb);
  ASSERT_EQ(sent.size(), 1u);
  // Checks the size before the payload is read as a SoundReverbDefinition below.
  ASSERT_EQ(sent[0].mPayload.size(), 56u);
  EXPECT_EQ(sent[0].As<SoundReverbDefinition>(), SoundReverbDefinition::FromPresetValues(9));
  // The preset is still 9 but has already been sent, so the frame compares against the last one
  // sent and posts nothing.
  EXPECT_TRUE(OfKind(mSound->Frame(), Kind::kChangeReverb).empty());
  levels.mReverbPreset = before;
}

}  // namespace soundchannelupdatetest
