// SceneSaveHooks: the calls the scene code makes into the save system, kept
// in the scene's folder so that the scene needs no save header. The save
// manager fills them when it starts (SaveLoadManager::Initialize); until then
// agents keep their run-time properties in cached sets of their own and no
// saved poses are applied.
//
// Threads: main thread only.
#pragma once

#include "core/String.h"
#include "handles/Handle.h"

class PropertySet;

struct SceneSaveHooks {
  // The save system's run-time set of that name, made empty when missing.
  Handle<PropertySet> (*mpGetRuntimeProperties)(const String& name) = nullptr;
  // Saved poses and attachments go to the agents that exist now.
  void (*mpApplyPendingAgentInfo)() = nullptr;
  // A released run-time set is clean again: the cache may drop it.
  void (*mpMarkRuntimePropertiesDisposable)(const Handle<PropertySet>& set) = nullptr;
};

SceneSaveHooks& GetSceneSaveHooks();
