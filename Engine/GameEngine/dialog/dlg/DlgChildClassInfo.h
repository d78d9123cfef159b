// DlgChildClassInfo: the static class record of one child kind. A child
// answers its kind's record through DlgChild::GetClassName; the record names
// the kind first, then gives its class id. Until the kind is registered the
// record is blank (empty name, class id 0); the folder child's record is
// never registered and stays blank.
//
// Provisional: the registry, the prototype and the parent class id of a
// record are not built yet; only the two fields the child base reads.
//
// Ownership: static records, never freed; Ptr<DlgChildClassInfo> owns nothing.
// Threads: main thread.
#pragma once

#include <cstdint>

#include "core/Symbol.h"

struct DlgChildClassInfo {
  Symbol mName;                                    // the registered child kind name
  int32_t mClassID = 0;                            // 100 to 106
};

inline void PtrRefCountHook(DlgChildClassInfo*, int) {}  // static records
