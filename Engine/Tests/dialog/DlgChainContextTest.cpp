// The chain contexts: their registry, which nodes and chains suit action and
// data chains, the criteria they fill, and the unspecified context's
// hand-over to the context of a chain's own type.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <utility>

#include "DlgResTestSupport.h"
#include "dialog/dlg/DlgNodeChainContext.h"
#include "dialog/dlg/DlgNodeChainContextAction.h"
#include "dialog/dlg/DlgNodeChainContextData.h"
#include "dialog/dlg/DlgNodeChainContextUnspecified.h"
#include "handles/HandleObjectInfo.h"

namespace dlgrestest {
namespace {

using Action = DlgNodeChainContextAction;
using Data = DlgNodeChainContextData;
using Unspecified = DlgNodeChainContextUnspecified;

// A dialog held in the handle table under a name of its own, released from
// its record before it goes.
struct HeldDialog {
  explicit HeldDialog(HandleTable& table)
      : mHandle(table.CreateHandleForObject(&mDlg, GetTypeDescription<Dlg>(), false, NextName())) {}
  static Symbol NextName() {
    static int sCount = 0;
    return Symbol(String::Format("chains%d.dlog", ++sCount));
  }
  ~HeldDialog() {
    if (HandleObjectInfo* record = mHandle.GetHandleObjectInfo()) {
      record->SetLocked(false);
      record->SetObject(nullptr);
    }
  }
  Dlg mDlg;
  Handle<Dlg> mHandle;
};

class DlgChainContextTest : public DlgResFixture {
 protected:
  void SetUp() override {
    DlgResFixture::SetUp();
    DlgNodeChainContext::RegisterContexts();
  }
  // The chain the folder child 100 heads: nodes 1, 2, ... with these class
  // flags and chain-context types.
  static void BuildChain(Dlg& dlg, std::initializer_list<std::pair<uint32_t, int32_t>> nodes) {
    DlgFolder* folder = dlg.AddFolder(Symbol("main"), Id(900), false);
    AddFolderChild(*folder, 100, 1);
    const uint64_t n = nodes.size();
    uint64_t id = 1;
    for (const auto& [classFlags, type] : nodes) {
      dlgtest::TestNode* node = MakeNode(id, classFlags, id == 1 ? 100 : id - 1, id < n ? id + 1 : 0, id == 1 ? 4 : 0);
      node->SetChainContextType(type);
      dlg.AddNode(node);
      ++id;
    }
    dlg.BuildChildIndex();
  }
};

TEST_F(DlgChainContextTest, TheRegistryHoldsTheThreeContextsByType) {
  DlgNodeChainContext::RegisterContexts();  // a second start-up changes nothing
  EXPECT_EQ(DlgNodeChainContext::GetRegisteredContext(1).get(), &Unspecified::Get());
  EXPECT_EQ(DlgNodeChainContext::GetRegisteredContext(2).get(), &Action::Get());
  EXPECT_EQ(DlgNodeChainContext::GetRegisteredContext(3).get(), &Data::Get());
  EXPECT_EQ(DlgNodeChainContext::GetRegisteredContext(5).get(), nullptr);
  EXPECT_EQ(DlgNodeChainContext::GetRegisteredContext(0).get(), nullptr);
  EXPECT_EQ(Unspecified::GetContextOfType(1).get(), nullptr);
  EXPECT_EQ(Unspecified::GetContextOfType(3).get(), &Data::Get());
  for (int32_t type = 1; type <= 3; ++type) EXPECT_EQ(DlgNodeChainContext::GetRegisteredContext(type)->GetTypeID(), type);
}

TEST_F(DlgChainContextTest, NodesAreAllowedByTheirKindOrTheirOwnType) {
  struct Case {
    uint32_t mClassFlags;
    int32_t mType;
    bool mAction;
    bool mData;
  };
  const Case kCases[] = {
      {0x2, 2, true, false},   // either kind: only in a chain of its own type
      {0x8, 3, false, true},
      {0x2, 1, true, true},    // unspecified type: anywhere
      {0x4, 3, false, true},   // a data kind is no action node
      {0x1, 2, true, false},
      {0x54, 3, false, true},
      {0x61, 2, true, false},
  };
  HeldDialog held(Table());
  uint64_t id = 1;
  for (const Case& c : kCases) {
    dlgtest::TestNode* node = MakeNode(id, c.mClassFlags, 0, 0);
    node->SetChainContextType(c.mType);
    held.mDlg.AddNode(node);
    SCOPED_TRACE(id);
    EXPECT_EQ(Action::Get().IsNodeAllowed(held.mHandle, Id(id)), c.mAction);
    EXPECT_EQ(Data::Get().IsNodeAllowed(held.mHandle, Id(id)), c.mData);
    EXPECT_EQ(Action::Get().IsNodeAllowedAt(held.mHandle, Id(id), Id(777)), c.mAction);
    EXPECT_EQ(Data::Get().IsNodeAllowedAtChild(held.mHandle, Id(id), Id(777)), c.mData);
    ++id;
  }
  EXPECT_FALSE(Action::Get().IsNodeAllowed(held.mHandle, Id(999)));  // no such node
  EXPECT_FALSE(Action::Get().IsNodeAllowed(Handle<Dlg>(), Id(1)));   // no dialog
}

TEST_F(DlgChainContextTest, AChainIsValidWhenEveryNodeFromItsHeadSuits) {
  HeldDialog held(Table());
  BuildChain(held.mDlg, {{0x1, 2}, {0x2, 2}, {0x1, 2}});
  EXPECT_TRUE(Action::Get().IsChainValid(held.mHandle, Id(3)));
  EXPECT_FALSE(Data::Get().IsChainValid(held.mHandle, Id(3)));
  EXPECT_TRUE(Unspecified::Get().IsChainValid(held.mHandle, Id(2)));  // an action chain, judged as one
  Ptr<DlgNode> head;
  EXPECT_TRUE(DlgNodeChainContext::FindChainHead(held.mHandle, Id(3), head));
  EXPECT_EQ(head.get(), held.mDlg.FindNode(Id(1)));

  // The walk back reaches a missing node: no head, no valid chain.
  held.mDlg.FindNode(Id(2))->mPrev.mDlgObjID = Id(55);
  EXPECT_FALSE(DlgNodeChainContext::FindChainHead(held.mHandle, Id(3), head));
  EXPECT_EQ(head.get(), nullptr);
  EXPECT_FALSE(Action::Get().IsChainValid(held.mHandle, Id(3)));
  EXPECT_FALSE(Data::Get().IsChainValid(held.mHandle, Id(3)));
  EXPECT_FALSE(Action::Get().IsChainValid(Handle<Dlg>(), Id(3)));
}

TEST_F(DlgChainContextTest, LoopingLinksEndTheWalksWithNoAnswer) {
  HeldDialog held(Table());
  held.mDlg.AddNode(MakeNode(1, 0x1, 1, 0));     // its own previous node
  held.mDlg.AddNode(MakeNode(2, 0x1, 3, 0));     // 2 and 3 name each other
  held.mDlg.AddNode(MakeNode(3, 0x1, 2, 0));
  held.mDlg.AddNode(MakeNode(4, 0x1, 0, 5, 4));  // a head whose next nodes loop
  held.mDlg.AddNode(MakeNode(5, 0x1, 4, 4));
  Ptr<DlgNode> head;
  EXPECT_FALSE(DlgNodeChainContext::FindChainHead(held.mHandle, Id(1), head));
  EXPECT_FALSE(DlgNodeChainContext::FindChainHead(held.mHandle, Id(3), head));
  EXPECT_FALSE(Action::Get().IsChainValid(held.mHandle, Id(2)));
  EXPECT_TRUE(DlgNodeChainContext::FindChainHead(held.mHandle, Id(5), head));
  EXPECT_FALSE(Action::Get().IsChainValid(held.mHandle, Id(5)));
}

TEST_F(DlgChainContextTest, FilledCriteriaAcceptTheContextsKinds) {
  HeldDialog held(Table());
  BuildChain(held.mDlg, {{0x2, 1}, {0x8, 1}});  // a chain of type 1
  HeldDialog data(Table());
  BuildChain(data.mDlg, {{0x4, 3}});
  struct Case {
    const char* mWhat;
    std::function<void(DlgNodeCriteria*)> mFill;
    uint32_t mClassFlags;
  };
  const Case kCases[] = {
      {"action", [](DlgNodeCriteria* c) { Action::Get().FillCriteria(c, Handle<Dlg>(), DlgObjID::Null); }, 0xb},
      {"action at", [&](DlgNodeCriteria* c) { Action::Get().FillCriteriaAt(held.mHandle, Id(1), c); }, 0xb},
      {"data", [](DlgNodeCriteria* c) { Data::Get().FillCriteria(c, Handle<Dlg>(), DlgObjID::Null); }, 0xe},
      {"data at child", [&](DlgNodeCriteria* c) { Data::Get().FillCriteriaAtChild(held.mHandle, Id(1), c); }, 0xe},
      {"unspecified, type-1 chain", [&](DlgNodeCriteria* c) { Unspecified::Get().FillCriteria(c, held.mHandle, Id(2)); }, 0xf},
      {"unspecified, null id", [&](DlgNodeCriteria* c) { Unspecified::Get().FillCriteria(c, held.mHandle, DlgObjID::Null); }, 0xf},
      {"unspecified at, no dialog", [](DlgNodeCriteria* c) { Unspecified::Get().FillCriteriaAt(Handle<Dlg>(), Id(1), c); }, 0xf},
      {"unspecified, data chain", [&](DlgNodeCriteria* c) { Unspecified::Get().FillCriteria(c, data.mHandle, Id(1)); }, 0xe},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.mWhat);
    DlgNodeCriteria criteria;
    criteria.mClassFlags.mFlags = 0x70;
    criteria.mClassIDs.insert(12);
    criteria.mTestType.mVal = DlgNodeCriteria::EnumTestT::eForbidden;
    criteria.mFlagsThreshold.mVal = DlgNodeCriteria::EnumThresholdT::eAll;
    criteria.mCriteriaThreshold.mVal = DlgNodeCriteria::EnumThresholdT::eAll;
    criteria.mDefaultResult.mVal = DlgNodeCriteria::EnumDefaultResultT::eDefaultToPass;
    c.mFill(&criteria);
    EXPECT_EQ(criteria.mClassFlags.mFlags, c.mClassFlags);
    EXPECT_TRUE(criteria.mClassIDs.empty());
    EXPECT_EQ(criteria.mTestType.mVal, 1);
    EXPECT_EQ(criteria.mFlagsThreshold.mVal, 1);
    EXPECT_EQ(criteria.mCriteriaThreshold.mVal, 1);
    EXPECT_EQ(criteria.mDefaultResult.mVal, 2);
  }
}

TEST_F(DlgChainContextTest, TheUnspecifiedContextHandsOverToTheChainsType) {
  HeldDialog untyped(Table());
  BuildChain(untyped.mDlg, {{0x2, 1}, {0x8, 1}});
  HeldDialog mixed(Table());
  BuildChain(mixed.mDlg, {{0x2, 1}, {0x1, 2}, {0x4, 3}});  // the last typed node is a data kind...
  EXPECT_EQ(Unspecified::GetChainType(untyped.mHandle, Id(2)), 1);
  EXPECT_EQ(Unspecified::GetChainType(mixed.mHandle, Id(2)), 3);  // ...so the chain is a data chain
  EXPECT_EQ(Unspecified::GetChainType(Handle<Dlg>(), Id(2)), 1);
  EXPECT_EQ(Unspecified::GetChainType(untyped.mHandle, Id(100)), 1);  // a folder child: no first node

  // On a type-1 chain it answers itself.
  EXPECT_TRUE(Unspecified::Get().IsNodeAllowed(untyped.mHandle, Id(2)));
  EXPECT_FALSE(Unspecified::Get().IsNodeAllowed(untyped.mHandle, Id(99)));
  EXPECT_FALSE(Unspecified::Get().IsNodeAllowed(Handle<Dlg>(), Id(2)));
  EXPECT_TRUE(Unspecified::Get().IsNodeAllowedAt(untyped.mHandle, Id(99), Id(1)));
  EXPECT_TRUE(Unspecified::Get().IsNodeAllowedAtChild(Handle<Dlg>(), Id(99), Id(1)));
  EXPECT_TRUE(Unspecified::Get().IsChainValid(Handle<Dlg>(), Id(1)));
  // On a data chain the data context answers: the action node 2 does not suit it.
  EXPECT_FALSE(Unspecified::Get().IsNodeAllowed(mixed.mHandle, Id(2)));
  EXPECT_FALSE(Unspecified::Get().IsChainValid(mixed.mHandle, Id(2)));
  EXPECT_TRUE(Unspecified::Get().IsNodeAllowed(mixed.mHandle, Id(3)));
}

}  // namespace
}  // namespace dlgrestest
