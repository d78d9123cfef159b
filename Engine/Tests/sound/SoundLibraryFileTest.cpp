// Files: every open goes through the installed file hooks with the name as
// given ("%llx/%llx" names from the engine), their results come back from
// createSound (0, 13, 16 taken as a short file, 18), a file offset and
// length select part of a file, and non-blocking opens end on the file
// thread or, in the deterministic mode, inside update.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "SoundLibraryTestSupport.h"

namespace SoundLibraryFileTest {

using namespace SoundLibraryTest;

struct Done {
  uintptr_t mSound;
  FMOD_RESULT mResult;
  std::thread::id mThread;
};
std::mutex gDoneMutex;
std::vector<Done> gDone;

FMOD_RESULT OnOpened(FMOD::Sound* sound, FMOD_RESULT result) {
  // The callback may ask the sound about itself, as the engine's loader does.
  FMOD_OPENSTATE state = FMOD_OPENSTATE_LOADING;
  EXPECT_EQ(sound->getOpenState(&state, nullptr, nullptr, nullptr), FMOD_OK);
  EXPECT_EQ(state, result == FMOD_OK ? FMOD_OPENSTATE_READY : FMOD_OPENSTATE_ERROR);
  std::lock_guard<std::mutex> lock(gDoneMutex);
  gDone.push_back({reinterpret_cast<uintptr_t>(sound), result, std::this_thread::get_id()});
  return FMOD_OK;
}

class FileTest : public SystemTest {
 protected:
  void SetUp() override {
    SystemTest::SetUp();
    std::lock_guard<std::mutex> lock(gDoneMutex);
    gDone.clear();
  }
  FMOD_CREATESOUNDEXINFO Info() {
    FMOD_CREATESOUNDEXINFO info{};
    info.cbsize = sizeof(info);
    info.nonblockcallback = OnOpened;
    info.suggestedsoundtype = static_cast<FMOD_SOUND_TYPE>(6);
    return info;
  }
};

TEST_F(FileTest, BlockingOpensAnswerTheHooksResults) {
  std::vector<uint8_t> wave = MakeWave(WaveSpec().Frames(1000));
  std::vector<uint8_t> shortWave(wave.begin(), wave.end() - 400);  // 200 of 1,000 frames missing
  AddFile("10/1", wave);
  AddFile("10/2", shortWave);
  AddFile("10/3", wave);
  AddFile("10/4", std::vector<uint8_t>(64, 0x5A));
  AddFile("10/5", wave);
  {
    std::lock_guard<std::mutex> lock(Files().mMutex);
    Files().mBroken["10/3"] = true;
    Files().mClaimExtra["10/2"] = 400;  // the read then comes back short with 16
  }
  SoundLibraryControl::FailOpen("10/5", 1);
  struct Case {
    const char* mName;
    FMOD_RESULT mResult;
    uint32_t mFrames;
  };
  const Case cases[] = {
      {"10/1", FMOD_OK, 1000},
      {"10/2", FMOD_OK, 800},  // a short read (16) keeps what came
      {"10/3", FMOD_ERR_FILE_BAD, 0},
      {"10/4", FMOD_ERR_FORMAT, 0},
      {"10/5", FMOD_ERR_FILE_NOTFOUND, 0},  // the injected failure, once
      {"10/5", FMOD_OK, 1000},
      {"10/6", FMOD_ERR_FILE_NOTFOUND, 0},
  };
  for (const Case& c : cases) {
    FMOD::Sound* sound = nullptr;
    EXPECT_EQ(mSystem->createSound(c.mName, FMOD_DEFAULT, nullptr, &sound), c.mResult) << c.mName;
    if (c.mResult != FMOD_OK) {
      EXPECT_EQ(sound, nullptr) << c.mName;
      continue;
    }
    uint32_t frames = 0;
    EXPECT_EQ(sound->getLength(&frames, FMOD_TIMEUNIT_PCM), FMOD_OK);
    EXPECT_EQ(frames, c.mFrames) << c.mName;
    EXPECT_EQ(sound->release(), FMOD_OK);
  }
  std::lock_guard<std::mutex> lock(Files().mMutex);
  EXPECT_EQ(Files().mOpenHandles, 0);  // every open file was closed
  EXPECT_EQ(SoundLibraryControl::OpenFileCount(), 0);
}

TEST_F(FileTest, NamesReachTheHookAsGivenAndAnOffsetSelectsPartOfAFile) {
  const std::string name = "9a3f00c1d2e4b5a6/ffffffffffffffff";
  // A file that holds a WAV after 100 bytes of something else.
  std::vector<uint8_t> file(100, 0xEE);
  std::vector<uint8_t> wave = MakeWave(WaveSpec().Frames(300));
  file.insert(file.end(), wave.begin(), wave.end());
  file.insert(file.end(), 50, 0xEE);
  AddFile(name, file);
  FMOD_CREATESOUNDEXINFO info = Info();
  info.nonblockcallback = nullptr;
  info.fileoffset = 100;
  info.length = static_cast<uint32_t>(wave.size());
  FMOD::Sound* sound = nullptr;
  ASSERT_EQ(mSystem->createSound(name.c_str(), FMOD_DEFAULT, &info, &sound), FMOD_OK);
  {
    std::lock_guard<std::mutex> lock(Files().mMutex);
    ASSERT_EQ(Files().mOpened.size(), 1u);
    EXPECT_EQ(Files().mOpened[0], name);
  }
  uint32_t frames = 0;
  ASSERT_EQ(sound->getLength(&frames, FMOD_TIMEUNIT_PCM), FMOD_OK);
  EXPECT_EQ(frames, 300u);
  EXPECT_EQ(sound->release(), FMOD_OK);

  // The same bytes from memory, and an information block of the wrong size.
  info.cbsize = 140;
  EXPECT_EQ(mSystem->createSound(name.c_str(), FMOD_DEFAULT, &info, &sound), FMOD_ERR_INVALID_PARAM);
  info = Info();
  info.nonblockcallback = nullptr;
  info.length = static_cast<uint32_t>(wave.size());
  ASSERT_EQ(mSystem->createSound(reinterpret_cast<const char*>(wave.data()), FMOD_OPENMEMORY, &info, &sound),
            FMOD_OK);
  ASSERT_EQ(sound->getLength(&frames, FMOD_TIMEUNIT_PCM), FMOD_OK);
  EXPECT_EQ(frames, 300u);
  EXPECT_EQ(sound->release(), FMOD_OK);
}

TEST_F(FileTest, DeterministicNonBlockingOpensEndInsideUpdateInCallOrder) {
  AddFile("20/1", MakeWave(WaveSpec().Frames(480)));
  AddFile("20/3", MakeWave(WaveSpec().Frames(960)));
  FMOD_CREATESOUNDEXINFO info = Info();
  FMOD::Sound* sounds[3] = {};
  const char* names[3] = {"20/1", "20/2", "20/3"};
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(mSystem->createSound(names[i], 0x0A01020A, &info, &sounds[i]), FMOD_OK) << names[i];
    ASSERT_NE(sounds[i], nullptr);
  }
  // Nothing has been read yet: the sounds answer "not ready".
  {
    std::lock_guard<std::mutex> lock(Files().mMutex);
    EXPECT_TRUE(Files().mOpened.empty());
  }
  FMOD_OPENSTATE state = FMOD_OPENSTATE_READY;
  ASSERT_EQ(sounds[0]->getOpenState(&state, nullptr, nullptr, nullptr), FMOD_OK);
  EXPECT_EQ(state, FMOD_OPENSTATE_LOADING);
  uint32_t length = 1;
  EXPECT_EQ(sounds[0]->getLength(&length, FMOD_TIMEUNIT_MS), FMOD_ERR_NOTREADY);
  int32_t subs = 1;
  EXPECT_EQ(sounds[0]->getNumSubSounds(&subs), FMOD_ERR_NOTREADY);
  FMOD::Channel* channel = nullptr;
  EXPECT_EQ(mSystem->playSound(sounds[0], nullptr, true, &channel), FMOD_ERR_NOTREADY);

  ASSERT_EQ(mSystem->update(), FMOD_OK);
  ASSERT_EQ(gDone.size(), 3u);
  const FMOD_RESULT results[3] = {FMOD_OK, FMOD_ERR_FILE_NOTFOUND, FMOD_OK};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(gDone[i].mSound, reinterpret_cast<uintptr_t>(sounds[i]));
    EXPECT_EQ(gDone[i].mResult, results[i]);
    EXPECT_EQ(gDone[i].mThread, std::this_thread::get_id());
  }
  ASSERT_EQ(sounds[2]->getLength(&length, FMOD_TIMEUNIT_MS), FMOD_OK);
  EXPECT_EQ(length, 20u);
  // The failed one stays as a sound in the error state until released.
  ASSERT_EQ(sounds[1]->getOpenState(&state, nullptr, nullptr, nullptr), FMOD_OK);
  EXPECT_EQ(state, FMOD_OPENSTATE_ERROR);
  EXPECT_EQ(sounds[1]->getLength(&length, FMOD_TIMEUNIT_MS), FMOD_ERR_FILE_NOTFOUND);
  for (FMOD::Sound* sound : sounds) EXPECT_EQ(sound->release(), FMOD_OK);
}

TEST_F(FileTest, FileThreadOpensEndOnTheFileThread) {
  SoundLibraryControl::SetOpenMode(SoundLibraryControl::OpenMode::kFileThread);
  AddFile("30/1", MakeWave(WaveSpec().Frames(4800)));
  FMOD_CREATESOUNDEXINFO info = Info();
  FMOD::Sound* sound = nullptr;
  FMOD::Sound* gone = nullptr;
  ASSERT_EQ(mSystem->createSound("30/1", FMOD_NONBLOCKING, &info, &sound), FMOD_OK);
  ASSERT_EQ(mSystem->createSound("30/1", FMOD_NONBLOCKING, &info, &gone), FMOD_OK);
  ASSERT_EQ(gone->release(), FMOD_OK);  // released while its open may still run
  ASSERT_TRUE(SoundLibraryControl::WaitForOpens(10.0));
  std::lock_guard<std::mutex> lock(gDoneMutex);
  ASSERT_GE(gDone.size(), 1u);
  EXPECT_EQ(gDone[0].mSound, reinterpret_cast<uintptr_t>(sound));
  EXPECT_EQ(gDone[0].mResult, FMOD_OK);
  EXPECT_NE(gDone[0].mThread, std::this_thread::get_id());
  for (const Done& d : gDone) EXPECT_NE(d.mSound, reinterpret_cast<uintptr_t>(gone));
  uint32_t length = 0;
  EXPECT_EQ(sound->getLength(&length, FMOD_TIMEUNIT_MS), FMOD_OK);
  EXPECT_EQ(length, 100u);
  EXPECT_EQ(sound->release(), FMOD_OK);
}

}  // namespace SoundLibraryFileTest
