// R7VertexDeclaration: the vertex layout a pass expects, one bit per vertex
// component slot (0..12). Stored in effect binaries; the key of the shared
// vertex declarations.
//
// Threads: a plain value.
#pragma once

#include <cstdint>

#include "meta/MetaClassDescription.h"

struct R7VertexDeclaration {
  uint32_t mStreamFlags = 0;
};

template <> struct MetaTypeName<R7VertexDeclaration> { static constexpr MetaName kName{"R7VertexDeclaration"}; };

// Member mStreamFlags (uint32); the object operations of a plain 32-bit value.
template <> struct MetaBuilder<R7VertexDeclaration> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
