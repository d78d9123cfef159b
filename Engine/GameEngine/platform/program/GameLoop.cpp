// GameLoop: the application loop, the engine frame (GameEngine::Loop) and the
// frame's render step.
//
// Each step of the frame reports its name to the step trace before it runs.
#include "chore/ChoreInst.h"
#include "chore/WalkAnimator.h"
#include "dialog/legacy/DialogManager.h"
#include "containers/Periodic.h"
#include "core/PerfCounter.h"
#include "gamelogic/EventLogFileMgr.h"
#include "gamelogic/SaveLoadManager.h"
#include "gamelogic/EventLogMgr.h"
#include "handles/FrameCounters.h"
#include "handles/PropertySet.h"
#include "handles/ObjectCacheManager.h"
#include "navigation/NavCam.h"
#include "platform/program/Application.h"
#include "platform/program/Cursor.h"
#include "platform/program/FrameCpuLog.h"
#include "platform/program/EngineServiceHooks.h"
#include "animation/playback/AnimationManager.h"
#include "animation/playback/PlaybackController.h"
#include "platform/base/FrameTimer.h"
#include "platform/program/GameEngine.h"
#include "platform/program/GameWindow.h"
#include "platform/program/InputMapper.h"
#include "platform/program/KVPlatform.h"
#include "platform/program/SteamIntegration.h"
#include "platform/program/PendingSystemMessages.h"
#include "platform/base/Thread.h"
#include "render/device/FrameCapture.h"
#include "render/device/R7EffectPreloadManager.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderThread.h"
#include "render/scene/RenderSceneFrame.h"
#include "online/NetworkCloudSyncFileManager.h"
#include "resources/AsyncLoadManager.h"
#include "resources/AsyncStreamManager.h"
#include "resources/ResourceUserSpace.h"
#include "scene/Agent.h"
#include "scene/Mover.h"
#include "scene/Scene.h"
#include "scene/Trigger.h"
#include "sound/SoundSystem.h"

namespace {

// Application state.
bool gQuit = false;
// The last visibility passed to ShowSystemCursor. RunTurn compares against it, so the window is
// told only when the wanted state changes.
bool gSystemCursorShown = true;
// Start and Shutdown guard themselves with this pair of flags: Start sets one and clears the
// other, Shutdown does the reverse, so the application can be started again after a shutdown.
bool gStarted = false;
bool gShutDown = false;

// Frame state.
int32_t gRenderNesting = 0;
// Off until SetPostUpdateEnabled turns it on. The frame also checks that the script function
// exists before calling it.
bool gPostUpdateEnabled = false;
GameEngine::RenderCounters gRenderCounters;

// In the lParam of a key-down message this bit says that the key was already down, which marks the
// message as an auto-repeat.
constexpr uint32_t kKeyRepeatBit = 1u << 30;

}  // namespace

// --- Application --------------------------------------------------------------------------------

bool Application::Start() {
  // Cleared before the early return, so even a repeated Start drops a quit request left by an
  // earlier run.
  gQuit = false;
  if (gStarted) return true;
  // The timer resolution, the threading model and the common controls of the
  // window framework need nothing on this platform.
  KVPlatform* platform = KVPlatform::Get();
  // A refusal returns before gStarted is set, so a later Start makes the check again. Without a
  // platform object the check is skipped.
  if (platform && !platform->VerifyAccess()) return false;
  gStarted = true;
  gShutDown = false;
  return true;
}

// Clears the quit flag on entry, so a quit set before Run has no effect. The flag is tested only
// between turns: the turn that sets it still runs to its end, message pump included.
void Application::Run() {
  gQuit = false;
  while (!gQuit) RunTurn();
}

void Application::RunTurn() {
  if (!GameEngine::IsPaused()) {
    // The frame in which a restart is requested is completed first. A request that arrives later
    // in the turn, for example while messages are pumped, is noticed after the next frame.
    if (!GameEngine::Loop() || GameEngine::IsRestartRequested()) gQuit = true;
  } else {
    // The render thread keeps executing (and deleting) while paused.
    RenderThread::SubmitFrame();
    ++gRenderCounters.mSubmittedFrames;
  }
  if (KVPlatform* platform = KVPlatform::Get()) platform->Update();
  // Loop has its own completion step, but Loop does not run while paused. This call keeps finished
  // stream requests, such as preference saves, completing during a pause.
  if (AsyncStreamManager* manager = AsyncStreamManager::Get()) manager->ProcessCompletions(0);

  // The system cursor shows unless the game cursor is inside the active window.
  bool visible = true;
  GameWindow* window = GameWindow::GetCurrent();
  if (window && window->IsActive()) {
    float x = 0.0f, y = 0.0f;
    Cursor::GetNormalizedPositionOf(0, x, y);
    // Both edges count as inside. A position of (0.5, 1.2) is outside, so the system cursor stays
    // visible; at (0.5, 1.0) the window decides.
    if (x >= 0.0f && x <= 1.0f && y >= 0.0f && y <= 1.0f) visible = window->IsSystemCursorVisible();
  }
  if (visible != gSystemCursorShown) ShowSystemCursor(visible);

  // The wait comes before PumpMessages, so a message that ends it is handled in the same turn. An
  // active window or application skips the wait and keeps the frames coming.
  if ((window && window->IsActive()) || GameWindow::IsApplicationActive()) {
    Thread::Sleep(0);
  } else {
    GameWindow::WaitMessage();
  }
  PumpMessages();
  // The window framework's idle handlers: the engine registers none.
}

void Application::PumpMessages() {
  WindowMessage message;
  while (GameWindow::PeekMessage(message)) {
    const bool keyDown = message.mType == eWindowMessage_KeyDown || message.mType == eWindowMessage_SysKeyDown;
    // A held key reaches the window as one key-down. An lParam of 0x40000001 has bit 30 set and is
    // dropped, while 0x00000001 is dispatched. Key-up messages are not filtered.
    if (keyDown && (static_cast<uint64_t>(message.mLParam) & kKeyRepeatBit)) continue;
    // No message filters are registered: every message is dispatched.
    if (GameWindow* window = GameWindow::GetCurrent()) window->ProcessMessage(message);
    // The window has already been given the quit message at this point. Messages queued behind it
    // are not read in this call.
    if (message.mType == eWindowMessage_Quit) {
      gQuit = true;
      break;
    }
  }
}

// Records the state even when there is no window to tell. The result is the argument, not the
// previous state.
bool Application::ShowSystemCursor(bool show) {
  if (GameWindow* window = GameWindow::GetCurrent()) window->ShowSystemCursor(show);
  gSystemCursorShown = show;
  return show;
}

void Application::Shutdown() {
  if (gShutDown) return;
  // Nothing to end: the framework holds no system resources on this platform.
  gStarted = false;
  gShutDown = true;
}

// Takes effect at Run's next test, so passing false before the turn ends withdraws a quit.
void Application::SetQuit(bool quit) { gQuit = quit; }

bool Application::IsQuit() { return gQuit; }

bool Application::IsStarted() { return gStarted; }

bool Application::IsSystemCursorShown() { return gSystemCursorShown; }

// --- The engine frame ---------------------------------------------------------------------------

bool GameEngine::Loop() {
  static PerfCounter sCounter("GameEngine::Loop");  // one engine frame
  EngineServiceHooks& hooks = GetEngineServiceHooks();
  FrameTimer& timer = FrameTimer::Get();
  EngineStep("EventLogMgr::BeginEvent");  // 1
  // Opens the event that EndEvent closes at step 12. The frame's data are added in between, so a
  // return placed between the two would leave the event open.
  EventLogMgr::BeginEvent("GameLoop", __LINE__);
  EngineStep("FrameTimer::Update");  // 2
  timer.Update();
  const float step = timer.GetFrameTime();
  bool drawn = false;
  EngineStep("ObjectCacheManager::AdvanceFrame");  // 3
  FrameCounters::AdvanceEngineFrame();
  EngineStep("RenderDevice::SetWindowed");  // 4
  // Applied in this one frame only. The default of true stands when there are no preferences or
  // the key is absent.
  if (timer.GetFrameNumber() == 3) {
    bool windowed = true;
    if (PropertySet* prefs = GetPreferences().Get()) prefs->GetKeyValue<bool>(Symbol("Windowed"), &windowed, 1);
    RenderDevice::SetWindowed(windowed);
  }
  EngineStep("PlaybackController::UpdateAll");  // 5
  PlaybackController::UpdateAll(step, timer.GetRealFrameTime());
  // With a step of zero, 6.1 to 6.28 are all skipped, rendering and the text boxes included, and
  // drawn stays false. Steps 7 to 13 still run, so messages, the cache and the window test carry
  // on.
  if (step > 0.0f) {
    EngineStep("SoundSystem::Update");  // 6.1
    // The replies, the banks and the frame's changes; when capturing, this frame is mixed.
    SoundSystem::Update();
    EngineStep("PropertySet::ProcessDeferredCallbacks");  // 6.2
    // The deferred callbacks are flushed six times in this block, so property changes made by one
    // group of systems are delivered before the next group runs. A step moved across a flush may
    // see older values.
    PropertySet::ProcessDeferredCallbacks();
    EngineStep("InputMapper::Update");  // 6.3
    InputMapper::Update();
    EngineStep("PropertySet::ProcessDeferredCallbacks");  // 6.4
    PropertySet::ProcessDeferredCallbacks();
    EngineStep("Scene::UpdateScenes");  // 6.5
    Scene::UpdateScenes();
    EngineStep("Agent::SetupPendingAgents");  // 6.6
    Agent::SetupPendingAgents();
    EngineStep("SaveLoadManager::Update");  // 6.7
    SaveLoadManager::Update();
    EngineStep("ScriptManager::Update");  // 6.8
    // The hook is called without a null test, so it must be installed before the first frame with
    // a positive step.
    hooks.mpScriptUpdate(step);
    EngineStep("PropertySet::ProcessDeferredCallbacks");  // 6.9
    PropertySet::ProcessDeferredCallbacks();
    EngineStep("DialogManager::Update");  // 6.10
    DialogManager::Update();
    EngineStep("PropertySet::ProcessDeferredCallbacks");  // 6.11
    PropertySet::ProcessDeferredCallbacks();
    EngineStep("ChoreInst::UpdateAll");  // 6.12
    ChoreInst::UpdateAll();
    EngineStep("AnimationManager::UpdateAll");  // 6.13
    AnimationManager::UpdateAll(-2);  // skeletons bring their poses up to date on demand
    EngineStep("PropertySet::ProcessDeferredCallbacks");  // 6.14
    PropertySet::ProcessDeferredCallbacks();
    EngineStep("NavCam::UpdateAll");  // 6.15
    NavCam::UpdateAll();
    EngineStep("Mover::UpdateAll");  // 6.16
    Mover::UpdateAll();
    EngineStep("Trigger::UpdateAll");  // 6.17
    Trigger::UpdateAll();
    EngineStep("Periodic::UpdateAll");  // 6.18
    Periodic::UpdateAll();
    EngineStep("WalkAnimator::UpdateAll");  // 6.19
    WalkAnimator::UpdateAll();
    EngineStep("EventStorageManager::Update");  // 6.20
    if (EventLogFileMgr* eventLogFiles = EventLogFileMgr::Get()) eventLogFiles->Update();
    EngineStep("EnginePostUpdate");  // 6.21
    if (gPostUpdateEnabled && hooks.mpFunctionExists("EnginePostUpdate")) hooks.mpCallFunctionByName("EnginePostUpdate");
    EngineStep("PropertySet::ProcessDeferredCallbacks");  // 6.22
    PropertySet::ProcessDeferredCallbacks();
    EngineStep("AsyncStreamManager::ProcessCompletions");  // 6.23
    if (AsyncStreamManager* manager = AsyncStreamManager::Get()) manager->ProcessCompletions(0);
    EngineStep("ResourceUserSpace::ProcessRequests");  // 6.24
    if (NetworkCloudSyncFileManager* cloudSync = NetworkCloudSyncFileManager::Get()) cloudSync->Update();
    if (ResourceUserSpace* userSpace = GetUserSpace()) userSpace->Update();
    EngineStep("SteamIntegration::Update");  // 6.25
    SteamIntegration::Update();
    EngineStep("Rendering");  // 6.26
    // Drawing follows the game updates above, so the picture shows this frame's state. The result
    // is used only for the CPU log below.
    drawn = Rendering();
    EngineStep("AsyncObjectLoader::Update");  // 6.27
    AsyncLoadManager::Update();
    EngineStep("EffectPreloader::Update");  // 6.28
    if (R7EffectPreloadManager* preloader = R7EffectPreloadManager::Get()) preloader->Update();
  }
  EngineStep("PendingSystemMessages::Update");  // 7
  PendingSystemMessages::Get().Update();
  EngineStep("ObjectCacheManager::Update");  // 8
  if (ObjectCacheManager* cache = ObjectCacheManager::Get()) {
    cache->CheckMemoryPressure();
    cache->Update();
  }
  EngineStep("FrameStats::EndFrame");  // 9
  FrameStats::Get().EndFrame();
  EngineStep("Frame Time");  // 10
  // Uses the real frame time, not the step. A frame of 0.6 seconds is recorded, one of exactly 0.5
  // is not.
  if (timer.GetRealFrameTime() > 0.5f) {
    EventLogMgr::AddEventDatumFloat("Frame Time", static_cast<double>(timer.GetRealFrameTime()), 10, 1);
  }
  EngineStep("Frame");  // 11
  EventLogMgr::AddEventDatumInt("Frame", timer.GetFrameNumber(), 0, 1);
  EngineStep("EventLogMgr::EndEvent");  // 12
  EventLogMgr::EndEvent();
  FrameCpuLog::EndFrame(timer.GetFrameNumber(), drawn);
  EngineStep("IsWindowVisible");  // 13
  GameWindow* window = GameWindow::GetCurrent();
  // Tested last, so the frame in which the window closes or is hidden is still completed. False
  // makes RunTurn end the run.
  return window && window->GetHandle() != 0 && window->IsVisible();
}

namespace {

// A capture run ends with the loop once its frame's picture is taken.
void TakeCapturePicture() {
  // Only ever sets the quit flag, so a quit already requested for another reason is kept.
  if (FrameCapture::AfterDrawnFrame(FrameTimer::Get().GetFrameNumber())) Application::SetQuit(true);
}

}  // namespace

// The order of the cases matters: a pending device reset or disabled rendering is handled before
// TakeRenderSkipFrame is called, so such frames do not use up the skip count.
bool Rendering() {
  static PerfCounter sCounter("Rendering");  // the frame's rendering step
  bool drawn = false;
  if (RenderDevice::IsResetRequested()) {
    // While the device waits for its reset nothing is drawn. The render
    // frame still moves on, so what the last frame drew may be let go.
    FrameCounters::AdvanceRenderFrame();
    RenderDevice::HandleDeviceReset();
  } else if (!ProgramServices::IsRenderingEnabled()) {
    drawn = false;
  } else if (ProgramServices::TakeRenderSkipFrame()) {
    RenderThread::SubmitIdleFrame();
    ++gRenderCounters.mIdleFrames;
    // The window shows the last picture again (a splash while the start is
    // held back): that is frame N's picture.
    TakeCapturePicture();
  } else if (gRenderNesting == 0) {
    // If drawing the scene leads back into this function, the inner call finds a count of 1 and
    // draws nothing.
    ++gRenderNesting;
    if (GameWindow::GetCurrent()) {
      if (ObjectCacheManager* cache = ObjectCacheManager::Get()) cache->CommitStatus();
      drawn = RenderSceneFrame();
      // Advances even when RenderSceneFrame reports that nothing was drawn; the counter and the
      // picture need a drawn frame.
      FrameCounters::AdvanceRenderFrame();
      if (drawn) ++gRenderCounters.mDrawnFrames;
      if (drawn) TakeCapturePicture();
    }
    --gRenderNesting;
    // A skip count raised while the scene was being drawn is dropped here.
    ProgramServices::ClearRenderSkipCount();
  }
  // Reached from each case above, so a box can be opened and polled while nothing is drawn.
  GameEngine::UpdateTextBoxes();
  return drawn;
}

void GameEngine::SetPostUpdateEnabled(bool enabled) { gPostUpdateEnabled = enabled; }

void GameEngine::RaiseRenderSkipCount(int32_t count) { ProgramServices::RaiseRenderSkipCount(count); }

int32_t GameEngine::GetRenderSkipCount() { return ProgramServices::GetRenderSkipCount(); }

void GameEngine::SetRenderingEnabled(bool enabled) { ProgramServices::SetRenderingEnabled(enabled); }

bool GameEngine::IsRenderingEnabled() { return ProgramServices::IsRenderingEnabled(); }

// Returns the live counters. The loop only adds to them, so a caller that wants a fresh count
// resets them through this reference.
GameEngine::RenderCounters& GameEngine::GetRenderCounters() { return gRenderCounters; }
