// Node criteria (DlgNodeCriteria.h): the test, the walk of the node registry
// and the descriptions.
#include "dialog/dlg/DlgNodeCriteria.h"

#include "containers/ContainerDescriptions.h"
#include "dialog/dlg/DlgNode.h"
#include "dialog/dlg/DlgNodeClassInfo.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"

namespace {

// Provisional: the jump node kind is not built yet, so no node is a jump
// node whose choice transparency is set; once it is, this asks the node for
// its concrete type and reads its mChoiceTransparency.
bool IsTransparentJump(DlgNode& /*node*/) { return false; }

}  // namespace

// Decides whether a dialog node's kind is acceptable and lists the kinds that are. The id set and
// the flag mask each become a test when not empty; Evaluate counts tests and matches, then lets
// the test type, criteria threshold and default result turn the two counts into an answer.
// CollectPassingClassIDs puts the prototypes of the registered kinds through that same test, so
// its result depends on what has been registered by then. The builders at the end describe the
// members and enum names to the meta system.
void DlgNodeCriteria::AddClassID(int32_t classID) { mClassIDs.insert(classID); }

void DlgNodeCriteria::ClearClassCriteria() {
  mClassFlags.mFlags = 0;
  mClassIDs.clear();
}

// Required, any threshold, ids {2}, mask 0x1 against an Exchange node (id 4, flags 0x51): the id
// test misses, the flags test hits, so 2 tests and 1 match pass. With the all threshold the same
// counts fail.
bool DlgNodeCriteria::Evaluate(const Ptr<DlgNode>& node) const {
  if (!node) return false;
  const int32_t classID = node->GetClassID();
  int32_t tests = 0;
  int32_t matches = 0;
  if (!mClassIDs.empty()) {
    tests = 1;
    // kAnyClassID in the set stands for every kind, so it matches whatever id the node has.
    if (mClassIDs.contains(classID) || mClassIDs.contains(kAnyClassID)) matches = 1;
  }
  if (mClassFlags.mFlags != 0) {
    ++tests;
    const uint32_t kindFlags = node->GetClassFlags().mFlags;
    // For kind flags 0x51 and mask 0x3 the shared bits are 0x1: a match under eAny, none under
    // eAll, which needs both bits.
    if (mFlagsThreshold.mVal == EnumThresholdT::eAny) {
      if ((kindFlags & mClassFlags.mFlags) != 0) ++matches;
    } else if (mFlagsThreshold.mVal == EnumThresholdT::eAll) {
      if ((kindFlags & mClassFlags.mFlags) == mClassFlags.mFlags) ++matches;
    }
  }
  // With no tests all four are false, because the last three demand at least one test; no rule
  // below then applies and the default result alone decides.
  const bool some = matches >= 1;
  const bool none = tests >= 1 && matches == 0;
  const bool full = tests >= 1 && matches == tests;
  const bool isShort = tests >= 1 && matches < tests;
  const bool anyThreshold = mCriteriaThreshold.mVal == EnumThresholdT::eAny;
  const bool allThreshold = mCriteriaThreshold.mVal == EnumThresholdT::eAll;

  // Once there is a test, eDefaultToPass and eDefaultToNotPass agree here: the any threshold
  // passes on one match, the all threshold on a full count. They differ when nothing is tested.
  if (mTestType.mVal == EnumTestT::eRequired) {
    switch (mDefaultResult.mVal) {
      case EnumDefaultResultT::eDefaultToPass:
        if (anyThreshold && none) return false;
        if (allThreshold && isShort) return false;
        return true;
      case EnumDefaultResultT::eDefaultToNotPassUnlessTransparent:
        if (IsTransparentJump(*node)) return false;
        [[fallthrough]];
      case EnumDefaultResultT::eDefaultToNotPass:
        if (anyThreshold && some) return true;
        if (allThreshold && full) return true;
        return false;
      default:
        return false;
    }
  }
  // The mirror of the required rules: under any, a single match rejects the node; under all, only
  // a full count does, so 1 match of 2 still passes.
  if (mTestType.mVal == EnumTestT::eForbidden) {
    switch (mDefaultResult.mVal) {
      case EnumDefaultResultT::eDefaultToPass:
        if (anyThreshold && some) return false;
        if (allThreshold && full) return false;
        return true;
      case EnumDefaultResultT::eDefaultToNotPass:
        if (anyThreshold && none) return true;
        if (allThreshold && isShort) return true;
        return false;
      default:
        return false;
    }
  }
  return false;
}

void DlgNodeCriteria::CollectPassingClassIDs(Set<int32_t>* out) const {
  out->clear();
  for (const Ptr<DlgNodeClassInfo>& record : DlgNodeClassInfo::GetRegistry()) {
    // A record without a prototype is left out, since Evaluate fails a null node.
    if (record && Evaluate(record->mpPrototype)) out->insert(record->mClassID);
  }
}

void MetaBuilder<DlgNodeCriteria>::BuildTypeDescription(MetaClassDescription& d) {
  // One slot for each Add below; a new member needs a larger array.
  static MetaMemberDescription sMembers[6];
  MetaMemberList<DlgNodeCriteria> members(d, sMembers);
  members.Add("mTestType", &DlgNodeCriteria::mTestType);
  members.Add("mFlagsThreshold", &DlgNodeCriteria::mFlagsThreshold);
  members.Add("mCriteriaThreshold", &DlgNodeCriteria::mCriteriaThreshold);
  members.Add("mDefaultResult", &DlgNodeCriteria::mDefaultResult);
  members.Add("mClassFlags", &DlgNodeCriteria::mClassFlags);
  members.Add("mClassIDs", &DlgNodeCriteria::mClassIDs);
}

void MetaBuilder<DlgNodeCriteria::EnumTestT>::BuildTypeDescription(MetaClassDescription& d) {
  DescribeEnumWrapper<DlgNodeCriteria::EnumTestT>(d, {
      {"eRequired", DlgNodeCriteria::EnumTestT::eRequired},
      {"eForbidden", DlgNodeCriteria::EnumTestT::eForbidden},
  });
}

void MetaBuilder<DlgNodeCriteria::EnumThresholdT>::BuildTypeDescription(MetaClassDescription& d) {
  DescribeEnumWrapper<DlgNodeCriteria::EnumThresholdT>(d, {
      {"eAny", DlgNodeCriteria::EnumThresholdT::eAny},
      {"eAll", DlgNodeCriteria::EnumThresholdT::eAll},
  });
}

void MetaBuilder<DlgNodeCriteria::EnumDefaultResultT>::BuildTypeDescription(MetaClassDescription& d) {
  DescribeEnumWrapper<DlgNodeCriteria::EnumDefaultResultT>(d, {
      {"eDefaultToPass", DlgNodeCriteria::EnumDefaultResultT::eDefaultToPass},
      {"eDefaultToNotPass", DlgNodeCriteria::EnumDefaultResultT::eDefaultToNotPass},
      {"eDefaultToNotPassUnlessTransparent", DlgNodeCriteria::EnumDefaultResultT::eDefaultToNotPassUnlessTransparent},
  });
}
