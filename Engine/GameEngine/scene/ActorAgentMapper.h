// ActorAgentMapper: the project's actor-to-agent map (extension "aam"):
// actor names mapped to agent names, and the set of action actors. The
// project names it through the preference "Actor to Agent Map".
//
// The static questions below are how dialogs, subtitles and acting ask about
// actors: the project's AgentMap answers while it is loaded and has entries,
// else the project's mapper, else nobody (the empty name, false). Both
// preference keys are read anew on every call, so a changed preference
// counts from the next question on.
//
// Ownership: a loaded mapper belongs to the object cache.
// Threads: main thread.
#pragma once

#include "containers/ContainerDescriptions.h"
#include "core/String.h"
#include "handles/Handle.h"
#include "handles/PropertySet.h"
#include "meta/MetaClassDescription.h"

class ActorAgentMapper {
 public:
  static constexpr uint32_t kMapperSetFlag = 0x40;  // set on the map's property set when a mapper is made

  static Handle<ActorAgentMapper> GetProjectMapper();   // by the preference; empty without it
  static String ActorToAgentName(const String& actor);  // the agent name, or empty
  static bool IsActorMapped(const String& actor);
  static bool IsActionActor(const String& name);        // false while the agent map answers

  String MapActor(const String& actor);                 // own key's String value, or empty
  bool HasActor(const String& actor);                   // the actor is one of the own keys
  bool HasActionActor(const String& name) const;        // listed, ignoring case

  PropertySet mActorAgentMap;                           // key: actor name Symbol; value: agent name String
  Set<String> mActionActors;
};

// The resource name a preference key holds as a String (with the
// preferences' parents); false without preferences, the key, or a String.
bool GetPreferenceResourceName(const char* key, String& name);

template <> struct MetaTypeName<ActorAgentMapper> { static constexpr MetaName kName{"ActorAgentMapper"}; };

// Builder in types/ActorMapTypeDescriptions.cpp. Extension "aam", no flags;
// members mActorAgentMap, mActionActors; ids 4, 16, 22 (each does nothing
// and answers 1). New sets kMapperSetFlag on the map's property set.
template <> struct MetaBuilder<ActorAgentMapper> {
  static const MetaObjectOperations kOperations;
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};
