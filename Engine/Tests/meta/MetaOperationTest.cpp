/*
 * Checks how an operation id is resolved to a function: through the records of a type, through a
 * default given by the caller, or through the built-in default of the id. The probe types register
 * very little, so each test knows which of these must answer. AnswerProbe returns a value the test
 * sets and logs the member it was called for; ThreeProbes holds three of them for the member walk.
 * Both the answer and the log are static, so a test sets or clears them before it counts calls.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "MetaTestSupport.h"
#include "meta/Meta.h"

// A record whose members answer what the test sets, and count their calls.
struct AnswerProbe {
  static inline int32_t sAnswer = 1;
  // Holds the name of the member for each call, in call order. The function only appends, so old
  // entries stay until a test clears the list.
  static inline std::vector<const char*> sVisited;
  int32_t mTag = 0;
};
template <> struct MetaTypeName<AnswerProbe> { static constexpr MetaName kName{"AnswerProbe"}; };

// The member is null when the operation is called on an object directly and not through a member
// walk; "(none)" is logged then.
int32_t AnswerProbeOp(void*, MetaClassDescription*, MetaMemberDescription* member, void*) {
  AnswerProbe::sVisited.push_back(member ? member->mpName : "(none)");
  return AnswerProbe::sAnswer;
}

template <> struct MetaBuilder<AnswerProbe> {
  static void BuildTypeDescription(MetaClassDescription& d) {
    // Static, since the description keeps using the records after this returns. The record with
    // the null function needs a slot too.
    static MetaOperationDescription sOperations[2];
    MetaOperationList operations(d, sOperations);
    operations.Add(eMetaOp_RenewDlgObjIDs, &AnswerProbeOp);
    operations.Add(eMetaOp_TouchHandles, nullptr);  // a record without a function counts as absent
  }
};

struct ThreeProbes {
  AnswerProbe mFirst;
  AnswerProbe mSecond;
  AnswerProbe mThird;
};
template <> struct MetaTypeName<ThreeProbes> { static constexpr MetaName kName{"ThreeProbes"}; };
// Registers members but no operation of its own. A member walk therefore ends in AnswerProbe's
// functions, while a direct operation on ThreeProbes gets the default.
template <> struct MetaBuilder<ThreeProbes> {
  static void BuildTypeDescription(MetaClassDescription& d) {
    static MetaMemberDescription sMembers[3];
    MetaMemberList<ThreeProbes> members(d, sMembers);
    members.Add("mFirst", &ThreeProbes::mFirst);
    members.Add("mSecond", &ThreeProbes::mSecond);
    members.Add("mThird", &ThreeProbes::mThird);
  }
};

struct NoMembers {};
template <> struct MetaTypeName<NoMembers> { static constexpr MetaName kName{"NoMembers"}; };
// Has neither members nor operations, so a walk has nothing to visit and a direct call is answered
// by the default of the id.
template <> struct MetaBuilder<NoMembers> {
  static void BuildTypeDescription(MetaClassDescription&) {}
};

namespace {

// Differs from WriteSecond in its address, which the lookup checks compare, and in the text it
// would write.
int32_t WriteFirst(void*, MetaClassDescription*, MetaMemberDescription*, void* out) {
  *static_cast<String*>(out) = "first";
  return eMetaOpResult_Succeeded;
}

int32_t WriteSecond(void*, MetaClassDescription*, MetaMemberDescription*, void* out) {
  *static_cast<String*>(out) = "second";
  return eMetaOpResult_Succeeded;
}

TEST(MetaOperation, FirstRegistrationOfAnIdWins) {
  // String's id 23 was registered at start-up: a later function is ignored.
  InstallMetaOperation<String, eMetaOp_ToString>(&WriteSecond);
  String text;
  // Had the later function replaced the first one, text would now be "second".
  EXPECT_EQ(Meta::ToString(String("hi"), text), eMetaOpResult_Succeeded);
  EXPECT_STREQ(text.c_str(), "hi");

  MetaClassDescription local;
  // Sized for all three Adds, although only two of the records end up in the list.
  MetaOperationDescription records[3];
  MetaOperationList operations(local, records);
  operations.Add(eMetaOp_ToString, &WriteFirst);
  operations.Add(eMetaOp_ToString, &WriteSecond);
  operations.Add(eMetaOp_FromString, &WriteSecond);
  EXPECT_EQ(local.GetOperationSpecialization(eMetaOp_ToString), &WriteFirst);
  EXPECT_EQ(local.GetOperationSpecialization(eMetaOp_FromString), &WriteSecond);
  EXPECT_EQ(local.GetOperationSpecialization(eMetaOp_Equivalence), nullptr);
  // The duplicate is not merely hidden behind the first record: it is not linked at all, so three
  // Adds leave two entries.
  int count = 0;
  for (MetaOperationDescription* r = local.mpFirstOperation; r; r = r->mpNext) ++count;
  EXPECT_EQ(count, 2);
}

TEST(MetaOperation, MemberWalkCountsTwoAsSuccessAndVisitsEveryMemberAfterAFailure) {
  MetaClassDescription* d = GetTypeDescription<ThreeProbes>();
  ThreeProbes value;
  struct Row {
    int32_t answer;
    bool expected;
  };
  // Failed is the only answer that turns the walk false. Even OutOfMemory counts as success here,
  // so a caller cannot learn of it from the walk's result.
  const Row rows[] = {{eMetaOpResult_Succeeded, true},
                      {eMetaOpResult_NotHandled, true},
                      {eMetaOpResult_OutOfMemory, true},
                      {eMetaOpResult_Failed, false}};
  for (const Row& row : rows) {
    AnswerProbe::sAnswer = row.answer;
    AnswerProbe::sVisited.clear();
    EXPECT_EQ(Meta::PerformOperationOnMembers(&value, d, nullptr, eMetaOp_RenewDlgObjIDs, nullptr, nullptr),
              row.expected)
        << row.answer;
    // Holds for the failing row as well: the first member's failure makes the result false but
    // does not end the walk.
    EXPECT_EQ(AnswerProbe::sVisited, (std::vector<const char*>{"mFirst", "mSecond", "mThird"}));
  }

  // A record without a function, or none at all, falls to the given default;
  // without a default a member counts as 2.
  AnswerProbe::sVisited.clear();
  AnswerProbe::sAnswer = eMetaOpResult_Failed;
  // AnswerProbe has a record for this id, but its function is null, so the default passed here
  // runs for each of the three members and its Failed decides the result.
  EXPECT_FALSE(Meta::PerformOperationOnMembers(&value, d, nullptr, eMetaOp_TouchHandles, &AnswerProbeOp, nullptr));
  EXPECT_EQ(AnswerProbe::sVisited.size(), 3u);
  EXPECT_TRUE(Meta::PerformOperationOnMembers(&value, d, nullptr, eMetaOp_TouchHandles, nullptr, nullptr));
  EXPECT_EQ(Meta::PerformOperation(&value, d, nullptr, eMetaOp_TouchHandles, nullptr), eMetaOpResult_NotHandled);

  // A type without members answers true without calling anything.
  AnswerProbe::sVisited.clear();
  NoMembers none;
  // sAnswer is still Failed, so the default would have made this false had it been called.
  EXPECT_TRUE(Meta::PerformOperationOnMembers(&none, GetTypeDescription<NoMembers>(), nullptr,
                                              eMetaOp_RenewDlgObjIDs, &AnswerProbeOp, nullptr));
  EXPECT_TRUE(AnswerProbe::sVisited.empty());
}

TEST(MetaOperation, DefaultsAnswerAsTheirIdsSay) {
  NoMembers value;
  MetaClassDescription* d = GetTypeDescription<NoMembers>();
  struct Row {
    int32_t id;
    int32_t expected;
  };
  const Row rows[] = {
      {eMetaOp_AddToChore, eMetaOpResult_Failed},
      {eMetaOp_CreateAnimMixer, eMetaOpResult_Failed},
      {eMetaOp_FromString, eMetaOpResult_Failed},
      {eMetaOp_LoadDependantResources, eMetaOpResult_NotHandled},
      {eMetaOp_ScriptObjectCreated, eMetaOpResult_NotHandled},
      {eMetaOp_ScriptObjectReleased, eMetaOpResult_NotHandled},
      {eMetaOp_SetObjectName, eMetaOpResult_NotHandled},
      {eMetaOp_RenewDlgObjIDs, eMetaOpResult_Succeeded},
      {eMetaOp_CreateComputedValue, eMetaOpResult_Failed},
      {eMetaOp_TouchHandles, eMetaOpResult_NotHandled},
      {eMetaOp_Serialize, eMetaOpResult_NotHandled},  // no default in this table: nothing done
  };
  // NoMembers registers nothing, so each answer comes from the default of the id and not from the
  // type.
  for (const Row& row : rows) {
    String text("untouched");
    EXPECT_EQ(Meta::PerformOperation(&value, d, nullptr, row.id, &text), row.expected) << row.id;
  }

  String text("untouched");
  EXPECT_EQ(Meta::PerformOperation(&value, d, nullptr, eMetaOp_ToString, &text), eMetaOpResult_Failed);
  EXPECT_STREQ(text.c_str(), "untouched");
  // Writes a name although it answers Failed, unlike ToString above, which leaves the text alone.
  // The status does not tell whether the output was written.
  EXPECT_EQ(Meta::PerformOperation(&value, d, nullptr, eMetaOp_GetObjectName, &text), eMetaOpResult_Failed);
  EXPECT_STREQ(text.c_str(), "R7 Object");
  // Starts away from 0 so that the zero below must come from the call; bytes starts at 99 for the
  // same reason.
  float length = 5.0f;
  EXPECT_EQ(Meta::PerformOperation(&value, d, nullptr, eMetaOp_GetLength, &length), eMetaOpResult_Failed);
  EXPECT_EQ(length, 0.0f);
  uint32_t bytes = 99;
  EXPECT_EQ(Meta::PerformOperation(&value, d, nullptr, eMetaOp_GetVideoMemorySize, &bytes), eMetaOpResult_Succeeded);
  EXPECT_EQ(bytes, 0u);
  // Without a description there is no type to look in, and the answer is Failed.
  EXPECT_EQ(Meta::PerformOperation(&value, nullptr, nullptr, eMetaOp_ToString, &text), eMetaOpResult_Failed);
}

}  // namespace
