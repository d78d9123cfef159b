// MetaTypeName: the registry names of types, spelled out per type.
//
// A type's registry name is the text whose Symbol identifies the type in the
// type registry, in the version tables of stored streams and in property
// values. It is the type as the engine's original compiler spelled it, with
// every "class ", "struct ", "enum " and "std::" removed and then every blank
// removed: "int", "unsignedshort", "Map<Symbol,PhonemeTable::PhonemeEntry,
// less<Symbol>>". Those Symbols are stored in files, so the names cannot come
// from this compiler's type information: each type states its name through
// the trait MetaTypeName<T>, and templates compose theirs from their
// arguments' traits, at compile time.
//
//   template <> struct MetaTypeName<Vector3> { static constexpr MetaName kName{"Vector3"}; };
//   template <class T> struct MetaTypeName<DCArray<T>> {
//     static constexpr auto kName = MetaTemplateName<T>("DCArray");
//   };
//
// The trait names a type as it appears inside other names (template
// arguments). A description may register under another text: the intrinsic
// number types register as "int32", "uint8" ... (MetaBuilder<T>::kRegisteredName,
// MetaClassDescription.h), while their template-argument spelling stays "int",
// "unsignedchar" ...
//
// The engine's `long` and `unsigned long` were 32-bit and are distinct C++
// types from `int` and `unsigned int` there, with distinct registry names. On
// LP64 `long` is 64-bit, so the tag types Long32 and ULong32 below stand in
// for them: 32-bit values named "long" and "unsignedlong".
//
// Everything here is constexpr data; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

class String;
class Symbol;

// A fixed-length name text built at compile time; N counts the terminator.
template <size_t N>
struct MetaName {
  char mText[N] = {};

  constexpr MetaName() = default;
  constexpr MetaName(const char (&text)[N]) {      // from a string literal
    for (size_t i = 0; i < N; ++i) mText[i] = text[i];
  }
  constexpr const char* c_str() const { return mText; }  // zero-terminated
  static constexpr size_t kLength = N - 1;               // characters
};

template <size_t A, size_t B>
constexpr MetaName<A + B - 1> operator+(const MetaName<A>& a, const MetaName<B>& b) {
  MetaName<A + B - 1> joined;
  for (size_t i = 0; i < A - 1; ++i) joined.mText[i] = a.mText[i];
  for (size_t i = 0; i < B; ++i) joined.mText[A - 1 + i] = b.mText[i];
  return joined;
}

template <size_t A, size_t B>
constexpr MetaName<A + B - 1> operator+(const MetaName<A>& a, const char (&b)[B]) {
  return a + MetaName<B>(b);
}

// The trait: specialise with `static constexpr MetaName kName{"..."}` (or an
// `auto` composed name). The primary template is left undefined, so a type
// without a name cannot take part in a composed name by accident.
template <class T>
struct MetaTypeName;

template <class T>
constexpr const char* GetMetaTypeName() { return MetaTypeName<T>::kName.c_str(); }

// The decimal text of a compile-time integer, for template arguments such as
// the 3 of "SArray<float,3>".
namespace MetaNameDetail {
constexpr size_t DigitCount(long long value) {
  size_t digits = value < 0 ? 2 : 1;  // the sign, then at least one digit
  for (unsigned long long v = value < 0 ? 0ull - static_cast<unsigned long long>(value)
                                        : static_cast<unsigned long long>(value);
       v >= 10; v /= 10) {
    ++digits;
  }
  return digits;
}
}  // namespace MetaNameDetail

template <long long kValue>
constexpr auto MetaNumberName() {
  constexpr size_t digits = MetaNameDetail::DigitCount(kValue);
  MetaName<digits + 1> name;
  unsigned long long v = kValue < 0 ? 0ull - static_cast<unsigned long long>(kValue)
                                    : static_cast<unsigned long long>(kValue);
  for (size_t i = digits; i-- > (kValue < 0 ? 1u : 0u);) {
    name.mText[i] = static_cast<char>('0' + v % 10);
    v /= 10;
  }
  if (kValue < 0) name.mText[0] = '-';
  return name;
}

// The names of the types, joined by commas: "int,Symbol,less<int>".
template <class First, class... Rest>
constexpr auto MetaJoinTypeNames() {
  if constexpr (sizeof...(Rest) == 0) {
    return MetaTypeName<First>::kName;
  } else {
    return MetaTypeName<First>::kName + "," + MetaJoinTypeNames<Rest...>();
  }
}

// base<Args...> with every argument's name: MetaTemplateName<K, V, L>("Map").
template <class... Args, size_t N>
constexpr auto MetaTemplateName(const char (&base)[N]) {
  return MetaName<N>(base) + "<" + MetaJoinTypeNames<Args...>() + ">";
}

// The engine's 32-bit `long` and `unsigned long` (see the header block). They
// convert to and from their value, so they work as map keys and in arithmetic;
// their descriptions are those of "int32" and "uint32".
struct Long32 {
  int32_t mValue = 0;
  constexpr Long32() = default;
  constexpr Long32(int32_t value) : mValue(value) {}
  constexpr operator int32_t() const { return mValue; }
};

struct ULong32 {
  uint32_t mValue = 0;
  constexpr ULong32() = default;
  constexpr ULong32(uint32_t value) : mValue(value) {}
  constexpr operator uint32_t() const { return mValue; }
};

static_assert(sizeof(Long32) == 4 && sizeof(ULong32) == 4, "32-bit on every platform");

// --- Names of the fundamental and engine-wide types -----------------------------
// int8_t is `signed char`; int64_t and uint64_t are the 64-bit `long` types of
// LP64, which the engine's compiler called __int64.
template <> struct MetaTypeName<bool> { static constexpr MetaName kName{"bool"}; };
template <> struct MetaTypeName<char> { static constexpr MetaName kName{"char"}; };
template <> struct MetaTypeName<signed char> { static constexpr MetaName kName{"signedchar"}; };
template <> struct MetaTypeName<unsigned char> { static constexpr MetaName kName{"unsignedchar"}; };
template <> struct MetaTypeName<short> { static constexpr MetaName kName{"short"}; };
template <> struct MetaTypeName<unsigned short> { static constexpr MetaName kName{"unsignedshort"}; };
template <> struct MetaTypeName<int> { static constexpr MetaName kName{"int"}; };
template <> struct MetaTypeName<unsigned int> { static constexpr MetaName kName{"unsignedint"}; };
template <> struct MetaTypeName<int64_t> { static constexpr MetaName kName{"__int64"}; };
template <> struct MetaTypeName<uint64_t> { static constexpr MetaName kName{"unsigned__int64"}; };
template <> struct MetaTypeName<float> { static constexpr MetaName kName{"float"}; };
template <> struct MetaTypeName<double> { static constexpr MetaName kName{"double"}; };
template <> struct MetaTypeName<void> { static constexpr MetaName kName{"void"}; };
template <> struct MetaTypeName<Long32> { static constexpr MetaName kName{"long"}; };
template <> struct MetaTypeName<ULong32> { static constexpr MetaName kName{"unsignedlong"}; };
template <> struct MetaTypeName<String> { static constexpr MetaName kName{"String"}; };
template <> struct MetaTypeName<Symbol> { static constexpr MetaName kName{"Symbol"}; };

// Pointers and const as the engine's compiler wrote them inside template
// arguments ("Rule *" -> "Rule*", "char const *" -> "charconst*").
template <class T> struct MetaTypeName<T*> { static constexpr auto kName = MetaTypeName<T>::kName + "*"; };
template <class T> struct MetaTypeName<const T> { static constexpr auto kName = MetaTypeName<T>::kName + "const"; };

// The standard comparator, written out in every Map and Set name.
template <class T> struct MetaTypeName<std::less<T>> { static constexpr auto kName = MetaTemplateName<T>("less"); };
