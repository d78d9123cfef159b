// Transform: a rotation then a translation; a point p goes to
// Quaternion::RotateVector(p, mRot) + mTrans.
//
// Plain value, copied freely; any thread may use its own values. Nothing here
// allocates (except the String of the text form), locks or throws.
#pragma once

#include "core/Quaternion.h"
#include "core/Vector.h"

class String;

struct Transform {
  Quaternion mRot;                                 // identity by default
  Vector3 mTrans;                                  // (0, 0, 0) by default

  constexpr Transform() = default;
  constexpr Transform(const Quaternion& rot, const Vector3& trans) : mRot(rot), mTrans(trans) {}

  // Quaternion text, "|", Vector3 text.
  String ToString() const;
  // Splits at the first '|' into the two parsers; without a '|' the value is
  // left unchanged. Always true.
  bool FromString(const char* text);
};
