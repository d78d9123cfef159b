// RegisterAnimationAgentModules: plugs the animation layer's agent module,
// the skeleton, into the scene's agent set-up at its step.
//
// Called by the program at start-up, before any scene opens; calling it
// again changes nothing. Threads: main thread.
#pragma once

void RegisterAnimationAgentModules();
