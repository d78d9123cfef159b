// The sound script functions over a running audio thread: an event is found
// by its path, and a script waiting for an event the banks do not hold goes
// on when the audio thread reports it did not play.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "AudioPlayTestSupport.h"
#include "handles/HandleTable.h"
#include "handles/ObjectCacheManager.h"
#include "platform/program/ScriptLayerHooks.h"
#include "script/ScriptManager.h"
#include "sound/SoundSystem.h"
#include "sound/SoundSystemImplementation.h"
#include "types/EngineTypeRegistration.h"

namespace AudioPlayTest {

class LuaSoundOnThread : public AudioPlayFixture {
 protected:
  bool SetUpOnTestThread() override {
    UseRealTimeThread();
    StartObjectServices();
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
    StopObjectServices();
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
