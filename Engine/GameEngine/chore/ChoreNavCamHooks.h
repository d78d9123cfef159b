// ChoreNavCamHooks: the call a chore makes into the navigation cameras,
// which stand above chores: a chore flagged to reset them when it ends asks
// every navigation camera to jump to its goal at its next update. Navigation
// fills it at start-up (RegisterNavigationAgentModules); empty, the chore
// only skips the next frame's drawing, as without navigation cameras.
//
// Threads: main thread only.
#pragma once

struct ChoreNavCamHooks {
  // Resets every navigation camera and skips the next frame's drawing.
  void (*mpResetAll)() = nullptr;
};

ChoreNavCamHooks& GetChoreNavCamHooks();
