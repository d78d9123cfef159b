// The container meta-operations shared by every instantiation of a family,
// and the member-wise defaults the container operations fall back to.
#include "containers/ContainerDescriptions.h"

#include "containers/ContainerInterface.h"
#include "core/Crc.h"
#include "meta/Meta.h"
#include "meta/MetaMemberDescription.h"
#include "meta/MetaStream.h"
#include "meta/SerializedVersionInfo.h"

namespace ContainerMeta {

bool StoredCountFits(MetaStream& stream, int32_t n) {
  if (n <= 0) return true;
  if (stream.GetStreamType() != 0) return true;
  const uint64_t size = stream.GetSize();
  const uint64_t pos = stream.GetPos();
  const uint64_t left = pos < size ? size - pos : 0;
  return static_cast<uint64_t>(n) <= left;
}

int32_t ContainerFromString(void* pObj, MetaClassDescription*, MetaMemberDescription*, void*) {
  if (!pObj) return eMetaOpResult_Failed;
  ContainerInterface* container = static_cast<ContainerInterface*>(pObj);
  if (!container->IsKeyed()) container->ClearElements();
  return eMetaOpResult_Succeeded;
}

int32_t ContainerToString(void*, MetaClassDescription*, MetaMemberDescription*, void*) {
  return eMetaOpResult_Succeeded;
}

int32_t SArrayGetVersionInfo(void*, MetaClassDescription* pObjDescription, MetaMemberDescription* pContext,
                             void* pUserData) {
  if (pContext && (pContext->mFlags & eMetaMemberFlag_NotSerialized)) return eMetaOpResult_NotHandled;
  SerializedVersionInfo* info = static_cast<SerializedVersionInfo*>(pUserData);
  if (!info || !pObjDescription) return eMetaOpResult_Failed;
  info->mTypeSymbolCrc = pObjDescription->mHash.GetCRC();
  info->mSize = static_cast<int32_t>(pObjDescription->mClassSize);
  info->mbBlocked = true;
  const String name = pObjDescription->GetTypeName();
  info->mVersionCrc = CRC32(info->mVersionCrc, name.c_str(), name.length());
  return eMetaOpResult_Succeeded;
}

int32_t SerializeMembersDefault(void* pObj, MetaClassDescription* pObjDescription, MetaMemberDescription* pContext,
                                void* pUserData) {
  MetaStream* stream = static_cast<MetaStream*>(pUserData);
  if (!pObj || !pObjDescription || !stream) return eMetaOpResult_Failed;
  if (pObjDescription->HasFlags(eMetaClassFlag_NotSerialized) ||
      (pContext && (pContext->mFlags & eMetaMemberFlag_NotSerialized))) {
    return eMetaOpResult_NotHandled;
  }
  if (stream->GetMode() == MetaStream::eMode_Write) {
    if (SerializedVersionInfo* info = GetSerializedVersionInfo(pObjDescription)) stream->AddVersionInfo(*info);
  }
  bool ok = true;
  for (MetaMemberDescription* m = pObjDescription->mpFirstMember; m; m = m->mpNextMember) {
    MetaClassDescription* type = m->mpMemberDesc;
    if (!type || (m->mFlags & eMetaMemberFlag_NotSerialized) || type->HasFlags(eMetaClassFlag_NotSerialized)) continue;
    const bool blocked = !(m->mFlags & eMetaMemberFlag_NoBlock) && !type->HasFlags(eMetaClassFlag_NoBlock);
    if (blocked) stream->BeginBlock();
    const int32_t r = ElementSerialize(type)(static_cast<char*>(pObj) + m->mOffset, type, m, stream);
    if (blocked) stream->EndBlock();
    ok = ok && (r == eMetaOpResult_Succeeded || r == eMetaOpResult_NotHandled);
  }
  return ok ? eMetaOpResult_Succeeded : eMetaOpResult_Failed;
}

int32_t PostSerializeMembersDefault(void* pObj, MetaClassDescription* pObjDescription, MetaMemberDescription*,
                                    void* pUserData) {
  if (!pObj || !pObjDescription) return eMetaOpResult_Failed;
  for (MetaMemberDescription* m = pObjDescription->mpFirstMember; m; m = m->mpNextMember) {
    MetaClassDescription* type = m->mpMemberDesc;
    if (!type || (m->mFlags & eMetaMemberFlag_NotSerialized) || type->HasFlags(eMetaClassFlag_NotSerialized)) continue;
    const int32_t r = ElementPostSerialize(type)(static_cast<char*>(pObj) + m->mOffset, type, m, pUserData);
    if (r != eMetaOpResult_Succeeded) return r;
  }
  return eMetaOpResult_Succeeded;
}

}  // namespace ContainerMeta
