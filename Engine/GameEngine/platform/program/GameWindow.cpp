// GameWindow: the window (desktop or headless), its own message handling,
// the main thread's message queue and the close signals.
#include "platform/program/GameWindow.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <deque>

#include "Window/WindowBackend.h"
#include "core/Vector.h"
#include "handles/PropertySet.h"
#include "platform/base/ProgramServices.h"
#include "platform/program/Application.h"
#include "platform/program/Cursor.h"
#include "platform/program/GameEngine.h"
#include "platform/program/GameWindowModes.h"
#include "platform/program/InputDevices.h"
#include "platform/program/InputMapper.h"
#include "render/device/Rect.h"
#include "render/device/RenderDevice.h"
#include "scene/Camera.h"
#include "scene/Selectable.h"
#include "scene/WindowPicking.h"

namespace {

const Symbol kPositionKey("Game Window Position");

// The window the static functions and the installed answers act on. It is not owned here: the
// constructor sets it, and the close message or the destructor clears it, each only if it still
// names that same window.
GameWindow* gCurrent = nullptr;
bool gApplicationActive = false;
// First in, first out. It has no lock, so whatever posts or peeks must do so from one thread. That
// is why the signal handler leaves a flag instead of pushing a message itself.
std::deque<WindowMessage> gQueue;

// Raw input: registered or not, and the last inputs with their handles.
bool gRawInputRegistered = false;
// Handles start at 1 and only count up, so the handle of an input already pushed out finds nothing
// rather than a newer input.
int64_t gNextRawInput = 1;
std::deque<std::pair<int64_t, GameWindow::RawInput>> gRawInputs;

// The signal handler's side: a flag, and a pipe whose byte wakes a waiting loop.
std::atomic<bool> gCloseSignalled{false};
// Read end first, write end second; -1 means no pipe has been made. The pipe outlives
// RemoveCloseSignals, and a later install uses it again.
int gWakePipe[2] = {-1, -1};
struct sigaction gOldInt, gOldTerm;
bool gSignalsInstalled = false;

// Runs in signal context, so it does no more than an atomic store and a write(); pushing onto the
// queue could allocate and is not allowed here. The flag is stored before the byte is written, so
// a loop woken by the byte finds the flag set.
void OnCloseSignal(int) {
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
  // The pipe is non-blocking, so read returns -1 once it is empty and the loop ends. With a
  // blocking pipe this would hang.
  while (read(gWakePipe[0], bytes, sizeof bytes) > 0) {
  }
}

// A signal that arrived becomes the current window's close message.
void TakeCloseSignal() {
  // The exchange reads and clears in one step, so several signals before this call give one close
  // message. Clearing comes before draining: a signal landing between the two may lose its byte,
  // but its flag stays set for the next call.
  if (!gCloseSignalled.exchange(false, std::memory_order_acq_rel)) return;
  DrainWakePipe();
  WindowMessage close;
  close.mType = eWindowMessage_Close;
  gQueue.push_back(close);
}

// The window starts at the rectangle (30, 30, 830, 480) with the client area (0, 0, 800, 450); a
// stored window size may replace this at the end of construction.
constexpr int32_t kCreateX = 30;
constexpr int32_t kCreateY = 30;
constexpr int32_t kCreateWidth = 800;
constexpr int32_t kCreateHeight = 450;
constexpr uint64_t kVirtualKeyReturn = 0x0D;
constexpr uint64_t kVirtualKeyF4 = 0x73;
constexpr uint64_t kPowerSuspend = 4;
constexpr uint64_t kPowerResumeSuspend = 7;

// Packs x into the low 16 bits and y into the next 16. Going through unsigned keeps a negative x
// from spilling into y: x = -1, y = 2 gives 0x0002FFFF. A reader that expects negative coordinates
// must sign-extend each half.
int64_t PackPoint(int32_t x, int32_t y) {
  return static_cast<int64_t>((static_cast<uint32_t>(x) & 0xFFFFu) | ((static_cast<uint32_t>(y) & 0xFFFFu) << 16));
}

void Post(uint32_t type, uint64_t wParam, int64_t lParam) {
  WindowMessage message;
  message.mType = type;
  message.mWParam = wParam;
  message.mLParam = lParam;
  gQueue.push_back(message);
}

// The desktop window's input read so far, as window messages on the queue.
void PumpBackend() {
  // Once the close message has cleared the current window, backend events are no longer read.
  if (gCurrent == nullptr) return;
  if (WindowShim::WindowBackend* backend = gCurrent->GetBackend()) {
    WindowShim::Event event;
    while (backend->PollEvent(event)) GameWindow::PostBackendEvent(event);
  }
}

// What the layers below ask of the game window, handed over whenever a
// window is made. Every answer asks the window that is current then, so
// one that has closed or gone answers as none.
void InstallWindowAnswers() {
  ProgramServices::WindowQueries queries;
  queries.mHasWindow = [] { return gCurrent != nullptr; };
  // This asks for the engine's own window, which can differ from the current one: a closed window
  // stops being current while its object still exists.
  queries.mHasEngineWindow = [] { return GameEngine::GetGameWindow() != nullptr; };
  queries.mGetClientSize = [](int32_t& width, int32_t& height) {
    // With no window, width and height keep whatever the caller put in them.
    if (gCurrent == nullptr) return;
    const GameWindow::Rect client = gCurrent->GetClientRect();
    width = client.mRight - client.mLeft;
    height = client.mBottom - client.mTop;
  };
  queries.mSetStyle = [](bool fullscreen) {
    if (gCurrent == nullptr) return;
    if (fullscreen) {
      gCurrent->SetFullscreenStyle();
    } else {
      gCurrent->SetWindowedStyle();
    }
  };
  queries.mRestore = [](int32_t clientWidth, int32_t clientHeight) {
    if (gCurrent == nullptr) return;
    gCurrent->RestorePosition();
    gCurrent->SetClientSize(clientWidth, clientHeight);
  };
  queries.mRenderOverlay = [](void* renderView) {
    if (gCurrent != nullptr) gCurrent->RenderOverlay(renderView);
  };
  queries.mRaise = [] {
    if (gCurrent != nullptr) gCurrent->BringToForeground();
  };
  ProgramServices::SetWindowQueries(queries);

  WindowPicking::Hooks picks;
  picks.mpPickAt = &GameWindow::PickAt;
  picks.mpPickAtLogical = &GameWindow::PickAtEx;
  picks.mpPickAllAtLogical = &GameWindow::PickAllAt;
  picks.mpPickUnderCursor = &GameWindow::PickUnderCursor;
  picks.mpHitTestAgent = &GameWindow::HitTestAgent;
  picks.mpHitTestAgentUnderCursor = &GameWindow::HitTestAgentUnderCursor;
  WindowPicking::SetHooks(picks);
}

}  // namespace

// Handles for windows without a backend. They start at 1 because a handle of 0 marks a closed or
// destroyed window.
uintptr_t GameWindow::sNextHandle = 1;

// Only kAuto asks for a desktop backend; any other choice passes null and gives a headless window.
GameWindow::GameWindow(Backend backend)
    : GameWindow(backend == Backend::kAuto ? WindowShim::CreateWindowBackend() : nullptr) {}

GameWindow::GameWindow(std::unique_ptr<WindowShim::WindowBackend> backend)
    : mTitle("Game Window"), mpBackend(std::move(backend)) {
  mWindowRect = {kCreateX, kCreateY, kCreateX + kCreateWidth, kCreateY + kCreateHeight};
  mClientRect = {0, 0, kCreateWidth, kCreateHeight};
  // Becomes current before the backend is created, so a query made during creation already finds
  // this window.
  gCurrent = this;
  InstallWindowAnswers();
  // A backend that cannot create its window is dropped, and the object carries on headless instead
  // of failing.
  if (mpBackend && !mpBackend->Create(mTitle.c_str(), kCreateX, kCreateY, kCreateWidth, kCreateHeight))
    mpBackend.reset();
  mHandle = mpBackend ? mpBackend->GetNativeHandle() : sNextHandle++;
  mpModes = std::make_unique<GameWindow_GameMode>();
  mpModes->Enter();
  UpdateTitle();  // as the window's creation message does

  // The client size the player last had, when the preferences hold one.
  if (PropertySet* preferences = GameEngine::GetPreferences().Get()) {
    Vector2 size;
    // Sizes below 1 are ignored, as they would truncate to 0. A stored 1280 x 720 turns a headless
    // window's rectangle from (30, 30, 830, 480) into (30, 30, 1310, 750).
    if (preferences->GetKeyValue(Symbol("Window Size"), &size, 1) && size.x >= 1.0f && size.y >= 1.0f)
      SetClientSize(static_cast<int32_t>(size.x), static_cast<int32_t>(size.y));
  }
}

GameWindow::~GameWindow() {
  // The modes go first, while the backend still exists.
  mpModes.reset();
  mpBackend.reset();
  // A window made later may already be current and must stay so.
  if (gCurrent == this) gCurrent = nullptr;
}

GameWindow* GameWindow::GetCurrent() { return gCurrent; }

String GameWindow::GetWindowName() {
  String name("Kestrove Games");
  if (PropertySet* preferences = GameEngine::GetPreferences().Get()) {
    String preferred;
    if (preferences->GetKeyValue(Symbol("Game Window Name"), &preferred, 1)) name = preferred;
  }
  return name;
}

void GameWindow::UpdateTitle() {
  mTitle = GetWindowName();
  if (mpBackend) mpBackend->SetTitle(mTitle.c_str());
}

bool GameWindow::Show(bool show) {
  // A closed or destroyed window cannot be shown again; false tells the caller so.
  if (mHandle == 0) return false;
  mbVisible = show;
  if (mpBackend) mpBackend->Show(show);
  return true;
}

bool GameWindow::IsVisible() const {
  if (mHandle == 0) return false;
  // With a backend its own answer counts, and mbVisible serves only the headless window.
  return mpBackend ? mpBackend->IsVisible() : mbVisible;
}

// Returns whether the window was still open. After a close message the handle is already 0, so
// this returns false yet still destroys the hidden native window.
bool GameWindow::Destroy() {
  const bool had = mHandle != 0;
  if (mpBackend) mpBackend->Destroy();  // also a closed window, which was only hidden
  mHandle = 0;
  mbVisible = false;
  return had;
}

void GameWindow::BringToForeground() {
  // Showing a shown window raises it and gives it the focus; a hidden one
  // stays hidden.
  if (mpBackend && mpBackend->IsVisible()) mpBackend->Show(true);
}

// A headless window is never active, and PickAt therefore finds nothing in one.
bool GameWindow::IsActive() const { return mHandle != 0 && mpBackend && mpBackend->HasFocus(); }

bool GameWindow::IsApplicationActive() { return gApplicationActive; }

GameWindow::Rect GameWindow::GetWindowRect() const {
  // mWindowRect is kept up to date only without a backend; with one, the live rectangle is asked
  // for as long as the window is open.
  if (!mpBackend || mHandle == 0) return mWindowRect;
  const WindowShim::Rect rect = mpBackend->GetWindowRect();
  return Rect{rect.mLeft, rect.mTop, rect.mRight, rect.mBottom};
}

// Full screen, the client area is the device's full-screen size, whatever
// the desktop window covers.
GameWindow::Rect GameWindow::GetClientRect() const {
  if (RenderDevice::IsWindowed()) return mClientRect;
  const Vector2 size = RenderDevice::GetFullscreenSizePref();
  return {0, 0, static_cast<int32_t>(size.x), static_cast<int32_t>(size.y)};
}

void GameWindow::SetClientSize(int32_t width, int32_t height) {
  // A zero or negative size is ignored and the old one stays.
  if (width <= 0 || height <= 0) return;
  if (mpBackend) {
    mpBackend->SetClientSize(width, height);
    int32_t w = 0, h = 0;
    // The desktop may grant a different size from the one requested, so the size read back is what
    // gets stored as the client area.
    if (mpBackend->GetClientSize(w, h)) width = w, height = h;
  } else {
    // A headless window has no frame: its outer size equals its client size.
    mWindowRect.mRight = mWindowRect.mLeft + width;
    mWindowRect.mBottom = mWindowRect.mTop + height;
  }
  mClientRect = {0, 0, width, height};
}

void GameWindow::GetWindowPosition(int32_t& x, int32_t& y) const {
  const Rect rect = GetWindowRect();
  x = rect.mLeft;
  y = rect.mTop;
}

void GameWindow::SetWindowPosition(int32_t x, int32_t y) {
  if (mpBackend) {
    mpBackend->SetPosition(x, y);
    return;
  }
  // A headless move keeps the size: (30, 30, 830, 480) moved to (100, 50) becomes (100, 50, 900,
  // 500).
  const int32_t width = mWindowRect.mRight - mWindowRect.mLeft, height = mWindowRect.mBottom - mWindowRect.mTop;
  mWindowRect = {x, y, x + width, y + height};
}

void GameWindow::RestorePosition() {
  PropertySet* preferences = GameEngine::GetPreferences().Get();
  ::Rect position;
  // Only left and top are used; the size is restored separately from "Window Size". Without a
  // stored position the window stays where it is.
  if (preferences && preferences->GetKeyValue<::Rect>(kPositionKey, &position, 1))
    SetWindowPosition(position.left, position.top);
}

void GameWindow::SavePosition() {
  PropertySet* preferences = GameEngine::GetPreferences().Get();
  if (!preferences) return;
  ::Rect position;
  // Only left and top are filled in, the same two fields RestorePosition reads.
  GetWindowPosition(position.left, position.top);
  preferences->SetKeyValue<::Rect>(kPositionKey, &position, true);
}

void GameWindow::SetWindowedStyle() {
  // The flag is kept even without a backend, because OnExitSizeMove relies on it to tell a user's
  // move from a mode switch.
  mbFullscreenStyle = false;
  if (mpBackend) mpBackend->SetFullscreen(false);
}

void GameWindow::SetFullscreenStyle() {
  mbFullscreenStyle = true;
  if (mpBackend) mpBackend->SetFullscreen(true);
}

void GameWindow::ShowSystemCursor(bool show) {
  if (mpBackend) mpBackend->ShowSystemCursor(show);
}

// May be called more than once. RenderOverlay and ProcessMessage check for null afterwards and
// then do nothing with the modes.
void GameWindow::ReleaseModes() { mpModes.reset(); }

bool GameWindow::IsVirtualKeyDown(int32_t virtualKey) {
  if (virtualKey <= 0 || virtualKey >= static_cast<int32_t>(mPressedSinceAsked.size())) return false;
  // Reports a key that is held now or was pressed since the last ask, so a tap between two asks is
  // not missed. If key 65 went down and up in between, the first call returns true and the second
  // false. Asking clears the mark, so two callers polling the same key can take it from each
  // other.
  const bool pressed = mPressedSinceAsked.test(static_cast<size_t>(virtualKey));
  mPressedSinceAsked.reset(static_cast<size_t>(virtualKey));
  return (mpBackend && mpBackend->IsVirtualKeyDown(virtualKey)) || pressed;
}

// Without multiple cursors there is exactly one mouse, with index 0 and id 0, so FindMouseIndex(0)
// gives 0 and other ids give -1.
int32_t GameWindow::GetMouseCount() const { return Cursor::IsMultipleEnabled() ? RawMouseInput::GetMouseCount() : 1; }

int32_t GameWindow::GetMouseId(int32_t index) const {
  return Cursor::IsMultipleEnabled() ? RawMouseInput::GetCursorIndex(index) : 0;
}

int32_t GameWindow::FindMouseIndex(int32_t mouseId) const {
  for (int32_t i = 0; i < GetMouseCount(); ++i)
    if (GetMouseId(i) == mouseId) return i;
  return -1;
}

void GameWindow::GetMousePosition(int32_t index, int32_t& x, int32_t& y) const {
  x = y = 0;
  if (!ControllerCursor::IsJoystickEnabled() && index == 0) {
    float cx = 0.0f, cy = 0.0f;
    ControllerCursor::GetPosition(cx, cy);
    x = static_cast<int32_t>(cx);
    y = static_cast<int32_t>(cy);
    return;
  }
  if (Cursor::IsMultipleEnabled()) {
    float rx = 0.0f, ry = 0.0f;
    RawMouseInput::GetPosition(index, rx, ry);
    x = static_cast<int32_t>(rx);
    y = static_cast<int32_t>(ry);
    return;
  }
  // In single-cursor mode an index other than 0 has no mouse and stays at (0, 0).
  if (index == 0) GetSystemCursorPosition(x, y);
}

void GameWindow::GetSystemCursorPosition(int32_t& x, int32_t& y) const {
  x = y = 0;
  if (mpBackend) {
    mpBackend->GetMousePosition(x, y);
    return;
  }
  x = mHeadlessMouseX;
  y = mHeadlessMouseY;
}

// Only places the pointer. Unlike SetMousePosition, it queues no move event in a headless window.
void GameWindow::SetSystemCursorPosition(int32_t x, int32_t y) {
  if (mpBackend) {
    mpBackend->WarpMouse(x, y);
    return;
  }
  mHeadlessMouseX = x;
  mHeadlessMouseY = y;
}

void GameWindow::SetMousePosition(int32_t mouseId, int32_t x, int32_t y) {
  // Callers pass a mouse id, while everything below works by index. An unknown id changes nothing.
  const int32_t index = FindMouseIndex(mouseId);
  if (index < 0) return;
  // The first mouse shares its position with the controller cursor, so both are moved together,
  // whichever branch follows.
  if (index == 0) ControllerCursor::SetPosition(static_cast<float>(x), static_cast<float>(y));
  if (Cursor::IsMultipleEnabled()) {
    RawMouseInput::SetPosition(index, static_cast<float>(x), static_cast<float>(y));
    return;
  }
  if (index != 0) return;
  if (mpBackend) {
    mpBackend->WarpMouse(x, y);
    return;
  }
  // Without a display the pointer moves and reports the move itself.
  mHeadlessMouseX = x;
  mHeadlessMouseY = y;
  float nx = 0.0f, ny = 0.0f;
  // The mapper is given the position as a fraction of the device's window size, not in pixels.
  NormalizeIntPoint(x, y, nx, ny);
  InputMapper::QueueEvent(InputMapper::kCodeMouseMove, 0, nx, ny, nullptr, -1, nullptr);
}

void GameWindow::SetCapture(bool capture) {
  // Recorded without a backend too, so HasMouseCapture answers the same way in a headless window.
  mbMouseCaptured = capture;
  if (mpBackend) mpBackend->SetCapture(capture);
}

bool GameWindow::HasMouseCapture() { return gCurrent != nullptr && gCurrent->mbMouseCaptured; }

// The flag decides whether PostBackendEvent adds raw inputs to its messages. PostRawInput itself
// does not check it.
void GameWindow::RegisterRawInput(bool registered) { gRawInputRegistered = registered; }

bool GameWindow::IsRawInputRegistered() { return gRawInputRegistered; }

bool GameWindow::GetRawInputData(int64_t handle, RawInput& out) {
  // Reading does not remove the entry; a handle can be read again until newer inputs push it out
  // or ClearMessages empties the list.
  for (const auto& kept : gRawInputs) {
    if (kept.first != handle) continue;
    out = kept.second;
    return true;
  }
  return false;
}

int64_t GameWindow::PostRawInput(const RawInput& input) {
  const int64_t handle = gNextRawInput++;
  // Dropping the oldest before adding keeps the list at kMaxRawInputs at most. The dropped input's
  // message may still be queued, so a reader must be ready for GetRawInputData to return false.
  if (gRawInputs.size() >= kMaxRawInputs) gRawInputs.pop_front();
  gRawInputs.emplace_back(handle, input);
  Post(eWindowMessage_Input, 0, handle);
  return handle;
}

void GameWindow::ClipCursor(bool confine) {
  if (!mpBackend) return;
  if (!confine) {
    mpBackend->ConfineCursor(nullptr);
    return;
  }
  int32_t x = 0, y = 0, width = 0, height = 0;
  RenderDevice::GetViewportOffset(x, y);
  RenderDevice::GetViewportSize(width, height);
  // Offset plus size gives the far edges: offset (0, 60) with size 1280 x 600 confines the cursor
  // to (0, 60, 1280, 660).
  const WindowShim::Rect viewport = {x, y, x + width, y + height};
  mpBackend->ConfineCursor(&viewport);
}

void GameWindow::ClipCursorToRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (!mpBackend) return;
  const WindowShim::Rect rect = {left, top, right, bottom};
  mpBackend->ConfineCursor(&rect);
}

void GameWindow::RenderOverlay(void* renderContext) {
  if (mpModes) mpModes->Render(renderContext);
}

void GameWindow::NormalizeIntPoint(int32_t x, int32_t y, float& outX, float& outY) {
  NormalizePoint(static_cast<float>(x), static_cast<float>(y), outX, outY);
}

// Divides by the device's window size: in 1280 x 720, the point (320, 180) gives (0.25, 0.25). The
// result is not clamped, so points outside the window fall below 0 or above 1. Without a window,
// or for a dimension of 0, the answer is 0.
void GameWindow::NormalizePoint(float x, float y, float& outX, float& outY) {
  outX = outY = 0.0f;
  if (gCurrent == nullptr) return;
  int32_t width = 0, height = 0;
  RenderDevice::GetWindowSize(width, height);
  if (width > 0) outX = x / static_cast<float>(width);
  if (height > 0) outY = y / static_cast<float>(height);
}

void GameWindow::NormalizedToWindowPixels(float fx, float fy, int32_t& outX, int32_t& outY) {
  outX = outY = 0;
  if (gCurrent == nullptr) return;
  int32_t width = 0, height = 0;
  RenderDevice::GetWindowSize(width, height);
  // The cast truncates toward zero: a width of 1280 times 0.3335 is 426.88 and gives 426, so a
  // round trip through NormalizePoint can lose a pixel.
  outX = static_cast<int32_t>(static_cast<float>(width) * fx);
  outY = static_cast<int32_t>(static_cast<float>(height) * fy);
}

void GameWindow::NormalizedToClient(float fx, float fy, int32_t& outX, int32_t& outY) {
  outX = outY = 0;
  if (gCurrent == nullptr) return;
  // Measures against the client rectangle instead of the device's window size, so in full screen
  // it follows the full-screen size preference. The rectangle starts at (0, 0), which lets right
  // and bottom serve as width and height.
  const Rect client = gCurrent->GetClientRect();
  outX = static_cast<int32_t>(static_cast<float>(client.mRight) * fx);
  outY = static_cast<int32_t>(static_cast<float>(client.mBottom) * fy);
}

void GameWindow::GetMousePositionNormalized(int32_t index, float& outX, float& outY) {
  outX = outY = 0.0f;
  if (gCurrent == nullptr) return;
  int32_t x = 0, y = 0;
  gCurrent->GetMousePosition(index, x, y);
  NormalizeIntPoint(x, y, outX, outY);
}

// --- Picking ------------------------------------------------------------------------------------

namespace {

// The first selectable of the list that belongs to agent, or null.
Selectable* FirstSelectableOf(const Agent* agent) {
  if (!agent) return nullptr;
  // Goes by list order: if an agent has several selectables, the hit tests below look at the first
  // one only.
  for (Selectable* s = Selectable::GetList().GetHead(); s; s = LinkedList<Selectable, 0>::Next(s))
    if (s->GetAgent() == agent) return s;
  return nullptr;
}

Agent* AgentOf(const Selectable* selectable) { return selectable ? selectable->GetAgent() : nullptr; }

}  // namespace

Agent* GameWindow::PickAt(int32_t x, int32_t y, bool enabledOnly, const Ptr<Scene>& scene) {
  // Needs a current window that has the focus. PickAtEx and PickAllAt make no such check and also
  // work while the window is inactive.
  if (gCurrent == nullptr || !gCurrent->IsActive()) return nullptr;
  return AgentOf(Selectable::FindAtScreenPos(x, y, enabledOnly, scene));
}

Agent* GameWindow::PickAtEx(float x, float y, bool enabledOnly, const Ptr<Scene>& scene) {
  return AgentOf(Selectable::FindAtLogicalScreenPos(x, y, enabledOnly, scene));
}

void GameWindow::PickAllAt(PickHitSet& out, float x, float y, bool enabledOnly, const Ptr<Scene>& scene) {
  Selectable::FindAllAtLogicalScreenPos(out, x, y, enabledOnly, scene);
}

Agent* GameWindow::PickUnderCursor(int32_t cursorIndex, bool enabledOnly) {
  if (Cursor::Get(cursorIndex) == nullptr) return nullptr;
  int32_t x = 0, y = 0;
  Cursor::GetPositionOf(cursorIndex, x, y);
  // Goes through PickAt, so it too finds nothing unless the window has the focus.
  return PickAt(x, y, enabledOnly);
}

bool GameWindow::HitTestAgent(Agent* agent, float x, float y) {
  Selectable* selectable = FirstSelectableOf(agent);
  return selectable && selectable->IsAtLogicalScreenPos(x, y);
}

bool GameWindow::HitTestAgentBounds(Agent* agent, float x, float y) {
  Selectable* selectable = FirstSelectableOf(agent);
  if (!selectable) return false;
  // Tests the point against the outline of the selectable on screen. The buffer is sized for the
  // largest hull, and a count of 0 is a miss.
  Vector3 hull[Selectable::kMaxHullPoints];
  const int32_t count = selectable->GetScreenHull(hull);
  return count > 0 && PointInPolygon(count, hull, x, y);
}

bool GameWindow::HitTestAgentUnderCursor(Agent* agent, int32_t cursorIndex) {
  // Needs an existing cursor but, unlike PickUnderCursor, not a focused window.
  if (Cursor::Get(cursorIndex) == nullptr) return false;
  Selectable* selectable = FirstSelectableOf(agent);
  if (!selectable) return false;
  // The cursor's window position: the box test takes the viewport offset off itself.
  int32_t x = 0, y = 0;
  Cursor::GetPositionOf(cursorIndex, x, y);
  return selectable->IsAtScreenPos(x, y);
}

// A move or resize the user finished: the position is kept, and a new
// client size becomes the device's window size (stored as "Window Size", the
// device reset to it) when it differs from the stored one. In full screen
// the window is placed and sized by the mode switch, not by the user: what it
// covers then is neither the windowed position nor the window size.
void GameWindow::OnExitSizeMove() {
  PropertySet* prefs = GameEngine::GetPreferences().Get();
  if (!prefs || mbFullscreenStyle) return;
  SavePosition();
  mClientRect = GetClientRect();
  Vector2 stored;
  if (!prefs->GetKeyValue<Vector2>(Symbol("Window Size"), &stored, 1)) stored = Vector2();
  const float width = static_cast<float>(mClientRect.mRight - mClientRect.mLeft);
  const float height = static_cast<float>(mClientRect.mBottom - mClientRect.mTop);
  // A plain move ends here as well, so the comparison keeps it from resetting the device. If
  // nothing was stored, the default vector is compared instead.
  if (stored.x != width || stored.y != height) RenderDevice::SetWindowSizePref(Vector2(width, height));
}

// Cases that return keep their message from the modes; only types not listed here, such as
// ordinary keys and mouse input, reach them at the end.
void GameWindow::ProcessMessage(const WindowMessage& message) {
  switch (message.mType) {
    case eWindowMessage_Create:
      UpdateTitle();
      return;
    case eWindowMessage_Destroy:
      ReleaseModes();
      return;
    case eWindowMessage_Close:
      // The modes are released, the loop is told to quit and the window goes
      // from the desktop. The native window itself is only hidden: the render
      // thread may still be drawing into it, and the device's GL context lives
      // on it. The engine destroys it once its render thread has stopped.
      ReleaseModes();
      Application::SetQuit(true);
      // From here the static queries answer as if there were no window, and PumpBackend stops
      // reading events.
      if (gCurrent == this) gCurrent = nullptr;
      if (mpBackend) mpBackend->Show(false);
      // A handle of 0 makes IsActive and Show return false, while mpBackend stays so that Destroy
      // can still reach the native window.
      mHandle = 0;
      mbVisible = false;
      return;
    case eWindowMessage_Move:
      return;
    case eWindowMessage_SetCursor:
      // Full screen shows no system pointer shape over the game.
      if (!RenderDevice::IsWindowed()) ShowSystemCursor(false);
      return;
    // The low 16 bits hold the width and the next 16 the height: 0x02D00500 is 1280 x 720.
    case eWindowMessage_Size:
      // A camera whose aspect follows the viewport needs a new projection.
      mClientRect = {0, 0, static_cast<int32_t>(message.mLParam & 0xFFFF),
                     static_cast<int32_t>((message.mLParam >> 16) & 0xFFFF)};
      Camera::InvalidateAll();
      return;
    case eWindowMessage_ExitSizeMove:
      OnExitSizeMove();
      return;
    case eWindowMessage_SysKeyDown:
      // Queues a quit message with code 1, which waits behind the messages already there. It does
      // not go through the close case, so the modes are not released here.
      if (message.mWParam == kVirtualKeyF4) PostQuitMessage(1);
      if (message.mWParam == kVirtualKeyReturn) RenderDevice::ToggleFullscreen(true);
      return;
    case eWindowMessage_ActivateApp:
      gApplicationActive = message.mWParam != 0;
      // Losing activation pauses the engine and regaining it resumes.
      GameEngine::SetPaused(message.mWParam == 0);
      return;
    case eWindowMessage_PowerBroadcast:
      if (message.mWParam == kPowerSuspend) GameEngine::SetPaused(true);
      if (message.mWParam == kPowerResumeSuspend) GameEngine::SetPaused(false);
      return;
    default:
      break;
  }
  int64_t result = 0;
  // The modes' result value is not passed on to the caller.
  if (mpModes) mpModes->ProcessWindowMessage(*this, message, result);
}

// Translates a backend event into queued messages. Apart from the pressed-key marks nothing takes
// effect here; that waits until the message is taken off the queue and processed.
void GameWindow::PostBackendEvent(const WindowShim::Event& event) {
  using WindowShim::EventKind;
  switch (event.mKind) {
    case EventKind::kNone:
      return;
    case EventKind::kClose:
      Post(eWindowMessage_Close, 0, 0);
      return;
    case EventKind::kKeyDown: {
      // Marked as the event is read, before its message is handled, so IsVirtualKeyDown can report
      // the press first. Codes outside 1 to 255 get no mark but are still posted.
      if (gCurrent != nullptr && event.mVirtualKey > 0 && event.mVirtualKey < 256)
        gCurrent->mPressedSinceAsked.set(static_cast<size_t>(event.mVirtualKey));
      const bool system = event.mAlt && event.mVirtualKey != 18;  // Alt itself is an ordinary key-down
      // Bit 30 marks an auto-repeat. Alt with F4 arrives as a system key-down with 0x73; F4 alone
      // is an ordinary one.
      Post(system ? eWindowMessage_SysKeyDown : eWindowMessage_KeyDown, static_cast<uint64_t>(event.mVirtualKey),
           event.mRepeat ? (1ll << 30) : 0);
      return;
    }
    case EventKind::kKeyUp:
      // Releases are posted as ordinary key-ups even while Alt is held.
      Post(eWindowMessage_KeyUp, static_cast<uint64_t>(event.mVirtualKey), 0);
      return;
    case EventKind::kMouseMove:
      // A move without motion (the pointer warped where it already was
      // reported) is no input of the mouse: parking the pointer must not
      // feed the raw mice their own parking.
      if (gRawInputRegistered && (event.mRelX != 0 || event.mRelY != 0)) {
        // The raw input carries relative motion and is queued ahead of the move message, which
        // carries the absolute position.
        GameWindow::RawInput raw;
        raw.mDevice = event.mDevice;
        raw.mLastX = event.mRelX;
        raw.mLastY = event.mRelY;
        PostRawInput(raw);
      }
      Post(eWindowMessage_MouseMove, 0, PackPoint(event.mX, event.mY));
      return;
    case EventKind::kMouseLeave:
      Post(eWindowMessage_MouseLeave, 0, 0);
      return;
    case EventKind::kButtonDown:
    case EventKind::kButtonUp: {
      const bool down = event.mKind == EventKind::kButtonDown;
      // Virtual key codes by button number; 3 is skipped because it is not the middle button.
      // Further buttons leave no mark.
      static constexpr size_t kButtonKeys[] = {1, 2, 4};  // left, right, middle
      if (down && gCurrent != nullptr && event.mButton >= 0 && event.mButton < 3)
        gCurrent->mPressedSinceAsked.set(kButtonKeys[event.mButton]);
      uint32_t type = 0;
      switch (event.mButton) {
        // Only the left button has a double-click message, and only for a click count of exactly
        // 2; a third quick click is a plain button-down again.
        case WindowShim::kButtonLeft:
          type = !down ? eWindowMessage_LButtonUp
                       : (event.mClicks == 2 ? eWindowMessage_LButtonDblClk : eWindowMessage_LButtonDown);
          break;
        case WindowShim::kButtonRight: type = down ? eWindowMessage_RButtonDown : eWindowMessage_RButtonUp; break;
        case WindowShim::kButtonMiddle: type = down ? eWindowMessage_MButtonDown : eWindowMessage_MButtonUp; break;
        default: type = down ? eWindowMessage_XButtonDown : eWindowMessage_XButtonUp; break;
      }
      if (gRawInputRegistered) {
        static constexpr uint16_t kDownFlags[] = {RawInput::kLeftDown, RawInput::kRightDown, RawInput::kMiddleDown,
                                                  RawInput::kButton4Down};
        // An unknown button number is reported as the X button, in line with the default case
        // above.
        const int32_t button = event.mButton >= 0 && event.mButton < 4 ? event.mButton : WindowShim::kButtonX;
        GameWindow::RawInput raw;
        raw.mDevice = event.mDevice;
        raw.mButtonFlags = static_cast<uint16_t>(down ? kDownFlags[button] : kDownFlags[button] << 1);  // each up flag follows its down flag
        PostRawInput(raw);
      }
      Post(type, 0, PackPoint(event.mX, event.mY));
      return;
    }
    case EventKind::kWheel: {
      // One message per notch, each with one notch's delta in the high 16 bits.
      const int32_t delta = event.mWheelSteps > 0 ? kWheelDelta : -kWheelDelta;
      // Narrowing to 16 bits first keeps a negative delta's sign from filling the upper half: a
      // delta of -120 becomes 0xFF88 and then 0xFF880000.
      const uint64_t wParam = static_cast<uint64_t>(static_cast<uint16_t>(static_cast<int16_t>(delta))) << 16;
      const int32_t steps = event.mWheelSteps > 0 ? event.mWheelSteps : -event.mWheelSteps;
      for (int32_t i = 0; i < steps; ++i) {
        if (gRawInputRegistered) {
          GameWindow::RawInput raw;
          raw.mDevice = event.mDevice;
          raw.mButtonFlags = RawInput::kWheel;
          raw.mButtonData = static_cast<int16_t>(delta);
          PostRawInput(raw);
        }
        Post(eWindowMessage_MouseWheel, wParam, PackPoint(event.mX, event.mY));
      }
      return;
    }
    case EventKind::kFocusGained:
    case EventKind::kFocusLost: {
      const uint64_t active = event.mKind == EventKind::kFocusGained ? 1 : 0;
      // The first message pauses or resumes the engine in ProcessMessage; the second has no case
      // there and goes on to the modes.
      Post(eWindowMessage_ActivateApp, active, 0);
      Post(eWindowMessage_Activate, active, 0);
      return;
    }
    case EventKind::kResized:
      // For a resize, mX and mY carry the new width and height.
      Post(eWindowMessage_Size, 0, PackPoint(event.mX, event.mY));
      return;
    case EventKind::kMoved:
      Post(eWindowMessage_Move, 0, PackPoint(event.mX, event.mY));
      // Each reported move counts as a finished one, so the position is saved without waiting for
      // another event.
      Post(eWindowMessage_ExitSizeMove, 0, 0);
      return;
  }
}

void GameWindow::PostMessage(const WindowMessage& message) { gQueue.push_back(message); }

void GameWindow::PostQuitMessage(int32_t code) {
  WindowMessage quit;
  quit.mType = eWindowMessage_Quit;
  // Going through 32 bits keeps a negative code from extending over the upper half: -1 becomes
  // 0xFFFFFFFF.
  quit.mWParam = static_cast<uint64_t>(static_cast<uint32_t>(code));
  gQueue.push_back(quit);
}

bool GameWindow::PeekMessage(WindowMessage& out) {
  TakeCloseSignal();
  // The backend is read only when the queue has run dry, so messages already posted are handled
  // before newer input. False means that neither had anything.
  if (gQueue.empty()) PumpBackend();
  if (gQueue.empty()) return false;
  out = gQueue.front();
  gQueue.pop_front();
  return true;
}

// Returns when something may have arrived or the wait has run out. It promises no message, so the
// caller has to peek again.
void GameWindow::WaitMessage() {
  TakeCloseSignal();
  if (!gQueue.empty()) return;
  if (gCurrent != nullptr && gCurrent->mpBackend) {
    gCurrent->mpBackend->WaitEvent(kFrameWaitMs);  // a close signal is seen within the same time
    return;
  }
  if (gWakePipe[0] < 0) {
    usleep(kFrameWaitMs * 1000);
    return;
  }
  pollfd wake = {gWakePipe[0], POLLIN, 0};
  // A signal that arrives after the check at the top leaves its byte in the pipe, so this returns
  // at once instead of sleeping through it. The result is not needed: a wake, a timeout and an
  // interruption all lead back to the loop.
  poll(&wake, 1, static_cast<int>(kFrameWaitMs));
}

void GameWindow::ClearMessages() {
  gQueue.clear();
  // The inputs go together with the messages that carry their handles. The handle counter runs on,
  // so old handles stay unknown.
  gRawInputs.clear();
  gCloseSignalled.store(false, std::memory_order_release);
  DrainWakePipe();
}

bool GameWindow::InstallCloseSignals() {
  if (gSignalsInstalled) return true;
  // The pipe is made before the handlers that write to it. Non-blocking mode matters at both ends:
  // the handler must not stall on a full pipe, and DrainWakePipe must stop at an empty one.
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
    // Puts the first handler back, so both signals are taken over or neither is. The pipe stays
    // open for another try.
    sigaction(SIGINT, &gOldInt, nullptr);
    return false;
  }
  gSignalsInstalled = true;
  return true;
}

void GameWindow::RemoveCloseSignals() {
  // Without a successful install there are no saved handlers to restore.
  if (!gSignalsInstalled) return;
  sigaction(SIGINT, &gOldInt, nullptr);
  sigaction(SIGTERM, &gOldTerm, nullptr);
  gSignalsInstalled = false;
}
