// Picking: the highest scene priority wins, then the nearest hit, then the
// earlier list entry; the candidate filter (hidden agents and scenes, scenes
// without input or camera, the camera's own agent, the game-selectable flag,
// the scene filter); window points ignore a box around the camera while
// logical points pick it at 0; the single-box tests; occlusion.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/program/Cursor.h"
#include "platform/FakeWindowBackend.h"
#include "platform/program/GameWindow.h"
#include "platform/program/InputMapper.h"
#include "scene/SelectableTestSupport.h"

namespace pickingtest {

namespace {

using namespace scenetest;
using Names = std::vector<std::string>;

class PickingTest : public SelectableFixture {
 protected:
  void SetUp() override {
    SelectableFixture::SetUp();
    CameraFor(&mScene);
    mOther.mName = "other";
    mOther.mbActive = true;
    CameraFor(&mOther);
  }
  static std::string PickedLogical(float x = 0.5f, float y = 0.5f, bool gameOnly = true, Scene* only = nullptr) {
    Selectable* s = Selectable::FindAtLogicalScreenPos(x, y, gameOnly, Ptr<Scene>(only));
    return s ? s->GetAgent()->GetName().c_str() : "-";
  }
  static std::string PickedWindow(bool gameOnly = true) {
    Selectable* s = Selectable::FindAtScreenPos(500, 500, gameOnly, nullptr);
    return s ? s->GetAgent()->GetName().c_str() : "-";
  }
  static Names AllLogical(bool gameOnly = true) {
    PickHitSet hits;
    Selectable::FindAllAtLogicalScreenPos(hits, 0.5f, 0.5f, gameOnly, nullptr);
    Names names;
    for (const PickHit& h : hits) names.emplace_back(h.mpAgent->GetName().c_str());
    return names;
  }

  // A game window with cursor 0 and input on, for the input mapper's
  // rollover events; the scripts run at once and write into "log".
  void StartInput() {
    mpWindow = std::make_unique<GameWindow>(std::make_unique<platformtest::FakeWindowBackend>(mWindowState));
    Cursor::CreateFirst();
    ScriptManager::SetRunAsThread(false);
    InputMapper::SetInputEnabled(true);
    Run("log = ''");
  }
  void StopInput() {
    InputMapper::Shutdown();
    InputMapper::ClearQueue();
    InputMapper::SetInputEnabled(false);
    Cursor::DestroyAll();
    mpWindow.reset();
  }
  // What the scripts logged since the last call.
  static std::string TakeLog() {
    std::string out;
    for (const String& s : ScriptManager::DoString(String("local l = log; log = ''; return l"))) out.append(s.c_str());
    return out;
  }

  Scene mOther;
  platformtest::FakeWindowBackend::State mWindowState;
  std::unique_ptr<GameWindow> mpWindow;
};

TEST_F(PickingTest, PriorityThenParameterThenListOrder) {
  mScene.mRenderPriority = 5;
  mOther.mRenderPriority = 3;
  MakeBoxAt("far", Vector3(0, 0, 30));
  MakeBoxAt("near", Vector3(0, 0, 10), &mOther);
  EXPECT_EQ(PickedLogical(), "far") << "the higher scene priority wins over the nearer hit";
  EXPECT_EQ(PickedWindow(), "far");
  EXPECT_EQ(AllLogical(), (Names{"near", "far"})) << "every hit, nearest first";

  mOther.mRenderPriority = 5;
  EXPECT_EQ(PickedLogical(), "near") << "equal priority: the nearer";
  MakeBoxAt("twin", Vector3(0, 0, 10), &mOther);  // same parameter as near, newer: earlier in the list
  EXPECT_EQ(PickedLogical(), "twin");
  EXPECT_EQ(AllLogical(), (Names{"twin", "far"})) << "one hit per parameter, the earlier entry";

  mScene.mRenderPriority = mOther.mRenderPriority = -10001;
  EXPECT_EQ(PickedLogical(), "-") << "below the lowest priority nothing is picked";
  EXPECT_EQ(AllLogical(), (Names{"twin", "far"})) << "the full search has no priority rule";
}

TEST_F(PickingTest, CameraInsideABox) {
  MakeBoxAt("around", Vector3(0, 0, 0), nullptr, 2.0f);
  MakeBoxAt("ahead", Vector3(0, 0, 10));
  EXPECT_EQ(PickedWindow(), "ahead") << "window points ignore a box the segment starts in";
  EXPECT_EQ(PickedLogical(), "around") << "logical points pick it at 0";
  EXPECT_EQ(AllLogical(), (Names{"around", "ahead"}));
  EXPECT_FALSE(Selectable::FindForAgent(Agent::FindAgent(Symbol("around")))->IsAtScreenPos(500, 500));
  EXPECT_TRUE(Selectable::FindForAgent(Agent::FindAgent(Symbol("around")))->IsAtLogicalScreenPos(0.5f, 0.5f));
}

TEST_F(PickingTest, FilteredCandidatesAreNeverFoundButStillAnswerAlone) {
  Scene hiddenScene, inputless;
  hiddenScene.mName = "hidden";
  hiddenScene.mbHidden = true;
  inputless.mName = "inputless";
  inputless.mbInputEnabled = false;
  CameraFor(&hiddenScene);
  CameraFor(&inputless);
  struct Row {
    const char* mName;
    Scene* mScene;
  };
  const Row rows[] = {{"hidden agent", &mScene}, {"in hidden scene", &hiddenScene}, {"without input", &inputless}};
  for (const Row& row : rows) {
    Agent* agent = MakeBoxAt(row.mName, Vector3(0, 0, 10), row.mScene);
    if (row.mScene == &mScene) agent->mbHidden = true;
    EXPECT_EQ(PickedLogical(), "-") << row.mName;
    EXPECT_EQ(PickedWindow(), "-") << row.mName;
    EXPECT_TRUE(AllLogical().empty()) << row.mName;
    EXPECT_TRUE(Sel(agent)->IsAtLogicalScreenPos(0.5f, 0.5f)) << row.mName;
    EXPECT_TRUE(Sel(agent)->IsAtScreenPos(500, 500)) << row.mName;
    Ptr<Agent> doomed(agent);
    Agent::Destroy(doomed);
  }

  // The camera's own agent: a box ahead of it in its own space.
  const Vector3 min(-0.5f, -0.5f, 9.5f), max(0.5f, 0.5f, 10.5f);
  Agent* holder = MakeSelectableAgent("camera holder", &min, &max);
  sCameras[&mScene].SetAgent(Ptr<Agent>(holder));
  EXPECT_EQ(PickedLogical(), "-");
  EXPECT_TRUE(Sel(holder)->IsAtLogicalScreenPos(0.5f, 0.5f));
  sCameras[&mScene].SetAgent(nullptr);
  EXPECT_EQ(PickedLogical(), "camera holder");
}

TEST_F(PickingTest, GameSelectableFlagAndSceneFilter) {
  const bool no = false;
  const Vector3 min(-0.5f, -0.5f, 9.5f), max(0.5f, 0.5f, 10.5f);
  MakeSelectableAgent("plain", &min, &max, nullptr, &no);
  EXPECT_EQ(PickedLogical(0.5f, 0.5f, true), "-");
  EXPECT_EQ(PickedLogical(0.5f, 0.5f, false), "plain");
  EXPECT_EQ(PickedWindow(false), "plain");
  EXPECT_EQ(AllLogical(false), (Names{"plain"}));

  MakeBoxAt("elsewhere", Vector3(0, 0, 5), &mOther);
  EXPECT_EQ(PickedLogical(0.5f, 0.5f, false), "elsewhere");
  EXPECT_EQ(PickedLogical(0.5f, 0.5f, false, &mScene), "plain") << "the scene filter";
  EXPECT_EQ(PickedLogical(0.9f, 0.5f, false), "-") << "off to the side";
}

TEST_F(PickingTest, NoCameraOrNoAgentAnswersNothing) {
  Agent* agent = MakeBoxAt("box", Vector3(0, 0, 10));
  Selectable bare;  // no agent: skipped everywhere
  sCameras.clear();
  EXPECT_EQ(PickedLogical(), "-");
  EXPECT_EQ(PickedWindow(), "-");
  EXPECT_TRUE(AllLogical().empty());
  EXPECT_FALSE(Sel(agent)->IsAtLogicalScreenPos(0.5f, 0.5f));
  EXPECT_FALSE(Sel(agent)->IsAtScreenPos(500, 500));
  EXPECT_FALSE(Selectable::IsOccluded(Ptr<Agent>(agent)));
  EXPECT_FALSE(bare.IsAtLogicalScreenPos(0.5f, 0.5f));
  CameraFor(&mScene);
  EXPECT_EQ(PickedLogical(), "box");
  EXPECT_FALSE(bare.IsAtScreenPos(500, 500));
}

TEST_F(PickingTest, Occlusion) {
  Agent* target = MakeBoxAt("target", Vector3(0, 0, 20));
  const Ptr<Agent> t(target);
  EXPECT_FALSE(Selectable::IsOccluded(t)) << "nothing in front";
  target->mbHidden = true;
  EXPECT_TRUE(Selectable::IsOccluded(t)) << "hidden";
  target->mbHidden = false;

  struct Row {
    const char* mName;
    Vector3 mPosition;
    float mHalf;
    bool mOccludes;
  };
  const Row rows[] = {
      {"wall in front", Vector3(0, 0, 10), 2.0f, true},
      {"small in front", Vector3(0, 0, 10), 0.1f, false},     // covers only part of the outline
      {"beside", Vector3(3, 0, 10), 2.0f, false},             // in front, off to the side
      {"wall behind", Vector3(0, 0, 40), 20.0f, false},       // covers it on screen, but farther
  };
  for (const Row& row : rows) {
    Agent* other = MakeBoxAt(row.mName, row.mPosition, nullptr, row.mHalf);
    NextFrame();
    EXPECT_EQ(Selectable::IsOccluded(t), row.mOccludes) << row.mName;
    Ptr<Agent> doomed(other);
    Agent::Destroy(doomed);
  }

  // An occluder of another scene, or one that is not game-selectable, does not count.
  Agent* wall = MakeBoxAt("other wall", Vector3(0, 0, 10), &mOther, 2.0f);
  NextFrame();
  EXPECT_FALSE(Selectable::IsOccluded(t));
  Ptr<Agent> doomed(wall);
  Agent::Destroy(doomed);
  wall = MakeBoxAt("wall", Vector3(0, 0, 10), nullptr, 2.0f);
  Change(wall->GetAgentPropertiesHandle(), "Game Selectable", false);
  NextFrame();
  EXPECT_FALSE(Selectable::IsOccluded(t));
  Change(wall->GetAgentPropertiesHandle(), "Game Selectable", true);
  NextFrame();
  EXPECT_TRUE(Selectable::IsOccluded(t));
}

TEST_F(PickingTest, OcclusionOfBoxesAroundOrBehindTheCamera) {
  Agent* around = MakeBoxAt("around", Vector3(0, 0, 0), nullptr, 3.0f);
  MakeBoxAt("wall", Vector3(0, 0, 1.5f), nullptr, 1.0f);
  NextFrame();
  EXPECT_FALSE(Selectable::IsOccluded(Ptr<Agent>(around))) << "the camera stands in its own box";

  // Off screen (no hull): any nearer box with a hull on the line hides it.
  Agent* behind = MakeBoxAt("behind", Vector3(0, 0, -20));
  const Vector3 min(-1, -1, -10), max(1, 1, 1);
  MakeSelectableAgent("straddling", &min, &max);
  NextFrame();
  EXPECT_TRUE(Selectable::IsOccluded(Ptr<Agent>(behind)));
}

// --- The game window's picking ---------------------------------------------------------------------

TEST_F(PickingTest, GameWindowPicksOnlyWhileActive) {
  Agent* box = MakeBoxAt("box", Vector3(0, 0, 10));
  Agent* aside = MakeBoxAt("aside", Vector3(0, 30, 10));
  EXPECT_EQ(GameWindow::PickAt(500, 500, true), nullptr) << "no window";
  platformtest::FakeWindowBackend::State state;
  auto window = std::make_unique<GameWindow>(std::make_unique<platformtest::FakeWindowBackend>(state));
  Cursor::CreateFirst();
  EXPECT_EQ(GameWindow::PickAt(500, 500, true), box);
  EXPECT_EQ(GameWindow::PickUnderCursor(0, true), box);
  EXPECT_EQ(GameWindow::PickUnderCursor(1, true), nullptr) << "no such cursor";
  EXPECT_TRUE(GameWindow::HitTestAgentUnderCursor(box, 0));
  EXPECT_FALSE(GameWindow::HitTestAgentUnderCursor(box, 3));
  EXPECT_FALSE(GameWindow::HitTestAgentUnderCursor(aside, 0));
  EXPECT_EQ(GameWindow::PickAtEx(0.5f, 0.5f, true, nullptr), box);
  EXPECT_TRUE(GameWindow::HitTestAgent(box, 0.5f, 0.5f));
  EXPECT_FALSE(GameWindow::HitTestAgent(aside, 0.5f, 0.5f));
  EXPECT_FALSE(GameWindow::HitTestAgent(nullptr, 0.5f, 0.5f));
  // The bounds test: the point inside the box's outline on the screen.
  Agent* behind = MakeBoxAt("behind", Vector3(0, 0, -20));
  const struct {
    Agent* agent;
    float x, y;
    bool inside;
  } bounds[] = {
      {box, 0.5f, 0.5f, true}, {box, 0.9f, 0.5f, false}, {aside, 0.5f, 0.5f, false},
      {behind, 0.5f, 0.5f, false},  // out of view: no outline
      {nullptr, 0.5f, 0.5f, false},
  };
  for (const auto& b : bounds) EXPECT_EQ(GameWindow::HitTestAgentBounds(b.agent, b.x, b.y), b.inside) << b.x;

  state.mFocus = false;
  EXPECT_EQ(GameWindow::PickAt(500, 500, true), nullptr) << "an inactive window picks nothing";
  EXPECT_EQ(GameWindow::PickAtEx(0.5f, 0.5f, true, nullptr), box) << "logical points need no window";
  Cursor::DestroyAll();
}

TEST_F(PickingTest, InputMapperReportsTheAgentUnderTheCursor) {
  Agent* a = MakeBoxAt("a", Vector3(0, 0, 10));
  Agent* b = MakeBoxAt("b", Vector3(0, 30, 10));
  StartInput();
  Run("function On(e) log = log .. 'on ' end\n"
      "function Off(e) log = log .. 'off ' end");
  InputMapper mapper;
  mapper.AddMapping(InputMapper::kCodeRollover, 0, String("On"), -1);
  mapper.AddMapping(InputMapper::kCodeRollover, 1, String("Off"), -1);
  auto log = &TakeLog;
  struct Step {
    const char* mWhat;
    Agent* mUnder;
    const char* mLog;
  };
  const Step steps[] = {
      {"a comes under the cursor", a, "on "},
      {"still a", a, ""},
      {"a leaves, b comes", b, "off on "},
      {"nothing", nullptr, "off "},
      {"nothing again", nullptr, ""},
  };
  InputMapper::Update();  // a is under the cursor before the mapper is listed
  mapper.SetActive(true);
  Run("log = ''");
  for (const Step& step : steps) {
    a->GetNode()->SetLocalPosition(step.mUnder == a ? Vector3(0, 0, 10) : Vector3(0, 30, 10));
    b->GetNode()->SetLocalPosition(step.mUnder == b ? Vector3(0, 0, 10) : Vector3(0, 30, 10));
    InputMapper::Update();
    EXPECT_EQ(log(), step.mLog) << step.mWhat;
    EXPECT_EQ(InputMapper::GetRolloverAgent(), step.mUnder) << step.mWhat;
  }
  // Reset: the agent still under the cursor is reported again.
  a->GetNode()->SetLocalPosition(Vector3(0, 0, 10));
  InputMapper::Update();
  log();
  Run("RolloverResetStatus()");
  EXPECT_EQ(InputMapper::GetRolloverAgent(), nullptr);
  InputMapper::Update();
  EXPECT_EQ(log(), "on ");
  StopInput();
  EXPECT_EQ(InputMapper::GetRolloverAgent(), nullptr);
}

// A mapping names its function after the agent: "<AGENT>" becomes the
// agent's name with its spaces made "_", and the handler gets the agent's
// table and name. An agent destroyed before delivery reaches nobody by name:
// the event then carries no agent and the name keeps "<AGENT>".
TEST_F(PickingTest, RolloverEventsCarryTheirAgentToTheMappedFunction) {
  Agent* door = MakeBoxAt("door left", Vector3(0, 0, 10));
  Agent* gate = MakeBoxAt("gate", Vector3(0, 30, 10));
  StartInput();
  Run("function door_left_On(e)\n"
      "  log = log .. 'on:' .. e.agentName .. ':' .. AgentGetName(e.agent) .. ':' .. e.code .. ' '\n"
      "end\n"
      "_G['<AGENT>_On'] = function(e) log = log .. 'none:' .. e.agentName .. ':' .. tostring(e.agent) .. ' ' end");
  InputMapper mapper;
  mapper.AddMapping(InputMapper::kCodeRollover, 0, String("<AGENT>_On"), -1);
  mapper.SetActive(true);
  auto log = &TakeLog;

  InputMapper::Update();  // listed; the door comes under the cursor
  EXPECT_EQ(log(), "on:door left:door left:800 ");
  Run("InputMapperQueueEvent(800, 0, 'door left')");  // a script names the agent
  InputMapper::Update();
  EXPECT_EQ(log(), "on:door left:door left:800 ");

  door->GetNode()->SetLocalPosition(Vector3(0, 30, 10));  // it leaves; nothing else comes
  InputMapper::Update();
  EXPECT_EQ(log(), "");
  // Deactivating and activating again resolves the name afresh.
  mapper.SetActive(false);
  mapper.SetActive(true);
  InputMapper::QueueEvent(InputMapper::kCodeRollover, 0, 0.5f, 0.5f, gate, -1, nullptr);
  Ptr<Agent> doomed(gate);
  Agent::Destroy(doomed);
  InputMapper::Update();
  EXPECT_EQ(log(), "none::nil ");

  StopInput();
}

}  // namespace

}  // namespace pickingtest
