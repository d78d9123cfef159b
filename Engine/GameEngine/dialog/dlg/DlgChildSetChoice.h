// DlgChildSetChoice: the choice set of a Choices node, holding DlgChoice children in
// order. It adds nothing to the child-set base; the node enters it in its
// child-set map as "choices".
//
// Ownership: a member of its node; owns its children. Threads: main thread,
// or the loading thread that reads the owning dialog.
#pragma once

#include "dialog/dlg/DlgChildSet.h"
#include "meta/MetaClassDescription.h"

class DlgChildSetChoice : public DlgChildSet {
 public:
  MetaClassDescription* GetChildTypeDescription() override;  // DlgChoice's
  MetaClassDescription* GetTypeDescription() override;       // "DlgChildSetChoice"
};

template <> struct MetaTypeName<DlgChildSetChoice> { static constexpr MetaName kName{"DlgChildSetChoice"}; };

// No flags; member "Baseclass_DlgChildSet" (0x10); no operations of its own.
template <> struct MetaBuilder<DlgChildSetChoice> {
  static constexpr MetaObjectOperations kOperations = DlgChildSetOperations<DlgChildSetChoice>();
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};
