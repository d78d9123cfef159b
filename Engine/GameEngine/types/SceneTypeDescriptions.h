// The descriptions of the scene resource and of the mesh resource: their
// registered names, extensions, flags, object operations, members and the
// meta-operations they install.
//
// The class headers (scene/Scene.h, render/scene/D3DMesh.h) include this
// header, so one include of a class header is enough to describe the class;
// the builders live in SceneTypeDescriptions.cpp.
//
// Threads: as every description (built once under its getter lock).
#pragma once

#include "meta/MetaClassDescription.h"

#include "scene/SceneForward.h"

class D3DMesh;

template <> struct MetaTypeName<Scene> { static constexpr MetaName kName{"Scene"}; };
template <> struct MetaTypeName<D3DMesh> { static constexpr MetaName kName{"D3DMesh"}; };

// Extension "scene", no flags; members mTimeScale (0x1), mbActive (0x1),
// mbHidden, mName, mAgentList (0x1), mReferencedScenes; ids 74, 75, 11, 22,
// 24, 72, 2, 54.
template <> struct MetaBuilder<Scene> { static void BuildTypeDescription(MetaClassDescription& d); };

// Extension "d3dmesh", flag 0x200000; 22 members from mName to mToolProps
// (0x20) in their stored order, mFlags (0x40000) with its named bits; ids 72,
// 74, 75, 54, 77 (the mesh's own). The parts' descriptions are in
// MeshTypeDescriptions.h.
template <> struct MetaBuilder<D3DMesh> { static void BuildTypeDescription(MetaClassDescription& d); };
