// Starting a Studio system over banks the bank tool builds, for the sound tests.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "Sound/SoundLibraryControl.h"
#include "Sound/StudioLibrary.h"
#include "SoundBankBuild.h"
#include "SoundLibraryTestSupport.h"

namespace SoundLibraryTest {

// Resets the library to a manual clock and deterministic opens with `output`,
// builds the banks `description` names and serves them under the given file
// names ({file name, bank file}), then creates and initialises a Studio system
// that reads through the file hooks. Call it under ASSERT_NO_FATAL_FAILURE.
inline void StartStudioOverBanks(const char* description, SoundLibraryControl::OutputMode output,
                                 std::initializer_list<std::pair<const char*, const char*>> files,
                                 FMOD::Studio::System** studio, FMOD::System** lowLevel) {
  SoundLibraryControl::Reset();
  SoundLibraryControl::SetClockMode(SoundLibraryControl::ClockMode::kManual);
  SoundLibraryControl::SetOpenMode(SoundLibraryControl::OpenMode::kDeterministic);
  SoundLibraryControl::SetOutputMode(output);
  std::map<std::string, std::vector<uint8_t>> banks;
  std::string error;
  ASSERT_TRUE(SoundBankBuild::BuildText(description, banks, error)) << error;
  {
    FileTable& t = Files();
    std::lock_guard<std::mutex> lock(t.mMutex);
    t.mFiles.clear();
    t.mBroken.clear();
    t.mOpened.clear();
    for (const auto& [name, bank] : files) t.mFiles[name] = banks[bank];
  }
  ASSERT_EQ(FMOD::Studio::System::create(studio, 0x00010506), FMOD_OK);
  ASSERT_EQ((*studio)->getLowLevelSystem(lowLevel), FMOD_OK);
  ASSERT_EQ((*lowLevel)->setFileSystem(HookOpen, HookClose, HookRead, HookSeek, nullptr, nullptr, -1), FMOD_OK);
  ASSERT_EQ((*studio)->initialize(128, 0, FMOD_INIT_3D_RIGHTHANDED, nullptr), FMOD_OK);
}

}  // namespace SoundLibraryTest
