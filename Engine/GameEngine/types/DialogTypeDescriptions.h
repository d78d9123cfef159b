// The builders of the node-dialog run-time records' descriptions: the saved
// element records of sequence and parallel node instances. The records'
// headers declare them (dialog/dlg/), so every file that sees a record also
// sees that it is described, and containers of them
// (DCArray<DlgNodeInstanceSequence::ElemInstanceData>) find their element's
// description wherever they are used; they are built here, with the engine's
// type registration.
//
// Threads: as every description (built once under its getter lock).
#pragma once

#include "dialog/dlg/DlgNodeInstanceParallel.h"
#include "dialog/dlg/DlgNodeInstanceSequence.h"
#include "meta/DlgObjID.h"
#include "meta/MetaClassDescription.h"
