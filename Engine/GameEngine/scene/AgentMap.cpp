/*
 * Answers which actor name, models and style guides belong to an agent by walking maAgents until
 * the first match. The static functions first find the project's map through a preference, and
 * both guide lookups go through FindStyleGuide, which turns a stored guide name into a typed
 * handle. Lookups compare mzName and not the map key, so each one costs a walk.
 */
#include "scene/AgentMap.h"

#include <cstring>

#include "meta/MetaClassDescription.h"
#include "scene/ActorAgentMapper.h"
#include "scene/SceneAnimationHooks.h"

namespace {

const char kAgentMapKey[] = "Agent Map";

// The style guide named by the first of the agent's guides whose name has
// (variant) or lacks (base) a '-', with the guide type's extension. Style
// guides belong to the acting service: without it there are none.
Handle<StyleGuide> FindStyleGuide(const AgentMap& map, const String& agent, bool variant) {
  // The hook may be unset and may itself return null; both cases leave type null and end in the
  // empty handle.
  auto styleGuideDescription = GetSceneAnimationHooks().mpStyleGuideDescription;
  MetaClassDescription* type = styleGuideDescription ? styleGuideDescription() : nullptr;
  const AgentMap::AgentMapEntry* entry = map.FindEntry(agent);
  if (!type || !entry) return Handle<StyleGuide>();
  for (const String& guide : entry->mazGuides) {
    // Skips a guide whose kind differs from the one asked for: with the guides "a" and "a-b",
    // variant = true passes over "a" and takes "a-b".
    if ((std::strchr(guide.c_str(), '-') != nullptr) != variant) continue;
    String name = guide;
    name.SetExtension(type->mpExt);
    Handle<StyleGuide> found;
    found.HandleBase::SetObject(ResourceAddress(name), type);
    return found;
  }
  return Handle<StyleGuide>();
}

}  // namespace

Handle<AgentMap> AgentMap::GetProjectAgentMap() {
  static bool sFoundOnce = false;
  String name;
  if (!GetPreferenceResourceName(kAgentMapKey, name)) return Handle<AgentMap>();
  Handle<AgentMap> map{ResourceAddress(name)};
  HandleObjectInfo* record = map.GetHandleObjectInfo();
  // The flag is set only when a record exists, so calls made before the preference resolves leave
  // the early load to a later call.
  if (!sFoundOnce && record) {
    // The first time the project names its map, have it in memory at once.
    sFoundOnce = true;
    if (!record->mpObject && record->HasFlags(HandleObjectInfo::eFlag_Loadable)) record->Load();
    record->StampLastUsed();
  }
  return map;
}

Handle<StyleGuide> AgentMap::GetActorStyleGuide(const String& actor) {
  if (actor.empty()) return Handle<StyleGuide>();
  const AgentMap* map = GetProjectAgentMap().Get();
  if (!map) return Handle<StyleGuide>();
  return map->GetBaseStyleGuide(map->ActorToAgent(actor));
}

const AgentMap::AgentMapEntry* AgentMap::FindEntry(const String& agent) const {
  for (const auto& [key, entry] : maAgents) {
    if (entry.mzName.EqualsIgnoreCase(agent)) return &entry;
  }
  return nullptr;
}

String AgentMap::ActorToAgent(const String& actor) const {
  for (const auto& [key, entry] : maAgents) {
    if (entry.mzActor.EqualsIgnoreCase(actor)) return entry.mzName;
  }
  return String();
}

String AgentMap::AgentToActor(const String& agent) const {
  const AgentMapEntry* entry = FindEntry(agent);
  return entry ? entry->mzActor : String();
}

String AgentMap::NextModel(const String& agent, const String* previous) const {
  const AgentMapEntry* entry = FindEntry(agent);
  if (!entry || entry->mazModels.empty()) return String();
  if (!previous) return *entry->mazModels.begin();
  for (auto it = entry->mazModels.begin(); it != entry->mazModels.end(); ++it) {
    if (!it->EqualsIgnoreCase(*previous)) continue;
    // Steps past the match before testing for the end: with the models a and b, previous a gives b
    // and previous b gives an empty string.
    ++it;
    return it != entry->mazModels.end() ? *it : String();
  }
  return String();
}

String AgentMap::NextAgentWithModel(const String& model, const String* previous) const {
  bool active = previous == nullptr;
  for (const auto& [key, entry] : maAgents) {
    if (!active) {
      // The entry that matches only switches the search on; continue then passes over its own
      // models, so the search resumes with the entry after it.
      active = entry.mzName.EqualsIgnoreCase(*previous);
      continue;
    }
    for (const String& m : entry.mazModels) {
      if (m.EqualsIgnoreCase(model)) return entry.mzName;
    }
  }
  return String();
}

void AgentMap::GetAgentNames(Set<String>& out) const {
  // Hands out the map keys, whereas the other lookups compare and return mzName. The set is added
  // to, not cleared first.
  for (const auto& [key, entry] : maAgents) out.insert(key);
}

Handle<StyleGuide> AgentMap::GetBaseStyleGuide(const String& agent) const { return FindStyleGuide(*this, agent, false); }

Handle<StyleGuide> AgentMap::GetVariantStyleGuide(const String& agent) const { return FindStyleGuide(*this, agent, true); }
