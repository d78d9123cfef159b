// Legacy dialogs steered from inside their own steps: every interface
// callback and every script stored in the resource may set the branch,
// select a choice, stop one or all dialogs or remove every scene, and the
// dialog goes on or ends without touching what was freed; a script that
// waits for the dialog resumes by every road the dialog ends.
#include <gtest/gtest.h>

#include <string>

#include "LegacyLuaTestSupport.h"
#include "LegacyResTestSupport.h"
#include "animation/playback/PlaybackController.h"
#include "dialog/legacy/DialogInstance.h"
#include "dialog/legacy/DialogItemInstance.h"
#include "dialog/legacy/DialogManager.h"
#include "dialog/legacy/DialogRunScope.h"

namespace legluatest {
namespace legacyreentrytest {
namespace {

// Every step calls Hook with its name; the scripts are the resource's own,
// as its file stores them. "ask" shows its exchange as a timed
// text without lines (it ends at its first step), "bye" ends the dialog,
// "wait" plays a chore until its controller ends; the solo item "bell" runs
// the same steps as "ask" on its own; the solo item "chime" shows line 5 as
// a subtitle.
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
    "item wait\n"
    "exchange\n"
    "set mhChore wait.chore\n"
    "branch side\n"
    "item look\n"
    "solo bell\n"
    "set mEnterScript \"Hook('item enter')\"\n"
    "set mExitScript \"Hook('item exit')\"\n"
    "exchange\n"
    "set mEnterScript \"Hook('exchange enter')\"\n"
    "set mExitScript \"Hook('exchange exit')\"\n"
    "solo chime\n"
    "exchange\n"
    "line 5\n";

// The interface callbacks call Hook too, and so do the exchange-repeated
// callback (an exchange is heard again from the second run on: the marks stay
// in the run-time state, see HearOnce) and the script that waits for the dialog once it
// wakes. Hook runs the action once, at the first step of the chosen kind,
// with the id of the running instance, and notes when choices are offered.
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
function Onrepeated() Hook('exchange repeated') end  -- called with the exchange's id
DialogSetExchangeRepeatedCallback('Onrepeated')
)LUA";

const char* const kDialogSteps[] = {
    "choices",        "dlg begin",         "branch begin",   "branch enter", "item begin",
    "item enter",     "exchange begin",    "exchange repeated", "exchange enter", "exchange end",
    "exchange exit",  "item exit",         "item end",       "branch exit",  "branch end",
    "dlg end",        "woken",
};
const char* const kSoloSteps[] = {
    "dlg begin",      "item begin",    "item enter", "exchange begin", "exchange repeated", "exchange enter",
    "exchange end",   "exchange exit", "item exit",  "item end",       "dlg end",           "woken",
};

struct Action {
  const char* mpName;
  const char* mpLua;   // a function of the instance id
  bool mbEnds;         // the dialog ends without further help
};
const Action kActions[] = {
    {"set branch", "function(id) DialogSetBranch(id, 'hall', 'side') end", false},
    {"select choice", "function(id) DialogSelectChoice(id, 1) end", false},
    {"stop", "function(id) DialogStop(id) end", true},
    {"stop all", "function(id) DialogStopAll() end", true},
    {"remove scenes", "function(id) SceneRemoveAll() end", true},
    // Ends a dialog (it replaces it), not a solo item.
    {"run another", "function(id) DialogRun('hall', 'hall') end", false},
};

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
    MakeChore("wait.chore");
    Cache().AddObject(ResourceAddress(Symbol(fileName.c_str())), stored, GetTypeDescription<DialogResource>());
    Run(kHooks);
  }

  // Runs the dialog or solo item `name`, picking "ask" when choices are first
  // offered and "bye" the next time, until it ends or the frames run out; a thread
  // waits for it from the start. Answers "fired woke running".
  std::string Drive(const char* name, const char* when, const Action& action) {
    Run(std::string("fired, woke, when, action = false, false, '") + when + "', " + action.mpLua + "\n" +
        "talk = DialogRun('hall', '" + name + "')\n" +
        "waiter = ThreadStart(function() DialogWait(talk); woke = true; Hook('woken') end)\n" +
        "picks, offered = 0, false");
    for (int frame = 0; frame < 16; ++frame) {
      Frame();
      Run("if offered and picks < 2 then offered, picks = false, picks + 1; DialogSelectChoice(talk, picks) end");
    }
    return Eval("fired, woke, DialogIsRunning(talk)");
  }
  // Plays the dialog and the solo item through once, so that their exchanges
  // are heard again from then on.
  void HearOnce() {
    const Action none = {"none", "function(id) end", false};
    for (const char* name : {"hall", "bell"}) {
      EXPECT_EQ(Drive(name, "never", none), "3:false,true,false") << name;
      Finish(name);
    }
  }
  // Whatever still runs is stopped; the waiter must then have woken.
  void Finish(const std::string& what) {
    Run("DialogStopAll()");
    Frame();
    Frame();
    EXPECT_EQ(Eval("woke, DialogIsRunning()"), "2:true,false") << what;
    EXPECT_EQ(DialogRunScope::CountWaiting(), 0) << what;
    EXPECT_FALSE(DialogRunScope::IsOpen()) << what;
    DialogUI::Reset();
    DialogManager::Clear();
  }
};

TEST_F(LegacyReentryTest, EveryStepOfADialogMaySteerOrEndIt) {
  HearOnce();
  for (const Action& action : kActions) {
    for (const char* when : kDialogSteps) {
      const std::string what = std::string(action.mpName) + " at " + when;
      const std::string answer = Drive("hall", when, action);
      EXPECT_EQ(answer.substr(0, 7), "3:true,") << what;
      if (action.mbEnds && std::string(when) != "dlg end" && std::string(when) != "woken") {
        EXPECT_EQ(answer, "3:true,true,false") << what;
      }
      Finish(what);
    }
  }
}

TEST_F(LegacyReentryTest, EveryStepOfASoloItemMaySteerOrEndIt) {
  HearOnce();
  for (const Action& action : kActions) {
    for (const char* when : kSoloSteps) {
      const std::string what = std::string(action.mpName) + " at " + when;
      const std::string answer = Drive("bell", when, action);
      EXPECT_EQ(answer.substr(0, 7), "3:true,") << what;
      if (action.mbEnds && std::string(when) != "dlg end" && std::string(when) != "woken") {
        EXPECT_EQ(answer, "3:true,true,false") << what;
      }
      Finish(what);
    }
  }
}

// Two solo items show their exchanges as timed texts, which end in the same
// pass over the periodic objects; the first to end removes every scene, which
// deletes the other text, the next one of that pass.
TEST_F(LegacyReentryTest, ATimedTextsEndMayDeleteTheOtherTexts) {
  Run("fired, when, action = false, 'exchange end', function(id) SceneRemoveAll() end\n"
      "woken = 0\n"
      "for _, id in ipairs({DialogRun('hall', 'bell'), DialogRun('hall', 'bell')}) do\n"
      "  ThreadStart(function() DialogWait(id); woken = woken + 1 end)\n"
      "end");
  for (int frame = 0; frame < 3; ++frame) Frame();
  EXPECT_EQ(Eval("fired, woken, DialogIsRunning()"), "3:true,2,false");
  EXPECT_EQ(DialogRunScope::CountWaiting(), 0);
}

// A subtitle's create callback runs in the subtitle's own periodic update,
// outside any dialog step; removing every scene there deletes both timed
// texts and their subtitles, among them the walk's next objects.
TEST_F(LegacyReentryTest, ASubtitlesCreateCallbackMayDeleteEveryTimedText) {
  SetLines({{5, "Ding."}});
  Run("shown, woken = 0, 0\n"
      "function OnSubtitle() shown = shown + 1; if shown == 1 then SceneRemoveAll() end end\n"
      "SubtitleSetCreateCallback('OnSubtitle')\n"
      "for _, id in ipairs({DialogRun('hall', 'chime'), DialogRun('hall', 'chime')}) do\n"
      "  ThreadStart(function() DialogWait(id); woken = woken + 1 end)\n"
      "end");
  for (int frame = 0; frame < 3; ++frame) Frame();
  EXPECT_EQ(Eval("shown > 0, woken, DialogIsRunning()"), "3:true,2,false");
  EXPECT_EQ(DialogRunScope::CountWaiting(), 0);
}

// The end of an exchange's chore calls the exchange-end callbacks from the
// controller, outside the dialog's own update.
TEST_F(LegacyReentryTest, TheEndOfAnExchangesChoreMaySteerOrEndTheDialog) {
  for (const Action& action : kActions) {
    Run(std::string("fired, woke, when, action = false, false, 'exchange end', ") + action.mpLua + "\n" +
        "talk = DialogRun('hall', 'hall')\n" +
        "waiter = ThreadStart(function() DialogWait(talk); woke = true end)");
    Frame();
    Run("DialogSelectChoice(talk, 3)");
    DialogInstance* instance = DialogManager::GetInstance(DialogManager::mCurrentID);
    DialogItemInstance* item = instance ? instance->GetActiveItemInstance() : nullptr;
    ASSERT_TRUE(item && item->mpController) << action.mpName;
    EXPECT_EQ(Eval("fired"), "1:false") << action.mpName;
    Ptr<PlaybackController> controller = item->mpController;
    controller->Kill();
    EXPECT_EQ(Eval("fired"), "1:true") << action.mpName;
    for (int frame = 0; frame < 4; ++frame) Frame();
    if (action.mbEnds) {
      EXPECT_EQ(Eval("woke, DialogIsRunning(talk)"), "2:true,false") << action.mpName;
    }
    Finish(action.mpName);
  }
}

// A script waiting for a legacy dialog resumes by every road the dialog
// ends, also before it started: stopped, replaced by another dialog, or
// cleared because every scene was removed. Only a clear without release (a
// game load, whose Lua state goes too) leaves it waiting.
TEST_F(LegacyReentryTest, AWaitingScriptResumesHoweverTheDialogEnds) {
  const struct {
    const char* mpWhat;
    const char* mpRequest;  // sets `talk`, or `wait` for a thread to run and wait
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
      {"run and wait, stopped while waiting to start", "wait = 'hall'", 0, "DialogStopAll()", true},
      {"run and wait, scenes removed while pending", "wait = 'bell'", 0, "SceneRemoveAll()", true},
      {"run and wait, running dialog replaced", "wait = 'hall'", 1, "DialogRun('hall', 'hall')", true},
  };
  // Without an id (run and wait), what runs is the waiter's request: every
  // case starts from a cleared manager.
  Run("function Running() if talk then return DialogIsRunning(talk) end return DialogIsRunning() end");
  lua_register(L, "ClearForLoad", [](lua_State*) {
    DialogUI::Reset();
    DialogManager::Clear();
    return 0;
  });
  for (const auto& c : cases) {
    Run(std::string("woke, talk, wait = false, nil, nil\n") + c.mpRequest + "\n" +
        "waiter = ThreadStart(function()\n"
        "  if wait then DialogRunAndWait('hall', wait) else DialogWait(talk) end\n"
        "  woke = true\n"
        "end)");
    for (int i = 0; i < c.mFrames; ++i) Frame();
    EXPECT_EQ(Eval("woke, Running()"), "2:false,true") << c.mpWhat;
    Run(c.mpEnd);
    EXPECT_EQ(Eval("woke"), c.mbWakes ? "1:true" : "1:false") << c.mpWhat;
    Frame();
    // A replaced run-and-wait request leaves its replacement running.
    if (std::string(c.mpRequest).rfind("wait", 0) != 0) {
      EXPECT_EQ(Eval("Running()"), "1:false") << c.mpWhat;
    }
    DialogUI::Reset();
    DialogManager::Clear();
  }
}

// A choice selected while an item begins replaces that item: the chosen one
// plays and ends the dialog; the replaced item never reaches its exit.
TEST_F(LegacyReentryTest, AChoiceSelectedWhileAnItemBeginsReplacesIt) {
  Run("steps = {}\n"
      "local hook = Hook\n"
      "Hook = function(kind, id) steps[#steps + 1] = kind; hook(kind, id) end");
  const Action pickBye = {"select bye", "function(id) DialogSelectChoice(id, 2) end", true};
  EXPECT_EQ(Drive("hall", "item begin", pickBye), "3:true,true,false");
  const std::string steps = Eval("table.concat(steps, ',')");
  EXPECT_EQ(steps.find("item exit"), std::string::npos) << steps;
  EXPECT_EQ(steps.find("exchange end"), std::string::npos) << steps;
  EXPECT_NE(steps.find("branch exit,branch end"), std::string::npos) << steps;
}

// The item replaced while it begins does not go on to show its exchange: a
// timed text of the replaced "ask" would end the line of "wait", the item
// that replaced it, whose chore has not ended.
TEST_F(LegacyReentryTest, AnItemReplacedWhileItBeginsShowsNothing) {
  Run("steps = {}\n"
      "local hook = Hook\n"
      "Hook = function(kind, id) steps[#steps + 1] = kind; hook(kind, id) end");
  const Action pickWait = {"select wait", "function(id) DialogSelectChoice(id, 3) end", false};
  EXPECT_EQ(Drive("hall", "item begin", pickWait), "3:true,false,true");
  const std::string steps = Eval("table.concat(steps, ',')");
  DialogInstance* instance = DialogManager::GetInstance(DialogManager::mCurrentID);
  DialogItemInstance* item = instance ? instance->GetActiveItemInstance() : nullptr;
  ASSERT_TRUE(item) << steps;
  EXPECT_EQ(item->GetElement()->GetName(false), String("wait"));
  EXPECT_TRUE(item->mpController) << "the chore of wait still plays";
  // Only "ask" has enter scripts; "wait" has no line to end.
  for (const char* step : {"item enter", "exchange enter", "exchange end", "item end"}) {
    EXPECT_EQ(steps.find(step), std::string::npos) << step << " in " << steps;
  }
  Finish("select wait");
}

// A branch replaced while it enters, or while its item begins, plays and
// offers nothing more; the branch set, "side", waits to be continued, so
// the step that set it is the last one.
TEST_F(LegacyReentryTest, ABranchReplacedWhileItPlaysGoesNoFurther) {
  Run("local hook = Hook\n"
      "Hook = function(kind, id) steps[#steps + 1] = kind; hook(kind, id) end");
  const Action setSide = {"set side", "function(id) DialogSetBranch(id, 'hall', 'side') end", false};
  for (const char* when : {"branch enter", "item begin", "item enter", "exchange begin", "exchange enter"}) {
    Run("steps = {}");
    Drive("hall", when, setSide);
    EXPECT_EQ(Eval("steps[#steps]"), std::string("1:\"") + when + "\"") << Eval("table.concat(steps, ',')");
    Finish(when);
  }
}

}  // namespace
}  // namespace legacyreentrytest
}  // namespace legluatest
