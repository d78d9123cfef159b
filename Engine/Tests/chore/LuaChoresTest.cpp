// The chore script functions driven from Lua: their registration, starting
// chores (priorities, remaps, waiting), reading and editing a cached chore,
// the key tables, the random sound track and forcing a look-at constraint.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "ChoreDescription.h"
#include "ChoreTestSupport.h"
#include "animation/playback/AnimationManager.h"
#include "animation/playback/MixerFactories.h"
#include "animation/playback/PlaybackController.h"
#include "animation/skeleton/Skeleton.h"
#include "animation/skeleton/SkeletonInstance.h"
#include "animation/values/KeyframedValue.h"
#include "chore/Chore.h"
#include "chore/ChoreInst.h"
#include "chore/Procedural_LookAt.h"
#include "core/Random.h"
#include "handles/ObjectCacheManager.h"
#include "platform/base/Console.h"
#include "platform/base/OnesTable.h"
#include "scene/SceneTestSupport.h"
#include "script/ScriptFunctionGroups.h"
#include "sound/SoundData.h"
#include "types/EngineTypeRegistration.h"

namespace {

using PC = PlaybackController;
// The rotation test uses this to turn 90 degrees into radians, as kPi / 2, for SetEuler.
constexpr float kPi = 3.14159265f;

// Every test starts from a scene with the agents Guard and Cat and from a freshly parsed
// yard.chore in the object cache, which scripts reach by its file name. Tests edit that chore
// freely, since SetUp parses a new one for the next test.
class LuaChoresTest : public scenetest::SceneFixture {
 protected:
  // The order matters: the types are registered before Cached asks for the Chore type description,
  // and the console is installed before a script runs, so that Reports can see script errors in
  // it.
  void SetUp() override {
    SceneFixture::SetUp();
    RegisterEngineTypes();
    ConsoleBase::SetEngineConsole(&mConsole);
    mGuard = MakeAgent("Guard");
    mCat = MakeAgent("Cat");
    // Resource indices follow the track lines: 0 is Guard's agent track with Glow and Aim, 1 is
    // a.wav. Later tests rely on both numbers. Flags 5 sets bits 0 and 2, which the getters test
    // sees as true, false, true, false over its four flag getters.
    mChore = Cached(R"(chore yard.chore
length 2
flags 5
agent Guard
attach Cat node head pos 1,2,3
track Guard agent
property Glow float 0=1 2=3
property Aim Color 0=1,0,0,1
track a.wav agent
agent Cat
)");
  }
  // Controllers are killed first, while the chores they play still exist. The default remap is
  // shared by the whole process, so an empty map replaces whatever a test set. The engine's
  // console pointer is cleared because mConsole dies with the fixture.
  void TearDown() override {
    PC::KillAll();
    Map<String, String> none;
    SetDefaultChoreAgentRemap(&none);
    ConsoleBase::SetEngineConsole(nullptr);
    SceneFixture::TearDown();
    PC::DeleteReleased();
  }

  // Parses the text into a new Chore and caches it under the name in its chore statement, so
  // "chore yard.chore" is found as 'yard.chore'. A parse error fails the test but does not stop
  // it. The returned pointer is for looking at and editing the cached object, not for deleting.
  static Chore* Cached(const char* text) {
    auto* chore = static_cast<Chore*>(GetTypeDescription<Chore>()->New());
    std::string fileName, error;
    EXPECT_TRUE(ChoreDescription::Parse(text, *chore, fileName, error)) << error;
    ObjectCacheManager::Get()->AddObject(ResourceAddress(Symbol(fileName.c_str())), chore,
                                         GetTypeDescription<Chore>());
    return chore;
  }
  // Evaluates a Lua expression and joins its results with "|": two results a and b read "a|b", no
  // result reads as an empty string. A nil result reads "nil", so a test that must tell nil from
  // no result counts with select('#').
  static std::string Eval(const std::string& expression) {
    DCArray<String> results = ScriptManager::DoString(String(("return " + expression).c_str()));
    std::string out;
    for (int32_t i = 0; i < results.GetSize(); ++i) out += (i ? "|" : "") + std::string(results[i].c_str());
    return out;
  }
  // Runs text; true when a script error was reported.
  bool Reports(const std::string& text) {
    // Another channel is selected first, so a "ScriptError" left by an earlier script is not taken
    // for one from this text.
    mConsole.SetChannel("Render");
    ScriptManager::DoString(String(text.c_str()));
    return std::strcmp(mConsole.GetChannel(), "ScriptError") == 0;
  }
  // Runs one frame: controllers advance first, then chore instances, then the animations, so that
  // later stages work from this frame's times. At the default step a chore of length 2 needs 20
  // frames to play through.
  static void Frame(float dt = 0.1f) {
    PC::UpdateAll(dt, dt);
    ChoreInst::UpdateAll();
    AnimationManager::UpdateAll(-2);
  }
  // The newest controller without a parent: the one a chore function started.
  static PC* NewestRoot() {
    // The loop runs on to the end instead of stopping at the first match, which gives the newest
    // root as long as new controllers join at the tail of the list. Null means that no parentless
    // controller exists.
    PC* found = nullptr;
    for (PC* c = PC::GetList().GetHead(); c; c = PC::GetList().Next(c)) {
      if (!c->GetParent()) found = c;
    }
    return found;
  }
  ChoreAgent* GuardOf() { return mChore->GetAgent(mChore->FindAgent("Guard")); }

  ConsoleBase mConsole;
  Ptr<Agent> mGuard, mCat;
  Chore* mChore = nullptr;
};

// Walks the registration list in its linked order, so comparing the result with a vector checks
// the order as well as the names.
std::vector<std::string> Names(const ScriptFunctionGroup& group) {
  std::vector<std::string> names;
  for (const ScriptFunctionRegistration* r = group.GetFirst(); r; r = r->mpNext) names.emplace_back(r->mpName);
  return names;
}

TEST_F(LuaChoresTest, TheFunctionsAreGlobalsInTheirOrder) {
  const std::vector<std::string> expected = {
      "ChorePlay", "ChoreSetAgentRemap", "ChorePlayAndWait", "ChoreGetAgents", "ChoreGetLength", "ChoreSetLength",
      "ChoreGetAgentAttachment", "ChoreGetPropertyKeysAsStrings", "ChoreGetBlockingKeysTable", "ChoreRemoveAgent",
      "ChoreSetAttachmentAgent", "ChoreSetAttachmentPosition", "ChoreSetAttachmentRotation",
      "ChoreSetAttachmentQuaternion", "ChoreSetAttachmentPreserveWorldPos", "ChoreSetAttachmentLeaveAttached",
      "ChoreResourceRemoveAnimatedValue", "ChoreAgentEnableRandomSFX", "ChoreForceLookAtConstraint",
      "ChoreGetResetNavCamsOnExit", "ChoreGetBackgroundFade", "ChoreGetBackgroundLoop", "ChoreGetEndPause"};
  EXPECT_EQ(Names(ScriptFunctionGroups::gChores), expected);
  // A null table name goes with functions registered as plain globals, which the loop below
  // confirms by asking Lua for the type of each bare name.
  EXPECT_EQ(ScriptFunctionGroups::gChores.GetTableName(), nullptr);
  for (const std::string& name : expected) EXPECT_EQ(Eval("type(" + name + ")"), "function") << name;
}

TEST_F(LuaChoresTest, ChorePlayReadsPriorityAndRemapPairs) {
  // With this default in place, a case played by Cat shows that the default remap was used, and
  // one played by Guard shows that the pairs of the call replaced it.
  ScriptManager::DoString(String("ChoreSetAgentRemap('Guard', 'Cat')"));
  // A missing priority gives 100, while an explicit nil is read as a number and gives 0. Numbers
  // are cut toward zero (7.9 to 7, -7.9 to -7), values outside int32 stop at its limits, and NaN
  // (0/0) gives 0.
  struct Case {
    const char* mpArguments;
    int32_t mPriority;
    const char* mpPlayedBy;  // the scene agent playing chore agent Guard
  } cases[] = {
      {"'yard.chore'", 100, "Cat"},
      {"'yard.chore', nil", 0, "Cat"},
      {"'yard.chore', 7.9", 7, "Cat"},
      {"'yard.chore', -7.9", -7, "Cat"},
      {"'yard.chore', 1e12", INT32_MAX, "Cat"},
      {"'yard.chore', -1e12", INT32_MIN, "Cat"},
      {"'yard.chore', 0/0", 0, "Cat"},
      {"'yard.chore', 50, 'Guard'", 50, "Cat"},              // no whole pair: the default remap
      {"'yard.chore', 50, 'Guard', 'Guard', 'x'", 50, "Guard"},  // one pair; the odd one is ignored
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mpArguments);
    EXPECT_NE(Eval(std::string("tostring(ChorePlay(") + c.mpArguments + "))"), "nil");
    PC* played = NewestRoot();
    ASSERT_NE(played, nullptr);
    EXPECT_EQ(played->mPriority, c.mPriority);
    EXPECT_FALSE(played->HasFlag(PC::eLooping));
    // The chore instance hangs on the controller as object data under the empty symbol. It holds
    // the remap in force for this play, which is why the test asks it and not the global default.
    ChoreInst* inst = played->GetObjData<ChoreInst>(Symbol());
    ASSERT_NE(inst, nullptr);
    EXPECT_EQ(inst->RemapAgentName("Guard"), String(c.mpPlayedBy));
    // The controller goes before the next case starts, so NewestRoot cannot return the one from
    // this round.
    played->Kill();
    PC::DeleteReleased();
  }
  EXPECT_EQ(Eval("tostring(ChorePlay('missing.chore'))"), "nil");
  EXPECT_EQ(Eval("tostring(ChorePlay(nil, 5))"), "nil");
}

TEST_F(LuaChoresTest, ControllerGetChoreAnswersTheChoreAControllerPlays) {
  // The chore is a local and its controller must not outlive it, which is why plain is killed by
  // hand at the end of the test.
  Chore uncached;  // no cache record: no script object to give
  uncached.mName = "uncached.chore";
  Ptr<PC> plain(new PC());
  // The instance is made on plain directly, without ChorePlay. The table below then finds plain
  // under 'uncached.chore', although the test itself gives the controller no name.
  ASSERT_NE(uncached.CreateInstance(0, nullptr, plain.get()), nullptr);
  Ptr<PC> bare(new PC());
  bare->SetName(Symbol("bare"));
  ScriptManager::DoString(String("played = ChorePlay('yard.chore')"));
  // select('#') counts returned values, so the uncached case shows that nothing at all comes back,
  // where tostring would need a value. The agent table starts at index 0, hence the third argument
  // of table.concat.
  struct Case {
    const char* mpExpression;
    const char* mpExpected;
  } cases[] = {
      {"ChoreGetLength(ControllerGetChore(played))", "2"},
      {"table.concat(ChoreGetAgents(ControllerGetChore(played)), ',', 0)", "Guard,Cat"},
      {"select('#', ControllerGetChore(ControllerFind('uncached.chore')))", "0"},
      {"tostring(ControllerGetChore(ControllerFind('bare')))", "nil"},
      {"tostring(ControllerGetChore(nil))", "nil"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mpExpression);
    EXPECT_EQ(Eval(c.mpExpression), c.mpExpected);
  }
  plain->Kill();  // before the chore it plays goes
  PC::DeleteReleased();
}

TEST_F(LuaChoresTest, ChoreSetAgentRemapTakesOnlyWholePairs) {
  // An odd number of arguments drops the whole call's pairs: 'a', 'b', 'c' leaves 0 entries, not
  // 1. ChorePlay differs here, since it keeps the whole pairs and ignores the odd name.
  struct Case {
    const char* mpArguments;
    int32_t mEntries;
  } cases[] = {{"'a', 'b', 'c', 'd'", 2}, {"'a', 'b', 'a', 'c'", 1}, {"'a', 'b', 'c'", 0}, {"", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mpArguments);
    // One entry is set beforehand, so a count of 0 shows that the call replaced the old map and
    // did not merely add nothing to it.
    ScriptManager::DoString(String("ChoreSetAgentRemap('x', 'y')"));
    ScriptManager::DoString(String((std::string("ChoreSetAgentRemap(") + c.mpArguments + ")").c_str()));
    const Map<String, String>& remap = GetDefaultChoreAgentRemap();
    EXPECT_EQ(remap.GetNumElements(), c.mEntries);
    if (c.mEntries == 1) {
      ASSERT_NE(remap.find(String("a")), remap.end());
      EXPECT_EQ(remap.find(String("a"))->second, String("c"));  // a later pair overwrites
    }
  }
}

TEST_F(LuaChoresTest, ChorePlayAndWaitWaitsInAThreadAndRefusesOutsideOne) {
  // Outside a script thread nothing can wait: a Lua error, no yield.
  lua_State* state = ScriptManager::GetLuaState();
  // Called through luaL_dostring and not DoString, because that runs the text on the main state
  // and leaves the error message on the stack for the test to read. lua_settop then empties the
  // stack for the next call.
  ASSERT_NE(luaL_dostring(state, "ChorePlayAndWait('yard.chore')"), LUA_OK);
  EXPECT_NE(std::string(lua_tostring(state, -1)).find("script thread"), std::string::npos);
  lua_settop(state, 0);
  // An invalid chore answers at once, in a thread or not.
  ASSERT_EQ(luaL_dostring(state, "ChorePlayAndWait('missing.chore')"), LUA_OK);
  lua_settop(state, 0);
  // The global after_missing is assigned after the call, so reading it back proves that the script
  // went on past the invalid chore and was not left waiting.
  EXPECT_FALSE(Reports("ChorePlayAndWait('missing.chore'); after_missing = true"));
  EXPECT_EQ(Eval("after_missing"), "true");
  // ThreadStart runs the function up to its first wait, so the chore is already playing when
  // DoString returns, while waited is still nil.
  ScriptManager::DoString(String("ThreadStart(function() ChorePlayAndWait('yard.chore', 3); waited = true end)"));
  EXPECT_EQ(Eval("tostring(waited)"), "nil");
  PC* played = NewestRoot();
  ASSERT_NE(played, nullptr);
  EXPECT_EQ(played->mPriority, 3);
  // 25 frames of 0.1 make 2.5 seconds, past the chore's length of 2, so the waiting thread has
  // been resumed and has set waited.
  for (int i = 0; i < 25; ++i) Frame();
  EXPECT_EQ(Eval("tostring(waited)"), "true");
}

TEST_F(LuaChoresTest, GettersAnswerForTheChoreAndDefaultsForAMissingOne) {
  // A chore without agents answers an empty table and not nil: next() on it gives nil, whereas
  // next(nil) would be a Lua error.
  Cached("chore empty.chore\n");
  GuardOf()->mFlags.mFlags = 0;
  // The expressions are wrapped in tostring below, so booleans and nil compare as text. Agent
  // names match without regard to case ('guard' finds Guard), an agent without an attachment
  // answers nil, and a missing chore gives nil, 0 or false depending on the getter.
  struct Case {
    const char* mpExpression;
    const char* mpExpected;
  } cases[] = {
      {"ChoreGetAgents('yard.chore')[0] .. ChoreGetAgents('yard.chore')[1]", "GuardCat"},
      {"next(ChoreGetAgents('empty.chore'))", "nil"},
      {"ChoreGetAgents('missing.chore')", "nil"},
      {"ChoreGetLength('yard.chore')", "2"},
      {"ChoreGetLength('missing.chore')", "0"},
      {"table.concat(ChoreGetAgentAttachment('yard.chore', 'guard'), ',')", "Cat,head"},
      {"ChoreGetAgentAttachment('yard.chore', 'Cat')", "nil"},
      {"ChoreGetAgentAttachment('yard.chore', 'Nobody')", "nil"},
      {"ChoreGetResetNavCamsOnExit('yard.chore')", "true"},
      {"ChoreGetBackgroundFade('yard.chore')", "false"},
      {"ChoreGetBackgroundLoop('yard.chore')", "true"},
      {"ChoreGetEndPause('yard.chore')", "false"},
      {"ChoreGetResetNavCamsOnExit('missing.chore')", "false"},
      {"ChoreSetLength('missing.chore', 3)", "false"},
      {"ChoreRemoveAgent('missing.chore', 'Guard')", "false"},
      {"ChoreRemoveAgent('yard.chore', 'Nobody')", "false"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mpExpression);
    EXPECT_EQ(Eval(std::string("tostring(") + c.mpExpression + ")"), c.mpExpected);
  }
  // Attached with no agent to attach to answers nil.
  GuardOf()->mAttachment.mAttachTo = "";
  EXPECT_EQ(Eval("tostring(ChoreGetAgentAttachment('yard.chore', 'Guard'))"), "nil");

  // The successful edits come after the table, because they change the length and the agents its
  // cases read.
  EXPECT_EQ(Eval("ChoreSetLength('yard.chore', 5)"), "true");
  EXPECT_EQ(mChore->mLength, 5.0f);
  EXPECT_EQ(Eval("ChoreRemoveAgent('yard.chore', 'CAT')"), "true");
  EXPECT_EQ(mChore->GetNumAgents(), 1);
}

TEST_F(LuaChoresTest, AttachmentSettersEditTheCachedChore) {
  // An empty agent name switches the attachment off but still stores the node. The calls with 9,
  // 9, 9 name a missing chore and a missing agent; had either reached Guard, the position checks
  // below would read 9. The number 1 counts as true.
  ScriptManager::DoString(String(R"LUA(
    ChoreSetAttachmentAgent('yard.chore', 'Guard', '', 'neck')
    ChoreSetAttachmentPosition('yard.chore', 'Guard', 4, 5)
    ChoreSetAttachmentPreserveWorldPos('yard.chore', 'Guard', false)
    ChoreSetAttachmentLeaveAttached('yard.chore', 'Guard', 1)
    ChoreSetAttachmentPosition('missing.chore', 'Guard', 9, 9, 9)
    ChoreSetAttachmentPosition('yard.chore', 'Nobody', 9, 9, 9)
  )LUA"));
  // The reference stays bound to the cached agent's attachment, so the checks after each later
  // script see its edits without another lookup.
  const ChoreAgent::Attachment& a = GuardOf()->mAttachment;
  EXPECT_FALSE(a.mbDoAttach);
  EXPECT_EQ(a.mAttachToNode, String("neck"));
  EXPECT_EQ(a.mAttachPos.x, 4.0f);
  EXPECT_EQ(a.mAttachPos.z, 0.0f);  // missing numbers read as 0
  EXPECT_FALSE(a.mbAttachPreserveWorldPos);
  EXPECT_TRUE(a.mbLeaveAttachedWhenComplete);

  // The setter normalises its input: 3, 0, 0, 4 has length 5 and becomes 0.6, 0, 0, 0.8. Four
  // zeros have no direction to normalise and give the default quaternion instead of a division by
  // zero.
  struct Case {
    const char* mpCall;
    Quaternion mExpected;
  } cases[] = {
      {"ChoreSetAttachmentQuaternion('yard.chore', 'Guard', 0, 0, 0, 0)", Quaternion()},
      {"ChoreSetAttachmentQuaternion('yard.chore', 'Guard', 0, 0, 2, 0)", Quaternion(0, 0, 1, 0)},
      {"ChoreSetAttachmentQuaternion('yard.chore', 'Guard', 3, 0, 0, 4)", Quaternion(0.6f, 0, 0, 0.8f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mpCall);
    ScriptManager::DoString(String(c.mpCall));
    EXPECT_NEAR(a.mAttachQuat.x, c.mExpected.x, 1e-6f);
    EXPECT_NEAR(a.mAttachQuat.z, c.mExpected.z, 1e-6f);
    EXPECT_NEAR(a.mAttachQuat.w, c.mExpected.w, 1e-6f);
  }
  // The script function takes degrees while SetEuler takes radians, so 90 is compared with kPi /
  // 2.
  ScriptManager::DoString(String("ChoreSetAttachmentRotation('yard.chore', 'Guard', 0, 90, 0)"));
  Quaternion expected;
  expected.SetEuler(0.0f, kPi / 2.0f, 0.0f);
  EXPECT_NEAR(a.mAttachQuat.y, expected.y, 1e-6f);
  EXPECT_NEAR(a.mAttachQuat.w, expected.w, 1e-6f);

  // Naming an agent switches the attachment back on, the reverse of the empty name at the start of
  // the test.
  ScriptManager::DoString(String("ChoreSetAttachmentAgent('yard.chore', 'Guard', 'Cat', 'head')"));
  EXPECT_TRUE(a.mbDoAttach);
  EXPECT_EQ(a.mAttachTo, String("Cat"));
}

TEST_F(LuaChoresTest, KeyTablesListKeysOrAnswerNil) {
  // Keys lie flat in one table, one after the other, with the value as text. Glow's keys 0=1 and
  // 2=3 read as 0, 2, "1.000000" and then 2, 2, "3.000000", the time first in each group of three.
  EXPECT_EQ(Eval("table.concat(ChoreGetPropertyKeysAsStrings('yard.chore', 'Guard', 'Aim'), ',')"),
            "0,2,1.000000,0.000000,0.000000,1.000000");
  EXPECT_EQ(Eval("table.concat(ChoreGetPropertyKeysAsStrings('yard.chore', 'Guard', 'Glow'), ',')"),
            "0,2,1.000000,2,2,3.000000");
  struct Case {
    const char* mpArguments;
  } none[] = {{"'yard.chore', 'Guard', 'Nothing'"},
              {"'yard.chore', 'Cat', 'Glow'"},  // no own track
              {"'missing.chore', 'Guard', 'Glow'"}};
  for (const Case& c : none) {
    SCOPED_TRACE(c.mpArguments);
    EXPECT_EQ(Eval(std::string("tostring(ChoreGetPropertyKeysAsStrings(") + c.mpArguments + "))"), "nil");
  }

  // Without a blocking track one is made, empty, and the answer is nil.
  EXPECT_EQ(GuardOf()->GetBlockingResource(false), nullptr);
  EXPECT_EQ(Eval("ChoreGetBlockingKeysTable('yard.chore', 'Guard')"), "nil");
  ChoreResource* blocking = GuardOf()->GetBlockingResource(false);
  ASSERT_NE(blocking, nullptr);
  EXPECT_EQ(blocking->mControlAnimation.GetValueCount(), 0);

  // Mover keys of every mover value, numbered on from one table to the next.
  for (float x : {1.0f, 5.0f}) {
    auto* mover = new KeyframedValue<Transform>();
    AnimationValueInterfaceBase* base = static_cast<AnimatedValueInterface<Transform>*>(mover);
    base->mName = Symbol(x == 1.0f ? "absoluteNode" : "second");
    base->SetKind(4);
    mover->AddKey(0.5f, Transform(Quaternion(), Vector3(x, 2, 3)), eTangentKnot);
    blocking->mControlAnimation.AddValue(base);
  }
  ScriptManager::DoString(String("a, b, c = ChoreGetBlockingKeysTable('yard.chore', 'Guard')"));
  // One key fills nine slots: the time, the number 2, three for the position (1,2,3) and four for
  // the rotation (0,0,0,1).
  EXPECT_EQ(Eval("table.concat(a, ',')"), "0.5,2,1,2,3,0,0,0,1");
  // The second table continues the count of the first, so its key starts at slot 10 and its x of 5
  // is in slot 12. Slot 1 belongs to the first table and is nil here.
  EXPECT_EQ(Eval("b[10] .. ',' .. b[12] .. ',' .. tostring(b[1])"), "0.5,5,nil");
  EXPECT_EQ(Eval("tostring(c)"), "nil");
  EXPECT_EQ(Eval("tostring(ChoreGetBlockingKeysTable('yard.chore', 'Nobody'))"), "nil");

  // One table each for more mover values than a script function's stack
  // starts with.
  for (int32_t n = 2; n < 300; ++n) {
    auto* mover = new KeyframedValue<Transform>();
    AnimationValueInterfaceBase* base = static_cast<AnimatedValueInterface<Transform>*>(mover);
    base->mName = Symbol(("mover" + std::to_string(n)).c_str());
    base->SetKind(4);
    mover->AddKey(0.25f, Transform(Quaternion(), Vector3(static_cast<float>(n), 0, 0)), eTangentKnot);
    blocking->mControlAnimation.AddValue(base);
  }
  ScriptManager::DoString(String("t = {ChoreGetBlockingKeysTable('yard.chore', 'Guard')}"));
  EXPECT_EQ(Eval("#t"), "300");
  // With nine slots per key, the 300th table starts at 1 + 299 * 9 = 2692, and its x, two slots
  // on, is 299, the n of the last value added.
  EXPECT_EQ(Eval("t[300][1 + 299 * 9] .. ',' .. t[300][3 + 299 * 9]"), "0.25,299");
}

TEST_F(LuaChoresTest, RemovingAValueAndPickingASoundTrack) {
  // Index 0 is Guard's agent track and loses Glow, while Aim beside it stays. The chore has no
  // resource 7 or -1, and those calls must pass without effect.
  ScriptManager::DoString(String(R"LUA(
    ChoreResourceRemoveAnimatedValue('yard.chore', 0, 'Glow')
    ChoreResourceRemoveAnimatedValue('yard.chore', 7, 'Glow')
    ChoreResourceRemoveAnimatedValue('yard.chore', -1, 'Glow')
  )LUA"));
  ChoreResource* own = GuardOf()->GetAgentResource();
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->mControlAnimation.FindValue(Symbol("Glow")), nullptr);
  EXPECT_NE(own->mControlAnimation.FindValue(Symbol("Aim")), nullptr);

  // Sound tracks: "step.wav" alone, then with "knock.wav".
  ChoreResource* other = mChore->GetResource(1);  // an agent track named a.wav is no sound track
  // The track is added to the chore first, because the agent refers to it by the index this
  // returns. It starts disabled, so an enabled track later can only be the script function's
  // doing.
  auto addSound = [&](const char* name) {
    const int32_t index = mChore->AddResource(Symbol(name), GetTypeDescription<SoundData>(), 0);
    GuardOf()->AddResource(index);
    ChoreResource* track = mChore->GetResource(index);
    track->mbEnabled = false;
    return track;
  };
  struct Case {
    const char* mpWhat;
    int32_t mSounds;
  } cases[] = {{"no sound track: a draw and no change", 0}, {"one: enabled", 1}, {"two: one of them", 2}};
  std::vector<ChoreResource*> sounds;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mpWhat);
    while (static_cast<int32_t>(sounds.size()) < c.mSounds) sounds.push_back(addSound(sounds.empty() ? "step.wav" : "knock.wav"));
    for (ChoreResource* s : sounds) s->mbEnabled = false;
    other->mbEnabled = false;
    // A copy of the global generator foretells the next number without using it up. After the
    // script call both must give the same number again, which holds only if the function drew
    // exactly once, even with no sound track to pick from.
    Random copy = Random::Global();
    const uint32_t draw = copy.Next();
    ScriptManager::DoString(String("ChoreAgentEnableRandomSFX('yard.chore', 'Guard')"));
    EXPECT_EQ(Random::Global().Next(), copy.Next()) << "one number drawn";
    EXPECT_FALSE(other->mbEnabled);
    int32_t enabled = 0;
    for (size_t i = 0; i < sounds.size(); ++i) {
      if (sounds[i]->mbEnabled) {
        ++enabled;
        // The pick is the draw modulo the number of sound tracks: with two, an even draw enables
        // step.wav and an odd one knock.wav.
        EXPECT_EQ(static_cast<uint32_t>(i), draw % static_cast<uint32_t>(sounds.size()));
      }
    }
    EXPECT_EQ(enabled, c.mSounds ? 1 : 0);
  }
}

TEST_F(LuaChoresTest, ForcingALookAtConstraintReachesTheRunningLookAt) {
  // The ones table and the value mixers are set up before ChorePlay and Frame run the look-at,
  // whose results are blended through them.
  InitOnesTable();
  RegisterValueMixerFactories();
  Skeleton skeleton;
  choretest::GiveNeckAndHead(skeleton, mGuard.get());
  auto* lookAt = new Procedural_LookAt();
  ObjectCacheManager::Get()->AddObject(ResourceAddress(Symbol("watch.look")), lookAt,
                                       GetTypeDescription<Procedural_LookAt>());
  Cached("chore watch.chore\nlength 2\nagent Guard\ntrack watch.look look\nlook Cat head private\n");

  // An agent that never had an animation, and names that find nothing, change nothing.
  ScriptManager::DoString(String(R"LUA(
    ChoreForceLookAtConstraint('Cat', 'watch.chore', 'head:procedural look', 0)
    c = ChorePlay('watch.chore')
    ChoreForceLookAtConstraint('Guard', 'other.chore', 'head:procedural look', 0)
    ChoreForceLookAtConstraint('Guard', 'watch.chore', 'head', 0)
  )LUA"));
  Frame();
  EXPECT_EQ(lookAt->mForcedConstraint, -1);
  // The number is clamped to int32 on its way in, so 1e10 arrives as INT32_MAX. Passing -1
  // afterwards restores the unforced value the look-at started with.
  ScriptManager::DoString(String("ChoreForceLookAtConstraint('Guard', 'watch.chore', 'head:procedural look', 1e10)"));
  EXPECT_EQ(lookAt->mForcedConstraint, INT32_MAX);
  ScriptManager::DoString(String("ChoreForceLookAtConstraint('Guard', 'watch.chore', 'head:procedural look', -1)"));
  EXPECT_EQ(lookAt->mForcedConstraint, -1);
}

}  // namespace
