// Meta: the reflection system's value operations on any described type:
// conversion between types, equivalence, comparison and arithmetic, and the
// text helpers, with the records these operations exchange.
//
// Each record is the user data of its meta-operation; the first value is
// always the operation's object. This header also gathers the reflection
// core's headers, so code that describes or uses types can include it alone.
//
// Threads: the operations act on the caller's values only; the once-per-type
// reports of the comparison and arithmetic defaults lock their own sets.
// Nothing here throws.
#pragma once

#include <cstdint>

#include "core/String.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaCrc.h"
#include "meta/MetaMemberDescription.h"
#include "meta/MetaOperation.h"

// User data of eMetaOp_ConvertFrom: the value to convert into the object.
struct ConvertFromInfo {
  const void* mpFromObject = nullptr;                  // the source value
  MetaClassDescription* mpFromObjDescription = nullptr;  // its type
};

// User data of eMetaOp_Equivalence: the operation writes whether the object
// equals the other value (of the same type).
struct EquivalenceInfo {
  bool mbEqual = false;                                // the verdict
  const void* mpOtherObject = nullptr;                 // the value compared with
};

// User data of eMetaOp_Comparison: all three verdicts are written.
struct ComparisonInfo {
  bool mbEqual = false;                                // object = other
  bool mbGreater = false;                              // object > other
  bool mbLess = false;                                 // object < other
  const void* mpOtherObject = nullptr;
};

// User data of eMetaOp_Arithmetic: the result is written in the value's own
// type and width.
struct ArithmeticInfo {
  enum Op : int32_t {
    eArithmetic_Add = 0,                               // object + other
    eArithmetic_Subtract = 1,                          // object - other
    eArithmetic_Multiply = 2,
    eArithmetic_Max = 3,
    eArithmetic_Min = 4,
  };
  int32_t mOperation = eArithmetic_Add;                // an Op; others write nothing
  const void* mpOtherObject = nullptr;
  void* mpResult = nullptr;
};

namespace Meta {

// Default of eMetaOp_ConvertFrom: converts the source of a ConvertFromInfo
// into the object where a rule covers the two types (containers element by
// element, enumeration wrappers, integer narrowing, text alignment, vector and
// colour forms); 1 converted, 0 not (the object unchanged).
int32_t ConvertFrom(void* pObj, MetaClassDescription* pObjDescription, MetaMemberDescription* pContext,
                    void* pUserData);

// Default of eMetaOp_Equivalence: member by member through each member type's
// own equivalence, stopping at the first difference (answers 1); a type
// without members compares its bytes (answers 0, the verdict still written).
int32_t Equivalence(void* pObj, MetaClassDescription* pObjDescription, MetaMemberDescription* pContext,
                    void* pUserData);

// Defaults of eMetaOp_Comparison and eMetaOp_Arithmetic: report the type once
// per process on the console and answer 0 without touching the record.
int32_t ComparisonNotImplemented(void* pObj, MetaClassDescription* pObjDescription,
                                 MetaMemberDescription* pContext, void* pUserData);
int32_t ArithmeticNotImplemented(void* pObj, MetaClassDescription* pObjDescription,
                                 MetaMemberDescription* pContext, void* pUserData);

// Converts source (of sourceType) into target (of targetType) through the
// target type's eMetaOp_ConvertFrom, else ConvertFrom.
int32_t ConvertValue(void* target, MetaClassDescription* targetType, const void* source,
                     MetaClassDescription* sourceType);

// The value's text through its type's eMetaOp_ToString (default: nothing
// written, answer 0). out receives what the operation writes.
template <class T>
int32_t ToString(const T& value, String& out) {
  return PerformOperation(const_cast<T*>(&value), GetTypeDescription<T>(), nullptr, eMetaOp_ToString, &out);
}

// Reads the value from text through its type's eMetaOp_FromString (default:
// nothing read, answer 0).
template <class T>
int32_t FromString(T& value, const String& text) {
  return PerformOperation(&value, GetTypeDescription<T>(), nullptr, eMetaOp_FromString,
                          const_cast<String*>(&text));
}

}  // namespace Meta
