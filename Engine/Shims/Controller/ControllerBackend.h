// ControllerBackend: one game controller as the engine reads it: six axes
// (0 to 65535, centred at 32768), one point-of-view hat (hundredths of a
// degree clockwise from up, kHatCentred when released) and 128 button bytes
// (top bit set while pressed), read once a frame.
//
// CreateControllerBackend gives the desktop's joystick reader (it works with
// or without a display).
// Threads: the thread that made the backend (the main thread) only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace ControllerShim {

constexpr uint32_t kHatCentred = 0xFFFFFFFFu;
constexpr int32_t kButtonCount = 128;

struct ControllerState {
  int32_t mAxes[6] = {32768, 32768, 32768, 32768, 32768, 32768};  // X, Y, Z, Rx, Ry, Rz
  // Centred rather than 0 (up), so the first poll reports no release of an
  // up that was never pressed.
  uint32_t mHat = kHatCentred;
  uint8_t mButtons[kButtonCount] = {};
};

enum class PollResult { kRead, kLost };

class ControllerBackend {
 public:
  virtual ~ControllerBackend() = default;
  // Opens the first attached controller; its product name and whether it is
  // a gamepad. False when none is attached.
  virtual bool Open(std::string& name, bool& gamepad) = 0;
  virtual PollResult Poll(ControllerState& out) = 0;  // kLost: the device went away or stopped answering
  virtual bool Reacquire() = 0;                       // tries once to get the lost device back
  virtual void Close() = 0;
  virtual bool IsAnyAttached() = 0;                   // a controller is plugged in now
};

std::unique_ptr<ControllerBackend> CreateControllerBackend();

}  // namespace ControllerShim
