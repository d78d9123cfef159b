// The Style agent module on a guard that inherits "module_style.prop": slot
// keys naming classes and groups of a guide, aliases and direct idles,
// non-persistent slots driven by a chore, the base idle, and the script
// functions of the group.
#include <gtest/gtest.h>

#include "animation/playback/Animation.h"
#include "animation/playback/AnimationManager.h"
#include "animation/values/KeyframedValue.h"
#include "animation/playback/PlaybackController.h"
#include "chore/ActingKeys.h"
#include "chore/ActingPaletteClassStatus.h"
#include "chore/Style.h"
#include "chore/StyleGuide.h"
#include "containers/Periodic.h"
#include "platform/base/OnesTable.h"
#include "scene/SceneTestSupport.h"
#include "types/EngineTypeRegistration.h"
#include "ActingTestSupport.h"
#include "resources/DataStreamFile.h"
#include "resources/ResourceDirectory.h"
#include "../resources/LocationTestSupport.h"

namespace stylemoduletest {

namespace {

using PC = PlaybackController;
using Status = ActingPaletteClass::PaletteClassStatus;

// Fixture for an agent named Guard whose properties inherit the Style module's, with a cached
// guide "bob.style". The guide has one class, Happy, whose default group idles on smile.anm and
// whose group Big idles on grin.anm. Tests write the agent's keys as text and then read the slot's
// latest status, so they go through the key callbacks and not straight into the module.
class StyleModuleTest : public scenetest::SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    RegisterEngineTypes();
    InitOnesTable();
    // The module properties have to be loaded before LoadedModuleProps can return them, and the
    // guard needs them as a parent before MakeModule, since an agent without that parent gets no
    // Style module.
    LoadAgentModuleProps();
    mModuleProps = scenetest::LoadedModuleProps(eModule_Style);
    mGuard = MakeAgent("Guard");
    mProps = mGuard->GetAgentProperties();
    mProps->AddParent(mModuleProps, false, false, false, false);

    auto* guide = new StyleGuide;
    mHappy = guide->CreatePaletteClass(true);
    mHappy->mName = "Happy";
    mHappy->GetDefaultGroup()->mIdle.SetAnimation(MakeAnimation("smile.anm", 2.0f));
    mBig = mHappy->AddGroup(String("Big"));
    mBig->mIdle.SetAnimation(MakeAnimation("grin.anm", 2.0f));
    // From here the guide is reached through the cache by its name, which is how the slot keys and
    // script calls find it. mHappy and mBig are plain pointers into the guide, so they are good
    // only while it lives.
    mGuide = Cache().AddObject(ResourceAddress(Symbol("bob.style")), guide, GetTypeDescription<StyleGuide>());
    mWave = MakeAnimation("wave.anm", 1.0f);
  }
  // Statuses, manual control, persistence and the list of controllers are all static, so they
  // would carry over into the next test if they were not reset here. The handles are cleared
  // before the base fixture goes down, and released controllers are deleted once the scene is
  // gone.
  void TearDown() override {
    ActingPaletteClass::ClearAllStatuses();
    Style::SetManualControl(false);
    Style::SetPersistentBehavior(false, -1);
    PC::KillAll();
    mGuide.Clear();
    mWave.Clear();
    SceneFixture::TearDown();
    PC::DeleteReleased();
    ReleaseAgentModuleProps();
  }

  Handle<Animation> MakeAnimation(const char* name, float length) {
    auto* animation = new Animation;
    animation->mLength = length;
    HandleBase h = Cache().AddObject(ResourceAddress(Symbol(name)), animation, GetTypeDescription<Animation>());
    return Handle<Animation>(h);
  }
  // Writes a key on the guard and runs the pending callbacks at once, so when this returns the
  // module has already reacted and the test can check the result on the next line.
  template <class T>
  void Set(const Symbol& key, const T& value) {
    mProps->SetKeyValue<T>(key, &value, true);
    PropertySet::ProcessDeferredCallbacks();  // key callbacks run once per frame
  }
  void SetText(const Symbol& key, const char* text) { Set<String>(key, String(text)); }
  // Returns null when the agent got no module. Callbacks are flushed before the lookup, so work
  // queued by the creation is done before a test sets its first key.
  Style* MakeModule() {
    Style::CreateForAgent(mGuard.get(), mModuleProps);
    PropertySet::ProcessDeferredCallbacks();
    return Style::FindForAgent(mGuard.get());
  }
  // Slots count from 1 here but from 0 in the key arrays and in SetPersistentBehavior:
  // kStyleIdle[0] shows up as Latest(1), kStyleIdle[1] as Latest(2). The lookup goes by agent
  // name, so it still works after the guard is destroyed.
  static Status* Latest(int32_t slot) { return ActingPaletteClass::GetLatestStatus(slot, String("Guard")); }
  bool IdlesOn() {
    bool on = false;
    mProps->GetKeyValue<bool>(ActingKeys::kStyleIdlesOn, &on, 1);
    return on;
  }
  String Text(const Symbol& key) {
    String value;
    mProps->GetKeyValue<String>(key, &value, 1);
    return value;
  }

  Handle<PropertySet> mModuleProps;
  Ptr<Agent> mGuard;
  PropertySet* mProps = nullptr;
  HandleBase mGuide;
  Handle<Animation> mWave;
  ActingPaletteClass* mHappy = nullptr;
  ActingPaletteGroup* mBig = nullptr;
};

TEST_F(StyleModuleTest, OnlyAgentsInheritingTheModuleGetIt) {
  Ptr<Agent> stranger = MakeAgent("Stranger");
  Style::CreateForAgent(stranger.get(), mModuleProps);
  EXPECT_EQ(Style::FindForAgent(stranger.get()), nullptr);
  EXPECT_NE(MakeModule(), nullptr);
}

// All cases run on one module, so each starts from the slot as the case before left it. "Happy
// (Big)" comes twice to show that the slot can go back to a group it has left. Class names match
// without regard to case.
TEST_F(StyleModuleTest, PersistentIdleKeysNameAClassAndAGroupOfTheGuide) {
  Style::SetPersistentBehavior(true, -1);
  ASSERT_NE(MakeModule(), nullptr);
  Set<bool>(ActingKeys::kStyleIdlesOn, true);
  SetText(ActingKeys::kStyleGuide[0], "bob.txt");  // looks up bob.style
  const struct {
    const char* mpIdle;
    const ActingPaletteGroup* mpGroup;  // null: the slot is cleared
  } cases[] = {
      {"Happy (Big)", mBig},
      {"happy", mHappy->GetDefaultGroup()},
      {"Happy (Big)", mBig},
      {"Happy (Nope)", mHappy->GetDefaultGroup()},  // an unknown group: the default
      {"Sad", nullptr},                             // an unknown class clears the slot
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mpIdle);
    SetText(ActingKeys::kStyleIdle[0], c.mpIdle);
    Status* latest = Latest(1);
    ASSERT_NE(latest, nullptr);
    if (c.mpGroup) {
      EXPECT_EQ(latest->mpPaletteClass, mHappy);
      EXPECT_EQ(latest->mPaletteGroupUID, c.mpGroup->miUniqueID);
      EXPECT_EQ(latest->mhStyleGuide.GetObjectName(), Symbol("bob.style"));
    } else {
      // Clearing a slot does not remove its status. Latest still returns the one from the "Happy
      // (Nope)" case, so the state is what tells that it was let go.
      EXPECT_NE(latest->mState, Status::eState_FadingIn);
    }
  }
}

TEST_F(StyleModuleTest, AliasesAndAnimationsPlayDirectly) {
  Style::SetPersistentBehavior(true, 1);
  ASSERT_NE(MakeModule(), nullptr);
  Set<bool>(ActingKeys::kStyleIdlesOn, true);
  SetText(ActingKeys::kStyleGuide[1], "bob");
  SetText(ActingKeys::kUserIdle[1], "wave.anm");
  // The text is an alias: "User Idle 2" stands for whatever kUserIdle[1] holds, here wave.anm. As
  // that names an animation and not a class, the status plays it directly and its source is
  // eSource_Idle.
  SetText(ActingKeys::kStyleIdle[1], "User Idle 2");
  Status* latest = Latest(2);
  ASSERT_NE(latest, nullptr);
  EXPECT_EQ(latest->mSource, Status::eSource_Idle);
  EXPECT_EQ(latest->mIdle.GetName(), Symbol("wave.anm"));

  // Only the alias target changes; kStyleIdle[1] still reads "User Idle 2". The slot must be
  // resolved again, now to class Happy and group Big, so the source turns from idle to class.
  SetText(ActingKeys::kUserIdle[1], "Happy (Big)");  // re-applies the persistent slots
  latest = Latest(2);
  EXPECT_EQ(latest->mSource, Status::eSource_Class);
  EXPECT_EQ(latest->mPaletteGroupUID, mBig->miUniqueID);
}

// With no persistence and no controller driving the slot, its keys are ignored even though idles
// are on. Null means that no status was ever made, not that one has faded.
TEST_F(StyleModuleTest, WithoutPersistenceHandEditsDoNothing) {
  ASSERT_NE(MakeModule(), nullptr);
  Set<bool>(ActingKeys::kStyleIdlesOn, true);
  SetText(ActingKeys::kStyleGuide[0], "bob");
  SetText(ActingKeys::kStyleIdle[0], "Happy");
  EXPECT_EQ(Latest(1), nullptr);
}

TEST_F(StyleModuleTest, ASlotDrivenByAChoreClearsWhenTheChoreEnds) {
  Style* module = MakeModule();
  ASSERT_NE(module, nullptr);
  Ptr<PC> chore(new PC());
  // AddAnimatedValue makes the controller the owner of that slot key. It returns false only for
  // the second controller that asks for a key already taken; a key that belongs to no slot is
  // accepted. Taking the keys also turns "Style Idles On" on, though the test never sets it.
  EXPECT_TRUE(module->AddAnimatedValue(chore, ActingKeys::kStyleGuide[0]));
  EXPECT_TRUE(module->AddAnimatedValue(chore, ActingKeys::kStyleIdle[0]));
  PropertySet::ProcessDeferredCallbacks();
  EXPECT_TRUE(IdlesOn());
  Ptr<PC> other(new PC());
  EXPECT_FALSE(module->AddAnimatedValue(other, ActingKeys::kStyleIdle[0]));  // the first keeps it
  EXPECT_TRUE(module->AddAnimatedValue(other, Symbol("Walk Speed")));      // not a slot key

  // What the animation manager writes into the driven keys reaches the slot.
  SetText(ActingKeys::kStyleGuide[0], "bob");
  SetText(ActingKeys::kStyleIdle[0], "Happy (Big)");
  Status* status = Latest(1);
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->mPaletteGroupUID, mBig->miUniqueID);
  // Twenty steps of 0.05 play one second, so the release below acts on a status that has been
  // running and not on one just made.
  for (int i = 0; i < 20; ++i) {
    PC::UpdateAll(0.05f, 0.05f);
    Periodic::UpdateAll();
  }

  // Releasing the controller undoes everything it brought: idles go off, both slot keys are
  // emptied and the status starts to fade out. The status object stays, so the same pointer can be
  // compared at the end to show that the later edit made no new one.
  module->RemoveValuesOf(chore.get());
  PropertySet::ProcessDeferredCallbacks();
  EXPECT_FALSE(IdlesOn());
  EXPECT_TRUE(Text(ActingKeys::kStyleIdle[0]).empty());
  EXPECT_TRUE(Text(ActingKeys::kStyleGuide[0]).empty());
  EXPECT_EQ(status->mState, Status::eState_FadingOut);
  SetText(ActingKeys::kStyleIdle[0], "Happy");  // no longer driven: ignored
  EXPECT_EQ(Latest(1), status);
}

// The same through the animation manager: an animation whose style values
// key the slot plays on a controller; killing the controller ends the slot.
TEST_F(StyleModuleTest, TheAnimationManagerHandsStyleValuesToTheModule) {
  Style* module = MakeModule();
  ASSERT_NE(module, nullptr);
  Animation drive;
  drive.mLength = 1.0f;
  for (const Symbol& key : {ActingKeys::kStyleIdle[0], ActingKeys::kStyleGuide[0]}) {
    auto* value = new KeyframedValue<String>();
    // The value's name is the key it drives, and that is how it is matched to a slot's idle or
    // guide.
    value->mName = key;
    value->SetKind(AnimationManager::eKindProperty);
    value->mFlags |= AnimationValueInterfaceBase::eAnimValue_StyleValue;
    drive.AddValue(static_cast<AnimatedValueInterface<String>*>(value));
  }
  Ptr<PC> controller(new PC());
  controller->SetLength(1.0f);
  AnimationManager* manager = mGuard->GetNode()->GetOrCreateObjData<AnimationManager>(Symbol());
  ASSERT_NE(manager, nullptr);
  manager->mpAgent = mGuard;
  manager->ApplyAnimation(controller, &drive, -1);
  EXPECT_EQ(module->mIdleKeyControllers[0], controller);
  EXPECT_EQ(module->mGuideKeyControllers[0], controller);
  PropertySet::ProcessDeferredCallbacks();
  EXPECT_TRUE(IdlesOn());

  // Nobody calls RemoveValuesOf here. Killing the controller alone must make the module drop both
  // references and turn the idles off, after the callbacks have run.
  controller->Kill();
  PropertySet::ProcessDeferredCallbacks();
  EXPECT_FALSE(module->mIdleKeyControllers[0]);
  EXPECT_FALSE(module->mGuideKeyControllers[0]);
  EXPECT_FALSE(IdlesOn());
}

TEST_F(StyleModuleTest, AnAgentGoesWithItsDrivenSlotsAndBaseIdle) {
  AnimOrChore base;
  base.SetAnimation(mWave);
  // The base idle is set before the module exists, so the module has to pick it up from the
  // properties. It starts to play once the driven slot turns the idles on.
  Set<AnimOrChore>(ActingKeys::kStyleBaseIdle, base);
  Style* module = MakeModule();
  ASSERT_NE(module, nullptr);
  Ptr<PC> chore(new PC());
  module->AddAnimatedValue(chore, ActingKeys::kStyleGuide[0]);
  module->AddAnimatedValue(chore, ActingKeys::kStyleIdle[0]);
  PropertySet::ProcessDeferredCallbacks();
  SetText(ActingKeys::kStyleGuide[0], "bob");
  SetText(ActingKeys::kStyleIdle[0], "Happy");
  ASSERT_NE(Latest(1), nullptr);
  ASSERT_TRUE(module->mpBaseIdleController);

  Agent::Destroy(mGuard);
  // The properties went with the agent, so the pointer is cleared to keep Set and the other
  // helpers from being used on them.
  mProps = nullptr;
  EXPECT_NE(Latest(1)->mState, Status::eState_FadingIn);  // the slot was let go
  // The chore controller is still held after its agent is gone. These steps let controllers,
  // periodics and callbacks run on, to show that nothing left behind reaches for the destroyed
  // agent or module.
  for (int i = 0; i < 5; ++i) {
    PC::UpdateAll(0.05f, 0.05f);
    Periodic::UpdateAll();
    PropertySet::ProcessDeferredCallbacks();
  }
}

TEST_F(StyleModuleTest, ClosingEverySceneDeletesEveryStatus) {
  Style::SetPersistentBehavior(true, 0);
  ASSERT_NE(MakeModule(), nullptr);
  Set<bool>(ActingKeys::kStyleIdlesOn, true);
  SetText(ActingKeys::kStyleGuide[0], "bob");
  SetText(ActingKeys::kStyleIdle[0], "Happy");
  ASSERT_NE(Latest(1), nullptr);
  // Unlike clearing a slot or destroying the agent, which leave a status behind, this removes it
  // altogether, so Latest gives null.
  Scene::RemoveAllScenes();
  EXPECT_EQ(Latest(1), nullptr);
}

// Manual control makes every slot persistent without a call to SetPersistentBehavior. A chore may
// still take a slot key, but taking it does not turn idles on and releasing it does not turn them
// off: the key keeps the value it was given.
TEST_F(StyleModuleTest, ManualControlKeepsStyleIdlesOnAlone) {
  Style::SetManualControl(true);
  Style* module = MakeModule();
  ASSERT_NE(module, nullptr);
  for (int32_t slot = 0; slot < Style::kSlotCount; ++slot) EXPECT_TRUE(Style::IsPersistent(slot));
  Ptr<PC> chore(new PC());
  EXPECT_TRUE(module->AddAnimatedValue(chore, ActingKeys::kStyleIdle[2]));
  EXPECT_FALSE(IdlesOn());
  Set<bool>(ActingKeys::kStyleIdlesOn, true);
  module->RemoveValuesOf(chore.get());
  EXPECT_TRUE(IdlesOn());
}

TEST_F(StyleModuleTest, TheBaseIdlePlaysUnderEverythingWhileIdlesAreOn) {
  AnimOrChore base;
  base.SetAnimation(mWave);
  Set<AnimOrChore>(ActingKeys::kStyleBaseIdle, base);
  Style* module = MakeModule();
  ASSERT_NE(module, nullptr);
  EXPECT_FALSE(module->mpBaseIdleController);
  Set<bool>(ActingKeys::kStyleIdlesOn, true);
  // A reference of its own is needed because the module drops its pointer as soon as idles go off,
  // while the controller goes on fading out and is checked below.
  Ptr<PC> controller = module->mpBaseIdleController;
  ASSERT_TRUE(controller);
  EXPECT_EQ(controller->mPriority, Style::kBaseIdlePriority);
  EXPECT_FLOAT_EQ(controller->mFadeDuration, 0.5f);
  // One second of playback outlasts the 0.5 fade-in, so the fade-out begins from a finished fade.
  // Switching off then sets the longer duration of 1.5.
  for (int i = 0; i < 20; ++i) PC::UpdateAll(0.05f, 0.05f);
  Set<bool>(ActingKeys::kStyleIdlesOn, false);
  EXPECT_FALSE(module->mpBaseIdleController);
  EXPECT_TRUE(controller->HasFlag(PC::eFadingOut));
  EXPECT_FLOAT_EQ(controller->mFadeDuration, 1.5f);
}

TEST_F(StyleModuleTest, PersistenceSettingsByIndex) {
  const struct {
    int32_t mIndex;
    bool mExpected[Style::kSlotCount];
  } cases[] = {
      {-1, {true, true, true, true, true}},
      {5, {false, false, false, false, false}},
      {2, {false, false, true, false, false}},
  };
  for (const auto& c : cases) {
    // Each case starts with all slots off. Without this the first case, where -1 turns on all
    // five, would leak into the next, where index 5 is past the last slot and must change nothing.
    Style::SetPersistentBehavior(false, -1);
    Style::SetPersistentBehavior(true, c.mIndex);
    for (int32_t slot = 0; slot < Style::kSlotCount; ++slot) {
      EXPECT_EQ(Style::IsPersistent(slot), c.mExpected[slot]) << c.mIndex << " slot " << slot;
    }
  }
}

TEST_F(StyleModuleTest, ScriptsChangeAGroupIdleOfALoadedGuide) {
  // The handle is not kept, as the script finds the animation by name.
  MakeAnimation("nod.anm", 1.0f);
  // An empty group name means the default group. An unknown group fails here, whereas in a slot
  // key "Happy (Nope)" falls back to the default.
  const struct {
    const char* mpCall;
    bool mExpected;
    const ActingPaletteGroup* mpChanged;
  } cases[] = {
      {"StyleGuideSetMoodGroupIdle('bob', 'HAPPY', 'big', 'wave.anm')", true, mBig},  // ".style" added
      {"StyleGuideSetMoodGroupIdle('bob.style', 'Happy', '', 'nod.anm')", true, mHappy->GetDefaultGroup()},
      {"StyleGuideSetMoodGroupIdle('bob', 'Sad', '', 'wave.anm')", false, nullptr},
      {"StyleGuideSetMoodGroupIdle('bob', 'Happy', 'Nope', 'wave.anm')", false, nullptr},
      {"StyleGuideSetMoodGroupIdle('nobody', 'Happy', '', 'wave.anm')", false, nullptr},
      {"StyleGuideSetMoodGroupIdle('bob', 'Happy', 'Big', 'missing.anm')", false, nullptr},
      {"StyleGuideSetMoodGroupIdle('bob', 'Happy', 'Big', 'bob.style')", false, nullptr},  // not an idle
      {"StyleGuideSetMoodGroupIdle()", false, nullptr},
  };
  for (const auto& c : cases) {
    const AnimOrChore before = mBig->mIdle;
    Run((std::string("answer = ") + c.mpCall).c_str());
    lua_getglobal(L, "answer");
    EXPECT_EQ(lua_toboolean(L, -1) != 0, c.mExpected) << c.mpCall;
    lua_settop(L, 0);
    if (c.mpChanged) {
      EXPECT_NE(c.mpChanged->mIdle.GetName(), Symbol("grin.anm")) << c.mpCall;
    }
    if (!c.mExpected) {
      EXPECT_EQ(mBig->mIdle, before) << c.mpCall;
    }
  }
  // The first two calls set these idles and the six failing ones after them must leave both alone.
  EXPECT_EQ(mBig->mIdle.GetName(), Symbol("wave.anm"));
  EXPECT_EQ(mHappy->GetDefaultGroup()->mIdle.GetName(), Symbol("nod.anm"));
}

TEST_F(StyleModuleTest, TheModuleFileHoldsSeventeenEmptyKeysWithIdlesOff) {
  loctest::ScratchFolder folder;
  Ptr<ResourceConcreteLocation> location =
      ResourceConcreteLocation_Directory::FindOrCreate(Symbol("<Project>/"), folder.Sub(""), false);
  ASSERT_TRUE(location);
  ASSERT_TRUE(Style::WriteDefaultModuleProperties(location));
  const Ptr<DataStream> file =
      DataStreamFile_Posix::Open(folder.Sub("module_style.prop"), DataStreamFile_Posix::eAccess_Read,
                                 DataStreamFile_Posix::eDisposition_OpenExisting);
  PropertySet stored;
  ASSERT_EQ(actingtest::ReadObject(file, stored).mAnswer, 1);
  // The 17 keys are the idles switch, the base idle and 15 texts: an idle, a guide and a user idle
  // for each of five slots. The first slot's "Style Idle" and "Style Guide" carry no number, while
  // user idles count from 1.
  EXPECT_EQ(stored.GetNumKeys(false), 17);
  const bool* on = stored.GetKeyValuePtr<bool>(Symbol("Style Idles On"), false);
  ASSERT_NE(on, nullptr);
  EXPECT_FALSE(*on);
  for (const char* key : {"Style Idle", "Style Guide", "Style Idle2", "Style Guide2", "Style Idle3", "Style Guide3",
                          "Style Idle4", "Style Guide4", "Style Idle5", "Style Guide5", "User Idle 1", "User Idle 2",
                          "User Idle 3", "User Idle 4", "User Idle 5"}) {
    const String* text = stored.GetKeyValuePtr<String>(Symbol(key), false);
    ASSERT_NE(text, nullptr) << key;
    EXPECT_TRUE(text->empty()) << key;
  }
  const AnimOrChore* base = stored.GetKeyValuePtr<AnimOrChore>(Symbol("Style Base Idle"), false);
  ASSERT_NE(base, nullptr);
  EXPECT_EQ(base->GetName(), Symbol::EmptySymbol);
}

}  // namespace

}  // namespace stylemoduletest
