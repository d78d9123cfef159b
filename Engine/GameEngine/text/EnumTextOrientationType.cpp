/*
 * Gives the meta system the three orientation names with their integer values, through the helper
 * that builds enumeration wrapper descriptions.
 */
#include "text/EnumTextOrientationType.h"

#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"

void MetaBuilder<EnumTextOrientationType>::BuildTypeDescription(MetaClassDescription& d) {
  DescribeEnumWrapper<EnumTextOrientationType>(d, {
      {"Screen", EnumTextOrientationType::eScreen},
      {"WorldZ", EnumTextOrientationType::eWorldZ},
      {"WorldXYZ", EnumTextOrientationType::eWorldXYZ},
  });
}
