// BlendMode: how a texture's colour is blended with what is drawn below it,
// as an enumeration wrapper (meta/EnumBase.h); the value type of the texture
// property "Alpha Mode". -1 ("Default") lets the material decide.
//
// Plain value; any thread may use its own.
#pragma once

#include <cstdint>

#include "meta/EnumBase.h"
#include "meta/MetaClassDescription.h"

struct BlendMode : EnumBase {
  enum : int32_t {
    eDefault = -1,
    eNormal = 0,
    eAlpha = 1,
    eAlphaAlphaTest = 2,
    eAlphaTest = 3,
    eInverseAlphaTest = 4,
    eAdd = 5,
    eMultiply = 6,
    eInverseMultiply = 7,
    eAlphaAdd = 8,
    eAlphaSubtract = 9,
    eAlphaInverseAlphaTest = 10,
    eAddAlphaTest = 11,
    eAddInverseAlphaTest = 12,
    eMultiplyAlphaTest = 13,
    eMultiplyInverseAlphaTest = 14,
  };
  int32_t mVal = eDefault;
};

template <> struct MetaTypeName<BlendMode> { static constexpr MetaName kName{"BlendMode"}; };

// The wrapper family's description with the values from "Default" (-1) to
// "Multiply Inverse Alpha Test" (14).
template <> struct MetaBuilder<BlendMode> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
