// DlgChildClassInfo: the static class record of one child kind, and the
// process-wide registry of child kinds.
//
// A child answers its kind's record through DlgChild::GetClassName; the
// record points first at the DlgChild part of the kind's prototype child,
// then names the kind, gives its class id and the class id of the node kind
// whose child sets hold such children. Until the kind is registered the
// record is blank; the folder child's record is never registered and stays
// blank.
//
// Every child kind keeps, in its own .cpp, one static record and one
// prototype child, and has a static RegisterClass() that calls Register on
// its record. There are no child factories.
//
// Ownership: static records, never freed; Ptr<DlgChildClassInfo> owns nothing.
// Threads: main thread.
#pragma once

#include <cstdint>

#include "containers/DCArray.h"
#include "core/Symbol.h"
#include "handles/Ptr.h"

class DlgChild;

struct DlgChildClassInfo {
  DlgChild* mpPrototype = nullptr;                 // the DlgChild part of the kind's prototype; not owned
  Symbol mName;                                    // the registered child kind name ("Choice" ...)
  int32_t mClassID = 0;                            // 100 to 106
  int32_t mParentClassID = 0;                      // the node kind holding such children

  // Fills the record (name, class id, parent class id, prototype) and
  // appends it to the child registry.
  void Register(const char* name, int32_t classID, int32_t parentClassID, DlgChild* prototype);

  // The first registered record with that class id; null when none.
  static Ptr<DlgChildClassInfo> FindByID(int32_t classID);
  // Empties the registry (the records are untouched, the storage stays).
  static void ClearRegistry();
  // The registered records in registration order.
  static const DCArray<Ptr<DlgChildClassInfo>>& GetRegistry();
};

inline void PtrRefCountHook(DlgChildClassInfo*, int) {}  // static records
