// The sound layer's agent modules, plugged into the agent set-up at start-up
// (RegisterEngineAgentModules).
#pragma once

void RegisterSoundAgentModules();
