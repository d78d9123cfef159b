// The Studio half of the sound library over the low-level half: banks made
// by the soundbuild tool's library part load through the file hooks, list
// their events and buses, name them through the strings bank, and their
// events play on the virtual clock in their buses' groups.
#include <gtest/gtest.h>

#include <cmath>

#include "Sound/SoundCore.h"
#include "Sound/StudioLibrary.h"
#include "SoundBankBuild.h"
#include "SoundLibraryTestSupport.h"
#include "StudioTestSupport.h"

namespace StudioTest {

using namespace SoundLibraryTest;

// The tests take their numbers from this text. The beep lasts 500 ms and the hum 1000 ms,
// "oneshot: no" makes the theme loop, and its fade is 250 ms. The door is cut to 400 ms with a
// sustain point at 100, and the two dialog lines last 300 and 200 ms. The order of the events is
// also the order in which the bank lists them, so adding or moving one changes the indexes and
// counts expected below.
const char* const kDescription =
    "sound: beep wav tone 440 0.5 amp 0.5\n"
    "sound: hum wav tone 220 1.0 amp 0.5\n"
    "sound: line1 wav tone 330 0.3\n"
    "sound: line2 wav tone 660 0.2\n"
    "bank: Master Bank\n"
    "bus: /SFX\n"
    "bus: /Music\n"
    "event: /sfx/beep\n"
    "plays: beep\n"
    "output: /SFX\n"
    "parameter: \"Stop Trigger\" 0 1 0 ends\n"
    "parameter: Speed 0 10 2\n"
    "property: IgnorePlayerOrigin string TRUE\n"
    "property: Priority int 3\n"
    "property: Gain float 0.5\n"
    "property: Loud bool true\n"
    "event: /music/theme\n"
    "plays: hum\n"
    "oneshot: no\n"
    "output: /Music\n"
    "fade: 250\n"
    "event: /sfx/door\n"
    "plays: beep\n"
    "output: /SFX\n"
    "length: 400\n"
    "cue: 100\n"
    "3d: yes\n"
    "distance: 1 11\n"
    "event: /dialog/line\n"
    "programmer: yes\n"
    "length: 300\n"
    "snapshot: /Quiet\n"
    "level: /Music 0.25\n"
    "bank: Dialog\n"
    "line: guard_1 line1\n"
    "line: guard_2 line2\n";

// The names the banks are served under, as the engine's file hooks see them.
const char* const kMaster = "1f/a0";
// Only a test that turns ids back into paths loads this bank. The others find their objects by id
// and do without it.
const char* const kStrings = "1f/b1";
const char* const kDialog = "1f/c2";

// Makes the id of an object from its full path, kind prefix included, such as "event:/sfx/beep",
// "snapshot:/Quiet" or "bus:/" for the root bus. The tests can then look objects up without the
// strings bank. The fields are copied one by one because the two id structs are separate types.
FMOD_GUID Id(const std::string& fullPath) {
  const SoundBank::Guid g = SoundBankBuild::MakeGuid(fullPath);
  FMOD_GUID out;
  out.Data1 = g.mData1;
  out.Data2 = g.mData2;
  out.Data3 = g.mData3;
  std::memcpy(out.Data4, g.mData4, 8);
  return out;
}

// Gives each test a running Studio system with no bank loaded, so a test loads what it needs
// before it asks for an event or a bus. Step is public because the plain function pointers in a
// later test call it through a StudioFixture reference, which protected access would refuse.
class StudioFixture : public ::testing::Test {
 public:
  // Steps the virtual clock and runs one Studio update.
  void Step(double seconds) {
    // The clock moves before the update, so the update sees the new time. A step of 0.0 runs an
    // update without moving any timeline. A failed assertion here leaves only Step, and the
    // calling test goes on.
    SoundLibraryControl::AdvanceClock(seconds);
    ASSERT_EQ(mStudio->update(), FMOD_OK);
  }

 protected:
  void SetUp() override {
    // The wrapper is needed because a fatal failure inside the helper returns from the helper
    // alone. With it SetUp stops too, and the test body does not run on a null system.
    ASSERT_NO_FATAL_FAILURE(StartStudioOverBanks(kDescription, SoundLibraryControl::OutputMode::kNone,
                                                 {{kMaster, "Master Bank.bank"}, {kStrings, "Master Bank.strings.bank"}, {kDialog, "Dialog.bank"}}, &mStudio, &mLowLevel));
  }

  void TearDown() override {
    // The system is null when the set-up failed. Otherwise its release must free whatever the test
    // left behind, since several tests end with instances still playing or never released.
    if (mStudio != nullptr) {
      EXPECT_EQ(mStudio->release(), FMOD_OK);
    }
    // The counts are read after the release and before the reset, so an object that outlives its
    // system fails the test that made it, with the name of its kind.
    for (auto kind : {SoundCore::ObjectKind::kStudioSystem, SoundCore::ObjectKind::kBank, SoundCore::ObjectKind::kBus,
                      SoundCore::ObjectKind::kEventDescription, SoundCore::ObjectKind::kEventInstance,
                      SoundCore::ObjectKind::kParameterInstance, SoundCore::ObjectKind::kCueInstance}) {
      EXPECT_EQ(SoundCore::LiveCount(kind), 0) << SoundCore::KindName(kind);
    }
    EXPECT_EQ(SoundLibraryControl::LiveSounds(), 0);
    EXPECT_EQ(SoundLibraryControl::LiveChannels(), 0);
    EXPECT_EQ(SoundLibraryControl::LiveChannelGroups(), 0);
    SoundLibraryControl::Reset();
  }

  // Checks with EXPECT because a function that returns a value cannot use the fatal ASSERT macros.
  // A failed load is reported and gives null, so a test that cannot go on without the bank asserts
  // on the result.
  FMOD::Studio::Bank* Load(const char* name) {
    FMOD::Studio::Bank* bank = nullptr;
    EXPECT_EQ(mStudio->loadBankFile(name, FMOD_STUDIO_LOAD_BANK_NORMAL, &bank), FMOD_OK) << name;
    return bank;
  }

  // Makes a new, stopped instance on each call; snapshots are made the same way as events. The
  // bank that holds the event must be loaded first, otherwise the lookup is reported as a failure
  // and the result is null.
  FMOD::Studio::EventInstance* Instance(const std::string& path) {
    const FMOD_GUID id = Id(path);
    FMOD::Studio::EventDescription* description = nullptr;
    EXPECT_EQ(mStudio->getEventByID(&id, &description), FMOD_OK) << path;
    FMOD::Studio::EventInstance* instance = nullptr;
    if (description != nullptr) {
      EXPECT_EQ(description->createInstance(&instance), FMOD_OK);
    }
    return instance;
  }

  static FMOD_STUDIO_PLAYBACK_STATE State(FMOD::Studio::EventInstance* instance) {
    // Starts as playing, so a call that wrote nothing could not pass for a stopped instance.
    FMOD_STUDIO_PLAYBACK_STATE state = FMOD_STUDIO_PLAYBACK_PLAYING;
    instance->getPlaybackState(&state);
    return state;
  }

  static int32_t Timeline(FMOD::Studio::EventInstance* instance) {
    // Starts at -1, which no timeline reaches, so an unwritten position cannot match an expected
    // one.
    int32_t ms = -1;
    instance->getTimelinePosition(&ms);
    return ms;
  }

  // The channel playing in an instance's group (null when none).
  static FMOD::Channel* ChannelOf(FMOD::Studio::EventInstance* instance) {
    FMOD::ChannelGroup* group = nullptr;
    FMOD::Channel* channel = nullptr;
    int32_t count = 0;
    // Each call runs only if the one before it succeeded, so a stopped instance without a group or
    // channel gives null. Taking channel 0 is enough, as an event here plays a single sound.
    if (instance->getChannelGroup(&group) == FMOD_OK && group->getNumChannels(&count) == FMOD_OK && count > 0) {
      group->getChannel(0, &channel);
    }
    return channel;
  }

  // Both pointers are filled by the set-up, but only the Studio system is released in TearDown.
  // The low-level one is used directly just where a test opens a sound itself.
  FMOD::Studio::System* mStudio = nullptr;
  FMOD::System* mLowLevel = nullptr;
};

TEST_F(StudioFixture, BanksLoadThroughTheFileHooksAndListTheirContent) {
  FMOD::Studio::Bank* master = Load(kMaster);
  FMOD::Studio::Bank* strings = Load(kStrings);
  ASSERT_NE(master, nullptr);
  ASSERT_NE(strings, nullptr);
  {
    FileTable& t = Files();
    // The lock covers only this read of the shared file table and ends with the inner block,
    // before the library is called again. The list is compared whole, so each load must open its
    // file exactly once and in this order.
    std::lock_guard<std::mutex> lock(t.mMutex);
    EXPECT_EQ(t.mOpened, (std::vector<std::string>{kMaster, kStrings}));
  }
  // Starts as an error, so the loaded state below must have been written by the call.
  FMOD_STUDIO_LOADING_STATE state = FMOD_STUDIO_LOADING_STATE_ERROR;
  EXPECT_EQ(master->getLoadingState(&state), FMOD_OK);
  EXPECT_EQ(state, FMOD_STUDIO_LOADING_STATE_LOADED);

  int32_t banks = 0;
  EXPECT_EQ(mStudio->getBankCount(&banks), FMOD_OK);
  ASSERT_EQ(banks, 2);
  // The array has more room than there are banks, and the call writes back how many it filled. The
  // banks come in the order they were loaded.
  FMOD::Studio::Bank* list[4] = {};
  EXPECT_EQ(mStudio->getBankList(list, 4, &banks), FMOD_OK);
  EXPECT_EQ(list[0], master);
  EXPECT_EQ(list[1], strings);

  // Every event and bus of the master bank is named through the strings bank
  // (length first, then the text, as the engine asks).
  int32_t count = 0;
  EXPECT_EQ(master->getEventCount(&count), FMOD_OK);
  // Four events and the snapshot, which is listed as an event too.
  ASSERT_EQ(count, 5);
  FMOD::Studio::EventDescription* events[8] = {};
  EXPECT_EQ(master->getEventList(events, 8, &count), FMOD_OK);
  ASSERT_EQ(count, 5);
  std::vector<std::string> paths;
  for (int32_t i = 0; i < count; ++i) {
    FMOD_GUID id{};
    EXPECT_EQ(events[i]->getID(&id), FMOD_OK);
    int32_t length = 0;
    EXPECT_EQ(mStudio->lookupPath(&id, nullptr, 0, &length), FMOD_OK);
    // One character more than the reported length, filled with zeros, so the text is terminated
    // when it is read as a C string.
    std::vector<char> text(static_cast<size_t>(length) + 1);
    EXPECT_EQ(mStudio->lookupPath(&id, text.data(), length + 1, &length), FMOD_OK);
    paths.push_back(text.data());
  }
  EXPECT_EQ(paths, (std::vector<std::string>{"event:/sfx/beep", "event:/music/theme", "event:/sfx/door",
                                             "event:/dialog/line", "snapshot:/Quiet"}));
  EXPECT_EQ(master->getBusCount(&count), FMOD_OK);
  // The description names two buses, /SFX and /Music. The third is the root bus, "bus:/", which
  // the bank holds without being told.
  EXPECT_EQ(count, 3);

  // The description's values, as the channels read them.
  int32_t ms = 0;
  bool flag = false;
  // The indexes follow the order checked above: 0 is the beep, 1 the theme and 2 the door. The
  // beep has no length of its own in the description, so it takes the 0.5 s of its sound.
  EXPECT_EQ(events[0]->getLength(&ms), FMOD_OK);
  EXPECT_EQ(ms, 500);
  EXPECT_EQ(events[1]->isOneshot(&flag), FMOD_OK);
  EXPECT_FALSE(flag);
  EXPECT_EQ(events[2]->is3D(&flag), FMOD_OK);
  EXPECT_TRUE(flag);

  // Without the strings bank no path is known.
  EXPECT_EQ(strings->unload(), FMOD_OK);
  const FMOD_GUID beep = Id("event:/sfx/beep");
  // Starts at 7 to show that a failed lookup sets the length to 0 and does not leave the old
  // value.
  int32_t length = 7;
  EXPECT_NE(mStudio->lookupPath(&beep, nullptr, 0, &length), FMOD_OK);
  EXPECT_EQ(length, 0);
}

TEST_F(StudioFixture, BankLoadFailuresAreReported) {
  Files().mFiles["1f/d3"] = {'E', 'B', 'N', 'K', 9, 0, 0, 0};
  // A copy of the good master bank, so the only thing that can make this load fail is the broken
  // mark set on the next line.
  Files().mFiles["1f/e4"] = Files().mFiles[kMaster];
  Files().mBroken["1f/e4"] = true;
  struct Case {
    const char* mName;
    FMOD_RESULT mResult;
  };
  const Case cases[] = {
      {"1f/ff", FMOD_ERR_FILE_NOTFOUND},  // no such file behind the hooks
      {"1f/d3", FMOD_ERR_FORMAT},         // not a bank this library reads
      {"1f/e4", FMOD_ERR_FILE_BAD},       // the read fails
  };
  for (const Case& c : cases) {
    // A marker that is not null and is never read through. It shows that a failed load clears the
    // caller's pointer.
    FMOD::Studio::Bank* bank = reinterpret_cast<FMOD::Studio::Bank*>(1);
    EXPECT_EQ(mStudio->loadBankFile(c.mName, 0, &bank), c.mResult) << c.mName;
    EXPECT_EQ(bank, nullptr) << c.mName;
  }
  FMOD::Studio::Bank* master = Load(kMaster);
  FMOD::Studio::Bank* again = nullptr;
  // The second load is an error, yet it hands back the bank already loaded. The count of 1 below
  // also shows that the three failed loads left no bank behind.
  EXPECT_NE(mStudio->loadBankFile(kMaster, 0, &again), FMOD_OK);  // loaded already: the same bank
  EXPECT_EQ(again, master);
  int32_t banks = 0;
  mStudio->getBankCount(&banks);
  EXPECT_EQ(banks, 1);
}

TEST_F(StudioFixture, ObjectsAreFoundByGuid) {
  Load(kMaster);
  // Both pointers live across the cases, so each failed lookup has to clear what the case before
  // it found. After "bus:/Music", for example, the bus is set, and "event:/none" must turn it back
  // to null.
  FMOD::Studio::EventDescription* event = nullptr;
  FMOD::Studio::Bus* bus = nullptr;
  struct Case {
    const char* mPath;
    bool mIsEvent;
    bool mIsBus;
  };
  const Case cases[] = {
      {"event:/sfx/beep", true, false}, {"snapshot:/Quiet", true, false}, {"bus:/", false, true},
      {"bus:/Music", false, true},      {"event:/none", false, false},
  };
  for (const Case& c : cases) {
    const FMOD_GUID id = Id(c.mPath);
    EXPECT_EQ(mStudio->getEventByID(&id, &event) == FMOD_OK, c.mIsEvent) << c.mPath;
    EXPECT_EQ(event != nullptr, c.mIsEvent) << c.mPath;
    EXPECT_EQ(mStudio->getBusByID(&id, &bus) == FMOD_OK, c.mIsBus) << c.mPath;
    EXPECT_EQ(bus != nullptr, c.mIsBus) << c.mPath;
    if (bus != nullptr) {
      FMOD_GUID back{};
      EXPECT_EQ(bus->getID(&back), FMOD_OK);
      EXPECT_EQ(std::memcmp(&back, &id, sizeof(id)), 0);
    }
  }
}

TEST_F(StudioFixture, AOneShotPlaysInItsBusAndEndsAtItsLength) {
  Load(kMaster);
  FMOD::Studio::EventInstance* beep = Instance("event:/sfx/beep");
  ASSERT_NE(beep, nullptr);
  EXPECT_EQ(State(beep), FMOD_STUDIO_PLAYBACK_STOPPED);
  EXPECT_EQ(beep->start(), FMOD_OK);
  EXPECT_EQ(State(beep), FMOD_STUDIO_PLAYBACK_PLAYING);

  // Its sound plays in the instance's group, under the "/SFX" bus's group.
  FMOD::Channel* channel = ChannelOf(beep);
  ASSERT_NE(channel, nullptr);
  FMOD::ChannelGroup* instanceGroup = nullptr;
  FMOD::ChannelGroup* parent = nullptr;
  FMOD::ChannelGroup* sfxGroup = nullptr;
  FMOD::Studio::Bus* sfx = nullptr;
  const FMOD_GUID sfxId = Id("bus:/SFX");
  ASSERT_EQ(mStudio->getBusByID(&sfxId, &sfx), FMOD_OK);
  EXPECT_EQ(sfx->getChannelGroup(&sfxGroup), FMOD_OK);
  EXPECT_EQ(beep->getChannelGroup(&instanceGroup), FMOD_OK);
  EXPECT_EQ(instanceGroup->getParentGroup(&parent), FMOD_OK);
  EXPECT_EQ(parent, sfxGroup);

  Step(0.25);
  EXPECT_EQ(State(beep), FMOD_STUDIO_PLAYBACK_PLAYING);
  // The event's timeline and the channel's own position advance together: a step of 0.25 s puts
  // both at 250 ms.
  EXPECT_EQ(Timeline(beep), 250);
  uint32_t channelMs = 0;
  EXPECT_EQ(channel->getPosition(&channelMs, FMOD_TIMEUNIT_MS), FMOD_OK);
  EXPECT_EQ(channelMs, 250u);
  // The two steps make 510 ms, past the length of 500. The event stops in that update, its
  // timeline rests at 500 and not at 510, and its channel is gone.
  Step(0.26);
  EXPECT_EQ(State(beep), FMOD_STUDIO_PLAYBACK_STOPPED);
  EXPECT_EQ(Timeline(beep), 500);
  EXPECT_EQ(ChannelOf(beep), nullptr);

  // Started again after a seek, it plays on from there.
  EXPECT_EQ(beep->setTimelinePosition(400), FMOD_OK);
  EXPECT_EQ(beep->start(), FMOD_OK);
  Step(0.05);
  EXPECT_EQ(Timeline(beep), 450);
  Step(0.06);
  EXPECT_EQ(State(beep), FMOD_STUDIO_PLAYBACK_STOPPED);
  // A stopped instance goes at once when released. One that still plays is kept until it stops, as
  // the next test shows.
  EXPECT_EQ(beep->release(), FMOD_OK);
  EXPECT_FALSE(beep->isValid());
}

TEST_F(StudioFixture, AStopWithFadeReportsStoppedAfterTheFade) {
  Load(kMaster);
  FMOD::Studio::EventInstance* theme = Instance("event:/music/theme");
  ASSERT_EQ(theme->start(), FMOD_OK);
  Step(1.5);  // a looping event wraps at its length
  EXPECT_EQ(State(theme), FMOD_STUDIO_PLAYBACK_PLAYING);
  // 1500 ms less one full pass of 1000 ms leaves 500.
  EXPECT_EQ(Timeline(theme), 500);
  FMOD::Channel* channel = ChannelOf(theme);
  ASSERT_NE(channel, nullptr);

  EXPECT_EQ(theme->stop(FMOD_STUDIO_STOP_ALLOWFADEOUT), FMOD_OK);
  EXPECT_EQ(State(theme), FMOD_STUDIO_PLAYBACK_STOPPING);
  Step(0.2);
  EXPECT_EQ(State(theme), FMOD_STUDIO_PLAYBACK_STOPPING);
  // The fade is linear over its 250 ms: after 200 ms the gain is 50 / 250 = 0.2. The next step
  // brings the time to 260 ms, past the end of the fade.
  EXPECT_NEAR(SoundLibraryControl::EffectiveGain(channel), 0.2f, 1e-4f);  // 50 of 250 ms left
  Step(0.06);
  EXPECT_EQ(State(theme), FMOD_STUDIO_PLAYBACK_STOPPED);
  EXPECT_EQ(SoundLibraryControl::EffectiveGain(channel), 0.0f);  // the channel is gone

  // At once: stopped without waiting for the fade.
  ASSERT_EQ(theme->start(), FMOD_OK);
  // The state changes inside the call, with no update in between.
  EXPECT_EQ(theme->stop(FMOD_STUDIO_STOP_IMMEDIATE), FMOD_OK);
  EXPECT_EQ(State(theme), FMOD_STUDIO_PLAYBACK_STOPPED);

  // Released while playing, it lives until it has stopped.
  ASSERT_EQ(theme->start(), FMOD_OK);
  EXPECT_EQ(theme->release(), FMOD_OK);
  EXPECT_TRUE(theme->isValid());
  EXPECT_EQ(theme->stop(FMOD_STUDIO_STOP_ALLOWFADEOUT), FMOD_OK);
  // The 300 ms outlast the fade of 250 ms, so the event stops within this update and the release
  // asked for earlier takes effect.
  Step(0.3);
  EXPECT_FALSE(theme->isValid());
}

TEST_F(StudioFixture, ParametersAndCuesSteerTheTimeline) {
  Load(kMaster);
  // "Stop Trigger" set to its maximum ends the event (this one fades at once).
  FMOD::Studio::EventInstance* beep = Instance("event:/sfx/beep");
  ASSERT_EQ(beep->start(), FMOD_OK);
  int32_t count = 0;
  EXPECT_EQ(beep->getParameterCount(&count), FMOD_OK);
  // Parameters keep the order of the description, so index 0 below is "Stop Trigger" and index 1
  // is "Speed", whose starting value is 2.
  EXPECT_EQ(count, 2);
  FMOD::Studio::ParameterInstance* speed = nullptr;
  ASSERT_EQ(beep->getParameter("Speed", &speed), FMOD_OK);
  float value = 0.0f;
  EXPECT_EQ(speed->getValue(&value), FMOD_OK);
  EXPECT_EQ(value, 2.0f);
  // A value out of range is no error. The call succeeds and the upper bound of 10 is stored.
  EXPECT_EQ(speed->setValue(40.0f), FMOD_OK);
  speed->getValue(&value);
  EXPECT_EQ(value, 10.0f);  // clamped to the range
  FMOD::Studio::ParameterInstance* trigger = nullptr;
  ASSERT_EQ(beep->getParameterByIndex(0, &trigger), FMOD_OK);
  FMOD_STUDIO_PARAMETER_DESCRIPTION description{};
  EXPECT_EQ(trigger->getDescription(&description), FMOD_OK);
  EXPECT_STREQ(description.name, "Stop Trigger");
  EXPECT_EQ(description.type, FMOD_STUDIO_PARAMETER_GAME_CONTROLLED);
  EXPECT_EQ(trigger->setValue(1.0f), FMOD_OK);
  // No step is needed: the event has no fade in its description, so reaching the maximum stops it
  // within the call.
  EXPECT_EQ(State(beep), FMOD_STUDIO_PLAYBACK_STOPPED);
  FMOD::Studio::ParameterInstance* none = nullptr;
  EXPECT_NE(beep->getParameter("Missing", &none), FMOD_OK);
  EXPECT_EQ(none, nullptr);

  // A sustain point holds the timeline until its cue is triggered.
  FMOD::Studio::EventInstance* door = Instance("event:/sfx/door");
  ASSERT_EQ(door->start(), FMOD_OK);
  // The step runs 200 ms past the sustain point, but the timeline stays at 100. The surplus is
  // dropped and not made up once the cue is triggered.
  Step(0.3);
  EXPECT_EQ(State(door), FMOD_STUDIO_PLAYBACK_SUSTAINING);
  EXPECT_EQ(Timeline(door), 100);
  FMOD::Studio::CueInstance* cue = nullptr;
  ASSERT_EQ(door->getCueByIndex(0, &cue), FMOD_OK);
  EXPECT_NE(door->getCueByIndex(1, &cue), FMOD_OK);
  // Fetched again because the failed call above was given the same variable, so the cue it held
  // can no longer be relied on.
  ASSERT_EQ(door->getCueByIndex(0, &cue), FMOD_OK);
  EXPECT_EQ(cue->trigger(), FMOD_OK);
  EXPECT_EQ(State(door), FMOD_STUDIO_PLAYBACK_PLAYING);
  // From the sustain point, 100 + 200 = 300. The next 200 ms would reach 500, past the door's
  // length of 400, so it stops there although its sound is 500 ms long.
  Step(0.2);
  EXPECT_EQ(Timeline(door), 300);
  Step(0.2);
  EXPECT_EQ(State(door), FMOD_STUDIO_PLAYBACK_STOPPED);
}

TEST_F(StudioFixture, UserPropertiesKeepTheirTypes) {
  Load(kMaster);
  const FMOD_GUID id = Id("event:/sfx/beep");
  FMOD::Studio::EventDescription* beep = nullptr;
  ASSERT_EQ(mStudio->getEventByID(&id, &beep), FMOD_OK);
  // The value members share storage in a union, so each check reads the type first and then only
  // the member that belongs to it.
  FMOD_STUDIO_USER_PROPERTY p{};
  ASSERT_EQ(beep->getUserProperty("IgnorePlayerOrigin", &p), FMOD_OK);
  EXPECT_EQ(p.type, FMOD_STUDIO_USER_PROPERTY_TYPE_STRING);
  EXPECT_STREQ(p.stringvalue, "TRUE");
  ASSERT_EQ(beep->getUserProperty("Priority", &p), FMOD_OK);
  EXPECT_EQ(p.type, FMOD_STUDIO_USER_PROPERTY_TYPE_INTEGER);
  EXPECT_EQ(p.intvalue, 3);
  ASSERT_EQ(beep->getUserProperty("Gain", &p), FMOD_OK);
  EXPECT_EQ(p.type, FMOD_STUDIO_USER_PROPERTY_TYPE_FLOAT);
  EXPECT_EQ(p.floatvalue, 0.5f);
  ASSERT_EQ(beep->getUserProperty("Loud", &p), FMOD_OK);
  EXPECT_EQ(p.type, FMOD_STUDIO_USER_PROPERTY_TYPE_BOOLEAN);
  EXPECT_TRUE(p.boolvalue);
  EXPECT_NE(beep->getUserProperty("Missing", &p), FMOD_OK);
}

TEST_F(StudioFixture, BusFaderMutePauseAndSnapshotsReachTheChannels) {
  Load(kMaster);
  FMOD::Studio::EventInstance* theme = Instance("event:/music/theme");
  ASSERT_EQ(theme->start(), FMOD_OK);
  FMOD::Channel* channel = ChannelOf(theme);
  ASSERT_NE(channel, nullptr);
  FMOD::Studio::Bus* music = nullptr;
  FMOD::Studio::Bus* master = nullptr;
  const FMOD_GUID musicId = Id("bus:/Music"), masterId = Id("bus:/");
  ASSERT_EQ(mStudio->getBusByID(&musicId, &music), FMOD_OK);
  ASSERT_EQ(mStudio->getBusByID(&masterId, &master), FMOD_OK);
  EXPECT_FLOAT_EQ(SoundLibraryControl::EffectiveGain(channel), 1.0f);

  EXPECT_EQ(music->setFaderLevel(0.5f), FMOD_OK);
  EXPECT_EQ(master->setFaderLevel(0.5f), FMOD_OK);
  // Gains multiply down the group tree: 0.5 for the music bus times 0.5 for the root is 0.25, and
  // the event's own volume of 0.5 makes it 0.125. Fader and volume count at once, without an
  // update.
  EXPECT_FLOAT_EQ(SoundLibraryControl::EffectiveGain(channel), 0.25f);
  EXPECT_EQ(theme->setVolume(0.5f), FMOD_OK);
  EXPECT_FLOAT_EQ(SoundLibraryControl::EffectiveGain(channel), 0.125f);
  EXPECT_EQ(theme->setVolume(1.0f), FMOD_OK);
  EXPECT_EQ(master->setFaderLevel(1.0f), FMOD_OK);

  EXPECT_EQ(master->setMute(true), FMOD_OK);
  EXPECT_EQ(SoundLibraryControl::EffectiveGain(channel), 0.0f);
  EXPECT_EQ(master->setMute(false), FMOD_OK);

  // A paused bus silences its events and holds their timelines.
  Step(0.1);
  EXPECT_EQ(music->setPaused(true), FMOD_OK);
  EXPECT_EQ(SoundLibraryControl::EffectiveGain(channel), 0.0f);
  Step(0.2);
  // The timeline stood at 100 ms when the bus was paused, and the 200 ms spent in the pause are
  // not added.
  EXPECT_EQ(Timeline(theme), 100);
  EXPECT_EQ(music->setPaused(false), FMOD_OK);
  // Back to 0.5 and not 1, since the music fader was never raised again. The snapshot figures
  // below build on this 0.5.
  EXPECT_FLOAT_EQ(SoundLibraryControl::EffectiveGain(channel), 0.5f);

  // A snapshot lowers its bus by its level, blended by its intensity.
  FMOD::Studio::EventInstance* quiet = Instance("snapshot:/Quiet");
  ASSERT_EQ(quiet->start(), FMOD_OK);
  // Snapshots reach the buses in an update, so one is run with no time passing.
  Step(0.0);
  EXPECT_FLOAT_EQ(SoundLibraryControl::EffectiveGain(channel), 0.5f * 0.25f);
  FMOD::Studio::ParameterInstance* intensity = nullptr;
  // Every check here finds this parameter although the description gives the snapshot none. At 50
  // of 100 the level lies halfway between 1 and 0.25, which is 0.625, so the gain is 0.5 * 0.625 =
  // 0.3125.
  ASSERT_EQ(quiet->getParameter("Intensity", &intensity), FMOD_OK);
  EXPECT_EQ(intensity->setValue(50.0f), FMOD_OK);
  Step(0.0);
  EXPECT_FLOAT_EQ(SoundLibraryControl::EffectiveGain(channel), 0.5f * 0.625f);
  EXPECT_EQ(quiet->stop(FMOD_STUDIO_STOP_IMMEDIATE), FMOD_OK);
  Step(0.0);
  EXPECT_FLOAT_EQ(SoundLibraryControl::EffectiveGain(channel), 0.5f);
  float fader = 0.0f;
  // The snapshot acted beside the fader and did not change the value the fader reports.
  EXPECT_EQ(music->getFaderLevel(&fader), FMOD_OK);
  EXPECT_EQ(fader, 0.5f);

  EXPECT_EQ(music->lockChannelGroup(), FMOD_OK);
  EXPECT_EQ(music->unlockChannelGroup(), FMOD_OK);
  // One lock allows one unlock, so a second unlock is an error.
  EXPECT_NE(music->unlockChannelGroup(), FMOD_OK);
}

TEST_F(StudioFixture, ThreeDEventsFollowTheListener) {
  Load(kMaster);
  FMOD::Studio::EventInstance* door = Instance("event:/sfx/door");  // distances 1 to 11
  FMOD_3D_ATTRIBUTES at{};
  // No listener has been set yet, so it stands at the origin, 6 units away. Of the range 1 to 11
  // that is (6 - 1) / (11 - 1) = 0.5 of the way, and (1 - 0.5)^2 = 0.25.
  at.position = {6.0f, 0.0f, 0.0f};
  ASSERT_EQ(door->set3DAttributes(&at), FMOD_OK);
  ASSERT_EQ(door->start(), FMOD_OK);
  FMOD::Channel* channel = ChannelOf(door);
  ASSERT_NE(channel, nullptr);
  EXPECT_NEAR(SoundLibraryControl::EffectiveGain(channel), 0.25f, 1e-5f);  // (1 - 5/10)^2
  FMOD_3D_ATTRIBUTES listener{};
  listener.position = {6.0f, 0.0f, 0.0f};
  listener.forward = {0.0f, 0.0f, 1.0f};
  listener.up = {0.0f, 1.0f, 0.0f};
  EXPECT_EQ(mStudio->setListenerAttributes(0, &listener), FMOD_OK);
  // The listener now stands on the event. A distance of 0 is below the minimum of 1, so the gain
  // is full. The system has one listener, and index 1 is refused.
  EXPECT_NEAR(SoundLibraryControl::EffectiveGain(channel), 1.0f, 1e-5f);
  EXPECT_NE(mStudio->setListenerAttributes(1, &listener), FMOD_OK);
}

TEST_F(StudioFixture, StaleHandlesAnswerInvalidHandle) {
  FMOD::Studio::Bank* master = Load(kMaster);
  FMOD::Studio::EventInstance* beep = Instance("event:/sfx/beep");
  ASSERT_EQ(beep->start(), FMOD_OK);
  FMOD::Studio::ParameterInstance* parameter = nullptr;
  ASSERT_EQ(beep->getParameter("Speed", &parameter), FMOD_OK);
  const FMOD_GUID busId = Id("bus:/SFX"), eventId = Id("event:/sfx/beep");
  FMOD::Studio::Bus* bus = nullptr;
  FMOD::Studio::EventDescription* description = nullptr;
  ASSERT_EQ(mStudio->getBusByID(&busId, &bus), FMOD_OK);
  ASSERT_EQ(mStudio->getEventByID(&eventId, &description), FMOD_OK);

  // Unloading the bank stops its instances and frees everything it held.
  ASSERT_EQ(master->unload(), FMOD_OK);
  EXPECT_EQ(SoundLibraryControl::LiveChannels(), 0);
  // These start with values a failed call must not leave behind. The checks after the loop show
  // that each output is reset even though its call was refused.
  FMOD_STUDIO_PLAYBACK_STATE state = FMOD_STUDIO_PLAYBACK_PLAYING;
  int32_t count = 5;
  float value = 5.0f;
  FMOD::ChannelGroup* group = reinterpret_cast<FMOD::ChannelGroup*>(1);
  // The calls run while the list is built, in the order written, and the loop only compares their
  // stored results.
  const std::vector<std::pair<const char*, FMOD_RESULT>> calls = {
      {"bank unload", master->unload()},
      {"bank events", master->getEventCount(&count)},
      {"bus fader", bus->setFaderLevel(0.5f)},
      {"bus group", bus->getChannelGroup(&group)},
      {"description instance", description->getParameterCount(&count)},
      {"instance state", beep->getPlaybackState(&state)},
      {"instance start", beep->start()},
      {"parameter value", parameter->getValue(&value)},
  };
  for (const auto& [name, result] : calls) EXPECT_EQ(result, FMOD_ERR_INVALID_HANDLE) << name;
  EXPECT_EQ(state, FMOD_STUDIO_PLAYBACK_STOPPED);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(value, 0.0f);
  EXPECT_EQ(group, nullptr);
  EXPECT_FALSE(master->isValid());
  EXPECT_FALSE(bus->isValid());
  EXPECT_FALSE(description->isValid());
  EXPECT_FALSE(beep->isValid());
  EXPECT_FALSE(parameter->isValid());
  // An address that was never handed out as a handle. The library has to recognise handles by
  // their value, because reading through this one would crash.
  auto* never = reinterpret_cast<FMOD::Studio::EventInstance*>(static_cast<uintptr_t>(0x12345678));
  EXPECT_EQ(never->stop(FMOD_STUDIO_STOP_IMMEDIATE), FMOD_ERR_INVALID_HANDLE);
  EXPECT_FALSE(SoundLibraryControl::JournalOf("Studio::Bank::unload").empty());
}

TEST_F(StudioFixture, SampleDataIsOpenedWhileLoaded) {
  Load(kMaster);
  const FMOD_GUID id = Id("event:/sfx/beep");
  FMOD::Studio::EventDescription* beep = nullptr;
  ASSERT_EQ(mStudio->getEventByID(&id, &beep), FMOD_OK);
  EXPECT_EQ(SoundLibraryControl::LiveSounds(), 0);
  EXPECT_EQ(beep->loadSampleData(), FMOD_OK);
  EXPECT_EQ(SoundLibraryControl::LiveSounds(), 1);
  EXPECT_EQ(beep->unloadSampleData(), FMOD_OK);
  EXPECT_EQ(SoundLibraryControl::LiveSounds(), 0);

  // An instance holds it while it plays.
  FMOD::Studio::EventInstance* instance = nullptr;
  ASSERT_EQ(beep->createInstance(&instance), FMOD_OK);
  ASSERT_EQ(instance->start(), FMOD_OK);
  EXPECT_EQ(SoundLibraryControl::LiveSounds(), 1);
  // 600 ms is past the beep's 500 ms, so the instance stops and lets go of the sound it opened at
  // its start, although it is itself not released yet.
  Step(0.6);
  EXPECT_EQ(SoundLibraryControl::LiveSounds(), 0);
}

// The engine's dialog callback, reduced: hands over the sub-sound of the line.
FMOD::Sound* gLine = nullptr;
// The callback is a plain function and captures nothing, so the line it hands over and the record
// of its calls are globals. A test clears the record before it starts its event.
std::vector<FMOD_STUDIO_EVENT_CALLBACK_TYPE> gCalls;

FMOD_RESULT DialogCallback(FMOD_STUDIO_EVENT_CALLBACK_TYPE type, FMOD::Studio::EventInstance*, void* parameters) {
  gCalls.push_back(type);
  if (type == FMOD_STUDIO_EVENT_CALLBACK_CREATE_PROGRAMMER_SOUND) {
    // The parameters have this type only for this kind of call, so the cast must stay behind the
    // check.
    static_cast<FMOD_STUDIO_PROGRAMMER_SOUND_PROPERTIES*>(parameters)->sound = gLine;
  }
  return FMOD_OK;
}

TEST_F(StudioFixture, DialogLinesPlayAsProgrammerSoundsFromTheirBank) {
  Load(kMaster);
  Load(kDialog);
  FMOD_STUDIO_SOUND_INFO info{};
  ASSERT_EQ(mStudio->getSoundInfo("guard_2", &info), FMOD_OK);
  EXPECT_STREQ(info.name_or_data, kDialog);
  // "guard_2" is the second line of the dialog bank, and sub-sounds count from 0.
  EXPECT_EQ(info.subsoundindex, 1);
  EXPECT_NE(mStudio->getSoundInfo("guard_9", &info), FMOD_OK);
  // Asked again because the failed lookup was given the same struct, and the open below needs its
  // name, mode and extra info.
  ASSERT_EQ(mStudio->getSoundInfo("guard_2", &info), FMOD_OK);

  FMOD::Sound* bank = nullptr;
  ASSERT_EQ(mLowLevel->createSound(info.name_or_data, info.mode | FMOD_NONBLOCKING | FMOD_CREATECOMPRESSEDSAMPLE,
                                   &info.exinfo, &bank),
            FMOD_OK);
  Step(0.0);  // the open completes inside the update
  FMOD_OPENSTATE open = FMOD_OPENSTATE_LOADING;
  ASSERT_EQ(bank->getOpenState(&open, nullptr, nullptr, nullptr), FMOD_OK);
  ASSERT_EQ(open, FMOD_OPENSTATE_READY);
  int32_t subs = 0;
  EXPECT_EQ(bank->getNumSubSounds(&subs), FMOD_OK);
  EXPECT_EQ(subs, 2);
  // The sub-sound belongs to the bank sound, which must therefore stay open until the event has
  // finished with the line.
  ASSERT_EQ(bank->getSubSound(info.subsoundindex, &gLine), FMOD_OK);
  uint32_t lineMs = 0;
  EXPECT_EQ(gLine->getLength(&lineMs, FMOD_TIMEUNIT_MS), FMOD_OK);
  EXPECT_EQ(lineMs, 200u);

  gCalls.clear();
  FMOD::Studio::EventInstance* line = Instance("event:/dialog/line");
  ASSERT_EQ(line->setCallback(DialogCallback), FMOD_OK);
  ASSERT_EQ(line->start(), FMOD_OK);
  FMOD::Channel* channel = ChannelOf(line);
  ASSERT_NE(channel, nullptr);
  FMOD::Sound* playing = nullptr;
  EXPECT_EQ(channel->getCurrentSound(&playing), FMOD_OK);
  EXPECT_EQ(playing, gLine);
  // The event lasts its own 300 ms and not the 200 ms of the line it was given. The programmer
  // sound is handed back before the stop is reported.
  Step(0.31);
  EXPECT_EQ(State(line), FMOD_STUDIO_PLAYBACK_STOPPED);
  EXPECT_EQ(gCalls, (std::vector<FMOD_STUDIO_EVENT_CALLBACK_TYPE>{
                        FMOD_STUDIO_EVENT_CALLBACK_CREATE_PROGRAMMER_SOUND, FMOD_STUDIO_EVENT_CALLBACK_STARTED,
                        FMOD_STUDIO_EVENT_CALLBACK_DESTROY_PROGRAMMER_SOUND, FMOD_STUDIO_EVENT_CALLBACK_STOPPED}));
  // Released only now that the event has given the line back. This frees the sub-sound too, so the
  // global is cleared after it, and TearDown finds no live sound.
  EXPECT_EQ(bank->release(), FMOD_OK);
  gLine = nullptr;
}

// A callback that lets go of its instance when it stops (a caller done with it).
FMOD_RESULT ReleaseWhenStopped(FMOD_STUDIO_EVENT_CALLBACK_TYPE type, FMOD::Studio::EventInstance* instance, void*) {
  if (type == FMOD_STUDIO_EVENT_CALLBACK_STOPPED) {
    // The release comes while the library is still inside the stop of this very instance, which it
    // has to survive.
    EXPECT_EQ(instance->release(), FMOD_OK);
  }
  return FMOD_OK;
}

TEST_F(StudioFixture, AnInstanceReleasedByItsOwnCallbackGoesQuietly) {
  Load(kMaster);
  // Each case pairs a name with a way to end a playing event. The lambdas capture nothing, so they
  // fit a plain function pointer and take the fixture and the instance as arguments.
  struct Case {
    const char* mName;
    void (*mEnd)(StudioFixture&, FMOD::Studio::EventInstance*);
  };
  const Case cases[] = {
      {"at its end", [](StudioFixture& f, FMOD::Studio::EventInstance*) { f.Step(0.6); }},
      {"by a stop", [](StudioFixture&, FMOD::Studio::EventInstance* i) { i->stop(FMOD_STUDIO_STOP_IMMEDIATE); }},
      {"by a restart", [](StudioFixture&, FMOD::Studio::EventInstance* i) { i->start(); }},
  };
  for (const Case& c : cases) {
    FMOD::Studio::EventInstance* beep = Instance("event:/sfx/beep");
    ASSERT_EQ(beep->setCallback(ReleaseWhenStopped, 1u << FMOD_STUDIO_EVENT_CALLBACK_STOPPED), FMOD_OK);
    ASSERT_EQ(beep->start(), FMOD_OK);
    // All three ways lead through the stopped callback. A restart does too, since starting a
    // playing instance first stops it, and the release made there wins over the new start.
    c.mEnd(*this, beep);
    EXPECT_FALSE(beep->isValid()) << c.mName;
    EXPECT_EQ(SoundLibraryControl::LiveChannels(), 0) << c.mName;
  }
}

TEST_F(StudioFixture, AnEventWhoseSoundDoesNotOpenDoesNotPlay) {
  // The sound of a one-shot's blob fails to open: the start says so and the
  // instance stays stopped (the engine's channel then reports it stopped).
  Load(kMaster);
  FMOD::Studio::EventInstance* beep = Instance("event:/sfx/beep");
  // Makes just one call fail, so the second start below opens the sound and shows that the failure
  // left the instance usable.
  SoundLibraryControl::FailCall("System::createSound", FMOD_ERR_MEMORY, 1);
  EXPECT_EQ(beep->start(), FMOD_ERR_MEMORY);
  EXPECT_EQ(State(beep), FMOD_STUDIO_PLAYBACK_STOPPED);
  EXPECT_EQ(beep->start(), FMOD_OK);
  EXPECT_EQ(State(beep), FMOD_STUDIO_PLAYBACK_PLAYING);
}

TEST_F(StudioFixture, BanksHoldTheirBytesThroughTheMemoryHooks) {
  // The first figure is taken with the system already running, so its own memory cancels out.
  // Loading must add at least the size of the file, as the bank's objects may take more, and
  // unloading must return to exactly the first figure.
  int32_t before = 0, loaded = 0, after = 0;
  FMOD_Memory_GetStats(&before, nullptr, false);
  FMOD::Studio::Bank* master = Load(kMaster);
  FMOD_Memory_GetStats(&loaded, nullptr, false);
  EXPECT_GE(loaded - before, static_cast<int32_t>(Files().mFiles[kMaster].size()));
  ASSERT_EQ(master->unload(), FMOD_OK);
  FMOD_Memory_GetStats(&after, nullptr, false);
  EXPECT_EQ(after, before);
}

}  // namespace StudioTest
