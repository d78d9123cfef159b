// Cameras for the script functions: the Camera an agent carries (the camera
// module's attachment on the agent's node). Shared by the camera, scene and
// agent script functions.
// Threads: main thread only. Nothing here allocates or raises a Lua error.
#pragma once

#include "scene/SceneForward.h"

// The first Camera under the empty name on the agent's node; null for no
// agent, no node or no such attachment.
Camera* GetAgentCamera(const Agent* agent);
