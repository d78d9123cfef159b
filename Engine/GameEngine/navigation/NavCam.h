// NavCam: the navigation camera, the module that steers a camera agent by
// itself: it looks at a target agent, orbits it, rides a camera animation at
// a given time or at the time that best shows the target, takes the scene's
// start placement, or stands beside the target towards a conversation
// partner, always moving smoothly until it settles.
//
// The module is itself an Animation with two constant values, the Transform
// "absoluteNode" and the float "Field of View", played on its own looping
// controller ("<agent> - Internal NavCam controller", priority -1000)
// through the camera agent's AnimationManager; what an update writes into
// the two values reaches the agent's node (through its Mover) and its field
// of view through the ordinary mixing. Its 22 "NavCam - ..." keys of the
// camera agent's property set drive it through key callbacks.
//
// Every module is on one global list; NavCam::UpdateAll updates each whose
// camera is active, once per frame, after the animation managers.
//
// Ownership: the camera agent's node owns the module (object data under the
// empty name); the module owns its two values (through its Animation), its
// controller reference and, for a chore animation, its chore agent
// instance. Threads: main thread only; nothing here locks or throws.
#pragma once

#include <cstdint>

#include "animation/playback/Animation.h"
#include "animation/values/SingleValue.h"
#include "chore/AnimOrChore.h"
#include "containers/DCArray.h"
#include "containers/LinkedList.h"
#include "core/String.h"
#include "core/Symbol.h"
#include "core/Transform.h"
#include "core/Vector.h"
#include "handles/Handle.h"
#include "handles/ObjOwner.h"
#include "handles/Ptr.h"
#include "handles/WeakPointer.h"
#include "meta/EnumBase.h"
#include "meta/MetaClassDescription.h"
#include "scene/SceneForward.h"

class Camera;
class ChoreAgentInst;
class PlaybackController;
class PropertySet;

// A float value with a contribution of its own, multiplied into the caller's.
class SingleContributionValue : public AnimationValueInterfaceBase {
 public:
  MetaClassDescription* GetValueType() const override;
  void ComputeValue(void* pRecord, PlaybackController* controller, float time, const float* contribution) override;
  bool IsConstant() const override { return true; }
  MetaClassDescription* GetTypeDescription() const override;

  float mValue = 0.0f;
  float mContribution = 1.0f;                      // own contribution
};

class NavCam : public Animation, public ObjOwner, public ListNode<NavCam, 0> {
 public:
  // The camera modes 1 .. 8.
  struct EnumMode : EnumBase {
    enum : int32_t {
      eNone = 1,
      eLookAt = 2,
      eOrbit = 3,
      eAnimation_Track = 4,
      eAnimation_Time = 5,
      eAnimation_Pos_ProceduralLookAt = 6,
      eScenePosition = 7,
      eDynamicConversationCamera = 8,
    };
    // The modes' names, in value order.
    static constexpr EnumValueName kNames[] = {
        {"eNone", eNone},
        {"eLookAt", eLookAt},
        {"eOrbit", eOrbit},
        {"eAnimation_Track", eAnimation_Track},
        {"eAnimation_Time", eAnimation_Time},
        {"eAnimation_Pos_ProceduralLookAt", eAnimation_Pos_ProceduralLookAt},
        {"eScenePosition", eScenePosition},
        {"eDynamicConversationCamera", eDynamicConversationCamera},
    };
    int32_t mVal = eNone;
  };

  // Orbit bounds state bits.
  enum : uint32_t { eOrbitMinKnown = 0x1, eOrbitMaxKnown = 0x2, eOrbitClamped = 0x4 };

  static constexpr int32_t kKeyCount = 22;
  static const char* const kKeyNames[kKeyCount];   // in the key table's order
  static constexpr int32_t kControllerPriority = -1000;
  static constexpr float kDegreesPerRadian = 57.2957764f;

  NavCam();                                        // defaults; appended to the global list
  NavCam(const NavCam&) = delete;
  NavCam& operator=(const NavCam&) = delete;
  ~NavCam() override;                              // unbinds and leaves the list

  static void* operator new(size_t size) noexcept; // "NavCam" pool
  static void operator delete(void* block, size_t size);

  MetaClassDescription* GetTypeDescription() override;

  // --- Module ---------------------------------------------------------------------------------
  // The agent module's create step: an agent with both "module_nav_cam.prop"
  // and "module_camera.prop" among its parents gets a Mover, an
  // AnimationManager and a bound NavCam.
  static void CreateForAgent(Agent* agent, const Handle<PropertySet>& moduleProps);
  static void WriteModuleProps(PropertySet& props);  // the 22 keys' defaults
  void SetAgent(const Ptr<Agent>& agent);          // binds (callbacks, controller) or, null, unbinds
  void SetAnimation(AnimOrChore animation);        // "NavCam - Animation"
  Camera* GetCamera() const;                       // the agent's camera, else the target's scene's active one
  void Settle(bool snap);                          // reset pending := snap; snap updates at once
  static void ResetAll();                          // every camera jumps at its next update
  static LinkedList<NavCam, 0>& GetList();         // every module, creation order

  // --- Update ---------------------------------------------------------------------------------
  static void UpdateAll();                         // UpdateIfActive on every module, in list order
  void UpdateIfActive();
  void Update();
  float FindAnimationTime(const Vector3& targetPoint);  // the camera-animation time that best shows it
  bool IsSettled() const { return !mbMoving; }
  // A chore's camera animation: the chore agent's instance on the internal
  // controller (in the object list under the empty name), whose mix is
  // the animation in use; null otherwise.
  ChoreAgentInst* GetChoreAgentInst() const;

  // --- Key callbacks --------------------------------------------------------------------------
  void SetMode(EnumMode mode);
  void SetHomePos(const Vector3& position);
  void SetHorizontalTrigger(float percentage);
  void SetVerticalTrigger(float percentage);
  void SetTargetAgentName(const String& name);
  void SetTargetNodeName(const String& name);
  void SetTargetOffset(const Vector3& offset);
  void SetOrbitOffset(const Polar& offset);
  void SetOrbitMin(const Polar& bound);
  void SetOrbitMax(const Polar& bound);
  void SetAnimationTime(float time);
  void SetAnimationMinTime(float time);
  void SetAnimationMaxTime(float time);
  void SetDampen(float dampen);
  void SetLocked(bool locked);
  void SetInterestingAgents(const DCArray<String>& agents);
  void SetResetOnActivate(const bool& reset);
  void SetOrbitRelative(bool relative);
  void SetReferenceAgent(String name);
  void SetConversationDistance(float distance);
  void SetAlwaysActive(bool always);

  // --- Members ----------------------------------------------------------------------------------
  Ptr<Agent> mpAgent;                              // the camera agent
  EnumMode mMode;
  Vector3 mHomePos;
  bool mbTargetResolved = false;
  String mTargetAgentName;
  String mTargetNodeName;
  WeakPtr<Agent> mpTarget;
  Vector3 mTargetOffset;
  Camera* mpCamera = nullptr;                      // attached to the camera agent's node; not counted
  Ptr<PlaybackController> mpController;            // the internal controller
  SingleValue<Transform>* mpTransformValue = nullptr;  // "absoluteNode"
  SingleContributionValue* mpFovValue = nullptr;   // "Field of View"
  DCArray<String> mInterestingAgents;
  bool mbAlwaysActive = false;
  bool mbResetOnActivate = true;
  bool mbResetPending = true;
  bool mbMoving = false;
  AnimOrChore mhNavCamAnim;
  Animation* mpAnimation = nullptr;                // the camera animation in use
  float mAnimationTime = 0.0f;
  float mAnimationMinTime = 0.0f;
  float mAnimationMaxTime = 1000.0f;
  AnimationValueInterfaceBase* mpAnimTransformValue = nullptr;  // the animation's "absoluteNode"
  AnimationValueInterfaceBase* mpAnimFovValue = nullptr;        // the animation's "Field of View"
  float mHorizontalTriggerPercentage = 0.25f;
  float mVerticalTriggerPercentage = 0.25f;
  float mDampenValue = 5.0f;
  bool mbLocked = false;
  float mMinMoveAmount = 0.1f;
  float mMinRotateAmount = 1.5f;
  Polar mOrbitPos{1.0f, 0.0f, 0.0f};
  Polar mOrbitMax{1.0f, 0.0f, 0.0f};
  Polar mOrbitMin{1.0f, 0.0f, 0.0f};
  bool mbOrbitRelative = false;
  String mReferenceAgentName;
  float mConversationDistance = 2.0f;
  uint32_t mOrbitBoundsState = 0;
  Polar mPendingOrbitOffset{1.0f, 0.0f, 0.0f};

 private:
  void ClampOrbitOffset(const Polar& offset);
  void SetAnimationKey(AnimOrChore animation) { SetAnimation(animation); }
  float BaseFov() const;                           // the camera's mHFOV x mHFOVScale
  bool IsActiveCamera(Camera* camera) const;
  // The animation's camera transform at the controller's time, its additive
  // part folded in; false without the animation's transform value.
  bool ComputeAnimationTransform(float contribution, Transform& out);
  Quaternion LookAtRotation(const Vector3& position, const Vector3& target);
  void WriteAnimationTimeKey();
};

template <> struct MetaTypeName<NavCam::EnumMode> { static constexpr MetaName kName{"NavCam::EnumMode"}; };
template <> struct MetaTypeName<NavCam> { static constexpr MetaName kName{"NavCam"}; };
template <> struct MetaTypeName<SingleContributionValue> {
  static constexpr MetaName kName{"SingleContributionValue<float>"};
};

// The wrapper family's description with the values listed above.
template <> struct MetaBuilder<NavCam::EnumMode> {
  static void BuildTypeDescription(MetaClassDescription& d);
};

// The members tools read. The copy is a fresh module (on the global list,
// bound to nothing: no agent, no callbacks, no controller) holding the
// source's other described values; the C++ copy stays deleted, since it
// would share the owned values and the list links.
template <> struct MetaBuilder<NavCam> {
  static const MetaObjectOperations kOperations;
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};

template <> struct MetaBuilder<SingleContributionValue> {
  static constexpr MetaObjectOperations kOperations =
      AnimatedValueMeta::WithCast<SingleContributionValue>(&ObjectOpCastToConcreteAnimationValue);
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};
