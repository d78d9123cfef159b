/*
 * Keeps one process-wide property set handle and manages the parent of the set it names.
 * Initialize has to fill the handle before it calls Set, because Set and Clear act on whatever the
 * handle names at that moment and change nothing when that is not loaded. After SetHandle or
 * SetAgent, the same two calls therefore clear and re-parent the substituted set.
 */
#include "gamelogic/GameLogic.h"

#include "gamelogic/SaveLoadManager.h"
#include "platform/base/ProgramServices.h"
#include "resources/ResourceAddress.h"
#include "scene/Agent.h"

namespace {

// Allocated on first use and never destroyed, so that no handle is released
// by a static destructor after the handle table has gone.
Handle<PropertySet>& LogicHandle() {
  static auto* handle = new Handle<PropertySet>;
  return *handle;
}

}  // namespace

void GameLogic::Initialize() {
  LogicHandle() = SaveLoadManager::GetRuntimeProperties(String(kSetName));
  String parentName;
  if (PropertySet* prefs = ProgramServices::GetPreferences().Get()) {
    if (!prefs->GetKeyValue<String>(Symbol(kDefaultPropsKey), &parentName, 1)) {
      parentName = String();
      prefs->SetKeyValue<String>(Symbol(kDefaultPropsKey), &parentName, true);
    }
  }
  Handle<PropertySet> parent;
  if (!parentName.empty()) parent.SetObject(ResourceAddress(Symbol(parentName)));
  Set(parent);
}

void GameLogic::Release() { LogicHandle() = Handle<PropertySet>(); }

Handle<PropertySet> GameLogic::GetHandle() { return LogicHandle(); }

void GameLogic::SetHandle(const Handle<PropertySet>& logic) { LogicHandle() = logic; }

void GameLogic::Set(const Handle<PropertySet>& parent) {
  Handle<PropertySet>& logic = LogicHandle();
  // A set that already has this parent is left alone, so its own keys survive. A null parent never
  // takes this exit: the set is cleared and stays without a parent.
  if (logic.IsLoaded() && !parent.IsNull() && logic.Get()->IsMyParent(parent, true)) return;
  Clear();
  if (logic.IsLoaded() && parent.IsLoaded()) logic.Get()->AddParent(parent, false, true, false, false);
}

void GameLogic::SetAgent(Agent* agent) {
  if (agent) LogicHandle() = agent->GetAgentPropertiesHandle();
}

void GameLogic::Clear() {
  Handle<PropertySet>& logic = LogicHandle();
  if (!logic.IsLoaded()) return;
  logic.Get()->ClearParents();
  logic.Get()->ClearKeys(true);
}
