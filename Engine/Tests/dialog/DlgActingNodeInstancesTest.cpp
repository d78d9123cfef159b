// The instances of the Script, Wait, Logic and Idle nodes: a script thread a
// blocking node waits for, script calls left for the end of the run, a wait
// on its conditions with the dialog's pauses, a rule's actions or
// else-actions, and an idle set in the run's own idle group. None of them
// acts in evaluations or text look-ups.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "DlgKinds1TestSupport.h"
#include "chore/Chore.h"
#include "chore/IdleInstance.h"
#include "chore/IdleManager.h"
#include "dialog/dlg/DlgConditionTime.h"
#include "dialog/dlg/DlgNodeIdle.h"
#include "dialog/dlg/DlgNodeInstanceScript.h"
#include "dialog/dlg/DlgNodeInstanceWait.h"
#include "dialog/dlg/DlgNodeLogic.h"
#include "dialog/dlg/DlgNodeScript.h"
#include "dialog/dlg/DlgNodeWait.h"
#include "dialog/dlg/DlgTickSource.h"
#include "gamelogic/LogicGroup.h"
#include "gamelogic/Rule.h"
#include "script/ScriptManager.h"

namespace kinds1test {
namespace {

class DlgActingNodeInstancesTest : public Kinds1Fixture {
 protected:
  void SetUp() override {
    Kinds1Fixture::SetUp();
    DlgTickSource::Set(&mClock);
    Run("log = ''");
  }
  void TearDown() override {
    DlgTickSource::Set(nullptr);
    Kinds1Fixture::TearDown();
  }
  static std::string Eval(const char* expression) {
    DCArray<String> results = ScriptManager::DoString(String((std::string("return ") + expression).c_str()));
    return results.GetSize() > 0 ? std::string(results[0].c_str()) : std::string();
  }
  DlgNodeScript* AddScript(uint64_t id, const char* text, bool blocking, bool onRetire = false) {
    DlgNodeScript* node = AddNode<DlgNodeScript>(*mpDlg, id);
    node->mScriptText = text;
    node->mbBlocking = blocking;
    node->mbExecuteOnInstanceRetire = onRetire;
    return node;
  }

  DlgManualTickSource mClock;
};

// A blocking node holds the run while its thread sleeps for two seconds of
// script time, then lets it go on.
TEST_F(DlgActingNodeInstancesTest, ABlockingScriptHoldsTheRunUntilItsThreadEnds) {
  DlgNodeScript* node = AddScript(1, "Sleep(2); log = log .. 'woke'", true);
  Ptr<DlgNodeInstanceScript> script = Make<DlgNodeInstanceScript>(node, Context(DlgContext::eModeRun));
  ASSERT_NE(script, nullptr);
  EXPECT_EQ(script->Update(), DlgNodeInstance::eStatusRunning);
  ASSERT_NE(script->mpScriptThread, nullptr);
  for (int frame = 0; frame < 3; ++frame) {
    ScriptManager::Update(0.5f);
    EXPECT_EQ(script->Update(), DlgNodeInstance::eStatusRunning) << frame;
  }
  for (int frame = 0; frame < 2; ++frame) ScriptManager::Update(0.5f);
  EXPECT_EQ(Eval("log"), "woke");
  EXPECT_EQ(script->Update(), DlgNodeInstance::eStatusDone);
  EXPECT_EQ(script->mpScriptThread, nullptr) << "the ended thread is let go";
}

// A node that does not block lets the run go on while its thread sleeps;
// empty text, text that does not compile, and a deferred text never block.
TEST_F(DlgActingNodeInstancesTest, ScriptNodesThatDoNotWaitAreDoneAtOnce) {
  struct Case {
    const char* mpName;
    const char* mpText;
    bool mbBlocking;
    bool mbThread;
  } cases[] = {{"not blocking", "Sleep(5); log = 'late'", false, true},
               {"empty", "", true, false},
               {"does not compile", "log = = 1", true, false},
               {"deferred", "log = 'retired'", true, false}};
  uint64_t id = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mpName);
    DlgNodeScript* node = AddScript(++id, c.mpText, c.mbBlocking, std::string(c.mpName) == "deferred");
    Ptr<DlgNodeInstanceScript> script = Make<DlgNodeInstanceScript>(node, Context(DlgContext::eModeRun));
    EXPECT_EQ(script->Update(), DlgNodeInstance::eStatusDone);
    EXPECT_EQ(script->mpScriptThread != nullptr, c.mbThread);
    EXPECT_EQ(Eval("log"), "");
  }
}

// Texts run on retirement are left for the end of the run in the order the
// nodes were passed, and nothing of them runs meanwhile.
TEST_F(DlgActingNodeInstancesTest, ScriptsRunOnRetirementWaitForTheEndOfTheRun) {
  Ptr<DlgContext> run = Context(DlgContext::eModeRun);
  for (uint64_t id : {21u, 20u}) {
    const std::string text = "log = log .. '" + std::to_string(id) + "'";
    Make<DlgNodeInstanceScript>(AddScript(id, text.c_str(), false, true), run)->Update();
  }
  EXPECT_EQ(Eval("log"), "");
  DCArray<String> calls;
  run->GetPostExitScriptCalls(calls);
  ASSERT_EQ(calls.GetSize(), 2);
  EXPECT_STREQ(calls[0].c_str(), "log = log .. '21'");
  EXPECT_STREQ(calls[1].c_str(), "log = log .. '20'");
}

// Look-aheads count (text mode only) and finish, and act on nothing: no
// script runs, no rule acts, no idle is set, no wait holds.
TEST_F(DlgActingNodeInstancesTest, EvaluationsAndTextLookUpsActOnNothing) {
  const size_t groupsBefore = IdleManager::Get().mIdleGroups.size();  // other tests may leave theirs
  Handle<PropertySet> logic = scenetest::MakeSet("logic.prop");
  Handle<PropertySet> runtime = scenetest::MakeSet("door_rule.prop");
  DlgNodeScript* script = AddScript(1, "log = 'ran'", true);
  DlgNodeLogic* rule = AddNode<DlgNodeLogic>(*mpDlg, 2);
  rule->mRule.SetLogicProps(logic);
  rule->mRule.mhRuntimeProps = runtime;
  rule->mRule.mFlags = Flags(Rule::eFlag_Default | Rule::eFlag_OneShot);  // would switch itself off
  DlgNodeIdle* idle = AddNode<DlgNodeIdle>(*mpDlg, 3);
  DlgNodeWait* wait = AddNode<DlgNodeWait>(*mpDlg, 4);
  auto* never = new DlgConditionTime();
  never->mDurationClass = DlgConditionTime::eIndefinitely;
  wait->mConditions.Add(Ptr<DlgCondition>(never));
  DlgNode* nodes[] = {script, rule, idle, wait};
  for (int32_t mode : {DlgContext::eModeEvaluate, DlgContext::eModeText}) {
    for (DlgNode* node : nodes) {
      SCOPED_TRACE(std::to_string(mode) + " " + std::to_string(node->GetClassID()));
      Ptr<DlgContext> context = Context(mode);
      Ptr<DlgNodeInstance> instance = Make<DlgNodeInstance>(node, context);
      EXPECT_EQ(instance->Update(), DlgNodeInstance::eStatusDone);
      EXPECT_EQ(context->GetExecutionCount(node->mDlgObjID), mode == DlgContext::eModeText ? 1 : 0);
      mState.ClearKeys(false);
    }
  }
  EXPECT_EQ(Eval("log"), "");
  EXPECT_FALSE(runtime.Get()->ExistKey(Symbol("Inactive"), false)) << "the rule never acted";
  EXPECT_EQ(IdleManager::Get().mIdleGroups.size(), groupsBefore) << "no idle group was made";
}

// --- Wait ---------------------------------------------------------------------------------------

class DlgWaitInstanceTest : public DlgActingNodeInstancesTest {
 protected:
  DlgNodeWait* AddWait(float seconds) {
    DlgNodeWait* wait = AddNode<DlgNodeWait>(*mpDlg, 30);
    auto* time = new DlgConditionTime();
    time->mSeconds = seconds;
    wait->mConditions.Add(Ptr<DlgCondition>(time));
    return wait;
  }
};

TEST_F(DlgWaitInstanceTest, AWaitWithoutConditionsIsDoneAtItsFirstStep) {
  DlgNodeWait* wait = AddNode<DlgNodeWait>(*mpDlg, 30);
  Ptr<DlgContext> run = Context(DlgContext::eModeRun);
  EXPECT_EQ(Make<DlgNodeInstance>(wait, run)->Update(), DlgNodeInstance::eStatusDone);
  EXPECT_EQ(run->GetExecutionCount(wait->mDlgObjID), 1);
}

// Three seconds of waiting with a one-second pause in between end after
// four seconds: the pause does not count.
TEST_F(DlgWaitInstanceTest, AWaitOfThreeSecondsPausedForOneEndsAfterFour) {
  Ptr<DlgNodeInstanceWait> wait = Make<DlgNodeInstanceWait>(AddWait(3.0f), Context(DlgContext::eModeRun));
  ASSERT_NE(wait, nullptr);
  EXPECT_EQ(wait->Update(), DlgNodeInstance::eStatusRunning);
  mClock.AdvanceSeconds(1.0);
  EXPECT_EQ(wait->Update(), DlgNodeInstance::eStatusRunning);
  wait->Pause();
  mClock.AdvanceSeconds(1.0);
  wait->Resume();
  mClock.AdvanceSeconds(1.5);
  EXPECT_EQ(wait->Update(), DlgNodeInstance::eStatusRunning) << "3.5 s passed, 2.5 s of them counted";
  mClock.AdvanceSeconds(0.6);
  EXPECT_EQ(wait->Update(), DlgNodeInstance::eStatusDone);
  EXPECT_EQ(wait->Update(), DlgNodeInstance::eStatusDone);
}

// --- Logic --------------------------------------------------------------------------------------

// The rule's actions when its conditions hold, its else-actions when they
// fail. A one-shot rule switches itself off ("Inactive" in its run-time
// set) when what it performed succeeded, which shows which group ran: an
// empty group succeeds, a group with an item does not.
TEST_F(DlgActingNodeInstancesTest, ALogicNodePerformsItsActionsOrElseActions) {
  Handle<PropertySet> logic = scenetest::MakeSet("logic.prop");
  Handle<PropertySet> runtime = scenetest::MakeSet("door_rule.prop");
  struct Case {
    const char* mpName;
    bool mbHolds;
    bool mbActionsSucceed;
    bool mbElseSucceeds;
    bool mbInactive;
  } cases[] = {{"fails, else succeeds", false, false, true, true},
               {"fails, else fails", false, true, false, false},
               {"holds, actions succeed", true, true, false, true},
               {"holds, actions fail", true, false, true, false}};
  uint64_t id = 40;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mpName);
    DlgNodeLogic* node = AddNode<DlgNodeLogic>(*mpDlg, ++id);
    Rule& rule = node->mRule;
    rule.SetLogicProps(logic);
    rule.mhRuntimeProps = runtime;
    rule.mFlags = Flags(Rule::eFlag_Default | Rule::eFlag_OneShot);
    if (!c.mbHolds) rule.mConditions.mItems[String("Game Logic")];  // an item without keys never holds
    // Actions on an agent that does not exist fail.
    auto failing = [](LogicGroup& group) {
      LogicGroup::LogicItem& item = group.mItems[String("Absent agent")];
      item.mName = "Absent agent";
      const int32_t one = 1;
      item.SetKeyValue<int32_t>(Symbol("k"), &one, true);
    };
    if (!c.mbActionsSucceed) failing(rule.mActions);
    if (!c.mbElseSucceeds) failing(rule.mElse);
    bool inactive = false;
    runtime.Get()->SetKeyValue(Symbol("Inactive"), &inactive, true);
    EXPECT_EQ(Make<DlgNodeInstance>(node, Context(DlgContext::eModeRun))->Update(), DlgNodeInstance::eStatusDone);
    runtime.Get()->GetKeyValue(Symbol("Inactive"), &inactive, 1);
    EXPECT_EQ(inactive, c.mbInactive);
  }
}

// --- Idle ---------------------------------------------------------------------------------------

// Each run sets its idles in a group of its own, named after the run.
TEST_F(DlgActingNodeInstancesTest, TwoRunsSetTheSameSlotInGroupsOfTheirOwn) {
  auto* chore = static_cast<Chore*>(GetTypeDescription<Chore>()->New());
  chore->mName = "idle.chore";
  chore->SetLength(2.0f);
  Cache().AddObject(ResourceAddress(Symbol("idle.chore")), chore, GetTypeDescription<Chore>());
  DlgNodeIdle* node = AddNode<DlgNodeIdle>(*mpDlg, 50);
  node->mhIdle = Handle<Chore>(HandleBase::CreateForAddress(ResourceAddress(Symbol("idle.chore")),
                                                            GetTypeDescription<Chore>()));
  node->mIdleSlot = 1;
  node->mOverrideOptionTime = DlgNodeIdle::eOverride;
  node->mTransitionTimeOverride = 0.0f;  // a cut

  Ptr<DlgContext> first = Context(DlgContext::eModeRun);
  Ptr<DlgContext> second = Context(DlgContext::eModeRun);
  for (const Ptr<DlgContext>& run : {first, second}) {
    EXPECT_EQ(Make<DlgNodeInstance>(node, run)->Update(), DlgNodeInstance::eStatusDone);
  }
  EXPECT_EQ(first->GetName(), Symbol("DlgContext1"));
  EXPECT_EQ(second->GetName(), Symbol("DlgContext2"));
  for (const char* name : {"DlgContext1", "DlgContext2"}) {
    IdleGroup* group = IdleManager::Get().FindGroup(Symbol(name));
    ASSERT_NE(group, nullptr) << name;
    IdleInstance* slot = group->FindIdleInstance(1);
    ASSERT_NE(slot, nullptr) << name;
    EXPECT_TRUE(slot->IsActive()) << name;
  }
}

}  // namespace
}  // namespace kinds1test
