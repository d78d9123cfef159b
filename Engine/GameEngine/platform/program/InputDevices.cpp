// The game controller, the controller cursor and the raw mice.
#include "platform/program/InputDevices.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "platform/program/Application.h"
#include "platform/program/Cursor.h"
#include "platform/base/FrameTimer.h"
#include "platform/program/GameWindow.h"
#include "platform/program/InputMapper.h"
#include "platform/program/PlatformInputMapper.h"

namespace {

using ControllerShim::ControllerState;
using ControllerShim::kHatCentred;

// State shared by DirectInputController and ControllerCursor. Poll compares each new reading with
// the values kept here and queues events only for differences, so these fields decide what counts
// as a change.
struct ControllerData {
  std::unique_ptr<ControllerShim::ControllerBackend> mpBackend;
  bool mbPresent = false;
  bool mbXbox = false;
  bool mbAlternateLayout = false;
  // Set by a failed read while mbPresent stays true. Later polls then go to TryReacquire instead
  // of reading, until the controller answers or is dropped.
  bool mbLost = false;
  int32_t mReacquireFailures = 0;
  bool mbWaitForDetach = false;  // dropped while still attached: wait for it to be unplugged first
  // Only the buttons and the hat are compared with this. Sticks and trigger are compared with the
  // last values sent, in the fields below.
  ControllerState mPrevious;
  float mLeft[2] = {0, 0};
  float mRight[2] = {0, 0};
  float mTrigger = 0.0f;
  // Time of the last A press that could begin a double press; negative means there is none.
  float mLastAPress = -1.0f;
  bool mbJoystickEnabled = true;
  float mCursor[2] = {640.0f, 480.0f};
  // In the order min x, min y, max x, max y, as SetLimits writes them.
  float mLimits[4] = {0.0f, 0.0f, 1280.0f, 960.0f};
  float mLastCursorSent[2] = {640.0f, 480.0f};
};

// A function-local static, built on first use, so the cursor accessors work with the defaults even
// before Initialize has run.
ControllerData& Data() {
  static ControllerData data;
  return data;
}

// Lowers both strings before searching. The cast to unsigned char is required because std::tolower
// is undefined for negative char values other than EOF.
bool ContainsNoCase(const std::string& text, const char* part) {
  std::string lower = text, wanted = part;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (char& c : wanted) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower.find(wanted) != std::string::npos;
}

// Chooses the attached controller when it is a gamepad or of the second layout.
void Choose(ControllerData& d) {
  d.mbPresent = false;
  std::string name;
  bool gamepad = false;
  // A null backend ends here too, with mbPresent already false, so callers need not check for one.
  if (!d.mpBackend || !d.mpBackend->Open(name, gamepad)) return;
  const bool alternate = !gamepad && ContainsNoCase(name, "Logitech");
  if (!gamepad && !alternate) {
    // Open succeeded but the device is of neither kind, so it is closed again. Poll will try it
    // anew while something stays attached.
    d.mpBackend->Close();
    return;
  }
  d.mbXbox = ContainsNoCase(name, "XBOX 360 For Windows") || ContainsNoCase(name, "XUSB Gamepad");
  d.mbAlternateLayout = alternate;
  d.mbPresent = true;
  d.mbLost = false;
  d.mReacquireFailures = 0;
  // Buttons and hat start from the default state, not from the former controller's. The stick and
  // trigger values last sent are kept, so the next poll reports any difference from them.
  d.mPrevious = ControllerState();
}

// Maps 0..65535 to -1..1 in 256 steps: 0 gives -1 and 65535 gives 1. No step is exactly zero:
// 32767 becomes byte 127 and about -0.004, which the dead zone removes for the sticks.
float Normalised(int32_t axis) {
  const int32_t byte = axis >> 8;  // 0 .. 255
  return (static_cast<float>(byte) / 255.0f - 0.5f) * 2.0f;
}

// Cursor 0's position, 0..1 of the window, and the agent the window picks
// under it (null when none, or when no active game window exists).
Agent* CursorZero(float& x, float& y) {
  Cursor::GetNormalizedPositionOf(0, x, y);
  return GameWindow::PickUnderCursor(0, true);
}

// Pairs a subscript of ControllerState::mButtons with the platform code it is reported as. The
// subscript is used unchecked, so the largest one below, 65, needs at least 66 entries.
struct ButtonRow {
  int32_t mIndex;
  int32_t mPlatformCode;
};
constexpr ButtonRow kDefaultButtons[] = {
    {0, 0x1100}, {1, 0x1101}, {2, 0x1102}, {3, 0x1103}, {4, 0x1104},  {5, 0x1105},  {6, 0x1109},
    {7, 0x1108}, {8, 0x110A}, {9, 0x110B}, {64, 0x1106}, {65, 0x1107},
};
// The same platform codes in another physical order: 0x1100, which the double press is tied to, is
// button 1 here and button 0 in the default table.
constexpr ButtonRow kAlternateButtons[] = {
    {0, 0x1102}, {1, 0x1100}, {2, 0x1101}, {3, 0x1103}, {4, 0x1104},  {5, 0x1105},
    {6, 0x1106}, {7, 0x1107}, {8, 0x1109}, {9, 0x1108}, {10, 0x110A}, {11, 0x110B},
};

// Queues a press (type 0) or a release (type 1) when a button's byte differs from the last one
// stored. The early return also spares the agent lookup for unchanged buttons.
void ButtonChanged(ControllerData& d, int32_t platformCode, const ControllerState& state, int32_t index) {
  const uint8_t byte = state.mButtons[index];
  if (byte == d.mPrevious.mButtons[index]) return;
  // The high bit of the byte means pressed.
  const int32_t type = (byte & 0x80) != 0 ? 0 : 1;
  float x = 0.0f, y = 0.0f;
  Agent* agent = CursorZero(x, y);
  bool queued = false;
  // The test is on the platform code, not the index, so the double press works in both layouts.
  if (platformCode == 0x1100 && type == 0) {
    const float now = FrameTimer::Get().GetTotalTime();
    if (d.mLastAPress >= 0.0f && now - d.mLastAPress <= DirectInputController::kDoublePressSeconds) {
      InputMapper::QueueEvent(InputMapper::kCodeMouseDoubleLeft, 1, x, y, agent, -1, nullptr);
      // Forgetting the time stops a third press from pairing with the second: presses at 10.0,
      // 10.3 and 10.5 seconds give one double click, and the third begins a new pair.
      d.mLastAPress = -1.0f;
      queued = true;
    } else {
      d.mLastAPress = now;
    }
  }
  if (!queued) PlatformInputMapper::QueueEvent(platformCode, type, x, y, agent, -1);
  // Stored only after the comparison and the queueing, so each change is reported once.
  d.mPrevious.mButtons[index] = byte;
}

struct HatDirections {
  bool mUp, mRight, mDown, mLeft;
};

// The hat is an angle in hundredths of a degree, clockwise from up. Diagonals set two directions:
// 4500 is up and right. Values other than the eight listed, the centred one among them, set none.
HatDirections Directions(uint32_t hat) {
  auto is = [hat](uint32_t a, uint32_t b, uint32_t c) { return hat == a || hat == b || hat == c; };
  return {is(0, 4500, 31500), is(4500, 9000, 13500), is(13500, 18000, 22500), is(22500, 27000, 31500)};
}

// Treats the hat as four separate buttons and reports just those whose state differs. Rolling from
// 0 (up) to 4500 (up and right) queues a press of right alone; going on to 9000 queues the release
// of up.
void HatChanged(ControllerData& d, uint32_t hat) {
  if (hat == d.mPrevious.mHat) return;
  const HatDirections now = Directions(hat), before = Directions(d.mPrevious.mHat);
  float x = 0.0f, y = 0.0f;
  Agent* agent = CursorZero(x, y);
  const struct {
    bool mNow, mBefore;
    int32_t mCode;
  } rows[] = {{now.mUp, before.mUp, 0x110E},
              {now.mDown, before.mDown, 0x110F},
              {now.mRight, before.mRight, 0x110D},
              {now.mLeft, before.mLeft, 0x110C}};
  for (const auto& row : rows)
    if (row.mNow != row.mBefore) PlatformInputMapper::QueueEvent(row.mCode, row.mNow ? 0 : 1, x, y, agent, -1);
  d.mPrevious.mHat = hat;
}

// Moves by up to 8 pixels a poll on each axis, so the speed follows the poll rate. The raw y is
// added as it is, since both it and window y grow downwards.
void MoveControllerCursor(ControllerData& d, float stickX, float stickY) {
  d.mCursor[0] += 8.0f * stickX;
  d.mCursor[1] += 8.0f * stickY;
  d.mCursor[0] = std::min(std::max(d.mCursor[0], d.mLimits[0]), d.mLimits[2]);
  d.mCursor[1] = std::min(std::max(d.mCursor[1], d.mLimits[1]), d.mLimits[3]);
  // Compared with the position last sent, not the one before this move. After SetPosition a move
  // is therefore queued even with the stick at rest, while pushing against a limit queues nothing
  // more.
  if (d.mCursor[0] == d.mLastCursorSent[0] && d.mCursor[1] == d.mLastCursorSent[1]) return;
  d.mLastCursorSent[0] = d.mCursor[0];
  d.mLastCursorSent[1] = d.mCursor[1];
  InputMapper::QueueEvent(InputMapper::kCodeMouseMove, 0, d.mCursor[0], d.mCursor[1], nullptr, -1, nullptr);
}

void QueueStick(float (&stored)[2], float x, float y, int32_t code) {
  // Exact comparison is enough: the axes come in 256 steps and the dead zone gives exactly zero,
  // so a resting stick repeats the same value.
  if (x == stored[0] && y == stored[1]) return;
  InputMapper::QueueEvent(code, 0, x, -y, nullptr, -1, nullptr);  // pushing up gives a positive y
  stored[0] = x;
  stored[1] = y;
}

// A lost controller: one re-acquire attempt a poll, a bounded number in all;
// then it is dropped, and a controller that stays plugged in without
// answering is not tried again until it has been unplugged.
void TryReacquire(ControllerData& d) {
  if (d.mpBackend->Reacquire()) {
    ControllerState baseline;
    // Acquiring alone is not success; a state must be read as well, otherwise this attempt counts
    // as a failure.
    if (d.mpBackend->Poll(baseline) == ControllerShim::PollResult::kRead) {
      // Buttons and hat are taken over without events, so what changed during the loss is not
      // reported. The sticks and the trigger are left alone, and the next poll sends their current
      // values if they differ.
      d.mPrevious.mHat = baseline.mHat;
      std::copy(std::begin(baseline.mButtons), std::end(baseline.mButtons), std::begin(d.mPrevious.mButtons));
      d.mbLost = false;
      d.mReacquireFailures = 0;
      return;
    }
  }
  if (++d.mReacquireFailures >= DirectInputController::kReacquireAttempts) {
    d.mpBackend->Close();
    d.mbPresent = false;  // until a controller is attached again
    d.mbLost = false;
    // Asked after Close. If the controller is still attached, Poll must first see it gone; without
    // this flag the next poll would choose the same unresponsive device again.
    d.mbWaitForDetach = d.mpBackend->IsAnyAttached();
  }
}

}  // namespace

void DirectInputController::Initialize() { Initialize(ControllerShim::CreateControllerBackend()); }

// Closes the former device before its reader is replaced, then resets everything, including the
// cursor position, its limits and the joystick mode. Callers must set those after this call, not
// before.
void DirectInputController::Initialize(std::unique_ptr<ControllerShim::ControllerBackend> backend) {
  ControllerData& d = Data();
  if (d.mpBackend) d.mpBackend->Close();
  d = ControllerData();
  d.mpBackend = std::move(backend);
  Choose(d);
}

// Keeps the cursor position, limits and mode. With the backend gone, Poll returns at once until
// Initialize is called again.
void DirectInputController::Shutdown() {
  ControllerData& d = Data();
  if (d.mpBackend) d.mpBackend->Close();
  d.mpBackend.reset();
  d.mbPresent = false;
}

bool DirectInputController::IsPresent() { return Data().mbPresent; }

bool DirectInputController::IsXbox() { return Data().mbPresent && Data().mbXbox; }

// Rescales what lies beyond the dead zone so that the output starts at zero instead of jumping.
// With a zone of about 0.275, 0.2 gives 0, 0.5 gives about 0.31 and 1 still gives 1.
float DirectInputController::ApplyDeadZone(float v) {
  const float dead = kDeadZone;
  if (v > dead) return (v - dead) / (1.0f - dead);
  if (v < -dead) return (v + dead) / (1.0f - dead);
  return 0.0f;
}

// InputMapper::Update calls this before it tests whether input is enabled, so the stored state
// keeps following the controller while events are being discarded. A poll does one thing: look for
// a controller, try to recover a lost one, or read and report.
void DirectInputController::Poll() {
  ControllerData& d = Data();
  if (!d.mpBackend) return;
  if (!d.mbPresent) {
    const bool attached = d.mpBackend->IsAnyAttached();
    if (d.mbWaitForDetach) {
      // The poll that sees the controller gone only clears the flag; choosing one is left to a
      // later poll.
      d.mbWaitForDetach = attached;
    } else if (attached) {
      // Any controller that appears, first plugged in or plugged back, is taken
      // up: a pad plugged in after start-up should work without a restart.
      Choose(d);  // reconnected
    }
    return;
  }
  if (d.mbLost) {
    TryReacquire(d);
    return;
  }
  ControllerState state;
  if (d.mpBackend->Poll(state) != ControllerShim::PollResult::kRead) {
    // This poll only marks the loss; the first re-acquire attempt comes with the next one.
    d.mbLost = true;
    d.mReacquireFailures = 0;
    return;
  }
  float axes[6];
  for (int i = 0; i < 6; ++i) axes[i] = Normalised(state.mAxes[i]);
  const float leftX = ApplyDeadZone(axes[0]), leftY = ApplyDeadZone(axes[1]);
  // The layouts place the right stick on different axes: 2 and 5 in the alternate one, 3 and 4 in
  // the default one, where axis 2 is the trigger.
  const float rightX = ApplyDeadZone(d.mbAlternateLayout ? axes[2] : axes[3]);
  const float rightY = ApplyDeadZone(d.mbAlternateLayout ? axes[5] : axes[4]);
  // No dead zone is applied, and the sign is turned: a raw 65535 is sent as -1. The alternate
  // layout has no trigger axis, so its value stays 0.
  const float trigger = d.mbAlternateLayout ? 0.0f : -axes[2];

  if (trigger != d.mTrigger) {
    InputMapper::QueueEvent(InputMapper::kCodeTrigger, 0, trigger, 0.0f, nullptr, -1, nullptr);
    d.mTrigger = trigger;
  }
  // In cursor mode the stored stick values are left as they are, so switching back sends the
  // sticks again if they differ from what was last queued.
  if (d.mbJoystickEnabled) {
    QueueStick(d.mLeft, leftX, leftY, InputMapper::kCodeLeftStick);
    QueueStick(d.mRight, rightX, rightY, InputMapper::kCodeRightStick);
  } else {
    MoveControllerCursor(d, leftX, leftY);  // the right stick is ignored
  }
  if (d.mbAlternateLayout) {
    for (const ButtonRow& row : kAlternateButtons) ButtonChanged(d, row.mPlatformCode, state, row.mIndex);
  } else {
    for (const ButtonRow& row : kDefaultButtons) ButtonChanged(d, row.mPlatformCode, state, row.mIndex);
  }
  HatChanged(d, state.mHat);
}

void ControllerCursor::GetPosition(float& x, float& y) {
  x = Data().mCursor[0];
  y = Data().mCursor[1];
}

void ControllerCursor::SetPosition(float x, float y) {
  Data().mCursor[0] = x;
  Data().mCursor[1] = y;
}

// Does not move the cursor. A position outside the new limits is pulled in at the next poll that
// moves the cursor.
void ControllerCursor::SetLimits(float minX, float minY, float maxX, float maxY) {
  float* limits = Data().mLimits;
  limits[0] = minX, limits[1] = minY, limits[2] = maxX, limits[3] = maxY;
}

void ControllerCursor::GetLimits(float& minX, float& minY, float& maxX, float& maxY) {
  const float* limits = Data().mLimits;
  minX = limits[0], minY = limits[1], maxX = limits[2], maxY = limits[3];
}

void ControllerCursor::SetJoystickEnabled(bool enabled) { Data().mbJoystickEnabled = enabled; }

bool ControllerCursor::IsJoystickEnabled() { return Data().mbJoystickEnabled; }

// --- Raw mice --------------------------------------------------------------------------------------

namespace {

// Shared by all of RawMouseInput. Records are added by HandleInput and removed only by Shutdown,
// so a mouse keeps its index for the whole session.
struct RawMiceData {
  std::vector<RawMouse> mMice;  // in order of first input
  bool mbCapturing = false;
};

RawMiceData& RawMice() {
  static RawMiceData data;
  return data;
}

// Returns null for an index out of range. The pointer is into the vector and must not be held
// across an added mouse, which can move the records.
RawMouse* FindRawMouse(int32_t index) {
  std::vector<RawMouse>& mice = RawMice().mMice;
  return index >= 0 && index < static_cast<int32_t>(mice.size()) ? &mice[static_cast<size_t>(index)] : nullptr;
}

// All four edges count as inside, in step with ClampPointToRect, which can leave a point exactly
// on the right or bottom edge. Such a point must not end the capture.
bool InsideRect(const GameWindow::Rect& rect, float x, float y) {
  return x >= static_cast<float>(rect.mLeft) && x <= static_cast<float>(rect.mRight) &&
         y >= static_cast<float>(rect.mTop) && y <= static_cast<float>(rect.mBottom);
}

// A position over the client size, (0, 0) along an empty side.
void NormalizeOverClient(const GameWindow::Rect& client, float x, float y, float& outX, float& outY) {
  const int32_t width = client.mRight - client.mLeft, height = client.mBottom - client.mTop;
  outX = width > 0 ? x / static_cast<float>(width) : 0.0f;
  outY = height > 0 ? y / static_cast<float>(height) : 0.0f;
}

}  // namespace

void ClampPointToRect(const GameWindow::Rect& rect, float& x, float& y) {
  if (x < static_cast<float>(rect.mLeft)) x = static_cast<float>(rect.mLeft);
  else if (x >= static_cast<float>(rect.mRight)) x = static_cast<float>(rect.mRight);
  if (y < static_cast<float>(rect.mTop)) y = static_cast<float>(rect.mTop);
  else if (y >= static_cast<float>(rect.mBottom)) y = static_cast<float>(rect.mBottom);
}

void RawMouseInput::Initialize() {
  GameWindow::RegisterRawInput(true);
  RawMice().mbCapturing = false;
}

// Forgets the mice but leaves the cursors made for them in place. The window may already be gone,
// so it is checked before its cursor is shown.
void RawMouseInput::Shutdown() {
  GameWindow::RegisterRawInput(false);
  RawMice().mMice.clear();
  // A pointer the mice held is given back to the desktop, shown.
  if (RawMice().mbCapturing) {
    if (GameWindow* window = GameWindow::GetCurrent()) window->SetSystemCursorVisible(true);
    Application::ShowSystemCursor(true);
  }
  RawMice().mbCapturing = false;
}

// Moves the sending mouse's record and queues its buttons at once; the move itself waits for
// Update, so many inputs in one frame become one move event.
void RawMouseInput::HandleInput(int64_t rawInput) {
  GameWindow::RawInput input;
  if (!GameWindow::GetRawInputData(rawInput, input)) return;
  GameWindow* window = GameWindow::GetCurrent();
  if (window == nullptr) return;
  RawMiceData& data = RawMice();
  const GameWindow::Rect client = window->GetClientRect();
  int32_t pointerX = 0, pointerY = 0;
  window->GetSystemCursorPosition(pointerX, pointerY);
  // These conditions guard only the start of a capture. Once capturing, the pointer is parked and
  // says nothing about where the mice are, so each mouse's own position decides when it ends.
  if (!data.mbCapturing &&
      (!InsideRect(client, static_cast<float>(pointerX), static_cast<float>(pointerY)) || !window->IsActive() ||
       GameWindow::HasMouseCapture()))
    return;
  if (input.mType != GameWindow::RawInput::kTypeMouse) return;

  RawMouse* mouse = nullptr;
  for (RawMouse& known : data.mMice)
    if (known.mDevice == input.mDevice) mouse = &known;
  const float centreX = static_cast<float>((client.mLeft + client.mRight) / 2);
  const float centreY = static_cast<float>((client.mTop + client.mBottom) / 2);
  if (mouse == nullptr) {
    // The n-th mouse drives cursor n, made when there is none yet.
    Cursor* cursor = Cursor::Get(static_cast<int32_t>(data.mMice.size()));
    if (cursor == nullptr) cursor = Cursor::Create();
    if (cursor == nullptr) return;  // as many mice as cursors can be: this one drives none
    RawMouse added;
    added.mDevice = input.mDevice;
    // Last position equals position, so a mouse that joins during a capture sends no move until it
    // has moved.
    added.mX = added.mLastX = centreX;
    added.mY = added.mLastY = centreY;
    added.mCursorIndex = cursor->GetIndex();
    data.mMice.push_back(added);
    // Taken after push_back, which may reallocate the vector and invalidate earlier pointers.
    mouse = &data.mMice.back();
  }

  // The input that starts the capture places the mouse at the system pointer and its motion is not
  // added, since the pointer position is absolute. From then on motion accumulates: at x 100, a
  // motion of 5 gives 105.
  if (!data.mbCapturing) {
    window->SetSystemCursorVisible(false);
    Application::ShowSystemCursor(false);
    mouse->mX = static_cast<float>(pointerX);
    mouse->mY = static_cast<float>(pointerY);
    data.mbCapturing = true;
  } else {
    mouse->mX += static_cast<float>(input.mLastX);
    mouse->mY += static_cast<float>(input.mLastY);
  }

  // Tested before clamping, or the edge could never be crossed. In a client 1280 wide, 1275 plus
  // 10 gives 1285: the pointer is put at 1285, the capture ends, and the record is then clamped to
  // 1280.
  if (!InsideRect(client, mouse->mX, mouse->mY)) {
    // Past the edge: the pointer goes where the mouse left the window.
    window->SetSystemCursorPosition(static_cast<int32_t>(mouse->mX), static_cast<int32_t>(mouse->mY));
    data.mbCapturing = false;
    window->SetSystemCursorVisible(true);
    Application::ShowSystemCursor(true);
  } else {
    // Repeated for every input inside, so the hidden pointer never drifts out of the window.
    window->SetSystemCursorPosition(static_cast<int32_t>(centreX), static_cast<int32_t>(centreY));
    QueueButtons(input, *mouse);
  }
  ClampPointToRect(client, mouse->mX, mouse->mY);
}

// Events carry the position as a fraction of the client size, while the agent is picked with
// pixels. The cursor index goes along as the controller, which tells the mice apart.
void RawMouseInput::QueueButtons(const GameWindow::RawInput& input, const RawMouse& mouse) {
  GameWindow* window = GameWindow::GetCurrent();
  if (window == nullptr) return;
  float x = 0.0f, y = 0.0f;
  NormalizeOverClient(window->GetClientRect(), mouse.mX, mouse.mY, x, y);
  Agent* agent = GameWindow::PickAt(static_cast<int32_t>(mouse.mX), static_cast<int32_t>(mouse.mY), true);
  const int32_t controller = mouse.mCursorIndex;
  // The desktop reports no swapped buttons (InputPCMouseButtonsAreSwapped).
  constexpr bool kSwapped = false;
  const int32_t left = kSwapped ? InputMapper::kCodeMouseRight : InputMapper::kCodeMouseLeft;
  const int32_t right = kSwapped ? InputMapper::kCodeMouseLeft : InputMapper::kCodeMouseRight;
  using Raw = GameWindow::RawInput;
  // Each row is tested on its own, so one input with several flags queues several events, in this
  // order. Buttons 4 and 5 share a row and a code, so both going down in one input give a single
  // event.
  const struct {
    uint16_t mFlags;
    int32_t mCode;
    int32_t mType;
  } rows[] = {
      {Raw::kLeftDown, left, 0},
      {Raw::kLeftUp, left, 1},
      {Raw::kMiddleDown, InputMapper::kCodeMouseMiddle, 0},
      {Raw::kMiddleUp, InputMapper::kCodeMouseMiddle, 1},
      {Raw::kRightDown, right, 0},
      {Raw::kRightUp, right, 1},
      {static_cast<uint16_t>(Raw::kButton4Down | Raw::kButton5Down), InputMapper::kCodeMouseX, 0},
      {static_cast<uint16_t>(Raw::kButton4Up | Raw::kButton5Up), InputMapper::kCodeMouseX, 1},
  };
  for (const auto& row : rows)
    if ((input.mButtonFlags & row.mFlags) != 0)
      InputMapper::QueueEvent(row.mCode, row.mType, x, y, agent, controller, nullptr);
  if ((input.mButtonFlags & Raw::kWheel) != 0) {
    // The wheel data is a signed 16-bit amount read as unsigned: 120 stays 120 and means up, -120
    // becomes 65416 and means down. The amount is otherwise ignored, so each wheel input queues
    // one event.
    const bool back = static_cast<uint16_t>(input.mButtonData) > 32766;
    InputMapper::QueueEvent(back ? InputMapper::kCodeWheelDown : InputMapper::kCodeWheelUp, 1, x, y, agent,
                            controller, nullptr);
  }
}

void RawMouseInput::Update() {
  GameWindow* window = GameWindow::GetCurrent();
  // While multiple cursors are off, the last sent positions stay as they were, so turning them on
  // sends one move to where each mouse is by then.
  if (!Cursor::IsMultipleEnabled() || window == nullptr) return;
  const GameWindow::Rect client = window->GetClientRect();
  for (RawMouse& mouse : RawMice().mMice) {
    if (mouse.mX == mouse.mLastX && mouse.mY == mouse.mLastY) continue;
    float x = 0.0f, y = 0.0f;
    NormalizeOverClient(client, mouse.mX, mouse.mY, x, y);
    InputMapper::QueueEvent(InputMapper::kCodeMouseMove, 0, x, y, nullptr, mouse.mCursorIndex, nullptr);
    mouse.mLastX = mouse.mX;
    mouse.mLastY = mouse.mY;
  }
}

int32_t RawMouseInput::GetMouseCount() { return static_cast<int32_t>(RawMice().mMice.size()); }

int32_t RawMouseInput::GetCursorIndex(int32_t index) {
  const RawMouse* mouse = FindRawMouse(index);
  return mouse ? mouse->mCursorIndex : -1;
}

void RawMouseInput::GetPosition(int32_t index, float& x, float& y) {
  x = y = 0.0f;
  if (const RawMouse* mouse = FindRawMouse(index)) x = mouse->mX, y = mouse->mY;
}

// The last sent position is not touched, so the next Update reports this as a move. Without a
// current window the position is stored unclamped.
void RawMouseInput::SetPosition(int32_t index, float x, float y) {
  RawMouse* mouse = FindRawMouse(index);
  if (mouse == nullptr) return;
  mouse->mX = x;
  mouse->mY = y;
  if (GameWindow* window = GameWindow::GetCurrent()) ClampPointToRect(window->GetClientRect(), mouse->mX, mouse->mY);
}

bool RawMouseInput::IsCapturing() { return RawMice().mbCapturing; }
