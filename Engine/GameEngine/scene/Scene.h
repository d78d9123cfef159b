// Scene: the resource (extension "scene") that scripts open: a named set of
// agents with their start properties, plus the scenes it references, each held
// with a lock so that a referenced scene stays in memory with this one.
//
// A scene remembers the cache record it was attached under (AddToCache) so
// that script functions can hand it out as a handle (GetHandle).
//
// Ownership: loaded scenes belong to the object cache like every resource. A
// scene owns its references (one lock each) and a plain back-reference to its
// own record (no count: the record is kept alive by the handles to it).
// Threads: main thread.
#pragma once

#include <cstdint>

#include "containers/DCArray.h"
#include "core/String.h"
#include "handles/Handle.h"
#include "handles/HandleDescriptions.h"
#include "handles/Ptr.h"
#include "meta/MetaStream.h"
#include "scene/SceneForward.h"
#include "types/SceneTypeDescriptions.h"

// Provisional: agents, the agent-info list and its index, cameras, lights,
// shadow layers, property callbacks and the scene's run-time preload data do
// not exist yet. A scene reads and writes its members and an empty agent-info
// list; a stored scene that holds agent infos is refused.
class Scene {
 public:
  Scene() = default;                                        // time scale 1, inactive, shown, no name
  Scene(const Scene& other);                                // members and references; cached under no record
  Scene& operator=(const Scene&) = delete;
  virtual ~Scene() = default;                               // drops the references' locks

  Handle<Scene> GetHandle() const;                          // a handle on the scene's own record; empty when uncached
  HandleObjectInfo* GetHandleObjectInfo() const { return mpHandleObjectInfo.get(); }  // or null
  // Provisional: the scene's own agent is the live agent named like the
  // scene whose scene is this one, until the scene keeps agent records.
  Agent* GetSceneAgent() const;
  void SetHidden(bool hidden) { mbHidden = hidden; }

  // The agent-info list's block: the count, then the infos (none yet).
  int32_t SerializeAgentInfos(MetaStream& stream);          // 1, or 0 for a stored list that is not empty

  // The meta-operations the description installs.
  static int32_t OnSerialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream);      // 74
  static int32_t OnPostSerialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream);  // 75
  static int32_t OnGetLength(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pFloat);       // 11
  static int32_t OnSetObjectName(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pName);    // 22
  static int32_t OnGetObjectName(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pString);  // 24
  static int32_t OnAddToCache(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pRecord);     // 72
  static int32_t OnSetupChoreResource(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* u);   // 2
  static int32_t OnTouchHandles(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pFloat);    // 54

  // Described members.
  float mTimeScale = 1.0f;                                  // not serialised
  bool mbActive = false;                                    // not serialised
  bool mbHidden = false;
  String mName;
  DCArray<HandleLock<Scene>> mReferencedScenes;             // each element holds one lock on its scene

  Ptr<HandleObjectInfo> mpHandleObjectInfo;                 // the record this scene is cached under, or null
};
