// The load operation (id 25) shared by the sound resource types whose files
// the audio thread opens itself (sound data, event banks): a load only finds
// the location that holds the name and makes an object of that name and
// location; no byte of the file is read here.
//
// Threads: the caller's (main thread or a load worker).
#pragma once

#include <cstdint>
#include <new>

#include "meta/MetaOperation.h"
#include "meta/MetaResource.h"
#include "resources/ResourceLogicalLocation.h"

// T is made with T(name, location). The request's exists flag (mbResult)
// tells whether the resource was found: at the location the request names,
// else anywhere under the master location (the location found is stored in
// the request). Mode 2 answers 1 with the new object when found; mode 1
// answers 1 (the flag carries the verdict); mode 0 answers 1 when a location
// is known; everything else answers 0.
template <class T>
int32_t LoadSoundResourceStandIn(LoadRequest* request) {
  if (!request) return eMetaOpResult_Failed;
  bool exists = false;
  if (request->mpLocation) {
    exists = request->mpLocation->HasResource(request->mName);
  } else {
    Ptr<ResourceConcreteLocation> found;
    ResourceLogicalLocation::LocateConcreteLocation(request->mName, found);
    request->mpLocation = found;
    exists = found != nullptr;
  }
  request->mbResult = exists;
  if (request->mMode == LoadRequest::eMode_Load) {
    if (!exists) return eMetaOpResult_Failed;
    T* object = new (std::nothrow) T(request->mName, request->mpLocation);
    if (!object) return eMetaOpResult_OutOfMemory;
    request->mpObject = object;
    return eMetaOpResult_Succeeded;
  }
  if (request->mMode == LoadRequest::eMode_Query) return eMetaOpResult_Succeeded;
  if (request->mMode == LoadRequest::eMode_Locate && request->mpLocation) return eMetaOpResult_Succeeded;
  return eMetaOpResult_Failed;
}
