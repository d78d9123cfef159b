// The sound library's file hooks over resource locations: "%llx/%llx" names
// resolve to a location and a resource, malformed names and missing files
// answer 18, reads answer 0, 16 at the end (the position still moving by
// the size asked) and 13 on failure, and the library opens sounds through
// them on its own file thread.
#include <gtest/gtest.h>

#include "SoundLibraryTestSupport.h"
#include "platform/base/Thread.h"
#include "resources/LocationTestSupport.h"
#include "resources/ResourceDirectory.h"
#include "sound/FmodFileSystem.h"

namespace FmodFileSystemTest {

using namespace SoundLibraryTest;

class FileSystemTest : public loctest::LocationTest {
 protected:
  void SetUp() override {
    Thread::GetThreadLocalData();
    // The folder is read when the location is made: its files come first.
    mFolder.Write("line.txt", "hello world\n");
    const std::vector<uint8_t> wave = MakeWave(WaveSpec().Frames(2400));
    FILE* file = std::fopen((mFolder.Path() + "beep.wav").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(wave.data(), 1, wave.size(), file);
    std::fclose(file);
    mLocation = ResourceConcreteLocation_Directory::FindOrCreate(Symbol("<SoundFiles>/"), mFolder.Sub(""), false);
    ASSERT_TRUE(mLocation);
  }
  void TearDown() override {
    mLocation = nullptr;
    loctest::LocationTest::TearDown();
  }
  std::string Name(const char* resource) {
    char name[64];
    return FmodFileSystem::FmodFileName(name, sizeof(name), Symbol("<SoundFiles>/"), Symbol(resource));
  }
  loctest::ScratchFolder mFolder;
  Ptr<ResourceConcreteLocation> mLocation;
};

TEST_F(FileSystemTest, NamesResolveOrAnswerNotFound) {
  const uint64_t location = Symbol("<SoundFiles>/").GetCRC();
  char upper[64];
  std::snprintf(upper, sizeof(upper), "%llX/%llX", static_cast<unsigned long long>(location),
                static_cast<unsigned long long>(Symbol("line.txt").GetCRC()));
  struct Case {
    std::string mName;
    FMOD_RESULT mResult;
  };
  const Case cases[] = {
      {Name("line.txt"), FMOD_OK},
      {upper, FMOD_OK},
      {Name("other.txt"), FMOD_ERR_FILE_NOTFOUND},           // no such resource
      {"1234/" + Name("line.txt").substr(Name("line.txt").find('/') + 1), FMOD_ERR_FILE_NOTFOUND},  // no such location
      {"no-slash", FMOD_ERR_FILE_NOTFOUND},
      {"", FMOD_ERR_FILE_NOTFOUND},
      {"/1234", FMOD_ERR_FILE_NOTFOUND},                    // an empty half
      {"1234/", FMOD_ERR_FILE_NOTFOUND},
      {"12345678901234567/1", FMOD_ERR_FILE_NOTFOUND},      // 17 digits
      {"12g4/1", FMOD_ERR_FILE_NOTFOUND},                   // not hexadecimal
      {"0x12/1", FMOD_ERR_FILE_NOTFOUND},
      {std::string(300, 'a') + "/1", FMOD_ERR_FILE_NOTFOUND},  // longer than the buffers it once went into
  };
  for (const Case& c : cases) {
    uint32_t size = 99;
    void* handle = reinterpret_cast<void*>(1);
    EXPECT_EQ(FmodFileSystem::Open(c.mName.c_str(), &size, &handle, nullptr), c.mResult) << c.mName;
    if (c.mResult == FMOD_OK) {
      EXPECT_EQ(size, 12u);
      EXPECT_EQ(FmodFileSystem::Close(handle, nullptr), FMOD_OK);
    } else {
      EXPECT_EQ(handle, nullptr) << c.mName;
      EXPECT_EQ(size, 0u);
    }
  }
  EXPECT_EQ(FmodFileSystem::OpenHandleCount(), 0);
}

TEST_F(FileSystemTest, ReadsAnswerEndOfFileAndStillAdvance) {
  uint32_t size = 0;
  void* handle = nullptr;
  ASSERT_EQ(FmodFileSystem::Open(Name("line.txt").c_str(), &size, &handle, nullptr), FMOD_OK);
  char buffer[32] = {};
  uint32_t read = 0;
  EXPECT_EQ(FmodFileSystem::Read(handle, buffer, 5, &read, nullptr), FMOD_OK);
  EXPECT_EQ(read, 5u);
  EXPECT_EQ(std::string(buffer, 5), "hello");
  EXPECT_EQ(FmodFileSystem::Seek(handle, 6, nullptr), FMOD_OK);
  EXPECT_EQ(FmodFileSystem::Read(handle, buffer, 20, &read, nullptr), FMOD_ERR_FILE_EOF);
  EXPECT_EQ(read, 6u);
  EXPECT_EQ(std::string(buffer, 6), "world\n");
  // The position moved by the 20 asked: the next read starts past the end.
  EXPECT_EQ(FmodFileSystem::Read(handle, buffer, 4, &read, nullptr), FMOD_ERR_FILE_EOF);
  EXPECT_EQ(read, 0u);
  EXPECT_EQ(FmodFileSystem::Close(handle, nullptr), FMOD_OK);
}

TEST_F(FileSystemTest, TheLibraryOpensSoundsThroughTheHooksOnItsFileThread) {
  SoundLibraryControl::Reset();
  SoundLibraryControl::SetOutputMode(SoundLibraryControl::OutputMode::kNone);
  FMOD::System* system = nullptr;
  ASSERT_EQ(FMOD::System_Create(&system), FMOD_OK);
  ASSERT_EQ(InstallFmodFileSystem(system), FMOD_OK);
  ASSERT_EQ(system->init(8, FMOD_INIT_NORMAL, nullptr), FMOD_OK);
  FMOD::Sound* missing = nullptr;
  EXPECT_EQ(system->createSound(Name("gone.wav").c_str(), FMOD_DEFAULT, nullptr, &missing), FMOD_ERR_FILE_NOTFOUND);
  FMOD::Sound* sound = nullptr;
  ASSERT_EQ(system->createSound(Name("beep.wav").c_str(), FMOD_NONBLOCKING, nullptr, &sound), FMOD_OK);
  ASSERT_TRUE(SoundLibraryControl::WaitForOpens(10.0));
  uint32_t ms = 0;
  ASSERT_EQ(sound->getLength(&ms, FMOD_TIMEUNIT_MS), FMOD_OK);
  EXPECT_EQ(ms, 50u);
  EXPECT_EQ(FmodFileSystem::ForeignThreadCount(), 1);  // the library's file thread
  EXPECT_EQ(FmodFileSystem::OpenHandleCount(), 0);
  EXPECT_EQ(system->release(), FMOD_OK);
  ReleaseFmodFileSystem();
  EXPECT_EQ(FmodFileSystem::ForeignThreadCount(), 0);
  SoundLibraryControl::Reset();
}

}  // namespace FmodFileSystemTest
