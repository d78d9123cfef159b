// Test support for the node instances of the run time's simple, script,
// chore and exchange kinds: a fixture with a scene, the script manager, the
// playback types and an in-memory dialog, contexts of every mode on a state
// set of the fixture's own, and a visitor that records which operation each
// instance reached.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "animation/playback/MixerFactories.h"
#include "animation/playback/PlaybackController.h"
#include "chore/IdleManager.h"
#include "core/UID.h"
#include "dialog/dlg/Dlg.h"
#include "dialog/dlg/DlgContext.h"
#include "dialog/dlg/DlgContextVisitor.h"
#include "dialog/dlg/DlgNode.h"
#include "dialog/dlg/DlgNodeInstance.h"
#include "dialog/dlg/DlgRequestList.h"
#include "handles/PropertySet.h"
#include "platform/base/OnesTable.h"
#include "scene/SceneTestSupport.h"
#include "types/EngineTypeRegistration.h"

namespace kinds1test {

inline DlgObjID Id(uint64_t value) { return DlgObjID(Symbol(value)); }

// Records the operation each visited instance reached, by kind name.
class RecordingVisitor : public DlgContextVisitor {
 public:
  void VisitChore(Ptr<DlgNodeInstanceChore>) override { mVisits.push_back("Chore"); }
  void VisitExchange(Ptr<DlgNodeInstanceExchange>) override { mVisits.push_back("Exchange"); }
  void VisitExit(Ptr<DlgNodeInstanceExit>) override { mVisits.push_back("Exit"); }
  void VisitIdle(Ptr<DlgNodeInstanceIdle>) override { mVisits.push_back("Idle"); }
  void VisitJump(Ptr<DlgNodeInstanceJump>) override { mVisits.push_back("Jump"); }
  void VisitLogic(Ptr<DlgNodeInstanceLogic>) override { mVisits.push_back("Logic"); }
  void VisitNotes(Ptr<DlgNodeInstanceNotes>) override { mVisits.push_back("Notes"); }
  void VisitScript(Ptr<DlgNodeInstanceScript>) override { mVisits.push_back("Script"); }
  void VisitStart(Ptr<DlgNodeInstanceStart>) override { mVisits.push_back("Start"); }
  void VisitWait(Ptr<DlgNodeInstanceWait>) override { mVisits.push_back("Wait"); }
  void VisitText(Ptr<DlgNodeInstanceText>) override { mVisits.push_back("Text"); }
  void VisitMarker(Ptr<DlgNodeInstanceMarker>) override { mVisits.push_back("Marker"); }
  void VisitStoryBoard(Ptr<DlgNodeInstanceStoryBoard>) override { mVisits.push_back("StoryBoard"); }
  void VisitNodeInstance(Ptr<DlgNodeInstance>) override { mVisits.push_back("node"); }

  std::vector<std::string> mVisits;
};

class RecordingVisitorFactory : public DlgContextVisitorFactory {
 public:
  void CreateVisitor(Ptr<DlgContextVisitor>& out) override { out = new RecordingVisitor(); }
};

// A scene, the script manager, what playing chores needs, and the dialog
// "talk.dlog" in the object cache. Contexts draw their ids from the
// fixture's generator (first id 1) and keep their state in mState.
class Kinds1Fixture : public scenetest::SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    RegisterEngineTypes();
    InitOnesTable();
    RegisterValueMixerFactories();
    mpDlg = AddDialog("talk.dlog");
  }
  void TearDown() override {
    PlaybackController::KillAll();
    IdleManager::Get().RemoveAllGroups();
    SceneFixture::TearDown();
    PlaybackController::DeleteReleased();
  }

  // A new empty dialog the object cache holds as loaded under the name.
  Dlg* AddDialog(const char* name) {
    Dlg* dlg = static_cast<Dlg*>(GetTypeDescription<Dlg>()->New());
    dlg->mName = name;
    Cache().AddObject(ResourceAddress(Symbol(name)), dlg, GetTypeDescription<Dlg>());
    return dlg;
  }
  static Handle<Dlg> HandleOf(const char* name) {
    return Handle<Dlg>(HandleBase::CreateForAddress(ResourceAddress(Symbol(name)), GetTypeDescription<Dlg>()));
  }

  // A node of kind T with the id (and name) in the dialog.
  template <class T>
  static T* AddNode(Dlg& dlg, uint64_t id, const char* name = nullptr) {
    T* node = new T;
    node->mDlgObjID = Id(id);
    if (name) node->mName = Symbol(name);
    EXPECT_TRUE(dlg.AddNode(node));
    return node;
  }

  // A new run's context on the dialog in the mode.
  Ptr<DlgContext> Context(int32_t mode, const char* dlgName = "talk.dlog") {
    return Ptr<DlgContext>(new DlgContext(HandleOf(dlgName), mode, &mGenerator, Ptr<PropertySet>(&mState)));
  }

  // The node's instance for the context, as the kind I (null when it is not one).
  template <class I>
  static Ptr<I> Make(DlgNode* node, const Ptr<DlgContext>& context) {
    Ptr<DlgNodeInstance> out;
    node->CreateInstance(out, context, Handle<Dlg>());
    return Ptr<I>(dynamic_cast<I*>(out.get()));
  }

  int32_t Executions(const DlgNode* node) {
    Ptr<DlgContext> probe = Context(DlgContext::eModeEvaluate);
    return probe->GetExecutionCount(node->mDlgObjID);
  }

  // The first request of the context's run, or null; the number of requests.
  static const DlgContext::Request* FirstRequest(const Ptr<DlgContext>& context) {
    DlgRequestList* list = context->GetRequestList();
    return list ? list->Front() : nullptr;
  }
  static int32_t RequestCount(const Ptr<DlgContext>& context) {
    DlgRequestList* list = context->GetRequestList();
    return list ? list->GetCount() : 0;
  }

  static RecordingVisitor* AddRecorder(const Ptr<DlgContext>& context) {
    static RecordingVisitorFactory sFactory;
    return static_cast<RecordingVisitor*>(context->AddVisitor(&sFactory).get());
  }

  Dlg* mpDlg = nullptr;
  UID::Generator mGenerator;
  PropertySet mState;
};

}  // namespace kinds1test
