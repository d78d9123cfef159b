// Tests of the run-time visitors: the criteria finder, the Exchange finder,
// the property collector and the per-kind operations' defaults.
#include <gtest/gtest.h>

#include "RtCoreTestSupport.h"
#include "dialog/dlg/DlgNodeExchange.h"
#include "dialog/dlg/DlgNodeInstanceExchange.h"
#include "dialog/dlg/DlgNodeInstanceExit.h"
#include "dialog/dlg/DlgNodeInstanceText.h"
#include "dialog/dlg/DlgObjectProps.h"
#include "dialog/dlg/DlgVisitorNodeFinder.h"
#include "dialog/dlg/DlgVisitorNodeFinderCrit.h"
#include "dialog/dlg/DlgVisitorPropCollector.h"
#include "meta/IntrinsicTypes.h"

namespace rtcoretest {
namespace {

class DlgVisitorTest : public RtCoreFixture {
 protected:
  // A node with user properties key -> value.
  dlgtest::TestNode* NodeWithProps(std::initializer_list<std::pair<const char*, int32_t>> props) {
    // The node belongs to the fixture's dialog, and the caller gets a plain pointer to it. The
    // values are written straight into the node's own user property set, where the collector looks
    // for them.
    dlgtest::TestNode* node = AddNode();
    PropertySet* set = node->mDlgObjectProps.GetProps(DlgObjectProps::eUserProps);
    for (const auto& [key, value] : props) set->SetKeyValue(Symbol(key), &value, true);
    return node;
  }
  static int32_t Int(PropertySet& set, const char* key) {
    // The -1 stays when the set lacks the key, so it stands for "absent" in the expected values. A
    // test property must not use -1 as its value.
    int32_t value = -1;
    set.GetKeyValue(Symbol(key), &value, 1);
    return value;
  }
};

TEST_F(DlgVisitorTest, ACriteriaFinderStopsTheRunAtItsFirstHit) {
  Ptr<DlgContext> run = NewRun(DlgContext::eModeEvaluate);
  Ptr<DlgContextVisitor> visitor = run->AddVisitor(&DlgVisitorNodeFinderCritFactory::sFactory);
  // AddVisitor returns the base type, so the cast relies on the factory passed above making
  // exactly this class. The plain pointer is usable as long as visitor or the run holds the
  // object.
  auto* finder = static_cast<DlgVisitorNodeFinderCrit*>(visitor.get());
  ASSERT_TRUE(finder->mbStopOnFind) << "the factory's default";
  finder->mCriteria.AddClassID(3);

  dlgtest::TestNode* first = AddNode();
  Ptr<FullFrameInstance> a = Instance(run, first);
  // One Update carries the whole chain: the finder records the node, marks the instance and posts
  // a stop request to the run, and the instance then reports that it stopped.
  EXPECT_EQ(a->Update(), DlgNodeInstance::eStatusStopped) << "the full frame acts on the mark at once";
  EXPECT_EQ(a->mStops, 1);
  ASSERT_EQ(finder->mFound.GetSize(), 1);
  EXPECT_EQ(finder->mFound[0].mID, first->GetID());
  EXPECT_EQ(finder->mFound[0].mDlg, mDlgHandle);
  EXPECT_TRUE(a->mbStopMarked);
  EXPECT_TRUE(run->IsStopRequested());
  EXPECT_EQ(run->GetRequestList()->Front()->mPriority, DlgContext::ePriorityHigh);

  // Without stopping every hit is recorded, in visiting order.
  finder->mbStopOnFind = false;
  dlgtest::TestNode* second = AddNode();
  Ptr<FullFrameInstance> b = Instance(run, second);
  b->Update();
  ASSERT_EQ(finder->mFound.GetSize(), 2);
  EXPECT_EQ(finder->mFound[1].mID, second->GetID());
  EXPECT_FALSE(b->mbStopMarked);
  // The one request left is from the first hit. The second hit is recorded without posting
  // another.
  EXPECT_EQ(run->GetRequestList()->GetCount(), 1);

  // A node that fails the criteria is counted but not recorded.
  finder->mCriteria.mClassIDs.clear();
  // AddClassID adds to the list, so the old class 3 had to be cleared first or the node would
  // still match. The visit is counted before or apart from the criteria, giving 3 visits and 2
  // finds.
  finder->mCriteria.AddClassID(4);
  Instance(run, AddNode())->Update();
  EXPECT_EQ(finder->mFound.GetSize(), 2);
  EXPECT_EQ(finder->mVisitCount, 3);
}

TEST_F(DlgVisitorTest, TheExchangeFinderRecordsTheExchangeAndStops) {
  auto* exchange = new DlgNodeExchange;
  // GetID returns a reference, so the id is assigned through it before the dialog takes the node.
  exchange->GetID() = DlgObjID(Symbol(uint64_t{0x900}));
  ASSERT_TRUE(mOther->AddNode(exchange));
  Ptr<DlgContext> run = NewRun(DlgContext::eModeEvaluate);
  Ptr<DlgContextVisitor> visitor = run->AddVisitor(&DlgVisitorNodeFinderFactory<DlgNodeExchange>::sFactory);
  auto* finder = static_cast<DlgVisitorNodeFinder<DlgNodeExchange>*>(visitor.get());

  Instance(run, AddNode())->Update();
  EXPECT_EQ(finder->mpFound, nullptr) << "another kind";
  // The instance is built by hand because the Instance helper uses the fixture's first dialog.
  // With mOtherHandle, the dialog recorded by the finder can be told from that one.
  Ptr<FullFrameInstance> hit(new FullFrameInstance(run, mOtherHandle, WeakPtr<DlgNode>(exchange)));
  hit->VisitOnce();
  EXPECT_EQ(finder->mpFound, exchange);
  EXPECT_EQ(finder->mhFoundDlg, mOtherHandle) << "the dialog of the instance that ran it";
  EXPECT_TRUE(hit->mbStopMarked);
  EXPECT_TRUE(run->IsStopRequested());
  EXPECT_EQ(finder->mVisitCount, 2);

  // A context without a request holder: marked, nothing posted.
  Ptr<DlgContext> bare(new DlgContext);
  Ptr<FullFrameInstance> lone(new FullFrameInstance(bare, mOtherHandle, WeakPtr<DlgNode>(exchange)));
  // The bare context has no visitors, so the finder is called directly. Wrapping the plain pointer
  // in a second Ptr works because the reference count lives in the instance itself.
  visitor->VisitNodeInstance(Ptr<DlgNodeInstance>(lone.get()));
  EXPECT_TRUE(lone->mbStopMarked);
  EXPECT_EQ(lone->GetRequestList(), nullptr);
}

TEST_F(DlgVisitorTest, TheCollectorMergesPropertiesLaterNodesWinning) {
  dlgtest::TestNode* first = NodeWithProps({{"a", 1}, {"b", 2}});
  dlgtest::TestNode* second = NodeWithProps({{"b", 3}, {"c", 4}});
  dlgtest::TestNode* bare = AddNode();
  struct Case {
    std::vector<const char*> filter;
    int32_t a, b, c;
  };
  // Without a filter, "b" is first 2 and then overwritten by 3, which gives 1, 3, 4. With the
  // filter {"b", "c"}, "a" is never collected and reads as -1.
  for (const Case& c : {Case{{}, 1, 3, 4}, Case{{"b", "c"}, -1, 3, 4}}) {
    SCOPED_TRACE(c.filter.size());
    // Each case has its own run and collector, because collected properties would otherwise carry
    // over from the case before.
    Ptr<DlgContext> run = NewRun(DlgContext::eModeEvaluate);
    Ptr<DlgContextVisitor> visitor = run->AddVisitor(&DlgVisitorPropCollectorFactory::sFactory);
    auto* collector = static_cast<DlgVisitorPropCollector*>(visitor.get());
    collector->mPropsKind = DlgObjectProps::eUserProps;
    const int32_t zero = 0;
    // The filter works by the presence of a key. Its value 0 does not show up in the collected
    // results.
    for (const char* key : c.filter) collector->mKeyFilter.SetKeyValue(Symbol(key), &zero, true);
    // The casts give the list one element type. The last node got no user properties; it must
    // leave the result alone and still count as the third visit.
    for (DlgNode* node : {static_cast<DlgNode*>(first), static_cast<DlgNode*>(second), static_cast<DlgNode*>(bare)}) {
      Instance(run, node)->Update();
    }
    EXPECT_EQ(Int(collector->mCollectedProps, "a"), c.a);
    EXPECT_EQ(Int(collector->mCollectedProps, "b"), c.b);
    EXPECT_EQ(Int(collector->mCollectedProps, "c"), c.c);
    EXPECT_EQ(collector->mVisitCount, 3);
  }
}

TEST_F(DlgVisitorTest, ChildInstancesReachTheCollectorsChildOperation) {
  auto* node = new dlgtest::TestCompositeNode;
  node->GetID() = DlgObjID(Symbol(uint64_t{0x600}));
  ASSERT_TRUE(mDlg->AddNode(node));
  auto* child = new dlgtest::TestCase;
  child->GetID() = DlgObjID(Symbol(uint64_t{0x601}));
  const int32_t seven = 7;
  // The property sits on the child and not on its node, so the 7 found at the end can only have
  // come by way of the child's instance.
  child->mDlgObjectProps.GetProps(DlgObjectProps::eUserProps)->SetKeyValue(Symbol("choice"), &seven, true);
  node->mCases.mChildren.Add(Ptr<DlgChild>(child));

  Ptr<DlgContext> run = NewRun(DlgContext::eModeEvaluate);
  Ptr<DlgContextVisitor> visitor = run->AddVisitor(&DlgVisitorPropCollectorFactory::sFactory);
  Ptr<DlgChildInstance> instance;
  child->CreateInstance(instance, run, Handle<Dlg>(), WeakPtr<DlgNode>(node), child->GetID());
  ASSERT_TRUE(instance);
  instance->VisitOnce();
  // Neither the kind nor the filter is set here, so this also shows that a collector left at its
  // defaults takes user properties with any key.
  EXPECT_EQ(Int(static_cast<DlgVisitorPropCollector*>(visitor.get())->mCollectedProps, "choice"), 7);
}

TEST_F(DlgVisitorTest, KindOperationsDefaultToTheNodeInstanceOperation) {
  Ptr<DlgContext> run = NewRun();
  // This visitor is not attached to the run; each operation is called by hand. The instances have
  // no node, which is enough because the default operations only pass the instance on.
  RecordingVisitor visitor;
  Ptr<DlgNodeInstanceExit> exit(new DlgNodeInstanceExit(run, Handle<Dlg>(), WeakPtr<DlgNode>()));
  Ptr<DlgNodeInstanceText> text(new DlgNodeInstanceText(run, Handle<Dlg>(), WeakPtr<DlgNode>()));
  Ptr<DlgNodeInstanceExchange> exchange(new DlgNodeInstanceExchange(run, Handle<Dlg>(), WeakPtr<DlgNode>()));
  visitor.VisitExit(exit);
  visitor.VisitText(text);
  visitor.VisitExchange(exchange);
  visitor.VisitContext(run);
  EXPECT_EQ(visitor.mNodes, (std::vector<const void*>{exit.get(), text.get(), exchange.get()}));
  EXPECT_EQ(visitor.mContexts, (std::vector<const void*>{run.get()}));
  // The visitor notes plain addresses, so its list holds no reference. A count of 1 means that
  // only the local Ptr is left.
  EXPECT_EQ(exit->mRefCount.load(), 1) << "the visit let its pointer go";
}

}  // namespace
}  // namespace rtcoretest
