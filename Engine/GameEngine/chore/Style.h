// Style: the agent module that plays an agent's style idles (the "Style
// Idle" and "Style Guide" slot keys). What exists so far are its two
// process-wide settings, which scripts change: which of the five slots are
// persistent (their keys always reach the module), and manual control
// (animations no longer turn "Style Idles On" on or off; turning it on also
// makes every slot persistent). Both are never reset during a run.
//
// Threads: main thread (script functions and property callbacks).
#pragma once

#include <cstdint>

// Provisional: the module itself (creation for agents, slot key callbacks,
// base idle, animated style keys) is missing until the acting subsystem is
// built; only the process-wide settings exist.
class Style {
 public:
  static constexpr int32_t kSlotCount = 5;

  static void SetPersistentBehavior(bool on, int32_t slot);   // slot 0 to 4; negative: all five; 5 and up: nothing
  static void SetManualControl(bool on);                      // on also makes all five slots persistent
  static bool IsPersistent(int32_t slot);                     // false outside 0 to 4
  static bool IsManualControl();
};
