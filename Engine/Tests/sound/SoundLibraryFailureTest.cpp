// Failure injection and sub-sounds: calls answer "not ready" (46) or a
// failure a given number of times and then work, as the engine's retries
// expect; a container's sub-sounds are reached through getNumSubSounds and
// getSubSound, which repeat while they answer 46.
#include <gtest/gtest.h>

#include "SoundLibraryTestSupport.h"

namespace SoundLibraryFailureTest {

using namespace SoundLibraryTest;

// A test container: "TBOX", a count, then {offset, size} per sound, all 32-bit.
int32_t ReadBox(const void* data, uint32_t size, FMOD_SUBSOUND_RANGE* ranges, int32_t capacity) {
  const auto* b = static_cast<const uint8_t*>(data);
  // The size test comes first so that the tag and the count are read only from a block that holds
  // the 8-byte header. Anything that isn't a box answers -1.
  if (size < 8 || std::memcmp(b, "TBOX", 4) != 0) return -1;
  uint32_t count;
  std::memcpy(&count, b + 4, 4);
  // A count above the caller's capacity is refused before ranges is written, and so is a table
  // that runs past the data: two sounds need 8 + 2 * 8 = 24 bytes.
  if (count > static_cast<uint32_t>(capacity) || 8u + count * 8u > size) return -1;
  for (uint32_t i = 0; i < count; ++i) {
    std::memcpy(&ranges[i].offset, b + 8 + i * 8, 4);
    std::memcpy(&ranges[i].size, b + 12 + i * 8, 4);
  }
  return static_cast<int32_t>(count);
}

// Builds what ReadBox reads, so the two have to change together.
std::vector<uint8_t> MakeBox(const std::vector<std::vector<uint8_t>>& sounds) {
  std::vector<uint8_t> b;
  PutTag(b, "TBOX");
  Put32(b, static_cast<uint32_t>(sounds.size()));
  // Offsets count from the start of the box, so the first sound begins right after the table: at
  // 24 for two sounds. If that sound takes 1,004 bytes, the next begins at 1,028.
  uint32_t at = 8 + 8 * static_cast<uint32_t>(sounds.size());
  for (const auto& s : sounds) {
    Put32(b, at);
    Put32(b, static_cast<uint32_t>(s.size()));
    at += static_cast<uint32_t>(s.size());
  }
  // The sounds follow in table order with no padding, as the offsets above assume.
  for (const auto& s : sounds) b.insert(b.end(), s.begin(), s.end());
  return b;
}

// Installs ReadBox for the length of each test and takes it out again before the base class tears
// down, so that no other fixture sees it.
class FailureTest : public SystemTest {
 protected:
  void SetUp() override {
    SystemTest::SetUp();
    ASSERT_EQ(FMOD_Container_SetReader(ReadBox), FMOD_OK);
  }
  void TearDown() override {
    EXPECT_EQ(FMOD_Container_SetReader(nullptr), FMOD_OK);
    SystemTest::TearDown();
  }
};

// Arms one method at a time, then calls it until the answer changes. The number of injected
// answers must match the count exactly, and the call after them must really work.
TEST_F(FailureTest, InjectedResultsAnswerTheirCountThenTheCallRuns) {
  AddFile("a/1", MakeWave(WaveSpec()));
  FMOD::Sound* sound = Open("a/1");
  struct Case {
    const char* mMethod;
    FMOD_RESULT mResult;
    int32_t mCount;
  };
  const Case cases[] = {
      {"System::playSound", FMOD_ERR_NOTREADY, 2},
      {"System::createSound", FMOD_ERR_INTERNAL, 1},
      {"Sound::getLength", FMOD_ERR_NOTREADY, 3},
      {"Channel::setVolume", FMOD_ERR_INTERNAL, 1},
      {"ChannelControl::setPaused", FMOD_ERR_INTERNAL, 1},  // the shared class names both kinds
  };
  for (const Case& c : cases) {
    if (c.mResult == FMOD_ERR_NOTREADY) {
      SoundLibraryControl::AnswerNotReady(c.mMethod, c.mCount);
    } else {
      SoundLibraryControl::FailCall(c.mMethod, c.mResult, c.mCount);
    }
    const std::string method = c.mMethod;
    // A prefix test, so it matches both "Channel::" and "ChannelControl::" names; the other
    // methods need no channel.
    FMOD::Channel* channel = method.rfind("Channel", 0) == 0 ? Play(sound) : nullptr;
    // The engine's retry loop: call until the answer is no longer the injected one.
    int32_t answered = 0;
    FMOD_RESULT result = FMOD_OK;
    // Ten tries exceed the largest count, 3, so an injection that never runs out fails the checks
    // below instead of hanging the test.
    for (int32_t i = 0; i < 10; ++i) {
      if (method == "System::playSound") {
        FMOD::Channel* played = nullptr;
        result = mSystem->playSound(sound, nullptr, true, &played);
        if (result == FMOD_OK) {
          EXPECT_EQ(played->stop(), FMOD_OK);
        }
      } else if (method == "System::createSound") {
        FMOD::Sound* made = nullptr;
        result = mSystem->createSound("a/1", FMOD_DEFAULT, nullptr, &made);
        if (result == FMOD_OK) {
          EXPECT_EQ(made->release(), FMOD_OK);
        }
      } else if (method == "Sound::getLength") {
        uint32_t length = 0;
        result = sound->getLength(&length, FMOD_TIMEUNIT_MS);
        if (result == FMOD_OK) {
          // The default wave's 4,800 frames at 48 kHz last 100 ms.
          EXPECT_EQ(length, 100u);
        }
      } else if (method == "Channel::setVolume") {
        result = channel->setVolume(0.5f);
      } else {
        result = channel->setPaused(true);
      }
      // Any other answer ends the loop, even an unexpected error, which the FMOD_OK check then
      // reports. With a count of 3, calls one to three are counted and the fourth breaks out.
      if (result != c.mResult) break;
      answered++;
    }
    EXPECT_EQ(answered, c.mCount) << c.mMethod;
    EXPECT_EQ(result, FMOD_OK) << c.mMethod;
    if (channel != nullptr) {
      EXPECT_EQ(channel->stop(), FMOD_OK);
    }
  }
  EXPECT_EQ(sound->release(), FMOD_OK);
}

TEST_F(FailureTest, SubSoundsOfAContainerAreReachedAfterNotReady) {
  AddFile("b/box", MakeBox({MakeWave(WaveSpec().Frames(480)), MakeWave(WaveSpec().Frames(960).Rate(24000))}));
  FMOD::Sound* box = Open("b/box", FMOD_NONBLOCKING);  // deterministic: ends in update
  int32_t count = -1;
  // The non-blocking open hasn't run yet; the update below completes it.
  EXPECT_EQ(box->getNumSubSounds(&count), FMOD_ERR_NOTREADY);
  ASSERT_EQ(mSystem->update(), FMOD_OK);
  ASSERT_EQ(box->getNumSubSounds(&count), FMOD_OK);
  ASSERT_EQ(count, 2);

  // Armed only now, so that the two answers come from the injection and not from the open.
  SoundLibraryControl::AnswerNotReady("Sound::getSubSound", 2);
  FMOD::Sound* second = nullptr;
  int32_t tries = 0;
  FMOD_RESULT result;
  while ((result = box->getSubSound(1, &second)) == FMOD_ERR_NOTREADY && tries < 10) tries++;
  ASSERT_EQ(result, FMOD_OK);
  EXPECT_EQ(tries, 2);
  uint32_t ms = 0;
  ASSERT_EQ(second->getLength(&ms, FMOD_TIMEUNIT_MS), FMOD_OK);
  EXPECT_EQ(ms, 40u);  // 960 frames at 24 kHz
  // Indices start at 0, so 2 is one past the last of two sounds.
  EXPECT_EQ(box->getSubSound(2, &second), FMOD_ERR_SUBSOUNDS);
  // The refused call had second as its output, so the handle is fetched again before it is used.
  ASSERT_EQ(box->getSubSound(1, &second), FMOD_OK);

  // The container has no frames of its own; its sub-sounds play.
  FMOD::Channel* channel = nullptr;
  EXPECT_EQ(mSystem->playSound(box, nullptr, false, &channel), FMOD_ERR_BADCOMMAND);
  channel = Play(second);
  FMOD::Sound* current = nullptr;
  ASSERT_EQ(channel->getCurrentSound(&current), FMOD_OK);
  EXPECT_EQ(current, second);
  // A sub-sound goes with its container (its own release changes nothing).
  EXPECT_EQ(second->release(), FMOD_OK);
  EXPECT_EQ(second->getLength(&ms, FMOD_TIMEUNIT_MS), FMOD_OK);
  EXPECT_EQ(box->release(), FMOD_OK);
  // Releasing the container ends its sub-sounds and, with them, the channel that was playing one.
  EXPECT_EQ(second->getLength(&ms, FMOD_TIMEUNIT_MS), FMOD_ERR_INVALID_HANDLE);
  bool playing = true;
  EXPECT_EQ(channel->isPlaying(&playing), FMOD_ERR_INVALID_HANDLE);
}

TEST_F(FailureTest, AnOpenThatFailsLeavesTheSoundInTheErrorState) {
  AddFile("c/1", MakeWave(WaveSpec()));
  // One failure only, so that the second open of the same name can succeed.
  SoundLibraryControl::FailOpen("c/1", 1);
  FMOD::Sound* sound = Open("c/1", FMOD_NONBLOCKING);
  ASSERT_EQ(mSystem->update(), FMOD_OK);
  // Starts as the opposite of the expected state, so an output left unwritten would fail the
  // check.
  FMOD_OPENSTATE state = FMOD_OPENSTATE_READY;
  ASSERT_EQ(sound->getOpenState(&state, nullptr, nullptr, nullptr), FMOD_OK);
  EXPECT_EQ(state, FMOD_OPENSTATE_ERROR);
  FMOD::Channel* channel = nullptr;
  // Playing answers the reason the open failed, not "not ready", so a retry loop would end here.
  EXPECT_EQ(mSystem->playSound(sound, nullptr, false, &channel), FMOD_ERR_FILE_NOTFOUND);
  EXPECT_EQ(channel, nullptr);
  // A sound in the error state is still a live handle that its owner has to release.
  EXPECT_EQ(sound->release(), FMOD_OK);
  // The next open of the name works.
  sound = Open("c/1", FMOD_NONBLOCKING);
  ASSERT_EQ(mSystem->update(), FMOD_OK);
  ASSERT_EQ(sound->getOpenState(&state, nullptr, nullptr, nullptr), FMOD_OK);
  EXPECT_EQ(state, FMOD_OPENSTATE_READY);
  EXPECT_EQ(sound->release(), FMOD_OK);
}

}  // namespace SoundLibraryFailureTest
