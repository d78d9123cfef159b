// The instances of the Exit, Start, Notes, Text, Marker and StoryBoard
// nodes: what each does at its steps in the three modes, the exit request,
// the executions they count and the preload a Start node asks for.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "DlgKinds1TestSupport.h"
#include "dialog/dlg/DlgNodeExit.h"
#include "dialog/dlg/DlgNodeInstanceExit.h"
#include "dialog/dlg/DlgNodeMarker.h"
#include "dialog/dlg/DlgNodeNotes.h"
#include "dialog/dlg/DlgNodeStart.h"
#include "dialog/dlg/DlgNodeStoryBoard.h"
#include "dialog/dlg/DlgNodeText.h"
#include "resources/PreloadPackage.h"

namespace kinds1test {
namespace {

using DlgSimpleNodeInstancesTest = Kinds1Fixture;

// Every kind goes through its own visitor operation; the Exit node stops an
// evaluation (2) and waits in a run for its request to be carried out (2);
// the others are done at once. Evaluations count nothing.
TEST_F(DlgSimpleNodeInstancesTest, EachKindAnswersItsStatusAndCountsInRunsAndTextLookUps) {
  DlgNode* nodes[] = {AddNode<DlgNodeExit>(*mpDlg, 1), AddNode<DlgNodeStart>(*mpDlg, 2),
                      AddNode<DlgNodeNotes>(*mpDlg, 3), AddNode<DlgNodeText>(*mpDlg, 4),
                      AddNode<DlgNodeMarker>(*mpDlg, 5), AddNode<DlgNodeStoryBoard>(*mpDlg, 6)};
  const char* names[] = {"Exit", "Start", "Notes", "Text", "Marker", "StoryBoard"};
  struct Case {
    int32_t mMode;
    int32_t mExitStatus;  // the others answer 3
    int32_t mCounted;
  } cases[] = {{DlgContext::eModeRun, 2, 1}, {DlgContext::eModeEvaluate, 2, 0}, {DlgContext::eModeText, 3, 1}};
  for (const Case& c : cases) {
    mState.ClearKeys(false);
    for (int32_t k = 0; k < 6; ++k) {
      SCOPED_TRACE(std::string(names[k]) + " in mode " + std::to_string(c.mMode));
      Ptr<DlgContext> context = Context(c.mMode);
      RecordingVisitor* recorder = AddRecorder(context);
      Ptr<DlgNodeInstance> instance = Make<DlgNodeInstance>(nodes[k], context);
      ASSERT_NE(instance, nullptr);
      EXPECT_EQ(instance->GetStatus(), DlgNodeInstance::eStatusReady);
      const int32_t expected = k == 0 ? c.mExitStatus : DlgNodeInstance::eStatusDone;
      EXPECT_EQ(instance->Update(), expected);
      EXPECT_EQ(instance->Update(), expected);
      EXPECT_EQ(Executions(nodes[k]), c.mCounted) << "counted once, at the first step";
      ASSERT_EQ(recorder->mVisits.size(), 1u);
      EXPECT_EQ(recorder->mVisits[0], names[k]);
    }
  }
}

TEST_F(DlgSimpleNodeInstancesTest, AnExitInARunPostsExactlyOneExitRequest) {
  DlgNodeExit* exit = AddNode<DlgNodeExit>(*mpDlg, 1);
  Ptr<DlgContext> context = Context(DlgContext::eModeRun);
  Ptr<DlgNodeInstanceExit> instance = Make<DlgNodeInstanceExit>(exit, context);
  ASSERT_NE(instance, nullptr);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(instance->Update(), DlgNodeInstance::eStatusRunning);
  ASSERT_EQ(RequestCount(context), 1);
  EXPECT_EQ(FirstRequest(context)->mKind, DlgContext::eRequestExit);
  EXPECT_EQ(FirstRequest(context)->mPriority, 1000);

  // Evaluations and text look-ups post nothing.
  for (int32_t mode : {DlgContext::eModeEvaluate, DlgContext::eModeText}) {
    Ptr<DlgContext> other = Context(mode);
    Make<DlgNodeInstanceExit>(exit, other)->Update();
    EXPECT_EQ(RequestCount(other), 0) << mode;
  }
}

TEST_F(DlgSimpleNodeInstancesTest, ANotesNodeRunTwiceHasBeenExecutedTwice) {
  DlgNodeNotes* notes = AddNode<DlgNodeNotes>(*mpDlg, 7);
  Ptr<DlgContext> context = Context(DlgContext::eModeRun);
  for (int run = 0; run < 2; ++run) Make<DlgNodeInstance>(notes, context)->Update();
  EXPECT_EQ(context->GetExecutionCount(notes->mDlgObjID), 2);
}

// The dialog's preload package is asked for the resources from the Start
// node on, in a run only; without a package nothing is asked.
TEST_F(DlgSimpleNodeInstancesTest, AStartNodeInARunPreloadsFromItself) {
  using PreloadPackage::RuntimeDataDialog;
  auto* preload = static_cast<RuntimeDataDialog*>(GetTypeDescription<RuntimeDataDialog>()->New());
  for (uint64_t id : {11u, 12u}) {
    RuntimeDataDialog::DlgObjIdAndResourceVector entry;
    entry.mID = Id(id);
    preload->mDialogResourceVectors.Add(entry);
  }
  Cache().AddObject(ResourceAddress(Symbol("talk.preloadpackagertd")), preload, GetTypeDescription<RuntimeDataDialog>());
  DlgNodeStart* inText = AddNode<DlgNodeStart>(*mpDlg, 11);
  DlgNodeStart* inRun = AddNode<DlgNodeStart>(*mpDlg, 12);
  auto recent = [] {
    const Deque<DlgObjID>& queue = RuntimeDataDialog::GetRecentlyPreloaded();
    return queue.empty() ? DlgObjID::Null : queue.front();
  };

  const DlgObjID before = recent();
  Make<DlgNodeInstance>(inRun, Context(DlgContext::eModeRun))->Update();  // no package yet
  EXPECT_EQ(recent(), before);

  mpDlg->mhPreloadData =
      Handle<RuntimeDataDialog>(HandleBase::CreateForAddress(ResourceAddress(Symbol("talk.preloadpackagertd")),
                                                             GetTypeDescription<RuntimeDataDialog>()));
  Make<DlgNodeInstance>(inText, Context(DlgContext::eModeText))->Update();
  EXPECT_EQ(recent(), before) << "a text look-up preloads nothing";
  Make<DlgNodeInstance>(inRun, Context(DlgContext::eModeRun))->Update();
  EXPECT_EQ(recent(), Id(12));
}

}  // namespace
}  // namespace kinds1test
