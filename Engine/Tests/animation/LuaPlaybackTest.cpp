// The controller and animation script functions driven from Lua: their
// registration (names, order, every new state), playing, waiting, fading,
// looping and killing through them, the animation functions on a cached
// animation and an agent, the release of a controller's script object, and
// bad input that must never crash.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "animation/playback/Animation.h"
#include "animation/playback/AnimationManager.h"
#include "animation/playback/PlaybackController.h"
#include "platform/base/Console.h"
#include "scene/SceneTestSupport.h"
#include "script/ScriptFunctionGroups.h"

namespace {

using PC = PlaybackController;

// The fixture puts an agent "guy" and a cached animation in place, and the tests then drive both
// through script text. Values come back as strings through Eval, while the C++ side looks at the
// same controllers through Ptr locals or the tail of the controller list. Time moves when a test
// calls Frame.
class LuaPlaybackTest : public scenetest::SceneFixture {
 protected:
  // The animation is cached under "walk.anm" while the scripts ask for 'walk', so the script
  // functions must find it without the extension. Its length of 1.5 is what controllers made by
  // PlayAnimation are expected to take over.
  void SetUp() override {
    SceneFixture::SetUp();
    ConsoleBase::SetEngineConsole(&mConsole);
    mAgent = MakeAgent("guy");
    // Made through its type description, as the cache entry below is given that same description.
    // mAnimation stays a plain pointer that this fixture does not delete.
    mAnimation = static_cast<Animation*>(GetTypeDescription<Animation>()->New());
    ObjectCacheManager::Get()->AddObject(ResourceAddress(Symbol("walk.anm")), mAnimation,
                                         GetTypeDescription<Animation>());
    mAnimation->mName = Symbol("walk");
    mAnimation->mLength = 1.5f;
  }
  // The order matters. Controllers are killed while the scene still stands, and the console is
  // detached because mConsole dies with the fixture. DeleteReleased follows the base teardown so
  // that controllers let go during it are gone too. The count must then be 0, so a test that
  // leaves a reference behind fails here.
  void TearDown() override {
    PC::KillAll();
    ConsoleBase::SetEngineConsole(nullptr);
    SceneFixture::TearDown();
    PC::DeleteReleased();
    EXPECT_EQ(PC::GetList().GetCount(), 0);
  }

  // Answers the text of a single result. With any other number of results it answers the count in
  // brackets, "<0>" or "<2>" for instance, so a wrong count fails the comparison instead of
  // indexing past the array. Expressions that may give nil or a boolean are wrapped in tostring by
  // the callers.
  static std::string Eval(const std::string& expression) {
    DCArray<String> results = ScriptManager::DoString(String(("return " + expression).c_str()));
    return results.GetSize() == 1 ? std::string(results[0].c_str()) : "<" + std::to_string(results.GetSize()) + ">";
  }
  // Runs text; true when a script error was reported.
  bool Reports(const std::string& text) {
    // Another channel is set first, so a "ScriptError" left by an earlier text cannot count as a
    // report of this one.
    mConsole.SetChannel("Render");
    ScriptManager::DoString(String(text.c_str()));
    return std::strcmp(mConsole.GetChannel(), "ScriptError") == 0;
  }
  // The controller is not started here. The caller must keep the returned Ptr, since it is the
  // reference that holds the controller, and the name is what lets a script reach it through
  // ControllerFind.
  static Ptr<PC> Named(const char* name, float length) {
    Ptr<PC> c(new PC());
    c->SetName(Symbol(name));
    c->SetLength(length);
    return c;
  }
  static void Frame(float dt) { PC::UpdateAll(dt, dt); }

  ConsoleBase mConsole;
  Ptr<Agent> mAgent;
  Animation* mAnimation = nullptr;
};

// Walks the linked registrations from first to last, so comparing the result checks the order as
// well as the names.
std::vector<std::string> Names(const ScriptFunctionGroup& group) {
  std::vector<std::string> names;
  for (const ScriptFunctionRegistration* r = group.GetFirst(); r; r = r->mpNext) names.emplace_back(r->mpName);
  return names;
}

TEST_F(LuaPlaybackTest, TheFunctionsAreGlobalsInTheirOrderInEveryNewState) {
  const std::vector<std::string> controllers = {
      "ControllerPlay",           "ControllerPause",          "ControllerStop",
      "ControllerWait",           "ControllerFadeIn",         "ControllerFadeOut",
      "ControllerFadeTo",         "ControllerSetTimeScale",   "ControllerKill",
      "ControllerGetLength",      "ControllerSetLength",      "ControllerIsPlaying",
      "ControllerIsPaused",       "ControllerSetVolume",      "ControllerSetSoundVolume",
      "ControllerSetLooping",     "ControllerSetEndPause",    "ControllerGetTime",
      "ControllerSetTime",        "ControllerSetTimePercent", "ControllerGetContribution",
      "ControllerSetContribution", "ControllerDisableTimeSync", "ControllerSetVoice",
      "ControllerSetMusic",       "ControllerSetAmbient",     "ControllerSetLanguage",
      "ControllerSetName",        "ControllerFind",           "ControllerDrift",
      "ControllerSetPriority",    "ControllerGetPriority",    "ControllerSetScene",
      "ControllerGetChore",       "ControllerGetParent"};
  const std::vector<std::string> animations = {"AnimationCreate",      "AnimationGetName",     "AnimationGetLength",
                                               "AnimationClear",       "PlayAnimationAndWait", "PlayAnimation",
                                               "PlayAnimationLooping", "AnimationAddLuaEntry"};
  EXPECT_EQ(Names(ScriptFunctionGroups::gControllers), controllers);
  EXPECT_EQ(Names(ScriptFunctionGroups::gAnimations), animations);
  // No table name means that the functions are registered as globals, which the type(...) checks
  // below rely on.
  EXPECT_EQ(ScriptFunctionGroups::gControllers.GetTableName(), nullptr);
  EXPECT_EQ(ScriptFunctionGroups::gAnimations.GetTableName(), nullptr);

  // Pass 0 looks at the state the fixture made, pass 1 at the one made by Shutdown and Initialize.
  // The second pass ends with another restart, so TearDown still finds a live script state.
  for (int state = 0; state < 2; ++state) {
    for (const std::vector<std::string>* list : {&controllers, &animations})
      for (const std::string& name : *list) EXPECT_EQ(Eval("type(" + name + ")"), "function") << name << " " << state;
    ScriptManager::Shutdown();
    ASSERT_TRUE(ScriptManager::Initialize(false, false));
  }
}

// Known answers through the functions on named controllers; the failures
// are gathered in one text.
constexpr const char* kChecks = R"LUA(
failures = ""
function check(name, got, want)
  if got ~= want then failures = failures .. name .. " gave " .. tostring(got) .. "; " end
end
function near(name, got, want)
  if type(got) ~= "number" or math.abs(got - want) > 1e-4 then
    failures = failures .. name .. " gave " .. tostring(got) .. "; "
  end
end
)LUA";

TEST_F(LuaPlaybackTest, ScriptsPlayFadeLoopAndKillControllers) {
  // The two names differ in case alone and the script asks for "WALK", so the lookup must ignore
  // case. Just the second one gets a parent, and the parent checks in the script therefore show
  // which of the two was found.
  Ptr<PC> first = Named("Walk", 2.0f);
  Ptr<PC> walk = Named("walk", 2.0f);  // the later one of the name
  Ptr<PC> parent = Named("parent", 4.0f);
  walk->SetParent(parent);
  // Contributions multiply down the tree: the script sets the child's to 0.5, and with 0.5 here
  // ControllerGetContribution must answer 0.25.
  parent->SetContribution(0.5f);
  Ptr<PC> root = Named("root", 1.0f);
  // The helpers and the failures text are script globals, so they last for every later DoString of
  // this test. A failing check appends to the text and the script runs on, which lets one Eval
  // show all the failures together.
  ScriptManager::DoString(String(kChecks));
  // Priorities are cut toward zero: 2.9 gives 2 and -1.5 gives -1, where rounding down would give
  // -2. ControllerGetParent answers the root of the tree unless its second argument is false; a
  // root then answers itself in the first form and nil in the second.
  ScriptManager::DoString(String(R"LUA(
    c = ControllerFind("WALK")
    check("find the later", ControllerGetLength(c), 2)
    check("parent is root", ControllerGetParent(c) == ControllerFind("parent"), true)
    check("parent false", ControllerGetParent(c, false) == ControllerFind("parent"), true)
    r = ControllerFind("root")
    check("a root's root", ControllerGetParent(r) == r, true)
    check("a root's parent", ControllerGetParent(r, false), nil)
    ControllerSetVolume(c, 0.5)
    near("volume is contribution", ControllerGetContribution(c), 0.25)
    ControllerSetLanguage(c, true)
    ControllerSetVoice(c, false)
    ControllerSetPriority(c, 2.9)
    check("priority", ControllerGetPriority(c), 2)
    ControllerSetPriority(c, -1.5)
    check("negative priority", ControllerGetPriority(c), -1)
    ControllerPlay(c)
    check("a child plays through its pending start", ControllerIsPlaying(c), true)
    ControllerPlay(r)
    ControllerSetLooping(r, true)
  )LUA"));
  EXPECT_EQ(Eval("failures"), "");
  // ControllerSetVolume(c, 0.5) changed the contribution, so the separate sound volume must still
  // be 1.
  EXPECT_EQ(walk->mSoundVolume, 1.0f);
  EXPECT_FALSE(walk->HasFlag(PC::eVoice));

  // The first frame starts the root at time 0 without moving it, so its 0.1 does not count. The
  // other two add 0.75 each: 1.5 on a length of 1 wraps once and leaves 0.5.
  Frame(0.1f);
  Frame(0.75f);
  Frame(0.75f);  // the root wraps once
  EXPECT_NEAR(root->mTime, 0.5f, 1e-5f);
  EXPECT_EQ(root->mLoops, 1);
  // The fade takes 1 second to reach a contribution of 0.5, and its last argument asks for a pause
  // at the end. ControllerPlay comes last to lift the pause made just before it; otherwise the
  // fade would not be seen running to its end.
  ScriptManager::DoString(String(R"LUA(
    near("looping time", ControllerGetTime(r), 0.5)
    ControllerSetTime(ControllerFind("walk"), 1.0)
    ControllerFadeTo(r, 1, 0.5, true)
    ControllerPause(r)
    check("paused", ControllerIsPaused(r), true)
    check("another tree is not paused", ControllerIsPaused(ControllerFind("walk")), false)
    ControllerPlay(r)
  )LUA"));
  // Checked before any frame runs, so the time is exactly the one the script set and the flag is
  // still up.
  EXPECT_EQ(walk->mTime, 1.0f);
  EXPECT_TRUE(walk->HasFlag(PC::eTimeSet));
  // Twelve steps of 0.1 make 1.2 seconds, enough to pass the end of the 1 second fade whatever the
  // rounding.
  for (int i = 0; i < 12; ++i) Frame(0.1f);
  EXPECT_FLOAT_EQ(root->mContribution, 0.5f);
  EXPECT_TRUE(root->HasFlag(PC::ePaused)) << "paused at the fade's end";
  ScriptManager::DoString(String(R"LUA(
    ControllerKill(r)
    ControllerFadeOut(ControllerFind("walk"), 0)
  )LUA"));
  EXPECT_EQ(Eval("failures"), "");
  // No frame lies between the script and these checks: a kill and a fade-out of 0 seconds both
  // finish their controller at once.
  EXPECT_TRUE(root->HasFlag(PC::eFinished));
  EXPECT_TRUE(walk->HasFlag(PC::eFinished));
  parent->End();
}

TEST_F(LuaPlaybackTest, AWaitingScriptGoesOnWhenItsControllerEndsOrIsKilled) {
  Ptr<PC> walk = Named("walk", 0.5f);
  // Each thread runs at once up to its wait, and their order counts. The first looks up "walk"
  // before PlayAnimationAndWait makes a second controller of that name, which a later lookup would
  // find instead. Waiting on nil returns immediately, so not_waiting is set before DoString
  // returns.
  ScriptManager::DoString(String(R"LUA(
    ControllerPlay(ControllerFind("walk"))
    ThreadStart(function() ControllerWait(ControllerFind("walk")); waited = "controller" end)
    ThreadStart(function() PlayAnimationAndWait("guy", "walk", 5); waited_anim = "animation" end)
    ThreadStart(function() ControllerWait(nil); not_waiting = "none" end)
  )LUA"));
  EXPECT_EQ(Eval("not_waiting"), "none");
  EXPECT_EQ(Eval("tostring(waited)"), "nil");
  // New controllers join the list at its tail, so this is the one PlayAnimationAndWait made, with
  // the priority 5 from its third argument.
  PC* played = PC::GetList().GetTail();
  ASSERT_NE(played, walk.get());
  EXPECT_EQ(played->mPriority, 5);
  EXPECT_EQ(played->mName, Symbol("walk"));
  // Five steps of 0.2 carry the clock past the controller's length of 0.5. The animation is 1.5
  // long, so its thread needs the ten further steps below.
  for (int i = 0; i < 5; ++i) Frame(0.2f);
  EXPECT_EQ(Eval("waited"), "controller");
  for (int i = 0; i < 10; ++i) Frame(0.2f);
  EXPECT_EQ(Eval("waited_anim"), "animation");

  // An immediate fade-out ends the controller: its end-reached list runs
  // (what plays under it lets go), but the scripts waiting on it wait on
  // until its end or its kill, which wakes each once.
  Ptr<PC> again = Named("again", 5.0f);
  // AgainEnded has to be a global function, as the callback added next knows it just by name.
  ScriptManager::DoString(String("woke = 0 ended = 0 function AgainEnded() ended = ended + 1 end"));
  again->mEndReachedCallbacks.AddLuaCallback(String("AgainEnded"));
  ScriptManager::DoString(String(R"LUA(
    ControllerPlay(ControllerFind("again"))
    ThreadStart(function() ControllerWait(ControllerFind("again")); woke = woke + 1 end)
    ThreadStart(function() ControllerWait(ControllerFind("again")); woke = woke + 1 end)
    ControllerFadeOut(ControllerFind("again"), 0)
  )LUA"));
  EXPECT_EQ(Eval("ended"), "1");
  EXPECT_TRUE(again->HasFlag(PC::eFinished));
  // This frame gives the two threads a chance to run, so the 0 below shows that finishing alone
  // does not wake them.
  Frame(0.2f);
  EXPECT_EQ(Eval("woke"), "0");
  again->Kill();
  Frame(0.2f);
  EXPECT_EQ(Eval("woke"), "2");
  // A second kill must find no waiting thread left: the count stays at 2.
  again->Kill();
  EXPECT_EQ(Eval("woke"), "2");

  // Outside a script thread nothing can wait: a Lua error, no yield.
  Ptr<PC> outside = Named("outside", 5.0f);
  outside->Play();
  // Run through luaL_dostring and not through DoString, because the error message must still be on
  // the Lua stack for the check. The stack is cleared after each text so that a message cannot be
  // taken for the next one's.
  for (const char* text : {"ControllerWait(ControllerFind('outside'))", "PlayAnimationAndWait('guy', 'walk')"}) {
    ASSERT_NE(luaL_dostring(L, text), LUA_OK) << text;
    EXPECT_NE(std::string(lua_tostring(L, -1)).find("script thread"), std::string::npos) << text;
    lua_settop(L, 0);
  }
  EXPECT_TRUE(outside->HasFlag(PC::eActive)) << "its controller plays on";
}

TEST_F(LuaPlaybackTest, TheAnimationFunctionsPlayOnAgentsWithTheirArguments) {
  // These rows leave 'walk' as it is, clearing just a name that does not exist, so they do not
  // depend on one another. The parentheses around AnimationCreate('walk') cut its two results down
  // to the first.
  const struct {
    const char* mpLua;
    const char* mpResult;
  } rows[] = {
      {"select('#', AnimationCreate())", "1"},
      {"tostring(AnimationCreate())", "false"},
      {"(AnimationCreate('walk'))", "walk"},
      {"AnimationGetLength('walk')", "1.5"},
      {"tostring(SymbolCompare(AnimationGetName('walk'), 'walk'))", "true"},
      {"AnimationGetLength('missing')", "0"},
      {"tostring(AnimationClear('missing'))", "false"},
      {"tostring(AnimationGetName('missing'))", "nil"},
      {"tostring(PlayAnimation('nobody', 'walk'))", "nil"},
      {"tostring(PlayAnimation('guy', 'missing'))", "nil"},
      {"tostring(PlayAnimationLooping('nobody', 'walk'))", "nil"},
  };
  for (const auto& row : rows) EXPECT_EQ(Eval(row.mpLua), row.mpResult) << row.mpLua;
  // The second result for the already cached 'walk' is false.
  EXPECT_EQ(Eval("select(2, AnimationCreate('walk'))"), "false");

  // A numeric third argument is the priority, cut toward zero as in ControllerSetPriority, and a
  // true fourth argument makes the controller loop.
  const struct {
    const char* mpLua;
    int32_t mPriority;
    bool mbLooping;
  } plays[] = {
      {"PlayAnimation('guy', 'walk')", 0, false},
      {"PlayAnimation('guy', 'walk', 2.9)", 2, false},
      {"PlayAnimation('guy', 'walk', -1.5)", -1, false},
      {"PlayAnimation('guy', 'walk', 0, true)", 0, true},
      {"PlayAnimationLooping('guy', 'walk')", 0, true},
  };
  for (const auto& play : plays) {
    EXPECT_EQ(Eval("tostring(ControllerIsPlaying(" + std::string(play.mpLua) + "))"), "true") << play.mpLua;
    // The call above has just added its controller, so the tail is the one this row made, even
    // though those of earlier rows may still be listed.
    PC* c = PC::GetList().GetTail();
    EXPECT_EQ(c->mPriority, play.mPriority) << play.mpLua;
    EXPECT_EQ(c->HasFlag(PC::eLooping), play.mbLooping) << play.mpLua;
    EXPECT_EQ(c->mLength, 1.5f) << play.mpLua;
    EXPECT_EQ(c->mName, Symbol("walk")) << play.mpLua;
  }
  // Started in a script thread, because PlayAnimationAndWait raises an error outside one.
  EXPECT_EQ(Eval("tostring(ThreadStart(function() PlayAnimationAndWait('guy', 'walk', 5, true) end) ~= nil)"), "true");
  EXPECT_EQ(PC::GetList().GetTail()->mPriority, 0) << "a fourth argument drops the priority";

  // Kept for last, since it empties the animation that everything above plays. The length is then
  // 0, the same answer as for a missing name.
  EXPECT_EQ(Eval("tostring(AnimationClear('walk'))"), "true");
  EXPECT_EQ(Eval("AnimationGetLength('walk')"), "0");
}

TEST_F(LuaPlaybackTest, ResourceLocksLastAsLongAsTheController) {
  HandleBase handle = ObjectCacheManager::Get()->FindHandleObjectInfo(ResourceAddress(Symbol("walk.anm")));
  HandleObjectInfo* info = handle.GetHandleObjectInfo();
  ASSERT_NE(info, nullptr);
  // Compared against a starting count, so locks already held by others do not disturb the test.
  const int32_t before = info->GetLockCount();
  Ptr<PC> c = Named("locks", 1.0f);
  // The same object is locked twelve times and each lock counts, so the controller must give back
  // twelve and not one.
  for (int i = 0; i < 12; ++i) c->AddResourceLock(info);  // past the first growth
  EXPECT_EQ(info->GetLockCount(), before + 12);
  // Dropping the last reference does not delete the controller on the spot. The update does that,
  // and a step of 0 is enough for it.
  c = nullptr;
  Frame(0.0f);
  EXPECT_EQ(info->GetLockCount(), before);
}

TEST_F(LuaPlaybackTest, ReleasingTheScriptObjectStopsAnOwnerlessLoopUnlessItDrifts) {
  // Counts finished calls through a plain pointer, so it must outlive the controller; each pass
  // checks that the list is empty before it goes out of scope.
  struct Ends {
    int32_t mFinished = 0;
    void Finished(PC*) { ++mFinished; }
  };
  for (const bool drift : {false, true}) {
    Ends ends;
    Ptr<PC> loop = Named("loop", 1.0f);
    loop->SetFlag(PC::eLooping);
    loop->SetFlag(PC::eDrift, drift);
    loop->Play();
    loop->mFinishedCallbacks.AddCallback(new MethodOptimizedImpl<Ends, void (*)(PC*)>(&ends, &Ends::Finished));
    // This lookup is what gives the controller its script object. Nothing in the script keeps the
    // result, so once the Ptr is dropped below no one owns the loop.
    EXPECT_EQ(Eval("tostring(ControllerFind('loop') ~= nil)"), "true");
    EXPECT_TRUE(loop->HasFlag(PC::eHasScriptObject));
    loop = nullptr;
    Frame(0.1f);  // the walk lets the script object go, then deletes
    // Without drift the loop is stopped, which calls the finished callback once. With drift it is
    // deleted without that call.
    EXPECT_EQ(ends.mFinished, drift ? 0 : 1) << (drift ? "drifting" : "looping");
    EXPECT_EQ(PC::GetList().GetCount(), 0);
    EXPECT_EQ(Eval("tostring(ControllerIsPlaying(ControllerFind('loop')))"), "false");
  }
}

TEST_F(LuaPlaybackTest, BadInputAnswersNilFalseOrAScriptErrorAndNeverCrashes) {
  Ptr<PC> c = Named("c", 2.0f);
  // The script global c is shared by the rows below, which run in order on this one controller, so
  // what a row sets is still there for the next.
  ScriptManager::DoString(String("c = ControllerFind('c')"));
  // In Lua 0/0 is NaN and 1/0 is infinity. Length ignores both and stays 2, a NaN priority becomes
  // 0, and a time of NaN or 1e38 ends up at the length, 2. A contribution of 1e30 reads back as 1.
  const struct {
    const char* mpLua;
    const char* mpResult;
  } rows[] = {
      {"tostring(ControllerFind(nil))", "nil"},
      {"tostring(ControllerFind({}))", "nil"},
      {"tostring(ControllerFind(0/0))", "nil"},
      {"tostring(ControllerGetLength({}))", "nil"},
      {"tostring(ControllerGetPriority(nil))", "nil"},
      {"ControllerGetTime(nil)", "0"},
      {"ControllerGetContribution({})", "0"},
      {"tostring(ControllerIsPlaying(nil))", "false"},
      {"tostring(ControllerIsPaused({}))", "false"},
      {"tostring(ControllerGetParent(nil))", "nil"},
      {"tostring(ControllerGetChore(c))", "nil"},
      {"(function() ControllerSetName(c, {}) ControllerSetName(c, nil) return ControllerFind('c') == c end)()",
       "true"},
      {"(function() ControllerSetPriority(c, 1e30) return ControllerGetPriority(c) > 2e9 end)()", "true"},
      {"(function() ControllerSetPriority(c, -1e30) return ControllerGetPriority(c) < -2e9 end)()", "true"},
      {"(function() ControllerSetPriority(c, 0/0) return ControllerGetPriority(c) end)()", "0"},
      {"(function() ControllerSetLength(c, 1/0) ControllerSetLength(c, 0/0) return ControllerGetLength(c) end)()",
       "2"},
      {"(function() ControllerSetTime(c, 0/0) return ControllerGetTime(c) end)()", "2"},
      {"(function() ControllerSetTime(c, 1e38) return ControllerGetTime(c) end)()", "2"},
      {"(function() ControllerFadeTo(c, 0/0, 1e30) return ControllerGetContribution(c) end)()", "1"},
      {"(function() ControllerFadeIn(c, 1e30) ControllerFadeTo(c, {}, {}) return 'ok' end)()", "ok"},
      {"(function() ControllerSetScene(c, {}) ControllerSetScene(nil, 'x') return 'ok' end)()", "ok"},
      {"tostring(PlayAnimation(nil, nil))", "nil"},
      {"tostring(PlayAnimation('guy', {}))", "nil"},
      {"tostring(PlayAnimation({}, 'walk', 0/0))", "nil"},
      {"tostring(PlayAnimationAndWait(nil, 'walk'))", "nil"},
      {"tostring(AnimationGetName(0/0))", "nil"},
      {"AnimationGetLength({})", "0"},
      {"tostring(AnimationClear(nil))", "false"},
      {"tostring(AnimationAddLuaEntry(nil, nil))", "false"},
  };
  for (const auto& row : rows) EXPECT_EQ(Eval(row.mpLua), row.mpResult) << row.mpLua;
  // A priority that saturates plays as the highest one.
  EXPECT_EQ(Eval("tostring(PlayAnimation('guy', 'walk', 1e30) ~= nil)"), "true");
  EXPECT_EQ(PC::GetList().GetTail()->mPriority, INT32_MAX);
  // A second argument that is neither nil nor a table is reported as a script error, while the nil
  // pair in the rows above quietly answers false.
  EXPECT_TRUE(Reports("AnimationAddLuaEntry('walk', 5)"));
}

// A table whose "data_type" names no registered type still adds its value,
// without a type; played on an agent, that value reaches no consumer.
TEST_F(LuaPlaybackTest, AnEntryOfAnUnknownDataTypeIsKeptWithoutAType) {
  EXPECT_EQ(Eval("tostring(AnimationAddLuaEntry('walk', {name = 'Glow', data_type = 'nope', type = 5, behaviour = 2}))"),
            "true");
  // Leaving data_type out altogether must have the same effect as naming an unknown one.
  EXPECT_EQ(Eval("tostring(AnimationAddLuaEntry('walk', {name = 'Dim', type = 5}))"), "true");
  ASSERT_EQ(mAnimation->GetValueCount(), 2);
  // Values are kept in the order they were added, so 0 is "Glow" and 1 is "Dim". Its type and
  // behaviour entries must arrive as the kind byte 5 and the Behaviour2 flag even though no value
  // type was found.
  AnimationValueInterfaceBase* value = mAnimation->GetValue(0);
  EXPECT_EQ(value->GetValueType(), nullptr);
  EXPECT_EQ(value->mName, Symbol("Glow"));
  EXPECT_EQ(value->GetKindByte(), 5);
  EXPECT_NE(value->mFlags & AnimationValueInterfaceBase::eAnimValue_Behaviour2, 0u);
  EXPECT_EQ(mAnimation->GetValue(1)->GetValueType(), nullptr);
  EXPECT_EQ(mAnimation->GetValue(1)->mName, Symbol("Dim"));
  EXPECT_EQ(Eval("tostring(ControllerIsPlaying(PlayAnimation('guy', 'walk')))"), "true");
  // There is nothing to compare here: the test passes if both updates get through an animation
  // whose values have no type.
  for (int i = 0; i < 3; ++i) {
    Frame(0.1f);
    AnimationManager::UpdateAll(-2);
  }
}

}  // namespace
