// Test support for the legacy dialog run time (manager, running dialogs,
// interface, timed text): a fixture with the script manager, the legacy
// dialogs on and a resource in the object cache, builders for its dialogs,
// branches, items and exchanges, a recorder of the interface's callbacks,
// and a frame step.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "LegacyResTestSupport.h"
#include "animation/playback/PlaybackController.h"
#include "chore/Chore.h"
#include "containers/Periodic.h"
#include "dialog/dlg/Dlg.h"
#include "dialog/legacy/DialogInstance.h"
#include "dialog/legacy/DialogManager.h"
#include "dialog/legacy/DialogUI.h"
#include "dialog/legacy/LegacyDialogHooks.h"
#include "dialog/legacy/TimedText.h"
#include "handles/FunctionBase.h"
#include "handles/HandleTable.h"
#include "platform/program/ScriptLayerHooks.h"
#include "resources/ResourceAddress.h"
#include "script/ScriptManager.h"

namespace legruntest {

using legacyrestest::AddElem;
using legacyrestest::Append;

// What the interface's callback lists were called with, in order: "begin 3",
// "end 3", "choice 3", ...
inline std::vector<std::string>& Events() {
  static std::vector<std::string> sEvents;
  return sEvents;
}
inline void OnBegin(int32_t id) { Events().push_back("begin " + std::to_string(id)); }
inline void OnEnd(int32_t id) { Events().push_back("end " + std::to_string(id)); }
inline void OnChoice(int32_t id) { Events().push_back("choice " + std::to_string(id)); }

inline std::vector<std::string> TakeEvents() {
  std::vector<std::string> events;
  events.swap(Events());
  return events;
}

class LegacyRunFixture : public legacyrestest::LegacyResFixture {
 protected:
  void SetUp() override {
    LegacyResFixture::SetUp();
    InstallScriptLayerHooks();
    InstallLegacyDialogHooks();
    ASSERT_TRUE(ScriptManager::Initialize(false, false));
    Dlg::ResetSystemVersionCache();  // no "dialog_system_info.prop": the legacy dialogs run
    Events().clear();
    DialogUI& ui = DialogUI::Get();
    ui.mDlgBeginCallbacks.AddCallback(new FunctionImpl<void (*)(int32_t)>(&OnBegin));
    ui.mDlgEndCallbacks.AddCallback(new FunctionImpl<void (*)(int32_t)>(&OnEnd));
    mpRes = new DialogResource();
    // A chore that never ends here (the frames advance no controllers): an
    // exchange that plays it holds its item.
    mpWaitChore = new Chore();
    mhWaitChore = Handle<Chore>(
        HandleTable::Get()->CreateHandleForObject(mpWaitChore, GetTypeDescription<Chore>(), false, Symbol("legrun_wait.chore")));
    mhRes = Handle<DialogResource>(
        Cache().AddObject(ResourceAddress(Symbol("legrun.dlg")), mpRes, GetTypeDescription<DialogResource>()));
  }
  void TearDown() override {
    DialogUI::Reset();
    DialogManager::Clear();
    DialogManager::ClearRuntimeState();
    DialogManager::Update();  // empties the prune queue
    DialogManager::mNextID = 1;
    DialogManager::mBehaviorFlags = 0;
    DialogManager::SetExchangeRepeatedCallback(String());
    DialogUI& ui = DialogUI::Get();
    for (Callbacks* list : {&ui.mNewChoiceCallbacks, &ui.mDlgBeginCallbacks, &ui.mDlgEndCallbacks,
                            &ui.mBranchBeginCallbacks, &ui.mBranchEndCallbacks, &ui.mItemBeginCallbacks,
                            &ui.mItemEndCallbacks, &ui.mExchangeBeginCallbacks, &ui.mExchangeEndCallbacks})
      list->Clear();
    DialogUI::SetDlgTestCallback(String());
    TimedText::sTimedTextFlags = 0;
    Dlg::ResetSystemVersionCache();
    mhRes = Handle<DialogResource>();
    PlaybackController::DeleteReleased();
    mhWaitChore = Handle<Chore>();
    delete mpWaitChore;
    ScriptManager::Shutdown();
    ClearLegacyDialogHooks();
    ClearScriptLayerHooks();
    LegacyResFixture::TearDown();
  }

  // One frame of the legacy run time: the manager's update, then the
  // periodic pass (timed texts, then the interface).
  static void Frame() {
    DialogManager::Update();
    Periodic::UpdateAll();
  }

  // --- Building elements (table ids and unique ids drawn in turn) -----------------------------
  DialogExchange* Exchange() {
    DialogExchange* exchange = AddElem(*mpRes, mpRes->mResExchanges, mNextTableID++, mNextUID++);
    return exchange;
  }
  // An item with `exchanges` exchanges without lines (each shows as a timed
  // text that ends at its first step).
  DialogItem* Item(const char* name, int32_t exchanges = 1, bool spoken = true) {
    const int32_t id = mNextTableID++;
    DialogItem* item = AddElem(*mpRes, mpRes->mResItems, id, mNextUID++);
    item->mName = name;
    item->mbSpoken = spoken;
    for (int32_t i = 0; i < exchanges; ++i) {
      const int32_t exchangeID = mNextTableID;
      DialogExchange* exchange = Exchange();
      exchange->mParentUID = item->mUID;
      item->mExchanges.Add(exchangeID);
    }
    return item;
  }
  // A solo item whose exchange plays the chore that never ends, so that it
  // runs until stopped; or, with `waits` false, one that shows a timed text
  // and ends by itself.
  DialogItem* SoloItem(const char* name, bool spoken = true, bool waits = true) {
    DialogItem* item = Item(name, 1, spoken);
    if (waits) mpRes->GetResExchange(item->mExchanges[0])->mhChore = mhWaitChore;
    mpRes->mSoloItems.Add(IdOf(mpRes->mResItems, item));
    return item;
  }
  DialogBranch* Branch(const char* name, std::initializer_list<DialogItem*> items,
                       std::initializer_list<DialogItem*> enterItems = {}) {
    DialogBranch* branch = AddElem(*mpRes, mpRes->mResBranches, mNextTableID++, mNextUID++);
    branch->mName = name;
    for (DialogItem* item : items) branch->mItems.Add(IdOf(mpRes->mResItems, item));
    for (DialogItem* item : enterItems) branch->mEnterItems.Add(IdOf(mpRes->mResItems, item));
    branch->LinkChildren();
    return branch;
  }
  DialogDialog* Dialog(const char* name, std::initializer_list<DialogBranch*> branches) {
    DialogDialog* dialog = AddElem(*mpRes, mpRes->mResDialogs, mNextTableID++, mNextUID++);
    dialog->mName = name;
    for (DialogBranch* branch : branches) dialog->mBranches.Add(IdOf(mpRes->mResBranches, branch));
    dialog->LinkChildren();
    mpRes->mDialogs.Add(IdOf(mpRes->mResDialogs, dialog));
    return dialog;
  }
  // A dialog whose start branch offers one choice: it runs until stopped.
  DialogDialog* WaitingDialog(const char* name) {
    std::string choice = std::string(name) + " choice";
    DialogItem* item = Item(mNames.emplace_back(choice).c_str());
    return Dialog(name, {Branch("start", {item})});
  }

  template <class T>
  static int32_t IdOf(const Map<int32_t, Ptr<T>>& table, const T* element) {
    for (const auto& entry : table)
      if (entry.second.get() == element) return entry.first;
    return -1;
  }

  int32_t Run(const char* name, const char* branch = "") {
    return DialogManager::RunDialog(mhRes, String(name), String(branch));
  }

  DialogResource* mpRes = nullptr;                  // owned by the object cache
  Chore* mpWaitChore = nullptr;                     // owned here
  Handle<Chore> mhWaitChore;
  Handle<DialogResource> mhRes;
  int32_t mNextTableID = 1;
  uint32_t mNextUID = 1000;
  std::vector<std::string> mNames;                  // names kept for the builders
};

}  // namespace legruntest
