// The scene-graph node: lazy world transforms, re-parenting with and without
// keeping the world place, invalidation and its listeners, the search walk,
// cycles refused, release by the last reference, and the node description.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "meta/MetaMemberDescription.h"
#include "scene/Node.h"

namespace nodetest {

namespace {

// Builds small trees of nodes, changes a local transform or a parent, and compares the world
// transforms read back with values worked out by hand. A world transform is cached: reading it
// makes the node valid, and a change to the node or an ancestor makes it stale again and tells the
// listeners. Tests therefore read a transform before they invalidate, since a stale node has
// nothing to announce. The trees are held by the tests' own pointers, so scopes decide when a node
// goes.
constexpr float kHalfSqrt = 0.70710678f;  // sin and cos of 45 degrees
// An absolute tolerance: the largest coordinate compared is 12, where neighbouring floats lie
// about 1e-6 apart, which leaves room for a few roundings.
constexpr float kEps = 1e-5f;

void ExpectNear(const Vector3& a, const Vector3& b) {
  EXPECT_NEAR(a.x, b.x, kEps);
  EXPECT_NEAR(a.y, b.y, kEps);
  EXPECT_NEAR(a.z, b.z, kEps);
}
// Compares by component, so the sign counts: q and -q are the same rotation but would fail here.
void ExpectNear(const Quaternion& a, const Quaternion& b) {
  EXPECT_NEAR(a.x, b.x, kEps);
  EXPECT_NEAR(a.y, b.y, kEps);
  EXPECT_NEAR(a.z, b.z, kEps);
  EXPECT_NEAR(a.w, b.w, kEps);
}

// Counts the calls it receives; optionally leaves its node when called.
struct CountingListener : NodeListener {
  void OnNodeChanged() override {
    ++mCalls;
    if (mpOrder) mpOrder->push_back(mId);
    // Unlinks the listener from the list that the node is walking at this moment, so the walk has
    // to survive losing its current entry.
    if (mbLeaveWhenCalled) StopListening();
  }
  int mCalls = 0;
  int mId = 0;
  bool mbLeaveWhenCalled = false;
  // When null, calls are counted but their order is not recorded.
  std::vector<int>* mpOrder = nullptr;
};

// Writes the local transform directly, which invalidates nothing. That is enough here because a
// new node is still stale and has no children; on a node already read, the setters are needed.
Ptr<Node> Make(const char* name, const Vector3& position = Vector3(0, 0, 0), const Quaternion& rotation = Quaternion()) {
  Ptr<Node> node = Node::CreateNode();
  node->mName = Symbol(name);
  node->mLocalXform = Transform(rotation, position);
  return node;
}

TEST(NodeTest, NewNodeIsAStaleIdentityRootWithOneCount) {
  Ptr<Node> node = Node::CreateNode();
  ASSERT_TRUE(node);
  // The returned pointer holds the one reference; creation leaves no extra count behind.
  EXPECT_EQ(node->GetRefCount(), 1);
  EXPECT_EQ(node->mFlags, 0u);
  EXPECT_EQ(node->mName, Symbol());
  EXPECT_EQ(node->mLocalXform.mRot, Quaternion(0, 0, 0, 1));
  EXPECT_EQ(node->GetParent(), nullptr);
  EXPECT_EQ(node->GetAgent(), nullptr);
  EXPECT_EQ(node->GetObjDataCount(), 0);
}

// The world transforms of a small chain, from the cases the designers
// worked out: a root equals its local transform; a child at (1,0,0) under a
// parent turned 90 degrees about y sits at the parent's position + (0,0,-1).
TEST(NodeTest, WorldTransformsFollowTheParentChain) {
  struct Case {
    Vector3 mParentPos;
    Quaternion mParentRot;
    Vector3 mChildPos;
    Quaternion mChildRot;
    Vector3 mWorldPos;
    Quaternion mWorldRot;
  };
  // A quaternion holds the half angle: 90 degrees about y is sin 45 in y and cos 45 in w.
  const Quaternion yaw90(0, kHalfSqrt, 0, kHalfSqrt);
  // Third row: (1,0,0) turns to (0,0,-1), and added to (2,3,4) gives (2,3,3). Fourth row: two
  // quarter turns make 180 degrees, whose half angle has sine 1 and cosine 0, hence (0,1,0,0).
  const Case cases[] = {
      {{0, 0, 0}, {}, {1, 2, 3}, {}, {1, 2, 3}, {}},
      {{5, 0, 0}, {}, {1, 0, 0}, {}, {6, 0, 0}, {}},
      {{2, 3, 4}, yaw90, {1, 0, 0}, {}, {2, 3, 3}, yaw90},
      {{0, 0, 0}, yaw90, {0, 0, 0}, yaw90, {0, 0, 0}, {0, 1, 0, 0}},
  };
  for (const Case& c : cases) {
    Ptr<Node> parent = Make("parent", c.mParentPos, c.mParentRot);
    Ptr<Node> child = Make("child", c.mChildPos, c.mChildRot);
    ASSERT_TRUE(child->SetParent(parent.get(), false));
    ExpectNear(parent->GetGlobalTransform().mTrans, c.mParentPos);
    ExpectNear(child->GetGlobalTransform().mTrans, c.mWorldPos);
    ExpectNear(child->GetGlobalTransform().mRot, c.mWorldRot);
    // The reads above are what made the child valid.
    EXPECT_TRUE(child->IsGlobalValid());
  }
}

TEST(NodeTest, WorldTransformStaysCorrectAfterAncestorsMove) {
  Ptr<Node> a = Make("a");
  Ptr<Node> b = Make("b", Vector3(1, 0, 0));
  Ptr<Node> c = Make("c", Vector3(0, 1, 0));
  b->SetParent(a.get(), false);
  c->SetParent(b.get(), false);
  // This first read fills the caches; without it the later checks could pass on nodes that had
  // never been computed.
  ExpectNear(c->GetGlobalTransform().mTrans, Vector3(1, 1, 0));

  // The change is made two levels above c, so staleness has to travel through b to reach it.
  a->SetLocalPosition(Vector3(10, 0, 0));
  EXPECT_FALSE(c->IsGlobalValid());
  ExpectNear(c->GetGlobalTransform().mTrans, Vector3(11, 1, 0));

  a->SetLocalRotation(Quaternion(0, kHalfSqrt, 0, kHalfSqrt));  // (1,0,0) turns to (0,0,-1)
  // The offset of b turns to (0,0,-1) while that of c lies along the axis and stays (0,1,0): with
  // a at (10,0,0) the sum is (10,1,-1).
  ExpectNear(c->GetGlobalTransform().mTrans, Vector3(10, 1, -1));
  b->SetLocalPosition(Vector3(0, 0, 2));  // (0,0,2) turns to (2,0,0)
  ExpectNear(c->GetGlobalTransform().mTrans, Vector3(12, 1, 0));
}

TEST(NodeTest, KeepWorldPreservesThePlaceAndPlainReparentingTheLocalTransform) {
  const Quaternion yaw90(0, kHalfSqrt, 0, kHalfSqrt);
  Ptr<Node> parent = Make("parent", Vector3(3, 0, 1), yaw90);
  Ptr<Node> node = Make("node", Vector3(1, 2, 3), Quaternion(kHalfSqrt, 0, 0, kHalfSqrt));
  const Transform before = node->GetGlobalTransform();

  // Keeping the place means solving for a new local transform. The offset from the parent is
  // (-2,2,2); undoing the parent's quarter turn gives a local position of (-2,2,-2).
  ASSERT_TRUE(node->SetParent(parent.get(), true));
  ExpectNear(node->GetGlobalTransform().mTrans, before.mTrans);
  ExpectNear(node->GetGlobalTransform().mRot, before.mRot);

  const Transform attached = node->GetGlobalTransform();
  node->Detach(true);
  EXPECT_EQ(node->GetParent(), nullptr);
  ExpectNear(node->GetGlobalTransform().mTrans, attached.mTrans);
  // A root's local transform is its world transform, so detaching in place has to write the world
  // position into the local one.
  ExpectNear(node->mLocalXform.mTrans, attached.mTrans);

  const Transform local = node->mLocalXform;
  ASSERT_TRUE(node->SetParent(parent.get(), false));
  // Compared exactly, without tolerance: plain re-parenting must leave the local values untouched,
  // not recompute them.
  EXPECT_EQ(node->mLocalXform.mTrans, local.mTrans);
  EXPECT_EQ(node->mLocalXform.mRot, local.mRot);
}

TEST(NodeTest, ListenersAreCalledOncePerTransitionNewestFirst) {
  Ptr<Node> parent = Make("parent");
  Ptr<Node> child = Make("child");
  child->SetParent(parent.get(), false);
  std::vector<int> order;
  CountingListener first, second, leaver;
  first.mId = 1;
  second.mId = 2;
  leaver.mId = 3;
  leaver.mbLeaveWhenCalled = true;
  // The one that leaves is added in the middle, so an entry still follows it in the walk and would
  // be missed if its removal broke the list.
  for (CountingListener* l : {&first, &leaver, &second}) {
    l->mpOrder = &order;
    child->AddListener(l);
  }

  // Both nodes must be valid first, or the invalidation below would find them stale and call
  // nobody.
  child->GetGlobalTransform();
  parent->GetGlobalTransform();
  parent->Invalidate();
  EXPECT_EQ(order, (std::vector<int>{2, 3, 1})) << "newest first; one leaving does not stop the rest";
  EXPECT_EQ(leaver.GetListenedNode(), nullptr);

  parent->Invalidate();  // already stale: nobody is told again
  child->Invalidate();
  EXPECT_EQ(first.mCalls, 1);

  // Re-parenting to the current parent and detaching a root change nothing.
  child->GetGlobalTransform();
  // Returns true although nothing changes, so success does not imply that listeners were called.
  EXPECT_TRUE(child->SetParent(parent.get(), true));
  parent->Detach(true);
  EXPECT_EQ(first.mCalls, 1);
  EXPECT_TRUE(child->IsGlobalValid());

  // A listener moved to another node leaves the first one's list.
  Ptr<Node> other = Make("other");
  other->AddListener(&first);
  EXPECT_EQ(first.GetListenedNode(), other.get());
  // The child is still valid here, so this does notify its list; the count stays at 1 because the
  // moved listener is no longer on it.
  child->Invalidate();
  EXPECT_EQ(first.mCalls, 1);
}

TEST(NodeTest, NewestChildIsFirstAndTheSearchAlsoWalksFollowingSiblings) {
  Ptr<Node> root = Make("root");
  Ptr<Node> a = Make("a");
  Ptr<Node> b = Make("b");
  Ptr<Node> bChild = Make("b_child");
  a->SetParent(root.get(), false);
  b->SetParent(root.get(), false);
  bChild->SetParent(b.get(), false);
  EXPECT_EQ(root->GetFirstChild(), b.get());
  EXPECT_EQ(b->GetNextSibling(), a.get());

  // The name was given in lower case, so this also shows that symbols compare without regard to
  // case.
  EXPECT_EQ(root->FindNode(Symbol("B_CHILD")), bChild.get());
  EXPECT_EQ(b->FindNode(Symbol("a")), a.get()) << "a follows b in the child list";
  EXPECT_EQ(a->FindNode(Symbol("b")), nullptr) << "b precedes a";
  // Contains covers the same ground as the search, following siblings included, so it is no test
  // of descent.
  EXPECT_TRUE(b->Contains(a.get()));
  EXPECT_FALSE(a->Contains(b.get()));
  EXPECT_TRUE(root->IsAncestorOf(bChild.get()));
  // Unlike Contains, this follows the parent links alone: b contains a by the list order yet is
  // not its ancestor.
  EXPECT_FALSE(b->IsAncestorOf(a.get()));
}

TEST(NodeTest, ParentingIntoTheOwnSubtreeIsRefused) {
  Ptr<Node> a = Make("a");
  Ptr<Node> b = Make("b");
  Ptr<Node> c = Make("c");
  Ptr<Node> sibling = Make("sibling");
  b->SetParent(a.get(), false);
  c->SetParent(b.get(), false);
  sibling->SetParent(a.get(), false);

  EXPECT_FALSE(a->SetParent(a.get(), false));
  EXPECT_FALSE(a->SetParent(c.get(), true));
  EXPECT_FALSE(b->SetParent(c.get(), false));
  // A null parent is refused, not taken as a request to detach; Detach does that.
  EXPECT_FALSE(a->SetParent(nullptr, false));
  EXPECT_EQ(a->GetParent(), nullptr);
  EXPECT_EQ(b->GetParent(), a.get());
  // A sibling's subtree is not this node's: b may go under its sibling.
  EXPECT_TRUE(b->SetParent(sibling.get(), false));
  // The chain is now a, sibling, b, c with zero offsets throughout, so c lands on the origin.
  a->GetGlobalTransform();
  ExpectNear(c->GetGlobalTransform().mTrans, Vector3(0, 0, 0));
}

TEST(NodeTest, FacePointAimsTheForwardAxis) {
  Ptr<Node> node = Make("n", Vector3(1, 0, 1));
  // The direction to its own position has zero length and cannot be normalised, so this case needs
  // an answer of its own.
  node->FacePoint(Vector3(1, 0, 1));
  EXPECT_EQ(node->mLocalXform.mRot, Quaternion()) << "its own position gives the identity";

  node->FacePoint(Vector3(2, 0, 1));  // +X from the node
  ExpectNear(Quaternion::RotateVector(Vector3(0, 0, 1), node->mLocalXform.mRot), Vector3(1, 0, 0));

  Ptr<Node> parent = Make("p", Vector3(0, 0, 5), Quaternion(0, kHalfSqrt, 0, kHalfSqrt));
  Ptr<Node> child = Make("c");
  child->SetParent(parent.get(), false);
  // The child sits at (0,0,5), so the direction is world +Z. The parent's turn carries +Z to +X,
  // so the child's local rotation must cancel it; the check therefore reads the world rotation.
  child->FacePoint(Vector3(0, 0, 10));  // world +Z from the parent
  ExpectNear(Quaternion::RotateVector(Vector3(0, 0, 1), child->GetGlobalTransform().mRot), Vector3(0, 0, 1));
}

TEST(NodeTest, DroppingTheLastReferenceFreesTheNodeAndFreesItsChildren) {
  CountingListener listener;
  Ptr<Node> child = Make("child", Vector3(1, 0, 0));
  {
    Ptr<Node> parent = Make("parent", Vector3(5, 0, 0));
    child->SetParent(parent.get(), false);
    parent->AddListener(&listener);
    ExpectNear(child->GetGlobalTransform().mTrans, Vector3(6, 0, 0));
    Ptr<Node> second = parent;
    // Just the two pointers are counted: an attached child adds no reference, so it cannot keep
    // its parent alive.
    EXPECT_EQ(parent->GetRefCount(), 2);
  }
  EXPECT_EQ(child->GetParent(), nullptr);
  // The child keeps its local transform, not its place: it moves from (6,0,0) to (1,0,0), unlike a
  // detach that keeps the world position.
  EXPECT_EQ(child->mLocalXform.mTrans, Vector3(1, 0, 0));
  ExpectNear(child->GetGlobalTransform().mTrans, Vector3(1, 0, 0));
  // The listener outlives the node, so a pointer left in it would lead to freed memory.
  EXPECT_EQ(listener.GetListenedNode(), nullptr);
  EXPECT_EQ(listener.mCalls, 0) << "the destructor unlinks listeners without calling them";
}

// A copied joint is a joint of its own carrying the source's name, local
// transform and pose data, on a new node linked to nothing.
TEST(NodeTest, ACopiedSkeletonRecordCarriesTheJointOnANodeOfItsOwn) {
  SklNodeData source;
  source.GetNode()->mName = Symbol("bone");
  source.GetNode()->SetLocalPosition(Vector3(0, 2, 0));
  source.mBoneFlags = 7;
  source.mBoneLength = Vector3(1, 2, 3);
  SklNodeData parent;
  // The source is given a parent so that the null parent of the copy, checked at the end, means
  // something.
  ASSERT_TRUE(source.GetNode()->SetParent(parent.GetNode(), false));
  const SklNodeData copy(source);
  ASSERT_NE(copy.GetNode(), nullptr);
  EXPECT_NE(copy.GetNode(), source.GetNode()) << "a node of its own";
  EXPECT_EQ(copy.GetNode()->mName, Symbol("bone"));
  EXPECT_EQ(copy.GetNode()->mLocalXform.mTrans, Vector3(0, 2, 0));
  EXPECT_EQ(copy.mBoneFlags, 7u);
  EXPECT_EQ(copy.mBoneLength, Vector3(1, 2, 3));
  // Never set on the source, so the copy has the identity default.
  EXPECT_EQ(copy.mJointRotation, Quaternion());
  EXPECT_EQ(copy.GetNode()->GetParent(), nullptr) << "the links stay with the source";
}

TEST(NodeTest, DescriptionListsFourMembersAndNeverMakesANode) {
  MetaClassDescription* d = GetTypeDescription<Node>();
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(d->mpTypeInfoName, "Node");
  std::vector<std::string> names;
  // Follows the linked list in order, so the comparison fixes the sequence of the members as well
  // as their names.
  for (MetaMemberDescription* m = d->mpFirstMember; m; m = m->mpNextMember) names.emplace_back(m->mpName);
  EXPECT_EQ(names, (std::vector<std::string>{"mName", "mFlags", "mLocalXform", "mGlobalXform"}));
  // Nodes come from CreateNode; a caller of the description's New must expect null for this type.
  EXPECT_EQ(d->New(), nullptr);
  Ptr<Node> node = Make("kept", Vector3(1, 2, 3));
  // Both calls get a live node that the pointer still owns. Had either freed it, the pointer would
  // release it a second time at the end of the test.
  d->Destroy(node.get());
  d->Delete(node.get());
  EXPECT_EQ(node->mName, Symbol("kept")) << "the description's operations leave a node alone";
  EXPECT_EQ(node->GetRefCount(), 1);
}

}  // namespace

}  // namespace nodetest
