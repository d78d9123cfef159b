// Studio buses heard in the mix: an event rendered offline through the
// mixer is measured by its tone level, and its bus's fader, mute and pause
// change that level as the group tree says.
#include <gtest/gtest.h>

#include "Sound/SoundCore.h"
#include "Sound/StudioLibrary.h"
#include "SoundBankBuild.h"
#include "SoundLibraryTestSupport.h"
#include "StudioTestSupport.h"
#include "SoundMeasure.h"

namespace StudioMixTest {

using namespace SoundLibraryTest;

const char* const kDescription =
    "sound: hum wav tone 600 1.0 amp 0.5 attack 0 release 0\n"

    "bank: Master Bank\n"
    "bus: /Music\n"
    "event: /music/hum\n"
    "plays: hum\n"
    "oneshot: no\n"
    "output: /Music\n";

class StudioMix : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartStudioOverBanks(kDescription, SoundLibraryControl::OutputMode::kOffline,
                                                 {{"2/1", "Master Bank.bank"}}, &mStudio, &mLowLevel));
    FMOD::Studio::Bank* bank = nullptr;
    ASSERT_EQ(mStudio->loadBankFile("2/1", 0, &bank), FMOD_OK);
    const SoundBank::Guid e = SoundBankBuild::MakeGuid("event:/music/hum");
    const SoundBank::Guid b = SoundBankBuild::MakeGuid("bus:/Music");
    FMOD_GUID eventId{e.mData1, e.mData2, e.mData3, {}}, busId{b.mData1, b.mData2, b.mData3, {}};
    std::memcpy(eventId.Data4, e.mData4, 8);
    std::memcpy(busId.Data4, b.mData4, 8);
    FMOD::Studio::EventDescription* description = nullptr;
    ASSERT_EQ(mStudio->getEventByID(&eventId, &description), FMOD_OK);
    ASSERT_EQ(description->createInstance(&mHum), FMOD_OK);
    ASSERT_EQ(mStudio->getBusByID(&busId, &mMusic), FMOD_OK);
  }

  void TearDown() override {
    if (mStudio != nullptr) {
      EXPECT_EQ(mStudio->release(), FMOD_OK);
    }
    SoundLibraryControl::Reset();
  }

  // The level of a tone over the next 100 ms (ten blocks of 480 frames, each
  // followed by a Studio update), in dB of the left channel.
  double Level(double hz = 600.0) {
    std::vector<float> mix(2 * 4800);
    for (int block = 0; block < 10; ++block) {
      EXPECT_TRUE(SoundLibraryControl::RenderOffline(mLowLevel, mix.data() + block * 960, 480));
      EXPECT_EQ(mStudio->update(), FMOD_OK);
    }
    return SoundMeasure::ToneDb(SoundMeasure::Channel(mix, 2, 0), hz);
  }

  FMOD::Studio::System* mStudio = nullptr;
  FMOD::System* mLowLevel = nullptr;
  FMOD::Studio::EventInstance* mHum = nullptr;
  FMOD::Studio::Bus* mMusic = nullptr;
};

TEST_F(StudioMix, BusFaderMuteAndPauseReachTheMix) {
  ASSERT_EQ(mHum->start(), FMOD_OK);
  Level();  // the voice settles
  const double full = Level();
  EXPECT_GT(full, -20.0);

  ASSERT_EQ(mMusic->setFaderLevel(0.5f), FMOD_OK);
  Level();
  EXPECT_NEAR(Level(), full - 6.02, 0.5);
  ASSERT_EQ(mMusic->setFaderLevel(1.0f), FMOD_OK);

  ASSERT_EQ(mMusic->setMute(true), FMOD_OK);
  Level();
  EXPECT_LT(Level(), -90.0);
  ASSERT_EQ(mMusic->setMute(false), FMOD_OK);

  ASSERT_EQ(mMusic->setPaused(true), FMOD_OK);
  Level();
  EXPECT_LT(Level(), -90.0);
  ASSERT_EQ(mMusic->setPaused(false), FMOD_OK);
  Level();
  EXPECT_NEAR(Level(), full, 0.5);

  ASSERT_EQ(mHum->stop(FMOD_STUDIO_STOP_IMMEDIATE), FMOD_OK);
  Level();
  EXPECT_LT(Level(), -90.0);
}

}  // namespace StudioMixTest
