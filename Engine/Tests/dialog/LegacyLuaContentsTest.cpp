// The legacy dialog script functions that read a resource's contents without
// running it: names by kind, texts, solo items, exchanges by unique id, the
// missing-chore report, notes, and the background-chore edits.
#include <gtest/gtest.h>

#include <string>

#include "LegacyLuaTestSupport.h"
#include "containers/Set.h"
#include "dialog/dlg/Note.h"
#include "dialog/dlg/NoteCollection.h"
#include "dialog/legacy/DialogResource.h"

namespace legluatest {
namespace {

// Unique ids run across every kind, lines included, in the description's
// order: the exchange with two lines has uid 7, the one whose chore loads 4,
// the one whose chore does not load 10, the item "order" 6.
const char* const kTavern =
    "resource tavern.dlg\n"
    "dialog bar\n"
    "branch start\n"
    "enter hello\n"
    "exchange\n"
    "set mhChore hello.chore\n"
    "line 1\n"
    "item order\n"
    "exchange\n"
    "line 2\nline 3\n"
    "exchange\n"
    "set mhChore gone.chore\n"
    "item pay\n"
    "exit bye\n"
    "exchange\n"
    "line 4\n"
    "dialog cellar\n"
    "branch down\n"
    "item look\n"
    "exchange\n"
    "set mhChore hello.chore\n"
    "solo bell\n"
    "set mUserData ring\n"
    "exchange\n"
    "note \"loud\"\n"
    "line 5\n"
    "exchange\n"
    "set mhChore hello.chore\n"
    "note \"softer\"\n"
    "solo door\n"
    "text sign 6\n"
    "text menu 7\n";

class LegacyLuaContentsTest : public LegacyLuaFixture {
 protected:
  void SetUp() override {
    LegacyLuaFixture::SetUp();
    Run(kListHelpers);
    mpTavern = MakeResource(kTavern);
    MakeChore("hello.chore");
  }
  DialogResource* mpTavern = nullptr;
};

TEST_F(LegacyLuaContentsTest, AllNamesListsTheKindAskedForInListOrder) {
  const struct {
    const char* mpCall;
    const char* mpExpected;
  } cases[] = {
      {"DialogGetAllNames('tavern')", "bar|cellar|bell|door|sign|menu"},
      {"DialogGetAllNames('tavern.dlg', 'interactive')", "bar|cellar"},
      {"DialogGetAllNames('tavern', 'SOLO')", "bell|door"},
      {"DialogGetAllNames('tavern', 'Text')", "sign|menu"},
      {"DialogGetAllNames('tavern', 'dialogs')", ""},
      {"DialogGetAllNames('tavern', 'solo', 'ignored')", "bar|cellar|bell|door|sign|menu"},  // the kind needs exactly two
      {"DialogGetAllNames('cellar')", "nil"},
      {"DialogGetAllNames(nil, 'solo')", "nil"},
  };
  for (const auto& c : cases) EXPECT_EQ(Eval(std::string("J(") + c.mpCall + ")"), std::string("1:\"") + c.mpExpected + "\"") << c.mpCall;
}

TEST_F(LegacyLuaContentsTest, MissingChoresReportEachExchangeWhoseChoreDoesNotLoad) {
  // The enter item's, the cellar's and the bell's second exchange have a
  // chore that loads; "pay" and "door" have no exchanges.
  Run("missing = DialogGetMissingChores('tavern')");
  EXPECT_EQ(Eval("#missing"), "1:4");
  EXPECT_EQ(Eval("missing[1], missing[2], missing[3], missing[4]"),
            "4:\"FILE: tavern.dlg\t DIALOG: bar\t BRANCH: start\t ITEM: order\t EXCHANGE NUMBER: 1\","
            "\"FILE: tavern.dlg\t DIALOG: bar\t BRANCH: start\t ITEM: order\t EXCHANGE NUMBER: 2\","
            "\"FILE: tavern.dlg\t DIALOG: bar\t BRANCH: start\t EXIT ITEM: bye\t EXCHANGE NUMBER: 1\","
            "\"FILE: tavern.dlg\t SOLO ITEM: bell\t EXCHANGE NUMBER: 1\"");
}

TEST_F(LegacyLuaContentsTest, MissingChoresOfACompleteResourceIsAnEmptyTableAndOfNoResourceNothing) {
  MakeResource("resource full.dlg\nsolo bell\nexchange\nset mhChore hello.chore\n");
  EXPECT_EQ(Eval("J(DialogGetMissingChores('full'))"), "1:\"\"");
  EXPECT_EQ(Eval("DialogGetMissingChores('nowhere')"), "0:");
}

TEST_F(LegacyLuaContentsTest, AnExchangeIdWithoutItsExchangeIsPassedOverInTheReport) {
  DialogResource* res = MakeResource("resource holes.dlg\nsolo bell\nexchange\nexchange\n");
  delete res->mResExchanges[1].get();
  res->mResExchanges.erase(1);
  EXPECT_EQ(Eval("J(DialogGetMissingChores('holes'))"), "1:\"FILE: holes.dlg\t SOLO ITEM: bell\t EXCHANGE NUMBER: 2\"");
}

TEST_F(LegacyLuaContentsTest, SoloItemsTextsAndExchangesAnswerByNameAndUniqueId) {
  SetLines({{6, "[points] Beer {loud} here"}, {7, "Menu"}});
  const struct {
    const char* mpCall;
    const char* mpExpected;
  } cases[] = {
      {"DialogExists('tavern', 'CELLAR')", "1:true"},
      {"DialogExists('tavern', 'door', true)", "1:true"},
      {"DialogExists('tavern', 'sign')", "1:false"},  // texts are neither dialogs nor items
      {"DialogExists('nowhere', 'bar')", "1:false"},
      {"tostring(DialogGetSoloItemUserdata('tavern', 'bell')) == tostring(LegluaSymbol('ring'))", "1:true"},
      {"DialogGetSoloItemUserdata('tavern', 'order')", "1:nil"},  // a branch item is no solo item
      {"DialogGetSoloItemNumExchanges('tavern', 'Bell')", "1:2"},
      {"DialogGetSoloItemNumExchanges('tavern', 'door')", "1:0"},
      {"DialogGetSoloItemNumExchanges('tavern', 'nobody')", "1:nil"},
      {"DialogGetText('tavern', 'SIGN')", "1:\"Beer here\""},
      {"DialogGetText('tavern', 'menu')", "1:\"Menu\""},
      {"DialogGetText('tavern', 'bar')", "1:\"\""},
      {"DialogExchangeGetNumLines('tavern', 7)", "1:2"},
      {"DialogExchangeGetNumLines('tavern', 7.75)", "1:2"},  // truncated
      {"DialogExchangeGetNumLines('tavern', 6)", "1:nil"},  // an item
      {"DialogExchangeGetNumLines('nowhere', 7)", "1:nil"},
      {"DialogExchangeGetChore('tavern', 4) ~= nil", "1:true"},
      {"DialogExchangeGetChore('tavern', 10)", "1:nil"},  // names a chore that does not load
      {"DialogExchangeGetChore('tavern', 7)", "1:nil"},  // no chore
  };
  for (const auto& c : cases) EXPECT_EQ(Eval(c.mpCall), c.mpExpected) << c.mpCall;
}

TEST_F(LegacyLuaContentsTest, SoloItemNotesListEveryEntryOfEveryExchangeInOrder) {
  // The description names the bell's two notes; their entries are added here.
  const Ptr<DialogItem> bell = mpTavern->FindSoloItemByName(String("bell"), false);
  ASSERT_NE(bell, nullptr);
  const char* const entries[][3] = {{"0", "sound", "loud"}, {"0", "staging", "ring twice"}, {"1", "sound", "softer"}};
  for (const auto& e : entries) {
    NoteCollection& notes = bell->GetExchange(e[0][0] - '0')->mNotes;
    Set<int32_t> ids;
    notes.GetNoteIDs(ids, true);
    ASSERT_EQ(ids.size(), 1u);
    Note::Entry* entry = notes.GetNote(*ids.begin())->AddEntry();
    entry->mCategory = e[1];
    entry->mText = e[2];
  }
  Run("notes = DialogGetSoloItemNotes('tavern', 'BELL')\n"
      "listed = {}\n"
      "for i, n in ipairs(notes) do listed[i] = n.category .. ':' .. n.text end");
  EXPECT_EQ(Eval("J(listed)"), "1:\"sound:loud|staging:ring twice|sound:softer\"");
  EXPECT_EQ(Eval("#DialogGetSoloItemNotes('tavern', 'door')"), "1:0");
  EXPECT_EQ(Eval("DialogGetSoloItemNotes('tavern', 'order')"), "0:");
  EXPECT_EQ(Eval("DialogGetSoloItemNotes('nowhere', 'bell')"), "0:");
}

TEST_F(LegacyLuaContentsTest, BackgroundChoreEditsChangeTheLoadedDialogOrBranch) {
  MakeChore("music.chore");
  EXPECT_EQ(Eval("DialogSetDialogBackgroundChore('tavern', 'BAR', 'music')"), "0:");
  EXPECT_EQ(mpTavern->GetResDialog(1)->mhBackgroundChore.GetObjectName(), Symbol("music.chore"));
  Run("DialogSetBranchBackgroundChore('tavern', 'cellar', 'DOWN', 'music.chore')");
  EXPECT_EQ(mpTavern->GetResBranch(2)->mhBackgroundChore.GetObjectName(), Symbol("music.chore"));
  // A chore that does not load, an unknown dialog or branch: no change.
  Run("DialogSetDialogBackgroundChore('tavern', 'bar', 'silence')");
  Run("DialogSetDialogBackgroundChore('tavern', 'attic', 'music')");
  Run("DialogSetBranchBackgroundChore('tavern', 'bar', 'down', 'music')");
  EXPECT_EQ(mpTavern->GetResDialog(1)->mhBackgroundChore.GetObjectName(), Symbol("music.chore"));
  EXPECT_FALSE(mpTavern->GetResBranch(1)->mhBackgroundChore.GetHandleObjectInfo() &&
               mpTavern->GetResBranch(1)->mhBackgroundChore.IsLoaded());
}

}  // namespace
}  // namespace legluatest
