// Test support for the chore-playing node instances (Chore and Exchange):
// a fixture with the dialog manager, chores made in the object cache (with a
// crossfade track on the scene agent when asked), Chore and Exchange nodes,
// frames of the controllers and chore instances, and the manager's current
// run id recorded at every chore start.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "DlgKinds1TestSupport.h"
#include "platform/base/EventLogHooks.h"
#include "animation/values/KeyframedValue.h"
#include "chore/Chore.h"
#include "chore/ChoreInst.h"
#include "dialog/dlg/DlgManager.h"
#include "dialog/dlg/DlgNodeChore.h"
#include "dialog/dlg/DlgNodeExchange.h"

namespace kinds1test {

using PC = PlaybackController;

// The dialog manager's current run id at each chore start (-2 without a
// manager).
inline std::vector<int32_t> gCurrentIdsAtChoreStart;

inline void RecordChoreStart(const char* name, const String&, int32_t, uint32_t) {
  if (std::string(name) != "Create Chore") return;
  const DlgManager* manager = DlgManager::Get();
  gCurrentIdsAtChoreStart.push_back(manager ? manager->GetCurrentDlgInstanceID() : -2);
}

class ChorePlayerFixture : public Kinds1Fixture {
 protected:
  void SetUp() override {
    Kinds1Fixture::SetUp();
    Dlg::Enable20System(true);
    DlgManager::Create();
    mSavedHooks = GetEventLogHooks();
    GetEventLogHooks().mpAddEventDatumString = &RecordChoreStart;
    gCurrentIdsAtChoreStart.clear();
  }
  void TearDown() override {
    GetEventLogHooks() = mSavedHooks;
    DlgNodeExchange::ClearChoreAgentRemap();
    PC::KillAll();
    DlgManager::Destroy();
    Dlg::ResetSystemVersionCache();
    Kinds1Fixture::TearDown();
  }

  // A chore of that length in the cache; with crossfade keys, its scene
  // agent "talk.scene" has a track of that name with the keys.
  Chore* AddChore(const char* name, float length, uint32_t flags = 0, std::vector<float> crossfadeKeys = {}) {
    auto* chore = static_cast<Chore*>(GetTypeDescription<Chore>()->New());
    chore->mName = name;
    chore->mFlags.mFlags = flags;
    if (!crossfadeKeys.empty()) {
      chore->AddAgent("talk.scene");
      ChoreResource* track =
          chore->GetResource(chore->AddResource(Symbol("talk.scene"), nullptr, Chore::eAdd_AgentResource));
      auto* crossfade = new KeyframedValue<bool>();
      crossfade->mName = Symbol("Chore Crossfade");
      for (float t : crossfadeKeys) crossfade->AddKey(t, true, eTangentStepped);
      track->mControlAnimation.AddValue(static_cast<AnimatedValueInterface<bool>*>(crossfade));
    }
    chore->mLength = length;
    Cache().AddObject(ResourceAddress(Symbol(name)), chore, GetTypeDescription<Chore>());
    return chore;
  }
  static Handle<Chore> ChoreHandle(const char* name) {
    return Handle<Chore>(HandleBase::CreateForAddress(ResourceAddress(Symbol(name)), GetTypeDescription<Chore>()));
  }
  DlgNodeChore* AddChoreNode(const char* chore, int32_t priority = 100, bool looping = false) {
    DlgNodeChore* node = AddNode<DlgNodeChore>(*mpDlg, ++mNextId);
    node->mChore = ChoreHandle(chore);
    node->mPriority = priority;
    node->mLooping = looping;
    return node;
  }
  DlgNodeExchange* AddExchange(const char* chore, std::vector<int32_t> entryTypes) {
    DlgNodeExchange* node = AddNode<DlgNodeExchange>(*mpDlg, ++mNextId);
    if (chore) node->mhChore = ChoreHandle(chore);
    int32_t id = 0;
    for (int32_t type : entryTypes) node->mEntries.Add(DlgNodeExchange::Entry{++id, type});
    return node;
  }
  static void Frame(float seconds = 0.5f) {
    PC::UpdateAll(seconds, seconds);
    ChoreInst::UpdateAll();
  }
  static int32_t LiveControllers() { return PC::GetList().GetCount(); }

  EventLogHooks mSavedHooks;
  uint64_t mNextId = 0;
};

}  // namespace kinds1test
