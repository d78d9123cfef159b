// A single-language line played by a chore: the track's subtitle, its
// sequence flags and name, the legacy dialog instance tag, and a game
// database switched and dropped while the subtitle shows. And a line played
// by itself: its voice with its subtitle.
#include <gtest/gtest.h>

#include "animation/playback/PlaybackController.h"
#include "chore/Chore.h"
#include "chore/ChoreInst.h"
#include "dialog/legacy/DialogInstance.h"
#include "dialog/legacy/DialogManager.h"
#include "scene/SceneTestSupport.h"
#include "sound/SoundData.h"
#include "sound/SoundSystemTestSupport.h"
#include "text/LanguageDatabaseTestSupport.h"
#include "text/subtitles/Subtitle.h"

namespace langreschoretest {

using langdbtest::Line;
using PC = PlaybackController;

class LanguageResourceChoreTest : public scenetest::SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    RegisterEngineTypes();
    mpFolder = new langdbtest::MemoryFolder("langdb");
    Ptr<ResourceLogicalLocation> master;
    ResourceLogicalLocation::GetMaster(master);
    master->AddChild(Symbol("langdb"), 0, Ptr<ResourceLogicalLocation>(mpFolder));
    Put("english.langdb", Line(7, "GUARD", "Hello there"));
    Put("german.langdb", Line(7, "GUARD", "Hallo"));
    LanguageDatabase::SetGameLangDB(String("english.langdb"));
    mGuard = MakeAgent("Guard");
  }
  void TearDown() override {
    PC::KillAll();
    DialogManager::mPlayingInstanceID = -1;
    LanguageDatabase::ReleaseGameLangDB();
    SceneFixture::TearDown();
    PC::DeleteReleased();
    EXPECT_EQ(Subtitle::sList.GetCount(), 0) << "a subtitle outlived its controller";
  }

  void Put(const char* name, const LanguageResource& line) {
    LanguageDatabase database;
    langdbtest::AddLine(database, line);
    mpFolder->Put(name, langdbtest::DatabaseFile(database));
  }
  // A chore of one line track on the guard, in the cache under its name.
  Chore* LineChore(const char* name, uint32_t trackFlags) {
    auto* chore = static_cast<Chore*>(GetTypeDescription<Chore>()->New());
    chore->mName = name;
    chore->SetLength(2.0f);
    const int32_t agent = chore->AddAgent(String("Guard"));
    const int32_t track = chore->AddResource(Symbol("7.langres"), GetTypeDescription<LanguageResource>(), 0);
    chore->GetResource(track)->mFlags = Flags(trackFlags);
    chore->GetAgent(agent)->AddResource(track);
    Cache().AddObject(ResourceAddress(Symbol(name)), chore, GetTypeDescription<Chore>());
    return chore;
  }
  static Ptr<PC> Play(Chore* chore) {
    Ptr<PC> c(new PC());
    chore->CreateInstance(0, nullptr, c.get());
    c->Play();
    return c;
  }
  static void Frame() {
    PC::UpdateAll(0.1f, 0.1f);
    ChoreInst::UpdateAll();
  }

  langdbtest::MemoryFolder* mpFolder = nullptr;  // owned by the master location
  Ptr<Agent> mGuard;
};

TEST_F(LanguageResourceChoreTest, TheTrackShowsTheLineAndNamesItsDialogInstance) {
  Chore* chore = LineChore("talk.chore", 0x100 | 0x200);
  DialogManager::mPlayingInstanceID = 12;
  Ptr<PC> controller = Play(chore);
  Frame();
  DialogManager::mPlayingInstanceID = -1;
  ASSERT_TRUE(controller->mpFirstChild);
  PC& track = *controller->mpFirstChild;
  const DialogInstance::InstanceID* tag = track.GetObjData<DialogInstance::InstanceID>(Symbol("dialog_instance"));
  ASSERT_NE(tag, nullptr);
  EXPECT_EQ(tag->mID, 12);
  auto* subtitle = track.GetObjData<Subtitle>();
  ASSERT_NE(subtitle, nullptr);
  EXPECT_EQ(track.GetObjData<Subtitle>(Symbol(String::Format("anon%p", static_cast<void*>(subtitle)))), subtitle);
  EXPECT_EQ(subtitle->mFlags, uint32_t{Subtitle::eSubtitleFlag_BeginsSequence | Subtitle::eSubtitleFlag_EndsSequence});
  EXPECT_EQ(subtitle->mSequenceName, String("talk.chore"));
  EXPECT_EQ(subtitle->mDlgInstanceID, 12);
  EXPECT_EQ(subtitle->GetController().get(), &track);
  EXPECT_EQ(subtitle->mhLanguageResource.Get(), LanguageDatabase::GetGameLangDB()->GetLanguageResource(7).get());

  Ptr<PC> plain = Play(LineChore("plain.chore", 0));
  Frame();
  ASSERT_TRUE(plain->mpFirstChild);
  EXPECT_EQ(plain->mpFirstChild->GetObjData<DialogInstance::InstanceID>(Symbol("dialog_instance")), nullptr);
  ASSERT_NE(plain->mpFirstChild->GetObjData<Subtitle>(), nullptr);
  EXPECT_EQ(plain->mpFirstChild->GetObjData<Subtitle>()->mFlags, 0u);
}

// The subtitle locks the line it shows; the line belongs to the database,
// which may be switched and dropped meanwhile. The lock then finds the line
// of the database that is the game's.
TEST_F(LanguageResourceChoreTest, ADatabaseSwitchedWhileASubtitleShows) {
  Ptr<PC> controller = Play(LineChore("talk.chore", 0));
  Frame();
  ASSERT_TRUE(controller->mpFirstChild);
  Subtitle* subtitle = controller->mpFirstChild->GetObjData<Subtitle>();
  ASSERT_NE(subtitle, nullptr);
  EXPECT_EQ(subtitle->mhLanguageResource->mText, String("Hello there"));

  LanguageDatabase::SetGameLangDB(String("german.langdb"));
  Handle<LanguageDatabase> english;
  english.SetObject(Symbol("english.langdb"));
  ASSERT_TRUE(Cache().UnloadObject(english));
  subtitle->Update();
  EXPECT_TRUE(subtitle->HasDisplayText());
  EXPECT_EQ(subtitle->mhLanguageResource->mText, String("Hallo"));

  LanguageDatabase::ReleaseGameLangDB();
  Handle<LanguageDatabase> german;
  german.SetObject(Symbol("german.langdb"));
  ASSERT_TRUE(Cache().UnloadObject(german));
  subtitle->Update();
  EXPECT_FALSE(subtitle->HasDisplayText()) << "no game database: no line";
  Frame();
  controller->Kill();
  Frame();
}

// Play voices the line at once and shows it: the voice's controller carries
// the line's timed text, a subtitle that opens and closes its own sequence
// and goes with the controller. A line without a voice plays nothing.
TEST_F(LanguageResourceChoreTest, PlayVoicesTheLineAndShowsItsSubtitle) {
  soundtest::DetachedSoundSystem sound;
  Ptr<LanguageResource> line = LanguageDatabase::GetGameLangDB()->GetLanguageResource(7);
  ASSERT_TRUE(line);
  EXPECT_FALSE(line->Play(1.0f)) << "no voice";
  EXPECT_EQ(Subtitle::sList.GetCount(), 0);

  const Symbol voiceName(String::Format("7.%s", GetTypeDescription<SoundData>()->mpExt).c_str());
  auto* voice = new SoundData(voiceName, nullptr);
  voice->SetLength(2.0f);
  Cache().AddObject(ResourceAddress(voiceName), voice, GetTypeDescription<SoundData>());
  Ptr<PC> controller = line->Play(0.5f);
  ASSERT_TRUE(controller);
  EXPECT_TRUE(controller->HasFlag(PC::eVoice));
  EXPECT_TRUE(controller->HasFlag(PC::eTextDriven));
  auto* subtitle = controller->GetObjData<Subtitle>();
  ASSERT_NE(subtitle, nullptr);
  EXPECT_EQ(Subtitle::sList.GetCount(), 1);
  EXPECT_EQ(subtitle->mFlags, uint32_t{Subtitle::eSubtitleFlag_BeginsSequence | Subtitle::eSubtitleFlag_EndsSequence});
  EXPECT_EQ(subtitle->GetController(), controller);
  EXPECT_EQ(subtitle->mhLanguageResource.Get(), line.get());
  Frame();
  subtitle->Update();
  EXPECT_GT(subtitle->mLastContribution, 0.0f) << "the line shows while its voice plays";
  controller->Kill();
  controller = nullptr;
  Frame();
  PC::DeleteReleased();
  EXPECT_EQ(Subtitle::sList.GetCount(), 0);
}

}  // namespace langreschoretest
