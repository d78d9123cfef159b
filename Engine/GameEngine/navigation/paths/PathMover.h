// PathMover: walks one agent along a walk path. Asked to go to a point, it
// searches a path over the agent's walk boxes ("Walk Animator - Walk Boxes")
// or its scene's, then each frame advances a distance along the path at the
// speed of the agent's walk animation ("relativeNode" of the walk animator's
// forward animation, evaluated under the mover's own forward velocity
// controller, times the mover's scale; the walk animator's speed scale does
// not reach it) and writes the position and an
// eased facing into its transform value "absoluteNode", which the agent's
// animation manager mixes like any other animation. A looping controller,
// "<agent> - Path mover controller", stands for the walk: scripts get it and
// wait on it, and it is stopped and killed when the walk ends (at the path's
// end, at the distance limit of the agent's path-to module, on a stop, on a
// new request or when the mover goes).
//
// Each walk adds its distance to the agent's "Distance Traveled" at once
// (the module's field and the key both), never more than the path's length.
//
// Ownership: the agent's node owns it (object data, empty name), made on first
// use by the script functions; it owns its path and holds its controllers.
// A copy is an idle mover for the same agent. Threads: main thread only.
#pragma once

#include <cstdint>

#include "animation/playback/Animation.h"
#include "containers/Periodic.h"
#include "core/Quaternion.h"
#include "core/Transform.h"
#include "core/Vector.h"
#include "handles/Ptr.h"
#include "meta/MetaClassDescription.h"
#include "scene/SceneForward.h"

class AnimationValueInterfaceBase;
class PathTo;
class PlaybackController;
class WalkAnimator;
class WalkPath;
template <class T> class SingleValue;

class PathMover : public Animation, public Periodic {
 public:
  static constexpr float kDefaultTurnDampen = 12.5f;

  PathMover();
  PathMover(const PathMover& other);                // an idle mover bound to the same agent
  PathMover& operator=(const PathMover&) = delete;
  ~PathMover() override;

  static PathMover* GetOrCreate(Agent* agent);      // the agent's mover, made when missing; null without a node
  static PathMover* FindOn(const Agent* agent);

  void SetAgent(const Ptr<Agent>& agent);
  Ptr<PlaybackController> PathTo(const Vector3& destination);  // null when no walk could start
  void SetPath(WalkPath* path);                     // ends the current walk; takes the new path
  void Update() override;                           // one frame
  void StepWith(float frameTime);                   // one frame of the given game time
  void ApplyPosition(float frameTime);
  void SetForwardAnimation(Animation* animation);   // the walk animator's forward animation changed

  bool IsPathing() const;
  float GetDistanceRemaining() const;
  Ptr<PlaybackController> GetController() const;
  WalkPath* GetPath() const { return mpPath; }
  Agent* GetAgent() const { return mpAgent.get(); }
  const Transform& GetNodeTransform() const;

  MetaClassDescription* GetTypeDescription() override;

  Ptr<Agent> mpAgent;
  WalkPath* mpPath = nullptr;
  WalkAnimator* mpWalkAnimator = nullptr;
  Animation* mpForwardAnimation = nullptr;
  Ptr<PlaybackController> mpController;
  bool mbRun = false;
  bool mbFollowHeight = false;
  float mScale = 1.0f;
  float mSpeed = 5.0f;
  float mDistanceAlongPath = 0.0f;
  float mMaxDistanceToTravel = 100000.0f;
  Quaternion mTargetRotation;
  SingleValue<Transform>* mpNodeValue = nullptr;    // "absoluteNode", owned by the animation's values
  Ptr<PlaybackController> mpVelocityController;     // times the forward animation in the mover's own time
  AnimationValueInterfaceBase* mpVelocityValue = nullptr;  // "relativeNode" of the forward animation

 private:
  void RecordDistance();
  WalkAnimator* CurrentWalkAnimator() const;
  float SpeedFromForwardAnimation(float dt);
};

template <> struct MetaTypeName<PathMover> { static constexpr MetaName kName{"PathMover"}; };

// One transform value evaluated under `controller` on top of `base`: the
// value's absolute part blended in by its own weights times the controller's
// contribution, then its additive part applied in the blended frame; `base`
// itself when the controller is not active (or either is null).
Transform EvaluateTransformValue(AnimationValueInterfaceBase* value, const Transform& base,
                                 PlaybackController* controller);

// Members Baseclass_Animation, mpAgent, mpPath, mpController, mbRun,
// mScale, mSpeed, mDistanceAlongPath, mMaxDistanceToTravel; the standard
// object operations (a copy is idle).
template <> struct MetaBuilder<PathMover> { static void BuildTypeDescription(MetaClassDescription& d); };
