// ChoreInst and ChoreAgentInst: a chore playing on a playback controller.
//
// Chore::CreateInstance makes one ChoreInst, object data of the chore's
// controller under the empty name, which binds every chore agent to a scene
// agent (through an agent-name remap) and makes one ChoreAgentInst per bound
// agent. Every enabled track of an agent gets its own child controller under
// the chore's controller; the track's "time", "contribution" and "additive"
// curves drive that controller each frame, and the values of the track's
// object and control animation become entries of the agent instance's
// mixers (one per value name, type and kind), which the agent's animation
// manager applies on the chore's controller. Tracks of one agent thus mix by
// their controllers' priorities, contributions and group weights.
//
// A chore that is the object of a track plays nested on that track's
// controller; a chore already on the instantiation path is not started
// again. An attachment to the agent itself or to one of its descendants is
// refused.
//
// Ownership: the controller's object data owns the ChoreInst; the ChoreInst
// owns its agent instances. Every live instance sits on one global list.
// Threads: main thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "animation/playback/Animation.h"
#include "containers/LinkedList.h"
#include "containers/Map.h"
#include "core/String.h"
#include "handles/Handle.h"
#include "handles/Ptr.h"
#include "handles/WeakPointer.h"
#include "meta/MetaClassDescription.h"
#include "scene/SceneForward.h"

class Chore;
class ChoreAgent;
class ChoreAgentInst;
class ChoreInst;
class ChoreResource;
class PlaybackController;
class Skeleton;

// What a track's object and control animation are added to a chore with
// (the user data of operation 3). Lives for one call; owns nothing.
struct AddToChoreContext {
  ChoreAgentInst* mpAgentInst = nullptr;            // the agent the track plays on
  ChoreAgentInst* mpNestedAgentInst = nullptr;      // a nested chore's agent instance, or null
  ChoreResource* mpResource = nullptr;              // the track
  PlaybackController* mpController = nullptr;       // the track's own controller
  AnimationValueInterfaceBase* mpTimeCurve = nullptr;
  AnimationValueInterfaceBase* mpAbsoluteNode = nullptr;  // the "absoluteNode" placement (kind 7), or null
  bool mbControllerLongerThan10s = false;           // written by a sound track: its controller runs over 10 s
};

// Lets animation read chore set-up contexts, name the chore a controller
// plays and reach the agents' style modules (AnimationChoreHooks); the
// program calls it at start-up.
void InstallAnimationChoreHooks();

// Lets the object of the handle (loaded on demand) add itself to the chore
// through its type's operation 3; nothing when it does not resolve.
void AddObjectToChore(HandleBase& handle, AddToChoreContext& context);

class ChoreAgentInst {
 public:
  ChoreAgentInst() = default;
  ChoreAgentInst(const ChoreAgentInst&) = delete;
  ChoreAgentInst& operator=(const ChoreAgentInst&) = delete;
  ~ChoreAgentInst();                                // curves dropped, controller released, mixers destroyed

  // A scene's own agent gets a camera layer named after the chore for as
  // long as the chore plays, so its "Active Camera" key can name cameras of
  // that layer ("chore:agent"); the layer goes when the controller ends.
  void SetAgent(ChoreAgent* agent, Agent* sceneAgent);
  void SetController(PlaybackController* controller);  // null detaches
  void Update();                                    // the curves at the chore controller's time
  // Adds one value of a track; false when it is not taken (the caller
  // deletes a value it made for the call).
  bool AddValue(AddToChoreContext& context, AnimationValueInterfaceBase* value);
  void OnControllerKilled(PlaybackController* controller);
  void OnControllerActiveChanged(PlaybackController* controller);
  void ForgetChoreAgent();                          // its chore agent is deleted: as a kill, and forgotten
  ChoreInst* GetChoreInst() const { return mpChoreInst; }
  ChoreAgent* GetChoreAgent() const { return mpChoreAgent; }
  Agent* GetAgent() const { return mpAgent.get(); }
  // A track controller driven by a curve of the three lists.
  void AddSyncValue(int32_t list, PlaybackController* controller, AnimationValueInterfaceBase* curve);
  enum : int32_t { eSyncTime = 0, eSyncContribution = 1, eSyncAdditive = 2 };

  struct SyncValue {
    Ptr<PlaybackController> mpController;
    AnimationValueInterfaceBase* mpCurve = nullptr;  // not owned
  };

  ChoreInst* mpChoreInst = nullptr;                 // the owner; not counted
  ChoreAgent* mpChoreAgent = nullptr;
  Ptr<Agent> mpAgent;
  Ptr<PlaybackController> mpController;             // the chore's controller
  HandleLock<Skeleton> mhSkeleton;                  // the scene agent's skeleton, locked while held
  std::vector<SyncValue> mSyncValues[3];            // time, contribution, additive

  // A weight record made by the group filter: one weight, or one per bone
  // (32-byte aligned, padded with zeros to a multiple of 4).
  class GroupWeights {
   public:
    // bones 0: the one weight; else an array of zeros for that many bones
    // (none when memory runs out: IsValid says so).
    GroupWeights(float weight, int32_t bones);
    GroupWeights(const GroupWeights&) = delete;
    GroupWeights& operator=(const GroupWeights&) = delete;
    ~GroupWeights();
    float* Get() { return mpBones ? mpBones : &mWeight; }
    bool IsValid(int32_t bones) const { return bones == 0 || mpBones; }

   private:
    float mWeight = 1.0f;
    float* mpBones = nullptr;
  };
  std::deque<GroupWeights> mGroupWeights;           // made by the group filter (stable addresses)
  Animation mAnimation;                             // one mixer per value name, type and kind

  // The camera layer added for a scene agent: its scene (null once the
  // layer is removed or the scene is gone), name and number. The number is
  // this instance's own, so two plays of one chore keep apart.
  WeakPtr<Scene> mpCameraLayerScene;
  String mCameraLayerName;
  int32_t mCameraLayerNumber = 0;

 private:
  void RemoveCameraLayer();
  bool PassesGroupFilter(AddToChoreContext& context, AnimationValueInterfaceBase* value, const float*& weights);
};

class ChoreInst : public ListNode<ChoreInst, 0> {
 public:
  ChoreInst();                                      // appended to the global list
  ChoreInst(const ChoreInst&) = delete;
  ChoreInst& operator=(const ChoreInst&) = delete;
  ~ChoreInst();                                     // kills a held controller; deletes the agent instances

  void SetChore(Chore* chore);                      // its cache record, when it has one, is locked while held
  Chore* GetChore() const { return mpChore; }
  const Handle<Chore>& GetChoreHandle() const { return mhChore; }  // empty for a chore without a cache record
  void SetController(PlaybackController* controller);
  PlaybackController* GetController() const { return mpController.get(); }
  void SetUpAgents(const Map<String, String>& remap);
  ChoreAgentInst* CreateAgentInstance(ChoreAgent* agent, Agent* sceneAgent, const Map<String, String>* remap);
  ChoreAgentInst* FindAgentInstance(const String& name) const;  // exact name
  ChoreAgentInst* FindAgentInstanceByAgent(const Agent* agent) const;
  const String& RemapAgentName(const String& name) const;     // exact key, else the name
  void OnControllerKilled(PlaybackController* controller);
  int32_t GetAgentInstanceCount() const { return static_cast<int32_t>(mAgentInsts.size()); }
  ChoreAgentInst* GetAgentInstance(int32_t i) const { return mAgentInsts[i]; }

  static void UpdateAll();                          // every instance whose controller is active
  // Before a chore agent is deleted: the agent instances made for it leave
  // their controllers' callbacks and forget it.
  static void ForgetChoreAgent(const ChoreAgent* agent);
  // An instance of the chore is listed, or the chore's cache record is
  // locked (an instance that ended may still hold its values).
  static bool IsPlaying(const Chore* chore);
  static LinkedList<ChoreInst, 0>& GetList();

  Map<String, String> mAgentRemap;

 private:
  void DeleteAgentInstances();                      // every agent instance, first first

  Chore* mpChore = nullptr;
  HandleLock<Chore> mhChore;
  Ptr<PlaybackController> mpController;
  std::vector<ChoreAgentInst*> mAgentInsts;         // owned, in set-up order
  bool mbListed = false;
};

// The element of a time-ordered container (elements with a float mTime)
// that holds at `time`: the last whose time is not after it, the first when
// the time precedes them all, null for an empty container.
template <class Container>
auto FindElementAtTime(float time, Container& elements) -> decltype(&*elements.begin()) {
  decltype(&*elements.begin()) found = nullptr;
  for (auto& element : elements) {
    if (found && element.mTime > time) break;
    found = &element;
  }
  return found;
}

// The engine-wide agent remap used by chores started without one.
void SetDefaultChoreAgentRemap(const Map<String, String>* remap);
const Map<String, String>& GetDefaultChoreAgentRemap();

template <> struct MetaTypeName<ChoreAgentInst> { static constexpr MetaName kName{"ChoreAgentInst"}; };
// Attached to a navigation camera that plays a chore as its animation.
template <> struct MetaBuilder<ChoreAgentInst> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
template <> struct MetaTypeName<ChoreInst> { static constexpr MetaName kName{"ChoreInst"}; };
// No copy-construct operation: a copy would hold the controller the
// instance sits on, and each copy's destructor would kill it. Nothing copies
// object data by type.
template <> struct MetaBuilder<ChoreInst> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
