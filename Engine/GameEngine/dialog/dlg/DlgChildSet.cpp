// The child set: ownership, look-ups and the meta-operations (DlgChildSet.h).
#include "dialog/dlg/DlgChildSet.h"

#include "containers/ContainerSerialize.h"
#include "dialog/dlg/DlgObjectReader.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/Meta.h"
#include "meta/MetaMemberDescription.h"
#include "meta/MetaResource.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"

namespace {

// A new object of the child's concrete type copied from it, as its DlgChild
// part; null when the type cannot make or copy one.
DlgChild* CloneChild(DlgChild* source) {
  // GetTypeDescription is virtual, so this is the concrete kind and not DlgChild; the copy
  // therefore includes the kind's own members.
  MetaClassDescription* type = source->GetTypeDescription();
  const MetaObjectOperations* ops = type ? type->mpObjectOperations : nullptr;
  // Checked before New because both operations are needed below; a type lacking either gives null
  // with nothing allocated.
  if (!ops || !ops->mpCopyConstruct || !ops->mpDestroy) return nullptr;
  // Made by the type's own New, so that Delete later frees it where it came from.
  void* copy = type->New();
  if (!copy) return nullptr;
  // New has already constructed a default object. It is destroyed in place so that the copy
  // constructor runs on bare storage in the same block.
  type->Destroy(copy);
  type->CopyConstruct(copy, source->GetMetaObject());
  // The cast may move the address, since the DlgChild part need not start the complete object.
  // Delete on failure therefore takes copy, the address that New gave.
  DlgChild* child = static_cast<DlgChild*>(type->CastToBaseClass(copy, GetTypeDescription<DlgChild>()));
  if (!child) type->Delete(copy);
  return child;
}

// The child's concrete type and complete object.
struct ChildConcrete {
  MetaClassDescription* mpType;
  void* mpObject;
};
// The two values belong together: an operation of the concrete type needs the address of the
// complete object, not that of its DlgChild part.
ChildConcrete ChildConcreteOf(DlgChild* child) { return {child->GetTypeDescription(), child->GetMetaObject()}; }

bool IsWriting(MetaStream& stream) { return stream.GetMode() == MetaStream::eMode_Write; }

// 74: the count, then per child its type's name and the object. Writing
// answers the first child that failed, else 1; reading stops at the first
// child that cannot be read and answers its failure, keeping the children
// read before it.
int32_t SerializeChildSet(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pUserData) {
  MetaStream* stream = static_cast<MetaStream*>(pUserData);
  if (!pObj || !stream) return eMetaOpResult_Failed;
  DlgChildSet& set = *static_cast<DlgChildSet*>(pObj);
  // When reading, n is the stored count, not the set's present size.
  const int32_t n = ContainerMeta::SerializeCount(*stream, set.mChildren.GetSize());
  if (IsWriting(*stream)) {
    int32_t result = eMetaOpResult_Succeeded;
    for (int32_t i = 0; i < set.mChildren.GetSize(); ++i) {
      const ChildConcrete c = ChildConcreteOf(set.mChildren[i].get());
      // The type name goes ahead of the object because a reader must know which kind to make
      // before it can read that kind's data.
      Symbol typeName = c.mpType->mHash;
      Meta::PerformSerialize(&typeName, GetTypeDescription<Symbol>(), nullptr, stream);
      const int32_t r = Meta::PerformSerialize(c.mpObject, c.mpType, nullptr, stream);
      // Writing continues after a failure so that the number of children attempted still matches
      // the count already written. If the second of three fails, the third is still written and
      // the second's result is returned.
      if (r != eMetaOpResult_Succeeded && result == eMetaOpResult_Succeeded) result = r;
    }
    return result;
  }
  // The count comes from the stream, so it is tested before any memory is reserved for it.
  if (stream->HasReadFault() || n < 0 || !ContainerMeta::StoredCountFits(*stream, n)) return eMetaOpResult_Failed;
  // Children already in the set are kept and the new ones go after them. The sum is made in 64
  // bits so that a large count cannot wrap: a capacity of 4 and a count of 3 ask for 7.
  if (!set.mChildren.Reserve(static_cast<int64_t>(set.mChildren.mCapacity) + n)) return eMetaOpResult_OutOfMemory;
  for (int32_t i = 0; i < n; ++i) {
    void* child = nullptr;
    const int32_t r = DlgObjectReader::ReadObjectAs(*stream, GetTypeDescription<DlgChild>(), &child);
    if (r != eMetaOpResult_Succeeded) return r;
    // ReadObjectAs was asked for the DlgChild type, so the void pointer already addresses the
    // DlgChild part and the plain cast holds. From here on the set owns the child.
    set.mChildren.Add(Ptr<DlgChild>(static_cast<DlgChild*>(child)));
  }
  return eMetaOpResult_Succeeded;
}

// 75: every child's post-serialisation through its own type; 1 when every
// child answered 1.
int32_t PostSerializeChildSet(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pUserData) {
  if (!pObj) return eMetaOpResult_Failed;
  DlgChildSet& set = *static_cast<DlgChildSet*>(pObj);
  // There is no early exit: one child's failure lowers the final answer but does not keep later
  // children from their own post-serialisation.
  bool all = true;
  for (int32_t i = 0; i < set.mChildren.GetSize(); ++i) {
    const ChildConcrete c = ChildConcreteOf(set.mChildren[i].get());
    if (Meta::PerformPostSerialize(c.mpObject, c.mpType, nullptr, static_cast<MetaStream*>(pUserData)) !=
        eMetaOpResult_Succeeded) {
      all = false;
    }
  }
  return all ? eMetaOpResult_Succeeded : eMetaOpResult_Failed;
}

// 15: every child in order, through its own type; the set's own members are
// not folded in.
int32_t AddChildSetToCRC32(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pUserData) {
  if (!pObj) return eMetaOpResult_Failed;
  DlgChildSet& set = *static_cast<DlgChildSet*>(pObj);
  // A CRC depends on order, so reordering the children can change the value even when no child has
  // changed.
  for (int32_t i = 0; i < set.mChildren.GetSize(); ++i) {
    const ChildConcrete c = ChildConcreteOf(set.mChildren[i].get());
    Meta::PerformOperation(c.mpObject, c.mpType, nullptr, eMetaOp_AddToCRC32, pUserData);
  }
  return eMetaOpResult_Succeeded;
}

// 28: the set's own members, then every child in order.
int32_t GetChildSetObjectsOfType(void* pObj, MetaClassDescription* pObjDescription, MetaMemberDescription* pContext,
                                 void* pUserData) {
  if (!pObj) return eMetaOpResult_Failed;
  // The default walk is called directly, because dispatching this operation on the set's own type
  // would lead back to this function.
  Meta::GetObjectsOfType(pObj, pObjDescription, pContext, pUserData);
  DlgChildSet& set = *static_cast<DlgChildSet*>(pObj);
  for (int32_t i = 0; i < set.mChildren.GetSize(); ++i) {
    const ChildConcrete c = ChildConcreteOf(set.mChildren[i].get());
    // A kind's own handler takes precedence; the default walk serves kinds that register none.
    MetaOperation f = c.mpType->GetOperationSpecialization(eMetaOp_GetObjectsOfType);
    (f ? f : &Meta::GetObjectsOfType)(c.mpObject, c.mpType, nullptr, pUserData);
  }
  return eMetaOpResult_Succeeded;
}

// 31: the set's own members renewed member-wise, then every child in order.
int32_t RenewChildSetIDs(void* pObj, MetaClassDescription* pObjDescription, MetaMemberDescription* pContext,
                         void* pUserData) {
  if (!pObj) return eMetaOpResult_Failed;
  Meta::DefaultRenewDlgObjIDs(pObj, pObjDescription, pContext, pUserData);
  DlgChildSet& set = *static_cast<DlgChildSet*>(pObj);
  for (int32_t i = 0; i < set.mChildren.GetSize(); ++i) {
    const ChildConcrete c = ChildConcreteOf(set.mChildren[i].get());
    Meta::PerformOperation(c.mpObject, c.mpType, nullptr, eMetaOp_RenewDlgObjIDs, pUserData);
  }
  // Success means that the walk was completed; the children's own answers are not passed on.
  return eMetaOpResult_Succeeded;
}

}  // namespace

// Children are cloned, not shared, because each set deletes its own. If room cannot be reserved,
// the copy has the parent link but no children.
DlgChildSet::DlgChildSet(const DlgChildSet& other) : mParent(other.mParent) {
  if (!mChildren.Reserve(other.mChildren.GetSize())) return;
  for (int32_t i = 0; i < other.mChildren.GetSize(); ++i) {
    // A child that cannot be cloned is skipped, which moves later ones down: if the second of
    // three fails, the third lands at index 1.
    if (DlgChild* copy = CloneChild(other.mChildren[i].get())) mChildren.Add(Ptr<DlgChild>(copy));
  }
}

DlgChildSet::~DlgChildSet() { Clear(); }

MetaClassDescription* DlgChildSet::GetTypeDescription() { return ::GetTypeDescription<DlgChildSet>(); }

void DlgChildSet::Clear() {
  for (int32_t i = 0; i < mChildren.GetSize(); ++i) {
    // The reference-count hook for DlgChild does nothing, so dropping the pointer alone would free
    // nothing. The virtual destructor lets this delete reach the concrete kind.
    delete mChildren[i].get();
    mChildren[i] = nullptr;
  }
  mChildren.ClearElements();
}

Ptr<DlgChild> DlgChildSet::GetChild(int32_t index) const {
  // The -1 that FindChild reports for a missing child also ends here as null.
  if (index < 0 || index >= mChildren.GetSize()) return nullptr;
  return mChildren[index];
}

// The first match wins. Entries are used without a null test here and in the look-ups below, so
// the list must hold no null child.
Ptr<DlgChild> DlgChildSet::FindChild(const DlgObjID& id, int32_t* pIndex) const {
  for (int32_t i = 0; i < mChildren.GetSize(); ++i) {
    if (mChildren[i]->GetID() == id) {
      if (pIndex) *pIndex = i;
      return mChildren[i];
    }
  }
  if (pIndex) *pIndex = -1;
  return nullptr;
}

Ptr<DlgChild> DlgChildSet::FindChildByChainStart(const DlgObjID& id) const {
  for (int32_t i = 0; i < mChildren.GetSize(); ++i) {
    // Compares the id of the first node in the child's chain, not the child's own id, which is
    // what FindChild matches.
    if (mChildren[i]->mLink.GetID() == id) return mChildren[i];
  }
  return nullptr;
}

int32_t DlgChildSet::CollectChildIDs(DCArray<DlgObjID>* out) const {
  // With a null list the call only counts the children.
  if (out) {
    for (int32_t i = 0; i < mChildren.GetSize(); ++i) out->Add(mChildren[i]->GetID());
  }
  return mChildren.GetSize();
}

void DlgChildSet::CollectChildIDsToSet(Set<DlgObjID, DlgObjIDLess>* out) const {
  if (!out) return;
  // Repeated ids merge here, while the list form above keeps them: ids 5, 7, 5 give three list
  // entries but two set entries.
  for (int32_t i = 0; i < mChildren.GetSize(); ++i) out->insert(mChildren[i]->GetID());
}

void MetaBuilder<DlgChildSet>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[2];
  static MetaOperationDescription sOperations[5];
  MetaMemberList<DlgChildSet> members(d, sMembers);
  members.Add("mChildren", &DlgChildSet::mChildren, eMetaMemberFlag_Mark20);
  members.Add("mParent", &DlgChildSet::mParent, eMetaMemberFlag_Mark20);
  // The list holds base-class pointers, so these operations have handlers of their own that reach
  // each child as its concrete type.
  MetaOperationList operations(d, sOperations);
  operations.Add(eMetaOp_Serialize, &SerializeChildSet);
  operations.Add(eMetaOp_PostSerialize, &PostSerializeChildSet);
  operations.Add(eMetaOp_AddToCRC32, &AddChildSetToCRC32);
  operations.Add(eMetaOp_GetObjectsOfType, &GetChildSetObjectsOfType);
  operations.Add(eMetaOp_RenewDlgObjIDs, &RenewChildSetIDs);
}
