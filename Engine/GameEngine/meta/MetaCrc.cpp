/*
 * Folds an object's contents into a running checksum by walking its type's member list.
 * ComputeCRC32 drives the walk and hands each member to the operation registered on that member's
 * type, or to itself when there is none, so nested records recurse down to the scalar and string
 * operations installed by RegisterCRC32Ops. One CRC32Info passes through the entire recursion and
 * carries the value forward, so the result depends on member order.
 */
#include "meta/MetaCrc.h"

#include "core/Crc.h"
#include "core/String.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaMemberDescription.h"
#include "platform/base/Console.h"

namespace {

template <class T>
int32_t AddBytesToCRC32(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pUserData) {
  // sizeof(T) covers the value exactly, since this is registered for plain scalars alone.
  CRC32Info* info = static_cast<CRC32Info*>(pUserData);
  if (!pObj || !info) return eMetaOpResult_Failed;
  info->mCrc = CRC32(info->mCrc, pObj, sizeof(T));
  return eMetaOpResult_Succeeded;
}

int32_t AddStringToCRC32(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pUserData) {
  CRC32Info* info = static_cast<CRC32Info*>(pUserData);
  if (!pObj || !info) return eMetaOpResult_Failed;
  info->mCrc = String::MetaAddToCRC32(*static_cast<const String*>(pObj), info->mCrc);
  return eMetaOpResult_Succeeded;
}

}  // namespace

namespace Meta {

int32_t ComputeCRC32(void* pObj, MetaClassDescription* pObjDescription, MetaMemberDescription* pContext,
                     void* pUserData) {
  CRC32Info* info = static_cast<CRC32Info*>(pUserData);
  if (!pObjDescription || !info) return eMetaOpResult_Failed;
  // Repeats the test made in the loop below because a caller can enter here directly; a left-out
  // value counts as success and leaves mCrc as it was.
  if ((pObjDescription->mFlags & eMetaClassFlag_NoCRC) || (pContext && (pContext->mFlags & eMetaMemberFlag_NoCRC))) {
    return eMetaOpResult_Succeeded;
  }
  if (info->mbTrace) {
    ConsoleErrorPrintf("%s\n", pObjDescription->GetTypeName().c_str());
  }
  bool allOk = true;
  // Bytes between members are never folded: an int32 at offset 0 and an int16 at offset 8 add 4
  // and then 2 bytes, whatever lies between them.
  for (MetaMemberDescription* m = pObjDescription->mpFirstMember; m; m = m->mpNextMember) {
    MetaClassDescription* type = m->mpMemberDesc;
    if (!type || (type->mFlags & eMetaClassFlag_NoCRC) || (m->mFlags & eMetaMemberFlag_NoCRC)) continue;
    MetaOperation f = type->GetOperationSpecialization(eMetaOp_AddToCRC32);
    if (!f) f = &ComputeCRC32;
    // A failing member does not end the walk, so mCrc still takes in the members after it and only
    // the result reports the failure.
    if (f(static_cast<char*>(pObj) + m->mOffset, type, m, info) == eMetaOpResult_Failed) allOk = false;
  }
  return allOk ? eMetaOpResult_Succeeded : eMetaOpResult_Failed;
}

// An int32 member whose type has no such operation would fall to ComputeCRC32, which finds no
// members there, folds nothing and still reports success.
void RegisterCRC32Ops() {
  InstallMetaOperation<bool, eMetaOp_AddToCRC32>(&AddBytesToCRC32<bool>);
  InstallMetaOperation<int8_t, eMetaOp_AddToCRC32>(&AddBytesToCRC32<int8_t>);
  InstallMetaOperation<uint8_t, eMetaOp_AddToCRC32>(&AddBytesToCRC32<uint8_t>);
  InstallMetaOperation<int16_t, eMetaOp_AddToCRC32>(&AddBytesToCRC32<int16_t>);
  InstallMetaOperation<uint16_t, eMetaOp_AddToCRC32>(&AddBytesToCRC32<uint16_t>);
  InstallMetaOperation<int32_t, eMetaOp_AddToCRC32>(&AddBytesToCRC32<int32_t>);
  InstallMetaOperation<uint32_t, eMetaOp_AddToCRC32>(&AddBytesToCRC32<uint32_t>);
  InstallMetaOperation<float, eMetaOp_AddToCRC32>(&AddBytesToCRC32<float>);
  InstallMetaOperation<int64_t, eMetaOp_AddToCRC32>(&AddBytesToCRC32<int64_t>);
  InstallMetaOperation<uint64_t, eMetaOp_AddToCRC32>(&AddBytesToCRC32<uint64_t>);
  InstallMetaOperation<double, eMetaOp_AddToCRC32>(&AddBytesToCRC32<double>);
  InstallMetaOperation<String, eMetaOp_AddToCRC32>(&AddStringToCRC32);
}

}  // namespace Meta
