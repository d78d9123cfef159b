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
// never registered are skipped. Definition ("preloadpackage") is the recorded
// form the dialog lists are prepared from; the engine only loads and stores it.
//
// The dialog side remembers the last five node ids it preloaded (one queue for
// the whole run, newest first) and does not preload them again while they are
// remembered.
//
// Ownership: the records are ordinary resources, made, cached and freed
// through handles and their type descriptions. The records own their arrays.
// Threads: main thread only; the queue of recent nodes and the batches are not
// locked (the loads themselves run on the "Load" pool).
#pragma once

#include <cstdint>

#include "containers/DCArray.h"
#include "containers/Deque.h"
#include "containers/Map.h"
#include "containers/Set.h"
#include "core/String.h"
#include "core/Symbol.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/DlgObjID.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaClassDescription.h"

namespace PreloadPackage {

// One resource: its name and the Symbol of its type's registered name.
// Keyed maps order keys by the name alone (unsigned 64-bit order), so two
// keys that differ only in their type address one entry.
struct ResourceKey {
  Symbol mResourceName;                         // the resource's name
  uint64_t mMetaClassDescriptionCrc = 0;        // Symbol value of the type's name

  bool operator<(const ResourceKey& other) const { return mResourceName < other.mResourceName; }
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

  RuntimeDataDialog() = default;                                  // no lists, the spare word 0
  RuntimeDataDialog(const RuntimeDataDialog& other);              // both lists; the spare word 0
  RuntimeDataDialog& operator=(const RuntimeDataDialog& other);   // both lists; the spare word kept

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

  // A word ahead of the lists that nothing reads yet: 0 when made or copied,
  // neither described nor stored.
  uint32_t mSpareWord = 0;
  DCArray<DlgObjIdAndResourceVector> mDialogResourceVectors;      // per chain start
  DCArray<DlgObjIdAndStartNodeOffset> mStartNodeOffsets;          // per node inside a chain
};

// What one dialog object's chain uses: per resource and per agent, when.
struct DialogResourceMap {
  Map<ResourceKey, ResourceSeenTimes> mDialogMap;                 // per resource key
  Map<Symbol, ResourceSeenTimes> mAgentMap;                       // per agent name
};

// The recorded form ("preloadpackage") from which the dialogs' run-time
// preload data is prepared: what each dialog object and each agent uses, the
// offsets of nodes inside chains, the agents visible by default and which
// agents each agent needs.
class Definition {
 public:
  Definition() = default;                                         // empty containers, the spare word 0
  Definition(const Definition& other);                            // every container; the spare word 0
  Definition& operator=(const Definition& other);                 // every container; the spare word kept

  // A word ahead of the containers that nothing reads yet: 0 when made or
  // copied, neither described nor stored.
  uint32_t mSpareWord = 0;
  Map<DlgObjID, DialogResourceMap> mDialogResourceMaps;           // per chain start
  Map<Symbol, DCArray<ResourceKey>> mAgentResourceMaps;           // per agent name
  Map<DlgObjID, StartNodeOffset> mStartNodeOffsets;               // per node inside a chain
  Set<Symbol> mDefaultVisibleAgents;                              // agent names
  Map<Symbol, Set<Symbol>> mAgentDependencies;                    // per agent: the agents it needs
};

}  // namespace PreloadPackage

// The records' descriptions, declared with the records so that every file that
// sees a record sees that it is described, and the arrays of records
// (DCArray<PreloadPackage::ResourceKey>, ...) find their element's description
// wherever they are used. The engine's type registration builds them
// (types/PreloadPackageTypeDescriptions.cpp). None has type or member flags;
// each is stored member by member in the order its builder adds the members.

template <> struct MetaTypeName<PreloadPackage::ResourceKey> {
  static constexpr MetaName kName{"PreloadPackage::ResourceKey"};
};
template <> struct MetaTypeName<PreloadPackage::ResourceSeenTimes> {
  static constexpr MetaName kName{"PreloadPackage::ResourceSeenTimes"};
};
template <> struct MetaTypeName<PreloadPackage::StartNodeOffset> {
  static constexpr MetaName kName{"PreloadPackage::StartNodeOffset"};
};
template <> struct MetaTypeName<PreloadPackage::RuntimeDataScene> {
  static constexpr MetaName kName{"PreloadPackage::RuntimeDataScene"};
};
template <> struct MetaTypeName<PreloadPackage::RuntimeDataDialog> {
  static constexpr MetaName kName{"PreloadPackage::RuntimeDataDialog"};
};
template <> struct MetaTypeName<PreloadPackage::RuntimeDataDialog::DialogResourceInfo> {
  static constexpr MetaName kName{"PreloadPackage::RuntimeDataDialog::DialogResourceInfo"};
};
template <> struct MetaTypeName<PreloadPackage::RuntimeDataDialog::DlgObjIdAndResourceVector> {
  static constexpr MetaName kName{"PreloadPackage::RuntimeDataDialog::DlgObjIdAndResourceVector"};
};
template <> struct MetaTypeName<PreloadPackage::RuntimeDataDialog::DlgObjIdAndStartNodeOffset> {
  static constexpr MetaName kName{"PreloadPackage::RuntimeDataDialog::DlgObjIdAndStartNodeOffset"};
};
template <> struct MetaTypeName<PreloadPackage::DialogResourceMap> {
  static constexpr MetaName kName{"PreloadPackage::DialogResourceMap"};
};
template <> struct MetaTypeName<PreloadPackage::Definition> {
  static constexpr MetaName kName{"PreloadPackage::Definition"};
};

// Members mResourceName (Symbol), mMetaClassDescriptionCrc (uint64); no
// operations of its own, so keys are stored, compared and checksummed member
// by member.
template <> struct MetaBuilder<PreloadPackage::ResourceKey> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
// Members mfEarliest, mfLatest (float).
template <> struct MetaBuilder<PreloadPackage::ResourceSeenTimes> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
// Members mStartNodeChain (DlgObjID), fStartTimeSeconds (float).
template <> struct MetaBuilder<PreloadPackage::StartNodeOffset> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
// Members mResourceKey, mResourceSeenTimes.
template <> struct MetaBuilder<PreloadPackage::RuntimeDataDialog::DialogResourceInfo> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
// Members mID (DlgObjID), mVector (DCArray of DialogResourceInfo).
template <> struct MetaBuilder<PreloadPackage::RuntimeDataDialog::DlgObjIdAndResourceVector> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
// Members mID (DlgObjID), mOffset (StartNodeOffset).
template <> struct MetaBuilder<PreloadPackage::RuntimeDataDialog::DlgObjIdAndStartNodeOffset> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
// Extension "preloadpackagerts"; member mResources; id 22 keeps the name
// (the name is no member: neither stored nor compared).
template <> struct MetaBuilder<PreloadPackage::RuntimeDataScene> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
// Extension "preloadpackagertd"; members mDialogResourceVectors,
// mStartNodeOffsets; id 22 answers 1 and keeps no name.
template <> struct MetaBuilder<PreloadPackage::RuntimeDataDialog> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
// Members mDialogMap, mAgentMap; no operations of its own.
template <> struct MetaBuilder<PreloadPackage::DialogResourceMap> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
// Extension "preloadpackage"; members mDialogResourceMaps,
// mAgentResourceMaps, mStartNodeOffsets, mDefaultVisibleAgents,
// mAgentDependencies; id 22 answers 1 and keeps no name.
template <> struct MetaBuilder<PreloadPackage::Definition> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
