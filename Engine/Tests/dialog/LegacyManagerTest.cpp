// The legacy dialog manager: requests and their refusals, ids, starting at
// the next update, replacing and continuing dialogs, stopping in every
// state, clearing, the run-time state and its pruning, the repeated-exchange
// callback, and what stays switched off while the node dialogs run.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "LegacyRunTestSupport.h"
#include "dialog/legacy/DialogDialogInstance.h"
#include "scene/Scene.h"
#include "script/Lua.h"
#include "script/ScriptObject.h"

namespace legruntest {
namespace {

using Strings = std::vector<std::string>;

// LegrunWait(id): the calling thread waits for the legacy instance and yields.
int LegrunWait(lua_State* L) {
  const int32_t id = static_cast<int32_t>(lua_tointeger(L, 1));
  lua_settop(L, 0);
  ScriptManager::WaitForDialog(ScriptManager::GetCurrentThread(), id, -1);
  return lua_yield(L, 0);
}

class LegacyManagerTest : public LegacyRunFixture {
 protected:
  void SetUp() override {
    LegacyRunFixture::SetUp();
    lua_register(ScriptManager::GetLuaState(), "LegrunWait", &LegrunWait);
  }
  static std::string Eval(const char* expression) {
    const DCArray<String> results = ScriptManager::DoString(String((std::string("return ") + expression).c_str()));
    return results.GetSize() == 1 ? std::string(results[0].c_str()) : std::string("<none>");
  }
};

TEST_F(LegacyManagerTest, ARequestGetsAnIdOnlyForExactlyOneDialogOrSoloItem) {
  WaitingDialog("Intro");
  SoloItem("Shout");
  WaitingDialog("Both");
  SoloItem("Both");
  struct Case {
    const char* mpName;
    bool mbAccepted;
  };
  const Case cases[] = {{"Intro", true}, {"intro", true}, {"Shout", true}, {"Both", false}, {"Nothing", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mpName);
    const int32_t id = Run(c.mpName);
    if (c.mbAccepted) {
      EXPECT_GT(id, 0);
      EXPECT_NE(DialogManager::GetInstance(id), nullptr) << "a waiting request exists";
    } else {
      EXPECT_EQ(id, -1);
    }
  }
  EXPECT_EQ(DialogManager::RunDialog(Handle<DialogResource>(), String("Intro"), String()), -1) << "no resource";
  Handle<DialogResource> missing;
  missing.SetObject(Symbol("missing.dlg"));
  EXPECT_EQ(DialogManager::RunDialog(missing, String("Intro"), String()), -1) << "does not load";
}

TEST_F(LegacyManagerTest, IdsWrapAfterTheLargestAndSkipRunningOnes) {
  struct Case {
    int32_t mNext;
    std::vector<int32_t> mRunning;
    int32_t mIssued;
    int32_t mNextAfter;
  };
  const Case cases[] = {
      {1, {}, 1, 2},
      {INT_MAX, {}, INT_MAX, 1},
      {INT_MAX, {INT_MAX, 1}, 2, 3},
      {5, {5, 6, 8}, 7, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mNext);
    for (int32_t id : c.mRunning) DialogManager::mInstances[id] = new DialogInstance(mhRes, nullptr);
    DialogManager::mNextID = c.mNext;
    EXPECT_EQ(DialogManager::NextInstanceID(), c.mIssued);
    EXPECT_EQ(DialogManager::mNextID, c.mNextAfter);
    DialogManager::Clear();
  }
}

TEST_F(LegacyManagerTest, RequestsStartAtTheNextUpdateSoloItemsInIdOrder) {
  SoloItem("Loud");
  SoloItem("Quiet", false);
  WaitingDialog("Intro");
  const int32_t quiet = Run("Quiet");
  const int32_t loud = Run("Loud");
  const int32_t dialog = Run("Intro");
  EXPECT_TRUE(DialogManager::IsPendingSoloItem(quiet));
  EXPECT_EQ(DialogManager::GetPendingSoloItem(loud)->mName, String("Loud"));
  EXPECT_TRUE(DialogManager::IsAnyRunning());
  EXPECT_EQ(DialogManager::CountSoloItemInstances(), 0) << "nothing runs before the update";
  EXPECT_EQ(DialogManager::GetCurrentInstance(), nullptr);
  EXPECT_TRUE(Events().empty());

  Frame();
  // The dialog first, then the solo items by id; the unspoken one starts
  // without a notice.
  EXPECT_EQ(TakeEvents(), (Strings{"begin " + std::to_string(dialog), "begin " + std::to_string(loud)}));
  EXPECT_FALSE(DialogManager::IsPendingSoloItem(quiet));
  DCArray<int32_t> solo;
  DialogManager::GetSoloItemInstanceIDs(solo);
  ASSERT_EQ(solo.GetSize(), 2);
  EXPECT_EQ(solo[0], quiet);
  EXPECT_EQ(solo[1], loud);
  EXPECT_EQ(DialogManager::mCurrentID, dialog);
  EXPECT_EQ(DialogManager::GetActiveInstanceID(), dialog);
  EXPECT_EQ(DialogManager::GetInstanceID(DialogManager::GetInstance(loud)), loud);
}

TEST_F(LegacyManagerTest, TheActiveInstanceIsTheCurrentDialogElseTheOnlySoloItem) {
  SoloItem("One");
  SoloItem("Two");
  const int32_t one = Run("One");
  Frame();
  EXPECT_EQ(DialogManager::GetActiveInstanceID(), one);
  const int32_t two = Run("Two");
  Frame();
  EXPECT_EQ(DialogManager::GetActiveInstanceID(), -1) << "two solo items: none is active";
  DialogManager::Stop(one);
  Frame();
  EXPECT_EQ(DialogManager::GetActiveInstanceID(), two);
}

TEST_F(LegacyManagerTest, ANewDialogFinishesTheCurrentOneWhoseEndComesBeforeTheNewBegin) {
  WaitingDialog("Intro");
  WaitingDialog("Outro");
  const int32_t first = Run("Intro");
  Frame();
  TakeEvents();
  const int32_t second = Run("Outro");
  EXPECT_TRUE(DialogManager::GetInstance(first)->IsFinished()) << "finished at once";
  EXPECT_EQ(DialogManager::mCurrentID, first) << "still current until the update";
  Frame();
  EXPECT_EQ(TakeEvents(), (Strings{"end " + std::to_string(first), "begin " + std::to_string(second)}));
  EXPECT_EQ(DialogManager::GetInstance(first), nullptr);
  EXPECT_EQ(DialogManager::mCurrentID, second);
}

// Stopping a request before it starts deletes it without a word; a running
// one ends at the next update, with its notice only when it was spoken.
TEST_F(LegacyManagerTest, StoppingInEveryStateOfARequest) {
  SoloItem("Shout");
  WaitingDialog("Intro");
  const int32_t waiting = Run("Intro");
  const int32_t pending = Run("Shout");
  EXPECT_TRUE(DialogManager::Stop(waiting));
  EXPECT_TRUE(DialogManager::Stop(pending));
  EXPECT_EQ(DialogManager::mStartID, -1);
  EXPECT_FALSE(DialogManager::IsAnyRunning());
  Frame();
  EXPECT_TRUE(TakeEvents().empty());

  const int32_t spoken = Run("Intro");
  const int32_t silent = Run("Shout");
  Frame();
  TakeEvents();
  DialogManager::GetInstance(silent)->SetSpoken(false);
  EXPECT_TRUE(DialogManager::Stop(spoken));
  EXPECT_TRUE(DialogManager::Stop(silent));
  EXPECT_TRUE(TakeEvents().empty()) << "the notices wait for the update";
  Frame();
  EXPECT_EQ(TakeEvents(), Strings{"end " + std::to_string(spoken)});
  EXPECT_EQ(DialogManager::mCurrentID, -1);
  EXPECT_FALSE(DialogManager::Stop(spoken)) << "gone";
  EXPECT_FALSE(DialogManager::Stop(-1));
}

// Under the address sanitizer: script waits are told once, also when a
// finished instance that is not yet deleted is stopped again.
TEST_F(LegacyManagerTest, StoppingAFinishedNotYetDeletedInstanceTellsItsWaitersOnce) {
  WaitingDialog("Intro");
  const int32_t id = Run("Intro");
  Frame();
  static int32_t sTold;
  sTold = 0;
  DialogManager::GetInstance(id)->mEndCallbacks.AddCallback(
      new FunctionImpl<void (*)(int32_t)>(+[](int32_t) { ++sTold; }));
  EXPECT_TRUE(DialogManager::Stop(id));
  EXPECT_TRUE(DialogManager::Stop(id));
  DialogManager::StopAll();
  EXPECT_EQ(sTold, 1);
  Frame();
  EXPECT_EQ(TakeEvents(), (Strings{"begin " + std::to_string(id), "end " + std::to_string(id)}));
  EXPECT_FALSE(DialogManager::Stop(id));
}

// Under the address sanitizer: the second request of a frame replaces the
// first, whose instance never starts and is not left behind.
TEST_F(LegacyManagerTest, TwoRequestsInOneFrameTheSecondReplacesTheFirst) {
  WaitingDialog("Intro");
  WaitingDialog("Outro");
  const int32_t first = Run("Intro");
  const int32_t second = Run("Outro");
  EXPECT_EQ(DialogManager::GetInstance(first), nullptr) << "replaced before it started";
  Frame();
  EXPECT_EQ(TakeEvents(), Strings{"begin " + std::to_string(second)});
  EXPECT_EQ(DialogManager::mCurrentID, second);
  EXPECT_FALSE(DialogManager::Stop(first));

  // A continue request replaced by a new dialog in the same frame: the
  // running instance is finished, never deleted twice.
  EXPECT_TRUE(DialogManager::Continue(second, String("Intro"), String()));
  const int32_t third = Run("Outro");
  Frame();
  EXPECT_EQ(TakeEvents(), (Strings{"end " + std::to_string(second), "begin " + std::to_string(third)}));
  // And a new dialog, which finishes the current one, replaced by a continue
  // of that finished one: it ends and is deleted once, and nothing starts.
  const int32_t fourth = Run("Intro");
  EXPECT_TRUE(DialogManager::Continue(third, String("Intro"), String()));
  EXPECT_EQ(DialogManager::GetInstance(fourth), nullptr);
  Frame();
  EXPECT_EQ(TakeEvents(), Strings{"end " + std::to_string(third)});
  EXPECT_FALSE(DialogManager::IsAnyRunning());
}

TEST_F(LegacyManagerTest, ContinuingSwitchesTheDialogOfARunningInstance) {
  WaitingDialog("Intro");
  WaitingDialog("Outro");
  const int32_t id = Run("Intro");
  Frame();
  TakeEvents();
  EXPECT_FALSE(DialogManager::Continue(id + 1, String("Intro"), String())) << "not running";
  EXPECT_TRUE(DialogManager::Continue(id, String("INTRO"), String()));
  EXPECT_EQ(DialogManager::mStartID, -1) << "already active: nothing changes";
  EXPECT_TRUE(DialogManager::Continue(id, String("Outro"), String()));
  Frame();
  EXPECT_EQ(TakeEvents(), Strings{"begin " + std::to_string(id)}) << "a new begin, not a second instance";
  EXPECT_EQ(DialogManager::mInstances.size(), 1u);
  DialogInstance* instance = DialogManager::GetInstance(id);
  EXPECT_EQ(instance->GetActiveDialogName(), String("Outro"));
  EXPECT_EQ(instance->mDialogInstances.size(), 2u) << "the visited dialog stays";

  // A continue of a solo item makes it current but starts no dialog in it.
  SoloItem("Shout");
  const int32_t solo = Run("Shout");
  Frame();
  TakeEvents();
  EXPECT_TRUE(DialogManager::Continue(solo, String("Intro"), String()));
  Frame();
  EXPECT_EQ(TakeEvents(), Strings{"begin " + std::to_string(solo)});
  EXPECT_EQ(DialogManager::mCurrentID, solo);
  EXPECT_TRUE(DialogManager::GetInstance(solo)->mDialogInstances.empty());
}

// A continued instance that finishes before its continue starts is deleted
// once and never started after; clearing with a continue waiting deletes it
// once too.
TEST_F(LegacyManagerTest, AContinuedInstanceIsNeverUsedAfterItFinished) {
  WaitingDialog("Intro");
  WaitingDialog("Outro");
  const int32_t id = Run("Intro");
  Frame();
  TakeEvents();
  EXPECT_TRUE(DialogManager::Continue(id, String("Outro"), String()));
  DialogManager::Stop(id);
  Frame();
  EXPECT_EQ(TakeEvents(), Strings{"end " + std::to_string(id)});
  EXPECT_EQ(DialogManager::mStartID, -1);
  EXPECT_FALSE(DialogManager::IsAnyRunning());

  const int32_t again = Run("Intro");
  Frame();
  EXPECT_TRUE(DialogManager::Continue(again, String("Outro"), String()));
  DialogManager::Clear();
  DialogManager::StopAll();
  Frame();
  EXPECT_FALSE(DialogManager::IsAnyRunning());
}

TEST_F(LegacyManagerTest, ADialogTheResourceLacksFinishesItsInstance) {
  WaitingDialog("Intro");
  const int32_t id = Run("Intro");
  Frame();
  TakeEvents();
  DialogInstance* instance = DialogManager::GetInstance(id);
  instance->SetBranch(String("Intro"), String("nowhere"));  // replaces Intro's stack; play waits
  instance->SetBranch(String("Nowhere"), String("start"));
  EXPECT_EQ(instance->mDialogInstances.size(), 1u);
  EXPECT_EQ(instance->GetActiveDialogName(), String("Intro"));
  EXPECT_FALSE(instance->IsFinished());

  EXPECT_TRUE(DialogManager::Continue(id, String("Nowhere"), String()));
  Frame();
  EXPECT_TRUE(instance->IsFinished());
  Frame();
  EXPECT_EQ(TakeEvents(), (Strings{"begin " + std::to_string(id), "end " + std::to_string(id)}));
  EXPECT_EQ(DialogManager::GetInstance(id), nullptr);
}

// Clearing deletes everything without a notice; what was set up stays.
TEST_F(LegacyManagerTest, ClearingKeepsIdsSwitchesCallbackPruneQueueAndState) {
  WaitingDialog("Intro");
  SoloItem("Shout");
  Run("Intro");
  Frame();
  TakeEvents();
  Run("Intro");
  Run("Shout");
  Map<String, String> remap;
  remap[String("Bob")] = String("Robert");
  DialogManager::SetChoreAgentRemap(remap);
  DialogManager::mBehaviorFlags = DialogManager::eBehavior_BCEnterItem | DialogManager::eBehavior_BGChoreVersion2;
  DialogManager::SetExchangeRepeatedCallback(String("Repeated"));
  DialogManager::QueueStateKeyPrune(String("77"));
  int32_t flag = 1;
  DialogManager::GetRuntimeState()->SetKeyValue<int32_t>(Symbol("kept"), &flag, true);
  const int32_t next = DialogManager::mNextID;

  DialogManager::Clear();
  EXPECT_TRUE(TakeEvents().empty());
  EXPECT_FALSE(DialogManager::IsAnyRunning());
  EXPECT_EQ(DialogManager::mCurrentID, -1);
  EXPECT_TRUE(DialogManager::mChoreAgentRemap.empty());
  EXPECT_EQ(DialogManager::mNextID, next);
  EXPECT_EQ(DialogManager::mBehaviorFlags, uint32_t{0x5});
  EXPECT_EQ(DialogManager::mExchangeRepeatedCallback, String("Repeated"));
  bool queued = false;
  for (const String& key : DialogManager::mStateKeysToPrune) queued = queued || key == String("77");
  EXPECT_TRUE(queued) << "the prune queue is not emptied";
  EXPECT_NE(DialogManager::GetRuntimeState()->GetKeyValuePtr<int32_t>(Symbol("kept"), false), nullptr);

  DialogManager::Shutdown();
  EXPECT_EQ(DialogManager::GetRuntimeState()->GetNumKeys(false), 0) << "shutdown empties the state";
}

TEST_F(LegacyManagerTest, PruningRemovesOnlyQueuedStateSetsLeftWithoutKeys) {
  PropertySet* state = DialogManager::GetRuntimeState().Get();
  ASSERT_NE(state, nullptr);
  for (const char* key : {"1", "2", "3"}) state->CreateKey(Symbol(key), GetTypeDescription<PropertySet>());
  int32_t value = 4;
  state->GetKeyValuePtr<PropertySet>(Symbol("2"), false)->SetKeyValue<int32_t>(Symbol("dlg x"), &value, true);
  state->SetKeyValue<int32_t>(Symbol("4"), &value, true);  // not a set
  for (const char* key : {"1", "2", "4", "absent"}) DialogManager::QueueStateKeyPrune(String(key));
  Frame();
  EXPECT_EQ(state->GetKeyValuePtr<PropertySet>(Symbol("1"), false), nullptr) << "queued and empty";
  EXPECT_NE(state->GetKeyValuePtr<PropertySet>(Symbol("2"), false), nullptr) << "has a key";
  EXPECT_NE(state->GetKeyValuePtr<PropertySet>(Symbol("3"), false), nullptr) << "not queued";
  EXPECT_NE(state->GetKeyValuePtr<int32_t>(Symbol("4"), false), nullptr) << "not a set";
  EXPECT_EQ(DialogManager::mStateKeysToPrune.GetSize(), 0);

  // Clearing the state leaves a running dialog running.
  WaitingDialog("Intro");
  const int32_t id = Run("Intro");
  Frame();
  DialogManager::ClearRuntimeState();
  EXPECT_EQ(state->GetNumKeys(false), 0);
  EXPECT_NE(DialogManager::GetInstance(id), nullptr);
}

TEST_F(LegacyManagerTest, TheRepeatedExchangeCallbackIsCalledWithTheDecimalId) {
  ScriptManager::DoString(String("gCalls = '' function Repeated(id) gCalls = gCalls .. type(id) .. ':' .. id .. ' ' end"));
  DialogManager::CallExchangeRepeatedCallback(7);  // off: nothing
  DialogManager::SetExchangeRepeatedCallback(String("Repeated"));
  DialogManager::CallExchangeRepeatedCallback(4000000000u);
  DialogManager::CallExchangeRepeatedCallback(0);
  DialogManager::SetExchangeRepeatedCallback(String());
  DialogManager::CallExchangeRepeatedCallback(9);
  const DCArray<String> calls = ScriptManager::DoString(String("return gCalls"));
  ASSERT_EQ(calls.GetSize(), 1);
  EXPECT_EQ(std::string(calls[0].c_str()), "number:4000000000 number:0 ");
}

// A waiting script goes on when the instance finishes, and only then: a
// second stop of the finished instance wakes nothing.
TEST_F(LegacyManagerTest, AWaitingScriptIsWokenOnceWhenItsDialogFinishes) {
  WaitingDialog("Intro");
  const int32_t id = Run("Intro");
  ScriptManager::DoString(String(("n = 0 ThreadStart(function() LegrunWait(" + std::to_string(id) +
                                  ") n = n + 1 LegrunWait(" + std::to_string(id) + ") n = n + 1 end)")
                                     .c_str()));
  Frame();
  ScriptManager::Update(0.1f);
  EXPECT_EQ(Eval("n"), "0");
  DialogManager::Stop(id);
  EXPECT_EQ(Eval("n"), "1") << "woken by the finish";
  DialogManager::Stop(id);
  ScriptManager::Update(0.1f);
  EXPECT_EQ(Eval("n"), "1") << "not woken again";
}

// Removing every scene resets the legacy dialogs without notices, unless
// the node dialogs are on.
TEST_F(LegacyManagerTest, RemovingAllScenesResetsTheLegacyDialogsWhileTheNodeDialogsAreOff) {
  WaitingDialog("Intro");
  const int32_t id = Run("Intro");
  Frame();
  TakeEvents();
  DialogUI::AddTimedText(id, Ptr<DialogExchange>(Exchange()));
  Dlg::Enable20System(true);
  Scene::RemoveAllScenes();
  EXPECT_NE(DialogManager::GetInstance(id), nullptr);
  EXPECT_EQ(DialogUI::Get().mTimedTexts.GetSize(), 1);
  Dlg::ResetSystemVersionCache();
  Scene::RemoveAllScenes();
  EXPECT_EQ(DialogManager::GetInstance(id), nullptr);
  EXPECT_EQ(DialogUI::Get().mTimedTexts.GetSize(), 0);
  EXPECT_TRUE(TakeEvents().empty());
}

// With the node dialogs on, requests are accepted but nothing starts.
TEST_F(LegacyManagerTest, WhileTheNodeDialogsRunNothingStarts) {
  WaitingDialog("Intro");
  Dlg::Enable20System(true);
  const int32_t id = Run("Intro");
  EXPECT_GT(id, 0);
  Frame();
  EXPECT_TRUE(Events().empty());
  EXPECT_EQ(DialogManager::mStartID, id);
  EXPECT_EQ(DialogManager::mCurrentID, -1);
}

}  // namespace
}  // namespace legruntest
