// Tests of the node and child instances' base: status, stop marks, the
// full frame's visibility gate for visitors, node callbacks and downstream
// visibility.
#include <gtest/gtest.h>

#include <string>

#include "RtCoreTestSupport.h"
#include "dialog/dlg/DlgChildInstance.h"
#include "dialog/dlg/DlgManager.h"
#include "dialog/dlg/DlgStatePropKeyOwner.h"
#include "script/Lua.h"

namespace rtcoretest {
namespace {

// Runs node and child instances step by step against a small dialog and checks their status, what
// visitors see and what Lua callbacks receive. A test adds a node to mDlg, starts a run with
// NewRun, ties the two with Instance and then drives Update or the notify calls. Several tests
// call mDlg.reset() halfway, because an instance can outlive its node and must still answer. The
// callback tables are static members of DlgManager and so are shared between tests, which is why
// TearDown empties them.
class DlgNodeInstanceTest : public RtCoreFixture {
 protected:
  void TearDown() override {
    DlgManager::sNodeBeginCallbacks.clear();
    DlgManager::sNodeEndCallbacks.clear();
    RtCoreFixture::TearDown();
  }
  // Reads a Lua global as text and leaves the stack as it found it. The string is copied before
  // the pop, since Lua may free the text once it is off the stack. An unset global gives "<nil>",
  // which keeps it apart from an empty string.
  std::string Global(const char* name) {
    lua_getglobal(L, name);
    size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    std::string value = text ? std::string(text, length) : std::string("<nil>");
    lua_pop(L, 1);
    return value;
  }
};

TEST_F(DlgNodeInstanceTest, ANewInstanceIsReadyAndItsOwnActiveInstance) {
  dlgtest::TestNode* node = AddNode();
  Ptr<DlgContext> run = NewRun();
  Ptr<FullFrameInstance> instance = Instance(run, node);
  EXPECT_EQ(instance->GetStatus(), DlgNodeInstance::eStatusReady);
  EXPECT_FALSE(instance->mbStopMarked);
  Ptr<DlgNodeInstance> active;
  instance->GetActiveInstance(active);
  EXPECT_EQ(active.get(), instance.get());
  Ptr<DlgChildInstance> child;
  instance->FindChildInstance(child, DlgObjID());
  EXPECT_EQ(child, nullptr);
  DlgObjID running;
  EXPECT_FALSE(instance->HasRunningChild(running));
  EXPECT_TRUE(running.IsNull()) << "nothing written";
  EXPECT_EQ(instance->GetNode().Get(), node);
  EXPECT_EQ(instance->miUniqueID, run->miUniqueID);
  EXPECT_NE(node->GetStatePropKey(DlgStatePropKeyOwner::eVisDiedOff), Symbol::EmptySymbol) << "Init";

  // One step finishes this plain node, and that same step raises the run's execution count for it
  // from 0 to 1.
  EXPECT_EQ(instance->Update(), DlgNodeInstance::eStatusDone);
  EXPECT_EQ(run->GetExecutionCount(node->GetID()), 1);
}

TEST_F(DlgNodeInstanceTest, AMarkedInstanceStopsOnceAndStaysStopped) {
  Ptr<FullFrameInstance> instance = Instance(NewRun(), AddNode());
  instance->mbStopMarked = true;
  EXPECT_EQ(instance->Update(), DlgNodeInstance::eStatusStopped);
  EXPECT_EQ(instance->Update(), DlgNodeInstance::eStatusStopped);
  // Two updates but one stop: the second sees the stopped status and does not stop again.
  // Terminate has no such guard, so it raises the count to 2.
  EXPECT_EQ(instance->mStops, 1);
  EXPECT_EQ(instance->GetStatus(), DlgNodeInstance::eStatusStopped);
  instance->Terminate();
  EXPECT_EQ(instance->mStops, 2) << "Terminate is Stop in the base";
}

TEST_F(DlgNodeInstanceTest, AHiddenNodeIsShownToVisitorsOnlyOnceVisible) {
  dlgtest::TestNode* node = AddNode();
  // The global is unset at first, so the condition reads nil and the node is hidden. Setting it
  // later changes the outcome with no new instance, as the condition is tested again on a later
  // step.
  node->mVisCond.mScriptVisCond = "gShow";
  RecordingVisitorFactory factory;
  Ptr<DlgContext> run = NewRun();
  Ptr<DlgContextVisitor> visitor = run->AddVisitor(&factory);
  auto* recording = static_cast<RecordingVisitor*>(visitor.get());
  Ptr<FullFrameInstance> instance = Instance(run, node);

  instance->Update();
  EXPECT_TRUE(recording->mNodes.empty()) << "hidden: not visited";
  ASSERT_EQ(luaL_dostring(L, "gShow = true"), 0);
  instance->Update();
  // This extra step would add a second record if the instance did not remember that its visitors
  // were applied.
  instance->Update();
  ASSERT_EQ(recording->mNodes.size(), 1u) << "visited once, on the first visible step";
  EXPECT_EQ(recording->mNodes[0], instance.get());

  // Once the node is gone the visitors are applied without a test.
  Ptr<FullFrameInstance> orphan = Instance(run, AddNode());
  // The instance has to be made while its node exists; only then is the dialog dropped. Its visit
  // brings the total on the shared visitor to 2.
  mDlg.reset();
  orphan->Update();
  EXPECT_EQ(recording->mNodes.size(), 2u);
}

TEST_F(DlgNodeInstanceTest, NodeCallbacksGetTheirArgumentsPushed) {
  ASSERT_EQ(luaL_dostring(L,
                          "gCalls = ''\n"
                          "function OnKind(name, id, run, count) gCalls = gCalls .. 'kind|' .. name .. '|' .. id .. "
                          "'|' .. run .. '|' .. count .. ';' end\n"
                          "function OnAll(name, id, run, count) gCalls = gCalls .. 'all|' .. run .. ';' end\n"
                          "function OnEnd(name) gCalls = gCalls .. 'end|' .. name .. ';' end"),
            0);
  mDlg->mName = "a \"quoted\" name\nend)";  // would break a statement built as text
  dlgtest::TestNode* node = AddNode();
  // Entries 3 and 21 are both called when this node begins, 3 first. At the end only entry 3 of
  // the other table is called.
  DlgManager::sNodeBeginCallbacks[3] = "OnKind";
  DlgManager::sNodeBeginCallbacks[21] = "OnAll";
  DlgManager::sNodeEndCallbacks[3] = "OnEnd";
  Ptr<FullFrameInstance> instance = Instance(NewRun(), node);
  // NotifyBegin passes on the execution count but does not raise it, so it is raised here to make
  // the last argument 1.
  instance->IncrementExecutionCount(node->GetID());
  instance->NotifyBegin();
  instance->NotifyEnd();
  // Scripts get the node's id as text: this prefix and then the CRC in decimal.
  const std::string id = "dlg_id: " + std::to_string(node->GetID().mID.GetCRC());
  EXPECT_EQ(Global("gCalls"), "kind|a \"quoted\" name\nend)|" + id + "|1|1;all|1;end|a \"quoted\" name\nend);");

  // Taken choices and cases call only their own entry.
  ASSERT_EQ(luaL_dostring(L, "gCalls = ''"), 0);
  DlgManager::sNodeBeginCallbacks[22] = "OnKind";
  DlgNodeInstance::CallNodeBeginCallbacks(22, mDlgHandle, node->GetID(), 7, 0);
  // Key 23 has no entry, so this call does nothing. Entry 21 is still registered but not called
  // either, or "all|7;" would appear in the result.
  DlgNodeInstance::CallNodeBeginCallbacks(23, mDlgHandle, node->GetID(), 7, 0);
  EXPECT_EQ(Global("gCalls"), "kind|a \"quoted\" name\nend)|" + id + "|7|0;");

  // Nothing outside the run mode.
  ASSERT_EQ(luaL_dostring(L, "gCalls = ''"), 0);
  // The entries for 3 and 21 are still in place, so an empty result comes from the run's mode and
  // not from missing callbacks.
  Instance(NewRun(DlgContext::eModeEvaluate), node)->NotifyBegin();
  Instance(NewRun(DlgContext::eModeText), node)->NotifyEnd();
  EXPECT_EQ(Global("gCalls"), "");
}

TEST_F(DlgNodeInstanceTest, DownstreamVisibilityNeedsTheNode) {
  dlgtest::TestNode* node = AddNode();
  Ptr<FullFrameInstance> instance = Instance(NewRun(), node);
  EXPECT_TRUE(instance->EvaluateDownstreamVisibility()) << "no kinds selected: always visible";
  mDlg.reset();
  EXPECT_FALSE(instance->EvaluateDownstreamVisibility()) << "the node is gone";
  // With the node gone these calls must return without touching it; the test passes simply by
  // getting through them.
  instance->NotifyBegin();  // reads no node
  instance->Init();
}

TEST_F(DlgNodeInstanceTest, ChildInstancesFindTheirChildAndRegisterItsKey) {
  auto* node = new dlgtest::TestCompositeNode;
  node->GetID() = DlgObjID(Symbol(uint64_t{0x500}));
  ASSERT_TRUE(mDlg->AddNode(node));
  auto* child = new dlgtest::TestCase;
  child->GetID() = DlgObjID(Symbol(uint64_t{0x501}));
  child->mVisCond.mScriptVisCond = "false";
  node->mCases.mChildren.Add(Ptr<DlgChild>(child));

  Ptr<DlgContext> run = NewRun();
  RecordingVisitorFactory factory;
  Ptr<DlgContextVisitor> visitor = run->AddVisitor(&factory);
  Ptr<DlgChildInstance> instance;
  // The instance gets a weak pointer to the node and the child's id, and finds the child through
  // them. The dialog handle is left empty, so nothing here depends on it.
  child->CreateInstance(instance, run, Handle<Dlg>(), WeakPtr<DlgNode>(node), child->GetID());
  ASSERT_TRUE(instance);
  EXPECT_EQ(instance->GetChild().get(), child);
  EXPECT_NE(child->GetStatePropKey(DlgStatePropKeyOwner::eVisDiedOff), Symbol::EmptySymbol);
  EXPECT_FALSE(instance->EvaluateVisibility(child, instance)) << "the child's own conditions";
  // The child's own condition is "false", yet the downstream answer is true: the two are separate
  // questions.
  EXPECT_TRUE(instance->EvaluateDownstreamVisibility());

  // Applying the visitors directly passes no visibility test, so the hidden child is recorded.
  run->ApplyVisitors(instance);
  EXPECT_EQ(static_cast<RecordingVisitor*>(visitor.get())->mChildren.size(), 1u);

  // From here on the raw node and child pointers must not be used. The instance notices the loss
  // through its weak pointer and gives null and false.
  mDlg.reset();
  EXPECT_EQ(instance->GetChild(), nullptr);
  EXPECT_FALSE(instance->EvaluateDownstreamVisibility());
  // Registering keys must also cope with a child that can no longer be found.
  instance->RegisterStateKeys();
}

}  // namespace
}  // namespace rtcoretest
