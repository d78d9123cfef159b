// EnumeTangentModes: the tangent mode of a keyframe as an enumeration wrapper
// (meta/EnumBase.h), so property files and tools name it by its value names
// "eTangentUnknown" ... "eTangentFlat".
//
// Plain value; any thread may use its own.
#pragma once

#include <cstdint>

#include "meta/EnumBase.h"
#include "meta/MetaClassDescription.h"

struct EnumeTangentModes : EnumBase {
  enum : int32_t {
    eTangentUnknown = 0,                           // not chosen yet: recomputed from the neighbours
    eTangentStepped = 1,
    eTangentKnot = 2,
    eTangentSmooth = 3,
    eTangentFlat = 4,
  };
  int32_t mVal = eTangentUnknown;
};

template <> struct MetaTypeName<EnumeTangentModes> { static constexpr MetaName kName{"EnumeTangentModes"}; };

// The wrapper family's description with the five modes 0 .. 4.
template <> struct MetaBuilder<EnumeTangentModes> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
