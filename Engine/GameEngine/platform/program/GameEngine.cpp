// GameEngine: the process entry's outer loop, start-up, run, shutdown and
// restart, the pause state and the process-wide state that survives a
// restart.
//
// Each numbered step of start-up and shutdown reports its name to the step
// trace before it runs.
#include "platform/program/GameEngine.h"

#include "script/LuaReference.h"

#include <unistd.h>

#include <cstdlib>

#include "CrashHandler/CrashHandler.h"
#include "MessageBox/MessageBox.h"
#include "chore/ActingPaletteClass.h"
#include "chore/ChoreInst.h"
#include "chore/InverseKinematicsBase.h"
#include "core/Blowfish.h"
#include "core/EngineKeys.h"
#include "core/ScratchStack.h"
#include "gamelogic/EventLogFileMgr.h"
#include "gamelogic/EventLogMgr.h"
#include "gamelogic/EventLogStore.h"
#include "gamelogic/EventLogUploadMgr.h"
#include "gamelogic/SessionEventLog.h"
#include "gamelogic/GameLogic.h"
#include "gamelogic/SaveLoadManager.h"
#include "dialog/dlg/Dlg.h"
#include "dialog/dlg/DlgManager.h"
#include "dialog/dlg/NoteCategory.h"
#include "dialog/legacy/DialogManager.h"
#include "dialog/legacy/DialogUI.h"
#include "dialog/legacy/LegacyDialogHooks.h"
#include "handles/HandleTable.h"
#include "handles/ObjectCacheManager.h"
#include "online/Http_Curl.h"
#include "online/KVXMail.h"
#include "online/NetworkCloudSyncFileManager.h"
#include "online/NetworkResourceMgr.h"
#include "online/OnlineAccount.h"
#include "online/SyncFs.h"
#include "platform/program/Application.h"
#include "platform/base/Console.h"
#include "platform/program/Cursor.h"
#include "platform/program/EngineServiceHooks.h"
#include "animation/playback/PlaybackController.h"
#include "platform/base/FrameTimer.h"
#include "platform/program/GameWindow.h"
#include "platform/base/JobMemory.h"
#include "platform/base/JobRequest.h"
#include "platform/program/InputDevices.h"
#include "platform/program/InputMapper.h"
#include "platform/program/KVPlatform.h"
#include "platform/base/OnesTable.h"
#include "platform/program/PlatformInputMapper.h"
#include "platform/program/ScriptLayerHooks.h"  // the script layer
#include "platform/program/Platform_Linux.h"
#include "platform/base/Thread.h"
#include "platform/base/ThreadPool.h"
#include "platform/base/Timer.h"
#include "render/device/DynamicDrawData.h"
#include "platform/program/FrameCpuLog.h"
#include "render/device/FrameCapture.h"
#include "render/device/R7RenderResource.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderLog.h"
#include "render/device/RenderThread.h"
#include "render/device/SharedParameterBlockCache.h"
#include "render/device/StaticRenderResources.h"
#include "resources/AsyncLoadManager.h"
#include "resources/AsyncStreamManager.h"
#include "resources/ContainerCache.h"
#include "resources/DataStreamMemory.h"
#include "resources/ResourceAddress.h"
#include "resources/ResourceDirectory.h"
#include "resources/ResourceFramer.h"
#include "resources/ResourceLogicalLocation.h"
#include "resources/ResourcePatchSet.h"
#include "resources/ResourceUserSpace.h"
#include "scene/AgentModules.h"
#include "scene/Scene.h"
#include "simulation/ik/IKSkeleton.h"
#include "sound/SoundSystem.h"
#include "text/language/LanguageDatabase.h"
#include "text/language/LanguageScriptHooks.h"
#include "text/subtitles/SubtitleHooks.h"

// The agent modules of the subsystems above the scene.
#include "platform/program/ProgramAgentModules.h"

namespace {

// --- Lifecycle state ---------------------------------------------------------------------------

bool gInitialized = false;
bool gRestartRequested = false;
bool gRenderSystemKept = false;  // the last shutdown was a restart that kept the render system
bool gPaused = false;
const char* gCommandLine = nullptr;          // only while Initialize runs
int64_t gEngineStartTime = 0;
GameWindow* gGameWindow = nullptr;           // kept across a restart
ConsoleBase* gConsole = nullptr;
uint32_t gResetCode = GameEngine::kInitialResetCode;

// What the platform asks of the engine.
KVPlatform::EngineHooks PlatformHooks() {
  KVPlatform::EngineHooks hooks;
  hooks.mGetExecutablePath = [] { return String(GameEngine::GetExecutablePath()); };
  hooks.mGetVersionString = &GameEngine::GetVersionString;
  hooks.mRequestRestart = &GameEngine::RequestRestart;
  hooks.mIsRestartRequested = &GameEngine::IsRestartRequested;
  return hooks;
}

// The build this program was made from (fixed when it is built).
constexpr const char* kBuildIdentifier = "0000000000000000000000000000000000000000";

// Destroys the native window and forgets (deletes) the window object. Only
// after the render thread has stopped and the device is released: with GL
// the device's context lives on the native window (see GameEngine::Run).
void DestroyGameWindow() {
  if (!gGameWindow) return;
  gGameWindow->Destroy();
  delete gGameWindow;
  gGameWindow = nullptr;
}

}  // namespace

// The crash report names the build; dumps go into the working folder.
void InstallCrashHandler() {
  const String comment = String::Format("%s - %s - %s", GameEngine::GetBuildBranch().c_str(), "Autobuild",
                                        kBuildIdentifier);
  const String program = String(GameEngine::GetExecutablePath()).FileName();
  CrashHandlerSettings settings;
  settings.mProgramName = program.c_str();
  settings.mComment = comment.c_str();
  CrashHandlerInstall(settings);  // copies both texts
}

// --- Entry and outer loop ---------------------------------------------------------------------

void GameEngine::Main(const char* commandLine) {
  InstallCrashHandler();
  const int32_t code = RunMain(commandLine);
  // The normal exit: the exit-time destructors of the globals run.
  std::exit(code);
}

namespace {
// The device, its features, the effects and the render thread that a
// restart kept, when the next start-up cannot use them (or never comes).
void ReleaseKeptRenderSystem() {
  if (!gRenderSystemKept) return;
  gRenderSystemKept = false;
  RenderThread::WaitForIdle();
  RenderDevice::Shutdown();
  RenderThread::Stop();
  RenderDevice::ShutdownRenderFeatures();
  RenderDevice::ShutdownEffects();
  R7RenderResource::ShutdownRegistry();
}
}  // namespace

int32_t GameEngine::RunMain(const char* commandLine) {
  for (;;) {
    Thread::InitializeThreadData();
    if (!gInitialized) {
      EngineStep("GameEngine::Initialize");
      Initialize(commandLine);
    }
    gRestartRequested = false;
    int32_t exitCode = 0;
    if (gInitialized) {
      EngineStep("ScriptManager::SetPendingStartupScript");
      GetEngineServiceHooks().mpSetPendingStartupScript("_boot.lua", false);
      gCommandLine = nullptr;
      EngineStep("GameEngine::Run");
      exitCode = Run();
    }
    if (!gRestartRequested) {
      EngineStep("EventLogMgr::BeginEvent");
      EventLogMgr::BeginEvent("GameEngine", __LINE__);
      EventLogMgr::AddEventDatumInt("Engine Shutdown", static_cast<int64_t>(FrameTimer::Get().GetTotalTime()), 10, 2);
      EventLogMgr::EndEvent();
    }
    EngineStep("GameEngine::Shutdown");
    Shutdown();
    if (!gRestartRequested) {
      // A restart whose start-up failed before the render system: what the
      // restart kept goes with the process.
      ReleaseKeptRenderSystem();
      return exitCode;
    }
    Application::SetQuit(false);
  }
}

bool GameEngine::Initialize(const char* commandLine) {
  EngineServiceHooks& hooks = GetEngineServiceHooks();
  // The script layer: what it asks of the program and of the subsystems
  // above it is answered from here on, before any script can run.
  InstallScriptLayerHooks();
  InstallSubtitleHooks();
  InstallLanguageScriptHooks();
  InstallLegacyDialogHooks();
  // Before anything can open a scene or bind the module files; a restart
  // registers the same functions again.
  RegisterEngineAgentModules();
  EngineStep("Store the command line");  // 1
  gCommandLine = commandLine;
  EngineStep("GetSystemTimeSeconds");  // 2
  if (gEngineStartTime == 0) gEngineStartTime = GetSystemTimeSeconds();
  EngineStep("Thread::ShutdownThreadData");  // 3
  if (Thread::GetThreadLocalData()) Thread::ShutdownThreadData();
  EngineStep("ScratchStack::CreateMainThreadStack");  // 4
  Thread::InitializeThreadData();
  ScratchStack::CreateMainThreadStack();
  EngineStep("Thread::InitializeThreadData");  // 5
  Thread::InitializeThreadData();
  EngineStep("ResourceAddress::InitializeLock");  // 6
  ResourceAddress::InitializeInterning();
  EngineStep("EventLogMgr::Create");  // 7
  EventLogMgr::Create();
  SessionEventLog::SetBootTime(gEngineStartTime);
  EngineStep("RegisterEngineTypes");  // 8
  hooks.mpRegisterEngineTypes();
  // Animation and scene rendering reach the chores, the IK controllers, the
  // IK solver and the save indicator, which stand above them, through hooks
  // that those subsystems fill.
  InstallAnimationChoreHooks();
  InstallIKControllerHooks();
  InstallIKSkeletonHooks();
  InstallSaveIndicatorHooks();
  EngineStep("FrameTimer::ResetClock");  // 9
  FrameTimer::Get().ResetClock();
  EngineStep("ConsoleBase::ConsoleBase");  // 10
  gConsole = new ConsoleBase;
  ConsoleBase::SetEngineConsole(gConsole);
  EngineStep("HandleTable::CreateHandleTable");  // 11
  HandleTable::CreateHandleTable();
  EngineStep("ObjectCacheManager::ObjectCacheManager");  // 12
  ObjectCacheManager::Create();
  EngineStep("KVPlatform::Create");  // 13
  KVPlatform::SetEngineHooks(PlatformHooks());
  KVPlatform::Create();
  EngineStep("ThreadPool::CreateDefaultPools");  // 14
  ThreadPool::CreateDefaultPools();
  EngineStep("JobMemory::Create");  // 15
  JobMemory::Create();
  JobRequestProcessor::Create();
  EngineStep("DataStream_Container::CreateThreadCache");  // 16
  ContainerCache::Create();
  EngineStep("ResourceFramer::Initialize");  // 17
  ResourceFramer::Create();
  EngineStep("AsyncStreamManager::Initialize");  // 18
  AsyncStreamManager::Create();
  EngineStep("WebClient::Initialize");  // 19
  // The authorities the HTTP client trusts: the system's, or those of the
  // file ENGINE_HTTP_AUTHORITY_FILE names (a private service's own).
  // Certificates are verified either way.
  if (const char* authorities = std::getenv("ENGINE_HTTP_AUTHORITY_FILE"); authorities && *authorities) {
    HttpConfiguration configuration = HttpGetConfiguration();
    configuration.mAuthorityFile = String(authorities);
    HttpSetConfiguration(configuration);
  }
  HttpInitialize();
  EngineStep("Blowfish::InitializeEngineInstance");  // 20
  Blowfish::InitSharedInstance();
  EngineStep("ObjectCacheManager::AddPropertySet");  // 21
  CreatePreferences();
  EngineStep("GameEngine::InitializeRenderSystem");  // 22
  // The render layer: its script function Render runs the frame's render
  // step at once.
  ProgramServices::SetRenderStep(&Rendering);
  InitializeRenderSystem();
  EngineStep("ResourceLogicalLocation::CreateRoot");  // 23
  ResourceLogicalLocation::CreateMaster();
  EngineStep("SetFeatureLevel");  // 24
  SetFeatureLevel(4);
  EngineStep("KVPlatform::CollectDataDirectories");  // 25
  if (KVPlatform* platform = KVPlatform::Get()) platform->CollectDataDirectories();
  EngineStep("NetworkCloudSyncFileManager::Initialize");  // 26
  NetworkCloudSyncFileManager::Create();
  EngineStep("ResourceUserSpace::Initialize");  // 27
  ResourceUserSpace::Initialize();
  EngineStep("ResourceFramer::RunStartupScripts");  // 28
  if (ResourceFramer* framer = ResourceFramer::Get()) framer->Startup();
  EngineStep("KVPlatform::LoadPlatformSettings");  // 29
  if (KVPlatform* platform = KVPlatform::Get()) platform->LoadPlatformSettings();
  EngineStep("GameEngine::InitializeUserLocation");  // 30
  InitializeUserLocation();
  EngineStep("GameEngine::InitializeTempLocations");  // 31
  InitializeTempLocations();
  EngineStep("GameEngine::LoadPreferences");  // 32
  LoadPreferences();
  EngineStep("GameEngine::LoadProjectProperties");  // 33
  LoadProjectProperties();
  ApplyEngineKeys();
  EngineStep("PropertySet::AttachGlobalSwitches");  // 34
  if (PropertySet* preferences = GetPreferences().Get()) PropertySet::RegisterPreferenceCallbacks(*preferences);
  EngineStep("OnlineAccount::Initialize");  // 35
  OnlineAccount::Create();
  NetworkResourceMgr::Create();
  EngineStep("AsyncObjectLoader::Initialize");  // 36
  AsyncLoadManager::Initialize();
  EngineStep("EventStorageManager::Initialize");  // 37
  EventLogFileMgr::Create();
  EventLogUploadMgr::Create();
  EventLogUploadMgr::SetConnectionTest([] {
    KVPlatform* platform = KVPlatform::Get();
    return platform && platform->IsConnectedToInternet();
  });
  EventLogStoreMgr::Create();
  if (KVPlatform* platform = KVPlatform::Get(); platform && platform->IsUserSpaceAvailable()) {
    SessionEventLog::OpenEngineLog();
  }
  EngineStep("SoundSystem::Initialize");  // 38
  // A library that cannot start leaves the game running with sound off.
  SoundSystem::Create(FrameCapture::IsActive() ? std::getenv("ENGINE_CAPTURE_AUDIO") : nullptr);
  EngineStep("RawMouseInput::Initialize");  // 39
  RawMouseInput::Initialize();
  DirectInputController::Initialize();
  EngineStep("PlatformInputMapper::Initialize");  // 40
  PlatformInputMapper::Initialize();
  EngineStep("LoadAgentModuleProps");  // 41
  LoadAgentModuleProps();
  EngineStep("InitOnesTable");  // 42
  InitOnesTable();
  Cursor::CreateFirst();
  EngineStep("SaveLoadManager::LoadRuntimeGameLogic");  // 43
  GameLogic::Initialize();
  EngineStep("SaveLoadManager::Initialize");  // 44
  SaveLoadManager::Initialize();
  EngineStep("GameEngine::ConnectPreferences");  // 45
  ConnectPreferences();
  EngineStep("ScriptManager::Initialize");  // 46
  hooks.mpScriptInitialize(false, true);
  EngineStep("ScriptManager::RunScriptFile");  // 47
  hooks.mpRunScriptFile("_project.lua");
  EngineStep("Dlg::Is20SystemEnabled");  // 48
  DlgManager::Create();  // only when the node-dialog system is on
  EngineStep("Thread::GetThreadLocalData");  // 49
  Thread::GetThreadLocalData();
  gInitialized = true;
  return true;
}

int32_t GameEngine::Run() {
  if (!Application::Start()) {
    MessageBoxShow("The application failed to intialize.", "Kestrove Games");
    return 1;
  }
  if (gGameWindow) gGameWindow->Show(true);
  Application::Run();
  // From here on a render thread that stops answering (a draw that never
  // returns from the driver) must not hold the program open.
  RenderThread::LimitWaits(RenderThread::kShutdownWaitMs);
  GetEngineServiceHooks().mpScriptShutdown();
  Scene::RemoveAllScenes();
  // The game window only disappears here; it is destroyed by Shutdown.
  // The render thread may still be drawing its last frames, and its GL
  // context lives on the native window: a window destroyed under it leaves
  // the thread in a draw that never returns. So the window outlives the
  // render thread, and goes once the thread has stopped and the device has
  // let go of its context.
  if (!gRestartRequested && gGameWindow) gGameWindow->Show(false);
  return 0;
}

void GameEngine::Shutdown() {
  if (!gInitialized) return;
  EngineServiceHooks& hooks = GetEngineServiceHooks();
  RenderThread::LimitWaits(RenderThread::kShutdownWaitMs);  // also when Run never ran its loop
  EngineStep("KVPlatform::Shutdown");  // 1
  if (KVPlatform* platform = KVPlatform::Get()) platform->Shutdown();
  EngineStep("Usage counters");  // 2
  PropertySet* preferences = GetPreferences().Get();
  if (!gRestartRequested && preferences) {
    int32_t shutdowns = 0;
    preferences->GetKeyValue<int32_t>(Symbol("Usage Shutdown Count"), &shutdowns, 1);
    ++shutdowns;
    preferences->SetKeyValue<int32_t>(Symbol("Usage Shutdown Count"), &shutdowns, true);
    const float session = FrameTimer::Get().GetTotalTime();
    preferences->SetKeyValue<float>(Symbol("Usage Session Execution Time"), &session, true);
    float total = 0.0f;
    preferences->GetKeyValue<float>(Symbol("Usage Total Execution Time"), &total, 1);
    total += session;
    preferences->SetKeyValue<float>(Symbol("Usage Total Execution Time"), &total, true);
  }
  EngineStep("PropertySet::DetachGlobalSwitches");  // 3
  if (preferences) PropertySet::UnregisterPreferenceCallbacks(*preferences);
  EngineStep("GameEngine::SavePreferences");  // 4
  if (preferences) {
    const float perLetter = 0.075f;
    const float minSeconds = 1.0f;
    preferences->SetKeyValue<float>(Symbol("Timed Text Seconds Per Letter"), &perLetter, true);
    preferences->SetKeyValue<float>(Symbol("Timed Text Min Seconds"), &minSeconds, true);
  }
  SavePreferences();
  EngineStep("LUAFunction::ReleaseAll");  // 5
  const String shutdownCallback(ProgramServices::GetShutdownCallback());
  if (!shutdownCallback.empty()) hooks.mpCallShutdownCallback(shutdownCallback.c_str());
  ProgramServices::RegisterShutdownCallback(nullptr);
  hooks.mpReleaseLuaFunctions();
  EngineStep("Scene::RemoveAllScenes");  // 6
  Scene::RemoveAllScenes();
  EngineStep("EventLog_Store::ShutdownRegistry");  // 7
  EventLogStoreMgr::Destroy();
  EventLogFileMgr::Destroy();
  EventLogUploadMgr::Destroy();
  EventLogUploadMgr::SetConnectionTest(nullptr);
  EngineStep("LanguageDatabase::GetGameLangDB");  // 8
  // Unpins the game database and clears it at once, which is also the
  // database's shutdown: the frames have stopped, and nothing shows a line again.
  LanguageDatabase::ReleaseGameLangDB();
  EngineStep("InputMapper::Shutdown");  // 9
  InputMapper::Shutdown();
  PlaybackController::KillAll();
  EngineStep("PropertySet::ProcessDeferredCallbacks");  // 10
  PropertySet::ProcessDeferredCallbacks();
  if (!Dlg::Is20SystemEnabled()) DialogManager::Clear();
  PropertySet::ProcessDeferredCallbacks();
  EngineStep("ScriptManager::Shutdown");  // 11
  hooks.mpResetSuspendCallback();
  hooks.mpScriptShutdown();
  hooks.mpReleaseLuaReferences();
  EngineStep("PaletteClassMonitor::ShutdownAll");  // 12
  ActingPaletteClass::ClearAllStatuses();
  EngineStep("DialogManager::Shutdown");  // 13
  if (!Dlg::Is20SystemEnabled()) {
    DialogUI::Reset();
    DialogManager::Shutdown();
  }
  EngineStep("DlgManager::Shutdown");  // 14
  // From here no script and no frame runs, so the order of these releases
  // cannot be seen; the game logic goes after the module sets it sits on.
  DlgManager::Destroy();
  DialogManager::ReleaseGlobalPropertySet();
  PlaybackController::DeleteReleased();
  ReleaseAgentModuleProps();
  GameLogic::Release();
  SaveLoadManager::Shutdown();
  EngineStep("Cursor::DestroyAll");  // 15
  Cursor::DestroyAll();
  PlatformInputMapper::Shutdown();
  DirectInputController::Shutdown();
  RawMouseInput::Shutdown();
  KVPlatform::ReleasePlatformSettings();
  PlaybackController::DeleteReleased();
  EngineStep("RenderDevice::ReleaseRenderPrefs");  // 16
  RenderDevice::RenderPrefs::Unbind();
  RenderDevice::ReleaseEffectHandles();
  AsyncLoadManager::Shutdown();
  EngineStep("ObjectCacheManager::UnloadAll");  // 17
  // The static textures live in the cache; unlocked now, they go with the
  // rest while the device can still release them. Frames still in flight
  // bind the black one to every sampler without a texture of its own, and
  // such a binding carries no frame stamp: the thread finishes them first.
  RenderThread::WaitForIdle();
  StaticRenderResources::ReleaseTextures();
  // Passes until one unloads nothing: an object unloaded late in a pass (a
  // mesh) lets go of the locks it held on records the pass had already
  // passed (its property set).
  if (ObjectCacheManager* cache = ObjectCacheManager::Get()) cache->FlushAll();
  EngineStep("GameEngine::CancelPendingSaves");  // 18
  CancelPendingSaves();
  EngineStep("RenderThread::FreeFrameInfo");  // 19
  // The pooled per-frame buffers and the static resources go first, while
  // the device and its thread can still release what they hold. Frames still
  // in flight may draw with the static shapes, whose buffers carry no frame
  // stamp: the thread finishes them before the resources are handed over.
  RenderThread::WaitForIdle();
  StaticRenderResources::Destroy();
  // Once the thread is idle no frame can use them: what the last frames
  // handed to the deferred release goes now, on the thread that owns the
  // device, before the device itself.
  RenderThread::WaitForIdle();
  RenderThread::RunOnRenderThread([](void*) { R7RenderResource::DeleteQueued(~uint64_t{0}); }, nullptr);
  // A restart keeps the device, its render features, the effect system and
  // the render thread (the window stays too); only what the run made with
  // them goes. A thread that stopped answering is not worth keeping.
  const bool keepRenderSystem = gRestartRequested && gGameWindow && gGameWindow->GetHandle() != 0 &&
                                RenderThread::IsCreated() && !RenderThread::IsStuck() &&
                                RenderDevice::GetDevice() != nullptr;
  if (!keepRenderSystem) {
    // The device goes while its thread still runs: its release happens there.
    RenderDevice::Shutdown();
    RenderThread::Stop();
  }
  EngineStep("RenderDevice::DestroyEffectManager");  // 20
  // The render layer: no render step until the next start-up sets it.
  ProgramServices::SetRenderStep(nullptr);
  SharedParameterBlockCache::Destroy();
  if (keepRenderSystem) {
    RenderDevice::ClearRunLists();
  } else {
    RenderDevice::ShutdownRenderFeatures();
    RenderDevice::ShutdownEffects();
  }
  gRenderSystemKept = keepRenderSystem;
  EngineStep("SoundSystem::Shutdown");  // 21
  SoundSystem::Destroy();
  PlaybackController::DeleteReleased();
  EngineStep("NoteCollection::ClearRegistry");  // 22
  NoteCategory::ClearRegistry();
  EngineStep("Application::Shutdown");  // 23
  Application::Shutdown();
  EngineStep("GameWindow::Destroy");  // 24
  // The render thread has stopped and the device is released (step 19):
  // the window the device drew into can go now.
  if (!gRestartRequested) DestroyGameWindow();
  EngineStep("WebClient::Shutdown");  // 25
  // Transfers still running abort at their next progress report.
  HttpShutdown();
  // Session-log uploads that finished since the event-log services went
  // (step 7) reach the deletion list now that no more can finish.
  EventLogFileMgr::SaveLateUploads();
  OnlineAccount::Destroy();
  NetworkResourceMgr::Destroy();
  NetworkCloudSyncFileManager::Destroy();
  SyncFs::Manager::Destroy();
  ResourceUserSpace::Shutdown();
  Blowfish::ReleaseInstance();
  // The project's keys were the run's: a next start keys with the defaults
  // until it has read its own settings.
  SetEngineCipherKey(nullptr);
  SetTextHashKey(nullptr, 0);
  EngineStep("HandleTable::DestroyHandleTable");  // 26
  ReleasePreferences();
  if (ObjectCacheManager* cache = ObjectCacheManager::Get()) cache->Shutdown();
  HandleTable::DestroyHandleTable();
  // The kept device's own resources (targets, per-frame buffers) stay
  // listed for the next run.
  if (!gRenderSystemKept) R7RenderResource::ShutdownRegistry();
  EngineStep("ResourceFramer::Shutdown");  // 27
  ResourceFramer::Destroy();
  ResourcePatchSet::DestroyAll();
  ResourceLogicalLocation::ShutdownAll();
  // A sync job that outlived its waits (step 25) still reads its folders
  // through their directories: while it runs they all stay, and the process
  // ends with them.
  if (!SyncFs::Manager::IsJobLeftRunning()) ResourceDirectory::DeleteAll();
  if (KVXMail* mail = GetMailService()) mail->Shutdown();
  ResourceLogicalLocation::ForgetMaster();
  AsyncStreamManager::Destroy();
  ContainerCache::Destroy();
  MemoryStreamPagePool::ReleaseAll();
  EngineStep("ThreadPool::DestroyDefaultPools");  // 28
  ThreadPool::DestroyDefaultPools();
  JobRequestProcessor::Destroy();
  KVPlatform::Destroy();
  JobMemory::Destroy();
  EngineStep("MetaClassDescription::ShutdownAll");  // 29
  MetaClassDescription::ShutdownRegistry();
  EngineStep("ConsoleBase::~ConsoleBase");  // 30
  ConsoleBase::SetEngineConsole(nullptr);
  delete gConsole;
  gConsole = nullptr;
  EngineStep("Thread::ShutdownThreadData");  // 31
  EventLogMgr::Destroy();
  ResourceAddress::ShutdownInterning();
  Thread::ShutdownThreadData();
  EngineStep("Clear the initialised flag");  // 32
  gInitialized = false;
  // The script layer: nothing it asks of the program is answered any more.
  ClearScriptLayerHooks();
  ClearSubtitleHooks();
  ClearLegacyDialogHooks();
  ClearLanguageScriptHooks();
}

bool GameEngine::IsInitialized() { return gInitialized; }

void GameEngine::RequestRestart() { gRestartRequested = true; }

bool GameEngine::IsRestartRequested() { return gRestartRequested; }

void GameEngine::SetPaused(bool paused) {
  if (paused == gPaused) return;
  gPaused = paused;
  EngineServiceHooks& hooks = GetEngineServiceHooks();
  if (paused) {
    if (hooks.mpHasLuaState()) hooks.mpCallSuspendCallback(true);
    if (SoundSystem* sound = SoundSystem::Get()) {
      sound->PauseSystem(true);
      sound->MuteSystem(true);
    }
    return;
  }
  SoundSystem* sound = SoundSystem::Get();
  if (sound) sound->PauseSystem(false);
  // Each controller tree's time counts as set from outside, so its sounds
  // catch up: the flag goes on the root of every controller.
  LinkedList<PlaybackController, 0>& controllers = PlaybackController::GetList();
  for (PlaybackController* c = controllers.GetHead(); c; c = LinkedList<PlaybackController, 0>::Next(c)) {
    if (Ptr<PlaybackController> root = c->GetRoot()) root->SetFlag(PlaybackController::eTimeSet);
  }
  if (sound) sound->MuteSystem(false);
  PerformanceTimer::Initialize();
  ObjectCacheManager::ResetResponsivenessTimers();  // the time spent paused is no load time
  RaiseRenderSkipCount(kResumeRenderSkip);
  if (hooks.mpHasLuaState()) hooks.mpCallSuspendCallback(false);
}

bool GameEngine::IsPaused() { return gPaused; }

void GameEngine::InitializeRenderSystem() {
  const bool keepWindow = gGameWindow && gGameWindow->GetHandle() != 0;  // kept across a restart
  if (gRenderSystemKept && !(keepWindow && RenderThread::IsCreated() && RenderDevice::GetDevice()))
    ReleaseKeptRenderSystem();                     // not usable as it was kept: made again below
  // The render-state and sampler-state field tables are compile-time constants.
  R7RenderResource::InitRegistry();
  RenderDevice::RenderPrefs::Bind();
  if (!keepWindow) {
    delete gGameWindow;
    gGameWindow = new GameWindow;
  }
  FrameCapture::Configure();
  FrameCpuLog::Configure();
  if (gRenderSystemKept) {
    // After a restart the device, its features, the effects and the render
    // thread still exist. The thread's waits are no longer the shutdown's;
    // the device's keys are bound to the new preferences; the static
    // resources lived in the object cache and are made again, and the
    // samplers' default then names the new black texture.
    gRenderSystemKept = false;
    RenderThread::LimitWaits(0);
    if (PropertySet* preferences = GetPreferences().Get()) RenderDevice::RenderPrefs::BindDeviceKeys(*preferences);
    StaticRenderResources::CreateTextures();
    RenderDevice::RefreshEffectDefaults();
    StaticRenderResources::Create();
    SharedParameterBlockCache::Create();
    return;
  }
  RenderThread::Stop();
  // The render thread owns the device: it runs before the device is made, so
  // that the device's creation already happens on it.
  RenderThread::Start();
  // A window without a desktop behind it renders headless.
  if (!RenderDevice::CreateDevice(gGameWindow->HasDisplay() ? gGameWindow->GetHandle() : 0)) {
    RenderLog("the graphics device could not be created");
    if (KVPlatform* platform = KVPlatform::Get()) platform->FatalError(eFatalError_Graphics);
    return;
  }
  RenderDevice::InitRenderFeatures();
  // The white and black textures come before the effects: the parameter
  // catalogue resolves the black one. The rest of the static resources
  // follow the effects.
  StaticRenderResources::CreateTextures();
  if (!RenderDevice::InitEffects()) {
    RenderLog("the effect system could not be started");
    if (KVPlatform* platform = KVPlatform::Get()) platform->FatalError(eFatalError_Graphics);
    return;
  }
  StaticRenderResources::Create();
  SharedParameterBlockCache::Create();
}

bool GameEngine::IsRunningFromCommandLine() { return gCommandLine != nullptr && gCommandLine[0] != '\0'; }

GameWindow* GameEngine::GetGameWindow() { return gGameWindow; }

// --- Program identity -------------------------------------------------------------------------

void GameEngine::SetExecutablePath(const char* path) { ProgramServices::SetExecutablePath(path); }

const char* GameEngine::GetExecutablePath() { return ProgramServices::GetExecutablePath(); }

String GameEngine::GetModulePath() {
  char path[1024];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return String(GetExecutablePath());
  path[length] = '\0';
  return String(path);
}

String GameEngine::GetVersionString() { return String("1.0.0.3"); }

String GameEngine::GetBuildBranch() { return String("default"); }

int64_t GameEngine::GetEngineStartTime() { return gEngineStartTime; }

// --- Reset code -------------------------------------------------------------------------------

void GameEngine::SetResetFlags(uint32_t bits, bool replace) {
  gResetCode = replace ? (bits | (gResetCode & ~kResetFieldMask)) : (gResetCode | bits);
}

void GameEngine::SetResetUserBit(int32_t n, bool value) {
  if (n < 0 || n > 7) return;
  const uint32_t bit = 1u << (n + 8);
  gResetCode = value ? (gResetCode | bit) : (gResetCode & ~bit);
}

bool GameEngine::GetResetUserBit(int32_t n) {
  if (n < 0 || n > 7) return false;
  return (gResetCode >> (n + 8)) & 1u;
}

uint32_t GameEngine::GetResetCode() { return gResetCode; }

// --- Game name and callbacks --------------------------------------------------------------------

void GameEngine::SetGameName(const char* name) { ProgramServices::SetGameName(name); }

const char* GameEngine::GetGameName() { return ProgramServices::GetGameName(); }

void GameEngine::RegisterShutdownCallback(const char* functionName) {
  ProgramServices::RegisterShutdownCallback(functionName);
}

// The reference the program's services hold (an empty one until a script
// registers its own); shutdown empties it before the Lua state closes.
LuaReference& GameEngine::GetSuspendCallback() {
  if (!ProgramServices::GetSuspendCallback()) ProgramServices::RegisterSuspendCallback(std::make_shared<LuaReference>());
  return *ProgramServices::GetSuspendCallback();
}

void GameEngine::RegisterSuspendCallback(const LuaReference& callback) { GetSuspendCallback() = callback; }
