// WalkAnimator: the agent module that keeps a character alive while it stands
// and walks. It keeps looping controllers for a body idle, a face idle, an eye
// animation, a talking idle and the forward (walk cycle) animation, each named
// by a property key of the agent. Every frame it measures how far the agent
// moved in its own frame of reference and drives the walk cycle from that: it
// fades the cycle in while the agent moves, sets its time so that the
// animation's own forward speed ("relativeNode") matches the agent's, and
// fades it out and rewinds it when the agent stands.
//
// The step of a frame is the global time scale times the game frame time
// times the scene's time scale; the game frame time already holds the global
// time scale, so it counts twice, as it does for the movers.
//
// Ownership: the agent's node owns the module (object data, empty name); the
// module holds its controllers and locks what they play. The forward
// animation belongs to the animation resource or to the chore instance on the
// forward controller, so it is only valid while that controller runs.
// Threads: main thread only (key callbacks, the per-frame update, scripts).
#pragma once

#include <cstdint>

#include "chore/AnimOrChore.h"
#include "containers/LinkedList.h"
#include "containers/Set.h"
#include "core/Quaternion.h"
#include "core/String.h"
#include "core/TRange.h"
#include "core/Transform.h"
#include "core/Vector.h"
#include "handles/Callbacks.h"
#include "handles/Handle.h"
#include "handles/PropertySet.h"
#include "handles/Ptr.h"
#include "meta/MetaClassDescription.h"
#include "navigation/WalkBoxes.h"
#include "scene/SceneForward.h"

class Animation;
class AnimationValueInterfaceBase;
class PlaybackController;
class ResourceConcreteLocation;

class WalkAnimator : public ListNode<WalkAnimator, 0> {
 public:
  static constexpr int32_t kIdlePriority = -1000;
  static constexpr int32_t kFaceIdlePriority = -1001;
  static constexpr int32_t kTalkPriority = 10000;
  static constexpr float kStandingSpeed = 0.0001f;  // speeds up to this count as standing

  WalkAnimator();                                   // appended to the global list
  WalkAnimator(const WalkAnimator&) = delete;
  WalkAnimator& operator=(const WalkAnimator&) = delete;
  ~WalkAnimator();                                  // controllers killed, keys unbound, locks released

  // --- Module ---------------------------------------------------------------------------------
  static void CreateForAgent(Agent* agent, const Handle<PropertySet>& moduleProps);
  static void FillModuleProperties(PropertySet& set);  // the keys of "module_walk_animator.prop"
  static bool WriteModuleProperties(const Ptr<ResourceConcreteLocation>& location);
  static WalkAnimator* FindOn(const Agent* agent);  // the agent's walk animator, or null
  static LinkedList<WalkAnimator, 0>& GetList();    // creation order
  static void UpdateAll();

  // Priority scheme of controllers made from now on.
  static void UseCurrentPriorities();               // mode |= 3
  static void UsePrioritiesVer2();                  // mode |= 3; forward -549, eyes -548
  static uint32_t GetPriorityMode();
  static int32_t GetForwardWalkPriority();
  static int32_t GetEyeWalkPriority();
  static void ResetPriorities();                    // the start-up scheme (tests and engine restarts)

  void SetAgent(const Ptr<Agent>& agent);           // binds the keys and applies them; null unbinds
  void Update();                                    // one frame with the engine's step
  void UpdateWith(float step);                      // one frame with the given step (scene scale still applies)
  void IgnoreNextMove() { mbIgnoreNextMove = true; }
  void OnHiddenChanged(bool hidden);
  bool HasTalkingIdle() const;
  bool IsWalking() const { return mbWalking; }      // the last frame's verdict: moving at a walking speed

  Ptr<PlaybackController> GetIdleController() const;
  Ptr<PlaybackController> GetForwardController() const;
  Ptr<PlaybackController> GetTalkController() const;
  Ptr<PlaybackController> GetFaceIdleController() const;
  Ptr<PlaybackController> GetEyeController() const;
  Animation* GetForwardAnimation() const;           // null when none or its controller ended
  Vector3 GetForwardAnimVelocity();
  void SetForwardSampling(bool sampling);
  Agent* GetShadowAgent() const;                    // the agent's name + "_shadow", or null
  // Adds the chosen handle of each of the five values, when not empty.
  void CollectHandles(Set<HandleObjectInfo*>& infos) const;

  // --- Key callbacks --------------------------------------------------------------------------
  void OnForward(const AnimOrChore& value);
  void OnIdle(const AnimOrChore& value);
  void OnIdleFace(const AnimOrChore& value);
  void OnEyes(const AnimOrChore& value);
  void OnTalkingIdle(const AnimOrChore& value);
  void OnTalking(bool talking);
  void OnAnimationSet(const Set<String>& names);
  void OnWalkBoxes(const Handle<WalkBoxes>& boxes);
  void OnEyeLookAtProperties(Handle<PropertySet> props);   // makes the look-at target agent once
  void OnShadowProperties(Handle<PropertySet> props);      // makes the shadow agent once
  void OnLookAtTargetNodePosition(const Vector3& position);  // places the skeleton's look-at node
  void SetTalkIdle(const AnimOrChore& value);
  void StoreIdleScaleRange(const TRange<float>& range) { mIdleScaleRange = range; }
  void StoreIdleForceStart(float seconds) { mIdleForceStart = seconds; }
  void StoreBlendAnimations(bool on) { mbBlendAnimations = on; }
  void StoreWalkFadeInTime(float seconds) { mWalkFadeInTime = seconds; }
  void StoreWalkFadeOutTime(float seconds) { mWalkFadeOutTime = seconds; }
  void StoreTurnDampen(float rate) { mTurnDampen = rate; }
  void StoreUseForwardScaleMinClamp(bool on) { mbUseForwardScaleMinClamp = on; }
  void StoreForwardScaleMinClamp(float scale) { mForwardScaleMinClamp = scale; }
  void StoreWalkSpeedScale(float scale) { mWalkSpeedScale = scale; }
  void StoreWalkEnabled(bool on) { mbWalkEnabled = on; }
  void StoreMaxWalkSpeed(float speed) { mMaxWalkSpeed = speed; }

  Callbacks mForwardAnimationChanged;               // told the forward animation on every forward key
  Ptr<Agent> mpAgent;
  Ptr<PlaybackController> mpIdleController;
  Ptr<PlaybackController> mpFaceIdleController;
  Ptr<PlaybackController> mpEyeController;
  Ptr<PlaybackController> mpTalkController;
  AnimOrChore mIdleAnim;
  AnimOrChore mFaceIdleAnim;
  AnimOrChore mForwardAnim;
  AnimOrChore mEyeAnim;
  AnimOrChore mTalkIdleAnim;
  Animation* mpForwardAnimation = nullptr;          // not owned; see the file comment
  Ptr<PlaybackController> mpForwardController;
  AnimationValueInterfaceBase* mpForwardRelativeNode = nullptr;  // "relativeNode" of mpForwardAnimation
  Handle<WalkBoxes> mhWalkBoxes;                    // held with one lock
  bool mbIgnoreNextMove = false;
  Vector3 mPrevPos;
  Quaternion mPrevQuat;
  bool mbWalkEnabled = true;
  bool mbWalking = false;                           // set by each frame that measured the agent's speed
  float mMaxWalkSpeed = 1000000.0f;
  bool mbBlendAnimations = true;
  bool mbSavedForwardActive = false;
  float mSavedForwardContribution = 0.0f;
  // Filled by the first run of the key callbacks; until then the module defaults.
  bool mbUseForwardScaleMinClamp = false;
  float mForwardScaleMinClamp = 1.0f;
  float mWalkSpeedScale = 1.0f;
  float mTurnDampen = 12.5f;
  TRange<float> mIdleScaleRange{0.0f, 0.0f};
  float mWalkFadeInTime = 0.1f;
  float mWalkFadeOutTime = 0.1f;
  float mIdleForceStart = -1.0f;

 private:
  enum class Slot { kIdle, kFaceIdle, kEyes, kForward };
  Ptr<PlaybackController> ReplaceLooping(Slot slot, const AnimOrChore& value);
  bool ForwardValueLive() const;                   // the relative node may be evaluated
  bool ForwardTranslation(Vector3& out) const;     // "relativeNode" at the controller's time
  void KillControllers();
  void ReadAgentPlacement(Vector3& position, Quaternion& rotation) const;
};

template <> struct MetaTypeName<WalkAnimator> { static constexpr MetaName kName{"WalkAnimator"}; };
// Members mpAgent, the five controllers, mPrevPos, mPrevQuat, mIdleScaleRange,
// mIdleForceStart; operation 54 touches the five values, operation 62 adds
// their handles to the caller's Set<HandleObjectInfo*>. Made and deleted by
// type (object data).
template <> struct MetaBuilder<WalkAnimator> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
