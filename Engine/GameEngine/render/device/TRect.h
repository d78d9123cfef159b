// TRect<T>: an axis-aligned rectangle given by its four edges, in the order
// left, right, top, bottom (the order of its serialised form).
//
// TRect<float> is described: four floats written in place, without a
// size-prefixed block of its own.
//
// A plain value; any thread may use its own.
#pragma once

#include "meta/MetaClassDescription.h"

template <class T>
struct TRect {
  T left = T();
  T right = T();
  T top = T();
  T bottom = T();

  bool operator==(const TRect&) const = default;
};

template <class T> struct MetaTypeName<TRect<T>> { static constexpr auto kName = MetaTemplateName<T>("TRect"); };

// Flag 0x2; members left, right, top, bottom; no operations.
template <> struct MetaBuilder<TRect<float>> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
