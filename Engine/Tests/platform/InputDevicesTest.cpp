// The game controller on a fake reader: sticks with their dead zone, the
// trigger, buttons through the platform translation, the quick double A, the
// hat, the controller cursor, and a lost controller's bounded re-acquiring.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "FakeControllerBackend.h"
#include "platform/base/FrameTimer.h"
#include "platform/program/InputDevices.h"
#include "platform/program/InputMapper.h"
#include "platform/program/PlatformInputMapper.h"

namespace inputdevicestest {

namespace {

using ControllerShim::ControllerState;
using platformtest::FakeController;
using platformtest::FakeControllerBackend;

using Queued = std::tuple<int, int, float, float>;

// The frame timer's clock, driven by the test.
uint32_t gNowMs = 0;
uint32_t TestClock(void*) { return gNowMs; }

class InputDevicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PlatformInputMapper::Initialize();
    InputMapper::SetInputEnabled(true);
    InputMapper::ClearQueue();
    ControllerCursor::SetJoystickEnabled(true);
    DirectInputController::Initialize(std::make_unique<FakeControllerBackend>(mFake));
    gNowMs = 1000;
    FrameTimer::Get().SetClock(&TestClock, nullptr);
  }
  void TearDown() override {
    FrameTimer::Get().SetClock(nullptr, nullptr);
    DirectInputController::Shutdown();
    InputMapper::ClearQueue();
    InputMapper::SetInputEnabled(false);
    PlatformInputMapper::Shutdown();
  }
  std::vector<Queued> Poll() {
    DirectInputController::Poll();
    std::vector<Queued> taken;
    for (const InputMapper::RawEvent& e : InputMapper::GetQueue()) taken.emplace_back(e.mKey, e.mType, e.mX, e.mY);
    InputMapper::ClearQueue();
    return taken;
  }
  static void AdvanceGameTime(uint32_t ms) {
    gNowMs += ms;
    FrameTimer::Get().Update();
  }
  FakeController mFake;
};

TEST(ControllerDeadZone, KnownAnswers) {
  EXPECT_EQ(DirectInputController::ApplyDeadZone(0.25f), 0.0f);
  EXPECT_EQ(DirectInputController::ApplyDeadZone(-0.27f), 0.0f);
  EXPECT_FLOAT_EQ(DirectInputController::ApplyDeadZone(1.0f), 1.0f);
  EXPECT_NEAR(DirectInputController::ApplyDeadZone(0.5f), 0.3106619f, 1e-6f);
  EXPECT_NEAR(DirectInputController::ApplyDeadZone(-0.5f), -0.3106619f, 1e-6f);
}

TEST_F(InputDevicesTest, AnIdleControllerSendsNothing) {
  EXPECT_TRUE(DirectInputController::IsPresent());
  EXPECT_FALSE(DirectInputController::IsXbox());
  const std::vector<Queued> first = Poll();  // the trigger's first reading (its axis rests just off centre)
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(std::get<0>(first[0]), 1026);
  EXPECT_NEAR(std::get<2>(first[0]), -0.0039216f, 1e-6f);
  EXPECT_TRUE(Poll().empty());
}

TEST_F(InputDevicesTest, SticksTriggerAndButtons) {
  Poll();
  mFake.mState.mAxes[1] = 0;          // left stick pushed up
  mFake.mState.mAxes[0] = 65535;      // and right
  mFake.mState.mButtons[1] = 0x80;    // B
  mFake.mState.mButtons[64] = 0x80;   // left trigger button
  const std::vector<Queued> events = Poll();
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(std::get<0>(events[0]), 1024);
  EXPECT_FLOAT_EQ(std::get<2>(events[0]), 1.0f);
  EXPECT_FLOAT_EQ(std::get<3>(events[0]), 1.0f);  // up gives a positive y
  EXPECT_EQ(std::get<0>(events[1]), 513);          // B: the generic button, then the right click
  EXPECT_EQ(std::get<0>(events[2]), 769);
  EXPECT_EQ(std::get<0>(events[3]), 520);
  mFake.mState.mButtons[1] = 0;
  const std::vector<Queued> released = Poll();
  ASSERT_EQ(released.size(), 2u);
  EXPECT_EQ(std::make_tuple(std::get<0>(released[0]), std::get<1>(released[0])), std::make_tuple(513, 1));
}

TEST_F(InputDevicesTest, AQuickSecondAPressIsADoubleClick) {
  Poll();
  auto press = [&] {
    mFake.mState.mButtons[0] = 0x80;
    std::vector<Queued> down = Poll();
    mFake.mState.mButtons[0] = 0;
    Poll();
    std::vector<int> codes;
    for (const Queued& q : down) codes.push_back(std::get<0>(q));
    return codes;
  };
  EXPECT_EQ(press(), (std::vector<int>{512, 768}));
  AdvanceGameTime(100);
  EXPECT_EQ(press(), (std::vector<int>{772}));  // within 0.35 s: a double click instead of the press
  AdvanceGameTime(100);
  EXPECT_EQ(press(), (std::vector<int>{512, 768}));  // a third quick press counts as a first again
  AdvanceGameTime(20);
  for (int i = 0; i < 5; ++i) AdvanceGameTime(100);  // 0.52 s later: too slow
  EXPECT_EQ(press(), (std::vector<int>{512, 768}));
}

TEST_F(InputDevicesTest, HatMovesSendOnlyWhatChanged) {
  Poll();
  mFake.mState.mHat = 0;
  EXPECT_EQ(Poll().size(), 1u);  // up pressed
  mFake.mState.mHat = 4500;
  std::vector<Queued> events = Poll();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(std::make_tuple(std::get<0>(events[0]), std::get<1>(events[0])), std::make_tuple(526, 0));  // right
  mFake.mState.mHat = 9000;
  events = Poll();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(std::make_tuple(std::get<0>(events[0]), std::get<1>(events[0])), std::make_tuple(524, 1));  // up released
}

TEST_F(InputDevicesTest, TheControllerCursorStopsAtItsLimits) {
  Poll();
  ControllerCursor::SetJoystickEnabled(false);
  mFake.mState.mAxes[0] = 65535;
  mFake.mState.mAxes[1] = 65535;
  int moves = 0;
  for (int i = 0; i < 200; ++i)
    for (const Queued& q : Poll()) moves += std::get<0>(q) == 784;
  float x = 0, y = 0;
  ControllerCursor::GetPosition(x, y);
  EXPECT_EQ(std::make_tuple(x, y), std::make_tuple(1280.0f, 960.0f));
  EXPECT_EQ(moves, 80);  // 640 / 8 steps; none while resting against the limit
}

TEST_F(InputDevicesTest, ALostControllerIsRetriedThenDroppedUntilReconnected) {
  Poll();
  mFake.mState.mButtons[2] = 0x80;
  mFake.mAnswers = false;
  EXPECT_TRUE(Poll().empty());  // lost: nothing is sent
  for (int i = 0; i < DirectInputController::kReacquireAttempts + 5; ++i) Poll();
  EXPECT_EQ(mFake.mReacquires, DirectInputController::kReacquireAttempts);
  EXPECT_FALSE(DirectInputController::IsPresent());

  Poll();  // still plugged in but silent: not tried again
  EXPECT_EQ(mFake.mReacquires, DirectInputController::kReacquireAttempts);
  mFake.mAttached = false;  // unplugged
  Poll();
  mFake.mAttached = true;  // and plugged in again
  mFake.mAnswers = true;
  EXPECT_TRUE(Poll().empty());
  EXPECT_TRUE(DirectInputController::IsPresent());
  const std::vector<Queued> events = Poll();  // the held X is a change from the new baseline
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(std::get<0>(events.back()), 514);
}

TEST_F(InputDevicesTest, OnlyGamepadsAndTheSecondLayoutAreChosen) {
  mFake.mGamepad = false;
  DirectInputController::Initialize(std::make_unique<FakeControllerBackend>(mFake));
  EXPECT_FALSE(DirectInputController::IsPresent());
  mFake.mName = "Logitech Dual Action";
  DirectInputController::Initialize(std::make_unique<FakeControllerBackend>(mFake));
  EXPECT_TRUE(DirectInputController::IsPresent());
  mFake.mGamepad = true;
  mFake.mName = "Controller (XBOX 360 For Windows)";
  DirectInputController::Initialize(std::make_unique<FakeControllerBackend>(mFake));
  EXPECT_TRUE(DirectInputController::IsXbox());
}

}  // namespace

}  // namespace inputdevicestest
