// The node instances' common base (DlgNodeInstance.h).
#include "dialog/dlg/DlgNodeInstance.h"

#include "dialog/dlg/Dlg.h"
#include "dialog/dlg/DlgChild.h"
#include "dialog/dlg/DlgChildSet.h"
#include "dialog/dlg/DlgContextVisitor.h"
#include "dialog/dlg/DlgInstance.h"
#include "dialog/dlg/DlgManager.h"
#include "dialog/dlg/DlgNode.h"
#include "script/Lua.h"
#include "script/ScriptManager.h"

namespace {

// Holds the steps that node kinds share: visibility, stopping, execution counts and script
// callbacks. A kind's Update typically calls BeginFullFrame and then TakeLookAheadStep, and does
// its own work only when neither has settled the step; mStatus carries the outcome between them.
// The node is held weakly, so the methods that need it fetch it anew and cope with null.
// NotifyBegin and NotifyEnd both end in CallNodeCallbacks, which differs only in the map it is
// given.
WeakPtr<DlgVisibilityConditions> VisibilityConditionsOf(const WeakPtr<DlgNode>& node) {
  DlgNode* target = node.Get();
  return target ? WeakPtr<DlgVisibilityConditions>(&target->mVisCond) : WeakPtr<DlgVisibilityConditions>();
}

// The child of the node with that id, over all its child sets; null when none.
DlgChild* FindChildOfNode(const DlgNode& node, const DlgObjID& childID) {
  Symbol setName;
  int32_t index = -1;
  const Ptr<DlgChildSet> set = node.FindChildSetOfChild(childID, setName, &index);
  // The index starts at -1, so a set returned without a position for the child counts as a miss
  // too.
  if (!set || index < 0) return nullptr;
  return set->GetChild(index).get();
}

}  // namespace

// The conditions come from the parameter and not from mpNode, because base classes are built
// before members.
DlgNodeInstance::DlgNodeInstance(Ptr<DlgContext> parent, Handle<Dlg> dlg, WeakPtr<DlgNode> node)
    : DlgContext(parent, dlg), DlgVisibilityConditionsOwnerInstance(VisibilityConditionsOf(node)), mpNode(node) {}

DlgNodeInstance::~DlgNodeInstance() { mpNode = nullptr; }

void DlgNodeInstance::Accept(Ptr<DlgContextVisitor> visitor) {
  if (visitor) visitor->VisitNodeInstance(Ptr<DlgNodeInstance>(this));
  visitor = nullptr;
}

void DlgNodeInstance::Init() {
  if (DlgNode* node = mpNode.Get()) RegisterStatePropKeys(node, node->GetID());
}

void DlgNodeInstance::GetActiveInstance(Ptr<DlgNodeInstance>& out) { out = this; }

void DlgNodeInstance::FindChildInstance(Ptr<DlgChildInstance>& out, DlgObjID) { out = nullptr; }

void DlgNodeInstance::Terminate() { Stop(); }

void DlgNodeInstance::GetOrganizer(Ptr<DlgInstance>& out) { out = nullptr; }

bool DlgNodeInstance::HasRunningChild(DlgObjID&) { return false; }

bool DlgNodeInstance::EvaluateDownstreamVisibility() {
  DlgNode* node = mpNode.Get();
  if (!node) return false;
  const DlgDownstreamVisibilityConditions& downstream = node->mVisCond.mDownstreamVisCond;
  // Both searches below get the address of this one counter, so whatever the search from the
  // running child uses up is no longer there for the search from the node's own link.
  int32_t budget = downstream.mMaxNumNodeEvals;
  DlgObjID childID;
  if (HasRunningChild(childID)) {
    if (const DlgChild* child = FindChildOfNode(*node, childID)) {
      if (downstream.Evaluate(this, &budget, node, child)) return true;
    }
  }
  return downstream.Evaluate(this, &budget, node, nullptr);
}

bool DlgNodeInstance::BeginFullFrame() {
  DlgNode* node = mpNode.Get();
  // A missing node counts as visible here. A hidden node only skips its visitors: the result
  // depends on the stop mark alone, so the kind's Update still goes on.
  if (!node || EvaluateVisibility(node, Ptr<DlgContext>(this))) VisitOnce();
  StopIfMarked();
  return mStatus != eStatusStopped;
}

void DlgNodeInstance::CountExecution() {
  if (const DlgNode* node = mpNode.Get()) IncrementExecutionCount(node->GetID());
}

// The count hangs on the ready status, and in the run mode this method leaves that status alone.
// The caller must move it on in the same step, or the next step counts the node again. In the text
// mode the first step counts and sets status 3, so a second step adds nothing.
bool DlgNodeInstance::TakeLookAheadStep() {
  if (mMode == eModeRun) {
    if (mStatus == eStatusReady) CountExecution();
    return false;
  }
  if (mMode == eModeText && mStatus == eStatusReady) CountExecution();
  if (mMode == eModeEvaluate || mMode == eModeText) mStatus = eStatusDone;
  return true;
}

void DlgNodeInstance::StopIfMarked() {
  if (!mbStopMarked || mStatus == eStatusStopped) return;
  // Stop runs while the old status still stands, so an override can see what it interrupts. The
  // mark is not cleared; the status test above is what keeps a later call from stopping twice.
  Stop();
  mStatus = eStatusStopped;
}

void DlgNodeInstance::NotifyBegin() {
  DlgNode* node = mpNode.Get();
  if (mMode != eModeRun || !node) return;
  CallNodeBeginCallbacks(node->GetClassID(), mhDlg, node->GetID(), miUniqueID, GetExecutionCount(node->GetID()));
}

void DlgNodeInstance::NotifyEnd() {
  DlgNode* node = mpNode.Get();
  if (mMode != eModeRun || !node) return;
  CallNodeEndCallbacks(node->GetClassID(), mhDlg, node->GetID(), miUniqueID, GetExecutionCount(node->GetID()));
}

void DlgNodeInstance::CallNodeBeginCallbacks(int32_t classID, const Handle<Dlg>& dlg, const DlgObjID& id,
                                             int32_t uniqueID, int32_t count) {
  CallNodeCallbacks(DlgManager::sNodeBeginCallbacks, classID, dlg, id, uniqueID, count);
}

void DlgNodeInstance::CallNodeEndCallbacks(int32_t classID, const Handle<Dlg>& dlg, const DlgObjID& id,
                                           int32_t uniqueID, int32_t count) {
  CallNodeCallbacks(DlgManager::sNodeEndCallbacks, classID, dlg, id, uniqueID, count);
}

// For an idle node (class id 6) the function under 6 is called first and then the one under 21;
// for a taken choice (22) only the one under 22 is called.
void DlgNodeInstance::CallNodeCallbacks(const Map<int32_t, String>& callbacks, int32_t classID,
                                        const Handle<Dlg>& dlg, const DlgObjID& id, int32_t uniqueID,
                                        int32_t count) {
  const auto own = callbacks.find(classID);
  const bool anyKind = classID != kChoiceCallbackClassID && classID != kCaseCallbackClassID;
  // This lookup serves the early return alone; the call at the end uses a fresh one.
  const auto all = anyKind ? callbacks.find(kAllKindsCallbackID) : callbacks.end();
  if (own == callbacks.end() && all == callbacks.end()) return;  // nothing to call: no texts made
  // The function gets its arguments pushed, never as text built from the
  // dialog's data, so a dialog name cannot inject code. The function is thus
  // a plain global found by name (a dotted name is not evaluated), as every
  // other callback list finds its functions.
  const Dlg* dialog = dlg.GetHandleObjectPointer();
  // Copied before a script runs, so the second call does not depend on the dialog still being
  // there. The name is empty when the handle has no object.
  const String name = dialog ? dialog->mName : String();
  const String idText = String("dlg_id: ") + String(id.mID.GetCRC());
  auto call = [&](const String& function) {
    lua_State* L = ScriptManager::GetLuaState();
    int index = 0;
    if (!L || !ScriptManager::PushFunction(L, function, &index)) return;
    if (!lua_checkstack(L, 4)) {
      // Drops the function and whatever lies above it, so a failed call leaves the Lua stack as it
      // was below index.
      lua_settop(L, index - 1);
      return;
    }
    // The push order is the parameter order the scripts see: name, id text, run id, count.
    lua_pushlstring(L, name.c_str(), name.size());
    lua_pushlstring(L, idText.c_str(), idText.size());
    lua_pushinteger(L, uniqueID);
    lua_pushinteger(L, count);
    ScriptManager::CallFunction(L, index);
  };
  if (own != callbacks.end()) call(own->second);
  if (!anyKind) return;
  // Found again: the first function may have changed the map.
  const auto every = callbacks.find(kAllKindsCallbackID);
  if (every != callbacks.end()) call(every->second);
}
