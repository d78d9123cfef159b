// The node-dialog manager's search for the older text render object: a
// node dialog's Text node, named by "Text Dialog 2.0 Node Name", gives the
// object its line without bracketed comments; anything else leaves the
// object's own "Text String".
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "LuaDlgTestSupport.h"
#include "dialog/legacy/DialogResource.h"
#include "render/scene/RenderObject_Text.h"
#include "render/scene/TextDialogHooks.h"

namespace renderobjecttextdlgtest {
namespace {

const char* const kSign =
    "dialog sign.dlog\n"
    "folder Shop\n"
    "chain Front\n"
    "node Start open\n"
    "node Exchange greet\n"
    "line 12\n"
    "chain Board\n"
    "node Text notice\n"
    "set mLangResProxy.mID 11\n"
    "node Text other\n"
    "set mLangResProxy.mID 12\n";

class TextObjectNodeDialogTest : public rtluatest::LuaDlgFixture {
 protected:
  void SetUp() override {
    LuaDlgFixture::SetUp();
    MakeDialog(kSign);
    AddLines({{11, "SIGN", "[painted over] Closed {for now} today", 0}, {12, "SIGN", "Open", 0}});
    mpText = std::make_unique<RenderObject_Text>(nullptr);
    mpText->mText = "Plain";
    mpText->SetDlgFile(Handle<Dlg>(ResourceAddress(Symbol("sign.dlog"))));
  }
  void TearDown() override {
    mpText.reset();  // its handle goes before the cache does
    LuaDlgFixture::TearDown();
  }

  // The shown text once the node name is set to name.
  std::string Shown(const char* name) {
    mpText->SetDlgNodeName(String(name));
    return mpText->GetDisplayText().c_str();
  }

  std::unique_ptr<RenderObject_Text> mpText;
};

TEST_F(TextObjectNodeDialogTest, ATextNodeByNameGivesItsLineWithoutComments) {
  const struct {
    const char* mpNode;
    const char* mpShown;
  } cases[] = {
      {"notice", "Closed today"},
      {"other", "Open"},
      {"NOTICE", "Closed today"},  // names are Symbols: letter case does not count
      {"absent", "Plain"},         // no node of that name
      {"greet", "Plain"},          // an Exchange ending its chain: no Text node ahead
      {"", "Plain"},               // no name: no search
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Shown(c.mpNode), c.mpShown) << c.mpNode;
    EXPECT_FALSE(mpText->mbDialogTextDirty);
  }
}

// Without the manager there is no search, and the hook goes with it.
TEST_F(TextObjectNodeDialogTest, WithTheNodeDialogsOffThePlainTextShows) {
  ASSERT_NE(GetTextDialogHooks().mpFindTextNodeText, nullptr);
  StopManager();
  EXPECT_EQ(GetTextDialogHooks().mpFindTextNodeText, nullptr);
  EXPECT_EQ(Shown("notice"), "Plain");
  StartManager();
  mpText->SetDlgNodeName(String("other"));
  EXPECT_EQ(Shown("notice"), "Closed today") << "a new name searches again";
}

// A loaded legacy dialog file is asked instead, even when it has no text of
// the name: the node dialog is not searched then.
TEST_F(TextObjectNodeDialogTest, ALoadedLegacyDialogFileComesFirst) {
  const HandleBase legacy =
      Cache().AddObject(ResourceAddress(Symbol("sign.dlg")), new DialogResource(), GetTypeDescription<DialogResource>());
  mpText->SetDialogFile(legacy);
  EXPECT_EQ(Shown("notice"), "Plain");
  mpText->SetDialogFile(HandleBase());
  EXPECT_STREQ(mpText->GetDisplayText().c_str(), "Closed today");
}

}  // namespace
}  // namespace renderobjecttextdlgtest
