// DlgNodeInstanceParallel: the running instance of a parallel node, and the
// record of one of its elements (ElemInstanceData).
//
// The record is a registered type holding the element's id; the parallel
// instance keeps no saved state of its own.
//
// Plain values; any thread may use its own.
#pragma once

#include "meta/DlgObjID.h"

// Provisional: the node-dialog runtime (the instance's element instances and
// their playing) is not built yet; the class only holds the element record.
class DlgNodeInstanceParallel {
 public:
  struct ElemInstanceData {
    DlgObjID mElemID;                               // the element's id (null by default)
  };
};

// Last: the record's description, so that every file that sees the record (and
// keeps it in a container) also sees that it is described.
#include "types/DialogTypeDescriptions.h"
