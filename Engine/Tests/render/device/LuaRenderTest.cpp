// The render, shader and photo script functions from Lua: the three groups'
// names in registration order; the render functions' fixed answers, the
// frame delay and the rendering switch, quality settings, aspect and sizes,
// the screen-size fallback, render features, effect preloading (recording
// names, variant compiles, packages) and the full-screen texture frame.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "D3D9/D3D9Shim.h"
#include "RenderDeviceTestSupport.h"
#include "handles/HandleTable.h"
#include "handles/ObjectCacheManager.h"
#include "platform/base/Console.h"
#include "platform/program/GameEngine.h"
#include "platform/program/GameWindow.h"
#include "render/device/DebugDraw.h"
#include "render/device/R7EffectBinary.h"
#include "render/device/R7EffectManager.h"
#include "render/device/R7EffectPreloadManager.h"
#include "render/device/R7EffectPreloadPackage.h"
#include "render/device/R7Texture.h"
#include "render/device/RenderDevice.h"
#include "resources/LocationTestSupport.h"
#include "resources/ResourceLogicalLocation.h"
#include "script/ScriptFunctionGroups.h"
#include "script/ScriptManager.h"
#include "types/EngineTypeRegistration.h"

namespace {

using namespace rendertest;
using Results = std::vector<std::string>;

std::vector<std::string> Names(const ScriptFunctionGroup& group) {
  std::vector<std::string> names;
  for (const ScriptFunctionRegistration* r = group.GetFirst(); r; r = r->mpNext) names.emplace_back(r->mpName);
  return names;
}

// The three groups keep the engine's group order (lights and shaders, then
// rendering, then photos) and each its functions' order; all are globals.
TEST(RenderScriptGroups, RegisterTheSeventyFiveFunctionsInGroupOrder) {
  const std::vector<std::pair<const ScriptFunctionGroup*, std::vector<std::string>>> expected = {
      {&ScriptFunctionGroups::gLightsShadersTextures,
       {"LightAddGroup", "LightRemoveGroup", "ShaderSetLightGroup", "ShaderSetMoveU", "ShaderSetMoveV",
        "ShaderSetScaleU", "ShaderSetScaleV", "ShaderSetRotate", "ShaderSetRenderScale", "ShaderHideTexture",
        "ShaderSwapTexture", "ShaderOverrideTexture", "ShaderOverrideAllTextures", "ShaderRestoreAllTextures",
        "ShaderRestoreAllTexturesFromTable", "ShaderOverrideLightMapTexture", "ShaderOverrideLightMapTextures",
        "ShaderOverrideLightMapTexturesInScene", "ShaderSetAlphaBuffer", "ShaderGetAverageAlphaBuffer",
        "ShaderAdjustAlphaBuffer", "ShaderSetToonOutlineColor", "ShaderOverrideAllToonOutlineColors",
        "ShaderRestoreAllToonOutlineColorsFromTable"}},
      {&ScriptFunctionGroups::gRendering,
       {"Render", "RenderReset", "RenderSetMultithreadEnable", "RenderSetRebootTexture", "RenderEnable",
        "RenderIsRendering", "RenderLightmaps", "RenderGetQualityLevel", "RenderSetQualityLevel", "ScreenShot",
        "RenderSetScreenSize", "TestResolution", "RenderGetDisplayResolutions", "RenderGetQualityLevels",
        "RenderGetCurQualityLevel", "RenderUseLightsRadiusForDistances", "RenderSetCurQualityLevel",
        "RenderSetFeatureEnabled", "RenderSetIphoneEmulation", "ResetShaderEmulation", "RenderSetAgentSelectableAE",
        "RenderSetSelectDimAmountAE", "RenderForce_16_by_9_AspectRatio", "RenderGetScreenResolution",
        "RenderGetDeviceResolution", "RenderGetAspectRatio", "RenderSetAspectRatio",
        "RenderSetFXToonRenderingQuality", "RenderSetFXShadowsRenderingQuality", "RenderAfterEffectsOnOff",
        "RenderSetGamma", "RenderGetGamma", "RenderPreloadShader", "RenderTargetDebugDump",
        "RenderSetEffectPreloadRecordingEnabled", "RenderBeginEffectPreloadRecording",
        "RenderEndEffectPreloadRecording", "RenderEffectPreloadPackage", "RenderFullscreenTexture", "RenderDelay"}},
      {&ScriptFunctionGroups::gPhotos,
       {"Photo_IsSlotUsed", "Photo_CapturePhoto", "Photo_IsPhotoReady", "Photo_SavePhotos", "Photo_LoadPhotos",
        "Photo_GetPhotoTexture", "TextureGetMipMapping", "TextureSetFiltering", "TextureGetPixel",
        "TextureTestCollision", "TextureTestCollision2"}},
  };
  // In the engine's registration order, the three groups follow each other
  // as listed here.
  std::vector<const ScriptFunctionGroup*> order;
  const ScriptFunctionGroup* const* groups = ScriptFunctionGroups::GetRegistrationOrder();
  for (int32_t i = 0; i < ScriptFunctionGroups::kGroupCount; ++i)
    for (const auto& [group, names] : expected)
      if (groups[i] == group) order.push_back(group);
  ASSERT_EQ(order.size(), 3u);
  std::vector<std::string> all, wanted;
  for (size_t i = 0; i < order.size(); ++i) {
    EXPECT_EQ(order[i], expected[i].first) << "group " << i;
    EXPECT_EQ(order[i]->GetTableName(), nullptr);
    for (const std::string& name : Names(*order[i])) all.push_back(name);
    for (const std::string& name : expected[i].second) wanted.push_back(name);
  }
  EXPECT_EQ(wanted.size(), 75u);
  EXPECT_EQ(all, wanted);
}

class LuaRenderTest : public DeviceFixture {
 protected:
  void SetUp() override {
    DeviceFixture::SetUp();
    RegisterEngineTypes();
    R7EffectManager::ResetState();
    ResourceLogicalLocation::CreateMaster();
    HandleTable::CreateHandleTable();
    ObjectCacheManager::Create();
    mUser = ResourceConcreteLocation_Directory::FindOrCreate(Symbol("<User>/"), mUserFolder.Sub(""), false);
    ASSERT_TRUE(mUser);
    R7EffectPreloadManager::Create();
    RenderDevice::InitRenderFeatures();
    ConsoleBase::SetEngineConsole(&mConsole);
    ASSERT_TRUE(ScriptManager::Initialize(false, false));
    mWindowSize = RenderDevice::GetWindowSizePref();
    mFullscreenSize = RenderDevice::GetFullscreenSizePref();
  }
  void TearDown() override {
    ScriptManager::Shutdown();
    ConsoleBase::SetEngineConsole(nullptr);
    GameEngine::SetRenderingEnabled(true);
    for (int i = 0; i < 16 && GameEngine::GetRenderSkipCount() > 0; ++i) Rendering();
    RenderDevice::SetGamma(0.5f);
    RenderDevice::SetLockedAspect(RenderDevice::GetDefaultAspect());
    RenderDevice::SetWindowSizePref(mWindowSize);
    RenderDevice::SetFullscreenSizePref(mFullscreenSize);
    R7EffectPreloadManager::Destroy();
    mUser = nullptr;
    for (auto& [record, binary] : mBinaries) {
      if (HandleObjectInfo* info = record.GetHandleObjectInfo()) info->SetObject(nullptr);
      R7RenderResource::Destroy(binary);
    }
    if (!mBinaries.empty())
      for (int i = 0; i < 3; ++i)
        if (RenderThread::BeginFrame()) RenderThread::SubmitFrame();
    mBinaries.clear();
    mHandles.clear();
    RenderDevice::Shutdown();
    ObjectCacheManager::Get()->Shutdown();
    HandleTable::DestroyHandleTable();
    ResourceLogicalLocation::ShutdownAll();
    R7EffectManager::ResetState();
    DeviceFixture::TearDown();
  }

  static Results Do(const std::string& text) {
    Results out;
    for (const String& s : ScriptManager::DoString(String(text.c_str()))) out.emplace_back(s.c_str(), s.size());
    return out;
  }
  static void Rows(const std::vector<std::pair<const char*, Results>>& rows) {
    for (const auto& [lua, results] : rows) EXPECT_EQ(Do(lua), results) << lua;
  }
  bool ReportedScriptError() const { return mConsole.GetChannel() && std::string(mConsole.GetChannel()) == "ScriptError"; }

  // A texture of the test's, named in the handle table.
  void Name(R7Texture& texture, const char* name) {
    mHandles.emplace_back(
        HandleTable::Get()->CreateHandleForObject(&texture, GetTypeDescription<R7Texture>(), false, Symbol(name)));
  }

  // A binary with one data per variance under the name its type and
  // features give at the current quality.
  R7EffectBinary* AddBinary(int32_t type, uint32_t features, const std::set<uint32_t>& variances) {
    const int32_t quality = R7EffectManager::GetCurrentQuality();
    auto* binary = MakeVarianceBinary(type, features, quality, variances);
    const Symbol name = R7EffectPreloadManager::GetEffectBinaryName(type, features, quality);
    mBinaries.emplace_back(
        ObjectCacheManager::Get()->AddObject(ResourceAddress(name), binary, GetTypeDescription<R7EffectBinary>()),
        binary);
    return binary;
  }

  ConsoleBase mConsole;
  loctest::ScratchFolder mUserFolder;
  Ptr<ResourceConcreteLocation> mUser;
  Vector2 mWindowSize, mFullscreenSize;
  std::vector<std::pair<HandleBase, R7EffectBinary*>> mBinaries;
  std::vector<Handle<R7Texture>> mHandles;
};

// The functions that keep no feature answer the same whatever they get;
// Render and RenderReset hand back their arguments; with no window and no
// display modes the window functions answer false or nothing at all.
TEST_F(LuaRenderTest, FixedAnswersAndFunctionsThatDoNothing) {
  Rows({
      {"return RenderSetRebootTexture('boot.d3dtx')", {}},
      {"return RenderLightmaps(true)", {}},
      {"return RenderGetQualityLevel(), RenderGetQualityLevel(5)", {"0", "0"}},
      {"return RenderSetQualityLevel(3)", {}},
      {"return ScreenShot('shot.png')", {}},
      {"return RenderUseLightsRadiusForDistances(true)", {}},
      {"return RenderSetIphoneEmulation(true)", {}},
      {"return ResetShaderEmulation(1)", {}},
      {"return RenderSetAgentSelectableAE('nobody', true)", {}},
      {"return RenderSetSelectDimAmountAE(0.5)", {}},
      {"return RenderSetFXToonRenderingQuality(2)", {}},
      {"return RenderSetFXShadowsRenderingQuality(2)", {}},
      {"return RenderAfterEffectsOnOff(false)", {}},
      {"return Render(1, 2)", {"1", "2"}},
      {"return RenderReset('a', 2, true)", {"a", "2", "true"}},
      {"return RenderGetCurQualityLevel()", {"9"}},
      {"return RenderGetGamma()", {"0.5"}},
      {"return TestResolution(800, 600)", {"false"}},
      {"return select('#', RenderGetDisplayResolutions())", {"0"}},
      {"return RenderFullscreenTexture('splash', true)", {"false"}},
      {"return RenderSetScreenSize(640, 360)", {}},
  });
  EXPECT_NE(RenderDevice::GetWindowSizePref().x, 640.0f) << "no game window: the sizes stay";
  RenderDevice::SetGamma(2.25f);
  EXPECT_EQ(Do("return RenderGetGamma()"), Results{"2.25"});
  Do("RenderSetGamma(1.5)");
  EXPECT_EQ(RenderDevice::GetGamma(), 1.5f);
}

// Levels 1..9 with the high effect quality, 1..6 without; the setting is
// truncated, 7 to 9 ask for high quality, a repeat changes nothing.
TEST_F(LuaRenderTest, QualityLevelsAndTheCurrentSetting) {
  const char* levels = "local t = RenderGetQualityLevels() local s = '' for i, v in ipairs(t) do s = s .. v end "
                       "return #t, s";
  EXPECT_EQ(Do(levels), (Results{"6", "123456"}));
  R7EffectManager::SetHighQualityCapability(true);
  EXPECT_EQ(Do(levels), (Results{"9", "123456789"}));

  // The device, its targets and its features follow the one level at once.
  const int32_t motionBlur = RenderDevice::FindRenderFeature(Symbol("motionblur"));
  ASSERT_EQ(R7EffectManager::GetCurrentQuality(), 0);
  ASSERT_TRUE(RenderDevice::IsFeatureEnabled(motionBlur));
  EXPECT_EQ(Do("return RenderSetCurQualityLevel(3)"), Results{"true"});
  EXPECT_EQ(R7EffectManager::GetCurrentQuality(), 1);
  EXPECT_EQ(RenderDevice::GetQualityLevel(), 1);
  EXPECT_FALSE(RenderDevice::IsFeatureEnabled(motionBlur));
  EXPECT_EQ(Do("return RenderSetCurQualityLevel(8.9), RenderGetCurQualityLevel()"), (Results{"true", "8"}));
  EXPECT_EQ(R7EffectManager::GetCurrentQuality(), 0);
  EXPECT_EQ(RenderDevice::GetQualityLevel(), 0);
  EXPECT_TRUE(RenderDevice::IsFeatureEnabled(motionBlur));
  R7EffectManager::SetQuality(1);
  Do("RenderSetCurQualityLevel(8)");  // the same setting again: nothing changes
  EXPECT_EQ(R7EffectManager::GetCurrentQuality(), 1);
  Do("RenderSetCurQualityLevel('x')");  // not a number: 0, low quality
  EXPECT_EQ(Do("return RenderGetCurQualityLevel()"), Results{"0"});
}

// The delay only ever grows; frames of the render step count it down; the
// switch stops rendering whatever the counter says.
TEST_F(LuaRenderTest, RenderDelayAndTheRenderingSwitch) {
  ASSERT_EQ(GameEngine::GetRenderSkipCount(), 0);
  EXPECT_EQ(Do("return RenderIsRendering()"), Results{"true"});
  EXPECT_EQ(Do("return RenderDelay(5)"), Results{});
  Do("RenderDelay(2.9)");
  EXPECT_EQ(GameEngine::GetRenderSkipCount(), 5);
  for (int frame = 1; frame <= 5; ++frame) {
    EXPECT_EQ(Do("return RenderIsRendering()"), Results{"false"}) << frame;
    Rendering();
  }
  EXPECT_EQ(Do("return RenderIsRendering()"), Results{"true"});
  Do("RenderDelay(-3) RenderDelay('many')");
  EXPECT_EQ(GameEngine::GetRenderSkipCount(), 0);

  Do("RenderEnable(false)");
  EXPECT_EQ(Do("return RenderIsRendering()"), Results{"false"});
  Do("RenderEnable(0)");  // any value but nil and false switches it on
  EXPECT_EQ(Do("return RenderIsRendering()"), Results{"true"});
  Do("RenderEnable()");
  EXPECT_FALSE(GameEngine::IsRenderingEnabled());
  Do("RenderEnable(true) RenderDelay(1)");
  EXPECT_EQ(Do("return RenderIsRendering()"), Results{"false"});

  // A loading call holds the picture for at least four frames.
  ObjectCacheManager::Get()->SetLoadingCall(String("Loading()"));
  EXPECT_EQ(GameEngine::GetRenderSkipCount(), 4);
}

// The 16:9 lock whatever the argument; the locked aspect alone changes
// with RenderSetAspectRatio; sizes as {x, y} tables.
TEST_F(LuaRenderTest, AspectLockAndResolutions) {
  RenderDevice::SetWindowSize(1920, 1200);
  RenderDevice::SetAspectLock(false);
  Do("RenderSetAspectRatio(1)");
  EXPECT_FALSE(RenderDevice::IsAspectLocked());
  const char* sizes = "local s, d = RenderGetScreenResolution(), RenderGetDeviceResolution() "
                      "return s.x, s.y, d.x, d.y";
  EXPECT_EQ(Do(sizes), (Results{"1920", "1200", "1920", "1200"}));

  Do("RenderForce_16_by_9_AspectRatio(false)");
  EXPECT_TRUE(RenderDevice::IsAspectLocked());
  EXPECT_EQ(Do(sizes), (Results{"1920", "1080", "1920", "1200"}));
  EXPECT_NEAR(std::stof(Do("return RenderGetAspectRatio()").at(0)), 16.0f / 9.0f, 1e-5f);

  Do("RenderSetAspectRatio(4 / 3)");
  EXPECT_TRUE(RenderDevice::IsAspectLocked());
  EXPECT_EQ(Do(sizes), (Results{"1600", "1200", "1920", "1200"}));
  EXPECT_NEAR(std::stof(Do("return RenderGetAspectRatio()").at(0)), 4.0f / 3.0f, 1e-5f);
}

// With a game window both size preferences take the truncated size; a size
// the device cannot use gives each preference its default instead.
TEST_F(LuaRenderTest, ScreenSizesAndTheirFallback) {
  GameWindow window(GameWindow::Backend::kHeadless);
  const Vector2 windowDefault(800.0f, 450.0f), fullscreenDefault(1024.0f, 768.0f);
  const struct {
    const char* mpCall;
    bool mbUsable;
  } cases[] = {
      {"RenderSetScreenSize(0, 600)", false},
      {"RenderSetScreenSize(1280, -720)", false},
      {"RenderSetScreenSize(0.9, 0.9)", false},  // truncated to 0 x 0
      {"RenderSetScreenSize(100000, 700)", false},
      {"RenderSetScreenSize(1280, 20000)", false},
      {"RenderSetScreenSize('wide', 'tall')", false},
      {"RenderSetScreenSize(1280)", false},
      {"RenderSetScreenSize(1280.9, 720.2)", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mpCall);
    Do("RenderSetScreenSize(1000, 500)");
    ASSERT_EQ(RenderDevice::GetWindowSizePref(), Vector2(1000.0f, 500.0f));
    Do(c.mpCall);
    EXPECT_EQ(RenderDevice::GetWindowSizePref(), c.mbUsable ? Vector2(1280.0f, 720.0f) : windowDefault);
    EXPECT_EQ(RenderDevice::GetFullscreenSizePref(), c.mbUsable ? Vector2(1280.0f, 720.0f) : fullscreenDefault);
  }
}

// A known feature is switched; an unknown one is a script error and
// changes nothing.
TEST_F(LuaRenderTest, RenderFeaturesByName) {
  const int32_t shadows = RenderDevice::FindRenderFeature(Symbol("shadows"));
  ASSERT_GE(shadows, 0);
  ASSERT_TRUE(RenderDevice::IsFeatureEnabled(shadows));
  mConsole.SetChannel("Render");
  Do("RenderSetFeatureEnabled('shadows', false)");
  EXPECT_FALSE(RenderDevice::IsFeatureEnabled(shadows));
  EXPECT_FALSE(ReportedScriptError());
  Do("RenderSetFeatureEnabled('no such feature', true)");
  EXPECT_TRUE(ReportedScriptError());
  EXPECT_FALSE(RenderDevice::IsFeatureEnabled(shadows));
  Do("RenderSetFeatureEnabled('shadows', 1)");
  EXPECT_TRUE(RenderDevice::IsFeatureEnabled(shadows));
}

// A script may only name a plain file in the user folder; anything that
// could reach elsewhere answers false and writes nothing.
TEST_F(LuaRenderTest, RecordingNamesFromScriptsArePlainFileNames) {
  EXPECT_EQ(Do("return RenderBeginEffectPreloadRecording('early')"), Results{"false"}) << "recording is off";
  Do("RenderSetEffectPreloadRecordingEnabled(true)");
  ASSERT_TRUE(R7EffectPreloadManager::Get()->IsRecordingEnabled());
  for (const char* refused :
       {"'../early'", "'sub/early'", "'sub\\\\early'", "'/tmp/early'", "'<User>/early'", "'file:early'",
        "'C:early'", "'early.lua'", "'..'", "''", "nil", "42", "{}"}) {
    EXPECT_EQ(Do(std::string("return RenderBeginEffectPreloadRecording(") + refused + ")"), Results{"false"})
        << refused;
    EXPECT_FALSE(R7EffectPreloadManager::Get()->IsRecording()) << refused;
  }
  EXPECT_EQ(Do("return RenderBeginEffectPreloadRecording('act1')"), Results{"true"});
  EXPECT_TRUE(R7EffectPreloadManager::Get()->IsRecording());
  EXPECT_EQ(Do("return RenderEndEffectPreloadRecording()"), Results{});
  EXPECT_FALSE(R7EffectPreloadManager::Get()->IsRecording());
  EXPECT_TRUE(mUserFolder.Exists("act1.r7fxbpreloadpack"));
  EXPECT_FALSE(mUserFolder.Exists("early.r7fxbpreloadpack"));
  Do("RenderSetEffectPreloadRecordingEnabled(nil)");
  EXPECT_FALSE(R7EffectPreloadManager::Get()->IsRecordingEnabled());
}

// The draw-side effect lookup reports the variant it asks for, beside the
// effect use, so that a recording can make it ahead next time.
TEST_F(LuaRenderTest, DrawEffectLookupsRecordTheirVariants) {
  Do("RenderSetEffectPreloadRecordingEnabled(true) RenderBeginEffectPreloadRecording('draws')");
  R7EffectPreloadManager* preloader = R7EffectPreloadManager::Get();
  ASSERT_TRUE(preloader->IsRecording());
  EXPECT_EQ(DebugDraw::GetEffect(eEffect_SceneSimple_Texture, 0x80, 0x181, 1), nullptr);  // no binary: no effect
  EXPECT_EQ(DebugDraw::GetEffect(eEffect_SceneSimple_Texture, 0x80, 0x1000, -1), nullptr);
  const auto& recorded = preloader->GetRecordedEffects();
  ASSERT_EQ(recorded.size(), 1u);
  const auto& variances = recorded.begin()->second.mVariances;
  std::set<std::pair<int32_t, uint32_t>> kept;
  for (const auto& [key, entry] : variances) kept.insert({entry.mBlendMode, entry.mVariance});
  // The blend mode implies the alpha variances, so they are not kept with it.
  EXPECT_EQ(kept, (std::set<std::pair<int32_t, uint32_t>>{{1, 0x1u}, {-1, 0x1000u}}));
  EXPECT_EQ(preloader->GetRecordedVarianceCount(), 2);
}

// Variance arguments read as decimal integers: the digits a text starts
// with (after white space and a sign), 0 when it starts with none.
TEST_F(LuaRenderTest, PreloadShaderCompilesTheNamedVariants) {
  ASSERT_TRUE(Create());
  // The type's own variances: opaque, alpha kept, clip plane, both.
  R7EffectBinary* binary = AddBinary(eEffect_SceneSimple, 0, {0x0, 0x80, 0x1000, 0x1080});
  const std::string name = "SceneSimple_QHi.r7fxb";
  ASSERT_EQ(Symbol(name.c_str()), R7EffectPreloadManager::GetEffectBinaryName(eEffect_SceneSimple, 0, 0));
  Do("RenderPreloadShader('" + name + "', 'no digits', '128xyz', '  +4096', 4224)");
  for (uint32_t variance : {0x0u, 0x80u, 0x1000u, 0x1080u}) EXPECT_NE(binary->FindEffect(variance), nullptr) << variance;
  EXPECT_EQ(binary->GetEffectList().GetCount(), 4);
  // A binary that does not exist, or no name: nothing, no error.
  Do("RenderPreloadShader('missing.r7fxb', 1) RenderPreloadShader()");
}

// With the frames on the render thread the device is current there only:
// a variant made from a script (or made again after a device reset) gets
// its shaders there, the script waiting, and no call reaches the device
// from the main thread.
TEST_F(LuaRenderTest, PreloadedVariantsGetTheirShadersOnTheRenderThread) {
  ASSERT_TRUE(Create(true));
  ASSERT_TRUE(RenderThread::IsMultithreaded());
  R7EffectBinary* binary = AddBinary(eEffect_SceneSimple, 0, {0x0, 0x80});
  ASSERT_NE(Recorder(), nullptr);
  const uint32_t wrongThread = Recorder()->WrongThreadCalls();
  Do("RenderPreloadShader('SceneSimple_QHi.r7fxb', 0, 128)");
  EXPECT_NE(binary->FindEffect(0x0), nullptr);
  EXPECT_NE(binary->FindEffect(0x80), nullptr);
  EXPECT_EQ(Recorder()->WrongThreadCalls(), wrongThread);
}

// A loaded package queues its binaries; a missing one queues nothing.
TEST_F(LuaRenderTest, PreloadPackagesAreQueuedWhenTheyLoad) {
  auto* package = new R7EffectPreloadPackage;
  package->mEffectEntries.Add(R7EffectPreloadPackage::EffectEntry{eEffect_SceneSimple, 0, 0.0f});
  // Not due for a while, so the package stays queued.
  package->mVarianceEntries.Add(R7EffectPreloadPackage::VarianceEntry{eEffect_SceneSimple, 0, 0, -1, 100.0f});
  ObjectCacheManager::Get()->AddObject(ResourceAddress(Symbol("intro.r7fxbpreloadpack")), package,
                                       GetTypeDescription<R7EffectPreloadPackage>());
  R7EffectPreloadManager* preloader = R7EffectPreloadManager::Get();
  Do("RenderEffectPreloadPackage('missing', 1)");
  EXPECT_EQ(preloader->GetQueue().GetSize(), 0);
  Do("RenderEffectPreloadPackage('intro', 2.5, 3)");
  ASSERT_EQ(preloader->GetQueue().GetSize(), 1);
  EXPECT_EQ(preloader->GetQueue()[0].mhPackage.Get(), package);
}

// With a window: a loaded texture gets a drawn, presented frame of its own;
// one that does not load presents nothing new.
TEST_F(LuaRenderTest, FullscreenTextureDrawsAFrameOfItsOwn) {
  ASSERT_TRUE(Create());
  GameWindow window(GameWindow::Backend::kHeadless);
  R7Texture splash;
  Name(splash, "splash.d3dtx");
  const int32_t presents = RenderDevice::GetPresentCount();
  EXPECT_EQ(Do("return RenderFullscreenTexture('splash', true)"), Results{"false"});
  EXPECT_EQ(RenderDevice::GetPresentCount(), presents + 1);
  EXPECT_EQ(Do("return RenderFullscreenTexture('missing')"), Results{"false"});
  EXPECT_EQ(RenderDevice::GetPresentCount(), presents + 1);
}

}  // namespace
