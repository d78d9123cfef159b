#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <vector>

#include "MetaTestSupport.h"
#include "containers/ContainerInterface.h"
#include "meta/ContainerInterfaceDescription.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/Flags.h"
#include "meta/Meta.h"
#include "meta/TextAlignmentType.h"

// Small containers behind ContainerInterface, described like the engine's:
// their first member is "Baseclass_ContainerInterface". An array inserts at
// the index it is given; a map stores under the key.
template <class T>
class ProbeArray : public ContainerInterface {
 public:
  std::vector<T> mItems;
  MetaClassDescription* GetElementDescription() const override { return GetTypeDescription<T>(); }
  int32_t GetNumElements() const override { return static_cast<int32_t>(mItems.size()); }
  String GetElementName(int32_t index) const override { return String(index); }
  void* GetElement(int32_t index) override {
    return index >= 0 && index < GetNumElements() ? &mItems[static_cast<size_t>(index)] : nullptr;
  }
  void RemoveElement(int32_t index) override { mItems.erase(mItems.begin() + index); }
  void AddElement(int32_t index, const void*, const void* value, MetaClassDescription*) override {
    const size_t at = index < 0 ? 0 : std::min(static_cast<size_t>(index), mItems.size());
    mItems.insert(mItems.begin() + static_cast<std::ptrdiff_t>(at), value ? *static_cast<const T*>(value) : T());
  }
  void SetElement(int32_t, const void*, const void*, MetaClassDescription*) override {}
};

template <class K, class V>
class ProbeMap : public ContainerInterface {
 public:
  std::map<K, V> mItems;
  MetaClassDescription* GetElementDescription() const override { return GetTypeDescription<V>(); }
  MetaClassDescription* GetKeyDescription() const override { return GetTypeDescription<K>(); }
  bool IsKeyed() const override { return true; }
  int32_t GetNumElements() const override { return static_cast<int32_t>(mItems.size()); }
  String GetElementName(int32_t) const override { return String(); }
  void* GetElement(int32_t index) override { return index < GetNumElements() ? &Nth(index)->second : nullptr; }
  void* GetKey(int32_t index) override {
    return index < GetNumElements() ? const_cast<K*>(&Nth(index)->first) : nullptr;
  }
  void RemoveElement(int32_t index) override { mItems.erase(Nth(index)); }
  void AddElement(int32_t, const void* key, const void* value, MetaClassDescription*) override {
    mItems[*static_cast<const K*>(key)] = value ? *static_cast<const V*>(value) : V();
  }
  void SetElement(int32_t, const void*, const void*, MetaClassDescription*) override {}

 private:
  typename std::map<K, V>::iterator Nth(int32_t index) {
    auto it = mItems.begin();
    std::advance(it, index);
    return it;
  }
};

template <class T>
struct MetaTypeName<ProbeArray<T>> {
  static constexpr auto kName = MetaTemplateName<T>("ProbeArray");
};
template <class K, class V>
struct MetaTypeName<ProbeMap<K, V>> {
  static constexpr auto kName = MetaTemplateName<K, V>("ProbeMap");
};

template <class C>
void BuildProbeContainer(MetaClassDescription& d, MetaMemberDescription (&members)[1]) {
  d.AddFlags(eMetaClassFlag_Container);
  MetaMemberList<C>(d, members).template AddBase<ContainerInterface>("Baseclass_ContainerInterface");
}

template <class T>
struct MetaBuilder<ProbeArray<T>> {
  static void BuildTypeDescription(MetaClassDescription& d) {
    static MetaMemberDescription sMembers[1];
    BuildProbeContainer<ProbeArray<T>>(d, sMembers);
  }
};
template <class K, class V>
struct MetaBuilder<ProbeMap<K, V>> {
  static void BuildTypeDescription(MetaClassDescription& d) {
    static MetaMemberDescription sMembers[1];
    BuildProbeContainer<ProbeMap<K, V>>(d, sMembers);
  }
};

namespace {

template <class T, class S>
void ExpectConversion(T start, const S& source, int32_t result, const T& expected, const char* what) {
  T target = start;
  EXPECT_EQ(Convert(target, source), result) << what;
  EXPECT_TRUE(target == expected) << what;
}

TEST(MetaConvert, NumberRulesAndTheIntrinsicRegistrations) {
  ExpectConversion(int16_t{0}, int32_t{70000}, 1, int16_t{4464}, "int32 -> int16: low 16 bits");
  ExpectConversion(uint32_t{0}, uint64_t{0x100000005ull}, 1, uint32_t{5}, "uint64 -> uint32: low 32 bits");
  ExpectConversion(int32_t{0}, int32_t{-8}, 1, int32_t{-8}, "int32 -> int32");
  ExpectConversion(int32_t{0}, Flags(0x80000001u), 1, static_cast<int32_t>(0x80000001u), "Flags -> int32");
  ExpectConversion(uint32_t{0}, Flags(0x81u), 1, uint32_t{0x81}, "Flags -> uint32");
  ExpectConversion(int32_t{5}, true, 1, int32_t{1}, "bool -> int32");
  ExpectConversion(int32_t{5}, false, 1, int32_t{0}, "false -> int32");
  ExpectConversion(uint32_t{5}, true, 1, uint32_t{1}, "bool -> uint32");
  ExpectConversion(0.0f, ColorHDR(0.1f, 0.2f, 0.3f, 3.0f), 1, 3.0f, "ColorHDR -> float: the intensity");
  ExpectConversion(7.0f, int32_t{3}, 0, 7.0f, "int32 -> float: no rule");
  ExpectConversion(int32_t{7}, 2.5f, 0, int32_t{7}, "float -> int32: no rule");
  ExpectConversion(int8_t{7}, int32_t{3}, 0, int8_t{7}, "int32 -> int8: no rule");
  ExpectConversion(int64_t{7}, int32_t{3}, 0, int64_t{7}, "int32 -> int64: no rule");
  ExpectConversion(uint16_t{7}, int32_t{3}, 0, uint16_t{7}, "int32 -> uint16: no rule");
  ExpectConversion(String("old"), String("new"), 0, String("old"), "String -> String: no rule");
  ExpectConversion(DebugString("old"), String("new"), 1, DebugString("new"), "String -> DebugString: a copy");
  ExpectConversion(Symbol(), String("Neutral"), 1, Symbol("Neutral"), "String -> Symbol");
  ExpectConversion(Symbol("x"), int32_t{3}, 0, Symbol("x"), "int32 -> Symbol: no rule");
  ExpectConversion(Flags(), int32_t{-1}, 1, Flags(0xFFFFFFFFu), "int32 -> Flags");
  ExpectConversion(Flags(4), 2.0f, 0, Flags(4), "float -> Flags: refused");
}

TEST(MetaConvert, VectorColourAndAlignmentRules) {
  ExpectConversion(Vector2(), 2.0f, 1, Vector2(2.0f, 2.0f), "float -> Vector2");
  ExpectConversion(Vector2(1.0f, 1.0f), int32_t{2}, 0, Vector2(1.0f, 1.0f), "int32 -> Vector2: no rule");
  ExpectConversion(ColorHDR(), Color(0.1f, 0.2f, 0.3f, 0.5f), 1, ColorHDR(0.1f, 0.2f, 0.3f, 1.0f),
                   "Color -> ColorHDR at intensity 1");
  ExpectConversion(Color(), ColorHDR(0.5f, 0.25f, 1.0f, 2.0f), 1, Color(1.0f, 0.5f, 2.0f, 1.0f),
                   "ColorHDR -> Color: intensity applied, alpha 1");

  struct AlignmentRow {
    int32_t combined;
    int32_t horizontal;
    int32_t vertical;
  };
  const AlignmentRow rows[] = {{0, 0, 0}, {1, 1, 0}, {2, 2, 0}, {4, 3, 0},  {8, 0, 1},
                               {16, 0, 2}, {32, 0, 3}, {5, 0, 0}, {9, 0, 0}, {64, 0, 0}};
  for (const AlignmentRow& row : rows) {
    TextAlignmentType source;
    source.mAlignmentType = row.combined;
    EnumHTextAlignmentType h;
    h.mVal = 99;
    EnumVTextAlignmentType v;
    v.mVal = 99;
    EXPECT_EQ(Convert(h, source), eMetaOpResult_Succeeded) << row.combined;
    EXPECT_EQ(Convert(v, source), eMetaOpResult_Succeeded) << row.combined;
    EXPECT_EQ(h.mVal, row.horizontal) << row.combined;
    EXPECT_EQ(v.mVal, row.vertical) << row.combined;
  }
  TextAlignmentType alignment;
  alignment.mAlignmentType = 4;
  int32_t number = 9;
  EXPECT_EQ(Convert(number, alignment), eMetaOpResult_Failed);  // not an enumeration wrapper
  EXPECT_EQ(number, 9);

  // Enumeration wrappers: their value into int32, an int32 into them.
  EnumVTextAlignmentType wrapper;
  wrapper.mVal = 3;
  EXPECT_EQ(Convert(number, wrapper), eMetaOpResult_Succeeded);
  EXPECT_EQ(number, 3);
  EXPECT_EQ(Convert(wrapper, int32_t{2}), eMetaOpResult_Succeeded);
  EXPECT_EQ(wrapper.mVal, 2);
  EXPECT_EQ(Convert(wrapper, 1.0f), eMetaOpResult_Failed);
  EXPECT_EQ(wrapper.mVal, 2);
}

TEST(MetaConvert, ContainersConvertElementByElement) {
  ProbeArray<int32_t> ints;
  ints.mItems = {70000, 5, -1};
  ProbeArray<int16_t> shorts;
  EXPECT_EQ(Convert(shorts, ints), eMetaOpResult_Succeeded);
  EXPECT_EQ(shorts.mItems, (std::vector<int16_t>{4464, 5, -1}));

  // A keyed source adds its values in index (key) order.
  ProbeMap<String, int32_t> named;
  named.mItems = {{String("b"), 2}, {String("a"), 1}, {String("c"), 3}};
  ProbeArray<int32_t> values;
  EXPECT_EQ(Convert(values, named), eMetaOpResult_Succeeded);
  EXPECT_EQ(values.mItems, (std::vector<int32_t>{1, 2, 3}));

  // A keyed target without source keys gets each index as its key.
  ProbeArray<int32_t> tens;
  tens.mItems = {10, 20};
  ProbeMap<int32_t, int32_t> byIndex;
  EXPECT_EQ(Convert(byIndex, tens), eMetaOpResult_Succeeded);
  EXPECT_EQ(byIndex.mItems, (std::map<int32_t, int32_t>{{0, 10}, {1, 20}}));

  // Elements go to the index they had, ahead of what the target held.
  ProbeArray<int32_t> target;
  target.mItems = {9};
  EXPECT_EQ(Convert(target, tens), eMetaOpResult_Succeeded);
  EXPECT_EQ(target.mItems, (std::vector<int32_t>{10, 20, 9}));

  // An element no rule converts is added as it was made, and the answer is 0.
  ProbeArray<float> floats;
  floats.mItems = {1.5f};
  ProbeArray<int32_t> fromFloats;
  EXPECT_EQ(Convert(fromFloats, floats), eMetaOpResult_Failed);
  EXPECT_EQ(fromFloats.mItems, (std::vector<int32_t>{0}));

  // A container converted into itself is left alone (adding while walking
  // would never end).
  EXPECT_EQ(Meta::ConvertValue(&tens, GetTypeDescription<ProbeArray<int32_t>>(), &tens,
                               GetTypeDescription<ProbeArray<int32_t>>()),
            eMetaOpResult_Succeeded);
  EXPECT_EQ(tens.mItems.size(), 2u);

  // A container and a non-container: no rule.
  int32_t single = 4;
  EXPECT_EQ(Convert(single, tens), eMetaOpResult_Failed);
  EXPECT_EQ(Convert(tens, single), eMetaOpResult_Failed);
}

TEST(MetaConvert, MissingSourceOrTargetFails) {
  int32_t target = 4;
  MetaClassDescription* type = GetTypeDescription<int32_t>();
  ConvertFromInfo nothing{nullptr, type};
  EXPECT_EQ(Meta::ConvertFrom(&target, type, nullptr, &nothing), eMetaOpResult_Failed);
  EXPECT_EQ(Meta::ConvertFrom(&target, type, nullptr, nullptr), eMetaOpResult_Failed);
  ConvertFromInfo untyped{&target, nullptr};
  EXPECT_EQ(Meta::ConvertFrom(&target, type, nullptr, &untyped), eMetaOpResult_Failed);
  EXPECT_EQ(Meta::ConvertValue(nullptr, type, &target, type), eMetaOpResult_Failed);
  EXPECT_EQ(target, 4);
}

}  // namespace
