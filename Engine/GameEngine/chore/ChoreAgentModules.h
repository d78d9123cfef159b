// RegisterChoreAgentModules: plugs chores and acting into the scene's agents
// and scenes: the footsteps, footsteps 2, walk-animator, style, lip-sync and
// lip-sync 2 attachments, each at its own step; the lip-sync 2 preference
// bound with the module files; the walk animator told when its agent is
// hidden or shown; the style guides the agent map names; the chores the
// camera script functions store; and the acting statuses cleared when every
// scene closes.
//
// Called by the program at start-up, before any scene opens; calling it
// again changes nothing. Threads: main thread.
#pragma once

void RegisterChoreAgentModules();
