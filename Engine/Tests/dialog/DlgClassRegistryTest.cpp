// The class registries filled at the manager's start-up: order and records,
// the look-ups by name and id, and clearing and filling again.
#include <gtest/gtest.h>

#include <vector>

#include "DlgRegTestKinds.h"
#include "dialog/dlg/DlgChildClassInfo.h"
#include "dialog/dlg/DlgChoice.h"
#include "dialog/dlg/DlgClassRegistry.h"
#include "dialog/dlg/DlgFolderChild.h"
#include "dialog/dlg/DlgNodeCancelChoices.h"
#include "dialog/dlg/DlgNodeClassInfo.h"
#include "dialog/dlg/DlgNodeFactory.h"
#include "dialog/dlg/DlgNodeJump.h"

namespace dlgregtest {
namespace {

using DlgClassRegistryTest = DlgClassesFixture;

// One expected registry record. The row's place in the table is checked along with its values,
// because the tests pair row i with registry entry i.
struct ChildRow {
  const char* mpName;
  int32_t mClassID;
  int32_t mParentClassID;
};
// The rows follow the order of registration, not of ids: Case (104) comes before Element (103). No
// row has id 105, and the look-up test counts on that gap.
constexpr ChildRow kChildKinds[] = {
    {"Choice", 100, 1}, {"Pre-Choice", 101, 1}, {"Post-Choice", 102, 1},
    {"Case", 104, 2},   {"Element", 103, 10},   {"PElement", 106, 16},
};

// Gives the records' addresses in registry order, so comparing two such vectors checks identity
// and order, not equal contents. The raw pointers hold no reference to the records.
std::vector<DlgNodeClassInfo*> NodeRecords() {
  std::vector<DlgNodeClassInfo*> out;
  for (const Ptr<DlgNodeClassInfo>& record : DlgNodeClassInfo::GetRegistry()) out.push_back(record.get());
  return out;
}

std::vector<DlgChildClassInfo*> ChildRecords() {
  std::vector<DlgChildClassInfo*> out;
  for (const Ptr<DlgChildClassInfo>& record : DlgChildClassInfo::GetRegistry()) out.push_back(record.get());
  return out;
}

TEST_F(DlgClassRegistryTest, NodeKindsThenChildKindsInTheirFixedOrder) {
  const DCArray<Ptr<DlgNodeClassInfo>>& nodes = DlgNodeClassInfo::GetRegistry();
  // The sizes must match before the loop, since the registry index is also used to index kKinds.
  ASSERT_EQ(nodes.GetSize(), static_cast<int32_t>(kKinds.size()));
  for (int32_t i = 0; i < nodes.GetSize(); ++i) {
    const KindRow& row = kKinds[static_cast<size_t>(i)];
    SCOPED_TRACE(row.mpName);
    const Ptr<DlgNodeClassInfo>& record = nodes[i];
    ASSERT_TRUE(record);
    EXPECT_EQ(record->mName, Symbol(row.mpName));
    EXPECT_EQ(record->mClassID, row.mClassID);
    EXPECT_EQ(record->mClassFlags.mFlags, row.mClassFlags);
    ASSERT_NE(record->mpPrototype, nullptr);
    EXPECT_EQ(record->mpPrototype->GetClassID(), row.mClassID);
    // GetClassName yields the class's record, not a string. Comparing addresses shows that
    // prototype and registry share one record.
    EXPECT_EQ(record->mpPrototype->GetClassName().get(), record.get());

    // The factory makes an initialised node of the kind: action kinds (flag
    // 1) take chain type 2, data kinds (flag 4) type 3.
    ASSERT_NE(record->mpFactory, nullptr);
    Ptr<DlgNode> made;
    record->mpFactory->CreateNode(made);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->GetClassID(), row.mClassID);
    // Flag 1 is tested first, so it wins when both are set: flags 0x5 expect type 2, 0x4 expect 3,
    // and flags with neither bit expect 1.
    EXPECT_EQ(made->mChainContextTypeID, (row.mClassFlags & 0x1) ? 2 : (row.mClassFlags & 0x4) ? 3 : 1);
    delete made.get();
  }

  const DCArray<Ptr<DlgChildClassInfo>>& children = DlgChildClassInfo::GetRegistry();
  ASSERT_EQ(children.GetSize(), 6);
  for (int32_t i = 0; i < children.GetSize(); ++i) {
    const ChildRow& row = kChildKinds[i];
    SCOPED_TRACE(row.mpName);
    const Ptr<DlgChildClassInfo>& record = children[i];
    ASSERT_TRUE(record);
    EXPECT_EQ(record->mName, Symbol(row.mpName));
    EXPECT_EQ(record->mClassID, row.mClassID);
    EXPECT_EQ(record->mParentClassID, row.mParentClassID);
    ASSERT_NE(record->mpPrototype, nullptr);
    EXPECT_EQ(record->mpPrototype->GetClassID(), row.mClassID);
    EXPECT_EQ(record->mpPrototype->GetClassName().get(), record.get());
  }

  // The choice's record points at the DlgChild part of its prototype, which
  // does not begin the object.
  DlgChoice& choice = DlgChoice::GetPrototype();
  EXPECT_EQ(children[0]->mpPrototype, static_cast<DlgChild*>(&choice));
  // Both sides are cast to void* so that the bare addresses are compared. Without the casts the
  // DlgChoice pointer would be converted to its DlgChild base first, and the two would compare
  // equal.
  EXPECT_NE(static_cast<void*>(children[0]->mpPrototype), static_cast<void*>(&choice));

  // The folder child is never entered: its record stays blank.
  DlgFolderChild folderChild;
  EXPECT_EQ(folderChild.GetClassName()->mName, Symbol());
  EXPECT_EQ(folderChild.GetClassName()->mClassID, 0);
}

TEST_F(DlgClassRegistryTest, LookUpsByNameAndID) {
  // The result is compared with the address of the class's static record, so the registry has to
  // hand out that very object and not a copy.
  EXPECT_EQ(DlgNodeClassInfo::FindByName(Symbol("cancel choices")).get(), &DlgNodeCancelChoices::sClassInfo);
  EXPECT_EQ(DlgNodeClassInfo::FindByName(Symbol("StoryBoard"))->mClassID, 18);
  EXPECT_FALSE(DlgNodeClassInfo::FindByName(Symbol()));
  EXPECT_FALSE(DlgNodeClassInfo::FindByName(Symbol("Folder Child")));

  // Zero is the id a blank record carries, so it must not match a registered kind.
  EXPECT_FALSE(DlgNodeClassInfo::FindByID(0));
  EXPECT_FALSE(DlgNodeClassInfo::FindByID(19));
  EXPECT_EQ(DlgNodeClassInfo::FindByID(7).get(), &DlgNodeJump::sClassInfo);
  // The same id is asked for twice because found ids are cached: the repeated look-up must give
  // the same record as the first.
  EXPECT_EQ(DlgNodeClassInfo::FindByID(7).get(), &DlgNodeJump::sClassInfo);

  EXPECT_FALSE(DlgChildClassInfo::FindByID(105));
  EXPECT_EQ(DlgChildClassInfo::FindByID(104)->mName, Symbol("Case"));
}

TEST_F(DlgClassRegistryTest, ClearingKeepsCachedIDsAndFillingAgainGivesTheSameRecords) {
  const std::vector<DlgNodeClassInfo*> nodesBefore(NodeRecords());
  const std::vector<DlgChildClassInfo*> childrenBefore(ChildRecords());
  // This look-up has to come before the clearing: it makes sure id 7 is in the cache, which the
  // check after ClearDlgClasses depends on.
  const Ptr<DlgNodeClassInfo> jump = DlgNodeClassInfo::FindByID(7);
  ASSERT_TRUE(jump);

  ClearDlgClasses();
  EXPECT_EQ(DlgNodeClassInfo::GetRegistry().GetSize(), 0);
  EXPECT_EQ(DlgChildClassInfo::GetRegistry().GetSize(), 0);
  EXPECT_FALSE(DlgNodeClassInfo::FindByName(Symbol("Jump")));
  // Unlike node id 7, child id 100 has not been looked up earlier in this test.
  EXPECT_FALSE(DlgChildClassInfo::FindByID(100));
  EXPECT_EQ(DlgNodeClassInfo::FindByID(7).get(), jump.get()) << "ids found before stay cached";
  EXPECT_EQ(jump->mName, Symbol("Jump")) << "clearing leaves the records";

  RegisterDlgClasses();
  // Equal vectors here mean the same record objects in the same order, so pointers to records
  // taken before the clearing still match the refilled registry.
  EXPECT_EQ(NodeRecords(), nodesBefore);
  EXPECT_EQ(ChildRecords(), childrenBefore);
}

}  // namespace
}  // namespace dlgregtest
