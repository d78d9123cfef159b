// CoreTypeStreamOperations: the serialise operations (id 74) of the core value
// types, and the description of Matrix4.
//
// Symbol goes through the stream's Symbol operation; Vector3 and Quaternion
// write their three and four floats and nothing else; Matrix4 its sixteen
// floats in memory order (row 0 first); BinaryBuffer a 32-bit byte count and
// the bytes; PhonemeKey its members, answering 1 only when they all answered
// 1. Vector2, Color, ColorHDR, Polar, Transform and DateStamp serialise by
// members (the default of id 74) and register nothing. None of the core types
// registers a post-serialise operation (id 75): the member-wise default
// applies.
//
// The operations are installed by Meta::RegisterCoreTypeStreamOps, which the
// engine's start-up type registration calls beside the other Register...Ops
// functions; the descriptions of Vector3, Quaternion, PhonemeKey and Matrix4
// carry their own from their first use.
//
// Threads: the Register functions at start-up, before other threads use the
// types; the operations act on the caller's value and stream only.
#pragma once

#include "core/Matrix4.h"
#include "meta/MetaClassDescription.h"

template <> struct MetaTypeName<Matrix4> { static constexpr MetaName kName{"Matrix4"}; };

// No members; size of sixteen floats; flag 0x2; registers only id 74.
template <> struct MetaBuilder<Matrix4> { static void BuildTypeDescription(MetaClassDescription& d); };

namespace Meta {
void RegisterCoreTypeStreamOps();  // id 74 of Symbol and BinaryBuffer; forces the rest
// Id 74 of Vector3, Quaternion and PhonemeKey; their builders install these,
// so the descriptions carry them from their first use. The Quaternion form
// answers 0 when its read ran short; the PhonemeKey form is the member pass,
// answering 1 when it answered 1, else 0.
int32_t SerializeVector3(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pUserData);
int32_t SerializeQuaternion(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pUserData);
int32_t SerializePhonemeKey(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pUserData);
}  // namespace Meta
