/*
 * Checks the equivalence, comparison and arithmetic operations of the meta system on intrinsic
 * types and on small types described below. A call goes through the type's description to the
 * function registered there, or to a default. The second operand goes in by pointer inside an info
 * record, and the verdict or result comes back through that record, apart from the returned status
 * code. Some tests depend on shared state: the static call count of CountedFloat has to be zeroed
 * before a measurement, and the engine console is swapped for a local one and put back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "MetaTestSupport.h"
#include "meta/ByteEquivalence.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/Meta.h"
#include "platform/base/Console.h"

// A float whose equivalence counts its calls, to see where a walk stops.
struct CountedFloat {
  // Shared by all instances, so one walk over a Composite adds up its three members. No comparison
  // resets it; a test sets it to 0 first.
  static inline int sCompared = 0;
  float mValue = 0.0f;
};
template <> struct MetaTypeName<CountedFloat> { static constexpr MetaName kName{"CountedFloat"}; };
template <> struct MetaBuilder<CountedFloat> {
  // The verdict travels in mbEqual, while the return value says only that the comparison ran: two
  // different floats still return Succeeded. mpOtherObject must point to a CountedFloat, since it
  // is read through the cast.
  static int32_t Equivalence(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pUserData) {
    // Counted before the values are looked at, so the call that finds the difference is included
    // in the total.
    ++CountedFloat::sCompared;
    auto* info = static_cast<EquivalenceInfo*>(pUserData);
    info->mbEqual = static_cast<CountedFloat*>(pObj)->mValue == static_cast<const CountedFloat*>(info->mpOtherObject)->mValue;
    return eMetaOpResult_Succeeded;
  }
  static void BuildTypeDescription(MetaClassDescription& d) {
    // Static, because the description still refers to the record after this function has returned.
    // The array has one slot for the one Add below.
    static MetaOperationDescription sOperations[1];
    MetaOperationList(d, sOperations).Add(eMetaOp_Equivalence, &Equivalence);
  }
};

// The counted members come first, so the count tells how far a walk got. The String and the
// integer after them bring in a type with its own comparison and one that falls to the default.
struct Composite {
  CountedFloat mA;
  CountedFloat mB;
  CountedFloat mC;
  String mName;
  int64_t mBig = 0;  // no registered equivalence: compared by bytes
};
template <> struct MetaTypeName<Composite> { static constexpr MetaName kName{"Composite"}; };
template <> struct MetaBuilder<Composite> {
  static void BuildTypeDescription(MetaClassDescription& d) {
    // One slot for each Add below. The order matters to the test: mB has to be visited before mC
    // for the count to stop at 2.
    static MetaMemberDescription sMembers[5];
    MetaMemberList<Composite> members(d, sMembers);
    members.Add("mA", &Composite::mA);
    members.Add("mB", &Composite::mB);
    members.Add("mC", &Composite::mC);
    members.Add("mName", &Composite::mName, eMetaMemberFlag_NotSerialized);  // compared whatever its flags
    members.Add("mBig", &Composite::mBig);
  }
};

// Only for the once-per-process report: no other test asks for its comparison.
struct ReportProbe {
  int32_t mValue = 0;
};
template <> struct MetaTypeName<ReportProbe> { static constexpr MetaName kName{"ReportProbe"}; };
template <> struct MetaBuilder<ReportProbe> {
  // Nothing is registered, so comparison and arithmetic on this type reach their defaults, which
  // the report test relies on.
  static void BuildTypeDescription(MetaClassDescription&) {}
};

namespace {

TEST(MetaEquivalence, IntrinsicsCompareBitsAndTexts) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_TRUE(AreEquivalent(String("ab"), String("ab")));
  EXPECT_FALSE(AreEquivalent(String("ab"), String("abc")));  // a prefix is not equal
  EXPECT_FALSE(AreEquivalent(String("abc"), String("ab")));
  // The operator == calls these two equal, but they differ in the sign bit, and here the bits
  // decide.
  EXPECT_FALSE(AreEquivalent(0.0f, -0.0f));
  // The opposite case: nan == nan is false, yet both operands carry the same bits and so are
  // equivalent.
  EXPECT_TRUE(AreEquivalent(nan, nan));
  EXPECT_FALSE(AreEquivalent(0.0, -0.0));
  EXPECT_TRUE(AreEquivalent(true, true));
  // 257 is 0x0101 and 1 is 0x0001. A comparison of the low byte alone would take them for equal,
  // so this shows that both bytes count.
  EXPECT_FALSE(AreEquivalent(int16_t{1}, int16_t{257}));
  EXPECT_TRUE(AreEquivalent(uint32_t{7}, uint32_t{7}));

  // 64-bit integers use the default: the bytes decide, and the answer is 0.
  int32_t result = -1;
  EXPECT_TRUE(AreEquivalent(int64_t{5}, int64_t{5}, &result));
  // Failed does not mean unequal here, as the equal pair above gives it too. Only the returned
  // bool holds the verdict.
  EXPECT_EQ(result, eMetaOpResult_Failed);
  EXPECT_FALSE(AreEquivalent(uint64_t{5}, uint64_t{6}, &result));
  EXPECT_EQ(result, eMetaOpResult_Failed);
}

TEST(MetaEquivalence, CompositesCompareMemberByMemberAndStopAtTheFirstDifference) {
  Composite a;
  a.mA.mValue = 1;
  a.mB.mValue = 2;
  a.mC.mValue = 3;
  a.mName = "same";
  Composite b = a;

  CountedFloat::sCompared = 0;
  // Starts at a value that differs from the expected code, so the check below also proves that the
  // call writes it.
  int32_t result = -1;
  EXPECT_TRUE(AreEquivalent(a, b, &result));
  EXPECT_EQ(result, eMetaOpResult_Succeeded);
  EXPECT_EQ(CountedFloat::sCompared, 3);

  // mA is still equal and costs the first call; mB differs and costs the second, so the count ends
  // at 2.
  b.mB.mValue = 20;
  CountedFloat::sCompared = 0;
  EXPECT_FALSE(AreEquivalent(a, b));
  EXPECT_EQ(CountedFloat::sCompared, 2);  // mC was not compared

  // Copying a again removes the previous change, so each check below sees exactly one differing
  // member.
  b = a;
  b.mName = "other";  // a member flagged not serialised still counts
  EXPECT_FALSE(AreEquivalent(a, b));
  b = a;
  b.mBig = 1;
  EXPECT_FALSE(AreEquivalent(a, b));

  // A missing other value is never equal.
  EquivalenceInfo info{true, nullptr};
  // The record starts with mbEqual true, so the next check proves that the flag is actively
  // cleared and not just left alone.
  EXPECT_EQ(Meta::Equivalence(&a, GetTypeDescription<Composite>(), nullptr, &info), eMetaOpResult_Failed);
  EXPECT_FALSE(info.mbEqual);
}

TEST(MetaEquivalence, OnlyTheNumberTypesByteComparisonOfTheRightSizeCountsAsOne) {
  const auto op = [](MetaClassDescription* type) { return type->GetOperationSpecialization(eMetaOp_Equivalence); };
  // Both the function and the size have to fit. A float's function asked about 8 bytes is refused,
  // because a float has only 4 to compare.
  const struct {
    const char* what;
    MetaOperation op;
    size_t size;
    bool bytes;
  } cases[] = {
      {"float", op(GetTypeDescription<float>()), 4, true},
      {"float asked with another size", op(GetTypeDescription<float>()), 8, false},
      {"int32", op(GetTypeDescription<int32_t>()), 4, true},
      {"bool", op(GetTypeDescription<bool>()), 1, true},
      {"double", op(GetTypeDescription<double>()), 8, true},
      {"String", op(GetTypeDescription<String>()), sizeof(String), false},
      {"a type's own comparison", op(GetTypeDescription<CountedFloat>()), sizeof(CountedFloat), false},
      {"the member-wise default", Meta::GetDefaultOperation(eMetaOp_Equivalence), 4, false},
      {"none", nullptr, 4, false},
  };
  for (const auto& c : cases) EXPECT_EQ(Meta::IsByteEquivalence(c.op, c.size), c.bytes) << c.what;
}

TEST(MetaComparison, RegisteredNumberTypesWriteAllThreeVerdicts) {
  // Only the verdict flags of the returned record may be used: mpOtherObject points at the
  // parameter b, which ends with the call.
  auto compare = [](auto a, auto b) {
    ComparisonInfo info;
    info.mpOtherObject = &b;
    // decltype(a) selects the description, so the operands in the table need their exact type. A
    // bare -1 would be an int and would test int32_t instead of int8_t.
    const int32_t r = Meta::PerformOperation(&a, GetTypeDescription<decltype(a)>(), nullptr, eMetaOp_Comparison, &info);
    return std::pair<ComparisonInfo, int32_t>(info, r);
  };
  struct Expect {
    const char* what;
    std::pair<ComparisonInfo, int32_t> got;
    bool equal, greater, less;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The values are chosen to expose a wrong signedness. As a signed byte, 255 would be -1 and
  // therefore less than 1; unsigned, it is greater. The NaN row expects all three flags false.
  const Expect rows[] = {
      {"int8 -1 vs 1", compare(int8_t{-1}, int8_t{1}), false, false, true},
      {"uint8 255 vs 1", compare(uint8_t{255}, uint8_t{1}), false, true, false},
      {"int16 equal", compare(int16_t{-300}, int16_t{-300}), true, false, false},
      {"uint16 1 vs 65535", compare(uint16_t{1}, uint16_t{65535}), false, false, true},
      {"int32 signed", compare(int32_t{-5}, int32_t{3}), false, false, true},
      {"uint32 unsigned", compare(uint32_t{0xFFFFFFFFu}, uint32_t{3}), false, true, false},
      {"float 0 vs -0", compare(0.0f, -0.0f), true, false, false},
      {"float NaN", compare(nan, 1.0f), false, false, false},
      {"double 2.5 vs 1", compare(2.5, 1.0), false, true, false},
  };
  for (const Expect& row : rows) {
    // The status is Succeeded even for NaN, so it cannot stand in for a verdict.
    EXPECT_EQ(row.got.second, eMetaOpResult_Succeeded) << row.what;
    EXPECT_EQ(row.got.first.mbEqual, row.equal) << row.what;
    EXPECT_EQ(row.got.first.mbGreater, row.greater) << row.what;
    EXPECT_EQ(row.got.first.mbLess, row.less) << row.what;
  }
}

// At namespace scope because CollectLine is a plain function with no state of its own. The texts
// are copied, and the test clears the list before it counts.
std::vector<std::string> gConsoleLines;
void CollectLine(const TextBuffer::Line& line) { gConsoleLines.emplace_back(line.Text(), line.GetTextLength()); }

TEST(MetaComparison, TypesWithoutComparisonOrArithmeticAnswerZeroAndAreReportedOnce) {
  ConsoleBase console;
  console.AddLineListener(new FunctionImpl<void (*)(const TextBuffer::Line&)>(&CollectLine));
  // Kept so that it can be put back at the end: the replacement is a local, and the engine must
  // not go on pointing at it after the test.
  ConsoleBase* previous = ConsoleBase::GetEngineConsole();
  ConsoleBase::SetEngineConsole(&console);
  gConsoleLines.clear();

  ReportProbe a;
  ReportProbe b;
  ComparisonInfo comparison;
  // No real comparison gives all three at once, so a default that wrote any verdict would be
  // noticed. The 42 in sum does the same for arithmetic.
  comparison.mbEqual = comparison.mbGreater = comparison.mbLess = true;
  comparison.mpOtherObject = &b;
  ArithmeticInfo arithmetic;
  int32_t sum = 42;
  arithmetic.mpOtherObject = &b;
  arithmetic.mpResult = &sum;
  MetaClassDescription* d = GetTypeDescription<ReportProbe>();
  // Two rounds make four failing calls, yet only two lines are expected: one for each operation,
  // not one for each call.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(Meta::PerformOperation(&a, d, nullptr, eMetaOp_Comparison, &comparison), eMetaOpResult_Failed);
    EXPECT_EQ(Meta::PerformOperation(&a, d, nullptr, eMetaOp_Arithmetic, &arithmetic), eMetaOpResult_Failed);
  }
  EXPECT_TRUE(comparison.mbEqual && comparison.mbGreater && comparison.mbLess);  // record untouched
  EXPECT_EQ(sum, 42);
  EXPECT_EQ(gConsoleLines, (std::vector<std::string>{"Need to implement MetaOperation_Comparison for \"ReportProbe\"",
                                                      "Need to implement MetaOperation_Arithmetic for \"ReportProbe\""}));

  // Symbol and the 64-bit integers have no comparison either.
  Symbol s;
  // Done after the collected lines were checked, so anything printed for these types cannot
  // disturb that check.
  EXPECT_EQ(Meta::PerformOperation(&s, GetTypeDescription<Symbol>(), nullptr, eMetaOp_Comparison, &comparison),
            eMetaOpResult_Failed);
  int64_t big = 1;
  EXPECT_EQ(Meta::PerformOperation(&big, GetTypeDescription<int64_t>(), nullptr, eMetaOp_Comparison, &comparison),
            eMetaOpResult_Failed);
  ConsoleBase::SetEngineConsole(previous);
}

// Runs one operation with a as the first and b as the second operand and returns what was written
// to result. If nothing is written, start shows through, as the unknown operation 7 does with 55.
// Callers name T themselves: from 127 and 1 the compiler would deduce int and test the wrong
// width.
template <class T>
T Arithmetic(int32_t operation, T a, T b, T start = T()) {
  T result = start;
  ArithmeticInfo info;
  info.mOperation = operation;
  info.mpOtherObject = &b;
  info.mpResult = &result;
  EXPECT_EQ(Meta::PerformOperation(&a, GetTypeDescription<T>(), nullptr, eMetaOp_Arithmetic, &info),
            eMetaOpResult_Succeeded);
  return result;
}

TEST(MetaArithmetic, IntegersWrapInTheirWidthAndMinMaxKeepTheFirstOnTies) {
  using A = ArithmeticInfo;
  // 127 + 1 is 128, or 0x80 in eight bits, which reads as -128. Likewise 250 + 10 is 260, and 260
  // - 256 leaves 4.
  EXPECT_EQ(Arithmetic<int8_t>(A::eArithmetic_Add, 127, 1), -128);
  EXPECT_EQ(Arithmetic<uint8_t>(A::eArithmetic_Add, 250, 10), 4);
  // 65535 is -1 modulo 65536, so the product is 1. Both operands promote to int, where the full
  // product 4294836225 would not fit.
  EXPECT_EQ(Arithmetic<uint16_t>(A::eArithmetic_Multiply, 65535, 65535), 1);
  EXPECT_EQ(Arithmetic<int16_t>(A::eArithmetic_Subtract, -32768, 1), 32767);
  EXPECT_EQ(Arithmetic<int32_t>(A::eArithmetic_Subtract, INT32_MIN, 1), INT32_MAX);
  EXPECT_EQ(Arithmetic<int32_t>(A::eArithmetic_Multiply, -3, 7), -21);
  EXPECT_EQ(Arithmetic<uint32_t>(A::eArithmetic_Subtract, 0u, 1u), 0xFFFFFFFFu);
  EXPECT_EQ(Arithmetic<int32_t>(A::eArithmetic_Max, -3, 7), 7);
  EXPECT_EQ(Arithmetic<int32_t>(A::eArithmetic_Min, -3, 7), -3);
  EXPECT_EQ(Arithmetic<uint8_t>(A::eArithmetic_Max, 200, 100), 200);
  EXPECT_EQ(Arithmetic<double>(A::eArithmetic_Add, 1.5, 2.25), 3.75);
  EXPECT_EQ(Arithmetic<float>(A::eArithmetic_Multiply, 1.5f, -2.0f), -3.0f);
  // The sum 40000 is beyond 32767, and 40000 - 65536 gives -25536.
  EXPECT_EQ(Arithmetic<int16_t>(A::eArithmetic_Add, 30000, 10000), -25536);
  // With the top bit set, a signed comparison would see a negative number and pick 1.
  EXPECT_EQ(Arithmetic<uint32_t>(A::eArithmetic_Max, 0x80000001u, 1u), 0x80000001u);
  // Ties: a float maximum keeps the first and a float minimum takes the
  // second (0.0 and -0.0 are equal values); double takes the second for both.
  EXPECT_TRUE(std::signbit(Arithmetic<float>(A::eArithmetic_Min, 0.0f, -0.0f)));
  // Needs signbit, because EXPECT_EQ cannot tell -0.0 from 0.0.
  EXPECT_TRUE(std::signbit(Arithmetic<float>(A::eArithmetic_Max, -0.0f, 0.0f)));
  EXPECT_FALSE(std::signbit(Arithmetic<float>(A::eArithmetic_Min, -0.0f, 0.0f)));
  EXPECT_FALSE(std::signbit(Arithmetic<double>(A::eArithmetic_Max, -0.0, 0.0)));
  EXPECT_TRUE(std::signbit(Arithmetic<double>(A::eArithmetic_Min, 0.0, -0.0)));
  // A NaN: the float maximum and the double extremes take the second.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(Arithmetic<float>(A::eArithmetic_Max, nan, 2.0f), 2.0f);
  // The float results fit a maximum of a >= b ? a : b and a minimum of b <= a ? b : a. A
  // comparison with NaN is false, so the maximum falls to the second operand, 2, while the minimum
  // falls to the first, the NaN.
  EXPECT_TRUE(std::isnan(Arithmetic<float>(A::eArithmetic_Min, nan, 2.0f)));
  EXPECT_EQ(Arithmetic<double>(A::eArithmetic_Min, std::nan(""), 2.0), 2.0);
  // An unknown operation writes nothing and still answers 1.
  EXPECT_EQ(Arithmetic<int32_t>(7, 1, 2, 55), 55);
}

}  // namespace
