// GameLogic: the game-logic property set that rules and scripts test and
// change. Normally it is the run-time set "runtime_game_logic.prop", whose
// only parent is the set named by the preference "Default Game Logic
// Properties"; a script may point it at an agent's properties instead.
//
// Ownership: one global handle, taken at start-up and released at shutdown;
// the run-time set itself belongs to the save manager's run-time sets, so it
// goes into save games.
// Threads: main thread.
#pragma once

#include "core/String.h"
#include "handles/Handle.h"
#include "handles/PropertySet.h"

class Agent;

class GameLogic {
 public:
  static constexpr const char* kSetName = "runtime_game_logic.prop";                  // the run-time set
  static constexpr const char* kDefaultPropsKey = "Default Game Logic Properties";    // preference naming its parent

  static void Initialize();                                 // the run-time set, parented to the preference's set
  static void Release();                                    // forgets the handle (shutdown)
  static Handle<PropertySet> GetHandle();                   // the current game-logic set (may be empty)
  static void SetHandle(const Handle<PropertySet>& logic);  // points the handle elsewhere (engine and tests)
  static void Set(const Handle<PropertySet>& parent);       // unless already a parent: cleared, then parent added
  static void SetAgent(Agent* agent);                       // the handle becomes the agent's properties
  static void Clear();                                      // every parent and key (with callbacks) removed
};
