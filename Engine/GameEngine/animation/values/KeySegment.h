// EvaluateKeySegment<T>: the value of one segment between two keys a and b
// by their tangent modes, shared by the compressed key tracks and the
// bit-packed streams (the keyframed values run the same rule on their own
// key array).
//
// Both knots: BlendKeys(a, b, u). A stepped start: a. Otherwise the cubic
// through P0, a, b, P3: P0 is b for a flat start, the key before a for a
// smooth one, else a reflected away from b (BlendKeys(b, a, 2)); P3 is a for
// a flat end, the key after b for a smooth one, else b reflected away from a.
// A rotation from the cubic is normalised (identity below 1e-20).
//
// Stateless.
#pragma once

#include <cstdint>
#include <type_traits>

#include "animation/values/KeyInterpolation.h"

// before: the key before a (a itself when there is none); after: the key
// after b (b itself when there is none).
template <class T>
T EvaluateKeySegment(const T& before, const T& a, const T& b, const T& after, int32_t aMode, int32_t bMode, float u) {
  if (aMode == eTangentKnot && bMode == eTangentKnot) return BlendKeys<T>(a, b, u);
  if (aMode == eTangentStepped) return a;
  const T p0 = aMode == eTangentFlat ? b : aMode == eTangentSmooth ? before : BlendKeys<T>(b, a, 2.0f);
  const T p3 = bMode == eTangentFlat ? a : bMode == eTangentSmooth ? after : BlendKeys<T>(a, b, 2.0f);
  T result = CatmullRomCurve<T>(p0, a, b, p3).Evaluate(u);
  if constexpr (std::is_same_v<T, Quaternion>) result.Normalize();
  if constexpr (std::is_same_v<T, Transform>) result.mRot.Normalize();
  return result;
}
