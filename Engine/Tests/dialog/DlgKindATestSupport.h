// Test support for the node kinds Exchange, Jump, Cancel Choices, Chore,
// Exit, Idle and Logic: a fixture with the engine types registered, a node
// base filled with values that differ from every default, and a
// write-read-write helper that compares the bytes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "dialog/dlg/DlgNode.h"
#include "handles/PropertySetTestSupport.h"
#include "meta/DlgObjID.h"
#include "meta/MetaSerialize.h"
#include "support/TypeTestSupport.h"

namespace dlgkindatest {

inline DlgObjID KindAId(uint64_t value) { return DlgObjID(Symbol(value)); }

// Every stored member of the node base set apart from its default; flags
// are or-ed in, so a kind's own flag values stay.
inline void FillNodeBase(DlgNode& node, uint64_t id) {
  node.mDlgObjID = KindAId(id);
  node.mPrev = DlgNodeLink(KindAId(id + 1), 3);
  node.mNext = DlgNodeLink(KindAId(id + 2), 3);
  node.mName = Symbol(("node-" + std::to_string(id)).c_str());
  node.mFlags.Set(4);
  node.mChainContextTypeID = 3;
  node.mTaskID = static_cast<uint32_t>(id) + 40;
}

// The node's own bytes when written alone.
template <class T>
typetest::Bytes NodeBytes(T& node) {
  return typetest::StreamBytes(typetest::WriteBinary(node));
}

// Writes the node, reads it into `read`, writes that again: the read answers
// 1 and both writes give the same bytes.
template <class T>
void ExpectByteRoundTrip(T& node, T& read) {
  const typetest::Bytes first = NodeBytes(node);
  ASSERT_FALSE(first.empty());
  ASSERT_EQ(typetest::ReadBinary(typetest::WriteBinary(node), read), 1);
  EXPECT_EQ(NodeBytes(read), first);
}

// The engine types registered and their node records blank before and after
// each test.
class KindAFixture : public proptest::PropertySetFixture {
 protected:
  void SetUp() override {
    proptest::PropertySetFixture::SetUp();
    DlgNodeClassInfo::ClearRegistry();
  }
  void TearDown() override {
    DlgNodeClassInfo::ClearRegistry();
    proptest::PropertySetFixture::TearDown();
  }
};

}  // namespace dlgkindatest
