// The rollover module and the rollover script functions: the attachment
// follows the module file through the parent chain and its key through the
// key callback; cursors roll off and on in order, with their Lua callbacks
// or their looks, over the agent picked under them; the seven script
// functions' main paths and failure answers, driven from Lua.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/program/Cursor.h"
#include "platform/EngineTestSupport.h"
#include "platform/FakeWindowBackend.h"
#include "platform/program/GameWindow.h"
#include "platform/program/Rollover.h"
#include "render/device/DebugDraw.h"
#include "render/scene/D3DMesh.h"
#include "scene/Node.h"
#include "scene/SceneTestSupport.h"
#include "scene/SelectableTestSupport.h"
#include "types/EngineTypeRegistration.h"

namespace {

using scenetest::MakeSet;
using scenetest::SetKey;

// Every agent of these tests is selectable; the cursors pick through an
// active window and the scene's camera, which looks along +Z from the origin.
class RolloverTest : public scenetest::SelectableFixture {
 protected:
  // Cursors pick through the window and the scene's camera, so both are made before the first
  // cursor, which is then made visible. The module handle gets an empty set in memory and is
  // marked loaded, so agents can take it as a parent at once. Tests then create agents, move them
  // under the cursor with Frame, and read what happened from the cursor or from the Lua log.
  void SetUp() override {
    SelectableFixture::SetUp();
    CameraFor(&mScene);
    mpWindow = std::make_unique<GameWindow>(std::make_unique<platformtest::FakeWindowBackend>(mWindowState));
    mModule = GetAgentModuleProps(eModule_Rollover);
    mModule.GetHandleObjectInfo()->SetObject(new PropertySet);
    mModule.GetHandleObjectInfo()->SetFlags(HandleObjectInfo::eFlag_Loaded);
    Cursor::CreateFirst();
    Cursor::GetFirst()->SetVisible(true);
    // The two Lua functions append to one global table, so the log shows the order of calls across
    // both. Running this for each test starts the log empty again.
    Run("log = {}\n"
        "function On(a) log[#log + 1] = 'on ' .. AgentGetName(a) end\n"
        "function Off(a) log[#log + 1] = 'off ' .. AgentGetName(a) end");
  }
  void TearDown() override {
    // The head is read afresh in each round because Destroy takes the agent out of the list, and a
    // saved next pointer could be stale. The agents go first, while the cursors and the window
    // still exist.
    while (Agent* a = Agent::GetAllAgents().GetHead()) {
      Ptr<Agent> p(a);
      Agent::Destroy(p);
    }
    Cursor::DestroyAll();
    mpWindow.reset();
    mModule.Clear();
    SelectableFixture::TearDown();
  }

  // An agent set up with parent (the module, or a set above it) on its own
  // property set; null parent: an agent without the module.
  Agent* MakeSetUpAgent(const char* name, const Handle<PropertySet>& parent, Handle<PropertySet>* sceneProps = nullptr) {
    Ptr<Agent> agent = MakeSelectableAgentSet(name, sceneProps);
    // The parent has to be in place before Setup, since that is when a module looks for its set in
    // the parent chain and attaches.
    if (parent.GetHandleObjectInfo()) agent->GetAgentProperties()->AddParent(parent, false, false, true, false);
    agent->Setup();
    return agent.get();
  }
  // Writes the cursor key before Setup, so the attachment meets it as a present value and not as a
  // later change. An empty cursorProps leaves the key unset on the agent, which then has a
  // rollover without a look of its own.
  Agent* MakeRolloverAgent(const char* name, const Handle<PropertySet>& cursorProps = Handle<PropertySet>(),
                           Handle<PropertySet>* sceneProps = nullptr) {
    Ptr<Agent> agent = MakeSelectableAgentSet(name, sceneProps);
    agent->GetAgentProperties()->AddParent(mModule, false, false, true, false);
    if (cursorProps.GetHandleObjectInfo()) SetKey(agent->GetAgentPropertiesHandle(), "Rollover Cursor Props", cursorProps);
    agent->Setup();
    return agent.get();
  }
  // An agent with the selectable module and a unit box, not yet set up.
  Ptr<Agent> MakeSelectableAgentSet(const char* name, Handle<PropertySet>* sceneProps) {
    Ptr<Agent> agent = MakeAgent(name, sceneProps);
    agent->GetAgentProperties()->AddParent(mSelectableModule, false, false, true, false);
    // The box reaches one unit each way from the agent's position. Frame relies on this size when
    // it moves agents in and out of the pick ray.
    SetKey(agent->GetAgentPropertiesHandle(), "Extents Min", Vector3(-1, -1, -1));
    SetKey(agent->GetAgentPropertiesHandle(), "Extents Max", Vector3(1, 1, 1));
    return agent;
  }
  // Answers null for an agent without the attachment, which the module test uses as its check.
  static Rollover* RolloverOf(Agent* agent) { return agent->GetNode()->GetObjData<Rollover>(Symbol()); }
  // One cursor frame with `picked` under every cursor.
  static void Frame(Agent* picked) {
    // The camera looks along +Z from the origin, so the picked agent at (0, 0, 10) has its box on
    // the axis. The others are moved to x = 100, where their boxes span 99 to 101 and the ray
    // misses them. With a null picked, every agent is moved aside and the cursor is over nothing.
    for (Agent* a = Agent::GetAllAgents().GetHead(); a; a = LinkedList<Agent, 0>::Next(a))
      a->GetNode()->SetLocalPosition(a == picked ? Vector3(0, 0, 10) : Vector3(100, 0, 10));
    // Drawing the cursors is also what picks under them and rolls them off and on, so one call
    // makes one step.
    DebugDraw::DrawCursors(nullptr);
  }
  // Returns the chunk's results as text, so a count from select('#') arrives as "0" or "1". Each
  // string is copied by its size and not up to the first zero byte.
  static std::vector<std::string> Do(const char* text) {
    std::vector<std::string> out;
    for (const String& s : ScriptManager::DoString(String(text))) out.emplace_back(s.c_str(), s.size());
    return out;
  }
  // A chunk that does not give exactly one result yields a marker text, so the comparison fails
  // with a readable message instead of indexing an empty vector.
  static std::string Log() {
    const std::vector<std::string> r = Do("return table.concat(log, ', ')");
    return r.size() == 1 ? r[0] : "<no log>";
  }
  static int32_t Locks(const Handle<PropertySet>& set) { return set.GetHandleObjectInfo()->GetLockCount(); }

  Handle<PropertySet> mModule;
  platformtest::FakeWindowBackend::State mWindowState;
  std::unique_ptr<GameWindow> mpWindow;
};

// --- The module ------------------------------------------------------------------------------------

TEST_F(RolloverTest, TheAttachmentComesOnlyWithTheModuleAnywhereInTheParentChain) {
  // The module is a parent of the middle set, not of the agent itself, so the "grandchild" row
  // attaches only if the search goes beyond direct parents.
  Handle<PropertySet> middle = MakeSet("middle.prop");
  middle.Get()->AddParent(mModule, false, false, false, false);
  Handle<PropertySet> unrelated = MakeSet("unrelated.prop");
  struct Row {
    const char* mName;
    Handle<PropertySet> mParent;
    bool mAttached;
  };
  const Row rows[] = {
      {"direct", mModule, true},
      {"grandchild", middle, true},
      {"unrelated", unrelated, false},
      {"bare", Handle<PropertySet>(), false},
  };
  for (const Row& row : rows) {
    Agent* agent = MakeSetUpAgent(row.mName, row.mParent);
    Rollover* rollover = RolloverOf(agent);
    EXPECT_EQ(rollover != nullptr, row.mAttached) << row.mName;
    if (rollover) {
      EXPECT_EQ(rollover->GetAgent(), agent) << row.mName;
    }
  }
}

TEST_F(RolloverTest, TheAttachmentFollowsItsKeyAndMovesTheLock) {
  Handle<PropertySet> a = MakeSet("look_a.prop");
  Handle<PropertySet> b = MakeSet("look_b.prop");
  // Other holders may already lock these sets, so the test compares with the counts taken before
  // the agent exists.
  const int32_t aLocks = Locks(a), bLocks = Locks(b);
  Agent* agent = MakeRolloverAgent("door", a);
  Rollover* rollover = RolloverOf(agent);
  ASSERT_NE(rollover, nullptr);
  EXPECT_EQ(rollover->GetCursorProps().GetHandleObjectInfo(), a.GetHandleObjectInfo()) << "the present value";
  // The attachment holds one lock on the set it shows, and the rest of the test follows that lock
  // from set to set.
  EXPECT_EQ(Locks(a), aLocks + 1);

  SetKey(agent->GetAgentPropertiesHandle(), "Rollover Cursor Props", b);
  // Key callbacks are deferred. Without this call the attachment would still hold the old set when
  // the checks below run.
  PropertySet::ProcessDeferredCallbacks();
  EXPECT_EQ(rollover->GetCursorProps().GetHandleObjectInfo(), b.GetHandleObjectInfo());
  EXPECT_EQ(Locks(a), aLocks) << "the old set's lock is released";
  EXPECT_EQ(Locks(b), bLocks + 1);

  // A value of another type reads as no set rather than being misread.
  SetKey<float>(agent->GetAgentPropertiesHandle(), "Rollover Cursor Props", 3.0f);
  PropertySet::ProcessDeferredCallbacks();
  EXPECT_EQ(rollover->GetCursorProps().GetHandleObjectInfo(), nullptr);
  EXPECT_EQ(Locks(b), bLocks);

  SetKey(agent->GetAgentPropertiesHandle(), "Rollover Cursor Props", b);
  PropertySet::ProcessDeferredCallbacks();
  // This handle is taken while the agent lives, because the test still writes to its property set
  // after the agent is destroyed.
  Handle<PropertySet> props = agent->GetAgentPropertiesHandle();
  Ptr<Agent> doomed(agent);
  Agent::Destroy(doomed);
  EXPECT_EQ(Locks(b), bLocks) << "the attachment goes with its agent";
  SetKey(props, "Rollover Cursor Props", a);  // no callback of the gone attachment runs
  PropertySet::ProcessDeferredCallbacks();
  // A callback left registered would have taken this set and raised its count by one, so an
  // unchanged count shows that it was removed.
  EXPECT_EQ(Locks(a), aLocks);
}

TEST_F(RolloverTest, TheModuleFilesHoldTheirKeysAndDefaults) {
  loctest::ScratchFolder folder;
  Ptr<ResourceConcreteLocation> location =
      ResourceConcreteLocation_Directory::FindOrCreate(Symbol("<ModuleData>/"), folder.Sub(""), false);
  ASSERT_TRUE(location);
  // The modules are written through the resource location but read back below by path from the
  // scratch folder, so the checks see what is really on disk.
  ASSERT_TRUE(WriteRolloverModuleProps(location));
  ASSERT_TRUE(WriteAnimationModuleProps(location));

  PropertySet rollover;
  ASSERT_TRUE(enginetest::ReadPropFile(folder.Path() + "module_rollover.prop", rollover));
  // The five keys are the cursor set, the mesh, the text and the two colours. The exact count
  // catches an extra key that the checks by name would miss.
  EXPECT_EQ(rollover.GetNumKeys(false), 5);
  EXPECT_EQ(rollover.GetKeyMetaClassDescription(Symbol("Rollover Cursor Props")),
            GetTypeDescription<Handle<PropertySet>>());
  EXPECT_EQ(rollover.GetKeyMetaClassDescription(Symbol("Rollover Mesh")), GetTypeDescription<Handle<D3DMesh>>());
  // The text starts as "x", and the colours below start at 9, so a read that reports success
  // without writing anything still fails.
  String text("x");
  ASSERT_TRUE(rollover.GetKeyValue<String>(Symbol("Rollover Text"), &text, 0));
  EXPECT_TRUE(text.empty());
  for (const char* key : {"Rollover Text Color", "Rollover Text Background Color"}) {
    Color color(9, 9, 9, 9);
    ASSERT_TRUE(rollover.GetKeyValue<Color>(Symbol(key), &color, 0)) << key;
    // The default for both colours is opaque black: zero in the colour channels and 1 in alpha.
    EXPECT_EQ(color, Color(0, 0, 0, 1)) << key;
  }
  PropertySet animation;
  ASSERT_TRUE(enginetest::ReadPropFile(folder.Path() + "module_animation.prop", animation));
  // The animation module has no keys, yet its file must exist and be readable, as the read above
  // asserts.
  EXPECT_EQ(animation.GetNumKeys(false), 0);
}

// --- Rolling on and off ----------------------------------------------------------------------------

TEST_F(RolloverTest, CursorsRollOffThenOnWithTheirCallbacksInOrder) {
  Agent* a = MakeRolloverAgent("a");
  Agent* b = MakeRolloverAgent("b");
  Agent* plain = MakeSetUpAgent("plain", Handle<PropertySet>());
  // No cursor number is given, so both callbacks go to cursor 0, the one that GetFirst returns.
  Run("RolloverSetRolledOnCallback('On') RolloverSetRolledOffCallback('Off')");
  struct Step {
    Agent* mPicked;
    const char* mLog;  // the whole log after the frame
    Agent* mOver;
  };
  const Step steps[] = {
      {a, "on a", a},
      {a, "on a", a},                              // still over a: nothing runs
      {b, "on a, off a, on b", b},                 // off the old, then on the new, in one frame
      {nullptr, "on a, off a, on b, off b", nullptr},
      {nullptr, "on a, off a, on b, off b", nullptr},  // nothing to leave
      {plain, "on a, off a, on b, off b", nullptr},    // no attachment: nothing changes
      {a, "on a, off a, on b, off b, on a", a},
  };
  // The whole log is compared after each frame, not just its last entry, so an extra, missing or
  // swapped call shows at the frame where it happens. When the pick moves from a to b, "off a"
  // must come before "on b".
  for (size_t i = 0; i < std::size(steps); ++i) {
    Frame(steps[i].mPicked);
    EXPECT_EQ(Log(), steps[i].mLog) << "frame " << i;
    EXPECT_EQ(Cursor::GetFirst()->GetRolledOverAgent(), steps[i].mOver) << "frame " << i;
  }
}

TEST_F(RolloverTest, WithoutCallbacksTheCursorTakesTheAgentsLookAndReturns) {
  Handle<PropertySet> normal = MakeSet("normal.prop");
  SetKey<float>(normal, "Cursor Size", 10.0f);
  Handle<PropertySet> hand = MakeSet("hand.prop");
  SetKey<float>(hand, "Cursor Size", 50.0f);
  Cursor* cursor = Cursor::GetFirst();
  // This makes the normal set the cursor's default look, the one it returns to on leaving an
  // agent.
  cursor->SetProperties(normal);
  Agent* door = MakeRolloverAgent("door", hand);
  Agent* wall = MakeRolloverAgent("wall");  // its "Rollover Cursor Props" is empty

  Frame(door);
  EXPECT_EQ(cursor->GetSize(), 50.0f);
  EXPECT_EQ(cursor->GetCurrentProperties().GetHandleObjectInfo(), hand.GetHandleObjectInfo());
  Frame(nullptr);
  EXPECT_EQ(cursor->GetSize(), 10.0f) << "the default look is applied again";
  EXPECT_EQ(cursor->GetCurrentProperties().GetHandleObjectInfo(), normal.GetHandleObjectInfo());

  Frame(door);
  // No set holds the size 77, so it works as a marker: still 77 after a frame means no look was
  // applied, while 10 means the normal set was applied again.
  cursor->SetSize(77.0f);
  Frame(wall);  // off the door (default look applied), on the wall: default again, not applied
  EXPECT_EQ(cursor->GetRolledOverAgent(), wall);
  EXPECT_EQ(cursor->GetCurrentProperties().GetHandleObjectInfo(), normal.GetHandleObjectInfo());
  EXPECT_EQ(cursor->GetSize(), 10.0f);
  // The marker is set again while the cursor is on the wall. The wall has no look of its own, but
  // leaving it must still apply the default, which brings 77 back to 10.
  cursor->SetSize(77.0f);
  Frame(wall);
  Frame(nullptr);
  EXPECT_EQ(cursor->GetSize(), 10.0f);
}

TEST_F(RolloverTest, AnAgentDestroyedWhileRolledOverIsLeftWithoutACall) {
  Agent* a = MakeRolloverAgent("a");
  Run("RolloverSetRolledOnCallback('On') RolloverSetRolledOffCallback('Off')");
  Frame(a);
  Ptr<Agent> doomed(a);
  Agent::Destroy(doomed);
  // The cursor already answers null here, before another frame runs, so it does not hold on to an
  // agent that is gone.
  EXPECT_EQ(Cursor::GetFirst()->GetRolledOverAgent(), nullptr);
  Frame(nullptr);
  // No "off a" follows, since there is no agent left to pass to the callback.
  EXPECT_EQ(Log(), "on a");
}

// --- The script functions --------------------------------------------------------------------------

TEST_F(RolloverTest, TheCallbackSettersNameTheirCursor) {
  struct Row {
    const char* mLua;
    int32_t mCursors;
    const char* mOn0;
    const char* mOn1;
    const char* mOff0;
  };
  // Each row gives the Lua text, the number of cursors to make and the names expected afterwards.
  // In the second row, two cursors exist and number 1 is named, so "F" lands on cursor 1 and
  // cursor 0 stays empty. A negative number or one past the last cursor changes nothing.
  const Row rows[] = {
      {"RolloverSetRolledOnCallback('F')", 1, "F", "", ""},
      {"RolloverSetRolledOnCallback('F', 1)", 2, "", "F", ""},
      {"RolloverSetRolledOnCallback('F', 1)", 1, "", "", ""},  // no cursor 1: nothing
      {"RolloverSetRolledOnCallback('F', -1)", 2, "", "", ""},
      {"RolloverSetRolledOnCallback('F', nil)", 2, "F", "", ""},  // nil number reads as 0
      {"RolloverSetRolledOnCallback(12)", 1, "12", "", ""},
      {"RolloverSetRolledOnCallback('F') RolloverSetRolledOnCallback(nil)", 1, "", "", ""},  // nil clears
      {"RolloverSetRolledOnCallback('F') RolloverSetRolledOnCallback({})", 1, "", "", ""},
      {"RolloverSetRolledOffCallback('G')", 1, "", "", "G"},
      {"RolloverSetRolledOffCallback('G', 5)", 2, "", "", ""},
  };
  for (const Row& row : rows) {
    // New cursors for each row keep a name set by one row from passing the next.
    Cursor::DestroyAll();
    Cursor::CreateFirst();
    while (Cursor::GetCount() < row.mCursors) Cursor::Create();
    // The trailing return gives "ok" only if the calls before it did not raise an error, so bad
    // arguments must be ignored quietly.
    EXPECT_TRUE(Do((std::string(row.mLua) + " return 'ok'").c_str()) == std::vector<std::string>{"ok"}) << row.mLua;
    EXPECT_STREQ(Cursor::Get(0)->GetRolledOnCallback().c_str(), row.mOn0) << row.mLua;
    EXPECT_STREQ(Cursor::Get(0)->GetRolledOffCallback().c_str(), row.mOff0) << row.mLua;
    // With a single cursor, Get(1) answers null and the mOn1 column is not checked.
    if (Cursor* second = Cursor::Get(1)) {
      EXPECT_STREQ(second->GetRolledOnCallback().c_str(), row.mOn1) << row.mLua;
    }
  }
}

TEST_F(RolloverTest, GetTextReadsOwnThenParentKeysAndAnswersNilOtherwise) {
  Handle<PropertySet> classSet = MakeSet("class.prop");
  // The text sits on the shared parent set only, so the agent "inherits" can answer "a door" just
  // by searching its parents.
  SetKey<String>(classSet, "Rollover Text", String("a door"));
  Agent* own = MakeSetUpAgent("own", Handle<PropertySet>());
  SetKey<String>(own->GetAgentPropertiesHandle(), "Rollover Text", String("the red door"));
  MakeSetUpAgent("inherits", classSet);
  MakeSetUpAgent("bare", Handle<PropertySet>());
  Agent* odd = MakeSetUpAgent("odd", Handle<PropertySet>());
  // The key exists here but holds a float, and this must read like a missing text rather than be
  // converted.
  SetKey<float>(odd->GetAgentPropertiesHandle(), "Rollover Text", 1.0f);
  struct Row {
    const char* mLua;
    const char* mResult;
  };
  const Row rows[] = {
      {"RolloverGetText('own')", "the red door"},
      {"RolloverGetText('inherits')", "a door"},
      {"RolloverGetText('bare')", "nil"},
      {"RolloverGetText('odd')", "nil"},
      {"RolloverGetText('nobody')", "nil"},
      {"RolloverGetText()", "nil"},
  };
  for (const Row& row : rows) {
    // The function is called twice in one chunk: once for its value and once for the number of
    // results. Both are needed to tell a returned nil from no result at all, because tostring
    // raises an error when it gets no argument. A missing text therefore gives "nil" and "1".
    const std::string lua = std::string("return tostring(") + row.mLua + "), select('#', " + row.mLua + ")";
    EXPECT_EQ(Do(lua.c_str()), (std::vector<std::string>{row.mResult, "1"})) << row.mLua;
  }
}

TEST_F(RolloverTest, TheEnableFunctionsSwapThePlainKeys) {
  const Color red(1, 0, 0, 1), blue(0, 0, 1, 1), green(0, 1, 0, 1), grey(0.5f, 0.5f, 0.5f, 1);
  // MakeRolloverAgent fills this handle with the agent's scene properties, a separate set from the
  // agent's own. Turning a rollover colour off reads from it.
  Handle<PropertySet> sceneProps;
  Agent* agent = MakeRolloverAgent("sign", Handle<PropertySet>(), &sceneProps);
  const Handle<PropertySet> props = agent->GetAgentPropertiesHandle();
  SetKey(props, "Rollover Text Color", red);
  SetKey(props, "Text Color", blue);
  SetKey(sceneProps, "Text Color", green);
  SetKey(props, "Rollover Text Background Color", grey);
  // The colour starts at -1 in each channel, which no set here holds, so a key that cannot be read
  // shows up in the comparison.
  auto color = [&](const char* key) {
    Color c(-1, -1, -1, -1);
    props.Get()->GetKeyValue<Color>(Symbol(key), &c, 1);
    return std::vector<float>{c.r, c.g, c.b, c.a};
  };
  auto rgba = [](const Color& c) { return std::vector<float>{c.r, c.g, c.b, c.a}; };

  // Enabling copies the rollover colour over the plain key, so the agent's blue is lost and not
  // kept anywhere for later.
  Run("RolloverEnableTextColor('sign', true)");
  EXPECT_EQ(color("Text Color"), rgba(red));
  Run("RolloverEnableTextColor('sign', false)");
  // Green, and not the earlier blue, shows that disabling takes the value from the scene
  // properties instead of undoing the copy.
  EXPECT_EQ(color("Text Color"), rgba(green)) << "back from the scene properties";
  Run("RolloverEnableTextColor('nobody', true)");
  EXPECT_EQ(color("Text Color"), rgba(green));

  Run("RolloverEnableTextBackgroundColor('sign', true)");
  EXPECT_EQ(color("Text Background Color"), rgba(grey));
  Run("RolloverEnableTextBackgroundColor('sign', false)");  // the scene properties have none
  // With no scene value to copy, the key keeps what enabling wrote, so the grey stays.
  EXPECT_EQ(color("Text Background Color"), rgba(grey));

  // Without its rollover key (the module default is removed), enable changes nothing.
  Agent* bare = MakeSetUpAgent("bare", Handle<PropertySet>());
  // Blue is written so that the check has a known value: an enable that copied a default or an
  // empty colour would replace it.
  SetKey(bare->GetAgentPropertiesHandle(), "Text Color", blue);
  Run("RolloverEnableTextColor('bare', true)");
  Color c;
  ASSERT_TRUE(bare->GetAgentProperties()->GetKeyValue<Color>(Symbol("Text Color"), &c, 1));
  EXPECT_EQ(rgba(c), rgba(blue));

  // The mesh: copied when it is a mesh handle; a value of another type is missing.
  const Handle<D3DMesh> rock(ResourceAddress("rock.d3dmesh"));
  const Handle<D3DMesh> tree(ResourceAddress("tree.d3dmesh"));
  SetKey(props, "Rollover Mesh", rock);
  SetKey(props, "D3D Mesh", tree);
  Run("RolloverEnableRolloverMesh('sign', true)");
  Handle<D3DMesh> mesh;
  ASSERT_TRUE(props.Get()->GetKeyValue<Handle<D3DMesh>>(Symbol("D3D Mesh"), &mesh, 1));
  // The two meshes are told apart by name, so neither needs to be loaded for this check.
  EXPECT_EQ(mesh.GetObjectName(), Symbol("rock.d3dmesh"));
  SetKey<String>(props, "Rollover Mesh", String("rock.d3dmesh"));
  // The plain key is set back to the tree first. It would otherwise still hold the rock from the
  // call above, and a wrong copy could not be noticed.
  SetKey(props, "D3D Mesh", tree);
  Run("RolloverEnableRolloverMesh('sign', true)");
  ASSERT_TRUE(props.Get()->GetKeyValue<Handle<D3DMesh>>(Symbol("D3D Mesh"), &mesh, 1));
  EXPECT_EQ(mesh.GetObjectName(), Symbol("tree.d3dmesh"));
  // The function returns no value at all, not even nil, hence the count "0".
  EXPECT_EQ(Do("return select('#', RolloverEnableRolloverMesh('sign', false))"), std::vector<std::string>{"0"});
}

TEST_F(RolloverTest, ResetStatusRollsOnAgainWithoutARollOff) {
  Agent* a = MakeRolloverAgent("a");
  Run("RolloverSetRolledOnCallback('On') RolloverSetRolledOffCallback('Off')");
  Frame(a);
  EXPECT_EQ(Do("return select('#', RolloverResetStatus())"), std::vector<std::string>{"0"});
  // The reset only makes the cursor forget its agent. Nothing is called at this point, which the
  // log below confirms.
  EXPECT_EQ(Cursor::GetFirst()->GetRolledOverAgent(), nullptr);
  Frame(a);
  // The cursor never left the agent, yet "on a" appears twice: after the reset the next frame
  // treats the same agent as newly entered. An "off a" between the two would mean that the reset
  // had run the roll-off callback.
  EXPECT_EQ(Log(), "on a, on a");
}

}  // namespace
