// The case instance of a Conditional node (DlgConditionalCaseInstance.h).
#include "dialog/dlg/DlgConditionalCaseInstance.h"

DlgConditionalCaseInstance::DlgConditionalCaseInstance(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg,
                                                       const WeakPtr<DlgNode>& node, const DlgObjID& childID)
    : DlgChildInstance(parent, dlg, node, childID) {}

DlgConditionalCaseInstance::~DlgConditionalCaseInstance() = default;
