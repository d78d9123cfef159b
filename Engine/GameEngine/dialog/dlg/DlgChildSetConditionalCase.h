// DlgChildSetConditionalCase: the case set of a Conditional node, holding
// DlgConditionalCase children in order. It adds nothing to the child-set
// base; the node enters it in its child-set map as "cases".
//
// Ownership: a member of its node; owns its cases. Threads: main thread, or
// the loading thread that reads the owning dialog.
#pragma once

#include "dialog/dlg/DlgChildSet.h"
#include "meta/MetaClassDescription.h"

class DlgChildSetConditionalCase : public DlgChildSet {
 public:
  MetaClassDescription* GetChildTypeDescription() override;  // DlgConditionalCase's
  MetaClassDescription* GetTypeDescription() override;       // "DlgChildSetConditionalCase"
};

template <> struct MetaTypeName<DlgChildSetConditionalCase> {
  static constexpr MetaName kName{"DlgChildSetConditionalCase"};
};

// No flags; member "Baseclass_DlgChildSet" (0x10); no operations of its own.
template <> struct MetaBuilder<DlgChildSetConditionalCase> {
  static constexpr MetaObjectOperations kOperations = DlgChildSetOperations<DlgChildSetConditionalCase>();
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};
