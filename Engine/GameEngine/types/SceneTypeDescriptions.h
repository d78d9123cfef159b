// The description of the mesh resource: its registered name, extension,
// flags, object operations, members and the meta-operations it installs.
//
// The class header (render/scene/D3DMesh.h) includes this header, so one
// include of the class header is enough to describe the class. The scene
// resource declares its description in scene/Scene.h; both builders live in
// SceneTypeDescriptions.cpp.
//
// Threads: as every description (built once under its getter lock).
#pragma once

#include "meta/MetaClassDescription.h"

class D3DMesh;

template <> struct MetaTypeName<D3DMesh> { static constexpr MetaName kName{"D3DMesh"}; };

// Extension "d3dmesh", flag 0x200000; 22 members from mName to mToolProps
// (0x20) in their stored order, mFlags (0x40000) with its named bits; ids 72,
// 74, 75, 54, 77 (the mesh's own). The parts' descriptions are in
// MeshTypeDescriptions.h.
template <> struct MetaBuilder<D3DMesh> { static void BuildTypeDescription(MetaClassDescription& d); };
