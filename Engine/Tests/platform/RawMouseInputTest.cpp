// The raw mice over a fake desktop window: the capture of the pointer and
// its release past the edge, one record and one cursor per mouse, the
// buttons and the wheel, the moves of each frame, and the game window's
// device paths through them while multiple cursors are on.
#include <gtest/gtest.h>

#include <memory>
#include <tuple>
#include <vector>

#include "FakeWindowBackend.h"
#include "Window/WindowBackend.h"
#include "platform/program/Application.h"
#include "platform/program/Cursor.h"
#include "platform/program/GameWindow.h"
#include "platform/program/InputDevices.h"
#include "platform/program/InputMapper.h"

namespace rawmousetest {
namespace {

using platformtest::FakeWindowBackend;
using Queued = std::tuple<int, int, float, float, int>;  // code, type, x, y, controller
using Raw = GameWindow::RawInput;

class RawMouseInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GameWindow::ClearMessages();
    InputMapper::ClearQueue();
    mState.mMouseX = 100;
    mState.mMouseY = 50;
    mpWindow = std::make_unique<GameWindow>(std::make_unique<FakeWindowBackend>(mState));
    Cursor::CreateFirst();
    Cursor::SetMultipleEnabled(true);
    RawMouseInput::Initialize();
  }
  void TearDown() override {
    RawMouseInput::Shutdown();
    Cursor::SetMultipleEnabled(false);
    Cursor::DestroyAll();
    mpWindow.reset();
    GameWindow::ClearMessages();
    InputMapper::ClearQueue();
    InputMapper::SetInputEnabled(false);
  }

  // The queued messages, through the window and its play mode.
  void Pump() {
    WindowMessage message;
    while (GameWindow::PeekMessage(message)) mpWindow->ProcessMessage(message);
  }
  void Send(const Raw& input) {
    GameWindow::PostRawInput(input);
    Pump();
  }
  static Raw Motion(int32_t dx, int32_t dy, int64_t device = 0, uint16_t buttons = 0) {
    Raw input;
    input.mDevice = device;
    input.mLastX = dx;
    input.mLastY = dy;
    input.mButtonFlags = buttons;
    return input;
  }
  static std::vector<Queued> Taken() {
    std::vector<Queued> taken;
    for (const InputMapper::RawEvent& event : InputMapper::GetQueue())
      taken.emplace_back(event.mKey, event.mType, event.mX, event.mY, event.mController);
    InputMapper::ClearQueue();
    return taken;
  }
  static std::tuple<float, float> Position(int32_t index) {
    float x = 0.0f, y = 0.0f;
    RawMouseInput::GetPosition(index, x, y);
    return {x, y};
  }

  FakeWindowBackend::State mState;
  std::unique_ptr<GameWindow> mpWindow;
};

TEST(ClampPointToRect, EdgesAndBeyond) {
  const GameWindow::Rect rect = {10, 20, 110, 220};
  const struct {
    float x, y, wantX, wantY;
  } cases[] = {
      {50, 60, 50, 60}, {5, 60, 10, 60},      {200, 60, 110, 60}, {110, 60, 110, 60},
      {50, 0, 50, 20},  {50, 500, 50, 220},   {-1, -1, 10, 20},
  };
  for (const auto& c : cases) {
    float x = c.x, y = c.y;
    ClampPointToRect(rect, x, y);
    EXPECT_EQ(std::make_tuple(x, y), std::make_tuple(c.wantX, c.wantY)) << c.x << ", " << c.y;
  }
}

TEST_F(RawMouseInputTest, TheFirstInputCapturesThePointerAndAMovePastTheEdgeLetsItGo) {
  InputMapper::SetInputEnabled(true);
  Send(Motion(3, 3));
  ASSERT_EQ(RawMouseInput::GetMouseCount(), 1);
  EXPECT_TRUE(RawMouseInput::IsCapturing());
  EXPECT_EQ(Position(0), std::make_tuple(100.0f, 50.0f)) << "the mouse starts where the pointer was";
  EXPECT_EQ(std::make_tuple(mState.mMouseX, mState.mMouseY), std::make_tuple(400, 225)) << "parked at the centre";
  EXPECT_FALSE(mState.mCursorShown);
  EXPECT_FALSE(mpWindow->IsSystemCursorVisible());

  Send(Motion(10, -5));
  EXPECT_EQ(Position(0), std::make_tuple(110.0f, 45.0f));
  RawMouseInput::Update();
  RawMouseInput::Update();  // unmoved: nothing more
  EXPECT_EQ(Taken(), (std::vector<Queued>{{784, 0, 110.0f / 800, 45.0f / 450, 0}}));

  // Past the right edge: the pointer goes there, that input's buttons are
  // dropped and the mouse stays at the edge.
  Send(Motion(800, 0, 0, Raw::kLeftDown));
  EXPECT_FALSE(RawMouseInput::IsCapturing());
  EXPECT_EQ(std::make_tuple(mState.mMouseX, mState.mMouseY), std::make_tuple(910, 45));
  EXPECT_TRUE(mState.mCursorShown);
  EXPECT_TRUE(mpWindow->IsSystemCursorVisible());
  EXPECT_EQ(Position(0), std::make_tuple(800.0f, 45.0f));
  EXPECT_TRUE(Taken().empty());

  // Outside the window nothing is read until the pointer is back over it.
  Send(Motion(-5, 0, 0, Raw::kLeftDown));
  EXPECT_FALSE(RawMouseInput::IsCapturing());
  mState.mMouseX = 700;
  Send(Motion(-5, 0, 0, Raw::kLeftDown));
  EXPECT_TRUE(RawMouseInput::IsCapturing());
  EXPECT_EQ(Taken(), (std::vector<Queued>{{768, 0, 700.0f / 800, 45.0f / 450, 0}}));
}

TEST_F(RawMouseInputTest, NoInputIsReadOverAnInactiveOrCapturedWindow) {
  mState.mFocus = false;
  Send(Motion(1, 1));
  EXPECT_EQ(RawMouseInput::GetMouseCount(), 0);
  mState.mFocus = true;
  mpWindow->SetCapture(true);
  Send(Motion(1, 1));
  EXPECT_EQ(RawMouseInput::GetMouseCount(), 0);
  mpWindow->SetCapture(false);
  mState.mMouseX = 900;  // beside the window
  Send(Motion(1, 1));
  EXPECT_EQ(RawMouseInput::GetMouseCount(), 0);
  Cursor::SetMultipleEnabled(false);  // the play mode reads raw input only with multiple cursors
  mState.mMouseX = 100;
  Send(Motion(1, 1));
  EXPECT_EQ(RawMouseInput::GetMouseCount(), 0);
  RawMouseInput::HandleInput(12345);  // a handle no input has
  EXPECT_EQ(RawMouseInput::GetMouseCount(), 0);
}

TEST_F(RawMouseInputTest, EachMouseDrivesItsOwnCursorAndSendsItsOwnButtons) {
  InputMapper::SetInputEnabled(true);
  Send(Motion(0, 0, 11));
  Send(Motion(0, 0, 22));  // a second mouse: cursor 1 is made for it, at the centre
  ASSERT_EQ(RawMouseInput::GetMouseCount(), 2);
  EXPECT_EQ(Cursor::GetCount(), 2);
  EXPECT_EQ(RawMouseInput::GetCursorIndex(0), 0);
  EXPECT_EQ(RawMouseInput::GetCursorIndex(1), 1);
  EXPECT_EQ(RawMouseInput::GetCursorIndex(2), -1);
  EXPECT_EQ(Position(1), std::make_tuple(400.0f, 225.0f));
  EXPECT_EQ(Position(5), std::make_tuple(0.0f, 0.0f));

  const float x = 400.0f / 800, y = 225.0f / 450;
  const struct {
    uint16_t flags;
    int16_t data;
    std::vector<Queued> queued;
  } cases[] = {
      {Raw::kLeftDown, 0, {{768, 0, x, y, 1}}},
      {Raw::kLeftUp | Raw::kRightDown, 0, {{768, 1, x, y, 1}, {769, 0, x, y, 1}}},
      {Raw::kRightUp | Raw::kMiddleDown | Raw::kMiddleUp, 0, {{770, 0, x, y, 1}, {770, 1, x, y, 1}, {769, 1, x, y, 1}}},
      {Raw::kButton5Down, 0, {{771, 0, x, y, 1}}},
      {Raw::kButton4Up, 0, {{771, 1, x, y, 1}}},
      {Raw::kWheel, -120, {{802, 1, x, y, 1}}},
      {Raw::kWheel, 120, {{801, 1, x, y, 1}}},
  };
  for (const auto& c : cases) {
    Raw input = Motion(0, 0, 22, c.flags);
    input.mButtonData = c.data;
    Send(input);
    EXPECT_EQ(Taken(), c.queued) << c.flags;
  }

  // The window's devices are the mice, each with its cursor.
  EXPECT_EQ(mpWindow->GetMouseCount(), 2);
  EXPECT_EQ(mpWindow->GetMouseId(1), 1);
  EXPECT_EQ(mpWindow->FindMouseIndex(1), 1);
  EXPECT_EQ(mpWindow->FindMouseIndex(2), -1);
  mpWindow->SetMousePosition(1, 2000, -3);  // clamped into the client area
  EXPECT_EQ(Position(1), std::make_tuple(800.0f, 0.0f));
  int32_t px = 0, py = 0;
  mpWindow->GetMousePosition(1, px, py);
  EXPECT_EQ(std::make_tuple(px, py), std::make_tuple(800, 0));
  Cursor::UpdateFromDevices();
  Cursor::GetPositionOf(1, px, py);
  EXPECT_EQ(std::make_tuple(px, py), std::make_tuple(800, 0));
  RawMouseInput::Update();  // both moved since they came: each its own move
  EXPECT_EQ(Taken(), (std::vector<Queued>{{784, 0, 100.0f / 800, 50.0f / 450, 0}, {784, 0, 1.0f, 0.0f, 1}}));

  Cursor::SetMultipleEnabled(false);  // one device again: the desktop mouse
  EXPECT_EQ(mpWindow->GetMouseCount(), 1);
  EXPECT_EQ(mpWindow->GetMouseId(1), 0);
}

TEST_F(RawMouseInputTest, WithMultipleCursorsTheMouseMessagesQueueNothing) {
  InputMapper::SetInputEnabled(true);
  WindowShim::Event move;
  move.mKind = WindowShim::EventKind::kMouseMove;
  move.mX = 120, move.mY = 60, move.mRelX = 20, move.mRelY = 10;
  WindowShim::Event press;
  press.mKind = WindowShim::EventKind::kButtonDown;
  press.mButton = WindowShim::kButtonRight;
  WindowShim::Event wheel;
  wheel.mKind = WindowShim::EventKind::kWheel;
  wheel.mWheelSteps = -2;
  mState.mEvents = {move, move, press, wheel};
  Pump();
  // The first move captures at the pointer (100, 50); the second moves by its motion.
  EXPECT_EQ(Position(0), std::make_tuple(120.0f, 60.0f));
  const float x = 120.0f / 800, y = 60.0f / 450;
  EXPECT_EQ(Taken(), (std::vector<Queued>{{769, 0, x, y, 0}, {802, 1, x, y, 0}, {802, 1, x, y, 0}}));

  EXPECT_FALSE(mState.mCursorShown);
  RawMouseInput::Shutdown();  // the pointer shown again; not registered: the desktop window sends no raw input
  EXPECT_TRUE(mState.mCursorShown);
  EXPECT_FALSE(RawMouseInput::IsCapturing());
  mState.mEvents = {move};
  Pump();
  EXPECT_EQ(RawMouseInput::GetMouseCount(), 0);
  EXPECT_TRUE(Taken().empty());
}

}  // namespace
}  // namespace rawmousetest
