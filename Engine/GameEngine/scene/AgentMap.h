// AgentMap: the project's agent map (extension "amap"): one entry per agent
// with the actor name that stands for it in dialogs, its model names and its
// style-guide names. The project names it through the preference "Agent
// Map"; while it is loaded and has entries it answers every actor question
// in place of the ActorAgentMapper.
//
// Every name comparison here ignores case, and every walk follows the
// containers' order (entries by key, names byte-wise); walks are linear.
//
// Ownership: a loaded map belongs to the object cache.
// Threads: main thread.
#pragma once

#include "containers/ContainerDescriptions.h"
#include "core/String.h"
#include "handles/Handle.h"
#include "meta/MetaClassDescription.h"

class StyleGuide;

class AgentMap {
 public:
  struct AgentMapEntry {
    String mzName;                                  // the agent's name
    String mzActor;                                 // the actor name that stands for it
    Set<String> mazModels;                          // its models
    Set<String> mazGuides;                          // its style guides; "a-b" is a variant guide, "a" a base guide
  };

  // The map the preference "Agent Map" names; empty without preferences or
  // the key. The first call that finds the key also loads the map.
  static Handle<AgentMap> GetProjectAgentMap();
  // The base style guide of the agent an actor maps to in the project map;
  // empty for an empty name or without a loaded project map.
  static Handle<StyleGuide> GetActorStyleGuide(const String& actor);

  bool HasEntries() const { return !maAgents.empty(); }
  const AgentMapEntry* FindEntry(const String& agent) const;        // first entry of that name, or null
  String ActorToAgent(const String& actor) const;                   // first entry's agent name, or empty
  String AgentToActor(const String& agent) const;                   // the entry's actor name, or empty
  // The model after `previous` (the first without one) in the agent's set;
  // empty at the end, for a previous model the agent does not have, or
  // without the entry.
  String NextModel(const String& agent, const String* previous) const;
  // The first agent after `previous` (from the first entry without one) that
  // has the model; empty when none, or when `previous` is not in the map.
  String NextAgentWithModel(const String& model, const String* previous) const;
  void GetAgentNames(Set<String>& out) const;                       // inserts every key
  Handle<StyleGuide> GetBaseStyleGuide(const String& agent) const;     // first guide without '-'
  Handle<StyleGuide> GetVariantStyleGuide(const String& agent) const;  // first guide with '-'

  Map<String, AgentMapEntry> maAgents;              // by agent name (the key)
};

template <> struct MetaTypeName<AgentMap> { static constexpr MetaName kName{"AgentMap"}; };
template <> struct MetaTypeName<AgentMap::AgentMapEntry> { static constexpr MetaName kName{"AgentMap::AgentMapEntry"}; };

// Builders in types/ActorMapTypeDescriptions.cpp.
// Extension "amap", no flags; member maAgents; no operations of its own.
template <> struct MetaBuilder<AgentMap> { static void BuildTypeDescription(MetaClassDescription& d); };
// No flags; members mzName, mzActor, mazModels, mazGuides; no operations.
template <> struct MetaBuilder<AgentMap::AgentMapEntry> { static void BuildTypeDescription(MetaClassDescription& d); };
