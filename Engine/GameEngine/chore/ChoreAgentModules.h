// RegisterChoreAgentModules: plugs the agent modules of chores and acting
// into the scene's agent set-up: the footsteps, footsteps 2, walk-animator,
// style, lip-sync and lip-sync 2 attachments, each at its own step.
//
// Called by the program at start-up, before any scene opens; calling it
// again changes nothing. Threads: main thread.
#pragma once

void RegisterChoreAgentModules();
