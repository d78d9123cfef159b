// R7ToonGradientRegion: one band of a toon-shading gradient texture: its
// colour, its size and the size of the blend into the next band.
//
// A plain value stored in the texture's region array; any thread may use its own.
#pragma once

#include "core/Color.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaClassDescription.h"

struct R7ToonGradientRegion {
  Color mColor;                   // opaque black when made
  float mSize = 0.0f;
  float mGradientSize = 0.0f;
};

template <> struct MetaTypeName<R7ToonGradientRegion> { static constexpr MetaName kName{"R7ToonGradientRegion"}; };

// No flags; members mColor, mSize, mGradientSize; no operations of its own.
template <> struct MetaBuilder<R7ToonGradientRegion> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
