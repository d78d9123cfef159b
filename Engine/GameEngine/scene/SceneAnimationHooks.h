// SceneAnimationHooks: the points where agents, scenes and the scene's script
// functions reach the animation and acting services that stand above them:
// the skeleton instance on an agent, the agent's animation manager and its
// playback controllers, the walk animator, style guides, chores, acting
// palette classes and the lip-sync preference.
//
// Every hook is null until the service fills it (its agent-module
// registration, at start-up); a null hook answers as if the service did not
// exist: no skeleton nodes or joints, no controllers to list, retime or
// delete, no walk animator to tell, no style guides or chores, no statuses
// to clear.
//
// Ownership: one global record of plain function pointers.
// Threads: main thread only; written at start-up (and by tests), read when
// agents and scenes change.
#pragma once

#include <cstdint>

class Agent;
class HandleBase;
class MetaClassDescription;
class Node;
class PropertySet;
class Scene;
struct SklNodeData;
class Symbol;
struct lua_State;

struct SceneAnimationHooks {
  // The joint or added node of that name on the agent's skeleton instance
  // (joints first); null without a skeleton or such a node.
  SklNodeData* (*mpFindSkeletonNode)(const Agent& agent, const Symbol& name) = nullptr;
  // The node of the skeleton instance's joint of that name, the pose brought
  // up to date first (at most once a frame): strict, the skeleton resource
  // must know the joint too; otherwise any node of the instance (joints,
  // then added nodes) counts. Null without a skeleton or such a node.
  Node* (*mpFindPoseNode)(const Agent& agent, const Symbol& name, bool strict) = nullptr;
  // The skeleton resource knows the joint and the instance has its node (the
  // pose is not updated).
  bool (*mpHasSkeletonJoint)(const Agent& agent, const Symbol& name) = nullptr;
  // Reads script argument `index` as a skeleton and answers whether it is
  // loaded; when it is and the agent has a skeleton instance, copies the
  // skeleton's derived joint data into the instance.
  bool (*mpResetSkeletonHomogenousInfo)(const Agent& agent, lua_State* L, int index) = nullptr;
  // Pushes a table of the controllers of the agent's animation manager (in
  // the manager's order) and answers 1; answers 0, pushing nothing, without
  // a manager.
  int (*mpPushPlaybackControllers)(lua_State* L, const Agent& agent) = nullptr;
  // The highest priority among those controllers; INT32_MIN without a
  // manager or controllers.
  int32_t (*mpHighestControllerPriority)(const Agent& agent) = nullptr;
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
