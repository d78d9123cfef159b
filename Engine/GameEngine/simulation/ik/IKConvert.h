// IKToFloat: the solver's checked narrowing of a double to a float, through
// Boost's numeric converter with an overflow handler that does not throw.
// A value beyond the float range is refused and reported; anything within it
// (including values too small to keep, which become 0 or a denormal) is
// converted to the nearest float. NaN lies outside no bound and is carried
// through unchanged, for the callers' own finiteness checks.
//
// Any thread; allocates nothing, never throws.
#pragma once

#include <boost/numeric/conversion/converter.hpp>

// out = value; false (out untouched) when value lies beyond the float range.
inline bool IKToFloat(double value, float* out) noexcept {
  using Converter = boost::numeric::converter<float, double, boost::numeric::conversion_traits<float, double>,
                                              boost::numeric::silent_overflow_handler>;
  if (Converter::out_of_range(value) != boost::numeric::cInRange) return false;
  *out = Converter::convert(value);
  return true;
}
