// The descriptions of the core value types: Symbol, the vector, colour and
// rotation types, Transform, PhonemeKey, DateStamp, BinaryBuffer, the
// unique-id bases, and the bounding box and sphere.
//
// Each type registers its text, conversion and equivalence operations with
// its description (CoreTypeOperations.cpp); their serialise operations belong
// to the meta streams (CoreTypeStreamOperations.cpp), and Vector3's and
// Quaternion's builders install theirs first. Include this header wherever
// one of these types is described, converted or stored in a container.
//
// Threads: as every description (built once under its getter lock).
#pragma once

#include "core/BinaryBuffer.h"
#include "core/BoundingBox.h"
#include "core/Color.h"
#include "core/DateStamp.h"
#include "core/PhonemeKey.h"
#include "core/Quaternion.h"
#include "core/SharedTemplateCode.h"
#include "core/Sphere.h"
#include "core/Symbol.h"
#include "core/Transform.h"
#include "core/UID.h"
#include "core/Vector.h"
#include "meta/MetaClassDescription.h"

template <> struct MetaTypeName<Vector2> { static constexpr MetaName kName{"Vector2"}; };
template <> struct MetaTypeName<Vector3> { static constexpr MetaName kName{"Vector3"}; };
template <> struct MetaTypeName<Polar> { static constexpr MetaName kName{"Polar"}; };
template <> struct MetaTypeName<Color> { static constexpr MetaName kName{"Color"}; };
template <> struct MetaTypeName<ColorHDR> { static constexpr MetaName kName{"ColorHDR"}; };
template <> struct MetaTypeName<Quaternion> { static constexpr MetaName kName{"Quaternion"}; };
template <> struct MetaTypeName<Transform> { static constexpr MetaName kName{"Transform"}; };
template <> struct MetaTypeName<PhonemeKey> { static constexpr MetaName kName{"PhonemeKey"}; };
template <> struct MetaTypeName<DateStamp> { static constexpr MetaName kName{"DateStamp"}; };
template <> struct MetaTypeName<BinaryBuffer> { static constexpr MetaName kName{"BinaryBuffer"}; };
template <> struct MetaTypeName<UID::Generator> { static constexpr MetaName kName{"UID::Generator"}; };
template <> struct MetaTypeName<UID::Owner> { static constexpr MetaName kName{"UID::Owner"}; };
template <> struct MetaTypeName<BoundingBox> { static constexpr MetaName kName{"BoundingBox"}; };
template <> struct MetaTypeName<Sphere> { static constexpr MetaName kName{"Sphere"}; };

// Member "mCrc64" (uint64); flags 0x400002; ids 9, 6 (from a String: its
// Symbol), 23 (an empty text), 10 (the Symbol of the text).
template <> struct MetaBuilder<Symbol> { static void BuildTypeDescription(MetaClassDescription& d); };
// x, y; flags 0x6; "%f,%f", two numbers, squared distance < 1e-6.
template <> struct MetaBuilder<Vector2> { static void BuildTypeDescription(MetaClassDescription& d); };
// x, y, z; flags 0x6; ids 74 (three floats), 23 "%f,%f,%f", 10 (three
// numbers), 9 (squared distance < 1e-8).
template <> struct MetaBuilder<Vector3> { static void BuildTypeDescription(MetaClassDescription& d); };
// mR, mTheta, mPhi; no flags; "%f,%f,%f", three numbers, each within 1e-6.
template <> struct MetaBuilder<Polar> { static void BuildTypeDescription(MetaClassDescription& d); };
// r, g, b, a; flags 0x6; "%f,%f,%f,%f", four numbers, all four equal.
template <> struct MetaBuilder<Color> { static void BuildTypeDescription(MetaClassDescription& d); };
// r, g, b, intensity; flag 0x2; "%f,%f,%f" (no intensity), three numbers, all four equal.
template <> struct MetaBuilder<ColorHDR> { static void BuildTypeDescription(MetaClassDescription& d); };
// x, y, z, w; flags 0x6; ids 74 (four floats), 23 "%f,%f,%f,%f", 10 (four
// numbers), 9 (all four exactly equal).
template <> struct MetaBuilder<Quaternion> { static void BuildTypeDescription(MetaClassDescription& d); };
// mRot, mTrans; no flags; rotation text "|" translation text.
template <> struct MetaBuilder<Transform> { static void BuildTypeDescription(MetaClassDescription& d); };
// mPhoneme, mFadeInTime, mHoldTime, mFadeOutTime, mTargetContribution; no
// text form (id 23 answers 0); "name fadeIn hold fadeOut contribution".
template <> struct MetaBuilder<PhonemeKey> { static void BuildTypeDescription(MetaClassDescription& d); };
// The nine calendar fields; no operations of its own.
template <> struct MetaBuilder<DateStamp> { static void BuildTypeDescription(MetaClassDescription& d); };
// Member "mDataSize" (int32); the bytes are not a described member.
template <> struct MetaBuilder<BinaryBuffer> { static void BuildTypeDescription(MetaClassDescription& d); };
// Member "miNextUniqueID" (int32); the cast asks the object for its complete
// object and description.
template <> struct MetaBuilder<UID::Generator> {
  static const MetaObjectOperations kOperations;
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};
// Member "miUniqueID" (int32, flag 0x20); the cast as for the generator.
template <> struct MetaBuilder<UID::Owner> {
  static const MetaObjectOperations kOperations;
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};
// mMin, mMax (Vector3); flag 0x2; no operations of its own. New and Construct
// give both corners (0, 0, 0).
template <> struct MetaBuilder<BoundingBox> { static void BuildTypeDescription(MetaClassDescription& d); };
// mCenter (Vector3), mRadius; no flags, no operations of its own.
template <> struct MetaBuilder<Sphere> { static void BuildTypeDescription(MetaClassDescription& d); };

// Described in most sources: compiled once (CoreTypeOperations.cpp).
ENGINE_EXTERN_TEMPLATE(MetaClassDescription* GetTypeDescription<Symbol>())
ENGINE_EXTERN_TEMPLATE(MetaClassDescription* GetTypeDescription<Vector2>())
ENGINE_EXTERN_TEMPLATE(MetaClassDescription* GetTypeDescription<Vector3>())
ENGINE_EXTERN_TEMPLATE(MetaClassDescription* GetTypeDescription<Polar>())
ENGINE_EXTERN_TEMPLATE(MetaClassDescription* GetTypeDescription<Color>())
ENGINE_EXTERN_TEMPLATE(MetaClassDescription* GetTypeDescription<Quaternion>())
ENGINE_EXTERN_TEMPLATE(MetaClassDescription* GetTypeDescription<Transform>())
ENGINE_EXTERN_TEMPLATE(MetaClassDescription* GetTypeDescription<PhonemeKey>())
ENGINE_EXTERN_TEMPLATE(MetaClassDescription* GetTypeDescription<BoundingBox>())
ENGINE_EXTERN_TEMPLATE(MetaClassDescription* GetTypeDescription<Sphere>())
