// GameWindow: the headless window, the main thread's message queue and the
// close signals.
#include "platform/GameWindow.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <deque>

#include "platform/Application.h"
#include "platform/GameEngine.h"

namespace {

GameWindow* gCurrent = nullptr;
bool gApplicationActive = false;
// Shared by all windows and drained oldest first. The signal handler stays away from it, because a
// deque may allocate and that is not allowed in a handler.
std::deque<WindowMessage> gQueue;

// The signal handler's side: a flag, and a pipe whose byte wakes a waiting loop.
std::atomic<bool> gCloseSignalled{false};
// Read end, then write end; -1 means no pipe. It stays open after RemoveCloseSignals, so a later
// install reuses it.
int gWakePipe[2] = {-1, -1};
struct sigaction gOldInt, gOldTerm;
bool gSignalsInstalled = false;

void OnCloseSignal(int) {
  // The flag is set before the byte is written, so a loop woken by the byte finds it.
  gCloseSignalled.store(true, std::memory_order_release);
  if (gWakePipe[1] >= 0) {
    const char byte = 1;
    const ssize_t written = write(gWakePipe[1], &byte, 1);  // a full pipe already wakes the loop
    (void)written;
  }
}

void DrainWakePipe() {
  if (gWakePipe[0] < 0) return;
  char bytes[64];
  // The read end is non-blocking, so an empty pipe ends this loop instead of hanging it.
  while (read(gWakePipe[0], bytes, sizeof bytes) > 0) {
  }
}

// A signal that arrived becomes the current window's close message.
void TakeCloseSignal() {
  // Test and clear are one step, and several signals before a pump give one close message. A
  // signal landing before the drain may lose its byte, but its flag stays for the next call.
  if (!gCloseSignalled.exchange(false, std::memory_order_acq_rel)) return;
  DrainWakePipe();
  WindowMessage close;
  close.mType = eWindowMessage_Close;
  gQueue.push_back(close);
}

}  // namespace

uintptr_t GameWindow::sNextHandle = 1;

GameWindow::GameWindow() : mHandle(sNextHandle++), mTitle("Game Window") {
  mWindowRect = {30, 30, 830, 480};
  gCurrent = this;
}

GameWindow::~GameWindow() {
  // A window created later may have become current; it must stay so.
  if (gCurrent == this) gCurrent = nullptr;
}

GameWindow* GameWindow::GetCurrent() { return gCurrent; }

bool GameWindow::Show(bool show) {
  if (mHandle == 0) return false;
  mbVisible = show;
  return true;
}

bool GameWindow::Destroy() {
  if (mHandle == 0) return false;
  mHandle = 0;
  mbVisible = false;
  return true;
}

bool GameWindow::IsApplicationActive() { return gApplicationActive; }

GameWindow::Rect GameWindow::GetClientRect() const {
  // The starting rectangle {30, 30, 830, 480} gives {0, 0, 800, 450}.
  Rect client;
  client.mRight = mWindowRect.mRight - mWindowRect.mLeft;
  client.mBottom = mWindowRect.mBottom - mWindowRect.mTop;
  return client;
}

void GameWindow::ProcessMessage(const WindowMessage& message) {
  switch (message.mType) {
    case eWindowMessage_Close:
      // The modes are released, the loop is told to quit and the window goes.
      Application::SetQuit(true);
      if (gCurrent == this) gCurrent = nullptr;
      Destroy();
      break;
    case eWindowMessage_SysKeyDown:
      if (message.mWParam == 0x73) PostQuitMessage(1);  // Alt+F4
      break;
    case eWindowMessage_ActivateApp:
      gApplicationActive = message.mWParam != 0;
      GameEngine::SetPaused(message.mWParam == 0);
      break;
    default:
      break;
  }
}

void GameWindow::PostMessage(const WindowMessage& message) { gQueue.push_back(message); }

void GameWindow::PostQuitMessage(int32_t code) {
  WindowMessage quit;
  quit.mType = eWindowMessage_Quit;
  // Going through uint32_t prevents sign extension: -1 is stored as 0xFFFFFFFF.
  quit.mWParam = static_cast<uint64_t>(static_cast<uint32_t>(code));
  gQueue.push_back(quit);
}

bool GameWindow::PeekMessage(WindowMessage& out) {
  TakeCloseSignal();
  if (gQueue.empty()) return false;
  out = gQueue.front();
  gQueue.pop_front();
  return true;
}

void GameWindow::WaitMessage() {
  TakeCloseSignal();
  if (!gQueue.empty()) return;
  if (gWakePipe[0] < 0) {
    usleep(kFrameWaitMs * 1000);
    return;
  }
  pollfd wake = {gWakePipe[0], POLLIN, 0};
  // The byte is left in the pipe for TakeCloseSignal to drain. Timeout, wake-up and interruption
  // all just return to the caller.
  poll(&wake, 1, static_cast<int>(kFrameWaitMs));
}

void GameWindow::ClearMessages() {
  gQueue.clear();
  // A close signal not yet turned into a message is dropped too.
  gCloseSignalled.store(false, std::memory_order_release);
  DrainWakePipe();
}

bool GameWindow::InstallCloseSignals() {
  if (gSignalsInstalled) return true;
  if (gWakePipe[0] < 0 && pipe2(gWakePipe, O_NONBLOCK | O_CLOEXEC) != 0) {
    gWakePipe[0] = gWakePipe[1] = -1;
    return false;
  }
  struct sigaction action = {};
  action.sa_handler = &OnCloseSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  if (sigaction(SIGINT, &action, &gOldInt) != 0) return false;
  if (sigaction(SIGTERM, &action, &gOldTerm) != 0) {
    // Both handlers are installed or neither is.
    sigaction(SIGINT, &gOldInt, nullptr);
    return false;
  }
  gSignalsInstalled = true;
  return true;
}

void GameWindow::RemoveCloseSignals() {
  // The saved actions are both valid only after a successful install.
  if (!gSignalsInstalled) return;
  sigaction(SIGINT, &gOldInt, nullptr);
  sigaction(SIGTERM, &gOldTerm, nullptr);
  gSignalsInstalled = false;
}
