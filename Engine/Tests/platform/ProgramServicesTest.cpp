// The program's services as the layers below see them: plain answers while no
// program runs, the program's own state while it does, and a render-skip
// counter that any thread may raise.
#include "platform/base/ProgramServices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "EngineTestSupport.h"
#include "platform/program/GameEngine.h"
#include "script/LuaReference.h"

namespace {

using enginetest::EngineTest;
using enginetest::gRecord;

// What the services answered inside the program's first updated frame.
struct Seen {
  bool mbSameSet = false;
  bool mbHasSet = false;
  bool mbSaved = false;
};
// Filled inside the update callback and checked after RunMain has returned. All fields start as
// false, so the checks also fail if the callback never runs.
Seen gSeen;

void ExpectNoProgram(const char* when) {
  // Both callers share the checks below, so a failure names the stage it happened in.
  SCOPED_TRACE(when);
  EXPECT_EQ(ProgramServices::GetPreferences().Get(), nullptr);
  EXPECT_FALSE(ProgramServices::SavePreferences()) << "nothing to save while no program runs";
  EXPECT_FLOAT_EQ(ProgramServices::GetPrefTimedTextMinSeconds(), 1.0f);
  EXPECT_FLOAT_EQ(ProgramServices::GetPrefTimedTextSecondsPerLetter(), 0.075f);
}

using ProgramServicesTest = EngineTest;

TEST_F(ProgramServicesTest, AnswerEmptyBeforeStartUpAndAfterShutdownAndTheProgramsSetBetween) {
  ExpectNoProgram("before start-up");
  gSeen = Seen();
  // The answers have to be taken inside a frame, because the preferences are there only while the
  // program runs. Closing at the end of the callback lets RunMain return.
  gRecord.mpOnUpdate = [] {
    PropertySet* set = ProgramServices::GetPreferences().Get();
    gSeen.mbHasSet = set != nullptr;
    // Compares addresses: the services must hand out the program's own set and not a copy of it.
    gSeen.mbSameSet = set == GameEngine::GetPreferences().Get();
    gSeen.mbSaved = ProgramServices::SavePreferences();
    enginetest::PostClose();
  };
  EXPECT_EQ(GameEngine::RunMain(""), 0);
  EXPECT_TRUE(gSeen.mbHasSet);
  EXPECT_TRUE(gSeen.mbSameSet);
  EXPECT_TRUE(gSeen.mbSaved) << "the program's own saver runs";
  ExpectNoProgram("after shutdown");
}

TEST_F(ProgramServicesTest, ShutdownCallsAndForgetsTheShutdownCallback) {
  // Registered before the program starts, so the name has to survive start-up to be called at
  // shutdown.
  ProgramServices::RegisterShutdownCallback("OnQuit");
  GetEngineServiceHooks().mpCallShutdownCallback = [](const char* name) {
    gRecord.mScript.push_back(std::string("Shutdown callback ") + name);
  };
  gRecord.mpOnUpdate = [] { enginetest::PostClose(); };
  EXPECT_EQ(GameEngine::RunMain(""), 0);
  EXPECT_NE(std::find(gRecord.mScript.begin(), gRecord.mScript.end(), "Shutdown callback OnQuit"),
            gRecord.mScript.end());
  // The name is empty after the call, so a later run in the same process would not call it again.
  EXPECT_STREQ(ProgramServices::GetShutdownCallback(), "");
}

TEST(ProgramServices, TheProgramSeesTheSuspendCallbackLastRegistered) {
  auto first = std::make_shared<LuaReference>();
  ProgramServices::RegisterSuspendCallback(first);
  // The program returns a reference and the services a pointer, so identity is checked by address.
  EXPECT_EQ(&GameEngine::GetSuspendCallback(), first.get());
  auto second = std::make_shared<LuaReference>();
  ProgramServices::RegisterSuspendCallback(second);
  EXPECT_EQ(&GameEngine::GetSuspendCallback(), second.get()) << "a registration replaces the one before";
  EXPECT_EQ(ProgramServices::GetSuspendCallback(), second.get());
}

TEST(ProgramServices, TheRenderSkipCounterIsRaisedNeverLoweredAndUsedUpFrameByFrame) {
  ProgramServices::ClearRenderSkipCount();
  EXPECT_FALSE(ProgramServices::TakeRenderSkipFrame()) << "no frame is skipped when none is due";
  // The counter keeps the largest request and does not add them up: 2, 1 and -3 leave 2.
  ProgramServices::RaiseRenderSkipCount(2);
  ProgramServices::RaiseRenderSkipCount(1);
  ProgramServices::RaiseRenderSkipCount(-3);
  EXPECT_EQ(ProgramServices::GetRenderSkipCount(), 2);
  EXPECT_EQ(GameEngine::GetRenderSkipCount(), 2) << "the program reads the same counter";
  EXPECT_TRUE(ProgramServices::TakeRenderSkipFrame());
  EXPECT_TRUE(ProgramServices::TakeRenderSkipFrame());
  // Each successful take lowers the counter by one. At zero it answers false and the counter stays
  // at zero.
  EXPECT_FALSE(ProgramServices::TakeRenderSkipFrame());
  EXPECT_EQ(ProgramServices::GetRenderSkipCount(), 0);

  // Raised from several threads at once, the largest request holds.
  std::vector<std::thread> threads;
  // Thread t asks for t * 1000 up to t * 1000 + 999, so the largest request is 3 * 1000 + 999 =
  // 3999. It must hold whichever thread finishes last; a comparison and a store done as separate
  // steps could let a smaller value overwrite it.
  for (int32_t t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      for (int32_t i = 0; i < 1000; ++i) ProgramServices::RaiseRenderSkipCount(t * 1000 + i);
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(ProgramServices::GetRenderSkipCount(), 3999);
  // The counter is shared by the whole process, so it is left at zero for later tests.
  ProgramServices::ClearRenderSkipCount();
  EXPECT_EQ(ProgramServices::GetRenderSkipCount(), 0);
}

}  // namespace
