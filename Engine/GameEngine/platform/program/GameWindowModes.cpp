// The game window's message modes.
#include "platform/program/GameWindowModes.h"

#include "platform/program/Cursor.h"
#include "platform/program/GameWindow.h"
#include "platform/program/InputDevices.h"
#include "platform/program/InputMapper.h"
#include "platform/program/KVPlatform.h"
#include "render/device/DebugDraw.h"

namespace {

// A held key's repeats carry this bit, so testing it makes one hold queue a single pressed event.
constexpr uint64_t kKeyRepeatBit = 1ull << 30;

// While multiple cursors are on, the raw mice produce the mouse events and
// the mouse messages are only reported handled.
bool MultipleCursorsOn() { return Cursor::IsMultipleEnabled(); }

// Position and agent of a button event: the window's mouse, and the agent under it.
void QueueAtMouse(GameWindow& window, int32_t code, int32_t type) {
  // The position is read twice because the event carries normalized coordinates while picking
  // needs client pixels. PickAt gives null when the window is not active, and the event is still
  // queued, then without an agent.
  float x = 0.0f, y = 0.0f;
  GameWindow::GetMousePositionNormalized(0, x, y);
  int32_t px = 0, py = 0;
  window.GetMousePosition(0, px, py);
  Agent* agent = GameWindow::PickAt(px, py, true);
  InputMapper::QueueEvent(code, type, x, y, agent, -1, nullptr);
}

// The left button's press: cursor 0's position, and the agent under it.
void QueueAtCursorZero(int32_t code, int32_t type) {
  // Unlike QueueAtMouse, this asks the cursor for its position rather than the window's mouse
  // device.
  float x = 0.0f, y = 0.0f;
  Cursor::GetNormalizedPositionOf(0, x, y);
  int32_t px = 0, py = 0;
  Cursor::GetPositionOf(0, px, py);
  Agent* agent = GameWindow::PickAt(px, py, true);
  InputMapper::QueueEvent(code, type, x, y, agent, -1, nullptr);
}

// The 16-bit cast restores the sign: a low half of 0xFFFF becomes -1, where the mask alone would
// give 65535. Points left of or above the client area need this.
int32_t SignedLow16(int64_t value) { return static_cast<int16_t>(static_cast<uint16_t>(value & 0xFFFF)); }
int32_t SignedHigh16(int64_t value) { return static_cast<int16_t>(static_cast<uint16_t>((value >> 16) & 0xFFFF)); }

}  // namespace

// --- Play mode ------------------------------------------------------------------------------------

void GameWindow_PlayMode::Enter() {
  InputMapper::SetInputEnabled(true);
  // Input is switched on even when no window is current; only the cursor change depends on one.
  if (GameWindow* window = GameWindow::GetCurrent()) window->SetSystemCursorVisible(false);
}

void GameWindow_PlayMode::Exit() {
  InputMapper::SetInputEnabled(false);
  if (GameWindow* window = GameWindow::GetCurrent()) window->SetSystemCursorVisible(true);
}

// The render context is the view the overlay draws into.
void GameWindow_PlayMode::Render(void* renderContext) {
  DebugDraw::DrawCursors(static_cast<RenderView*>(renderContext));
}

// Every message type listed here counts as handled, even when its case queues nothing, as with a
// key repeat. Other types return false and leave result untouched.
bool GameWindow_PlayMode::ProcessWindowMessage(GameWindow& window, const WindowMessage& message, int64_t& result) {
  const bool multiple = MultipleCursorsOn();
  switch (message.mType) {
    case eWindowMessage_Activate:
      // Losing activation changes nothing here, but is still reported handled.
      if (message.mWParam != 0) window.SetSystemCursorVisible(false);
      break;
    case eWindowMessage_Input:
      if (multiple) RawMouseInput::HandleInput(message.mLParam);
      break;
    case eWindowMessage_KeyDown:
      if ((static_cast<uint64_t>(message.mLParam) & kKeyRepeatBit) == 0)
        InputMapper::QueueEvent(VirtualKeyToInputCode(static_cast<int32_t>(message.mWParam)),
                                InputMapper::kEventPressed, 0.0f, 0.0f, nullptr, -1, nullptr);
      break;
    case eWindowMessage_KeyUp:
      InputMapper::QueueEvent(VirtualKeyToInputCode(static_cast<int32_t>(message.mWParam)),
                              InputMapper::kEventReleased, 0.0f, 0.0f, nullptr, -1, nullptr);
      break;
    case eWindowMessage_MouseMove:
      // Moves over an inactive window are dropped, so a headless window, which is never active,
      // queues none from here.
      if (!multiple && window.IsActive()) {
        float x = 0.0f, y = 0.0f;
        GameWindow::NormalizeIntPoint(SignedLow16(message.mLParam), SignedHigh16(message.mLParam), x, y);
        InputMapper::QueueEvent(InputMapper::kCodeMouseMove, 0, x, y, nullptr, -1, nullptr);
        window.TrackMouseLeave();
        window.SetSystemCursorVisible(false);
      }
      break;
    case eWindowMessage_MouseLeave:
      if (!multiple) {
        // Type 1 sets leaving apart from an ordinary move, which is queued with type 0; the zero
        // position is only filler.
        InputMapper::QueueEvent(InputMapper::kCodeMouseMove, 1, 0.0f, 0.0f, nullptr, -1, nullptr);
        window.SetSystemCursorVisible(true);
      }
      break;
    case eWindowMessage_LButtonDown:
      if (!multiple) {
        // Capture is taken on the press so that a release outside the window still arrives; the
        // button-up case gives it back.
        window.SetCapture(true);
        QueueAtCursorZero(InputMapper::kCodeMouseLeft, 0);
      }
      break;
    case eWindowMessage_LButtonUp:
      if (!multiple) {
        window.SetCapture(false);
        QueueAtMouse(window, InputMapper::kCodeMouseLeft, 1);
      }
      break;
    case eWindowMessage_LButtonDblClk:
      if (!multiple) {
        // The double click takes the capture as a press does, and the next left button-up ends it.
        window.SetCapture(true);
        QueueAtMouse(window, InputMapper::kCodeMouseDoubleLeft, 1);
      }
      break;
    case eWindowMessage_RButtonDown:
    case eWindowMessage_RButtonUp:
      if (!multiple)
        QueueAtMouse(window, InputMapper::kCodeMouseRight, message.mType == eWindowMessage_RButtonDown ? 0 : 1);
      break;
    case eWindowMessage_MButtonDown:
    case eWindowMessage_MButtonUp:
      if (!multiple)
        QueueAtMouse(window, InputMapper::kCodeMouseMiddle, message.mType == eWindowMessage_MButtonDown ? 0 : 1);
      break;
    case eWindowMessage_MouseWheel:
      if (!multiple) {
        const uint32_t wParam = static_cast<uint32_t>(message.mWParam);
        // The delta's sign is the top bit of the 32-bit value: +120 gives 0x00780000 and counts as
        // up, -120 gives 0xFF880000 and counts as down. The delta's size is not used, so each
        // message queues one event.
        QueueAtMouse(window, wParam > 0x7FFEFFFFu ? InputMapper::kCodeWheelDown : InputMapper::kCodeWheelUp, 1);
      }
      break;
    default:
      return false;
  }
  result = 1;
  return true;
}

// --- System-message mode -----------------------------------------------------------------------------

void GameWindow_SystemMessageMode::Enter() { InputMapper::SetInputEnabled(false); }

void GameWindow_SystemMessageMode::Exit() { InputMapper::SetInputEnabled(true); }

bool GameWindow_SystemMessageMode::ProcessWindowMessage(GameWindow&, const WindowMessage& message, int64_t& result) {
  // Only key releases stop here; everything else is reported unhandled.
  if (message.mType != eWindowMessage_KeyUp) return false;
  result = 1;
  return true;
}

// --- Mode holder -----------------------------------------------------------------------------------

GameWindow_GameMode::GameWindow_GameMode() {
  // Building the modes does not enter them, so input stays as it was until Enter is called.
  mpModes[kPlayMode] = std::make_unique<GameWindow_PlayMode>();
  mpModes[kSystemMessageMode] = std::make_unique<GameWindow_SystemMessageMode>();
}

CGameWinMessageMap* GameWindow_GameMode::Current() const {
  // Index 0 passes the range check but its slot is empty, so it yields null just like -1 or 3.
  // Callers must test for null.
  return mCurrent >= 0 && mCurrent < 3 ? mpModes[mCurrent].get() : nullptr;
}

// Asking for the current index does nothing, so the mode is not entered again. An index without a
// mode leaves none current, and input stays as the old mode's Exit left it: off after play, on
// after system-message.
void GameWindow_GameMode::SetMode(int32_t index) {
  if (index == mCurrent) return;
  if (CGameWinMessageMap* mode = Current()) mode->Exit();
  // This must come between the two calls, since Current reads mCurrent: set earlier, the new mode
  // would get the Exit.
  mCurrent = index;
  if (CGameWinMessageMap* mode = Current()) mode->Enter();
}

// Whether the mode was already entered is not tracked, so a second call runs its Enter again.
void GameWindow_GameMode::Enter() {
  if (CGameWinMessageMap* mode = Current()) mode->Enter();
}

void GameWindow_GameMode::Exit() {
  if (CGameWinMessageMap* mode = Current()) mode->Exit();
}

void GameWindow_GameMode::Render(void* renderContext) {
  if (CGameWinMessageMap* mode = Current()) mode->Render(renderContext);
}

bool GameWindow_GameMode::ProcessWindowMessage(GameWindow& window, const WindowMessage& message, int64_t& result) {
  CGameWinMessageMap* mode = Current();
  // Without a current mode the message is unhandled and result is not written.
  return mode != nullptr && mode->ProcessWindowMessage(window, message, result);
}
