// The chain contexts' base and registry (DlgNodeChainContext.h).
#include "dialog/dlg/DlgNodeChainContext.h"

#include "containers/Map.h"
#include "dialog/dlg/DlgNodeChainContextAction.h"
#include "dialog/dlg/DlgNodeChainContextData.h"
#include "dialog/dlg/DlgNodeChainContextUnspecified.h"

namespace {

// The map is built on the first call, so it is ready whenever either user asks for it.
// RegisterContexts fills it and GetRegisteredContext only reads it.
Map<int32_t, Ptr<DlgNodeChainContext>>& Registry() {
  static Map<int32_t, Ptr<DlgNodeChainContext>> sRegistry;
  return sRegistry;
}

}  // namespace

void DlgNodeChainContext::RegisterContexts() {
  Map<int32_t, Ptr<DlgNodeChainContext>>& registry = Registry();
  // Cleared first, so registering again after a new Create ends with the same three entries.
  registry.clear();
  registry[DlgNodeChainContextUnspecified::kTypeID] = &DlgNodeChainContextUnspecified::Get();
  registry[DlgNodeChainContextAction::kTypeID] = &DlgNodeChainContextAction::Get();
  registry[DlgNodeChainContextData::kTypeID] = &DlgNodeChainContextData::Get();
}

Ptr<DlgNodeChainContext> DlgNodeChainContext::GetRegisteredContext(int32_t typeID) {
  const Map<int32_t, Ptr<DlgNodeChainContext>>& registry = Registry();
  const auto it = registry.find(typeID);
  // An unregistered type gives a null pointer, as does every type before RegisterContexts has run.
  return it == registry.end() ? Ptr<DlgNodeChainContext>() : it->second;
}

bool DlgNodeChainContext::FindChainHead(const Handle<Dlg>& dlg, const DlgObjID& nodeID, Ptr<DlgNode>& out) {
  // Reset at the start, so every false answer leaves out null and not a stale node.
  out = nullptr;
  Dlg* dialog = dlg.Get();
  if (!dialog) return false;
  DlgNode* node = dialog->FindNode(nodeID);
  // A chain has fewer links back than the dialog has nodes; more mean a loop.
  for (int32_t steps = 0; node && !node->mFlags.Test(4); ++steps) {
    // In a dialog of 3 nodes, a walk from the third node of a chain takes two steps to the head. A
    // loop without a head follows three links and gives up when steps reaches 3.
    if (steps >= dialog->GetNumNodes()) return false;
    node = dialog->FindNode(node->mPrev.GetID());
  }
  // Reached with null when the starting id or a previous link leads to no node in this dialog.
  if (!node) return false;
  out = node;
  return true;
}

void DlgNodeChainContext::FillClassCriteria(DlgNodeCriteria* criteria, uint32_t classFlags) {
  if (!criteria) return;
  // Clearing comes before the new mask is set, so class criteria from an earlier use do not stay
  // beside it and the caller can reuse one object.
  criteria->ClearClassCriteria();
  criteria->mClassFlags.mFlags = classFlags;
  criteria->mTestType.mVal = DlgNodeCriteria::EnumTestT::eRequired;
  criteria->mFlagsThreshold.mVal = DlgNodeCriteria::EnumThresholdT::eAny;
  criteria->mCriteriaThreshold.mVal = DlgNodeCriteria::EnumThresholdT::eAny;
  criteria->mDefaultResult.mVal = DlgNodeCriteria::EnumDefaultResultT::eDefaultToNotPass;
}
