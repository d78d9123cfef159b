// DlgNodeClassInfo: the static class record of one node kind. A node answers
// its kind's record through DlgNode::GetClassName; the record names the kind
// first, then gives its class id. Until the kind is registered the record is
// blank (empty name, class id 0).
//
// Provisional: the registry (registering, finding by name or id, clearing),
// the class flags, the factory and the prototype of a record are not built
// yet; only the two fields the node base reads.
//
// Ownership: static records, never freed; Ptr<DlgNodeClassInfo> owns nothing.
// Threads: main thread.
#pragma once

#include <cstdint>

#include "core/Symbol.h"

struct DlgNodeClassInfo {
  Symbol mName;                                    // the registered class name
  int32_t mClassID = 0;                            // 1 to 18
};

inline void PtrRefCountHook(DlgNodeClassInfo*, int) {}  // static records
