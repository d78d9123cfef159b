// PreloadPackage: the lists of resources that a scene or a dialog is about to
// need, and the operations that hand those resources to the asynchronous
// object loader as one preload batch, ahead of the moment they are asked for.
//
// RuntimeDataScene ("preloadpackagerts") is the flat list of a scene's
// resources. RuntimeDataDialog ("preloadpackagertd") lists, per dialog node
// chain, the resources the chain uses with the seconds after the chain's start
// at which each is first and last in use, and for nodes inside a chain, which
// chain covers them and how far in they start. A key names a resource by its
// name Symbol and the Symbol of its type's name; keys of types this engine
// never registered are skipped.
//
// The dialog side remembers the last five node ids it preloaded (one queue for
// the whole run, newest first) and does not preload them again while they are
// remembered.
//
// Ownership: both records are ordinary resources, made, cached and freed
// through handles and their type descriptions. The records own their arrays.
// Threads: main thread only; the queue of recent nodes and the batches are not
// locked (the loads themselves run on the "Load" pool).
#pragma once

#include <cstdint>

#include "containers/DCArray.h"
#include "containers/Deque.h"
#include "core/String.h"
#include "core/Symbol.h"
#include "dialog/dlg/DlgObjID.h"
#include "meta/MetaClassDescription.h"

namespace PreloadPackage {

// One resource: its name and the Symbol of its type's registered name.
struct ResourceKey {
  Symbol mResourceName;                         // the resource's name
  uint64_t mMetaClassDescriptionCrc = 0;        // Symbol value of the type's name
};

// Seconds after a chain's start at which a resource is first and last in use.
struct ResourceSeenTimes {
  float mfEarliest = 0.0f;
  float mfLatest = 0.0f;
};

// The chain that covers a node, and the seconds from the chain's start to the node's.
struct StartNodeOffset {
  DlgObjID mStartNodeChain;                     // null id when made
  float fStartTimeSeconds = 0.0f;
};

class RuntimeDataScene {
 public:
  RuntimeDataScene() = default;                                   // no resources, no name
  RuntimeDataScene(const RuntimeDataScene& other) = default;      // copies the keys and the name

  void Preload(float delay, int32_t batchCount);                  // one batch of every registered key

  static int32_t OnSetObjectName(void* pObj, MetaClassDescription* d, MetaMemberDescription* m,
                                 void* pName);                    // 22: keeps the String as the name

  DCArray<ResourceKey> mResources;                                // the scene's resources
  String mName;                                                   // the resource name; not described
};

class RuntimeDataDialog {
 public:
  // One resource of one chain.
  struct DialogResourceInfo {
    ResourceKey mResourceKey;
    ResourceSeenTimes mResourceSeenTimes;
  };
  // The resources of the chain listed under mID (the chain's start).
  struct DlgObjIdAndResourceVector {
    DlgObjID mID;
    DCArray<DialogResourceInfo> mVector;
  };
  // A node without a list of its own: where in which chain it starts.
  struct DlgObjIdAndStartNodeOffset {
    DlgObjID mID;
    StartNodeOffset mOffset;
  };

  static constexpr int32_t kRecentNodeCount = 5;                  // nodes remembered as preloaded

  // A node's resources as one batch. Resources first seen after horizon
  // (when horizon > 0), or before start unless includeEarlier, are left out;
  // the others load (earliest - start + delay) seconds from now, at least 0.
  // True when the node has a list (or was preloaded recently); false, with
  // nothing queued or remembered, when it has none.
  bool PreloadNode(const DlgObjID& id, float delay, float horizon, float start, bool includeEarlier,
                   int32_t batchCount);
  // The node's own list from its start; otherwise the rest of the chain that
  // covers it, from the node's offset in that chain.
  void Preload(const DlgObjID& id, float delay, float horizon, int32_t batchCount);

  static const Deque<DlgObjID>& GetRecentlyPreloaded();           // newest first; tools and tests

  static int32_t OnSetObjectName(void* pObj, MetaClassDescription* d, MetaMemberDescription* m,
                                 void* pName);                    // 22: answers 1, keeps no name

  DCArray<DlgObjIdAndResourceVector> mDialogResourceVectors;      // per chain start
  DCArray<DlgObjIdAndStartNodeOffset> mStartNodeOffsets;          // per node inside a chain
};

}  // namespace PreloadPackage

#include "types/PreloadPackageTypeDescriptions.h"
