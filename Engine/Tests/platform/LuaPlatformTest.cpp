// The platform, install, engine-hook and console-profile script functions
// driven from Lua: their registered names, fixed answers, the registry
// settings and install record, statistics and achievements over a scripted
// outside platform, the waiting-call rule, the refusal of unsafe web
// addresses and folder names, and the controller cursor's limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ScriptedSteam.h"
#include "Shell/Shell.h"
#include "gamelogic/EventLogMgr.h"
#include "handles/HandleTable.h"
#include "handles/PropertySet.h"
#include "platform/base/FrameTimer.h"
#include "platform/program/InputDevices.h"
#include "platform/program/KVPlatform.h"
#include "platform/program/SteamIntegration.h"
#include "script/ScriptFunctionGroups.h"
#include "script/ScriptTestSupport.h"
#include "support/EnvGuard.h"
#include "types/EngineTypeRegistration.h"

namespace {

// Global because the observers are plain functions and cannot carry a fixture pointer; SetUp
// empties it for each test.
std::vector<std::string> gData;  // event data names seen, in order
// Keeps the name and drops the value, so tests can check which data were recorded and in what
// order, but not their contents.
void RecordDatum(const char* name, double, int32_t, uint32_t) { gData.emplace_back(name); }
// Adds to the same list as RecordDatum, so the order between number and symbol data is kept too.
void RecordSymbolDatum(const char* name, const Symbol&, int32_t, uint32_t) { gData.emplace_back(name); }

class LuaPlatformTest : public scripttest::ScriptErrorFixture {
 protected:
  // The outside platform's state belongs to the process, so it is reset before KVPlatform is
  // created and whatever an earlier test attempted does not count here. The observers go in last,
  // after the list they write to has been emptied.
  void SetUp() override {
    ScriptErrorFixture::SetUp();
    SteamIntegration::ResetProcessState();
    KVPlatform::Create();
    ShellSetRecording(true);
    gData.clear();
    EventLogMgr::SetDatumObserver(&RecordDatum);
    EventLogMgr::SetSymbolDatumObserver(&RecordSymbolDatum);
  }
  // The observers are detached first, so nothing done during the rest of the teardown reaches
  // gData. The integration is reset while the scripted platform is still installed, and only then
  // is that platform taken away.
  void TearDown() override {
    EventLogMgr::SetDatumObserver(nullptr);
    EventLogMgr::SetSymbolDatumObserver(nullptr);
    ShellClearRecorded();
    ShellSetRecording(false);
    KVPlatform::Destroy();
    SteamIntegration::ResetProcessState();
    ScriptedSteamState::Uninstall();
    ScriptErrorFixture::TearDown();
  }

  loctest::ScratchFolder mHome;
  // Members are built in declaration order, so mHome must stay above this line, whose initialiser
  // reads its path.
  EnvGuard mHomeGuard{"HOME", mHome.Path().substr(0, mHome.Path().size() - 1).c_str()};
  // By the XDG convention the settings folder lies under HOME when this variable is not set, and
  // HOME is the scratch folder here.
  EnvGuard mConfigGuard{"XDG_CONFIG_HOME", nullptr};
  // Has no effect until a test calls Install. Tests that never do so run without an outside
  // platform, and that is a case of its own below.
  ScriptedSteamState mSteam;
};

// Sorts the names but does not remove duplicates, so a function registered twice still makes the
// comparison in ExpectGroup fail.
std::vector<std::string> GroupNames(const ScriptFunctionGroup& group) {
  std::vector<std::string> names;
  for (const ScriptFunctionRegistration* r = group.GetFirst(); r; r = r->mpNext) names.emplace_back(r->mpName);
  std::sort(names.begin(), names.end());
  return names;
}

// Compared as sets: the list order is settled by the registration lists.
void ExpectGroup(const ScriptFunctionGroup& group, std::vector<std::string> names) {
  // The list was taken by value, so sorting it leaves the caller's own list as it was.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(GroupNames(group), names);
}

TEST_F(LuaPlatformTest, EveryFunctionIsRegisteredUnderItsName) {
  using namespace ScriptFunctionGroups;
  // Two functions have a second name in this list: PlatformOpenAchivementUI stands beside
  // PlatformOpenAchievementUI, and pgds and pgdg beside the long PlatformGlobalData names. Scripts
  // may call either, so both must stay registered.
  const std::vector<std::string> platform = {
      "StartExternalPlatforms", "PlatformRequestSignIn", "PlatformIsUserSignedIn", "PlatformIsUserSpaceAvailable",
      "PlatformIsAgeRestricted", "IsRunningFromPack", "PlatformIsDiscBootGame", "PlatformPlayerSessionStart",
      "PlatformPlayerSessionEnd", "PlatformPlayerSessionPause", "PlatformPlayerSessionResume",
      "PlatformReportProgress", "PlatformReportEpisodesCompleted", "PlatformReportIncrementChoiceMade",
      "PlatformReportIncrementTimesDied", "PlatformUnlockAchievement", "PlatformGetAchievements",
      "PlatformResetStatsAndAchievements", "PlatformGetStat", "PlatformSetStat", "PlatformSetUserContext",
      "PlatformOpenAchievementUI", "PlatformOpenAchivementUI", "PlatformOpenHelpUI", "PlatformOpenAccountPickerUI",
      "ShowGamerCardUI", "PlatformGetFriends", "PlatformGetStatsByRank", "PlatformGetStatsByXUID",
      "PlatformGetStatsByXUIDList", "PlatformUpdateStats", "PlatformFlushStats", "PlatformGetMachineID",
      "PlatformGetRegion", "PlatformGetUserID", "PlatformGetUserName", "PlatformGetOsString",
      "PlatformGetDeviceType", "PlatformGetDeviceModel", "PlatformGetDeviceName", "PlatformIsConnectedToInternet",
      "PlatformGetFreeDiskSpace", "PlatformGetTextureFormat", "IOSGetCountryCode", "PlatformOpenURL",
      "PlatformCanOpenURL", "PlatformGetLaunchURL", "PlatformRegisterNotification", "PlatformUpdateNotification",
      "PlatformShowKeyboard", "PlatformHideKeyboard", "PlatformUpdateActivityIndicator",
      "PlatformShowActivityIndicator", "PlatformHideActivityIndicator", "PlatformRatingSetStrings",
      "PlatformRatingSetParameters", "PlatformRatingEventNotify", "PlatformEnableExternalScreenCutoff",
      "PlatformSetExternalScreenCutoff", "PlatformGlobalData_Set", "pgds", "PlatformGlobalData_Get", "pgdg",
      "PlatformMountExternalUserSpace", "PlatformRequestExternalUserResource",
      // The password and text boxes of the same group.
      "IsPasswordBoxSupported", "ShowPasswordBox", "IsPasswordBoxFinished", "GetPasswordBoxResults",
      "ShowGenericTextBox", "IsGenericTextBoxFinished", "GetGenericTextBoxResults"};
  const std::vector<std::string> install = {"InstallGetPath", "InstallGetLanguage", "InstallGetManual",
                                            "InstallGetReadme", "InstallGetRegistration", "InstallGetUninstaller"};
  const std::vector<std::string> hooks = {"EngineAddOnAgentSetupCallback", "EngineGetFrameNumber",
                                          "EngineFlushCache"};
  const std::vector<std::string> playing = {
      "IsStorageSelected", "GetPrefsLoaded", "IsUserSignedIn", "IsUserOnline", "GetConnectionStatus",
      "GetCurrentUserXUID", "IsSaveGameCorrupt", "IsSystemUIShowing", "GameRelaunched", "ShowSystemMessageUI",
      "GetStats", "GetStatsMeta", "GetProfile", "GetFriends", "SetMessagesWhileLoading", "SetContentName",
      "SetContentSize", "StorageDeviceErrorOnRemoval", "ShowStorageDeviceSelectionUI", "ShowSignInUI",
      "SetNotifyPositionUI", "WriteGamerPicture", "UpdateStatsAndWait", "UpdateAchievementsAndWait",
      "UpdateProfileAndWait", "UpdateFriendsAndWait", "UpdateStatInt64", "StartPlayingGame", "StopPlayingGame",
      "ShowAchievementsUI", "GetAchievements", "WriteAchievement", "SetRichPresenceGameState",
      "InputEnableJoystick", "InputIsJoystickEnabled", "InputSetJoystickDeadzone", "InputSetCursorLimits"};
  // Checks the lists written above, not the engine: a name dropped from them by mistake shows up
  // as a wrong count. Whoever adds a function has to change the number too.
  EXPECT_EQ(platform.size(), 72u);
  EXPECT_EQ(playing.size(), 37u);
  ExpectGroup(gPlatform, platform);
  ExpectGroup(gInstall, install);
  ExpectGroup(gEngineHooks, hooks);
  ExpectGroup(gPlayingState, playing);
  // Being in a group's list does not prove that a script can reach a function, so each name is
  // also looked up as a Lua global.
  for (const auto* names : {&platform, &install, &hooks, &playing}) {
    for (const std::string& name : *names) EXPECT_EQ(Eval("type(" + name + ")"), "function") << name;
  }
}

TEST_F(LuaPlatformTest, FixedAnswers) {
  // Booleans and nil go through tostring to be compared as text. select('#', ...) counts results,
  // which tells a function that returns one value, such as PlatformGetStatsByRank, from one that
  // returns nothing, such as ShowGamerCardUI; a plain comparison with nil would not.
  const struct {
    const char* expression;
    const char* result;
  } cases[] = {
      {"IOSGetCountryCode()", "US"},
      {"PlatformGetTextureFormat('x')", "unknown"},
      {"GetConnectionStatus()", "Connected"},
      {"tostring(IsUserOnline())", "true"},
      {"tostring(PlatformIsUserSignedIn())", "true"},
      {"tostring(IsStorageSelected())", "true"},
      {"tostring(GetPrefsLoaded())", "true"},
      {"tostring(PlatformIsAgeRestricted())", "false"},
      {"tostring(IsRunningFromPack())", "false"},
      {"tostring(PlatformIsDiscBootGame())", "false"},
      {"PlatformGetRegion()", "-1"},
      {"PlatformGetDeviceType()", "PC"},
      {"PlatformGetDeviceModel()", "PC"},
      {"PlatformGetUserName()", ""},
      {"GetCurrentUserXUID()", ""},
      {"PlatformGetLaunchURL()", ""},
      {"tostring(PlatformCanOpenURL('https://x.org/'))", "false"},
      {"tostring(PlatformUpdateStats())", "false"},
      {"tostring(PlatformFlushStats())", "false"},
      {"tostring(PlatformUpdateNotification())", "false"},
      {"tostring(ShowSystemMessageUI('x'))", "false"},
      {"tostring(IsSaveGameCorrupt())", "false"},
      {"select('#', PlatformGetStatsByRank(1, 2))", "1"},
      {"tostring(PlatformGetStatsByXUIDList({}))", "nil"},
      {"tostring(GetProfile())", "nil"},
      {"select('#', ShowGamerCardUI(1))", "0"},
      {"select('#', UpdateFriendsAndWait(1, 2))", "0"},
      {"select('#', UpdateStatInt64('0x10', 3, 'name', 4))", "0"},
      {"PlatformGetFreeDiskSpace()", "0"},
      {"type(PlatformGetAchievements())", "table"},  // no outside platform: an empty table
  };
  for (const auto& c : cases) EXPECT_EQ(Eval(c.expression), c.result) << c.expression;
}

TEST_F(LuaPlatformTest, RegistrySettingsAndTheInstallRecord) {
  // The rows run in order on one store, so each read depends on the writes above it. Setting
  // 'name' to a table answers false and leaves 'abc' in place. PlatformGlobalData_Get answers a
  // missing key with empty text, but the Install functions answer nil both for a missing key and
  // for one stored empty.
  const struct {
    const char* expression;
    const char* result;
  } cases[] = {
      {"tostring(PlatformGlobalData_Set('Game', 'count', 3))", "true"},
      {"PlatformGlobalData_Get('Game', 'count')", "3"},
      {"tostring(pgds('Game', 'name', 'abc'))", "true"},
      {"pgdg('Game', 'name')", "abc"},
      {"tostring(PlatformGlobalData_Set('Game', 'name', {}))", "false"},
      {"pgdg('Game', 'name')", "abc"},
      {"pgdg('Game', 'missing')", ""},
      {"tostring(InstallGetPath('Game'))", "nil"},
      {"tostring(pgds('Game', 'Install Location', '/opt/game'))", "true"},
      {"InstallGetPath('Game')", "/opt/game"},
      {"tostring(pgds('Game', 'Readme', ''))", "true"},
      {"tostring(InstallGetReadme('Game'))", "nil"},  // stored empty
      {"tostring(pgds('Game', 'Uninstaller', 'u'))", "true"},
      {"InstallGetUninstaller('Game')", "u"},
      {"tostring(InstallGetLanguage())", "nil"},
  };
  for (const auto& c : cases) EXPECT_EQ(Eval(c.expression), c.result) << c.expression;
}

// A script may call all of this with no client running: single statistics are nil, achievement
// lists are empty tables, and no call raises an error.
TEST_F(LuaPlatformTest, StatisticsAndAchievementsWithoutTheOutsidePlatform) {
  Do("StartExternalPlatforms()");
  SteamIntegration::Update();  // no client: the attempt fails quietly
  // Checked after Update, the call in which the start asked for by the script is attempted.
  EXPECT_TRUE(SteamIntegration::WasAttempted());
  EXPECT_EQ(Eval("tostring(IsRunningFromPack())"), "false");
  EXPECT_EQ(Eval("tostring(PlatformGetStat('wins', 'int'))"), "nil");
  EXPECT_EQ(Eval("tostring(next(PlatformGetAchievements({'A'})))"), "nil");  // an empty table
  EXPECT_EQ(Eval("type(GetAchievements())"), "table");
  Do("PlatformUnlockAchievement('A')");
  // The unlock is still logged as an event although there was no platform to pass it to. The exact
  // comparison also shows that none of the calls before it recorded anything.
  EXPECT_EQ(gData, std::vector<std::string>{"Achievement"});
}

TEST_F(LuaPlatformTest, StatisticsAndAchievementsThroughTheOutsidePlatform) {
  // 'time' exists both as a whole number and as a float, so the calls below show which of the two
  // stores a type argument selects.
  mSteam.mIntStats = {{"wins", 4}, {"time", 7}};
  mSteam.mFloatStats = {{"time", 0.0f}};
  mSteam.mAchievements = {{"A", true}, {"B", false}, {"C", true}};
  // Has to come before the Update that makes the attempt, or that attempt would find no client, as
  // in the test above.
  mSteam.Install();
  Do("StartExternalPlatforms()");
  SteamIntegration::Update();
  EXPECT_EQ(Eval("tostring(PlatformGetStat('wins', 'int'))"), "nil");  // statistics not yet delivered
  EXPECT_EQ(Eval("tostring(next(GetAchievements()))"), "nil");
  // Only queues the delivery; the next Update hands it to the integration, and statistics can be
  // read from then on.
  mSteam.QueueStatsReceived(mSteam.GameId(), SteamShim::kResultOK);
  SteamIntegration::Update();

  EXPECT_EQ(Eval("PlatformGetStat('wins', 'int')"), "4");
  // Without a type the float store is used, and text holding a number is converted: '12.5' arrives
  // as 12.5.
  Do("PlatformSetStat('time', '12.5')");
  EXPECT_EQ(mSteam.mFloatStats["time"], 12.5f);
  // Text that is no number is written as 0, replacing the 7 set at the top; it is not refused.
  Do("PlatformSetStat('time', 'abc', 'int')");
  EXPECT_EQ(mSteam.mIntStats["time"], 0);
  // As a whole number 9.9 loses its fraction and becomes 9. A boolean is neither number nor text,
  // so the second call leaves the float at 12.5.
  Do("PlatformSetStat('time', 9.9, 'int') PlatformSetStat('time', true)");
  EXPECT_EQ(mSteam.mIntStats["time"], 9);
  EXPECT_EQ(mSteam.mFloatStats["time"], 12.5f);
  EXPECT_EQ(Eval("PlatformGetStat('time')"), "12.5");

  // A table keyed by id, from a script thread and from a plain call alike.
  const char* read = "local t = PlatformGetAchievements({'A', 'B', 5}) "
                     "return t.A.id .. tostring(t.A.achieved) .. t.B.id .. tostring(t.B.achieved)";
  EXPECT_EQ(Do(read), std::vector<std::string>{"AtrueBfalse"});
  // Runs the same text again as a plain call, then switches threads back on, since the setting is
  // static and the rest of the test relies on it.
  ScriptManager::SetRunAsThread(false);
  EXPECT_EQ(Do(read), std::vector<std::string>{"AtrueBfalse"});
  ScriptManager::SetRunAsThread(true);
  // Wrapped in a function that is called at once, because Eval takes an expression and the count
  // needs a loop. GetAchievements lists only ids that were asked for before.
  EXPECT_EQ(Eval("(function() local n = 0 for k in pairs(GetAchievements()) do n = n + 1 end return n end)()"),
            "3");  // A, B and the empty id of the value that was no text
  EXPECT_EQ(Eval("tostring(GetAchievements().C)"), "nil");  // never asked about

  // 'C' is passed on although it is already achieved and was never asked about, so no check of the
  // known state holds a write back.
  Do("PlatformUnlockAchievement('B') WriteAchievement('C')");
  EXPECT_EQ(mSteam.mSetAchievements, (std::vector<std::string>{"B", "C"}));
  // SetRichPresenceGameState writes the fixed key 'GameState'; called without an argument it sends
  // empty text.
  Do("PlatformSetUserContext('k', 'v') SetRichPresenceGameState()");
  EXPECT_EQ(mSteam.mPresence, (std::vector<std::pair<std::string, std::string>>{{"k", "v"}, {"GameState", ""}}));
  Do("PlatformOpenAchivementUI() PlatformOpenAchievementUI() ShowAchievementsUI()");
  EXPECT_EQ(mSteam.mOverlays, (std::vector<std::string>{"Achievements", "Achievements", "Achievements"}));
  // The id is compared digit by digit. A double of this size can only hold multiples of 16, which
  // this id is not, so passing it through one would change the last digits.
  EXPECT_EQ(Eval("PlatformGetUserID()"), "76561197960287930");
}

// These calls could wait for the player, but here they must finish at once, in a script thread and
// in a plain call, where a script has no way to yield.
TEST_F(LuaPlatformTest, WaitingCallsReturnAtOnce) {
  for (const char* call : {"StartPlayingGame()", "StopPlayingGame()", "PlatformRequestSignIn(true)",
                           "PlatformOpenAccountPickerUI()", "PlatformOpenHelpUI()", "PlatformOpenAchivementUI()"}) {
    // The text becomes, for instance, local n = select('#', StopPlayingGame()) return 'after ' ..
    // n. The answer 'after 0' thus shows two things: the call gave no results, and the script ran
    // on past it.
    const std::string script = std::string("local n = select('#', ") + call + ") return 'after ' .. n";
    EXPECT_EQ(Do(script.c_str()), std::vector<std::string>{"after 0"}) << call;
    ScriptManager::SetRunAsThread(false);
    EXPECT_EQ(Do(script.c_str()), std::vector<std::string>{"after 0"}) << call;
    ScriptManager::SetRunAsThread(true);
  }
}

TEST_F(LuaPlatformTest, OnlyWebPagesAreOpened) {
  // Each address is pasted into a double-quoted Lua string, so escapes are read twice: four
  // backslashes here are two in Lua and one in the address, and \\n becomes a real line break. The
  // list covers other schemes, web schemes with no host, relative paths, and spaces, quotes,
  // backticks, pipes and backslashes in the path.
  for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "ftp://example.org/", "http:", "http://",
                          "//example.org/", "../index.html", "/usr/bin/xterm", "https://example.org/a b",
                          "https://example.org/`id`", "https://example.org/|sh", "https://example.org/\\\\x",
                          "https://example.org/\\n", "https://example.org/\\\"x\\\"", "x-scheme-handler://a"}) {
    const std::string script = std::string("PlatformOpenURL(\"") + url + "\")";
    EXPECT_TRUE(Reports(script)) << url;
  }
  // Checked once after the loop: not one of the refused addresses reached the shell.
  EXPECT_TRUE(ShellGetRecorded().empty());
  EXPECT_TRUE(gData.empty());  // nothing recorded for a refused address

  // The scheme is accepted in any letter case, and characters such as & $ ; ( ) # are allowed. The
  // address must arrive unchanged, as the recorded text shows.
  EXPECT_FALSE(Reports("PlatformOpenURL('HTTPS://example.org/q?a=1&b=$x;c=(2)#top')"));
  EXPECT_EQ(ShellGetRecorded(), std::vector<std::string>{"HTTPS://example.org/q?a=1&b=$x;c=(2)#top"});
  EXPECT_EQ(gData, (std::vector<std::string>{"Platform Open URL", "Time"}));
}

TEST_F(LuaPlatformTest, UserSpacesMountOneFolderOfTheVendorFolder) {
  // These are pieces of Lua source with their own quotes, which lets nil stand in the list for a
  // missing name. A name must be one plain folder: the empty name, '.', '..', both kinds of slash
  // and a line break are refused.
  const char* refused[] = {"'../x'", "'..'", "'.'", "'/etc'", "'a/b'", "'a\\\\b'", "''", "nil", "'a\\nb'"};
  for (const char* name : refused) {
    // called and answer are globals on purpose, so that the separate Eval afterwards can still
    // read them.
    const std::string script = std::string("called = false answer = PlatformMountExternalUserSpace('<Ext>/', "
                                           "{directory_name = ") + name + "}, function() called = true end)";
    EXPECT_TRUE(Reports(script)) << name;
    // Both halves are false: the function answered false, and the callback was not run for a
    // refused name.
    EXPECT_EQ(Eval("tostring(answer) .. tostring(called)"), "falsefalse") << name;
  }
  // Counts the calls instead of setting a flag, so a callback run twice would show as 'true2true'.
  Do("called = 0 answer = PlatformMountExternalUserSpace('<Ext>/', {directory_name = 'Saves'}, "
     "function(ok) called = called + 1 given = ok end)");
  EXPECT_EQ(Eval("tostring(answer) .. called .. tostring(given)"), "true1true");
  EXPECT_EQ(Eval("tostring(PlatformMountExternalUserSpace('<Ext2>/', {directory_name = 'Other'}))"), "true");

  Do("called = 0 answer = PlatformRequestExternalUserResource('<Ext>/', 'r', function(ok) called = called + 1 end)");
  EXPECT_EQ(Eval("tostring(answer) .. called"), "true1");
  // The callback is optional for both functions; without one the answer is still true.
  EXPECT_EQ(Eval("tostring(PlatformRequestExternalUserResource('<Ext>/', 'r'))"), "true");
}

// A callback called directly gives its results ahead of the answer; one run
// as a script thread, or one that fails, gives none.
TEST_F(LuaPlatformTest, UserSpaceCallbacksAnswerAheadOfTheBoolean) {
  // snprintf puts the call in place of %s. table.pack keeps the number of results in n, so the
  // text starts with the count: a callback returning 'x' and ok gives '3: x true true', where the
  // last value is the function's own answer.
  const char* results = "local t = table.pack(%s) local s = t.n .. ':' "
                        "for i = 1, t.n do s = s .. ' ' .. tostring(t[i]) end return s";
  // direct selects a plain call; otherwise the script runs as a thread and the callback's own
  // results do not appear.
  struct Case {
    const char* call;
    bool direct;
    const char* expected;
  };
  const Case cases[] = {
      {"PlatformMountExternalUserSpace('<Ext>/', {directory_name = 'Saves'}, function(ok) return 'x', ok end)", true,
       "3: x true true"},
      {"PlatformRequestExternalUserResource('<Ext>/', 'r', function(ok) return 7 end)", true, "2: 7 true"},
      {"PlatformRequestExternalUserResource('<Ext>/', 'r', function() error('no') end)", true, "1: true"},
      {"PlatformRequestExternalUserResource('<Ext>/', 'r', 5)", true, "1: true"},
      {"PlatformMountExternalUserSpace('<Ext>/', {directory_name = 'Saves'}, function(ok) return 'x', ok end)", false,
       "1: true"},
      {"PlatformRequestExternalUserResource('<Ext>/', 'r', function(ok) return 7 end)", false, "1: true"},
  };
  for (const Case& c : cases) {
    // snprintf cuts off what does not fit, which would leave broken Lua; the template with its
    // longest call stays well below 512 characters.
    char script[512];
    std::snprintf(script, sizeof script, results, c.call);
    ScriptManager::SetRunAsThread(!c.direct);
    EXPECT_EQ(Do(script), std::vector<std::string>{c.expected}) << c.call;
  }
  // The last case already leaves threads on, but this line keeps that true for later tests if
  // cases are added or reordered.
  ScriptManager::SetRunAsThread(true);
}

TEST_F(LuaPlatformTest, EngineHooks) {
  // The callback list is static and may already hold entries, so the checks count from its present
  // size instead of from zero.
  const int32_t before = ScriptManager::GetAgentSetupCallbacks().GetSize();
  Do("local f = function() end EngineAddOnAgentSetupCallback(f) EngineAddOnAgentSetupCallback(f) "
     "EngineAddOnAgentSetupCallback(nil)");
  const DCArray<int32_t>& callbacks = ScriptManager::GetAgentSetupCallbacks();
  ASSERT_EQ(callbacks.GetSize(), before + 3);
  EXPECT_NE(callbacks[before], callbacks[before + 1]);  // registered twice
  EXPECT_EQ(callbacks[before + 2], -1);                 // the no-reference value, skipped at set-up

  const std::string frame = std::to_string(FrameTimer::Get().GetFrameNumber());
  // Asked twice to show that reading the number does not advance it: only frames do, and none
  // passes here.
  EXPECT_EQ(Eval("EngineGetFrameNumber()"), frame);
  EXPECT_EQ(Eval("EngineGetFrameNumber()"), frame);
  // EngineFlushCache hands its arguments back, so the joined results repeat what went in.
  EXPECT_EQ(Eval("table.concat({EngineFlushCache(1, 'a')}, ',')"), "1,a");
}

TEST_F(LuaPlatformTest, JoystickModeAndCursorLimits) {
  Do("InputEnableJoystick(false)");
  EXPECT_EQ(Eval("tostring(InputIsJoystickEnabled())"), "false");
  Do("InputEnableJoystick(true)");
  EXPECT_EQ(Eval("tostring(InputIsJoystickEnabled())"), "true");

  // Starts at -1, a value no limit below comes out as, so the zeros checked next must have been
  // written by GetLimits.
  float limits[4] = {-1, -1, -1, -1};
  Do("InputSetCursorLimits(0, 0, 1, 1)");  // no "Fullscreen Size": every bound 0
  ControllerCursor::GetLimits(limits[0], limits[1], limits[2], limits[3]);
  EXPECT_EQ(std::vector<float>(limits, limits + 4), (std::vector<float>{0, 0, 0, 0}));

  RegisterEngineTypes();
  HandleTable::CreateHandleTable();
  {
    PropertySet* preferences = new PropertySet;
    const Vector2 size(1280.0f, 960.0f);
    preferences->SetKeyValue(Symbol("Fullscreen Size"), &size, true);
    // The handle lives in this inner block so that it is gone before DestroyHandleTable runs after
    // it.
    Handle<PropertySet> handle(HandleTable::Get()->CreateHandleForObject(
        preferences, GetTypeDescription<PropertySet>(), false, Symbol("prefs.prop")));
    // The fractions are multiplied by the 1280 x 960 preference, in the order left, top, right,
    // bottom.
    Do("InputSetCursorLimits(0, 0, 1, 1)");
    ControllerCursor::GetLimits(limits[0], limits[1], limits[2], limits[3]);
    EXPECT_EQ(std::vector<float>(limits, limits + 4), (std::vector<float>{0, 0, 1280, 960}));
    // Each fraction is held to 0..1 on its own: -1 gives 0, 2 counts as 1 and gives 960, 0.5 gives
    // 640, and NaN gives 0. The bounds are not put in order, so the top can end up at 960 with the
    // bottom at 0.
    Do("InputSetCursorLimits(-1, 2, 0.5, 0/0)");
    ControllerCursor::GetLimits(limits[0], limits[1], limits[2], limits[3]);
    EXPECT_EQ(std::vector<float>(limits, limits + 4), (std::vector<float>{0, 960, 640, 0}));
  }
  HandleTable::DestroyHandleTable();
}

}  // namespace
