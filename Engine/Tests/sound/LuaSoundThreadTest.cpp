// The sound script functions over a running audio thread: the raw-time
// functions read and move a playing sound's position, an event is found by
// its path, and a script waiting for an event the banks do not hold goes on
// when the audio thread reports it did not play.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "AudioPlayTestSupport.h"
#include "handles/HandleTable.h"
#include "handles/ObjectCacheManager.h"
#include "platform/program/ScriptLayerHooks.h"
#include "script/ScriptManager.h"
#include "sound/SoundData.h"
#include "sound/SoundSystem.h"
#include "sound/SoundSystemImplementation.h"
#include "types/EngineTypeRegistration.h"

namespace AudioPlayTest {

class LuaSoundOnThread : public AudioPlayFixture {
 protected:
  bool SetUpOnTestThread() override {
    SoundLibraryControl::SetClockMode(SoundLibraryControl::ClockMode::kRealTime);
    SoundLibraryControl::SetOpenMode(SoundLibraryControl::OpenMode::kFileThread);
    SoundLibraryControl::SetOutputMode(SoundLibraryControl::OutputMode::kNone);
    HandleTable::CreateHandleTable();
    ObjectCacheManager::Create();
    RegisterEngineTypes();
    InstallScriptLayerHooks();
    EXPECT_TRUE(ScriptManager::Initialize(false, false));
    SoundSystem::Create();
    return false;
  }
  void TearDown() override {
    PlaybackController::KillAll();
    ScriptManager::Shutdown();
    SoundSystem::Destroy();
    PlaybackController::DeleteReleased();
    if (ObjectCacheManager* cache = ObjectCacheManager::Get()) cache->Shutdown();
    HandleTable::DestroyHandleTable();
    AudioPlayFixture::TearDown();
  }
  SoundSystem::Implementation& Impl() { return SoundSystem::Get()->GetImplementation(); }
  static void Run(const std::string& text) { ScriptManager::DoString(String(text.c_str())); }
  static std::string Eval(const std::string& expression) {
    DCArray<String> results = ScriptManager::DoString(String(("return " + expression).c_str()));
    return results.GetSize() == 1 ? std::string(results[0].c_str()) : "<" + std::to_string(results.GetSize()) + ">";
  }
  static float Number(const std::string& expression) { return std::strtof(Eval(expression).c_str(), nullptr); }
  // Runs frames (a few milliseconds apart) until `done` holds, at most ten
  // seconds; the controllers advance with them unless told otherwise.
  template <class Done>
  bool FramesUntil(Done done, bool controllers = true) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
      if (controllers) PlaybackController::UpdateAll(0.004f, 0.004f);
      SoundSystem::Update();
      if (done()) return true;
      Thread::Sleep(4);
    }
    return false;
  }
};

// A script that steers the time itself keeps its controller from resetting it
// (ControllerDisableTimeSync); then a sound 3 s in, moved by -1, is 2 s in.
TEST_F(LuaSoundOnThread, RawTimeIsReadAndMovedOnThePlayingSound) {
  ASSERT_FALSE(SoundSystem::Get()->IsDisabled());
  Handle<SoundData> sound;
  sound.SetObject(Symbol("long9999.wav"));
  ASSERT_TRUE(sound.Get());
  sound.Get()->SetLength(9.999f);
  Run("c = SoundPlay('long9999'); ControllerDisableTimeSync(c)");
  ASSERT_EQ(Eval("type(c)"), "table");
  ASSERT_TRUE(FramesUntil([] { return Number("SoundGetRawTime(c)") > 0.3f; }));
  const auto set = std::chrono::steady_clock::now();
  Run("SoundRawSetTime(c, 3)");
  ASSERT_TRUE(FramesUntil([] { return Number("SoundGetRawTime(c)") >= 3.0f; }));
  const float before = Number("SoundGetRawTime(c)");
  EXPECT_LT(std::chrono::steady_clock::now() - set, std::chrono::milliseconds(1500)) << "moved, not played there";
  EXPECT_LT(before, 3.5f);
  Run("SoundRawAdjustTime(c, -1)");
  ASSERT_TRUE(FramesUntil([&] { return Number("SoundGetRawTime(c)") < before - 0.5f; }));
  const float after = Number("SoundGetRawTime(c)");
  EXPECT_GE(after, before - 1.0f);
  EXPECT_LT(after, before - 1.0f + 0.5f) << "about 2 s: the second moved back, plus the frames since";
  EXPECT_EQ(Eval("SoundGetRawTime(nil)"), "0");
}

TEST_F(LuaSoundOnThread, EventsAreFoundByPathAndFailedOnesEndTheirWait) {
  ASSERT_FALSE(SoundSystem::Get()->IsDisabled());
  Run("tone = SoundPlayEventByName('/sfx/tone', 0.5)");
  ASSERT_EQ(Eval("type(tone)"), "table");
  bool found = false;
  for (const auto& [id, scheduler] : Impl().mScheduled) {
    if (scheduler->mpSource && scheduler->mpSource->mResource.GetObjectName() == KeyOf("event:/sfx/tone")) found = true;
  }
  EXPECT_TRUE(found);
  EXPECT_EQ(Eval("tostring(SoundPlayEventByName('/sfx/none'))"), "nil");

  Run("ThreadStart(function() SoundPlayEventByGuidAndWait('{01234567-89ab-cdef-0123-456789abcdef}'); went_on = true end)");
  // The controllers stand still: only the audio thread's report ends the wait.
  EXPECT_TRUE(FramesUntil([] { return Eval("tostring(went_on)") == "true"; }, false))
      << "the audio thread reported that the event did not play";
  EXPECT_EQ(Impl().mPlayReports.GetCount(), 0);
}

}  // namespace AudioPlayTest
