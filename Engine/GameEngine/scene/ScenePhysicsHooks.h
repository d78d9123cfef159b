// ScenePhysicsHooks: the call the scene step makes into the simple physics
// moves, kept in the scene's folder so that the scene needs no simulation
// header. The physics manager fills it when it is built (before main);
// empty, removing all scenes stops no moves, as without physics.
//
// Threads: main thread only.
#pragma once

struct ScenePhysicsHooks {
  // Stops every agent the physics moves, without their done callbacks.
  void (*mpStopAllMovingAgents)() = nullptr;
};

ScenePhysicsHooks& GetScenePhysicsHooks();
