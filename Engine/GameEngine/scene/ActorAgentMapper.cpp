/*
 * Answers questions about actors from one of two sources, asked afresh on each call. The static
 * methods try the project's agent map first and turn to the preference-named mapper when that map
 * is absent or has no entries. The instance methods then search the mapper's own property set and
 * its list of action actors.
 */
#include "platform/base/ProgramServices.h"
#include "scene/ActorAgentMapper.h"

#include "scene/AgentMap.h"

namespace {

const char kMapperKey[] = "Actor to Agent Map";

// The project's agent map when it is loaded and has entries: it then answers
// every actor question.
const AgentMap* AnsweringAgentMap() {
  const AgentMap* map = AgentMap::GetProjectAgentMap().Get();
  return map && map->HasEntries() ? map : nullptr;
}

}  // namespace

bool GetPreferenceResourceName(const char* key, String& name) {
  PropertySet* preferences = ProgramServices::GetPreferences().Get();
  return preferences && preferences->GetKeyValue<String>(Symbol(key), &name, 1);
}

Handle<ActorAgentMapper> ActorAgentMapper::GetProjectMapper() {
  String name;
  if (!GetPreferenceResourceName(kMapperKey, name)) return Handle<ActorAgentMapper>();
  return Handle<ActorAgentMapper>(ResourceAddress(name));
}

String ActorAgentMapper::ActorToAgentName(const String& actor) {
  if (const AgentMap* map = AnsweringAgentMap()) return map->ActorToAgent(actor);
  if (ActorAgentMapper* mapper = GetProjectMapper().Get()) return mapper->MapActor(actor);
  return String();
}

bool ActorAgentMapper::IsActorMapped(const String& actor) {
  // An actor counts as mapped here when its agent name is not empty, whereas the mapper below asks
  // whether the key exists.
  if (const AgentMap* map = AnsweringAgentMap()) return !map->ActorToAgent(actor).empty();
  if (ActorAgentMapper* mapper = GetProjectMapper().Get()) return mapper->HasActor(actor);
  return false;
}

bool ActorAgentMapper::IsActionActor(const String& name) {
  if (AnsweringAgentMap()) return false;  // the agent map knows no action actors
  if (ActorAgentMapper* mapper = GetProjectMapper().Get()) return mapper->HasActionActor(name);
  return false;
}

String ActorAgentMapper::MapActor(const String& actor) {
  const Symbol key(actor);
  String agent;
  // The own-key test comes first because the read alone could also find a value in a parent set.
  // An own key without a String leaves the name empty.
  if (HasActor(actor)) mActorAgentMap.GetKeyValue<String>(key, &agent, 1);
  return agent;
}

bool ActorAgentMapper::HasActor(const String& actor) {
  return mActorAgentMap.GetKeyInfo(Symbol(actor), PropertySet::eLookup_Own) != nullptr;
}

bool ActorAgentMapper::HasActionActor(const String& name) const {
  for (const String& actor : mActionActors) {
    if (actor.EqualsIgnoreCase(name)) return true;
  }
  return false;
}
