// Dialog object ids, links, chain heads, task owners and state property keys.
#include <gtest/gtest.h>

#include <cstdint>

#include "dialog/dlg/DlgChainHead.h"
#include "dialog/dlg/DlgNodeLink.h"
#include "dialog/dlg/DlgObjIDOwner.h"
#include "dialog/dlg/DlgStructs.h"
#include "dialog/dlg/DlgStatePropKeyOwner.h"
#include "dialog/dlg/TaskOwner.h"
#include "handles/PropertySetTestSupport.h"
#include "support/TypeTestSupport.h"

namespace {

// Builds an id straight from a number instead of from text, so a test can pick exact values and
// compare them with GetCRC.
DlgObjID IdOf(uint64_t value) { return DlgObjID(Symbol(value)); }

TEST(DlgIds, OwnersStartNullAndNewIdsAreAllZero) {
  // The null id is a fixed non-zero value, so testing an id against 0 does not tell whether it is
  // null.
  EXPECT_EQ(DlgObjIDOwner().GetID().mID.GetCRC(), 0x988D0903F713877Bull);

  DlgObjIDOwner first(IdOf(7));
  DlgObjIDOwner second(IdOf(9));
  first.AssignNewID();
  second.AssignNewID();
  EXPECT_EQ(first.GetID().mID.GetCRC(), 0u) << "every renewed object gets the value 0";
  // Renewed ids are not unique: owners that held 7 and 9 now compare equal, so an id alone cannot
  // tell them apart.
  EXPECT_EQ(first.GetID(), second.GetID());
  // Zero differs from the null constant above, so a renewed id counts as set.
  EXPECT_FALSE(first.GetID().IsNull());
}

TEST(DlgIds, LinksAndChainHeadsStartAtTheNullTargetOfType1) {
  const DlgNodeLink link;
  EXPECT_EQ(link.GetID(), DlgObjID::Null);
  EXPECT_EQ(link.mRequiredCCType, 1);

  const DlgChainHead plain;
  EXPECT_EQ(plain.GetID(), DlgObjID::Null);
  // Passing true gives the head the id value 0 in place of null. Its link is unaffected, as the
  // loop below checks for both heads.
  const DlgChainHead fresh(true);
  EXPECT_EQ(fresh.GetID().mID.GetCRC(), 0u);
  for (const DlgChainHead* head : {&plain, &fresh}) {
    EXPECT_EQ(head->mLink.GetID(), DlgObjID::Null);
    EXPECT_EQ(head->mLink.mRequiredCCType, 1);
  }

  // The description's create entry makes the default link and head.
  auto* made = static_cast<DlgNodeLink*>(GetTypeDescription<DlgNodeLink>()->New());
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetID(), DlgObjID::Null);
  EXPECT_EQ(made->mRequiredCCType, 1);
  // The object came from the description's New, so it goes back through the same description's
  // Delete.
  GetTypeDescription<DlgNodeLink>()->Delete(made);
}

// Renewing ids gives owners the new id and walks their members, but links
// keep their targets.
TEST(DlgIds, RenewingIdsKeepsLinkTargets) {
  // A link's target is the id it inherits from DlgObjIDOwner. If the base's renewal reached it,
  // 0x1234 would turn into 0 and the link would lose its node.
  DlgNodeLink link(IdOf(0x1234), 3);
  EXPECT_EQ(typetest::RunOpOn(&link, GetTypeDescription<DlgNodeLink>(), eMetaOp_RenewDlgObjIDs, nullptr), 1);
  EXPECT_EQ(link.GetID(), IdOf(0x1234));
  EXPECT_EQ(link.mRequiredCCType, 3);

  // The head holds both kinds of id: its own goes from 55 to 0, while the 66 inside mLink must
  // survive the same operation.
  DlgChainHead head;
  head.mDlgObjID = IdOf(55);
  head.mLink = DlgNodeLink(IdOf(66), 2);
  EXPECT_EQ(typetest::RunOpOn(&head, GetTypeDescription<DlgChainHead>(), eMetaOp_RenewDlgObjIDs, nullptr), 1);
  EXPECT_EQ(head.GetID().mID.GetCRC(), 0u) << "the head's own id is renewed through its base";
  EXPECT_EQ(head.mLink.GetID(), IdOf(66));
  EXPECT_EQ(head.mLink.mRequiredCCType, 2);
}

TEST(DlgIds, DescriptionsListTheStoredMembersInOrder) {
  EXPECT_EQ(typetest::MemberNames(GetTypeDescription<DlgObjIDOwner>()), (std::vector<std::string>{"mDlgObjID"}));
  EXPECT_EQ(typetest::MemberNames(GetTypeDescription<DlgNodeLink>()),
            (std::vector<std::string>{"Baseclass_DlgObjIDOwner", "mRequiredCCType"}));
  EXPECT_EQ(typetest::MemberNames(GetTypeDescription<DlgChainHead>()),
            (std::vector<std::string>{"Baseclass_DlgObjIDOwner", "mLink"}));
  EXPECT_EQ(typetest::MemberNames(GetTypeDescription<TaskOwner>()), (std::vector<std::string>{"mTaskID"}));
  // The whole flag word is compared, so an additional flag on the member fails as well as a
  // missing one.
  EXPECT_EQ(GetTypeDescription<DlgObjIDOwner>()->mpFirstMember->mFlags, uint32_t{eMetaMemberFlag_Mark20});
  EXPECT_EQ(GetTypeDescription<TaskOwner>()->mpFirstMember->mFlags, uint32_t{eMetaMemberFlag_Mark20});

  // Id 4 of a task owner does nothing and answers 1.
  TaskOwner task;
  task.mTaskID = 5;
  EXPECT_EQ(typetest::RunOpOn(&task, GetTypeDescription<TaskOwner>(), 4, nullptr), 1);
  EXPECT_EQ(task.mTaskID, 5u);
  // HasTask is false even with mTaskID at 5, so a non-zero id alone does not mean that there is a
  // task.
  EXPECT_FALSE(task.HasTask());
}

// Code holding only the id part of an object reaches the complete object
// and its own description.
TEST(DlgIds, TheIdPartCastsToTheCompleteObject) {
  DlgChainHead head;
  // Going through the base first drops the knowledge that this is a chain head, leaving just the
  // address of the id part.
  void* object = static_cast<DlgObjIDOwner*>(&head);
  MetaClassDescription* description = nullptr;
  // Both arguments are rewritten: the address becomes that of the complete object, and the
  // description, null until now, becomes the chain head's.
  GetTypeDescription<DlgObjIDOwner>()->CastToConcrete(&object, &description);
  EXPECT_EQ(object, &head);
  EXPECT_EQ(description, GetTypeDescription<DlgChainHead>());
}

class DlgIdsStream : public testing::Test {
 protected:
  // Registers the engine types before the body runs, for streaming that needs neither the handle
  // table nor the object cache.
  void SetUp() override { RegisterEngineTypes(); }
};

// Handles need the handle table and the object cache.
class DlgIdsWithHandles : public proptest::PropertySetFixture {};

TEST_F(DlgIdsWithHandles, AnIdWithItsDialogStartsNullAndRoundTrips) {
  EXPECT_EQ(typetest::MemberNames(GetTypeDescription<DlgStructs::DlgObjIDAndDlg>()),
            (std::vector<std::string>{"mID", "mDlg"}));
  DlgStructs::DlgObjIDAndDlg pair;
  EXPECT_TRUE(pair.mID.IsNull());
  EXPECT_FALSE(pair.mDlg.HasObjectName());

  pair.mID = IdOf(42);
  // The dialog is given by name only and the test never adds such an object to the cache, so it is
  // the name that must survive the round trip.
  pair.mDlg.SetObject(Symbol("intro.dlog"));
  DlgStructs::DlgObjIDAndDlg read;
  ASSERT_EQ(typetest::ReadBinary(typetest::WriteBinary(pair), read), 1);
  EXPECT_EQ(read.mID, IdOf(42));
  EXPECT_EQ(read.mDlg.GetObjectName(), Symbol("intro.dlog"));
}

TEST_F(DlgIdsStream, ChainHeadsRoundTripByteForByte) {
  DlgChainHead head;
  // All eight bytes of each id differ, so a value cut to 32 bits or written in the wrong byte
  // order would not come back equal.
  head.mDlgObjID = IdOf(0x0123456789ABCDEFull);
  head.mLink = DlgNodeLink(IdOf(0xFEDCBA9876543210ull), 3);
  const typetest::Bytes written = typetest::StreamBytes(typetest::WriteBinary(head));

  DlgChainHead read;
  ASSERT_EQ(typetest::ReadBinary(typetest::WriteBinary(head), read), 1);
  EXPECT_EQ(read.GetID(), head.GetID());
  EXPECT_EQ(read.mLink.GetID(), head.mLink.GetID());
  EXPECT_EQ(read.mLink.mRequiredCCType, 3);
  EXPECT_EQ(typetest::StreamBytes(typetest::WriteBinary(read)), written);
}

TEST(DlgStatePropKeys, KeysFollowTheIdAndTheNameAndKeepTheFirst) {
  DlgStatePropKeyOwner owner;
  // A key that was never registered answers the empty symbol, which callers have to expect.
  EXPECT_EQ(owner.GetStatePropKey(DlgStatePropKeyOwner::eFinished), Symbol::EmptySymbol);
  EXPECT_TRUE(owner.mStatePropKeys.empty()) << "asking makes no entry";

  // For id 0 the key is the Symbol of the name; letter case does not count.
  owner.RegisterStatePropKey(Symbol(uint64_t{0}), DlgStatePropKeyOwner::eVisDiedOff, "Vis Died Off");
  EXPECT_EQ(owner.GetStatePropKey(DlgStatePropKeyOwner::eVisDiedOff).GetCRC(), 0x25BAADA579BAEE29ull);
  // The name constant gives the same key as the literal registered above, so either spelling leads
  // to the same property.
  EXPECT_EQ(owner.GetStatePropKey(DlgStatePropKeyOwner::eVisDiedOff), Symbol(DlgStatePropKeyOwner::kVisDiedOffName));

  // Same slot, different name: had the second call replaced the entry, the key would no longer
  // match the value checked before.
  owner.RegisterStatePropKey(Symbol(uint64_t{0}), DlgStatePropKeyOwner::eVisDiedOff, "finished");
  EXPECT_EQ(owner.GetStatePropKey(DlgStatePropKeyOwner::eVisDiedOff).GetCRC(), 0x25BAADA579BAEE29ull)
      << "a second registration keeps the first key";

  DlgStatePropKeyOwner a;
  DlgStatePropKeyOwner b;
  // A separate object given the same id and name as the first owner. Equal keys show that the key
  // comes from those two inputs and not from the object.
  DlgStatePropKeyOwner again;
  a.RegisterStatePropKey(Symbol(uint64_t{100}), DlgStatePropKeyOwner::eFinished, DlgStatePropKeyOwner::kFinishedName);
  b.RegisterStatePropKey(Symbol(uint64_t{200}), DlgStatePropKeyOwner::eFinished, DlgStatePropKeyOwner::kFinishedName);
  again.RegisterStatePropKey(Symbol(uint64_t{100}), DlgStatePropKeyOwner::eFinished, DlgStatePropKeyOwner::kFinishedName);
  // The name is the same and the ids are 100 and 200, so the id alone keeps the two keys apart.
  EXPECT_NE(a.GetStatePropKey(DlgStatePropKeyOwner::eFinished), b.GetStatePropKey(DlgStatePropKeyOwner::eFinished));
  EXPECT_EQ(a.GetStatePropKey(DlgStatePropKeyOwner::eFinished), again.GetStatePropKey(DlgStatePropKeyOwner::eFinished));
}

}  // namespace
