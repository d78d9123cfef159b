// Test support for the reflection tests: small helpers that call an operation
// the way engine code does. The tests run after RegisterEngineTypes, as engine
// code does (MetaTestEnvironment.cpp).
#pragma once

#include "meta/Meta.h"
#include "types/EngineTypeRegistration.h"

// The value's id-9 verdict against other (both of type T), through T's
// operation or the default.
template <class T>
bool AreEquivalent(const T& a, const T& b, int32_t* result = nullptr) {
  EquivalenceInfo info{false, &b};
  const int32_t r = Meta::PerformOperation(const_cast<T*>(&a), GetTypeDescription<T>(), nullptr,
                                           eMetaOp_Equivalence, &info);
  if (result) *result = r;
  return info.mbEqual;
}

// Converts source into target through the target type's id 6 (or the default).
template <class Target, class Source>
int32_t Convert(Target& target, const Source& source) {
  return Meta::ConvertValue(&target, GetTypeDescription<Target>(), &source, GetTypeDescription<Source>());
}

// The CRC-32 that id 15 folds over value, started from 0.
template <class T>
uint32_t ContentCRC(const T& value, int32_t* result = nullptr) {
  CRC32Info info;
  const int32_t r = Meta::PerformOperation(const_cast<T*>(&value), GetTypeDescription<T>(), nullptr,
                                           eMetaOp_AddToCRC32, &info);
  if (result) *result = r;
  return info.mCrc;
}
