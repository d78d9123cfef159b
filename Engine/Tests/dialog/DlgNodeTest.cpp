// The node base: construction and initialisation by class flags, its stored
// form, the child-set map's look-ups, copies and the create-instance steps.
#include <gtest/gtest.h>

#include <vector>

#include "DlgModelTestSupport.h"
#include "dialog/dlg/DlgNode.h"

namespace {

using namespace dlgtest;

// Ids, links and symbols are compared by value, while sets and children are compared by address,
// because the question is mostly which object owns them.
class DlgNodeTest : public DlgModelFixture {};

// Flattens the ids to their raw values, so one vector comparison checks content, order and count
// together. A null id or a duplicate that crept in would show up as an extra entry.
std::vector<uint64_t> Values(const DCArray<DlgObjID>& ids) {
  std::vector<uint64_t> out;
  for (const DlgObjID& id : ids) out.push_back(id.mID.GetCRC());
  return out;
}

// A composite node with two cases (ids 11, 12) and one element (id 21); the
// second case heads no chain.
void Fill(TestCompositeNode& node) {
  // The arguments are the child's id, its name and the id its chain starts with. "second" names
  // both case 12 and element 21, so a search by name has to choose between two matches.
  node.mCases.mChildren.Add(MakeChild<TestCase>(11, "first", 111));
  node.mCases.mChildren.Add(MakeChild<TestCase>(12, "second", DlgObjID::kNullValue));
  node.mElements.mChildren.Add(MakeChild<TestElement>(21, "second", 211));
}

TEST_F(DlgNodeTest, ConstructionSetsTheChainContextTypeOnTheNodeAndBothLinks) {
  TestNode node;
  EXPECT_EQ(node.mChainContextTypeID, 1);
  EXPECT_TRUE(node.GetID().IsNull());
  EXPECT_TRUE(node.mPrev.GetID().IsNull());
  EXPECT_TRUE(node.mNext.GetID().IsNull());
  EXPECT_EQ(node.mPrev.mRequiredCCType, 1);
  EXPECT_EQ(node.mFlags.mFlags, 0u);
  EXPECT_EQ(node.mTaskID, 0u);
  EXPECT_EQ(node.mpWeakPointerSlot, nullptr);
  EXPECT_TRUE(node.mChildSets.empty());
}

// The class flags of the eighteen kinds and the type a new node of each takes.
TEST_F(DlgNodeTest, InitializeTakesTheChainContextTypeFromTheClassFlags) {
  struct Row {
    uint32_t mFlags;
    int32_t mType;
  };
  // Bit 0x1 goes with type 2 and bit 0x4 with type 3; a row with neither takes type 1. So 0x61
  // gives 2, 0x62 gives 1 and 0x54 gives 3. Bit 0x10 decides nothing: it is set in both 0x51 (type
  // 2) and 0x54 (type 3).
  const Row rows[] = {{0x61, 2}, {0x62, 1}, {0x1, 2},  {0x51, 2}, {0x1, 2},  {0x1, 2},
                      {0x2, 1},  {0x1, 2},  {0x1, 2},  {0x62, 1}, {0x42, 1}, {0x54, 3},
                      {0x1, 2},  {0x48, 1}, {0x1, 2},  {0x62, 1}, {0x1, 2},  {0x8, 1}};
  for (const Row& row : rows) {
    // A failure prints the flags in decimal, so 0x61 appears as 97.
    SCOPED_TRACE(row.mFlags);
    TestNode node(row.mFlags);
    node.Initialize();
    EXPECT_EQ(node.mChainContextTypeID, row.mType);
    EXPECT_EQ(node.mPrev.mRequiredCCType, row.mType);
    EXPECT_EQ(node.mNext.mRequiredCCType, row.mType);
  }
  // Flags 0x1 alone would lead to type 2, so the 3 that remains can only be the type set before
  // Initialize.
  TestNode typed(0x1);
  typed.SetChainContextType(3);
  typed.Initialize();
  EXPECT_EQ(typed.mChainContextTypeID, 3) << "only a node of type 1 takes a type";
}

TEST_F(DlgNodeTest, ClassFlagRecordIsNeverZero) {
  TestNode node(0x54);
  // The record is returned by reference, so the zero written below lands in the node's own record
  // and the next call has to fill it in again from the class flags.
  Flags& record = node.GetClassFlags();
  EXPECT_EQ(record.mFlags, 0x54u);
  record.mFlags = 0;
  EXPECT_EQ(node.GetClassFlags().mFlags, 0x54u) << "a zeroed record is set again";
}

TEST_F(DlgNodeTest, DescriptionListsTheStoredMembersInOrder) {
  // Members are matched in sequence, so reordering them in the description means reordering them
  // here. The child-set map is not among them: it holds pointers to sets that are part of the node
  // itself.
  typetest::ExpectDescriptionRow({GetTypeDescription<DlgNode>(),
                                  "DlgNode",
                                  nullptr,
                                  eMetaClassFlag_Mark8,
                                  {{"Baseclass_DlgObjIDOwner", 0x30, "DlgObjIDOwner"},
                                   {"Baseclass_DlgVisibilityConditionsOwner", 0x10, "DlgVisibilityConditionsOwner"},
                                   {"Baseclass_DlgObjectPropsOwner", 0x10, "DlgObjectPropsOwner"},
                                   {"Baseclass_TaskOwner", 0x10, "TaskOwner"},
                                   {"mPrev", 0x20, "DlgNodeLink"},
                                   {"mNext", 0x20, "DlgNodeLink"},
                                   {"mName", 0x20, "Symbol"},
                                   {"mFlags", 0x20, "Flags"},
                                   {"mChainContextTypeID", 0x20, "int32"}},
                                  {eMetaOp_Serialize}});
  EXPECT_EQ(GetTypeDescription<DlgNode>()->New(), nullptr) << "abstract: makes no node";
}

// A loaded node keeps what was stored: nothing initialises it.
TEST_F(DlgNodeTest, RoundTripKeepsEveryStoredMemberByteForByte) {
  TestNode node(0x54);
  node.mDlgObjID = Id(7);
  node.mPrev = DlgNodeLink(Id(5), 1);
  node.mNext = DlgNodeLink(Id(9), 1);
  node.mName = Symbol("greeting");
  node.mFlags.mFlags = 4;
  node.mChainContextTypeID = 1;
  node.mTaskID = 77;
  node.mDuration = 42;
  // Taken before the round trip and compared whole at the end, which also catches a change in a
  // member that has no check of its own.
  const typetest::Bytes first = BytesOf(node);

  TestNode read(0x54);
  ASSERT_EQ(typetest::ReadBinary(typetest::WriteBinary(node), read), 1);
  EXPECT_EQ(read.GetID(), Id(7));
  EXPECT_EQ(read.mPrev.GetID(), Id(5));
  EXPECT_EQ(read.mNext.GetID(), Id(9));
  EXPECT_EQ(read.mName, Symbol("greeting"));
  EXPECT_EQ(read.mFlags.mFlags, 4u);
  EXPECT_EQ(read.mChainContextTypeID, 1) << "not initialised: the flags would have made it 3";
  EXPECT_EQ(read.mTaskID, 77u);
  EXPECT_EQ(read.mDuration, 42);
  EXPECT_EQ(BytesOf(read), first);
}

TEST_F(DlgNodeTest, BaseAnswersOfKindsThatDoNotOverride) {
  TestNode node;
  DCArray<Ptr<DlgChildSet>> sets;
  TestCaseSet other;
  sets.Add(&other);
  // One set is already in the array, so an answer of 0 shows that the result counts what the node
  // supplied and not the array's size.
  EXPECT_EQ(node.GetChildSets(&sets), 0) << "0 whatever the array holds";
  EXPECT_EQ(sets.GetSize(), 1);
  EXPECT_EQ(node.GetChildSet(), nullptr);
  EXPECT_EQ(node.CollectLangResProxies(nullptr), 0);
}

TEST_F(DlgNodeTest, CollectorsWalkTheMapInNameOrder) {
  // The expected lists below rest on this symbol order. If the elements sorted first, 21 would
  // come before 11 and the search for "second" would find the element.
  ASSERT_LT(DlgChildSetName::kCases, DlgChildSetName::kElements) << "the map gives the cases first";
  TestCompositeNode node;
  node.mDlgObjID = Id(1);
  Fill(node);

  DCArray<DlgObjID> ids;
  // With true the node's own id leads: 1, then cases 11 and 12, then element 21, four in all. With
  // false only the three children are counted.
  EXPECT_EQ(node.CollectIDs(&ids, true), 4);
  EXPECT_EQ(Values(ids), (std::vector<uint64_t>{1, 11, 12, 21}));
  DCArray<DlgObjID> childIDs;
  EXPECT_EQ(node.CollectIDs(&childIDs, false), 3);

  EXPECT_EQ(node.FindChildByName(Symbol("second")), node.mCases.mChildren[1]) << "the first in map order";
  EXPECT_EQ(node.FindChildByName(Symbol("third")), nullptr);

  // This container is ordered by pointer, not by map position, so only its size is checked.
  DlgChildSetPtrSet sets;
  EXPECT_EQ(node.CollectChildSets(&sets), 2);
  EXPECT_EQ(sets.size(), 2u);
  DlgChildPtrSet children;
  EXPECT_TRUE(node.CollectChildren(&children));
  EXPECT_EQ(children.size(), 3u);
  EXPECT_TRUE(node.HasChildren());
  EXPECT_EQ(node.FindChildSetByChildType(GetTypeDescription<TestElement>()), &node.mElements);
  EXPECT_EQ(node.FindChildSetByChildType(GetTypeDescription<TestNode>()), nullptr);

  TestCompositeNode empty;
  // The container still holds the three children of the first node, yet the answer is false: it
  // reports whether this call found children, not whether the container has some.
  EXPECT_FALSE(empty.CollectChildren(&children));
  EXPECT_FALSE(empty.HasChildren());
}

TEST_F(DlgNodeTest, FollowingIDsTakeTheKindsSetOrderThenTheNextNode) {
  TestCompositeNode node;
  Fill(node);
  node.mNext = DlgNodeLink(Id(99), 1);
  DCArray<DlgObjID> ids;
  // The elements give 211, case 11 gives 111, case 12 has a null chain and adds nothing, and the
  // next link gives 99. This order is the reverse of the map order that CollectIDs follows, so the
  // two must not be merged into one walk.
  EXPECT_EQ(node.CollectFollowingIDs(&ids), 3);
  EXPECT_EQ(Values(ids), (std::vector<uint64_t>{211, 111, 99})) << "elements first; the null chain is left out";

  TestNode alone;
  DCArray<DlgObjID> none;
  EXPECT_EQ(alone.CollectFollowingIDs(&none), 0);
  EXPECT_EQ(none.GetSize(), 0);
}

TEST_F(DlgNodeTest, FindChildSetOfChildGivesTheSetItsNameAndTheIndex) {
  TestCompositeNode node;
  Fill(node);
  Symbol name;
  // Starts at a value that no check expects, so both the 1 and the later -1 must have been written
  // by the call.
  int32_t index = 5;
  EXPECT_EQ(node.FindChildSetOfChild(Id(12), name, &index), &node.mCases);
  EXPECT_EQ(name, DlgChildSetName::kCases);
  EXPECT_EQ(index, 1);
  // The index pointer may be left out when only the set and its name are wanted.
  EXPECT_EQ(node.FindChildSetOfChild(Id(21), name), &node.mElements);
  EXPECT_EQ(name, DlgChildSetName::kElements);

  // A failed search overwrites both outputs, so a caller never keeps the name or index of an
  // earlier hit.
  EXPECT_EQ(node.FindChildSetOfChild(Id(404), name, &index), nullptr);
  EXPECT_EQ(name, Symbol());
  EXPECT_EQ(index, -1);
}

TEST_F(DlgNodeTest, MapEditsAndParents) {
  TestCompositeNode node;
  node.mDlgObjID = Id(8);
  // The id is assigned first because the parent links take it from the node.
  node.SetChildSetParents();
  EXPECT_EQ(node.mCases.mParent.GetID(), Id(8));
  EXPECT_EQ(node.mElements.mParent.mRequiredCCType, 1);

  TestCaseSet replacement;
  // Only the map entry changes. The node's own mCases member stays where it is, but look-ups by
  // that name now reach the replacement.
  node.AddChildSet(DlgChildSetName::kCases, &replacement);
  EXPECT_EQ(node.mChildSets.size(), 2u) << "an entry of the same name is replaced";
  EXPECT_EQ(node.mChildSets[DlgChildSetName::kCases], &replacement);
  node.RemoveChildSet(DlgChildSetName::kCases);
  // Removing a name that the map lacks does nothing, so one entry is left after the two calls.
  node.RemoveChildSet(Symbol("absent"));
  EXPECT_EQ(node.mChildSets.size(), 1u);
}

TEST_F(DlgNodeTest, ChainOwnerIsThePreviousLinkOnlyOnAFirstNode) {
  TestNode node;
  node.mPrev = DlgNodeLink(Id(3), 1);
  // The previous link is the same in both checks, so the flags alone decide. 5 and 3 share bit 0x1
  // and differ in 0x2 and 0x4, which means bit 0x1 is not what marks a first node.
  node.mFlags.mFlags = 5;
  EXPECT_EQ(node.GetChainOwnerID(), Id(3));
  node.mFlags.mFlags = 3;
  EXPECT_TRUE(node.GetChainOwnerID().IsNull());
}

TEST_F(DlgNodeTest, AdoptingAChainContextTypeChangesOnlyAnUnspecifiedNode) {
  TestNode node;
  EXPECT_TRUE(node.AdoptChainContextType(2));
  EXPECT_EQ(node.mNext.mRequiredCCType, 2);
  // The result says whether the node has the requested type afterwards, not whether it changed:
  // asking for 2 again succeeds, while asking for 3 fails and leaves 2 in place.
  EXPECT_TRUE(node.AdoptChainContextType(2));
  EXPECT_FALSE(node.AdoptChainContextType(3));
  EXPECT_EQ(node.mChainContextTypeID, 2);
}

TEST_F(DlgNodeTest, CopyOwnsItsSetsAndChildrenAndHasItsOwnIdentity) {
  TestCompositeNode source;
  source.mDlgObjID = Id(1);
  source.mName = Symbol("composite");
  Fill(source);
  // Gives the source a weak-pointer slot before the copy is made; otherwise the null slot of the
  // copy would prove nothing.
  const WeakPtr<DlgNode> weak(&source);

  // The counter is static and shared by all cases, so only the difference counts: two more while
  // the copy lives, for cases 11 and 12.
  const int32_t liveBefore = TestCase::sLive;
  {
    TestCompositeNode copy(source);
    EXPECT_EQ(copy.GetID(), Id(1));
    EXPECT_EQ(copy.mName, Symbol("composite"));
    EXPECT_EQ(copy.mpWeakPointerSlot, nullptr) << "a copy starts without a weak-pointer slot";
    // A plain member-wise copy of the map would leave it pointing at the source's sets, and edits
    // through the copy would then change the source.
    EXPECT_EQ(copy.mChildSets[DlgChildSetName::kCases], &copy.mCases) << "the copy's map names its own sets";
    EXPECT_EQ(copy.mChildSets[DlgChildSetName::kElements], &copy.mElements);
    ASSERT_EQ(copy.mCases.GetNumChildren(), 2);
    EXPECT_NE(copy.mCases.mChildren[0], source.mCases.mChildren[0]) << "children are not shared";
    EXPECT_EQ(copy.mCases.mChildren[0]->GetID(), Id(11));
    EXPECT_EQ(TestCase::sLive, liveBefore + 2);
    DCArray<DlgObjID> ids;
    copy.CollectIDs(&ids, false);
    EXPECT_EQ(Values(ids), (std::vector<uint64_t>{11, 12, 21}));
  }
  EXPECT_EQ(TestCase::sLive, liveBefore) << "the copy deleted its own children";
  EXPECT_EQ(source.mCases.GetNumChildren(), 2);
  // Destroying the copy must not clear the slot that belongs to the source.
  EXPECT_EQ(weak.Get(), &source);
}

TEST_F(DlgNodeTest, CopyThroughTheDescriptionIsADeepCopy) {
  TestCompositeNode source;
  Fill(source);
  MetaClassDescription* d = GetTypeDescription<TestCompositeNode>();
  void* copy = d->New();
  ASSERT_NE(copy, nullptr);
  // Destroy ends the object but keeps its memory, which CopyConstruct then builds in. Copying over
  // a live object would skip its destructor; Delete at the end releases both object and memory.
  d->Destroy(copy);
  d->CopyConstruct(copy, &source);
  auto* node = static_cast<TestCompositeNode*>(copy);
  EXPECT_EQ(node->mElements.GetNumChildren(), 1);
  EXPECT_NE(node->mElements.mChildren[0], source.mElements.mChildren[0]);
  d->Delete(copy);
}

TEST_F(DlgNodeTest, CastFromAnyBaseReachesTheConcreteNode) {
  TestCompositeNode node;
  // A base can lie at another address than the whole object, so the pointer and its type are
  // passed together and both are rewritten. Using one without the other would misread the object.
  void* object = static_cast<DlgNode*>(&node);
  MetaClassDescription* type = GetTypeDescription<DlgNode>();
  type->CastToConcrete(&object, &type);
  EXPECT_EQ(object, &node);
  EXPECT_EQ(type, GetTypeDescription<TestCompositeNode>());
  EXPECT_EQ(static_cast<TaskOwner&>(node).GetTypeDescription(), GetTypeDescription<TestCompositeNode>());
  EXPECT_EQ(static_cast<TaskOwner&>(node).GetMetaObject(), &node);
}

TEST_F(DlgNodeTest, CreateInstanceHandsTheInstanceAWeakNodeAndInitialisesItOnce) {
  Ptr<DlgContext> context(new DlgContext);
  // Both instances are declared outside the inner scope so that they outlive the node and can show
  // what their weak pointer reads after it is gone.
  Ptr<DlgNodeInstance> first;
  Ptr<DlgNodeInstance> second;
  {
    TestNode node;
    node.CreateInstance(first, context, Handle<Dlg>());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(static_cast<TestNodeInstance*>(first.get())->mInits, 1);
    EXPECT_EQ(context->mRefCount.load(), 1) << "the instance derives from the context, holding none of it";
    EXPECT_EQ(first->mpNode.Get(), &node);
    node.CreateInstance(second, context, Handle<Dlg>());
    EXPECT_EQ(second->mpNode.GetSlot(), first->mpNode.GetSlot()) << "the node's one slot is reused";
    // The caller's pointer is the only reference: neither the node nor the second instance keeps
    // the first one alive.
    EXPECT_EQ(first->mRefCount.load(), 1);
  }
  EXPECT_EQ(first->mpNode.Get(), nullptr) << "a destroyed node reads as null";
  first = nullptr;
  second = nullptr;
  EXPECT_EQ(context->mRefCount.load(), 1);
}

}  // namespace
