// The desktop's joystick reader, on SDL's joystick subsystem.
#include <SDL2/SDL.h>

#include "Controller/ControllerBackend.h"

namespace ControllerShim {
namespace {

// Reads the first joystick SDL lists and converts its state to the ranges of ControllerState. Open
// picks the device, Poll refreshes and copies it, and a kLost result leads to Reacquire, which is
// a fresh Open. Hat directions become hundredths of a degree, so right-down gives 13500, and any
// other value counts as centred.
uint32_t HatToHundredthsOfDegrees(uint8_t hat) {
  switch (hat) {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 4500;
    case SDL_HAT_RIGHT: return 9000;
    case SDL_HAT_RIGHTDOWN: return 13500;
    case SDL_HAT_DOWN: return 18000;
    case SDL_HAT_LEFTDOWN: return 22500;
    case SDL_HAT_LEFT: return 27000;
    case SDL_HAT_LEFTUP: return 31500;
    default: return kHatCentred;
  }
}

class SdlControllerBackend final : public ControllerBackend {
 public:
  SdlControllerBackend() { mbReady = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0; }
  ~SdlControllerBackend() override {
    // The device must be closed before its subsystem is shut down.
    Close();
    if (mbReady) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
  }

  bool Open(std::string& name, bool& gamepad) override {
    // Drops a device still held, so reopening does not leak it.
    Close();
    if (!mbReady) return false;
    SDL_JoystickUpdate();
    if (SDL_NumJoysticks() <= 0) return false;
    mpJoystick = SDL_JoystickOpen(0);
    if (mpJoystick == nullptr) return false;
    const char* product = SDL_JoystickName(mpJoystick);
    // SDL may return null for the name, which a std::string cannot be assigned from.
    name = product ? product : "";
    gamepad = SDL_IsGameController(0) == SDL_TRUE;
    return true;
  }

  PollResult Poll(ControllerState& out) override {
    if (mpJoystick == nullptr) return PollResult::kLost;
    SDL_JoystickUpdate();
    if (SDL_JoystickGetAttached(mpJoystick) != SDL_TRUE) return PollResult::kLost;
    const int axes = SDL_JoystickNumAxes(mpJoystick);
    // SDL axes run from -32768 to 32767; adding 32768 gives 0 to 65535. An axis the device lacks
    // reads as centred.
    for (int i = 0; i < 6; ++i)
      out.mAxes[i] = i < axes ? static_cast<int32_t>(SDL_JoystickGetAxis(mpJoystick, i)) + 32768 : 32768;
    out.mHat = SDL_JoystickNumHats(mpJoystick) > 0 ? HatToHundredthsOfDegrees(SDL_JoystickGetHat(mpJoystick, 0))
                                                    : kHatCentred;
    const int buttons = SDL_JoystickNumButtons(mpJoystick);
    for (int i = 0; i < kButtonCount; ++i)
      out.mButtons[i] = (i < buttons && SDL_JoystickGetButton(mpJoystick, i) != 0) ? 0x80 : 0;
    return PollResult::kRead;
  }

  bool Reacquire() override {
    std::string name;
    bool gamepad = false;
    return Open(name, gamepad);
  }

  void Close() override {
    if (mpJoystick != nullptr) SDL_JoystickClose(mpJoystick);
    // Cleared so that a second Close does nothing and Poll reports kLost.
    mpJoystick = nullptr;
  }

  bool IsAnyAttached() override {
    if (!mbReady) return false;
    SDL_JoystickUpdate();
    return SDL_NumJoysticks() > 0;
  }

 private:
  bool mbReady = false;
  SDL_Joystick* mpJoystick = nullptr;
};

}  // namespace

std::unique_ptr<ControllerBackend> CreateControllerBackend() { return std::make_unique<SdlControllerBackend>(); }

}  // namespace ControllerShim
