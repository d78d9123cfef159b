/*
 * Builds the type description that pairs each platform name with its number in mVal.
 */
#include "render/device/EnumPlatformType.h"

#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"

void MetaBuilder<EnumPlatformType>::BuildTypeDescription(MetaClassDescription& d) {
  // These numbers are literals, so a change to the platform constants does not reach this table.
  DescribeEnumWrapper<EnumPlatformType>(d, {
      {"ePlatform_None", 0}, {"ePlatform_All", 1}, {"ePlatform_PC", 2}, {"ePlatform_Wii", 3},
      {"ePlatform_Xbox", 4}, {"ePlatform_PS3", 5}, {"ePlatform_Mac", 6}, {"ePlatform_iPhone", 7},
      {"ePlatform_Android", 8}, {"ePlatform_Vita", 9}, {"ePlatform_Linux", 10}, {"ePlatform_PS4", 11},
      {"ePlatform_XBOne", 12}, {"ePlatform_Count", 13},
  });
}
