// Test support for the legacy dialog script functions: a fixture with the
// script manager running and the node-dialog system off, legacy dialog
// resources made from dlgbuild descriptions and put into the object cache
// under their file names, a game line database, and short ways to run Lua
// and read its results.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "LegacyDescription.h"
#include "chore/Chore.h"
#include "dialog/dlg/Dlg.h"
#include "containers/Periodic.h"
#include "dialog/legacy/DialogManager.h"
#include "dialog/legacy/DialogResource.h"
#include "dialog/legacy/DialogUI.h"
#include "dialog/legacy/LegacyDialogHooks.h"
#include "dialog/legacy/TimedText.h"
#include "handles/PropertySetTestSupport.h"
#include "platform/program/ScriptLayerHooks.h"
#include "script/Lua.h"
#include "script/ScriptManager.h"
#include "script/ScriptValueConversion.h"
#include "text/LuaResultsSupport.h"
#include "text/language/LanguageDatabase.h"

namespace legluatest {

// LegluaSymbol(text): the Symbol of a text, as scripts receive Symbols.
inline int LegluaMakeSymbol(lua_State* L) {
  PushSymbolToScript(L, Symbol(lua_tostring(L, 1)));
  return 1;
}

class LegacyLuaFixture : public proptest::PropertySetFixture {
 protected:
  void SetUp() override {
    PropertySetFixture::SetUp();
    InstallScriptLayerHooks();
    InstallLegacyDialogHooks();
    ASSERT_TRUE(ScriptManager::Initialize(false, false));
    L = ScriptManager::GetLuaState();
    lua_register(L, "LegluaSymbol", &LegluaMakeSymbol);
    Dlg::ResetSystemVersionCache();  // no "dialog_system_info.prop": node dialogs stay off
    ASSERT_FALSE(Dlg::Is20SystemEnabled());
    textluatest::DefineShowResults();
  }
  void TearDown() override {
    LanguageDatabase::ReleaseGameLangDB();
    ClearLegacyDialogHooks();
    Dlg::ResetSystemVersionCache();
    ScriptManager::Shutdown();
    PropertySetFixture::TearDown();
  }

  // A resource made from a description, in the cache under its file name.
  DialogResource* MakeResource(const std::string& description) {
    auto* res = new DialogResource();
    std::string fileName, error;
    EXPECT_TRUE(LegacyDescription::Make(description, *res, fileName, error)) << error;
    res->mName = fileName.c_str();
    Cache().AddObject(ResourceAddress(Symbol(fileName.c_str())), res, GetTypeDescription<DialogResource>());
    return res;
  }

  // A chore that loads, in the cache under that name.
  void MakeChore(const char* name) {
    Cache().AddObject(ResourceAddress(Symbol(name)), new Chore(), GetTypeDescription<Chore>());
  }

  // The game's line database, holding lines {id, text}.
  struct Line {
    int32_t mID;
    const char* mpText;
  };
  void SetLines(std::initializer_list<Line> lines) {
    auto* database = new LanguageDatabase();
    for (const Line& line : lines) {
      LanguageResource& res = database->mLanguageResources[line.mID];
      res.SetId(line.mID);
      res.mText = line.mpText;
    }
    Cache().AddObject(ResourceAddress(Symbol("legacy.langdb")), database, GetTypeDescription<LanguageDatabase>());
    LanguageDatabase::SetGameLangDB(String("legacy.langdb"));
  }

  static std::string Eval(const std::string& expression) { return textluatest::EvalShown(expression); }
  static void Run(const std::string& text) { ScriptManager::DoString(String(text.c_str())); }

  lua_State* L = nullptr;
};

// J(t): the entries of a list table joined by "|", or "nil".
constexpr const char* kListHelpers = R"LUA(
function J(t)
  if t == nil then return "nil" end
  local parts = {}
  for i = 1, #t do parts[i] = tostring(t[i]) end
  return table.concat(parts, "|")
end
)LUA";

// A dialog whose items have no exchanges, so each ends at the update after
// it begins: "order" loops back to the choices, "leave" ends the dialog.
// Two solo items: "bell" (spoken) and "door".
const char* const kBar =
    "resource bar.dlg\n"
    "dialog bar\n"
    "branch start\n"
    "item order\n"
    "set mUserData beer\n"
    "item leave\n"
    "set mExitTrigger 2\n"
    "branch cellar\n"
    "item look\n"
    "solo bell\n"
    "solo door\n"
    "set mbCutscene true\n";

// The fixture of the tests that run dialogs: the manager and the interface
// emptied around each test, the behaviour switches put back, and Lua
// functions that note the events they are called for in "events".
class LegacyLuaRunFixture : public LegacyLuaFixture {
 protected:
  void SetUp() override {
    LegacyLuaFixture::SetUp();
    mFlags = DialogManager::mBehaviorFlags;
    mTimedTextFlags = TimedText::sTimedTextFlags;
    DialogManager::Clear();
    MakeResource(kBar);
    Run(kListHelpers);
    Run("events = {}\n"
        "function Note(what) return function(id) events[#events + 1] = what .. id end end\n"
        "OnChoices, OnBegin, OnEnd = Note('choices'), Note('begin'), Note('end')\n"
        "OnItem, OnOther = Note('item'), Note('other')\n");
  }
  void TearDown() override {
    DialogUI::Reset();
    DialogManager::Clear();
    DialogManager::mBehaviorFlags = mFlags;
    TimedText::sTimedTextFlags = mTimedTextFlags;
    DialogManager::SetExchangeRepeatedCallback(String());
    for (Callbacks* list : Lists()) list->Clear();
    LegacyLuaFixture::TearDown();
  }
  static std::vector<Callbacks*> Lists() {
    DialogUI& ui = DialogUI::Get();
    return {&ui.mNewChoiceCallbacks,    &ui.mDlgBeginCallbacks,      &ui.mDlgEndCallbacks,
            &ui.mBranchBeginCallbacks,  &ui.mBranchEndCallbacks,     &ui.mItemBeginCallbacks,
            &ui.mItemEndCallbacks,      &ui.mExchangeBeginCallbacks, &ui.mExchangeEndCallbacks};
  }
  // One frame as the loop runs it: scripts, the legacy manager, periodics.
  static void Frame() {
    ScriptManager::Update(1.0f / 30.0f);
    DialogManager::Update();
    Periodic::UpdateAll();
  }
  static std::string Events() { return Eval("table.concat(events, ' ')"); }

  uint32_t mFlags = 0;
  uint32_t mTimedTextFlags = 0;
};


}  // namespace legluatest
