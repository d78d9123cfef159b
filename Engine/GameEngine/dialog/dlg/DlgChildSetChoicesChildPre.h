// DlgChildSetChoicesChildPre: the pre-choice set of a Choices node, holding DlgChoicesChildPre children in
// order. It adds nothing to the child-set base; the node enters it in its
// child-set map as "pre-choices".
//
// Ownership: a member of its node; owns its children. Threads: main thread,
// or the loading thread that reads the owning dialog.
#pragma once

#include "dialog/dlg/DlgChildSet.h"
#include "meta/MetaClassDescription.h"

class DlgChildSetChoicesChildPre : public DlgChildSet {
 public:
  MetaClassDescription* GetChildTypeDescription() override;  // DlgChoicesChildPre's
  MetaClassDescription* GetTypeDescription() override;       // "DlgChildSetChoicesChildPre"
};

template <> struct MetaTypeName<DlgChildSetChoicesChildPre> { static constexpr MetaName kName{"DlgChildSetChoicesChildPre"}; };

// No flags; member "Baseclass_DlgChildSet" (0x10); no operations of its own.
template <> struct MetaBuilder<DlgChildSetChoicesChildPre> {
  static constexpr MetaObjectOperations kOperations = DlgChildSetOperations<DlgChildSetChoicesChildPre>();
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};
