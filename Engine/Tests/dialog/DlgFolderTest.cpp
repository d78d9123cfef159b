// Dialog folders and folder children: defaults, the stored form, the folder
// rule of every base part, copies, and the folder child's empty run-time side.
#include <gtest/gtest.h>

#include "DlgModelTestSupport.h"
#include "dialog/dlg/DlgFolder.h"
#include "dialog/dlg/DlgFolderChild.h"

namespace {

using namespace dlgtest;

// Each test builds a DlgFolder on the stack, and those about the stored form compare whole byte
// strings as well as getters, so a difference in a member that no getter checks still shows.
class DlgFolderTest : public DlgModelFixture {
 protected:
  // Both descriptions are requested after the base setup and before the test body, so no test
  // depends on another one having asked for them first.
  void SetUp() override {
    DlgModelFixture::SetUp();
    GetTypeDescription<DlgFolder>();
    GetTypeDescription<DlgFolderChild>();
  }
  // The last argument of MakeChild ends up as the target of the child's link: later checks find
  // 200 through mChildren[1]->mLink and look up the first child by 100.
  static void FillTwo(DlgFolder& folder) {
    folder.mChildren.Add(MakeChild<DlgFolderChild>(1, "intro", 100));
    folder.mChildren.Add(MakeChild<DlgFolderChild>(2, "outro", 200));
  }
};

TEST_F(DlgFolderTest, Descriptions) {
  typetest::ExpectDescriptionRow({GetTypeDescription<DlgFolder>(),
                                  "DlgFolder",
                                  nullptr,
                                  eMetaClassFlag_Mark8,
                                  {{"Baseclass_DlgObjIDOwner", 0x30, "DlgObjIDOwner"},
                                   {"Baseclass_DlgObjectPropsOwner", 0x10, "DlgObjectPropsOwner"},
                                   {"Baseclass_DlgChildSet", 0x30, "DlgChildSet"},
                                   {"Baseclass_TaskOwner", 0x10, "TaskOwner"},
                                   {"mName", 0, "Symbol"},
                                   {"mProdReportProps", 0, "PropertySet"}},
                                  {}});
  // The child adds no members of its own to DlgChild, so a single base row is the whole expected
  // list.
  typetest::ExpectDescriptionRow({GetTypeDescription<DlgFolderChild>(),
                                  "DlgFolderChild",
                                  nullptr,
                                  0,
                                  {{"Baseclass_DlgChild", 0x10, "DlgChild"}},
                                  {}});
}

TEST_F(DlgFolderTest, DefaultFolderRoundTripsEqual) {
  DlgFolder folder;
  EXPECT_TRUE(folder.GetID().IsNull());
  EXPECT_EQ(folder.mName, Symbol());
  EXPECT_EQ(folder.GetNumChildren(), 0);
  EXPECT_EQ(folder.mProdReportProps.GetNumKeys(false), 0);
  EXPECT_EQ(folder.mTaskID, 0u);

  DlgFolder read;
  // A name is planted before the read. A read that skipped the default name would leave "stale"
  // behind and fail below, where a fresh target would hide it.
  read.mName = Symbol("stale");
  ASSERT_EQ(typetest::ReadBinary(typetest::WriteBinary(folder), read), 1);
  EXPECT_TRUE(read.GetID().IsNull());
  EXPECT_EQ(read.mName, Symbol());
  EXPECT_EQ(read.GetNumChildren(), 0);
  EXPECT_EQ(BytesOf(read), BytesOf(folder));
}

TEST_F(DlgFolderTest, FolderWithChildrenRoundTripsByteForByte) {
  DlgFolder folder;
  folder.mDlgObjID = Id(7);
  folder.mName = Symbol("Act 1");
  folder.mTaskID = 3;
  FillTwo(folder);
  // Taken before the read, so the last check compares the reread folder with the source's own
  // bytes.
  const typetest::Bytes first = BytesOf(folder);

  DlgFolder read;
  ASSERT_EQ(typetest::ReadBinary(typetest::WriteBinary(folder), read), 1);
  EXPECT_EQ(read.GetID(), Id(7));
  EXPECT_EQ(read.mName, Symbol("Act 1"));
  EXPECT_EQ(read.mTaskID, 3u);
  // An assert, because the next lines index the second child.
  ASSERT_EQ(read.GetNumChildren(), 2);
  // The read must recreate the concrete child type. The element is asked for its own description,
  // so a plain DlgChild in its place would fail.
  EXPECT_EQ(read.mChildren[1]->GetTypeDescription(), GetTypeDescription<DlgFolderChild>());
  EXPECT_EQ(read.mChildren[1]->mLink.GetID(), Id(200));
  // The lookup goes by link target, not by position or name: 100 is what the first child links to.
  EXPECT_EQ(read.FindChildByChainStart(Id(100)), read.mChildren[0]);
  EXPECT_EQ(BytesOf(read), first);
}

TEST_F(DlgFolderTest, EveryPartAnswersTheFolder) {
  DlgFolder folder;
  // The folder has several bases, and code may hold any one of these parts. Each must name the
  // complete type, or the object would be handled as just its base.
  EXPECT_EQ(static_cast<DlgObjIDOwner&>(folder).GetTypeDescription(), GetTypeDescription<DlgFolder>());
  EXPECT_EQ(static_cast<DlgChildSet&>(folder).GetTypeDescription(), GetTypeDescription<DlgFolder>());
  EXPECT_EQ(static_cast<TaskOwner&>(folder).GetTypeDescription(), GetTypeDescription<DlgFolder>());
  // Base parts can lie at different offsets within the folder, so each must hand back the address
  // of the whole object to match the description it gives.
  EXPECT_EQ(static_cast<DlgChildSet&>(folder).GetMetaObject(), &folder);
  EXPECT_EQ(static_cast<TaskOwner&>(folder).GetMetaObject(), &folder);
  EXPECT_FALSE(folder.HasTask());
  EXPECT_EQ(folder.GetChildTypeDescription(), GetTypeDescription<DlgFolderChild>());
}

TEST_F(DlgFolderTest, CopiesCloneTheFolderChildren) {
  DlgFolder source;
  source.mDlgObjID = Id(7);
  source.mName = Symbol("Act 1");
  FillTwo(source);
  DlgFolder copy(source);
  EXPECT_EQ(copy.GetID(), Id(7));
  EXPECT_EQ(copy.mName, Symbol("Act 1"));
  ASSERT_EQ(copy.GetNumChildren(), 2);
  // The pointers must differ: the copy has children of its own instead of sharing the source's.
  EXPECT_NE(copy.mChildren[0], source.mChildren[0]);
  EXPECT_EQ(copy.mChildren[0]->GetTypeDescription(), GetTypeDescription<DlgFolderChild>());
  EXPECT_EQ(copy.mChildren[1]->mLink.GetID(), Id(200));
}

TEST_F(DlgFolderTest, FolderChildHasNoRunTimeSideAndABlankRecord) {
  DlgFolderChild child;
  EXPECT_EQ(child.GetClassID(), 105);
  EXPECT_EQ(child.GetClassName()->mName, Symbol());
  // The record's class id is 0 while GetClassID answers 105, so the two cannot be used in place of
  // each other.
  EXPECT_EQ(child.GetClassName()->mClassID, 0);
  EXPECT_EQ(child.GetTextKeyword(), String("Chain:"));

  Ptr<DlgContext> context(new DlgContext);
  TestNode node;
  const WeakPtr<DlgNode> weak(&node);
  // Two rounds, so that a reference kept by each call would add up in the counts checked after the
  // loop.
  for (int i = 0; i < 2; ++i) {
    // The out pointer starts with a live instance. Finding it null afterwards proves that the call
    // clears it, where a pointer that began as null would prove nothing.
    Ptr<DlgChildInstance> out(new TestChildInstance(context, Handle<Dlg>(), weak, Id(1)));
    child.CreateInstance(out, context, Handle<Dlg>(), weak, Id(1));
    EXPECT_EQ(out, nullptr);
  }
  // One reference is left, the local variable's own.
  EXPECT_EQ(context->mRefCount.load(), 1) << "the given references are released";
  EXPECT_EQ(weak.GetSlot()->mWeakCount, 1);
  EXPECT_EQ(TestChildInstance::sLive, 0);
}

}  // namespace
