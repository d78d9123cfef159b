// The node base (DlgNode.h).
#include "dialog/dlg/DlgNode.h"

#include "dialog/dlg/DlgSystemSettings.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"
#include "meta/MetaSerialize.h"

namespace {

// 74: the member-wise form; "nothing to do" counts as a failure here.
int32_t SerializeNode(void* pObj, MetaClassDescription* pObjDescription, MetaMemberDescription* pContext,
                      void* pUserData) {
  return Meta::SerializeMembers(pObj, pObjDescription, pContext, pUserData) == eMetaOpResult_Succeeded
             ? eMetaOpResult_Succeeded
             : eMetaOpResult_Failed;
}

}  // namespace

// The initial 1 is only a placeholder: SetChainContextType overwrites it at once and gives the
// same type to both links.
DlgNode::DlgNode(int32_t chainContextType) : mChainContextTypeID(1) { SetChainContextType(chainContextType); }

// mChildSets is left out of this list on purpose to start empty. Its entries point at sets that
// are members of the other node, so copying them would tie this node to sets it does not own.
DlgNode::DlgNode(const DlgNode& other)
    : WeakPointerID(other),
      DlgObjIDOwner(other),
      DlgObjectPropsOwner(other),
      DlgVisibilityConditionsOwner(other),
      DlgStatePropKeyOwner(other),
      TaskOwner(other),
      mPrev(other.mPrev),
      mNext(other.mNext),
      mName(other.mName),
      mFlags(other.mFlags),
      mChainContextTypeID(other.mChainContextTypeID) {}

DlgNode::~DlgNode() = default;

void DlgNode::Initialize() {
  // Only an unspecified type is worked out from the class flags; a type chosen by the constructor
  // is kept.
  if (mChainContextTypeID == 1) {
    const Flags& classFlags = GetClassFlags();
    // Flag 1 is tested first and wins when both are set: class flags 0x5 give type 2, class flags
    // 0x4 give type 3, and flags with neither leave type 1.
    if (classFlags.Test(1)) {
      SetChainContextType(2);
    } else if (classFlags.Test(4)) {
      SetChainContextType(3);
    }
  }
  SyncGroupParents(1);
}

int32_t DlgNode::CollectLangResProxies(DlgLangResProxySet*) { return 0; }

int32_t DlgNode::GetChildSets(DCArray<Ptr<DlgChildSet>>*) { return 0; }

Ptr<DlgChildSet> DlgNode::GetChildSet() { return nullptr; }

void DlgNode::GetGroupProps(int32_t kind, DCArray<Handle<PropertySet>>& out) {
  DlgObjectPropsMap* map = GetDlgSystemPropsMap(kind);
  const Ptr<DlgNodeClassInfo> record = GetClassName();
  // With no settings map for this kind, or no class record, out is left as it was.
  if (map && record) map->CollectNodeGroupProps(record->mClassID, out);
}

void DlgNode::AddChildSet(const Symbol& name, const Ptr<DlgChildSet>& set) { mChildSets[name] = set; }

void DlgNode::RemoveChildSet(const Symbol& name) { mChildSets.erase(name); }

// The result counts map entries, not insertions. One set entered under two names is inserted once,
// because out orders by address, yet the answer is 2. A null out just counts.
int32_t DlgNode::CollectChildSets(DlgChildSetPtrSet* out) const {
  if (out) {
    for (const auto& [name, set] : mChildSets) out->insert(set);
  }
  return static_cast<int32_t>(mChildSets.size());
}

// A null out turns this into a plain test, though every child is still visited; HasChildren stops
// at the first set that has one.
bool DlgNode::CollectChildren(DlgChildPtrSet* out) const {
  bool any = false;
  for (const auto& [name, set] : mChildSets) {
    for (const Ptr<DlgChild>& child : set->mChildren) {
      if (out) out->insert(child);
      any = true;
    }
  }
  return any;
}

int32_t DlgNode::CollectIDs(DCArray<DlgObjID>* out, bool includeSelf) const {
  if (!out) return 0;
  // out is appended to and never cleared, so the result is a difference: starting with 3 ids and
  // adding this node and two children gives 6 - 3 = 3.
  const int32_t before = out->GetSize();
  if (includeSelf) out->Add(GetID());
  for (const auto& [name, set] : mChildSets) set->CollectChildIDs(out);
  return out->GetSize() - before;
}

int32_t DlgNode::CollectFollowingIDs(DCArray<DlgObjID>* out) {
  if (!out) return 0;
  const int32_t before = out->GetSize();
  DCArray<Ptr<DlgChildSet>> sets;
  // The sets come from the virtual GetChildSets, not from mChildSets, so a kind that does not
  // override it contributes only mNext here.
  GetChildSets(&sets);
  for (const Ptr<DlgChildSet>& set : sets) {
    for (const Ptr<DlgChild>& child : set->mChildren) {
      // A child with an empty chain has a null link and is skipped. Two children, one of them
      // empty, plus a set mNext give 2.
      if (!child->mLink.GetID().IsNull()) out->Add(child->mLink.GetID());
    }
  }
  if (!mNext.GetID().IsNull()) out->Add(mNext.GetID());
  return out->GetSize() - before;
}

Ptr<DlgChild> DlgNode::FindChildByName(const Symbol& name) const {
  for (const auto& [setName, set] : mChildSets) {
    for (const Ptr<DlgChild>& child : set->mChildren) {
      if (child->mName == name) return child;
    }
  }
  return nullptr;
}

Ptr<DlgChildSet> DlgNode::FindChildSetOfChild(const DlgObjID& childID, Symbol& setName, int32_t* pIndex) const {
  for (const auto& [name, set] : mChildSets) {
    // A local index lets the search run the same way whether or not the caller passed pIndex.
    int32_t index = -1;
    if (set->FindChild(childID, &index)) {
      setName = name;
      if (pIndex) *pIndex = index;
      return set;
    }
  }
  setName = Symbol();
  if (pIndex) *pIndex = -1;
  return nullptr;
}

Ptr<DlgChildSet> DlgNode::FindChildSetByChildType(const MetaClassDescription* childType) const {
  for (const auto& [name, set] : mChildSets) {
    // Descriptions are compared by address, so a set whose child type merely derives from
    // childType does not match.
    if (set->GetChildTypeDescription() == childType) return set;
  }
  return nullptr;
}

bool DlgNode::HasChildren() const {
  for (const auto& [name, set] : mChildSets) {
    if (set->GetNumChildren() > 0) return true;
  }
  return false;
}

void DlgNode::SetChildSetParents() {
  // The link is built from the id the node has now; a node that is given a new id needs this call
  // again.
  for (const auto& [name, set] : mChildSets) set->mParent = DlgNodeLink(GetID(), 1);
}

// Only the first node of a chain keeps its owner in mPrev. For later nodes mPrev names a node, so
// the null id is answered instead.
DlgObjID DlgNode::GetChainOwnerID() const { return mFlags.Test(4) ? mPrev.GetID() : DlgObjID::Null; }

// The type is held in three places that must agree. Writing mChainContextTypeID directly would
// leave the links asking for the old type.
void DlgNode::SetChainContextType(int32_t type) {
  mChainContextTypeID = type;
  mPrev.mRequiredCCType = type;
  mNext.mRequiredCCType = type;
}

bool DlgNode::AdoptChainContextType(int32_t type) {
  // A node of type 1 offered 3 becomes 3 and answers true; offered 2 afterwards, it stays 3 and
  // answers false.
  if (mChainContextTypeID != 1) return mChainContextTypeID == type;
  SetChainContextType(type);
  return true;
}

void MetaBuilder<DlgNode>::BuildTypeDescription(MetaClassDescription& d) {
  // Sized exactly for the four bases and five fields added below, so a new member needs a larger
  // array. WeakPointerID, DlgStatePropKeyOwner and mChildSets get no entry, which leaves them out
  // of the member-wise form.
  static MetaMemberDescription sMembers[9];
  static MetaOperationDescription sOperations[1];
  d.AddFlags(eMetaClassFlag_Mark8);
  MetaMemberList<DlgNode> members(d, sMembers);
  members.AddBase<DlgObjIDOwner>("Baseclass_DlgObjIDOwner", eMetaMemberFlag_Mark20);
  members.AddBase<DlgVisibilityConditionsOwner>("Baseclass_DlgVisibilityConditionsOwner");
  members.AddBase<DlgObjectPropsOwner>("Baseclass_DlgObjectPropsOwner");
  members.AddBase<TaskOwner>("Baseclass_TaskOwner");
  members.Add("mPrev", &DlgNode::mPrev, eMetaMemberFlag_Mark20);
  members.Add("mNext", &DlgNode::mNext, eMetaMemberFlag_Mark20);
  members.Add("mName", &DlgNode::mName, eMetaMemberFlag_Mark20);
  members.Add("mFlags", &DlgNode::mFlags, eMetaMemberFlag_Mark20);
  members.Add("mChainContextTypeID", &DlgNode::mChainContextTypeID, eMetaMemberFlag_Mark20);
  MetaOperationList(d, sOperations).Add(eMetaOp_Serialize, &SerializeNode);
}
