// RegisterNavigationAgentModules: plugs the path-to module and the navigation
// camera in: their agent-module steps, the footsteps' walk-box materials, the
// chores' reset of every navigation camera, and the scene's camera script
// functions: settling an agent's navigation camera,
// asking whether it has settled and storing the camera mode scripts name.
//
// Called by the program at start-up, before any scene opens; calling it
// again changes nothing. Threads: main thread.
#pragma once

void RegisterNavigationAgentModules();
