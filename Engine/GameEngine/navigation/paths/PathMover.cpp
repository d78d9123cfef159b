/*
 * Moves an agent along a searched path by writing a transform value that the agent's animation
 * manager mixes. PathTo ends the old walk, searches a path and starts the controller; each Update
 * then goes through StepWith, which takes a speed from the forward animation, advances
 * mDistanceAlongPath and has ApplyPosition write the result. Walks end through SetPath, which
 * needs the old path and the agent still in place to record the distance before it kills the
 * controller.
 */
#include "navigation/paths/PathMover.h"

#include <cmath>

#include "animation/playback/AnimationManager.h"
#include "animation/playback/PlaybackController.h"
#include "animation/values/SingleValue.h"
#include "chore/WalkAnimator.h"
#include "handles/ComputedValue.h"
#include "handles/FunctionBase.h"
#include "handles/PropertySet.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"
#include "meta/PtrDescription.h"
#include "navigation/WalkBoxes.h"
#include "navigation/paths/PathTo.h"
#include "navigation/paths/WalkPath.h"
#include "platform/base/FrameTimer.h"
#include "scene/Agent.h"
#include "scene/Node.h"
#include "scene/Scene.h"

namespace {

const Symbol kPathMoverAbsoluteNode("absoluteNode");
const Symbol kPathMoverRelativeNode("relativeNode");
constexpr uint32_t kPathMoverValueFlag = 0x80000;
constexpr uint32_t kPathMoverKind = 4;

using ForwardAnimationCallback = MethodOptimizedImpl<PathMover, void (*)(Animation*)>;

}  // namespace

PathMover::PathMover() {
  auto* value = new SingleValue<Transform>(Transform());
  value->mName = kPathMoverAbsoluteNode;
  value->SetKind(kPathMoverKind);
  value->mFlags |= kPathMoverValueFlag;
  // mpNodeValue stays null when the value is not accepted, so its users check it first.
  if (AddValue(value)) mpNodeValue = value;
}

// A copy walks nothing: it shares neither the path nor the controllers.
PathMover::PathMover(const PathMover& other) : PathMover() {
  mScale = other.mScale;
  mbRun = other.mbRun;
  mbFollowHeight = other.mbFollowHeight;
  mMaxDistanceToTravel = other.mMaxDistanceToTravel;
  // Goes through SetAgent instead of copying the pointer, so that the copy registers its own
  // callback with the walk animator.
  SetAgent(other.mpAgent);
}

// The walk animator is looked up each time: the node may destroy it first.
WalkAnimator* PathMover::CurrentWalkAnimator() const {
  WalkAnimator* walk = WalkAnimator::FindOn(mpAgent.get());
  // mpWalkAnimator is only compared, not dereferenced, because it may outlive its object. A
  // different animator found on the agent also gives null, since this mover has no callback on it.
  return walk == mpWalkAnimator ? walk : nullptr;
}

PathMover::~PathMover() {
  if (WalkAnimator* walk = CurrentWalkAnimator()) walk->mForwardAnimationChanged.RemoveCallbacksForTarget(this);
  // Runs while mpAgent is still set: RecordDistance finds the path-to module and the agent's
  // properties through it.
  SetPath(nullptr);
  mpVelocityController = nullptr;
  mpVelocityValue = nullptr;
  mpAgent = nullptr;
}

PathMover* PathMover::FindOn(const Agent* agent) {
  return agent && agent->GetNode() ? agent->GetNode()->GetObjData<PathMover>(Symbol()) : nullptr;
}

PathMover* PathMover::GetOrCreate(Agent* agent) {
  if (!agent || !agent->GetNode()) return nullptr;
  if (PathMover* mover = FindOn(agent)) return mover;
  auto* mover = new PathMover();
  // The node owns the mover only once the add succeeds; until then it must be deleted here.
  if (!agent->GetNode()->AddObjData(mover, Symbol())) {
    delete mover;
    return nullptr;
  }
  return mover;
}

void PathMover::SetAgent(const Ptr<Agent>& agent) {
  if (agent.get() == mpAgent.get()) return;
  // Must come before mpAgent changes, because the old animator is looked up through the old agent.
  if (WalkAnimator* walk = CurrentWalkAnimator()) walk->mForwardAnimationChanged.RemoveCallbacksForTarget(this);
  mpWalkAnimator = nullptr;
  mpAgent = agent;
  Agent* a = mpAgent.get();
  if (!a || !a->GetNode()) return;
  if (AnimationManager* manager = a->GetNode()->GetOrCreateObjData<AnimationManager>(Symbol())) manager->mpAgent = a;
  if (WalkAnimator* walk = WalkAnimator::FindOn(a)) {
    mpWalkAnimator = walk;
    // The callback covers later changes only, so the animation already in use is taken over
    // directly.
    SetForwardAnimation(walk->GetForwardAnimation());
    walk->mForwardAnimationChanged.AddCallback(new ForwardAnimationCallback(this, &PathMover::SetForwardAnimation));
  }
}

void PathMover::SetForwardAnimation(Animation* animation) {
  // SpeedFromForwardAnimation calls this on each walking step, so an unchanged animation must keep
  // its controller; rebuilding it would restart the velocity clock every frame. A null animation
  // still passes when a controller is left to kill.
  if (animation == mpForwardAnimation && (animation || !mpVelocityController)) return;
  if (mpVelocityController) mpVelocityController->Kill();
  mpVelocityController = nullptr;
  mpVelocityValue = nullptr;
  mpForwardAnimation = animation;
  if (!animation) return;
  Ptr<PlaybackController> c(PlaybackController::New());
  if (!c) return;
  Agent* a = mpAgent.get();
  c->SetName(Symbol((a ? a->GetName() : String()) + " - Path mover forward velocity controller"));
  c->SetFlag(PlaybackController::eLooping);
  // SpeedFromForwardAnimation moves this controller's time itself, by the step's scaled time.
  c->SetFlag(PlaybackController::eExternallyTimed);
  c->SetLength(animation->mLength);
  c->Play();
  if (a) c->SetScene(a->GetScene());
  mpVelocityController = c;
  // Null when the animation has no such transform value; the speed then falls back to 1.
  mpVelocityValue = animation->FindValue(kPathMoverRelativeNode, ::GetTypeDescription<Transform>());
}

Ptr<PlaybackController> PathMover::PathTo(const Vector3& destination) {
  // Read before SetPath clears mpPath; it decides whether the new walk steps at once.
  const bool wasWalking = mpPath != nullptr;
  // The old walk ends before anything can fail, so a refused request also leaves the agent without
  // a walk.
  SetPath(nullptr);
  Agent* agent = mpAgent.get();
  if (!agent || !agent->GetNode()) return nullptr;

  Handle<WalkBoxes> boxes;
  if (PropertySet* props = agent->GetAgentProperties()) {
    if (const Handle<WalkBoxes>* own =
            props->GetKeyValuePtr<Handle<WalkBoxes>>(Symbol("Walk Animator - Walk Boxes"), true))
      boxes = *own;
  }
  // The scene's boxes serve both when the agent has no property of its own and when the property's
  // boxes are not loaded.
  if (!boxes.IsLoaded()) {
    Scene* scene = agent->GetScene();
    boxes = scene ? Handle<WalkBoxes>(scene->mhWalkBoxes) : Handle<WalkBoxes>();
    if (!boxes.IsLoaded()) return nullptr;
  }

  ::PathTo* pathTo = ::PathTo::FindOn(agent);
  if (pathTo) {
    // Taken over even if pathing is disabled. An agent without the module keeps the mover's
    // current limit, 100000 by default.
    mMaxDistanceToTravel = pathTo->mMaxPathLength;
    if (!pathTo->mEnablePathing) return nullptr;
  }
  auto* path = new WalkPath();
  path->SetWalkBoxes(boxes);
  const Vector3 start = agent->GetNode()->GetGlobalTransform().mTrans;
  // A path of no length is refused like a failed search. The path still belongs to this function
  // here, so each early return deletes it.
  if (!boxes.Get()->FindPath(start, destination, 0.0f, *path, false) || !(path->GetTotalLength() > 0.0f)) {
    delete path;
    return nullptr;
  }

  Ptr<PlaybackController> c(PlaybackController::New());
  if (!c) {
    delete path;
    return nullptr;
  }
  mpController = c;
  c->SetName(Symbol(agent->GetName() + " - Path mover controller"));
  c->SetScene(agent->GetScene());
  c->SetFlag(PlaybackController::eDrift);
  c->SetPriority(WalkAnimator::GetForwardWalkPriority());
  if (AnimationManager* manager = agent->GetNode()->GetOrCreateObjData<AnimationManager>(Symbol())) {
    manager->mpAgent = agent;
    manager->ApplyAnimation(c, this, -1);
  }
  // mpPath has been null since the call at the top, so this neither records a distance nor stops
  // the controller just stored; it only takes the path and resets the distance to 0.
  SetPath(path);
  // A frame time of 0 puts the value at the path's start with the agent's present rotation, before
  // the controller begins to play.
  ApplyPosition(0.0f);
  c->SetLength(1.0f);
  c->SetFlag(PlaybackController::eLooping);
  c->Play();
  // A redirected walk takes its first step now, while one from standstill waits at the start for
  // the next Update.
  if (wasWalking) Update();
  return c;
}

// Adds the distance walked on the current path to "Distance Traveled": the
// module's field at once (a later walk ending in the same frame builds on
// it) and the agent's key.
void PathMover::RecordDistance() {
  ::PathTo* pathTo = ::PathTo::FindOn(mpAgent.get());
  if (!pathTo || !mpPath || !(mDistanceAlongPath > 0.0f)) return;
  // The last step may overshoot, as StepWith clamps to the travel limit but not to the path: 10.4
  // along a path of length 10 adds 10.
  const float walked = std::fmin(mDistanceAlongPath, mpPath->GetTotalLength());
  const float total = pathTo->mDistanceTraveled + walked;
  pathTo->mDistanceTraveled = total;
  if (PropertySet* props = mpAgent->GetAgentProperties()) props->SetKeyValue<float>(Symbol("Distance Traveled"), &total, true);
}

void PathMover::SetPath(WalkPath* path) {
  if (mpPath) {
    // Must precede the delete, since it reads the path's length.
    RecordDistance();
    delete mpPath;
    mpPath = nullptr;
    if (mpController) mpController->Stop();
  }
  mpPath = path;
  // Only a null path goes on to kill the controller; PathTo relies on this, having stored its new
  // controller before it hands over the path.
  if (path) {
    mDistanceAlongPath = 0.0f;
    return;
  }
  if (mpController) {
    Ptr<PlaybackController> c = mpController;
    // The member is cleared first, so code that runs during the kill finds no controller here; the
    // local pointer holds it for the call.
    mpController = nullptr;
    c->Kill();
  }
}

void PathMover::Update() { StepWith(FrameTimer::Get().GetFrameTime()); }

void PathMover::StepWith(float frameTime) {
  Agent* agent = mpAgent.get();
  Scene* scene = agent ? agent->GetScene() : nullptr;
  const float dt = frameTime * (scene ? scene->mTimeScale : 1.0f);
  if (!mpPath) return;
  // Checked before advancing, so the step that reaches the end still writes its position and the
  // walk ends one step later. On a path of length 10, a step from 9.9 to 10.1 is applied, and the
  // next call ends the walk.
  if (mpPath->GetTotalLength() <= mDistanceAlongPath || mDistanceAlongPath >= mMaxDistanceToTravel) {
    SetPath(nullptr);
    return;
  }
  mSpeed = SpeedFromForwardAnimation(dt);
  float d = mDistanceAlongPath + mSpeed * dt * mScale;
  if (d > mMaxDistanceToTravel) d = mMaxDistanceToTravel;
  // Backward motion may reduce the distance, but not below 0; the negated test also turns a value
  // that is not a number into 0.
  if (!(d >= 0.0f)) d = 0.0f;
  mDistanceAlongPath = d;
  // Takes the unscaled frame time, so the scene's time scale affects the distance above but not
  // the turning.
  ApplyPosition(frameTime);
}

// The walk animation's own forward speed: its "relativeNode" evaluated under
// the mover's forward velocity controller, which plays it in the mover's own
// time (the walk animator's forward controller held active at full
// contribution meanwhile), scaled by the walk's controller and scene; 1
// without a walk animation that has a forward motion. The walk animator's
// speed scale, which speeds up its own cycle, does not reach the path.
float PathMover::SpeedFromForwardAnimation(float dt) {
  WalkAnimator* walk = CurrentWalkAnimator();
  // Repeated on each step so that an animator that has gone, or a changed animation, is noticed
  // even without a callback.
  SetForwardAnimation(walk ? walk->GetForwardAnimation() : nullptr);
  PlaybackController* velocityController = mpVelocityController.get();
  if (!mpVelocityValue || !velocityController) return 1.0f;
  // The time must be set before the evaluation, which samples at the controller's effective time.
  velocityController->SetTime(velocityController->mTime + dt);
  if (walk) walk->SetForwardSampling(true);
  const Transform velocity = EvaluateTransformValue(mpVelocityValue, Transform(), velocityController);
  if (walk) walk->SetForwardSampling(false);
  PlaybackController* c = mpController.get();
  Scene* scene = c ? c->GetScene() : nullptr;
  const float speed = (c ? c->mTimeScale : 1.0f) * (scene ? scene->mTimeScale : 1.0f) * velocity.mTrans.z;
  // A speed that is not finite becomes 0, so the agent stands for this step and the distance stays
  // usable.
  return std::isfinite(speed) ? speed : 0.0f;
}

void PathMover::ApplyPosition(float frameTime) {
  if (!mpPath || !mpNodeValue) return;
  const float d = mDistanceAlongPath;
  const Vector3 p = mpPath->GetPointAtDistance(d);
  // A second point 0.01 further on gives the direction of travel.
  const Vector3 q = mpPath->GetPointAtDistance(d + 0.01f);
  Vector3 direction = q - p;
  if (!mbFollowHeight) direction.y = 0.0f;
  direction.Normalize();
  // After Normalize the length is about 1, or near 0 when both points coincide; in that case the
  // previous target facing is kept.
  if (direction.Length() > 0.01f) mTargetRotation.SetDirection(direction);
  Quaternion current = mTargetRotation;
  if (Agent* agent = mpAgent.get()) {
    // Eases from the node's actual rotation, not from the one last written here.
    if (agent->GetNode()) current = agent->GetNode()->GetGlobalTransform().mRot;
  }
  WalkAnimator* walk = CurrentWalkAnimator();
  const float turn = walk ? walk->mTurnDampen : kDefaultTurnDampen;
  // At 1/60 s and the default 12.5, t is about 0.21, a fifth of the remaining turn; from 0.08 s
  // upwards the clamp makes the turn complete in one step.
  float t = frameTime * turn;
  if (t > 1.0f) t = 1.0f;
  if (!(t >= 0.0f)) t = 0.0f;
  mpNodeValue->mValue = Transform(Slerp(current, mTargetRotation, t), p);
}

bool PathMover::IsPathing() const {
  return mpController && mpController->HasFlag(PlaybackController::eActive);
}

float PathMover::GetDistanceRemaining() const {
  // Goes below 0 after a step that overshoots the end, until the next step ends the walk.
  return mpPath ? mpPath->GetTotalLength() - mDistanceAlongPath : 0.0f;
}

Ptr<PlaybackController> PathMover::GetController() const { return mpController; }

const Transform& PathMover::GetNodeTransform() const {
  static const Transform kIdentity;
  return mpNodeValue ? mpNodeValue->mValue : kIdentity;
}

Transform EvaluateTransformValue(AnimationValueInterfaceBase* value, const Transform& base,
                                 PlaybackController* controller) {
  if (!value || !controller || !controller->HasFlag(PlaybackController::eActive)) return base;
  // The animation mixers' own default for the value's contribution argument.
  static const float kMixerContribution = 1.0f;
  ComputedValue<Transform> record;
  // The record starts with zero weights, so a part that the value does not write leaves the base
  // unchanged and this zero quaternion has no effect.
  record.mValue = Transform(Quaternion(0.0f, 0.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 0.0f));
  record.mAdditiveValue = Transform();
  record.mTranslationContribution = 0.0f;
  record.mRotationContribution = 0.0f;
  value->ComputeValue(&record, controller, controller->mEffectiveTime, &kMixerContribution);
  const float contribution = controller->mContribution;
  // The two weights multiply: with 0.5 and 0.5, a base x of 0 and a value x of 8 give 2.
  const Vector3 translation =
      base.mTrans + (record.mValue.mTrans - base.mTrans) * (record.mTranslationContribution * contribution);
  const Quaternion rotation = Slerp(base.mRot, record.mValue.mRot, record.mRotationContribution * contribution);
  // The additive part acts in the blended frame.
  return Transform(rotation * record.mAdditiveValue.mRot,
                   translation + Quaternion::RotateVector(record.mAdditiveValue.mTrans, rotation));
}

MetaClassDescription* PathMover::GetTypeDescription() { return ::GetTypeDescription<PathMover>(); }

void MetaBuilder<PathMover>::BuildTypeDescription(MetaClassDescription& d) {
  // One entry for the base class and eight for the members; a new member needs a larger array.
  static MetaMemberDescription sMembers[9];
  MetaMemberList<PathMover> members(d, sMembers);
  members.AddBase<Animation>("Baseclass_Animation");
  members.Add("mpAgent", &PathMover::mpAgent);
  // The owned path is described as a plain pointer: never serialised, and a
  // copy (an idle mover) does not share it.
  members.AddAs<Ptr<PtrBase>>("mpPath", &PathMover::mpPath);
  members.Add("mpController", &PathMover::mpController);
  members.Add("mbRun", &PathMover::mbRun);
  members.Add("mScale", &PathMover::mScale);
  members.Add("mSpeed", &PathMover::mSpeed);
  members.Add("mDistanceAlongPath", &PathMover::mDistanceAlongPath);
  members.Add("mMaxDistanceToTravel", &PathMover::mMaxDistanceToTravel);
}
