// The Conditional node's running instance (DlgNodeInstanceConditional.h).
#include "dialog/dlg/DlgNodeInstanceConditional.h"

#include "dialog/dlg/DlgConditionalCase.h"
#include "dialog/dlg/DlgContextVisitor.h"
#include "dialog/dlg/DlgInstance.h"
#include "dialog/dlg/DlgNodeConditional.h"

// Chooses one case of the node and lets the organizer run its chain. Init must come first, because
// it builds the case instances that selection looks up by case id; a case without one is never
// chosen. GetNextNodeID does the choosing, for a real step as well as for the plain question in
// HasRunningChild, with its visit and notify flags deciding whether the choice leaves traces. The
// nested run lives in mExecutor, which the query methods and Terminate reach into.
DlgNodeInstanceConditional::DlgNodeInstanceConditional(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg,
                                                       const WeakPtr<DlgNode>& node)
    : DlgNodeInstance(parent, dlg, node) {}

DlgNodeInstanceConditional::~DlgNodeInstanceConditional() = default;

void DlgNodeInstanceConditional::Accept(Ptr<DlgContextVisitor> visitor) {
  if (visitor) visitor->VisitConditional(Ptr<DlgNodeInstanceConditional>(this));
}

DlgNodeConditional* DlgNodeInstanceConditional::GetConditionalNode() const {
  return dynamic_cast<DlgNodeConditional*>(mpNode.Get());
}

void DlgNodeInstanceConditional::Init() {
  DlgNodeInstance::Init();
  BuildCaseInstances();
}

void DlgNodeInstanceConditional::BuildCaseInstances() {
  mCaseInstances.clear();
  DlgNodeConditional* node = GetConditionalNode();
  if (!node) return;
  for (const Ptr<DlgChild>& child : node->mCases.mChildren) {
    if (!child) continue;
    Ptr<DlgChildInstance> made;
    child->CreateInstance(made, Ptr<DlgContext>(this), Handle<Dlg>(), mpNode, child->GetID());
    // A child whose instance is of another type is stored as null by the cast. GetNextNodeID skips
    // such an entry, while IsCaseVisible reports it as visible.
    mCaseInstances[child->GetID()] = Ptr<DlgConditionalCaseInstance>(dynamic_cast<DlgConditionalCaseInstance*>(made.get()));
  }
}

bool DlgNodeInstanceConditional::IsCaseVisible(const DlgObjID& caseID) {
  DlgNodeConditional* node = GetConditionalNode();
  if (!node) return true;
  Ptr<DlgChild> child = node->mCases.FindChild(caseID);
  if (!child) return true;
  auto found = mCaseInstances.find(caseID);
  if (found == mCaseInstances.end() || !found->second) return true;
  DlgConditionalCaseInstance* instance = found->second.get();
  return instance->EvaluateVisibility(child.get(), Ptr<DlgContext>(instance));
}

void DlgNodeInstanceConditional::GetNextNodeID(DlgObjID& outNode, int32_t, DlgObjID& outChildID, bool visit,
                                               bool notify, Handle<Dlg>* outDlg) {
  // Both ids are cleared first, so a null outNode is the answer when no case holds or the node is
  // gone.
  outNode = DlgObjID();
  outChildID = DlgObjID();
  DlgNodeConditional* node = GetConditionalNode();
  if (!node) return;
  // Written before any case is tested, so the caller gets the dialog even when no case holds.
  if (outDlg) *outDlg = mhDlg;
  for (const Ptr<DlgChild>& child : node->mCases.mChildren) {
    if (!child) continue;
    const DlgObjID caseID = child->GetID();
    auto found = mCaseInstances.find(caseID);
    if (found == mCaseInstances.end() || !found->second) continue;
    Ptr<DlgConditionalCaseInstance> instance = found->second;
    if (!instance->EvaluateVisibility(child.get(), Ptr<DlgContext>(instance.get()))) continue;
    if (!IsCaseVisible(caseID)) continue;
    // Recorded only once both visibility tests have passed, so rejected cases stay unvisited.
    if (visit) instance->VisitOnce();
    if (notify) {
      CallNodeBeginCallbacks(kCaseCallbackClassID, mhDlg, caseID, 0, 0);
      instance->MarkDiedOff(child.get(), Ptr<DlgContext>(instance.get()));
    }
    outChildID = caseID;
    // The search ends at the first case that holds, even if its link is empty. The caller then
    // gets a case id with a null node id, and later cases are not tried.
    outNode = child->mLink.GetID();
    return;
  }
}

int32_t DlgNodeInstanceConditional::Update() {
  if (!BeginFullFrame()) return mStatus;
  // There is no TakeLookAheadStep here, unlike in the chore nodes, so every full frame goes on to
  // the organizer.
  return DlgNodeInstanceOrganizer::Update(Ptr<DlgNodeInstance>(this));
}

// Makes a fresh instance on each call instead of sharing the one in mCaseInstances, and does not
// check that childID names a case of this node.
void DlgNodeInstanceConditional::FindChildInstance(Ptr<DlgChildInstance>& out, DlgObjID childID) {
  out = nullptr;
  if (!mpNode.Get()) return;
  Ptr<DlgConditionalCaseInstance> made(
      new DlgConditionalCaseInstance(Ptr<DlgContext>(this), Handle<Dlg>(), mpNode, childID));
  made->RegisterStateKeys();
  out = made;
}

bool DlgNodeInstanceConditional::HasRunningChild(DlgObjID& outChildID) {
  DlgObjID nodeID;
  // Visit and notify are both false, so asking marks nothing and calls no callbacks, but the case
  // conditions are still evaluated.
  GetNextNodeID(nodeID, eModeEvaluate, outChildID, false, false, nullptr);
  return !nodeID.IsNull();
}

void DlgNodeInstanceConditional::GetActiveInstance(Ptr<DlgNodeInstance>& out) {
  out = nullptr;
  Ptr<DlgInstance> nested;
  GetOrganizer(nested);
  // Recurses through the nested run's current node, so out stays null when there is no nested run
  // or it has no current node.
  if (nested && nested->mpCurrentNodeInstance) nested->mpCurrentNodeInstance->GetActiveInstance(out);
}

void DlgNodeInstanceConditional::GetOrganizer(Ptr<DlgInstance>& out) {
  out = nullptr;
  // Only exactly one nested run counts; with none or several, out stays null.
  if (mExecutor.GetInstanceCount() == 1) out = *mExecutor.mInstances.begin();
}

void DlgNodeInstanceConditional::Terminate() {
  // Ends the nested run before the node's own Stop.
  mExecutor.StopAll();
  Stop();
}
