// Legacy dialogs run from Lua: requests get ids at once and start at the
// next update, choices are counted from 1, script waits resume when the
// dialog ends (a refused run at the next frame), and stopping and steering
// answer for what runs.
#include <gtest/gtest.h>

#include <string>

#include "LegacyLuaTestSupport.h"
#include "dialog/legacy/DialogManager.h"

namespace legluatest {
namespace {

using LegacyLuaRunTest = LegacyLuaRunFixture;

TEST_F(LegacyLuaRunTest, RequestsGetIdsAtOnceAndStartAtTheNextUpdate) {
  const struct {
    const char* mpCall;
    const char* mpExpected;
  } refused[] = {
      {"DialogRun('bar', 'nobody')", "1:-1"},
      {"DialogRun('cellar', 'bar')", "1:-1"},  // a resource that does not load
      {"DialogRun(nil, 'bell')", "1:-1"},
  };
  for (const auto& c : refused) EXPECT_EQ(Eval(c.mpCall), c.mpExpected) << c.mpCall;
  EXPECT_EQ(Eval("DialogIsRunning()"), "1:false");
  Run("bell = DialogRun('bar', 'BELL')");
  EXPECT_EQ(Eval("bell > 0, DialogIsRunning(bell), DialogIsRunning(), DialogIsSoloItemRunning(bell)"),
            "4:true,true,true,true");
  EXPECT_EQ(Eval("DialogGetCurrentID(), DialogIsRunning(bell + 1), DialogIsRunning(0)"), "3:nil,false,false");
  Run("door = DialogRun('bar', 'door')");
  EXPECT_EQ(Eval("DialogIsSoloItemCutscene(door), DialogIsSoloItemCutscene(bell)"), "2:true,false");
  EXPECT_EQ(Eval("DialogStop(door), DialogStop(door), DialogIsRunning(door)"), "3:true,false,false");
  Run("talk = DialogRun('bar', 'bar', 'start')");
  EXPECT_EQ(Eval("DialogGetCurrentID()"), "1:nil");  // not before the update
  Frame();
  EXPECT_EQ(Eval("DialogGetCurrentID() == talk, DialogGetInstanceActiveDlgName(talk)"), "2:true,\"bar\"");
  EXPECT_EQ(Eval("DialogGetInstanceActiveDlgName(bell), DialogGetInstanceActiveDlgName(99)"), "2:\"\",\"\"");
}

TEST_F(LegacyLuaRunTest, ChoicesAreCountedFromOneAndOutOfRangeAnswersNothing) {
  Run("DialogUISetNewChoiceCallback('OnChoices')\n"
      "talk = DialogRun('bar', 'bar')");
  EXPECT_EQ(Eval("DialogGetNumChoices(talk)"), "1:0");  // waiting: no active branch yet
  Frame();
  EXPECT_EQ(Events(), "1:\"choices" + std::to_string(DialogManager::mCurrentID) + "\"");
  EXPECT_EQ(Eval("DialogGetNumChoices(talk), DialogGetNumChoices(talk + 1)"), "2:2,-1");
  EXPECT_EQ(Eval("DialogGetChoiceName(talk, 1), DialogGetChoiceName(talk, 2)"), "2:\"order\",\"leave\"");
  EXPECT_EQ(Eval("tostring(DialogGetChoiceUserdata(talk, 1)) == tostring(LegluaSymbol('beer'))"), "1:true");
  const char* const outOfRange[] = {"0", "3", "-1"};
  for (const char* n : outOfRange) {
    const std::string args = std::string("(talk, ") + n + ")";
    EXPECT_EQ(Eval("DialogGetChoiceName" + args + ", DialogGetChoiceDispText" + args +
                   ", DialogGetChoiceFirstLine" + args + ", DialogGetChoiceUserdata" + args +
                   ", DialogGetChoiceTexture" + args + ", DialogSelectChoice" + args),
              "6:\"\",\"\",\"\",nil,nil,false")
        << n;
  }
  EXPECT_EQ(Eval("DialogSelectChoice(talk + 1, 1)"), "1:false");
  // "order" plays and ends, and the choices come again; "leave" ends the dialog.
  EXPECT_EQ(Eval("DialogSelectChoice(talk, 1)"), "1:true");
  Frame();
  Frame();
  EXPECT_EQ(Eval("DialogGetNumChoices(talk), #events"), "2:2,2");
  EXPECT_EQ(Eval("DialogSelectChoice(talk, 2)"), "1:true");
  for (int i = 0; i < 4 && DialogManager::GetInstance(DialogManager::mCurrentID); ++i) Frame();
  EXPECT_EQ(Eval("DialogIsRunning(talk), DialogGetCurrentID()"), "2:false,nil");
}

TEST_F(LegacyLuaRunTest, RunAndWaitResumesWhenTheDialogEndsAndARefusedOneAtTheNextFrame) {
  Run("log = {}\n"
      "waiter = ThreadStart(function() DialogRunAndWait('bar', 'bell'); log[#log + 1] = 'bell done' end)\n"
      "refused = ThreadStart(function() DialogRunAndWait('bar', 'nobody'); log[#log + 1] = 'refused done' end)\n"
      "continued = ThreadStart(function() DialogContinueAndWait(4711, 'bar'); log[#log + 1] = 'no wait' end)");
  EXPECT_EQ(Eval("J(log)"), "1:\"no wait\"");
  Frame();  // the refused run resumes; the bell starts and, without exchanges, ends at the next update
  EXPECT_EQ(Eval("J(log)"), "1:\"no wait|refused done\"");
  for (int i = 0; i < 4; ++i) Frame();
  EXPECT_EQ(Eval("J(log), ThreadIsRunning(waiter)"), "2:\"no wait|refused done|bell done\",false");
  // Nothing to wait for: the calls return at once, with no value.
  EXPECT_EQ(Eval("DialogWait(4711)"), "0:");
  EXPECT_EQ(Eval("DialogContinueAndWait(4711, 'bar')"), "0:");
}

TEST_F(LegacyLuaRunTest, StoppingAndSteeringAnswerForWhatRuns) {
  Run("talk = DialogRun('bar', 'bar')");
  Frame();
  EXPECT_EQ(Eval("DialogJumpToBranch(nil, ''), DialogJumpToBranch(talk + 1, 'cellar')"), "2:false,false");
  EXPECT_EQ(Eval("DialogJumpToBranch(nil, 'cellar')"), "1:true");
  Frame();  // the jump happens while the choices wait
  EXPECT_EQ(Eval("DialogGetChoiceName(talk, 1), DialogGetNumChoices(talk)"), "2:\"look\",1");
  // A finished instance is deleted at the next update; stopping it again in
  // between is harmless and its waiters were released once.
  EXPECT_EQ(Eval("DialogStop(talk), DialogStop(talk), DialogIsRunning(talk)"), "3:true,true,true");
  Frame();
  EXPECT_EQ(Eval("DialogStop(talk), DialogIsRunning(talk)"), "2:false,false");
  Run("a = DialogRun('bar', 'bell'); b = DialogRun('bar', 'door'); DialogStopAll()");
  EXPECT_EQ(Eval("DialogIsRunning(a), DialogIsRunning(b), DialogIsRunning()"), "3:false,false,false");
}

}  // namespace
}  // namespace legluatest
