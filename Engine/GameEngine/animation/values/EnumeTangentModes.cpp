/*
 * Pairs each tangent mode with the string that property files and tools name it by, so renaming a
 * string affects stored data.
 */
#include "animation/values/EnumeTangentModes.h"

#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"

void MetaBuilder<EnumeTangentModes>::BuildTypeDescription(MetaClassDescription& d) {
  DescribeEnumWrapper<EnumeTangentModes>(d, {
      {"eTangentUnknown", EnumeTangentModes::eTangentUnknown},
      {"eTangentStepped", EnumeTangentModes::eTangentStepped},
      {"eTangentKnot", EnumeTangentModes::eTangentKnot},
      {"eTangentSmooth", EnumeTangentModes::eTangentSmooth},
      {"eTangentFlat", EnumeTangentModes::eTangentFlat},
  });
}
