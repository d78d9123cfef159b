// Whole legacy dialogs through the manager: a dialog that enters its start
// branch, plays an enter item as timed text, offers choices, follows a link
// into another branch and back, and ends on an exit trigger; a solo item
// played as timed text; and a choice callback that stops its own dialog.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "LegacyRunTestSupport.h"
#include "animation/playback/PlaybackController.h"
#include "dialog/legacy/DialogExchange.h"
#include "dialog/legacy/DialogItem.h"

namespace legruntest {
namespace {

using Strings = std::vector<std::string>;

class LegacyDialogRunTest : public LegacyRunFixture {
 protected:
  void SetUp() override {
    LegacyRunFixture::SetUp();
    DialogUI::Get().mNewChoiceCallbacks.AddCallback(new FunctionImpl<void (*)(int32_t)>(&OnChoice));
  }
  // The line of every timed text that shows one reaches its end.
  static void EndShownLines() {
    DCArray<Ptr<TimedText>>& texts = DialogUI::Get().mTimedTexts;
    for (int32_t i = 0; i < texts.GetSize(); ++i) {
      if (texts[i]->mpController) texts[i]->mpController->End();
    }
  }
  // Frames (each ending the lines shown) until the condition holds; false
  // when it does not within `frames`.
  static bool FramesUntil(const std::function<bool()>& condition, int frames = 12) {
    for (int i = 0; i < frames; ++i) {
      if (condition()) return true;
      Frame();
      EndShownLines();
    }
    return condition();
  }
  static std::string ChoiceNames(DialogInstance* instance) {
    std::string names;
    for (int32_t i = 0; i < instance->GetNumChoices(); ++i) names += std::string(instance->GetChoiceName(i).c_str()) + " ";
    return names;
  }
  // Runs "inn": the enter item "Hello", then the choice "Bye", which leaves
  // the dialog. Its id in `id`; the instance once its enter item plays, or
  // null.
  DialogInstance* RunInnToItsEnterItem(int32_t& id) {
    DialogItem* hello = Item("Hello");
    DialogItem* bye = Item("Bye");
    mpRes->GetResExchange(bye->mExchanges[0])->mExitTrigger = 2;
    Dialog("inn", {Branch("start", {bye}, {hello})});
    id = Run("inn");
    Frame();
    DialogInstance* instance = DialogManager::GetInstance(id);
    return instance && instance->GetActiveItemInstance() ? instance : nullptr;
  }
};

TEST_F(LegacyDialogRunTest, ADialogRunsFromItsStartBranchThroughChoicesToItsExit) {
  DialogItem* hello = Item("Hello");
  DialogItem* ask = Item("Ask");
  DialogItem* bye = Item("Bye");
  DialogItem* back = Item("Back");
  mpRes->GetResExchange(ask->mExchanges[0])->mBranchLink = String("more");
  mpRes->GetResExchange(bye->mExchanges[0])->mExitTrigger = 2;
  mpRes->GetResExchange(back->mExchanges[0])->mExitTrigger = 1;
  Dialog("Intro", {Branch("start", {ask, bye}, {hello}), Branch("more", {back})});

  const int32_t id = Run("Intro");
  Frame();
  EXPECT_EQ(TakeEvents(), Strings{"begin " + std::to_string(id)});
  DialogInstance* instance = DialogManager::GetInstance(id);
  ASSERT_NE(instance, nullptr);

  ASSERT_TRUE(FramesUntil([&] { return instance->GetNumChoices() > 0; }));
  EXPECT_EQ(TakeEvents(), Strings{"choice " + std::to_string(id)});
  EXPECT_EQ(ChoiceNames(instance), "Ask Bye ");

  instance->SelectChoice(0);  // Ask links to "more"
  ASSERT_TRUE(FramesUntil([&] { return ChoiceNames(instance) == "Back "; }));
  instance->SelectChoice(0);  // Back leaves "more" with trigger 1
  ASSERT_TRUE(FramesUntil([&] { return ChoiceNames(instance) == "Ask Bye "; }));
  TakeEvents();

  instance->SelectChoice(1);  // Bye ends the dialog
  ASSERT_TRUE(FramesUntil([&] { return DialogManager::GetInstance(id) == nullptr; }));
  EXPECT_EQ(TakeEvents(), Strings{"end " + std::to_string(id)});
  EXPECT_EQ(DialogManager::mCurrentID, -1);
  Frame();
  EXPECT_EQ(DialogUI::Get().mTimedTexts.GetSize(), 0);
}

TEST_F(LegacyDialogRunTest, ASoloItemPlaysItsTimedTextAndEnds) {
  SoloItem("Shout", true, false);
  const int32_t id = Run("Shout");
  Frame();
  EXPECT_EQ(TakeEvents(), Strings{"begin " + std::to_string(id)});
  ASSERT_NE(DialogManager::GetInstance(id)->GetSoloItemInstance(), nullptr);
  ASSERT_TRUE(FramesUntil([&] { return DialogManager::GetInstance(id) == nullptr; }));
  EXPECT_EQ(TakeEvents(), Strings{"end " + std::to_string(id)});
}

// Under the address sanitizer: the object cache is flushed while the
// dialog's enter item plays. The running dialog keeps its resource to its
// end; once it has ended a flush frees it.
TEST_F(LegacyDialogRunTest, AFlushWhileADialogRunsKeepsItsResourceUntilItEnds) {
  int32_t id = 0;
  DialogInstance* instance = RunInnToItsEnterItem(id);
  ASSERT_NE(instance, nullptr) << "the enter item plays";
  Cache().FlushAll();
  EXPECT_TRUE(mhRes.IsLoadedFlag());

  ASSERT_TRUE(FramesUntil([&] { return instance->GetNumChoices() > 0; }));
  instance->SelectChoice(0);
  Cache().FlushAll();
  ASSERT_TRUE(FramesUntil([&] { return DialogManager::GetInstance(id) == nullptr; }));
  EXPECT_EQ(TakeEvents().back(), "end " + std::to_string(id));
  Cache().FlushAll();
  EXPECT_FALSE(mhRes.IsLoadedFlag()) << "an ended dialog holds nothing";
  mpRes = nullptr;
}

// Under the address sanitizer: a script reverts the running dialog's
// resource every frame, from its enter item to its end. The dialog keeps its
// resource (the revert answers false) and plays on over it.
TEST_F(LegacyDialogRunTest, RevertingADialogWhileItRunsKeepsItsResource) {
  int32_t id = 0;
  DialogInstance* instance = RunInnToItsEnterItem(id);
  ASSERT_NE(instance, nullptr) << "the enter item plays";
  DialogResource* res = mhRes.Get();
  auto revert = [&] {
    EXPECT_FALSE(mhRes.Reload());
    EXPECT_EQ(mhRes.GetHandleObjectInfo()->mpObject, res);
  };
  revert();
  ASSERT_TRUE(FramesUntil([&] {
    revert();
    return instance->GetNumChoices() > 0;
  }));
  instance->SelectChoice(0);
  ASSERT_TRUE(FramesUntil([&] {
    if (DialogManager::GetInstance(id) == nullptr) return true;
    revert();
    return false;
  }));
  EXPECT_EQ(TakeEvents().back(), "end " + std::to_string(id));
  EXPECT_EQ(mhRes.GetHandleObjectInfo()->mpObject, res);
}

// Under the address sanitizer: the new-choice callback stops the dialog
// while the branch is laying out its choices.
int32_t gStoppedByChoice = -1;
void StopOnChoice(int32_t id) {
  gStoppedByChoice = id;
  DialogManager::Stop(id);
}

TEST_F(LegacyDialogRunTest, AChoiceCallbackThatStopsItsDialog) {
  DialogUI::Get().mNewChoiceCallbacks.AddCallback(new FunctionImpl<void (*)(int32_t)>(&StopOnChoice));
  WaitingDialog("Intro");
  gStoppedByChoice = -1;
  const int32_t id = Run("Intro");
  Frame();
  EXPECT_EQ(gStoppedByChoice, id);
  ASSERT_NE(DialogManager::GetInstance(id), nullptr);
  EXPECT_TRUE(DialogManager::GetInstance(id)->IsFinished());
  Frame();
  EXPECT_EQ(DialogManager::GetInstance(id), nullptr);
  EXPECT_EQ(TakeEvents(), (Strings{"begin " + std::to_string(id), "choice " + std::to_string(id),
                                   "end " + std::to_string(id)}));
}

}  // namespace
}  // namespace legruntest
