// A fake game-controller reader for the platform tests: the test sets the
// pad's name, whether it is attached and answering, and its state; the
// reader counts the re-acquires it was asked for.
#pragma once

#include <cstdint>
#include <string>

#include "Controller/ControllerBackend.h"

namespace platformtest {

struct FakeController {
  std::string mName = "Fake Pad";
  bool mGamepad = true;
  bool mAttached = true;
  bool mAnswers = true;  // false: polls and re-acquires fail
  int32_t mReacquires = 0;
  ControllerShim::ControllerState mState;
};

class FakeControllerBackend final : public ControllerShim::ControllerBackend {
 public:
  explicit FakeControllerBackend(FakeController& fake) : mFake(fake) {}
  bool Open(std::string& name, bool& gamepad) override {
    if (!mFake.mAttached) return false;
    name = mFake.mName;
    gamepad = mFake.mGamepad;
    return true;
  }
  ControllerShim::PollResult Poll(ControllerShim::ControllerState& out) override {
    if (!mFake.mAttached || !mFake.mAnswers) return ControllerShim::PollResult::kLost;
    out = mFake.mState;
    return ControllerShim::PollResult::kRead;
  }
  bool Reacquire() override {
    ++mFake.mReacquires;
    return mFake.mAttached && mFake.mAnswers;
  }
  void Close() override {}
  bool IsAnyAttached() override { return mFake.mAttached; }

 private:
  FakeController& mFake;
};

}  // namespace platformtest
