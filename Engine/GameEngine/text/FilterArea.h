// FilterArea: a named area of a text filter, one text ("mText") described as
// a value so that filter lists can be stored and edited like any property.
//
// Plain value of its holder; any thread may use its own.
#pragma once

#include "core/String.h"
#include "meta/MetaClassDescription.h"

struct FilterArea {
  String mText;                                    // empty by default
};

template <> struct MetaTypeName<FilterArea> { static constexpr MetaName kName{"FilterArea"}; };

// No flags; member "mText" (String).
template <> struct MetaBuilder<FilterArea> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
