// EnumMeshDebugRenderType: the debug drawing mode of a mesh render object, as
// an enumeration wrapper (meta/EnumBase.h). The second name is spelt
// "eMeshRender_Wirefame": stored property files and scripts use that text.
//
// Plain value; any thread may use its own.
#pragma once

#include <cstdint>

#include "meta/EnumBase.h"
#include "meta/MetaClassDescription.h"

// "eMeshRender_Solid" = 1, "eMeshRender_Wirefame" = 2.
struct EnumMeshDebugRenderType : EnumBase {
  enum : int32_t {
    eMeshRender_Solid = 1,
    eMeshRender_Wirefame = 2,
  };
  int32_t mVal = eMeshRender_Solid;
};

template <> struct MetaTypeName<EnumMeshDebugRenderType> { static constexpr MetaName kName{"EnumMeshDebugRenderType"}; };

// The wrapper family's description with the values listed above.
template <> struct MetaBuilder<EnumMeshDebugRenderType> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
