// Offered choices read and taken from Lua while a dialog made by the dialog
// writer runs frame by frame: the choices-available callback, the listed
// choices, a pick that plays the pre-choice, choice and post-choice chains,
// picks that name no offered choice, a run that ends with its choices on
// offer, and the line text a choice shows.
#include <gtest/gtest.h>

#include <string>

#include "LuaDlgTestSupport.h"
#include "dialog/dlg/DlgManager.h"
#include "dialog/dlg/DlgNodeExchange.h"

namespace rtluatest {
namespace {

// Start -> Script "A" -> Choices (pre "P"; "left" "L" and "right" "R", each
// waiting for its input; post "Q") -> Wait for an input nobody gives ->
// Exit. The Wait holds the run while the choices are on offer.
const char* const kPick =
    "dialog pick.dlog\n"
    "folder Main\n"
    "chain Talk\n"                 // 2
    "node Start begin\n"           // 3
    "node Script ahead\n"          // 4
    "set mScriptText \"trail = trail .. 'A'\"\n"
    "node Choices ask\n"           // 5
    "child Pre-Choice pre\n"       // 6
    "node Script p\n"              // 7
    "set mScriptText \"trail = trail .. 'P'\"\n"
    "child Choice left\n"          // 8
    "cond DlgConditionInput\n"     // 9
    "node Script l\n"              // 10
    "set mScriptText \"trail = trail .. 'L'\"\n"
    "child Choice right\n"         // 11
    "cond DlgConditionInput\n"     // 12
    "node Script r\n"              // 13
    "set mScriptText \"trail = trail .. 'R'\"\n"
    "child Post-Choice post\n"     // 14
    "node Script q\n"              // 15
    "set mScriptText \"trail = trail .. 'Q'\"\n"
    "end\n"
    "node Wait hold\n"             // 16
    "cond DlgConditionInput\n"     // 17
    "node Exit done\n";            // 18

class LuaDlgChoicesTest : public LuaDlgFixture {
 protected:
  void SetUp() override {
    LuaDlgFixture::SetUp();
    MakeDialog(kPick);
    Run("trail = '' offeredTo = '' listed = '' ended = false\n"
        "function onChoices(run)\n"
        "  offeredTo = offeredTo .. run .. ';'\n"
        "  local parts = {}\n"
        "  for i, c in ipairs(DlgGetChoices(run)) do parts[#parts + 1] = i .. '=' .. c['Choice Object ID'] end\n"
        "  listed = table.concat(parts, ' ')\n"
        "end\n"
        "function onEnd(run) ended = true end\n"
        "DlgAddCallbackChoicesAvailable('onChoices')\n"
        "DlgAddCallbackDialogEnd('onEnd')\n"
        // The "Choice ID" of the listed choice with that object id.
        "function ChoiceID(run, object)\n"
        "  for _, c in ipairs(DlgGetChoices(run)) do\n"
        "    if c['Choice Object ID'] == object then return c['Choice ID'] end\n"
        "  end\n"
        "end\n");
  }

  static void Frame() { DlgManager::Get()->PeriodicUpdate(); }
};

TEST_F(LuaDlgChoicesTest, TheOfferedChoicesAreListedToTheCallbackAndAfterwards) {
  Run("run = DlgRun('pick', 'begin')");
  Frame();
  EXPECT_EQ(Eval("trail, offeredTo == run .. ';', listed"), "3:\"A\",true,\"1=dlg_id: 8 2=dlg_id: 11\"");
  EXPECT_EQ(Eval("#DlgGetChoices(run), DlgIsRunning(run)"), "2:2,true");
  EXPECT_EQ(Eval("DlgGetChoices(run)[1].Dlog == DlgFindNode('pick', 'begin').Dlog"), "1:true");
  EXPECT_EQ(Eval("ChoiceID(run, 'dlg_id: 8') ~= ChoiceID(run, 'dlg_id: 11')"), "1:true");
  EXPECT_EQ(Eval("#DlgGetChoices(run, true)"), "1:0") << "neither choice is timed";
  Frame();
  EXPECT_EQ(Eval("#DlgGetChoices(run), trail"), "2:2,\"A\"") << "nothing is taken before a pick";
}

// A Choices node is done once it has offered: with nothing after it that
// holds, the run goes on to the Exit in the same frame and its choices end
// with it. Only the callback sees them.
TEST_F(LuaDlgChoicesTest, WithoutANodeThatHoldsTheChoicesEndWithTheRun) {
  std::string unheld = kPick;
  unheld.replace(unheld.find("dialog pick.dlog"), 16, "dialog rush.dlog");
  unheld.erase(unheld.find("node Wait hold"), unheld.find("node Exit") - unheld.find("node Wait hold"));
  MakeDialog(unheld);
  Run("run = DlgRun('rush', 'begin')");
  Frame();
  EXPECT_EQ(Eval("listed, #DlgGetChoices(run), DlgIsRunning(run), ended"),
            "4:\"1=dlg_id: 8 2=dlg_id: 11\",0,false,true");
}

TEST_F(LuaDlgChoicesTest, APickPlaysThePreChoiceTheChoiceAndThePostChoiceChains) {
  Run("run = DlgRun('pick', 'begin')");
  Frame();
  Run("DlgSelectChoice(run, ChoiceID(run, 'dlg_id: 11'))");
  EXPECT_EQ(Eval("#DlgGetChoices(run), trail"), "2:2,\"A\"") << "the pick is taken at the next frame";
  Frame();
  EXPECT_EQ(Eval("#DlgGetChoices(run), trail, ended"), "3:0,\"APRQ\",true");
  EXPECT_EQ(Eval("DlgIsRunning(run)"), "1:false") << "the jump leaves the holding Wait behind";
}

TEST_F(LuaDlgChoicesTest, PicksThatNameNoOfferedChoiceChangeNothing) {
  Run("run = DlgRun('pick', 'begin')");
  Frame();
  Run("DlgSelectChoice(run, -1)\n"
      "DlgSelectChoice(run, 0)\n"
      "DlgSelectChoice(run, ChoiceID(run, 'dlg_id: 8') + ChoiceID(run, 'dlg_id: 11'))\n"
      "DlgSelectChoice(run + 1000, ChoiceID(run, 'dlg_id: 8'))\n"
      "DlgSelectChoice(run)\n");
  Frame();
  EXPECT_EQ(Eval("#DlgGetChoices(run), trail, DlgIsRunning(run)"), "3:2,\"A\",true");
  EXPECT_EQ(Eval("#DlgGetChoices(run + 1000), #DlgGetChoices()"), "2:0,0");

  // The first pick of a frame is taken; the later one finds nothing on offer.
  Run("DlgSelectChoice(run, ChoiceID(run, 'dlg_id: 8'))");
  Frame();
  Run("DlgSelectChoice(run, ChoiceID(run, 'dlg_id: 11'))");
  Frame();
  EXPECT_EQ(Eval("trail, ended"), "2:\"APLQ\",true");
}

// A choice whose chain opens with an Exchange of lines 7 and 8.
TEST_F(LuaDlgChoicesTest, AChoiceShowsTheFirstLineOfItsExchange) {
  AddLines({{7, "GUARD", "Halt[softly]!", 0}, {8, "GUARD", "Who goes there?", 0}});
  Dlg* dlg = MakeDialog(
      "dialog lines.dlog\nfolder F\nchain C\nnode Choices ask\n"
      "child Choice c\ncond DlgConditionInput\nnode Exchange say\nline 7\nline 8\nend\n"  // 3, 4, 5, 6
      "node Wait hold\ncond DlgConditionInput\n");
  Run("run = DlgRun('lines', 'ask')");
  Frame();
  EXPECT_EQ(Eval("DlgGetChoices(run)[1]['First Line']"), "1:\"Halt!\"") << "bracketed text is left out";

  auto* exchange = dynamic_cast<DlgNodeExchange*>(dlg->FindNode(DlgObjID(Symbol(uint64_t{6}))));
  ASSERT_NE(exchange, nullptr);
  String text("unchanged");
  DlgNodeExchange().GetFirstLineText(&text);
  EXPECT_EQ(text, String("unchanged")) << "no lines";
  DlgNodeExchange::Entry missing;
  missing.mID = 99;
  missing.mType = DlgNodeExchange::Entry::eLine;
  DCArray<DlgNodeExchange::Entry> entries;
  entries.Add(missing);
  for (const DlgNodeExchange::Entry& entry : exchange->mEntries) entries.Add(entry);
  exchange->mEntries = entries;
  exchange->GetFirstLineText(&text);
  EXPECT_EQ(text, String("Halt[softly]!")) << "an entry without its line is passed over";
}

}  // namespace
}  // namespace rtluatest
