#include "simulation/PhysicsMoves.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "containers/DCArray.h"
#include "core/String.h"
#include "handles/Callbacks.h"
#include "meta/IntrinsicTypes.h"
#include "meta/PtrDescription.h"
#include "platform/base/FrameTimer.h"
#include "scene/Agent.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "scene/ScenePhysicsHooks.h"

namespace Physics {
namespace {

DCArray<Ptr<Agent>>& MovingAgents() {
  static DCArray<Ptr<Agent>> sAgents;
  return sAgents;
}

float GameClock() { return FrameTimer::Get().GetTotalTime(); }

bool IsFinite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

void RemoveFromMovingAgents(const Agent* agent) {
  DCArray<Ptr<Agent>>& agents = MovingAgents();
  for (int32_t i = 0; i < agents.GetSize(); ++i) {
    if (agents[i].get() == agent) {
      agents.RemoveElement(i);
      return;
    }
  }
}

bool IsMoving(const Agent* agent) {
  for (const Ptr<Agent>& moving : MovingAgents()) {
    if (moving.get() == agent) return true;
  }
  return false;
}

// Detaches the state from the agent's node and deletes it; the state's
// destructor takes the agent out of the moving agents.
void DeleteState(Agent* agent) {
  Node* node = agent ? agent->GetNode() : nullptr;
  if (!node) return;
  if (void* state = node->RemoveObjData(GetTypeDescription<State>(), Symbol())) {
    GetTypeDescription<State>()->Delete(state);
  }
}

void CallDoneCallbacks(const Agent* agent) {
  const String name = agent->GetName();
  GetDoneMovingCallbacks().Call(&name, GetTypeDescription<String>());
}

// The agent's new state, attached and listed, starting from its node's local
// position; null when it cannot be attached.
State* AttachState(Agent* agent) {
  Node* node = agent->GetNode();
  auto* state = new State;
  if (!node->AddObjData(state, Symbol())) {
    delete state;
    return nullptr;
  }
  MovingAgents().Add(Ptr<Agent>(agent));
  state->mpAgent = agent;
  state->mStartPosition = state->mPosition = node->mLocalXform.mTrans;
  state->mLastTime = GameClock();
  return state;
}

// A move to or through target taking time seconds.
bool StartByTime(Agent* agent, const Vector3& target, float time, bool applyToNode, bool gravity, int32_t stopRule,
                 bool floor, float bounceFactor) {
  if (!agent || !agent->GetNode() || !IsFinite(target) || !std::isfinite(time) || !(time > 0.0f) ||
      !std::isfinite(bounceFactor)) {
    return false;
  }
  const Vector3 start = agent->GetNode()->mLocalXform.mTrans;
  const bool atTarget = (target - start).LengthSquared() < kAtTargetSquared;
  StopMovingAgent(agent, false);
  if (atTarget) return false;
  State* state = AttachState(agent);
  if (!state) return false;
  state->mDuration = time;
  state->mbApplyToNode = applyToNode;
  state->mBounceFactor = bounceFactor;
  state->mStopRule = stopRule;
  state->mbFloor = floor;
  state->mAcceleration = gravity ? Vector3(0.0f, kGravity, 0.0f) : Vector3();
  state->mVelocity = (target - start) * (1.0f / time);
  if (gravity) state->mVelocity.y = (target.y - start.y) / time + 0.5f * -kGravity * time;
  state->StartSegment();
  return true;
}

bool StartBySpeed(Agent* agent, const Vector3& target, float speed, bool applyToNode, bool gravity, int32_t stopRule,
                  bool floor, float bounceFactor) {
  if (!agent || !agent->GetNode() || !IsFinite(target) || !std::isfinite(speed) || !(speed > 0.0f)) return false;
  const float distance = (agent->GetNode()->mLocalXform.mTrans - target).Length();
  if (!(distance > 0.0f)) return false;  // not even the running move stops
  return StartByTime(agent, target, distance / speed, applyToNode, gravity, stopRule, floor, bounceFactor);
}

// The earliest time above the epsilon at which y0 + u s + b s^2 reaches 0,
// or a negative value when there is none. Without vertical acceleration the
// path is a line, which meets the floor at -y0 / u.
float ContactTime(float y0, float u, float b) {
  if (b == 0.0f) {
    if (u == 0.0f) return -1.0f;
    const float root = -y0 / u;
    return root > kRootEpsilon ? root : -1.0f;
  }
  const float square = u * u - 4.0f * b * y0;
  if (square < 0.0f) return -1.0f;
  const float c = std::sqrt(square);
  const float r1 = (c - u) / (2.0f * b);
  const float r2 = (-u - c) / (2.0f * b);
  const bool count1 = r1 > kRootEpsilon;
  const bool count2 = r2 > kRootEpsilon;
  if (count1 && count2) return std::min(r1, r2);
  if (count1) return r1;
  if (count2) return r2;
  return -1.0f;
}

// A frame may hold several contacts when the bounces grow short; more than
// this many in one frame are left for the next.
constexpr int32_t kMaxBouncesPerFrame = 64;

}  // namespace

// ----- State -----------------------------------------------------------------------------------

State::~State() {
  Agent* agent = mpAgent.get();
  if (!agent) return;
  // A copy that was never attached leaves the attached state's listing alone.
  State* attached = GetState(agent);
  if (!attached || attached == this) RemoveFromMovingAgents(agent);
}

void State::Reset() {
  mStartPosition = mPosition = mVelocity = mAcceleration = Vector3();
  mStopRule = eStopRule_Time;
  mBounceFactor = mDuration = mLastTime = mElapsed = mTimeToContact = mSegmentTime = 0.0f;
  mbApplyToNode = true;
  mbFloor = false;
  mbDone = false;
}

Vector3 State::MotionAt(float s) const { return mStartPosition + mVelocity * s + mAcceleration * (0.5f * s * s); }

void State::StartSegment() {
  mSegmentTime = 0.0f;
  if (!mbFloor) {
    mTimeToContact = -1.0f;
    return;
  }
  const float contact = ContactTime(mStartPosition.y, mVelocity.y, mAcceleration.y * 0.5f);
  if (contact < 0.0f) {
    mbFloor = false;
    return;
  }
  mTimeToContact = contact;
  if (contact < kFullBounceTime) mBounceFactor = 1.0f;
}

void State::Update() {
  if (mbDone) return;  // waiting for the manager
  Agent* agent = mpAgent.get();
  const float now = GameClock();
  const float timeScale = agent && agent->GetScene() ? agent->GetScene()->mTimeScale : 1.0f;
  const float dt = (now - mLastTime) * timeScale;
  mLastTime = now;
  mSegmentTime += dt;
  mElapsed += dt;
  mTimeToContact -= dt;

  // Rule "time": the last frame stops at the duration itself and still
  // writes the position there, so a move to a point lands on it.
  if (mStopRule == eStopRule_Time && mElapsed >= mDuration) {
    const float over = mElapsed - mDuration;
    mElapsed = mDuration;
    mSegmentTime -= over;
    mTimeToContact += over;
    mbDone = true;
  }

  // The rest test measures the move since the last frame's position, not
  // since a contact within this frame (which restarts the motion there).
  const Vector3 previous = mPosition;
  for (int32_t bounce = 0; mbFloor && mTimeToContact <= 0.0f && bounce < kMaxBouncesPerFrame; ++bounce) {
    const float late = mTimeToContact;  // the time flown since the contact (<= 0)
    const float tau = mSegmentTime + late;
    mStartPosition = mPosition = MotionAt(tau);
    mStartPosition.y = mPosition.y = 0.0f;  // on the floor, whatever the rounding gave
    mVelocity.x += mAcceleration.x * tau;
    mVelocity.z += mAcceleration.z * tau;
    mVelocity.y = -mBounceFactor * (mVelocity.y + mAcceleration.y * tau);
    const float contact = ContactTime(mStartPosition.y, mVelocity.y, mAcceleration.y * 0.5f);
    if (contact < 0.0f) {
      mbFloor = false;
      mSegmentTime = -late;
      // Nothing lifts it off the floor again: it stays on the floor instead
      // of falling through it.
      if (mVelocity.y <= 0.0f && mAcceleration.y <= 0.0f) mVelocity.y = mAcceleration.y = 0.0f;
    } else {
      if (contact < kFullBounceTime) mBounceFactor = 1.0f;
      mSegmentTime = -late;
      mTimeToContact = contact + late;
    }
  }

  mPosition = MotionAt(mSegmentTime);
  if (mbApplyToNode && agent && agent->GetNode()) agent->GetNode()->SetLocalPosition(mPosition);
  // A frame that took no time says nothing about rest: a move started this
  // frame, or one in a paused scene, keeps going.
  if (mStopRule == eStopRule_Stopped && dt > 0.0f && (mPosition - previous).Length() <= kRestDistance) mbDone = true;
}

// ----- Manager ---------------------------------------------------------------------------------

void Manager::Update() {
  DCArray<Ptr<Agent>>& agents = MovingAgents();
  // The finished agents first: the callbacks may change the list.
  std::vector<WeakPtr<Agent>> finished;
  for (int32_t i = agents.GetSize() - 1; i >= 0; --i) {
    State* state = GetState(agents[i].get());
    if (state && state->mbDone) finished.emplace_back(agents[i].get());
  }
  for (const WeakPtr<Agent>& weak : finished) {
    State* state = GetState(weak.Get());
    if (!state || !state->mbDone) continue;  // stopped or restarted by an earlier callback
    CallDoneCallbacks(weak.Get());
    state = GetState(weak.Get());
    if (state && state->mbDone) DeleteState(weak.Get());  // a restarted move is not done yet
  }
}

// ----- Moves -----------------------------------------------------------------------------------

bool MoveAgentToByTime(Agent* agent, const Vector3& target, float time, bool applyToNode, bool gravity) {
  return StartByTime(agent, target, time, applyToNode, gravity, eStopRule_Time, false, 0.0f);
}

bool MoveAgentToBySpeed(Agent* agent, const Vector3& target, float speed, bool applyToNode, bool gravity) {
  return StartBySpeed(agent, target, speed, applyToNode, gravity, eStopRule_Time, false, 0.0f);
}

bool MoveAgentThroughByTime(Agent* agent, const Vector3& target, float time, bool applyToNode, bool gravity,
                            int32_t stopRule, bool floor, float bounceFactor) {
  return StartByTime(agent, target, time, applyToNode, gravity, stopRule, floor, bounceFactor);
}

bool MoveAgentThroughBySpeed(Agent* agent, const Vector3& target, float speed, bool applyToNode, bool gravity,
                             int32_t stopRule, bool floor, float bounceFactor) {
  return StartBySpeed(agent, target, speed, applyToNode, gravity, stopRule, floor, bounceFactor);
}

bool MoveAgent(Agent* agent, const Vector3& velocity, const Vector3& acceleration, bool applyToNode,
               int32_t stopRule, float duration, bool floor, float bounceFactor) {
  if (!agent || !agent->GetNode() || !IsFinite(velocity) || !IsFinite(acceleration) || !std::isfinite(duration) ||
      !std::isfinite(bounceFactor)) {
    return false;
  }
  StopMovingAgent(agent, false);
  State* state = AttachState(agent);
  if (!state) return false;
  state->mVelocity = velocity;
  state->mAcceleration = acceleration;
  state->mbApplyToNode = applyToNode;
  state->mStopRule = stopRule;
  state->mDuration = stopRule == eStopRule_Time ? duration : 0.0f;
  state->mbFloor = floor;
  state->mBounceFactor = bounceFactor;
  state->StartSegment();
  return true;
}

// ----- Stopping and queries --------------------------------------------------------------------

void StopMovingAgent(Agent* agent, bool callCallbacks) {
  if (!agent || !IsMoving(agent)) return;
  if (!GetState(agent)) {
    RemoveFromMovingAgents(agent);
    return;
  }
  if (callCallbacks) {
    WeakPtr<Agent> weak(agent);
    CallDoneCallbacks(agent);
    if (!weak.Get()) return;  // a callback destroyed the agent, and its state with it
  }
  DeleteState(agent);
}

void StopAllMovingAgents(bool callCallbacks) {
  DCArray<Ptr<Agent>>& agents = MovingAgents();
  if (callCallbacks) {
    std::vector<WeakPtr<Agent>> moving;
    for (int32_t i = agents.GetSize() - 1; i >= 0; --i) moving.emplace_back(agents[i].get());
    for (const WeakPtr<Agent>& weak : moving) {
      if (GetState(weak.Get())) CallDoneCallbacks(weak.Get());
    }
  }
  for (int32_t i = agents.GetSize() - 1; i >= 0; --i) {
    if (i >= agents.GetSize()) continue;
    Agent* agent = agents[i].get();
    if (GetState(agent)) DeleteState(agent);
  }
  agents.ClearElements();
}

Vector3 GetMovingAgentPos(Agent* agent) {
  const State* state = GetState(agent);
  return state ? state->mPosition : Vector3();
}

State* GetState(Agent* agent) {
  Node* node = agent ? agent->GetNode() : nullptr;
  return node ? node->GetObjData<State>(Symbol()) : nullptr;
}

int32_t GetMovingAgentCount() { return MovingAgents().GetSize(); }

Callbacks& GetDoneMovingCallbacks() {
  static Callbacks sCallbacks;
  return sCallbacks;
}

namespace {
void StopAllWithoutCallbacks() { StopAllMovingAgents(false); }

// The one manager, built before main so that it is the oldest Periodic and
// runs after every state of the frame.
struct ManagerInstance {
  ManagerInstance() { GetScenePhysicsHooks().mpStopAllMovingAgents = &StopAllWithoutCallbacks; }
  Manager mManager;
};
ManagerInstance sManager;
}  // namespace

}  // namespace Physics
