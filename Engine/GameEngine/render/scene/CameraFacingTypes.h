// CameraFacingTypes: a camera-facing mode as a 32-bit value in a type of its
// own, so that render-object properties carry it with its own description
// (the mesh render object's mCamFacingType). What the value means is the
// renderer's; this type fixes only the default, 0.
//
// Plain value of its holder; any thread may use its own.
#pragma once

#include <cstdint>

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
