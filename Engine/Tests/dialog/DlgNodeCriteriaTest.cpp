// Node criteria: the decision table over the kinds' ids and flags, the id
// set's upkeep, copying, the walk of the node registry and the description.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "DlgRegTestKinds.h"
#include "containers/ContainerDescriptions.h"
#include "dialog/dlg/DlgNodeCriteria.h"
#include "handles/PropertySetTestSupport.h"
#include "support/TypeTestSupport.h"

namespace dlgregtest {
namespace {

using TestType = DlgNodeCriteria::EnumTestT;
using Threshold = DlgNodeCriteria::EnumThresholdT;
using Default = DlgNodeCriteria::EnumDefaultResultT;

// Takes plain integers instead of the enumerations so that rows can also pass values no enumerator
// has, such as 3, 4 or 5.
DlgNodeCriteria MakeCriteria(int32_t test, int32_t flagsThreshold, int32_t criteriaThreshold, int32_t defaultResult,
                             uint32_t classFlags, std::initializer_list<int32_t> ids) {
  DlgNodeCriteria c;
  c.mTestType.mVal = test;
  c.mFlagsThreshold.mVal = flagsThreshold;
  c.mCriteriaThreshold.mVal = criteriaThreshold;
  c.mDefaultResult.mVal = defaultResult;
  c.mClassFlags.mFlags = classFlags;
  // An empty list leaves the id set empty, and then ids play no part in the decision; a zero flag
  // mask does the same for the flags.
  for (int32_t id : ids) c.AddClassID(id);
  return c;
}

// The set's ids in order.
std::vector<int32_t> Ids(const Set<int32_t>& set) { return std::vector<int32_t>(set.Tree::begin(), set.Tree::end()); }

struct EvaluateRow {
  const char* mpWhat;
  DlgNodeCriteria mCriteria;
  const char* mpKind;
  bool mbPasses;
};

// Evaluate makes up to two tests, the node's id against the set and its flags against the mask.
// The flags threshold says how many bits of the mask must be shared, the criteria threshold how
// many of the tests must match. The test type then says whether a match lets the node in or keeps
// it out.
TEST(DlgNodeCriteriaTest, EvaluateFollowsTheDecisionTable) {
  const int32_t req = TestType::eRequired, forb = TestType::eForbidden;
  const int32_t any = Threshold::eAny, all = Threshold::eAll;
  // The default result matters most when nothing is tested: under eRequired, no ids and a zero
  // mask pass Logic with eDefaultToPass and turn Choices down with eDefaultToNotPass.
  const int32_t pass = Default::eDefaultToPass, notPass = Default::eDefaultToNotPass;
  // Differs from eDefaultToNotPass under eForbidden: with id 3 forbidden, Exit passes with
  // eDefaultToNotPass but fails with this one.
  const int32_t unlessTransparent = Default::eDefaultToNotPassUnlessTransparent;
  // An example with mask 0x54 and id 12: Text has that id and all three bits, so it passes even
  // when both thresholds are eAll. Notes has another id and shares only 0x40, so it passes with
  // eAny for both but fails once every bit is asked for. In the forbidden rows marked short, Chore
  // matches id 3 but not mask 0x4; one match of two isn't enough for eAll, so it isn't kept out.
  const std::vector<EvaluateRow> rows = {
      {"defaults, no tests", DlgNodeCriteria(), "Choices", false},
      {"defaults, no tests", DlgNodeCriteria(), "StoryBoard", false},
      {"id 21 matches every kind", MakeCriteria(req, any, any, notPass, 0, {21}), "Notes", true},
      {"id 21 matches every kind", MakeCriteria(req, any, any, notPass, 0, {21}), "Cancel Choices", true},
      // The action chain's mask.
      {"action mask", MakeCriteria(req, any, any, notPass, 0xB, {}), "Choices", true},
      {"action mask", MakeCriteria(req, any, any, notPass, 0xB, {}), "Jump", true},
      {"action mask", MakeCriteria(req, any, any, notPass, 0xB, {}), "StoryBoard", true},
      {"action mask", MakeCriteria(req, any, any, notPass, 0xB, {}), "Text", false},
      // The data chain's mask.
      {"data mask", MakeCriteria(req, any, any, notPass, 0xE, {}), "Text", true},
      {"data mask", MakeCriteria(req, any, any, notPass, 0xE, {}), "Chore", false},
      // Both tests, every one must match; every bit of the mask.
      {"all of id and all bits", MakeCriteria(req, all, all, notPass, 0x54, {12}), "Text", true},
      {"all of id and all bits", MakeCriteria(req, all, all, notPass, 0x54, {12}), "Notes", false},
      {"all of id and all bits", MakeCriteria(req, all, all, notPass, 0x10, {12}), "Exchange", false},
      // Any test; the flags must hold every bit: Notes shares 0x40 only.
      {"any test, all bits", MakeCriteria(req, all, any, notPass, 0x54, {12}), "Notes", false},
      {"any test, any bit", MakeCriteria(req, any, any, notPass, 0x54, {12}), "Notes", true},
      // Required, default to pass: a miss turns it down.
      {"required, pass, any: some", MakeCriteria(req, any, any, pass, 0x1, {12}), "Chore", true},
      {"required, pass, any: none", MakeCriteria(req, any, any, pass, 0x4, {12}), "Exit", false},
      {"required, pass, all: short", MakeCriteria(req, any, all, pass, 0x1, {12}), "Text", false},
      {"required, pass, no tests", MakeCriteria(req, any, any, pass, 0, {}), "Logic", true},
      // Forbidden.
      {"forbidden, pass: match", MakeCriteria(forb, any, any, pass, 0, {3}), "Chore", false},
      {"forbidden, pass: no match", MakeCriteria(forb, any, any, pass, 0, {3}), "Exit", true},
      {"forbidden, pass, all: short", MakeCriteria(forb, any, all, pass, 0x4, {3}), "Chore", true},
      {"forbidden, not pass: none", MakeCriteria(forb, any, any, notPass, 0, {3}), "Exit", true},
      {"forbidden, not pass: match", MakeCriteria(forb, any, any, notPass, 0, {3}), "Chore", false},
      {"forbidden, not pass, all: short", MakeCriteria(forb, any, all, notPass, 0x4, {3}), "Chore", true},
      {"forbidden, unless transparent", MakeCriteria(forb, any, any, unlessTransparent, 0, {3}), "Exit", false},
      {"forbidden, unless transparent", MakeCriteria(forb, any, any, unlessTransparent, 0, {}), "Text", false},
      // Unless transparent behaves as not pass for anything but a transparent jump.
      {"required, unless transparent", MakeCriteria(req, any, any, unlessTransparent, 0, {7}), "Jump", true},
      {"required, unless transparent", MakeCriteria(req, any, any, unlessTransparent, 0, {7}), "Idle", false},
      // Values outside the enumerations.
      {"unknown test type", MakeCriteria(3, any, any, pass, 0, {}), "Chore", false},
      {"unknown default result", MakeCriteria(req, any, any, 4, 0, {3}), "Chore", false},
      {"unknown criteria threshold keeps the start", MakeCriteria(req, any, 5, pass, 0, {12}), "Chore", true},
      {"unknown criteria threshold keeps the start", MakeCriteria(req, any, 5, notPass, 0, {3}), "Chore", false},
      {"unknown flags threshold never matches", MakeCriteria(req, 3, any, notPass, 0x1, {}), "Chore", false},
      {"unknown flags threshold still counts", MakeCriteria(forb, 3, any, notPass, 0x1, {}), "Chore", true},
  };
  for (const EvaluateRow& row : rows) {
    // Several rows share a label, so the kind is added to tell them apart in a failure message.
    SCOPED_TRACE(std::string(row.mpWhat) + " / " + row.mpKind);
    KindNode node = MakeKind(row.mpKind);
    // Stops at a row whose kind name yields no class id; otherwise a misspelt name could pass
    // unnoticed in the rows that expect false.
    ASSERT_NE(node.GetClassID(), 0);
    // The node lives on the stack; the Ptr only points to it and doesn't delete it.
    EXPECT_EQ(row.mCriteria.Evaluate(Ptr<DlgNode>(&node)), row.mbPasses);
  }
}

TEST(DlgNodeCriteriaTest, NullNodeFailsCriteriaThatPassEverything) {
  const DlgNodeCriteria everything = MakeCriteria(TestType::eForbidden, Threshold::eAny, Threshold::eAny,
                                                  Default::eDefaultToPass, 0, {});
  KindNode node = MakeKind("Exit");
  // The real node comes first to show that these criteria do let a node through, so the refusal
  // below is due to the null alone.
  EXPECT_TRUE(everything.Evaluate(Ptr<DlgNode>(&node)));
  EXPECT_FALSE(everything.Evaluate(Ptr<DlgNode>()));
}

TEST(DlgNodeCriteriaTest, IdsAreKeptOnceAndClearingKeepsTheRules) {
  DlgNodeCriteria c = MakeCriteria(TestType::eForbidden, Threshold::eAll, Threshold::eAll, Default::eDefaultToPass,
                                   0x6, {7, 3});
  // The ids were added as 7, 3, 7; the set holds 7 once and lists them in ascending order.
  c.AddClassID(7);
  EXPECT_EQ(Ids(c.mClassIDs), (std::vector<int32_t>{3, 7}));

  // Removes what is tested, the ids and the flag mask, but not how it is judged. The values set
  // above differ from the defaults, so a full reset would show up in the checks below.
  c.ClearClassCriteria();
  EXPECT_TRUE(c.mClassIDs.empty());
  EXPECT_EQ(c.mClassFlags.mFlags, 0u);
  EXPECT_EQ(c.mTestType.mVal, TestType::eForbidden);
  EXPECT_EQ(c.mFlagsThreshold.mVal, Threshold::eAll);
  EXPECT_EQ(c.mCriteriaThreshold.mVal, Threshold::eAll);
  EXPECT_EQ(c.mDefaultResult.mVal, Default::eDefaultToPass);
}

TEST(DlgNodeCriteriaTest, CopiesOwnTheirIdSet) {
  DlgNodeCriteria source = MakeCriteria(TestType::eForbidden, Threshold::eAll, Threshold::eAny,
                                        Default::eDefaultToNotPassUnlessTransparent, 0x9, {1, 18});
  DlgNodeCriteria copy(source);
  // Changes the source after copying: had the copy shared its set, 5 would turn up in it.
  source.AddClassID(5);
  source.mClassFlags.mFlags = 0;
  EXPECT_EQ(Ids(copy.mClassIDs), (std::vector<int32_t>{1, 18}));
  EXPECT_EQ(copy.mClassFlags.mFlags, 0x9u);
  EXPECT_EQ(copy.mTestType.mVal, TestType::eForbidden);
  EXPECT_EQ(copy.mFlagsThreshold.mVal, Threshold::eAll);
  EXPECT_EQ(copy.mDefaultResult.mVal, Default::eDefaultToNotPassUnlessTransparent);

  // Through the description's copy-construct operation too.
  MetaClassDescription* d = GetTypeDescription<DlgNodeCriteria>();
  void* made = d->New();
  ASSERT_NE(made, nullptr);
  // New hands out a constructed object. Destroy ends its life but keeps the memory, so
  // CopyConstruct builds on raw storage and doesn't overwrite a live id set.
  d->Destroy(made);
  d->CopyConstruct(made, &copy);
  auto* described = static_cast<DlgNodeCriteria*>(made);
  // Emptying the original shows that the constructed object has its own ids.
  copy.mClassIDs.clear();
  EXPECT_EQ(Ids(described->mClassIDs), (std::vector<int32_t>{1, 18}));
  EXPECT_EQ(described->mClassFlags.mFlags, 0x9u);
  // Ends the object's life and frees the memory that New provided.
  d->Delete(made);
}

// The eighteen kinds' stand-ins entered in the node registry, cleared again
// when the test ends.
class StandInRegistry {
 public:
  // Registers one record for each kind, with a node of that kind as its prototype. The nodes are
  // allocated one by one, so the raw pointers handed to Register stay valid while the vector
  // grows.
  StandInRegistry() {
    for (size_t i = 0; i < kKinds.size(); ++i) {
      mPrototypes.push_back(std::make_unique<KindNode>(kKinds[i].mClassID, kKinds[i].mClassFlags));
      mRecords[i].Register(kKinds[i].mpName, kKinds[i].mClassID, nullptr, kKinds[i].mClassFlags,
                           mPrototypes.back().get());
    }
  }
  // The destructor body runs before the members are destroyed, so the registry is emptied while
  // the records and prototypes it refers to still exist.
  ~StandInRegistry() { DlgNodeClassInfo::ClearRegistry(); }

 private:
  std::vector<std::unique_ptr<KindNode>> mPrototypes;
  // Must have room for every entry of kKinds, since the constructor indexes both with the same
  // counter.
  std::array<DlgNodeClassInfo, 18> mRecords;
};

TEST(DlgNodeCriteriaTest, CollectPassingClassIDsWalksTheRegistry) {
  // The registry is shared by the whole process, so a test that left records in it would distort
  // the lists below.
  ASSERT_EQ(DlgNodeClassInfo::GetRegistry().GetSize(), 0);
  DlgNodeCriteria every;
  // One id that matches any kind is enough to collect the whole registry under the default rules.
  every.AddClassID(DlgNodeCriteria::kAnyClassID);
  Set<int32_t> out;
  // 99 is no registered id. It must be gone afterwards, which shows that the output is cleared
  // first, even when the registry is empty.
  out.insert(99);
  every.CollectPassingClassIDs(&out);
  EXPECT_TRUE(out.empty());

  StandInRegistry registry;
  out.insert(99);
  every.CollectPassingClassIDs(&out);
  EXPECT_EQ(Ids(out), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}));

  DlgNodeCriteria data;
  data.mClassFlags.mFlags = 0xE;
  // The output still holds all eighteen ids from the call before, and they are replaced, not added
  // to. With the default thresholds one shared bit of 0xE is enough: 12, Text, is in the list and
  // 3, Chore, is not, as in the decision table.
  data.CollectPassingClassIDs(&out);
  EXPECT_EQ(Ids(out), (std::vector<int32_t>{2, 7, 10, 11, 12, 14, 16, 18}));
}

// The engine's types registered, for streams that read types back by name.
class DlgNodeCriteriaStreamTest : public proptest::PropertySetFixture {};

TEST_F(DlgNodeCriteriaStreamTest, DescriptionListsTheSixMembersAndRoundTrips) {
  // Compares the members in order, by name and by the name of their type. Renaming or moving one
  // of them needs a matching change here.
  typetest::ExpectDescriptionRow({GetTypeDescription<DlgNodeCriteria>(),
                                  "DlgNodeCriteria",
                                  nullptr,
                                  0,
                                  {{"mTestType", 0, "DlgNodeCriteria::EnumTestT"},
                                   {"mFlagsThreshold", 0, "DlgNodeCriteria::EnumThresholdT"},
                                   {"mCriteriaThreshold", 0, "DlgNodeCriteria::EnumThresholdT"},
                                   {"mDefaultResult", 0, "DlgNodeCriteria::EnumDefaultResultT"},
                                   {"mClassFlags", 0, "Flags"},
                                   {"mClassIDs", 0, "Set<int,less<int>>"}},
                                  {}});

  // The two thresholds have the same type and get different values, so a read that swapped them
  // would be noticed. The other values differ from the defaults that the object read into starts
  // with.
  DlgNodeCriteria written = MakeCriteria(TestType::eForbidden, Threshold::eAll, Threshold::eAny,
                                         Default::eDefaultToNotPassUnlessTransparent, 0x41, {2, 16, 21});
  DlgNodeCriteria read;
  // An answer of 1 means the read succeeded; the checks below make sense only then.
  ASSERT_EQ(typetest::ReadBinary(typetest::WriteBinary(written), read), 1);
  EXPECT_EQ(read.mTestType.mVal, TestType::eForbidden);
  EXPECT_EQ(read.mFlagsThreshold.mVal, Threshold::eAll);
  EXPECT_EQ(read.mCriteriaThreshold.mVal, Threshold::eAny);
  EXPECT_EQ(read.mDefaultResult.mVal, Default::eDefaultToNotPassUnlessTransparent);
  EXPECT_EQ(read.mClassFlags.mFlags, 0x41u);
  EXPECT_EQ(Ids(read.mClassIDs), (std::vector<int32_t>{2, 16, 21}));
}

TEST(DlgNodeCriteriaTest, DefaultsNameTheirEntriesAsText) {
  DlgNodeCriteria c;
  EXPECT_EQ(c.mClassFlags.mFlags, 0u);
  EXPECT_TRUE(c.mClassIDs.empty());
  std::vector<std::string> names;
  MetaClassDescription* d = GetTypeDescription<DlgNodeCriteria>();
  for (const MetaMemberDescription* m = d->mpFirstMember; m; m = m->mpNextMember) {
    // Stops at the first member of type Flags, which leaves the four enumerations declared before
    // it. Comparing pointers works because a type has a single description.
    if (m->mpMemberDesc == GetTypeDescription<Flags>()) break;
    String text;
    // Finds the member by adding its byte offset to the object's address, then asks the member's
    // own type for its text. That way the names come from the descriptions and not from this test.
    ASSERT_EQ(typetest::RunOpOn(reinterpret_cast<char*>(&c) + m->mOffset, m->mpMemberDesc, eMetaOp_ToString, &text), 1);
    names.emplace_back(text.c_str());
  }
  // The second and third entries are the two thresholds, which both start as eAny.
  EXPECT_EQ(names, (std::vector<std::string>{"eRequired", "eAny", "eAny", "eDefaultToNotPass"}));
}

}  // namespace
}  // namespace dlgregtest
