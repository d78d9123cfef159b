// BlockingValue: an agent's animated absolute placement carried by its chore
// blocking. A chore agent instance wraps the agent's "absoluteNode" value and
// the blocking value of the agent's blocking track in one BlockingValue and
// adds the wrapper to the agent's Transform mixer instead of the plain value:
// every evaluation yields the animated transform moved and turned by the
// blocking transform.
//
// Ownership: the mixer entry the wrapper is added with (the chore agent
// instance flags it eAnimValue_EngineCreated); the two values belong to
// their animations and are never deleted here; the wrapper holds one count
// on the blocking controller and one on the controller it was set up for,
// whose end callback it removes when it is destroyed. When that controller
// ends, the wrapper forgets both values and evaluates to nothing.
// Threads: main thread only.
#pragma once

#include "animation/values/AnimationValueInterfaceBase.h"
#include "handles/Ptr.h"

class PlaybackController;

class BlockingValue : public AnimationValueInterfaceBase {
 public:
  BlockingValue() = default;                       // empty name, flags 0, no values
  // Name, flags and both values shared; one more count on the controller.
  // The copy is not told when the controller ends.
  BlockingValue(const BlockingValue& other);
  BlockingValue& operator=(const BlockingValue&) = delete;
  ~BlockingValue() override;                       // stops following the end; releases both controllers

  // Wraps base and blocking for controller, whose parent plays the blocking
  // value; follows controller's end. Takes base's name and flags (less the
  // ownership and dirty bits).
  void SetValues(AnimationValueInterfaceBase* base, AnimationValueInterfaceBase* blocking,
                 const Ptr<PlaybackController>& controller);
  void OnControllerKilled(PlaybackController* controller);  // becomes inert

  MetaClassDescription* GetValueType() const override;        // Transform's
  MetaClassDescription* GetTypeDescription() const override;  // BlockingValue's
  // Fills a ComputedValue<Transform>: the base value's result, its value
  // carried by the blocking value's additive part.
  void ComputeValue(void* pRecord, PlaybackController* controller, float time, const float* contribution) override;

  AnimationValueInterfaceBase* mpBaseValue = nullptr;      // not owned
  AnimationValueInterfaceBase* mpBlockingValue = nullptr;  // not owned
  Ptr<PlaybackController> mpBlockingController;            // the parent of the controller given
  Ptr<PlaybackController> mpController;                    // the controller given, whose end it follows

 private:
  void StopFollowing();  // removes the end callback from mpController and releases it
};

template <> struct MetaTypeName<BlockingValue> { static constexpr MetaName kName{"BlockingValue"}; };

// One member, "Baseclass_AnimationValueInterfaceBase"; no meta-operations;
// the object operations of the mixer classes (main heap here).
template <> struct MetaBuilder<BlockingValue> {
  static const MetaObjectOperations* const kObjectOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};
