/*
 * Runs the Linux platform layer against a scratch home folder, fake window and controller backends
 * and replaced engine hooks, so that its answers depend on values the tests set. The fixture
 * redirects the environment before it builds the platform and installs the hooks afterwards, so
 * registry files and user folders land in the scratch home while names come from a pretended
 * program path. Key translation, folder names, error texts and route tables need no such set-up
 * and are checked as plain functions, mostly over tables of cases. Program path, hooks, message
 * queue and shell record are shared by the whole process, so tests put them back.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "Registry/Registry.h"
#include "FakeControllerBackend.h"
#include "FakeWindowBackend.h"
#include "Shell/Shell.h"
#include "platform/program/GameWindow.h"
#include "platform/program/InputDevices.h"
#include "platform/program/InputMapper.h"
#include "platform/base/PlatformFolders.h"
#include "platform/program/Platform_Linux.h"
#include "resources/ResourceFramer.h"
#include "resources/LocationTestSupport.h"
#include "support/EnvGuard.h"
#include "support/ProgramRun.h"

namespace {

// The hook below returns this on each call, so a test can move the program by assigning to it. It
// must restore the old value, or later tests would no longer find MyGame as the program's folder.
String gExecutablePath("/opt/games/MyGame/Game.bin");
String TestExecutablePath() { return gExecutablePath; }
String TestVersion() { return String("1.0.0.3"); }
int gRestarts = 0;
void TestRestart() { ++gRestarts; }

// A platform whose per-user files live in a scratch home, and whose program
// file is /opt/games/MyGame/Game.bin.
class PlatformLinuxTest : public loctest::LocationTest {
 protected:
  // The fixture's members, the platform among them, are already built when this runs, so the
  // platform's constructor cannot count on these hooks.
  void SetUp() override {
    KVPlatform::EngineHooks hooks;
    hooks.mGetExecutablePath = &TestExecutablePath;
    hooks.mGetVersionString = &TestVersion;
    hooks.mRequestRestart = &TestRestart;
    KVPlatform::SetEngineHooks(hooks);
  }
  // The empty hooks are back before the platform is destroyed, so its destructor already runs
  // without the test's functions.
  void TearDown() override {
    KVPlatform::SetEngineHooks(KVPlatform::EngineHooks());
    mpPlatform.reset();  // lets its user location go before the locations are deleted
    loctest::LocationTest::TearDown();
  }

  // Declared first because the guards below build HOME from its path. Members go in reverse order,
  // so the environment is restored before the folder is removed.
  loctest::ScratchFolder mHome;
  // HOME as a shell sets it: no final '/'.
  EnvGuard mHomeGuard{"HOME", mHome.Path().substr(0, mHome.Path().size() - 1).c_str()};
  // Unset, so that the configuration folder falls back to .config below HOME, where the registry
  // and user-dirs tests expect it.
  EnvGuard mConfigGuard{"XDG_CONFIG_HOME", nullptr};
  std::unique_ptr<Platform_Linux> mpPlatform = std::make_unique<Platform_Linux>();
  // Valid only until TearDown resets the pointer.
  Platform_Linux& mPlatform = *mpPlatform;
};

}  // namespace

// Each row holds a code and its expected translation, 0 meaning that there is none. The tables are
// not mirror images: key 223 gives input code 192, but 192 goes back to key 192, and 91 is
// accepted as a key while input code 91 has no key.
TEST(VirtualKeys, Translation) {
  const struct {
    int32_t from, to;
  } kToInput[] = {{223, 192}, {91, 91}, {93, 93}, {1, 768}, {2, 769}, {4, 770}, {3, 0}, {65, 65},
                  {94, 0},    {41, 0},  {43, 0},  {222, 222}, {224, 0}, {0, 0},  {-1, 0}},
    kToVirtual[] = {{91, 0}, {93, 0}, {223, 0}, {770, 4}, {768, 1}, {769, 2}, {771, 0}, {65, 65},
                    {90, 90}, {13, 13}, {192, 192}, {41, 0}, {1, 0}, {5000, 0}};
  for (const auto& c : kToInput) EXPECT_EQ(VirtualKeyToInputCode(c.from), c.to) << c.from;
  for (const auto& c : kToVirtual) EXPECT_EQ(InputCodeToVirtualKey(c.from), c.to) << c.from;
  // Every input code that has a virtual key comes back unchanged.
  for (int32_t code = 0; code < 1100; ++code) {
    // The round trip starts from input codes because it does not hold the other way: key 223 would
    // give 192 and then key 192.
    const int32_t key = InputCodeToVirtualKey(code);
    if (key != 0) {
      EXPECT_EQ(VirtualKeyToInputCode(key), code) << code;
    }
  }
}

TEST_F(PlatformLinuxTest, IdentityAnswers) {
  KVPlatform::DeviceInfo info;
  mPlatform.GetDeviceInfo(info);
  EXPECT_GE(info.mProcessorCount, 1u);
  EXPECT_STREQ(info.mDeviceType.c_str(), "PC");
  EXPECT_STREQ(info.mDeviceModel.c_str(), "PC");
  EXPECT_STREQ(mPlatform.GetPlatformName().c_str(), "PC");
  EXPECT_STREQ(mPlatform.GetRegion().c_str(), "-1");
  EXPECT_STREQ(mPlatform.GetApplicationVersion().c_str(), "1.0.0.3");
  EXPECT_FALSE(mPlatform.IsRunningFromPack());
  EXPECT_TRUE(mPlatform.VerifyAccess());
  gRestarts = 0;
  mPlatform.RequestRestart();
  EXPECT_EQ(gRestarts, 1);
  // The user id comes from the Launcher section's login value. The empty answer given first is not
  // remembered, so the stored name shows at the next call.
  EXPECT_TRUE(mPlatform.GetUserID().empty());
  ASSERT_TRUE(mPlatform.SetRegistryValue(String("Launcher"), String("login"), String("player1")));
  EXPECT_STREQ(mPlatform.GetUserID().c_str(), "player1");
}

TEST_F(PlatformLinuxTest, KeysAndController) {
  EXPECT_FALSE(mPlatform.IsKeyPressed(65));  // no game window: no key is down
  {
    // The fake backend follows this object while the window lives: the events put in further down
    // are still delivered. It is therefore declared before the window and outlives it.
    platformtest::FakeWindowBackend::State desktop;
    // These are virtual keys, whereas IsKeyPressed takes input codes. The 1 is the left button,
    // asked for as 768, which translates back to 1; asking for 91 finds no key and answers false.
    desktop.mKeysDown = {65, 1, 16};
    GameWindow window(std::make_unique<platformtest::FakeWindowBackend>(desktop));
    const struct {
      int32_t code;
      bool pressed;
    } cases[] = {
        {65, true},    // "A"
        {768, true},   // left button: virtual key 1
        {769, false},  // right button: virtual key 2, not held
        {16, true},    // Shift
        {66, false},   // "B" not held
        {91, false},   // no virtual key: asks about nothing
        {0, false},
    };
    for (const auto& c : cases) EXPECT_EQ(mPlatform.IsKeyPressed(c.code), c.pressed) << c.code;

    // A tap read in one go (down and up before anyone asks) counts once.
    WindowShim::Event tap;
    tap.mKind = WindowShim::EventKind::kKeyDown;
    tap.mVirtualKey = 66;
    desktop.mEvents = {tap};
    tap.mKind = WindowShim::EventKind::kKeyUp;
    desktop.mEvents.push_back(tap);
    WindowMessage message;
    while (GameWindow::PeekMessage(message)) window.ProcessMessage(message);
    // Key 66 is not in mKeysDown, so this answer comes from the remembered press. Asking uses it
    // up, which is why the second call gives false.
    EXPECT_TRUE(mPlatform.IsKeyPressed(66));
    EXPECT_FALSE(mPlatform.IsKeyPressed(66));
    GameWindow::ClearMessages();
  }
  InputMapper::ClearQueue();
  InputMapper::SetInputEnabled(false);
  EXPECT_FALSE(mPlatform.HasJoystick());
  platformtest::FakeController pad;
  DirectInputController::Initialize(std::make_unique<platformtest::FakeControllerBackend>(pad));
  EXPECT_TRUE(mPlatform.HasJoystick());
  // The controller is held statically, so it is shut down here to keep later tests from finding a
  // joystick.
  DirectInputController::Shutdown();
  EXPECT_FALSE(mPlatform.HasJoystick());
}

TEST_F(PlatformLinuxTest, RegistryRoundTripsAndLimits) {
  String out("kept");
  // A failed read leaves the output argument alone, so a caller can put its default there
  // beforehand.
  EXPECT_FALSE(mPlatform.GetRegistryValue(String("Game.bin"), String("missing"), out));
  EXPECT_STREQ(out.c_str(), "kept");

  // The values hold what a file of name=value lines could trip over: an equals sign, a backslash,
  // line breaks, non-ASCII letters and no text at all, which still counts as present. The literal
  // is split before its e because a hex escape takes in all hex digits that follow, so the e would
  // become part of the escape.
  const char* const kValues[] = {"plain", ("Gr\xC3\xBC\xC3\x9F" "e \xE6\x97\xA5\xE6\x9C\xAC"), "a=b\\c\nd\re", ""};
  for (const char* value : kValues) {
    ASSERT_TRUE(mPlatform.SetRegistryValue(String("Game.bin"), String("Key=1"), String(value)));
    ASSERT_TRUE(mPlatform.GetRegistryValue(String("Game.bin"), String("Key=1"), out));
    EXPECT_STREQ(out.c_str(), value);
  }
  // Names and sections match without regard to letter case, as the desktop store does.
  ASSERT_TRUE(mPlatform.SetRegistryInt(String("Game.bin"), String("Count"), -5));
  ASSERT_TRUE(mPlatform.GetRegistryValue(String("GAME.BIN"), String("count"), out));
  // Integers are kept as decimal text, so the text getter reads them too.
  EXPECT_STREQ(out.c_str(), "-5");

  // 259 UTF-16 units fit; 260 are refused and the old value stays.
  const std::string fits(259, 'x');
  ASSERT_TRUE(mPlatform.SetRegistryValue(String("S"), String("n"), String(fits.c_str())));
  EXPECT_FALSE(mPlatform.SetRegistryValue(String("S"), String("n"), String((fits + "y").c_str())));
  ASSERT_TRUE(mPlatform.GetRegistryValue(String("S"), String("n"), out));
  EXPECT_EQ(out.size(), 259u);

  // The file lives in "<config>/Kestrove Games/"; a value edited there by hand
  // that does not fit the read buffer (511 units and the terminator) is not read.
  const std::string folder = mHome.Path() + ".config/Kestrove Games/";
  EXPECT_STREQ(RegistryGetFolder().c_str(), folder.c_str());
  // Written past the setter, whose limit of 259 units is lower than the 511 the getter accepts.
  // fopen makes no folders, so this relies on the writes above having created this one.
  FILE* file = fopen((folder + "long.ini").c_str(), "w");
  ASSERT_NE(file, nullptr);
  fprintf(file, "a=%s\nb=%s\n", std::string(511, 'a').c_str(), std::string(512, 'b').c_str());
  fclose(file);
  EXPECT_TRUE(mPlatform.GetRegistryValue(String("long"), String("a"), out));
  out = "kept";
  EXPECT_FALSE(mPlatform.GetRegistryValue(String("long"), String("b"), out));
  EXPECT_STREQ(out.c_str(), "kept");
}

TEST_F(PlatformLinuxTest, RegistrySectionsStayInTheirFolder) {
  for (const char* section : {"../../outside", "/etc/x", "a\\b", ".hidden", ""}) {
    ASSERT_TRUE(mPlatform.SetRegistryValue(String(section), String("n"), String("v"))) << section;
    String out;
    ASSERT_TRUE(mPlatform.GetRegistryValue(String(section), String("n"), out)) << section;
    EXPECT_STREQ(out.c_str(), "v");
    // The section name also becomes a file name, so separators and a leading dot must be gone from
    // it, while the value is still found under the original name.
    const std::string file = RegistrySectionFileName(section);
    EXPECT_EQ(file.find('/'), std::string::npos) << section;
    EXPECT_NE(file[0], '.') << section;
  }
  // The registry folder lies two levels below the home folder, so "../../outside" used as a path
  // would end up exactly here.
  EXPECT_FALSE(mHome.Exists("outside.ini"));
  EXPECT_FALSE(mHome.Exists("outside"));
}

TEST_F(PlatformLinuxTest, SystemLanguage) {
  // Only the part before the country, the character set or the modifier decides: "de_DE.UTF-8"
  // counts as de. It must match as a whole, so "deu" falls back to English, as do unknown, empty
  // and unset values.
  const struct {
    const char* lang;
    int32_t index;
    const char* name;
  } kCases[] = {{"de_DE.UTF-8", 3, "german"}, {"es_ES", 4, "spanish"},   {"fr", 1, "french"},
                {"it_IT@euro", 2, "italian"}, {"ja_JP.UTF-8", 0, "english"}, {"C", 0, "english"},
                {"", 0, "english"},           {"deu", 0, "english"},     {nullptr, 0, "english"}};
  for (const auto& c : kCases) {
    // Lasts for one round of the loop, so that no case sees the LANG of the one before.
    EnvGuard lang("LANG", c.lang);
    EXPECT_EQ(mPlatform.GetSystemLanguage(), c.index) << (c.lang ? c.lang : "(unset)");
    EXPECT_STREQ(mPlatform.GetSystemLanguageName().c_str(), c.name);
  }
  // The "Language" value of the program file's section wins, unchanged.
  EnvGuard lang("LANG", "de_DE.UTF-8");
  ASSERT_TRUE(mPlatform.SetRegistryValue(String("Game.bin"), String("Language"), String("Korean")));
  EXPECT_STREQ(mPlatform.GetSystemLanguageName().c_str(), "Korean");
}

TEST(PlatformLinux, MachineIdentifier) {
  EXPECT_STREQ(Platform_Linux::MakeMachineID(nullptr, 0).c_str(), "0");
  const char* one[] = {"ABC"};
  // The number is above 2147483647, so it has to be printed as unsigned; a signed 32-bit value
  // would come out negative.
  EXPECT_STREQ(Platform_Linux::MakeMachineID(one, 1).c_str(), "2677011482");
  // The checksum runs on over the second serial.
  const char* two[] = {"ABC", "Z\xC3\xA9"};
  EXPECT_STREQ(Platform_Linux::MakeMachineID(two, 2).c_str(), "1535778521");
}

TEST(PlatformLinux, FatalErrorTexts) {
  EXPECT_TRUE(Platform_Linux::GetFatalErrorText(1).StartsWith(String("Could not initialize Direct3D.\n")));
  EXPECT_TRUE(Platform_Linux::GetFatalErrorText(1).EndsWith(String("pixel shader version 1.2.\n")));
  EXPECT_TRUE(Platform_Linux::GetFatalErrorText(2).StartsWith(String("Could not initialize Audio Hardware.\n")));
  EXPECT_STREQ(Platform_Linux::GetFatalErrorText(3).c_str(),
               "Could not load game data!\nMake sure you are running the application from the\n"
               "directory it was installed to.\n");
  // A code without a text of its own is put into a general message, sign included.
  EXPECT_STREQ(Platform_Linux::GetFatalErrorText(42).c_str(), "Unknown error has occured: 42");
  EXPECT_STREQ(Platform_Linux::GetFatalErrorText(-7).c_str(), "Unknown error has occured: -7");
}

TEST(PlatformLinux, FatalErrorShowsTwoMessagesAndExitsWithOne) {
  // FatalError ends the process, so it runs in a child whose exit status and error stream are
  // examined here.
  const programtest::ChildEnd end = programtest::RunInChild([] {
    Platform_Linux platform;
    platform.FatalError(3);
  });
  EXPECT_EQ(end.mStatus, 1);
  const std::string& output = end.mErrors;
  const size_t first = output.find("[Error] Could not load game data!");
  const size_t second = output.find("[Error] Unfortunately, this error cannot be recovered.");
  // Both positions are checked for npos because it is the largest size_t: with the second message
  // absent, the order check below would still pass.
  EXPECT_NE(first, std::string::npos) << output;
  EXPECT_NE(second, std::string::npos) << output;
  EXPECT_LT(first, second);
}

TEST_F(PlatformLinuxTest, OpenURLOpensOnlyWebAddresses) {
  ShellSetRecording(true);
  ShellClearRecorded();
  const char* const kAddresses[] = {"https://example.org/a?b=c", "HTTP://example.org", "file:///etc/passwd",
                                    "javascript:alert(1)",       "httpx://example.org", "/usr/bin/xterm",
                                    "",                          "-e http://x"};
  for (const char* address : kAddresses) mPlatform.OpenURL(String(address));
  const std::vector<std::string> opened = ShellGetRecorded();
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0], "https://example.org/a?b=c");
  EXPECT_EQ(opened[1], "HTTP://example.org");
  // The recording switch and the record are global, so both are put back for later tests.
  ShellSetRecording(false);
  ShellClearRecorded();
}

// A configured name becomes one folder name; it can never climb out.
TEST(PlatformFolderName, IsOneSafeFolder) {
  // Separators, the colon and the line break each become one underscore, so "../../etc" turns into
  // ".._.._etc". Dots within a longer name stay; a name that is empty, "." or ".." as a whole
  // becomes "default", since the dots alone would mean the current or the parent folder.
  struct Case {
    const char* project;
    const char* folder;
  } cases[] = {
      {"My Game", "My Game"}, {"../../etc", ".._.._etc"}, {"a\\b:c", "a_b_c"}, {"", "default"},
      {".", "default"},       {"..", "default"},          {"line\nbreak", "line_break"},
  };
  for (const Case& c : cases) EXPECT_STREQ(PlatformMakeFolderName(String(c.project)).c_str(), c.folder) << c.project;
}

TEST_F(PlatformLinuxTest, UserDataPathUnderTheDocumentsFolder) {
  const std::string vendor = mHome.Path() + "Documents/Kestrove Games/";
  // The argument has no influence on the path. The last part is the folder that holds the program
  // file, MyGame, and not the file's own name.
  EXPECT_STREQ(mPlatform.GetUserDataPath(String("ignored")).c_str(), (vendor + "MyGame/").c_str());

  // The desktop's documents folder from the user-dirs file.
  mHome.MakeFolder(".config");
  // Written after the first answer, yet the same platform object follows it, so the documents
  // folder is looked up anew. $HOME inside the value is replaced by the home folder.
  mHome.Write(".config/user-dirs.dirs", "# comment\nXDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n");
  mHome.MakeFolder("Docs");
  EXPECT_STREQ(mPlatform.GetUserDataPath(String()).c_str(), (mHome.Path() + "Docs/Kestrove Games/MyGame/").c_str());

  // A configured folder name replaces the program folder's, as one folder name only.
  ASSERT_TRUE(mPlatform.SetRegistryValue(String("Game.bin"), String("SaveGameFolderName"), String("Saves")));
  EXPECT_STREQ(mPlatform.GetUserDataPath(String()).c_str(), (mHome.Path() + "Docs/Kestrove Games/Saves/").c_str());
  ASSERT_TRUE(mPlatform.SetRegistryValue(String("Game.bin"), String("SaveGameFolderName"), String("../../x")));
  // The slashes became underscores, so the result is still a single folder directly below the
  // vendor's.
  EXPECT_STREQ(mPlatform.GetUserDataPath(String()).c_str(),
               (mHome.Path() + "Docs/Kestrove Games/.._.._x/").c_str());
}

TEST_F(PlatformLinuxTest, TempLocationMakesTheUserLocationFirst) {
  Ptr<ResourceConcreteLocation> temp;
  mPlatform.CreateTempLocation(temp, Symbol("<Temp>/"), String());
  ASSERT_NE(temp, nullptr);
  const std::string user = mHome.Path() + "Documents/Kestrove Games/MyGame/";
  struct stat st;
  // Temp lies inside the user folder, so its presence on disk shows that the user folder was made
  // as well.
  EXPECT_EQ(stat((user + "Temp").c_str(), &st), 0);
  // The user location made on the way is the one named "<User>/".
  Ptr<ResourceConcreteLocation> userLocation;
  mPlatform.CreateUserLocation(userLocation, Symbol("<User>/"), String());
  ASSERT_NE(userLocation, nullptr);
  EXPECT_NE(userLocation, temp);
}

TEST_F(PlatformLinuxTest, DataDirectoriesAreTheProgramFolderStoppingEightLevelsDownAndSkippingLinks) {
  loctest::ScratchFolder data;
  std::string relative;
  // Builds the chain d1/d2/.../d10, two levels deeper than the scan goes.
  for (int level = 1; level <= 10; ++level) {
    relative += "d" + std::to_string(level) + "/";
    data.MakeFolder(relative.c_str());
  }
  data.MakeFolder("other");
  // The link leads to a folder that exists, so it can only be left out for being a link and not
  // for a missing target.
  ASSERT_EQ(symlink(mHome.Path().c_str(), (data.Path() + "link").c_str()), 0);

  // The data root is the program's folder; the working folder is never read.
  const String savedProgram = gExecutablePath;
  gExecutablePath = String((data.Path() + "Game.bin").c_str());
  mPlatform.CollectDataDirectories();  // no framer yet: nothing to fill
  ResourceFramer::Create();
  mPlatform.CollectDataDirectories();
  gExecutablePath = savedProgram;

  std::vector<std::string> paths;
  for (const Ptr<ResourceDirectory>& directory : ResourceFramer::Get()->GetPendingDirectories())
    paths.emplace_back(directory->GetPath().c_str());
  // The paths were copied out as strings, so the checks below no longer need the framer.
  ResourceFramer::Destroy();
  auto has = [&](const std::string& path) { return std::find(paths.begin(), paths.end(), path) != paths.end(); };
  // 1 + 1 + 8 = 10: d9, d10 and the link add nothing.
  EXPECT_EQ(paths.size(), 10u);  // the folder, "other" and 8 levels of the deep chain
  EXPECT_TRUE(has(data.Path()));
  EXPECT_TRUE(has(data.Path() + "other/"));
  EXPECT_TRUE(has(data.Path() + "d1/d2/d3/d4/d5/d6/d7/d8/"));
  EXPECT_FALSE(has(data.Path() + "d1/d2/d3/d4/d5/d6/d7/d8/d9/"));
  EXPECT_FALSE(has(data.Path() + "link/"));

  // A configured root replaces the program's folder; a relative one is ignored.
  loctest::ScratchFolder configured;
  configured.MakeFolder("sub");
  struct Case {
    std::string mSetting;
    std::string mRoot;
  };
  const Case cases[] = {{configured.Path(), configured.Path()}, {"relative/data", data.Path()}};
  for (const Case& c : cases) {
    // Stored while the old program path is in force and read after it has moved. Both paths end in
    // Game.bin, so the section stays the same. The second round overwrites the first one's
    // setting.
    ASSERT_TRUE(mPlatform.SetRegistryValue(String("Game.bin"), String("GameDataFolder"), String(c.mSetting.c_str())));
    gExecutablePath = String((data.Path() + "Game.bin").c_str());
    EXPECT_STREQ(mPlatform.GetDataRoot().c_str(), c.mRoot.c_str()) << c.mSetting;
    gExecutablePath = savedProgram;
  }
}

// The connection test reads the kernel's route tables: a usable default
// route by a device other than the loopback, in either table, counts.
TEST(PlatformLinuxRoutes, ADefaultRouteByANetworkDeviceCounts) {
  const std::string heading = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
  // The second row has destination zero and prefix length 00 like a default route, but its device
  // is lo and its flags lack the lowest bit, which marks a route as up.
  const std::string v6Loopback =
      "00000000000000000000000000000001 80 00000000000000000000000000000000 00 00000000000000000000000000000000 "
      "00000000 00000001 00000000 80200001       lo\n"
      "00000000000000000000000000000000 00 00000000000000000000000000000000 00 00000000000000000000000000000000 "
      "ffffffff 00000001 00000000 00200200       lo\n";
  // Prefix length 00 makes this a default route, and flags 3 = 1 + 2 say that it is up and goes
  // through a gateway.
  const std::string v6Default =
      "00000000000000000000000000000000 00 00000000000000000000000000000000 00 fd000000000000000000000000000001 "
      "00000400 00000002 00000000 00000003     eth0\n";
  // The prefix length is hexadecimal, so 40 means 64 bits: a route to the local link and not a
  // default one.
  const std::string v6LinkOnly =
      "fe800000000000000000000000000000 40 00000000000000000000000000000000 00 00000000000000000000000000000000 "
      "00000100 00000002 00000000 00000001     eth0\n";
  // In the IPv4 rows, flags 0003 count, while 0002 names a gateway but lacks the up bit. A
  // destination other than zero is no default route, and lo does not count even when up. The last
  // case has only a heading for IPv4, so the IPv6 row alone must be enough.
  const struct {
    std::string mIpv4, mIpv6;
    bool mConnected;
  } cases[] = {
      {"", "", false},
      {heading, v6Loopback, false},
      {heading + "eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n", "", true},
      {heading + "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n", v6LinkOnly, false},
      {heading + "eth0\t00000000\t010200C0\t0002\t0\t0\t0\t00000000\t0\t0\t0\n", "", false},
      {heading + "lo\t00000000\t00000000\t0001\t0\t0\t0\t00000000\t0\t0\t0\n", "", false},
      {heading, v6Loopback + v6Default, true},
  };
  // The function is given the tables as text, so the result does not depend on the routes of the
  // machine that runs the test.
  for (const auto& c : cases)
    EXPECT_EQ(Platform_Linux::HasDefaultRoute(c.mIpv4, c.mIpv6), c.mConnected) << c.mIpv4 << c.mIpv6;
}
