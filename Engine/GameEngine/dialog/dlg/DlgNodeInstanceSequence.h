// DlgNodeInstanceSequence: the running instance of a sequence node, and the
// saved state of one of its elements (ElemInstanceData).
//
// A sequence instance saves, per element in play order, the element's id and
// how many more times it may be chosen; those records go into the dialog
// state as a DCArray<DlgNodeInstanceSequence::ElemInstanceData>.
//
// The instance: reference-counted (DlgContext), main thread. The record:
// a plain value; any thread may use its own.
#pragma once

#include <cstdint>

#include "dialog/dlg/DlgNodeInstance.h"
#include "meta/DlgObjID.h"
#include "meta/MetaClassDescription.h"

// Provisional: the node-dialog runtime (the instance's play state, element
// instances, state keys, saving and restoring) is not built yet; the class only
// holds the saved-element record.
class DlgNodeInstanceSequence : public DlgNodeInstance {
 public:
  using DlgNodeInstance::DlgNodeInstance;

  struct ElemInstanceData {
    DlgObjID mElemID;                               // the element's id (null by default)
    int32_t miCurNumUsesRemaining = 0;              // how many more times the element may be chosen
  };
};

template <> struct MetaTypeName<DlgNodeInstanceSequence::ElemInstanceData> {
  static constexpr MetaName kName{"DlgNodeInstanceSequence::ElemInstanceData"};
};

// No flags; members "mElemID" (DlgObjID), "miCurNumUsesRemaining" (int32); no
// operations of its own (built in types/DialogTypeDescriptions.cpp).
template <> struct MetaBuilder<DlgNodeInstanceSequence::ElemInstanceData> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
