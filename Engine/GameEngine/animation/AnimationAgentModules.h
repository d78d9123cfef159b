// RegisterAnimationAgentModules: plugs the animation layer into the scene's
// agents and scenes: the skeleton module's attachment, the lookup of a
// skeleton's joints by name (Agent::FindNode and the agent script
// functions), the skeleton reset and the controller lists the agent script
// functions ask for, and the playback controllers a scene retimes when its
// time scale changes and deletes when it closes.
//
// Called by the program at start-up, before any scene opens; calling it
// again changes nothing. Threads: main thread.
#pragma once

void RegisterAnimationAgentModules();
