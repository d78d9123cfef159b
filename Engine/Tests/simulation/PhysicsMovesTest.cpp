// Simple physics moves: the ballistic arithmetic (gravity, the velocity that
// reaches a target, landing on it), floor contacts and bounces, the two stop
// rules, stopping, the done-moving callbacks run by the manager (which may
// restart a move or destroy an agent), and the nine script functions with
// their argument rules, driven from Lua over frames of a fixed step.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "containers/Periodic.h"
#include "platform/base/FrameTimer.h"
#include "scene/SceneTestSupport.h"
#include "script/ScriptFunctionGroups.h"
#include "script/ScriptValueConversion.h"
#include "simulation/PhysicsMoves.h"

namespace PhysicsMovesTest {

using namespace scenetest;

constexpr float kStep = 0.02f;

class PhysicsMovesTest : public SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    FrameTimer::Get().SetFixedStep(kStep);
    FrameTimer::Get().SetTimeScale(1.0f);
    Physics::GetDoneMovingCallbacks().Clear();
    lua_register(L, "TestRecordDone", &RecordDone);
    sDone.clear();
  }
  void TearDown() override {
    Physics::StopAllMovingAgents(false);
    Physics::GetDoneMovingCallbacks().Clear();
    FrameTimer::Get().SetFixedStep(0.0f);
    SceneFixture::TearDown();
  }

  // One frame: the clock advances by the fixed step, then the periodic pass
  // (every state, then the manager).
  static void Frame(int32_t count = 1) {
    for (int32_t i = 0; i < count; ++i) {
      FrameTimer::Get().Update();
      Periodic::UpdateAll();
    }
  }
  Ptr<Agent> MakeAt(const char* name, const Vector3& position) {
    Ptr<Agent> agent = MakeAgent(name);
    agent->GetNode()->SetLocalPosition(position);
    return agent;
  }
  static Vector3 Pos(const Ptr<Agent>& agent) { return agent->GetNode()->mLocalXform.mTrans; }

  // Lua: TestRecordDone(name) notes a finished move.
  static int RecordDone(lua_State* L) {
    sDone.emplace_back(lua_tostring(L, 1) ? lua_tostring(L, 1) : "");
    return 0;
  }
  static inline std::vector<std::string> sDone;
};

TEST_F(PhysicsMovesTest, ScriptFunctionsAreRegisteredInOrder) {
  const std::vector<std::string> expected = {
      "PhysicsMoveAgentToByTime",       "PhysicsMoveAgentToBySpeed", "PhysicsMoveAgentThroughByTime",
      "PhysicsMoveAgentThroughBySpeed", "PhysicsMoveAgent",          "PhysicsStopMovingAgent",
      "PhysicsStopAllMovingAgents",     "PhysicsSetDoneMovingCallback", "PhysicsGetMovingAgentPos"};
  std::vector<std::string> names;
  for (const ScriptFunctionRegistration* r = ScriptFunctionGroups::gPhysics.GetFirst(); r; r = r->mpNext)
    names.emplace_back(r->mpName);
  EXPECT_EQ(names, expected);
}

// With gravity a target 2 units up over 1 s needs 2 + 4.9 = 6.9 upwards; the
// last frame lands on the target itself and the callback runs once.
TEST_F(PhysicsMovesTest, MoveToPointWithGravityLandsOnTheTarget) {
  Ptr<Agent> rock = MakeAt("rock", Vector3(0, 0, 0));
  Run("PhysicsSetDoneMovingCallback('TestRecordDone')");
  ASSERT_TRUE(Physics::MoveAgentToByTime(rock.get(), Vector3(3, 2, 0), 1.0f, true, true));
  const Physics::State* state = Physics::GetState(rock.get());
  ASSERT_NE(state, nullptr);
  EXPECT_FLOAT_EQ(state->mVelocity.y, 6.9f);
  EXPECT_FLOAT_EQ(state->mVelocity.x, 3.0f);
  EXPECT_FLOAT_EQ(state->mAcceleration.y, -9.8f);

  float highest = 0.0f;
  for (int32_t i = 0; i < 60 && Physics::GetState(rock.get()); ++i) {
    Frame();
    highest = std::max(highest, Pos(rock).y);
  }
  EXPECT_EQ(Physics::GetState(rock.get()), nullptr);
  EXPECT_EQ(Physics::GetMovingAgentCount(), 0);
  EXPECT_NEAR(Pos(rock).x, 3.0f, 1e-3f);
  EXPECT_NEAR(Pos(rock).y, 2.0f, 1e-3f);
  EXPECT_GT(highest, 2.4f) << "the apex (6.9^2 / 19.6 = 2.43) lies before the target";
  EXPECT_EQ(sDone, std::vector<std::string>{"rock"});
  Frame(3);
  EXPECT_EQ(sDone.size(), 1u);
}

TEST_F(PhysicsMovesTest, MovesThatStartNothing) {
  Ptr<Agent> rock = MakeAt("rock", Vector3(1, 1, 1));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  ASSERT_TRUE(Physics::MoveAgentToByTime(rock.get(), Vector3(5, 1, 1), 2.0f, true, false));
  const Physics::State* running = Physics::GetState(rock.get());

  struct Case {
    const char* what;
    bool started;
  };
  const Case cases[] = {
      {"by speed to its own place", Physics::MoveAgentToBySpeed(rock.get(), Vector3(1, 1, 1), 3.0f, true, false)},
      {"zero time", Physics::MoveAgentToByTime(rock.get(), Vector3(9, 1, 1), 0.0f, true, false)},
      {"negative time", Physics::MoveAgentThroughByTime(rock.get(), Vector3(9, 1, 1), -1.0f, true, false, 0, false, 0.5f)},
      {"NaN time", Physics::MoveAgentToByTime(rock.get(), Vector3(9, 1, 1), nan, true, false)},
      {"zero speed", Physics::MoveAgentToBySpeed(rock.get(), Vector3(9, 1, 1), 0.0f, true, false)},
      {"infinite speed", Physics::MoveAgentToBySpeed(rock.get(), Vector3(9, 1, 1), inf, true, false)},
      {"NaN target", Physics::MoveAgentToByTime(rock.get(), Vector3(nan, 1, 1), 1.0f, true, false)},
      {"infinite velocity", Physics::MoveAgent(rock.get(), Vector3(inf, 0, 0), Vector3(), true, 1, 0.0f, false, 0.5f)},
      {"no agent", Physics::MoveAgentToByTime(nullptr, Vector3(9, 1, 1), 1.0f, true, false)},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(c.started) << c.what;
    EXPECT_EQ(Physics::GetState(rock.get()), running) << c.what << ": the running move stays";
  }

  // A move by time to its own place stops the running move and starts none.
  EXPECT_FALSE(Physics::MoveAgentToByTime(rock.get(), Vector3(1, 1, 1), 1.0f, true, false));
  EXPECT_EQ(Physics::GetState(rock.get()), nullptr);
  EXPECT_EQ(Physics::GetMovingAgentCount(), 0);
}

// A drop from height 1 with bounce 0.5: each contact returns half the
// vertical speed, until the next contact is nearer than 0.1 s; then the
// bounce is full.
TEST_F(PhysicsMovesTest, DropBouncesOnTheFloor) {
  Ptr<Agent> ball = MakeAt("ball", Vector3(0, 1, 0));
  ASSERT_TRUE(Physics::MoveAgent(ball.get(), Vector3(), Vector3(0, -9.8f, 0), true, Physics::eStopRule_Time, 3.0f,
                                 true, 0.5f));
  const Physics::State* state = Physics::GetState(ball.get());
  EXPECT_NEAR(state->mTimeToContact, std::sqrt(2.0f / 9.8f), 1e-5f);

  const float impact = std::sqrt(2.0f * 9.8f);
  std::vector<float> rebounds;
  float lowest = 1.0f;
  float lastVy = state->mVelocity.y;
  for (int32_t i = 0; i < 140; ++i) {
    Frame();
    lowest = std::min(lowest, Pos(ball).y);
    if (state->mVelocity.y != lastVy) rebounds.push_back(state->mVelocity.y);
    lastVy = state->mVelocity.y;
  }
  ASSERT_GE(rebounds.size(), 5u);
  EXPECT_NEAR(rebounds[0], impact * 0.5f, 1e-3f);
  EXPECT_NEAR(rebounds[1], impact * 0.25f, 1e-3f);
  EXPECT_NEAR(rebounds[2], impact * 0.125f, 1e-3f);
  // 2 * 0.125 * 4.43 / 9.8 = 0.113 s aloft, then 0.056 s: from here on full bounces.
  EXPECT_FLOAT_EQ(state->mBounceFactor, 1.0f);
  EXPECT_NEAR(rebounds[3], impact * 0.0625f, 1e-3f);
  EXPECT_NEAR(rebounds[4], rebounds[3], 1e-3f);
  EXPECT_GE(lowest, -1e-4f) << "never below the floor";
}

// A script's throw: PhysicsMoveAgent with the floor and a bounce factor,
// ending at rest. It hits the floor at sqrt(2^2 + 2 x 9.8 x 0.8) = 4.44 and
// rebounds at a fifth of that, never below the floor. The rest test (0.01 or
// less since the last frame, 0.5 a second at this step) is not fooled by the
// contact within a frame: it ends the move on the rebound, once it has
// slowed to 0.5, between (0.89^2 - 0.5^2) / 19.6 = 0.027 and the top at
// 0.89^2 / 19.6 = 0.040. Its done callback runs once, with the agent's name.
TEST_F(PhysicsMovesTest, AThrowFromScriptBouncesAndCallsItsDoneCallbackOnce) {
  Ptr<Agent> pebble = MakeAt("pebble", Vector3(0, 0.8f, 5));
  Run("PhysicsSetDoneMovingCallback('TestRecordDone') "
      "PhysicsMoveAgent('pebble', Vector(0.1, -2, 0), Vector(0, -9.8, 0), true, 'stopped', 0, true, 0.2)");
  const Physics::State* state = Physics::GetState(pebble.get());
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(state->mStopRule, Physics::eStopRule_Stopped);
  EXPECT_TRUE(state->mbFloor);
  EXPECT_FLOAT_EQ(state->mBounceFactor, 0.2f);

  float lowest = 1.0f, risen = 0.0f;
  int32_t frames = 0;
  for (; frames < 300 && Physics::GetState(pebble.get()); ++frames) {
    Frame();
    lowest = std::min(lowest, Pos(pebble).y);
    risen = std::max(risen, Pos(pebble).y - lowest);
  }
  EXPECT_EQ(Physics::GetState(pebble.get()), nullptr) << "at rest after " << frames << " frames";
  EXPECT_GE(lowest, -1e-4f) << "never below the floor";
  EXPECT_LT(lowest, 0.01f) << "it reached the floor";
  EXPECT_GT(risen, 0.02f) << "it bounced";
  EXPECT_GT(Pos(pebble).y, 0.025f) << "at rest on its rebound";
  EXPECT_LT(Pos(pebble).y, 0.0405f) << "at rest on its rebound";
  EXPECT_GT(Pos(pebble).x, 0.0f) << "carried along by its throw";
  Frame(5);
  EXPECT_EQ(sDone, std::vector<std::string>{"pebble"});
}

// Without vertical acceleration a move down meets the floor at the linear
// root and bounces; a move up never meets it and the floor goes off.
TEST_F(PhysicsMovesTest, FloorWithoutVerticalAcceleration) {
  Ptr<Agent> down = MakeAt("down", Vector3(0, 1, 0));
  Ptr<Agent> up = MakeAt("up", Vector3(5, 1, 0));
  ASSERT_TRUE(Physics::MoveAgent(down.get(), Vector3(0, -2, 0), Vector3(), true, 0, 1.0f, true, 1.0f));
  ASSERT_TRUE(Physics::MoveAgent(up.get(), Vector3(0, 2, 0), Vector3(), true, 0, 1.0f, true, 1.0f));
  EXPECT_FLOAT_EQ(Physics::GetState(down.get())->mTimeToContact, 0.5f);
  EXPECT_FALSE(Physics::GetState(up.get())->mbFloor);
  Frame(40);  // 0.8 s: 0.5 down, then 0.3 back up at full bounce
  EXPECT_NEAR(Pos(down).y, 0.6f, 1e-3f);
  EXPECT_NEAR(Pos(up).y, 2.6f, 1e-3f);
}

// The rest test needs a step that took time: a "stopped" move started this
// frame moves on; a paused scene holds it; a ball that lands without bounce
// comes to rest on the floor (it slides on at 0.2 a second, 0.004 a frame;
// thrown down, it moves more than 0.01 a frame until it lands).
TEST_F(PhysicsMovesTest, StoppedRuleNeedsTimeToPass) {
  Ptr<Agent> ball = MakeAt("ball", Vector3(0, 1, 0));
  Run("PhysicsSetDoneMovingCallback('TestRecordDone')");
  ASSERT_TRUE(Physics::MoveAgent(ball.get(), Vector3(0.2f, -1, 0), Vector3(0, -9.8f, 0), true,
                                 Physics::eStopRule_Stopped, 0.0f, true, 0.0f));
  Periodic::UpdateAll();  // the same frame: no time has passed
  ASSERT_NE(Physics::GetState(ball.get()), nullptr);

  mScene.mTimeScale = 0.0f;
  Frame(5);
  EXPECT_NE(Physics::GetState(ball.get()), nullptr) << "a paused scene is no rest";
  EXPECT_FLOAT_EQ(Pos(ball).y, 1.0f);
  mScene.mTimeScale = 1.0f;

  for (int32_t i = 0; i < 100 && Physics::GetState(ball.get()); ++i) Frame();
  EXPECT_EQ(Physics::GetState(ball.get()), nullptr);
  EXPECT_NEAR(Pos(ball).y, 0.0f, 1e-4f);
  EXPECT_EQ(sDone, std::vector<std::string>{"ball"});
}

TEST_F(PhysicsMovesTest, TimeRuleHeldByAPausedSceneAndEndedAtZeroDuration) {
  Ptr<Agent> held = MakeAt("held", Vector3());
  ASSERT_TRUE(Physics::MoveAgent(held.get(), Vector3(1, 0, 0), Vector3(), true, 0, 0.1f, false, 0.5f));
  mScene.mTimeScale = 0.0f;
  Frame(20);
  ASSERT_NE(Physics::GetState(held.get()), nullptr);
  EXPECT_FLOAT_EQ(Physics::GetState(held.get())->mElapsed, 0.0f);
  mScene.mTimeScale = 1.0f;

  Ptr<Agent> instant = MakeAt("instant", Vector3());
  ASSERT_TRUE(Physics::MoveAgent(instant.get(), Vector3(1, 0, 0), Vector3(), true, 0, 0.0f, false, 0.5f));
  Frame();
  EXPECT_EQ(Physics::GetState(instant.get()), nullptr) << "done on its first update";
  EXPECT_FLOAT_EQ(Pos(instant).x, 0.0f);
}

TEST_F(PhysicsMovesTest, StoppingOneOrAll) {
  Run("PhysicsSetDoneMovingCallback('TestRecordDone')");
  Ptr<Agent> a = MakeAt("a", Vector3());
  Ptr<Agent> b = MakeAt("b", Vector3());
  Ptr<Agent> c = MakeAt("c", Vector3());
  for (const Ptr<Agent>& agent : {a, b, c}) {
    ASSERT_TRUE(Physics::MoveAgentToByTime(agent.get(), Vector3(10, 0, 0), 5.0f, true, false));
  }
  Run("PhysicsStopMovingAgent('b')");
  EXPECT_EQ(Physics::GetMovingAgentCount(), 2);
  EXPECT_EQ(Physics::GetState(b.get()), nullptr);
  EXPECT_TRUE(sDone.empty()) << "one argument calls no callback";
  Frame();
  EXPECT_GT(Pos(a).x, 0.0f);
  EXPECT_FLOAT_EQ(Pos(b).x, 0.0f);

  Run("PhysicsStopMovingAgent('a', true)");
  EXPECT_EQ(sDone, std::vector<std::string>{"a"});
  Run("PhysicsStopAllMovingAgents(true)");
  EXPECT_EQ(sDone, (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(Physics::GetMovingAgentCount(), 0);

  // Removing all scenes stops every move without callbacks.
  ASSERT_TRUE(Physics::MoveAgentToByTime(a.get(), Vector3(10, 0, 0), 5.0f, true, false));
  Scene::RemoveAllScenes();
  EXPECT_EQ(Physics::GetMovingAgentCount(), 0);
  EXPECT_EQ(sDone.size(), 2u);
}

// The callbacks run from the manager's pass: one may destroy the agent that
// finished (or another moving one), another may start its agent again.
TEST_F(PhysicsMovesTest, DoneCallbacksMayDestroyOrRestart) {
  Ptr<Agent> bystander = MakeAt("bystander", Vector3());
  Ptr<Agent> doomed = MakeAt("doomed", Vector3());
  Ptr<Agent> again = MakeAt("again", Vector3());
  Run("done = {} "
      "function OnDone(name) "
      "  done[#done + 1] = name "
      "  if name == 'doomed' then TestDestroyAgent('doomed') TestDestroyAgent('bystander') end "
      "  if name == 'again' and #done == 1 then PhysicsMoveAgentToByTime('again', Vector(0, 0, 0), 0.05, true) end "
      "end "
      "PhysicsSetDoneMovingCallback('OnDone')");
  // All three finish in the same frame; the manager takes them newest first.
  for (const Ptr<Agent>& agent : {bystander, doomed, again}) {
    ASSERT_TRUE(Physics::MoveAgentToByTime(agent.get(), Vector3(1, 0, 0), 0.05f, true, false));
  }
  Frame(10);
  EXPECT_EQ(Agent::FindAgent(Symbol("doomed")), nullptr);
  EXPECT_EQ(Agent::FindAgent(Symbol("bystander")), nullptr);
  EXPECT_EQ(Physics::GetMovingAgentCount(), 0);
  EXPECT_FLOAT_EQ(Pos(again).x, 0.0f) << "the restarted move ran to its own end";
  EXPECT_EQ(ScriptManager::DoString(String("return table.concat(done, ',')"))[0], String("again,doomed,again"))
      << "a destroyed agent's pending callback does not run";
}

// The script argument rules: stop-rule texts, the optional floor and bounce
// by argument count, and the moving position.
TEST_F(PhysicsMovesTest, ScriptArguments) {
  Ptr<Agent> rock = MakeAt("rock", Vector3(0, 2, 0));
  struct Case {
    const char* call;
    int32_t stopRule;
    bool floor;
    float bounce;
  };
  const Case cases[] = {
      {"PhysicsMoveAgentThroughByTime('rock', Vector(4, 2, 0), 1, true, true, 'TIME')", 0, false, 0.5f},
      {"PhysicsMoveAgentThroughByTime('rock', Vector(4, 2, 0), 1, true, true, 'rest', 0, true)", 1, true, 0.5f},
      {"PhysicsMoveAgentThroughBySpeed('rock', Vector(4, 2, 0), 2, true, true, 'stopped', 0, true, 0.25)", 1, true,
       0.25f},
      {"PhysicsMoveAgent('rock', Vector(1, 0, 0), Vector(0, -9.8, 0), true, 'time', 2)", 0, false, 0.5f},
      {"PhysicsMoveAgent('rock', Vector(1, 0, 0), Vector(0, -9.8, 0), true, 'time', 2, true, 0.75)", 0, true, 0.75f},
      {"PhysicsMoveAgent('rock', Vector(1, 0, 0), Vector(0, -9.8, 0), true)", 1, false, 0.5f},
  };
  for (const Case& c : cases) {
    Run(c.call);
    const Physics::State* state = Physics::GetState(rock.get());
    ASSERT_NE(state, nullptr) << c.call;
    EXPECT_EQ(state->mStopRule, c.stopRule) << c.call;
    EXPECT_EQ(state->mbFloor, c.floor) << c.call;
    EXPECT_FLOAT_EQ(state->mBounceFactor, c.bounce) << c.call;
    EXPECT_EQ(Physics::GetMovingAgentCount(), 1) << c.call << ": the new move replaced the old";
  }
  Run("PhysicsMoveAgentToBySpeed('rock', Vector(0, 2, 4), 2, true)");
  EXPECT_FLOAT_EQ(Physics::GetState(rock.get())->mDuration, 2.0f);
  Frame(25);
  EXPECT_EQ(ScriptManager::DoString(String("return math.abs(PhysicsGetMovingAgentPos('rock').z - 1) < 1e-3"))[0],
            String("true"));
  Run("PhysicsStopAllMovingAgents()");
  EXPECT_EQ(ScriptManager::DoString(String("local p = PhysicsGetMovingAgentPos('rock') return p.x + p.y + p.z"))[0],
            String("0"));
  EXPECT_EQ(ScriptManager::DoString(String("local p = PhysicsGetMovingAgentPos('nobody') return p.x + p.y + p.z"))[0],
            String("0"));
}

}  // namespace PhysicsMovesTest
