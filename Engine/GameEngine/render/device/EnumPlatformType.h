// EnumPlatformType: the platform a resource was made for, as an enumeration
// wrapper (meta/EnumBase.h) so files and properties name it by value
// ("ePlatform_PC" ...). Textures keep it and write it back; nothing here
// reads its meaning.
//
// A plain value; any thread may use its own.
#pragma once

#include <cstdint>

#include "meta/EnumBase.h"
#include "meta/MetaClassDescription.h"
#include "platform/base/PlatformType.h"

struct EnumPlatformType : EnumBase {
  int32_t mVal = ePlatform_PC;
};

template <> struct MetaTypeName<EnumPlatformType> { static constexpr MetaName kName{"EnumPlatformType"}; };

// The wrapper family's description with the values 0 .. 13.
template <> struct MetaBuilder<EnumPlatformType> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
