/*
 * Gives the meta system the text name of each blend mode value, so that the enumeration can be
 * described by name as well as by number.
 */
#include "render/scene/BlendMode.h"

#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"

void MetaBuilder<BlendMode>::BuildTypeDescription(MetaClassDescription& d) {
  // The sixteen pairs run in value order from -1 to 14. Names and values must stay paired, and
  // some differ by little: "Alpha Alpha Test" is 2, "Alpha Test" is 3.
  DescribeEnumWrapper<BlendMode>(d, {
      {"Default", BlendMode::eDefault},
      {"Normal", BlendMode::eNormal},
      {"Alpha", BlendMode::eAlpha},
      {"Alpha Alpha Test", BlendMode::eAlphaAlphaTest},
      {"Alpha Test", BlendMode::eAlphaTest},
      {"Inverse Alpha Test", BlendMode::eInverseAlphaTest},
      {"Add", BlendMode::eAdd},
      {"Multiply", BlendMode::eMultiply},
      {"Inverse Multiply", BlendMode::eInverseMultiply},
      {"Alpha Add", BlendMode::eAlphaAdd},
      {"Alpha Subtract", BlendMode::eAlphaSubtract},
      {"Alpha Inverse Alpha Test", BlendMode::eAlphaInverseAlphaTest},
      {"Add Alpha Test", BlendMode::eAddAlphaTest},
      {"Add Inverse Alpha Test", BlendMode::eAddInverseAlphaTest},
      {"Multiply Alpha Test", BlendMode::eMultiplyAlphaTest},
      {"Multiply Inverse Alpha Test", BlendMode::eMultiplyInverseAlphaTest},
  });
}
