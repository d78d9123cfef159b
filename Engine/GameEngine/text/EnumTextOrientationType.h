// EnumTextOrientationType: how a text render object faces the camera, as an
// enumeration wrapper (meta/EnumBase.h): "Screen", "WorldZ", "WorldXYZ".
//
// Plain value; any thread may use its own.
#pragma once

#include <cstdint>

#include "meta/EnumBase.h"
#include "meta/MetaClassDescription.h"

// "Screen" = 0, "WorldZ" = 1, "WorldXYZ" = 2.
struct EnumTextOrientationType : EnumBase {
  enum : int32_t {
    eScreen = 0,
    eWorldZ = 1,
    eWorldXYZ = 2,
  };
  int32_t mVal = eScreen;
};

template <> struct MetaTypeName<EnumTextOrientationType> { static constexpr MetaName kName{"EnumTextOrientationType"}; };

// The wrapper family's description with the values listed above.
template <> struct MetaBuilder<EnumTextOrientationType> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
