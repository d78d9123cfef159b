// InputMapper: turns the engine's input events (keys, mouse, controllers, the
// agent under the cursor) into calls of Lua functions. This header holds the
// raw event queue every producer feeds (the game window, the input devices,
// the platform controller translation and the scripts) and the display names
// of the input codes.
//
// Input codes: 0 none; 8..222 keyboard keys (the desktop's virtual-key
// numbers); 256 "Enter"; 512..523 generic controller buttons; 524..527 the
// controller's direction pad; 768..771 mouse buttons; 772 double click; 784
// mouse move; 800 rollover; 801/802 wheel steps; 1024..1026 sticks and
// trigger; 1280..1305 touch gestures; 0x1100..0x18FF platform controller
// codes, which are translated (PlatformInputMapper) before they reach here.
//
// Ownership: one global queue, owned by this class; events are copies.
// Threads: main thread only. Never throws.
#pragma once

#include <cstdint>

#include "containers/DArray.h"
#include "containers/DCArray.h"
#include "core/String.h"

class Agent;

class InputMapper {
 public:
  // Event types: presses and moves are 0, releases, leaves, wheel steps and
  // double clicks are 1.
  static constexpr int32_t kEventPressed = 0;
  static constexpr int32_t kEventReleased = 1;

  // Input codes the engine itself produces.
  static constexpr int32_t kCodeNone = 0;
  static constexpr int32_t kCodeMouseLeft = 768;
  static constexpr int32_t kCodeMouseRight = 769;
  static constexpr int32_t kCodeMouseMiddle = 770;
  static constexpr int32_t kCodeMouseX = 771;
  static constexpr int32_t kCodeMouseDoubleLeft = 772;
  static constexpr int32_t kCodeMouseMove = 784;
  static constexpr int32_t kCodeRollover = 800;
  static constexpr int32_t kCodeWheelUp = 801;
  static constexpr int32_t kCodeWheelDown = 802;
  static constexpr int32_t kCodeLeftStick = 1024;
  static constexpr int32_t kCodeRightStick = 1025;
  static constexpr int32_t kCodeTrigger = 1026;

  // One queued input event.
  struct RawEvent {
    int32_t mKey = 0;                        // input code
    int32_t mType = 0;                       // event type
    float mX = 0.0f;                         // position (0..1 of the window) or value
    float mY = 0.0f;
    int32_t mController = -1;                // controller or cursor index; -1 none
    DArray<InputMapper*> mIMAPFilter;        // when not empty, only these mappers receive it
    // Provisional: a plain pointer until agents and their weak-pointer slots
    // exist; it must become a weak pointer so that a destroyed agent reads as none.
    Agent* mpAgent = nullptr;
  };

  static void QueueEvent(int32_t code, int32_t type, float x, float y, Agent* agent, int32_t controller,
                         InputMapper* target);      // appended when input is enabled
  static void SetInputEnabled(bool enabled);        // the window's Play mode turns input on
  static bool IsInputEnabled();
  static const DCArray<RawEvent>& GetQueue();       // events queued since the last delivery
  static void ClearQueue();                         // drops every queued event

  static String GetInputCodeName(int32_t code);     // display name, with its platform codes in brackets
};
