// The game window on a real display: run under a virtual X server (the test
// script runs this folder's tests under xvfb-run; without a display they are
// skipped). The test finds the window by its title, checks its size and
// place, types a key and clicks into it with xdotool, and sees both reach the
// input mapper's queue; a key held down through the server reads pressed
// until it is let go; the real pointer feeds cursor 0 and placing cursor 0
// moves the real pointer. A screenshot of the window is left in the build
// folder as "game-window.xwd".
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "Window/WindowBackend.h"
#include "platform/program/Cursor.h"
#include "platform/program/GameWindow.h"
#include "platform/program/InputDevices.h"
#include "platform/program/InputMapper.h"
#include "platform/program/Platform_Linux.h"

namespace {

// Runs a fixed command line; its standard output. Bounded at 20 s: a
// "--sync" wait for something the display never does fails the test instead
// of holding it.
std::string RunCommand(const std::string& command) {
  std::string quoted = "'";
  for (char c : command) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  quoted += "'";
  std::string output;
  FILE* pipe = popen(("timeout 20 sh -c " + quoted).c_str(), "r");
  if (pipe == nullptr) return output;
  char buffer[256];
  while (fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
  pclose(pipe);
  return output;
}

void Pump(GameWindow& window, int milliseconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (std::chrono::steady_clock::now() < end) {
    WindowMessage message;
    // Bounded too: input that keeps feeding itself fails the test rather than hanging it.
    while (std::chrono::steady_clock::now() < end && GameWindow::PeekMessage(message)) window.ProcessMessage(message);
    GameWindow::WaitMessage();
  }
}

// The window's input runs dry when nothing happens on the display.
bool Drains(GameWindow& window) {
  WindowMessage message;
  for (int i = 0; i < 1000; ++i) {
    if (!GameWindow::PeekMessage(message)) return true;
    window.ProcessMessage(message);
  }
  return false;
}

bool Queued(int32_t code, int32_t type) {
  for (const InputMapper::RawEvent& event : InputMapper::GetQueue())
    if (event.mKey == code && event.mType == type) return true;
  return false;
}

int ShellValue(const std::string& shell, const char* key) {
  const std::string prefix = std::string(key) + "=";
  const size_t at = shell.find(prefix);
  return at == std::string::npos ? -1 : std::atoi(shell.c_str() + at + prefix.size());
}

// The window's id for xdotool, or "".
std::string FindWindowId() {
  std::string id = RunCommand("xdotool search --sync --onlyvisible --name '^Kestrove Games$' 2>/dev/null | head -n 1");
  while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
  return id.find_first_not_of("0123456789") == std::string::npos ? id : std::string();
}

// A shown game window on the display, and its id for xdotool.
class RealWindow : public testing::Test {
 protected:
  void SetUp() override {
    if (!WindowShim::HasDisplayEnvironment()) GTEST_SKIP() << "no display";
    InputMapper::ClearQueue();
    mpWindow = std::make_unique<GameWindow>();
    ASSERT_TRUE(mpWindow->HasDisplay());
    ASSERT_TRUE(mpWindow->Show(true));
    Pump(*mpWindow, 300);
    mId = FindWindowId();
    ASSERT_FALSE(mId.empty());
  }
  void TearDown() override {
    mpWindow.reset();
    InputMapper::ClearQueue();
    InputMapper::SetInputEnabled(false);
  }

  std::unique_ptr<GameWindow> mpWindow;
  std::string mId;  // the window for xdotool
};

TEST_F(RealWindow, AKeyAndAClickReachTheInputMapper) {
  GameWindow& window = *mpWindow;
  const std::string& id = mId;

  const std::string geometry = RunCommand("xdotool getwindowgeometry --shell " + id);
  EXPECT_EQ(ShellValue(geometry, "WIDTH"), 800) << geometry;
  EXPECT_EQ(ShellValue(geometry, "HEIGHT"), 450) << geometry;
  EXPECT_EQ(ShellValue(geometry, "X"), 30) << geometry;  // no window manager: no frame
  EXPECT_EQ(ShellValue(geometry, "Y"), 30) << geometry;
  const GameWindow::Rect rect = window.GetWindowRect();
  EXPECT_EQ(rect.mRight - rect.mLeft, 800);
  EXPECT_EQ(rect.mBottom - rect.mTop, 450);

  RunCommand("xdotool windowfocus --sync " + id);
  Pump(window, 200);
  RunCommand("xdotool key --delay 50 a");
  RunCommand("xdotool mousemove --window " + id + " 200 100 click 1");
  for (int i = 0; i < 50 && !(Queued(65, 1) && Queued(768, 1)); ++i) Pump(window, 100);

  EXPECT_TRUE(Queued(65, 0));   // "A" pressed
  EXPECT_TRUE(Queued(65, 1));   // and released
  EXPECT_TRUE(Queued(768, 0));  // left button down
  EXPECT_TRUE(Queued(768, 1));  // and up
  EXPECT_TRUE(window.IsActive());

  RunCommand("xwd -silent -id " + id + " -out game-window.xwd");
  EXPECT_EQ(access("game-window.xwd", R_OK), 0);
}

TEST_F(RealWindow, AKeyHeldDownReadsPressedUntilItIsLetGo) {
  GameWindow& window = *mpWindow;
  Platform_Linux platform;
  RunCommand("xdotool windowfocus --sync " + mId);
  Pump(window, 200);
  EXPECT_FALSE(platform.IsKeyPressed(65));
  EXPECT_FALSE(platform.IsKeyPressed(16));

  RunCommand("xdotool keydown a keydown shift");
  for (int i = 0; i < 50 && !Queued(16, 0); ++i) Pump(window, 50);
  EXPECT_TRUE(platform.IsKeyPressed(65));
  EXPECT_TRUE(platform.IsKeyPressed(65));   // still held, not only pressed since the last question
  EXPECT_TRUE(platform.IsKeyPressed(16));   // Shift
  EXPECT_TRUE(platform.IsKeyPressed(160));  // the left Shift key itself
  EXPECT_FALSE(platform.IsKeyPressed(161));
  EXPECT_FALSE(platform.IsKeyPressed(66));

  RunCommand("xdotool keyup shift keyup a");
  for (int i = 0; i < 50 && !Queued(65, 1); ++i) Pump(window, 50);
  EXPECT_FALSE(platform.IsKeyPressed(65));
  EXPECT_FALSE(platform.IsKeyPressed(16));
}

TEST_F(RealWindow, ThePointerFeedsCursorZeroAndPlacingItMovesThePointer) {
  GameWindow& window = *mpWindow;
  const std::string& id = mId;
  Cursor::CreateFirst();

  RunCommand("xdotool mousemove --sync --window " + id + " 200 100");
  Pump(window, 100);
  Cursor::UpdateFromDevices();
  int32_t x = 0, y = 0;
  Cursor::GetPositionOf(0, x, y);
  EXPECT_EQ(x, 200);
  EXPECT_EQ(y, 100);

  Cursor::GetFirst()->SetPosition(300, 150);
  Pump(window, 100);
  const std::string location = RunCommand("xdotool getmouselocation --shell");
  EXPECT_EQ(ShellValue(location, "X"), 30 + 300) << location;  // the window's client area starts at (30, 30)
  EXPECT_EQ(ShellValue(location, "Y"), 30 + 150) << location;
  Cursor::UpdateFromDevices();
  Cursor::GetPositionOf(0, x, y);
  EXPECT_EQ(x, 300);
  EXPECT_EQ(y, 150);

  Cursor::DestroyAll();
}

// With multiple cursors on, the real mouse is a raw mouse: it captures the
// pointer (parked at the window's centre) and moves by its own motion, the
// parking itself moving nothing; its click carries its cursor.
TEST_F(RealWindow, TheRealMouseIsARawMouseWhileMultipleCursorsAreOn) {
  GameWindow& window = *mpWindow;
  Cursor::CreateFirst();
  Cursor::SetMultipleEnabled(true);
  RawMouseInput::Initialize();
  InputMapper::SetInputEnabled(true);
  RunCommand("xdotool windowfocus --sync " + mId);
  RunCommand("xdotool mousemove --sync --window " + mId + " 200 100");
  for (int i = 0; i < 20 && !RawMouseInput::IsCapturing(); ++i) Pump(window, 50);
  ASSERT_TRUE(RawMouseInput::IsCapturing());
  EXPECT_EQ(RawMouseInput::GetMouseCount(), 1);
  Pump(window, 200);
  const std::string parked = RunCommand("xdotool getmouselocation --shell");
  EXPECT_EQ(ShellValue(parked, "X"), 30 + 400) << parked;
  EXPECT_EQ(ShellValue(parked, "Y"), 30 + 225) << parked;
  float x = 0.0f, y = 0.0f;
  RawMouseInput::GetPosition(0, x, y);
  const float startX = x, startY = y;

  RunCommand("xdotool mousemove_relative --sync -- 30 -20");
  Pump(window, 300);
  EXPECT_TRUE(Drains(window)) << "parking the pointer must not move the mouse again";
  RawMouseInput::GetPosition(0, x, y);
  EXPECT_EQ(x - startX, 30.0f);
  EXPECT_EQ(y - startY, -20.0f);

  InputMapper::ClearQueue();
  RunCommand("xdotool click 1");
  for (int i = 0; i < 20 && !Queued(768, 1); ++i) Pump(window, 50);
  EXPECT_TRUE(Queued(768, 0));
  EXPECT_TRUE(Queued(768, 1));
  for (const InputMapper::RawEvent& event : InputMapper::GetQueue()) EXPECT_EQ(event.mController, 0);

  RawMouseInput::Shutdown();
  Cursor::SetMultipleEnabled(false);
  Cursor::DestroyAll();
}

}  // namespace
