// CameraFacingTypes: a camera-facing mode as a 32-bit value in a type of its
// own, so that render-object properties carry it with its own description
// (the mesh render object's mCamFacingType). What the value means is the
// renderer's; this type fixes only the default, 0.
//
// Plain value of its holder; any thread may use its own.
#pragma once

#include <cstdint>

#include "core/Matrix4.h"
#include "meta/MetaClassDescription.h"

struct CameraFacingTypes {
  int32_t mCameraFacingType = 0;                   // the renderer's camera-facing mode
};

template <> struct MetaTypeName<CameraFacingTypes> { static constexpr MetaName kName{"CameraFacingTypes"}; };

// No flags; member "mCameraFacingType" (int32); id 4, answering 1 and doing
// nothing. New and Construct give 0.
template <> struct MetaBuilder<CameraFacingTypes> {
  static void BuildTypeDescription(MetaClassDescription& d);
};

// The facing rotations (translation zero). Type 0: the camera's own
// orientation turned half about y, so the object's +z points back at the
// camera. Type 1: the same kept upright about the world y axis. Type 2:
// turned toward the camera only about the object's own up axis (the object
// rotation's y). A vector whose squared length is below 1e-20 is left
// unnormalised.
inline Matrix4 MatrixFaceCamera(const Quaternion& camera) { return MatrixRotationHalfTurnY(camera); }
inline Matrix4 MatrixFaceCameraUpright(const Quaternion& camera) { return MatrixUprightBasis(camera); }
inline Matrix4 MatrixFaceCameraAxis(const Quaternion& camera, const Quaternion& object) {
  return MatrixBasisFromRotations(camera, object);
}
