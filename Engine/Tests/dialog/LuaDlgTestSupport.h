// Test support for the node-dialog script functions: a fixture with the
// script manager and the node-dialog manager running, dialogs made from
// dlgbuild descriptions and put into the object cache under their names, a
// localised line database, and short ways to run Lua and read its results.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DlgDescriptionBuild.h"
#include "dialog/dlg/Dlg.h"
#include "dialog/dlg/DlgManager.h"
#include "handles/PropertySetTestSupport.h"
#include "platform/program/ScriptLayerHooks.h"
#include "script/Lua.h"
#include "script/ScriptManager.h"
#include "script/ScriptValueConversion.h"
#include "text/LuaResultsSupport.h"
#include "text/language/LanguageDB.h"
#include "text/language/LanguageRes.h"
#include "text/language/LocalizeInfo.h"

namespace rtluatest {

// RtluaSymbol(text): the Symbol of a text, as scripts receive Symbols.
inline int LuaMakeSymbol(lua_State* L) {
  PushSymbolToScript(L, Symbol(lua_tostring(L, 1)));
  return 1;
}

// D(descriptor): the descriptor's "Node ID", or "nil".
constexpr const char* kDescriptorHelpers = R"LUA(
function D(t)
  if t == nil then return "nil" end
  if type(t) ~= "table" then return "not a table: " .. type(t) end
  return t["Node ID"]
end
-- The "Node ID"s of a table of descriptors, by key (integer keys first).
function DL(t)
  if t == nil then return "nil" end
  local parts = {}
  for i = 1, #t do parts[#parts + 1] = i .. "=" .. D(t[i]) end
  for k, v in pairs(t) do
    if type(k) ~= "number" then parts[#parts + 1] = k .. "=" .. D(v) end
  end
  table.sort(parts)
  return table.concat(parts, " ")
end
)LUA";

class LuaDlgFixture : public proptest::PropertySetFixture {
 protected:
  void SetUp() override {
    PropertySetFixture::SetUp();
    InstallScriptLayerHooks();
    ASSERT_TRUE(ScriptManager::Initialize(false, false));
    L = ScriptManager::GetLuaState();
    lua_register(L, "RtluaSymbol", &LuaMakeSymbol);
    Dlg::ResetSystemVersionCache();
    Dlg::Enable20System(true);
    StartManager();
    ASSERT_NE(DlgManager::Get(), nullptr);
    DlgManager::ClearRuntimeState();  // no counts left by an earlier test
    textluatest::DefineShowResults();
    ScriptManager::DoString(String(kDescriptorHelpers));
  }
  void TearDown() override {
    StopManager();
    Dlg::ResetSystemVersionCache();
    ScriptManager::Shutdown();
    mDatabases.clear();
    PropertySetFixture::TearDown();
  }

  static void StartManager() { DlgManager::Create(); }
  static void StopManager() { DlgManager::Destroy(); }

  // A dialog made from a description, in the cache under its file name.
  Dlg* MakeDialog(const std::string& description) {
    auto* dlg = static_cast<Dlg*>(GetTypeDescription<Dlg>()->New());
    std::string fileName;
    std::string error;
    EXPECT_TRUE(DlgDescription::Make(description, *dlg, fileName, error)) << error;
    Cache().AddObject(ResourceAddress(Symbol(fileName.c_str())), dlg, GetTypeDescription<Dlg>());
    return dlg;
  }

  // A linked line database holding lines {id, speaker, text, flags}.
  struct Line {
    uint32_t mID;
    const char* mpSpeaker;
    const char* mpText;
    uint32_t mFlags;
  };
  void AddLines(std::initializer_list<Line> lines) {
    auto database = std::make_unique<LanguageDB>();
    database->miUniqueID = static_cast<int32_t>(mDatabases.size()) + 1;
    database->mProjectID = 1;
    for (const Line& line : lines) {
      LanguageRes& res = database->mLanguageResources[line.mID];
      res.mID = line.mID;
      res.mFlags.mFlags = line.mFlags;
      LocalizeInfo language;
      language.SetLanguage(1);
      LanguageResLocal* local = res.GetLocalData(language, true);
      local->mPrefix = line.mpSpeaker;
      local->mText = line.mpText;
    }
    database->Link();
    mDatabases.push_back(std::move(database));
  }

  static std::string Eval(const std::string& expression) { return textluatest::EvalShown(expression); }
  static void Run(const std::string& text) { ScriptManager::DoString(String(text.c_str())); }

  lua_State* L = nullptr;
  std::vector<std::unique_ptr<LanguageDB>> mDatabases;
};

}  // namespace rtluatest
