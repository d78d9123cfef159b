// The audio thread's buses over the sound library: the low-level tree built
// with or without a bus holder, the Studio buses of a master bank, and what
// volume, user-control volume, mute and pause do to the library's groups
// (the call journal) and to the mix (offline levels).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "AudioThreadTestSupport.h"
#include "Sound/SoundCore.h"
#include "Sound/StudioLibrary.h"
#include "SoundBankBuild.h"
#include "SoundLibraryTestSupport.h"
#include "StudioTestSupport.h"
#include "SoundMeasure.h"
#include "sound/AudioBus.h"
#include "sound/SoundBusSnapshot.h"
#include "sound/SoundMessageKinds.h"

namespace AudioBusTest {

using namespace SoundLibraryTest;
using namespace SoundSystemInternal::AudioThread;
using AudioThreadTest::TakeReports;

// A low-level system per test (SystemTest) and an audio-thread state over it.
class LowLevelBuses : public SystemTest {
 protected:
  // No bus is built here, so a test can set the holder or the mode flags on the state first. The
  // base set-up runs first because the state borrows its system.
  void SetUp() override {
    SystemTest::SetUp();
    mState = std::make_unique<AudioThreadState>();
    mState->mpLowLevelSystem = mSystem;
  }
  // A test that has already reset the state passes through here unharmed, since resetting an empty
  // pointer does nothing. The count then catches a group leaked anywhere in the test.
  void TearDown() override {
    mState.reset();  // the buses give their groups back before the system goes
    EXPECT_EQ(SoundLibraryControl::LiveChannelGroups(), 1);  // the master group only
    SystemTest::TearDown();
  }

  // For keys the test knows to be in the map. The lookup goes through Symbol, which is why "music"
  // finds a bus that a holder spelled "Music". The downcast holds because the tests of this
  // fixture build low-level buses only.
  LowLevelBus& Find(const char* key) {
    auto it = mState->mBuses.find(Symbol(key));
    EXPECT_NE(it, mState->mBuses.end()) << key;
    return *static_cast<LowLevelBus*>(it->second.Get());
  }

  // Answers an empty string for a null group or a refused call, so a missing group shows up as a
  // failed name comparison rather than a crash.
  static std::string GroupName(FMOD::ChannelGroup* group) {
    char name[64] = {};
    if (group == nullptr || group->getName(name, sizeof name) != FMOD_OK) return "";
    return name;
  }

  static FMOD::ChannelGroup* Parent(FMOD::ChannelGroup* group) {
    FMOD::ChannelGroup* parent = nullptr;
    group->getParentGroup(&parent);
    return parent;
  }

  std::unique_ptr<AudioThreadState> mState;
};

TEST_F(LowLevelBuses, WithoutHolderFiveBusesUnderMasterAreReported) {
  CreateBuses(*mState);
  ASSERT_EQ(mState->mBuses.size(), 5u);
  EXPECT_FALSE(mState->mbBusHolder);

  // mpRef is the address of the state's own shortcut pointer, so the loop can check that the
  // shortcut and the map entry are the same object and not merely two buses with equal facts.
  struct Row { const char* mKey; int32_t mKind; Bus* const* mpRef; };
  const Row rows[] = {{"master", 0, &mState->mpMasterBus}, {"music", 1, &mState->mpMusicBus},
                      {"voice", 2, &mState->mpVoiceBus},   {"ambient", 3, &mState->mpAmbienceBus},
                      {"sfx", 4, &mState->mpSfxBus}};
  for (const Row& row : rows) {
    LowLevelBus& bus = Find(row.mKey);
    EXPECT_EQ(bus.mKind, row.mKind) << row.mKey;
    EXPECT_EQ(*row.mpRef, &bus) << row.mKey;
    // Every special bus has a "_User" group under its group, which its channels join.
    EXPECT_EQ(GroupName(bus.mpGroup), row.mKey);
    EXPECT_EQ(GroupName(bus.mpUserGroup), std::string(row.mKey) + "_User");
    EXPECT_EQ(bus.GetAttachGroup(), bus.mpUserGroup);
    EXPECT_EQ(Parent(bus.mpUserGroup), bus.mpGroup);
    // Master is left out because it has no parent bus whose attach group could be compared.
    if (row.mKind != 0) {
      EXPECT_EQ(Parent(bus.mpGroup), Find("master").mpAttachGroup) << row.mKey;
    }
  }

  // One "CreateBus" per bus, in map order, with the bus's own facts.
  const auto reports = TakeReports(*mState);
  // Fatal on a mismatch, because the loop below advances a map iterator once per report and equal
  // counts keep it from running past the end.
  ASSERT_EQ(reports.size(), 5u);
  auto entry = mState->mBuses.begin();
  for (const auto& report : reports) {
    ASSERT_EQ(report.mKind, SoundMessageKind::kCreateBus);
    // The size is checked before the payload is read as a struct, so a change in the message's
    // layout stops the test here.
    ASSERT_EQ(report.mPayload.size(), 48u);
    const auto message = report.As<SoundMsgCreateBus>();
    EXPECT_EQ(message.mKey, entry->first);
    EXPECT_STREQ(message.mName, entry->second->mName.c_str());
    EXPECT_EQ(message.mKind, entry->second->mKind);
    EXPECT_FALSE(message.mbHasLowPass);
    ++entry;
  }
}

TEST_F(LowLevelBuses, HolderTreeFiltersGainsAndMissingSpecials) {
  SoundBusSystem::BusHolder holder;
  SoundBusSystem::BusDescription& music = holder.masterBus.children[String("Music")];
  music.fVolumedB = -6.0f;
  music.bEnableLowPass = true;
  music.fLowPassFrequencyCutoff = 1000.0f;
  SoundBusSystem::BusDescription& sfx = holder.masterBus.children[String("sfx")];
  sfx.bEnableHighPass = true;
  sfx.fHighPassFrequencyCutoff = 300.0f;
  sfx.fReverbWetLeveldB = -6.0f;
  // The dB values add up along the path: -6 for sfx and -14 for steps make -20, a gain of 0.1.
  sfx.children[String("steps")].fReverbWetLeveldB = -14.0f;
  // Must be set before CreateBuses, which decides from it whether the tree follows a holder. The
  // buses keep pointing into the holder, a local that dies before TearDown runs.
  mState->mpBusHolder = &holder;
  CreateBuses(*mState);
  EXPECT_TRUE(mState->mbBusHolder);

  // A child named "Music" is the music bus, with its "_User" group.
  LowLevelBus& musicBus = Find("music");
  EXPECT_EQ(musicBus.mKind, 1);
  EXPECT_EQ(GroupName(musicBus.mpUserGroup), "music_User");
  EXPECT_EQ(mState->mpMusicBus, &musicBus);
  // Its group carries the base gain; GetVolume answers the factor on top of it.
  float groupVolume = 0.0f;
  ASSERT_EQ(musicBus.mpGroup->getVolume(&groupVolume), FMOD_OK);
  // -6 dB is a factor of about 0.501 on the library's group, while the bus itself still answers
  // 1.0 because its volume is counted relative to that base.
  EXPECT_NEAR(groupVolume, std::pow(10.0f, -6.0f / 20.0f), 1e-6);
  EXPECT_NEAR(musicBus.GetVolume(), 1.0f, 1e-6);
  EXPECT_EQ(SoundLibraryControl::DspChain(musicBus.mpGroup).front(), FMOD_DSP_TYPE_LOWPASS);
  float cutoff = 0.0f;
  // Parameter 0 is the cut-off frequency on the library's low-pass and high-pass units alike, so
  // the same index serves both filters in this test.
  ASSERT_EQ(musicBus.mpLowPass->getParameterFloat(0, &cutoff), FMOD_OK);
  EXPECT_FLOAT_EQ(cutoff, 1000.0f);
  EXPECT_TRUE(musicBus.HasLowPass());

  // The holder's sfx bus is an ordinary bus (no user group) with its filter
  // at the cut-off; amount 0 opens the filter to 22000 Hz.
  LowLevelBus& sfxBus = Find("sfx");
  EXPECT_EQ(sfxBus.mKind, -1);
  EXPECT_EQ(sfxBus.mpUserGroup, nullptr);
  EXPECT_EQ(mState->mpSfxBus, &sfxBus);
  ASSERT_EQ(sfxBus.mpHighPass->getParameterFloat(0, &cutoff), FMOD_OK);
  EXPECT_FLOAT_EQ(cutoff, 300.0f);
  // The amount is a plain field; ApplyFilters is the step that carries it to the library's filter.
  sfxBus.mHighPassAmount = 0.0f;
  sfxBus.ApplyFilters();
  ASSERT_EQ(sfxBus.mpHighPass->getParameterFloat(0, &cutoff), FMOD_OK);
  EXPECT_FLOAT_EQ(cutoff, 22000.0f);
  // Wet levels accumulate down the tree.
  EXPECT_NEAR(Find("steps").GetReverbGain(), std::pow(10.0f, -20.0f / 20.0f), 1e-6);
  EXPECT_EQ(Parent(Find("steps").mpGroup), sfxBus.mpGroup);

  // Voice and ambience, absent from the holder, are made under master.
  EXPECT_EQ(Find("voice").mKind, 2);
  EXPECT_EQ(Find("ambient").mKind, 3);
  EXPECT_EQ(Find("voice").mpParent, &Find("master"));
  mState.reset();  // before the holder the buses point into
}

TEST_F(LowLevelBuses, UserControlFollowsOnlyMasterAndMusicWithAHolder) {
  SoundBusSystem::BusHolder holder;
  struct Case { bool mbHolder; bool mbStudio; bool mExpected[5]; };
  // The five expectations stand in index order: master, music, voice, ambient, sfx. The holder
  // case is not the last one, so the buses that point into the holder are gone before it leaves
  // scope and no reset is needed at the end.
  const Case cases[] = {{false, false, {true, true, true, true, true}},
                        {true, false, {true, true, false, false, false}},
                        {false, true, {true, true, false, false, false}}};
  for (const Case& c : cases) {
    // Drops the previous case's buses, so that each case builds its tree into an empty map.
    mState->mBuses.clear();
    mState->mpBusHolder = c.mbHolder ? &holder : nullptr;
    CreateLowLevelBuses(*mState);
    // Set only after the low-level tree exists: the third case is meant to test the selection rule
    // under the Studio flag, with ordinary low-level buses behind it.
    mState->mbStudioBuses = c.mbStudio;
    for (int32_t index = 0; index < 5; ++index) {
      EXPECT_EQ(SelectUserControlBus(*mState, index) != nullptr, c.mExpected[index])
          << "holder " << c.mbHolder << " studio " << c.mbStudio << " index " << index;
      EXPECT_NE(SelectOverrideBus(*mState, index), nullptr);
    }
    // One past the last index and one below the first: both selectors answer null out of range
    // instead of falling back to some bus.
    EXPECT_EQ(SelectUserControlBus(*mState, 5), nullptr);
    EXPECT_EQ(SelectOverrideBus(*mState, -1), nullptr);
    // Put back so that the next case builds with the flag off and the tear-down finds it off too.
    mState->mbStudioBuses = false;
  }
}

// Names are compared as Symbols, so "Steps" and "steps" collide, and a nested "master" collides
// with the root. A colliding child must neither add a bus nor leave behind a library group that no
// bus owns.
TEST_F(LowLevelBuses, ADuplicateNameMakesNoOrphan) {
  SoundBusSystem::BusHolder holder;
  holder.masterBus.children[String("a")].children[String("Steps")];
  holder.masterBus.children[String("b")].children[String("steps")];
  holder.masterBus.children[String("b")].children[String("master")];
  mState->mpBusHolder = &holder;
  CreateLowLevelBuses(*mState);
  // master, a, b, steps (once), music, sfx, voice, ambient.
  EXPECT_EQ(mState->mBuses.size(), 8u);
  EXPECT_EQ(Find("master").mpParent, nullptr);
  int32_t groups = 0;
  // Sums the groups that the buses in the map actually hold. The library may have just one more,
  // its own master group; a group made for a skipped duplicate would raise the live count above
  // this sum.
  for (const auto& [key, bus] : mState->mBuses) {
    auto* low = static_cast<LowLevelBus*>(bus.Get());
    groups += (low->mpGroup != nullptr) + (low->mpUserGroup != nullptr);
  }
  EXPECT_EQ(SoundLibraryControl::LiveChannelGroups(), groups + 1);
  mState.reset();
}

TEST_F(LowLevelBuses, MuteIsTheOrOfOverrideAndSystemMute) {
  CreateBuses(*mState);
  Bus& master = *mState->mpMasterBus;
  // Reads the state back from the library's group, not from the two flags the test has just
  // written.
  auto muted = [&]() {
    bool mute = false;
    EXPECT_EQ(static_cast<LowLevelBus&>(master).mpGroup->getMute(&mute), FMOD_OK);
    return mute;
  };
  struct Step { bool mbOverride; bool mbSystem; bool mExpected; };
  // The third step is the telling one: the system mute is lifted while the override still holds,
  // so the bus has to stay muted. Only the last step, with both flags off, opens it.
  const Step steps[] = {{false, true, true}, {true, true, true}, {true, false, true}, {false, false, false}};
  for (const Step& step : steps) {
    master.mbOverrideMute = step.mbOverride;
    master.mbSystemMute = step.mbSystem;
    master.ApplyMute();
    EXPECT_EQ(muted(), step.mExpected) << step.mbOverride << step.mbSystem;
  }
  // Four steps give four library calls although the first three ask for the same state, so
  // ApplyMute does not skip a call that changes nothing. Building the buses must not mute either,
  // or the count would be higher.
  const auto mutes = SoundLibraryControl::JournalOf("ChannelGroup::setMute");
  ASSERT_EQ(mutes.size(), 4u);
  EXPECT_EQ(mutes[3].mHandle, reinterpret_cast<uintptr_t>(static_cast<LowLevelBus&>(master).mpGroup));
}

TEST_F(LowLevelBuses, ReverbScaleKeepsTheProductAlongEachChain) {
  SoundBusSystem::BusHolder holder;
  holder.masterBus.children[String("a")].children[String("b")].children[String("c")];
  mState->mpBusHolder = &holder;
  CreateLowLevelBuses(*mState);
  LowLevelBus& a = Find("a");
  LowLevelBus& b = Find("b");
  LowLevelBus& c = Find("c");
  // The scale is set on the leaf first, so that later changes to its ancestors have to carry a
  // value other than 1 along the chain.
  SetReverbScale(c, 0.8f);
  auto expectScales = [&](float ea, float eb, float ec, const char* what) {
    EXPECT_NEAR(a.mEffectiveReverbScale, ea, 1e-6) << what;
    EXPECT_NEAR(b.mEffectiveReverbScale, eb, 1e-6) << what;
    EXPECT_NEAR(c.mEffectiveReverbScale, ec, 1e-6) << what;
  };
  expectScales(1.0f, 1.0f, 0.8f, "own scale");
  SetReverbScale(b, 0.5f);
  expectScales(1.0f, 0.5f, 0.4f, "halved");
  SetReverbScale(b, 0.25f);
  expectScales(1.0f, 0.25f, 0.2f, "halved again");
  // Zero is the edge case. Once the effective scales are 0, no ratio of new to old can restore
  // them, so each bus has to keep its own scale apart from the effective one.
  SetReverbScale(a, 0.0f);
  expectScales(0.0f, 0.0f, 0.0f, "silenced");
  EXPECT_FLOAT_EQ(c.GetReverbGain(), 0.0f);
  // Back from silence each bus takes its own chain's product: c keeps its 0.8.
  SetReverbScale(a, 0.5f);
  // From each bus's own scale: a is 0.5, b is 0.5 x 0.25 = 0.125, and c is 0.125 x 0.8 = 0.1.
  expectScales(0.5f, 0.125f, 0.1f, "back from silence");
  mState.reset();
}

// The tick in low-level mode: a bus snapshot fades its bus's group to the
// snapshot's level (in dB, on top of the bus's own volume) over the fade time
// and back to full once it stops; a "ChangeReverb" reaches the system's
// reverb in steps. In event mode neither runs.
TEST_F(LowLevelBuses, TheTickFadesSnapshotBusesAndTheReverb) {
  for (const bool eventMode : {false, true}) {
    SCOPED_TRACE(eventMode ? "event mode" : "low-level mode");
    mState = std::make_unique<AudioThreadState>();
    mState->mpLowLevelSystem = mSystem;
    mState->mbEventSystem = eventMode;
    // With a manual clock the fades advance only by what the test adds, so the levels below do not
    // depend on how long the test takes to run.
    mState->UseManualClock(1000);
    CreateBuses(*mState);
    LowLevelBus& sfx = Find("sfx");
    sfx.SetVolume(0.5f);
    auto* snapshot = new SoundBusSnapshot::Snapshot;
    snapshot->mBusVolumes[Symbol("sfx")] = -12.0f;
    // A snapshot may name a bus that does not exist; the tick has to pass over it and still fade
    // the others.
    snapshot->mBusVolumes[Symbol("no such bus")] = -40.0f;
    snapshot->mfFadeTime = 1.0f;
    const int32_t use = mState->mBusSnapshotUses.AddBusSnapshotUse(BusSnapshotUses::SnapshotBlock(snapshot), 1.0f);
    SoundReverbDefinition room;
    room.mfDecayTime = 4.0f;
    mState->mReverbFade.ChangeReverb(room);

    // Measured against the bus's own volume of 0.5, so 0 dB means that the snapshot has no effect.
    // At -12 dB the group itself stands at about 0.5 x 0.25 = 0.126.
    auto groupDb = [&sfx] {
      float volume = 0.0f;
      sfx.mpGroup->getVolume(&volume);
      return 20.0 * std::log10(volume / 0.5);
    };
    auto decay = [this] {
      FMOD_REVERB_PROPERTIES properties{};
      mSystem->getReverbProperties(0, &properties);
      return properties.DecayTime;
    };
    const float decayBefore = decay();
    // Each step: seconds of clock before the tick, the group's level after it.
    const std::pair<double, double> steps[] = {{0.0, 0.0}, {0.5, -6.0}, {0.6, -12.0}, {0.2, -12.0}};
    for (const auto& [seconds, level] : steps) {
      mState->AdvanceManualClock(seconds);
      mState->AudioTick();
      EXPECT_NEAR(groupDb(), eventMode ? 0.0 : level, 1e-3) << seconds;
    }
    if (eventMode) {
      EXPECT_FLOAT_EQ(decay(), decayBefore);
      // Still dirty because the tick never took up the use that was added above.
      EXPECT_TRUE(mState->mBusSnapshotUses.IsDirty());
    } else {
      EXPECT_GT(mState->mReverbFade.GetPosition(), 0.0f);
      EXPECT_GT(decay(), decayBefore);
    }

    mState->mBusSnapshotUses.StopBusSnapshotUse(use);
    // The way back starts at the level reached: the tick without elapsed time still shows -12, a
    // quarter of the fade gives -12 + 3 = -9, and 1.25 s in all ends at 0.
    for (const auto& [seconds, level] : {std::pair{0.0, -12.0}, {0.25, -9.0}, {1.0, 0.0}}) {
      mState->AdvanceManualClock(seconds);
      mState->AudioTick();
      EXPECT_NEAR(groupDb(), eventMode ? 0.0 : level, 1e-3) << seconds;
    }
    // The fade acts only on the library's group; the volume the bus reports stays as it was set.
    EXPECT_NEAR(sfx.GetVolume(), 0.5f, 1e-6);
    mState.reset();
  }
  mState = std::make_unique<AudioThreadState>();
}

TEST_F(LowLevelBuses, ShutdownGivesTheGroupsBackAndTheRestartRebuilds) {
  CreateBuses(*mState);
  // Each of the five buses has a group and a user group, which makes 11 with the library's master
  // group. The count is taken from the first build, so the restart is compared with it and not
  // with a fixed number.
  const int32_t live = SoundLibraryControl::LiveChannelGroups();
  ReleaseForShutdown(*mState);
  EXPECT_TRUE(mState->mBuses.empty());
  // The shortcut pointers have to be cleared together with the map, since they would otherwise
  // point at destroyed buses.
  EXPECT_EQ(mState->mpMasterBus, nullptr);
  EXPECT_EQ(SoundLibraryControl::LiveChannelGroups(), 1);
  RebuildAfterShutdown(*mState);
  EXPECT_EQ(mState->mBuses.size(), 5u);
  EXPECT_EQ(mState->mpSfxBus, &Find("sfx"));
  EXPECT_EQ(SoundLibraryControl::LiveChannelGroups(), live);
}

TEST_F(LowLevelBuses, ReleasedGroupsAnswerInvalidHandle) {
  CreateBuses(*mState);
  LowLevelBus& music = Find("music");
  // Releases the group behind the bus's back; the bus still holds the old handle and is not told.
  ASSERT_EQ(music.mpUserGroup->release(), FMOD_OK);
  SoundLibraryControl::ClearJournal();
  music.SetUserControlVolume(0.5f);  // through the stale handle: refused, nothing breaks
  // The journal also records refused calls, along with their result, so the single entry shows
  // that the bus did make the call and what the library answered.
  const auto volumes = SoundLibraryControl::JournalOf("setVolume");
  ASSERT_EQ(volumes.size(), 1u);
  EXPECT_EQ(volumes[0].mResult, FMOD_ERR_INVALID_HANDLE);
  EXPECT_EQ(music.mpUserGroup->release(), FMOD_ERR_INVALID_HANDLE);  // the destructor's release is refused too
}

// --- The mix ---------------------------------------------------------------------------------

class LowLevelBusMix : public LowLevelBuses {
 protected:
  // Offline output produces sound only when Level asks for it, so nothing is mixed between a
  // change to a bus and the measurement that follows.
  SoundLibraryControl::OutputMode Output() const override { return SoundLibraryControl::OutputMode::kOffline; }

  // The 600 Hz tone's level over the next 100 ms, left channel.
  double Level() {
    // Interleaved stereo: ten blocks of 480 frames fill 4800 frames, and each block starts 960
    // floats after the one before. Every call moves playback on, so two calls in a row measure
    // successive stretches.
    std::vector<float> mix(2 * 4800);
    for (int block = 0; block < 10; ++block)
      EXPECT_TRUE(SoundLibraryControl::RenderOffline(mSystem, mix.data() + block * 960, 480));
    return SoundMeasure::ToneDb(SoundMeasure::Channel(mix, 2, 0), 600.0);
  }
};

TEST_F(LowLevelBusMix, VolumeUserVolumeMuteAndPauseReachTheMix) {
  CreateBuses(*mState);
  AddFile("1/1", MakeWave(WaveSpec().Frames(48000).Tone(600.0f, 0.5f).Loop(0, 48000)));
  FMOD::Sound* sound = Open("1/1", FMOD_LOOP_NORMAL | FMOD_2D);
  // Joining the attach group puts the channel under the user group, the sfx group and master in
  // turn, so each volume tested below acts on it.
  FMOD::Channel* channel = Play(sound, false, mState->mpSfxBus->GetAttachGroup());
  ASSERT_NE(channel, nullptr);
  Level();
  const double full = Level();
  // Guards the comparisons that follow: they are relative to this level and would mean little if
  // the tone had not been heard at all.
  EXPECT_GT(full, -20.0);

  // The steps build on one another and the gains multiply: 0.5 is -6.02 dB, 0.5 x 0.25 = 0.125 is
  // -18.06, and 0.0625 is -24.08. The last step undoes all three.
  struct Step { const char* mWhat; void (*mApply)(AudioThreadState&); double mExpected; };
  const Step steps[] = {
      {"bus volume 0.5", [](AudioThreadState& s) { s.mpSfxBus->SetVolume(0.5f); }, -6.02},
      {"user volume 0.25", [](AudioThreadState& s) { s.mpSfxBus->SetUserControlVolume(0.25f); }, -18.06},
      {"master volume 0.5", [](AudioThreadState& s) { s.mpMasterBus->SetVolume(0.5f); }, -24.08},
      {"back to full", [](AudioThreadState& s) {
         s.mpSfxBus->SetVolume(1.0f);
         s.mpSfxBus->SetUserControlVolume(1.0f);
         s.mpMasterBus->SetVolume(1.0f);
       }, 0.0},
  };
  for (const Step& step : steps) {
    step.mApply(*mState);
    Level();  // the gain ramp settles
    EXPECT_NEAR(Level(), full + step.mExpected, 0.5) << step.mWhat;
  }

  mState->mpMasterBus->mbSystemMute = true;
  mState->mpMasterBus->ApplyMute();
  Level();
  EXPECT_LT(Level(), -90.0) << "system mute";
  // The mute is lifted before the pause is set, so the silence measured next can come only from
  // the pause.
  mState->mpMasterBus->mbSystemMute = false;
  mState->mpMasterBus->ApplyMute();
  mState->mpSfxBus->SetPaused(true);
  Level();
  EXPECT_LT(Level(), -90.0) << "paused";
  mState->mpSfxBus->SetPaused(false);
  Level();
  EXPECT_NEAR(Level(), full, 0.5) << "resumed";
  EXPECT_EQ(sound->release(), FMOD_OK);
}

// --- Studio buses ------------------------------------------------------------------------------

const char* const kBank =
    "sound: hum wav tone 600 1.0 amp 0.5\n"
    "bank: Master Bank\n"
    "bus: /Music\n"
    "bus: /Effects\n"
    "event: /music/hum\n"
    "plays: hum\n"
    "output: /Music\n";

// Stands apart from the low-level fixture because here the Studio system is started first and
// supplies the low-level one. No buses are made in the set-up; each test calls CreateBuses itself.
class StudioBuses : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure inside a helper only leaves the helper. The wrapper makes it end the set-up
    // too, before a null system is used.
    ASSERT_NO_FATAL_FAILURE(StartStudioOverBanks(kBank, SoundLibraryControl::OutputMode::kNone,
                                                 {{"3/1", "Master Bank.bank"}}, &mStudio, &mLowLevel));
    FMOD::Studio::Bank* bank = nullptr;
    ASSERT_EQ(mStudio->loadBankFile("3/1", 0, &bank), FMOD_OK);
    mState = std::make_unique<AudioThreadState>();
    mState->mpStudioSystem = mStudio;
    mState->mpLowLevelSystem = mLowLevel;
    mState->mbStudioBuses = true;
    // The bus table as the set-up reads it from the master bank.
    for (const char* path : {"/", "/Music", "/Effects"}) {
      // The table is keyed by identifier, not by path. The identifier is derived from the path
      // with its "bus:" prefix and has to match the bank's own, or the bus cannot be resolved.
      const SoundBank::Guid g = SoundBankBuild::MakeGuid(std::string("bus:") + path);
      FMOD_GUID guid;
      guid.Data1 = g.mData1;
      guid.Data2 = g.mData2;
      guid.Data3 = g.mData3;
      std::memcpy(guid.Data4, g.mData4, 8);
      mState->mGuidTables.mBusGuidMap[FmodGuidTables::GuidKey(guid)] = FmodGuidEntry{guid, Symbol(path)};
    }
  }
  // The state goes first, while the Studio system its buses refer to still exists. The null check
  // covers a set-up that failed early. The low-level system belongs to the Studio system and is
  // not released separately.
  void TearDown() override {
    mState.reset();
    if (mStudio != nullptr) {
      EXPECT_EQ(mStudio->release(), FMOD_OK);
    }
    SoundLibraryControl::Reset();
  }

  // The identifier table and the bus map share their keys, so the path is found in the one and the
  // bus in the other. Call it after CreateBuses: indexing the map with an absent key would insert
  // an empty entry and upset the size checks.
  EventSystemBus* ByPath(const char* path) {
    for (const auto& [key, entry] : mState->mGuidTables.mBusGuidMap)
      if (entry.mPath == Symbol(path)) return static_cast<EventSystemBus*>(mState->mBuses[key].Get());
    return nullptr;
  }

  FMOD::Studio::System* mStudio = nullptr;
  FMOD::System* mLowLevel = nullptr;
  std::unique_ptr<AudioThreadState> mState;
};

TEST_F(StudioBuses, SpecialBusesAreBoundAndSfxFallsBackToMaster) {
  CreateBuses(*mState);
  ASSERT_EQ(mState->mBuses.size(), 3u);
  EXPECT_EQ(mState->mpMasterBus, ByPath("/"));
  EXPECT_EQ(mState->mpMusicBus, ByPath("/Music"));
  EXPECT_EQ(mState->mpMasterBus->mKind, 0);
  EXPECT_EQ(mState->mpMusicBus->mKind, 1);
  EXPECT_EQ(ByPath("/Effects")->mKind, -1);
  // Voice has no fallback: without a bus of its own its shortcut stays null, unlike sfx.
  EXPECT_EQ(mState->mpVoiceBus, nullptr);
  // Without "/SFX", sfx requests act on the master bus.
  EXPECT_EQ(mState->mpSfxBus, mState->mpMasterBus);
  EXPECT_EQ(SelectOverrideBus(*mState, 4), mState->mpMasterBus);
  // Two locks for three buses, counted before the next line asks for the attach group of
  // "/Effects".
  EXPECT_EQ(SoundLibraryControl::JournalOf("Studio::Bus::lockChannelGroup").size(), 2u);
  EXPECT_NE(ByPath("/Effects")->GetAttachGroup(), nullptr);

  // The user-control volume is the fader; mute and pause reach the Studio bus.
  mState->mpMusicBus->SetUserControlVolume(0.5f);
  mState->mpMusicBus->mbOverrideMute = true;
  mState->mpMusicBus->ApplyMute();
  mState->mpMusicBus->SetPaused(true);
  // The values are read from the library's own bus, which proves that they got past the wrapper's
  // fields.
  FMOD::Studio::Bus* music = ByPath("/Music")->mpStudioBus;
  float fader = 0.0f;
  bool mute = false, paused = false;
  ASSERT_EQ(music->getFaderLevel(&fader), FMOD_OK);
  ASSERT_EQ(music->getMute(&mute), FMOD_OK);
  ASSERT_EQ(music->getPaused(&paused), FMOD_OK);
  EXPECT_FLOAT_EQ(fader, 0.5f);
  EXPECT_TRUE(mute);
  EXPECT_TRUE(paused);
}

TEST_F(StudioBuses, RestartResolvesEveryBusAndKeepsTheFader) {
  CreateBuses(*mState);
  mState->mpMusicBus->SetUserControlVolume(0.25f);
  // Unlike the low-level buses, which are destroyed at a shutdown, the Studio buses stay in the
  // map and only give up their channel groups.
  ReleaseForShutdown(*mState);
  EXPECT_EQ(mState->mBuses.size(), 3u);
  EXPECT_EQ(SoundLibraryControl::JournalOf("Studio::Bus::unlockChannelGroup").size(), 3u);  // every bus, as at a shutdown
  EXPECT_EQ(ByPath("/Effects")->GetAttachGroup(), nullptr);

  RebuildAfterShutdown(*mState);
  EXPECT_EQ(mState->mpMusicBus, ByPath("/Music"));
  EXPECT_EQ(mState->mpSfxBus, mState->mpMasterBus);
  // A bus that is not special is resolved again too.
  EXPECT_NE(ByPath("/Effects")->GetAttachGroup(), nullptr);
  float fader = 0.0f;
  ASSERT_EQ(ByPath("/Music")->mpStudioBus->getFaderLevel(&fader), FMOD_OK);
  EXPECT_FLOAT_EQ(fader, 0.25f);
  // The journal runs on across the restart: two locks from CreateBuses and two more from the
  // rebuild.
  EXPECT_EQ(SoundLibraryControl::JournalOf("Studio::Bus::lockChannelGroup").size(), 4u);

  // A bus whose key left the table leaves the map.
  mState->mGuidTables.mBusGuidMap.erase(mState->mGuidTables.FindBusGuidKeyByPath(Symbol("/Effects")));
  RebuildStudioBusesAfterShutdown(*mState);
  EXPECT_EQ(mState->mBuses.size(), 2u);
}

}  // namespace AudioBusTest
