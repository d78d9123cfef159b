// The password and text boxes through their script functions, on a fake
// dialog: requests open at the next render step, the finished and result
// rules, one request slot for both kinds, and the password wiped once fetched.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TextPrompt/TextPrompt.h"
#include "platform/program/Application.h"
#include "platform/program/GameEngine.h"
#include "script/ScriptTestSupport.h"

void SetTextPromptBackendForTests(std::unique_ptr<TextPromptShim::PromptBackend> backend);

namespace {

struct FakeDialog {
  std::vector<TextPromptShim::PromptRequest> mOpened;
  TextPromptShim::PromptStatus mStatus = TextPromptShim::PromptStatus::kOpen;
  std::vector<std::string> mFields;
  bool mbRefuse = false;  // the dialog cannot be shown
};

class FakePrompt final : public TextPromptShim::PromptBackend {
 public:
  explicit FakePrompt(FakeDialog& dialog) : mDialog(dialog) {}
  bool Open(const TextPromptShim::PromptRequest& request) override {
    if (mDialog.mbRefuse) return false;
    mDialog.mOpened.push_back(request);
    mDialog.mStatus = TextPromptShim::PromptStatus::kOpen;
    return true;
  }
  TextPromptShim::PromptStatus Poll(std::vector<std::string>& fields) override {
    if (mDialog.mStatus == TextPromptShim::PromptStatus::kOk) fields = mDialog.mFields;
    return mDialog.mStatus;
  }

 private:
  FakeDialog& mDialog;
};

class TextBoxesTest : public scripttest::ScriptFixture {
 protected:
  void SetUp() override {
    ScriptFixture::SetUp();
    SetTextPromptBackendForTests(std::make_unique<FakePrompt>(mDialog));
  }
  void TearDown() override {
    SetTextPromptBackendForTests(nullptr);
    Application::ShowSystemCursor(true);
    ScriptFixture::TearDown();
  }
  FakeDialog mDialog;
};

TEST_F(TextBoxesTest, APasswordBoxOpensAtTheNextRenderStepAndGivesItsTextsOnce) {
  EXPECT_EQ(Eval("tostring(IsPasswordBoxFinished())"), "true");  // before any box
  EXPECT_EQ(Eval("select('#', GetPasswordBoxResults())"), "3");
  Do("ShowPasswordBox('me@example.org', 'Sign in', false)");
  EXPECT_EQ(Eval("tostring(IsPasswordBoxFinished())"), "false");  // requested, not yet open
  EXPECT_TRUE(mDialog.mOpened.empty());
  Application::ShowSystemCursor(false);
  GameEngine::UpdateTextBoxes();
  ASSERT_EQ(mDialog.mOpened.size(), 1u);
  EXPECT_TRUE(Application::IsSystemCursorShown());  // the player needs a pointer in the box
  EXPECT_EQ(mDialog.mOpened[0].mInitial, "me@example.org");
  EXPECT_EQ(mDialog.mOpened[0].mPrompt, "Sign in");
  EXPECT_FALSE(mDialog.mOpened[0].mbConfirm);
  EXPECT_EQ(Eval("tostring(IsPasswordBoxFinished())"), "false");  // open

  mDialog.mFields = {"me@example.org", "secret"};
  mDialog.mStatus = TextPromptShim::PromptStatus::kOk;
  GameEngine::UpdateTextBoxes();
  EXPECT_EQ(Eval("tostring(IsPasswordBoxFinished())"), "true");
  EXPECT_EQ(Do("return GetPasswordBoxResults()"), (std::vector<std::string>{"me@example.org", "secret", ""}));
  // Fetched once: the password is gone from the engine's memory.
  EXPECT_EQ(Do("return GetPasswordBoxResults()"), (std::vector<std::string>{"me@example.org", "", ""}));
}

TEST_F(TextBoxesTest, CancelGivesNilsAndOneSlotServesBothKinds) {
  Do("ShowPasswordBox('a', 'b', true) ShowGenericTextBox(42, {})");
  GameEngine::UpdateTextBoxes();
  ASSERT_EQ(mDialog.mOpened.size(), 1u);  // only the later request, the text box
  EXPECT_EQ(mDialog.mOpened[0].mKind, TextPromptShim::PromptKind::kText);
  EXPECT_EQ(mDialog.mOpened[0].mInitial, "42");  // a number is taken as its text
  EXPECT_EQ(mDialog.mOpened[0].mPrompt, "");
  EXPECT_EQ(Eval("tostring(IsPasswordBoxFinished())"), "true");
  EXPECT_EQ(Eval("tostring(IsGenericTextBoxFinished())"), "false");
  mDialog.mStatus = TextPromptShim::PromptStatus::kCancelled;
  GameEngine::UpdateTextBoxes();
  EXPECT_EQ(Eval("tostring(IsGenericTextBoxFinished())"), "true");
  EXPECT_EQ(Eval("tostring(GetGenericTextBoxResults())"), "nil");

  Do("ShowGenericTextBox('start')");
  GameEngine::UpdateTextBoxes();
  mDialog.mFields = {"Grüße"};
  mDialog.mStatus = TextPromptShim::PromptStatus::kOk;
  GameEngine::UpdateTextBoxes();
  EXPECT_EQ(Eval("GetGenericTextBoxResults()"), "Grüße");
}

// A box that cannot be shown drops its request and keeps its status: first
// finished with no texts, later the texts of the last OK.
TEST_F(TextBoxesTest, ABoxThatCannotBeShownKeepsItsStatus) {
  SetTextPromptBackendForTests(nullptr);
  Do("ShowGenericTextBox('x')");
  EXPECT_EQ(Eval("tostring(IsGenericTextBoxFinished())"), "false");
  GameEngine::UpdateTextBoxes();
  EXPECT_EQ(Eval("tostring(IsGenericTextBoxFinished())"), "true");
  EXPECT_EQ(Eval("tostring(GetGenericTextBoxResults())"), "nil");
  EXPECT_EQ(Eval("tostring(IsPasswordBoxSupported())"), "true");

  SetTextPromptBackendForTests(std::make_unique<FakePrompt>(mDialog));
  Do("ShowGenericTextBox('first')");
  GameEngine::UpdateTextBoxes();
  mDialog.mFields = {"answer"};
  mDialog.mStatus = TextPromptShim::PromptStatus::kOk;
  GameEngine::UpdateTextBoxes();
  mDialog.mbRefuse = true;
  Do("ShowGenericTextBox('again')");
  GameEngine::UpdateTextBoxes();
  EXPECT_EQ(mDialog.mOpened.size(), 1u);
  EXPECT_EQ(Eval("tostring(IsGenericTextBoxFinished())"), "true");
  EXPECT_EQ(Eval("GetGenericTextBoxResults()"), "answer");
}

}  // namespace
