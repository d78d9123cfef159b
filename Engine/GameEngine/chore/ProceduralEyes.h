// ProceduralEyes: the eyes resource (extension "eyes"), an animation whose
// three values turn a character's eyes (and a little of its head) towards
// the active camera of the bottom scene, limited to a horizontal and a
// vertical cone. Nothing of it is stored: its settings are fixed at
// construction and an "eyes" stream reads and writes nothing.
//
// The values are bone values named "eye_left", "eye_right" and "head"; the
// joint named like the second one is the eye frame the direction is
// measured in. A chore track sets the eyes up for one agent (AddToChore): the
// agent is kept as object data of the track's controller
// (Procedural_LookAt_InstanceData), so agents sharing one eyes resource each
// look with their own eyes. Without an agent, a camera with an agent, a
// skeleton instance or the eye frame, the values give the identity rotation.
//
// Ownership: loaded through its handle and owned by the object cache; the
// three values belong to the animation's value list.
// Threads: main thread (evaluated during the animation managers' update).
#pragma once

#include <cstdint>

#include "animation/playback/Animation.h"
#include "animation/values/AnimatedValueDescriptions.h"
#include "chore/Procedural_LookAt.h"
#include "core/Quaternion.h"
#include "meta/MetaClassDescription.h"

class ProceduralEyes;

// One eye (or head) value: the eyes' look rotation at a weight.
class Procedural_Eyes_Value : public AnimatedValueInterface<Transform> {
 public:
  Procedural_Eyes_Value() = default;
  Procedural_Eyes_Value(const Procedural_Eyes_Value&) = default;
  Procedural_Eyes_Value& operator=(const Procedural_Eyes_Value&) = delete;

  MetaClassDescription* GetTypeDescription() const override;
  // The rotation at weight w × c, w being min(10c, 1) with the ramp on and
  // the fixed weight with it off; no translation contribution (the value
  // carries its joint's base-pose translation, so a pose keeps the joint in
  // place).
  void ComputeValue(void* pRecord, PlaybackController* controller, float time, const float* contribution) override;

  // Operation 74: nothing is stored; answers 1.
  static int32_t Serialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream);

  bool mbContributionRamp = true;                   // the weight rises with the contribution
  float mFixedWeight = 0.0f;                        // the weight with the ramp off
  ProceduralEyes* mpOwner = nullptr;                // whose look rotation the value gives
};

class ProceduralEyes : public Animation {
 public:
  static constexpr float kThirdValueWeight = 0.1f;
  static constexpr float kHorizontalLimit = 0.69813174f;   // 40 degrees
  static constexpr float kUpwardLimit = 0.61086524f;       // 35 degrees
  static constexpr float kDownwardLimit = 0.34906587f;     // 20 degrees

  ProceduralEyes();                                 // length 1.0 and the three values
  ProceduralEyes(const ProceduralEyes& other);      // three values of its own, with the source's names and settings
  ~ProceduralEyes() override;

  MetaClassDescription* GetTypeDescription() override;   // the "eyes" description

  // The eye rotation for the agent recorded on the controller (null: none).
  Quaternion ComputeLookRotation(PlaybackController* controller);
  // The eye rotation from a direction in the eye frame (the limits applied).
  Quaternion RotationFor(const Vector3& direction) const;
  // Records the agent on the controller, sets the third value's weight and
  // hands the three values to the agent. Answers 1.
  int32_t AddToChore(ProceduralChoreSetup& setup);

  // Meta-operations: 74 and 2 (answer 1, nothing done), 3 (AddToChore with a
  // ProceduralChoreSetup).
  static int32_t Serialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream);
  static int32_t SetupChoreResource(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void*);
  static int32_t AddToChoreOp(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pSetup);

  Procedural_Eyes_Value* mpValues[3] = {};          // "eye_left", "eye_right" (the eye frame), "head"
  float mThirdValueWeight = kThirdValueWeight;
  float mHorizontalLimit = kHorizontalLimit;        // radians
  float mUpwardLimit = kUpwardLimit;
  float mDownwardLimit = kDownwardLimit;
};

template <> struct MetaTypeName<ProceduralEyes> { static constexpr MetaName kName{"ProceduralEyes"}; };
template <> struct MetaTypeName<Procedural_Eyes_Value> { static constexpr MetaName kName{"Procedural_Eyes_Value"}; };

// Extension "eyes"; member Baseclass_Animation (0x10); ids 74, 11, 2, 3.
template <> struct MetaBuilder<ProceduralEyes> {
  static const MetaObjectOperations kOperations;
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};
// Member "Baseclass_AnimatedValueInterface<Transform>" (0x10); id 74 (writes
// nothing); all five object operations and the cast.
template <> struct MetaBuilder<Procedural_Eyes_Value> {
  static constexpr MetaObjectOperations kOperations =
      AnimatedValueMeta::WithCast<Procedural_Eyes_Value>(&ObjectOpCastToConcreteAnimationValue);
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};
