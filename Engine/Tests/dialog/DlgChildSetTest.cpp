// Children and child sets: the child base, the stored form of a set (kinds by
// name, refused counts, foreign types), look-ups, ownership and deep copies,
// and the set's walks over its children.
#include <gtest/gtest.h>

#include <cstring>

#include "DlgChildTestKinds.h"
#include "dialog/dlg/DlgChildSet.h"
#include "meta/MetaCrc.h"
#include "meta/MetaResource.h"

namespace {

using namespace dlgtest;

// Exercises a set of dialog children from construction to teardown, mostly on one mixed set of two
// TestCase children around a TestElement. Stored forms come either from a real set or from
// HandWritten, which lets a test give a count, type name or object bytes that a set would not
// write itself; ReadSet then returns the raw serialise answer. Ownership is checked through
// TestCase::sLive, a counter shared by the whole process, so the tests compare it with a value
// taken beforehand, not with zero.
class DlgChildSetTest : public DlgChildFixture {
 protected:
  // cases[0] (id 1, value 10), elements (id 2), cases (id 3, value 30)
  void FillMixed(TestCaseSet& set) {
    // Children are made with plain new and handed over: the set deletes them, so a caller must
    // not. The chain starts 100, 200 and 300 differ from the ids 1, 2 and 3, which keeps the two
    // kinds of look-up apart.
    TestCase* a = MakeChild<TestCase>(1, "a", 100);
    a->mValue = 10;
    TestCase* c = MakeChild<TestCase>(3, "c", 300);
    c->mValue = 30;
    c->mParent = DlgNodeLink(Id(77), 2);
    set.mChildren.Add(a);
    set.mChildren.Add(MakeChild<TestElement>(2, "b", 200));
    set.mChildren.Add(c);
  }

  // A set's stored form by hand: the count, then (type name, object) per entry.
  static Ptr<DataStream> HandWritten(uint32_t count, const std::function<void(MetaStream&)>& entries) {
    // The count is written as given and not compared with what entries writes, so a stream can
    // promise more children than it holds.
    return WriteWith([&](MetaStream& s) {
      s.SerializeUInt32(&count);
      entries(s);
    });
  }
  static void WriteEntry(MetaStream& s, MetaClassDescription* type, void* object) {
    Symbol name = type->mHash;
    s.SerializeSymbol(&name);
    EXPECT_EQ(Meta::PerformSerialize(object, type, nullptr, &s), 1);
  }
  static int32_t ReadSet(const Ptr<DataStream>& data, DlgChildSet& set) {
    // -1 is neither the success answer 1 nor the refusal 0, so a stream that never opened cannot
    // pass for either.
    int32_t answer = -1;
    EXPECT_TRUE(ReadWith(data, [&](MetaStream& s) {
      answer = Meta::PerformSerialize(&set, GetTypeDescription<DlgChildSet>(), nullptr, &s);
    }));
    return answer;
  }
};

TEST_F(DlgChildSetTest, ChildDefaultsAndInitialize) {
  TestCase child;
  EXPECT_TRUE(child.GetID().IsNull());
  EXPECT_TRUE(child.mLink.GetID().IsNull());
  EXPECT_EQ(child.mLink.mRequiredCCType, 1);
  EXPECT_TRUE(child.mParent.GetID().IsNull());
  EXPECT_EQ(child.mParent.mRequiredCCType, 1);
  EXPECT_EQ(child.mName, Symbol());

  child.mDlgObjID = Id(5);
  child.Initialize(false);
  EXPECT_EQ(child.GetID(), Id(5)) << "without the flag the id stays";
  child.Initialize(true);
  EXPECT_EQ(child.GetID(), Id(0)) << "a new id is the value 0";
}

TEST_F(DlgChildSetTest, DescriptionsOfTheBases) {
  // mParent is listed among the set's members, yet the set has a serialise operation of its own,
  // and the round trip below shows that the link is left out of the stored form.
  typetest::ExpectDescriptionRow({GetTypeDescription<DlgChild>(),
                                  "DlgChild",
                                  nullptr,
                                  eMetaClassFlag_Mark8,
                                  {{"Baseclass_DlgChainHead", 0x30, "DlgChainHead"},
                                   {"mName", 0, "Symbol"},
                                   {"Baseclass_DlgVisibilityConditionsOwner", 0x10, "DlgVisibilityConditionsOwner"},
                                   {"Baseclass_DlgObjectPropsOwner", 0x10, "DlgObjectPropsOwner"},
                                   {"mParent", 0x20, "DlgNodeLink"}},
                                  {36}});
  typetest::ExpectDescriptionRow({GetTypeDescription<DlgChildSet>(),
                                  "DlgChildSet",
                                  nullptr,
                                  0,
                                  {{"mChildren", 0x20, "DCArray<Ptr<DlgChild>>"}, {"mParent", 0x20, "DlgNodeLink"}},
                                  {eMetaOp_Serialize, eMetaOp_PostSerialize, eMetaOp_AddToCRC32,
                                   eMetaOp_GetObjectsOfType, eMetaOp_RenewDlgObjIDs}});
  // The base has no object to make, so a stored child has to name a concrete type.
  EXPECT_EQ(GetTypeDescription<DlgChild>()->New(), nullptr);

  TestCase child;
  child.mDlgObjID = Id(9);
  DlgObjID asked;
  // Operation 36 writes the child's id into the DlgObjID it is given. The cast matters because the
  // description passed beside the pointer is that of the DlgChild part.
  EXPECT_EQ(typetest::RunOpOn(static_cast<DlgChild*>(&child), GetTypeDescription<DlgChild>(), 36, &asked), 1);
  EXPECT_EQ(asked, Id(9));
}

TEST_F(DlgChildSetTest, MapNamesAreTheSymbolsOfTheirTexts) {
  EXPECT_EQ(DlgChildSetName::kChoices, Symbol("choices"));
  EXPECT_EQ(DlgChildSetName::kPreChoices, Symbol("pre-choices"));
  EXPECT_EQ(DlgChildSetName::kPostChoices, Symbol("post-choices"));
  EXPECT_EQ(DlgChildSetName::kCases, Symbol("cases"));
  EXPECT_EQ(DlgChildSetName::kElements, Symbol("elements"));
  EXPECT_EQ(DlgChildSetName::kPElements, Symbol("pelements"));
}

TEST_F(DlgChildSetTest, MixedKindsRoundTripInOrderByteForByte) {
  TestCaseSet set;
  FillMixed(set);
  // Set to a non-null id on purpose: otherwise the null link after reading would prove nothing.
  set.mParent = DlgNodeLink(Id(50), 2);
  const typetest::Bytes first = BytesOf(set);

  TestCaseSet read;
  ASSERT_EQ(typetest::ReadBinary(typetest::WriteBinary(set), read), 1);
  ASSERT_EQ(read.GetNumChildren(), 3);
  EXPECT_EQ(read.mChildren[0]->GetTypeDescription(), GetTypeDescription<TestCase>());
  EXPECT_EQ(read.mChildren[1]->GetTypeDescription(), GetTypeDescription<TestElement>());
  EXPECT_EQ(read.mChildren[2]->GetTypeDescription(), GetTypeDescription<TestCase>());
  // The value 30 belongs to TestCase and not to DlgChild, so it survives only if each entry is
  // read through the type it names.
  EXPECT_EQ(static_cast<TestCase*>(read.mChildren[2].get())->mValue, 30);
  EXPECT_EQ(read.mChildren[2]->mName, Symbol("c"));
  EXPECT_EQ(read.mChildren[2]->mLink.GetID(), Id(300));
  EXPECT_EQ(read.mChildren[2]->mParent.GetID(), Id(77));
  EXPECT_TRUE(read.mParent.GetID().IsNull()) << "the set's own parent link is not stored";
  EXPECT_EQ(read.mParent.mRequiredCCType, 1);
  // Comparing the bytes also covers stored members that have no check of their own above.
  EXPECT_EQ(BytesOf(read), first);
}

TEST_F(DlgChildSetTest, AnEmptySetReadsAsEmpty) {
  TestCaseSet empty;
  TestCaseSet read;
  EXPECT_EQ(typetest::ReadBinary(typetest::WriteBinary(empty), read), 1);
  EXPECT_EQ(read.GetNumChildren(), 0);
}

// An unregistered type, a registered type that is no child, and a count the
// stream cannot hold: each fails with 0 and keeps what was read before.
TEST_F(DlgChildSetTest, ReadingRefusesWhatIsNoChild) {
  TestCase first;
  first.mDlgObjID = Id(1);
  int32_t number = 5;

  // Two entries are promised; the second stops after its name, since no type can be found to read
  // an object with.
  const Ptr<DataStream> unknown = HandWritten(2, [&](MetaStream& s) {
    WriteEntry(s, GetTypeDescription<TestCase>(), &first);
    Symbol name("NoSuchChildKind");
    s.SerializeSymbol(&name);
  });
  // int32_t has a description, so finding the type by name succeeds and the refusal must come from
  // its not being a DlgChild.
  const Ptr<DataStream> foreign = HandWritten(2, [&](MetaStream& s) {
    WriteEntry(s, GetTypeDescription<TestCase>(), &first);
    WriteEntry(s, GetTypeDescription<int32_t>(), &number);
  });
  // One valid entry follows the count, yet the table expects none kept: 1000000 is refused before
  // the first entry is read.
  const Ptr<DataStream> oversized = HandWritten(1000000, [&](MetaStream& s) {
    WriteEntry(s, GetTypeDescription<TestCase>(), &first);
  });
  struct Row {
    const char* mpWhat;
    const Ptr<DataStream>* mpData;
    int32_t mKept;
  };
  for (const Row& row : {Row{"unregistered", &unknown, 1}, Row{"foreign", &foreign, 1}, Row{"oversized", &oversized, 0}}) {
    SCOPED_TRACE(row.mpWhat);
    // The count already includes the local child first, hence a difference and not zero. The inner
    // block ends the set's life before the second look at the counter.
    const int32_t liveBefore = TestCase::sLive;
    {
      TestCaseSet set;
      EXPECT_EQ(ReadSet(*row.mpData, set), 0);
      ASSERT_EQ(set.GetNumChildren(), row.mKept);
      if (row.mKept) {
        EXPECT_EQ(set.mChildren[0]->GetID(), Id(1));
      }
    }
    EXPECT_EQ(TestCase::sLive, liveBefore);
  }
}

// Writing answers the first child that failed; reading a child that fails
// leaves no object behind.
TEST_F(DlgChildSetTest, AChildFailureIsTheSetsAnswer) {
  TestElementSet set;
  set.mChildren.Add(MakeChild<TestElement>(1, "ok", 10));
  TestElement* failing = MakeChild<TestElement>(2, "failing", 20);
  // The healthy child comes first, so the answer 0 shows that one success does not hide a later
  // failure.
  failing->mbFailWrite = true;
  set.mChildren.Add(failing);
  int32_t answer = -1;
  typetest::WriteBinary(set, &answer);
  EXPECT_EQ(answer, 0);

  TestElement cut;
  // A TestElement stores just the DlgChild part, while a TestCase also expects mValue; the data
  // therefore runs out inside an object that has already been created.
  const Ptr<DataStream> shortData = HandWritten(1, [&](MetaStream& s) {
    Symbol name = GetTypeDescription<TestCase>()->mHash;
    s.SerializeSymbol(&name);  // a case named, an element's bytes given
    Meta::PerformSerialize(&cut, GetTypeDescription<TestElement>(), nullptr, &s);
  });
  const int32_t liveBefore = TestCase::sLive;
  TestCaseSet read;
  // Just "not 1" is required here, as the exact failure answer is left open.
  EXPECT_NE(ReadSet(shortData, read), 1);
  EXPECT_EQ(read.GetNumChildren(), 0);
  EXPECT_EQ(TestCase::sLive, liveBefore);
}

TEST_F(DlgChildSetTest, LookUpsAnswerNoneOutsideTheSet) {
  TestCaseSet set;
  FillMixed(set);
  // Index 3 is the nearest one outside, as the three children sit at 0 to 2.
  for (int32_t index : {-1, 3, 100}) EXPECT_EQ(set.GetChild(index), nullptr) << index;
  EXPECT_EQ(set.GetChild(1), set.mChildren[1]);

  // Starting at 9 makes both writes visible: a hit stores the position 2, a miss stores -1 and
  // does not leave the old value.
  int32_t index = 9;
  EXPECT_EQ(set.FindChild(Id(3), &index), set.mChildren[2]);
  EXPECT_EQ(index, 2);
  EXPECT_EQ(set.FindChild(Id(4), &index), nullptr);
  EXPECT_EQ(index, -1);
  EXPECT_EQ(set.FindChildByChainStart(Id(200)), set.mChildren[1]);
  // 3 is a child's id but no child's chain start, so the two look-ups must not be mixed up.
  EXPECT_EQ(set.FindChildByChainStart(Id(3)), nullptr);

  DCArray<DlgObjID> ids;
  ids.Add(Id(42));
  // The answer counts the ids added, 3, while the array grows to 4 because 42 stays in front.
  EXPECT_EQ(set.CollectChildIDs(&ids), 3);
  ASSERT_EQ(ids.GetSize(), 4);
  EXPECT_EQ(ids[3], Id(3));
  Set<DlgObjID, DlgObjIDLess> idSet;
  set.CollectChildIDsToSet(&idSet);
  EXPECT_EQ(idSet.size(), 3u);
}

TEST_F(DlgChildSetTest, ClearingDeletesTheChildrenAndKeepsTheCapacity) {
  const int32_t liveBefore = TestCase::sLive;
  TestCaseSet set;
  FillMixed(set);
  // Two and not three: TestElement does not count its objects.
  EXPECT_EQ(TestCase::sLive, liveBefore + 2);
  const int32_t capacity = set.mChildren.mCapacity;
  set.Clear();
  EXPECT_EQ(TestCase::sLive, liveBefore);
  EXPECT_EQ(set.GetNumChildren(), 0);
  EXPECT_EQ(set.mChildren.mCapacity, capacity);
}

TEST_F(DlgChildSetTest, CopiesCloneEveryChild) {
  TestCaseSet source;
  FillMixed(source);
  source.mParent = DlgNodeLink(Id(50), 2);
  // Taken after filling, so the source's own two cases are already in the number and the copy adds
  // two more.
  const int32_t liveBefore = TestCase::sLive;
  {
    TestCaseSet copy(source);
    EXPECT_EQ(copy.mParent.GetID(), Id(50));
    ASSERT_EQ(copy.GetNumChildren(), 3);
    for (int32_t i = 0; i < 3; ++i) {
      // Different pointers of the same concrete type: a shared child would be deleted by both
      // sets.
      EXPECT_NE(copy.mChildren[i], source.mChildren[i]);
      EXPECT_EQ(copy.mChildren[i]->GetTypeDescription(), source.mChildren[i]->GetTypeDescription());
      EXPECT_EQ(copy.mChildren[i]->GetID(), source.mChildren[i]->GetID());
    }
    EXPECT_EQ(static_cast<TestCase*>(copy.mChildren[0].get())->mValue, 10);
    EXPECT_EQ(TestCase::sLive, liveBefore + 2);
  }
  EXPECT_EQ(TestCase::sLive, liveBefore);
  EXPECT_EQ(source.GetNumChildren(), 3);
}

TEST_F(DlgChildSetTest, RenewingIdsReachesEveryChildAndKeepsTheLinks) {
  TestCaseSet set;
  FillMixed(set);
  EXPECT_EQ(typetest::RunOp(set, eMetaOp_RenewDlgObjIDs, nullptr), 1);
  // The ids 1, 2 and 3 all become 0, so ids need not be unique after renewing.
  for (const Ptr<DlgChild>& child : set.mChildren) EXPECT_EQ(child->GetID(), Id(0));
  EXPECT_EQ(set.mChildren[1]->mLink.GetID(), Id(200));
}

TEST_F(DlgChildSetTest, WalksVisitTheChildrenThroughTheirOwnTypes) {
  TestCaseSet set;
  FillMixed(set);
  GetObjectsOfTypeInfo info(GetTypeDescription<TestCase>());
  EXPECT_EQ(Meta::GetObjectsOfType(&set, GetTypeDescription<TestCaseSet>(), nullptr, &info), 1);
  // The walk starts at the set and counts the two cases; the element between them does not match.
  EXPECT_EQ(info.mCount, 2);

  auto crc = [&] {
    CRC32Info sum;
    EXPECT_EQ(typetest::RunOp(set, eMetaOp_AddToCRC32, &sum), 1);
    return sum.mCrc;
  };
  const uint32_t before = crc();
  // Changing 10 to 11 touches a member that the set's own description does not know, so the sum
  // has to go through the child's type.
  static_cast<TestCase*>(set.mChildren[0].get())->mValue = 11;
  EXPECT_NE(crc(), before) << "a child's member is folded in";

  int32_t answer = -1;
  // The operation wants a stream, so one is opened on the set's bytes, though the body reads
  // nothing from it. If it failed to open, answer would stay -1 and the check below would fail.
  ReadWith(typetest::WriteBinary(set), [&](MetaStream& s) {
    answer = Meta::PerformPostSerialize(&set, GetTypeDescription<DlgChildSet>(), nullptr, &s);
  });
  EXPECT_EQ(answer, 1);
}

}  // namespace
