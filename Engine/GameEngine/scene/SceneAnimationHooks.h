// SceneAnimationHooks: the points where agents, scenes and the scene's script
// functions reach the animation and acting services that stand above them:
// the skeleton instance on an agent, playback controllers, the walk
// animator, style guides, chores, acting palette classes and the lip-sync
// preference.
//
// Every hook is null until the service fills it (its agent-module
// registration, at start-up); a null hook answers as if the service did not
// exist: no skeleton nodes, no controllers to retime or delete, no walk
// animator to tell, no style guides or chores, no statuses to clear.
//
// Ownership: one global record of plain function pointers.
// Threads: main thread only; written at start-up (and by tests), read when
// agents and scenes change.
#pragma once

class Agent;
class HandleBase;
class MetaClassDescription;
class PropertySet;
class Scene;
struct SklNodeData;
class Symbol;

struct SceneAnimationHooks {
  // The joint or added node of that name on the agent's skeleton instance
  // (joints first); null without a skeleton or such a node.
  SklNodeData* (*mpFindSkeletonNode)(const Agent& agent, const Symbol& name) = nullptr;
  // Tells the agent's walk animator, when it has one, its new hidden state.
  void (*mpTellWalkAnimatorHidden)(const Agent& agent, bool hidden) = nullptr;
  // The type description of style guides (a guide's name takes its extension).
  MetaClassDescription* (*mpStyleGuideDescription)() = nullptr;
  // The type description of chores (script arguments naming one are read as it).
  MetaClassDescription* (*mpChoreDescription)() = nullptr;
  // Stores under the key an animation-or-chore value of no animation and the
  // chore (an empty handle stores an empty value), creating the key.
  void (*mpSetAnimOrChoreKey)(PropertySet& props, const Symbol& key, const HandleBase& chore) = nullptr;
  // Has every playback controller of the scene take its new time scale.
  void (*mpRetimeSceneControllers)(const Scene& scene) = nullptr;
  // Deletes the playback controllers that have been released.
  void (*mpDeleteReleasedControllers)() = nullptr;
  // Deletes the acting status of every palette class.
  void (*mpClearActingStatuses)() = nullptr;
  // Binds the preference keys that module attachments follow; run once the
  // module files are bound.
  void (*mpBindModulePreferences)() = nullptr;
};

SceneAnimationHooks& GetSceneAnimationHooks();   // the one record
