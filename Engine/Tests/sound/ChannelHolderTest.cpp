// Audio resources and channel holders: classification and equality of
// resources, slot evaluation with contributions, the stream property, the
// start volume inside its first 1/15 s, and the letting go of controllers.
#include <gtest/gtest.h>

#include <memory>

#include "animation/playback/PlaybackController.h"
#include "animation/values/AnimationValueInterfaceBase.h"
#include "handles/HandleTestSupport.h"
#include "handles/ObjectCacheManager.h"
#include "handles/PropertySet.h"
#include "sound/ChannelHolder.h"
#include "sound/SoundData.h"
#include "sound/SoundEventData.h"
#include "sound/SoundKeys.h"
#include "types/EngineTypeRegistration.h"

namespace channelholdertest {

using SoundSystemInternal::MainThread::AddContribution;
using SoundSystemInternal::MainThread::ChannelHolder;
using SoundSystemInternal::MainThread::ChannelParameterSlot;
using SoundSystemInternal::MainThread::ClearSlot;
using SoundSystemInternal::MainThread::Evaluate;
using PC = PlaybackController;
using AR = SoundSystem::AudioResource;

// A float value a + b * time (absolute) plus an additive part.
class LinearValue : public AnimationValueInterfaceBase {
 public:
  LinearValue(float a, float b, float additive = 0.0f) : mA(a), mB(b), mAdd(additive) {}
  // The caller's record must be a ComputedValue of float. The additive part stays separate from
  // the value, for the evaluation to add: 1 + 0.5 t with 0.25 gives 2 and 0.25 at time 2. The
  // controller plays no part, so the result depends on the time alone.
  void ComputeValue(void* pRecord, PlaybackController*, float time, const float*) override {
    auto& out = *static_cast<ComputedValue<float>*>(pRecord);
    out.mValue = mA + mB * time;
    out.mAdditiveValue = mAdd;
    out.mContribution = 1.0f;
  }
  float mA, mB, mAdd;
};

// Gives each test an object cache with the engine's types registered, and clears away the playback
// controllers the test leaves behind.
class ChannelHolderTest : public hndtest::HandleFixture {
 protected:
  void SetUp() override {
    HandleFixture::SetUp();
    RegisterEngineTypes();
  }
  // Killing comes before deleting, and both before the base fixture is taken down, so no
  // controller of one test runs on into the next.
  void TearDown() override {
    PC::KillAll();
    PC::DeleteReleased();
    HandleFixture::TearDown();
  }
  // The name serves both as the sound's own name and as its address in the cache, so two calls in
  // one test need different names.
  Handle<SoundData> Sound(const char* name) {
    auto* data = new SoundData(Symbol(name), nullptr);
    return Handle<SoundData>(Cache().AddObject(ResourceAddress(Symbol(name)), data, GetTypeDescription<SoundData>()));
  }
  // A controller standing still at the given time; it is not played. The length of 100 is set
  // first and lies far beyond the times used here.
  static Ptr<PC> At(float time) {
    Ptr<PC> c(new PC());
    c->SetLength(100.0f);
    c->SetTime(time);
    return c;
  }
};

TEST_F(ChannelHolderTest, AResourceTakesItsKindFromItsType) {
  Handle<SoundData> sound = Sound("rain.wav");
  Handle<SoundEventSnapshotData> snapshot(Cache().AddObject(ResourceAddress(Symbol("calm.snapshot")),
                                                            new SoundEventSnapshotData,
                                                            GetTypeDescription<SoundEventSnapshotData>()));
  Handle<PropertySet> props(Cache().AddObject(ResourceAddress(Symbol("things.prop")), new PropertySet,
                                              GetTypeDescription<PropertySet>()));
  // Goes through the base handle, because the resource has to find the kind from the type the
  // handle carries at run time.
  struct Case {
    const HandleBase* mpHandle;
    int32_t mKind;
    bool mbKeepsHandle;
  } cases[] = {
      {&sound, SoundSystem::eAudioResource_SoundData, true},
      {&snapshot, SoundSystem::eAudioResource_SoundEventSnapshotData, true},
      {&props, SoundSystem::eAudioResource_None, false},
  };
  for (const Case& c : cases) {
    AR r;
    r = *c.mpHandle;
    EXPECT_EQ(r.mKind, c.mKind);
    // Checks both directions: a supported type must keep its handle, and the property set must not
    // be kept.
    EXPECT_EQ(r.mHandle == *c.mpHandle, c.mbKeepsHandle);
    if (!c.mbKeepsHandle) {
      EXPECT_FALSE(r.mHandle.HasObjectName()) << "another type leaves the handle empty";
    }
  }
  AR loaded;
  loaded = sound;
  EXPECT_TRUE(loaded.IsLoadedSoundData());
  EXPECT_FALSE(loaded.IsLoadedSnapshotData());

  // Named events compare by name alone; other kinds by handle.
  AR a, b;
  a.mKind = b.mKind = SoundSystem::eAudioResource_EventName;
  a.mEventName.mEventGuid = b.mEventName.mEventGuid = Symbol("event:/wind");
  // Only a gets a handle, so the equality below shows that handles do not count for named events.
  a.mHandle = sound;
  EXPECT_TRUE(a == b);
  EXPECT_TRUE(a.IsNamedEvent());
  b.mEventName.mEventGuid = Symbol("event:/rain");
  EXPECT_FALSE(a == b);
  AR s1(sound), s2(sound), other(Sound("other.wav"));
  EXPECT_TRUE(s1 == s2);
  EXPECT_FALSE(s1 == other);
  AR empty;
  // The kind alone does not make a named event; without an event name it is none.
  empty.mKind = SoundSystem::eAudioResource_EventName;
  EXPECT_FALSE(empty.IsNamedEvent());
}

TEST_F(ChannelHolderTest, SlotsStartNamedAndEvaluateTrackTimesContributions) {
  Ptr<ChannelHolder> holder(new ChannelHolder());
  const Symbol order[] = {"volume", "LangRes Volume", "pan", "Surround Direction", "Surround Extent", "LFE Send",
                          "pitch", "Reverb Wet Level", "Low Pass Filter Cutoff", "High Pass Filter Cutoff"};
  // A slot's index and name belong together. A slot added to the holder needs its name at the same
  // place in the list above, or this loop reads past the list's end.
  for (int i = 0; i < ChannelHolder::eSlotCount; ++i) EXPECT_EQ(holder->mSlots[i].mName, order[i]) << i;
  EXPECT_FLOAT_EQ(holder->mSeekTime, -1.0f);
  EXPECT_FLOAT_EQ(holder->mMinDistance, -1.0f);
  EXPECT_FLOAT_EQ(holder->mMaxDistance, -1.0f);

  LinearValue track(1.0f, 0.5f, 0.25f);   // 1 + 0.5 t, plus 0.25
  LinearValue half(0.5f, 0.0f);
  Ptr<PC> timing = At(2.0f);
  Ptr<PC> other = At(0.0f);
  ChannelParameterSlot& slot = holder->mSlots[ChannelHolder::eSlot_Pitch];
  // The slot keeps plain pointers to values that live on this test's stack, so it must not be
  // evaluated after they go.
  slot.mpBaseTrack = &track;
  AddContribution(slot, &half, other.get());
  AddContribution(slot, nullptr, other.get());   // ignored
  AddContribution(slot, &half, nullptr);         // ignored
  ASSERT_EQ(slot.mContributions.size(), 1u);
  // With timing, the track gives 1 + 0.5 x 2 + 0.25 = 2.25, and the contribution of 0.5 makes it
  // 1.125. Without timing the track is not read, its additive part included: 3 x 0.5 = 1.5.
  struct Case {
    const PC* mpTiming;
    float mStart;
    float mExpected;
  } cases[] = {
      {timing.get(), 1.0f, (1.0f + 0.5f * 2.0f + 0.25f) * 0.5f},   // track at the timing time
      {nullptr, 3.0f, 3.0f * 0.5f},                                // no timing: the start value
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(Evaluate(slot, c.mStart, c.mpTiming), c.mExpected);

  // A contribution without a value multiplies by 1.
  slot.mContributions.push_back({nullptr, other});
  // 2 from the start value, times 0.5, times 1. The entry was pushed directly because
  // AddContribution drops one without a value.
  EXPECT_FLOAT_EQ(Evaluate(slot, 2.0f, nullptr), 1.0f);

  // Counted while the slot holds two contributions with this controller, the one added and the one
  // pushed, hence the 2 below.
  const int32_t before = other->GetRefCount();
  ClearSlot(slot);
  EXPECT_EQ(slot.mpBaseTrack, nullptr);
  EXPECT_TRUE(slot.mContributions.empty());
  EXPECT_EQ(other->GetRefCount(), before - 2) << "each contribution's controller reference goes";
}

TEST_F(ChannelHolderTest, ReleaseControllersLetsEveryControllerGo) {
  Ptr<ChannelHolder> holder(new ChannelHolder());
  Ptr<PC> playing = At(0.0f);
  holder->mpController = playing;
  holder->mpTimeController = playing;
  LinearValue v(1.0f, 0.0f);
  AddContribution(holder->mSlots[ChannelHolder::eSlot_Volume], &v, playing.get());
  holder->mExtraSlots.push_back(ChannelParameterSlot{Symbol("Wind"), &v, {}});
  AddContribution(holder->mExtraSlots[0], &v, playing.get());
  // Four of these references belong to the holder: its two controllers, the volume slot's
  // contribution and the extra slot's. The test's own pointer keeps the controller alive, so the
  // count can still be read after the release.
  const int32_t held = playing->GetRefCount();
  holder->ReleaseControllers();
  EXPECT_EQ(playing->GetRefCount(), held - 4);
  EXPECT_TRUE(holder->mExtraSlots.empty());
  EXPECT_FALSE(holder->mpController);
}

TEST_F(ChannelHolderTest, PlayAsStreamSetsTheFlagButNeverClearsIt) {
  Handle<SoundData> sound = Sound("river.wav");
  Handle<PropertySet> props(Cache().AddObject(ResourceAddress(Symbol("river.wav.prop")), new PropertySet,
                                              GetTypeDescription<PropertySet>()));
  Ptr<ChannelHolder> holder(new ChannelHolder());
  holder->mKind = SoundSystem::eAudioResource_SoundData;
  holder->mResource = sound;
  holder->mhProperties = props;
  // The key can only turn streaming on. With the flag set and the key false, the flag stays set;
  // with both false, it stays off.
  struct Case {
    bool mbWasStreaming;
    bool mbKey;
    bool mbStreams;
  } cases[] = {{false, true, true}, {true, false, true}, {false, false, false}};
  for (const Case& c : cases) {
    // Set anew for each case, since all of them share one sound and the case before may have left
    // the flag on.
    sound->SetStream(c.mbWasStreaming);
    props->SetKeyValue<bool>(SoundKeys::kDataPlayAsStream, &c.mbKey, true);
    holder->ApplyStreamProperty();
    EXPECT_EQ(sound->GetStream(), c.mbStreams);
  }
}

TEST_F(ChannelHolderTest, TheStartVolumeReadsTheCurveWhileTheContributionIsStillZero) {
  Ptr<ChannelHolder> holder(new ChannelHolder());
  EXPECT_FLOAT_EQ(holder->StartVolume(), 1.0f) << "no playing controller";
  // The two controllers stand at different times to tell them apart: only the playing one lies
  // inside the window of about 0.067 s.
  Ptr<PC> playing = At(0.03f);
  Ptr<PC> timing = At(4.0f);
  playing->mActiveContribution = 0.0f;
  holder->mpController = playing;
  holder->mpTimeController = timing;
  // The first is 0.7 at every time; the second grows by 1 each second and so never counts as
  // steady.
  LinearValue steady(0.7f, 0.0f), rising(0.2f, 1.0f);
  holder->mVolumeCurve.mpValue = &steady;
  EXPECT_FLOAT_EQ(holder->StartVolume(), 0.7f) << "a steady curve in the first 1/15 s";
  holder->mVolumeCurve.mpValue = &rising;
  EXPECT_FLOAT_EQ(holder->StartVolume(), 0.0f) << "a curve that still moves keeps the contribution";
  holder->mVolumeCurve.mpValue = &steady;
  // Just past 1/15 s. The timing controller has stayed at 4 s throughout, so it is the playing
  // controller's time that ends the window.
  playing->SetTime(0.07f);
  EXPECT_FLOAT_EQ(holder->StartVolume(), 0.0f) << "past the window";
  playing->SetTime(0.0f);
  playing->mActiveContribution = 0.4f;
  // Once the contribution is above zero it is the start volume itself, even at time 0 with a
  // steady curve: 0.4, neither the curve's 0.7 nor the product of the two.
  EXPECT_FLOAT_EQ(holder->StartVolume(), 0.4f);
}

}  // namespace channelholdertest
