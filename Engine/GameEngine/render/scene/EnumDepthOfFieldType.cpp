/*
 * Gives the type description the text name and number of each depth-of-field value, through the
 * helper that the enum wrappers share.
 */
#include "render/scene/EnumDepthOfFieldType.h"

#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"

void MetaBuilder<EnumDepthOfFieldType>::BuildTypeDescription(MetaClassDescription& d) {
  DescribeEnumWrapper<EnumDepthOfFieldType>(d, {
      {"eDepthOfFieldType_Default", EnumDepthOfFieldType::eDepthOfFieldType_Default},
      {"eDepthOfFieldType_Brush", EnumDepthOfFieldType::eDepthOfFieldType_Brush},
  });
}
