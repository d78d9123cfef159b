// LocalizeInfo: the language and localisation flags that one localised text
// is meant for. The meaning of the bits and the match score between two words
// belong to the localisation registry.
//
// A plain value; any thread may use its own.
#pragma once

#include "meta/Flags.h"
#include "meta/MetaClassDescription.h"

struct LocalizeInfo {
  Flags mFlags;                                     // language and localisation bits; 0 by default

  bool operator==(const LocalizeInfo& other) const { return mFlags == other.mFlags; }
};

template <> struct MetaTypeName<LocalizeInfo> { static constexpr MetaName kName{"LocalizeInfo"}; };

// No flags; member mFlags (Flags, no named bits); no operations. Built in
// types/LanguageTypeDescriptions.cpp.
template <> struct MetaBuilder<LocalizeInfo> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
