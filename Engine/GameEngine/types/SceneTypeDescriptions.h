// The builder of the mesh resource's description: its registered name,
// extension, flags, object operations, members and the meta-operations it
// installs. The class header declares the description (render/scene/D3DMesh.h),
// as scene/Scene.h declares the scene's; both builders live in
// SceneTypeDescriptions.cpp.
//
// Threads: as every description (built once under its getter lock).
#pragma once

#include "meta/MetaClassDescription.h"
#include "render/scene/D3DMesh.h"
