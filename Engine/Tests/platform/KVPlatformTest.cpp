#include <gtest/gtest.h>

#include <string>

#include "handles/PropertySetTestSupport.h"
#include "platform/program/KVPlatform.h"
#include "platform/program/Platform_Linux.h"
#include "render/device/R7Texture.h"
#include "render/device/RenderLog.h"
#include "support/ProgramRun.h"

namespace {

// Puts the class-wide save-game values back to what the process starts with,
// so each test sees the same start whatever ran before.
void ResetSaveGameValues() {
  KVPlatform::Destroy();
  KVPlatform::sSaveGameFileName = "KVX";
  KVPlatform::sSaveGameIcon = "icon.png";
  KVPlatform::sSaveGameSize = 0x300000;
  KVPlatform::sbRequireSignIn = false;
}

// Counts ApplyPlatformSettings calls and what they were handed.
class CountingPlatform : public KVPlatform {
 public:
  void ApplyPlatformSettings(Handle<PropertySet>& settings) override {
    ++mApplied;
    mbSawLoadedSet = settings.Get() != nullptr;
  }
  int mApplied = 0;
  bool mbSawLoadedSet = false;
};

}  // namespace

TEST(KVPlatformTables, PlatformTypesInValueOrder) {
  const char* const kNames[] = {"None", "All", "PC", "Wii", "Xbox", "PS3", "Mac",
                                "iPhone", "Android", "Vita", "Linux", "PS4", "XBOne"};
  const PlatformTypeEntry* table = KVPlatform::GetPlatformTypeTable();
  for (int32_t i = 0; i < 13; ++i) {
    EXPECT_STREQ(table[i].mName, kNames[i]);
    EXPECT_EQ(table[i].mValue, i);
    EXPECT_EQ(table[i].mSymbol, Symbol(kNames[i]));
    EXPECT_STREQ(KVPlatform::GetPlatformTypeName(i), kNames[i]);
  }
  for (int32_t outside : {13, -1, 1000}) EXPECT_STREQ(KVPlatform::GetPlatformTypeName(outside), "Unknown");
  EXPECT_EQ(KVPlatform::GetPlatformType(), 2);
}

TEST(KVPlatformTables, LanguageNames) {
  const struct {
    int32_t index;
    const char* name;
  } kCases[] = {{0, "english"},  {1, "french"},         {2, "italian"}, {3, "german"},
                {4, "spanish"},  {5, "japanese"},       {6, "dutch"},   {7, "simple chinese"},
                {8, "korean"},   {9, "portuguese"},     {10, "english"}, {-1, "english"}};
  for (const auto& c : kCases) EXPECT_STREQ(KVPlatform::GetLanguageName(c.index).c_str(), c.name) << c.index;
}

TEST(KVPlatformDefaults, BaseAnswersHarmlessDefaults) {
  KVPlatform base;
  KVPlatform::DeviceInfo info;
  info.mDeviceName = "unchanged";
  base.GetDeviceInfo(info);
  EXPECT_EQ(info.mProcessorCount, 1u);
  EXPECT_STREQ(info.mDeviceName.c_str(), "unchanged");
  EXPECT_FALSE(base.IsConnectedToInternet());
  EXPECT_TRUE(base.IsUserSpaceAvailable());
  EXPECT_TRUE(base.IsUserSignedIn());
  EXPECT_TRUE(base.Unnamed8());
  EXPECT_STREQ(base.GetPlatformName().c_str(), "PC");
  EXPECT_TRUE(base.GetMachineID().empty());
  EXPECT_FALSE(base.IsTimeSuspended());
  EXPECT_EQ(base.GetSystemLanguage(), 0);
  EXPECT_STREQ(base.GetSystemLanguageName().c_str(), "english");
  EXPECT_TRUE(base.VerifyAccess());
  EXPECT_TRUE(base.IsRunningFromPack());
  EXPECT_TRUE(base.HasJoystick());
  EXPECT_FALSE(base.IsKeyPressed(65));
  String value("kept");
  EXPECT_FALSE(base.SetRegistryValue(String("s"), String("n"), String("v")));
  EXPECT_FALSE(base.GetRegistryValue(String("s"), String("n"), value));
  EXPECT_STREQ(value.c_str(), "kept");
  int32_t stat = 4;
  EXPECT_FALSE(base.SetStat(String("x"), 1));
  EXPECT_FALSE(base.GetStat(String("x"), stat));
  EXPECT_EQ(stat, 4);
  EXPECT_EQ(base.GetCloudUserSpace(), nullptr);
  EXPECT_EQ(base.GetFreeDiskSpace(), 0u);
  EXPECT_TRUE(base.GetUserDataPath(String("game")).empty());
  Ptr<ResourceConcreteLocation> out;
  base.CreateDiskCacheLocation(out, Symbol("<DiskCache>/"), String("game"));
  EXPECT_EQ(out, nullptr);
  base.FatalError(3);  // the base returns
}

TEST(KVPlatformInstance, CreateMakesOneInstanceAndDestroyClearsTexts) {
  ResetSaveGameValues();
  EXPECT_EQ(KVPlatform::Get(), nullptr);
  KVPlatform::Create();
  KVPlatform* first = KVPlatform::Get();
  ASSERT_NE(first, nullptr);
  EXPECT_NE(dynamic_cast<Platform_Linux*>(first), nullptr);
  EXPECT_STREQ(KVPlatform::sSaveGameTitle[0].c_str(), "Kestrove Games");

  // A second Create makes nothing and leaves the class-wide values alone.
  KVPlatform::sSaveGameFileName = "Mine";
  KVPlatform::sSaveGameSize = 7;
  KVPlatform::Create();
  EXPECT_EQ(KVPlatform::Get(), first);
  EXPECT_STREQ(KVPlatform::sSaveGameFileName.c_str(), "Mine");
  EXPECT_EQ(KVPlatform::sSaveGameSize, 7);

  KVPlatform::sSaveGameSubtitle[4] = "sub";
  KVPlatform::sSaveGameIcon = "other.png";
  KVPlatform::Destroy();
  EXPECT_EQ(KVPlatform::Get(), nullptr);
  EXPECT_TRUE(KVPlatform::sSaveGameFileName.empty());
  EXPECT_TRUE(KVPlatform::sSaveGameTitle[0].empty());
  EXPECT_TRUE(KVPlatform::sSaveGameSubtitle[4].empty());
  // Icon, size and sign-in keep what they hold.
  EXPECT_STREQ(KVPlatform::sSaveGameIcon.c_str(), "other.png");
  EXPECT_EQ(KVPlatform::sSaveGameSize, 7);

  // A new instance sets the constructor's values again.
  KVPlatform::Create();
  EXPECT_STREQ(KVPlatform::sSaveGameFileName.c_str(), "KVX");
  EXPECT_EQ(KVPlatform::sSaveGameSize, 0x300000);
  ResetSaveGameValues();
}

// The render layer's fatal errors end the program through the platform while
// one exists; without one the caller carries on.
TEST(KVPlatformInstance, RenderFatalErrorsEndTheProgramThroughThePlatform) {
  const programtest::ChildEnd end = programtest::RunInChild([] {
    KVPlatform::Create();
    RenderFatalError(eFatalError_Graphics);
  });
  EXPECT_EQ(end.mStatus, 1);
  EXPECT_NE(end.mErrors.find("Could not initialize Direct3D."), std::string::npos) << end.mErrors;

  ASSERT_EQ(KVPlatform::Get(), nullptr);
  RenderFatalError(eFatalError_Graphics);  // returns: there is no platform to end the program
}

class PlatformSettingsTest : public proptest::PropertySetFixture {
 protected:
  void SetUp() override {
    proptest::PropertySetFixture::SetUp();
    ResetSaveGameValues();
  }
  void TearDown() override {
    KVPlatform::ReleasePlatformSettings();
    ResetSaveGameValues();
    proptest::PropertySetFixture::TearDown();
  }
};

TEST_F(PlatformSettingsTest, WithoutPlatformPropValuesStayAndApplyStillRuns) {
  CountingPlatform platform;
  platform.LoadPlatformSettings();
  EXPECT_EQ(platform.mApplied, 1);
  EXPECT_FALSE(platform.mbSawLoadedSet);
  EXPECT_STREQ(KVPlatform::sSaveGameFileName.c_str(), "KVX");
  EXPECT_STREQ(KVPlatform::sSaveGameIcon.c_str(), "icon.png");
  EXPECT_EQ(KVPlatform::sSaveGameSize, 0x300000);
}

TEST_F(PlatformSettingsTest, ReadsPerLanguageTextsAndScalars) {
  PropertySet& settings = MakeNamed("platform.prop");
  Put<String>(settings, "Save Game Title", String("Base"));
  Put<String>(settings, "Save Game Title german", String("Deutsch"));
  Put<String>(settings, "Save Game Description portuguese", String("Desc"));
  Put<String>(settings, "Save Game File", String("SAVE"));
  Put<int32_t>(settings, "Save Game Size", 1234);
  Put<bool>(settings, "Require Sign In", true);
  Put<int32_t>(settings, "Save Game Icon", 5);  // another type: ignored
  KVPlatform::sSaveGameTitle[1] = "before";

  CountingPlatform platform;
  platform.LoadPlatformSettings();
  EXPECT_EQ(platform.mApplied, 1);
  EXPECT_TRUE(platform.mbSawLoadedSet);
  EXPECT_STREQ(KVPlatform::sSaveGameTitle[0].c_str(), "Base");
  EXPECT_STREQ(KVPlatform::sSaveGameTitle[3].c_str(), "Deutsch");
  EXPECT_STREQ(KVPlatform::sSaveGameTitle[1].c_str(), "before");
  EXPECT_STREQ(KVPlatform::sSaveGameDescription[9].c_str(), "Desc");
  EXPECT_STREQ(KVPlatform::sSaveGameFileName.c_str(), "SAVE");
  EXPECT_STREQ(KVPlatform::sSaveGameIcon.c_str(), "icon.png");
  EXPECT_EQ(KVPlatform::sSaveGameSize, 1234);
  EXPECT_TRUE(KVPlatform::sbRequireSignIn);
}

TEST_F(PlatformSettingsTest, ResetTextureTakesOnlyATextureHandle) {
  PropertySet& settings = MakeNamed("platform.prop");
  Put<int32_t>(settings, "Reset Texture", 3);
  CountingPlatform platform;
  platform.LoadPlatformSettings();
  EXPECT_EQ(KVPlatform::sResetTexture.GetHandleObjectInfo(), nullptr);

  R7Texture texture;
  Handle<R7Texture> handle(Table().CreateHandleForObject(&texture, GetTypeDescription<R7Texture>(), false,
                                                         Symbol("reset.d3dtx")));
  settings.RemoveKey(Symbol("Reset Texture"));
  Put<Handle<R7Texture>>(settings, "Reset Texture", handle);
  platform.LoadPlatformSettings();
  EXPECT_EQ(KVPlatform::sResetTexture.GetHandleObjectInfo(), handle.GetHandleObjectInfo());
  KVPlatform::ReleasePlatformSettings();
  EXPECT_EQ(KVPlatform::sResetTexture.GetHandleObjectInfo(), nullptr);
  settings.RemoveKey(Symbol("Reset Texture"));
}
