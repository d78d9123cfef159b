// StringFilter: a set of texts that a text filter matches against, described
// so that filters can be stored as values of properties.
//
// Plain value of its holder; any thread may use its own.
#pragma once

#include "containers/Set.h"
#include "core/String.h"
#include "meta/MetaClassDescription.h"

struct StringFilter {
  Set<String> mFilterStrings;                      // empty by default
};

template <> struct MetaTypeName<StringFilter> { static constexpr MetaName kName{"StringFilter"}; };

// No flags; member "mFilterStrings" (Set<String,less<String>>).
template <> struct MetaBuilder<StringFilter> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
