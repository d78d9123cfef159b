// The Jump node: its stored form, copies and the resolution of its target.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "DlgKindATestSupport.h"
#include "DlgModelTestSupport.h"
#include "dialog/dlg/Dlg.h"
#include "dialog/dlg/DlgFolderChild.h"
#include "dialog/dlg/DlgNodeExit.h"
#include "dialog/dlg/DlgNodeJump.h"
#include "support/RecordingMetaStream.h"

namespace {

using namespace dlgkindatest;

class DlgNodeJumpTest : public KindAFixture {
 protected:
  static void Fill(DlgNodeJump& node) {
    FillNodeBase(node, 90);
    node.mJumpToLink = DlgNodeLink(KindAId(95), 2);
    node.mJumpToName = Symbol("the gate");
    node.mJumpTargetClass = DlgNodeJump::eToParent;
    node.mJumpBehavior = DlgNodeJump::eJumpExecuteAndReturn;
    node.mVisibilityBehavior = DlgNodeJump::eObeyVisibility;
    node.mChoiceTransparency = 5;
    node.mhJumpToDlg = Handle<Dlg>(ResourceAddress("other.dlog"));
  }

  void SetUp() override {
    KindAFixture::SetUp();
    GetTypeDescription<dlgtest::TestCompositeNode>();
    GetTypeDescription<DlgFolderChild>();
  }

  // A dialog the object cache holds as loaded under the name.
  static Dlg* AddLoadedDialog(const char* name) {
    Dlg* dlg = static_cast<Dlg*>(GetTypeDescription<Dlg>()->New());
    Cache().AddObject(ResourceAddress(Symbol(name)), dlg, GetTypeDescription<Dlg>());
    return dlg;
  }

  // A node of the dialog with its id, name and previous id (a node's, or the
  // owning child's for the first node of a chain).
  template <class T = DlgNodeExit>
  static T* AddNode(Dlg& dlg, uint64_t id, const char* name, uint64_t prev) {
    T* node = new T;
    node->mDlgObjID = KindAId(id);
    node->mName = Symbol(name);
    node->mPrev = DlgNodeLink(prev ? KindAId(prev) : DlgObjID::Null, 1);
    EXPECT_TRUE(dlg.AddNode(node));
    return node;
  }

  // Folder 900 with child 100 heading chain 1 -> 2; node 2 is a composite
  // whose case 200 heads chain 3 -> 4 -> 5 (node 5 a jump to its parent).
  // Nodes 1 and 4 are both named "gate", 1 registered first.
  static DlgNodeJump* BuildDialog(Dlg& dlg) {
    DlgFolder* folder = dlg.AddFolder(Symbol("main"), KindAId(900), false);
    folder->mChildren.Add(Ptr<DlgChild>(dlgtest::MakeChild<DlgFolderChild>(100, "chain", 1)));
    AddNode(dlg, 1, "gate", 100)->mFlags.Set(4);
    auto* composite = new dlgtest::TestCompositeNode;
    composite->mDlgObjID = KindAId(2);
    composite->mPrev = DlgNodeLink(KindAId(1), 1);
    composite->mCases.mChildren.Add(Ptr<DlgChild>(dlgtest::MakeChild<dlgtest::TestCase>(200, "case", 3)));
    EXPECT_TRUE(dlg.AddNode(composite));
    AddNode(dlg, 3, "first", 200)->mFlags.Set(4);
    AddNode(dlg, 4, "gate", 3);
    DlgNodeJump* jump = AddNode<DlgNodeJump>(dlg, 5, "jump", 4);
    dlg.BuildChildIndex();
    return jump;
  }
};

// All eight members come back; the transparency is stored right before the
// visibility behaviour, the reverse of their order in the node.
TEST_F(DlgNodeJumpTest, RoundTripsByteForByteWithTheTransparencyFirst) {
  DlgNodeJump node;
  Fill(node);
  DlgNodeJump read;
  ExpectByteRoundTrip(node, read);
  EXPECT_EQ(read.GetID(), KindAId(90));
  EXPECT_EQ(read.mJumpToLink.GetID(), KindAId(95));
  EXPECT_EQ(read.mJumpToLink.mRequiredCCType, 2);
  EXPECT_EQ(read.mJumpToName, Symbol("the gate"));
  EXPECT_EQ(read.mJumpTargetClass, DlgNodeJump::eToParent);
  EXPECT_EQ(read.mJumpBehavior, DlgNodeJump::eJumpExecuteAndReturn);
  EXPECT_EQ(read.mVisibilityBehavior, DlgNodeJump::eObeyVisibility);
  EXPECT_EQ(read.mChoiceTransparency, 5);
  EXPECT_EQ(read.mhJumpToDlg.GetObjectName(), Symbol("other.dlog"));

  RecordingMetaStream out;
  ASSERT_EQ(Meta::PerformSerialize(&node, GetTypeDescription<DlgNodeJump>(), nullptr, &out), 1);
  const typetest::Bytes run = typetest::Expect().U32(2).U32(5).U32(2).b;
  EXPECT_NE(std::search(out.bytes.begin(), out.bytes.end(), run.begin(), run.end()), out.bytes.end())
      << "behaviour 2, transparency 5, then visibility behaviour 2";
}

TEST_F(DlgNodeJumpTest, CopyTakesEveryFieldAndTheSameDialog) {
  DlgNodeJump node;
  Fill(node);
  const DlgNodeJump copy(node);
  EXPECT_EQ(copy.GetID(), KindAId(90));
  EXPECT_EQ(copy.mJumpToLink.GetID(), KindAId(95));
  EXPECT_EQ(copy.mJumpToLink.mRequiredCCType, 2);
  EXPECT_EQ(copy.mJumpToName, Symbol("the gate"));
  EXPECT_EQ(copy.mJumpTargetClass, DlgNodeJump::eToParent);
  EXPECT_EQ(copy.mJumpBehavior, DlgNodeJump::eJumpExecuteAndReturn);
  EXPECT_EQ(copy.mVisibilityBehavior, DlgNodeJump::eObeyVisibility);
  EXPECT_EQ(copy.mChoiceTransparency, 5);
  EXPECT_EQ(copy.mhJumpToDlg.GetHandleObjectInfo(), node.mhJumpToDlg.GetHandleObjectInfo());
  EXPECT_EQ(copy.mpWeakPointerSlot, nullptr);
}

TEST_F(DlgNodeJumpTest, NamedTargetIsTheFirstNodeOfTheNameInTheSearchedDialog) {
  Dlg* current = AddLoadedDialog("current.dlog");
  DlgNodeJump* jump = BuildDialog(*current);
  const Handle<Dlg> here(ResourceAddress("current.dlog"));
  EXPECT_TRUE(jump->ResolveTarget(here).IsNull()) << "a new jump names no node";

  jump->mJumpToName = Symbol("gate");
  EXPECT_EQ(jump->ResolveTarget(here), KindAId(1)) << "the first registered of the two";
  jump->mJumpToName = Symbol("nobody");
  EXPECT_TRUE(jump->ResolveTarget(here).IsNull());
  EXPECT_TRUE(jump->ResolveTarget(Handle<Dlg>()).IsNull()) << "no dialog to search";

  // The other dialog is searched only while it is loaded.
  jump->mJumpToName = Symbol("first");
  jump->mhJumpToDlg = Handle<Dlg>(ResourceAddress("absent.dlog"));
  EXPECT_EQ(jump->ResolveTarget(here), KindAId(3)) << "not loaded: the current dialog";
  Dlg* other = AddLoadedDialog("other.dlog");
  AddNode(*other, 77, "first", 0);
  jump->mhJumpToDlg = Handle<Dlg>(ResourceAddress("other.dlog"));
  EXPECT_EQ(jump->ResolveTarget(here), KindAId(77));
}

TEST_F(DlgNodeJumpTest, ParentTargetIsTheNodeHoldingTheChainsChild) {
  Dlg* current = AddLoadedDialog("current.dlog");
  DlgNodeJump* jump = BuildDialog(*current);
  const Handle<Dlg> here(ResourceAddress("current.dlog"));
  jump->mJumpTargetClass = DlgNodeJump::eToParent;
  EXPECT_EQ(jump->ResolveTarget(here), KindAId(2)) << "the composite holding case 200";

  DlgNodeJump* top = AddNode<DlgNodeJump>(*current, 6, "top", 2);
  top->mJumpTargetClass = DlgNodeJump::eToParent;
  EXPECT_TRUE(top->ResolveTarget(here).IsNull()) << "a folder holds the chain";

  jump->mJumpTargetClass = 5;
  EXPECT_TRUE(jump->ResolveTarget(here).IsNull()) << "no such target class";
}

// Previous links that loop end the walk after as many steps as the dialog
// has nodes, with no target.
TEST_F(DlgNodeJumpTest, ParentWalkEndsOnLoopedLinks) {
  Dlg* current = AddLoadedDialog("current.dlog");
  AddNode(*current, 1, "a", 3);
  AddNode(*current, 2, "b", 1);
  DlgNodeJump* jump = AddNode<DlgNodeJump>(*current, 3, "jump", 2);
  jump->mJumpTargetClass = DlgNodeJump::eToParent;
  EXPECT_TRUE(jump->ResolveTarget(Handle<Dlg>(ResourceAddress("current.dlog"))).IsNull());
}

}  // namespace
