// Stub until the real class lands.
// DlgVisibilityConditionsOwner: the base through which nodes and children
// hold their visibility conditions.
#pragma once

#include "dialog/dlg/DlgVisibilityConditions.h"
#include "meta/MetaClassDescription.h"

class DlgVisibilityConditionsOwner {
 public:
  DlgVisibilityConditions mVisCond;
};

template <> struct MetaTypeName<DlgVisibilityConditionsOwner> {
  static constexpr MetaName kName{"DlgVisibilityConditionsOwner"};
};

template <> struct MetaBuilder<DlgVisibilityConditionsOwner> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
