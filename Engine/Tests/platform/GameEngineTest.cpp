// The engine's lifecycle: the order of start-up, shutdown and the frame, the
// outer loop with restart, pause, the state that survives a restart, and the
// agent modules start-up plugs in.
#include "platform/program/GameEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "EngineTestSupport.h"
#include "animation/playback/PlaybackController.h"
#include "animation/skeleton/SkeletonInstance.h"
#include "chore/LipSync2.h"
#include "core/PerfCounter.h"
#include "handles/FrameCounters.h"
#include "handles/ObjectCacheManager.h"
#include "platform/program/Application.h"
#include "platform/program/Cursor.h"
#include "platform/base/FrameTimer.h"
#include "platform/base/OnesTable.h"
#include "platform/program/Rollover.h"
#include "render/device/EffectParameterCatalogue.h"
#include "render/device/R7EffectManager.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderThread.h"
#include "render/device/StaticRenderResources.h"
#include "render/scene/RenderObject_Mesh.h"
#include "scene/Agent.h"
#include "scene/AgentModules.h"
#include "scene/Scene.h"
#include "scene/SceneAnimationHooks.h"

namespace {

using enginetest::EngineTest;
using enginetest::gRecord;

const std::vector<std::string> kInitializeSteps = {
    "Store the command line",                  // 1
    "GetSystemTimeSeconds",                    // 2
    "Thread::ShutdownThreadData",              // 3
    "ScratchStack::CreateMainThreadStack",     // 4
    "Thread::InitializeThreadData",            // 5
    "ResourceAddress::InitializeLock",         // 6
    "EventLogMgr::Create",                     // 7
    "RegisterEngineTypes",                     // 8
    "FrameTimer::ResetClock",                  // 9
    "ConsoleBase::ConsoleBase",                // 10
    "HandleTable::CreateHandleTable",          // 11
    "ObjectCacheManager::ObjectCacheManager",  // 12
    "KVPlatform::Create",                      // 13
    "ThreadPool::CreateDefaultPools",          // 14
    "JobMemory::Create",                       // 15
    "DataStream_Container::CreateThreadCache", // 16
    "ResourceFramer::Initialize",              // 17
    "AsyncStreamManager::Initialize",          // 18
    "WebClient::Initialize",                   // 19
    "Blowfish::InitializeEngineInstance",      // 20
    "ObjectCacheManager::AddPropertySet",      // 21
    "GameEngine::InitializeRenderSystem",      // 22
    "ResourceLogicalLocation::CreateRoot",     // 23
    "SetFeatureLevel",                         // 24
    "KVPlatform::CollectDataDirectories",      // 25
    "NetworkCloudSyncFileManager::Initialize", // 26
    "ResourceUserSpace::Initialize",           // 27
    "ResourceFramer::RunStartupScripts",       // 28
    "KVPlatform::LoadPlatformSettings",        // 29
    "GameEngine::InitializeUserLocation",      // 30
    "GameEngine::InitializeTempLocations",     // 31
    "GameEngine::LoadPreferences",             // 32
    "GameEngine::LoadProjectProperties",       // 33
    "PropertySet::AttachGlobalSwitches",       // 34
    "OnlineAccount::Initialize",               // 35
    "AsyncObjectLoader::Initialize",           // 36
    "EventStorageManager::Initialize",         // 37
    "SoundSystem::Initialize",                 // 38
    "RawMouseInput::Initialize",               // 39
    "PlatformInputMapper::Initialize",         // 40
    "LoadAgentModuleProps",                    // 41
    "InitOnesTable",                           // 42
    "SaveLoadManager::LoadRuntimeGameLogic",   // 43
    "SaveLoadManager::Initialize",             // 44
    "GameEngine::ConnectPreferences",          // 45
    "ScriptManager::Initialize",               // 46
    "ScriptManager::RunScriptFile",            // 47
    "Dlg::Is20SystemEnabled",                  // 48
    "Thread::GetThreadLocalData",              // 49
};

const std::vector<std::string> kShutdownSteps = {
    "KVPlatform::Shutdown",                    // 1
    "Usage counters",                          // 2
    "PropertySet::DetachGlobalSwitches",       // 3
    "GameEngine::SavePreferences",             // 4
    "LUAFunction::ReleaseAll",                 // 5
    "Scene::RemoveAllScenes",                  // 6
    "EventLog_Store::ShutdownRegistry",        // 7
    "LanguageDatabase::GetGameLangDB",         // 8
    "InputMapper::Shutdown",                   // 9
    "PropertySet::ProcessDeferredCallbacks",   // 10
    "ScriptManager::Shutdown",                 // 11
    "PaletteClassMonitor::ShutdownAll",        // 12
    "DialogManager::Shutdown",                 // 13
    "DlgManager::Shutdown",                    // 14
    "Cursor::DestroyAll",                      // 15
    "RenderDevice::ReleaseRenderPrefs",        // 16
    "ObjectCacheManager::UnloadAll",           // 17
    "GameEngine::CancelPendingSaves",          // 18
    "RenderThread::FreeFrameInfo",             // 19
    "RenderDevice::DestroyEffectManager",      // 20
    "SoundSystem::Shutdown",                   // 21
    "NoteCollection::ClearRegistry",           // 22
    "Application::Shutdown",                   // 23
    "GameWindow::Destroy",                     // 24
    "WebClient::Shutdown",                     // 25
    "HandleTable::DestroyHandleTable",         // 26
    "ResourceFramer::Shutdown",                // 27
    "ThreadPool::DestroyDefaultPools",         // 28
    "MetaClassDescription::ShutdownAll",       // 29
    "ConsoleBase::~ConsoleBase",               // 30
    "Thread::ShutdownThreadData",              // 31
    "Clear the initialised flag",              // 32
};

const std::vector<std::string> kFrameStart = {
    "EventLogMgr::BeginEvent", "FrameTimer::Update", "ObjectCacheManager::AdvanceFrame", "RenderDevice::SetWindowed",
    "PlaybackController::UpdateAll",
};
const std::vector<std::string> kFrameUpdates = {
    "SoundSystem::Update",                     // 6.1
    "PropertySet::ProcessDeferredCallbacks",   // 6.2
    "InputMapper::Update",                     // 6.3
    "PropertySet::ProcessDeferredCallbacks",   // 6.4
    "Scene::UpdateScenes",                     // 6.5
    "Agent::SetupPendingAgents",               // 6.6
    "SaveLoadManager::Update",                 // 6.7
    "ScriptManager::Update",                   // 6.8
    "PropertySet::ProcessDeferredCallbacks",   // 6.9
    "DialogManager::Update",                   // 6.10
    "PropertySet::ProcessDeferredCallbacks",   // 6.11
    "ChoreInst::UpdateAll",                    // 6.12
    "AnimationManager::UpdateAll",             // 6.13
    "PropertySet::ProcessDeferredCallbacks",   // 6.14
    "NavCam::UpdateAll",                       // 6.15
    "Mover::UpdateAll",                        // 6.16
    "Trigger::UpdateAll",                      // 6.17
    "Periodic::UpdateAll",                     // 6.18
    "WalkAnimator::UpdateAll",                 // 6.19
    "EventStorageManager::Update",             // 6.20
    "EnginePostUpdate",                        // 6.21
    "PropertySet::ProcessDeferredCallbacks",   // 6.22
    "AsyncStreamManager::ProcessCompletions",  // 6.23
    "ResourceUserSpace::ProcessRequests",      // 6.24
    "SteamIntegration::Update",                // 6.25
    "Rendering",                               // 6.26
    "AsyncObjectLoader::Update",               // 6.27
    "EffectPreloader::Update",                 // 6.28
};
const std::vector<std::string> kFrameEnd = {
    "PendingSystemMessages::Update", "ObjectCacheManager::Update", "FrameStats::EndFrame", "Frame Time", "Frame",
    "EventLogMgr::EndEvent", "IsWindowVisible",
};

std::vector<std::string> Join(std::initializer_list<const std::vector<std::string>*> parts) {
  std::vector<std::string> all;
  for (const auto* part : parts) all.insert(all.end(), part->begin(), part->end());
  return all;
}

using GameEngineTest = EngineTest;

TEST_F(GameEngineTest, StartUpShutdownAndTheFrameRunEveryStepInOrder) {
  ASSERT_EQ(kInitializeSteps.size(), 49u);
  ASSERT_EQ(kShutdownSteps.size(), 32u);
  ASSERT_EQ(kFrameUpdates.size(), 28u);

  StartTrace();
  ASSERT_TRUE(GameEngine::Initialize(""));
  StopTrace();
  EXPECT_EQ(gRecord.mSteps, kInitializeSteps);
  EXPECT_EQ(Cursor::GetCount(), 1);  // cursor 0, after the ones table
  EXPECT_EQ(OnesTable[kOnesTableSize - 1], 1.0f);

  // A frame with a game time step above zero runs every update; a frame
  // with a zero step (time scale 0) only the steps that always run.
  struct Case {
    float mTimeScale;
    std::vector<std::string> mSteps;
  };
  const Case frames[] = {
      {1.0f, Join({&kFrameStart, &kFrameUpdates, &kFrameEnd})},
      {0.0f, Join({&kFrameStart, &kFrameEnd})},
  };
  for (const Case& frame : frames) {
    FrameTimer::Get().SetTimeScale(frame.mTimeScale);
    // A gap of over five seconds counts as no time: a slow start-up on a
    // loaded machine must not make the frame a dropped one.
    FrameTimer::Get().ResetClock();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    StartTrace();
    GameEngine::Loop();
    StopTrace();
    EXPECT_EQ(FrameTimer::Get().GetFrameTime() > 0.0f, frame.mTimeScale > 0.0f);
    EXPECT_EQ(gRecord.mSteps, frame.mSteps) << "time scale " << frame.mTimeScale;
  }
  FrameTimer::Get().SetTimeScale(1.0f);

  StartTrace();
  GameEngine::Shutdown();
  StopTrace();
  EXPECT_EQ(gRecord.mSteps, kShutdownSteps);
  EXPECT_FALSE(GameEngine::IsInitialized());
  EXPECT_EQ(Cursor::GetCount(), 0);

  // A second shutdown does nothing.
  StartTrace();
  GameEngine::Shutdown();
  StopTrace();
  EXPECT_TRUE(gRecord.mSteps.empty());
}

TEST_F(GameEngineTest, StartUpPlugsInTheAgentModulesOfTheSubsystemsAboveTheScene) {
  ASSERT_TRUE(GameEngine::Initialize(""));
  // A step of each subsystem that registers; putting the creator back
  // answers the one the step held.
  struct Case {
    AgentModuleStep mStep;
    AgentModuleCreateFunction mpCreate;
  };
  const Case cases[] = {
      {eStep_Renderable, &RenderObject_Mesh::CreateForAgent},
      {eStep_Skeleton, &SkeletonInstance::OnSetupAgent},
      {eStep_LipSync2, &LipSync2::CreateForAgent},
      {eStep_Rollover, &Rollover::CreateIfKeyed},
  };
  for (const Case& c : cases) EXPECT_EQ(SetAgentModuleCreateFunction(c.mStep, c.mpCreate), c.mpCreate) << c.mStep;
  EXPECT_NE(GetSceneAnimationHooks().mpFindSkeletonNode, nullptr);
  EXPECT_NE(GetSceneAnimationHooks().mpClearActingStatuses, nullptr);
}

TEST_F(GameEngineTest, TheCommandLineIsSeenOnlyWhileStartUpRuns) {
  static bool sSeenDuringStartUp = false;
  GetEngineServiceHooks().mpRunScriptFile = [](const char*) {
    sSeenDuringStartUp = GameEngine::IsRunningFromCommandLine();
    return true;
  };
  gRecord.mpOnUpdate = [] {
    EXPECT_FALSE(GameEngine::IsRunningFromCommandLine());
    enginetest::PostClose();
  };
  EXPECT_EQ(GameEngine::RunMain("-windowed"), 0);
  EXPECT_TRUE(sSeenDuringStartUp);
  EXPECT_FALSE(GameEngine::IsRunningFromCommandLine());
}

// Run 1 asks for a restart in its first updated frame; run 2 closes the window.
struct RestartProbe {
  GameWindow* mpWindow[2] = {};
  uintptr_t mHandle[2] = {};
  int64_t mStartTime[2] = {};
  uint32_t mResetCode[2] = {};
  std::string mGameName[2];
  std::string mPath[2];
  // The render system: device, effect manager, render thread and what
  // samplers without a texture read (the run's black texture).
  IDirect3DDevice9* mpDevice[2] = {};
  R7EffectManagerImpl* mpEffects[2] = {};
  std::thread::id mRenderThread[2];
  const void* mpSamplerDefault[2] = {};
  const void* mpBlack[2] = {};
  int32_t mRun = 0;
};
RestartProbe gProbe;

TEST_F(GameEngineTest, ARestartKeepsTheWindowAndTheProcessStateAndRunsTheScriptsAgain) {
  gProbe = RestartProbe();
  gRecord.mpOnUpdate = [] {
    const int32_t run = gProbe.mRun;
    if (run > 1) return;
    gProbe.mpWindow[run] = GameEngine::GetGameWindow();
    gProbe.mHandle[run] = GameEngine::GetGameWindow() ? GameEngine::GetGameWindow()->GetHandle() : 0;
    gProbe.mStartTime[run] = GameEngine::GetEngineStartTime();
    gProbe.mResetCode[run] = GameEngine::GetResetCode();
    gProbe.mGameName[run] = GameEngine::GetGameName();
    gProbe.mPath[run] = GameEngine::GetExecutablePath();
    gProbe.mpDevice[run] = RenderDevice::GetDevice();
    gProbe.mpEffects[run] = R7EffectManager::GetManager();
    RenderThread::RunOnRenderThread([](void* id) { *static_cast<std::thread::id*>(id) = std::this_thread::get_id(); },
                                    &gProbe.mRenderThread[run]);
    gProbe.mpSamplerDefault[run] = GetEffectParameterIdInfo(eEffectParameter_FirstSampler).mpDefault;
    gProbe.mpBlack[run] = GetStaticBlackTexture();
    ++gProbe.mRun;
    if (run == 0) {
      GameEngine::SetGameName("Restarted Game");
      GameEngine::SetResetUserBit(3, true);
      GameEngine::SetResetFlags(0x20, true);  // what the reset script function writes
      GameEngine::RequestRestart();
    } else {
      enginetest::PostClose();
    }
  };
  EXPECT_EQ(GameEngine::RunMain(""), 0);
  ASSERT_EQ(gProbe.mRun, 2);
  EXPECT_EQ(gProbe.mpWindow[1], gProbe.mpWindow[0]);
  EXPECT_NE(gProbe.mHandle[0], 0u);
  EXPECT_EQ(gProbe.mHandle[1], gProbe.mHandle[0]);
  EXPECT_EQ(gProbe.mStartTime[1], gProbe.mStartTime[0]);
  EXPECT_NE(gProbe.mStartTime[0], 0);
  EXPECT_EQ(gProbe.mResetCode[0], 0x10u);
  EXPECT_EQ(gProbe.mResetCode[1], 0x20u | 0x800u);
  // The reset code is process state: give later tests the starting word.
  GameEngine::SetResetUserBit(3, false);
  GameEngine::SetResetFlags(GameEngine::kInitialResetCode, true);
  EXPECT_EQ(gProbe.mGameName[1], "Restarted Game");
  EXPECT_EQ(gProbe.mPath[1], gProbe.mPath[0]);

  // The device, the effects and the render thread outlive the restart; the
  // static textures are made again and the samplers' default follows.
  ASSERT_NE(gProbe.mpDevice[0], nullptr);
  EXPECT_EQ(gProbe.mpDevice[1], gProbe.mpDevice[0]);
  ASSERT_NE(gProbe.mpEffects[0], nullptr);
  EXPECT_EQ(gProbe.mpEffects[1], gProbe.mpEffects[0]);
  EXPECT_NE(gProbe.mRenderThread[0], std::this_thread::get_id()) << "frames are drawn on a thread of their own";
  EXPECT_EQ(gProbe.mRenderThread[1], gProbe.mRenderThread[0]);
  for (int run = 0; run < 2; ++run) {
    ASSERT_NE(gProbe.mpBlack[run], nullptr) << run;
    EXPECT_EQ(gProbe.mpSamplerDefault[run], gProbe.mpBlack[run]) << run;
  }

  // The script state is shut down (by the run and by the shutdown) and made
  // again, and the boot script is pending again in the fresh state.
  const std::vector<std::string> expected = {
      "Initialize", "Run _project.lua", "Pending _boot.lua", "Shutdown", "Shutdown",
      "Initialize", "Run _project.lua", "Pending _boot.lua", "Shutdown", "Shutdown",
  };
  EXPECT_EQ(gRecord.mScript, expected);

  // "Engine Shutdown" is recorded once: at the end, not at the restart.
  EXPECT_EQ(std::count(gRecord.mData.begin(), gRecord.mData.end(), std::string("Engine Shutdown")), 1);

  // Two launches, one shutdown: the restart does not count as one.
  PropertySet saved;
  ASSERT_TRUE(enginetest::ReadPropFile(PrefsPath(), saved));
  EXPECT_EQ(enginetest::GetKey<int32_t>(saved, "Usage Launch Count"), 2);
  EXPECT_EQ(enginetest::GetKey<int32_t>(saved, "Usage Shutdown Count"), 1);
}

TEST_F(GameEngineTest, PauseStopsTheFrameWhileFramesStillGoOutAndResumeSkipsFourRenders) {
  ASSERT_TRUE(GameEngine::Initialize(""));
  GameEngine::GetGameWindow()->Show(true);
  gRecord.mbHasLuaState = true;
  // Every turn is a step of game time, however long it takes: a turn over
  // 5 s of wall clock (a sanitizer build on a busy machine) would otherwise
  // count as a dropped frame, which runs no update and draws nothing.
  FrameTimer::Get().SetFixedStep(1.0f / 30.0f);
  struct ClockSteps {
    ~ClockSteps() { FrameTimer::Get().SetFixedStep(0.0f); }
  } clockSteps;
  GameEngine::RenderCounters& counters = GameEngine::GetRenderCounters();
  counters = GameEngine::RenderCounters();
  // A frame counts as drawn when it holds a scene.
  Scene scene;
  Scene::GetSceneList().InsertBefore(nullptr, &scene);
  struct Unlist {
    Scene* mpScene;
    ~Unlist() { Scene::GetSceneList().Remove(mpScene); }
  } unlist{&scene};

  // Each recorded scene frame is a new render frame; paused and idle
  // frames record none.
  const uint32_t renderFrame = FrameCounters::GetRenderFrameNumber();
  // A pending status becomes current when a frame is about to be drawn.
  ObjectCacheManager::Get()->SetPendingStatus(String("Loading"));
  EXPECT_EQ(ObjectCacheManager::Get()->GetStatusLevel(), 0);
  Application::RunTurn();  // a normal frame draws
  EXPECT_STREQ(ObjectCacheManager::Get()->GetStatusText().c_str(), "Loading");
  EXPECT_EQ(ObjectCacheManager::Get()->GetStatusLevel(), 2);
  Application::RunTurn();
  EXPECT_EQ(counters.mDrawnFrames, 2);
  EXPECT_EQ(FrameCounters::GetRenderFrameNumber(), renderFrame + 2);

  GameEngine::SetPaused(true);
  GameEngine::SetPaused(true);  // the second call changes nothing
  const int32_t frame = FrameTimer::Get().GetFrameNumber();
  for (int i = 0; i < 3; ++i) Application::RunTurn();
  EXPECT_EQ(FrameTimer::Get().GetFrameNumber(), frame);  // no engine frame ran
  EXPECT_EQ(counters.mSubmittedFrames, 3);               // the render thread still got a frame each turn
  EXPECT_EQ(counters.mDrawnFrames, 2);

  // Resuming marks the root of each controller tree as set from outside;
  // the controllers under it keep their own flags.
  Ptr<PlaybackController> root(new PlaybackController());
  Ptr<PlaybackController> child(new PlaybackController());
  child->SetParent(root);
  GameEngine::SetPaused(false);
  EXPECT_TRUE(root->HasFlag(PlaybackController::eTimeSet));
  EXPECT_FALSE(child->HasFlag(PlaybackController::eTimeSet));
  child->SetParent(nullptr);
  EXPECT_EQ(GameEngine::GetRenderSkipCount(), 4);
  for (int i = 0; i < 5; ++i) Application::RunTurn();
  EXPECT_EQ(counters.mIdleFrames, 4);   // four present-only frames
  EXPECT_EQ(counters.mDrawnFrames, 3);  // then the scene is drawn again
  EXPECT_EQ(counters.mSubmittedFrames, 3);
  EXPECT_EQ(FrameCounters::GetRenderFrameNumber(), renderFrame + static_cast<uint32_t>(counters.mDrawnFrames));

  const std::vector<std::string> expected = {"Initialize", "Run _project.lua", "Suspend true", "Suspend false"};
  EXPECT_EQ(gRecord.mScript, expected);
}

// The frame and its rendering step each have a counter of their own, made
// on their first run and kept in the global list from then on.
TEST_F(GameEngineTest, TheFrameAndItsRenderingStepHaveOneCounterEach) {
  ASSERT_TRUE(GameEngine::Initialize(""));
  GameEngine::GetGameWindow()->Show(true);
  auto count = [](const char* name) {
    int32_t n = 0;
    for (PerfCounter* c = PerfCounter::GetFirst(); c; c = c->GetNext()) n += c->GetName() == name ? 1 : 0;
    return n;
  };
  GameEngine::Loop();
  GameEngine::Loop();
  EXPECT_EQ(count("GameEngine::Loop"), 1);
  EXPECT_EQ(count("Rendering"), 1);
  EXPECT_EQ(count("top"), 1);
}

TEST_F(GameEngineTest, TheLoopEndsWhenTheWindowClosesOrTheQuitMessageArrives) {
  ASSERT_TRUE(GameEngine::Initialize(""));
  GameWindow* window = GameEngine::GetGameWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(GameEngine::Loop());  // created hidden
  window->Show(true);
  EXPECT_TRUE(GameEngine::Loop());

  // A key repeat is dropped; the quit message ends the pump.
  WindowMessage repeat;
  repeat.mType = eWindowMessage_SysKeyDown;
  repeat.mWParam = 0x73;
  repeat.mLParam = 1 << 30;
  GameWindow::PostMessage(repeat);
  Application::SetQuit(false);
  Application::PumpMessages();
  EXPECT_FALSE(Application::IsQuit());
  repeat.mLParam = 0;  // Alt+F4 posts the quit message
  GameWindow::PostMessage(repeat);
  Application::PumpMessages();
  EXPECT_TRUE(Application::IsQuit());

  Application::SetQuit(false);
  enginetest::PostClose();
  Application::PumpMessages();
  EXPECT_TRUE(Application::IsQuit());
  EXPECT_EQ(GameWindow::GetCurrent(), nullptr);
  EXPECT_EQ(window->GetHandle(), 0u);
  EXPECT_FALSE(GameEngine::Loop());
}

// The clock the frame timer reads: each read answers the next stamp.
uint32_t gClockNow = 0;
uint32_t TestClock(void*) { return gClockNow; }

TEST_F(GameEngineTest, FramesRecordTheirTimeAndCallThePostUpdateOnlyWhenAsked) {
  ASSERT_TRUE(GameEngine::Initialize(""));
  FrameTimer::Get().SetClock(&TestClock, nullptr);
  static int32_t sPostUpdates = 0;
  static bool sDefined = false;
  GetEngineServiceHooks().mpFunctionExists = [](const char* name) {
    return sDefined && std::string(name) == "EnginePostUpdate";
  };
  GetEngineServiceHooks().mpCallFunctionByName = [](const char*) { ++sPostUpdates; };

  struct Case {
    uint32_t mMilliseconds;   // the frame's real time
    bool mbEnabled;           // post-update switch
    bool mbDefined;           // "EnginePostUpdate" exists
    bool mbFrameTime;         // "Frame Time" recorded
    int32_t mPostUpdates;     // calls so far
  };
  const Case cases[] = {
      {600, false, true, true, 0},   // disabled: not called even though it exists
      {500, true, false, false, 0},  // enabled without the function: nothing
      {16, true, true, false, 1},
      {501, true, true, true, 2},
  };
  for (const Case& c : cases) {
    gRecord.mData.clear();
    GameEngine::SetPostUpdateEnabled(c.mbEnabled);
    sDefined = c.mbDefined;
    gClockNow += c.mMilliseconds;
    GameEngine::Loop();
    const bool frameTime = std::find(gRecord.mData.begin(), gRecord.mData.end(), "Frame Time") != gRecord.mData.end();
    EXPECT_EQ(frameTime, c.mbFrameTime) << c.mMilliseconds;
    EXPECT_EQ(gRecord.mData.back(), "Frame") << c.mMilliseconds;
    EXPECT_EQ(sPostUpdates, c.mPostUpdates) << c.mMilliseconds;
  }
  FrameTimer::Get().SetClock(nullptr, nullptr);
}

// An agent made in an active scene after the scene step (by a script of
// the frame, say) is set up by the frame's own set-up step, before any
// script of the next frame sees it half made.
TEST_F(GameEngineTest, TheFrameSetsUpAgentsMadeSinceTheLastFrame) {
  ASSERT_TRUE(GameEngine::Initialize(""));
  FrameTimer::Get().SetClock(&TestClock, nullptr);
  {
    Scene stage;
    stage.mName = "stage";
    stage.InstantiateAgents();
    Scene::AgentInfo* record = stage.AddAgentInfo(String("latecomer"), Handle<PropertySet>(), Vector3(),
                                                  Quaternion(), false);
    ASSERT_TRUE(stage.InstantiateAgent(record));
    Ptr<Agent> latecomer = record->mpAgent;
    ASSERT_TRUE(latecomer);
    EXPECT_TRUE(latecomer->IsPending());
    gClockNow += 16;
    GameEngine::Loop();
    EXPECT_GT(FrameTimer::Get().GetFrameTime(), 0.0f);
    EXPECT_FALSE(latecomer->IsPending());
    stage.Close();
  }
  FrameTimer::Get().SetClock(nullptr, nullptr);
}

TEST(GameEngineKnownAnswers, ResetCodeVersionAndBranch) {
  EXPECT_EQ(GameEngine::GetResetCode(), 0x10u);
  struct Case {
    uint32_t mBits;
    bool mbReplace;
    uint32_t mExpected;
  };
  // The field 0x70 is overwritten by a replacing write; other bits are kept.
  const Case cases[] = {
      {0x20, true, 0x20}, {0x01, false, 0x21}, {0x40, true, 0x41}, {0x10, false, 0x51}, {0x00, true, 0x01},
  };
  for (const Case& c : cases) {
    GameEngine::SetResetFlags(c.mBits, c.mbReplace);
    EXPECT_EQ(GameEngine::GetResetCode(), c.mExpected) << c.mBits;
  }
  GameEngine::SetResetUserBit(0, true);
  GameEngine::SetResetUserBit(7, true);
  GameEngine::SetResetUserBit(8, true);   // ignored
  GameEngine::SetResetUserBit(-1, true);  // ignored
  EXPECT_EQ(GameEngine::GetResetCode(), 0x01u | 0x100u | 0x8000u);
  EXPECT_TRUE(GameEngine::GetResetUserBit(7));
  EXPECT_FALSE(GameEngine::GetResetUserBit(8));
  EXPECT_FALSE(GameEngine::GetResetUserBit(1));
  GameEngine::SetResetUserBit(7, false);
  EXPECT_FALSE(GameEngine::GetResetUserBit(7));
  EXPECT_FALSE(GameEngine::NeedsReset());

  EXPECT_STREQ(GameEngine::GetVersionString().c_str(), "1.0.0.3");
  EXPECT_STREQ(GameEngine::GetBuildBranch().c_str(), "default");
}

TEST(GameEngineKnownAnswers, TheGameNameKeeps511BytesAndNeverSplitsACharacter) {
  struct Case {
    std::string mName;
    size_t mKept;
  };
  const Case cases[] = {
      {std::string(600, 'a'), 511},
      {std::string(511, 'a'), 511},
      {std::string(510, 'a') + "\xC3\xA9", 510},         // a two-byte character across the limit
      {std::string(509, 'a') + "\xC3\xA9" + "b", 511},    // one that fits
      {std::string(509, 'a') + "\xE2\x82\xAC", 509},     // a three-byte one cut after two bytes
      {"", 0},
  };
  for (const Case& c : cases) {
    GameEngine::SetGameName(c.mName.c_str());
    EXPECT_EQ(std::strlen(GameEngine::GetGameName()), c.mKept) << c.mName.size();
    EXPECT_EQ(std::string(GameEngine::GetGameName()), c.mName.substr(0, c.mKept));
  }
  GameEngine::SetGameName(nullptr);
  EXPECT_STREQ(GameEngine::GetGameName(), "");
}

}  // namespace
