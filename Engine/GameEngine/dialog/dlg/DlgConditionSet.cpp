/*
 * Copies, stores, reads back and renews a list of conditions whose concrete kinds are known only
 * through their type descriptions. Each of these paths asks a condition for its complete object
 * and type, lets that type do the work, and casts back to DlgCondition where the set has to hold
 * the result. The set is the sole owner, so a condition that cannot be added to the array is
 * deleted on the spot.
 */
#include "dialog/dlg/DlgConditionSet.h"

#include "containers/ContainerSerialize.h"
#include "core/MainHeap.h"
#include "core/Symbol.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/MetaMemberDescription.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"

namespace {

// The incoming pointer must address the DlgConditionSet part itself; the two virtuals then lead
// from there to the object that has the set as a base.
void CastConditionSetToConcrete(void** ppObj, MetaClassDescription** ppObjDescription) {
  if (!ppObj || !*ppObj) return;
  DlgConditionSet* set = static_cast<DlgConditionSet*>(*ppObj);
  if (ppObjDescription) *ppObjDescription = set->GetTypeDescription();
  *ppObj = set->GetMetaObject();
}

constexpr MetaObjectOperations MakeConditionSetOperations() {
  MetaObjectOperations table = MetaObjectOps<DlgConditionSet>::MakeTable();
  table.mpCastToConcrete = &CastConditionSetToConcrete;
  return table;
}

// A copy of the condition through its complete type's copy entry, or null
// when the type cannot copy or no memory is left.
DlgCondition* CopyCondition(DlgCondition& source) {
  MetaClassDescription* type = source.GetTypeDescription();
  if (!type || !type->mpObjectOperations || !type->mpObjectOperations->mpCopyConstruct) return nullptr;
  // The size is that of the concrete type, so a rule condition gets room for its rule too.
  void* block = MainHeap::Alloc(type->mClassSize, 16);
  if (!block) return nullptr;
  type->CopyConstruct(block, source.GetMetaObject());
  // The DlgCondition part need not start where the block does, so the pointer is found through the
  // type description.
  auto* copy = static_cast<DlgCondition*>(type->CastToBaseClass(block, GetTypeDescription<DlgCondition>()));
  // With no DlgCondition pointer to delete through, the object is destroyed by its own type and
  // the block freed separately.
  if (!copy) {
    type->Destroy(block);
    MainHeap::Free(block);
  }
  return copy;
}

// The first failure of two results (2 counts as success).
int32_t FirstConditionFailure(int32_t first, int32_t second) {
  // An earlier failure wins over a later one: failure A then failure B gives A, and success then B
  // gives B.
  return Meta::IsSuccess(first) ? second : first;
}

}  // namespace

const MetaObjectOperations MetaBuilder<DlgConditionSet>::kOperations = MakeConditionSetOperations();

DlgConditionSet::DlgConditionSet(const DlgConditionSet& other) { *this = other; }

DlgConditionSet& DlgConditionSet::operator=(const DlgConditionSet& other) {
  // Without this check, self-assignment would delete the conditions before copying them.
  if (this == &other) return *this;
  ClearConditions();
  for (const Ptr<DlgCondition>& condition : other.mConditions) {
    if (!condition) continue;
    DlgCondition* copy = CopyCondition(*condition);
    // A condition that cannot be copied is passed over, so the copy may be shorter than its
    // source; the rest keep their order.
    if (!copy) continue;
    if (!mConditions.Add(Ptr<DlgCondition>(copy))) delete copy;
  }
  return *this;
}

DlgConditionSet::~DlgConditionSet() { ClearConditions(); }

MetaClassDescription* DlgConditionSet::GetTypeDescription() { return ::GetTypeDescription<DlgConditionSet>(); }

void DlgConditionSet::ClearConditions() {
  for (Ptr<DlgCondition>& condition : mConditions) {
    // The slot is emptied before the delete, so the set never holds a pointer to a condition
    // already being destroyed.
    DlgCondition* doomed = condition.get();
    condition = nullptr;
    delete doomed;
  }
  mConditions.ClearElements();
}

// If two conditions share an id, the first in order is returned.
DlgCondition* DlgConditionSet::FindCondition(const DlgObjID& id) {
  for (Ptr<DlgCondition>& condition : mConditions) {
    if (condition && condition->GetID() == id) return condition.get();
  }
  return nullptr;
}

DlgCondition* DlgConditionSet::GetCondition(int32_t index) {
  if (index < 0 || index >= mConditions.GetSize()) return nullptr;
  return mConditions[index].get();
}

int32_t DlgConditionSet::OnSerialize(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pStream) {
  if (!pObj || !pStream) return eMetaOpResult_Failed;
  DlgConditionSet& set = *static_cast<DlgConditionSet*>(pObj);
  MetaStream& stream = *static_cast<MetaStream*>(pStream);
  MetaClassDescription* symbolType = ::GetTypeDescription<Symbol>();

  if (stream.GetMode() != MetaStream::eMode_Read) {
    // A condition that fails to write is reported, not passed over: the
    // written set could not be read back, and its caller must not keep a
    // file that claims success.
    int32_t count = set.mConditions.GetSize();
    stream.SerializeInt32(&count);
    int32_t result = eMetaOpResult_Succeeded;
    for (Ptr<DlgCondition>& condition : set.mConditions) {
      MetaClassDescription* type = condition->GetTypeDescription();
      Symbol name = type->GetDescriptionSymbol();
      // The name goes before the object because the reader needs it to choose the type to make. A
      // failure does not stop the loop, and the first one is returned.
      result = FirstConditionFailure(result, Meta::PerformSerialize(&name, symbolType, nullptr, &stream));
      result = FirstConditionFailure(result, Meta::PerformSerialize(condition->GetMetaObject(), type, nullptr, &stream));
    }
    return result;
  }

  int32_t count = 0;
  stream.SerializeInt32(&count);
  // Clearing comes before the count is checked, so a refused count leaves the set empty, not with
  // its old conditions.
  set.ClearConditions();
  // The count is checked against the stream before the loop relies on it; a negative one such as
  // -1 is refused as well.
  if (count < 0 || !ContainerMeta::StoredCountFits(stream, count)) return eMetaOpResult_Failed;
  MetaClassDescription* conditionType = ::GetTypeDescription<DlgCondition>();
  for (int32_t i = 0; i < count; ++i) {
    // The stored type names come from the file: only registered condition
    // kinds are made. After a failure the rest of the set cannot be found.
    Symbol name;
    const int32_t named = Meta::PerformSerialize(&name, symbolType, nullptr, &stream);
    if (!Meta::IsSuccess(named)) return named;
    MetaClassDescription* type = MetaClassDescription::FindBySymbol(name);
    // The type must derive from DlgCondition before anything is made, since the object is later
    // held as one.
    if (!type || !type->IsDerivedFrom(conditionType)) return eMetaOpResult_Failed;
    void* object = type->New();
    if (!object) return eMetaOpResult_OutOfMemory;
    const int32_t read = Meta::PerformSerialize(object, type, nullptr, &stream);
    auto* condition = static_cast<DlgCondition*>(type->CastToBaseClass(object, conditionType));
    // Anything but eMetaOpResult_Succeeded drops the object just made. Conditions read before it
    // stay in the set.
    if (read != eMetaOpResult_Succeeded || !condition) {
      // Deleted through its type with the pointer New gave, as the cast may have been what failed.
      type->Delete(object);
      return read != eMetaOpResult_Succeeded ? read : eMetaOpResult_Failed;
    }
    if (!set.mConditions.Add(Ptr<DlgCondition>(condition))) {
      delete condition;
      return eMetaOpResult_OutOfMemory;
    }
  }
  return eMetaOpResult_Succeeded;
}

// Every condition gets a new id, through the member-wise walk of its own type.
int32_t DlgConditionSet::OnRenewDlgObjIDs(void* pObj, MetaClassDescription*, MetaMemberDescription*,
                                          void* pUserData) {
  // A null object counts as nothing to renew, whereas OnSerialize reports it as a failure.
  if (!pObj) return eMetaOpResult_Succeeded;
  DlgConditionSet& set = *static_cast<DlgConditionSet*>(pObj);
  bool all = true;
  for (Ptr<DlgCondition>& condition : set.mConditions) {
    const int32_t renewed = Meta::DefaultRenewDlgObjIDs(condition->GetMetaObject(), condition->GetTypeDescription(),
                                                        nullptr, pUserData);
    // One failure does not stop the walk; the remaining conditions still get their turn.
    if (renewed != eMetaOpResult_Succeeded) all = false;
  }
  return all ? eMetaOpResult_Succeeded : eMetaOpResult_Failed;
}

// No member is added for the array, so the conditions are stored and renewed through these two
// operations.
void MetaBuilder<DlgConditionSet>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaOperationDescription sOps[2];
  MetaOperationList ops(d, sOps);
  ops.Add(eMetaOp_Serialize, &DlgConditionSet::OnSerialize);
  ops.Add(eMetaOp_RenewDlgObjIDs, &DlgConditionSet::OnRenewDlgObjIDs);
}
