// DlgConditionalCaseInstance: the run-time state of one case of a Conditional
// node: a context of its own (derived from the Conditional instance), the
// case's visibility test and its died-off state. It adds nothing else to the
// child instance; the case's create-instance operation makes it and
// registers the case's died-off key.
//
// Ownership: reference-counted (DlgContext). Threads: main thread.
#pragma once

#include "dialog/dlg/DlgChildInstance.h"
#include "handles/Handle.h"
#include "handles/Ptr.h"
#include "handles/WeakPointer.h"
#include "meta/DlgObjID.h"
#include "meta/MetaClassDescription.h"

class Dlg;
class DlgNode;

class DlgConditionalCaseInstance : public DlgChildInstance {
 public:
  DlgConditionalCaseInstance(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg, const WeakPtr<DlgNode>& node,
                             const DlgObjID& childID);
  ~DlgConditionalCaseInstance() override;
};

template <> struct MetaTypeName<DlgConditionalCaseInstance> {
  static constexpr MetaName kName{"DlgConditionalCaseInstance"};
};
