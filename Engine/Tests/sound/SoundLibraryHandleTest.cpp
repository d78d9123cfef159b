// Handles: a released, stopped, foreign or wrong-kind handle answers the
// invalid-handle result and neutral outputs, and a slot reused by a newer
// object never answers for the old handle.
#include <gtest/gtest.h>

#include "SoundLibraryTestSupport.h"

namespace SoundLibraryHandleTest {

using namespace SoundLibraryTest;

class HandleTest : public SystemTest {};

// Outputs are seeded with values that aren't neutral (7, true, a non-null pointer), so each check
// proves that the failed call wrote its output and didn't just leave it alone.
TEST_F(HandleTest, StaleHandlesOfEveryKindAnswerInvalidAndNeutralOutputs) {
  AddFile("a/1", MakeWave(WaveSpec()));
  FMOD::Sound* sound = Open("a/1");
  FMOD::Channel* channel = Play(sound);
  FMOD::ChannelGroup* group = nullptr;
  ASSERT_EQ(mSystem->createChannelGroup("g", &group), FMOD_OK);
  FMOD::DSP* dsp = nullptr;
  ASSERT_EQ(mSystem->createDSPByType(FMOD_DSP_TYPE_LOWPASS, &dsp), FMOD_OK);
  // The channel is stopped before its sound is released, so its handle goes stale through stop
  // itself and not through the sound's release.
  ASSERT_EQ(channel->stop(), FMOD_OK);
  ASSERT_EQ(group->release(), FMOD_OK);
  ASSERT_EQ(dsp->release(), FMOD_OK);
  ASSERT_EQ(sound->release(), FMOD_OK);

  uint32_t length = 7;
  EXPECT_EQ(sound->getLength(&length, FMOD_TIMEUNIT_MS), FMOD_ERR_INVALID_HANDLE);
  EXPECT_EQ(length, 0u);
  FMOD_OPENSTATE state = FMOD_OPENSTATE_READY;
  EXPECT_EQ(sound->getOpenState(&state, nullptr, nullptr, nullptr), FMOD_ERR_INVALID_HANDLE);
  // The neutral open state is the error state, so code that looks only at the output never takes a
  // dead sound for a ready one.
  EXPECT_EQ(state, FMOD_OPENSTATE_ERROR);
  FMOD::Sound* sub = sound;
  EXPECT_EQ(sound->getSubSound(0, &sub), FMOD_ERR_INVALID_HANDLE);
  EXPECT_EQ(sub, nullptr);
  float volume = 7.0f;
  EXPECT_EQ(channel->getVolume(&volume), FMOD_ERR_INVALID_HANDLE);
  EXPECT_EQ(volume, 0.0f);
  EXPECT_EQ(channel->setVolume(1.0f), FMOD_ERR_INVALID_HANDLE);
  bool playing = true;
  EXPECT_EQ(channel->isPlaying(&playing), FMOD_ERR_INVALID_HANDLE);
  EXPECT_FALSE(playing);
  FMOD::Sound* current = sound;
  EXPECT_EQ(channel->getCurrentSound(&current), FMOD_ERR_INVALID_HANDLE);
  EXPECT_EQ(current, nullptr);
  int32_t count = 7;
  EXPECT_EQ(group->getNumChannels(&count), FMOD_ERR_INVALID_HANDLE);
  EXPECT_EQ(count, 0);
  float cutoff = 7.0f;
  EXPECT_EQ(dsp->getParameterFloat(0, &cutoff), FMOD_ERR_INVALID_HANDLE);
  EXPECT_EQ(cutoff, 0.0f);
  // This call has no result code; a stale channel simply counts as silent.
  EXPECT_EQ(SoundLibraryControl::EffectiveGain(channel), 0.0f);

  // The system itself, once released.
  FMOD::System* other = nullptr;
  // A second system, so that the fixture's own stays alive for the tear-down.
  ASSERT_EQ(FMOD::System_Create(&other), FMOD_OK);
  ASSERT_EQ(other->release(), FMOD_OK);
  FMOD::Sound* made = sound;
  // The file exists, so the refusal can only come from the released system's handle.
  EXPECT_EQ(other->createSound("a/1", FMOD_DEFAULT, nullptr, &made), FMOD_ERR_INVALID_HANDLE);
  EXPECT_EQ(made, nullptr);
  EXPECT_EQ(other->update(), FMOD_ERR_INVALID_HANDLE);
}

TEST_F(HandleTest, ForeignAndWrongKindHandlesAreRefused) {
  AddFile("a/1", MakeWave(WaveSpec()));
  FMOD::Sound* sound = Open("a/1");
  FMOD::Channel* channel = Play(sound);
  struct Case {
    const char* mWhat;
    FMOD::ChannelControl* mControl;
  };
  // These pointers are handle values and not addresses of objects. The last one adds 1 << 32 to a
  // live channel's handle: the low 32 bits, its slot, stay right and only the generation above
  // them is wrong.
  const Case cases[] = {
      {"never handed out", reinterpret_cast<FMOD::ChannelControl*>(uintptr_t{0x12345678})},
      {"a sound as a channel", reinterpret_cast<FMOD::ChannelControl*>(sound)},
      {"the system as a channel", reinterpret_cast<FMOD::ChannelControl*>(mSystem)},
      {"a generation off", reinterpret_cast<FMOD::ChannelControl*>(reinterpret_cast<uintptr_t>(channel) +
                                                                   (uintptr_t{1} << 32))},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.mControl->setVolume(0.5f), FMOD_ERR_INVALID_HANDLE) << c.mWhat;
  }
  // A sound handle given where a channel group belongs.
  EXPECT_EQ(channel->setChannelGroup(reinterpret_cast<FMOD::ChannelGroup*>(sound)), FMOD_ERR_INVALID_HANDLE);
  // The output is the variable that holds the live channel. The refused call sets it to null, and
  // the channel still playing then ends with the sound's release below.
  EXPECT_EQ(mSystem->playSound(reinterpret_cast<FMOD::Sound*>(channel), nullptr, false, &channel),
            FMOD_ERR_INVALID_HANDLE);
  EXPECT_EQ(channel, nullptr);
  EXPECT_EQ(sound->release(), FMOD_OK);
}

// A handle holds its slot in the low 32 bits and a generation above them. Releasing before the
// next open frees the slot for reuse, so the two handles differ only in the upper half.
TEST_F(HandleTest, AReusedSlotDoesNotAnswerForTheOldHandle) {
  AddFile("a/1", MakeWave(WaveSpec()));
  FMOD::Sound* first = Open("a/1");
  ASSERT_EQ(first->release(), FMOD_OK);
  FMOD::Sound* second = Open("a/1");
  // Same slot, new generation.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(first) & 0xFFFFFFFFu, reinterpret_cast<uintptr_t>(second) & 0xFFFFFFFFu);
  EXPECT_NE(first, second);
  uint32_t length = 0;
  EXPECT_EQ(first->getLength(&length, FMOD_TIMEUNIT_PCM), FMOD_ERR_INVALID_HANDLE);
  EXPECT_EQ(second->getLength(&length, FMOD_TIMEUNIT_PCM), FMOD_OK);
  EXPECT_EQ(length, 4800u);
  // If the old handle were accepted here, it would release the newer sound, and the release after
  // it would fail.
  EXPECT_EQ(first->release(), FMOD_ERR_INVALID_HANDLE);
  EXPECT_EQ(second->release(), FMOD_OK);
}

TEST_F(HandleTest, ReleasingASoundStopsItsChannelsAndReleasingTheSystemFreesEverything) {
  AddFile("a/1", MakeWave(WaveSpec()));
  FMOD::Sound* sound = Open("a/1");
  FMOD::Channel* a = Play(sound);
  FMOD::Channel* b = Play(sound);
  // Makes sure both channels are live first, so that their invalid handles below are due to the
  // sound's release.
  ASSERT_EQ(SoundLibraryControl::LiveChannels(), 2);
  ASSERT_EQ(sound->release(), FMOD_OK);
  bool playing = true;
  EXPECT_EQ(a->isPlaying(&playing), FMOD_ERR_INVALID_HANDLE);
  EXPECT_EQ(b->isPlaying(&playing), FMOD_ERR_INVALID_HANDLE);

  // Objects left alive at release go with the system.
  FMOD::Sound* kept = Open("a/1");
  // The channel's handle is dropped on purpose: nothing but the system can end it now.
  Play(kept);
  FMOD::ChannelGroup* group = nullptr;
  ASSERT_EQ(mSystem->createChannelGroup("g", &group), FMOD_OK);
  FMOD::DSP* dsp = nullptr;
  ASSERT_EQ(mSystem->createDSPByType(FMOD_DSP_TYPE_PAN, &dsp), FMOD_OK);
  // Puts the DSP in the group's chain, so the release also has to deal with objects that are
  // linked to each other.
  ASSERT_EQ(group->addDSP(0, dsp), FMOD_OK);
  ASSERT_EQ(mSystem->release(), FMOD_OK);
  // The handle is stale from here on, so the fixture must not keep it.
  mSystem = nullptr;
  EXPECT_EQ(SoundLibraryControl::LiveSounds(), 0);
  EXPECT_EQ(SoundLibraryControl::LiveChannelGroups(), 0);
  EXPECT_EQ(SoundLibraryControl::LiveDSPs(), 0);
  EXPECT_EQ(SoundLibraryControl::LiveSystems(), 0);
  // The handle is still refused cleanly when no system is left at all.
  EXPECT_EQ(kept->release(), FMOD_ERR_INVALID_HANDLE);
}

}  // namespace SoundLibraryHandleTest
