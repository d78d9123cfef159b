// DlgConditionRule: a condition that holds while its game-logic rule's
// conditions hold.
//
// Ownership: owned by its condition set; owns its rule by value.
// Threads: main thread.
#pragma once

#include "dialog/dlg/DlgCondition.h"
#include "gamelogic/Rule.h"
#include "meta/MetaClassDescription.h"

class DlgConditionRule : public DlgCondition {
 public:
  DlgConditionRule() = default;                   // a default rule
  DlgConditionRule(const DlgConditionRule& other) = default;  // the id and a copy of the rule
  DlgConditionRule& operator=(const DlgConditionRule& other) = default;
  ~DlgConditionRule() override = default;

  // A new DlgConditionInstanceRule of this condition.
  DlgConditionInstance* CreateInstance() override;
  MetaClassDescription* GetTypeDescription() override;  // DlgConditionRule's
  void* GetMetaObject() override { return this; }

  Rule mRule;                                     // the rule tested
};

template <> struct MetaTypeName<DlgConditionRule> { static constexpr MetaName kName{"DlgConditionRule"}; };

// No flags; members "Baseclass_DlgCondition" (0x10), "mRule"; no operations
// of its own; the cast goes through the DlgObjIDOwner part.
template <> struct MetaBuilder<DlgConditionRule> {
  static constexpr MetaObjectOperations kOperations = DlgObjectOperations<DlgConditionRule>();
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};
