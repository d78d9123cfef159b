// Timed text and the dialog choice and text interface: line durations from
// the text's bytes or the voice, the voice request, the sequence marks of
// the first and last text lines, stopping, the generated-chore mode (and
// its stop, which ends the chore whole), and the
// interface's callback registration and timed-text bookkeeping.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "LegacyRunTestSupport.h"
#include "animation/playback/PlaybackController.h"
#include "chore/Chore.h"
#include "chore/ChoreInst.h"
#include "dialog/legacy/DialogLine.h"
#include "sound/SoundData.h"
#include "sound/SoundSystem.h"
#include "sound/SoundSystemTestSupport.h"
#include "text/LanguageDatabaseTestSupport.h"
#include "text/subtitles/Subtitle.h"

namespace legruntest {
namespace {

using Strings = std::vector<std::string>;

class LegacyTimedTextTest : public LegacyRunFixture {
 protected:
  void SetUp() override {
    LegacyRunFixture::SetUp();
    mpFolder = new langdbtest::MemoryFolder("legrun_langdb");
    Ptr<ResourceLogicalLocation> master;
    ResourceLogicalLocation::GetMaster(master);
    master->AddChild(Symbol("legrun_langdb"), 0, Ptr<ResourceLogicalLocation>(mpFolder));
    mSound = std::make_unique<soundtest::DetachedSoundSystem>();
  }
  void TearDown() override {
    mTexts.clear();
    PlaybackController::DeleteReleased();
    LanguageDatabase::ReleaseGameLangDB();
    mSound.reset();
    LegacyRunFixture::TearDown();
  }

  // The game database with these lines (ids 1, 2, ...), of a new name each
  // time: the cache keeps what it loaded.
  void Lines(std::initializer_list<const char*> texts) {
    std::vector<LanguageResource> lines;
    int32_t id = 1;
    for (const char* text : texts) lines.push_back(langdbtest::Line(id++, "SAM", text));
    PutLines(lines);
  }
  void Lines(std::initializer_list<LanguageResource> lines) { PutLines(std::vector<LanguageResource>(lines)); }
  void PutLines(const std::vector<LanguageResource>& lines) {
    const std::string name = "legrun" + std::to_string(++mDatabases) + ".langdb";
    LanguageDatabase database;
    database.mName = name.c_str();
    for (const LanguageResource& line : lines) langdbtest::AddLine(database, line);
    mpFolder->Put(name.c_str(), langdbtest::DatabaseFile(database));
    LanguageDatabase::SetGameLangDB(String(name.c_str()));
  }
  // An exchange of the lines with these language ids, in order.
  Ptr<DialogExchange> ExchangeOf(std::initializer_list<int32_t> langIDs) {
    DialogExchange* exchange = Exchange();
    for (int32_t langID : langIDs) {
      const int32_t lineID = mNextTableID++;
      AddElem(*mpRes, mpRes->mResLines, lineID, mNextUID++)->mLangResProxy.mLangID = langID;
      legacyrestest::AddLine(*exchange, lineID);
    }
    return Ptr<DialogExchange>(exchange);
  }
  TimedText& Text(const Ptr<DialogExchange>& exchange, int32_t instanceID = 5) {
    mTexts.push_back(std::make_unique<TimedText>(instanceID, exchange));
    return *mTexts.back();
  }
  // The current line's controller reaches its end; the next step follows.
  static void EndLine(TimedText& text) {
    text.mpController->End();
    text.Update();
  }

  langdbtest::MemoryFolder* mpFolder = nullptr;     // owned by the master location
  int32_t mDatabases = 0;
  std::vector<std::unique_ptr<TimedText>> mTexts;
  std::unique_ptr<soundtest::DetachedSoundSystem> mSound;
};

TEST_F(LegacyTimedTextTest, ALineLastsItsTextBytesWithoutBracketedSpansAtLeastTheMinimum) {
  const std::string forty(40, 'a');
  std::string twentyAccents;
  for (int i = 0; i < 20; ++i) twentyAccents += "\xc3\xa9";  // 20 letters, 40 bytes
  struct Case {
    std::string mText;
    float mSeconds;
  };
  const Case cases[] = {
      {"abcdefghij", 1.0f},
      {forty, 3.0f},
      {"[sighs] hello there", 1.0f},   // 11 letters: 0.825 s, raised to the minimum
      {"[sighs] " + forty, 3.0f},
      {twentyAccents, 3.0f},           // bytes are counted, not letters
      {"[sighs] {pause 2}", 1.0f},     // nothing left: the minimum
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mText);
    Lines({c.mText.c_str()});
    TimedText& text = Text(ExchangeOf({1}));
    EXPECT_TRUE(text.mbStepDue);
    text.Update();
    EXPECT_FALSE(text.mbStepDue);
    EXPECT_NEAR(text.mpController->mLength, c.mSeconds, 1e-5f);
    EXPECT_TRUE(text.mpController->HasFlag(PlaybackController::eTextDriven));
    EXPECT_EQ(text.mpController->GetObjData<DialogInstance::InstanceID>(Symbol("dialog_instance"))->mID, 5);
    EXPECT_EQ(text.mpSubtitle->mpController, text.mpController);
    mTexts.clear();
    LanguageDatabase::ReleaseGameLangDB();
  }
}

TEST_F(LegacyTimedTextTest, AVoicedLineLastsAsLongAsItsVoiceWhichFollowsTheLine) {
  auto* sound = new SoundData();
  sound->SetLength(2.5f);
  Cache().AddObject(ResourceAddress(Symbol("legrun_voice.wav")), sound, GetTypeDescription<SoundData>());
  LanguageResource voiced = langdbtest::Line(1, "SAM", "Hi");
  voiced.mhVoiceData.SetObject(Symbol("legrun_voice.wav"));
  Lines({voiced});

  TimedText& text = Text(ExchangeOf({1}));
  text.Update();
  EXPECT_NEAR(text.mpController->mLength, 2.5f, 1e-5f);
  const auto requests = mSound->Scheduled();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0]->mResource.GetObjectName(), Symbol("legrun_voice.wav"));
  EXPECT_EQ(requests[0]->mKind, SoundSystem::eAudioResource_SoundData);
  EXPECT_EQ(requests[0]->mpController.get(), text.mpController.get()) << "the voice follows the line's controller";
  EXPECT_TRUE(text.mpController->HasFlag(0x2000u));
  EXPECT_EQ(GetChannelIdOfController(text.mpController.get()), mSound->Impl().mScheduled.begin()->first);
}

// The sequence marks go to the first and last lines with text; a line of
// directions only still takes a step but marks nothing.
TEST_F(LegacyTimedTextTest, TheFirstAndLastTextLinesMarkTheSequence) {
  Lines({"[sighs]", "Hello.", "Bye.", "{pause 1}"});
  TimedText& text = Text(ExchangeOf({1, 2, 3, 4, 99}));  // 99: no such line, dropped when due
  EXPECT_EQ(text.mLineCount, 5);
  EXPECT_EQ(text.mFirstTextLine, 1);
  EXPECT_EQ(text.mLastTextLine, 2);
  std::vector<uint32_t> marks;
  text.Update();
  marks.push_back(text.mpSubtitle->mFlags);
  for (int step = 0; step < 3; ++step) {
    EndLine(text);
    marks.push_back(text.mpSubtitle->mFlags);
  }
  EXPECT_EQ(marks, (std::vector<uint32_t>{0, Subtitle::eSubtitleFlag_BeginsSequence,
                                          Subtitle::eSubtitleFlag_EndsSequence, 0}));
  EXPECT_FALSE(text.IsFinished());
  EndLine(text);
  EXPECT_TRUE(text.IsFinished());
}

TEST_F(LegacyTimedTextTest, StoppingEndsTheSubtitleAndShowsNoLaterLine) {
  Lines({"First line.", "Second line."});
  TimedText& text = Text(ExchangeOf({1, 2}));
  text.Update();
  ASSERT_TRUE(text.mpSubtitle->mpController);
  text.Stop();
  EXPECT_FALSE(text.mpSubtitle->mpController) << "the subtitle ended at once";
  EXPECT_TRUE(text.mpController->HasFlag(PlaybackController::ePlaying)) << "the line's controller runs on";
  EXPECT_FALSE(text.IsFinished());
  EndLine(text);
  EXPECT_TRUE(text.IsFinished());
  EXPECT_FALSE(text.mpSubtitle->mpController) << "no second line";
}

TEST_F(LegacyTimedTextTest, InChoreModeAGeneratedChorePlaysAndItsEndFinishesTheText) {
  Lines({"Hello."});
  TimedText::sTimedTextFlags = TimedText::eUseCreateChores;
  TimedText& text = Text(ExchangeOf({1}));
  ASSERT_TRUE(text.mpChoreController);
  EXPECT_FALSE(text.mpController);
  EXPECT_TRUE(text.mpChoreController->HasFlag(1u << 22));
  EXPECT_EQ(text.mpChoreController->mPriority, 9900);
  EXPECT_NE(text.mpChoreController->GetObjData<Chore>(Symbol("TimedText-generated chore")), nullptr);
  text.Update();
  EXPECT_FALSE(text.IsFinished()) << "waits for the chore";
  text.Stop();  // ends the chore's controller
  text.Update();
  EXPECT_TRUE(text.IsFinished());
}

// Stopping in chore mode ends the chore's controller, and the end is whole:
// the generated chore's instance lets go of the controller and leaves the
// chores updated each frame.
TEST_F(LegacyTimedTextTest, InChoreModeStoppingEndsTheChoresInstanceToo) {
  Lines({"Hello."});
  TimedText::sTimedTextFlags = TimedText::eUseCreateChores;
  const int32_t before = ChoreInst::GetList().GetCount();
  TimedText& text = Text(ExchangeOf({1}));
  ASSERT_TRUE(text.mpChoreController);
  text.Update();
  const Ptr<PlaybackController> controller = text.mpChoreController;
  ChoreInst* inst = controller->GetObjData<ChoreInst>(Symbol());
  ASSERT_NE(inst, nullptr);
  EXPECT_EQ(inst->GetController(), controller.get());
  EXPECT_EQ(ChoreInst::GetList().GetCount(), before + 1);
  text.Stop();
  EXPECT_TRUE(controller->HasFlag(PlaybackController::eFinished));
  EXPECT_FALSE(controller->HasFlag(PlaybackController::ePlaying));
  EXPECT_EQ(inst->GetController(), nullptr) << "the instance saw its controller end";
  EXPECT_EQ(ChoreInst::GetList().GetCount(), before);
  text.Update();
  EXPECT_TRUE(text.IsFinished());
}

// Without a chore to play the first step ends the line at once.
TEST_F(LegacyTimedTextTest, InChoreModeATextWithoutAChoreFinishesAtItsFirstStep) {
  TimedText::sTimedTextFlags = TimedText::eUseCreateChores;
  TimedText& text = Text(Ptr<DialogExchange>());
  EXPECT_FALSE(text.mpChoreController);
  EXPECT_TRUE(text.mbStepDue);
  text.Update();
  EXPECT_TRUE(text.IsFinished());
}

// The game's database changes while a text shows its first line, and the
// cache is flushed: the text keeps the database its lines came from, times
// its next line from it, and lets it go once that last line is shown, so
// that the next flush frees it.
TEST_F(LegacyTimedTextTest, ALanguageChangeAndAFlushLeaveARunningTextItsLines) {
  Lines({"First line.", "Second line, a bit longer."});  // 26 bytes: 1.95 s
  const Handle<LanguageDatabase> first = LanguageDatabase::GetGameLangDB();
  TimedText& text = Text(ExchangeOf({1, 2}));
  text.Update();
  Lines({"Erste.", "Zweite."});
  Cache().FlushAll();
  EXPECT_TRUE(first.IsLoadedFlag()) << "kept for the line not yet shown";
  EndLine(text);
  EXPECT_NEAR(text.mpController->mLength, 1.95f, 1e-5f);
  EXPECT_FALSE(text.IsFinished());
  Cache().FlushAll();
  EXPECT_FALSE(first.IsLoadedFlag()) << "every line shown: nothing keeps it";
  EndLine(text);
  EXPECT_TRUE(text.IsFinished());
}

// --- The interface ------------------------------------------------------------------------------

TEST_F(LegacyTimedTextTest, BeginAndEndFunctionsReplaceOthersAddUp) {
  ScriptManager::DoString(String("gLog = '' function A(id) gLog = gLog .. 'A' .. id .. ' ' end "
                                 "function B(id) gLog = gLog .. 'B' .. id .. ' ' end"));
  DialogUI::SetDlgBeginCallback(String("A"));
  DialogUI::SetDlgBeginCallback(String("B"));
  DialogUI::SetNewChoiceCallback(String("A"));
  DialogUI::SetNewChoiceCallback(String("A"));
  DialogUI::AddBranchBeginCallback(String("A"));
  DialogUI::AddBranchBeginCallback(String("B"));
  DialogUI::AddItemEndCallback(String("A"));
  DialogUI::AddItemEndCallback(String("A"));
  DialogUI::CallDlgBegin(1);
  DialogUI::CallNewChoice(2);
  DialogUI::CallBranchBegin(3);
  DialogUI::CallItemEnd(4);
  DialogUI::CallExchangeBegin(5);  // nothing registered
  const DCArray<String> log = ScriptManager::DoString(String("return gLog"));
  ASSERT_EQ(log.GetSize(), 1);
  EXPECT_EQ(std::string(log[0].c_str()), "B1 A2 A3 B3 A4 A4 ");
}

TEST_F(LegacyTimedTextTest, TheTestFunctionIsForgottenWhenScriptsShutDown) {
  ScriptManager::DoString(String("function T() end"));
  DialogUI::SetDlgTestCallback(String("Missing"));
  EXPECT_EQ(DialogUI::Get().mDlgTestFunctionRef, 0);
  DialogUI::SetDlgTestCallback(String("T"));
  EXPECT_NE(DialogUI::Get().mDlgTestFunctionRef, 0);
  ScriptManager::Shutdown();
  EXPECT_EQ(DialogUI::Get().mDlgTestFunctionRef, 0);
  ASSERT_TRUE(ScriptManager::Initialize(false, false));
}

// Finished texts leave in the interface's own pass, also two in a row;
// stopping reaches only the texts of that instance; a reset deletes all.
TEST_F(LegacyTimedTextTest, TheInterfaceDeletesFinishedTextsAndStopsThoseOfAnInstance) {
  Lines({"Hello there.", "Bye."});
  for (int32_t id : {1, 1, 2, 3}) DialogUI::AddTimedText(id, ExchangeOf({1, 2}));
  DCArray<Ptr<TimedText>>& texts = DialogUI::Get().mTimedTexts;
  ASSERT_EQ(texts.GetSize(), 4);
  EXPECT_EQ(DialogUI::FindTimedText(1), texts[0].get());
  EXPECT_EQ(DialogUI::FindTimedText(3), texts[3].get());
  EXPECT_EQ(DialogUI::FindTimedText(4), nullptr);
  for (int32_t i = 0; i < 4; ++i) texts[i]->Update();  // each shows its first line

  DialogUI::StopTimedTexts(1);
  for (int32_t i = 0; i < 4; ++i) EndLine(*texts[i]);
  DialogUI::Get().Update();
  ASSERT_EQ(texts.GetSize(), 2) << "both stopped texts of instance 1 went in one pass";
  EXPECT_EQ(texts[0]->GetDialogInstanceID(), 2);
  EXPECT_EQ(texts[1]->GetDialogInstanceID(), 3);
  EXPECT_FALSE(texts[0]->IsFinished()) << "showing its second line";

  DialogUI::Reset();
  EXPECT_EQ(texts.GetSize(), 0);
}

}  // namespace
}  // namespace legruntest
