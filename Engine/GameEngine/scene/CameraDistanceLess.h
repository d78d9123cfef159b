// CameraDistanceLess: orders cameras nearest first by the distance from each
// camera's agent to one reference agent, bringing stale world transforms of
// the nodes it reads up to date on the way.
//
// Ownership: holds a Ptr<Agent> (no count). Cameras without an agent, or
// agents without a node, sort after every camera that has one.
// Threads: main thread only; nothing here allocates, locks or throws.
#pragma once

#include "handles/Ptr.h"
#include "scene/Camera.h"
#include "scene/SceneForward.h"

struct CameraDistanceLess {
  explicit CameraDistanceLess(const Ptr<Agent>& from) : mpAgent(from) {}

  // True when a's agent is strictly nearer the reference agent than b's.
  bool operator()(const Ptr<Camera>& a, const Ptr<Camera>& b) const;

  Ptr<Agent> mpAgent;                                       // distances are measured from this agent
};
