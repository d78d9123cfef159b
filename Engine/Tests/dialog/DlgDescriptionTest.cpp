// The dialog description reader: the model it makes of a description (ids in
// order, chains, nested composites, references by name) and the lines it
// refuses, each by its number.
#include <gtest/gtest.h>

#include <string>

#include "DlgDescription.h"

namespace dlgbuildtest::model {
namespace {

using namespace DlgDescription;

// Feeds small descriptions to Parse and compares the tree it builds, or the one message it gives.
// The format has one statement per line and needs no indentation, so what a line belongs to
// depends on what is open above it: a node joins the chain of the latest chain or child, a child
// joins the innermost open composite node, and end closes that node. The first test's ids and
// positions depend on the exact lines of the text below, so putting another object into it moves
// the ids that follow.
const char* const kGuard =
    "dialog guard.dlog   # the demo's guard\n"
    "set mVersion 3\n"
    "folder Main\n"
    "chain Greeting\n"
    "prop \"Talk Speed\" float 1.5\n"
    "node Start begin\n"
    "node Exchange hello\n"
    "set mPriority 50\n"
    "line 101\n"
    "note \"stage direction\"\n"
    "line 102\n"
    "node Choices ask\n"
    "child Pre-Choice warn\n"
    "node Script muse\n"
    "child Choice yes\n"
    "cond DlgConditionTime\n"
    "set mSeconds 2\n"
    "node Exchange agree\n"
    "child Choice no\n"
    "node Jump back\n"
    "set mJumpToLink @hello\n"
    "end\n"
    "node Exit bye\n"
    "folder Spare\n";

TEST(DlgDescription, AGuardDialogReadsIntoChainsWithIdsInOrderAndReferencesResolved) {
  Dialog d;
  std::string error;
  ASSERT_TRUE(Parse(kGuard, d, error)) << error;
  // The comment after the name is dropped, and the apostrophe in it does not open a quote.
  EXPECT_EQ(d.mFileName, "guard.dlog");
  ASSERT_EQ(d.mSettings.size(), 1u);
  // No folder or other object is open yet at that line, so the member is set on the dialog itself.
  EXPECT_EQ(d.mSettings[0].mMember, "mVersion");
  ASSERT_EQ(d.mFolders.size(), 2u);
  const Folder& main = d.mFolders[0];
  EXPECT_EQ(main.mID, 1u);
  EXPECT_EQ(d.mFolders[1].mID, 14u);  // after everything of Main
  ASSERT_EQ(main.mChains.size(), 1u);
  const Child& greeting = main.mChains[0];
  // A chain under a folder is kept as a Child too, with this fixed kind.
  EXPECT_EQ(greeting.mKind, "Folder Child");
  // Folders and chains draw from the same counter: Main took 1, so its chain gets 2.
  EXPECT_EQ(greeting.mID, 2u);
  ASSERT_EQ(greeting.mProps.size(), 1u);
  EXPECT_EQ(greeting.mProps[0].mKey, "Talk Speed");
  // The chain goes on after the choices node's end.
  ASSERT_EQ(greeting.mChain.size(), 4u);
  EXPECT_EQ(greeting.mChain[0].mKind, "Start");
  EXPECT_EQ(greeting.mChain[3].mName, "bye");
  EXPECT_EQ(greeting.mChain[3].mID, 13u);
  const DlgDescription::Node& hello = greeting.mChain[1];
  // Lines and notes share one list, which keeps their written order; mbNote tells them apart, and
  // a note's text goes into mName.
  ASSERT_EQ(hello.mEntries.size(), 3u);
  EXPECT_EQ(hello.mEntries[0].mLangID, 101u);
  EXPECT_TRUE(hello.mEntries[1].mbNote);
  EXPECT_EQ(hello.mEntries[1].mName, "stage direction");
  EXPECT_EQ(hello.mEntries[2].mLangID, 102u);
  const DlgDescription::Node& ask = greeting.mChain[2];
  // The children are warn, yes and no; a new child line finishes the previous child's chain
  // without an end of its own.
  ASSERT_EQ(ask.mChildren.size(), 3u);
  EXPECT_EQ(ask.mChildren[0].mKind, "Pre-Choice");
  EXPECT_EQ(ask.mChildren[0].mChain.at(0).mName, "muse");
  const Child& yes = ask.mChildren[1];
  ASSERT_EQ(yes.mConditions.size(), 1u);
  EXPECT_EQ(yes.mConditions[0].mType, "DlgConditionTime");
  ASSERT_EQ(yes.mConditions[0].mSettings.size(), 1u);  // the condition's, not the child's
  EXPECT_TRUE(yes.mSettings.empty());
  EXPECT_EQ(yes.mChain.at(0).mName, "agree");
  const Setting& jump = ask.mChildren[2].mChain.at(0).mSettings.at(0);
  EXPECT_TRUE(jump.mbReference);
  EXPECT_EQ(jump.mTarget, hello.mID);
}

TEST(DlgDescription, NestedCompositesCloseInnermostFirst) {
  Dialog d;
  std::string error;
  // The first end closes inner, so after_inner joins the chain of e1, and the child line after it
  // can only belong to outer. The second end closes outer, and after_outer goes on in chain C.
  // Element e2 has no nodes, which is allowed.
  ASSERT_TRUE(Parse("dialog n.dlog\nfolder F\nchain C\n"
                    "node Sequence outer\nchild Element e1\n"
                    "node Conditional inner\nchild Case c1\nnode Exit x\nend\n"
                    "node Exit after_inner\n"
                    "child Element e2\nend\nnode Exit after_outer\n",
                    d, error))
      << error;
  const std::vector<DlgDescription::Node>& chain = d.mFolders.at(0).mChains.at(0).mChain;
  ASSERT_EQ(chain.size(), 2u);
  EXPECT_EQ(chain[1].mName, "after_outer");
  ASSERT_EQ(chain[0].mChildren.size(), 2u);
  const std::vector<DlgDescription::Node>& e1 = chain[0].mChildren[0].mChain;
  ASSERT_EQ(e1.size(), 2u);
  EXPECT_EQ(e1[0].mChildren.at(0).mChain.at(0).mName, "x");
  EXPECT_EQ(e1[1].mName, "after_inner");
}

TEST(DlgDescription, BadLinesAreRefusedByNumber) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"", "line 1: the description starts with dialog <file name>"},
      {"# only a comment\nfolder F\n", "line 2: the description starts with dialog <file name>"},
      {"dialog a.dlog\ndialog b.dlog\n", "line 2: the dialog is named once, on the first line"},
      {"dialog a.dlog\nfolder\n", "line 2: folder <name>"},
      {"dialog a.dlog\nchain C\n", "line 2: a chain needs a folder above"},
      {"dialog a.dlog\nfolder F\nnode Exit x\n", "line 3: a node needs a chain or child above"},
      {"dialog a.dlog\nfolder F\nchain C\nnode Exit\n", "line 4: node <kind> <name>"},
      {"dialog a.dlog\nfolder F\nchain C\nchild Choice c\n", "line 4: a child needs an open composite node above"},
      {"dialog a.dlog\nfolder F\nchain C\nnode Choices ask\nnode Exit x\n",
       "line 5: a node needs a chain or child above"},
      {"dialog a.dlog\nfolder F\nchain C\nnode Choices ask\nchild Choice c\nfolder G\n",
       "line 6: node ask is not ended"},
      {"dialog a.dlog\nfolder F\nchain C\nnode Choices ask\nchild Choice c\nchain D\n",
       "line 6: node ask is not ended"},
      {"dialog a.dlog\nfolder F\nchain C\n\n\nnode Choices ask\n", "line 6: node ask is not ended"},
      {"dialog a.dlog\nend\n", "line 2: no composite node is open"},
      {"dialog a.dlog\nfolder F\nchain C\nnode Choices ask\nend\nset mName x\n",
       "line 6: nothing above to set a member of"},
      {"dialog a.dlog\nset mName\n", "line 2: set <member> <value>"},
      {"dialog a.dlog\nset a..b 1\n", "line 2: bad member name a..b"},
      {"dialog a.dlog\nset mDefFolderID @\n", "line 2: @ names no object"},
      {"dialog a.dlog\nset mDefFolderID @Nowhere\n", "line 2: no object is named Nowhere"},
      {"dialog a.dlog\nfolder F\nchain F\nset mLink @F\n", "line 4: more than one object is named F"},
      {"dialog a.dlog\nprop Key int 1\n", "line 2: the dialog has no properties"},
      {"dialog a.dlog\nfolder F\nprop Key colour 1\n", "line 3: unknown property type colour"},
      {"dialog a.dlog\nfolder F\ncond DlgConditionTime\n", "line 3: a condition needs a node or child above"},
      {"dialog a.dlog\nfolder F\nchain C\nnode Exit x\nline 5\n", "line 5: lines belong to an Exchange node"},
      {"dialog a.dlog\nfolder F\nchain C\nnode Exchange x\nline 0\n", "line 5: bad language resource id 0"},
      {"dialog a.dlog\nfolder F\nchain C\nnode Exchange x\nline -3\n", "line 5: bad language resource id -3"},
      {"dialog a.dlog\nfolder F\nchain C\nnode Exchange x\ncond DlgConditionTime\nnote n\n",
       "line 6: notes belong to an Exchange node"},
      {"dialog a.dlog\nfolder \"F\n", "line 2: a quote is not closed"},
      {"dialog a.dlog\nbranch x\n", "line 2: unknown statement branch"},
  };
  for (const Case& c : cases) {
    Dialog d;
    // Fresh for each case, so no message or half-read dialog from one case can satisfy the next.
    std::string error;
    EXPECT_FALSE(Parse(c.text, d, error)) << c.text;
    // The whole message is compared, so rewording one in the reader means changing it here as
    // well.
    EXPECT_EQ(error, c.error) << c.text;
  }
}

}  // namespace
}  // namespace dlgbuildtest::model
