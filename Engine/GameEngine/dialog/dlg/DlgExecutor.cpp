// The dialog executor (DlgExecutor.h).
#include "dialog/dlg/DlgExecutor.h"

#include "dialog/dlg/Dlg.h"
#include "dialog/dlg/DlgChild.h"
#include "dialog/dlg/DlgChildInstance.h"
#include "dialog/dlg/DlgChildSet.h"
#include "dialog/dlg/DlgContextVisitor.h"
#include "dialog/dlg/DlgNode.h"
#include "dialog/dlg/DlgNodeCriteria.h"
#include "dialog/dlg/DlgChoiceInstance.h"
#include "dialog/dlg/DlgNodeInstance.h"
#include "dialog/dlg/DlgNodeInstanceChoices.h"
#include "dialog/dlg/DlgVisitorNodeFinder.h"
#include "dialog/dlg/DlgVisitorNodeFinderCrit.h"
#include "dialog/dlg/DlgRequestList.h"
#include "handles/PropertySet.h"

namespace {

// Key in a run's shared property set. Pause and Resume write it and Update reads it, so the paused
// state lives with the run's properties and not in the executor.
const Symbol kExecutorIsPausedKey("is_paused");

// The Choices kind's criteria of the unplayed-node search, made once.
const DlgNodeCriteria& ExecutorChoicesCriteria() {
  // Built on the first call and then shared by reference, so callers must treat it as constant.
  static const DlgNodeCriteria sCriteria = [] {
    DlgNodeCriteria criteria;
    criteria.mTestType.mVal = DlgNodeCriteria::EnumTestT::eRequired;
    criteria.mFlagsThreshold.mVal = DlgNodeCriteria::EnumThresholdT::eAny;
    criteria.mCriteriaThreshold.mVal = DlgNodeCriteria::EnumThresholdT::eAny;
    criteria.mDefaultResult.mVal = DlgNodeCriteria::EnumDefaultResultT::eDefaultToNotPass;
    criteria.mClassIDs.insert(1);
    return criteria;
  }();
  return sCriteria;
}

}  // namespace

// Runs still in the set leave through RemoveRun, so their waiters are called at teardown too.
DlgExecutor::~DlgExecutor() {
  // The owner's part is gone by now: the base OnInstanceRemoved runs.
  RemoveAllInstances();
}

// The node is terminated and the end callbacks run while the run is still in the set, so a
// callback can still find it by id. If several runs carry the id, the first in set order is the
// one stopped.
void DlgExecutor::Stop(int32_t id, bool now, bool fireEndCallbacks) {
  if (const Ptr<DlgInstance> instance = FindInstance(id)) {
    instance->TerminateCurrentNode();
    if (fireEndCallbacks) instance->mEndCallbacks.CallInt32(&id);
  }
  if (now) {
    RemoveInstance(id);
  } else {
    // The run stays in mInstances until the queue is worked off, so the next Update still walks it
    // before removing it.
    mPendingRemovals.Add(id);
  }
}

void DlgExecutor::OnInstanceStarted(const Ptr<DlgInstance>&) {}

void DlgExecutor::OnInstanceRemoved(const Ptr<DlgInstance>&) {}

bool DlgExecutor::CanStart(DlgVisibilityConditionsOwnerInstance*, DlgVisibilityConditionsOwner*,
                           const Ptr<DlgContext>&) {
  return true;
}

void DlgExecutor::OnContextNotice(Ptr<DlgContext>, int32_t, int32_t) {}

int32_t DlgExecutor::RunDialog(Ptr<DlgContext> context, const DlgObjID& node, bool stepNow) {
  // The context is read after StartRun has succeeded, so a null context gives -1 and is not
  // dereferenced.
  return StartRun(context, node, stepNow) ? context->miUniqueID : -1;
}

int32_t DlgExecutor::RunDialogFromChild(Ptr<DlgContext> context, const DlgObjID& node, const DlgObjID& child,
                                        bool stepNow) {
  return StartRunFromChild(context, node, child, stepNow) ? context->miUniqueID : -1;
}

// Common start of played and evaluated runs. The run is built first, then a throwaway instance of
// the start node is made so that CanStart can judge it. A null result means that no run joined the
// set.
Ptr<DlgInstance> DlgExecutor::StartRun(const Ptr<DlgContext>& context, const DlgObjID& node, bool stepNow) {
  if (!context) return Ptr<DlgInstance>();
  const Dlg* dialog = context->mhDlg.Get();
  DlgNode* start = dialog ? dialog->FindNode(node) : nullptr;
  if (!start) return Ptr<DlgInstance>();
  const Ptr<DlgInstance> instance(new DlgInstance(context, Handle<Dlg>(), node));
  instance->Start();
  Ptr<DlgNodeInstance> probe;
  // The probe exists for the CanStart question; it is released when this method returns and is not
  // the instance the run plays.
  start->CreateInstance(probe, context, Handle<Dlg>());
  if (!probe || !CanStart(probe.get(), start, Ptr<DlgContext>(probe))) return Ptr<DlgInstance>();
  // Inserted before the notice, so an override of OnInstanceStarted can already find the run by
  // its id.
  mInstances.insert(instance);
  OnInstanceStarted(instance);
  if (stepNow) {
    const uint32_t mask = GetRequestMask();
    // One step and one round of requests, with both results ignored: a run that ends here is still
    // in the set when this returns, unless something else removed it.
    instance->Update();
    instance->ProcessRequests(&mask);
  }
  return instance;
}

// Resolves the child in three stages: its record in the owner node's child sets, its instance
// through a probe of the owner node, then the node its link names, where the run really begins.
// CanStart is asked about the child here and again about the linked node in StartRun.
Ptr<DlgInstance> DlgExecutor::StartRunFromChild(const Ptr<DlgContext>& context, const DlgObjID& node,
                                                const DlgObjID& child, bool stepNow) {
  if (!context) return Ptr<DlgInstance>();
  const Dlg* dialog = context->mhDlg.Get();
  DlgNode* owner = dialog ? dialog->FindNode(node) : nullptr;
  Ptr<DlgChild> record;
  if (owner) {
    Symbol setName;
    // Stays -1 unless the lookup sets it; the test below keeps a negative index away from
    // mChildren.
    int32_t index = -1;
    const Ptr<DlgChildSet> set = owner->FindChildSetOfChild(child, setName, &index);
    if (set && index >= 0) record = set->mChildren[index];
  }
  if (!record) return Ptr<DlgInstance>();
  Ptr<DlgNodeInstance> probe;
  owner->CreateInstance(probe, context, Handle<Dlg>());
  Ptr<DlgChildInstance> childInstance;
  if (probe) probe->FindChildInstance(childInstance, child);
  if (!childInstance || !CanStart(childInstance.get(), record.get(), Ptr<DlgContext>(childInstance))) {
    return Ptr<DlgInstance>();
  }
  // The visit is recorded after CanStart has agreed, so a vetoed child is left unvisited.
  childInstance->VisitOnce();
  // Marking is kept to run mode. The contexts FindNodes builds are in evaluate or text mode, so
  // those look-ahead searches do not use a child up.
  if (context->mMode == DlgContext::eModeRun) childInstance->MarkDiedOff(record.get(), Ptr<DlgContext>(childInstance));
  return StartRun(context, record->mLink.GetID(), stepNow);
}

// The single way out of the set. A run that is null or already gone is ignored, so removing twice
// is harmless. The argument is a reference used after the erase, so pass a Ptr held outside
// mInstances, not the set's own element.
void DlgExecutor::RemoveRun(const Ptr<DlgInstance>& instance) {
  if (!instance || mInstances.find(instance) == mInstances.end()) return;
  OnInstanceRemoved(instance);
  mInstances.erase(instance);
  // Waiters are called after the erase, so a waiter that looks at the set no longer sees this run
  // and may start another.
  instance->FireWaiterCallbacks();
}

// Steps each run until it finishes, has no request left to act on, or reaches the step limit.
// Finished runs are gathered and removed after the walk, then the queued stops are carried out.
void DlgExecutor::Update() {
  const uint32_t mask = GetRequestMask();
  // A copy of the set: callbacks run during the walk may start or remove
  // runs; a run started meanwhile takes its first step in the next Update.
  DCArray<Ptr<DlgInstance>> runs;
  runs.Reserve(static_cast<int64_t>(mInstances.size()));
  for (const Ptr<DlgInstance>& instance : mInstances) runs.Add(instance);
  DCArray<Ptr<DlgInstance>> finished;
  for (const Ptr<DlgInstance>& instance : runs) {
    if (mInstances.find(instance) == mInstances.end()) continue;  // removed during the walk
    if (PropertySet* shared = instance->GetSharedProps()) {
      bool paused = false;
      // A missing key counts as not paused. A paused run is skipped here, but a queued Stop still
      // removes it below.
      if (shared->GetKeyValue(kExecutorIsPausedKey, &paused, 1) && paused) continue;
    }
    int32_t steps = 0;
    for (;;) {
      if (instance->Update() == DlgInstance::eState_Finished) {
        finished.Add(instance);
        break;
      }
      // A request that was acted on, such as a jump, earns another step in the same frame;
      // otherwise the run waits for the next frame.
      if (!instance->ProcessRequests(&mask)) break;
      // Steps counts handled requests: when the 25th Update of a run is again followed by one, the
      // count reaches 25 and the run is removed as if it had finished.
      if (++steps >= kMaxStepsPerFrame) {
        // Stuck in a loop of requests without a node that keeps control.
        finished.Add(instance);
        break;
      }
    }
  }
  // Removed by identity: an evaluation or a nested run may share the id.
  for (const Ptr<DlgInstance>& instance : finished) RemoveRun(instance);
  DCArray<int32_t> pending;
  // Copied and cleared before the removals, so a Stop issued from a removal callback is queued for
  // the next Update and does not alter the list being walked.
  pending = mPendingRemovals;
  mPendingRemovals.ClearElements();
  for (const int32_t id : pending) RemoveInstance(id);
}

void DlgExecutor::StopAll() {
  // Ids are gathered first because Stop erases from mInstances. Duplicates are kept on purpose:
  // two runs with id 7 give two entries, and each Stop(7) removes the first one left.
  DCArray<int32_t> ids;
  for (const Ptr<DlgInstance>& instance : mInstances) ids.Add(instance->miUniqueID);
  for (const int32_t id : ids) Stop(id, true, false);
}

void DlgExecutor::StopAfterNodeCompletes(int32_t id) {
  if (const Ptr<DlgInstance> instance = FindInstance(id)) instance->SetStopAfterNodeCompletes();
}

// Sets the key that makes Update skip the run, then pauses the node now playing and the active
// choices, which may keep time of their own. Nested runs share the outer run's property set, so
// their executors see the key as well.
void DlgExecutor::Pause(int32_t id) {
  const Ptr<DlgInstance> instance = FindInstance(id);
  if (!instance) return;
  const bool paused = true;
  if (PropertySet* shared = instance->GetSharedProps()) shared->SetKeyValue(kExecutorIsPausedKey, &paused, true);
  // The node in control may belong to a nested run, so the innermost instance is asked and not the
  // outer one.
  if (const Ptr<DlgInstance> innermost = instance->GetInnermostInstance()) {
    if (const Ptr<DlgNodeInstance> current = innermost->mpCurrentNodeInstance) current->Pause();
  }
  DCArray<Ptr<DlgChoiceInstance>> choices;
  DlgNodeInstanceChoices::GetActiveChoices(Ptr<DlgContext>(instance), choices);
  for (const Ptr<DlgChoiceInstance>& choice : choices) {
    // The cast selects the Pause of the condition set base class.
    if (choice) static_cast<DlgConditionSetInstance&>(*choice).Pause();
  }
}

// Undoes Pause, but wakes the current node before the key is cleared. An unknown id does nothing,
// as in Pause.
void DlgExecutor::Resume(int32_t id) {
  const Ptr<DlgInstance> instance = FindInstance(id);
  if (!instance) return;
  if (const Ptr<DlgInstance> innermost = instance->GetInnermostInstance()) {
    if (const Ptr<DlgNodeInstance> current = innermost->mpCurrentNodeInstance) current->Resume();
  }
  const bool paused = false;
  if (PropertySet* shared = instance->GetSharedProps()) shared->SetKeyValue(kExecutorIsPausedKey, &paused, true);
  DCArray<Ptr<DlgChoiceInstance>> choices;
  DlgNodeInstanceChoices::GetActiveChoices(Ptr<DlgContext>(instance), choices);
  for (const Ptr<DlgChoiceInstance>& choice : choices) {
    if (choice) static_cast<DlgConditionSetInstance&>(*choice).Resume();
  }
}

Ptr<DlgInstance> DlgExecutor::FindInstance(int32_t id) const {
  // The set is ordered by address, so which of several runs with the same id comes first is
  // arbitrary. Code that must hit one particular run should keep its Ptr and use RemoveRun.
  for (const Ptr<DlgInstance>& instance : mInstances) {
    if (instance->miUniqueID == id) return instance;
  }
  return Ptr<DlgInstance>();
}

void DlgExecutor::RemoveInstance(int32_t id) { RemoveRun(FindInstance(id)); }

void DlgExecutor::RemoveAllInstances() {
  // Copies the ids because each removal changes the set; a shared id appears once per run, so
  // every such run gets its own removal.
  DCArray<int32_t> ids;
  for (const Ptr<DlgInstance>& instance : mInstances) ids.Add(instance->miUniqueID);
  for (const int32_t id : ids) RemoveInstance(id);
}

// Root alone gives 1 + 2 = 3, evaluating alone 1 + 4 = 5, both together 3, and neither 0, in which
// case no kind of request is allowed.
uint32_t DlgExecutor::GetRequestMask() const {
  uint32_t mask = 0;
  if (mFlags & (eDlgExecutorFlag_Root | eDlgExecutorFlag_Evaluating)) mask |= eDlgRequestMask_Jump;
  if (mFlags & eDlgExecutorFlag_Root) mask |= eDlgRequestMask_Exit;
  if ((mFlags & eDlgExecutorFlag_Evaluating) && !(mFlags & eDlgExecutorFlag_Root)) mask |= eDlgRequestMask_Kind2;
  return mask;
}

// Runs a dialog ahead for the benefit of the context's visitors, then puts the request list and
// the flags back. Results are not returned here; callers read them from the visitor they attached
// beforehand.
void DlgExecutor::Evaluate(Ptr<DlgContext> context, const DlgObjID& node, const DlgObjID& child) {
  if (!context || !context->mhDlg.IsLoaded()) return;
  DlgContext::RequestSnapshot* snapshot = context->SaveRequests();
  // The whole flag word is saved, so an Evaluate nested in another one leaves the outer one's
  // evaluating bit on.
  const uint32_t savedFlags = mFlags;
  mFlags |= eDlgExecutorFlag_Evaluating;
  // The evaluation run is kept by identity: its id is the context's, which
  // a run of this executor may carry as well.
  const Ptr<DlgInstance> instance =
      child.IsNull() ? StartRun(context, node, false) : StartRunFromChild(context, node, child, false);
  // Read after the evaluating flag is set; taken earlier, it would lack the bits that let a
  // non-root executor follow jumps.
  const uint32_t mask = GetRequestMask();
  if (instance) {
    // Ends early when the run finishes or has no request to act on, so the limit matters for
    // chains that keep jumping.
    for (int32_t step = 0; step < kMaxEvaluateSteps; ++step) {
      if (instance->Update() == DlgInstance::eState_Finished) break;
      if (!instance->ProcessRequests(&mask)) break;
    }
  }
  // Reached even when no run started, so the snapshot is restored and freed on both paths.
  // Restoring before RemoveRun means waiters see the caller's requests, not those of the
  // evaluation.
  context->RestoreRequests(snapshot);
  DlgContext::FreeRequestSnapshot(snapshot);
  RemoveRun(instance);
  mFlags = savedFlags;
}

namespace {

// The dialog an entry point works on: the given one, else the parent's.
Handle<Dlg> ExecutorEvaluationDlg(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg) {
  // With neither a dialog nor a parent the empty handle comes back, so callers must check that it
  // is loaded.
  if (!dlg.IsNull() || !parent) return dlg;
  return Handle<Dlg>(parent->mhDlg);
}

}  // namespace

void DlgExecutor::EvaluateToNodeFromChild(DlgStructs::DlgObjIDAndDlg& result, const Ptr<DlgContext>& parent,
                                          const Handle<Dlg>& dlg, const DlgNodeCriteria& criteria,
                                          const DlgObjID& node, const DlgObjID& child, bool textMode) {
  DCArray<DlgStructs::DlgObjIDAndDlg> found;
  FindNodes(found, parent, dlg, criteria, node, child, textMode, true);
  // Result is left untouched when nothing matched, so callers should pass in an empty one.
  if (found.GetSize() > 0) result = found[0];
}

void DlgExecutor::EvaluateToNode(DlgStructs::DlgObjIDAndDlg& result, const Ptr<DlgContext>& parent,
                                 const Handle<Dlg>& dlg, const DlgNodeCriteria& criteria, const DlgObjID& node,
                                 bool textMode) {
  // A null child makes Evaluate start at the node itself instead of at a child's link.
  EvaluateToNodeFromChild(result, parent, dlg, criteria, node, DlgObjID::Null, textMode);
}

void DlgExecutor::EvaluateToNodeByName(DlgStructs::DlgObjIDAndDlg& result, const Ptr<DlgContext>& parent,
                                       const Handle<Dlg>& dlg, const DlgNodeCriteria& criteria,
                                       const Symbol& nodeName, bool textMode) {
  const Handle<Dlg> target = ExecutorEvaluationDlg(parent, dlg);
  const Dlg* dialog = target.Get();
  const DlgNode* node = dialog ? dialog->FirstNodeNamed(nodeName) : nullptr;
  // The resolved dialog is passed on, so the search runs in the same dialog the name was looked up
  // in. An unknown name leaves result as it was.
  if (node) EvaluateToNode(result, parent, target, criteria, node->GetID(), textMode);
}

void DlgExecutor::CollectNodes(DCArray<DlgStructs::DlgObjIDAndDlg>& out, const Ptr<DlgContext>& parent,
                               const Handle<Dlg>& dlg, const DlgNodeCriteria& criteria, const DlgObjID& node,
                               const DlgObjID& child, bool textMode) {
  FindNodes(out, parent, dlg, criteria, node, child, textMode, false);
}

// Behind both the single and the collecting searches: derive a context, attach a finder visitor,
// evaluate, copy out what it found. Hits are appended, so entries already in out are kept.
void DlgExecutor::FindNodes(DCArray<DlgStructs::DlgObjIDAndDlg>& out, const Ptr<DlgContext>& parent,
                            const Handle<Dlg>& dlg, const DlgNodeCriteria& criteria, const DlgObjID& node,
                            const DlgObjID& child, bool textMode, bool stopOnFind) {
  if (!parent) return;
  const Handle<Dlg> target = ExecutorEvaluationDlg(parent, dlg);
  if (!target.IsLoaded()) return;
  // A derived context takes the mode and the visitor, which leaves the parent's own mode
  // unchanged.
  const Ptr<DlgContext> context(new DlgContext(parent, target));
  context->mMode = textMode ? DlgContext::eModeText : DlgContext::eModeEvaluate;
  const Ptr<DlgContextVisitor> visitor = context->AddVisitor(&DlgVisitorNodeFinderCritFactory::sFactory);
  // The cast relies on the factory above making exactly this visitor type.
  DlgVisitorNodeFinderCrit* finder = static_cast<DlgVisitorNodeFinderCrit*>(visitor.get());
  if (!finder) return;
  finder->mCriteria = criteria;
  // Has to be set before Evaluate, because the finder does its matching during the walk.
  finder->mbStopOnFind = stopOnFind;
  Evaluate(context, node, child);
  for (const DlgStructs::DlgObjIDAndDlg& hit : finder->mFound) out.Add(hit);
}

bool DlgExecutor::LeadsToUnplayedNode(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg,
                                      const DlgNodeCriteria& criteria, const DlgObjID& node, const DlgObjID& child,
                                      int32_t depth, bool trackVisited) {
  Set<DlgObjID, DlgObjIDLess> visited;
  // The start node counts as visited, so a dialog that loops back to it is not expanded a second
  // time when tracking is on.
  if (!node.IsNull()) visited.insert(node);
  return LeadsToUnplayedNode(parent, dlg, criteria, node, child, depth, visited, trackVisited);
}

// Looks for an unplayed match directly ahead, then goes through each child of the Choices nodes
// met on the way, since a plain evaluation does not try every choice. With depth 2 the children
// are searched with 1 and theirs with 0, where the direct look is the last.
bool DlgExecutor::LeadsToUnplayedNode(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg,
                                      const DlgNodeCriteria& criteria, const DlgObjID& node, const DlgObjID& child,
                                      int32_t depth, Set<DlgObjID, DlgObjIDLess>& visited, bool trackVisited) {
  if (depth < 0 || !parent) return false;
  DCArray<DlgStructs::DlgObjIDAndDlg> found;
  CollectNodes(found, parent, dlg, criteria, node, child, false);
  for (const DlgStructs::DlgObjIDAndDlg& hit : found) {
    // One hit with an execution count of 0 settles the question; hits that have been played do not
    // end the search.
    if (parent->GetExecutionCount(hit.mID) == 0) return true;
  }
  if (depth == 0) return false;
  DCArray<DlgStructs::DlgObjIDAndDlg> choices;
  CollectNodes(choices, parent, dlg, ExecutorChoicesCriteria(), node, child, false);
  for (const DlgStructs::DlgObjIDAndDlg& hit : choices) {
    // The visited set is shared by all branches, so a Choices node reached by two paths is
    // expanded once. Without tracking, depth alone bounds the recursion.
    if (trackVisited) {
      if (visited.count(hit.mID) != 0) continue;
      visited.insert(hit.mID);
    }
    const Dlg* dialog = hit.mDlg.Get();
    DlgNode* choicesNode = dialog ? dialog->FindNode(hit.mID) : nullptr;
    if (!choicesNode) continue;
    DCArray<Ptr<DlgChildSet>> sets;
    choicesNode->GetChildSets(&sets);
    for (const Ptr<DlgChildSet>& set : sets) {
      if (!set) continue;
      for (const Ptr<DlgChild>& each : set->mChildren) {
        // The hit's dialog and node replace the caller's, because the Choices node may lie in
        // another dialog than the one the search began in.
        if (each && LeadsToUnplayedNode(parent, hit.mDlg, criteria, hit.mID, each->GetID(), depth - 1, visited,
                                        trackVisited)) {
          return true;
        }
      }
    }
  }
  return false;
}

void DlgExecutor::FindFirstExchangeFromChild(FoundExchange& result, const Ptr<DlgContext>& context,
                                             const Handle<Dlg>& dlg, const DlgObjID& node, const DlgObjID& child) {
  // Cleared first, so each early return leaves an empty result and not one from an earlier search.
  result = FoundExchange();
  if (!context) return;
  const Ptr<DlgContext> derived(new DlgContext(context, dlg));
  const Ptr<DlgContextVisitor> visitor =
      derived->AddVisitor(&DlgVisitorNodeFinderFactory<DlgNodeExchange>::sFactory);
  auto* finder = static_cast<DlgVisitorNodeFinder<DlgNodeExchange>*>(visitor.get());
  if (!finder) return;
  Evaluate(derived, node, child);
  // Copied out while visitor still holds the finder. mpNode is a plain pointer without a reference
  // of its own, and mhDlg tells which dialog it was met in.
  result.mpNode = finder->mpFound;
  result.mhDlg = finder->mhFoundDlg;
}
