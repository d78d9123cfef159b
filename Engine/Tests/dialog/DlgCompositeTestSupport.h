// Test support for the composite node kinds (Choices, Conditional, Sequence,
// Parallel) and their child kinds: a fixture with the engine types
// registered that empties the class registries afterwards, fillers that give
// every stored member of a node or child a value other than its default, and
// a byte-for-byte round trip.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "dialog/dlg/DlgChild.h"
#include "dialog/dlg/DlgChildClassInfo.h"
#include "dialog/dlg/DlgConditionSet.h"
#include "dialog/dlg/DlgConditionTime.h"
#include "dialog/dlg/DlgNode.h"
#include "dialog/dlg/DlgNodeClassInfo.h"
#include "dialog/dlg/DlgObjectProps.h"
#include "handles/PropertySet.h"
#include "handles/PropertySetTestSupport.h"
#include "support/TypeTestSupport.h"

namespace dlgcomptest {

inline DlgObjID CompId(uint64_t value) { return DlgObjID(Symbol(value)); }

// The engine types registered; the class registries start and end empty.
class CompositeFixture : public proptest::PropertySetFixture {
 protected:
  void SetUp() override {
    proptest::PropertySetFixture::SetUp();
    DlgNodeClassInfo::ClearRegistry();
    DlgChildClassInfo::ClearRegistry();
  }
  void TearDown() override {
    DlgNodeClassInfo::ClearRegistry();
    DlgChildClassInfo::ClearRegistry();
    proptest::PropertySetFixture::TearDown();
  }
};

inline void PutUserInt(DlgObjectPropsOwner& owner, const char* key, int32_t value) {
  owner.mDlgObjectProps.GetProps(DlgObjectProps::eUserProps)->SetKeyValue<int32_t>(Symbol(key), &value, true);
}

inline int32_t GetUserInt(DlgObjectPropsOwner& owner, const char* key) {
  int32_t value = -1;
  PropertySet* props = owner.mDlgObjectProps.FindProps(DlgObjectProps::eUserProps);
  if (props) props->GetKeyValue<int32_t>(Symbol(key), &value, 1);
  return value;
}

// Every stored member of the child part set from seed: id seed, chain start
// seed + 1000, parent seed + 2000, a name, visibility conditions and a user
// property "Seed".
inline void FillChild(DlgChild& child, uint64_t seed, const char* name) {
  child.mDlgObjID = CompId(seed);
  child.mLink = DlgNodeLink(CompId(seed + 1000), 2);
  child.mName = Symbol(name);
  child.mParent = DlgNodeLink(CompId(seed + 2000), 3);
  child.mVisCond.mbDiesOff = true;
  child.mVisCond.mScriptVisCond = "IsLate()";
  child.mVisCond.mDownstreamVisCond.mMaxNumNodeEvals = 40;
  child.mVisCond.mDownstreamVisCond.mNodeTypeFlags = Flags(0x800);
  PutUserInt(child, "Seed", static_cast<int32_t>(seed));
}

// The child part as FillChild left it (the parent link is stored too).
inline void ExpectFilledChild(DlgChild& child, uint64_t seed, const char* name) {
  SCOPED_TRACE(name);
  EXPECT_EQ(child.GetID(), CompId(seed));
  EXPECT_EQ(child.mLink.GetID(), CompId(seed + 1000));
  EXPECT_EQ(child.mName, Symbol(name));
  EXPECT_EQ(child.mParent.GetID(), CompId(seed + 2000));
  EXPECT_TRUE(child.mVisCond.mbDiesOff);
  EXPECT_EQ(child.mVisCond.mDownstreamVisCond.mMaxNumNodeEvals, 40);
  EXPECT_EQ(GetUserInt(child, "Seed"), static_cast<int32_t>(seed));
}

// Every stored member of the node part set to a value other than its default.
inline void FillNode(DlgNode& node) {
  node.mDlgObjID = CompId(7);
  node.mPrev = DlgNodeLink(CompId(5), 2);
  node.mNext = DlgNodeLink(CompId(9), 2);
  node.mName = Symbol("crossroads");
  node.mFlags.mFlags = 4;
  node.mChainContextTypeID = 2;
  node.mTaskID = 77;
  node.mVisCond.mScriptVisCond = "IsOpen()";
  PutUserInt(node, "Mood", 3);
}

inline void ExpectFilledNode(DlgNode& node) {
  EXPECT_EQ(node.GetID(), CompId(7));
  EXPECT_EQ(node.mPrev.GetID(), CompId(5));
  EXPECT_EQ(node.mNext.GetID(), CompId(9));
  EXPECT_EQ(node.mName, Symbol("crossroads"));
  EXPECT_EQ(node.mFlags.mFlags, 4u);
  EXPECT_EQ(node.mChainContextTypeID, 2);
  EXPECT_EQ(node.mTaskID, 77u);
  EXPECT_EQ(GetUserInt(node, "Mood"), 3);
}

// A timed condition with a non-default id and duration.
inline DlgConditionTime* AddTimeCondition(DlgConditionSet& set, uint64_t id, float seconds) {
  auto* condition = new DlgConditionTime();
  condition->mDlgObjID = CompId(id);
  condition->mSeconds = seconds;
  set.mConditions.Add(Ptr<DlgCondition>(condition));
  return condition;
}

// Writes the object, reads the bytes into `read` (answer 1) and writes that
// again: both writes must give the same bytes.
template <class T>
void ExpectBytesRoundTrip(T& written, T& read) {
  const typetest::Bytes first = typetest::StreamBytes(typetest::WriteBinary(written));
  ASSERT_FALSE(first.empty());
  ASSERT_EQ(typetest::ReadBinary(typetest::WriteBinary(written), read), 1);
  EXPECT_EQ(typetest::StreamBytes(typetest::WriteBinary(read)), first);
}

// A copy made the way a child set clones its children and the dialog copies
// a node: through the type's own New and CopyConstruct entries. Deleted by
// the caller through the type.
template <class T>
T* CopyThroughType(T& source) {
  MetaClassDescription* type = GetTypeDescription<T>();
  void* block = type->New();
  if (!block) return nullptr;
  type->Destroy(block);
  type->CopyConstruct(block, &source);
  return static_cast<T*>(block);
}

}  // namespace dlgcomptest
