// Stub until the real class lands.
// DlgObjectProps: the property sets of one dialog object. Only the stored
// flag word is here.
#pragma once

#include "meta/Flags.h"
#include "meta/MetaClassDescription.h"

class DlgObjectProps {
 public:
  Flags mFlags;                                    // which property sets exist
};

template <> struct MetaTypeName<DlgObjectProps> { static constexpr MetaName kName{"DlgObjectProps"}; };

template <> struct MetaBuilder<DlgObjectProps> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
