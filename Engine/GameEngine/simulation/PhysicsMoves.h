// Physics: simple scripted moves of agents along ballistic paths: constant
// velocity plus constant acceleration (gravity -9.8 on Y when asked),
// optionally bouncing on the floor plane Y = 0, until a duration runs out
// ("time") or the agent comes to rest ("stopped").
//
// Each moving agent carries one State attached to its node under the empty
// name; the state is a Periodic that advances in game time scaled by the
// agent's scene and writes the node's local position (all positions are in
// the node's parent space). A state only marks itself done; the one Manager,
// a Periodic built before main and so updated after every state of a frame,
// calls the done-moving callbacks with the agent's name and then deletes the
// finished states. A callback may therefore start or stop moves, or destroy
// agents, without pulling a state from under its own update.
//
// Starting a move first stops the agent's current one (without callbacks).
// Durations and speeds that are zero, negative or not finite, and vectors
// that are not finite, start nothing and leave the current move running.
//
// Ownership: the agent's node owns its state; the list of moving agents holds
// exactly the agents that have one. Threads: main thread only.
#pragma once

#include <cstdint>

#include "containers/Periodic.h"
#include "core/Vector.h"
#include "handles/Ptr.h"
#include "meta/MetaClassDescription.h"

class Agent;
class Callbacks;

namespace Physics {

enum StopRule : int32_t {
  eStopRule_Time = 0,     // ends when the elapsed time reaches the duration
  eStopRule_Stopped = 1,  // ends when a frame moves the agent by 0.01 or less
};

constexpr float kGravity = -9.8f;
constexpr float kRestDistance = 0.01f;          // "stopped": moved this far or less in a frame
constexpr float kRootEpsilon = 0.000001f;       // contact times above this count
constexpr float kFullBounceTime = 0.1f;         // a next contact sooner than this bounces fully
constexpr float kAtTargetSquared = 0.00000001f; // a move to where the agent stands starts nothing

class State : public Periodic {
 public:
  State() = default;
  State(const State&) = default;                // field by field; a new Periodic
  ~State() override;                            // takes the agent out of the moving agents
  void Update() override;                       // one frame of motion; marks done
  void Reset();                                 // zero vectors and times, rule 0, apply to node

  Vector3 MotionAt(float s) const;              // start + velocity s + acceleration s^2 / 2
  void StartSegment();                          // contact time of the segment just begun

  Ptr<Agent> mpAgent;
  Vector3 mStartPosition;
  Vector3 mPosition;
  Vector3 mVelocity;
  Vector3 mAcceleration;
  int32_t mStopRule = eStopRule_Time;
  float mBounceFactor = 0.0f;
  float mDuration = 0.0f;
  float mLastTime = 0.0f;
  float mElapsed = 0.0f;
  float mTimeToContact = -1.0f;
  float mSegmentTime = 0.0f;
  bool mbApplyToNode = true;
  bool mbFloor = false;
  bool mbDone = false;
};

class Manager : public Periodic {
 public:
  void Update() override;                       // callbacks for finished moves, then deletes their states
};

// Moves by time or speed, to a point (no floor, rule "time") or through it.
bool MoveAgentToByTime(Agent* agent, const Vector3& target, float time, bool applyToNode, bool gravity);
bool MoveAgentToBySpeed(Agent* agent, const Vector3& target, float speed, bool applyToNode, bool gravity);
bool MoveAgentThroughByTime(Agent* agent, const Vector3& target, float time, bool applyToNode, bool gravity,
                            int32_t stopRule, bool floor, float bounceFactor);
bool MoveAgentThroughBySpeed(Agent* agent, const Vector3& target, float speed, bool applyToNode, bool gravity,
                             int32_t stopRule, bool floor, float bounceFactor);
// A free move; the duration counts only with rule "time".
bool MoveAgent(Agent* agent, const Vector3& velocity, const Vector3& acceleration, bool applyToNode,
               int32_t stopRule, float duration, bool floor, float bounceFactor);

void StopMovingAgent(Agent* agent, bool callCallbacks);    // no effect when the agent is not moving
void StopAllMovingAgents(bool callCallbacks);
Vector3 GetMovingAgentPos(Agent* agent);                   // (0, 0, 0) when not moving
State* GetState(Agent* agent);                             // the agent's state, or null
int32_t GetMovingAgentCount();
Callbacks& GetDoneMovingCallbacks();                       // called with the agent's name (String)

}  // namespace Physics

template <> struct MetaTypeName<Physics::State> { static constexpr MetaName kName{"Physics::State"}; };
template <> struct MetaBuilder<Physics::State> {
  static void BuildTypeDescription(MetaClassDescription&) {}
};
