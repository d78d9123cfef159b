// Stub until the real class lands.
// DlgVisibilityConditions: when a dialog node or child is visible. Only a
// flag word stands in for the conditions.
#pragma once

#include "meta/Flags.h"
#include "meta/MetaClassDescription.h"

class DlgVisibilityConditions {
 public:
  Flags mFlags;
};

template <> struct MetaTypeName<DlgVisibilityConditions> { static constexpr MetaName kName{"DlgVisibilityConditions"}; };

template <> struct MetaBuilder<DlgVisibilityConditions> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
