// Agent placement from Lua: local and world positions and rotations (degrees
// and quaternions) with and without a parent, conversions between the
// agent's space and the world, turning and facing, angles and distances, and
// the answers for a missing agent, a missing node, missing cameras and
// selection boxes and arguments of the wrong kind.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "animation/skeleton/SkeletonInstance.h"
#include "handles/ObjectCacheManager.h"
#include "platform/base/FrameTimer.h"
#include "scene/SceneAnimationHooks.h"
#include "scene/SceneTestSupport.h"
#include "scene/LuaAgents.h"
#include "script/LuaResultsSupport.h"

namespace luaagentplacementtest {

namespace {

using namespace scenetest;

// Fake time in milliseconds for the frame timer. Only NextFrame moves it, and it is not set back
// between tests, so a test may depend on the length of a frame but not on the absolute reading.
uint32_t gClockMs = 0;
// Has the shape of a clock callback with a context pointer. The context is ignored, and NextFrame
// passes null for it.
uint32_t TestClock(void*) { return gClockMs; }

// Agents are driven mostly through script text: Run executes statements for their effect, and
// Results evaluates an expression into a string for comparison. Expected values are therefore
// strings rounded to two decimals, and a difference smaller than that goes unnoticed.
class LuaAgentPlacementTest : public SceneFixture {
 protected:
  // Takes the test clock off the frame timer before the base fixture is torn down, so that the
  // next test does not inherit it. This also runs after tests that never called NextFrame.
  void TearDown() override {
    FrameTimer::Get().SetClock(nullptr, nullptr);
    SceneFixture::TearDown();
  }

  // "return <call>": every result, comma-separated; numbers with two
  // decimals (no negative zero), Vector3 values as (x y z).
  std::string Results(const std::string& call) { return luatest::Results(L, call); }
  // Formats a value computed in C++ the way Results formats numbers, so that the two strings can
  // be compared directly.
  static std::string Number(float value) { return luatest::Number(value); }

  // A parent at (10, 0, 0) turned 90 degrees about Y, and a child under it.
  void MakeTurnedParentAndChild() {
    // The agents are handed over through mParent and mChild rather than returned, because
    // ASSERT_TRUE needs a function that returns void.
    mParent = MakeAgent("parent");
    mChild = MakeAgent("child");
    ASSERT_TRUE(mParent && mChild);
    Run("AgentSetPos('parent', Vector(10, 0, 0)); AgentSetRot('parent', Vector(0, 90, 0))");
    ASSERT_TRUE(mChild->GetNode()->SetParent(mParent->GetNode(), false));
  }

  // A two-joint skeleton ("hip", then "knee" one unit above it) on the agent.
  static SkeletonInstance* GiveSkeleton(Agent* agent) {
    auto* skeleton = new Skeleton;
    for (const char* name : {"hip", "knee"}) {
      Skeleton::Entry e;
      e.mJointName = Symbol(name);
      // Read before Add, so the size is the index this entry will get: 0 - 1 = -1 for "hip", which
      // has no parent, and 1 - 1 = 0 for "knee", whose parent is "hip". Moving this line after Add
      // would make each joint its own parent.
      e.mParentIndex = skeleton->mEntries.GetSize() - 1;
      // Both joints get the same offset from their parent, so they stack: "hip" is one unit above
      // the agent and "knee" two.
      e.mLocalPos = Vector3(0, 1, 0);
      skeleton->mEntries.Add(e);
    }
    // The agent's name goes into the resource address, so skeletons given to different agents in
    // one test do not share a cache address.
    const String file = agent->GetName() + ".skl";
    Handle<Skeleton> handle(ObjectCacheManager::Get()->AddObject(ResourceAddress(Symbol(file)), skeleton,
                                                                 GetTypeDescription<Skeleton>()));
    // Runs once all entries are in and before the instance is made from the skeleton.
    skeleton->ComputeDerivedData();
    return skeleton->CreateInstance(agent, Ptr<Node>(agent->GetNode()), handle);
  }

  // The engine's frame timer gives the next frame the given length.
  static void NextFrame(uint32_t milliseconds) {
    // The clock is installed on each call, then moved, and Update comes last so that it reads the
    // new time. A length of 0 leaves the reading unchanged, which gives a frame without duration.
    FrameTimer::Get().SetClock(&TestClock, nullptr);
    gClockMs += milliseconds;
    FrameTimer::Get().Update();
  }

  // Set only by MakeTurnedParentAndChild. The other tests keep their agents in locals or reach
  // them by name from Lua.
  Ptr<Agent> mParent;
  Ptr<Agent> mChild;
};

// The two orders differ in whether Y or Z is the middle angle, so a triple with one of these at
// zero describes the same rotation in both. The numbers may still change on reading, because
// several triples can name one rotation.
TEST_F(LuaAgentPlacementTest, EulerAnglesComposeXYZAndReadBackXZY) {
  ASSERT_TRUE(MakeAgent("guy"));
  struct Case {
    const char* mSet;
    const char* mRead;
  };
  // Angles read back in a limited range: 200 about Y becomes 200 - 360 = -160. Z is the middle
  // angle on reading and stays within 90 either way, so 100 about Z reads as 180 - 100 = 80 with X
  // and Y both turned by 180, which is the same rotation.
  const Case cases[] = {
      {"0, 90, 0", "(0.00 90.00 0.00)"},
      {"30, 40, 0", "(30.00 40.00 0.00)"},
      {"0, 200, 0", "(0.00 -160.00 0.00)"},
      {"0, 0, 100", "(180.00 180.00 80.00)"},
      {"0, 0, 90", "(0.00 0.00 90.00)"},  // the pole: x = 0, z = 90
  };
  for (const Case& c : cases) {
    Run((std::string("AgentSetRot('guy', Vector(") + c.mSet + "))").c_str());
    EXPECT_EQ(Results("AgentGetRot('guy')"), c.mRead) << c.mSet;
    EXPECT_EQ(Results("AgentGetWorldRot('guy')"), c.mRead) << c.mSet << " (a root node's world rotation)";
  }
  Run("AgentSetRot('guy', Vector(0, 30, 40))");
  EXPECT_NE(Results("AgentGetRot('guy')"), "(0.00 30.00 40.00)") << "a Y and a Z angle do not survive the round trip";

  // A quarter turn about Y: both components are the sine and cosine of 45 degrees, half the angle.
  Run("AgentSetRotFromQuat('guy', {x = 0, y = 0.7071068, z = 0, w = 0.7071068})");
  EXPECT_EQ(Results("AgentGetRot('guy')"), "(0.00 90.00 0.00)");
  EXPECT_EQ(Results("AgentGetQuat('guy')"), "q(0.00 0.71 0.00 0.71)");
  // The agent still holds the quarter turn here, so reading the identity afterwards shows that
  // such arguments are written as the identity and not skipped.
  Run("AgentSetRotFromQuat('guy', 'not a quaternion at all')");
  Run("AgentSetRotFromQuat('guy', true)");
  EXPECT_EQ(Results("AgentGetQuat('guy')"), "q(0.00 0.00 0.00 1.00)") << "an unreadable quaternion is the identity";
}

TEST_F(LuaAgentPlacementTest, WorldPlacementUnderATurnedParentReadsBack) {
  MakeTurnedParentAndChild();
  // Seen from the parent the point is offset by (1 - 10, 2, 3) = (-9, 2, 3). The parent's +Z lies
  // along world +X and its +X along world -Z, so the local position is x = -3, y = 2, z = -9.
  Run("AgentSetWorldPos('child', Vector(1, 2, 3))");
  EXPECT_EQ(Results("AgentGetWorldPos('child')"), "(1.00 2.00 3.00)");
  EXPECT_EQ(Results("AgentGetPos('child')"), "(-3.00 2.00 -9.00)") << "the position in the parent's frame";

  // Both turns are about Y, so the local angle is simply 30 - 90 = -60.
  Run("AgentSetWorldRot('child', Vector(0, 30, 0))");
  EXPECT_EQ(Results("AgentGetWorldRot('child')"), "(0.00 30.00 0.00)");
  EXPECT_EQ(Results("AgentGetRot('child')"), "(0.00 -60.00 0.00)") << "conjugate(parent) applied on the left";
  EXPECT_EQ(Results("AgentGetWorldPos('child')"), "(1.00 2.00 3.00)") << "turning keeps the position";
  // Turns about one axis give the same result in either order, so the 30 degree case cannot tell
  // which side the parent's conjugate is applied on. A tilt about X can: on the wrong side it
  // would not read back as 30 about X.
  Run("AgentSetWorldRot('child', Vector(30, 0, 0))");
  EXPECT_EQ(Results("AgentGetWorldRot('child')"), "(30.00 0.00 0.00)") << "a tilt under a turned parent";

  // With the identity in the world, the local rotation has to cancel the parent's, so it is the
  // parent's conjugate: -90 degrees about Y.
  Run("AgentSetWorldRotFromQuat('child', {x = 0, y = 0, z = 0, w = 1})");
  EXPECT_EQ(Results("AgentGetWorldRotQuat('child')"), "q(0.00 0.00 0.00 1.00)");
  EXPECT_EQ(Results("AgentGetQuat('child')"), "q(0.00 -0.71 0.00 0.71)");
  Run("AgentSetWorldRotFromQuat('child', true)");
  EXPECT_EQ(Results("AgentGetWorldRotQuat('child')"), "q(0.00 0.00 0.00 1.00)");

  // The parent: at (10, 0, 0), its forward axis +Z turned onto world +X.
  EXPECT_EQ(Results("AgentLocalToWorld('parent', Vector(0, 0, 1))"), "(11.00 0.00 0.00)");
  EXPECT_EQ(Results("AgentWorldToLocal('parent', Vector(11, 0, 0))"), "(0.00 0.00 1.00)");
  // The rotate functions treat the vector as a direction. The parent's position (10, 0, 0) is left
  // out, where AgentLocalToWorld gave x = 11 for the same input.
  EXPECT_EQ(Results("AgentRotateToWorld('parent', Vector(0, 0, 1))"), "(1.00 0.00 0.00)");
  EXPECT_EQ(Results("AgentRotateToLocal('parent', Vector(1, 0, 0))"), "(0.00 0.00 1.00)");
  EXPECT_EQ(Results("AgentLocalToWorld('child', AgentWorldToLocal('child', Vector(4, 5, 6)))"), "(4.00 5.00 6.00)");
  // The child is at (1, 2, 3) and the parent at (10, 0, 0), so the differences are 9, 2 and 3 and
  // the distance is the root of 94.
  EXPECT_EQ(Results("AgentDistanceToAgent('parent', 'child')"), Number(std::sqrt(81.0f + 4.0f + 9.0f)));
}

// An empty name, or one that is not text, means the agent's own node. A name that matches no node
// has a different answer per getter: nil for positions, a zero vector for degrees and no value for
// the quaternion.
TEST_F(LuaAgentPlacementTest, NamedNodesThatAreNotFound) {
  ASSERT_TRUE(MakeAgent("guy"));
  Run("AgentSetPos('guy', Vector(1, 2, 3)); AgentSetRot('guy', Vector(0, 45, 0))");
  EXPECT_EQ(Results("AgentGetPos('guy', '')"), Results("AgentGetPos('guy')"));
  EXPECT_EQ(Results("AgentGetPos('guy', {})"), "(1.00 2.00 3.00)") << "a name that is not text is the agent node";
  EXPECT_EQ(Results("AgentGetPos('guy', 'head')"), "nil");
  EXPECT_EQ(Results("AgentGetWorldPos('guy', 'head')"), "nil");
  EXPECT_EQ(Results("AgentGetRot('guy', 'head')"), "(0.00 0.00 0.00)");
  // select('#', ...) counts the returned values, which separates returning nothing (0) from
  // returning nil (1).
  EXPECT_EQ(Results("select('#', AgentGetQuat('guy', 'head'))"), "0.00") << "no value at all";
  // A setter with an unknown node name must do nothing. If it fell back to the agent node, the
  // angle below would no longer be 45.
  Run("AgentSetRot('guy', Vector(0, 10, 0), 'head'); AgentSetRotFromQuat('guy', {w = 1}, 'head')");
  EXPECT_EQ(Results("AgentGetRot('guy')"), "(0.00 45.00 0.00)") << "the agent node is untouched";
}

TEST_F(LuaAgentPlacementTest, SkeletonJointsAreNamedNodes) {
  Ptr<Agent> guy = MakeAgent("guy");
  ASSERT_TRUE(guy);
  SkeletonInstance* instance = GiveSkeleton(guy.get());
  ASSERT_NE(instance, nullptr);
  // Passing true makes the node if it is missing, while false only looks it up. The added "hat" is
  // not one of the skeleton's entries, so AgentHasNode denies it although Agent::FindNode finds
  // it.
  instance->GetAddedNode(Symbol("hat"), true);
  Run("AgentSetPos('guy', Vector(1, 0, 0))");
  struct Row {
    const char* mLua;
    const char* mResult;
  };
  const Row rows[] = {
      {"AgentHasNode('guy', 'knee')", "true"},
      {"AgentHasNode('guy', 'hat')", "false"},  // strict: the skeleton does not know it
      {"AgentHasNode('guy', 'toe')", "false"},
      {"AgentGetWorldPos('guy', 'knee')", "(1.00 2.00 0.00)"},
  };
  for (const Row& row : rows) EXPECT_EQ(Results(row.mLua), row.mResult) << row.mLua;
  EXPECT_EQ(guy->FindNode(Symbol("hat")), &instance->GetAddedNode(Symbol("hat"), false)->mJoint.GetNode()[0]);
}

// Without animation (no registration filled the hooks) the script functions
// find no joint, even on an agent that has a skeleton instance.
TEST_F(LuaAgentPlacementTest, WithoutAnimationNoJointIsFound) {
  Ptr<Agent> guy = MakeAgent("guy");
  ASSERT_TRUE(guy);
  ASSERT_NE(GiveSkeleton(guy.get()), nullptr);
  // Shows that the joint is found while the hooks are filled, so the later "false" can only come
  // from emptying them.
  ASSERT_EQ(Results("AgentHasNode('guy', 'knee')"), "true");
  const SceneAnimationHooks saved = GetSceneAnimationHooks();
  // The hooks are shared state. The answers are collected in strings and checked only after the
  // saved hooks are back, so no assertion can leave the test while they are empty.
  GetSceneAnimationHooks() = SceneAnimationHooks();
  const std::string hasNode = Results("AgentHasNode('guy', 'knee')");
  const std::string position = Results("AgentGetWorldPos('guy', 'knee')");
  const std::string controllers = Results("#AgentGetControllers('guy')");
  const std::string reset = Results("select('#', AgentResetSkeletonHomogenousInfo('guy', 'bones.skl'))");
  GetSceneAnimationHooks() = saved;
  EXPECT_EQ(hasNode, "false");
  EXPECT_EQ(position, "nil");
  EXPECT_EQ(controllers, "0.00");
  EXPECT_EQ(reset, "0.00");
}

// The look-at target is an added node of the skeleton named by the agent's
// key; a node made on the way hangs below the skeleton's root, so it follows
// the agent.
TEST_F(LuaAgentPlacementTest, LookAtPositionIsTheNamedSkeletonNode) {
  Ptr<Agent> guy = MakeAgent("guy");
  ASSERT_TRUE(guy && MakeAgent("bare"));
  SkeletonInstance* instance = GiveSkeleton(guy.get());
  ASSERT_NE(instance, nullptr);
  // The pointer is kept to check later that reading the look-at position does not give this
  // existing node a parent.
  Node* lookHere = instance->GetAddedNode(Symbol("LookHere"), true)->mJoint.GetNode();
  lookHere->SetLocalPosition(Vector3(0, 5, 0));  // a loose node: its world place is its own
  Run("AgentSetPos('guy', Vector(1, 0, 0))");
  PropertySet* props = guy->GetAgentProperties();
  const Symbol key("Look-at Target Node Name");
  const float number = 3.0f;
  const String eyes("Eyes");

  EXPECT_EQ(Results("AgentGetLookAtPosition('guy')"), "") << "no key: nothing, even with a LookHere node";
  EXPECT_EQ(Results("AgentGetLookAtPosition('bare')"), "") << "no skeleton";
  ASSERT_TRUE(props->SetKeyValue<float>(key, &number, true));
  EXPECT_EQ(Results("AgentGetLookAtPosition('guy')"), "(0.00 5.00 0.00)") << "a number names LookHere";
  EXPECT_EQ(lookHere->GetParent(), nullptr) << "a node that was there keeps its place";
  // Replaces the number under the same key. No "Eyes" node exists yet, so the next query has to
  // make it. It reads as the agent's own position, not one unit higher, because it hangs below the
  // root node and not below "hip".
  ASSERT_TRUE(props->SetKeyValue<String>(key, &eyes, true));
  EXPECT_EQ(Results("AgentGetLookAtPosition('guy')"), "(1.00 0.00 0.00)");
  // With false this is a pure lookup, so a result that is not null proves the script call made the
  // node.
  const SkeletonInstance::AddedNode* made = instance->GetAddedNode(Symbol("Eyes"), false);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->mJoint.GetNode()->GetParent(), instance->mpRootNode.get());
  Run("AgentSetPos('guy', Vector(4, 0, 2))");
  EXPECT_EQ(Results("AgentGetLookAtPosition('guy')"), "(4.00 0.00 2.00)") << "the made node follows the agent";
}

TEST_F(LuaAgentPlacementTest, TurningTowardsAPointStepsByTheFrameTime) {
  ASSERT_TRUE(MakeAgent("guy"));
  NextFrame(100);  // 0.1 s: 90 degrees per second turns 9 degrees
  EXPECT_EQ(Results("AgentTurnTowards('guy', 90, Vector(5, 0, 0))"), "false");
  EXPECT_EQ(Results("AgentGetRot('guy')"), "(0.00 9.00 0.00)");
  // The agent faces 9 degrees and the target is at -90, so the shorter way is to the left, and one
  // step of 9 degrees brings it back to 0.
  EXPECT_EQ(Results("AgentTurnTowards('guy', 90, Vector(-5, 0, 0))"), "false");
  EXPECT_EQ(Results("AgentGetRot('guy')"), "(0.00 0.00 0.00)") << "a target on the left turns the other way";
  // 1000 degrees per second for 0.1 s allows 100 degrees, more than the 90 needed. The step is cut
  // to what is left, and the call reports that the agent faces the target.
  EXPECT_EQ(Results("AgentTurnTowards('guy', 1000, Vector(5, 0, 0))"), "true");
  EXPECT_EQ(Results("AgentGetRot('guy')"), "(0.00 90.00 0.00)") << "a large step lands exactly on the target";

  // Rolled onto its side, the agent turns about its own Y axis (world -X)
  // to face a point above it.
  Run("AgentSetRot('guy', Vector(0, 0, 90))");
  // In the rolled agent's own space the point above lies along +X, 90 degrees to the side, so a
  // turn about its Y axis alone can reach it within the 100 degrees allowed.
  EXPECT_EQ(Results("AgentTurnTowards('guy', 1000, Vector(0, 5, 0))"), "true");
  EXPECT_EQ(Results("AgentGetAnglesTo('guy', Vector(0, 5, 0))"), "0.00,0.00");
  // The agent already faces (5, 0, 0) exactly, so the "false" below comes from the zero frame time
  // and not from an angle still to turn.
  Run("AgentSetRot('guy', Vector(0, 90, 0))");

  NextFrame(0);  // a zero game frame time: no turn and never facing
  EXPECT_EQ(Results("AgentTurnTowards('guy', 1000, Vector(5, 0, 0))"), "false");
  EXPECT_EQ(Results("AgentGetRot('guy')"), "(0.00 90.00 0.00)");
}

TEST_F(LuaAgentPlacementTest, FacingAnglesAndDistances) {
  ASSERT_TRUE(MakeAgent("guy"));
  ASSERT_TRUE(MakeAgent("other"));
  struct Case {
    const char* mCall;
    const char* mExpected;
  };
  // The results are the sideways angle, positive towards +X, and then the vertical one, negative
  // for a point above. The optional third argument moves the point measured from: (0, 1, 5) seen
  // from one unit up is straight ahead. A point with no direction gives two zeros.
  const Case cases[] = {
      {"AgentGetAnglesTo('guy', Vector(0, 0, 5))", "0.00,0.00"},
      {"AgentGetAnglesTo('guy', Vector(5, 0, 0))", "90.00,0.00"},
      {"AgentGetAnglesTo('guy', Vector(0, 5, 0))", "0.00,-90.00"},
      {"AgentGetAnglesTo('guy', Vector(0, 1, 5), Vector(0, 1, 0))", "0.00,0.00"},
      {"AgentGetAnglesTo('guy', Vector(0, 0, 0))", "0.00,0.00"},  // the agent's own position
      {"AgentDistanceToAgent('guy', 'other')", "0.00"},
  };
  for (const Case& c : cases) EXPECT_EQ(Results(c.mCall), c.mExpected) << c.mCall;

  Run("AgentSetWorldPos('other', Vector(3, 4, 0))");
  EXPECT_EQ(Results("AgentDistanceToAgent('guy', 'other')"), "5.00");
  EXPECT_EQ(Results("AgentDistanceToAgent('other', 'guy')"), "5.00");

  // Unlike AgentTurnTowards this takes no rate and turns the whole way in one call. The check
  // rotates the agent's forward axis +Z and expects it along world +X.
  Run("AgentFacePos('guy', Vector(5, 0, 0))");
  EXPECT_EQ(Results("AgentRotateToWorld('guy', Vector(0, 0, 1))"), "(1.00 0.00 0.00)");
  EXPECT_EQ(Results("AgentGetAnglesTo('guy', Vector(5, 0, 0))"), "0.00,0.00") << "now straight ahead";
}

// Screen, cursor and selection-box functions of an agent whose scene has no
// camera and which has no selection box.
TEST_F(LuaAgentPlacementTest, WithoutCameraOrSelectionBoxTheFunctionsGiveTheirMissingAnswers) {
  ASSERT_TRUE(MakeAgent("guy"));
  Run("AgentSetWorldPos('guy', Vector(1, 2, 3))");
  struct Case {
    const char* mCall;
    const char* mExpected;
  };
  // The answer without a camera depends on the function: a zero vector, nil, infinity, a scale of
  // 1 or false. Naming 'guy' as the camera covers an agent that exists but carries no camera. The
  // setters return no value, hence the counts of 0.
  const Case cases[] = {
      {"AgentGetScreenPos('guy')", "(0.00 0.00 0.00)"},
      {"AgentGetLogicalScreenPos('guy')", "(0.00 0.00 0.00)"},
      {"AgentGetLogicalScreenPos('guy', 'guy')", "(0.00 0.00 0.00)"},
      {"AgentGetSelectionScreenPos('guy')", "(0.00 0.00 0.00)"},
      {"AgentGetWorldPosFromScreenPos('guy', {x = 0.5, y = 0.5}, 5)", "nil"},
      {"AgentGetWorldPosFromCursorPos('guy')", "nil"},
      {"AgentDistanceToScreenPos('guy', Vector(0.5, 0.5, 0))", "inf"},
      {"AgentGetSelectionCenter('guy', true)", "nil"},
      {"AgentGetCorner('guy', 7)", "(0.00 0.00 0.00)"},
      {"AgentGetPixelScale('guy')", "1.00"},
      {"AgentIsOnScreen('guy')", "false"},
      {"select('#', AgentSetWorldPosFromScreenPos('guy', {x = 0.5, y = 0.5}, 5))", "0.00"},
      {"select('#', AgentSetWorldPosFromLogicalScreenPos('guy', {x = 0.5, y = 0.5}, 5, 'guy'))", "0.00"},
      {"select('#', AgentSetWorldPosFromCursorPos('guy'))", "0.00"},
  };
  for (const Case& c : cases) EXPECT_EQ(Results(c.mCall), c.mExpected) << c.mCall;
  EXPECT_EQ(Results("AgentGetWorldPos('guy')"), "(1.00 2.00 3.00)") << "the placements left the agent where it was";
}

// Every function with an agent argument that names no agent (a missing
// name, a number, a plain table), and setters given values of the wrong kind.
TEST_F(LuaAgentPlacementTest, MissingAgentsAndWrongArgumentKinds) {
  struct Case {
    const char* mCall;
    const char* mExpected;
  };
  // Each mCall is used as a printf format, so it needs exactly one %s and no other percent sign.
  // The screen position getters answer nil here, where an existing agent without a camera gets a
  // zero vector. AgentDistanceToAgent appears twice to put the missing agent on either side.
  const Case cases[] = {
      {"AgentGetPos(%s)", "nil"},
      {"AgentGetRot(%s)", "nil"},
      {"AgentGetQuat(%s)", "nil"},
      {"AgentGetWorldPos(%s)", "nil"},
      {"AgentGetWorldRot(%s)", "nil"},
      {"AgentGetWorldRotQuat(%s)", "nil"},
      {"AgentLocalToWorld(%s, Vector(1, 2, 3))", "nil"},
      {"AgentWorldToLocal(%s, Vector(1, 2, 3))", "nil"},
      {"AgentRotateToWorld(%s, Vector(1, 2, 3))", "nil"},
      {"AgentRotateToLocal(%s, Vector(1, 2, 3))", "nil"},
      {"AgentTurnTowards(%s, 90, Vector(1, 0, 0))", "false"},
      {"AgentGetAnglesTo(%s, Vector(1, 0, 0))", "0.00,0.00"},
      {"AgentDistanceToAgent(%s, 'guy')", "0.00"},
      {"AgentDistanceToAgent('guy', %s)", "0.00"},
      {"AgentGetScreenPos(%s)", "nil"},
      {"AgentGetLogicalScreenPos(%s)", "nil"},
      {"AgentGetSelectionScreenPos(%s)", "nil"},
      {"AgentGetWorldPosFromScreenPos(%s, {x = 0, y = 0})", "nil"},
      {"AgentGetWorldPosFromCursorPos(%s)", "nil"},
      {"AgentDistanceToScreenPos(%s, Vector(0, 0, 0))", "inf"},
      {"AgentGetSelectionCenter(%s)", "nil"},
      {"AgentGetCorner(%s, 0)", "(0.00 0.00 0.00)"},
      {"AgentGetPixelScale(%s)", "1.00"},
      {"AgentIsOnScreen(%s)", "false"},
      {"select('#', AgentSetRot(%s, Vector(0, 90, 0)))", "0.00"},
      {"select('#', AgentSetRotFromQuat(%s, {w = 1}))", "0.00"},
      {"select('#', AgentSetWorldRot(%s, Vector(0, 90, 0)))", "0.00"},
      {"select('#', AgentSetWorldRotFromQuat(%s, {w = 1}))", "0.00"},
      {"select('#', AgentSetWorldPos(%s, Vector(1, 1, 1)))", "0.00"},
      {"select('#', AgentFacePos(%s, Vector(1, 1, 1)))", "0.00"},
  };
  // "guy" has to exist so that the distance cases lack only one of their two agents. Its position
  // is checked after the loop to show that no setter fell back to it.
  ASSERT_TRUE(MakeAgent("guy"));
  Run("AgentSetPos('guy', Vector(1, 2, 3))");
  for (const char* missing : {"'nobody'", "7", "{}", "nil"}) {
    for (const Case& c : cases) {
      char call[160];
      // snprintf cuts off at the buffer size, and a shortened call would no longer be valid Lua,
      // so a longer case needs a larger buffer.
      std::snprintf(call, sizeof call, c.mCall, missing);
      EXPECT_EQ(Results(call), c.mExpected) << call;
    }
  }
  EXPECT_EQ(Results("AgentGetPos('guy')"), "(1.00 2.00 3.00)");

  // Values of the wrong kind read as zero vectors and zero numbers.
  Run("AgentSetWorldPos('guy', true)");
  EXPECT_EQ(Results("AgentGetWorldPos('guy')"), "(0.00 0.00 0.00)");
  // The turn to 90 degrees comes first so that the empty table has something to change: a setter
  // that ignored it would leave 90.
  Run("AgentSetRot('guy', Vector(0, 90, 0)); AgentSetRot('guy', {})");
  EXPECT_EQ(Results("AgentGetRot('guy')"), "(0.00 0.00 0.00)");
  // The unreadable vector counts as the agent's local origin, which maps to the agent's world
  // position. That is (0, 0, 0) only because the agent was moved there above.
  EXPECT_EQ(Results("AgentLocalToWorld('guy', 'oops')"), "(0.00 0.00 0.00)");
  // A frame with a real duration, so the missing turn comes from the rate of 0 and not from a
  // frame time of 0.
  NextFrame(100);
  EXPECT_EQ(Results("AgentTurnTowards('guy', 'fast', Vector(5, 0, 0))"), "false");
  EXPECT_EQ(Results("AgentGetRot('guy')"), "(0.00 0.00 0.00)") << "a rate that is not a number is 0";
}

}  // namespace

}  // namespace luaagentplacementtest
