// The descriptions of the node-dialog run-time records that the engine's type
// registration owns: the saved element records of sequence and parallel node
// instances. The class headers include this header at their end, so every
// file that sees a record also sees its description, and containers of them
// (DCArray<DlgNodeInstanceSequence::ElemInstanceData>) find their element's
// description wherever they are used.
//
// Threads: as every description (built once under its getter lock).
#pragma once

#include "dialog/dlg/DlgNodeInstanceParallel.h"
#include "dialog/dlg/DlgNodeInstanceSequence.h"
#include "meta/DlgObjID.h"
#include "meta/MetaClassDescription.h"

template <> struct MetaTypeName<DlgNodeInstanceSequence::ElemInstanceData> {
  static constexpr MetaName kName{"DlgNodeInstanceSequence::ElemInstanceData"};
};
template <> struct MetaTypeName<DlgNodeInstanceParallel::ElemInstanceData> {
  static constexpr MetaName kName{"DlgNodeInstanceParallel::ElemInstanceData"};
};

// No flags; members "mElemID" (DlgObjID), "miCurNumUsesRemaining" (int32); no
// operations of its own.
template <> struct MetaBuilder<DlgNodeInstanceSequence::ElemInstanceData> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
// No flags; member "mElemID" (DlgObjID); no operations of its own.
template <> struct MetaBuilder<DlgNodeInstanceParallel::ElemInstanceData> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
