#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "MetaTestSupport.h"
#include "containers/ContainerInterface.h"
#include "core/Crc.h"
#include "meta/ContainerInterfaceDescription.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/Meta.h"

struct CrcPair {
  int32_t mNumber = 0;
  bool mFlag = false;
};
template <> struct MetaTypeName<CrcPair> { static constexpr MetaName kName{"CrcPair"}; };
template <> struct MetaBuilder<CrcPair> {
  static void BuildTypeDescription(MetaClassDescription& d) {
    static MetaMemberDescription sMembers[2];
    MetaMemberList<CrcPair> members(d, sMembers);
    members.Add("mNumber", &CrcPair::mNumber);
    members.Add("mFlag", &CrcPair::mFlag);
  }
};

// The same two values, the second left out of the checksum.
struct CrcPairSkipping {
  int32_t mNumber = 0;
  bool mFlag = false;
};
template <> struct MetaTypeName<CrcPairSkipping> { static constexpr MetaName kName{"CrcPairSkipping"}; };
template <> struct MetaBuilder<CrcPairSkipping> {
  static void BuildTypeDescription(MetaClassDescription& d) {
    static MetaMemberDescription sMembers[2];
    MetaMemberList<CrcPairSkipping> members(d, sMembers);
    members.Add("mNumber", &CrcPairSkipping::mNumber);
    members.Add("mFlag", &CrcPairSkipping::mFlag, eMetaMemberFlag_NoCRC);
  }
};

// A type left out of the checksum, as a member of another.
struct CrcHidden {
  int32_t mSecret = 0;
};
template <> struct MetaTypeName<CrcHidden> { static constexpr MetaName kName{"CrcHidden"}; };
template <> struct MetaBuilder<CrcHidden> {
  static void BuildTypeDescription(MetaClassDescription& d) {
    static MetaMemberDescription sMembers[1];
    d.AddFlags(eMetaClassFlag_NoCRC);
    MetaMemberList<CrcHidden>(d, sMembers).Add("mSecret", &CrcHidden::mSecret);
  }
};

struct CrcWithHidden {
  int32_t mNumber = 0;
  CrcHidden mHidden;
};
template <> struct MetaTypeName<CrcWithHidden> { static constexpr MetaName kName{"CrcWithHidden"}; };
template <> struct MetaBuilder<CrcWithHidden> {
  static void BuildTypeDescription(MetaClassDescription& d) {
    static MetaMemberDescription sMembers[2];
    MetaMemberList<CrcWithHidden> members(d, sMembers);
    members.Add("mNumber", &CrcWithHidden::mNumber);
    members.Add("mHidden", &CrcWithHidden::mHidden);
  }
};

struct OneText {
  String mText;
};
template <> struct MetaTypeName<OneText> { static constexpr MetaName kName{"OneText"}; };
template <> struct MetaBuilder<OneText> {
  static void BuildTypeDescription(MetaClassDescription& d) {
    static MetaMemberDescription sMembers[1];
    MetaMemberList<OneText>(d, sMembers).Add("mText", &OneText::mText);
  }
};

struct TwoTexts {
  String mFirst;
  String mSecond;
};
template <> struct MetaTypeName<TwoTexts> { static constexpr MetaName kName{"TwoTexts"}; };
template <> struct MetaBuilder<TwoTexts> {
  static void BuildTypeDescription(MetaClassDescription& d) {
    static MetaMemberDescription sMembers[2];
    MetaMemberList<TwoTexts> members(d, sMembers);
    members.Add("mFirst", &TwoTexts::mFirst);
    members.Add("mSecond", &TwoTexts::mSecond);
  }
};

// Members whose checksum answers what the test sets.
struct CrcAnswer {
  static inline int32_t sAnswer = 1;
  static inline int sCalls = 0;
  uint8_t mByte = 0;
};
template <> struct MetaTypeName<CrcAnswer> { static constexpr MetaName kName{"CrcAnswer"}; };
template <> struct MetaBuilder<CrcAnswer> {
  static int32_t AddToCRC32(void*, MetaClassDescription*, MetaMemberDescription*, void*) {
    ++CrcAnswer::sCalls;
    return CrcAnswer::sAnswer;
  }
  static void BuildTypeDescription(MetaClassDescription& d) {
    static MetaOperationDescription sOperations[1];
    MetaOperationList(d, sOperations).Add(eMetaOp_AddToCRC32, &AddToCRC32);
  }
};
struct CrcAnswers {
  CrcAnswer mFirst;
  CrcAnswer mSecond;
};
template <> struct MetaTypeName<CrcAnswers> { static constexpr MetaName kName{"CrcAnswers"}; };
template <> struct MetaBuilder<CrcAnswers> {
  static void BuildTypeDescription(MetaClassDescription& d) {
    static MetaMemberDescription sMembers[2];
    MetaMemberList<CrcAnswers> members(d, sMembers);
    members.Add("mFirst", &CrcAnswers::mFirst);
    members.Add("mSecond", &CrcAnswers::mSecond);
  }
};

// A minimal container of Strings, for the ContainerInterface base fold.
class TextList : public ContainerInterface {
 public:
  std::vector<String> mItems;
  MetaClassDescription* GetElementDescription() const override { return GetTypeDescription<String>(); }
  int32_t GetNumElements() const override { return static_cast<int32_t>(mItems.size()); }
  String GetElementName(int32_t index) const override { return String(index); }
  void* GetElement(int32_t index) override {
    return index >= 0 && index < GetNumElements() ? &mItems[static_cast<size_t>(index)] : nullptr;
  }
  void RemoveElement(int32_t) override {}
  void AddElement(int32_t, const void*, const void*, MetaClassDescription*) override {}
  void SetElement(int32_t, const void*, const void*, MetaClassDescription*) override {}
};
template <> struct MetaTypeName<TextList> { static constexpr MetaName kName{"TextList"}; };
template <> struct MetaBuilder<TextList> {
  static void BuildTypeDescription(MetaClassDescription& d) {
    static MetaMemberDescription sMembers[1];
    d.AddFlags(eMetaClassFlag_Container);
    MetaMemberList<TextList>(d, sMembers).AddBase<ContainerInterface>("Baseclass_ContainerInterface");
  }
};

namespace {

uint32_t BytesCRC(const void* bytes, uint32_t count) { return CRC32(0, bytes, count); }

TEST(MetaCrc, FoldsMemberBytesAsTheyLieInMemory) {
  CrcPair pair;
  pair.mNumber = 1;
  pair.mFlag = true;
  int32_t result = -1;
  EXPECT_EQ(ContentCRC(pair, &result), 0x8C45EE3Bu);  // CRC-32 of 01 00 00 00 01
  EXPECT_EQ(result, eMetaOpResult_Succeeded);

  CrcPairSkipping skipping;
  skipping.mNumber = 1;
  skipping.mFlag = true;
  const int32_t one = 1;
  EXPECT_EQ(ContentCRC(skipping), BytesCRC(&one, 4));  // the flagged member left the CRC unchanged

  CrcWithHidden withHidden;
  withHidden.mNumber = 1;
  withHidden.mHidden.mSecret = 77;
  EXPECT_EQ(ContentCRC(withHidden), BytesCRC(&one, 4));
  EXPECT_EQ(ContentCRC(withHidden.mHidden, &result), 0u);  // a flagged type folds nothing itself
  EXPECT_EQ(result, eMetaOpResult_Succeeded);

  // Lengths are not folded: "abc" equals "ab" then "c".
  OneText one3;
  one3.mText = "abc";
  TwoTexts two;
  two.mFirst = "ab";
  two.mSecond = "c";
  EXPECT_EQ(ContentCRC(one3), ContentCRC(two));
  EXPECT_EQ(ContentCRC(one3), BytesCRC("abc", 3));
}

TEST(MetaCrc, IntrinsicsFoldTheirOwnWidth) {
  const bool b = true;
  const int8_t i8 = -2;
  const uint8_t u8 = 200;
  const int16_t i16 = -300;
  const uint16_t u16 = 60000;
  const int32_t i32 = -70000;
  const uint32_t u32 = 0xDEADBEEFu;
  const float f = 1.25f;
  const int64_t i64 = -5;
  const uint64_t u64 = 0x0102030405060708ull;
  const double d = 2.5;
  const float components[3] = {1, 2, 3};
  const Symbol symbol("a");
  struct Row {
    const char* what;
    uint32_t folded;
    uint32_t expected;
  };
  const Row rows[] = {
      {"bool", ContentCRC(b), BytesCRC(&b, 1)},        {"int8", ContentCRC(i8), BytesCRC(&i8, 1)},
      {"uint8", ContentCRC(u8), BytesCRC(&u8, 1)},     {"int16", ContentCRC(i16), BytesCRC(&i16, 2)},
      {"uint16", ContentCRC(u16), BytesCRC(&u16, 2)},  {"int32", ContentCRC(i32), BytesCRC(&i32, 4)},
      {"uint32", ContentCRC(u32), BytesCRC(&u32, 4)},  {"float", ContentCRC(f), BytesCRC(&f, 4)},
      {"int64", ContentCRC(i64), BytesCRC(&i64, 8)},   {"uint64", ContentCRC(u64), BytesCRC(&u64, 8)},
      {"double", ContentCRC(d), BytesCRC(&d, 8)},      {"String", ContentCRC(String("hello")), BytesCRC("hello", 5)},
      {"empty String", ContentCRC(String()), 0u},
      // Value types without their own operation fold their members.
      {"Vector3", ContentCRC(Vector3(1, 2, 3)), BytesCRC(components, 12)},
      {"Symbol", ContentCRC(symbol), BytesCRC(&symbol.mCrc64, 8)},
  };
  for (const Row& row : rows) EXPECT_EQ(row.folded, row.expected) << row.what;
}

TEST(MetaCrc, EveryMemberIsFoldedAndTwoCountsAsSuccess) {
  CrcAnswers value;
  struct Row {
    int32_t answer;
    int32_t expected;
  };
  const Row rows[] = {{eMetaOpResult_Succeeded, eMetaOpResult_Succeeded},
                      {eMetaOpResult_NotHandled, eMetaOpResult_Succeeded},
                      {eMetaOpResult_Failed, eMetaOpResult_Failed}};
  for (const Row& row : rows) {
    CrcAnswer::sAnswer = row.answer;
    CrcAnswer::sCalls = 0;
    int32_t result = -1;
    ContentCRC(value, &result);
    EXPECT_EQ(result, row.expected) << row.answer;
    EXPECT_EQ(CrcAnswer::sCalls, 2) << row.answer;  // no early stop
  }
}

TEST(MetaCrc, ContainerBaseFoldsEachElementThroughItsType) {
  TextList list;
  EXPECT_EQ(ContentCRC(list), 0u);  // no elements: unchanged
  list.mItems = {String("ab"), String("c"), String("a much longer text than fits inline")};
  int32_t result = -1;
  const char* joined = "abca much longer text than fits inline";
  EXPECT_EQ(ContentCRC(list, &result), BytesCRC(joined, static_cast<uint32_t>(std::strlen(joined))));
  EXPECT_EQ(result, eMetaOpResult_Succeeded);
}

}  // namespace
