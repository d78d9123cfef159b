// Tests of the condition instances (rule, time, input), condition set
// instances and the run-time visibility test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RtCoreTestSupport.h"
#include "dialog/dlg/DlgConditionInput.h"
#include "dialog/dlg/DlgConditionInstanceInput.h"
#include "dialog/dlg/DlgConditionInstanceRule.h"
#include "dialog/dlg/DlgConditionInstanceTime.h"
#include "dialog/dlg/DlgConditionRule.h"
#include "dialog/dlg/DlgConditionSet.h"
#include "dialog/dlg/DlgConditionSetInstance.h"
#include "dialog/dlg/DlgConditionTime.h"
#include "dialog/dlg/DlgStatePropKeyOwner.h"
#include "dialog/dlg/DlgVisibilityConditionsOwnerInstance.h"
#include "platform/base/FrameTimer.h"
#include "scene/Scene.h"

namespace rtcoretest {
namespace {

// The instance tests drive a manual clock: they create a condition, make an instance from it,
// advance mClock by known amounts and check what Evaluate answers. Set instances build one
// instance per condition and ask them in order, and the visibility tests below go through an owner
// instance that also works on the run's saved state. Time scale, scene list, input states and
// runtime property sets are shared by the whole process, so a test that changes the first two has
// to put them back. Instances reach their conditions weakly, so a condition must outlive an
// instance that is expected to hold.
class DlgConditionInstanceTest : public RtCoreFixture {
 protected:
  // The base teardown comes last, after the global time scale is back at 1 and mScene is out of
  // the global list. The removal here matters when an ASSERT leaves a test before its own clean-up
  // ran.
  void TearDown() override {
    FrameTimer::Get().SetTimeScale(1.0f);
    if (mbSceneListed) Scene::GetSceneList().Remove(&mScene);
    RtCoreFixture::TearDown();
  }
  // Raises the flag along with the insertion, so that whichever of the test and TearDown comes
  // first unlists the scene, and it happens once.
  void ListScene(float timeScale) {
    mScene.mTimeScale = timeScale;
    Scene::GetSceneList().InsertBefore(nullptr, &mScene);
    mbSceneListed = true;
  }
  // True exactly while mScene stands in the global scene list.
  bool mbSceneListed = false;
};

TEST_F(DlgConditionInstanceTest, TimeIsScaledByTheEngineAndTheBottomScene) {
  // The expected times hold only if mScene is the one scene listed, or none is; a scene left by
  // something else would bring in its own scale.
  if (Scene::GetSceneList().GetHead()) GTEST_SKIP() << "another scene is listed";
  // A 2.5 s condition: still false after `before` real seconds, true 0.05 s later.
  struct Case {
    float global;
    float scene;  // 0: no scene listed
    double before;
  };
  // Condition time is real time times both scales. 2.0 * 0.5 gives 1, so 2.45 s count as 2.45 and
  // 0.05 s more reach 2.5. With 2.0 and no scene, 1.2 s count as 2.4, and 0.05 s more add 0.1.
  // With 1.0 the real time counts unchanged.
  for (const Case c : {Case{2.0f, 0.5f, 2.45}, Case{2.0f, 0.0f, 1.2}, Case{1.0f, 0.0f, 2.45}}) {
    SCOPED_TRACE(testing::Message() << c.global << " " << c.scene);
    FrameTimer::Get().SetTimeScale(c.global);
    if (c.scene > 0.0f) ListScene(c.scene);
    DlgConditionTime time;
    time.mSeconds = 2.5f;
    DlgConditionInstance* instance = time.CreateInstance();
    ASSERT_NE(instance, nullptr);
    // This second passes before the instance is active and must not count: 1.0 + 2.45 would
    // already be past 2.5, and the next false check would fail.
    mClock.AdvanceSeconds(1.0);
    EXPECT_FALSE(instance->Evaluate(nullptr)) << "made inactive";
    instance->SetActive(true);
    mClock.AdvanceSeconds(c.before);
    EXPECT_FALSE(instance->Evaluate(nullptr));
    mClock.AdvanceSeconds(0.05);
    EXPECT_TRUE(instance->Evaluate(nullptr));
    EXPECT_TRUE(instance->Evaluate(nullptr)) << "a true result does not reset the clock";
    delete instance;
    // Unlisted in each pass, because the cases after the first expect no scene in the list.
    if (mbSceneListed) Scene::GetSceneList().Remove(&mScene);
    mbSceneListed = false;
  }
}

TEST_F(DlgConditionInstanceTest, APauseAddsNothing) {
  DlgConditionTime time;
  time.mSeconds = 3.0f;
  // Built directly from a weak pointer instead of through CreateInstance. The condition is
  // declared first, so it is destroyed after the instance.
  DlgConditionInstanceTime instance{WeakPtr<DlgCondition>(&time)};
  instance.SetActive(true);
  mClock.AdvanceSeconds(1.0);
  instance.Pause();  // banks the second run so far
  const float remaining = instance.GetTimeRemaining();
  EXPECT_NEAR(remaining, 2.0f, 1e-4);
  mClock.AdvanceSeconds(10.0);
  EXPECT_FALSE(instance.Evaluate(nullptr)) << "false while paused";
  // Compared exactly, unlike the other times: nothing may be added during the 10 s pause, so the
  // same float has to come back.
  EXPECT_EQ(instance.GetTimeRemaining(), remaining);
  instance.Resume();
  // One second was banked before the pause and one runs after it, which leaves 3 - 2 = 1. The 10
  // paused seconds would have ended the wait long before.
  mClock.AdvanceSeconds(1.0);
  EXPECT_FALSE(instance.Evaluate(nullptr));
  EXPECT_NEAR(instance.GetTimeRemaining(), 1.0f, 1e-4);
  EXPECT_EQ(instance.GetDuration(), 3.0f);

  instance.SetActive(false);
  mClock.AdvanceSeconds(5.0);
  EXPECT_FALSE(instance.Evaluate(nullptr)) << "inactive";
  instance.SetActive(true);
  EXPECT_NEAR(instance.GetTimeRemaining(), 3.0f, 1e-4) << "made active again from zero";
}

TEST_F(DlgConditionInstanceTest, AnIndefiniteTimeNeverHolds) {
  DlgConditionTime time;
  time.mDurationClass = DlgConditionTime::eIndefinitely;
  // A timed condition of 0 seconds would hold at once, so the false result below shows that the
  // duration class decides and mSeconds is not looked at.
  time.mSeconds = 0.0f;
  DlgConditionInstanceTime instance{WeakPtr<DlgCondition>(&time)};
  instance.SetActive(true);
  mClock.AdvanceSeconds(100.0);
  EXPECT_FALSE(instance.Evaluate(nullptr));
  // Remaining time and duration are fixed answers here; neither the 100 s that passed nor mSeconds
  // enters into them.
  EXPECT_EQ(instance.GetTimeRemaining(), 10000.0f);
  EXPECT_EQ(instance.GetDuration(), -1.0f);
  EXPECT_EQ(instance.miUniqueID, -1) << "time conditions draw no id";
}

TEST_F(DlgConditionInstanceTest, ASetStopsAtItsFirstFalseCondition) {
  DlgConditionSet set;
  auto* rule = new DlgConditionRule;
  auto* time = new DlgConditionTime;
  time->mSeconds = 2.0f;
  set.mConditions.Add(Ptr<DlgCondition>(rule));
  set.mConditions.Add(Ptr<DlgCondition>(time));
  // The instances inside a set are already active after construction; a lone instance needs
  // SetActive(true) first. They stand in the order of the set's conditions, which the cast of
  // index 1 below relies on.
  DlgConditionSetInstance instance(&set);
  ASSERT_EQ(instance.mConditionInstances.GetSize(), 2);
  auto* clock = static_cast<DlgConditionInstanceTime*>(instance.mConditionInstances[1]);

  mClock.AdvanceSeconds(1.0);
  EXPECT_FALSE(instance.Evaluate(nullptr)) << "the rule has no game-logic set: false";
  EXPECT_EQ(clock->mElapsed, 0.0f) << "the time condition was not reached";
  rule->mRule.SetLogicProps(scenetest::MakeSet("rtcore logic.prop"));
  // Two separate seconds have now passed, and the first evaluation stopped at the rule. The 2 s
  // condition holds only because its clock measures from the activation, not from the last
  // evaluation of the set.
  mClock.AdvanceSeconds(1.0);
  EXPECT_TRUE(instance.Evaluate(nullptr)) << "the first evaluation that reaches it counts the whole gap";

  int32_t id = 0;
  float remaining = 0.0f, duration = 0.0f;
  EXPECT_TRUE(instance.GetTimeCondition(&id, &remaining, &duration));
  EXPECT_EQ(id, -1);
  EXPECT_EQ(duration, 2.0f);
  EXPECT_FALSE(instance.GetInputConditionID(&id));
  EXPECT_EQ(id, -1);
  EXPECT_TRUE(DlgConditionSetInstance(nullptr).Evaluate(nullptr)) << "an empty set holds";
}

TEST_F(DlgConditionInstanceTest, InputConditionsHoldOnceTheirInputArrives) {
  DlgConditionSet set;
  set.mConditions.Add(Ptr<DlgCondition>(new DlgConditionInput));
  set.mConditions.Add(Ptr<DlgCondition>(new DlgConditionInput));
  int32_t first = 0, second = 0;
  {
    // The inner block ends the set instance, and its condition instances with it, so that the
    // checks after it can look at what stays in the static state table.
    DlgConditionSetInstance instance(&set);
    first = static_cast<DlgConditionInstanceInput*>(instance.mConditionInstances[0])->miUniqueID;
    int32_t reported = 0;
    ASSERT_TRUE(instance.GetInputConditionID(&reported));
    second = reported;
    EXPECT_EQ(second, first + 1) << "the second one's id is reported";
    EXPECT_FALSE(instance.Evaluate(nullptr));

    // Input is reported by id through a static call, not to an instance. Setting the first id must
    // leave the second condition waiting, and the set holds only when both have their input.
    DlgConditionInstanceInput::SetInputState(first, true);
    EXPECT_TRUE(instance.mConditionInstances[0]->Evaluate(nullptr));
    EXPECT_FALSE(instance.mConditionInstances[1]->Evaluate(nullptr));
    DlgConditionInstanceInput::SetInputState(second, true);
    EXPECT_TRUE(instance.Evaluate(nullptr));
    instance.mConditionInstances[0]->SetActive(false);
    EXPECT_FALSE(instance.Evaluate(nullptr)) << "inactive";
  }
  EXPECT_EQ(DlgConditionInstanceInput::sInputStates.count(first), 0u) << "forgotten with the instance";
  // An id without a live instance must not create an entry; otherwise late input would stay in the
  // table with no instance to remove it.
  DlgConditionInstanceInput::SetInputState(first, true);
  EXPECT_EQ(DlgConditionInstanceInput::sInputStates.count(first), 0u) << "an unknown id is ignored";

  DlgConditionSetInstance again(&set);
  // Ids are not handed out again: the new one lies above both earlier ids, so input meant for an
  // old instance cannot reach a new one.
  EXPECT_GT(static_cast<DlgConditionInstanceInput*>(again.mConditionInstances[0])->miUniqueID, second);
  EXPECT_FALSE(again.Evaluate(nullptr)) << "a new instance starts without input";
}

TEST_F(DlgConditionInstanceTest, GoneConditionsReadAsFalse) {
  auto* rule = new DlgConditionRule;
  auto* time = new DlgConditionTime;
  DlgConditionInstance* ruleInstance = rule->CreateInstance();
  DlgConditionInstance* timeInstance = time->CreateInstance();
  timeInstance->SetActive(true);
  delete rule;
  delete time;
  // Far more than the default wait of 1 s, so the time condition would hold if it still existed.
  // The instances are deleted after their conditions, which the weak link has to allow.
  mClock.AdvanceSeconds(5.0);
  EXPECT_FALSE(ruleInstance->Evaluate(nullptr));
  EXPECT_FALSE(timeInstance->Evaluate(nullptr));
  delete ruleInstance;
  delete timeInstance;
}

// --- Visibility ------------------------------------------------------------------------------------

class DlgVisibilityTest : public RtCoreFixture {
 protected:
  // Conditions, owner, keys and run are new on each call, so no result depends on an earlier
  // script. The Lua state is the fixture's, and globals set by a script do persist.
  bool Visible(const char* script) {
    DlgVisibilityConditions conditions;
    conditions.mScriptVisCond = script;
    DlgVisibilityConditionsOwnerInstance owner{WeakPtr<DlgVisibilityConditions>(&conditions)};
    DlgStatePropKeyOwner keys;
    return owner.EvaluateVisibility(&keys, NewRun());
  }
};

TEST_F(DlgVisibilityTest, ScriptResultsFalseOrNilHideInAnyCase) {
  ASSERT_EQ(luaL_dostring(L, "gVisCalls = 0 function Count() gVisCalls = gVisCalls + 1 return true end"), 0);
  struct Case {
    const char* script;
    bool visible;
  };
  // Only false, nil and strings spelling them hide; 0 and 'no' do not. "1, false" becomes "return
  // 1, false", and its second result hides. Putting "return " before "if true then return false
  // end" would break its syntax, so a script that already contains it is left alone. A script that
  // does not compile leaves the node visible.
  for (const Case c : {Case{"1 == 2", false},                          // "return " is put in front
                       Case{" \t1 == 1\r\n", true},                   // trimmed
                       Case{"nil", false},
                       Case{"'FALSE'", false},
                       Case{"'Nil'", false},
                       Case{"0", true},
                       Case{"'no'", true},
                       Case{"1, false", false},                       // any result counts
                       Case{"if true then return false end", false},  // has "return ": runs unchanged
                       Case{"if true then return end", true},         // no results
                       Case{"((", true},                              // "FAILED"
                       Case{"", true},
                       Case{"Count()", true}}) {
    SCOPED_TRACE(c.script);
    EXPECT_EQ(Visible(c.script), c.visible);
  }
  // The second call of Count: the last case of the table made the first, which gives the 2
  // expected below.
  Visible("Count()");
  lua_getglobal(L, "gVisCalls");
  EXPECT_EQ(lua_tointeger(L, -1), 2) << "the chunk runs on every evaluation";
  lua_pop(L, 1);
}

TEST_F(DlgVisibilityTest, ARuleDecidesBeforeTheOtherTests) {
  DlgVisibilityConditions conditions;
  DlgVisibilityConditionsOwnerInstance owner{WeakPtr<DlgVisibilityConditions>(&conditions)};
  DlgStatePropKeyOwner keys;
  EXPECT_TRUE(owner.EvaluateVisibility(&keys, NewRun())) << "no rule";
  // Called for its side effect: the first GetRule creates the rule, and from then on the
  // conditions have one to test.
  conditions.GetRule();  // no game-logic set: its test fails
  EXPECT_FALSE(owner.EvaluateVisibility(&keys, NewRun()));
  conditions.GetRule()->SetLogicProps(scenetest::MakeSet("rtcore logic.prop"));
  EXPECT_TRUE(owner.EvaluateVisibility(&keys, NewRun()));
  conditions.mScriptVisCond = "false";
  EXPECT_FALSE(owner.EvaluateVisibility(&keys, NewRun())) << "the script can still hide";

  DlgVisibilityConditionsOwnerInstance gone{WeakPtr<DlgVisibilityConditions>()};
  EXPECT_TRUE(gone.EvaluateVisibility(&keys, NewRun())) << "no conditions: visible";
}

TEST_F(DlgVisibilityTest, ADiedOffNodeStaysHiddenForLaterInstances) {
  dlgtest::TestNode* node = AddNode();
  node->mVisCond.mbDiesOff = true;
  Ptr<DlgContext> run(new DlgContext(mDlgHandle, DlgContext::eModeRun, &gDlgRunGenerator, nullptr));
  Ptr<FullFrameInstance> first = Instance(run, node);
  // Asked for after the instance was made, since the key is empty until an instance has registered
  // it.
  const Symbol key = node->GetStatePropKey(DlgStatePropKeyOwner::eVisDiedOff);
  EXPECT_NE(key, Symbol::EmptySymbol) << "Init registers the key";

  EXPECT_TRUE(first->EvaluateVisibility(node, first));
  first->MarkDiedOff(node, first);
  EXPECT_FALSE(first->EvaluateVisibility(node, first));

  // The mark lies in the shared runtime set under the node's key, which is how another run can see
  // it.
  PropertySet* state = SaveLoadManager::GetRuntimeProperties("all_dlg_state.prop").Get();
  ASSERT_NE(state, nullptr);
  bool diedOff = false;
  EXPECT_TRUE(state->GetKeyValue(key, &diedOff, 1));
  EXPECT_TRUE(diedOff);

  Ptr<FullFrameInstance> second = Instance(NewRunOnSavedState(), node);
  EXPECT_FALSE(second->EvaluateVisibility(node, second)) << "the state outlives the instance";
  diedOff = false;
  // Overwrites the saved mark behind the instance's back. It becomes visible again only because it
  // reads the set anew and does not trust its own mbDiedOff.
  state->SetKeyValue(key, &diedOff, true);
  EXPECT_TRUE(second->EvaluateVisibility(node, second)) << "reloaded on each evaluation";

  node->mVisCond.mbDiesOff = false;
  second->MarkDiedOff(node, second);
  EXPECT_FALSE(second->mbDiedOff) << "only conditions that die off are marked";
}

// A game clears its run-time sets when it starts a new game, also while a
// dialog still runs: the run's state set is emptied where it is, never freed
// under the run, and goes with the clear after the run has ended.
TEST_F(DlgVisibilityTest, AClearWhileTheRunGoesOnEmptiesItsStateInPlace) {
  dlgtest::TestNode* node = AddNode();
  node->mVisCond.mbDiesOff = true;
  // The temporary run is held by this instance alone, so dropping the instance later also ends the
  // run.
  Ptr<FullFrameInstance> instance = Instance(NewRunOnSavedState(), node);
  instance->MarkDiedOff(node, instance);
  instance->IncrementExecutionCount(node->GetID());
  ASSERT_TRUE(instance->HasDiedOffState(node, instance));
  const ResourceAddress address(Symbol("all_dlg_state.prop"), eResourceAddressScheme_KVCache);

  SaveLoadManager::ClearRuntimeProperties(false);
  EXPECT_FALSE(instance->HasDiedOffState(node, instance)) << "a new game starts clean";
  EXPECT_EQ(instance->GetExecutionCount(node->GetID()), 0);
  instance->MarkDiedOff(node, instance);
  PropertySet* state = SaveLoadManager::GetRuntimeProperties("all_dlg_state.prop").Get();
  ASSERT_NE(state, nullptr);
  // The same address shows that the set was emptied and not replaced; a mark made after the clear
  // therefore lands where the next lookup by name finds it.
  EXPECT_EQ(instance->GetStateProps().get(), state) << "the run still works on the saved state";
  EXPECT_TRUE(state->ExistKey(node->GetStatePropKey(DlgStatePropKeyOwner::eVisDiedOff), false));

  // The run has to go first: while it holds the set, a clear only empties it. After the second
  // clear the pointer in state must not be used.
  instance = nullptr;
  SaveLoadManager::ClearRuntimeProperties(false);
  EXPECT_FALSE(HandleTable::Get()->HasObject(address)) << "nothing holds it once the run has ended";
}

}  // namespace
}  // namespace rtcoretest
