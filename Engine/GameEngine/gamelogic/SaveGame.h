// SaveGame: the record at the heart of a save bundle (entry "default.save",
// extension "save"): the script to run again after a load, the poses of the
// agents that moved from their start poses, the run-time property sets the
// bundle holds and the dynamic patch sets that were enabled. Stored member
// by member, in the order below.
//
// Ownership: records are objects of bundle entries (the object cache).
// Threads: main thread.
#pragma once

#include "containers/DCArray.h"
#include "containers/Set.h"
#include "core/Quaternion.h"
#include "core/String.h"
#include "core/Symbol.h"
#include "core/Vector.h"
#include "meta/MetaClassDescription.h"

class Agent;

class SaveGame {
 public:
  // Where one agent stood (its node's local transform) and what it hung on.
  struct AgentInfo {
    Symbol mAgentName;
    Vector3 mPosition{0.0f, 0.0f, 0.0f};
    Quaternion mQuaternion;                      // (0, 0, 0, 1)
    bool mbAttached = false;
    Symbol mAttachedToAgent;                     // the agent owning the parent node
    Symbol mAttachedToNode;                      // empty when the parent is that agent's root node
  };

  static constexpr const char* kEntryName = "default.save";            // its entry in a save bundle
  static constexpr const char* kWritebackCacheSet = "Writeback Cache"; // a patch set never recorded
  static constexpr float kMovedDistanceSquared = 1e-12f;               // from the start position
  static constexpr float kMovedRotation = 0.001f;                      // per quaternion component

  void FillEnabledDynamicSets();                 // dynamic, enabled patch sets but the write-back cache
  void FillAgentInfo();                          // every live agent that moved; excluded ones marked
  static bool HasMoved(Agent* agent, AgentInfo* out);  // pose (node or mover) against the start pose

  String mLuaDoFile;                             // the start-up script to run after a load
  DCArray<AgentInfo> mAgentInfo;                 // moved agents, in agent-list order
  Set<Symbol> mRuntimePropNames;                 // run-time sets held by the bundle
  Set<Symbol> mEnabledDynamicSets;               // patch sets to enable after a load
};

template <> struct MetaTypeName<SaveGame> { static constexpr MetaName kName{"SaveGame"}; };
template <> struct MetaTypeName<SaveGame::AgentInfo> { static constexpr MetaName kName{"SaveGame::AgentInfo"}; };

// Extension "save"; members mLuaDoFile, mAgentInfo, mRuntimePropNames,
// mEnabledDynamicSets; operations 74 (member-wise) and 22 (does nothing).
template <> struct MetaBuilder<SaveGame> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
// Members mAgentName, mPosition, mQuaternion, mbAttached, mAttachedToAgent,
// mAttachedToNode.
template <> struct MetaBuilder<SaveGame::AgentInfo> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
