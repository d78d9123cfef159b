/*
 * Describes the write and test wrappers as two separate types, each with its own name table.
 */
#include "render/device/EnumRenderMask.h"

#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"

void MetaBuilder<EnumRenderMaskWrite>::BuildTypeDescription(MetaClassDescription& d) {
  // Values start at 1, so a zeroed mVal matches no name here.
  DescribeEnumWrapper<EnumRenderMaskWrite>(d, {
      {"eRenderMaskWrite_None", EnumRenderMaskWrite::eRenderMaskWrite_None},
      {"eRenderMaskWrite_Set", EnumRenderMaskWrite::eRenderMaskWrite_Set},
      {"eRenderMaskWrite_Clear", EnumRenderMaskWrite::eRenderMaskWrite_Clear},
  });
}

void MetaBuilder<EnumRenderMaskTest>::BuildTypeDescription(MetaClassDescription& d) {
  // A bare 2 is ambiguous: eRenderMaskTest_Set here, eRenderMaskWrite_Set in the other table.
  DescribeEnumWrapper<EnumRenderMaskTest>(d, {
      {"eRenderMaskTest_None", EnumRenderMaskTest::eRenderMaskTest_None},
      {"eRenderMaskTest_Set", EnumRenderMaskTest::eRenderMaskTest_Set},
      {"eRenderMaskTest_Clear", EnumRenderMaskTest::eRenderMaskTest_Clear},
  });
}
