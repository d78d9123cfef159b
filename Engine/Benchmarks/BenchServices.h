// The engine services that the benchmarks of scenes, animations and chores
// need (job memory, the cipher, the type registry, the resource master, the
// handle table and the object cache), made once per benchmark program.
#pragma once

#include "core/Blowfish.h"
#include "handles/HandleTable.h"
#include "handles/ObjectCacheManager.h"
#include "platform/JobMemory.h"
#include "resources/ResourceLogicalLocation.h"
#include "types/EngineTypeRegistration.h"

namespace benchsupport {

inline void EnsureEngineServices() {
  static const bool sReady = [] {
    JobMemory::Create();
    Blowfish::InitSharedInstance();
    RegisterEngineTypes();
    ResourceLogicalLocation::CreateMaster();
    HandleTable::CreateHandleTable();
    ObjectCacheManager::Create();
    return true;
  }();
  (void)sReady;
}

}  // namespace benchsupport
