// DlgChildSetChoicesChildPost: the post-choice set of a Choices node, holding DlgChoicesChildPost children in
// order. It adds nothing to the child-set base; the node enters it in its
// child-set map as "post-choices".
//
// Ownership: a member of its node; owns its children. Threads: main thread,
// or the loading thread that reads the owning dialog.
#pragma once

#include "dialog/dlg/DlgChildSet.h"
#include "meta/MetaClassDescription.h"

class DlgChildSetChoicesChildPost : public DlgChildSet {
 public:
  MetaClassDescription* GetChildTypeDescription() override;  // DlgChoicesChildPost's
  MetaClassDescription* GetTypeDescription() override;       // "DlgChildSetChoicesChildPost"
};

template <> struct MetaTypeName<DlgChildSetChoicesChildPost> { static constexpr MetaName kName{"DlgChildSetChoicesChildPost"}; };

// No flags; member "Baseclass_DlgChildSet" (0x10); no operations of its own.
template <> struct MetaBuilder<DlgChildSetChoicesChildPost> {
  static constexpr MetaObjectOperations kOperations = DlgChildSetOperations<DlgChildSetChoicesChildPost>();
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};
