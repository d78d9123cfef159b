#include "dialog/dlg/DlgDownstreamVisibilityConditions.h"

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
  for (int32_t id = kFirstNodeClassID; id <= kLastNodeClassID; ++id) gNodeTypeMasks[id] = 1u << (id - 1);
}

uint32_t DlgDownstreamVisibilityConditions::GetNodeTypeMask(int32_t classID) {
  return IsNodeClassID(classID) ? gNodeTypeMasks[classID] : 0;
}

bool DlgDownstreamVisibilityConditions::IsNodeTypeSet(int32_t classID) const {
  const uint32_t mask = GetNodeTypeMask(classID);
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
  static_cast<void>(budget);
  static_cast<void>(child);
  if (mNodeTypeFlags.mFlags == 0) return true;
  if (!context || !node) return false;
  return false;  // Provisional: see the header
}

void MetaBuilder<DlgDownstreamVisibilityConditions>::BuildTypeDescription(MetaClassDescription& d) {
  using D = DlgDownstreamVisibilityConditions;
  static MetaMemberDescription sMembers[2];
  MetaMemberList<D> members(d, sMembers);
  members.Add("mNodeTypeFlags", &D::mNodeTypeFlags);
  members.Add("mMaxNumNodeEvals", &D::mMaxNumNodeEvals);
}
