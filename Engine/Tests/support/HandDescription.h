// A type description made by hand under a name that is not in the registry,
// standing for an older layout of a type; it frees its version record and
// caches when the test ends and never enters the registry.
#pragma once

#include "core/MainHeap.h"
#include "meta/MetaClassDescription.h"
#include "meta/SerializedVersionInfo.h"

class HandDescription {
 public:
  HandDescription(const char* name, uint32_t size) {
    mDescription.Initialize(name);
    mDescription.mClassSize = size;
  }
  ~HandDescription() {
    ReleaseSerializedVersionInfo(mDescription.mpVersionInfo);
    mDescription.mpVersionInfo = nullptr;
    mDescription.Release();
    MainHeap::Free(mDescription.mpSerializeAccel);
  }
  HandDescription(const HandDescription&) = delete;
  HandDescription& operator=(const HandDescription&) = delete;
  MetaClassDescription* get() { return &mDescription; }

 private:
  MetaClassDescription mDescription;
};
