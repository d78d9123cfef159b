/*
 * Describes the tonemap enumeration to the type system by passing its two named values to the
 * shared enum-wrapper helper.
 */
#include "scene/EnumTonemapType.h"

#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"

void MetaBuilder<EnumTonemapType>::BuildTypeDescription(MetaClassDescription& d) {
  DescribeEnumWrapper<EnumTonemapType>(d, {
      {"eTonemapType_Default", EnumTonemapType::eTonemapType_Default},
      {"eTonemapType_Filmic", EnumTonemapType::eTonemapType_Filmic},
  });
}
