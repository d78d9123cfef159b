// Test support for the legacy element instances: a fixture with the script
// manager and the legacy dialog system on, a builder that puts dialogs,
// branches, items and exchanges into a resource by hand, and a Lua log that
// the elements' scripts write to.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "LegacyResTestSupport.h"
#include "chore/Chore.h"
#include "dialog/dlg/Dlg.h"
#include "dialog/legacy/DialogInstance.h"
#include "dialog/legacy/DialogManager.h"
#include "dialog/legacy/DialogUI.h"
#include "platform/base/ProgramServices.h"
#include "platform/program/ScriptLayerHooks.h"
#include "script/ScriptManager.h"

namespace legelemtest {

using legacyrestest::AddElem;
using legacyrestest::Append;

// L(text) appends text and a blank to the log; Log() reads it.
constexpr const char* kLogScript = R"LUA(
gLog = ""
function L(text) gLog = gLog .. text .. " " end
)LUA";

class LegacyElemFixture : public legacyrestest::LegacyResFixture {
 protected:
  void SetUp() override {
    LegacyResFixture::SetUp();
    InstallScriptLayerHooks();
    ASSERT_TRUE(ScriptManager::Initialize(false, false));
    Dlg::ResetSystemVersionCache();
    mGameName = ProgramServices::GetGameName();
    DialogManager::mBehaviorFlags = 0;
    ScriptManager::DoString(String(kLogScript));
    mRes = std::make_unique<DialogResource>();
  }
  void TearDown() override {
    DialogUI::Reset();
    DialogManager::Clear();
    DialogManager::ClearRuntimeState();
    DialogManager::Update();  // empties the prune queue
    mRes.reset();
    mChoreHandles.clear();
    mChores.clear();
    DialogManager::mBehaviorFlags = 0;
    DialogManager::SetExchangeRepeatedCallback(String());
    ProgramServices::SetGameName(mGameName.c_str());
    Dlg::ResetSystemVersionCache();
    ScriptManager::Shutdown();
    LegacyResFixture::TearDown();
  }

  // The log the scripts wrote since the last call, then emptied.
  static std::string TakeLog() {
    DCArray<String> results = ScriptManager::DoString(String("local s = gLog; gLog = \"\"; return s"));
    return results.GetSize() == 1 ? std::string(results[0].c_str()) : std::string("<no log>");
  }

  // --- Building elements (table ids and unique ids are drawn in turn) ------------------------
  // An exchange whose enter script logs its name.
  DialogExchange* Exchange(const char* name) {
    DialogExchange* exchange = AddElem(*mRes, mRes->mResExchanges, mNextID, mNextUID++);
    ++mNextID;
    exchange->mEnterScript = String(("L('" + std::string(name) + "')").c_str());
    return exchange;
  }
  // An item with one exchange per name, in order.
  DialogItem* Item(const char* name, std::initializer_list<const char*> exchanges = {}) {
    DialogItem* item = AddElem(*mRes, mRes->mResItems, mNextID, mNextUID++);
    ++mNextID;
    item->mName = name;
    for (const char* exchangeName : exchanges) {
      DialogExchange* exchange = Exchange(exchangeName);
      item->mExchanges.Add(IdOf(mRes->mResExchanges, exchange));
      exchange->mParentUID = item->mUID;
    }
    return item;
  }
  // A branch with its choices, enter items and exit items.
  DialogBranch* Branch(const char* name, std::initializer_list<DialogItem*> items,
                       std::initializer_list<DialogItem*> enterItems = {},
                       std::initializer_list<DialogItem*> exitItems = {}) {
    DialogBranch* branch = AddElem(*mRes, mRes->mResBranches, mNextID, mNextUID++);
    ++mNextID;
    branch->mName = name;
    for (DialogItem* item : items) branch->mItems.Add(IdOf(mRes->mResItems, item));
    for (DialogItem* item : enterItems) branch->mEnterItems.Add(IdOf(mRes->mResItems, item));
    for (DialogItem* item : exitItems) branch->mExitItems.Add(IdOf(mRes->mResItems, item));
    branch->LinkChildren();
    return branch;
  }
  DialogDialog* Dialog(const char* name, std::initializer_list<DialogBranch*> branches) {
    DialogDialog* dialog = AddElem(*mRes, mRes->mResDialogs, mNextID, mNextUID++);
    ++mNextID;
    dialog->mName = name;
    for (DialogBranch* branch : branches) dialog->mBranches.Add(IdOf(mRes->mResBranches, branch));
    dialog->LinkChildren();
    return dialog;
  }

  template <class T>
  static int32_t IdOf(const Map<int32_t, Ptr<T>>& table, const T* element) {
    for (const auto& entry : table) {
      if (entry.second.get() == element) return entry.first;
    }
    return -1;
  }

  // The state set of an element's unique id in the run-time dialog state.
  static PropertySet* StateOf(const DialogBase& element) {
    PropertySet* state = DialogManager::GetRuntimeState().Get();
    return state ? state->GetEmbeddedPropertySet(Symbol(String(element.mUID)), false) : nullptr;
  }

  // A chore known to the object cache under name (owned by the test).
  Handle<Chore> AddChore(const char* name) {
    mChores.push_back(std::make_unique<Chore>());
    Handle<Chore> handle(
        HandleTable::Get()->CreateHandleForObject(mChores.back().get(), GetTypeDescription<Chore>(), false, Symbol(name)));
    mChoreHandles.push_back(handle);
    return handle;
  }

  // A DialogInstance that the manager finds under a fresh id; the manager
  // owns it.
  static DialogInstance* Running() {
    auto* instance = new DialogInstance(Handle<DialogResource>(), nullptr);
    const int32_t id = DialogManager::NextInstanceID();
    instance->mInstanceID.mID = id;
    DialogManager::mInstances[id] = instance;
    return instance;
  }

  std::unique_ptr<DialogResource> mRes;
  std::vector<std::unique_ptr<Chore>> mChores;
  std::vector<Handle<Chore>> mChoreHandles;
  int32_t mNextID = 1;
  uint32_t mNextUID = 1000;
  std::string mGameName;
};

}  // namespace legelemtest
