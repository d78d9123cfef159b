// The builders of the descriptions of the mesh resource's parts: textures,
// triangle sets, bone palettes, skinning and bone entries, local transforms
// and the vertex animation records, with the arrays and maps that hold them.
// The class header declares them with the mesh (render/scene/D3DMesh.h), so
// every file that sees the mesh also sees them; they are built in
// MeshTypeDescriptions.cpp. The mesh's own builder is in
// SceneTypeDescriptions.cpp.
//
// Threads: as every description (built once under its getter lock).
#pragma once

#include "containers/ContainerDescriptions.h"
#include "handles/HandleDescriptions.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaClassDescription.h"
#include "render/scene/D3DMesh.h"
