// The serialise operations of the core value types (CoreTypeStreamOperations.h).
#include "meta/CoreTypeStreamOperations.h"

#include <cstdint>

#include "containers/ContainerSerialize.h"
#include "core/BinaryBuffer.h"
#include "core/Matrix4.h"
#include "core/PhonemeKey.h"
#include "core/Quaternion.h"
#include "core/String.h"
#include "core/Symbol.h"
#include "core/Vector.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/IntrinsicTypes.h"
#include "meta/Meta.h"
#include "meta/MetaStream.h"

namespace {

MetaStream* StreamOf(void* pUserData) { return static_cast<MetaStream*>(pUserData); }

int32_t SymbolSerialize(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pUserData) {
  MetaStream* stream = StreamOf(pUserData);
  if (!pObj || !stream) return eMetaOpResult_Failed;
  stream->SerializeSymbol(static_cast<Symbol*>(pObj));
  return eMetaOpResult_Succeeded;
}

int32_t Matrix4Serialize(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pUserData) {
  MetaStream* stream = StreamOf(pUserData);
  if (!pObj || !stream) return eMetaOpResult_Failed;
  Matrix4& m = *static_cast<Matrix4*>(pObj);
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) stream->SerializeFloat(&m.m[r][c]);
  }
  return eMetaOpResult_Succeeded;
}

// A stored byte count is untrusted: one above what is left of a binary
// stream's section is refused before anything is allocated (answer 0, the
// buffer left empty); one whose bytes cannot be allocated is stepped over
// (answer 3, the buffer left empty).
int32_t BinaryBufferSerialize(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pUserData) {
  MetaStream* stream = StreamOf(pUserData);
  if (!pObj || !stream) return eMetaOpResult_Failed;
  BinaryBuffer& buffer = *static_cast<BinaryBuffer*>(pObj);
  if (stream->GetMode() == MetaStream::eMode_Write) return buffer.Serialize(*stream, false);
  uint32_t size = 0;
  stream->SerializeUInt32(&size);
  buffer.Clear();
  if (size == 0) return eMetaOpResult_Succeeded;
  if (size > 0x7FFFFFFFu || !ContainerMeta::StoredCountFits(*stream, static_cast<int32_t>(size))) {
    return eMetaOpResult_Failed;
  }
  if (!buffer.SetData(static_cast<int32_t>(size), nullptr)) {
    stream->Advance(static_cast<int32_t>(size));
    return eMetaOpResult_OutOfMemory;
  }
  stream->Serialize(buffer.GetData(), size);
  return eMetaOpResult_Succeeded;
}

}  // namespace

void MetaBuilder<Matrix4>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaOperationDescription sOperations[1];
  d.AddFlags(eMetaClassFlag_NoBlock);
  MetaOperationList(d, sOperations).Add(eMetaOp_Serialize, &Matrix4Serialize);
}

namespace Meta {

int32_t SerializeVector3(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pUserData) {
  MetaStream* stream = static_cast<MetaStream*>(pUserData);
  if (!pObj || !stream) return eMetaOpResult_Failed;
  Vector3& v = *static_cast<Vector3*>(pObj);
  stream->SerializeFloat(&v.x);
  stream->SerializeFloat(&v.y);
  stream->SerializeFloat(&v.z);
  return eMetaOpResult_Succeeded;
}

int32_t SerializeQuaternion(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pUserData) {
  MetaStream* stream = static_cast<MetaStream*>(pUserData);
  if (!pObj || !stream) return eMetaOpResult_Failed;
  Quaternion& q = *static_cast<Quaternion*>(pObj);
  stream->SerializeFloat(&q.x);
  stream->SerializeFloat(&q.y);
  stream->SerializeFloat(&q.z);
  stream->SerializeFloat(&q.w);
  // A short read leaves the components it missed as they were: it answers 0
  // rather than 1, because the caller must learn that the rotation is not the
  // stored one.
  if (stream->GetMode() == MetaStream::eMode_Read && stream->HasReadFault()) return eMetaOpResult_Failed;
  return eMetaOpResult_Succeeded;
}

int32_t SerializePhonemeKey(void* pObj, MetaClassDescription* pObjDescription, MetaMemberDescription* pContext,
                            void* pUserData) {
  const int32_t r = Meta::SerializeMembers(pObj, pObjDescription, pContext, pUserData);
  return r == eMetaOpResult_Succeeded ? eMetaOpResult_Succeeded : eMetaOpResult_Failed;
}

void RegisterCoreTypeStreamOps() {
  InstallMetaOperation<Symbol, eMetaOp_Serialize>(&SymbolSerialize);
  GetTypeDescription<Vector3>();  // their builders carry id 74
  GetTypeDescription<Quaternion>();
  InstallMetaOperation<BinaryBuffer, eMetaOp_Serialize>(&BinaryBufferSerialize);
  GetTypeDescription<PhonemeKey>();
  GetTypeDescription<Matrix4>();
}

}  // namespace Meta
