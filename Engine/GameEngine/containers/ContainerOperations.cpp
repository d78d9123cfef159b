// The container meta-operations shared by every instantiation of a family,
// and the member-wise defaults the container operations fall back to.
#include "containers/ContainerDescriptions.h"

#include "containers/ContainerInterface.h"
#include "core/Crc.h"
#include "meta/Meta.h"
#include "meta/MetaMemberDescription.h"
#include "meta/MetaStream.h"
#include "meta/MetaStream_JSON.h"
#include "meta/SerializedVersionInfo.h"

namespace ContainerMeta {

bool StoredCountFits(MetaStream& stream, int32_t n) {
  if (n <= 0) return true;
  bool fits = true;
  if (stream.GetStreamType() == 1) {
    // A JSON stream has no sections to measure; its whole text bounds every count.
    const MetaStream_JSON* json = dynamic_cast<const MetaStream_JSON*>(&stream);
    fits = !json || static_cast<uint64_t>(n) <= json->GetTextSize();
  } else if (stream.GetStreamType() == 0) {
    const uint64_t size = stream.GetSize();
    const uint64_t pos = stream.GetPos();
    const uint64_t left = pos < size ? size - pos : 0;
    fits = static_cast<uint64_t>(n) <= left;
  }
  // A corrupt count is bad data, not a short read: say so in the stream's report.
  if (!fits) stream.AddError(0, String::Format("A stored count of %d elements is more than the data holds", n));
  return fits;
}

// One function for every array: the interface is each array's first base.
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

}  // namespace ContainerMeta
