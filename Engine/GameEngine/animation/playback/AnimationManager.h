// AnimationManager: the per-agent hub between playing animations and what
// they move on the agent. Applying an animation on a controller hands each
// animated value to the consumer of its kind (the skeleton, the mover, the
// mesh, the style module or an animated property key); for property keys
// the manager owns one mixer per key and writes the mixed value into the
// agent's runtime set (or, for values flagged eAnimValue_Behaviour2, its
// transient set) once per frame. When a controller ends or is killed, the
// manager removes everything it brought: transient keys go with their last
// node, runtime keys keep the last value written.
//
// One manager per agent, found or made as object data of the agent's node
// under the empty name (GetOrCreateObjData<AnimationManager>); the caller
// then sets mpAgent. Every manager sits on one global list, walked once per
// frame by UpdateAll.
//
// Ownership: the agent's node owns the manager; the manager holds a count on
// every applied controller (mpControllers) and owns its property nodes, their
// mixers and their setters. Property nodes come from the size-class pools.
// Threads: main thread only; nothing here locks.
#pragma once

#include <cstdint>

#include "animation/playback/AnimationMixerBase.h"
#include "containers/IntrusiveSet.h"
#include "containers/LinkedList.h"
#include "containers/Set.h"
#include "core/SharedTemplateCode.h"
#include "core/String.h"
#include "core/Symbol.h"
#include "handles/PropertySet.h"
#include "handles/Ptr.h"
#include "meta/MetaClassDescription.h"
#include "meta/PtrDescription.h"
#include "scene/SceneForward.h"

class Animation;
class PlaybackController;

struct TagAnimatedPropertyValue;

// One animated property key of one agent: its mixer and the function that
// writes the mixed value into the key's set.
class AnimatedPropertyValue : public IntrusiveSetHook<TagAnimatedPropertyValue> {
 public:
  AnimatedPropertyValue() = default;
  AnimatedPropertyValue(const AnimatedPropertyValue&) = delete;
  AnimatedPropertyValue& operator=(const AnimatedPropertyValue&) = delete;
  ~AnimatedPropertyValue();                        // deletes the setter; releases the mixer

  static void* operator new(size_t size) noexcept;  // a size-class block ("AnimatedPropertyValue"), or null
  static void operator delete(void* block, size_t size) noexcept;

  const Symbol& GetIntrusiveSetKey() const { return mKey; }

  // Mixes the mixer into *out from the key's value *base, for a key of the
  // mixer's own type, as the type's computed value would.
  using DirectMix = void (*)(AnimationMixerBase& mixer, const void* base, void* out);
  // Unless *value is equivalent to the value of key (both of the mixer's
  // type), copies it over in place and announces it
  // (PropertySet::KeyInfo::NoteValueReplaced); for the same plain types.
  using DirectWrite = void (*)(AnimatedPropertyValue& node, PropertySet::KeyInfo& key, PropertySet* owner,
                               const void* value);
  // Looks up the operation id of type, once for each type in a row.
  MetaOperation GetOperation(int32_t slot, MetaClassDescription* type, int32_t id);

  Symbol mKey;                                     // the property key, the value's name
  Ptr<AnimationMixerBase> mpMixer;                 // the only count on it: it goes with the node
  PropertyKeyFunction* mpSetter = nullptr;         // owned; writes into one set's key
  PropertySet* mpSetterSet = nullptr;              // the set whose own key mKey mpSetter writes
  MetaClassDescription* mpValueType = nullptr;     // the mixer's value type (fixed with the mixer)
  DirectMix mpDirectMix = nullptr;                 // for the plain value types; null: the general way
  DirectWrite mpDirectWrite = nullptr;             // set with mpDirectMix
  MetaClassDescription* mpOperationTypes[2] = {};  // the types of the looked-up operations below
  MetaOperation mpOperations[2] = {};              // create-computed-value, equivalence
  // The key's own record in the set it was last looked up from, kept while
  // no key of any set is removed (records go only then); null: look up.
  PropertySet* mpSlotSet = nullptr;
  PropertySet::KeyInfo* mpSlot = nullptr;
  uint32_t mSlotRemovals = 0;                      // PropertySet::GetKeyRemovalCount when found
};

using AnimatedPropertyValueSet = IntrusiveSet<Symbol, AnimatedPropertyValue, TagAnimatedPropertyValue>;

class AnimationManager : public ListNode<AnimationManager, 0> {
 public:
  // Bits of the apply and update flags.
  enum : int32_t {
    eSkeleton = 0x1,                               // bones and poses; the pose update
    eMover = 0x2,                                  // root motion
    eMesh = 0x4,                                   // mesh and texture values; the mesh update
    eProperties = 0x8,                             // animated property keys; their writes
  };
  // The kinds (top byte of a value's flags) the manager routes.
  enum : int32_t {
    eKindBone = 3,
    eKindMover = 4,
    eKindProperty = 5,
    eKindSkeletonPose = 8,
    eKindRootBone = 9,
    eKindMeshTextureFirst = 16,
    eKindMeshTextureLast = 31,
    eKindMeshFirst = 64,
    eKindMeshLast = 96,
  };

  AnimationManager();                              // no agent; appended to the global list
  AnimationManager(const AnimationManager&) = delete;
  AnimationManager& operator=(const AnimationManager&) = delete;
  ~AnimationManager();                             // unlinked; every controller killed; nodes freed

  // Hands every value of the animation to its consumers (flags: eSkeleton,
  // eMover, eMesh, eProperties; -1 everything), keeps the controller until
  // it ends and locks a loaded animation for the controller's life. The
  // caller starts the controller afterwards. Needs mpAgent.
  void ApplyAnimation(const Ptr<PlaybackController>& controller, Animation* animation, int32_t flags);
  void Update(int32_t flags);                      // one manager's frame work (same bits)
  static void UpdateAll(int32_t flags);            // Update on every manager, in list order
  Ptr<PlaybackController> FindController(const Symbol& name) const;  // first of that name by address, or null
  void OnControllerKilled(PlaybackController* controller);  // the end-list callback of applied controllers
  void KillAllControllers();                       // Stop and Kill each; the set ends empty

  static LinkedList<AnimationManager, 0>& GetList();
  // The node of key in the runtime (transient false) or transient set, or null.
  AnimatedPropertyValue* FindPropertyValue(const Symbol& key, bool transient);
  int32_t GetPropertyValueCount(bool transient) const;

  // Members, in the order of the object.
  Ptr<Agent> mpAgent;                              // set by every caller after the lookup; no count
  Set<String> mWalkAnimationSet;                   // kept for the walk animator; not reflected
  Set<Ptr<PlaybackController>, PtrAddressLess<PlaybackController>> mpControllers;  // applied, not ended
  bool mbLogsEvents = false;                       // every property write is recorded as an event
  AnimatedPropertyValueSet mRuntimePropertyValues;   // keys of the runtime set
  AnimatedPropertyValueSet mTransientPropertyValues; // keys of the transient set

 private:
  void AddPropertyValue(const Ptr<PlaybackController>& controller, AnimationValueInterfaceBase* value, bool meshFound);
  void ApplyPropertyValues(PropertySet* compare, PropertySet* lookup, AnimatedPropertyValueSet& nodes);
  // compareOwn: the own key of compare, when the caller holds it; else null.
  void WriteProperty(AnimatedPropertyValue& node, PropertySet* compare, const void* value,
                     MetaClassDescription* type, PropertySet::KeyInfo* compareOwn = nullptr);
  void RemoveControllerValues(PlaybackController* controller, AnimatedPropertyValueSet& nodes, PropertySet* keySet);
  static void DisposeAll(AnimatedPropertyValueSet& nodes);
};

template <> struct MetaTypeName<AnimationManager> { static constexpr MetaName kName{"AnimationManager"}; };

// Members mpAgent, mpControllers and mbLogsEvents; made and deleted on the
// main heap; no copy.
template <> struct MetaBuilder<AnimationManager> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
ENGINE_EXTERN_TEMPLATE(MetaClassDescription* GetTypeDescription<AnimationManager>())
