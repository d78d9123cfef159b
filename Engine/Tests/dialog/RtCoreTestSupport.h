// Test support for the node-dialog run-time core (contexts, node and child
// instances, conditions, visibility, visitors): a fixture with the handle
// table, Lua and the engine types, a manual clock for the time conditions,
// a dialog registered in the handle table, and small instance and visitor
// kinds of the tests' own.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DlgModelTestSupport.h"
#include "dialog/dlg/Dlg.h"
#include "dialog/dlg/DlgContext.h"
#include "dialog/dlg/DlgContextVisitor.h"
#include "dialog/dlg/DlgNodeInstance.h"
#include "dialog/dlg/DlgRequestList.h"
#include "dialog/dlg/DlgTickSource.h"
#include "gamelogic/SaveLoadManager.h"
#include "handles/HandleTable.h"
#include "scene/SceneTestSupport.h"
#include "types/EngineTypeRegistration.h"

namespace rtcoretest {

// A node instance with the full frame: counts its node on the first step,
// then is done; counts its Stop calls.
class FullFrameInstance : public DlgNodeInstance {
 public:
  using DlgNodeInstance::DlgNodeInstance;
  int32_t Update() override {
    if (!BeginFullFrame()) return eStatusStopped;
    if (mStatus == eStatusReady) {
      if (DlgNode* node = mpNode.Get()) IncrementExecutionCount(node->GetID());
    }
    return mStatus = eStatusDone;
  }
  void Stop() override { ++mStops; }
  int32_t mStops = 0;
};

// A visitor that records what reached it.
class RecordingVisitor : public DlgContextVisitor {
 public:
  void VisitContext(Ptr<DlgContext> context) override { mContexts.push_back(context.get()); }
  void VisitNodeInstance(Ptr<DlgNodeInstance> instance) override { mNodes.push_back(instance.get()); }
  void VisitChildInstance(Ptr<DlgChildInstance> instance) override { mChildren.push_back(instance.get()); }
  std::vector<const void*> mContexts;
  std::vector<const void*> mNodes;
  std::vector<const void*> mChildren;
};

class RecordingVisitorFactory : public DlgContextVisitorFactory {
 public:
  void CreateVisitor(Ptr<DlgContextVisitor>& out) override { out = new RecordingVisitor; }
};

class RtCoreFixture : public scenetest::SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    RegisterEngineTypes();
    DlgTickSource::Set(&mClock);
    mState = scenetest::MakeSet("rtcore state.prop");
    mDlg = std::make_unique<Dlg>();
    mOther = std::make_unique<Dlg>();
    mDlgHandle = Register(*mDlg, "rtcore.dlog");
    mOtherHandle = Register(*mOther, "rtcore other.dlog");
  }
  void TearDown() override {
    gDlgRunGenerator.Reset();
    DlgTickSource::Set(nullptr);
    mDlgHandle = Handle<Dlg>();
    mOtherHandle = Handle<Dlg>();
    mDlg.reset();
    mOther.reset();
    mState = Handle<PropertySet>();
    SaveLoadManager::Shutdown();
    SceneFixture::TearDown();
  }

  // The dialog registered under name (owned by the test).
  static Handle<Dlg> Register(Dlg& dlg, const char* name) {
    dlg.mName = name;
    return Handle<Dlg>(HandleTable::Get()->CreateHandleForObject(&dlg, GetTypeDescription<Dlg>(), false, Symbol(name)));
  }

  // A new run on the fixture's dialog and state set, ids from the tests'
  // generator.
  Ptr<DlgContext> NewRun(int32_t mode = DlgContext::eModeRun) {
    return Ptr<DlgContext>(new DlgContext(mDlgHandle, mode, &gDlgRunGenerator, Ptr<PropertySet>(mState.Get())));
  }
  // A new run on the fixture's dialog and the saved dialog state.
  Ptr<DlgContext> NewRunOnSavedState() {
    return Ptr<DlgContext>(new DlgContext(mDlgHandle, DlgContext::eModeRun, &gDlgRunGenerator, nullptr));
  }
  // A node of the fixture's dialog with a fresh id.
  dlgtest::TestNode* AddNode() {
    auto* node = new dlgtest::TestNode;
    node->GetID() = DlgObjID(Symbol(static_cast<uint64_t>(0x1000 + mDlg->GetNumNodes())));
    EXPECT_TRUE(mDlg->AddNode(node));
    return node;
  }
  Ptr<FullFrameInstance> Instance(const Ptr<DlgContext>& parent, DlgNode* node) {
    Ptr<FullFrameInstance> instance(new FullFrameInstance(parent, Handle<Dlg>(), WeakPtr<DlgNode>(node)));
    instance->Init();
    return instance;
  }

  static inline UID::Generator gDlgRunGenerator;
  DlgManualTickSource mClock;
  Handle<PropertySet> mState;
  std::unique_ptr<Dlg> mDlg;
  std::unique_ptr<Dlg> mOther;
  Handle<Dlg> mDlgHandle;
  Handle<Dlg> mOtherHandle;
};

}  // namespace rtcoretest
