// The containers and typed instances of the dialog model: the node reader,
// the three look-up maps, the child instance's reference hook, the locked
// handle assignment and the container instances' particular behaviour.
#include <gtest/gtest.h>

#include "DlgModelTestSupport.h"
#include "dialog/dlg/AssignLockedByName.h"
#include "dialog/dlg/Dlg.h"
#include "dialog/dlg/DlgIndexMaps.h"

namespace {

using namespace dlgtest;

class DlgModelContainersTest : public DlgModelFixture {
 protected:
  // One node stored as its type's name and the object.
  static Ptr<DataStream> NodeStream(MetaClassDescription* type, void* object) {
    // Writes the layout ReadNodeObject expects: first the symbol that names the type, then the
    // object's own data. Going through the type description lets the same helper store an int32_t
    // or a child kind for the failure rows.
    return WriteWith([&](MetaStream& s) {
      Symbol name = type->mHash;
      s.SerializeSymbol(&name);
      Meta::PerformSerialize(object, type, nullptr, &s);
    });
  }
  static int32_t Read(const Ptr<DataStream>& data, Ptr<DlgNode>& out) {
    // Starts at -1, so a callback that never ran can't be mistaken for one of the reader's
    // answers. The helper returns a value, which rules out ASSERT here.
    int32_t answer = -1;
    EXPECT_TRUE(ReadWith(data, [&](MetaStream& s) { answer = Dlg::ReadNodeObject(s, out); }));
    return answer;
  }
};

TEST_F(DlgModelContainersTest, ReadNodeObjectMakesTheNamedKind) {
  TestCompositeNode stored;
  stored.mDlgObjID = Id(4);
  stored.mCases.mChildren.Add(MakeChild<TestCase>(41, "case", 410));
  Ptr<DlgNode> node;
  ASSERT_EQ(Read(NodeStream(GetTypeDescription<TestCompositeNode>(), &stored), node), 1);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->GetTypeDescription(), GetTypeDescription<TestCompositeNode>());
  EXPECT_EQ(node->GetID(), Id(4));
  // The cast relies on the kind checked two lines up. Child 41 shows that the nested child set was
  // read too, not just the node's own fields.
  EXPECT_EQ(static_cast<TestCompositeNode*>(node.get())->mCases.GetChild(0)->GetID(), Id(41));
  // A Ptr to a node doesn't own it, so whoever calls the reader has to delete the node it made.
  delete node.get();
}

TEST_F(DlgModelContainersTest, ReadNodeObjectLeavesNothingBehindOnFailure) {
  int32_t number = 3;
  TestCase notANode;
  struct Row {
    const char* mpWhat;
    Ptr<DataStream> mpData;
    int32_t mAnswer;
  };
  // Answer 0 stands for a name that leads to no node kind, 3 for a node type of which no object
  // can be made.
  const Row rows[] = {
      {"unregistered", WriteWith([](MetaStream& s) {
         Symbol name("NoSuchNodeKind");
         s.SerializeSymbol(&name);
       }),
       0},
      {"no node kind", NodeStream(GetTypeDescription<int32_t>(), &number), 0},
      {"a child kind", NodeStream(GetTypeDescription<TestCase>(), &notANode), 0},
      {"uncreatable", WriteWith([](MetaStream& s) {
         Symbol name = GetTypeDescription<DlgNode>()->mHash;  // abstract: no object
         s.SerializeSymbol(&name);
       }),
       3},
  };
  // Counted after notANode exists, so a difference at the end could only come from objects the
  // reader made and left alive.
  const int32_t liveBefore = TestCase::sLive;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.mpWhat);
    // The output starts out set, so the null check shows that a failed read clears it. The earlier
    // node is kept aside because clearing the Ptr doesn't delete it.
    Ptr<DlgNode> node(new TestNode);
    DlgNode* earlier = node.get();
    EXPECT_EQ(Read(row.mpData, node), row.mAnswer);
    EXPECT_EQ(node, nullptr);
    delete earlier;
  }
  EXPECT_EQ(TestCase::sLive, liveBefore) << "the object read was destroyed";

  // A node whose own read fails: a composite whose case set names an unknown kind.
  const Ptr<DataStream> failing = WriteWith([](MetaStream& s) {
    // This name is registered and creatable, so the failure comes from reading the node's data and
    // not from looking up its kind.
    Symbol name = GetTypeDescription<TestNode>()->mHash;
    s.SerializeSymbol(&name);  // the node's bytes end right after its name
  });
  Ptr<DlgNode> node;
  EXPECT_NE(Read(failing, node), 1);
  EXPECT_EQ(node, nullptr);
}

TEST_F(DlgModelContainersTest, ReadNodeObjectDoesNothingWhileWriting) {
  Ptr<DlgNode> node;
  int32_t answer = -1;
  WriteWith([&](MetaStream& s) { answer = Dlg::ReadNodeObject(s, node); });
  // A writing stream counts as success: the answer is 1 and the output stays untouched.
  EXPECT_EQ(answer, 1);
  EXPECT_EQ(node, nullptr);
}

TEST_F(DlgModelContainersTest, IndexMapsHashTheLowHalfAndCompareBoth) {
  EXPECT_EQ(DlgLowHash()(Id(0x1234567800000009ull)), 9u);
  EXPECT_EQ(DlgLowHash()(Symbol(0xFFFFFFFF00000002ull)), 2u);

  DlgNodeByID byID;
  TestNode a;
  TestNode b;
  // Both ids hash to 5 and so collide; only the comparison of all 64 bits keeps them apart.
  byID[Id(0x0000000100000005ull)] = &a;
  byID[Id(0x0000000200000005ull)] = &b;
  EXPECT_EQ(byID.size(), 2u) << "same low half, different ids";
  EXPECT_EQ(byID[Id(0x0000000200000005ull)], &b);
  EXPECT_EQ(byID[Id(6)], nullptr) << "a missing key is inserted with null";

  DlgOwnerByChildID owners;
  EXPECT_TRUE(owners[Id(1)].IsNull());
  DlgNodesByName byName;
  // The first use of a name creates an empty array, and nodes that share the name collect in it.
  byName[Symbol("start")].Add(&a);
  byName[Symbol("start")].Add(&b);
  EXPECT_EQ(byName[Symbol("start")].GetSize(), 2);
  EXPECT_EQ(byName[Symbol("other")].GetSize(), 0);
}

TEST_F(DlgModelContainersTest, ChildInstanceHookDeletesAtZero) {
  Ptr<DlgContext> context(new DlgContext);
  TestCase child;
  child.mDlgObjID = Id(12);
  Ptr<DlgChildInstance> instance;
  child.CreateInstance(instance, context, Handle<Dlg>(), WeakPtr<DlgNode>(), child.GetID());
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(instance->mChildID, Id(12));
  EXPECT_EQ(TestChildInstance::sLive, 1);
  {
    // Unlike a Ptr to a node or a child, a Ptr to an instance counts: 2 inside this block, 1 after
    // it, and at zero the instance is deleted.
    Ptr<DlgChildInstance> second = instance;
    EXPECT_EQ(instance->mRefCount.load(), 2);
  }
  EXPECT_EQ(instance->mRefCount.load(), 1);
  instance = nullptr;
  EXPECT_EQ(TestChildInstance::sLive, 0);
  // Only the local Ptr is left, so the deleted instance holds no reference to the context.
  EXPECT_EQ(context->mRefCount.load(), 1);
}

TEST_F(DlgModelContainersTest, AssignLockedByNameKeepsOneLockOnWhatItNames) {
  MakeNamed("first.prop");
  MakeNamed("second.prop");
  Handle<PropertySet> handle;
  AssignLockedByName(handle, String("first.prop"));
  HandleObjectInfo* first = handle.GetHandleObjectInfo();
  ASSERT_NE(first, nullptr);
  const int32_t firstLocks = first->GetLockCount();
  AssignLockedByName(handle, String("second.prop"));
  HandleObjectInfo* second = handle.GetHandleObjectInfo();
  ASSERT_NE(second, nullptr);
  // The lock moves with the name: the old resource loses exactly one and the new one gains one.
  EXPECT_EQ(first->GetLockCount(), firstLocks - 1);
  EXPECT_EQ(second->GetLockCount(), 1);
  AssignLockedByName(handle, String("second.prop"));
  EXPECT_EQ(second->GetLockCount(), 1) << "naming the same resource again keeps one lock";
  AssignLockedByName(handle, String("first.prop"));
  EXPECT_EQ(second->GetLockCount(), 0);
}

TEST_F(DlgModelContainersTest, ContainerInstancesOwnNothingAndOrderIdsUnsigned) {
  const int32_t liveBefore = TestCase::sLive;
  TestCase* child = new TestCase;
  {
    DCArray<Ptr<DlgChild>> children;
    children.Add(child);
    DCArray<Ptr<DlgChild>> copy(children);
    EXPECT_EQ(copy[0], child) << "a copy holds the same pointers";
  }
  // Two arrays that held the child are gone and it is still alive, hence the explicit delete.
  EXPECT_EQ(TestCase::sLive, liveBefore + 1) << "the array deleted nothing";
  delete child;

  // Four inserts leave three ids, as the null id is kept once. Unsigned order is 0x7FFF...,
  // 0x8000..., 0x988D...; a signed comparison would put 0x7FFF... last, because the other two have
  // their top bit set.
  Set<DlgObjID, DlgObjIDLess> ids;
  ids.insert(DlgObjID());
  ids.insert(DlgObjID());
  ids.insert(Id(0x8000000000000000ull));
  ids.insert(Id(0x7FFFFFFFFFFFFFFFull));
  EXPECT_EQ(ids.size(), 3u);
  EXPECT_EQ(*ids.rbegin(), Id(0x988D0903F713877Bull)) << "the null id's high half has its top bit set";
  EXPECT_EQ(*ids.begin(), Id(0x7FFFFFFFFFFFFFFFull));

  TestCaseSet a;
  TestCaseSet b;
  TestCaseSet c;
  Map<Symbol, Ptr<DlgChildSet>> map;
  map[Symbol(3ull)] = &c;
  map[Symbol(1ull)] = &a;
  map[Symbol(2ull)] = &b;
  // Index 5 is past the end and is ignored. Indices follow key order, not insertion order: with
  // keys 1, 2 and 3, index 1 is key 2.
  map.RemoveElement(5);
  EXPECT_EQ(map.size(), 3u);
  map.RemoveElement(1);
  EXPECT_EQ(map.count(Symbol(2ull)), 0u) << "the second-smallest key went";
  // A null value pointer stores a null Ptr under the key. Entries are found by key, so index 0
  // doesn't overwrite the first one.
  map.SetElement(0, &Symbol::EmptySymbol, nullptr, nullptr);
  EXPECT_EQ(map[Symbol()], nullptr);
  const Ptr<DlgChildSet> replacement(&b);
  // Passes a key that lies inside the map itself. It exists already, so its value is replaced and
  // the size stays 3.
  map.SetElement(0, &map.begin()->first, &replacement, nullptr);
  EXPECT_EQ(map.size(), 3u);

  DlgChildSetPtrSet sets;
  sets.insert(&a);
  sets.insert(&b);
  sets.insert(&c);
  sets.RemoveElement(5);
  EXPECT_EQ(sets.size(), 3u);
}

}  // namespace
