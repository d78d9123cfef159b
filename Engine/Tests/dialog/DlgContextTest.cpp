// Tests of the dialog run-time context: request order, snapshots, the node
// budget, derived contexts, execution counts, names and post-exit calls.
#include <gtest/gtest.h>

#include <vector>

#include "RtCoreTestSupport.h"
#include "dialog/dlg/DlgContext.h"
#include "dialog/dlg/DlgRequestList.h"
#include "handles/PropertySet.h"
#include "meta/IntrinsicTypes.h"

namespace rtcoretest {
namespace {

using Request = DlgContext::Request;

// Drives a run's context and its request list directly, with no executor stepping the run. A
// context refers to parts that belong to the run as a whole: the state set, the shared property
// set and the request list. The tests therefore write through one context and read through
// another, or let contexts go in a chosen order, to tell sharing from copying. Contexts made
// without a run check that calls cope when those parts are missing.
class DlgContextTest : public RtCoreFixture {};

// The (kind, priority) pairs of the list from its head.
std::vector<std::pair<int32_t, int32_t>> Entries(const DlgRequestList& list) {
  std::vector<std::pair<int32_t, int32_t>> out;
  for (const Request* r = list.Front(); r; r = r->mpNext) out.emplace_back(r->mKind, r->mPriority);
  return out;
}

TEST_F(DlgContextTest, RequestsStayInDescendingPriorityOlderFirst) {
  DlgRequestList list;
  // Kinds tell the two 500 entries apart.
  list.Insert(1, 500);
  list.Insert(4, 2000);
  // An equal priority goes behind the entries already there, so kind 2 lands after kind 1; the
  // 1000 that follows must then slip in between 2000 and the first 500.
  list.Insert(2, 500);
  list.Insert(3, 1000);
  EXPECT_EQ(Entries(list), (std::vector<std::pair<int32_t, int32_t>>{{4, 2000}, {3, 1000}, {1, 500}, {2, 500}}));
  EXPECT_EQ(list.GetCount(), 4);
  // The links both ways agree after inserts at the head, middle and tail.
  EXPECT_EQ(list.mpTail->mKind, 2);
  EXPECT_EQ(list.mpTail->mpPrev->mKind, 1);
  EXPECT_TRUE(list.PopFront());
  EXPECT_EQ(list.Front()->mKind, 3);
  list.Clear();
  EXPECT_FALSE(list.PopFront());
  EXPECT_EQ(list.Front(), nullptr);
  EXPECT_EQ(list.mpTail, nullptr);
}

TEST_F(DlgContextTest, StopIsRequestedOnlyWhenAStopHeadsTheList) {
  Ptr<DlgContext> run = NewRun();
  EXPECT_FALSE(run->IsStopRequested()) << "no list yet";
  run->PushRequest(DlgContext::ePriorityMedium);
  EXPECT_FALSE(run->IsStopRequested());
  EXPECT_EQ(run->GetRequestList()->Front()->mKind, DlgContext::eRequestExit);
  // The exit stays in the list; the stop's higher priority puts it in front, and the answer
  // follows the kind of the front entry.
  run->GetRequestList()->Insert(DlgContext::eRequestStop, DlgContext::ePriorityHigh);
  EXPECT_TRUE(run->IsStopRequested());
  EXPECT_FALSE(DlgContext().IsStopRequested()) << "a context without a request holder";
}

TEST_F(DlgContextTest, ASnapshotRestoresRequestsWithTheirArguments) {
  Ptr<DlgContext> run = NewRun();
  Request* jump = run->GetRequestList()->Insert(DlgContext::eRequestJump, DlgContext::ePriorityLow);
  const DlgObjID target(Symbol(uint64_t{0x77}));
  jump->mArgs.SetKeyValue(DlgContext::kJumpToNodeIDKey, &target, true);
  // The target lives in the request's property set and not in plain fields, so a snapshot of kind
  // and priority alone would bring back a jump without a destination.
  jump->mArgs.SetKeyValue(DlgContext::kJumpToNodeDlgKey, &mOtherHandle, true);

  DlgContext::RequestSnapshot* snapshot = run->SaveRequests();
  run->GetRequestList()->Clear();
  // A different request is posted between saving and restoring, so the single jump found later
  // shows that restoring replaces the list's content instead of adding to it.
  run->PushRequest(DlgContext::ePriorityMedium);
  run->RestoreRequests(snapshot);
  // Restoring does not use up the snapshot; whoever saved it frees it, once.
  DlgContext::FreeRequestSnapshot(snapshot);

  DlgRequestList* list = run->GetRequestList();
  ASSERT_EQ(list->GetCount(), 1);
  const Request* restored = list->Front();
  EXPECT_EQ(restored->mKind, DlgContext::eRequestJump);
  DlgObjID id;
  Handle<Dlg> dlg;
  EXPECT_TRUE(const_cast<Request*>(restored)->mArgs.GetKeyValue(DlgContext::kJumpToNodeIDKey, &id, 1));
  EXPECT_TRUE(const_cast<Request*>(restored)->mArgs.GetKeyValue(DlgContext::kJumpToNodeDlgKey, &dlg, 1));
  EXPECT_EQ(id, target) << "a restored jump keeps its target";
  EXPECT_EQ(dlg, mOtherHandle);
}

TEST_F(DlgContextTest, ASnapshotTakenWithoutAListEmptiesWhatWasPostedSince) {
  Ptr<DlgContext> run = NewRun();
  DlgContext::RequestSnapshot* snapshot = run->SaveRequests();
  EXPECT_FALSE(snapshot->mbHasList);
  run->PushRequest(DlgContext::ePriorityMedium);
  run->RestoreRequests(snapshot);
  DlgContext::FreeRequestSnapshot(snapshot);
  // The list made by the push is kept and only emptied, not taken away again: it is dereferenced
  // here without a null check.
  EXPECT_EQ(run->GetRequestList()->GetCount(), 0);
}

TEST_F(DlgContextTest, TheNodeBudgetCountsDownOnlyOnceSet) {
  Ptr<DlgContext> run = NewRun();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(run->ConsumeNodeCount(), DlgContext::kNoNodeCount);
  // Consuming without a budget must not write the key, since a stored count would turn an
  // unlimited run into a counted one.
  EXPECT_FALSE(run->GetSharedProps()->ExistKey(DlgContext::kNodeCountRemainingKey, true)) << "nothing stored";

  run->SetNodeCountRemaining(2);
  std::vector<int32_t> counts;
  for (int i = 0; i < 4; ++i) counts.push_back(run->ConsumeNodeCount());
  // Each call stores and answers the count after subtracting one, so a budget of 2 gives 1 and
  // then 0. The count is not held at zero but runs on below it.
  EXPECT_EQ(counts, (std::vector<int32_t>{1, 0, -1, -2}));
  EXPECT_EQ(run->GetNodeCountRemaining(), -2);

  DlgContext bare;
  bare.SetNodeCountRemaining(5);
  EXPECT_EQ(bare.GetNodeCountRemaining(), DlgContext::kNoNodeCount);
  EXPECT_EQ(bare.ConsumeNodeCount(), DlgContext::kNoNodeCount);
  EXPECT_EQ(bare.GetSharedProps(), nullptr);
  EXPECT_EQ(bare.GetRequestList(), nullptr);
}

TEST_F(DlgContextTest, DerivedContextsShareTheRunAndKeepOrTakeTheDialog) {
  Ptr<DlgContext> run = NewRun();
  run->SetNodeCountRemaining(3);
  Ptr<DlgContext> same(new DlgContext(run, Handle<Dlg>()));
  Ptr<DlgContext> other(new DlgContext(run, mOtherHandle));

  EXPECT_EQ(same->mhDlg, mDlgHandle) << "the empty handle keeps the run's dialog";
  EXPECT_EQ(other->mhDlg, mOtherHandle);
  for (const Ptr<DlgContext>& derived : {same, other}) {
    EXPECT_EQ(derived->miUniqueID, run->miUniqueID);
    EXPECT_EQ(derived->GetStateProps(), run->GetStateProps());
    EXPECT_EQ(derived->GetSharedProps(), run->GetSharedProps());
    EXPECT_EQ(derived->GetRequestList(), run->GetRequestList());
    EXPECT_EQ(derived->mMode, run->mMode);
    EXPECT_EQ(derived->GetName(), run->GetName());
  }
  // One budget for the run, whichever context consumes it.
  EXPECT_EQ(other->ConsumeNodeCount(), 2);
  EXPECT_EQ(run->GetNodeCountRemaining(), 2);

  // The shared parts outlive the context that made them.
  other->PushRequest(DlgContext::ePriorityMedium);
  run = nullptr;
  same = nullptr;
  EXPECT_EQ(other->GetRequestList()->GetCount(), 1);
  EXPECT_EQ(other->GetNodeCountRemaining(), 2);

  // The dialog's record is locked while a context works on it.
  EXPECT_GT(mOtherHandle.GetHandleObjectInfo()->mLockCount.load(), 0);
  other = nullptr;
  // That was the last context on this dialog, so a lock it failed to give back would show here as
  // a count above zero. The handle the test itself keeps adds no lock.
  EXPECT_EQ(mOtherHandle.GetHandleObjectInfo()->mLockCount.load(), 0);
}

TEST_F(DlgContextTest, NamesFollowTheRunId) {
  Ptr<DlgContext> first = NewRun();
  Ptr<DlgContext> second = NewRun();
  EXPECT_EQ(first->miUniqueID, 1);
  EXPECT_EQ(second->miUniqueID, 2);
  EXPECT_EQ(first->GetName(), Symbol("DlgContext1"));
  EXPECT_EQ(second->GetName(), Symbol("dlgcontext2")) << "a Symbol ignores letter case";
  EXPECT_EQ(DlgContext().GetName(), Symbol("DlgContext-1"));
}

TEST_F(DlgContextTest, ExecutionCountsLiveInTheStateSet) {
  Ptr<DlgContext> run = NewRun();
  const DlgObjID a(Symbol(uint64_t{1})), b(Symbol(uint64_t{2}));
  EXPECT_EQ(run->GetExecutionCount(a), 0);
  // Even a mere read puts the map into the state set, so asking for a count changes what the set
  // holds.
  EXPECT_TRUE(mState.Get()->ExistKey(DlgContext::kExecutionCountMapKey, false)) << "made on first use";
  run->IncrementExecutionCount(a);
  run->IncrementExecutionCount(a);
  run->IncrementExecutionCount(b);
  EXPECT_EQ(run->GetExecutionCount(a), 2);
  EXPECT_EQ(NewRun()->GetExecutionCount(b), 1) << "another run on the same state set";
  EXPECT_TRUE(run->EraseExecutionCount(a));
  // The answer tells whether there was an entry to take out, and a count that was erased reads as
  // 0 again.
  EXPECT_FALSE(run->EraseExecutionCount(a));
  EXPECT_EQ(run->GetExecutionCount(a), 0);
}

TEST_F(DlgContextTest, ARunWithoutAStateSetUsesTheSavedDialogState) {
  Ptr<DlgContext> first(new DlgContext(mDlgHandle, DlgContext::eModeRun, &gDlgRunGenerator, nullptr));
  Ptr<DlgContext> second(new DlgContext(mDlgHandle, DlgContext::eModeRun, &gDlgRunGenerator, nullptr));
  const Handle<PropertySet> saved = SaveLoadManager::GetRuntimeProperties(DlgContext::kStatePropsName);
  ASSERT_NE(saved.Get(), nullptr);
  // A null state set makes both runs fall back on the one saved set, looked up by name, so counts
  // made in one run show in the other.
  EXPECT_EQ(first->GetStateProps().get(), saved.Get());
  EXPECT_EQ(second->GetStateProps().get(), saved.Get());
  first->IncrementExecutionCount(DlgObjID(Symbol(uint64_t{9})));
  EXPECT_EQ(second->GetExecutionCount(DlgObjID(Symbol(uint64_t{9}))), 1);
}

TEST_F(DlgContextTest, PostExitScriptCallsCollectInTheRun) {
  Ptr<DlgContext> run = NewRun();
  DCArray<String> calls;
  calls.Add(String("untouched"));
  run->GetPostExitScriptCalls(calls);
  ASSERT_EQ(calls.GetSize(), 1) << "left as it was without the key";

  Ptr<DlgContext> node(new DlgContext(run, Handle<Dlg>()));
  node->AddPostExitScriptCall(String("a()"));
  run->AddPostExitScriptCall(String("b()"));
  run->GetPostExitScriptCalls(calls);
  // Two and not three: once the key exists the array's content is replaced, so the entry put in
  // beforehand is gone. The calls come in the order of adding, whichever context added them.
  ASSERT_EQ(calls.GetSize(), 2);
  EXPECT_EQ(calls[0], String("a()"));
  EXPECT_EQ(calls[1], String("b()"));
}

TEST_F(DlgContextTest, VisitorsAreInheritedAndAppliedOnce) {
  RecordingVisitorFactory factory;
  Ptr<DlgContext> run = NewRun();
  Ptr<DlgContextVisitor> visitor = run->AddVisitor(&factory);
  ASSERT_TRUE(visitor);
  auto* recording = static_cast<RecordingVisitor*>(visitor.get());

  Ptr<DlgContext> derived(new DlgContext(run, Handle<Dlg>()));
  EXPECT_EQ(derived->mVisitors.size(), 1u);
  derived->VisitOnce();
  derived->VisitOnce();
  EXPECT_EQ(recording->mContexts.size(), 0u) << "a plain context only lets the visitor go";
  EXPECT_TRUE(derived->mbVisited);

  // The copy keeps the flag; assignment starts over.
  DlgContext copy(*derived);
  EXPECT_TRUE(copy.mbVisited);
  copy = *derived;
  EXPECT_FALSE(copy.mbVisited);
  // The count says how many Ptrs hold this very object. The source is held by one, and taking over
  // its count would be wrong for an object on the stack that none holds.
  EXPECT_EQ(copy.mRefCount.load(), 0);
}

}  // namespace
}  // namespace rtcoretest
