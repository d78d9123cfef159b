// The game window's own messages, its message modes and the translation of
// the desktop window's input into window messages and input-mapper events,
// on a fake desktop window.
#include <gtest/gtest.h>

#include <memory>
#include <tuple>
#include <vector>

#include "FakeWindowBackend.h"
#include "Window/WindowBackend.h"
#include "handles/HandleTable.h"
#include "handles/PropertySet.h"
#include "platform/base/ProgramServices.h"
#include "platform/program/Application.h"
#include "platform/program/Cursor.h"
#include "platform/program/GameEngine.h"
#include "platform/program/GameWindow.h"
#include "platform/program/GameWindowModes.h"
#include "platform/program/InputMapper.h"
#include "render/device/Rect.h"
#include "render/device/RenderDevice.h"
#include "scene/Camera.h"

namespace {

using platformtest::FakeWindowBackend;
using Queued = std::tuple<int, int, float, float>;  // code, type, x, y

// Each test gets a fresh window on a fake desktop. The test and the fake share mState: the test
// writes events, focus and mouse place into it, and reads back what the window did, such as its
// title, its place and whether the mouse is captured. Because mState is declared before mpWindow,
// it is destroyed after it, so the backend never outlives the state it works on.
class GameWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both queues are static and outlive a window, so what an earlier test left in them would show
    // up in this one's results.
    GameWindow::ClearMessages();
    InputMapper::ClearQueue();
    mpWindow = std::make_unique<GameWindow>(std::make_unique<FakeWindowBackend>(mState));
    Cursor::CreateFirst();
  }
  // The queues are cleared once the window is gone, so anything its end may have queued goes too.
  // Input and the quit flag are static as well: the tests that close the window or press Alt+F4
  // leave the program quitting, which the next test must not inherit.
  void TearDown() override {
    Cursor::DestroyAll();
    mpWindow.reset();
    GameWindow::ClearMessages();
    InputMapper::ClearQueue();
    InputMapper::SetInputEnabled(false);
    Application::SetQuit(false);
  }

  // Everything the desktop window reported goes through the window.
  void Deliver(std::vector<WindowShim::Event> events) {
    // The new events replace those of an earlier call. Each message is processed before the next
    // is fetched, so a later event meets the state that the earlier ones left, such as a captured
    // mouse.
    mState.mEvents = std::move(events);
    WindowMessage message;
    while (GameWindow::PeekMessage(message)) mpWindow->ProcessMessage(message);
  }

  // Reading empties the queue, so each check sees just the events queued since the last one. Only
  // code, type and place are compared; the event's other fields are not.
  static std::vector<Queued> Taken() {
    std::vector<Queued> taken;
    for (const InputMapper::RawEvent& event : InputMapper::GetQueue())
      taken.emplace_back(event.mKey, event.mType, event.mX, event.mY);
    InputMapper::ClearQueue();
    return taken;
  }

  static WindowShim::Event Key(WindowShim::EventKind kind, int32_t virtualKey, bool repeat = false, bool alt = false) {
    WindowShim::Event event;
    event.mKind = kind;
    event.mVirtualKey = virtualKey;
    event.mRepeat = repeat;
    event.mAlt = alt;
    return event;
  }
  // Also used for events that have no pointer: close and focus pass 0, 0, and a resize passes its
  // width and height as x and y.
  static WindowShim::Event Mouse(WindowShim::EventKind kind, int32_t x, int32_t y, int32_t button = 0,
                                 int32_t clicks = 1) {
    WindowShim::Event event;
    event.mKind = kind;
    event.mX = x, event.mY = y, event.mButton = button, event.mClicks = clicks;
    return event;
  }

  FakeWindowBackend::State mState;
  std::unique_ptr<GameWindow> mpWindow;
};

using WindowShim::EventKind;

TEST_F(GameWindowTest, CreatedAtItsRectangleWithItsNameAndInPlayMode) {
  EXPECT_EQ(GameWindow::GetCurrent(), mpWindow.get());
  const GameWindow::Rect rect = mpWindow->GetWindowRect();
  // Left and top are 30, so the window is 800 wide (830 - 30) and 450 high (480 - 30). The client
  // rectangle starts at 0, 0, so its right and bottom are the size itself. Many numbers below rest
  // on this 800 by 450.
  EXPECT_EQ(std::make_tuple(rect.mLeft, rect.mTop, rect.mRight, rect.mBottom), std::make_tuple(30, 30, 830, 480));
  const GameWindow::Rect client = mpWindow->GetClientRect();
  EXPECT_EQ(std::make_tuple(client.mRight, client.mBottom), std::make_tuple(800, 450));
  EXPECT_STREQ(mpWindow->GetTitle().c_str(), "Kestrove Games");
  EXPECT_EQ(mState.mTitle, "Kestrove Games");
  EXPECT_TRUE(InputMapper::IsInputEnabled());
  EXPECT_FALSE(mpWindow->IsSystemCursorVisible());

  // A window without a display still has a handle other than 0. Code can therefore take 0 to mean
  // closed, but must ask HasDisplay() whether anything is on screen.
  GameWindow headless(GameWindow::Backend::kHeadless);
  EXPECT_FALSE(headless.HasDisplay());
  EXPECT_NE(headless.GetHandle(), 0u);
  EXPECT_FALSE(headless.IsActive());
  EXPECT_STREQ(headless.GetTitle().c_str(), "Kestrove Games");
}

TEST_F(GameWindowTest, AHeldKeyQueuesOnePressAndOneRelease) {
  // Six events give four entries. The two repeats of key 13 are dropped, and type 0 is a press,
  // type 1 a release. Key 0x5B passes through as 91, while 0xE9 has no input code and is queued as
  // code 0, not left out.
  Deliver({Key(EventKind::kKeyDown, 13), Key(EventKind::kKeyDown, 13, true), Key(EventKind::kKeyDown, 13, true),
           Key(EventKind::kKeyUp, 13), Key(EventKind::kKeyDown, 0x5B), Key(EventKind::kKeyDown, 0xE9)});
  EXPECT_EQ(Taken(), (std::vector<Queued>{{13, 0, 0, 0}, {13, 1, 0, 0}, {91, 0, 0, 0}, {0, 0, 0, 0}}));
}

TEST_F(GameWindowTest, MouseButtonsMovesWheelAndLeave) {
  // Queued places are fractions of the client area: 200 / 800 = 0.25 and 225 / 450 = 0.5. The
  // mouse has to be placed before the cursors are updated, or the press below would be queued at
  // the cursor's old place. The move carries its own place: 400 / 800 = 0.5 and 90 / 450 = 0.2.
  mState.mMouseX = 200, mState.mMouseY = 225;
  Cursor::UpdateFromDevices();  // the left button's press reads cursor 0
  Deliver({Mouse(EventKind::kMouseMove, 400, 90), Mouse(EventKind::kButtonDown, 200, 225, WindowShim::kButtonLeft)});
  EXPECT_TRUE(mState.mCaptured);  // held while the left button is down
  // The second press has a click count of 2, and so is queued as 772 with type 1 in place of
  // another 768 press.
  Deliver({Mouse(EventKind::kButtonUp, 200, 225, WindowShim::kButtonLeft),
           Mouse(EventKind::kButtonDown, 200, 225, WindowShim::kButtonLeft, 2),
           Mouse(EventKind::kButtonDown, 200, 225, WindowShim::kButtonRight),
           Mouse(EventKind::kButtonUp, 200, 225, WindowShim::kButtonMiddle)});
  // The wheel events are given no place, yet they are expected at 0.25, 0.5, where the mouse was
  // put at the start.
  WindowShim::Event wheel;
  wheel.mKind = EventKind::kWheel;
  wheel.mWheelSteps = -2;  // two notches back: two messages
  WindowShim::Event forward = wheel;
  forward.mWheelSteps = 1;
  Deliver({wheel, forward, Mouse(EventKind::kMouseLeave, 0, 0)});
  EXPECT_EQ(Taken(), (std::vector<Queued>{{784, 0, 0.5f, 0.2f},
                                          {768, 0, 0.25f, 0.5f},
                                          {768, 1, 0.25f, 0.5f},
                                          {772, 1, 0.25f, 0.5f},
                                          {769, 0, 0.25f, 0.5f},
                                          {770, 1, 0.25f, 0.5f},
                                          {802, 1, 0.25f, 0.5f},
                                          {802, 1, 0.25f, 0.5f},
                                          {801, 1, 0.25f, 0.5f},
                                          {784, 1, 0.0f, 0.0f}}));
  EXPECT_TRUE(mpWindow->IsSystemCursorVisible());  // shown again once the pointer left
}

TEST_F(GameWindowTest, AWheelMessageQueuesOneEventWhateverItsDelta) {
  WindowMessage message;
  message.mType = eWindowMessage_MouseWheel;
  // The delta is the signed upper half of the parameter. The cast to 16 bits comes first, so that
  // the minus sign does not spread into the bits above: -240 becomes 0xFF10, and the parameter
  // 0xFF100000. Only the sign counts here, giving one 802 for backward and one 801 for forward.
  // Several steps become several events earlier, when the desktop event is split into messages.
  message.mWParam = static_cast<uint64_t>(static_cast<uint16_t>(-240)) << 16;
  mpWindow->ProcessMessage(message);
  message.mWParam = 0x7FFEFFFF;  // the largest forward value
  mpWindow->ProcessMessage(message);
  EXPECT_EQ(Taken(), (std::vector<Queued>{{802, 1, 0, 0}, {801, 1, 0, 0}}));
}

// A camera whose aspect follows the viewport must rebuild its projection.
TEST_F(GameWindowTest, ASizeMessageMarksEveryCameraProjectionStale) {
  Camera camera;
  // The getters rebuild what is stale and so clear the three flags; without them the checks after
  // the message would prove nothing. The camera is never handed to the window, so the message has
  // to find it by itself.
  camera.GetViewMatrix();
  camera.GetProjectionMatrix();
  camera.GetFrustum();
  ASSERT_FALSE(camera.mbViewDirty || camera.mbProjectionDirty || camera.mbFrustumDirty);
  WindowMessage message;
  message.mType = eWindowMessage_Size;
  // Height in the upper 16 bits, width in the lower: 640 by 480.
  message.mLParam = (480 << 16) | 640;
  mpWindow->ProcessMessage(message);
  EXPECT_TRUE(camera.mbProjectionDirty);
  EXPECT_TRUE(camera.mbFrustumDirty);
  EXPECT_FALSE(camera.mbViewDirty) << "the pose did not change";
}

TEST_F(GameWindowTest, AnInactiveWindowQueuesNoMoves) {
  // The fake reports no focus, and the move is then dropped before it reaches the input queue.
  mState.mFocus = false;
  Deliver({Mouse(EventKind::kMouseMove, 10, 10)});
  EXPECT_TRUE(Taken().empty());
}

TEST_F(GameWindowTest, AltF4QuitsAndOtherAltKeysDoNothing) {
  Deliver({Key(EventKind::kKeyDown, 0x41, false, true)});  // Alt+A: a system key, not game input
  EXPECT_TRUE(Taken().empty());
  // The event is placed directly, not through Deliver(), because PumpMessages() runs its own loop
  // over the same source. 0x73 is the virtual key of F4.
  mState.mEvents = {Key(EventKind::kKeyDown, 0x73, false, true)};
  Application::PumpMessages();  // the window posts the quit message, which ends the pump
  EXPECT_TRUE(Application::IsQuit());
}

TEST_F(GameWindowTest, AltEnterTogglesFullScreenAndStoresIt) {
  ASSERT_TRUE(RenderDevice::IsWindowed());
  WindowMessage message;
  message.mType = eWindowMessage_SysKeyDown;
  message.mWParam = 0x0D;  // Enter
  mpWindow->ProcessMessage(message);
  EXPECT_FALSE(RenderDevice::IsWindowed());
  // Full screen, the client area is the device's full-screen size.
  RenderDevice::SetFullscreenSizePref(Vector2(1280.0f, 720.0f));
  // The preferred size was set after the switch to full screen and still counts, so it is read at
  // the time of the call. Back in a window, the same call answers 800 by 450 again.
  GameWindow::Rect client = mpWindow->GetClientRect();
  EXPECT_EQ(std::make_tuple(client.mLeft, client.mTop, client.mRight, client.mBottom), std::make_tuple(0, 0, 1280, 720));
  mpWindow->ProcessMessage(message);
  EXPECT_TRUE(RenderDevice::IsWindowed());
  client = mpWindow->GetClientRect();
  EXPECT_EQ(std::make_tuple(client.mRight, client.mBottom), std::make_tuple(800, 450));
}

TEST_F(GameWindowTest, CloseReleasesTheModesAndQuits) {
  Deliver({Mouse(EventKind::kClose, 0, 0)});
  EXPECT_TRUE(Application::IsQuit());
  // Closing ends the desktop window, not the object: the fixture still owns it, but its handle is
  // 0 and its modes are gone. A pointer from GetModes() must not be kept across a close.
  EXPECT_EQ(GameWindow::GetCurrent(), nullptr);
  EXPECT_EQ(mpWindow->GetHandle(), 0u);
  EXPECT_EQ(mpWindow->GetModes(), nullptr);
}

// The scene and render layers see the window through the program's
// services: the current window while it is open, none once it has closed.
TEST_F(GameWindowTest, TheLayersBelowSeeTheCurrentWindowUntilItCloses) {
  // Starting from -1 shows up a call that writes nothing. After the close, the sizes must likewise
  // be set to 0, not left at an earlier answer.
  int32_t width = -1, height = -1;
  EXPECT_TRUE(ProgramServices::HasGameWindow());
  EXPECT_FALSE(ProgramServices::HasEngineGameWindow()) << "made here, not by the engine";
  ProgramServices::GetGameWindowClientSize(width, height);
  EXPECT_EQ(std::make_tuple(width, height), std::make_tuple(800, 450));
  ProgramServices::SetGameWindowStyle(true);
  EXPECT_TRUE(mpWindow->IsFullscreenStyle());
  ProgramServices::SetGameWindowStyle(false);
  EXPECT_FALSE(mpWindow->IsFullscreenStyle());
  ProgramServices::RestoreGameWindow(640, 360);
  const GameWindow::Rect client = mpWindow->GetClientRect();
  EXPECT_EQ(std::make_tuple(client.mRight, client.mBottom), std::make_tuple(640, 360));

  Deliver({Mouse(EventKind::kClose, 0, 0)});
  EXPECT_FALSE(ProgramServices::HasGameWindow());
  ProgramServices::GetGameWindowClientSize(width, height);
  EXPECT_EQ(std::make_tuple(width, height), std::make_tuple(0, 0));
  ProgramServices::SetGameWindowStyle(true);
  EXPECT_FALSE(mpWindow->IsFullscreenStyle()) << "a closed window is asked nothing";
}

TEST_F(GameWindowTest, FocusPausesAndResumes) {
  Deliver({Mouse(EventKind::kFocusLost, 0, 0)});
  EXPECT_FALSE(GameWindow::IsApplicationActive());
  // The flag is static, so regaining focus also leaves it set for the tests that follow.
  Deliver({Mouse(EventKind::kFocusGained, 0, 0)});
  EXPECT_TRUE(GameWindow::IsApplicationActive());
}

TEST_F(GameWindowTest, SystemMessageModeTurnsInputOffAndSwallowsReleases) {
  GameWindow_GameMode* modes = mpWindow->GetModes();
  ASSERT_NE(modes, nullptr);
  // In this mode a key release is consumed with result 1, while a press is reported as not
  // handled. Going back to play mode turns input on again.
  modes->SetMode(GameWindow_GameMode::kSystemMessageMode);
  EXPECT_FALSE(InputMapper::IsInputEnabled());
  int64_t result = 0;
  WindowMessage up;
  up.mType = eWindowMessage_KeyUp;
  EXPECT_TRUE(modes->ProcessWindowMessage(*mpWindow, up, result));
  EXPECT_EQ(result, 1);
  up.mType = eWindowMessage_KeyDown;
  EXPECT_FALSE(modes->ProcessWindowMessage(*mpWindow, up, result));
  modes->SetMode(GameWindow_GameMode::kPlayMode);
  EXPECT_TRUE(InputMapper::IsInputEnabled());
}

TEST_F(GameWindowTest, MouseIndicesAndHeadlessPointerMoves) {
  EXPECT_EQ(mpWindow->FindMouseIndex(0), 0);
  EXPECT_EQ(mpWindow->FindMouseIndex(3), -1);
  mpWindow->SetMousePosition(3, 5, 5);  // no such mouse: nothing
  EXPECT_EQ(std::make_tuple(mState.mMouseX, mState.mMouseY), std::make_tuple(0, 0));
  mpWindow->SetMousePosition(0, 40, 45);
  EXPECT_EQ(std::make_tuple(mState.mMouseX, mState.mMouseY), std::make_tuple(40, 45));

  mpWindow.reset();
  GameWindow headless(GameWindow::Backend::kHeadless);
  // Turned on by hand, so that the move is queued whatever state the first window's end left input
  // in. The place becomes 400 / 800 = 0.5 and 45 / 450 = 0.1, so a headless window scales by the
  // same 800 by 450.
  InputMapper::SetInputEnabled(true);
  headless.SetMousePosition(0, 400, 45);  // headless: a move event at the place
  EXPECT_EQ(Taken(), (std::vector<Queued>{{784, 0, 0.5f, 0.1f}}));
}

// The window's place kept in the preferences, and its two looks.
class GameWindowPlaceTest : public GameWindowTest {
 protected:
  // The preferences are the set registered as "prefs.prop".
  void SetUp() override {
    // The order matters: the handle table must exist before the set can be registered, and the set
    // is registered before the base class makes the window, so the window can find the preferences
    // from its first moment. The name "prefs.prop" is what ties this set to
    // GameEngine::GetPreferences(), as the last check confirms.
    HandleTable::CreateHandleTable();
    mPrefs = std::make_unique<PropertySet>();
    mPrefsHandle = Handle<PropertySet>(HandleTable::Get()->CreateHandleForObject(
        mPrefs.get(), GetTypeDescription<PropertySet>(), false, Symbol("prefs.prop")));
    mPrefs->AdoptSelfRecord(mPrefsHandle.GetHandleObjectInfo());
    GameWindowTest::SetUp();
    ASSERT_EQ(Prefs(), mPrefs.get());
  }
  // Taken down in reverse: first the window, which may still use the preferences, then the handle
  // while its table exists, then the table. The set goes last, since mPrefs owns it and the
  // table's record refers to it.
  void TearDown() override {
    GameWindowTest::TearDown();
    mPrefsHandle = Handle<PropertySet>();
    HandleTable::DestroyHandleTable();
    mPrefs.reset();
  }
  std::unique_ptr<PropertySet> mPrefs;
  Handle<PropertySet> mPrefsHandle;
  static PropertySet* Prefs() { return GameEngine::GetPreferences().Get(); }
  static bool StoredPosition(::Rect& out) {
    return Prefs()->GetKeyValue<::Rect>(Symbol("Game Window Position"), &out, 1);
  }
  static WindowShim::Event Moved(int32_t x, int32_t y) { return Mouse(EventKind::kMoved, x, y); }
};

TEST_F(GameWindowPlaceTest, AMoveIsSavedAndRestored) {
  ::Rect stored;
  mpWindow->RestorePosition();  // nothing kept yet: the window stays
  EXPECT_EQ(std::make_tuple(mState.mX, mState.mY), std::make_tuple(30, 30));
  EXPECT_FALSE(StoredPosition(stored));

  // The fake's place and the event carry the same numbers, so the window may read either one.
  mState.mX = 120, mState.mY = 64;  // the user moved the window there
  Deliver({Moved(120, 64)});
  ASSERT_TRUE(StoredPosition(stored));
  EXPECT_EQ(stored, (::Rect{120, 64, 0, 0}));  // right and bottom are not kept

  // No move event is delivered after this, so the kept place stays 120, 64 and RestorePosition()
  // has something to undo.
  mpWindow->SetWindowPosition(0, 0);
  EXPECT_EQ(std::make_tuple(mState.mX, mState.mY), std::make_tuple(0, 0));
  mpWindow->RestorePosition();
  EXPECT_EQ(std::make_tuple(mState.mX, mState.mY), std::make_tuple(120, 64));

  // A value of another type leaves the window where it is.
  const int32_t wrong = 5;
  // This replaces the rectangle under the same key with an integer.
  Prefs()->SetKeyValue<int32_t>(Symbol("Game Window Position"), &wrong, true);
  mpWindow->SetWindowPosition(7, 8);
  mpWindow->RestorePosition();
  EXPECT_EQ(std::make_tuple(mState.mX, mState.mY), std::make_tuple(7, 8));
}

TEST_F(GameWindowPlaceTest, FullScreenLooksAreNotSavedAsThePlace) {
  mpWindow->SetFullscreenStyle();
  EXPECT_TRUE(mpWindow->IsFullscreenStyle());
  EXPECT_TRUE(mState.mFullscreen);
  // Covering the display moves and grows the window: neither is the player's.
  mState.mX = 0, mState.mY = 0;
  // The same kinds of event would be kept in a windowed look; here neither the place nor the size
  // may reach the preferences.
  Deliver({Mouse(EventKind::kResized, 1024, 768), Moved(0, 0)});
  ::Rect stored;
  EXPECT_FALSE(StoredPosition(stored));
  Vector2 windowSize;
  EXPECT_FALSE(Prefs()->GetKeyValue<Vector2>(Symbol("Window Size"), &windowSize, 1));

  mpWindow->SetWindowedStyle();
  EXPECT_FALSE(mpWindow->IsFullscreenStyle());
  EXPECT_FALSE(mState.mFullscreen);
}

TEST_F(GameWindowPlaceTest, AHeadlessWindowMovesItsRectangleAndRecordsItsLook) {
  mpWindow.reset();
  GameWindow headless(GameWindow::Backend::kHeadless);
  headless.SetWindowPosition(200, 100);
  const GameWindow::Rect rect = headless.GetWindowRect();
  // The size is kept while the corner moves: 200 + 800 = 1000 and 100 + 450 = 550.
  EXPECT_EQ(std::make_tuple(rect.mLeft, rect.mTop, rect.mRight, rect.mBottom), std::make_tuple(200, 100, 1000, 550));
  // Called directly, as this window has no desktop to report a move.
  headless.SavePosition();
  ::Rect stored;
  ASSERT_TRUE(StoredPosition(stored));
  EXPECT_EQ(stored, (::Rect{200, 100, 0, 0}));
  headless.SetFullscreenStyle();
  EXPECT_TRUE(headless.IsFullscreenStyle());
  headless.SetWindowedStyle();
  EXPECT_FALSE(headless.IsFullscreenStyle());
}

TEST(WindowKeyTable, ScancodesAndVirtualKeysMapBothWays) {
  // SDL scan codes (USB usage numbers) beside the desktop's virtual keys.
  const std::pair<int32_t, int32_t> cases[] = {
      {4, 65},    {29, 90},   {30, 49},   {39, 48},   {40, 13},   {41, 27},   {42, 8},   {43, 9},
      {44, 32},   {45, 189},  {46, 187},  {47, 219},  {48, 221},  {49, 220},  {51, 186}, {52, 222},
      {53, 192},  {54, 188},  {55, 190},  {56, 191},  {57, 20},   {58, 112},  {69, 123}, {70, 44},
      {71, 145},  {72, 19},   {73, 45},   {74, 36},   {75, 33},   {76, 46},   {77, 35},  {78, 34},
      {79, 39},   {80, 37},   {81, 40},   {82, 38},   {83, 144},  {84, 111},  {85, 106}, {86, 109},
      {87, 107},  {89, 97},   {97, 105},  {98, 96},   {99, 110},  {101, 93},  {224, 17}, {225, 16},
      {226, 18},  {227, 91},  {231, 92},
  };
  // Each pair here is one to one, so it must hold in both directions: scan code 4 gives 65, and 65
  // gives 4 back.
  for (const auto& [scancode, virtualKey] : cases) {
    EXPECT_EQ(WindowShim::ScancodeToVirtualKey(scancode), virtualKey) << scancode;
    EXPECT_EQ(WindowShim::VirtualKeyToScancode(virtualKey), scancode) << virtualKey;
  }
  // Right-hand modifiers and the keypad's Enter give the generic keys; unknown keys give 0.
  EXPECT_EQ(WindowShim::ScancodeToVirtualKey(229), 16);
  // Keys that share a virtual key are checked one way only. The way back gives the code in the
  // table above: 17 leads to 224, not to 228, and 13 to 40, not to 88.
  EXPECT_EQ(WindowShim::ScancodeToVirtualKey(228), 17);
  EXPECT_EQ(WindowShim::ScancodeToVirtualKey(88), 13);
  EXPECT_EQ(WindowShim::ScancodeToVirtualKey(0), 0);
  EXPECT_EQ(WindowShim::ScancodeToVirtualKey(104), 0);  // F13: no input code
  EXPECT_EQ(WindowShim::VirtualKeyToScancode(255), 0);
}

}  // namespace
