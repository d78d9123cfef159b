// Test support for the dialog resource and the chain contexts: a fixture
// that registers the test kinds, builders of small dialogs by hand, and
// writing and reading whole dialogs through meta streams.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "DlgModelTestSupport.h"
#include "dialog/dlg/Dlg.h"
#include "dialog/dlg/DlgFolderChild.h"
#include "meta/MetaOperation.h"

namespace dlgrestest {

using dlgtest::Id;

// A plain node kind that fails its own serialisation when mbFail is set
// (after reading or writing its members).
class FailingNode : public dlgtest::TestNode {
 public:
  FailingNode() = default;
  MetaClassDescription* GetTypeDescription() override;
  void* GetMetaObject() override { return this; }
  bool mbFail = false;
};

}  // namespace dlgrestest

template <> struct MetaTypeName<dlgrestest::FailingNode> { static constexpr MetaName kName{"DlgResTestFailingNode"}; };

template <> struct MetaBuilder<dlgrestest::FailingNode> {
  static constexpr MetaObjectOperations kOperations = DlgObjectOperations<dlgrestest::FailingNode>();
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static int32_t Serialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream) {
    const int32_t result = Meta::SerializeMembers(pObj, d, m, pStream);
    return static_cast<dlgrestest::FailingNode*>(pObj)->mbFail ? eMetaOpResult_Failed : result;
  }
  static void BuildTypeDescription(MetaClassDescription& d) {
    static MetaOperationDescription sOperations[1];
    static MetaMemberDescription sMembers[2];
    d.AddFlags(eMetaClassFlag_Mark8);
    MetaOperationList(d, sOperations).Add(eMetaOp_Serialize, &Serialize);
    MetaMemberList<dlgrestest::FailingNode> members(d, sMembers);
    members.AddBase<dlgtest::TestNode>("Baseclass_DlgTestNode");
    members.Add("mbFail", &dlgrestest::FailingNode::mbFail);
  }
};

namespace dlgrestest {

inline MetaClassDescription* FailingNode::GetTypeDescription() { return ::GetTypeDescription<FailingNode>(); }

class DlgResFixture : public dlgtest::DlgModelFixture {
 protected:
  void SetUp() override {
    DlgModelFixture::SetUp();
    GetTypeDescription<DlgFolderChild>();
    GetTypeDescription<FailingNode>();
    GetTypeDescription<Dlg>();
    mDialogsBefore = Dlg::GetDialogCount();
  }
  void TearDown() override {
    EXPECT_EQ(Dlg::GetDialogCount(), mDialogsBefore) << "a test left a dialog behind";
    DlgModelFixture::TearDown();
  }
  int32_t mDialogsBefore = 0;
};

// A plain node of the test kind: id, class flags, previous and next ids and
// node flags (4: the first node of a chain hanging off mPrev's child).
inline dlgtest::TestNode* MakeNode(uint64_t id, uint32_t classFlags, uint64_t prev, uint64_t next,
                                   uint32_t flags = 0) {
  auto* node = new dlgtest::TestNode(classFlags);
  node->mDlgObjID = Id(id);
  node->mPrev.mDlgObjID = prev ? Id(prev) : DlgObjID::Null;
  node->mNext.mDlgObjID = next ? Id(next) : DlgObjID::Null;
  node->mFlags.mFlags = flags;
  return node;
}

// A folder child of the folder heading the chain that starts at chainStart.
inline DlgFolderChild* AddFolderChild(DlgFolder& folder, uint64_t id, uint64_t chainStart) {
  auto* child = dlgtest::MakeChild<DlgFolderChild>(id, "chain", chainStart);
  folder.mChildren.Add(Ptr<DlgChild>(child));
  return child;
}

// The dialog written whole through its description; null when it failed to
// open. *pResult (when given) receives the serialise operation's answer.
inline Ptr<DataStream> WriteDialog(Dlg& dlg, int32_t* pResult = nullptr) {
  return dlgtest::WriteWith([&](MetaStream& s) {
    const int32_t r = Meta::PerformSerialize(&dlg, GetTypeDescription<Dlg>(), nullptr, &s);
    if (pResult) *pResult = r;
  });
}

// Reads a dialog written by WriteDialog into dlg; the serialise answer, or -1
// when the stream did not open.
inline int32_t ReadDialog(const Ptr<DataStream>& data, Dlg& dlg) {
  int32_t result = -1;
  dlgtest::ReadWith(data, [&](MetaStream& s) { result = Meta::PerformSerialize(&dlg, GetTypeDescription<Dlg>(), nullptr, &s); });
  return result;
}

// The standard small dialog:
//   folder 900 "main" with folder child 100 heading chain 1 -> 2 -> 3;
//   node 2 is composite, its case 200 heads chain 4 -> 5.
// Nodes 1, 3, 4, 5 are plain with class flags 1, 1, 4, 1.
inline void BuildSmallDialog(Dlg& dlg) {
  DlgFolder* folder = dlg.AddFolder(Symbol("main"), Id(900), false);
  AddFolderChild(*folder, 100, 1);
  dlg.AddNode(MakeNode(1, 0x1, 100, 2, 4));
  auto* composite = new dlgtest::TestCompositeNode;
  composite->mDlgObjID = Id(2);
  composite->mPrev.mDlgObjID = Id(1);
  composite->mNext.mDlgObjID = Id(3);
  composite->mCases.mChildren.Add(Ptr<DlgChild>(dlgtest::MakeChild<dlgtest::TestCase>(200, "case", 4)));
  dlg.AddNode(composite);
  dlg.AddNode(MakeNode(3, 0x1, 2, 0));
  dlg.AddNode(MakeNode(4, 0x4, 200, 5, 4));
  dlg.AddNode(MakeNode(5, 0x1, 4, 0));
  dlg.BuildChildIndex();
}

}  // namespace dlgrestest
