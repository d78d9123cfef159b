// Legacy dialog resources made from descriptions by the dialog writer: the
// tree, ids and members a description gives, and the descriptions it
// refuses.
#include <gtest/gtest.h>

#include <string>

#include "LegacyDescription.h"
#include "LegacyResTestSupport.h"

namespace legacyrestest {
namespace {

using LegacyDescriptionTest = LegacyResFixture;

TEST_F(LegacyDescriptionTest, ADescriptionGivesTheTreeIdsAndMembers) {
  // A "set" applies to the element most recently opened above it. In the middle item, "set mUID
  // 77" changes the item, but "set mBranchLink start" comes after "exchange" and so changes the
  // exchange.
  const char* const kText =
      "# a comment\n"
      "resource inn.dlg\n"
      "dialog inn\n"
      "branch start\n"
      "enter welcome\nset mPlaybackMode sequential_repeat_final\nexchange\nline 301\nnote \"a nod\"\nline 302\n"
      "item \"a room\"\nset mDispTextProxy.mLangID 310\nset mUID 77\nexchange\nset mBranchLink start\nline 311\n"
      "exit farewell\nexchange\nline 331\n"
      "solo bell\n"
      "text sign 20\n";
  DialogResource res;
  std::string fileName, error;
  ASSERT_TRUE(LegacyDescription::IsLegacy(kText));
  ASSERT_TRUE(LegacyDescription::Make(kText, res, fileName, error)) << error;
  EXPECT_EQ(fileName, "inn.dlg");
  // Item ids run in one sequence through enter, item, exit and solo, whichever list the item lands
  // in.
  ASSERT_EQ(res.mResItems.size(), 4u);
  const Ptr<DialogBranch> start = res.GetDialogAt(0)->FindStartBranch();
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(Ids(start->mEnterItems), (std::vector<int32_t>{1}));
  EXPECT_EQ(Ids(start->mItems), (std::vector<int32_t>{2}));
  EXPECT_EQ(Ids(start->mExitItems), (std::vector<int32_t>{3}));
  EXPECT_EQ(Ids(res.mSoloItems), (std::vector<int32_t>{4}));
  EXPECT_EQ(res.GetResItem(1)->mPlaybackMode.mVal, DialogItem::EnumPlaybackMode::eSequentialRepeatFinal);
  EXPECT_EQ(res.GetResItem(2)->mDispTextProxy.mLangID, 310);
  EXPECT_EQ(res.GetResItem(2)->mUID, 77u);
  // Counted from 1: dialog, branch, item, exchange, two lines, item, exchange, line, and then this
  // item as the tenth. The note takes no number, and the 77 set by hand does not shift the count.
  EXPECT_EQ(res.GetResItem(3)->mUID, 10u);  // unique ids run across kinds in order
  const Ptr<DialogExchange> first = res.GetResExchange(1);
  EXPECT_EQ(first->GetNumLines(), 2);
  // The note sits between the two lines as a third element, and GetLine(1) steps over it to reach
  // 302.
  EXPECT_EQ(first->mElems.GetSize(), 3);
  EXPECT_EQ(first->GetLine(1)->mLangResProxy.mLangID, 302);
  EXPECT_EQ(res.GetResExchange(2)->mBranchLink, String("start"));
  EXPECT_EQ(res.GetTextAt(0)->mLangResProxy.mLangID, 20);
  EXPECT_EQ(res.miNextItemID, 5);
  EXPECT_EQ(res.miNextLineID, 5);
  // It reads back whole.
  DialogResource read;
  ASSERT_EQ(ReadResource(WriteResource(res), read), eMetaOpResult_Succeeded);
  EXPECT_EQ(read.mResLines.size(), 4u);
  EXPECT_EQ(read.GetResLine(4)->mParentUID, read.GetResExchange(3)->mUID);
}

TEST_F(LegacyDescriptionTest, DescriptionsItCannotMakeAreRefusedByLine) {
  struct Case {
    const char* mText;
    const char* mError;
  };
  // Messages are compared whole, so changed wording fails here. Line numbers start at 1 and name
  // the offending statement, not the place where the description opened.
  const Case kCases[] = {
      {"dialog inn\n", "line 1: the description starts with resource <file name>"},
      {"resource a.dlg\nbranch start\n", "line 2: a branch belongs to a dialog"},
      {"resource a.dlg\ndialog d\nitem x\n", "line 3: an item item belongs to a branch"},
      {"resource a.dlg\nsolo s\nline 4\n", "line 3: a line belongs to an exchange"},
      {"resource a.dlg\nsolo s\nexchange\nline -4\n", "line 4: line <language line id>"},
      {"resource a.dlg\nsolo s\nset mNoSuch 1\n", "line 3: no member mNoSuch"},
      {"resource a.dlg\nsolo s\nset mPlaybackMode loud\n", "line 3: mPlaybackMode does not take loud"},
      {"resource a.dlg\nsolo s\nset mBranchLink @x\n", "line 3: a legacy element takes no @ reference"},
      {"resource a.dlg\nset mName x\n", "line 2: nothing above to set a member of"},
      {"resource a.dlg\nchain c\n", "line 2: unknown statement chain"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.mText);
    DialogResource res;
    std::string fileName, error;
    EXPECT_FALSE(LegacyDescription::Make(c.mText, res, fileName, error));
    EXPECT_EQ(error, c.mError);
  }
  // A description that opens with a dialog statement is not taken as legacy, while the one above,
  // a comment followed by a resource statement, is.
  EXPECT_FALSE(LegacyDescription::IsLegacy("dialog guard.dlog\n"));
}

}  // namespace
}  // namespace legacyrestest
