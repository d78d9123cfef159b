// The sound side's agent modules: plugs their create functions into the
// agent set-up's steps (see scene/AgentModules.h). Called once at start-up.
#pragma once

void RegisterSoundAgentModules();
