// The outside platform through its scripted client: absent by default, the
// one load attempt, the statistics gate, callbacks 1101 to 1103 (game id,
// result 8 re-read, unlock versus progress), the store retry, the presence
// cut at 63 and 255 bytes, the overlay, and what Platform_Linux answers while
// the platform runs.
#include <gtest/gtest.h>

#include <string>

#include "ScriptedSteam.h"
#include "Shell/Shell.h"
#include "platform/program/Platform_Linux.h"
#include "platform/program/ScriptLayerHooks.h"
#include "platform/program/SteamIntegration.h"
#include "script/ScriptManager.h"

namespace {

// SteamIntegration keeps its state for the whole process, so each test is wrapped in a reset on
// both sides. Tests shape mSteam first, then call Start and, where the statistics gate must be
// open, ReceiveStats.
class SteamIntegrationTest : public testing::Test {
 protected:
  void SetUp() override { SteamIntegration::ResetProcessState(); }
  void TearDown() override {
    // Reset comes while mSteam is still alive: a client made by the loader refers to it, and the
    // fixture's members are destroyed only after TearDown.
    SteamIntegration::ResetProcessState();
    ScriptedSteamState::Uninstall();
    ShellClearRecorded();
    ShellSetRecording(false);
  }
  // Installs the client, asks for the platform and runs the first frame.
  void Start() {
    // The client must be installed before the first Update that follows a request, because that
    // Update makes the only load attempt.
    mSteam.Install();
    SteamIntegration::Request();
    SteamIntegration::Update();
    ASSERT_TRUE(SteamIntegration::IsRunning());
  }
  // Delivers the user's statistics.
  void ReceiveStats() {
    // Needs Start first, so that a sink is registered when Update delivers the queued answer.
    mSteam.QueueStatsReceived(mSteam.GameId(), SteamShim::kResultOK);
    SteamIntegration::Update();
  }
  ScriptedSteamState mSteam;
};

// No client is installed at first, so the requested attempt finds nothing. Neither Shutdown nor a
// second Request opens the way for another attempt, and mLoads staying 0 shows that the loader was
// not even called.
TEST_F(SteamIntegrationTest, AbsentByDefaultAndAttemptedOnce) {
  SteamIntegration::Update();  // not asked for: nothing
  EXPECT_FALSE(SteamIntegration::WasAttempted());
  SteamIntegration::Request();
  SteamIntegration::Update();
  EXPECT_TRUE(SteamIntegration::WasAttempted());
  EXPECT_FALSE(SteamIntegration::IsRunning());
  EXPECT_EQ(SteamIntegration::GetAchievementManager(), nullptr);

  // A client appearing later is not loaded: the one attempt was made.
  mSteam.Install();
  SteamIntegration::Update();
  SteamIntegration::Shutdown();
  SteamIntegration::Request();
  SteamIntegration::Update();
  EXPECT_EQ(mSteam.mLoads, 0);
  EXPECT_FALSE(SteamIntegration::UnlockAchievement(String("A")));
  EXPECT_EQ(SteamIntegration::GetSteamUserID(), 0u);
  EXPECT_FALSE(SteamIntegration::OpenURLInOverlay(String("https://example.org/")));
}

TEST_F(SteamIntegrationTest, AFailedInitialisationStaysAbsent) {
  mSteam.mbInitSucceeds = false;
  mSteam.Install();
  SteamIntegration::Request();
  SteamIntegration::Update();
  // The second Update would show a retry. The count stays at 1, since the client was handed out
  // once before its Init refused.
  SteamIntegration::Update();
  EXPECT_EQ(mSteam.mLoads, 1);
  EXPECT_FALSE(SteamIntegration::IsRunning());
}

TEST_F(SteamIntegrationTest, NothingIsSentBeforeTheStatisticsArrive) {
  Start();
  EXPECT_EQ(mSteam.mStatsRequests, 1);
  // One sink each for statistics received, statistics stored and achievement stored.
  EXPECT_EQ(mSteam.mSinks.size(), 3u);
  // The client does know this statistic, so the refusal below comes from the closed gate and not
  // from a missing name. The -1 shows that a refused read leaves the caller's variable alone.
  mSteam.mIntStats["wins"] = 4;
  int32_t wins = -1;
  EXPECT_FALSE(SteamIntegration::UnlockAchievement(String("A")));
  EXPECT_FALSE(SteamIntegration::GetStat(String("wins"), wins));
  EXPECT_EQ(wins, -1);
  SteamIntegration::SetRichPresence(String("k"), String("v"));
  SteamIntegration::OpenAchievementUI();
  SteamIntegration::Update();
  EXPECT_TRUE(mSteam.mSetAchievements.empty());
  EXPECT_TRUE(mSteam.mPresence.empty());
  EXPECT_TRUE(mSteam.mOverlays.empty());
  EXPECT_EQ(mSteam.mStores, 0);

  // Another game's statistics, or a failed answer, change nothing.
  mSteam.QueueStatsReceived(mSteam.GameId() + 1, SteamShim::kResultOK);
  // Each of the two notices differs from the accepted one in a single field, first the game id and
  // then the result, so both checks are tested apart.
  mSteam.QueueStatsReceived(mSteam.GameId(), 2);
  SteamIntegration::Update();
  EXPECT_FALSE(SteamIntegration::GetAchievementManager()->mbStatsReceived);
  ReceiveStats();
  EXPECT_TRUE(SteamIntegration::GetStat(String("wins"), wins));
  EXPECT_EQ(wins, 4);
}

TEST_F(SteamIntegrationTest, StatisticsGoThroughOnceReceived) {
  mSteam.mFloatStats["time"] = 1.5f;
  // The entry must exist beforehand, even with 0, because the scripted client refuses to write
  // names it doesn't know. That is why "unknown" fails below.
  mSteam.mIntStats["wins"] = 0;
  Start();
  ReceiveStats();
  float time = 0.0f;
  EXPECT_TRUE(SteamIntegration::GetStat(String("time"), time));
  EXPECT_EQ(time, 1.5f);
  EXPECT_TRUE(SteamIntegration::SetStat(String("wins"), 3));
  EXPECT_EQ(mSteam.mIntStats["wins"], 3);
  EXPECT_FALSE(SteamIntegration::SetStat(String("unknown"), 1.0f));
}

TEST_F(SteamIntegrationTest, UnlocksAreStoredAndConfirmedByTheClient) {
  mSteam.mAchievements = {{"A", false}, {"B", true}};
  Start();
  ReceiveStats();
  Steam::AchievementManager* manager = SteamIntegration::GetAchievementManager();
  EXPECT_TRUE(manager->FindOrAddAchievement(String("B")).mbAchieved);  // read on first sight

  // With stores refused, the unlock is still accepted and each Update tries once more, giving 2
  // stores. The first Update after stores succeed makes it 3, and the next one adds none because
  // nothing is left to send.
  mSteam.mbStoreSucceeds = false;
  EXPECT_TRUE(SteamIntegration::UnlockAchievement(String("A")));
  EXPECT_FALSE(manager->FindOrAddAchievement(String("A")).mbAchieved);  // not until confirmed
  SteamIntegration::Update();
  SteamIntegration::Update();  // a failed store is tried again
  EXPECT_EQ(mSteam.mStores, 2);
  mSteam.mbStoreSucceeds = true;
  SteamIntegration::Update();
  SteamIntegration::Update();
  EXPECT_EQ(mSteam.mStores, 3);

  // Progress notices do not unlock; another game's notice is ignored.
  mSteam.QueueAchievementStored(mSteam.GameId(), "A", 1, 10);
  mSteam.QueueAchievementStored(mSteam.GameId() + 1, "A", 0, 0);
  SteamIntegration::Update();
  EXPECT_FALSE(manager->FindOrAddAchievement(String("A")).mbAchieved);
  mSteam.QueueAchievementStored(mSteam.GameId(), "A", 0, 0);
  mSteam.QueueAchievementStored(mSteam.GameId(), "C", 0, 0);  // learned from the client
  SteamIntegration::Update();
  EXPECT_TRUE(manager->FindOrAddAchievement(String("A")).mbAchieved);
  // "A" and "B" were looked up by the test, and "C" was added by its notice alone.
  EXPECT_EQ(manager->mAchievements.size(), 3u);
}

TEST_F(SteamIntegrationTest, RejectedValuesAreReadAgain) {
  mSteam.mAchievements = {{"A", true}};
  Start();
  ReceiveStats();
  Steam::AchievementManager* manager = SteamIntegration::GetAchievementManager();
  ASSERT_TRUE(manager->FindOrAddAchievement(String("A")).mbAchieved);
  // Changes only the client's side; the manager goes on showing its own copy until something makes
  // it read again.
  mSteam.mAchievements["A"] = false;  // the client reverted it
  // A rejection for another game and a success for this one: neither may cause a re-read, so "A"
  // still shows as achieved. The rejection for this game then brings in the client's false.
  mSteam.QueueStatsStored(mSteam.GameId() + 1, SteamShim::kResultInvalidParam);
  mSteam.QueueStatsStored(mSteam.GameId(), SteamShim::kResultOK);
  SteamIntegration::Update();
  EXPECT_TRUE(manager->mAchievements[String("A")].mbAchieved);
  mSteam.QueueStatsStored(mSteam.GameId(), SteamShim::kResultInvalidParam);
  SteamIntegration::Update();
  EXPECT_FALSE(manager->mAchievements[String("A")].mbAchieved);
}

TEST_F(SteamIntegrationTest, ResetClearsKnownAchievementsOnlyWhenAsked) {
  mSteam.mAchievements = {{"A", true}};
  Start();
  ReceiveStats();
  Steam::AchievementManager* manager = SteamIntegration::GetAchievementManager();
  // Makes the achievement known to the manager, with true read from the client; the lookups by
  // index below then see that entry.
  manager->FindOrAddAchievement(String("A"));
  SteamIntegration::ResetStatsAndAchievements(false);
  EXPECT_TRUE(manager->mAchievements[String("A")].mbAchieved);
  // When the client refuses the reset, the manager must keep its copy, or the two would disagree.
  mSteam.mbResetSucceeds = false;
  SteamIntegration::ResetStatsAndAchievements(true);
  EXPECT_TRUE(manager->mAchievements[String("A")].mbAchieved);
  mSteam.mbResetSucceeds = true;
  SteamIntegration::ResetStatsAndAchievements(true);
  EXPECT_FALSE(manager->mAchievements[String("A")].mbAchieved);
}

TEST_F(SteamIntegrationTest, PresenceIsCutToTheClientsLimits) {
  Start();
  ReceiveStats();
  // Sent after the statistics arrived, since presence is held back before that. The key of 70
  // bytes is cut to 63 and the value of 300 to 255.
  SteamIntegration::SetRichPresence(String(std::string(70, 'k').c_str()), String(std::string(300, 'v').c_str()));
  ASSERT_EQ(mSteam.mPresence.size(), 1u);
  EXPECT_EQ(mSteam.mPresence[0].first, std::string(63, 'k'));
  EXPECT_EQ(mSteam.mPresence[0].second, std::string(255, 'v'));
}

TEST_F(SteamIntegrationTest, ThePlatformAnswersThroughTheClientWhileItRuns) {
  // Turned on before the first OpenURL, so that addresses sent to the desktop can be read back
  // with ShellGetRecorded.
  ShellSetRecording(true);
  Platform_Linux platform;
  EXPECT_EQ(platform.GetPlatformName(), "PC");
  platform.StartExternalPlatforms();
  platform.StartExternalPlatforms();  // one request
  // The request was made earlier, but loading waits for Update, so a client installed in between
  // is still found.
  mSteam.Install();
  SteamIntegration::Update();
  EXPECT_EQ(mSteam.mLoads, 1);
  EXPECT_EQ(platform.GetPlatformName(), "PC-steam");
  EXPECT_EQ(platform.GetUserID(), "76561197960287930");
  // The platform still runs and the id is still set; being logged off alone turns the answer into
  // "0".
  mSteam.mbLoggedOn = false;
  EXPECT_EQ(platform.GetUserID(), "0");

  // Pages go to the overlay once statistics arrived and the overlay is on;
  // otherwise to the desktop. Other addresses go nowhere.
  platform.OpenURL(String("https://example.org/a"));
  // Address a was opened before this point and went to the desktop. Address b finds the gate and
  // the overlay open, c finds the overlay off, and the file address matches neither route.
  ReceiveStats();
  platform.OpenURL(String("https://example.org/b"));
  mSteam.mbOverlayEnabled = false;
  platform.OpenURL(String("https://example.org/c"));
  platform.OpenURL(String("file:///etc/passwd"));
  EXPECT_EQ(mSteam.mOverlays, std::vector<std::string>{"https://example.org/b"});
  EXPECT_EQ(ShellGetRecorded(), (std::vector<std::string>{"https://example.org/a", "https://example.org/c"}));

  // The overlay is still switched off here, yet the achievements dialog is sent: unlike web pages,
  // it doesn't depend on mbOverlayEnabled.
  platform.OpenAchievementUI();
  EXPECT_EQ(mSteam.mOverlays.back(), "Achievements");
}

TEST_F(SteamIntegrationTest, ScriptsSeeWhetherThePlatformRuns) {
  InstallScriptLayerHooks();
  ASSERT_TRUE(ScriptManager::Initialize(false, false));
  // Runs the script anew at each call, so the two results show that the answer follows the
  // platform's present state and is not fixed when scripts start.
  auto running = [] { return std::string(ScriptManager::DoString(String("return tostring(IsRunningSteam())"))[0].c_str()); };
  EXPECT_EQ(running(), "false");
  Start();
  EXPECT_EQ(running(), "true");
  ScriptManager::Shutdown();
}

}  // namespace
