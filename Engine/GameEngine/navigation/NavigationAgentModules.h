// RegisterNavigationAgentModules: plugs the path-to module into the agent
// set-up, and the navigation camera into the scene's camera script functions: settling an agent's navigation camera,
// asking whether it has settled and storing the camera mode scripts name.
//
// Called by the program at start-up, before any scene opens; calling it
// again changes nothing. Threads: main thread.
#pragma once

void RegisterNavigationAgentModules();
