// MetaResource: the default meta-operations that load, save, delete and copy
// resources and that collect the objects of a type inside an object, with
// the requests they take as user data.
//
//   id 25 Load             Meta::LoadFromResource     LoadRequest
//   id 68 Save             Meta::SaveToResource       SaveRequest
//   id 71 DeleteResource   Meta::DeleteFromLocation   DeleteRequest
//   id 70 CopyResource     Meta::CopyFromLocation     CopyRequest
//   id 76 DeleteObject     Meta::DeleteObject         (none)
//   id 28 GetObjectsOfType Meta::GetObjectsOfType     GetObjectsOfTypeInfo
//
// A load finds the resource through the location tree (from the master "<>"
// when the request names no location), reads it through a MetaStream and the
// type's Serialize and PostSerialize operations (MetaSerialize.h). A save
// serialises the whole object into memory first and touches the target only
// when that succeeded; the target is written through a replacing stream (a
// folder writes a new file and renames it over the old one when the stream
// closes after a complete write), so a failed save keeps the old resource.
// A failed load deletes the object it created.
//
// Ownership: requests belong to the caller; a successful load or copy hands
// its new object to the caller through the request.
// Threads: loads run on the main thread or the load workers, each call with
// its own MetaStream; SaveToResourceAsync runs on the main thread.
#pragma once

#include <cstdint>

#include "core/String.h"
#include "core/Symbol.h"
#include "handles/Ptr.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaOperation.h"
#include "resources/AsyncStreamManager.h"
#include "resources/DataStream.h"
#include "resources/ResourceConcreteLocation.h"

class Blowfish;
class HandleObjectInfo;

// User data of id 25 (and of the existence query of the handle records).
struct LoadRequest {
  enum Mode : int32_t {
    eMode_Locate = 0,  // find the location only; the answer says whether one was found
    eMode_Query = 1,   // does the resource exist: the answer is 1, mbResult holds the verdict
    eMode_Load = 2,    // read the object into mpObject
  };

  LoadRequest();                                   // empty name, no references, the shared cipher
  ~LoadRequest();                                  // releases location, stream and cipher
  LoadRequest(const LoadRequest&) = delete;
  LoadRequest& operator=(const LoadRequest&) = delete;

  void SetCipher(Blowfish* cipher);                // takes a reference on cipher, drops the old one

  int32_t mMode = eMode_Locate;                    // a Mode
  Symbol mName;                                    // the resource name
  Ptr<ResourceConcreteLocation> mpLocation;        // where it lies; null asks the load to find it
  Ptr<DataStream> mpStream;                        // the opened stream (internal to a load)
  Blowfish* mpCipher = nullptr;                    // counted reference handed to the MetaStream
  void* mpObject = nullptr;                        // result: the loaded object
  uint64_t mSize = 0;                              // result: bytes the read consumed
  bool mbResult = false;                           // result: existence verdict, or whether a stream was opened
};

// User data of id 68.
struct SaveRequest {
  HandleObjectInfo* mpHandleObjectInfo = nullptr;  // the record saving, or null
  Symbol mName;                                    // the resource name
  Ptr<ResourceConcreteLocation> mpLocation;        // the target location
  uint8_t mbCompress = 0;                          // compress large sections
};

// User data of id 71.
struct DeleteRequest {
  HandleObjectInfo* mpHandleObjectInfo = nullptr;
  Symbol mName;
  Ptr<ResourceConcreteLocation> mpLocation;
};

// User data of id 70.
struct CopyRequest {
  HandleObjectInfo* mpHandleObjectInfo = nullptr;  // the source record
  void* mpObject = nullptr;                        // result: the object read from the source
  Symbol mSourceName;
  String mDestinationName;
  Ptr<ResourceConcreteLocation> mpSourceLocation;
  Ptr<ResourceConcreteLocation> mpDestinationLocation;
};

// User data of id 28: the objects found, in walk order.
struct GetObjectsOfTypeInfo {
  explicit GetObjectsOfTypeInfo(MetaClassDescription* wanted);  // empty result
  ~GetObjectsOfTypeInfo();                                      // frees the result array
  GetObjectsOfTypeInfo(const GetObjectsOfTypeInfo&) = delete;
  GetObjectsOfTypeInfo& operator=(const GetObjectsOfTypeInfo&) = delete;

  bool Append(void* object);                       // grows by max(capacity, 8); false when no memory is left

  enum : uint32_t { eFlag_AcceptDerived = 2 };     // also take types derived from the wanted one

  int32_t mCount = 0;
  int32_t mCapacity = 0;
  void** mpObjects = nullptr;                      // main-heap block of mCapacity entries
  MetaClassDescription* mpWantedType = nullptr;
  uint32_t mFlags = 0;
};

namespace Meta {

// The whole meta stream of o (named `name`) written into memory, or null
// (*pResult says why).
Ptr<DataStream> SerializeToMemory(void* o, MetaClassDescription* d, const Symbol& name, uint8_t compress,
                                  int32_t* pResult);

// Default of id 25. Mode 2 answers 1 with the object in the request, 0 (or 3
// when memory ran out) with no object: a failed read deletes what it made.
int32_t LoadFromResource(void* pObj, MetaClassDescription* pObjDescription, MetaMemberDescription* pContext,
                         void* pUserData);
// Default of id 68: 1 when the whole object was written, else 0 (3 when
// memory ran out while serialising); the old resource stays on failure.
int32_t SaveToResource(void* pObj, MetaClassDescription* pObjDescription, MetaMemberDescription* pContext,
                       void* pUserData);
// Serialises now and copies into the target on a stream thread. *pPending
// holds the copy's request handle (0: none) until `completion` (which the
// caller makes clear it) has run; a save first waits for the pending one.
// The completion receives `pObj` as its user data. 1 when the copy was
// queued, else 0.
int32_t SaveToResourceAsync(void* pObj, MetaClassDescription* pObjDescription, MetaMemberDescription* pContext,
                            void* pUserData, uint32_t* pPending, AsyncStreamCallback completion);
// Default of id 76: the type's Delete; 1.
int32_t DeleteObject(void* pObj, MetaClassDescription* pObjDescription, MetaMemberDescription* pContext,
                     void* pUserData);
// Default of id 71: 1 when the location deleted the resource.
int32_t DeleteFromLocation(void* pObj, MetaClassDescription* pObjDescription, MetaMemberDescription* pContext,
                           void* pUserData);
// Default of id 70: opens the source and runs CopyThroughStream.
int32_t CopyFromLocation(void* pObj, MetaClassDescription* pObjDescription, MetaMemberDescription* pContext,
                         void* pUserData);
// Reads a new object from `source` into the request, names it, and saves it
// as the destination through the type's id 68. 1 only when the read and the
// save both succeeded.
int32_t CopyThroughStream(const Ptr<DataStream>& source, MetaClassDescription* pObjDescription,
                          CopyRequest* pRequest);
// Default of id 28: appends the object when it is of the wanted type (or
// derives from it, with eFlag_AcceptDerived), else walks its members.
int32_t GetObjectsOfType(void* pObj, MetaClassDescription* pObjDescription, MetaMemberDescription* pContext,
                         void* pUserData);

// The defaults above and those of ids 74 and 75 by id (null for other ids),
// and the calling pattern with them: the type's own function of id, else
// this default, else MetaOperation.h's default; 2 when there is none.
MetaOperation GetResourceDefaultOperation(int32_t id);
int32_t PerformResourceOperation(void* pObj, MetaClassDescription* pObjDescription,
                                 MetaMemberDescription* pContext, int32_t id, void* pUserData);

}  // namespace Meta
