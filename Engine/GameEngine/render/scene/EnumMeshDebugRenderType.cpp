/*
 * Pairs each debug drawing value with its text name for the type description; a value added to the
 * enum needs a line here.
 */
#include "render/scene/EnumMeshDebugRenderType.h"

#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"

void MetaBuilder<EnumMeshDebugRenderType>::BuildTypeDescription(MetaClassDescription& d) {
  DescribeEnumWrapper<EnumMeshDebugRenderType>(d, {
      {"eMeshRender_Solid", EnumMeshDebugRenderType::eMeshRender_Solid},
      {"eMeshRender_Wirefame", EnumMeshDebugRenderType::eMeshRender_Wirefame},
  });
}
