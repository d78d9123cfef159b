// SceneNavigationHooks: the points where the scene's camera script functions
// reach the navigation camera, which stands above the scene: settling it,
// asking whether it has settled and storing its mode by name.
//
// Every hook is null until navigation fills it (its agent-module
// registration, at start-up); a null hook answers as if no agent had a
// navigation camera: nothing settles, every camera has settled and no mode
// name is known.
//
// Ownership: one global record of plain function pointers.
// Threads: main thread only; written at start-up (and by tests), read when
// scripts call the camera functions.
#pragma once

class Agent;
class PropertySet;
class String;
class Symbol;

struct SceneNavigationHooks {
  // Passes the settle flag to the agent's navigation camera, when it has one.
  void (*mpSettleNavCam)(const Agent& agent, bool settle) = nullptr;
  // False only while the agent's navigation camera is still moving.
  bool (*mpIsNavCamSettled)(const Agent& agent) = nullptr;
  // Stores under the key the camera mode of exactly that name (creating the
  // key) when scripts may choose that mode; any other name stores nothing.
  void (*mpSetNavModeKey)(PropertySet& props, const Symbol& key, const String& name) = nullptr;
};

SceneNavigationHooks& GetSceneNavigationHooks();   // the one record
