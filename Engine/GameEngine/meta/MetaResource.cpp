#include "meta/MetaResource.h"

#include <algorithm>

#include "core/Blowfish.h"
#include "core/MainHeap.h"
#include "meta/Meta.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "resources/ResourceLogicalLocation.h"

namespace {

// The answer for a failed New: 3 when the type can make objects (so memory
// ran out), 0 when it cannot make them at all.
int32_t NewFailure(const MetaClassDescription* d) {
  return d->mpObjectOperations && d->mpObjectOperations->mpNew ? eMetaOpResult_OutOfMemory : eMetaOpResult_Failed;
}

// Reads object o of type d from an opened stream: Serialize, then
// PostSerialize; the answer is the last one run (2 included, which a load
// refuses and a copy accepts). A stream that ran short or met corrupt data
// fails the read even when the serialisers did not notice.
int32_t ReadObject(void* o, MetaClassDescription* d, MetaStream& stream) {
  const int32_t r = Meta::SerializeObject(o, d, nullptr, &stream);
  if (!Meta::IsSuccess(r)) return r;
  return stream.HasReadFault() ? eMetaOpResult_Failed : r;
}

}  // namespace

// --- Requests ----------------------------------------------------------------------------------

LoadRequest::LoadRequest() : mpCipher(Blowfish::GetInstance()) {
  if (mpCipher) mpCipher->AddRef();
}

LoadRequest::~LoadRequest() {
  mpLocation = nullptr;
  mpStream = nullptr;
  if (mpCipher) Blowfish::Release(mpCipher);
  mpCipher = nullptr;
}

void LoadRequest::SetCipher(Blowfish* cipher) {
  if (cipher) cipher->AddRef();
  if (mpCipher) Blowfish::Release(mpCipher);
  mpCipher = cipher;
}

GetObjectsOfTypeInfo::GetObjectsOfTypeInfo(MetaClassDescription* wanted) : mpWantedType(wanted) {}

GetObjectsOfTypeInfo::~GetObjectsOfTypeInfo() { MainHeap::Free(mpObjects); }

bool GetObjectsOfTypeInfo::Append(void* object) {
  if (mCount == mCapacity) {
    const int32_t grow = std::max(mCapacity, 8);
    if (mCapacity > INT32_MAX - grow) return false;
    const int32_t capacity = mCapacity + grow;
    void** grown = static_cast<void**>(MainHeap::Alloc(sizeof(void*) * static_cast<size_t>(capacity), alignof(void*)));
    if (!grown) return false;
    std::copy(mpObjects, mpObjects + mCount, grown);
    MainHeap::Free(mpObjects);
    mpObjects = grown;
    mCapacity = capacity;
  }
  mpObjects[mCount++] = object;
  return true;
}

namespace Meta {

Ptr<DataStream> SerializeToMemory(void* o, MetaClassDescription* d, const Symbol& name, uint8_t compress,
                                  int32_t* pResult) {
  MetaStream stream;
  *pResult = eMetaOpResult_Failed;
  if (!stream.BeginWriteToMemory(ResourceAddress(name), compress)) return nullptr;
  const int32_t r = Meta::SerializeObject(o, d, nullptr, &stream);
  if (!Meta::IsSuccess(r)) {
    *pResult = r;
    stream.Close();
    return nullptr;
  }
  Ptr<DataStream> bytes = stream.CloseToDataStream();
  if (bytes) *pResult = eMetaOpResult_Succeeded;
  return bytes;
}

// --- Load ---------------------------------------------------------------------------------------

int32_t LoadFromResource(void*, MetaClassDescription* d, MetaMemberDescription*, void* pUserData) {
  LoadRequest* r = static_cast<LoadRequest*>(pUserData);
  if (!r || !d) return eMetaOpResult_Failed;
  r->mpObject = nullptr;
  MetaStream stream(r->mpCipher);
  if (!r->mpLocation) ResourceLogicalLocation::LocateConcreteLocation(r->mName, r->mpLocation);
  if (r->mpLocation) {
    if (r->mMode == LoadRequest::eMode_Load) {
      r->mpStream = r->mpLocation->OpenStream(r->mName, eResourceAccess_Read, 0);
      r->mbResult = static_cast<bool>(r->mpStream);
    } else if (r->mMode == LoadRequest::eMode_Query) {
      r->mbResult = r->mpLocation->HasResource(r->mName);
    }
  } else if (r->mMode != LoadRequest::eMode_Locate) {
    r->mbResult = false;
  }

  switch (r->mMode) {
    case LoadRequest::eMode_Locate: return r->mpLocation ? eMetaOpResult_Succeeded : eMetaOpResult_Failed;
    case LoadRequest::eMode_Query: return eMetaOpResult_Succeeded;
    case LoadRequest::eMode_Load: break;
    default: return eMetaOpResult_Failed;
  }

  const bool opened = r->mpStream && stream.Open(r->mpStream, MetaStream::eMode_Read, 0);
  r->mpStream = nullptr;  // the meta stream holds it while open
  if (!opened) return eMetaOpResult_Failed;
  const uint64_t start = stream.GetPos();
  void* object = d->New();
  if (!object) {
    stream.Close();
    return NewFailure(d);
  }
  r->mpObject = object;
  const int32_t result = ReadObject(object, d, stream);
  r->mSize = stream.GetPos() - start;
  stream.Close();
  // Only a read that answered 1 made the object; 2 (nothing done) fails the
  // load here as it does in the background loads.
  if (result == eMetaOpResult_Succeeded) return eMetaOpResult_Succeeded;
  // Nobody attaches a partly read object, so it would be lost: delete it here.
  d->Delete(object);
  r->mpObject = nullptr;
  return result == eMetaOpResult_OutOfMemory ? eMetaOpResult_OutOfMemory : eMetaOpResult_Failed;
}

// --- Save ---------------------------------------------------------------------------------------

int32_t SaveToResource(void* pObj, MetaClassDescription* d, MetaMemberDescription*, void* pUserData) {
  SaveRequest* s = static_cast<SaveRequest*>(pUserData);
  if (!s || !d || !s->mpLocation || !s->mpLocation->MakeResourceWritable(s->mName)) return eMetaOpResult_Failed;
  // The target is opened only once the whole object is in memory: a failing
  // serialiser never reaches the old resource.
  int32_t result = eMetaOpResult_Failed;
  Ptr<DataStream> bytes = SerializeToMemory(pObj, d, s->mName, s->mbCompress, &result);
  if (!bytes) return result == eMetaOpResult_OutOfMemory ? eMetaOpResult_OutOfMemory : eMetaOpResult_Failed;
  Ptr<DataStream> target = s->mpLocation->OpenStream(s->mName, eResourceAccess_Write, 1);
  if (!target) return eMetaOpResult_Failed;
  return bytes->CopyAllTo(target) ? eMetaOpResult_Succeeded : eMetaOpResult_Failed;
}

int32_t SaveToResourceAsync(void* pObj, MetaClassDescription* d, MetaMemberDescription*, void* pUserData,
                            uint32_t* pPending, AsyncStreamCallback completion) {
  SaveRequest* s = static_cast<SaveRequest*>(pUserData);
  if (!s || !d || !s->mpLocation || !pPending) return eMetaOpResult_Failed;
  AsyncStreamManager* manager = AsyncStreamManager::Get();
  while (*pPending != 0) {
    const uint32_t pending = *pPending;
    if (manager) manager->Wait(pending);
    // The completion clears the slot; one that does not (or a handle the
    // manager no longer knows) must not keep this loop waiting.
    if (*pPending == pending) *pPending = 0;
  }
  if (!s->mpLocation->MakeResourceWritable(s->mName)) return eMetaOpResult_Failed;
  int32_t result = eMetaOpResult_Failed;
  Ptr<DataStream> bytes = SerializeToMemory(pObj, d, s->mName, s->mbCompress, &result);
  if (!bytes) return eMetaOpResult_Failed;
  Ptr<DataStream> target = s->mpLocation->OpenStream(s->mName, eResourceAccess_Write, 1);
  if (!target) return eMetaOpResult_Failed;

  if (!manager) {
    // Without the stream manager (tools, tests that do not start
    // it) the copy runs now and the completion is called at once.
    const bool copied = bytes->CopyAllTo(target);
    AsyncStreamCompletion done;
    done.mParams.mpStream = target;
    done.mParams.mpSecondStream = bytes;
    done.mParams.mpCallback = completion;
    done.mParams.mpUserData = pObj;
    done.mStatus = copied ? eAsyncStream_Done : eAsyncStream_Failed;
    done.mBytesProcessed = copied ? static_cast<uint32_t>(bytes->GetSize()) : 0;
    target = nullptr;
    done.mParams.mpStream = nullptr;  // the file is complete and renamed before the completion runs
    if (completion) completion(done);
    return copied ? eMetaOpResult_Succeeded : eMetaOpResult_Failed;
  }

  AsyncStreamParams params;
  params.mpStream = target;
  params.mpSecondStream = bytes;
  params.mpCallback = completion;
  params.mpUserData = pObj;
  const uint32_t handle = manager->Copy(params);
  if (handle == 0) return eMetaOpResult_Failed;
  *pPending = handle;
  return eMetaOpResult_Succeeded;
}

// --- Delete -------------------------------------------------------------------------------------

int32_t DeleteObject(void* pObj, MetaClassDescription* d, MetaMemberDescription*, void*) {
  if (d) d->Delete(pObj);
  return eMetaOpResult_Succeeded;
}

int32_t DeleteFromLocation(void*, MetaClassDescription*, MetaMemberDescription*, void* pUserData) {
  DeleteRequest* r = static_cast<DeleteRequest*>(pUserData);
  return r && r->mpLocation && r->mpLocation->DeleteResource(r->mName) ? eMetaOpResult_Succeeded
                                                                        : eMetaOpResult_Failed;
}

// --- Copy ---------------------------------------------------------------------------------------

int32_t CopyFromLocation(void*, MetaClassDescription* d, MetaMemberDescription*, void* pUserData) {
  CopyRequest* c = static_cast<CopyRequest*>(pUserData);
  if (!c || !d || !c->mpSourceLocation) return eMetaOpResult_Failed;
  Ptr<DataStream> source = c->mpSourceLocation->OpenStream(c->mSourceName, eResourceAccess_Read, 0);
  return CopyThroughStream(source, d, c);
}

int32_t CopyThroughStream(const Ptr<DataStream>& source, MetaClassDescription* d, CopyRequest* c) {
  if (!c || !d) return eMetaOpResult_Failed;
  void* object = d->New();
  if (!object) return NewFailure(d);
  c->mpObject = object;
  int32_t read = eMetaOpResult_Failed;
  {
    MetaStream stream;
    if (source && stream.Open(source, MetaStream::eMode_Read, 0)) read = ReadObject(object, d, stream);
    stream.Close();
  }
  // A partly read object is never written over the destination.
  if (!IsSuccess(read)) {
    d->Delete(object);
    c->mpObject = nullptr;
    return read == eMetaOpResult_OutOfMemory ? eMetaOpResult_OutOfMemory : eMetaOpResult_Failed;
  }
  String name = c->mDestinationName;
  PerformOperation(object, d, nullptr, eMetaOp_SetObjectName, &name);

  const Ptr<ResourceConcreteLocation>& destination = c->mpDestinationLocation;
  if (!destination) return eMetaOpResult_Failed;
  const Symbol destinationName(c->mDestinationName);
  // An existing destination is replaced by the save itself; creating it
  // again first would empty it before the save is known to succeed.
  const bool created = !destination->HasResource(destinationName);
  if (created) {
    Ptr<DataStream> stream = destination->CreateResource(c->mDestinationName, eResourceAccess_Write);
    if (!stream) return eMetaOpResult_Failed;
  }
  SaveRequest save;
  save.mName = destinationName;
  save.mpLocation = destination;
  const int32_t saved = PerformResourceOperation(object, d, nullptr, eMetaOp_Save, &save);
  if (saved == eMetaOpResult_Succeeded) return eMetaOpResult_Succeeded;
  if (created) destination->DeleteResource(destinationName);  // leave no empty destination behind
  return eMetaOpResult_Failed;
}

// --- Object walks -------------------------------------------------------------------------------

int32_t GetObjectsOfType(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pUserData) {
  GetObjectsOfTypeInfo* info = static_cast<GetObjectsOfTypeInfo*>(pUserData);
  if (!info || !d) return eMetaOpResult_Failed;
  if (d == info->mpWantedType) {
    return info->Append(pObj) ? eMetaOpResult_Succeeded : eMetaOpResult_OutOfMemory;
  }
  if ((info->mFlags & GetObjectsOfTypeInfo::eFlag_AcceptDerived) && d->IsDerivedFrom(info->mpWantedType)) {
    return info->Append(d->CastToBaseClass(pObj, info->mpWantedType)) ? eMetaOpResult_Succeeded
                                                                       : eMetaOpResult_OutOfMemory;
  }
  return PerformOperationOnMembers(pObj, d, m, eMetaOp_GetObjectsOfType, &GetObjectsOfType, pUserData)
             ? eMetaOpResult_Succeeded
             : eMetaOpResult_Failed;
}

// --- Dispatch -----------------------------------------------------------------------------------

MetaOperation GetResourceDefaultOperation(int32_t id) {
  switch (id) {
    case eMetaOp_Load: return &LoadFromResource;
    case eMetaOp_GetObjectsOfType: return &GetObjectsOfType;
    case eMetaOp_Save: return &SaveToResource;
    case eMetaOp_CopyResource: return &CopyFromLocation;
    case eMetaOp_DeleteResource: return &DeleteFromLocation;
    case eMetaOp_Serialize: return &SerializeMembers;
    case eMetaOp_PostSerialize: return &PostSerializeMembers;
    case eMetaOp_DeleteObject: return &DeleteObject;
    default: return nullptr;
  }
}

int32_t PerformResourceOperation(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, int32_t id,
                                 void* pUserData) {
  if (!d) return eMetaOpResult_Failed;
  MetaOperation f = d->GetOperationSpecialization(id);
  if (!f) f = GetResourceDefaultOperation(id);
  if (!f) f = GetDefaultOperation(id);
  if (!f) return eMetaOpResult_NotHandled;
  return f(pObj, d, m, pUserData);
}

}  // namespace Meta
