// The agent modules the program plugs into the scene's agent set-up.
//
// RegisterProgramAgentModules: the program's own module, the rollover, at its
// step. RegisterEngineAgentModules: the modules, and the hooks the scene's
// agents and scenes call, of every subsystem above the scene (render,
// animation, chores and acting, navigation, the program), which
// GameEngine::Initialize registers before anything can open a scene or bind
// the module files.
//
// Calling either again changes nothing. Threads: main thread.
#pragma once

void RegisterProgramAgentModules();
void RegisterEngineAgentModules();
