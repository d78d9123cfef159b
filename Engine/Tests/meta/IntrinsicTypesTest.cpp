/*
 * Checks the type descriptions of the built-in number types, String and DebugString from three
 * sides: the flags, sizes and object operations they carry, the text they convert to and from, and
 * what DebugString exchanges with a stream. Expected results sit in row tables whose loops send
 * the rows through the same calls, so a new case is usually one more row. Conversions mostly go
 * through Meta::ToString and Meta::FromString; Meta::PerformOperation is called directly where a
 * null object or argument must be passed, and for serializing. Wrapped and refused input is pinned
 * as firmly as successful input.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "MetaTestSupport.h"
#include "meta/Meta.h"
#include "support/RecordingMetaStream.h"

namespace {

TEST(IntrinsicTypes, DescriptionsCarryTheirFlagsSizesAndObjectOperations) {
  struct Row {
    MetaClassDescription* d;
    uint32_t flags;  // besides eMetaClassFlag_Initialized
    uint32_t size;
  };
  const uint32_t kNoBlock = eMetaClassFlag_NoBlock;
  const uint32_t kMark4 = eMetaClassFlag_Mark4;
  const Row rows[] = {
      {GetTypeDescription<bool>(), kNoBlock | kMark4, 1},     {GetTypeDescription<int8_t>(), kNoBlock, 1},
      {GetTypeDescription<uint8_t>(), kNoBlock, 1},           {GetTypeDescription<int16_t>(), kNoBlock, 2},
      {GetTypeDescription<uint16_t>(), kNoBlock, 2},          {GetTypeDescription<int32_t>(), kNoBlock | kMark4, 4},
      {GetTypeDescription<uint32_t>(), kNoBlock, 4},          {GetTypeDescription<int64_t>(), kNoBlock, 8},
      {GetTypeDescription<uint64_t>(), kNoBlock, 8},          {GetTypeDescription<float>(), kNoBlock | kMark4, 4},
      {GetTypeDescription<double>(), kNoBlock, 8},            {GetTypeDescription<String>(), kMark4, sizeof(String)},
      {GetTypeDescription<DebugString>(), 0, sizeof(String)},
  };
  for (const Row& row : rows) {
    const char* name = row.d->mpTypeInfoName;
    // Compares the whole flag word instead of testing bits, so an extra flag on one of these types
    // fails too. The row leaves out the Initialized bit, which is joined in here; DebugString's 0
    // therefore means that bit alone.
    EXPECT_EQ(row.d->mFlags, row.flags | eMetaClassFlag_Initialized) << name;
    EXPECT_EQ(row.d->mClassSize, row.size) << name;
    // These types are leaves: a walk over members finds nothing to descend into.
    EXPECT_EQ(row.d->mpFirstMember, nullptr) << name;
  }

  // New and Construct give zero (an empty text for the strings).
  MetaClassDescription* d = GetTypeDescription<double>();
  double* number = static_cast<double*>(d->New());
  ASSERT_NE(number, nullptr);
  EXPECT_EQ(*number, 0.0);
  d->Delete(number);
  alignas(String) unsigned char storage[sizeof(String)];
  // Construct builds in memory the caller owns. The byte array would not run String's destructor
  // at the end of its scope, so the Destroy below has to match this call.
  GetTypeDescription<String>()->Construct(storage);
  EXPECT_TRUE(reinterpret_cast<String*>(storage)->empty());
  GetTypeDescription<String>()->Destroy(storage);
}

TEST(IntrinsicTypes, ToStringWritesTheCFormats) {
  struct Row {
    // The row owns its text, which keeps the c_str() taken in the loop pointing at live memory.
    String text;
    const char* expected;
  };
  // Generic, so the exact type of the argument picks the description: int8_t{65} comes out as a
  // character, uint8_t{200} as digits. The braces in the rows keep those types from turning into
  // int.
  auto text = [](const auto& value) {
    String out;
    EXPECT_EQ(Meta::ToString(value, out), eMetaOpResult_Succeeded);
    return out;
  };
  const Row rows[] = {
      {text(true), "True"},
      {text(false), "False"},
      {text(int8_t{65}), "A"},  // the value as one character
      {text(uint8_t{200}), "200"},
      {text(int16_t{-5}), "-5"},
      {text(uint16_t{65535}), "65535"},
      {text(int32_t{-42}), "-42"},
      {text(std::numeric_limits<int32_t>::min()), "-2147483648"},
      {text(uint32_t{4294967295u}), "4294967295"},
      {text(int64_t{-9000000000}), "-9000000000"},
      {text(std::numeric_limits<uint64_t>::max()), "18446744073709551615"},
      {text(1.5f), "1.500000"},
      {text(2.25), "2.250000"},
      {text(String("hi there")), "hi there"},
      {text(DebugString("debug")), "debug"},
      {text(ULong32(7u)), "7"},
  };
  for (const Row& row : rows) EXPECT_STREQ(row.text.c_str(), row.expected);
}

// Reads text into a value that starts at start; answers the operation's result.
template <class T>
int32_t Read(const char* text, T start, T* out) {
  *out = start;
  // The target was preloaded with start, so a refused read shows start again and an accepted one
  // shows what was parsed.
  return Meta::FromString(*out, String(text));
}

// Two parsing rules meet here. bool, the integers up to 32 bits and the floating types succeed on
// the texts below and store what could be read, or zero if nothing could. The 64-bit integers
// check the whole text and leave the value alone when they refuse it.
TEST(IntrinsicTypes, FromStringParsesLikeTheCLibraryAndChecks64BitDigits) {
  struct BoolRow {
    const char* text;
    bool expected;
  };
  const BoolRow bools[] = {{"true", true},  {"1", true},      {"True", true}, {"TRUE", true},
                           {"t", true},     {"T", true},      {"yes", false}, {"True ", false},
                           {"", false},     {"tRUE", false},  {"0", false}};
  for (const BoolRow& row : bools) {
    // Starts as the opposite of the expected answer, so a parse that reports success without
    // writing fails the row. Unknown words such as "yes" are not errors: they store false.
    bool value = !row.expected;
    EXPECT_EQ(Meta::FromString(value, String(row.text)), eMetaOpResult_Succeeded) << row.text;
    EXPECT_EQ(value, row.expected) << row.text;
  }

  int32_t i32 = 0;
  EXPECT_EQ(Read(" -42x", 1, &i32), eMetaOpResult_Succeeded);
  EXPECT_EQ(i32, -42);
  // The preload is 1, so the 0 shows that text without digits is stored as zero and not skipped.
  EXPECT_EQ(Read("abc", 1, &i32), eMetaOpResult_Succeeded);
  EXPECT_EQ(i32, 0);
  EXPECT_EQ(Read("4294967297", 1, &i32), eMetaOpResult_Succeeded);  // wraps in 32 bits
  EXPECT_EQ(i32, 1);
  int8_t i8 = 0;
  // Too large for 8 bits, the value is cut and not clamped: 300 - 256 = 44.
  EXPECT_EQ(Read("300", int8_t{0}, &i8), eMetaOpResult_Succeeded);
  EXPECT_EQ(i8, 44);
  EXPECT_EQ(Read("A", int8_t{9}, &i8), eMetaOpResult_Succeeded);  // not the inverse of ToString
  EXPECT_EQ(i8, 0);
  int16_t i16 = 0;
  EXPECT_EQ(Read("+123", int16_t{0}, &i16), eMetaOpResult_Succeeded);
  EXPECT_EQ(i16, 123);
  uint16_t u16 = 0;
  // Cut to 16 bits: 70000 - 65536 = 4464.
  EXPECT_EQ(Read("70000", uint16_t{0}, &u16), eMetaOpResult_Succeeded);
  EXPECT_EQ(u16, 4464);
  uint32_t u32 = 0;
  // The minus sign is accepted for this unsigned type and wraps to the largest value; uint64_t
  // below refuses the same text.
  EXPECT_EQ(Read("-1", 0u, &u32), eMetaOpResult_Succeeded);
  EXPECT_EQ(u32, 0xFFFFFFFFu);
  uint8_t u8 = 0;
  EXPECT_EQ(Read("\t 17 apples", uint8_t{0}, &u8), eMetaOpResult_Succeeded);
  EXPECT_EQ(u8, 17);

  struct Int64Row {
    const char* text;
    int32_t result;
    int64_t expected;  // the value after the read; it starts at 99
  };
  // Refused rows keep the 99. A leading blank or plus sign is refused here, while int16_t above
  // takes "+123". The empty text counts as 0, but a lone "-" is refused.
  const Int64Row int64s[] = {{"-42", 1, -42},  {"4x2", 0, 99},  {"", 1, 0},   {"-", 0, 99},
                             {" 5", 0, 99},    {"+5", 0, 99},   {"9223372036854775807", 1, INT64_MAX}};
  for (const Int64Row& row : int64s) {
    int64_t value = 0;
    EXPECT_EQ(Read(row.text, int64_t{99}, &value), row.result) << row.text;
    EXPECT_EQ(value, row.expected) << row.text;
  }
  const struct {
    const char* text;
    int32_t result;
    uint64_t expected;
  } uint64s[] = {{"", 1, 0}, {"18446744073709551615", 1, UINT64_MAX}, {"-1", 0, 99}, {"12 ", 0, 99}};
  for (const auto& row : uint64s) {
    uint64_t value = 0;
    EXPECT_EQ(Read(row.text, uint64_t{99}, &value), row.result) << row.text;
    EXPECT_EQ(value, row.expected) << row.text;
  }

  float f = 1.0f;
  EXPECT_EQ(Read("2.5abc", 0.0f, &f), eMetaOpResult_Succeeded);
  EXPECT_EQ(f, 2.5f);
  // The 7 is overwritten: unreadable text gives 0 and still reports success.
  EXPECT_EQ(Read("x", 7.0f, &f), eMetaOpResult_Succeeded);
  EXPECT_EQ(f, 0.0f);
  double d = 0.0;
  EXPECT_EQ(Read(" 1e3", 0.0, &d), eMetaOpResult_Succeeded);
  EXPECT_EQ(d, 1000.0);

  String s("old");
  EXPECT_EQ(Meta::FromString(s, String("new")), eMetaOpResult_Succeeded);
  EXPECT_STREQ(s.c_str(), "new");
  // A missing source reads as the empty text; a missing object fails.
  MetaClassDescription* stringType = GetTypeDescription<String>();
  EXPECT_EQ(Meta::PerformOperation(&s, stringType, nullptr, eMetaOp_FromString, nullptr), eMetaOpResult_Succeeded);
  // s held "new" before the call, so being empty proves that the null source was stored as a text
  // and not ignored.
  EXPECT_TRUE(s.empty());
  EXPECT_EQ(Meta::PerformOperation(&i32, GetTypeDescription<int32_t>(), nullptr, eMetaOp_FromString, nullptr),
            eMetaOpResult_Succeeded);
  // The wrapped read of "4294967297" left 1 here, so the 0 was written by this call.
  EXPECT_EQ(i32, 0);
  String text("5");
  // The source "5" is readable, which leaves the null object as the sole cause of the failure.
  EXPECT_EQ(Meta::PerformOperation(nullptr, GetTypeDescription<int32_t>(), nullptr, eMetaOp_FromString, &text),
            eMetaOpResult_Failed);
}

// A debug text never reaches a stream: it is written as an empty string, and
// the string a stream holds in its place is read past and dropped.
TEST(IntrinsicTypes, DebugStringWritesAnEmptyStringAndDropsWhatItReads) {
  MetaClassDescription* d = GetTypeDescription<DebugString>();
  DebugString text(String("shown only while debugging"));
  RecordingMetaStream w;
  EXPECT_EQ(Meta::PerformOperation(&text, d, nullptr, eMetaOp_Serialize, &w), eMetaOpResult_Succeeded);
  // The four bytes are the 32-bit length of an empty string; no characters follow.
  EXPECT_EQ(w.bytes, (std::vector<uint8_t>{0, 0, 0, 0}));
  EXPECT_STREQ(text.c_str(), "shown only while debugging");

  // A length of 3, low byte first, then its three characters and one byte that belongs to whatever
  // comes next. Reading must advance by 4 + 3 = 7 to keep the following data aligned with its
  // reader.
  RecordingMetaStream r(std::vector<uint8_t>{3, 0, 0, 0, 'a', 'b', 'c', 9});
  DebugString kept(String("kept"));
  EXPECT_EQ(Meta::PerformOperation(&kept, d, nullptr, eMetaOp_Serialize, &r), eMetaOpResult_Succeeded);
  EXPECT_STREQ(kept.c_str(), "kept");
  EXPECT_EQ(r.pos, 7u);  // the stored string is consumed, the next byte is not
}

}  // namespace
