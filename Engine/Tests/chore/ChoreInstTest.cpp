// Chore instances: tracks of one agent mixing by priority and contribution,
// the control curves driving track controllers, agent set-up through remaps,
// nested chores, the render delay at the end, killed controllers and the
// camera layer a chore gives a scene's own agent.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ChoreDescription.h"
#include "ChoreTestSupport.h"
#include "animation/playback/AnimationManager.h"
#include "animation/playback/MixerFactories.h"
#include "animation/skeleton/Skeleton.h"
#include "animation/skeleton/SkeletonInstance.h"
#include "animation/playback/PlaybackController.h"
#include "animation/playback/ResourceGroupInfo.h"
#include "animation/playback/AnimationNames.h"
#include "animation/playback/TransitionMap.h"
#include "animation/MixerTestSupport.h"
#include "core/LocalizationRegistry.h"
#include "chore/ChoreInst.h"
#include "chore/Procedural_LookAt.h"
#include "chore/WalkAnimator.h"
#include "gamelogic/EventLogMgr.h"
#include "handles/HandleObjectInfo.h"
#include "platform/base/OnesTable.h"
#include "text/language/LanguageResource.h"
#include "platform/program/GameEngine.h"
#include "render/scene/BlendMode.h"
#include "scene/CameraLayer.h"
#include "scene/CameraSceneSupport.h"
#include "scene/SceneTestSupport.h"

namespace {

using PC = PlaybackController;

class ChoreInstTest : public scenetest::SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    RegisterEngineTypes();
    mGuard = MakeAgent("Guard", &mRecord);
    scenetest::SetKey<float>(mRecord, "Glow", 0.0f);
  }
  void TearDown() override {
    PC::KillAll();
    SceneFixture::TearDown();
    PC::DeleteReleased();
    EXPECT_EQ(ChoreInst::GetList().GetCount(), 0);
  }

  // A chore read from a description and registered in the cache under its name.
  Chore* Cached(const char* text) {
    auto* chore = static_cast<Chore*>(GetTypeDescription<Chore>()->New());
    std::string fileName, error;
    EXPECT_TRUE(ChoreDescription::Parse(text, *chore, fileName, error)) << error;
    Cache().AddObject(ResourceAddress(Symbol(fileName.c_str())), chore, GetTypeDescription<Chore>());
    return chore;
  }
  Ptr<PC> Play(Chore* chore, const Map<String, String>* remap = nullptr) {
    Ptr<PC> c(new PC());
    chore->CreateInstance(0, remap, c.get());
    c->Play();
    return c;
  }
  static void Frame() {
    PC::UpdateAll(0.1f, 0.1f);
    ChoreInst::UpdateAll();
    AnimationManager::UpdateAll(-2);
  }
  float Glow() {
    float value = -1.0f;
    mGuard->GetRuntimeProperties()->GetKeyValue<float>(Symbol("Glow"), &value, 1);
    return value;
  }
  static ChoreInst* InstanceOf(const Ptr<PC>& c) { return c->GetObjData<ChoreInst>(Symbol()); }

  Ptr<Agent> mGuard;
  Handle<PropertySet> mRecord;
};

TEST_F(ChoreInstTest, TwoTracksOfOneAgentMixByPriorityAndContribution) {
  Chore* chore = Cached(R"(chore mix.chore
length 2
agent Guard
track high agent priority 5
curve contribution 0=0.25 2=0.25
property Glow float 0=2 2=2
track low agent priority 1
property Glow float 0=10 2=10
)");
  Ptr<PC> c = Play(chore);
  Frame();
  EXPECT_NEAR(Glow(), 8.0f, 1e-4f);  // 2 at 0.25 over 10
  c->Kill();
  Frame();
  EXPECT_NEAR(Glow(), 8.0f, 1e-4f);  // the last value written stays
}

TEST_F(ChoreInstTest, ControlCurvesDriveTheirTrackControllers) {
  Chore* chore = Cached(R"(chore curves.chore
length 4
agent Guard
track Guard agent length 2
curve contribution 0=0.5 4=0.5
curve additive 0=1 4=1
curve time 0=0.25 4=0.25
)");
  Ptr<PC> c = Play(chore);
  Frame();
  ChoreInst* inst = InstanceOf(c);
  ASSERT_NE(inst, nullptr);
  ASSERT_EQ(inst->GetAgentInstanceCount(), 1);
  ChoreAgentInst* agent = inst->GetAgentInstance(0);
  ASSERT_EQ(agent->mSyncValues[ChoreAgentInst::eSyncTime].size(), 1u);
  PC* track = agent->mSyncValues[ChoreAgentInst::eSyncTime][0].mpController.get();
  EXPECT_EQ(track->mContribution, 0.5f);
  EXPECT_EQ(track->mAdditiveMix, 0.0f);
  EXPECT_NEAR(track->mTime, 0.5f, 1e-5f);  // a quarter of 2 s
  EXPECT_EQ(track->mPriority, 1);
  EXPECT_EQ(track->GetParent().get(), c.get());
  EXPECT_EQ(c->mLength, 4.0f);
  EXPECT_EQ(c->mName, Symbol("curves.chore"));
}

// Each start adds one "Create Chore" datum, the chore's name, to the event
// open on the thread; with no event open nothing is recorded. Other datums
// the same event may take (a type description made at its first use records
// "Meta Class Initialized", and which are first used here depends on the
// tests run before) are not the chore's.
TEST_F(ChoreInstTest, EachStartRecordsTheChoreInTheCurrentEvent) {
  struct Datum {
    std::string mName;
    Symbol mValue;
    int32_t mLevel;
    uint32_t mFlags;
  };
  static std::vector<Datum> sData;
  sData.clear();
  EventLogMgr::SetSymbolDatumObserver([](const char* name, const Symbol& value, int32_t level, uint32_t flags) {
    if (std::string(name) != "Meta Class Initialized") sData.push_back({name, value, level, flags});
  });
  Chore* chore = Cached("chore wave.chore\nagent Guard\ntrack Guard agent\nproperty Glow float 0=1\n");
  EventLogMgr::BeginEvent(__FILE__, __LINE__);
  const Ptr<PC> first = Play(chore);
  const Ptr<PC> second = Play(chore);
  EventLogMgr::EndEvent();
  const Ptr<PC> outside = Play(chore);
  EventLogMgr::SetSymbolDatumObserver(nullptr);
  ASSERT_EQ(sData.size(), 2u);
  for (const Datum& d : sData) {
    EXPECT_EQ(d.mName, "Create Chore");
    EXPECT_EQ(d.mValue, Symbol("wave.chore"));
    EXPECT_EQ(d.mLevel, 10);
    EXPECT_EQ(d.mFlags, 0u);
  }
}

// A spoken line's track plays over the agent's other tracks as a voice track
// and carries the line's animation ("<id>.anm"), unless the line is silent or
// the track leaves animations out.
TEST_F(ChoreInstTest, ALineTrackCarriesItsAnimationUnlessSilentOrLeftOut) {
  auto* animation = new Animation();
  animation->mLength = 2.0f;
  animation->AddValue(choretest::Base(choretest::Curve("Glow", 5, {{0.0f, 4.0f}, {2.0f, 4.0f}})));
  Cache().AddObject(ResourceAddress(Symbol("7.anm")), animation, GetTypeDescription<Animation>());
  LanguageResource line;  // a database's line: the cache only refers to it
  line.SetId(7);
  line.mText = "Hello there";
  const HandleBase lineHandle =
      Cache().AddObject(ResourceAddress(Symbol("7.langres")), &line, GetTypeDescription<LanguageResource>());
  const struct {
    const char* mpName;
    uint32_t mLineFlags;
    uint32_t mTrackFlags;
    float mGlow;
  } cases[] = {
      {"spoken", 0, 0, 4.0f},
      {"silent", LanguageResource::eFlag_IsSilent, 0, 0.0f},
      {"no mouth animation", 0, 0x2, 0.0f},
      {"no line animation", 0, 0x400, 0.0f},
  };
  int32_t n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mpName);
    line.mFlags = Flags(c.mLineFlags);
    const float zero = 0.0f;
    mGuard->GetRuntimeProperties()->SetKeyValue<float>(Symbol("Glow"), &zero, true);
    Chore* chore = Cached(("chore line" + std::to_string(n++) + ".chore\nlength 2\nagent Guard\n").c_str());
    const int32_t track = chore->AddResource(Symbol("7.langres"), GetTypeDescription<LanguageResource>(), 0);
    chore->GetResource(track)->mFlags = Flags(c.mTrackFlags);
    chore->GetAgent(0)->AddResource(track);
    Ptr<PC> controller = Play(chore);
    Frame();
    ASSERT_TRUE(controller->mpFirstChild);
    EXPECT_EQ(controller->mpFirstChild->mPriority, 10000);
    EXPECT_TRUE(controller->mpFirstChild->HasFlag(0x2000));
    EXPECT_NEAR(Glow(), c.mGlow, 1e-5f);
    controller->Kill();
    Frame();
  }
  // A track's controller keeps its line loaded until the controller goes,
  // one frame after the last chore was killed.
  Frame();
  EXPECT_TRUE(Cache().UnloadObject(lineHandle));
}

TEST_F(ChoreInstTest, AgentsAreSetUpThroughTheRemap) {
  MakeAgent("Cat");
  struct Case {
    const char* mpName;
    const char* mpFrom;
    const char* mpTo;
    int32_t mInstances;
  } cases[] = {
      {"no remap", "", "", 1},
      {"mapped to __skip", "Guard", "__skip", 0},
      {"mapped to __SKIP (an ordinary name)", "Guard", "__SKIP", 0},  // no agent of that name
      {"a key differing in case does not apply", "guard", "__skip", 1},
      {"mapped to another agent", "Guard", "Cat", 1},
      {"mapped to nobody", "Guard", "Nobody", 0},
  };
  Chore* chore = Cached("chore setup.chore\nagent Guard\ntrack Guard agent\nproperty Glow float 0=1\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mpName);
    Map<String, String> remap;
    if (c.mpFrom[0]) remap[String(c.mpFrom)] = String(c.mpTo);
    Ptr<PC> controller = Play(chore, &remap);
    ChoreInst* inst = InstanceOf(controller);
    ASSERT_NE(inst, nullptr);
    EXPECT_EQ(inst->GetAgentInstanceCount(), c.mInstances);
    if (std::string(c.mpTo) == "Cat") {
      EXPECT_EQ(inst->RemapAgentName("Guard"), String("Cat"));  // A -> the agent's name
      EXPECT_EQ(inst->RemapAgentName("Cat"), String("Guard"));  // B -> A
      EXPECT_NE(inst->FindAgentInstance("Cat"), nullptr);
    }
    controller->Kill();
    Frame();
  }
}

TEST_F(ChoreInstTest, SceneNamesResolveToTheBottomScenesOwnAgent) {
  if (Scene::GetSceneList().GetHead()) GTEST_SKIP() << "another scene is listed";
  // The scene's own agent: the agent of the scene's record under its name.
  Ptr<Agent> room = MakeAgent("room");
  Scene::AgentInfo* record = mScene.AddAgentInfo(String("room"), Handle<PropertySet>(), Vector3(), Quaternion(), true);
  ASSERT_NE(record, nullptr);
  record->mpAgent = room;
  ASSERT_EQ(mScene.GetSceneAgent(), room.get());
  struct Case {
    const char* mpWhat;
    const char* mpName;     // the chore agent's name
    bool mbBottomScene;     // the fixture's scene is the bottom scene
    bool mbOrdinary;        // an agent of that very name exists
    bool mbReferenced;      // and carries the referenced-scene mark
    const char* mpPlayedBy;  // null: nobody
  } cases[] = {
      {"no agent of that name", "hall.scene", true, false, false, "room"},
      {"an ordinary agent of that name stays", "porch.scene", true, true, false, "porch.scene"},
      {"a referenced agent gives way", "attic.scene", true, true, true, "room"},
      {"the suffix is case-sensitive", "cellar.SCENE", true, false, false, nullptr},
      {"without a bottom scene only the name", "yard.scene", false, false, false, nullptr},
      {"without a bottom scene the named agent", "shed.scene", false, true, true, "shed.scene"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mpWhat);
    if (c.mbBottomScene) Scene::GetSceneList().InsertBefore(nullptr, &mScene);
    if (c.mbOrdinary) MakeAgent(c.mpName)->mbReferenced = c.mbReferenced;
    const std::string file = std::string("scene") + c.mpName + ".chore";
    Chore* chore = Cached(("chore " + file + "\nagent " + c.mpName + "\ntrack own agent\nproperty Glow float 0=1\n").c_str());
    Ptr<PC> controller = Play(chore);
    // The scene stays listed only inside the case: no assertion may leave it.
    ChoreInst* inst = InstanceOf(controller);
    const int32_t count = inst ? inst->GetAgentInstanceCount() : -1;
    EXPECT_EQ(count, c.mpPlayedBy ? 1 : 0);
    if (c.mpPlayedBy && count == 1) {
      EXPECT_EQ(inst->GetAgentInstance(0)->GetAgent()->GetName(), String(c.mpPlayedBy));
    }
    controller->Kill();
    Frame();
    if (c.mbBottomScene) Scene::GetSceneList().Remove(&mScene);
  }
}

TEST_F(ChoreInstTest, ANestedChorePlaysItsDefaultAgentOrTheRemappedOne) {
  Cached(R"(chore inner.chore
agent Default
track Default agent
property Glow float 0=1 1=1
agent Extra
track Extra agent
property Glow float 0=2 1=2
)");
  struct Case {
    const char* mpName;
    const char* mpRemap;
    float mGlow;
  } cases[] = {{"without a remap entry", "", 1.0f}, {"with Guard -> Extra", "remap Guard Extra\n", 2.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mpName);
    const std::string name = std::string("outer") + (c.mpRemap[0] ? "2" : "1") + ".chore";
    Chore* outer = Cached(("chore " + name + "\nlength 1\nagent Guard\ntrack inner.chore chore length 1\n" + c.mpRemap).c_str());
    Ptr<PC> controller = Play(outer);
    Frame();
    EXPECT_NEAR(Glow(), c.mGlow, 1e-5f);
    controller->Kill();
    Frame();
  }
}

TEST_F(ChoreInstTest, AChoreNestedInItselfIsNotStartedAgain) {
  Cached("chore a.chore\nagent Guard\ntrack b.chore chore length 1\ntrack Guard agent\nproperty Glow float 0=3\n");
  Chore* b = Cached("chore b.chore\nagent Guard\ntrack a.chore chore length 1\n");
  Ptr<PC> controller = Play(b);
  Frame();  // b plays a, whose track of b is skipped
  EXPECT_NEAR(Glow(), 3.0f, 1e-5f);
}

TEST_F(ChoreInstTest, TheEndRaisesTheRenderDelayOnceAndIsSafeAfterwards) {
  const int32_t before = GameEngine::GetRenderSkipCount();
  Chore* chore = Cached("chore end.chore\nrenderdelay 5\nagent Guard\ntrack Guard agent\nproperty Glow float 0=1\n");
  chore->mRenderDelay = before + 5;
  GameEngine::RaiseRenderSkipCount(before + 2);
  Ptr<PC> c = Play(chore);
  Frame();
  c->Kill();
  EXPECT_EQ(GameEngine::GetRenderSkipCount(), before + 5);
  c->Kill();  // the callback removed itself
  EXPECT_EQ(ChoreInst::GetList().GetCount(), 0);
  GameEngine::RaiseRenderSkipCount(before + 8);
  chore->mRenderDelay = before + 5;
  Ptr<PC> again = Play(chore);
  again->Kill();
  EXPECT_EQ(GameEngine::GetRenderSkipCount(), before + 8);
  for (int i = 0; i < 3; ++i) Frame();
  c = nullptr;
  again = nullptr;
  PC::DeleteReleased();
}

TEST_F(ChoreInstTest, ALookTrackTurnsTheHostJointTowardsItsTarget) {
  InitOnesTable();
  RegisterValueMixerFactories();
  // The guard gets a root, a neck 1 above it and a head 0.5 above the neck.
  Skeleton skeleton;
  choretest::GiveNeckAndHead(skeleton, mGuard.get());
  // The cat is 50 degrees to the right of the neck, where the private node sits.
  const float yaw = 50.0f * 3.14159265f / 180.0f;
  Ptr<Agent> cat = MakeAgent("Cat");
  cat->GetNode()->SetLocalPosition(Vector3(0, 1, 0) + Vector3(std::sin(yaw), 0, std::cos(yaw)) * 4.0f);

  Cache().AddObject(ResourceAddress(Symbol("watch.look")), new Procedural_LookAt(),
                    GetTypeDescription<Procedural_LookAt>());
  Chore* chore = Cached("chore watch.chore\nlength 2\nagent Guard\ntrack watch.look look\nlook Cat head private\n");
  Ptr<PC> c = Play(chore);
  Frame();
  SkeletonInstance* instance = SkeletonInstance::FindOn(mGuard.get());
  ASSERT_NE(instance, nullptr);
  instance->Update(false, true);
  SklNodeData* head = instance->FindNode(Symbol("head"));
  ASSERT_NE(head, nullptr);
  // Turned 30 degrees about the up axis: the default constraint's limit.
  Quaternion expected;
  expected.SetEuler(0.0f, 30.0f * 3.14159265f / 180.0f, 0.0f);
  const Quaternion got = head->GetNode()->GetGlobalTransform().mRot;
  const float dot = got.x * expected.x + got.y * expected.y + got.z * expected.z + got.w * expected.w;
  EXPECT_NEAR(std::fabs(dot), 1.0f, 1e-4f);
  c->Kill();
  Frame();
}

// Without the private node the look-at turns the host joint as one bone of
// the skeleton's pose: the pose mixer weighs that entry per bone.
TEST_F(ChoreInstTest, ALookTrackWithoutPrivateNodeTurnsTheJointInThePose) {
  InitOnesTable();
  RegisterValueMixerFactories();
  Skeleton skeleton;
  choretest::GiveNeckAndHead(skeleton, mGuard.get());
  const float yaw = -50.0f * 3.14159265f / 180.0f;
  Ptr<Agent> cat = MakeAgent("Cat");
  cat->GetNode()->SetLocalPosition(Vector3(0, 1.5f, 0) + Vector3(std::sin(yaw), 0, std::cos(yaw)) * 4.0f);

  Cache().AddObject(ResourceAddress(Symbol("stare.look")), new Procedural_LookAt(),
                    GetTypeDescription<Procedural_LookAt>());
  Chore* chore = Cached("chore stare.chore\nlength 2\nagent Guard\ntrack stare.look look\nlook Cat head\n");
  Ptr<PC> c = Play(chore);
  Frame();
  SkeletonInstance* instance = SkeletonInstance::FindOn(mGuard.get());
  ASSERT_NE(instance, nullptr);
  instance->Update(false, true);
  SklNodeData* head = instance->FindNode(Symbol("head"));
  ASSERT_NE(head, nullptr);
  Quaternion expected;
  expected.SetEuler(0.0f, -30.0f * 3.14159265f / 180.0f, 0.0f);
  const Quaternion got = head->GetNode()->GetGlobalTransform().mRot;
  const float dot = got.x * expected.x + got.y * expected.y + got.z * expected.z + got.w * expected.w;
  EXPECT_NEAR(std::fabs(dot), 1.0f, 1e-4f);
  c->Kill();
  Frame();
}

// Every handle type of the mixable list gets a mixer of its own on a chore
// agent; a handle type outside it is not taken.
TEST_F(ChoreInstTest, HandleTracksOfEveryMixableTypeGetAMixer) {
  Ptr<PC> controller = mixtest::Playing(0);
  {
    ChoreAgentInst inst;  // its mixers hold the values taken
    AddToChoreContext context;
    context.mpAgentInst = &inst;
    context.mpController = controller.get();
    const struct {
      AnimationValueInterfaceBase* mpValue;
      const char* mpMixer;
    } cases[] = {
        {new mixtest::FixedValue<Handle<BlendMode>>(Handle<BlendMode>()), "AnimationMixer<Handle<BlendMode>>"},
        {new mixtest::FixedValue<Handle<ResourceGroupInfo>>(Handle<ResourceGroupInfo>()),
         "AnimationMixer<Handle<ResourceGroupInfo>>"},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.mpMixer);
      c.mpValue->mName = Symbol(c.mpMixer);
      ASSERT_TRUE(inst.AddValue(context, c.mpValue));
      AnimationValueInterfaceBase* mixer =
          inst.mAnimation.FindValue(c.mpValue->mName, c.mpValue->GetValueType(), c.mpValue->GetKindByte());
      ASSERT_NE(mixer, nullptr);
      EXPECT_STREQ(mixer->GetTypeDescription()->GetTypeName().c_str(), c.mpMixer);
    }
    auto* other = new mixtest::FixedValue<Handle<LocalizationRegistry>>(Handle<LocalizationRegistry>());
    other->mName = Symbol("Registry");
    EXPECT_FALSE(inst.AddValue(context, other));
    delete other;
  }
  EXPECT_EQ(controller->mMixerEntries.GetCount(), 0);
}

// An agent instance keeps the agent's skeleton locked while it holds it, and
// a track's entries carry the transition map its properties name.
TEST_F(ChoreInstTest, AnAgentInstanceLocksTheSkeletonAndHandsTheTrackTransitionMapToItsMixers) {
  auto* skeleton = new Skeleton();
  Skeleton::Entry root;
  root.mJointName = Symbol("root");
  skeleton->mEntries.Add(root);
  skeleton->ComputeDerivedData();
  const Handle<Skeleton> handle(
      Cache().AddObject(ResourceAddress(Symbol("guard.skl")), skeleton, GetTypeDescription<Skeleton>()));
  skeleton->CreateInstance(mGuard.get(), Ptr<Node>(mGuard->GetNode()), handle);
  HandleObjectInfo* info = handle.GetHandleObjectInfo();
  ASSERT_NE(info, nullptr);
  const int32_t locks = info->GetLockCount();
  Ptr<PC> controller = mixtest::Playing(0);
  {
    ChoreAgentInst inst;
    inst.SetAgent(nullptr, mGuard.get());
    EXPECT_EQ(info->GetLockCount(), locks + 1);

    ChoreResource track;
    const Handle<TransitionMap> map{ResourceAddress(Symbol("walk.tmap"))};
    track.mResourceProperties.SetKeyValue<Handle<TransitionMap>>(AnimationNames::TransitionMapKey(), &map, true);
    ChoreResource plain;
    const struct {
      ChoreResource* mpTrack;
      const char* mpName;
      Symbol mMap;
    } cases[] = {{&track, "Mapped", Symbol("walk.tmap")}, {&plain, "Unmapped", Symbol()}};
    for (const auto& c : cases) {
      SCOPED_TRACE(c.mpName);
      AddToChoreContext context;
      context.mpAgentInst = &inst;
      context.mpController = controller.get();
      context.mpResource = c.mpTrack;
      auto* value = new mixtest::FixedValue<float>(1.0f);
      value->mName = Symbol(c.mpName);
      ASSERT_TRUE(inst.AddValue(context, value));
      auto* mixer = static_cast<AnimationMixerBase*>(inst.mAnimation.FindValue(value->mName));
      ASSERT_NE(mixer, nullptr);
      AnimationMixerValueInfo* entry = mixer->FindValueInfo(controller.get(), false);
      ASSERT_NE(entry, nullptr);
      EXPECT_EQ(entry->mhResource.GetObjectName(), c.mMap);
    }
  }
  EXPECT_EQ(info->GetLockCount(), locks);
}

// Becoming active with a placement ("absoluteNode") makes the agent's walk
// animator ignore the next move; without one the walk is left alone.
TEST_F(ChoreInstTest, ActivationWithAPlacementMakesTheWalkAnimatorIgnoreTheNextMove) {
  auto* walk = new WalkAnimator;
  ASSERT_TRUE(mGuard->GetNode()->AddObjData(walk, Symbol()));
  walk->SetAgent(mGuard);
  Ptr<PC> controller = mixtest::Playing(0);
  ASSERT_TRUE(controller->HasFlag(PC::eActive));
  for (const bool placed : {false, true}) {
    SCOPED_TRACE(placed ? "placed" : "not placed");
    walk->mbIgnoreNextMove = false;
    ChoreAgent agent;
    ChoreAgentInst inst;
    inst.SetAgent(&agent, mGuard.get());
    auto* value = new mixtest::FixedTransform(Transform(), 1.0f, 1.0f);
    value->mName = Symbol(placed ? "absoluteNode" : "relativeNode");
    ASSERT_TRUE(inst.mAnimation.AddValue(value));
    inst.OnControllerActiveChanged(controller.get());
    EXPECT_EQ(walk->mbIgnoreNextMove, placed);
  }
}

// An attachment goes to the joint of that name in the target's skeleton,
// else to the target agent itself: a node added to its skeleton instance or
// hung below its node by other means is no attach point.
TEST_F(ChoreInstTest, AnAttachmentTakesAJointOfTheTargetsSkeletonOrTheTargetItself) {
  Ptr<Agent> chair = MakeAgent("Chair");
  Skeleton skeleton;
  choretest::GiveNeckAndHead(skeleton, chair.get());
  SkeletonInstance* bones = SkeletonInstance::FindOn(chair.get());
  ASSERT_NE(bones, nullptr);
  Node* head = bones->FindNode(Symbol("head"))->GetNode();
  SkeletonInstance::AddedNode* prop = bones->GetAddedNode(Symbol("prop"), true);
  ASSERT_NE(prop, nullptr);
  prop->mJoint.GetNode()->mName = Symbol("prop");
  Ptr<Node> seat = Node::CreateNode();
  seat->mName = Symbol("seat");
  ASSERT_TRUE(seat->SetParent(chair->GetNode(), false));
  Node* guard = mGuard->GetNode();
  Node* home = guard->GetParent();
  Ptr<PC> on = mixtest::Playing(0);
  Ptr<PC> off(new PC());
  const struct {
    const char* mpNode;
    Node* mpExpected;
  } cases[] = {{"head", head}, {"", chair->GetNode()}, {"prop", chair->GetNode()},
               {"seat", chair->GetNode()}, {"tail", chair->GetNode()}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mpNode);
    ChoreAgent agent;
    agent.mAttachment.mbDoAttach = true;
    agent.mAttachment.mAttachTo = String("Chair");
    agent.mAttachment.mAttachToNode = String(c.mpNode);
    agent.mAttachment.mbAttachPreserveWorldPos = false;
    ChoreAgentInst inst;
    inst.SetAgent(&agent, mGuard.get());
    inst.OnControllerActiveChanged(on.get());
    EXPECT_EQ(guard->GetParent(), c.mpExpected);
    inst.OnControllerActiveChanged(off.get());
    EXPECT_EQ(guard->GetParent(), home);
  }
  seat->Detach(false);
}

TEST(FindElementAtTime, TakesTheLastElementNotAfterTheTime) {
  struct Keyed {
    float mTime;
    int mId;
  };
  std::vector<Keyed> none;
  EXPECT_EQ(FindElementAtTime(1.0f, none), nullptr);
  std::vector<Keyed> keys = {{1.0f, 0}, {2.0f, 1}, {2.0f, 2}, {4.0f, 3}};
  const struct {
    float mTime;
    int mId;
  } rows[] = {{0.5f, 0}, {1.0f, 0}, {1.5f, 0}, {2.0f, 2}, {3.9f, 2}, {4.0f, 3}, {100.0f, 3}};
  for (const auto& row : rows) {
    Keyed* found = FindElementAtTime(row.mTime, keys);
    ASSERT_NE(found, nullptr) << row.mTime;
    EXPECT_EQ(found->mId, row.mId) << row.mTime;
  }
}

// A chore that plays on a scene's own agent gives the scene a camera layer
// named after the chore while it plays, so the chore's "Active Camera" keys
// ("chore:agent") choose cameras of that layer; at the end the layer goes
// and the camera below is active again.
class ChoreCameraLayerTest : public scenetest::CameraSceneFixture {
 protected:
  void SetUp() override {
    CameraSceneFixture::SetUp();
    RegisterEngineTypes();
    mSceneModule = GetAgentModuleProps(eModule_Scene);
    mSceneModule.GetHandleObjectInfo()->SetObject(new PropertySet);
    mSceneModule.GetHandleObjectInfo()->SetFlags(HandleObjectInfo::eFlag_Loaded);
    scenetest::SetKey<String>(mSceneModule, "Active Camera", String());   // as the module's file has it
    mHall.mName = "hall";
    mHall.AddAgent(String("hall"), mSceneModule);
    for (const char* name : {"camA", "camB", "camC"}) mHall.AddAgent(String(name), mModule);
    mHall.InstantiateAgents();
  }
  void TearDown() override {
    PC::KillAll();
    mHall.Close();
    mHall.DeleteAllAgentInfos();
    mSceneModule.Clear();
    CameraSceneFixture::TearDown();
    PC::DeleteReleased();
    EXPECT_EQ(ChoreInst::GetList().GetCount(), 0);
  }
  Chore* Cached(const std::string& text) {
    auto* chore = static_cast<Chore*>(GetTypeDescription<Chore>()->New());
    std::string fileName, error;
    EXPECT_TRUE(ChoreDescription::Parse(text, *chore, fileName, error)) << error;
    Cache().AddObject(ResourceAddress(Symbol(fileName.c_str())), chore, GetTypeDescription<Chore>());
    return chore;
  }
  // A chore of the scene agent whose "Active Camera" key names a camera.
  Chore* Shot(const char* file, const char* activeCamera) {
    return Cached(std::string("chore ") + file + "\nlength 2\nagent hall\ntrack hall agent\nproperty \"Active Camera\" String 0=" +
                  activeCamera + " 2=" + activeCamera + "\n");
  }
  static Ptr<PC> Play(Chore* chore) {
    Ptr<PC> c(new PC());
    chore->CreateInstance(0, nullptr, c.get());
    c->Play();
    return c;
  }
  static void Frame() {
    PC::UpdateAll(0.1f, 0.1f);
    ChoreInst::UpdateAll();
    AnimationManager::UpdateAll(-2);
    PropertySet::ProcessDeferredCallbacks();
  }
  static Camera* Cam(const char* name) { return CameraOf(Agent::FindAgent(Symbol(name))); }
  std::vector<std::string> LayerNames() const {
    std::vector<std::string> names;
    for (CameraLayer* l = mHall.mCameraLayers.GetHead(); l; l = LinkedList<CameraLayer, 0>::Next(l))
      names.emplace_back(l->GetName().c_str());
    return names;
  }

  Handle<PropertySet> mSceneModule;
  Scene mHall;
};

TEST_F(ChoreCameraLayerTest, AChoreOnTheSceneAgentChoosesACameraOfItsOwnLayer) {
  ASSERT_NE(mHall.GetSceneAgent(), nullptr);
  mHall.PushCamera(Cam("camA"));
  ASSERT_EQ(mHall.GetActiveCamera(), Cam("camA"));
  Chore* shot = Shot("shot.chore", "shot.chore:camB");
  Ptr<PC> c = Play(shot);
  EXPECT_EQ(LayerNames(), (std::vector<std::string>{"shot.chore", "hall"}));
  Frame();
  EXPECT_EQ(mHall.GetActiveCamera(), Cam("camB"));
  EXPECT_EQ(mHall.mCameraLayers.GetHead()->GetTopCamera(), Cam("camB"));
  EXPECT_EQ(mHall.GetDefaultCameraLayer()->GetTopCamera(), Cam("camA")) << "the default layer is left alone";

  // A second play of the same chore has a layer of its own: ending it
  // leaves the first play's layer and camera in place.
  Ptr<PC> again = Play(Shot("again.chore", "again.chore:camC"));
  Frame();
  EXPECT_EQ(mHall.GetActiveCamera(), Cam("camC"));
  Ptr<PC> twin = Play(shot);
  EXPECT_EQ(LayerNames(), (std::vector<std::string>{"shot.chore", "again.chore", "shot.chore", "hall"}));
  twin->FadeOut(0.0f, PC::eFadeLinear);  // ended at once, without a kill
  EXPECT_EQ(LayerNames(), (std::vector<std::string>{"again.chore", "shot.chore", "hall"}));
  again->Kill();
  Frame();
  EXPECT_EQ(LayerNames(), (std::vector<std::string>{"shot.chore", "hall"}));
  EXPECT_EQ(mHall.GetActiveCamera(), Cam("camB"));

  c->Kill();
  EXPECT_EQ(LayerNames(), std::vector<std::string>{"hall"});
  EXPECT_EQ(mHall.GetActiveCamera(), Cam("camA"));
}

TEST_F(ChoreCameraLayerTest, OnlyTheScenesOwnAgentGetsALayer) {
  Ptr<PC> c = Play(Cached("chore pan.chore\nlength 1\nagent camA\ntrack camA agent\nproperty Glow float 0=1\n"));
  Frame();
  EXPECT_EQ(LayerNames(), std::vector<std::string>{"hall"});
  c->Kill();
}

}  // namespace
