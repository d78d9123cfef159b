/*
 * Pins the text of type names and the 64-bit symbols hashed from that text, since a one-character
 * change in a name gives a different symbol and stored data would no longer match. Names reach the
 * checks by four routes: registered descriptions, compile-time composition through MetaTypeName,
 * clean-up of compiler-style spellings, and mapping between legacy and current names. Composition
 * and clean-up must meet at the same text, so some names and symbols appear in more than one
 * table. Each table row is independent, and most failures print the row's name so that the bad
 * entry can be found.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "core/BinaryBuffer.h"
#include "core/Color.h"
#include "core/DateStamp.h"
#include "core/PhonemeKey.h"
#include "core/Quaternion.h"
#include "core/Symbol.h"
#include "core/Transform.h"
#include "core/UID.h"
#include "core/Vector.h"
#include "meta/ContainerInterfaceDescription.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/EnumBase.h"
#include "meta/Flags.h"
#include "meta/Meta.h"
#include "meta/PtrDescription.h"
#include "meta/TextAlignmentType.h"

// Stand-ins named like the engine's templates and records, to check how names
// compose; the real containers state their own names.
template <class K, class V, class L = std::less<K>>
struct TestMap {};
template <class T, class L = std::less<T>>
struct TestSet {};
template <class T>
struct TestArray {};
// N is a signed int, so a negative size is a valid argument; the -12 row below depends on this to
// check how the minus sign is spelled.
template <class T, int N>
struct TestFixedArray {};
struct TestPhonemeEntry {};
struct TestLanguageRes {};
struct TestGlyphInfo {};
struct TestRule {};

// The specialisations must stand before the first use of these names in the tests, because C++
// doesn't allow a specialisation after the primary template has been implicitly instantiated for
// the same arguments.
template <class K, class V, class L>
struct MetaTypeName<TestMap<K, V, L>> {
  // The comparator is part of the name even when it is the default, so TestMap<Symbol,
  // TestPhonemeEntry> becomes Map<Symbol,PhonemeTable::PhonemeEntry,less<Symbol>>. Leaving L out
  // would change the text and with it the symbol.
  static constexpr auto kName = MetaTemplateName<K, V, L>("Map");
};
template <class T, class L>
struct MetaTypeName<TestSet<T, L>> {
  static constexpr auto kName = MetaTemplateName<T, L>("Set");
};
template <class T>
struct MetaTypeName<TestArray<T>> {
  // The argument's own kName is used, so nesting works by recursion: an array of arrays of
  // unsigned short gives DCArray<DCArray<unsignedshort>>.
  static constexpr auto kName = MetaTemplateName<T>("DCArray");
};
template <class T, int N>
struct MetaTypeName<TestFixedArray<T, N>> {
  // N is a value and has no MetaTypeName, so the name is joined by hand. For unsigned int and 3
  // the pieces are SArray<, unsignedint, a comma, 3 and >, with no spaces between them.
  static constexpr auto kName = MetaName("SArray<") + MetaTypeName<T>::kName + "," + MetaNumberName<N>() + ">";
};
// The name is free text and need not follow the C++ type: this struct sits at global scope yet
// carries a scoped name, which has to pass through composition unchanged.
template <> struct MetaTypeName<TestPhonemeEntry> { static constexpr MetaName kName{"PhonemeTable::PhonemeEntry"}; };
template <> struct MetaTypeName<TestLanguageRes> { static constexpr MetaName kName{"LanguageRes"}; };
template <> struct MetaTypeName<TestGlyphInfo> { static constexpr MetaName kName{"Font::GlyphInfo"}; };
template <> struct MetaTypeName<TestRule> { static constexpr MetaName kName{"Rule"}; };

namespace {

// Registry names and their Symbols as stored in files (the Symbols were
// computed independently of the engine's hash code).
struct GoldenName {
  // A function pointer, so building the table fetches no description; each getter is called only
  // when the loop reaches its row.
  MetaClassDescription* (*getter)();
  const char* name;
  uint64_t symbol;
};

TEST(MetaTypeName, DescriptionsRegisterUnderTheirGoldenNamesAndSymbols) {
  // The Ptr row expects Ptr<PtrBase> although the pointee is TestRule, while composing the same
  // type's name in the next test gives Ptr<Rule>. The registered name and the composed name are
  // separate things and can differ.
  const GoldenName golden[] = {
      {&GetTypeDescription<bool>, "bool", 0x9004C5587575D6C0ull},
      {&GetTypeDescription<int8_t>, "int8", 0xAFB5DB7305E23480ull},
      {&GetTypeDescription<uint8_t>, "uint8", 0x3A195525E24AFC93ull},
      {&GetTypeDescription<int16_t>, "int16", 0x29653DC4D2D86302ull},
      {&GetTypeDescription<uint16_t>, "uint16", 0x1EEF71B2306B5B6Cull},
      {&GetTypeDescription<int32_t>, "int32", 0x7CACEEBCD26D075Cull},
      {&GetTypeDescription<uint32_t>, "uint32", 0x4B26A2CA30DE3F32ull},
      {&GetTypeDescription<int64_t>, "int64", 0x268E0B3FC19A48AEull},
      {&GetTypeDescription<uint64_t>, "uint64", 0x11044749232970C0ull},
      {&GetTypeDescription<float>, "float", 0xBAE4CBD77F139A91ull},
      {&GetTypeDescription<double>, "double", 0x5DC78F79FC4B8DF7ull},
      {&GetTypeDescription<String>, "String", 0xCD9C6E605F5AF4B4ull},
      {&GetTypeDescription<DebugString>, "DebugString", 0x6A096DD746A73FF0ull},
      {&GetTypeDescription<Symbol>, "Symbol", 0x004F023463D89FB0ull},
      {&GetTypeDescription<Vector2>, "Vector2", 0x7BBCA244E61F1A07ull},
      {&GetTypeDescription<Vector3>, "Vector3", 0x394C43AF4FF52C94ull},
      {&GetTypeDescription<Color>, "Color", 0xC16762F7763D62ABull},
      {&GetTypeDescription<ColorHDR>, "ColorHDR", 0xBB86B36D253B1EC8ull},
      {&GetTypeDescription<Quaternion>, "Quaternion", 0x62C9E560C8DCEC67ull},
      {&GetTypeDescription<Transform>, "Transform", 0x634167EE598932B9ull},
      {&GetTypeDescription<Polar>, "Polar", 0xF0181C2BFD4EA8D6ull},
      {&GetTypeDescription<PhonemeKey>, "PhonemeKey", 0x7C3B4835AC024C7Eull},
      {&GetTypeDescription<DateStamp>, "DateStamp", 0x94C4526CF9F79AC5ull},
      {&GetTypeDescription<BinaryBuffer>, "BinaryBuffer", 0x5B50C09B7CD0CCF3ull},
      {&GetTypeDescription<UID::Generator>, "UID::Generator", 0x4BD04E27E6716EA0ull},
      {&GetTypeDescription<UID::Owner>, "UID::Owner", 0x48588668F74FED9Full},
      {&GetTypeDescription<Flags>, "Flags", 0x84283CB979D71641ull},
      {&GetTypeDescription<EnumBase>, "EnumBase", 0xCF7134C9149B5131ull},
      {&GetTypeDescription<TextAlignmentType>, "TextAlignmentType", 0x4DC6F34A18FB8B3Eull},
      {&GetTypeDescription<EnumHTextAlignmentType>, "EnumHTextAlignmentType", 0xCBFD53673C25ECC0ull},
      {&GetTypeDescription<EnumVTextAlignmentType>, "EnumVTextAlignmentType", 0xF7FA917047267F56ull},
      {&GetTypeDescription<ContainerInterface>, "ContainerInterface", 0x4F6D302E7708C977ull},
      {&GetTypeDescription<Ptr<TestRule>>, "Ptr<PtrBase>", 0x9C7EB5CBCB3A7C7Eull},
      // The engine's 32-bit long types share the int32 and uint32 descriptions.
      {&GetTypeDescription<Long32>, "int32", 0x7CACEEBCD26D075Cull},
      {&GetTypeDescription<ULong32>, "uint32", 0x4B26A2CA30DE3F32ull},
  };
  for (const GoldenName& row : golden) {
    MetaClassDescription* d = row.getter();
    // The ASSERT form leaves the test on null, because the checks below dereference d. The EXPECT
    // checks after it let the remaining rows run.
    ASSERT_NE(d, nullptr) << row.name;
    EXPECT_STREQ(d->GetTypeName().c_str(), row.name);
    // The stored hash, the accessor and the matcher are checked separately, so that none of them
    // can drift from the others.
    EXPECT_EQ(d->mHash.GetCRC(), row.symbol) << row.name;
    EXPECT_EQ(d->GetDescriptionSymbol().GetCRC(), row.symbol) << row.name;
    EXPECT_TRUE(d->MatchesSymbol(row.symbol)) << row.name;
    // Compares addresses, not just names. The int32_t and Long32 rows have the same symbol, so
    // both getters must return the one description that the lookup finds; a second description
    // with an equal name would fail here.
    EXPECT_EQ(MetaClassDescription::FindBySymbol(row.symbol), d) << row.name;
  }
}

TEST(MetaTypeName, TemplateNamesComposeFromTheirArguments) {
  struct Row {
    const char* composed;
    const char* expected;
    uint64_t symbol;  // 0: not checked
  };
  const Row rows[] = {
      {GetMetaTypeName<TestMap<Symbol, TestPhonemeEntry>>(), "Map<Symbol,PhonemeTable::PhonemeEntry,less<Symbol>>",
       0xBF34FB893AC17AADull},
      {GetMetaTypeName<TestArray<String>>(), "DCArray<String>", 2622267307375660852ull},
      {GetMetaTypeName<TestSet<int>>(), "Set<int,less<int>>", 0xBC62744AC9114C72ull},
      {GetMetaTypeName<TestMap<ULong32, TestLanguageRes>>(), "Map<unsignedlong,LanguageRes,less<unsignedlong>>",
       0x78C24585666591D2ull},
      {GetMetaTypeName<TestMap<unsigned int, TestGlyphInfo>>(), "Map<unsignedint,Font::GlyphInfo,less<unsignedint>>",
       0x65FCA07EBA43311Bull},
      {GetMetaTypeName<TestFixedArray<unsigned int, 3>>(), "SArray<unsignedint,3>", 0x4F370A28A5E8152Bull},
      {GetMetaTypeName<TestArray<uint64_t>>(), "DCArray<unsigned__int64>", 0x3302141B9AEE201Cull},
      {GetMetaTypeName<TestMap<String, TestRule*>>(), "Map<String,Rule*,less<String>>", 0x5BB32E2E1DD37456ull},
      {GetMetaTypeName<TestArray<const char*>>(), "DCArray<charconst*>", 0},
      {GetMetaTypeName<TestArray<TestArray<unsigned short>>>(), "DCArray<DCArray<unsignedshort>>", 0},
      {GetMetaTypeName<TestFixedArray<float, -12>>(), "SArray<float,-12>", 0},
      {GetMetaTypeName<TestMap<int64_t, Long32>>(), "Map<__int64,long,less<__int64>>", 0},
      {GetMetaTypeName<TestSet<signed char>>(), "Set<signedchar,less<signedchar>>", 0},
      {GetMetaTypeName<Ptr<TestRule>>(), "Ptr<Rule>", 0},
  };
  for (const Row& row : rows) {
    EXPECT_STREQ(row.composed, row.expected);
    // Rows with 0 check the spelling only. The others hash the composed text at run time, which
    // ties the compile-time name to the symbol.
    if (row.symbol) {
      EXPECT_EQ(Symbol(row.composed).GetCRC(), row.symbol) << row.expected;
    }
  }
  // The long types are distinct C++ types from int and unsigned int, so both
  // spellings can stand in one program.
  static_assert(!std::is_same_v<ULong32, unsigned int>);
  // Even an empty class has a size of at least 1, so this holds whenever the type can be
  // instantiated with the long key.
  static_assert(sizeof(TestMap<ULong32, int>) > 0);
}

// The rows show the rules together: class, struct, enum and std:: go, and so do spaces, even
// inside unsigned long, while other scopes such as PhonemeTable:: stay. Names that are already
// clean must come through unchanged.
TEST(MetaTypeName, StripTypeNamePrefixesCleansCompilerNames) {
  struct Row {
    const char* compilerName;
    const char* cleaned;
  };
  const Row rows[] = {
      {"class Map<class Symbol,struct PhonemeTable::PhonemeEntry,struct std::less<class Symbol> >",
       "Map<Symbol,PhonemeTable::PhonemeEntry,less<Symbol>>"},
      {"class DCArray<class String>", "DCArray<String>"},
      {"class Set<int,struct std::less<int> >", "Set<int,less<int>>"},
      {"class Map<unsigned long,class LanguageRes,struct std::less<unsigned long> >",
       "Map<unsignedlong,LanguageRes,less<unsignedlong>>"},
      {"class SArray<unsigned int,3>", "SArray<unsignedint,3>"},
      {"enum LightType", "LightType"},
      {"struct EnumHTextAlignmentType", "EnumHTextAlignmentType"},
      {"class DCArray<char const *>", "DCArray<charconst*>"},
      {"unsigned short", "unsignedshort"},
      {"Vector3", "Vector3"},
      {"Map<Symbol,Symbol,less<Symbol>>", "Map<Symbol,Symbol,less<Symbol>>"},
      {"", ""},
  };
  for (const Row& row : rows) {
    // The clean-up edits its argument in place, so each row works on its own String and the table
    // text stays intact for the failure message.
    String name(row.compilerName);
    StripTypeNamePrefixes(name);
    EXPECT_STREQ(name.c_str(), row.cleaned) << row.compilerName;
  }

  // A description initialised from a compiler-style name registers its cleaned form.
  MetaClassDescription d;
  d.Initialize("class Map<class Symbol,struct PhonemeTable::PhonemeEntry,struct std::less<class Symbol> >");
  EXPECT_STREQ(d.GetTypeName().c_str(), "Map<Symbol,PhonemeTable::PhonemeEntry,less<Symbol>>");
  // The same symbol as the composed Map<Symbol,...> row in the previous test, so a type is found
  // under one symbol whichever way its name was produced.
  EXPECT_EQ(d.mHash.GetCRC(), 0xBF34FB893AC17AADull);
  MetaClassDescription unnamed;
  // EXPECT_STREQ treats a null pointer as different from any string, so the name must be readable
  // even before Initialize has been called.
  EXPECT_STREQ(unnamed.GetTypeName().c_str(), "");
}

TEST(MetaTypeName, LegacyNamesMapOneOccurrenceEachWay) {
  struct Row {
    const char* old;
    const char* current;
    // False for the sample names: their forward mapping adds an allocator argument, and the
    // reverse mapping changes the front of the name instead of removing that argument.
    bool reversible;  // the reverse mapping gives the old name back
  };
  const Row rows[] = {
      {"D3DTexture", "R7Texture", true},
      {"Handle<D3DVertexBuffer>", "Handle<R7VertexBuffer>", true},
      {"D3DIndexBuffer", "R7IndexBuffer", true},
      {"D3DPixelShader", "R7PixelShader", true},
      {"Vector3", "Vector3", true},
      {"KeyframedValue<R7VertexBufferSample<R7PositionSampleData>>",
       "KeyframedValue<R7VertexBufferSample<R7PositionSampleData,R7HeapAllocator>>", false},
      {"R7VertexBufferSample<R7NormalSampleData>", "R7VertexBufferSample<R7NormalSampleData,R7HeapAllocator>", false},
  };
  for (const Row& row : rows) {
    EXPECT_STREQ(MapLegacyTypeName(row.old).c_str(), row.current) << row.old;
    // The forward mapping is checked for every row, the way back only where it restores the old
    // text. Vector3 takes both directions and must stay as it is.
    if (row.reversible) {
      EXPECT_STREQ(MapToLegacyTypeName(row.current).c_str(), row.old) << row.current;
    }
  }
  // The reverse direction replaces "R7VertexBuffer" (the second pair) before
  // it reaches the sample names.
  EXPECT_STREQ(MapToLegacyTypeName("R7VertexBufferSample<R7NormalSampleData,R7HeapAllocator>").c_str(),
               "D3DVertexBufferSample<R7NormalSampleData,R7HeapAllocator>");
  // Only the first occurrence of an old name is replaced; a current name is
  // left alone even where an old name's text begins it.
  EXPECT_STREQ(MapLegacyTypeName("Map<D3DTexture,D3DTexture>").c_str(), "Map<R7Texture,D3DTexture>");
  // Mapping a current name again must change nothing; otherwise a name that went through twice
  // would gain a second R7HeapAllocator argument and a different symbol.
  EXPECT_STREQ(MapLegacyTypeName("R7VertexBufferSample<R7PositionSampleData,R7HeapAllocator>").c_str(),
               "R7VertexBufferSample<R7PositionSampleData,R7HeapAllocator>");
}

}  // namespace
