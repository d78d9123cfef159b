// Comparison helpers for the math value type tests.
#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include "core/Quaternion.h"
#include "core/Vector.h"

// Evaluates actual once, through the copy v_, but pastes tol in three times. A tol of 0 demands
// equal values.
#define EXPECT_VEC3_NEAR(actual, ex, ey, ez, tol)  \
  do {                                             \
    const Vector3 v_ = (actual);                   \
    EXPECT_NEAR(v_.x, (ex), (tol)) << "x";         \
    EXPECT_NEAR(v_.y, (ey), (tol)) << "y";         \
    EXPECT_NEAR(v_.z, (ez), (tol)) << "z";         \
  } while (0)

// Same rotation (q or -q) within tol per component.
inline ::testing::AssertionResult SameRotation(const Quaternion& a, const Quaternion& b,
                                               float tol) {
  // With a = (0, 0, 0, 1) and b = (0, 0, 0, -1) the dot product is -1, so b is negated and the two
  // match.
  const float s = (Dot(a, b) < 0.0f) ? -1.0f : 1.0f;
  if (std::fabs(a.x - s * b.x) <= tol && std::fabs(a.y - s * b.y) <= tol &&
      std::fabs(a.z - s * b.z) <= tol && std::fabs(a.w - s * b.w) <= tol)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ", " << a.w
                                       << ") vs (" << b.x << ", " << b.y << ", " << b.z << ", "
                                       << b.w << ")";
}

// Rotation by angle about a unit axis.
inline Quaternion AxisAngle(float ax, float ay, float az, float angle) {
  // A unit quaternion holds half its angle: a quarter turn about z gives about (0, 0, 0.707,
  // 0.707). An axis of another length would give a quaternion that is not of unit length.
  const float s = std::sin(angle * 0.5f);
  return Quaternion(ax * s, ay * s, az * s, std::cos(angle * 0.5f));
}
