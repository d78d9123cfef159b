// D3DMesh: the mesh resource (extension "d3dmesh"): one piece of renderable
// geometry with its bounds, triangle sets, textures, bone palettes and
// skinning data, and the vertex streams the render layer uploads.
//
// Ownership: loaded meshes belong to the object cache like every resource.
// Threads: main thread (the render thread reads the uploaded buffers only).
#pragma once

#include <cstdint>

#include "core/String.h"
#include "meta/Flags.h"
#include "types/SceneTypeDescriptions.h"

// Provisional: only the leading members exist; the bounds, triangle sets,
// vertex animations, palettes, skinning and bone data, textures, scales, tool
// data, the buffers and every mesh operation wait for the mesh renderer.
class D3DMesh {
 public:
  // The named bits of mFlags.
  enum Flag : uint32_t {
    eHasIndexBuffer = 0x1,
    eHasPosStream = 0x2,
    eHasNormStream = 0x4,
    eHasSmoothNormStream = 0x8,
    eHasBlendWeightStream = 0x10,
    eHasBlendIdxStream = 0x20,
    eHasUV1Stream = 0x40,
    eHasUV2Stream = 0x80,
    eHasUV3Stream = 0x100,
    eHasUV4Stream = 0x200,
    eHasTangentStream = 0x400,
    eHasColorStream = 0x800,
    eHasVertexAnimation = 0x10000,
    eTriangleSetsFixedUp = 0x40000,
    eHasZeroVertexAlpha = 0x80000,
    eIsManualSort = 0x100000,
    eHasInterleavedStream = 0x200000,
    eHasSoftwareSkinningStream = 0x400000,
    eDeformable = 0x800000,
  };

  String mName;                                  // the mesh's name
  int32_t mVersion = 0;                          // format version; files are written as 17
  Flags mFlags{eIsManualSort};
  int32_t mTriangleStripState = 1;
  int32_t mAnimatedVertexCount = 0;
};
