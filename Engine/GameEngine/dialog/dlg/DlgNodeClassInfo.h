// DlgNodeClassInfo: the static class record of one node kind, and the
// process-wide registry of node kinds.
//
// A node answers its kind's record through DlgNode::GetClassName; the record
// names the kind first, then gives its class id, a copy of the kind's class
// flags, the kind's factory and its prototype node. Until the kind is
// registered the record is blank (empty name, class id 0, flags 0, no
// factory, no prototype).
//
// Every kind keeps, in its own .cpp, one static record, one static factory
// object (a DlgNodeFactoryOf<Kind> subclass) and one prototype node, and has
// a static RegisterClass() that calls Register on its record with those. The
// node-dialog manager's start-up registers the kinds in a fixed order; its
// shutdown clears the registry (the records keep their values).
//
// Ownership: static records, never freed; Ptr<DlgNodeClassInfo> owns nothing,
// and the registry holds pointers only.
// Threads: main thread (start-up and shutdown); FindByID's cache has no lock.
#pragma once

#include <cstdint>

#include "containers/DCArray.h"
#include "core/Symbol.h"
#include "handles/Ptr.h"
#include "meta/Flags.h"

class DlgNode;
class DlgNodeFactory;

struct DlgNodeClassInfo {
  Symbol mName;                                    // the registered class name ("Cancel Choices" ...)
  int32_t mClassID = 0;                            // 1 to 18
  Flags mClassFlags;                               // copy of the kind's GetClassFlags value
  DlgNodeFactory* mpFactory = nullptr;             // the kind's static factory; not owned
  DlgNode* mpPrototype = nullptr;                  // the kind's static prototype node; not owned

  // Fills the record in this order: name (the Symbol of the text), class id,
  // factory, class flags (the value a default-constructed node of the kind
  // answers), prototype; then appends the record to the node registry.
  void Register(const char* name, int32_t classID, DlgNodeFactory* factory, uint32_t classFlags,
                DlgNode* prototype);

  // The first registered record with that name (both halves equal); null when none.
  static Ptr<DlgNodeClassInfo> FindByName(const Symbol& name);
  // The record with that class id, through a cache that outlives ClearRegistry; null when none.
  static Ptr<DlgNodeClassInfo> FindByID(int32_t classID);
  // Empties the registry (the records are untouched, the storage stays).
  static void ClearRegistry();
  // The registered records in registration order.
  static const DCArray<Ptr<DlgNodeClassInfo>>& GetRegistry();
};

inline void PtrRefCountHook(DlgNodeClassInfo*, int) {}  // static records
