// Test support for the composite and choice node instances: dialogs made
// from descriptions and held loaded by the object cache, contexts on a state
// set of the fixture's own, and a root executor stepped frame by frame the
// way the dialog manager steps its runs (offered choices first, then one
// update).
//
// Element and case chains end in "Cancel Choices" nodes: in a run each
// counts itself executed and is done at once, so a chain's marker count says
// whether (and how often) the chain played.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DlgDescriptionBuild.h"
#include "core/UID.h"
#include "dialog/dlg/Dlg.h"
#include "dialog/dlg/DlgChild.h"
#include "dialog/dlg/DlgClassRegistry.h"
#include "dialog/dlg/DlgContext.h"
#include "dialog/dlg/DlgExecutor.h"
#include "dialog/dlg/DlgInstance.h"
#include "dialog/dlg/DlgNodeInstanceChoices.h"
#include "dialog/dlg/DlgStatePropKeyOwner.h"
#include "dialog/dlg/DlgVisibilityConditionsOwnerInstance.h"
#include "handles/FunctionBase.h"
#include "handles/PropertySetTestSupport.h"

namespace kinds2test {

inline DlgObjID Id(uint64_t n) { return DlgObjID(Symbol(n)); }

// A callback that counts its calls and keeps the last int32 it was given.
class CountingCallback : public FunctionBase {
 public:
  CountingCallback(int32_t* calls, int32_t* last) : mpCalls(calls), mpLast(last) {}
  bool Equals(const FunctionBase& other) const override { return &other == this; }
  void Call(const void* value, MetaClassDescription*) override {
    ++*mpCalls;
    if (value) *mpLast = *static_cast<const int32_t*>(value);
  }
  int32_t* mpCalls;
  int32_t* mpLast;
};

class Kinds2Fixture : public proptest::PropertySetFixture {
 protected:
  void SetUp() override {
    proptest::PropertySetFixture::SetUp();
    RegisterDlgClasses();
    mpState = &Make();
    mpRoot = std::make_unique<DlgExecutor>();
    mpRoot->mFlags = DlgExecutor::eDlgExecutorFlag_Root | DlgExecutor::eDlgExecutorFlag_Evaluating;
  }
  void TearDown() override {
    mpRoot.reset();  // the runs let their contexts, and so the dialogs, go
    ClearDlgClasses();
    proptest::PropertySetFixture::TearDown();
  }

  // The dialog of the description, loaded in the object cache under its
  // file name.
  Handle<Dlg> MakeDialog(const std::string& text) {
    Dlg* dlg = static_cast<Dlg*>(GetTypeDescription<Dlg>()->New());
    std::string fileName, error;
    EXPECT_TRUE(DlgDescription::Make(text, *dlg, fileName, error)) << error;
    mpDlg = dlg;
    return Handle<Dlg>(Cache().AddObject(ResourceAddress(Symbol(fileName.c_str())), dlg, GetTypeDescription<Dlg>()));
  }

  // A new run's context: its own id, the fixture's state set.
  Ptr<DlgContext> MakeContext(const Handle<Dlg>& dlg, int32_t mode = DlgContext::eModeRun) {
    return Ptr<DlgContext>(new DlgContext(dlg, mode, &mIds, Ptr<PropertySet>(mpState)));
  }

  // How often the node or child of that id ran, by the state set.
  int32_t Count(uint64_t id) {
    DlgContext reader(Handle<Dlg>(), DlgContext::eModeRun, &mIds, Ptr<PropertySet>(mpState));
    return reader.GetExecutionCount(Id(id));
  }

  // One frame of the root executor, as the manager makes it.
  void Frame() {
    std::vector<Ptr<DlgInstance>> runs(mpRoot->mInstances.begin(), mpRoot->mInstances.end());
    for (const Ptr<DlgInstance>& run : runs) DlgNodeInstanceChoices::ProcessChoices(Ptr<DlgContext>(run.get()));
    mpRoot->Update();
  }

  // Starts a run at the node and steps it until it has ended (at most
  // maxFrames frames); the frames it took, or -1 when it did not end.
  int32_t RunToEnd(const Handle<Dlg>& dlg, uint64_t node, int32_t maxFrames = 40) {
    const int32_t id = mpRoot->RunDialog(MakeContext(dlg), Id(node), false);
    if (id == -1) return -1;
    for (int32_t frame = 1; frame <= maxFrames; ++frame) {
      Frame();
      if (!mpRoot->FindInstance(id)) return frame;
    }
    return -1;
  }

  // Hides the child (or node) of that id from now on: its conditions die
  // off and its died-off state is set.
  void Hide(uint64_t id) {
    DlgChild* child = mpDlg->FindChild(Id(id));
    DlgNode* node = child ? nullptr : mpDlg->FindNode(Id(id));
    DlgStatePropKeyOwner* keys = child ? static_cast<DlgStatePropKeyOwner*>(child) : node;
    DlgVisibilityConditions* conditions = child ? &child->mVisCond : node ? &node->mVisCond : nullptr;
    ASSERT_NE(conditions, nullptr);
    conditions->mbDiesOff = true;
    DlgVisibilityConditionsOwnerInstance::RegisterStatePropKeys(keys, Id(id));
    const bool diedOff = true;
    mpState->SetKeyValue<bool>(keys->GetStatePropKey(DlgStatePropKeyOwner::eVisDiedOff), &diedOff, true);
  }

  UID::Generator mIds;
  PropertySet* mpState = nullptr;                   // the dialog state set of every run
  Dlg* mpDlg = nullptr;                             // the last dialog made (the cache owns it)
  std::unique_ptr<DlgExecutor> mpRoot;              // acts on jumps and exits, as the manager
};

}  // namespace kinds2test
