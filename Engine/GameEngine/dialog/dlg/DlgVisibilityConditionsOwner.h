// DlgVisibilityConditionsOwner: the base of every node and child of a node
// dialog that carries visibility conditions (mVisCond). No virtual
// operations; described with its one member.
//
// Ownership: the conditions are part of the owner. Threads: main thread.
#pragma once

#include "dialog/dlg/DlgVisibilityConditions.h"
#include "meta/MetaClassDescription.h"

class DlgVisibilityConditionsOwner {
 public:
  DlgVisibilityConditions mVisCond;               // the owner's visibility test
};

template <> struct MetaTypeName<DlgVisibilityConditionsOwner> {
  static constexpr MetaName kName{"DlgVisibilityConditionsOwner"};
};

// Flag 8; member "mVisCond"; no operations of its own.
template <> struct MetaBuilder<DlgVisibilityConditionsOwner> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
