/*
 * Gives the built-in number types, bool, String and DebugString their text, conversion, equality,
 * comparison and arithmetic operations. An operation receives untyped pointers, casts them to the
 * type it was installed for, and takes its other operand and its results through the record or
 * String behind pUserData; the return value tells only success or failure. The Register functions
 * near the end bind the operations to the types, one function for each kind of operation. Nothing
 * checks the casts, so a binding must name the same type on both sides. DebugString gets part of
 * its operations from its own builder instead.
 */
#include "meta/IntrinsicTypes.h"

#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "core/Color.h"
#include "meta/ByteEquivalence.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/Flags.h"
#include "meta/Meta.h"
#include "meta/MetaStream.h"

namespace {

// --- Text parsing ---------------------------------------------------------------------------

bool IsCSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
// A char with a negative value is simply no digit here, whereas passing it to the C library's
// isdigit would be undefined.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The C library's integer parse: leading white space, an optional sign, then
// decimal digits up to the first other character; 0 without digits. The value
// wraps modulo 2^64 instead of saturating, so storing it in a narrower type
// wraps in that type's width.
uint64_t ParseCInteger(const char* text) {
  while (IsCSpace(*text)) ++text;
  bool negative = false;
  // At most one sign is taken, and it must touch the digits: "- 5" stops at the space and gives 0.
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  uint64_t value = 0;
  // For "42px" the value goes 0, 4, 42 and the loop ends at the p. The arithmetic is unsigned
  // because signed overflow would be undefined.
  for (; IsDigit(*text); ++text) value = value * 10 + static_cast<uint64_t>(*text - '0');
  // Negating in unsigned arithmetic turns "-1" into 2^64 - 1, which a cast to a signed type of any
  // width makes -1 again, and a cast to uint8_t makes 255.
  return negative ? 0 - value : value;
}

// Digits only (after an optional '-' when allowed); false at any other
// character or a lone '-'. The empty text gives 0.
bool ParseStrictInteger(const char* text, bool allowMinus, uint64_t* out) {
  bool negative = false;
  // White space and '+' are not skipped, so " 5" and "+5" fail at the digit test below, as does a
  // '-' when it is not allowed.
  if (allowMinus && *text == '-') {
    negative = true;
    ++text;
    // Without this test a lone '-' would fall through the empty loop and pass as 0.
    if (!*text) return false;
  }
  uint64_t value = 0;
  for (; *text; ++text) {
    // Returning here leaves *out unwritten, so the caller must not take a value from it after a
    // false result.
    if (!IsDigit(*text)) return false;
    // Overflow is not reported: "18446744073709551616", which is 2^64, is accepted as 0.
    value = value * 10 + static_cast<uint64_t>(*text - '0');
  }
  *out = negative ? 0 - value : value;
  return true;
}

// --- ToString (id 23) ---------------------------------------------------------------------------

template <class T>
int32_t ToStringOp(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pUserData) {
  if (!pObj) return eMetaOpResult_Failed;
  String* out = static_cast<String*>(pUserData);
  // A null output is no error: the caller then learns only that the value can be written as text.
  if (!out) return eMetaOpResult_Succeeded;
  const T value = *static_cast<const T*>(pObj);
  // The branch is chosen at compile time, so each format string meets the argument type it
  // expects; a mismatch in a variadic call would be undefined. An int8_t is written as a
  // character: 65 gives "A", which FromStringOp reads back as 0 because it looks for digits. The
  // last branch serves float and double with six decimals, so 0.0000001 is written as "0.000000".
  if constexpr (std::is_same_v<T, bool>) {
    *out = value ? "True" : "False";
  } else if constexpr (std::is_same_v<T, int8_t>) {
    *out = String::Format("%c", static_cast<int>(value));
  } else if constexpr (std::is_same_v<T, uint8_t>) {
    *out = String::Format("%u", static_cast<unsigned>(value));
  } else if constexpr (std::is_same_v<T, int16_t>) {
    *out = String::Format("%hd", value);
  } else if constexpr (std::is_same_v<T, uint16_t>) {
    *out = String::Format("%hu", value);
  } else if constexpr (std::is_same_v<T, int32_t>) {
    *out = String::Format("%d", value);
  } else if constexpr (std::is_same_v<T, uint32_t>) {
    *out = String::Format("%u", value);
  } else if constexpr (std::is_same_v<T, int64_t>) {
    *out = String::Format("%" PRId64, value);
  } else if constexpr (std::is_same_v<T, uint64_t>) {
    *out = String::Format("%" PRIu64, value);
  } else {
    *out = String::Format("%f", static_cast<double>(value));
  }
  return eMetaOpResult_Succeeded;
}

int32_t StringToStringOp(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pUserData) {
  if (!pObj) return eMetaOpResult_Failed;
  // The output pointer is passed on without a test, so a null one is left to String::MetaToString.
  // This function is also installed for DebugString, whose objects are therefore read as a String.
  String::MetaToString(*static_cast<const String*>(pObj), static_cast<String*>(pUserData));
  return eMetaOpResult_Succeeded;
}

// --- FromString (id 10); a missing source reads as the empty text --------------------------------

template <class T>
int32_t FromStringOp(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pUserData) {
  if (!pObj) return eMetaOpResult_Failed;
  // With an empty text every branch below succeeds and stores false or 0.
  const char* text = Meta::FromStringSourceText(pUserData);
  T& value = *static_cast<T*>(pObj);
  if constexpr (std::is_same_v<T, bool>) {
    static const char* const kTrue[] = {"true", "1", "True", "TRUE", "t", "T"};
    // Set first, so a text outside the list, such as "yes" or "tRUE", counts as false and still
    // succeeds. The match is exact, with no white space skipped.
    value = false;
    for (const char* t : kTrue) {
      if (std::strcmp(text, t) == 0) {
        value = true;
        break;
      }
    }
  } else if constexpr (std::is_same_v<T, int64_t> || std::is_same_v<T, uint64_t>) {
    // The 64-bit types are strict and the narrower ones lenient: "12abc" fails here and keeps the
    // old value, but gives 12 in an int32_t. Parsing into a local is what protects the old value.
    uint64_t parsed = 0;
    if (!ParseStrictInteger(text, std::is_signed_v<T>, &parsed)) return eMetaOpResult_Failed;
    value = static_cast<T>(parsed);
  } else if constexpr (std::is_integral_v<T>) {
    // The cast keeps the low bits: "70000" in an int16_t becomes 70000 - 65536 = 4464.
    value = static_cast<T>(ParseCInteger(text));
  } else {
    // A text without a number gives 0 and trailing characters are ignored, both without a failure.
    // strtod takes its decimal point from the current C locale.
    value = static_cast<T>(std::strtod(text, nullptr));
  }
  return eMetaOpResult_Succeeded;
}

int32_t StringFromStringOp(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pUserData) {
  if (!pObj) return eMetaOpResult_Failed;
  // The source is passed on as it is, null included; unlike the numeric operations, this one does
  // not go through FromStringSourceText.
  String::MetaFromString(static_cast<String*>(pObj), static_cast<const String*>(pUserData));
  return eMetaOpResult_Succeeded;
}

// --- ConvertFrom (id 6) -----------------------------------------------------------------------------
// Each covers its own sources and leaves every other source to the default
// conversion, whose rules (such as int32 to int16) then still apply.

int32_t ConvertFromDefaultRules(void* pObj, MetaClassDescription* pObjDescription,
                                MetaMemberDescription* pContext, void* pUserData) {
  // Adds no source of its own; even null pointers are passed on without a test.
  return Meta::ConvertFrom(pObj, pObjDescription, pContext, pUserData);
}

// Installed for int32_t and uint32_t, the two types that accept a Flags or a bool ahead of the
// default rules.
template <class T>
int32_t ConvertFromWord(void* pObj, MetaClassDescription* pObjDescription, MetaMemberDescription* pContext,
                        void* pUserData) {
  const ConvertFromInfo* info = static_cast<const ConvertFromInfo*>(pUserData);
  // A missing object or source fails at once, and the default conversion is not tried.
  if (!pObj || !info || !info->mpFromObject) return eMetaOpResult_Failed;
  // The flag word keeps its bits: 0xFFFFFFFF becomes -1 in an int32_t and stays 4294967295 in a
  // uint32_t.
  if (info->mpFromObjDescription == GetTypeDescriptionAddress<Flags>()) {
    *static_cast<T*>(pObj) = static_cast<T>(static_cast<const Flags*>(info->mpFromObject)->mFlags);
    return eMetaOpResult_Succeeded;
  }
  if (info->mpFromObjDescription == GetTypeDescriptionAddress<bool>()) {
    *static_cast<T*>(pObj) = *static_cast<const bool*>(info->mpFromObject) ? 1 : 0;
    return eMetaOpResult_Succeeded;
  }
  return Meta::ConvertFrom(pObj, pObjDescription, pContext, pUserData);
}

int32_t FloatConvertFrom(void* pObj, MetaClassDescription* pObjDescription, MetaMemberDescription* pContext,
                         void* pUserData) {
  const ConvertFromInfo* info = static_cast<const ConvertFromInfo*>(pUserData);
  if (!pObj || !info || !info->mpFromObject) return eMetaOpResult_Failed;
  // Only the intensity is taken from the color; whatever else it holds does not affect the float.
  if (info->mpFromObjDescription == GetTypeDescriptionAddress<ColorHDR>()) {
    *static_cast<float*>(pObj) = static_cast<const ColorHDR*>(info->mpFromObject)->intensity;
    return eMetaOpResult_Succeeded;
  }
  return Meta::ConvertFrom(pObj, pObjDescription, pContext, pUserData);
}

int32_t DebugStringConvertFrom(void* pObj, MetaClassDescription* pObjDescription,
                               MetaMemberDescription* pContext, void* pUserData) {
  const ConvertFromInfo* info = static_cast<const ConvertFromInfo*>(pUserData);
  if (!pObj || !info || !info->mpFromObject) return eMetaOpResult_Failed;
  // String and DebugString have separate descriptions, so this source needs a rule of its own, and
  // the text is copied by assignment.
  if (info->mpFromObjDescription == GetTypeDescriptionAddress<String>()) {
    *static_cast<DebugString*>(pObj) = *static_cast<const String*>(info->mpFromObject);
    return eMetaOpResult_Succeeded;
  }
  return Meta::ConvertFrom(pObj, pObjDescription, pContext, pUserData);
}

int32_t StringAddToCRC32(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pUserData) {
  CRC32Info* info = static_cast<CRC32Info*>(pUserData);
  if (!pObj || !info) return eMetaOpResult_Failed;
  // The record's CRC is both the starting value and the result, so successive calls chain: each
  // continues from what the one before left, and their order changes the outcome.
  info->mCrc = String::MetaAddToCRC32(*static_cast<const String*>(pObj), info->mCrc);
  return eMetaOpResult_Succeeded;
}

// --- Equivalence (id 9) -------------------------------------------------------------------------------

// Compares the value's bytes: floats by their bits, so 0.0 and -0.0 differ and
// identical NaN bits are equal.
template <class T>
int32_t EquivalenceBytes(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pUserData) {
  EquivalenceInfo* info = static_cast<EquivalenceInfo*>(pUserData);
  // Only a missing record is a failure. Callers must read mbEqual for the answer, as the return
  // value is success for unequal values too.
  if (!info) return eMetaOpResult_Failed;
  // A null on either side, or on both, gives unequal, and the tests stand first so that memcmp
  // never receives a null pointer.
  info->mbEqual = pObj && info->mpOtherObject && std::memcmp(pObj, info->mpOtherObject, sizeof(T)) == 0;
  return eMetaOpResult_Succeeded;
}

int32_t StringEquivalence(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pUserData) {
  EquivalenceInfo* info = static_cast<EquivalenceInfo*>(pUserData);
  if (!info) return eMetaOpResult_Failed;
  // Strings are compared by String's own rule and not by the bytes of the objects, which is why
  // Meta::IsByteEquivalence does not list this function.
  info->mbEqual = pObj && info->mpOtherObject &&
                  String::MetaEquivalence(*static_cast<const String*>(pObj),
                                          *static_cast<const String*>(info->mpOtherObject));
  return eMetaOpResult_Succeeded;
}

// --- Comparison (id 41) and arithmetic (id 42) -----------------------------------------------------------

template <class T>
int32_t ComparisonOp(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pUserData) {
  ComparisonInfo* info = static_cast<ComparisonInfo*>(pUserData);
  // Unlike the equality operations, a null side is a failure here, and the three answers in the
  // record stay as they were.
  if (!pObj || !info || !info->mpOtherObject) return eMetaOpResult_Failed;
  const T a = *static_cast<const T*>(pObj);
  const T b = *static_cast<const T*>(info->mpOtherObject);
  // The order is that of T: the byte 200 is greater than 100 as a uint8_t, but as an int8_t it is
  // -56 and less. For floating point, 0.0 and -0.0 are equal here although the equality operation
  // tells them apart.
  info->mbEqual = a == b;  // a NaN makes all three false
  info->mbGreater = a > b;
  info->mbLess = a < b;
  return eMetaOpResult_Succeeded;
}

template <class T>
int32_t ArithmeticOp(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pUserData) {
  ArithmeticInfo* info = static_cast<ArithmeticInfo*>(pUserData);
  if (!pObj || !info || !info->mpOtherObject || !info->mpResult) return eMetaOpResult_Failed;
  // Both operands are copied before anything is written, so mpResult may point at either of them
  // and a value can be updated in place.
  const T a = *static_cast<const T*>(pObj);
  const T b = *static_cast<const T*>(info->mpOtherObject);
  T& result = *static_cast<T*>(info->mpResult);
  switch (info->mOperation) {
    case ArithmeticInfo::eArithmetic_Add:
    case ArithmeticInfo::eArithmetic_Subtract:
    case ArithmeticInfo::eArithmetic_Multiply:
      if constexpr (std::is_integral_v<T>) {
        // Integers wrap in their own width: computed modulo 2^64, then cut.
        const uint64_t ua = static_cast<uint64_t>(a);
        // The casts extend the sign, and the low bits of a sum, difference or product do not
        // depend on the higher ones. An int8_t 100 + 100 gives 200, cut to -56; a uint8_t 3 - 5
        // gives 2^64 - 2, cut to 254. Computing in T itself would be undefined for an int32_t that
        // overflows.
        const uint64_t ub = static_cast<uint64_t>(b);
        const uint64_t r = info->mOperation == ArithmeticInfo::eArithmetic_Add        ? ua + ub
                           : info->mOperation == ArithmeticInfo::eArithmetic_Subtract ? ua - ub
                                                                                      : ua * ub;
        result = static_cast<T>(r);
      } else {
        // Floating point needs its own branch, since the detour through uint64_t would drop
        // fractions.
        result = info->mOperation == ArithmeticInfo::eArithmetic_Add        ? a + b
                 : info->mOperation == ArithmeticInfo::eArithmetic_Subtract ? a - b
                                                                            : a * b;
      }
      break;
    // Integers: maximum is the second when it is greater, minimum the second
    // when the first is greater, so a tie gives the first. Float and double
    // keep the formulas the animated-value mixing relies on instead (one
    // operation per type serves both): float by the sign of the difference
    // (maximum a when a - b >= 0, else b; minimum b when a - b >= 0, else a),
    // double by strict comparison (maximum a when a > b, minimum a when
    // a < b, else b). Against the integer rule applied to them, they differ
    // only where a tie or a NaN makes the choice: the second value is given
    // by a float minimum of a tie, a float maximum with a NaN, and a double
    // maximum or minimum of a tie or with a NaN. A tie shows only as 0.0
    // against -0.0.
    case ArithmeticInfo::eArithmetic_Max:
      if constexpr (std::is_same_v<T, float>) {
        // With a NaN on either side the difference is NaN and the test false. So a = 1 with b =
        // NaN gives NaN, while a = NaN with b = 1 gives 1: swapping the operands changes the
        // result.
        result = a - b >= 0.0f ? a : b;
      } else if constexpr (std::is_same_v<T, double>) {
        // The operands are compared directly, without a subtraction; a NaN makes the test false
        // and gives b.
        result = a > b ? a : b;
      } else {
        result = b > a ? b : a;
      }
      break;
    case ArithmeticInfo::eArithmetic_Min:
      if constexpr (std::is_same_v<T, float>) {
        // The same test as for the maximum with the choices swapped, so for any pair one operation
        // gives a and the other b. A NaN on either side gives a here.
        result = a - b >= 0.0f ? b : a;
      } else if constexpr (std::is_same_v<T, double>) {
        // A NaN gives b here and in the maximum as well, so for double the two operations can
        // return the same operand.
        result = a < b ? a : b;
      } else {
        result = a > b ? b : a;
      }
      break;
    default:
      break;  // an unknown operation writes nothing
  }
  // Success covers an unknown operation too; *mpResult then still holds what it held before the
  // call.
  return eMetaOpResult_Succeeded;
}

}  // namespace

namespace {

// A debug text never reaches a stream: an empty string takes its place when
// written, and the string read back is dropped, so the value keeps its text.
int32_t DebugStringSerialize(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pUserData) {
  MetaStream* stream = static_cast<MetaStream*>(pUserData);
  if (!stream || !pObj) return eMetaOpResult_Failed;
  String placeholder;
  // The same call serves reading and writing and must be made in both directions: the string has
  // its place in the stream, and leaving it out on one side would shift everything that follows.
  // pObj is required but its text is never touched.
  stream->SerializeString(&placeholder);
  return eMetaOpResult_Succeeded;
}

}  // namespace

// Sets only the operations that differ from String's or belong to DebugString alone. Its text
// operations come later from RegisterToStringOps and RegisterFromStringOps, and it is given no
// equality operation in either place.
void MetaBuilder<DebugString>::BuildTypeDescription(MetaClassDescription& d) {
  // One record for each Add below; a further operation needs a larger array.
  static MetaOperationDescription sOperations[3];
  MetaOperationList operations(d, sOperations);
  operations.Add(eMetaOp_Serialize, &DebugStringSerialize);
  operations.Add(eMetaOp_ConvertFrom, &DebugStringConvertFrom);
  operations.Add(eMetaOp_AddToCRC32, &StringAddToCRC32);
}

namespace Meta {

// Recognises the byte comparisons above by function address. A true answer means that comparing
// size bytes of two existing objects gives the same result as calling op, so EquivalenceBytes must
// stay a pure memory comparison for this to hold.
bool IsByteEquivalence(MetaOperation op, size_t size) {
  // A null op means there is no operation to recognise.
  if (!op) return false;
  switch (size) {
    case 1:
      return op == &EquivalenceBytes<bool> || op == &EquivalenceBytes<int8_t> || op == &EquivalenceBytes<uint8_t>;
    case 2:
      return op == &EquivalenceBytes<int16_t> || op == &EquivalenceBytes<uint16_t>;
    case 4:
      // Float belongs here because its equality is on bits; a comparison with == would treat NaN
      // and -0.0 differently.
      return op == &EquivalenceBytes<int32_t> || op == &EquivalenceBytes<uint32_t> || op == &EquivalenceBytes<float>;
    // The 64-bit integers are left out because RegisterEquivalenceOps installs no equality for
    // them. Adding them there would call for a matching entry here.
    case 8:
      return op == &EquivalenceBytes<double>;
    default:
      return false;
  }
}

// Covers thirteen types: bool, the eight integers, float, double and the two string types.
void RegisterToStringOps() {
  InstallMetaOperation<String, eMetaOp_ToString>(&StringToStringOp);
  InstallMetaOperation<DebugString, eMetaOp_ToString>(&StringToStringOp);
  InstallMetaOperation<bool, eMetaOp_ToString>(&ToStringOp<bool>);
  InstallMetaOperation<int8_t, eMetaOp_ToString>(&ToStringOp<int8_t>);
  InstallMetaOperation<float, eMetaOp_ToString>(&ToStringOp<float>);
  InstallMetaOperation<double, eMetaOp_ToString>(&ToStringOp<double>);
  InstallMetaOperation<uint8_t, eMetaOp_ToString>(&ToStringOp<uint8_t>);
  InstallMetaOperation<uint16_t, eMetaOp_ToString>(&ToStringOp<uint16_t>);
  InstallMetaOperation<uint32_t, eMetaOp_ToString>(&ToStringOp<uint32_t>);
  InstallMetaOperation<uint64_t, eMetaOp_ToString>(&ToStringOp<uint64_t>);
  InstallMetaOperation<int16_t, eMetaOp_ToString>(&ToStringOp<int16_t>);
  InstallMetaOperation<int32_t, eMetaOp_ToString>(&ToStringOp<int32_t>);
  InstallMetaOperation<int64_t, eMetaOp_ToString>(&ToStringOp<int64_t>);
}

// Covers the same thirteen types as RegisterToStringOps. The two template arguments on a line must
// agree: the operation writes sizeof(T) bytes through an untyped pointer, so a wider T would
// overwrite what lies behind the value.
void RegisterFromStringOps() {
  InstallMetaOperation<String, eMetaOp_FromString>(&StringFromStringOp);
  InstallMetaOperation<DebugString, eMetaOp_FromString>(&StringFromStringOp);
  InstallMetaOperation<bool, eMetaOp_FromString>(&FromStringOp<bool>);
  InstallMetaOperation<int8_t, eMetaOp_FromString>(&FromStringOp<int8_t>);
  InstallMetaOperation<int16_t, eMetaOp_FromString>(&FromStringOp<int16_t>);
  InstallMetaOperation<int32_t, eMetaOp_FromString>(&FromStringOp<int32_t>);
  InstallMetaOperation<int64_t, eMetaOp_FromString>(&FromStringOp<int64_t>);
  InstallMetaOperation<uint8_t, eMetaOp_FromString>(&FromStringOp<uint8_t>);
  InstallMetaOperation<uint16_t, eMetaOp_FromString>(&FromStringOp<uint16_t>);
  InstallMetaOperation<uint32_t, eMetaOp_FromString>(&FromStringOp<uint32_t>);
  InstallMetaOperation<uint64_t, eMetaOp_FromString>(&FromStringOp<uint64_t>);
  InstallMetaOperation<float, eMetaOp_FromString>(&FromStringOp<float>);
  InstallMetaOperation<double, eMetaOp_FromString>(&FromStringOp<double>);
}

// Bool and double get no entry here, and DebugString already has its own from its builder. The
// entries that use ConvertFromDefaultRules add no special sources.
void RegisterConvertFromOps() {
  InstallMetaOperation<int8_t, eMetaOp_ConvertFrom>(&ConvertFromDefaultRules);
  InstallMetaOperation<int16_t, eMetaOp_ConvertFrom>(&ConvertFromDefaultRules);
  // The 32-bit integers differ from the other widths in taking Flags and bool directly.
  InstallMetaOperation<int32_t, eMetaOp_ConvertFrom>(&ConvertFromWord<int32_t>);
  InstallMetaOperation<int64_t, eMetaOp_ConvertFrom>(&ConvertFromDefaultRules);
  InstallMetaOperation<uint8_t, eMetaOp_ConvertFrom>(&ConvertFromDefaultRules);
  InstallMetaOperation<uint16_t, eMetaOp_ConvertFrom>(&ConvertFromDefaultRules);
  InstallMetaOperation<uint32_t, eMetaOp_ConvertFrom>(&ConvertFromWord<uint32_t>);
  InstallMetaOperation<uint64_t, eMetaOp_ConvertFrom>(&ConvertFromDefaultRules);
  InstallMetaOperation<float, eMetaOp_ConvertFrom>(&FloatConvertFrom);
  InstallMetaOperation<String, eMetaOp_ConvertFrom>(&ConvertFromDefaultRules);
}

// Each type compared by bytes here also appears in IsByteEquivalence under its size, and the two
// lists must be kept in step.
void RegisterEquivalenceOps() {
  InstallMetaOperation<bool, eMetaOp_Equivalence>(&EquivalenceBytes<bool>);
  InstallMetaOperation<int8_t, eMetaOp_Equivalence>(&EquivalenceBytes<int8_t>);
  InstallMetaOperation<uint8_t, eMetaOp_Equivalence>(&EquivalenceBytes<uint8_t>);
  InstallMetaOperation<int16_t, eMetaOp_Equivalence>(&EquivalenceBytes<int16_t>);
  InstallMetaOperation<uint16_t, eMetaOp_Equivalence>(&EquivalenceBytes<uint16_t>);
  InstallMetaOperation<int32_t, eMetaOp_Equivalence>(&EquivalenceBytes<int32_t>);
  InstallMetaOperation<uint32_t, eMetaOp_Equivalence>(&EquivalenceBytes<uint32_t>);
  InstallMetaOperation<float, eMetaOp_Equivalence>(&EquivalenceBytes<float>);
  InstallMetaOperation<double, eMetaOp_Equivalence>(&EquivalenceBytes<double>);
  InstallMetaOperation<String, eMetaOp_Equivalence>(&StringEquivalence);
}

// Only types of up to 32 bits and double are ordered; bool, the 64-bit integers and the strings
// get no comparison operation.
void RegisterComparisonOps() {
  InstallMetaOperation<int8_t, eMetaOp_Comparison>(&ComparisonOp<int8_t>);
  InstallMetaOperation<uint8_t, eMetaOp_Comparison>(&ComparisonOp<uint8_t>);
  InstallMetaOperation<int16_t, eMetaOp_Comparison>(&ComparisonOp<int16_t>);
  InstallMetaOperation<uint16_t, eMetaOp_Comparison>(&ComparisonOp<uint16_t>);
  InstallMetaOperation<int32_t, eMetaOp_Comparison>(&ComparisonOp<int32_t>);
  InstallMetaOperation<uint32_t, eMetaOp_Comparison>(&ComparisonOp<uint32_t>);
  InstallMetaOperation<float, eMetaOp_Comparison>(&ComparisonOp<float>);
  InstallMetaOperation<double, eMetaOp_Comparison>(&ComparisonOp<double>);
}

// The same eight types as in RegisterComparisonOps. Float and double must use their own instances,
// as the rules for maximum and minimum depend on T.
void RegisterArithmeticOps() {
  InstallMetaOperation<int8_t, eMetaOp_Arithmetic>(&ArithmeticOp<int8_t>);
  InstallMetaOperation<uint8_t, eMetaOp_Arithmetic>(&ArithmeticOp<uint8_t>);
  InstallMetaOperation<int16_t, eMetaOp_Arithmetic>(&ArithmeticOp<int16_t>);
  InstallMetaOperation<uint16_t, eMetaOp_Arithmetic>(&ArithmeticOp<uint16_t>);
  InstallMetaOperation<int32_t, eMetaOp_Arithmetic>(&ArithmeticOp<int32_t>);
  InstallMetaOperation<uint32_t, eMetaOp_Arithmetic>(&ArithmeticOp<uint32_t>);
  InstallMetaOperation<float, eMetaOp_Arithmetic>(&ArithmeticOp<float>);
  InstallMetaOperation<double, eMetaOp_Arithmetic>(&ArithmeticOp<double>);
}

}  // namespace Meta

// Names the same thirteen types that the text operations cover.
ENGINE_TEMPLATE_INSTANCE(MetaClassDescription* GetTypeDescription<bool>())
ENGINE_TEMPLATE_INSTANCE(MetaClassDescription* GetTypeDescription<int8_t>())
ENGINE_TEMPLATE_INSTANCE(MetaClassDescription* GetTypeDescription<uint8_t>())
ENGINE_TEMPLATE_INSTANCE(MetaClassDescription* GetTypeDescription<int16_t>())
ENGINE_TEMPLATE_INSTANCE(MetaClassDescription* GetTypeDescription<uint16_t>())
ENGINE_TEMPLATE_INSTANCE(MetaClassDescription* GetTypeDescription<int32_t>())
ENGINE_TEMPLATE_INSTANCE(MetaClassDescription* GetTypeDescription<uint32_t>())
ENGINE_TEMPLATE_INSTANCE(MetaClassDescription* GetTypeDescription<int64_t>())
ENGINE_TEMPLATE_INSTANCE(MetaClassDescription* GetTypeDescription<uint64_t>())
ENGINE_TEMPLATE_INSTANCE(MetaClassDescription* GetTypeDescription<float>())
ENGINE_TEMPLATE_INSTANCE(MetaClassDescription* GetTypeDescription<double>())
ENGINE_TEMPLATE_INSTANCE(MetaClassDescription* GetTypeDescription<String>())
ENGINE_TEMPLATE_INSTANCE(MetaClassDescription* GetTypeDescription<DebugString>())
