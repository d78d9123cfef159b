// Whole dialogs made by the dialog writer run from Lua, frame by frame: a
// chain of simple nodes from Start to Exit whose counts land in the saved
// state, script threads waiting for runs that end or are cut off as stuck,
// and the look-ahead functions, which count nothing unless in text mode.
#include <gtest/gtest.h>

#include <string>

#include "LuaDlgTestSupport.h"
#include "dialog/dlg/DlgContext.h"
#include "dialog/dlg/DlgManager.h"
#include "dialog/dlg/DlgNode.h"
#include "dialog/dlg/DlgTickSource.h"
#include "gamelogic/SaveLoadManager.h"

namespace rtluatest {
namespace {

// Start -> Script -> Wait (0.5 s) -> Logic -> Jump (to "bye") -> Text -> Exit.
const char* const kWalk =
    "dialog walk.dlog\n"
    "folder Main\n"
    "chain Walk\n"              // 2
    "node Start begin\n"        // 3
    "node Script act\n"         // 4
    "set mScriptText \"walk = walk .. 'S'\"\n"
    "node Wait pause\n"         // 5
    "cond DlgConditionTime\n"   // 6
    "set mSeconds 0.5\n"
    "node Logic decide\n"       // 7
    "node Jump leap\n"          // 8
    "set mJumpToName bye\n"
    "node Text skipped\n"       // 9
    "node Exit bye\n";          // 10

// A Jump that jumps to itself for ever (and a run that holds at a Wait for
// an input nobody gives).
const char* const kHold =
    "dialog hold.dlog\n"
    "folder Main\n"
    "chain Hold\n"              // 2
    "node Start begin\n"        // 3
    "node Wait forever\n"       // 4
    "cond DlgConditionInput\n"  // 5
    "node Exit done\n"          // 6
    "chain Loop\n"              // 7
    "node Jump again\n"         // 8
    "set mJumpToName again\n";

class LuaDlgRunTest : public LuaDlgFixture {
 protected:
  void SetUp() override {
    LuaDlgFixture::SetUp();
    DlgTickSource::Set(&mClock);
    MakeDialog(kWalk);
    MakeDialog(kHold);
    Run("walk = '' begun = '' ended = '' dialogEnds = ''\n"
        "function onBegin(name, id, run, count) begun = begun .. id .. ';' end\n"
        "function onEnd(name, id, run, count) ended = ended .. id .. ';' end\n"
        "function onDialogEnd(run) dialogEnds = dialogEnds .. run .. ';' end\n"
        "DlgSetCallbackNodeBegin('onBegin', 'all')\n"
        "DlgSetCallbackNodeEnd('onEnd', 'all')\n"
        "DlgAddCallbackDialogEnd('onDialogEnd')\n");
  }
  void TearDown() override {
    DlgTickSource::Set(nullptr);
    LuaDlgFixture::TearDown();
  }

  static void Frame() { DlgManager::Get()->PeriodicUpdate(); }

  // The execution count of an object as the game saves it: in the map
  // "id_execution_count_map" of the run-time set "all_dlg_state.prop".
  static int32_t Count(const char*, uint64_t id) {
    const Handle<PropertySet> state = SaveLoadManager::GetRuntimeProperties(String("all_dlg_state.prop"));
    PropertySet* set = state.Get();
    if (!set) return -1;
    using Counts = Map<DlgObjID, int32_t, DlgObjIDLess>;
    const Counts* counts = set->GetKeyValuePtr<Counts>(Symbol("id_execution_count_map"), true);
    if (!counts) return 0;
    const auto found = counts->find(DlgObjID(Symbol(id)));
    return found == counts->end() ? 0 : found->second;
  }

  DlgManualTickSource mClock;
};

TEST_F(LuaDlgRunTest, ARunStepsFrameByFrameFromStartToExit) {
  Run("run = DlgRun('walk', 'begin')");
  EXPECT_EQ(Eval("run > 0, DlgIsRunning(run), walk"), "3:true,true,\"\"") << "the first step is next frame";

  Frame();
  EXPECT_EQ(Eval("walk, DlgGetCurrentNode(run), begun"),
            "3:\"S\",\"dlg_id: 5\",\"dlg_id: 3;dlg_id: 4;dlg_id: 5;\"");
  EXPECT_EQ(Eval("DlgGetCurrentDialog(run) == DlgFindNode('walk', 'begin').Dlog"), "1:true");
  Frame();
  EXPECT_EQ(Eval("DlgGetCurrentNode(run)"), "1:\"dlg_id: 5\"") << "the wait holds until its time is up";

  mClock.AdvanceSeconds(0.6);
  Frame();
  EXPECT_EQ(Eval("DlgIsRunning(run), DlgGetCurrentNode(run), walk"), "3:false,nil,\"S\"");
  EXPECT_EQ(Eval("begun"), "1:\"dlg_id: 3;dlg_id: 4;dlg_id: 5;dlg_id: 7;dlg_id: 8;dlg_id: 10;\"")
      << "the jump passes over the Text node";
  EXPECT_EQ(Eval("dialogEnds == run .. ';'"), "1:true");
  for (const uint64_t id : {3u, 4u, 5u, 7u, 8u, 10u}) EXPECT_EQ(Count("walk.dlog", id), 1) << id;
  EXPECT_EQ(Count("walk.dlog", 9), 0);

  EXPECT_EQ(Eval("DlgRun('walk', 'nobody'), DlgRun('elsewhere', 'begin')"), "2:-1,-1");
}

TEST_F(LuaDlgRunTest, PauseHoldsARunAndStopAfterNodeCompletesEndsIt) {
  Run("run = DlgRun('walk', 'begin')");
  Frame();
  Run("DlgPause(run)");
  mClock.AdvanceSeconds(0.6);
  Frame();
  EXPECT_EQ(Eval("DlgGetCurrentNode(run)"), "1:\"dlg_id: 5\"") << "a paused run takes no step";
  Run("DlgResume(run)");
  mClock.AdvanceSeconds(0.6);
  Run("DlgStopAfterNodeCompletes(run)");
  Frame();
  Frame();
  EXPECT_EQ(Eval("DlgIsRunning(run), walk"), "2:false,\"S\"");
}

TEST_F(LuaDlgRunTest, AWaitingThreadResumesWhenTheRunEndsOrIsCutOff) {
  Run("done = 0 ThreadStart(function() DlgRunAndWait('walk', 'begin') done = done + 1 end)");
  Frame();
  EXPECT_EQ(Eval("done"), "1:0");
  mClock.AdvanceSeconds(0.6);
  Frame();
  EXPECT_EQ(Eval("done"), "1:1");

  // A jump into itself hits the step limit in one frame; the run goes.
  Run("looped = false ThreadStart(function() DlgRunAndWait('hold', 'again') looped = true end)");
  Frame();
  EXPECT_EQ(Eval("looped"), "1:true");
  EXPECT_EQ(DlgManager::Get()->GetInstanceCount(), 0);
}

TEST_F(LuaDlgRunTest, LookAheadsWalkWithoutPlaying) {
  EXPECT_EQ(Eval("DlgObjectLeadsToUnplayedNode('script', 'walk', 'begin', 0)"), "1:true");
  EXPECT_EQ(Eval("D(DlgEvaluateToNode('walk', 'begin', 'script'))"), "1:\"dlg_id: 4\"");
  EXPECT_EQ(Eval("D(DlgEvaluateToNode('walk', 'begin', 'bogus'))"), "1:\"nil\"");
  EXPECT_EQ(Eval("D(DlgEvaluateToNodeMultiType('walk', 'begin', 'wait', 'script'))"), "1:\"dlg_id: 4\"");
  EXPECT_EQ(Eval("DlgIsObjVisible('walk', 'act'), DlgIsObjVisible('walk', 'dlg_id: 2')"), "2:true,false")
      << "a folder's chain is never visible";
  EXPECT_EQ(Eval("DlgObjectLeadsToUnplayedNode('script', 'walk', 'begin', -1)"), "1:false");
  EXPECT_EQ(Eval("DlgObjectLeadsToUnplayedNode('bogus', 'walk', 'begin', 3)"), "1:false");
  EXPECT_EQ(Eval("walk, begun"), "2:\"\",\"\"") << "nothing played and no callback ran";
  // (The Jump node 8 counts on every pass, a look-ahead's too.)
  for (const uint64_t id : {3u, 4u, 5u, 7u, 10u}) EXPECT_EQ(Count("walk.dlog", id), 0) << id;
}

TEST_F(LuaDlgRunTest, OnlyTextModeLookAheadsCountTheNodesTheyPass) {
  Run("run = DlgRun('walk', 'begin')");
  Frame();
  ASSERT_EQ(Count("walk.dlog", 4), 1);
  Run("DlgEvaluateToNode('walk', 'begin', 'exit')\n"
      "DlgEvaluateToNodeMultiType('walk', 'begin', 'exit', 'text')\n"
      "DlgObjectLeadsToUnplayedNode('exit', 'walk', 'begin', 2)\n");
  EXPECT_EQ(Count("walk.dlog", 3), 1);
  EXPECT_EQ(Count("walk.dlog", 4), 1) << "the Script node counts only when it runs";
  EXPECT_EQ(Count("walk.dlog", 5), 1);

  Run("DlgEvaluateToNode('walk', 'begin', 'exit', true)");
  EXPECT_EQ(Count("walk.dlog", 4), 2) << "a text-mode walk counts as a pass";
  EXPECT_EQ(Eval("walk"), "1:\"S\"") << "no walk runs the script";
}

}  // namespace
}  // namespace rtluatest
