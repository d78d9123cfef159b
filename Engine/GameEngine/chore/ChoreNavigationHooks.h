// ChoreNavigationHooks: what the footstep modules ask of navigation, kept in
// the chore folder so that the modules need no navigation header. Navigation
// fills it at start-up (RegisterNavigationAgentModules); until then every
// agent stands on "Default", as without walk boxes.
//
// Threads: main thread only.
#pragma once

#include "chore/SoundFootsteps.h"

class Agent;

struct ChoreNavigationHooks {
  // The footstep material of the walk boxes under the agent.
  SoundFootsteps::EnumMaterial (*mpGetMaterialUnder)(Agent* agent) = nullptr;
};

ChoreNavigationHooks& GetChoreNavigationHooks();
