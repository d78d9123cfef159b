/*
 * Finds and runs the function a type has for an operation id, falling back on a default table when
 * the type has none. MetaOperationList::Add fills a type's records while the type is built;
 * PerformOperation later asks the type first and the table second. PerformOperationOnMembers
 * spreads one id over an object's members and folds their answers into one bool. The small
 * functions between them are the table's fallbacks, and what matters in each is its answer, since
 * 0 fails a member walk while 1 and 2 do not.
 */
#include "meta/MetaOperation.h"

#include <cassert>

#include "core/String.h"
#include "meta/Meta.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaCrc.h"
#include "meta/MetaMemberDescription.h"

void MetaOperationList::Add(int32_t id, MetaOperation function) {
  assert(mUsed < mCapacity && "more operations than records");
  if (mUsed >= mCapacity) return;
  // The record is taken before the duplicate check, so the nth Add uses the nth record on each
  // build. On a second build that record may already be linked, and clearing its mpNext below
  // would cut off the records behind it.
  MetaOperationDescription& record = mpRecords[mUsed++];
  // A record already linked (a second build of the same list) keeps its place;
  // InstallSpecializedMetaOperation ignores an id the type already has.
  if (mDescription.GetOperationSpecialization(id) != nullptr) return;
  record.id = id;
  record.mpOpFn = function;
  record.mpNext = nullptr;
  mDescription.InstallSpecializedMetaOperation(&record);
}

namespace Meta {

int32_t NotHandled(void*, MetaClassDescription*, MetaMemberDescription*, void*) {
  return eMetaOpResult_NotHandled;
}

int32_t NotImplemented(void*, MetaClassDescription*, MetaMemberDescription*, void*) {
  return eMetaOpResult_Failed;
}

int32_t Handled(void*, MetaClassDescription*, MetaMemberDescription*, void*) {
  return eMetaOpResult_Succeeded;
}

const char* FromStringSourceText(void* pUserData) {
  const String* source = static_cast<const String*>(pUserData);
  // A null source reads as empty text, so a parser needs no null check of its own.
  return source ? source->c_str() : "";
}

int32_t FromStringNotImplemented(void*, MetaClassDescription*, MetaMemberDescription*, void*) {
  return eMetaOpResult_Failed;
}

int32_t ToStringNotImplemented(void*, MetaClassDescription*, MetaMemberDescription*, void*) {
  return eMetaOpResult_Failed;
}

int32_t DefaultGetLength(void*, MetaClassDescription*, MetaMemberDescription*, void* pFloat) {
  if (pFloat) *static_cast<float*>(pFloat) = 0.0f;
  return eMetaOpResult_Failed;
}

// Passing itself as the default makes this recurse through nested members whose types register
// nothing. A type with no members ends the descent with 1, because an empty walk counts as
// success.
int32_t DefaultRenewDlgObjIDs(void* pObj, MetaClassDescription* pObjDescription,
                              MetaMemberDescription* pContext, void* pUserData) {
  return PerformOperationOnMembers(pObj, pObjDescription, pContext, eMetaOp_RenewDlgObjIDs,
                                   &DefaultRenewDlgObjIDs, pUserData)
             ? eMetaOpResult_Succeeded
             : eMetaOpResult_Failed;
}

int32_t DefaultGetVideoMemorySize(void*, MetaClassDescription*, MetaMemberDescription*, void* pBytes) {
  if (pBytes) *static_cast<uint32_t*>(pBytes) = 0;
  // Unlike DefaultGetLength, this answers success, so zero bytes is a valid result and not a
  // failure.
  return eMetaOpResult_Succeeded;
}

bool PerformOperationOnMembers(void* pObj, MetaClassDescription* pObjDescription, MetaMemberDescription*,
                               int32_t id, MetaOperation dflt, void* pUserData) {
  if (!pObjDescription) return true;
  bool allOk = true;
  for (MetaMemberDescription* m = pObjDescription->mpFirstMember; m; m = m->mpNextMember) {
    MetaClassDescription* type = m->mpMemberDesc;
    void* member = static_cast<char*>(pObj) + m->mOffset;
    MetaOperation f = type ? type->GetOperationSpecialization(id) : nullptr;
    if (!f) f = dflt;
    // A member without a type still reaches dflt, with a null description, so a default must
    // accept null.
    const int32_t result = f ? f(member, type, m, pUserData) : eMetaOpResult_NotHandled;
    // The call is made before this test, so a failure never stops the walk: answers 1, 0, 1 return
    // false, yet the third member was visited.
    allOk = allOk && result != eMetaOpResult_Failed;
  }
  return allOk;
}

MetaOperation GetDefaultOperation(int32_t id) {
  // Ids without an entry have no default here: 2 (the chore's standard track
  // set-up), 21 (version records), 25, 28, 68, 70, 71, 76 (resource load, save,
  // delete, copy and object walks), 72, 73 (handle records), 74, 75 (the
  // member-wise serialiser). Their callers name their own defaults.
  switch (id) {
    case eMetaOp_AddToChore: return &NotImplemented;
    case eMetaOp_ConvertFrom: return &ConvertFrom;
    case eMetaOp_CreateAnimMixer: return &NotImplemented;
    case eMetaOp_Equivalence: return &Equivalence;
    case eMetaOp_FromString: return &FromStringNotImplemented;
    case eMetaOp_GetLength: return &DefaultGetLength;
    case eMetaOp_LoadDependantResources: return &DefaultMetaOperation13;
    case eMetaOp_AddToCRC32: return &ComputeCRC32;
    case eMetaOp_ScriptObjectCreated: return &NotHandled;
    case eMetaOp_ScriptObjectReleased: return &NotHandled;
    case eMetaOp_SetObjectName: return &NotHandled;
    case eMetaOp_ToString: return &ToStringNotImplemented;
    case eMetaOp_GetObjectName: return &R7ObjectToString;
    case eMetaOp_RenewDlgObjIDs: return &DefaultRenewDlgObjIDs;
    case eMetaOp_Comparison: return &ComparisonNotImplemented;
    case eMetaOp_Arithmetic: return &ArithmeticNotImplemented;
    case eMetaOp_CreateComputedValue: return &NotImplemented;
    case eMetaOp_TouchHandles: return &NotHandled;
    case eMetaOp_GetVideoMemorySize: return &DefaultGetVideoMemorySize;
    // Null lets PerformOperation answer 2 for an unlisted id such as 74.
    default: return nullptr;
  }
}

int32_t PerformOperation(void* pObj, MetaClassDescription* pObjDescription, MetaMemberDescription* pContext,
                         int32_t id, void* pUserData) {
  if (!pObjDescription) return eMetaOpResult_Failed;
  MetaOperation f = pObjDescription->GetOperationSpecialization(id);
  if (!f) f = GetDefaultOperation(id);
  if (!f) return eMetaOpResult_NotHandled;
  return f(pObj, pObjDescription, pContext, pUserData);
}

}  // namespace Meta

int32_t DefaultMetaOperation13(void*, MetaClassDescription*, MetaMemberDescription*, void*) {
  return eMetaOpResult_NotHandled;
}

// The text is written although the answer is 0, so a caller must test the result, not the string,
// to learn whether the type names its objects.
int32_t R7ObjectToString(void*, MetaClassDescription*, MetaMemberDescription*, void* pString) {
  if (pString) *static_cast<String*>(pString) = "R7 Object";
  return eMetaOpResult_Failed;
}
