// Test support for the node-dialog children: small child and child-set kinds
// of the tests' own (the engine's kinds are built elsewhere), counted
// run-time instances, a fixture with the engine types registered, and
// helpers that write and read objects through whole meta streams.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "dialog/dlg/DlgChild.h"
#include "dialog/dlg/DlgChildInstance.h"
#include "dialog/dlg/DlgChildSet.h"
#include "dialog/dlg/DlgNodeInstance.h"
#include "handles/PropertySetTestSupport.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "support/TypeTestSupport.h"

namespace dlgtest {

// --- Run-time instances ------------------------------------------------------------------------

struct TestNodeInstance : DlgNodeInstance {
  using DlgNodeInstance::DlgNodeInstance;
  void Init() override { ++mInits; }
  int32_t Update() override {
    BeginShortFrame();
    return mStatus = eStatusDone;
  }
  int32_t mInits = 0;
};

struct TestChildInstance : DlgChildInstance {
  TestChildInstance(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg, const WeakPtr<DlgNode>& node,
                    const DlgObjID& id)
      : DlgChildInstance(parent, dlg, node, id) {
    ++sLive;
  }
  ~TestChildInstance() override { --sLive; }
  static inline int32_t sLive = 0;
};

// --- Children ---------------------------------------------------------------------------------

// A child kind with a value of its own, counting the objects alive.
class TestCase : public DlgChild {
 public:
  TestCase() { ++sLive; }
  TestCase(const TestCase& other) : DlgChild(other), mValue(other.mValue) { ++sLive; }
  ~TestCase() override { --sLive; }
  MetaClassDescription* GetTypeDescription() override { return ::GetTypeDescription<TestCase>(); }
  void* GetMetaObject() override { return this; }
  int32_t GetClassID() override { return 104; }
  Ptr<DlgChildClassInfo> GetClassName() override { return &sClassInfo; }
  void CreateInstance(Ptr<DlgChildInstance>& out, Ptr<DlgContext> parent, Handle<Dlg> dlg, WeakPtr<DlgNode> node,
                      DlgObjID childID) override {
    CreateInstanceOf<TestChildInstance>(out, parent, dlg, node, childID);
  }
  const String& GetTextKeyword() override { return sKeyword; }

  int32_t mValue = 0;
  static inline DlgChildClassInfo sClassInfo;
  static inline const String sKeyword{"Case:"};
  static inline int32_t sLive = 0;
};

// A child kind without members of its own, whose writing fails when asked.
class TestElement : public DlgChild {
 public:
  MetaClassDescription* GetTypeDescription() override { return ::GetTypeDescription<TestElement>(); }
  void* GetMetaObject() override { return this; }
  int32_t GetClassID() override { return 103; }
  Ptr<DlgChildClassInfo> GetClassName() override { return &sClassInfo; }
  void CreateInstance(Ptr<DlgChildInstance>& out, Ptr<DlgContext>, Handle<Dlg>, WeakPtr<DlgNode>, DlgObjID) override {
    out = nullptr;
  }
  const String& GetTextKeyword() override { return sKeyword; }

  bool mbFailWrite = false;                        // not described: the serialiser's switch
  static inline DlgChildClassInfo sClassInfo;
  static inline const String sKeyword{"Element:"};
};

// --- Child sets -------------------------------------------------------------------------------

class TestCaseSet : public DlgChildSet {
 public:
  MetaClassDescription* GetChildTypeDescription() override { return ::GetTypeDescription<TestCase>(); }
  MetaClassDescription* GetTypeDescription() override { return ::GetTypeDescription<TestCaseSet>(); }
};

class TestElementSet : public DlgChildSet {
 public:
  MetaClassDescription* GetChildTypeDescription() override { return ::GetTypeDescription<TestElement>(); }
  MetaClassDescription* GetTypeDescription() override { return ::GetTypeDescription<TestElementSet>(); }
};

}  // namespace dlgtest

template <> struct MetaTypeName<dlgtest::TestCase> { static constexpr MetaName kName{"DlgTestCase"}; };
template <> struct MetaTypeName<dlgtest::TestElement> { static constexpr MetaName kName{"DlgTestElement"}; };
template <> struct MetaTypeName<dlgtest::TestCaseSet> { static constexpr MetaName kName{"DlgTestCaseSet"}; };
template <> struct MetaTypeName<dlgtest::TestElementSet> { static constexpr MetaName kName{"DlgTestElementSet"}; };


template <> struct MetaBuilder<dlgtest::TestCase> {
  static constexpr MetaObjectOperations kOperations = DlgObjectOperations<dlgtest::TestCase>();
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d) {
    static MetaMemberDescription sMembers[2];
    MetaMemberList<dlgtest::TestCase> members(d, sMembers);
    members.AddBase<DlgChild>("Baseclass_DlgChild");
    members.Add("mValue", &dlgtest::TestCase::mValue);
  }
};

template <> struct MetaBuilder<dlgtest::TestElement> {
  static constexpr MetaObjectOperations kOperations = DlgObjectOperations<dlgtest::TestElement>();
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static int32_t Serialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream) {
    MetaStream* stream = static_cast<MetaStream*>(pStream);
    if (stream->GetMode() == MetaStream::eMode_Write && static_cast<dlgtest::TestElement*>(pObj)->mbFailWrite) {
      return eMetaOpResult_Failed;
    }
    return Meta::SerializeMembers(pObj, d, m, pStream);
  }
  static void BuildTypeDescription(MetaClassDescription& d) {
    static MetaMemberDescription sMembers[1];
    static MetaOperationDescription sOperations[1];
    MetaMemberList<dlgtest::TestElement>(d, sMembers).AddBase<DlgChild>("Baseclass_DlgChild");
    MetaOperationList(d, sOperations).Add(eMetaOp_Serialize, &Serialize);
  }
};

template <> struct MetaBuilder<dlgtest::TestCaseSet> {
  static void BuildTypeDescription(MetaClassDescription& d) {
    static MetaMemberDescription sMembers[1];
    MetaMemberList<dlgtest::TestCaseSet>(d, sMembers).AddBase<DlgChildSet>("Baseclass_DlgChildSet");
  }
};

template <> struct MetaBuilder<dlgtest::TestElementSet> {
  static void BuildTypeDescription(MetaClassDescription& d) {
    static MetaMemberDescription sMembers[1];
    MetaMemberList<dlgtest::TestElementSet>(d, sMembers).AddBase<DlgChildSet>("Baseclass_DlgChildSet");
  }
};

namespace dlgtest {

// The engine types registered, the test child kinds findable by name.
class DlgChildFixture : public proptest::PropertySetFixture {
 protected:
  void SetUp() override {
    proptest::PropertySetFixture::SetUp();
    GetTypeDescription<TestCase>();
    GetTypeDescription<TestElement>();
    GetTypeDescription<TestCaseSet>();
    GetTypeDescription<TestElementSet>();
  }
};

// Writes through body into one whole binary stream; its bytes, or null when
// the stream could not be made.
inline Ptr<DataStream> WriteWith(const std::function<void(MetaStream&)>& body) {
  MetaStream writer;
  if (!writer.BeginWriteToMemory(ResourceAddress(Symbol("dlg-test")), 0)) return nullptr;
  body(writer);
  return writer.CloseToDataStream();
}

// Reads through body from the stream; false when it does not open.
inline bool ReadWith(const Ptr<DataStream>& data, const std::function<void(MetaStream&)>& body) {
  MetaStream reader;
  if (!data || !reader.Open(data, MetaStream::eMode_Read, 0)) return false;
  body(reader);
  reader.Close();
  return true;
}

// The object written through its own type: the stream's bytes.
template <class T>
typetest::Bytes BytesOf(T& object) {
  return typetest::StreamBytes(typetest::WriteBinary(object));
}

// A child of kind T with an id, a name and the first node of its chain.
template <class T>
T* MakeChild(uint64_t id, const char* name, uint64_t chainStart) {
  T* child = new T;
  child->mDlgObjID = DlgObjID(Symbol(id));
  child->mName = Symbol(name);
  child->mLink.mDlgObjID = DlgObjID(Symbol(chainStart));
  return child;
}

inline DlgObjID Id(uint64_t value) { return DlgObjID(Symbol(value)); }

}  // namespace dlgtest
