// DlgNodeInstanceParallel: the running instance of a parallel node, and the
// record of one of its elements (ElemInstanceData).
//
// The record is a registered type holding the element's id; the parallel
// instance keeps no saved state of its own.
//
// The instance: reference-counted (DlgContext), main thread. The record:
// a plain value; any thread may use its own.
#pragma once

#include "dialog/dlg/DlgNodeInstance.h"
#include "meta/DlgObjID.h"
#include "meta/MetaClassDescription.h"

// Provisional: the node-dialog runtime (the instance's element instances and
// their playing) is not built yet; the class only holds the element record.
class DlgNodeInstanceParallel : public DlgNodeInstance {
 public:
  using DlgNodeInstance::DlgNodeInstance;

  struct ElemInstanceData {
    DlgObjID mElemID;                               // the element's id (null by default)
  };
};

template <> struct MetaTypeName<DlgNodeInstanceParallel::ElemInstanceData> {
  static constexpr MetaName kName{"DlgNodeInstanceParallel::ElemInstanceData"};
};

// No flags; member "mElemID" (DlgObjID); no operations of its own (built in
// types/DialogTypeDescriptions.cpp).
template <> struct MetaBuilder<DlgNodeInstanceParallel::ElemInstanceData> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
