// DlgIndexMaps: the three look-up maps a node dialog keeps: nodes by name,
// node by id, and the owner (folder or node) of a child by the child's id.
//
// Each is a hash map on the engine's pooled allocator whose key hashes to its
// low 32 bits and is compared in full (both halves). A look-up that inserts a
// missing key stores an empty array, a null pointer or the null id.
//
// Ownership: the maps own no node (Ptr<DlgNode> counts nothing; the dialog
// deletes its nodes). Threads: one thread at a time, as their dialog.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <utility>

#include "containers/DCArray.h"
#include "core/StdAllocator.h"
#include "core/Symbol.h"
#include "dialog/dlg/DlgNode.h"
#include "handles/Ptr.h"
#include "meta/DlgObjID.h"

// The index hash of an id or a name: its low 32 bits.
struct DlgLowHash {
  size_t operator()(const DlgObjID& id) const { return id.GetLow(); }
  size_t operator()(const Symbol& name) const { return static_cast<uint32_t>(name.GetCRC()); }
};

template <class K, class V>
using DlgIndexMap = std::unordered_map<K, V, DlgLowHash, std::equal_to<K>, StdAllocator<std::pair<const K, V>>>;

using DlgNodesByName = DlgIndexMap<Symbol, DCArray<Ptr<DlgNode>>>;  // a name -> the nodes of that name
using DlgNodeByID = DlgIndexMap<DlgObjID, Ptr<DlgNode>>;            // an id -> its node
using DlgOwnerByChildID = DlgIndexMap<DlgObjID, DlgObjID>;           // a child's id -> its folder or node
