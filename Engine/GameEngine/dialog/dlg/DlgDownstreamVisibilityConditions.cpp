/*
 * Decides whether a node of a selected kind can be reached further down a dialog.
 * InitNodeTypeMasks has to fill the shared mask table first, since the type queries and the setter
 * all read it. Evaluate turns the bits in mNodeTypeFlags into search criteria, lets the dialog
 * manager walk ahead from a child or from a node's next link, and reports whether that walk
 * recorded a node.
 */
#include "dialog/dlg/DlgDownstreamVisibilityConditions.h"

#include "dialog/dlg/Dlg.h"
#include "dialog/dlg/DlgChild.h"
#include "dialog/dlg/DlgContext.h"
#include "dialog/dlg/DlgManager.h"
#include "dialog/dlg/DlgNode.h"
#include "dialog/dlg/DlgNodeCriteria.h"
#include "dialog/dlg/DlgStructs.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"

namespace {

// Entry id: the mask of node class id `id`; entry 0 is unused.
uint32_t gNodeTypeMasks[DlgDownstreamVisibilityConditions::kLastNodeClassID + 1] = {};

bool IsNodeClassID(int32_t classID) {
  return classID >= DlgDownstreamVisibilityConditions::kFirstNodeClassID &&
         classID <= DlgDownstreamVisibilityConditions::kLastNodeClassID;
}

}  // namespace

void DlgDownstreamVisibilityConditions::InitNodeTypeMasks() {
  // Id 1 gets bit 0 (mask 1) and id 18 gets bit 17 (mask 131072), so all the kinds fit in one
  // 32-bit word.
  for (int32_t id = kFirstNodeClassID; id <= kLastNodeClassID; ++id) gNodeTypeMasks[id] = 1u << (id - 1);
}

uint32_t DlgDownstreamVisibilityConditions::GetNodeTypeMask(int32_t classID) {
  // The range check comes before the lookup because classID indexes the table directly.
  return IsNodeClassID(classID) ? gNodeTypeMasks[classID] : 0;
}

bool DlgDownstreamVisibilityConditions::IsNodeTypeSet(int32_t classID) const {
  const uint32_t mask = GetNodeTypeMask(classID);
  // Without the non-zero test, an unknown id would count as set, because (flags & 0) == 0 holds.
  return mask != 0 && (mNodeTypeFlags.mFlags & mask) == mask;
}

void DlgDownstreamVisibilityConditions::SetNodeType(int32_t classID, bool on) {
  const uint32_t mask = GetNodeTypeMask(classID);
  if (on) {
    mNodeTypeFlags.Set(mask);
  } else {
    mNodeTypeFlags.Clear(mask);
  }
}

bool DlgDownstreamVisibilityConditions::Evaluate(DlgContext* context, int32_t* budget, const DlgNode* node,
                                                 const DlgChild* child) const {
  // With no kind selected there is nothing to look for, so this comes before the checks that
  // answer false.
  if (mNodeTypeFlags.mFlags == 0) return true;
  DlgManager* manager = DlgManager::Get();
  // A child without its node still searches from the child's chain: the
  // child names its own place in the dialog. (A child dies with its node,
  // so the engine never asks that way.)
  if (!context || !context->mhDlg.IsLoaded() || (!node && !child) || !manager) return false;
  DlgNodeCriteria criteria;
  criteria.mTestType.mVal = DlgNodeCriteria::EnumTestT::eRequired;
  criteria.mFlagsThreshold.mVal = DlgNodeCriteria::EnumThresholdT::eAny;
  criteria.mCriteriaThreshold.mVal = DlgNodeCriteria::EnumThresholdT::eAny;
  // Nodes of unselected kinds must not match; the class ids added below are the ones that can
  // pass.
  criteria.mDefaultResult.mVal = DlgNodeCriteria::EnumDefaultResultT::eDefaultToNotPass;
  for (int32_t id = kFirstNodeClassID; id <= kLastNodeClassID; ++id) {
    if (IsNodeTypeSet(id)) criteria.AddClassID(id);
  }
  Ptr<DlgContext> search(
      new DlgContext(context->mhDlg, DlgContext::eModeEvaluate, nullptr, context->GetStateProps()));
  // A null budget leaves the count the new context started with.
  if (budget) search->SetNodeCountRemaining(*budget);
  DlgStructs::DlgObjIDAndDlg found;
  const Handle<Dlg> sameDialog;
  if (child) {
    const DlgObjID nodeID = node ? node->GetID() : DlgObjID();
    // The empty dialog handle means the search context's own dialog. A null node id is passed when
    // the caller has just the child.
    manager->EvaluateToNodeFromChild(found, search, sameDialog, criteria, nodeID, child->GetID(), false);
  } else if (!node->mNext.GetID().IsNull()) {
    manager->EvaluateToNode(found, search, sameDialog, criteria, node->mNext.GetID(), false);
  }
  if (budget) *budget = search->GetNodeCountRemaining();
  // The search writes to found when a node matched, so a null id here means nothing was reached.
  return !found.mID.IsNull();
}

void MetaBuilder<DlgDownstreamVisibilityConditions>::BuildTypeDescription(MetaClassDescription& d) {
  using D = DlgDownstreamVisibilityConditions;
  // Static, so the member descriptions outlive this call; the size has to match the number of Add
  // calls.
  static MetaMemberDescription sMembers[2];
  MetaMemberList<D> members(d, sMembers);
  members.Add("mNodeTypeFlags", &D::mNodeTypeFlags);
  members.Add("mMaxNumNodeEvals", &D::mMaxNumNodeEvals);
}
