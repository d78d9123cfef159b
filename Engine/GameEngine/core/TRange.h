// TRange<T>: a closed range {min, max} of values, as sound settings, property
// keys and scripts carry them (a play-time range in seconds, a volume range in
// decibels). A default range is (0, 0). Nothing keeps min <= max: the holder
// reads both ends as given.
//
// Plain value; any thread may use its own.
#pragma once

#include "meta/MetaClassDescription.h"

template <class T>
struct TRange {
  T min = T();                                     // lower end
  T max = T();                                     // upper end
};

template <class T> struct MetaTypeName<TRange<T>> { static constexpr auto kName = MetaTemplateName<T>("TRange"); };

// Flags 0x6 (written in place, without a block); members "min" and "max"
// (float); no operations of its own: the member-wise defaults apply. New and
// Construct give (0, 0).
template <> struct MetaBuilder<TRange<float>> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
// The same form over two uint32 ends (a range of line ids).
template <> struct MetaBuilder<TRange<unsigned int>> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
