// EnumTonemapType: the kind of tone mapping of a scene's post effects, as an
// enumeration wrapper (meta/EnumBase.h); the value type of the scene property
// "FX Tonemap Type". Nothing is named 0.
//
// Plain value; any thread may use its own.
#pragma once

#include <cstdint>

#include "meta/EnumBase.h"
#include "meta/MetaClassDescription.h"

// "eTonemapType_Default" = 1, "eTonemapType_Filmic" = 2.
struct EnumTonemapType : EnumBase {
  enum : int32_t {
    eTonemapType_Default = 1,
    eTonemapType_Filmic = 2,
  };
  int32_t mVal = eTonemapType_Default;
};

template <> struct MetaTypeName<EnumTonemapType> { static constexpr MetaName kName{"EnumTonemapType"}; };

// The wrapper family's description with the values listed above.
template <> struct MetaBuilder<EnumTonemapType> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
