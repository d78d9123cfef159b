// Computed values of the plain animated types: ComputedValueDerived<T>, a
// ComputedValue<T> behind ComputedValueBase, for code that evaluates an
// animated value or mixer knowing only the value's type description, and
// then takes the value or blends it into a target with a weight.
//
// A type hands them out through its create-computed-value operation (id 48,
// request CreateComputedValueInfo): in the caller's buffer when it is large
// enough, else from the size-class pool of the object's size. The blend rule
// of each type (BlendInto, factor contribution x weight) is also its
// interpolate operation (id 12, factor the request's weight), registered on
// eight types:
//   float, Vector3, Color, Polar: target + f x (value - target), per component
//   int32: target + trunc(f x (value - target)), wrapping in 32 bits
//   uint32 (interpolation only): the same with a 64-bit difference
//   Quaternion: Slerp from target towards value by f
//   Transform: translation by f x translation contribution, rotation by
//              f x rotation contribution (interpolation: both by the weight)
//   bool, String, Symbol, AnimOrChore, script enumerations: the value when
//              f >= 0.5, else the target stays
//   SoundEventName<N>: as above, the event id only (the kind stays N)
//   PhonemeKey: the target stays
//
// Ownership: a value built in the caller's buffer is destroyed (not deleted)
// by the caller; a pooled one is deleted, which returns its block.
// Threads: a computed value is used by the thread that made it.
#pragma once

#include <cstdint>

#include "core/Color.h"
#include "core/Transform.h"
#include "core/Vector.h"
#include "handles/ComputedValue.h"
#include "handles/ComputedValueHandle.h"
#include "meta/MetaClassDescription.h"

class MetaMemberDescription;

// The request of the interpolate operation: the object moves towards
// *mpTarget by mWeight.
template <class T>
struct InterpolateInfo {
  float mWeight = 0.0f;
  const T* mpTarget = nullptr;
};

// The values a fresh computed value of T starts from: mValue before the
// initial value is copied in, and mAdditiveValue (the neutral addition).
template <class T> struct ComputedValueStart {
  static T Value() { return T(); }
  static T Additive() { return T(); }
};
template <> struct ComputedValueStart<Polar> {
  static Polar Value() { return Polar(0.0f, 0.0f, 0.0f); }
  static Polar Additive() { return Polar(1.0f, 0.0f, 0.0f); }
};
template <> struct ComputedValueStart<Quaternion> {
  static Quaternion Value() { return Quaternion(0.0f, 0.0f, 0.0f, 0.0f); }
  static Quaternion Additive() { return Quaternion(); }
};
template <> struct ComputedValueStart<Color> {
  static Color Value() { return Color(0.0f, 0.0f, 0.0f, 0.0f); }
  static Color Additive() { return Color(0.0f, 0.0f, 0.0f, 1.0f); }
};
template <> struct ComputedValueStart<Transform> {
  static Transform Value() { return Transform(Quaternion(0.0f, 0.0f, 0.0f, 0.0f), Vector3()); }
  static Transform Additive() { return Transform(); }
};

// Start-up registrations (RegisterEngineTypes); running one again changes
// nothing.
void RegisterComputedValueFactories();   // id 48 on the 15 plain animated types
void RegisterInterpolateOperations();    // id 12 on String, bool, int32, float, uint32, Vector3, Quaternion, Transform

// Id 48 of the script enumerations (ScriptEnum and every "ScriptEnum:"
// type): an empty value; the request's initial value is not read.
int32_t CreateScriptEnumComputedValue(void* pObj, MetaClassDescription* pObjDescription,
                                      MetaMemberDescription* pContext, void* pUserData);
