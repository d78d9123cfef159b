// Test support for the node-dialog data model: small node kinds of the
// tests' own (the engine's kinds are built elsewhere) over the child kinds of
// DlgChildTestKinds.h, and a fixture that registers them all.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "DlgChildTestKinds.h"
#include "dialog/dlg/DlgNode.h"
#include "dialog/dlg/DlgNodeInstance.h"

namespace dlgtest {

// --- Nodes ------------------------------------------------------------------------------------

// A node kind whose class flags are chosen per object.
class TestNode : public DlgNode {
 public:
  explicit TestNode(uint32_t classFlags = 0x1) : DlgNode(1), mClassFlagsValue(classFlags) {}
  TestNode(const TestNode& other) = default;
  MetaClassDescription* GetTypeDescription() override { return ::GetTypeDescription<TestNode>(); }
  void* GetMetaObject() override { return this; }
  void CreateInstance(Ptr<DlgNodeInstance>& out, Ptr<DlgContext> context, Handle<Dlg> dlg) override {
    CreateInstanceOf<TestNodeInstance>(out, context, dlg);
  }
  Flags& GetClassFlags() override { return ClassFlags(mClassFlags, mClassFlagsValue); }
  int32_t GetClassID() override { return 3; }
  Ptr<DlgNodeClassInfo> GetClassName() override { return &sClassInfo; }

  int32_t mDuration = 0;
  uint32_t mClassFlagsValue;
  Flags mClassFlags;
  static inline DlgNodeClassInfo sClassInfo;
};

// A composite kind with two child sets, entered as "cases" and "elements";
// GetChildSets gives the elements first (the map gives the cases first).
class TestCompositeNode : public DlgNode {
 public:
  TestCompositeNode() : DlgNode(1) { EnterSets(); }
  TestCompositeNode(const TestCompositeNode& other) : DlgNode(other), mCases(other.mCases), mElements(other.mElements) {
    EnterSets();
  }
  ~TestCompositeNode() override { mChildSets.clear(); }
  MetaClassDescription* GetTypeDescription() override { return ::GetTypeDescription<TestCompositeNode>(); }
  void* GetMetaObject() override { return this; }
  void CreateInstance(Ptr<DlgNodeInstance>& out, Ptr<DlgContext> context, Handle<Dlg> dlg) override {
    CreateInstanceOf<TestNodeInstance>(out, context, dlg);
  }
  Flags& GetClassFlags() override {
    static Flags sFlags;
    return ClassFlags(sFlags, 0x62);
  }
  int32_t GetClassID() override { return 2; }
  Ptr<DlgNodeClassInfo> GetClassName() override { return &sClassInfo; }
  int32_t GetChildSets(DCArray<Ptr<DlgChildSet>>* out) override {
    out->Add(&mElements);
    out->Add(&mCases);
    return out->GetSize();
  }
  Ptr<DlgChildSet> GetChildSet() override { return &mCases; }

  TestCaseSet mCases;
  TestElementSet mElements;
  static inline DlgNodeClassInfo sClassInfo;

 private:
  void EnterSets() {
    AddChildSet(DlgChildSetName::kCases, &mCases);
    AddChildSet(DlgChildSetName::kElements, &mElements);
  }
};

}  // namespace dlgtest

template <> struct MetaTypeName<dlgtest::TestNode> { static constexpr MetaName kName{"DlgTestNode"}; };
template <> struct MetaTypeName<dlgtest::TestCompositeNode> { static constexpr MetaName kName{"DlgTestCompositeNode"}; };

template <> struct MetaBuilder<dlgtest::TestNode> {
  static constexpr MetaObjectOperations kOperations = DlgObjectOperations<dlgtest::TestNode>();
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d) {
    static MetaMemberDescription sMembers[2];
    d.AddFlags(eMetaClassFlag_Mark8);
    MetaMemberList<dlgtest::TestNode> members(d, sMembers);
    members.AddBase<DlgNode>("Baseclass_DlgNode");
    members.Add("mDuration", &dlgtest::TestNode::mDuration);
  }
};

template <> struct MetaBuilder<dlgtest::TestCompositeNode> {
  static constexpr MetaObjectOperations kOperations = DlgObjectOperations<dlgtest::TestCompositeNode>();
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d) {
    static MetaMemberDescription sMembers[3];
    d.AddFlags(eMetaClassFlag_Mark8);
    MetaMemberList<dlgtest::TestCompositeNode> members(d, sMembers);
    members.AddBase<DlgNode>("Baseclass_DlgNode");
    members.Add("mCases", &dlgtest::TestCompositeNode::mCases);
    members.Add("mElements", &dlgtest::TestCompositeNode::mElements);
  }
};

namespace dlgtest {

// The engine types registered, the test node and child kinds findable by name.
class DlgModelFixture : public DlgChildFixture {
 protected:
  void SetUp() override {
    DlgChildFixture::SetUp();
    GetTypeDescription<TestNode>();
    GetTypeDescription<TestCompositeNode>();
  }
};

}  // namespace dlgtest
