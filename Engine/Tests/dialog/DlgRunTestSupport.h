// Test support for dialog runs: a node kind of the tests' own whose instance
// follows a small program (the statuses its updates answer, the request it
// posts, whether it is hidden), a composite kind that runs a chosen chain
// through an organizer, a dialog held in the handle table, and a log that
// every instance and callback writes to.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "DlgModelTestSupport.h"
#include "DlgResTestSupport.h"
#include "dialog/dlg/Dlg.h"
#include "dialog/dlg/DlgChildInstance.h"
#include "dialog/dlg/DlgContext.h"
#include "dialog/dlg/DlgExecutor.h"
#include "dialog/dlg/DlgInstance.h"
#include "dialog/dlg/DlgNodeInstance.h"
#include "dialog/dlg/DlgNodeInstanceOrganizer.h"
#include "dialog/dlg/DlgRequestList.h"
#include "handles/FunctionBase.h"
#include "handles/HandleObjectInfo.h"

namespace rtrunstest {

// What the instances and callbacks did, in order ("update 3", "end 7", ...).
inline std::vector<std::string>& Log() {
  static std::vector<std::string> sLog;
  return sLog;
}
inline void Note(const std::string& entry) { Log().push_back(entry); }
inline int32_t CountOf(const std::string& entry) {
  int32_t n = 0;
  for (const std::string& e : Log()) n += e == entry ? 1 : 0;
  return n;
}

inline DlgObjID RunId(uint64_t value) { return DlgObjID(Symbol(value)); }

class StepNode;

// The run-time side of StepNode: each Update notes "update <id>", runs the
// node's hook, then answers the next status of the node's program (the last
// one again once the program is used up; 3 when it is empty).
class StepInstance : public DlgNodeInstance {
 public:
  StepInstance(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg, const WeakPtr<DlgNode>& node)
      : DlgNodeInstance(parent, dlg, node) {}
  int32_t Update() override;
  void Terminate() override;
  void Pause() override;
  void Resume() override;
  bool EvaluateVisibility(DlgStatePropKeyOwner* keys, Ptr<DlgContext> context) override;
  int32_t mStep = 0;
};

// A node kind of the tests: id, next id, class id and program.
class StepNode : public DlgNode {
 public:
  StepNode() : DlgNode(1) {}
  MetaClassDescription* GetTypeDescription() override { return ::GetTypeDescription<dlgtest::TestNode>(); }
  void* GetMetaObject() override { return this; }
  void CreateInstance(Ptr<DlgNodeInstance>& out, Ptr<DlgContext> context, Handle<Dlg> dlg) override {
    ++mInstancesMade;
    CreateInstanceOf<StepInstance>(out, context, dlg);
  }
  Flags& GetClassFlags() override { return ClassFlags(mClassFlags, 0x1); }
  int32_t GetClassID() override { return mClassID; }
  Ptr<DlgNodeClassInfo> GetClassName() override { return &dlgtest::TestNode::sClassInfo; }

  uint64_t Number() const { return mDlgObjID.mID.GetCRC(); }

  std::vector<int32_t> mProgram;                   // statuses answered by successive updates
  std::function<void(StepInstance&)> mOnUpdate;    // run before the status is answered
  bool mbHidden = false;                           // the visibility test fails
  int32_t mClassID = 3;
  int32_t mInstancesMade = 0;
  Flags mClassFlags;
};

inline int32_t StepInstance::Update() {
  VisitOnce();
  auto* node = static_cast<StepNode*>(mpNode.Get());
  if (!node) return mStatus = 3;
  Note("update " + std::to_string(node->Number()));
  if (node->mOnUpdate) node->mOnUpdate(*this);
  const std::vector<int32_t>& program = node->mProgram;
  if (program.empty()) return mStatus = 3;
  const size_t index = static_cast<size_t>(mStep) < program.size() ? static_cast<size_t>(mStep) : program.size() - 1;
  ++mStep;
  return mStatus = program[index];
}
inline void StepInstance::Terminate() {
  if (auto* node = static_cast<StepNode*>(mpNode.Get())) Note("terminate " + std::to_string(node->Number()));
}
inline void StepInstance::Pause() {
  if (auto* node = static_cast<StepNode*>(mpNode.Get())) Note("pause " + std::to_string(node->Number()));
}
inline void StepInstance::Resume() {
  if (auto* node = static_cast<StepNode*>(mpNode.Get())) Note("resume " + std::to_string(node->Number()));
}
inline bool StepInstance::EvaluateVisibility(DlgStatePropKeyOwner*, Ptr<DlgContext>) {
  auto* node = static_cast<StepNode*>(mpNode.Get());
  return !node || !node->mbHidden;
}

// A composite of the tests that runs one chain through its organizer: the
// chain starting at mChainStart in mChainDlg (the composite's own dialog when
// empty).
class ChainNode;

class ChainInstance : public DlgNodeInstance, public DlgNodeInstanceOrganizer {
 public:
  ChainInstance(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg, const WeakPtr<DlgNode>& node)
      : DlgNodeInstance(parent, dlg, node) {}
  int32_t Update() override;
  void GetNextNodeID(DlgObjID& outNode, int32_t mode, DlgObjID& outChild, bool visit, bool notify,
                     Handle<Dlg>* dlg) override;
  void GetOrganizer(Ptr<DlgInstance>& out) override {
    out = mExecutor.GetInstanceCount() == 1 ? *mExecutor.mInstances.begin() : Ptr<DlgInstance>();
  }
  void Terminate() override { mExecutor.StopAll(); }
  int32_t mLastMode = 0;
  bool mbLastNotify = false;
};

class ChainNode : public DlgNode {
 public:
  ChainNode() : DlgNode(1) {}
  MetaClassDescription* GetTypeDescription() override { return ::GetTypeDescription<dlgtest::TestNode>(); }
  void* GetMetaObject() override { return this; }
  void CreateInstance(Ptr<DlgNodeInstance>& out, Ptr<DlgContext> context, Handle<Dlg> dlg) override {
    CreateInstanceOf<ChainInstance>(out, context, dlg);
  }
  Flags& GetClassFlags() override { return ClassFlags(mClassFlags, 0x1); }
  int32_t GetClassID() override { return 12; }
  Ptr<DlgNodeClassInfo> GetClassName() override { return &dlgtest::TestNode::sClassInfo; }

  DlgObjID mChainStart;                            // null: nothing to run
  Handle<Dlg> mChainDlg;                           // empty: the composite's dialog
  Flags mClassFlags;
};

inline int32_t ChainInstance::Update() {
  VisitOnce();
  return mStatus = DlgNodeInstanceOrganizer::Update(Ptr<DlgNodeInstance>(this));
}

inline void ChainInstance::GetNextNodeID(DlgObjID& outNode, int32_t mode, DlgObjID& outChild, bool, bool notify,
                                         Handle<Dlg>* dlg) {
  mLastMode = mode;
  mbLastNotify = notify;
  outChild = DlgObjID::Null;
  auto* node = static_cast<ChainNode*>(mpNode.Get());
  outNode = node ? node->mChainStart : DlgObjID::Null;
  if (node && dlg && !node->mChainDlg.IsNull()) *dlg = node->mChainDlg;
}

// A composite of class 1 (the Choices kind's id) whose instance passes at
// once and makes child instances of its cases; each case heads a chain.
class ForkNode : public DlgNode {
 public:
  ForkNode() : DlgNode(1) { AddChildSet(DlgChildSetName::kCases, &mCases); }
  ~ForkNode() override { mChildSets.clear(); }
  MetaClassDescription* GetTypeDescription() override { return ::GetTypeDescription<dlgtest::TestNode>(); }
  void* GetMetaObject() override { return this; }
  void CreateInstance(Ptr<DlgNodeInstance>& out, Ptr<DlgContext> context, Handle<Dlg> dlg) override;
  Flags& GetClassFlags() override { return ClassFlags(mClassFlags, 0x1); }
  int32_t GetClassID() override { return 1; }
  Ptr<DlgNodeClassInfo> GetClassName() override { return &dlgtest::TestNode::sClassInfo; }
  int32_t GetChildSets(DCArray<Ptr<DlgChildSet>>* out) override {
    out->Add(&mCases);
    return out->GetSize();
  }
  Ptr<DlgChildSet> GetChildSet() override { return &mCases; }

  dlgtest::TestCaseSet mCases;
  Flags mClassFlags;
};

class ForkInstance : public DlgNodeInstance {
 public:
  ForkInstance(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg, const WeakPtr<DlgNode>& node)
      : DlgNodeInstance(parent, dlg, node) {}
  int32_t Update() override {
    VisitOnce();
    return mStatus = 3;
  }
  void FindChildInstance(Ptr<DlgChildInstance>& out, DlgObjID childID) override {
    out = nullptr;
    auto* node = static_cast<ForkNode*>(mpNode.Get());
    if (!node) return;
    for (const Ptr<DlgChild>& child : node->mCases.mChildren) {
      if (child && child->GetID() == childID) {
        child->CreateInstance(out, Ptr<DlgContext>(this), Handle<Dlg>(), WeakPtr<DlgNode>(node), childID);
      }
    }
  }
};

inline void ForkNode::CreateInstance(Ptr<DlgNodeInstance>& out, Ptr<DlgContext> context, Handle<Dlg> dlg) {
  CreateInstanceOf<ForkInstance>(out, context, dlg);
}

// A dialog held in the handle table under a name of its own.
struct HeldRunDialog {
  explicit HeldRunDialog(HandleTable& table)
      : mHandle(table.CreateHandleForObject(&mDlg, GetTypeDescription<Dlg>(), false, NextName())) {}
  ~HeldRunDialog() {
    if (HandleObjectInfo* record = mHandle.GetHandleObjectInfo()) {
      record->SetLocked(false);
      record->SetObject(nullptr);
    }
  }
  static Symbol NextName() {
    static int sCount = 0;
    return Symbol(String::Format("runs%d.dlog", ++sCount));
  }
  // A step node with that id, linked to next (0: the chain's end).
  StepNode* Step(uint64_t id, uint64_t next, std::vector<int32_t> program = {}) {
    auto* node = new StepNode;
    node->mDlgObjID = RunId(id);
    node->mNext.mDlgObjID = next ? RunId(next) : DlgObjID::Null;
    node->mProgram = std::move(program);
    mDlg.AddNode(node);
    return node;
  }
  ChainNode* Chain(uint64_t id, uint64_t next, uint64_t chainStart) {
    auto* node = new ChainNode;
    node->mDlgObjID = RunId(id);
    node->mNext.mDlgObjID = next ? RunId(next) : DlgObjID::Null;
    node->mChainStart = chainStart ? RunId(chainStart) : DlgObjID::Null;
    mDlg.AddNode(node);
    return node;
  }
  // A fork node whose cases (ids caseIDs[i]) head the chains starting at
  // chainStarts[i].
  ForkNode* Fork(uint64_t id, uint64_t next, std::vector<std::pair<uint64_t, uint64_t>> cases) {
    auto* node = new ForkNode;
    node->mDlgObjID = RunId(id);
    node->mNext.mDlgObjID = next ? RunId(next) : DlgObjID::Null;
    for (const auto& [caseID, chainStart] : cases) {
      node->mCases.mChildren.Add(Ptr<DlgChild>(dlgtest::MakeChild<dlgtest::TestCase>(caseID, "case", chainStart)));
    }
    mDlg.AddNode(node);
    return node;
  }
  StepNode* Get(uint64_t id) const { return static_cast<StepNode*>(mDlg.FindNode(RunId(id))); }

  Dlg mDlg;
  Handle<Dlg> mHandle;
};

// Records every int32 callback as "<name> <id>".
template <const char* kName>
void NoteId(int32_t id) {
  Note(std::string(kName) + " " + std::to_string(id));
}
template <const char* kName>
FunctionBase* NoteIdFunction() {
  return new FunctionImpl<void (*)(int32_t)>(&NoteId<kName>);
}
inline constexpr char kEnd[] = "end";
inline constexpr char kWaiter[] = "waiter";
inline constexpr char kDialogBegin[] = "dialog-begin";
inline constexpr char kDialogEnd[] = "dialog-end";

// An executor that notes its removals.
class NotingExecutor : public DlgExecutor {
 public:
  explicit NotingExecutor(uint32_t flags = eDlgExecutorFlag_Root | eDlgExecutorFlag_Evaluating) { mFlags = flags; }
  ~NotingExecutor() override { RemoveAllInstances(); }
  void OnInstanceRemoved(const Ptr<DlgInstance>& instance) override {
    Note("removed " + std::to_string(instance->miUniqueID));
  }
};

// The dialog-model types, a clean log and a generator of run ids; each test
// makes its own dialogs.
class RunFixture : public dlgrestest::DlgResFixture {
 protected:
  void SetUp() override {
    dlgrestest::DlgResFixture::SetUp();
    Log().clear();
  }
  void TearDown() override {
    Log().clear();
    dlgrestest::DlgResFixture::TearDown();
  }
  // A new run context on the dialog (mode 1 by default), drawing its id from
  // this fixture's generator, with a state set of the test's own.
  Ptr<DlgContext> NewContext(const HeldRunDialog& dialog, int32_t mode = DlgContext::eModeRun) {
    return Ptr<DlgContext>(new DlgContext(dialog.mHandle, mode, &mGenerator, Ptr<PropertySet>(&mState)));
  }

  UID::Generator mGenerator;
  PropertySet mState;
};

}  // namespace rtrunstest
