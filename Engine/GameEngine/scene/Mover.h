// Mover: the agent attachment through which animations move an agent. The
// animation values "absoluteNode" and "pathDistanceNode" pull the agent
// towards a placement (those flagged as overlays sit on top without ever
// entering the carried base); "relativeNode" values are a velocity in the
// agent's local frame, integrated over the frame time. Once per game frame
// the mover writes the resulting local transform into the agent's node, and
// when something else moved the node since its last step it continues from
// the new placement.
//
// Each mover steps at most once per engine frame: the navigation camera may
// step the mover of the agent it follows before the frame's walk over all
// movers, which then passes over it. The step time is the game frame time
// (which already carries the global time scale) times the agent's scene's
// time scale.
//
// Ownership: the agent's node owns its mover (object data under the empty
// name, made through the type description on the main heap); the mover holds
// a count on its mixers and none on its agent. Every mover is on one global
// list, in creation order. Threads: main thread only; nothing here locks or
// calls scripts.
#pragma once

#include <cstdint>

#include "animation/playback/AnimationMixer.h"
#include "containers/LinkedList.h"
#include "containers/Set.h"
#include "core/Transform.h"
#include "handles/Ptr.h"
#include "meta/MetaClassDescription.h"
#include "scene/SceneForward.h"

class Mover : public ListNode<Mover, 0> {
 public:
  enum : uint32_t {
    eFlag_Disabled = 0x4,                                  // the mover does not move its agent
  };

  Mover();                                                 // identity, enabled; appended to the list
  // A copy has the flags, agent and transforms, no mixers and no controllers
  // (those are bound to the original); it is appended to the list.
  Mover(const Mover& other);
  Mover& operator=(const Mover&) = delete;
  ~Mover();                                                // drops controllers and mixers; unlinked

  void SetAgent(const Ptr<Agent>& agent);
  Agent* GetAgent() const { return mpAgent.get(); }
  void SetEnabled(bool enabled);                           // clears or sets eFlag_Disabled
  bool IsEnabled() const { return (mFlags & eFlag_Disabled) == 0; }

  bool AddController(PlaybackController* controller);      // follows its end; true
  // Puts a Transform value named "absoluteNode", "pathDistanceNode" or
  // "relativeNode" into its mixer; ignores any other. True.
  bool AddAnimatedValue(PlaybackController* controller, AnimationValueInterfaceBase* value);
  void RemoveController(PlaybackController* controller);   // its values leave every mixer; also at its end
  void RemoveAllControllers();

  void Update();                                           // one step, at most once per engine frame
  static void UpdateAll();                                 // every mover, in list order
  static LinkedList<Mover, 0>& GetList();

  // Members, in the order of the object.
  uint32_t mFlags = 0;                                     // eFlag_Disabled
  Ptr<Agent> mpAgent;                                      // no count
  Transform mLastTransform;                                // local transform of the last step
  Transform mMixedTransform;                               // base after the absolute values, before their additive part
  Transform mBaseTransform;                                // placement carried from step to step
  Ptr<AnimationMixer<Transform>> mpAbsoluteMixer;          // absolute values that are not overlays
  Ptr<AnimationMixer<Transform>> mpOverlayMixer;           // absolute values flagged as overlays
  Ptr<AnimationMixer<Transform>> mpRelativeMixer;          // relative values; paused playback counts nothing
  Set<PlaybackController*> mControllers;                   // the controllers whose values are mixed (one count each)
  int32_t mSteppedFrame = -1;                              // engine frame of the last step, -1 before one
};

template <> struct MetaTypeName<Mover> { static constexpr MetaName kName{"Mover"}; };

// One member, mpAgent; the standard object operations on the main heap.
template <> struct MetaBuilder<Mover> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
