// The instance of the Jump node on its own: the jump request it posts (its
// target, the target's dialog, a hidden target obeyed or ignored), a target
// that cannot be found, the return request nobody took, and its conditions
// dying off once it has run.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "DlgKinds1TestSupport.h"
#include "dialog/dlg/DlgNodeInstanceJump.h"
#include "dialog/dlg/DlgNodeJump.h"
#include "dialog/dlg/DlgNodeNotes.h"

namespace kinds1test {
namespace {

class DlgJumpInstanceTest : public Kinds1Fixture {
 protected:
  void SetUp() override {
    Kinds1Fixture::SetUp();
    mpJump = AddNode<DlgNodeJump>(*mpDlg, 1, "jump");
    mpJump->mJumpToName = Symbol("target");
    mpTarget = AddNode<DlgNodeNotes>(*mpDlg, 2, "target");
  }
  Ptr<DlgNodeInstanceJump> MakeJump(const Ptr<DlgContext>& context) {
    Ptr<DlgNodeInstanceJump> jump = Make<DlgNodeInstanceJump>(mpJump, context);
    EXPECT_NE(jump, nullptr);
    return jump;
  }
  static DlgObjID JumpTarget(const DlgContext::Request* request) {
    DlgObjID id;
    const_cast<PropertySet&>(request->mArgs).GetKeyValue(DlgContext::kJumpToNodeIDKey, &id, 1);
    return id;
  }
  static Handle<Dlg> JumpDlg(const DlgContext::Request* request) {
    Handle<Dlg> dlg;
    const_cast<PropertySet&>(request->mArgs).GetKeyValue(DlgContext::kJumpToNodeDlgKey, &dlg, 1);
    return dlg;
  }

  DlgNodeJump* mpJump = nullptr;
  DlgNodeNotes* mpTarget = nullptr;
};

// A hidden target is skipped when the jump obeys visibility (the run goes
// on after the jump, 3) and jumped to when it ignores it (2, with the
// request posted); a visible one is always jumped to.
TEST_F(DlgJumpInstanceTest, AJumpAndExecutePostsItsTargetUnlessItObeysAHiddenOne) {
  struct Case {
    int32_t mVisibility;
    bool mbHidden;
    int32_t mStatus;
  } cases[] = {{DlgNodeJump::eObeyVisibility, true, 3},
               {DlgNodeJump::eIgnoreVisibility, true, 2},
               {DlgNodeJump::eObeyVisibility, false, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mVisibility) + (c.mbHidden ? " hidden" : " visible"));
    mpJump->mVisibilityBehavior = c.mVisibility;
    mpTarget->mVisCond.mScriptVisCond = c.mbHidden ? "false" : "";
    mState.ClearKeys(false);
    Ptr<DlgContext> context = Context(DlgContext::eModeRun);
    Ptr<DlgNodeInstanceJump> jump = MakeJump(context);
    EXPECT_EQ(jump->Update(), c.mStatus);
    EXPECT_EQ(jump->Update(), c.mStatus) << "the run carries the jump out; the node waits";
    EXPECT_EQ(context->GetExecutionCount(mpJump->mDlgObjID), 1);
    if (c.mStatus == DlgNodeInstance::eStatusDone) {
      EXPECT_EQ(RequestCount(context), 0);
      continue;
    }
    ASSERT_EQ(RequestCount(context), 1);
    const DlgContext::Request* request = FirstRequest(context);
    EXPECT_EQ(request->mKind, DlgContext::eRequestJump);
    EXPECT_EQ(request->mPriority, 500);
    EXPECT_EQ(JumpTarget(request), mpTarget->mDlgObjID);
    EXPECT_EQ(JumpDlg(request), HandleOf("talk.dlog"));
  }
}

// With a jump dialog that loads, the target is found there and the request
// names that dialog; otherwise the running one.
TEST_F(DlgJumpInstanceTest, AJumpIntoAnotherDialogNamesThatDialog) {
  Dlg* other = AddDialog("other.dlog");
  DlgNodeNotes* there = AddNode<DlgNodeNotes>(*other, 50, "target");
  mpJump->mhJumpToDlg = HandleOf("other.dlog");
  Ptr<DlgContext> context = Context(DlgContext::eModeRun);
  Ptr<DlgNodeInstanceJump> jump = MakeJump(context);
  EXPECT_EQ(jump->GetJumpDlg(), HandleOf("other.dlog"));
  EXPECT_EQ(jump->Update(), DlgNodeInstance::eStatusRunning);
  const DlgContext::Request* request = FirstRequest(context);
  ASSERT_NE(request, nullptr);
  EXPECT_EQ(JumpTarget(request), there->mDlgObjID);
  EXPECT_EQ(JumpDlg(request), HandleOf("other.dlog"));

  mpJump->mhJumpToDlg = HandleOf("missing.dlog");
  Ptr<DlgNodeInstanceJump> fallback = MakeJump(Context(DlgContext::eModeRun));
  EXPECT_EQ(fallback->GetJumpDlg(), HandleOf("talk.dlog"));
  EXPECT_EQ(fallback->GetJumpTargetID(), mpTarget->mDlgObjID);
}

// A target that cannot be found skips the jump in a run; look-aheads stop at it.
TEST_F(DlgJumpInstanceTest, AJumpWithoutATargetIsSkippedInARunOnly) {
  mpJump->mJumpToName = Symbol("nowhere");
  struct Case {
    int32_t mMode;
    int32_t mStatus;
  } cases[] = {{DlgContext::eModeRun, 3}, {DlgContext::eModeEvaluate, 2}, {DlgContext::eModeText, 2}};
  for (const Case& c : cases) {
    Ptr<DlgContext> context = Context(c.mMode);
    EXPECT_EQ(MakeJump(context)->Update(), c.mStatus) << c.mMode;
    EXPECT_EQ(RequestCount(context), 0);
  }
}

// A return request that is still first at the next update was taken by no
// run: the node removes it and is done. One that was taken leaves the node
// waiting.
TEST_F(DlgJumpInstanceTest, AReturnNobodyTookIsRemovedAtTheNextUpdate) {
  mpJump->mJumpBehavior = DlgNodeJump::eReturn;
  Ptr<DlgContext> context = Context(DlgContext::eModeRun);
  Ptr<DlgNodeInstanceJump> jump = MakeJump(context);
  EXPECT_EQ(jump->Update(), DlgNodeInstance::eStatusRunning);
  ASSERT_EQ(RequestCount(context), 1);
  EXPECT_EQ(FirstRequest(context)->mKind, DlgContext::eRequestReturn);
  EXPECT_EQ(FirstRequest(context)->mPriority, 500);
  EXPECT_EQ(jump->Update(), DlgNodeInstance::eStatusDone);
  EXPECT_EQ(RequestCount(context), 0);

  Ptr<DlgContext> taken = Context(DlgContext::eModeRun);
  Ptr<DlgNodeInstanceJump> second = MakeJump(taken);
  second->Update();
  taken->GetRequestList()->Clear();  // a run carried it out
  EXPECT_EQ(second->Update(), DlgNodeInstance::eStatusRunning);
}

// In a run the jump's visibility dies off once it has run.
TEST_F(DlgJumpInstanceTest, AJumpInARunMarksItsConditionsDiedOff) {
  mpJump->mVisCond.mbDiesOff = true;
  Ptr<DlgContext> context = Context(DlgContext::eModeRun);
  Ptr<DlgNodeInstanceJump> jump = MakeJump(context);
  EXPECT_TRUE(jump->EvaluateVisibility(mpJump, Ptr<DlgContext>(jump.get())));
  jump->Update();
  EXPECT_TRUE(jump->mbDiedOff);
  Ptr<DlgNodeInstanceJump> again = MakeJump(Context(DlgContext::eModeRun));
  EXPECT_FALSE(again->EvaluateVisibility(mpJump, Ptr<DlgContext>(again.get())));
}

}  // namespace
}  // namespace kinds1test
