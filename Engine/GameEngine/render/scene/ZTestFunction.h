// ZTestFunction: a depth-test setting as a 32-bit value in a type of its own,
// so that render-object properties carry it with its own description (the
// mesh render object's mZFunc). What the value means is the renderer's; this
// type fixes only the default, 4.
//
// Plain value of its holder; any thread may use its own.
#pragma once

#include <cstdint>

#include "meta/MetaClassDescription.h"

struct ZTestFunction {
  int32_t mZTestType = 4;                          // the renderer's depth-test function
};

template <> struct MetaTypeName<ZTestFunction> { static constexpr MetaName kName{"ZTestFunction"}; };

// No flags; member "mZTestType" (int32); ids 4 and 34, each answering 1 and
// doing nothing. New and Construct give 4.
template <> struct MetaBuilder<ZTestFunction> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
