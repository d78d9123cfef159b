// EnumDepthOfFieldType: the depth-of-field method of a camera or scene, as an
// enumeration wrapper (meta/EnumBase.h).
//
// Plain value; any thread may use its own.
#pragma once

#include <cstdint>

#include "meta/EnumBase.h"
#include "meta/MetaClassDescription.h"

// "eDepthOfFieldType_Default" = 1, "eDepthOfFieldType_Brush" = 2.
struct EnumDepthOfFieldType : EnumBase {
  enum : int32_t {
    eDepthOfFieldType_Default = 1,
    eDepthOfFieldType_Brush = 2,
  };
  int32_t mVal = eDepthOfFieldType_Default;
};

template <> struct MetaTypeName<EnumDepthOfFieldType> { static constexpr MetaName kName{"EnumDepthOfFieldType"}; };

// The wrapper family's description with the values listed above.
template <> struct MetaBuilder<EnumDepthOfFieldType> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
