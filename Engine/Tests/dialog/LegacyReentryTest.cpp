// Legacy dialogs steered from inside their own steps: every interface
// callback and every script stored in the resource may set the branch,
// select a choice, stop one or all dialogs or remove every scene, and the
// dialog goes on or ends without touching what was freed; a script that
// waits for the dialog resumes by every road the dialog ends.
#include <gtest/gtest.h>

#include <string>

#include "LegacyLuaTestSupport.h"
#include "LegacyResTestSupport.h"
#include "dialog/legacy/DialogManager.h"

namespace legluatest {
namespace legacyreentrytest {
namespace {

// Every step calls Hook with its name; the scripts are the resource's own,
// as its file stores them. "ask" shows its exchange as a timed
// text without lines (it ends at its first step), "bye" ends the dialog; the
// solo item "bell" runs the same steps on its own.
const char* const kHall =
    "resource hall.dlg\n"
    "dialog hall\n"
    "branch start\n"
    "set mEnterScript \"Hook('branch enter')\"\n"
    "set mExitScript \"Hook('branch exit')\"\n"
    "item ask\n"
    "set mEnterScript \"Hook('item enter')\"\n"
    "set mExitScript \"Hook('item exit')\"\n"
    "exchange\n"
    "set mEnterScript \"Hook('exchange enter')\"\n"
    "set mExitScript \"Hook('exchange exit')\"\n"
    "item bye\n"
    "set mExitTrigger 2\n"
    "branch side\n"
    "item look\n"
    "solo bell\n"
    "set mEnterScript \"Hook('item enter')\"\n"
    "set mExitScript \"Hook('item exit')\"\n"
    "exchange\n"
    "set mEnterScript \"Hook('exchange enter')\"\n"
    "set mExitScript \"Hook('exchange exit')\"\n";

// The interface callbacks call Hook too. Hook runs the action once, at the
// first step of the chosen kind, with the id of the running instance, and
// notes when choices are offered.
const char* const kHooks = R"LUA(
fired, woke = false, false
function Hook(kind, id)
  if kind == 'choices' then offered = true end
  if fired or kind ~= when then return end
  fired = true
  id = id or talk
  action(id)
end
for _, kind in ipairs({'choices', 'dlg begin', 'dlg end', 'branch begin', 'branch end', 'item begin', 'item end',
                       'exchange begin', 'exchange end'}) do
  local name = 'On' .. kind:gsub(' ', '_')
  _G[name] = function(id) Hook(kind, id) end
end
DialogUISetNewChoiceCallback('Onchoices')
DialogUISetDlgBeginCallback('Ondlg_begin')
DialogUISetDlgEndCallback('Ondlg_end')
DialogUISetBranchBeginCallback('Onbranch_begin')
DialogUISetBranchEndCallback('Onbranch_end')
DialogUISetItemBeginCallback('Onitem_begin')
DialogUISetItemEndCallback('Onitem_end')
DialogUISetExchangeBeginCallback('Onexchange_begin')
DialogUISetExchangeEndCallback('Onexchange_end')
)LUA";

class LegacyReentryTest : public LegacyLuaRunFixture {
 protected:
  void SetUp() override {
    LegacyLuaRunFixture::SetUp();
    // Written and read back: the scripts that run are the ones the file holds.
    DialogResource made;
    std::string fileName, error;
    ASSERT_TRUE(LegacyDescription::Make(kHall, made, fileName, error)) << error;
    auto* stored = new DialogResource();
    ASSERT_EQ(legacyrestest::ReadResource(legacyrestest::WriteResource(made), *stored), eMetaOpResult_Succeeded);
    stored->mName = fileName.c_str();
    Cache().AddObject(ResourceAddress(Symbol(fileName.c_str())), stored, GetTypeDescription<DialogResource>());
    Run(kHooks);
  }
};

// A script waiting for a legacy dialog resumes by every road the dialog
// ends, also before it started: stopped, replaced by another dialog, or
// cleared because every scene was removed. Only a clear without release (a
// game load, whose Lua state goes too) leaves it waiting.
TEST_F(LegacyReentryTest, AWaitingScriptResumesHoweverTheDialogEnds) {
  const struct {
    const char* mpWhat;
    const char* mpRequest;  // sets `talk`
    int mFrames;            // frames before the end is asked for
    const char* mpEnd;
    bool mbWakes;
  } cases[] = {
      {"solo item stopped while pending", "talk = DialogRun('hall', 'bell')", 0, "DialogStop(talk)", true},
      {"dialog stopped while waiting to start", "talk = DialogRun('hall', 'hall')", 0, "DialogStop(talk)", true},
      {"pending solo item, stop all", "talk = DialogRun('hall', 'bell')", 0, "DialogStopAll()", true},
      {"waiting dialog replaced", "talk = DialogRun('hall', 'hall')", 0, "DialogRun('hall', 'hall')", true},
      {"running dialog replaced", "talk = DialogRun('hall', 'hall')", 1, "DialogRun('hall', 'hall')", true},
      {"running dialog stopped", "talk = DialogRun('hall', 'hall')", 1, "DialogStop(talk)", true},
      {"scenes removed while pending", "talk = DialogRun('hall', 'bell')", 0, "SceneRemoveAll()", true},
      {"scenes removed while waiting", "talk = DialogRun('hall', 'hall')", 0, "SceneRemoveAll()", true},
      {"scenes removed while running", "talk = DialogRun('hall', 'hall')", 1, "SceneRemoveAll()", true},
      {"cleared for a game load", "talk = DialogRun('hall', 'hall')", 1, "ClearForLoad()", false},
  };
  lua_register(L, "ClearForLoad", [](lua_State*) {
    DialogUI::Reset();
    DialogManager::Clear();
    return 0;
  });
  for (const auto& c : cases) {
    Run(std::string("woke = false\n") + c.mpRequest + "\n" +
        "waiter = ThreadStart(function() DialogWait(talk); woke = true end)");
    for (int i = 0; i < c.mFrames; ++i) Frame();
    EXPECT_EQ(Eval("woke, DialogIsRunning(talk)"), "2:false,true") << c.mpWhat;
    Run(c.mpEnd);
    EXPECT_EQ(Eval("woke"), c.mbWakes ? "1:true" : "1:false") << c.mpWhat;
    Frame();
    EXPECT_EQ(Eval("DialogIsRunning(talk)"), "1:false") << c.mpWhat;
    DialogUI::Reset();
    DialogManager::Clear();
  }
}

}  // namespace
}  // namespace legacyreentrytest
}  // namespace legluatest
