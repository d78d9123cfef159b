// DlgConditionInput: a condition that holds on a player input; it carries
// nothing beyond the condition base.
//
// Ownership: owned by its condition set. Threads: main thread.
#pragma once

#include "dialog/dlg/DlgCondition.h"
#include "meta/MetaClassDescription.h"

class DlgConditionInput : public DlgCondition {
 public:
  DlgConditionInput() = default;
  DlgConditionInput(const DlgConditionInput& other) = default;  // the id
  DlgConditionInput& operator=(const DlgConditionInput& other) = default;
  ~DlgConditionInput() override = default;

  // A new DlgConditionInstanceInput of this condition.
  DlgConditionInstance* CreateInstance() override;
  MetaClassDescription* GetTypeDescription() override;  // DlgConditionInput's
  void* GetMetaObject() override { return this; }
};

template <> struct MetaTypeName<DlgConditionInput> { static constexpr MetaName kName{"DlgConditionInput"}; };

// No flags; member "Baseclass_DlgCondition" (0x10); no operations of its own;
// the cast goes through the DlgObjIDOwner part.
template <> struct MetaBuilder<DlgConditionInput> {
  static constexpr MetaObjectOperations kOperations = DlgObjectOperations<DlgConditionInput>();
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};
