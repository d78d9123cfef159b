// One run of a node dialog (DlgInstance.h).
#include "dialog/dlg/DlgInstance.h"

#include <algorithm>
#include <vector>

#include "dialog/dlg/Dlg.h"
#include "dialog/dlg/DlgContextVisitor.h"
#include "dialog/dlg/DlgExecutor.h"
#include "dialog/dlg/DlgNode.h"
#include "dialog/dlg/DlgRequestList.h"
#include "platform/base/EventLogHooks.h"

namespace {

// Node instance statuses (DlgNodeInstance).
constexpr int32_t kRunNodeReady = 1;
constexpr int32_t kRunNodeRunning = 2;
constexpr int32_t kRunNodeDone = 3;
constexpr int32_t kRunNodeStopped = 4;

// Whether the run may make one more node instance: the budget is unset or
// not yet below zero after this one.
bool ConsumeRunNodeBudget(DlgContext& run) {
  const int32_t left = run.ConsumeNodeCount();
  return left == DlgContext::kNoNodeCount || left >= 0;
}

}  // namespace

DlgInstance::DlgInstance(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg, const DlgObjID& startNode)
    : DlgContext(parent, dlg) {
  if (const Dlg* dialog = mhDlg.Get()) mpStartNode = dialog->FindNode(startNode);
}

DlgInstance::~DlgInstance() {
  mpCurrentNodeInstance = nullptr;
  mEndCallbacks.Clear();
  mWaiterCallbacks.Clear();
  mPendingNodes.clear();
  mpStartNode = nullptr;
  DestroyAll();
}

void DlgInstance::Accept(Ptr<DlgContextVisitor> visitor) {
  if (visitor) visitor->VisitContext(Ptr<DlgInstance>(this));
}

Ptr<DlgNodeInstance> DlgInstance::MakeNodeInstance(DlgNode* node, const Handle<Dlg>& dlg) {
  Ptr<DlgNodeInstance> instance;
  node->CreateInstance(instance, Ptr<DlgContext>(this), dlg);
  return instance;
}

bool DlgInstance::IsNodeVisible(DlgNodeInstance* instance, DlgNode* node) {
  return instance->EvaluateVisibility(node, Ptr<DlgContext>(this));
}

void DlgInstance::Start() {
  if (DlgNode* node = mpStartNode.Get()) {
    if (ConsumeRunNodeBudget(*this)) mpCurrentNodeInstance = MakeNodeInstance(node, Handle<Dlg>());
  }
  mpStartNode = nullptr;
  if (!mpCurrentNodeInstance) StartPendingNode();
}

void DlgInstance::StartPendingNode() {
  mpCurrentNodeInstance = nullptr;
  if (mPendingNodes.empty()) return;
  const DlgStructs::DlgObjIDAndDlg entry = mPendingNodes.front();
  mPendingNodes.pop_front();
  const Dlg* dialog = entry.mDlg.Get();
  DlgNode* node = dialog ? dialog->FindNode(entry.mID) : nullptr;
  if (node && ConsumeRunNodeBudget(*this)) mpCurrentNodeInstance = MakeNodeInstance(node, entry.mDlg);
}

void DlgInstance::JumpToNode(const DlgObjID& target, const Handle<Dlg>& targetDlg,
                             const DCArray<DlgStructs::DlgObjIDAndDlg>& pending) {
  if (mpCurrentNodeInstance) TerminateCurrentNode();
  const Dlg* dialog = targetDlg.Get();
  DlgNode* node = dialog ? dialog->FindNode(target) : nullptr;
  if (node && ConsumeRunNodeBudget(*this)) mpCurrentNodeInstance = MakeNodeInstance(node, targetDlg);
  mPendingNodes.clear();
  for (const DlgStructs::DlgObjIDAndDlg& entry : pending) mPendingNodes.push_back(entry);
}

void DlgInstance::AdvanceToNextNode() {
  WeakPtr<DlgNode> noted;
  Handle<Dlg> dlg(mhDlg);
  if (mpCurrentNodeInstance) {
    noted = mpCurrentNodeInstance->mpNode;
    if (!mpCurrentNodeInstance->mhDlg.IsNull()) dlg = Handle<Dlg>(mpCurrentNodeInstance->mhDlg);
    if (mMode == eModeRun) {
      if (DlgNode* node = noted.Get()) mpCurrentNodeInstance->MarkDiedOff(node, Ptr<DlgContext>(mpCurrentNodeInstance));
    }
    mpCurrentNodeInstance = nullptr;
  }
  if (IsStopRequested()) return;
  // Hidden nodes are passed over; a chain whose links loop through hidden
  // nodes stops after as many steps as the dialog has nodes.
  const Dlg* dialog = dlg.Get();
  int32_t stepsLeft = dialog ? dialog->GetNumNodes() : 0;
  while (stepsLeft-- > 0) {
    const DlgNode* current = noted.Get();
    if (!current) break;
    DlgNode* next = dialog->FindNode(current->mNext.GetID());
    if (!next || !ConsumeRunNodeBudget(*this)) break;
    Ptr<DlgNodeInstance> instance = MakeNodeInstance(next, dlg);
    if (!instance) break;
    if (IsNodeVisible(instance.get(), next)) {
      mpCurrentNodeInstance = instance;
      break;
    }
    noted = next;
  }
  if (!mpCurrentNodeInstance) StartPendingNode();
}

int32_t DlgInstance::StopAfterCompletion() {
  PushRequest(ePriorityMedium);
  mbStopAfterNodeCompletes = false;
  mState = eState_Stopped;
  mpCurrentNodeInstance = nullptr;
  return mState;
}

int32_t DlgInstance::Update() {
  VisitOnce();
  // Nodes that complete at once are passed in the same step; a chain that
  // keeps doing so for longer than its dialogs have nodes (a loop of links)
  // gives the frame up instead of holding the main thread. The bound grows
  // by each dialog the step reaches, so a chain in a larger dialog than the
  // run's (after a jump, a choice or a pending node) still runs whole.
  int32_t nodesLeft = NodeStepBound();
  std::vector<const Dlg*> counted{mhDlg.Get()};
  for (;;) {
    if (!mpCurrentNodeInstance) {
      mState = eState_Finished;
      const int32_t id = miUniqueID;
      mEndCallbacks.CallInt32(&id);
      return mState;
    }
    const Dlg* nodeDialog = mpCurrentNodeInstance->mhDlg.IsNull() ? mhDlg.Get() : mpCurrentNodeInstance->mhDlg.Get();
    if (nodeDialog && std::find(counted.begin(), counted.end(), nodeDialog) == counted.end()) {
      counted.push_back(nodeDialog);
      nodesLeft += nodeDialog->GetNumNodes();
    }
    if (nodesLeft-- <= 0) {
      mState = eState_Running;
      return mState;
    }
    const Ptr<DlgNodeInstance> current = mpCurrentNodeInstance;
    DlgNode* node = current->mpNode.Get();
    const bool firstStep = current->GetStatus() == kRunNodeReady;
    if (firstStep && node && !IsNodeVisible(current.get(), node)) {
      if (mbStopAfterNodeCompletes) return StopAfterCompletion();
      AdvanceToNextNode();
      continue;
    }
    bool eventOpen = false;
    if (firstStep) {
      if (node && mMode == eModeRun) {
        EventLogCalls::BeginEvent("DlgInstance", __LINE__);
        EventLogCalls::AddEventDatumSymbol("Executing Dialog Node", node->GetID().mID, 10, 0);
        eventOpen = true;
      }
      current->NotifyBegin();
    }
    int32_t status = current->Update();
    if (eventOpen) EventLogCalls::EndEvent();
    // A node that is still ready after its update counts as done, so that
    // this loop always moves on.
    if (status == kRunNodeReady) status = kRunNodeDone;
    switch (status) {
      case kRunNodeRunning:
        mState = eState_Running;
        return mState;
      case kRunNodeStopped:
        mpCurrentNodeInstance = nullptr;
        break;
      default:  // done, or a status no kind answers
        current->NotifyEnd();
        if (mbStopAfterNodeCompletes) return StopAfterCompletion();
        AdvanceToNextNode();
        break;
    }
  }
}

bool DlgInstance::ProcessRequests(const uint32_t* mask) {
  DlgRequestList* list = GetRequestList();
  if (!list || list->IsEmpty()) return false;
  DlgContext::Request* front = list->Front();
  const uint32_t bits = mask ? *mask : 0;
  switch (front->mKind) {
    case eRequestExit:
      if (!(bits & DlgExecutor::eDlgRequestMask_Exit)) return false;
      ClearCurrentNode();
      break;
    case eRequestJump: {
      if (!(bits & DlgExecutor::eDlgRequestMask_Jump)) return false;
      DlgObjID target;
      Handle<Dlg> targetDlg;
      DCArray<DlgStructs::DlgObjIDAndDlg> pending;
      front->mArgs.GetKeyValue(kJumpToNodeIDKey, &target, 1);
      front->mArgs.GetKeyValue(kJumpToNodeDlgKey, &targetDlg, 1);
      front->mArgs.GetKeyValue(kPendingNodesPostJumpKey, &pending, 1);
      JumpToNode(target, targetDlg, pending);
      break;
    }
    case eRequestReturn:
      if (!(bits & DlgExecutor::eDlgRequestMask_Kind2)) return false;
      ClearCurrentNode();
      break;
    default:
      return false;
  }
  if (DlgRequestList* after = GetRequestList()) after->Clear();
  return true;
}

void DlgInstance::TerminateCurrentNode() {
  if (const Ptr<DlgNodeInstance> current = mpCurrentNodeInstance) {
    current->Terminate();
    mpCurrentNodeInstance = nullptr;
  }
}

void DlgInstance::ClearCurrentNode() { mpCurrentNodeInstance = nullptr; }

Ptr<DlgInstance> DlgInstance::GetInnermostInstance() {
  if (mpCurrentNodeInstance) {
    Ptr<DlgInstance> nested;
    mpCurrentNodeInstance->GetOrganizer(nested);
    if (nested && nested.get() != this) return nested->GetInnermostInstance();
  }
  return Ptr<DlgInstance>(this);
}

void DlgInstance::SetStopAfterNodeCompletes() { GetInnermostInstance()->mbStopAfterNodeCompletes = true; }

void DlgInstance::FireWaiterCallbacks() {
  if (mWaiterCallbacks.IsEmpty()) return;
  const int32_t id = miUniqueID;
  mWaiterCallbacks.CallInt32(&id);
  mWaiterCallbacks.Clear();
}

// Each pending node adds one. A taken choice's pre-choice, choice and
// post-choice chains sharing a tail of at-once nodes longer than that
// finish a frame later; the bound only guards against a loop of links.
int32_t DlgInstance::NodeStepBound() const {
  const Dlg* dialog = mhDlg.Get();
  return (dialog ? dialog->GetNumNodes() : 0) + static_cast<int32_t>(mPendingNodes.size()) + 1;
}
