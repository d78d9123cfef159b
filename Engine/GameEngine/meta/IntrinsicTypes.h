// IntrinsicTypes: the descriptions of the types that end every recursion of
// the member-wise operations: bool, the eight integer types, float, double,
// String and DebugString; and the start-up registration of their text,
// conversion, equivalence, comparison and arithmetic operations.
//
// The number types register under fixed names ("bool", "int8" ... "double")
// and carry eMetaClassFlag_NoBlock; String and DebugString register under
// their type names. Long32 and ULong32 (MetaTypeName.h) share the "int32" and
// "uint32" descriptions. The operations are installed by the Register...Ops
// functions, which the engine's start-up type registration calls before any
// value is converted or compared; until then the intrinsic types use the
// defaults of each id.
//
// On this platform the engine's 32-bit `long` values print with "%d" and
// "%u"; the 64-bit ones with the fixed-width forms.
//
// Threads: getters on any thread; the Register functions at start-up, before
// other threads use the types.
#pragma once

#include <cstdint>

#include "core/SharedTemplateCode.h"
#include "core/String.h"
#include "meta/MetaClassDescription.h"

// A String whose contents never reach a stream (debug texts kept in objects).
class DebugString : public String {
 public:
  using String::String;
  DebugString() = default;
  DebugString(const String& text) : String(text) {}  // a copy of the text
  DebugString& operator=(const String& text) {
    String::operator=(text);
    return *this;
  }
};

template <> struct MetaTypeName<DebugString> { static constexpr MetaName kName{"DebugString"}; };

template <> struct MetaBuilder<bool> {
  static constexpr const char* kRegisteredName = "bool";
  static void BuildTypeDescription(MetaClassDescription& d) { d.AddFlags(eMetaClassFlag_NoBlock | eMetaClassFlag_Mark4); }
};
template <> struct MetaBuilder<int8_t> {
  static constexpr const char* kRegisteredName = "int8";
  static void BuildTypeDescription(MetaClassDescription& d) { d.AddFlags(eMetaClassFlag_NoBlock); }
};
template <> struct MetaBuilder<uint8_t> {
  static constexpr const char* kRegisteredName = "uint8";
  static void BuildTypeDescription(MetaClassDescription& d) { d.AddFlags(eMetaClassFlag_NoBlock); }
};
template <> struct MetaBuilder<int16_t> {
  static constexpr const char* kRegisteredName = "int16";
  static void BuildTypeDescription(MetaClassDescription& d) { d.AddFlags(eMetaClassFlag_NoBlock); }
};
template <> struct MetaBuilder<uint16_t> {
  static constexpr const char* kRegisteredName = "uint16";
  static void BuildTypeDescription(MetaClassDescription& d) { d.AddFlags(eMetaClassFlag_NoBlock); }
};
template <> struct MetaBuilder<int32_t> {
  static constexpr const char* kRegisteredName = "int32";
  static void BuildTypeDescription(MetaClassDescription& d) { d.AddFlags(eMetaClassFlag_NoBlock | eMetaClassFlag_Mark4); }
};
template <> struct MetaBuilder<uint32_t> {
  static constexpr const char* kRegisteredName = "uint32";
  static void BuildTypeDescription(MetaClassDescription& d) { d.AddFlags(eMetaClassFlag_NoBlock); }
};
template <> struct MetaBuilder<int64_t> {
  static constexpr const char* kRegisteredName = "int64";
  static void BuildTypeDescription(MetaClassDescription& d) { d.AddFlags(eMetaClassFlag_NoBlock); }
};
template <> struct MetaBuilder<uint64_t> {
  static constexpr const char* kRegisteredName = "uint64";
  static void BuildTypeDescription(MetaClassDescription& d) { d.AddFlags(eMetaClassFlag_NoBlock); }
};
template <> struct MetaBuilder<float> {
  static constexpr const char* kRegisteredName = "float";
  static void BuildTypeDescription(MetaClassDescription& d) { d.AddFlags(eMetaClassFlag_NoBlock | eMetaClassFlag_Mark4); }
};
template <> struct MetaBuilder<double> {
  static constexpr const char* kRegisteredName = "double";
  static void BuildTypeDescription(MetaClassDescription& d) { d.AddFlags(eMetaClassFlag_NoBlock); }
};
template <> struct MetaBuilder<String> {
  static void BuildTypeDescription(MetaClassDescription& d) { d.AddFlags(eMetaClassFlag_Mark4); }
};
// Writes an empty string and drops the string it reads (the text stays);
// converts from a String source by copy (others through Meta::ConvertFrom);
// its checksum covers its characters.
template <> struct MetaBuilder<DebugString> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
template <> struct MetaBuilder<Long32> {
  using DescriptionOf = int32_t;
};
template <> struct MetaBuilder<ULong32> {
  using DescriptionOf = uint32_t;
};

// Described in nearly every source: compiled once (IntrinsicTypes.cpp).
ENGINE_EXTERN_TEMPLATE(MetaClassDescription* GetTypeDescription<bool>())
ENGINE_EXTERN_TEMPLATE(MetaClassDescription* GetTypeDescription<int8_t>())
ENGINE_EXTERN_TEMPLATE(MetaClassDescription* GetTypeDescription<uint8_t>())
ENGINE_EXTERN_TEMPLATE(MetaClassDescription* GetTypeDescription<int16_t>())
ENGINE_EXTERN_TEMPLATE(MetaClassDescription* GetTypeDescription<uint16_t>())
ENGINE_EXTERN_TEMPLATE(MetaClassDescription* GetTypeDescription<int32_t>())
ENGINE_EXTERN_TEMPLATE(MetaClassDescription* GetTypeDescription<uint32_t>())
ENGINE_EXTERN_TEMPLATE(MetaClassDescription* GetTypeDescription<int64_t>())
ENGINE_EXTERN_TEMPLATE(MetaClassDescription* GetTypeDescription<uint64_t>())
ENGINE_EXTERN_TEMPLATE(MetaClassDescription* GetTypeDescription<float>())
ENGINE_EXTERN_TEMPLATE(MetaClassDescription* GetTypeDescription<double>())
ENGINE_EXTERN_TEMPLATE(MetaClassDescription* GetTypeDescription<String>())
ENGINE_EXTERN_TEMPLATE(MetaClassDescription* GetTypeDescription<DebugString>())

namespace Meta {
void RegisterToStringOps();      // id 23 of String, DebugString and the numbers
void RegisterFromStringOps();    // id 10 of String, DebugString and the numbers
void RegisterConvertFromOps();   // id 6 of the integers, float and String
void RegisterEquivalenceOps();   // id 9 of bool, the integers up to 32 bits, float, double, String
void RegisterComparisonOps();    // id 41 of the integers up to 32 bits, float and double
void RegisterArithmeticOps();    // id 42 of the integers up to 32 bits, float and double
}  // namespace Meta
