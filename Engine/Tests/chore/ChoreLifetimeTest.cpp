// What a chore's end may do to the world it plays in: a script thread
// waiting in ChorePlayAndWait, or an end callback of the chore's
// controller, that deletes the agent or closes the scene; and a controller
// killed while ChoreInst::UpdateAll runs; and the ends of a chore whose
// track follows a path, which must leave nothing behind. Under the address sanitizer these
// show any instance, agent or controller touched after it is gone.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ChoreDescription.h"
#include "ChoreTestSupport.h"
#include "animation/playback/AnimationManager.h"
#include "animation/playback/MixerFactories.h"
#include "animation/playback/PlaybackController.h"
#include "animation/values/CompressedPathBlockingValue.h"
#include "chore/Chore.h"
#include "chore/ChoreInst.h"
#include "handles/FunctionBase.h"
#include "handles/ObjectCacheManager.h"
#include "platform/base/OnesTable.h"
#include "scene/SceneTestSupport.h"
#include "script/ScriptObject.h"

namespace {

using PC = PlaybackController;

// A control curve that runs an action the first time it is evaluated at or
// after `mAt` seconds: the one place where a chore's frame update hands
// control to anything else.
class ActingCurve : public KeyframedValue<float> {
 public:
  void ComputeValue(void* pRecord, PlaybackController* controller, float time, const float* contribution) override {
    KeyframedValue<float>::ComputeValue(pRecord, controller, time, contribution);
    if (time < mAt || !mAction) return;
    std::function<void()> action = std::move(mAction);
    mAction = nullptr;
    action();
  }
  float mAt = 0.0f;
  std::function<void()> mAction;
};

class ChoreLifetimeTest : public scenetest::SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    choretest::RegisterPlaybackTypes();
    sFixture = this;
    lua_register(L, "TestCloseScene", [](lua_State* state) {
      sFixture->CloseScene();
      lua_settop(state, 0);
      return 0;
    });
    for (const char* name : {"Guard", "Cat", "Dog"}) MakeGlowingAgent(name);
    // One second; the agent's track drives a key, its contribution falling.
    for (const char* agent : {"Guard", "Cat", "Dog"}) {
      Cached("chore " + std::string(agent) + ".chore\nlength 1\nagent " + agent + "\ntrack " + agent +
             " agent\ncurve contribution 0=1 1=0\nproperty Glow float 0=0 1=1\n");
    }
  }
  void TearDown() override {
    PC::KillAll();
    SceneFixture::TearDown();
    PC::DeleteReleased();
    EXPECT_EQ(ChoreInst::GetList().GetCount(), 0);
    sFixture = nullptr;
  }

  // An agent whose "Glow" key the chores drive, starting at 0.
  void MakeGlowingAgent(const char* name) {
    Handle<PropertySet> record;
    MakeAgent(name, &record);
    scenetest::SetKey<float>(record, "Glow", 0.0f);
  }

  void PlayOuterAndGlow();                        // below
  void PlayOutAndLetGo(int frames);               // below
  Chore* Cached(const std::string& text) {
    auto* chore = static_cast<Chore*>(GetTypeDescription<Chore>()->New());
    std::string fileName, error;
    EXPECT_TRUE(ChoreDescription::Parse(text, *chore, fileName, error)) << error;
    Cache().AddObject(ResourceAddress(Symbol(fileName.c_str())), chore, GetTypeDescription<Chore>());
    return chore;
  }
  static void Frame() {
    PC::UpdateAll(0.1f, 0.1f);
    ChoreInst::UpdateAll();
    AnimationManager::UpdateAll(-2);
  }
  // The live root controller of that name (the newest), or null.
  static PC* FindRoot(const char* name) {
    PC* found = nullptr;
    for (PC* c = PC::GetList().GetHead(); c; c = PC::GetList().Next(c)) {
      if (!c->GetParent() && c->mName == Symbol(name) && !c->HasFlag(PC::eFinished)) found = c;
    }
    return found;
  }
  static PC* NewestRoot() {
    PC* found = nullptr;
    for (PC* c = PC::GetList().GetHead(); c; c = PC::GetList().Next(c)) {
      if (!c->GetParent()) found = c;
    }
    return found;
  }
  static std::string Eval(const char* expression) {
    DCArray<String> results = ScriptManager::DoString(String((std::string("return ") + expression).c_str()));
    return results.GetSize() > 0 ? std::string(results[0].c_str()) : std::string();
  }
  // Gives the named agent's chore track a contribution curve that acts at `at` seconds.
  ActingCurve* ActOn(const char* agent, float at, std::function<void()> action) {
    Chore* chore = static_cast<Chore*>(
        HandleBase::CreateForAddress(ResourceAddress(Symbol((std::string(agent) + ".chore").c_str())),
                                     GetTypeDescription<Chore>())
            .GetHandleObjectPointer());
    EXPECT_NE(chore, nullptr);
    ChoreResource* track = chore->GetResource(0);
    Ptr<AnimationValueInterfaceBase> old(track->FindControlValue(Symbol("contribution")));
    track->mControlAnimation.RemoveValue(old);
    auto* curve = new ActingCurve();
    AnimationValueInterfaceBase* base = static_cast<AnimatedValueInterface<float>*>(curve);
    base->mName = Symbol("contribution");
    base->mFlags = AnimationValueInterfaceBase::eAnimValue_Behaviour1;
    base->SetKind(2);
    curve->AddKey(0.0f, 1.0f, eTangentKnot);
    curve->AddKey(1.0f, 0.0f, eTangentKnot);
    curve->mAt = at;
    curve->mAction = std::move(action);
    track->mControlAnimation.AddValue(base);
    return curve;
  }


 public:
  static ChoreLifetimeTest* sFixture;
  // Closes the scene and, as closing an opened scene does, destroys its agents.
  void CloseScene() {
    mScene.Close();
    while (Agent* a = Agent::GetAllAgents().GetHead()) {
      Ptr<Agent> agent(a);
      Agent::Destroy(agent);
    }
  }
};

ChoreLifetimeTest* ChoreLifetimeTest::sFixture = nullptr;

// What PlayOuterAndGlow plays: the chore outer.chore, with a track of
// glow.anm and one of Cat.chore.
const char* const kPlayedNames[] = {"outer.chore", "glow.anm", "Cat.chore"};

bool IsCachedObject(const char* name) {
  HandleBase h = ObjectCacheManager::Get()->FindHandleObjectInfo(ResourceAddress(Symbol(name)));
  return h.GetHandleObjectInfo() && h.GetHandleObjectInfo()->mpObject != nullptr;
}

// Caches those three, then plays outer.chore and, on its own, glow.anm on
// Guard for three frames.
// `frames` frames, by which the chore and the animation have played to
// their ends; then the script lets go of both and every chore instance goes.
void ChoreLifetimeTest::PlayOutAndLetGo(int frames) {
  for (int i = 0; i < frames; ++i) Frame();
  EXPECT_EQ(Eval("tostring(ControllerIsPlaying(chore))"), "false");
  EXPECT_EQ(Eval("tostring(ControllerIsPlaying(anim))"), "false");
  Run("chore = nil anim = nil");
  Frame();
  PC::DeleteReleased();
  EXPECT_EQ(ChoreInst::GetList().GetCount(), 0);
}

void ChoreLifetimeTest::PlayOuterAndGlow() {
  auto* glow = static_cast<Animation*>(GetTypeDescription<Animation>()->New());
  glow->mLength = 1.0f;
  glow->AddValue(choretest::Base(choretest::Curve("Glow", 5, {{0.0f, 0.0f}, {1.0f, 1.0f}})));
  Cache().AddObject(ResourceAddress(Symbol("glow.anm")), glow, GetTypeDescription<Animation>());
  Cached("chore outer.chore\nlength 1\nagent Guard\ntrack glow.anm anm length 1\ntrack Cat.chore chore length 1\n");
  for (const char* name : kPlayedNames) EXPECT_TRUE(IsCachedObject(name)) << name;
  mScene.mbActive = true;
  Run("chore = ChorePlay('outer.chore') anim = PlayAnimation('Guard', 'glow.anm')");
  for (int i = 0; i < 3; ++i) Frame();
}

// An end callback of the chore's controller, bound to a plain function.
void DestroyGuardAtEnd(PlaybackController*) {
  Ptr<Agent> guard(Agent::FindAgent(Symbol("Guard")));
  Agent::Destroy(guard);
}
void CloseSceneAtEnd(PlaybackController*) { ChoreLifetimeTest::sFixture->CloseScene(); }

TEST_F(ChoreLifetimeTest, AWaitingThreadOrEndCallbackMayDeleteTheAgentOrCloseTheScene) {
  struct Case {
    const char* mpName;
    const char* mpAfterWait;                // run by the thread once the chore ends
    void (*mpEndCallback)(PlaybackController*);  // added to the chore's controller, or null
    bool mbGuardGone;
  } cases[] = {
      {"the thread deletes the agent", "TestDestroyAgent('Guard')", nullptr, true},
      {"the thread closes the scene", "TestCloseScene()", nullptr, true},
      {"an end callback deletes the agent", "", &DestroyGuardAtEnd, true},
      {"an end callback closes the scene", "", &CloseSceneAtEnd, true},
      {"the thread kills the chore again", "ControllerKill(ControllerFind('Guard.chore'))", nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mpName);
    if (!Agent::FindAgent(Symbol("Guard"))) {
      MakeGlowingAgent("Guard");
      mScene.mbActive = true;
    }
    Run("done = false");
    Run(("ThreadStart(function() ChorePlayAndWait('Guard.chore'); " + std::string(c.mpAfterWait) +
         "; done = true end)")
            .c_str());
    PC* controller = NewestRoot();
    ASSERT_NE(controller, nullptr);
    if (c.mpEndCallback) {
      controller->mEndReachedCallbacks.AddCallback(new FunctionImpl<void (*)(PlaybackController*)>(c.mpEndCallback));
    }
    for (int i = 0; i < 15; ++i) Frame();
    EXPECT_EQ(Eval("tostring(done)"), "true");
    EXPECT_EQ(Agent::FindAgent(Symbol("Guard")) == nullptr, c.mbGuardGone);
    PC::DeleteReleased();
    EXPECT_EQ(ChoreInst::GetList().GetCount(), 0);
  }
}

// A chore's frame update may end controllers: its own, one of an instance
// later in the list, or one whose waiting thread then closes the scene and
// so deletes released controllers and their instances. Instances after it
// are still updated that frame.
TEST_F(ChoreLifetimeTest, AControllerKilledDuringTheChoreUpdateLeavesTheOthersWhole) {
  struct Case {
    const char* mpName;
    const char* mpKilled;   // the chore whose controller the Guard's curve kills
    bool mbCloseScene;      // a thread waiting on that chore closes the scene
    bool mbRelease;         // the curve then destroys that chore's agent and deletes released controllers
  } cases[] = {
      {"its own controller", "Guard.chore", false, false},
      {"the next instance's controller", "Cat.chore", false, false},
      {"the next instance's, released at once", "Cat.chore", false, true},
      {"the next instance's, whose thread closes the scene", "Cat.chore", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mpName);
    for (const char* name : {"Guard", "Cat", "Dog"}) {
      if (!Agent::FindAgent(Symbol(name))) {
        Handle<PropertySet> record;
        MakeAgent(name, &record);
        scenetest::SetKey<float>(record, "Glow", 0.0f);
      }
    }
    mScene.mbActive = true;
    const std::string killed = c.mpKilled;
    const bool release = c.mbRelease;
    ActOn("Guard", 0.35f, [killed, release] {
      if (PC* victim = FindRoot(killed.c_str())) victim->Kill();
      if (!release) return;
      Ptr<Agent> cat(Agent::FindAgent(Symbol("Cat")));
      Agent::Destroy(cat);
      ScriptManager::CollectGarbage(1);
      PC::DeleteReleased();
    });
    Run("ChorePlay('Guard.chore')");
    if (c.mbCloseScene) {
      Run("closed = false; ThreadStart(function() ChorePlayAndWait('Cat.chore'); TestCloseScene(); closed = true end)");
    } else {
      Run("ChorePlay('Cat.chore')");
    }
    Run("ChorePlay('Dog.chore')");
    PC* dog = NewestRoot();
    ASSERT_NE(dog, nullptr);
    Ptr<PC> dogHold(dog);
    // The kill comes in the fifth frame's chore update, at 0.4 s.
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(FindRoot(c.mpKilled), nullptr);
    if (c.mbCloseScene) {
      // The woken thread ran inside the update and closed the scene.
      EXPECT_EQ(Eval("tostring(closed)"), "true");
      EXPECT_EQ(Agent::FindAgent(Symbol("Guard")), nullptr);
    } else {
      // The Dog's instance, last in the list, was updated in that frame:
      // its track's contribution is the curve's at 0.4 s.
      PC* dogTrack = dog->mpFirstChild.get();
      ASSERT_NE(dogTrack, nullptr);
      EXPECT_NEAR(dogTrack->mContribution, 0.6f, 1e-4f);
      EXPECT_EQ(ChoreInst::GetList().GetCount(), 2);
      if (c.mbRelease) {
        EXPECT_EQ(Agent::FindAgent(Symbol("Cat")), nullptr);
      }
    }
    PC::KillAll();
    dogHold = nullptr;
    PC::DeleteReleased();
    EXPECT_EQ(ChoreInst::GetList().GetCount(), 0);
  }
}

// A path track attaches its path value to the track's controller until the
// track ends. The chore's end must end the track that way, whether the chore
// runs out or is killed: otherwise the attachment holds the track, the chore
// controller and its instance for good. Meanwhile the track follows the
// chore's activation.
TEST_F(ChoreLifetimeTest, AChoreWithAPathTrackLeavesNoControllerOrInstanceBehind) {
  auto* path = new CompressedPathBlockingValue();
  path->mName = Symbol("pathDistanceNode");
  path->SetKind(4);
  path->mAgentName = Symbol("Guard");
  path->AddKey(0.0f, Transform(), eTangentKnot);
  path->AddKey(1.0f, Transform(Quaternion(), Vector3(1, 0, 0)), eTangentKnot);
  auto* walk = new Animation();
  walk->mLength = 1.0f;
  walk->AddValue(static_cast<AnimatedValueInterface<Transform>*>(path));
  Cache().AddObject(ResourceAddress(Symbol("walkpath.anm")), walk, GetTypeDescription<Animation>());
  Chore* chore = Cached("chore walkpath.chore\nlength 1\nagent Guard\ntrack walkpath.anm anm length 1\n");
  PC::DeleteReleased();
  const int32_t before = PC::GetList().GetCount();
  for (int run = 0; run < 6; ++run) {
    const bool killed = run % 2 == 1;
    SCOPED_TRACE(killed ? "killed" : "run out");
    Ptr<PC> c(new PC());
    chore->CreateInstance(0, nullptr, c.get());
    c->Play();
    Frame();
    ASSERT_EQ(path->GetAttachmentCount(), 1);
    PC* track = c->mpFirstChild.get();
    ASSERT_NE(track, nullptr);
    EXPECT_TRUE(track->HasFlag(PC::ePlaying));
    c->Stop();
    EXPECT_FALSE(track->HasFlag(PC::ePlaying));
    c->Play();
    EXPECT_TRUE(track->HasFlag(PC::ePlaying));
    if (killed) {
      c->Kill();
    } else {
      for (int i = 0; i < 15 && !c->HasFlag(PC::eFinished); ++i) Frame();
    }
    ASSERT_TRUE(c->HasFlag(PC::eFinished));
    EXPECT_EQ(path->GetAttachmentCount(), 0);
    EXPECT_EQ(c->mEndReachedCallbacks.Count(), 0);  // every track took its end callback off
    EXPECT_EQ(c->mpFirstChild.get(), nullptr);
    c = nullptr;
    PC::DeleteReleased();
    EXPECT_EQ(PC::GetList().GetCount(), before);
  }
}

// A chore may end without a kill and without running out: faded out at
// once, or its looping controller's script object let go. Its end must still
// reach its instance, agent instances and tracks, so that nothing of it is
// left and its agent can go afterwards.
TEST_F(ChoreLifetimeTest, AChoreEndedWithoutAKillLeavesNoControllerOrInstanceBehind) {
  const struct {
    const char* mpName;
    const char* mpEnd;  // run while the chore plays
    bool mbRelease;     // then its script object is let go
  } cases[] = {
      {"faded out at once", "ControllerFadeOut(c, 0)", false},
      {"faded out with nothing left", "ControllerSetContribution(c, 0) ControllerFadeOut(c, 1)", false},
      {"a looping chore's script object released", "ControllerSetLooping(c, true)", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mpName);
    if (!Agent::FindAgent(Symbol("Guard"))) MakeGlowingAgent("Guard");
    mScene.mbActive = true;
    PC::DeleteReleased();
    const int32_t before = PC::GetList().GetCount();
    Run("c = ChorePlay('Guard.chore')");
    Frame();
    Frame();
    ASSERT_EQ(ChoreInst::GetList().GetCount(), 1);
    PC* chore = FindRoot("Guard.chore");
    ASSERT_NE(chore, nullptr);
    PC* track = chore->mpFirstChild.get();
    ASSERT_NE(track, nullptr);
    Ptr<PC> trackHold(track);
    Run(c.mpEnd);
    if (c.mbRelease) {
      Ptr<ScriptObject> wrapper = ScriptManager::FindScriptObject(chore);
      ASSERT_TRUE(wrapper);
      wrapper->SetObject(nullptr, nullptr);  // what letting the script object go does to its controller
    }
    Frame();
    EXPECT_EQ(ChoreInst::GetList().GetCount(), 0);
    EXPECT_TRUE(track->HasFlag(PC::eFinished)) << "the track ended with its chore";
    EXPECT_EQ(track->mpParent.get(), nullptr);
    trackHold = nullptr;
    Frame();
    EXPECT_EQ(PC::GetList().GetCount(), before) << "the controllers and with them the instance are gone";
    Ptr<Agent> guard(Agent::FindAgent(Symbol("Guard")));
    Agent::Destroy(guard);
    guard = nullptr;
    Frame();
    EXPECT_EQ(PC::GetList().GetCount(), before);
    Run("c = nil");
  }
}

// A track taken from its chore no longer ends with it: the chore's later end
// does not reach it.
TEST_F(ChoreLifetimeTest, ATrackTakenFromItsChoreNoLongerEndsWithIt) {
  Chore* chore = Cached("chore pair.chore\nlength 1\nagent Guard\ntrack Guard agent\nproperty Glow float 0=0 1=1\n");
  Ptr<PC> c(new PC());
  chore->CreateInstance(0, nullptr, c.get());
  c->Play();
  Frame();
  Ptr<PC> track(c->mpFirstChild.get());
  ASSERT_NE(track, nullptr);
  const int32_t bound = c->mEndReachedCallbacks.Count();
  track->SetParent(nullptr);
  EXPECT_EQ(c->mEndReachedCallbacks.Count(), bound - 1);
  c->Kill();
  EXPECT_FALSE(track->HasFlag(PC::eFinished));
  track->Kill();
  track = nullptr;
  c = nullptr;
  PC::DeleteReleased();
  EXPECT_EQ(ChoreInst::GetList().GetCount(), 0);
}

// A game flushes the cache (UnloadAll) between chapters, also while chores
// and animations play. What they read (the chore, its tracks' animations
// and nested chores, an animation played on its own) stays while they play;
// once they have finished, a flush frees all of it.
TEST_F(ChoreLifetimeTest, FlushingTheCacheWhileChoresAndAnimationsPlayFreesOnlyWhatNothingUses) {
  PlayOuterAndGlow();
  Cache().FlushAll();
  for (const char* name : kPlayedNames) EXPECT_TRUE(IsCachedObject(name)) << name << " went while in use";
  for (int i = 0; i < 4; ++i) Frame();
  Cache().FlushAll();
  PlayOutAndLetGo(15);
  Cache().FlushAll();
  for (const char* name : kPlayedNames) EXPECT_FALSE(IsCachedObject(name)) << name << " stayed after its use";
}

// A script reverting what plays (the chore, its track's animation and nested
// chore, an animation played on its own) is refused while they play, since
// they read those objects every frame; they play on to their ends.
TEST_F(ChoreLifetimeTest, RevertingChoresAndAnimationsWhileTheyPlayKeepsThem) {
  PlayOuterAndGlow();
  for (const char* name : kPlayedNames) {
    EXPECT_EQ(Eval((std::string("tostring(Revert('") + name + "'))").c_str()), "false") << name;
    EXPECT_TRUE(IsCachedObject(name)) << name << " went while in use";
  }
  PlayOutAndLetGo(20);
}

}  // namespace
