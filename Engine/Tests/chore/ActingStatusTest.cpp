// The acting run time: statuses per style slot cross-fading on a fake clock
// (frames of PlaybackController::UpdateAll and the Periodic pass), the
// transition-time rules, dialog clean-up, and statuses outliving their agent
// or losing their class.
#include <gtest/gtest.h>

#include "animation/playback/AnimationManager.h"

#include "animation/playback/Animation.h"
#include "animation/playback/PlaybackController.h"
#include "chore/ActingKeys.h"
#include "chore/ActingPaletteClass.h"
#include "chore/ActingPaletteClassStatus.h"
#include "chore/Style.h"
#include "containers/Periodic.h"
#include "platform/program/GameEngine.h"
#include "platform/base/OnesTable.h"
#include "scene/SceneTestSupport.h"
#include "types/EngineTypeRegistration.h"

namespace {

using PC = PlaybackController;
using Status = ActingPaletteClass::PaletteClassStatus;

// Drives idles through activation, cross-fading and clean-up on a clock the tests advance by hand.
// Play and Clear both go through ActingPaletteClass::Activate, which keeps statuses per slot and
// agent name. A status exists as soon as Play returns, but it needs frames to get from fading in
// to in and to have its predecessor swept. The class under test has two groups, with idles of 6
// and 4 seconds, so that a change between them shows in the playing time. Statuses and controllers
// are global, so TearDown has to remove them before the scene goes.
class ActingStatusTest : public scenetest::SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    RegisterEngineTypes();
    InitOnesTable();
    auto* prefs = static_cast<PropertySet*>(GetTypeDescription<PropertySet>()->New());
    mPrefs = HandleTable::Get()->CreateHandleForObject(prefs, GetTypeDescription<PropertySet>(), true,
                                                       Symbol("prefs.prop"));
    mGuard = MakeAgent("Guard");
    mCook = MakeAgent("Cook");
    // The default group exists as soon as the class does, and a group ID of -1 leads to it.
    mA = mClass.GetDefaultGroup();
    mA->mIdle.SetAnimation(MakeAnimation("calm.anm", 6.0f));
    mB = mClass.AddGroup(String("Tense"));
    mB->mIdle.SetAnimation(MakeAnimation("tense.anm", 4.0f));
  }
  void TearDown() override {
    // The order matters: statuses go first, while their agents and class still exist, then the
    // controllers. The preferences handle must be empty before the base fixture tears down what it
    // refers to, and released controllers are deleted at the very end.
    ActingPaletteClass::ClearAllStatuses();
    PC::KillAll();
    mPrefs.Clear();
    SceneFixture::TearDown();
    PC::DeleteReleased();
  }

  // The animation has a length but no content, which is enough for timing. It is cached under its
  // name, so controllers can be recognised by that name.
  Handle<Animation> MakeAnimation(const char* name, float length) {
    auto* animation = new Animation;
    animation->mLength = length;
    HandleBase h = Cache().AddObject(ResourceAddress(Symbol(name)), animation, GetTypeDescription<Animation>());
    return Handle<Animation>(h);
  }
  template <class T>
  void SetPref(const Symbol& key, T value) {
    static_cast<PropertySet*>(mPrefs.GetHandleObjectPointer())->SetKeyValue<T>(key, &value, true);
  }
  // One frame of the fake clock.
  static void Frame(float dt) {
    // Controllers advance first, so the Periodic pass already sees the times and fades of this
    // frame.
    PC::UpdateAll(dt, dt);
    Periodic::UpdateAll();
  }
  static void Frames(float seconds, float dt = 0.05f) {
    // The small margin absorbs rounding in the repeated additions: 1 second in steps of 0.05 takes
    // 20 frames and not a 21st.
    for (float t = 0.0f; t < seconds - 1e-4f; t += dt) Frame(dt);
  }
  // Without a group the ID passed is -1, which selects the default group. The answer is false when
  // the activation is refused.
  bool Play(int32_t slot, const ActingPaletteGroup* group, const char* agent = "Guard", int32_t dialog = -1) {
    return ActingPaletteClass::Activate(slot, String(agent), Handle<StyleGuide>(), &mClass,
                                        group ? group->miUniqueID : -1, dialog);
  }
  // A null class asks for the slot's current idle to fade out.
  static bool Clear(int32_t slot, const char* agent = "Guard") {
    return ActingPaletteClass::Activate(slot, String(agent), Handle<StyleGuide>(), nullptr, -1, -1);
  }
  // The pointer is borrowed: it is good only until the status is swept or cleared, so tests must
  // not use an old one after frames that end its fade.
  static Status* Latest(int32_t slot, const char* agent = "Guard") {
    return ActingPaletteClass::GetLatestStatus(slot, String(agent));
  }
  // Statuses that are being faded over count as well, so a cross-fade shows as 2.
  static int32_t Count(int32_t slot, const char* agent = "Guard") {
    return ActingPaletteClass::CountStatuses(slot, String(agent));
  }

  HandleBase mPrefs;
  Ptr<Agent> mGuard;
  Ptr<Agent> mCook;
  ActingPaletteClass mClass;
  ActingPaletteGroup* mA = nullptr;
  ActingPaletteGroup* mB = nullptr;
};

TEST_F(ActingStatusTest, ActivatingThePlayingClassAndGroupAgainIsRefused) {
  ASSERT_TRUE(Play(1, nullptr));
  Status* first = Latest(1);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->mPaletteGroupUID, mA->miUniqueID);  // -1 names the default group
  EXPECT_EQ(first->mState, Status::eState_FadingIn);
  ASSERT_TRUE(first->mpController);
  EXPECT_EQ(first->mpController->mPriority, -600);
  EXPECT_TRUE(first->mpController->HasFlag(PC::eLooping));

  // The default group is refused under either of its names, -1 or its own ID, even while it is
  // still fading in.
  EXPECT_FALSE(Play(1, nullptr));
  EXPECT_FALSE(Play(1, mA));
  Frames(1.0f);
  EXPECT_EQ(first->mState, Status::eState_In);
  EXPECT_FALSE(Play(1, mA));
  EXPECT_EQ(Count(1), 1);
}

TEST_F(ActingStatusTest, CrossFadeCarriesTheTimeOverAndRestoresThePriority) {
  ASSERT_TRUE(Play(1, mA));
  Frames(1.0f);
  Status* old = Latest(1);
  // What carries over is the fraction played, not the seconds: 3 of 6 is one half, and half of 4
  // is 2. Carrying seconds would give 3.
  old->mpController->SetTime(3.0f);  // 3 of 6 seconds

  ASSERT_TRUE(Play(1, mB));
  Status* fresh = Latest(1);
  ASSERT_NE(fresh, old);
  EXPECT_EQ(fresh->mpPreviousStatus, old);
  // During the cross-fade the newcomer sits one above the base of -600, so that it lies over the
  // idle it replaces.
  EXPECT_EQ(fresh->mPriority, -599);
  ASSERT_TRUE(fresh->mpController);
  EXPECT_NEAR(fresh->mpController->mTime, 2.0f, 1e-3f);  // half of the new 4 seconds
  EXPECT_EQ(Count(1), 2);

  Frames(1.0f);  // fade-in 0.5 s, then the old idle goes over 0.01 s
  EXPECT_EQ(fresh->mState, Status::eState_In);
  EXPECT_EQ(fresh->mpPreviousStatus, nullptr);
  // The priority must drop back once the old status is gone; otherwise every change would climb
  // one step further, to -598, -597 and so on.
  EXPECT_EQ(fresh->mPriority, -600);
  EXPECT_EQ(fresh->mpController->mPriority, -600);
  EXPECT_EQ(Count(1), 1);  // swept
}

TEST_F(ActingStatusTest, TransitionTimesFollowTheGroupsThenTheProject) {
  ActingPaletteGroup left;
  ActingPaletteGroup entered;
  const struct {
    float mLeft, mEntered;
    bool mHasLeft, mHasEntered;
    float mPreference;  // < 0: not set
    float mExpected;
  } cases[] = {
      {-1.0f, 2.0f, true, true, -1.0f, 2.0f},   // the entered group's override wins
      {1.0f, -1.0f, true, true, -1.0f, 1.0f},   // else the left group decides
      {-1.0f, -1.0f, true, true, -1.0f, 0.5f},  // neither: the project, 0.5 when missing
      {-1.0f, -1.0f, false, false, 0.7f, 0.7f},
      {-1.0f, 0.3f, false, true, 0.7f, 0.3f},
      {-5.0f, -1.0f, true, false, 0.8f, 0.8f},  // any negative override is none
      {1.5f, 0.0f, true, true, -1.0f, 0.0f},    // 0 is an override
  };
  for (const auto& c : cases) {
    // A preference stays set for the rows after it, so their order counts. The rows that expect
    // the default of 0.5 come before the first one that sets a value, and the last row's override
    // of 0 has to win over the 0.8 left behind.
    if (c.mPreference >= 0.0f) SetPref<float>(ActingKeys::kStyleIdleTransitionTime, c.mPreference);
    left.mIdleTransitionTimeOverride = c.mLeft;
    entered.mIdleTransitionTimeOverride = c.mEntered;
    EXPECT_FLOAT_EQ(ActingPaletteClass::GetGroupTransitionTime(c.mHasLeft ? &left : nullptr,
                                                               c.mHasEntered ? &entered : nullptr),
                    c.mExpected)
        << c.mLeft << " -> " << c.mEntered;
  }
}

TEST_F(ActingStatusTest, FadeTimesOfTheFirstIdleAndOfClearing) {
  SetPref<float>(ActingKeys::kStyleIdleTransitionInOverride, 0.3f);
  // The group's 2 seconds lose to the preference when fading in, yet its transition kind still
  // selects the curve. On clearing it is the other way round: the time comes from the group and
  // the curve is linear.
  mA->mIdleTransitionTimeOverride = 2.0f;
  mA->mIdleTransitionKind.mVal = ActingPaletteGroup::EnumIdleTransition::eTransitionEaseInOut;
  ASSERT_TRUE(Play(1, mA));
  Status* status = Latest(1);
  EXPECT_FLOAT_EQ(status->mpController->mFadeDuration, 0.3f);  // the in override beats the group
  EXPECT_EQ(status->mpController->mFadeCurve, PC::eFadeSmooth);
  Frames(0.5f);
  ASSERT_EQ(status->mState, Status::eState_In);

  ASSERT_TRUE(Clear(1));  // out override -1: the group's 2 s
  EXPECT_EQ(status->mState, Status::eState_FadingOut);
  EXPECT_FLOAT_EQ(status->mpController->mFadeDuration, 2.0f);
  EXPECT_EQ(status->mpController->mFadeCurve, PC::eFadeLinear);

  ASSERT_TRUE(Play(1, mB));
  Status* second = Latest(1);
  Frames(1.0f);
  SetPref<float>(ActingKeys::kStyleIdleTransitionOutOverride, 0.0f);
  // Holding the controller keeps it alive for the checks below, after the released status no
  // longer needs it.
  Ptr<PC> controller = second->mpController;
  ASSERT_TRUE(Clear(1));  // 0: finished at once
  EXPECT_EQ(second->mState, Status::eState_Released);
  EXPECT_TRUE(controller->HasFlag(PC::eFinished));
  // Its idle ended whole: the agent's animation manager let it go.
  AnimationManager* manager = mGuard->GetNode()->GetObjData<AnimationManager>(Symbol());
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(manager->mpControllers.count(controller), 0u);
}

TEST_F(ActingStatusTest, OneTitleHasAQuickChangeToAndFromClassB) {
  ActingPaletteClass b;
  b.mName = "b";
  b.GetDefaultGroup()->mIdle.SetAnimation(MakeAnimation("b.anm", 1.0f));
  // The row that goes from b to b needs a second group, because activating the playing class and
  // group again would be refused.
  ActingPaletteGroup* other = b.AddGroup(String("Other"));
  other->mIdle = b.GetDefaultGroup()->mIdle;
  mClass.mName = "a";
  Ptr<Agent> pollet = MakeAgent("POLLET");
  const struct {
    const char* mpGame;
    const char* mpAgent;
    ActingPaletteClass* mpFrom;
    ActingPaletteClass* mpTo;
    float mExpected;
  } cases[] = {
      {"VellickPollet1", "POLLET", &mClass, &b, 0.05f},
      {"VellickPollet1", "POLLET", &b, &mClass, 0.05f},
      {"VellickPollet1", "Guard", &mClass, &b, 0.5f},   // another agent
      {"VellickPollet1", "POLLET", &b, &b, 0.5f},       // both named b
      {"VellickPollet2", "POLLET", &mClass, &b, 0.5f},  // another game
  };
  for (const auto& c : cases) {
    GameEngine::SetGameName(c.mpGame);
    // Clearing between rows keeps an earlier row's status from being the one that is faded from.
    ActingPaletteClass::ClearAllStatuses();
    ASSERT_TRUE(ActingPaletteClass::Activate(1, String(c.mpAgent), Handle<StyleGuide>(), c.mpFrom, -1, -1));
    // No frame runs between the two activations, so the fade duration read below is the one chosen
    // for the change.
    ASSERT_TRUE(ActingPaletteClass::Activate(1, String(c.mpAgent), Handle<StyleGuide>(), c.mpTo,
                                             c.mpTo == c.mpFrom ? other->miUniqueID : -1, -1));
    Status* latest = Latest(1, c.mpAgent);
    ASSERT_TRUE(latest && latest->mpController);
    EXPECT_FLOAT_EQ(latest->mpController->mFadeDuration, c.mExpected) << c.mpGame << " " << c.mpAgent;
  }
  // The game name is global and would otherwise carry over into later tests; the statuses are
  // dropped while the local class b still exists.
  GameEngine::SetGameName("");
  ActingPaletteClass::ClearAllStatuses();
}

TEST_F(ActingStatusTest, InstantChangeStillFadesOverATinyTime) {
  mClass.mInstantChange = true;
  ASSERT_TRUE(Play(1, mA));
  // The duration is tiny but not 0, and far shorter than a frame of 0.05 seconds.
  EXPECT_FLOAT_EQ(Latest(1)->mpController->mFadeDuration, 1e-5f);
}

TEST_F(ActingStatusTest, ActivatingWhileTheSameIdleFadesOutRestartsIt) {
  ASSERT_TRUE(Play(1, mA));
  Frames(1.0f);
  Status* first = Latest(1);
  ASSERT_TRUE(Clear(1));
  ASSERT_EQ(first->mState, Status::eState_FadingOut);
  // A fifth of the 0.5 second fade-out has passed, so the idle is still partly in when it is asked
  // for again.
  Frames(0.1f);
  Ptr<PC> fading = first->mpController;

  ASSERT_TRUE(Play(1, mA));
  // The old status is turned around with a fresh controller, and a new status is also placed on
  // top with the old one as its predecessor, hence the count of 2.
  EXPECT_EQ(first->mState, Status::eState_FadingIn);
  ASSERT_TRUE(first->mpController);
  EXPECT_NE(first->mpController.get(), fading.get());  // the old one goes on fading by itself
  EXPECT_TRUE(fading->HasFlag(PC::eFadingOut));
  EXPECT_EQ(Count(1), 2);
  EXPECT_EQ(Latest(1)->mpPreviousStatus, first);

  Frames(1.0f);
  EXPECT_EQ(Count(1), 1);
  EXPECT_EQ(Latest(1)->mState, Status::eState_In);
  // Either sign will do for the end of the old fade: the controller is finished, or it no longer
  // contributes.
  EXPECT_TRUE(fading->HasFlag(PC::eFinished) || fading->mContribution == 0.0f);
}

TEST_F(ActingStatusTest, FixPopInLowersTheOldIdleOfSlotTwoOnly) {
  SetPref<bool>(ActingKeys::kFixPopInAdditiveIdles, true);
  for (int32_t slot : {1, 2, 3}) {
    ASSERT_TRUE(Play(slot, mA));
    Frames(1.0f);
    Status* old = Latest(slot);
    ASSERT_TRUE(Play(slot, mB));
    Status* fresh = Latest(slot);
    SCOPED_TRACE(slot);
    // Slot 1 raises the new idle to -599. Slot 2 instead keeps the new one at -600 and moves the
    // old one to -601, on its status and its controller alike. Slot 3 leaves both at -600.
    EXPECT_EQ(fresh->mPriority, slot == 1 ? -599 : -600);
    EXPECT_EQ(old->mPriority, slot == 2 ? -601 : -600);
    EXPECT_EQ(old->mpController->mPriority, slot == 2 ? -601 : -600);
  }
}

TEST_F(ActingStatusTest, SlotsOneToFiveHaveStatusesOthersNone) {
  // The values 0 and 6 lie just outside the valid range; a refused slot must not leave a status
  // behind either.
  for (int32_t slot : {0, 6, -1}) {
    EXPECT_FALSE(Play(slot, mA));
    EXPECT_EQ(Latest(slot), nullptr);
  }
  EXPECT_TRUE(Play(5, mA));
  EXPECT_NE(Latest(5), nullptr);
}

TEST_F(ActingStatusTest, AGroupWithoutAnIdleFinishesAtOnceWhenCleared) {
  ActingPaletteGroup* silent = mClass.AddGroup(String("Silent"));
  ASSERT_TRUE(Play(1, silent));
  Status* status = Latest(1);
  // With no animation there is nothing to fade, so the status is in from the start and has no
  // controller. Clearing it can then release it without waiting for a frame.
  EXPECT_EQ(status->mState, Status::eState_In);
  EXPECT_FALSE(status->mpController);
  ASSERT_TRUE(Clear(1));
  EXPECT_EQ(status->mState, Status::eState_Released);
}

TEST_F(ActingStatusTest, DirectIdlesAreRefusedOnlyWhenTheSameIsLatest) {
  AnimOrChore wave;
  wave.SetAnimation(MakeAnimation("wave.anm", 2.0f));
  EXPECT_TRUE(ActingPaletteClass::ActivateIdle(1, String("Guard"), wave, -1));
  Status* status = Latest(1);
  EXPECT_EQ(status->mSource, Status::eSource_Idle);
  EXPECT_EQ(status->mpController->mName, Symbol("wave.anm"));
  Frames(1.0f);
  ASSERT_TRUE(ActingPaletteClass::ActivateIdle(1, String("Guard"), AnimOrChore(), -1));  // empty: fades out
  EXPECT_EQ(status->mState, Status::eState_FadingOut);
  // For direct idles the latest one is compared whatever its state. A palette class behaves
  // differently: asking for it during its fade-out restarts it.
  EXPECT_FALSE(ActingPaletteClass::ActivateIdle(1, String("Guard"), wave, -1));  // even while fading out
}

TEST_F(ActingStatusTest, ADialogsEndFadesItsStatusesAndEmptiesTheSlotKeys) {
  const String calm("Calm");
  for (Ptr<Agent>* agent : {&mGuard, &mCook}) {
    PropertySet* props = (*agent)->GetAgentProperties();
    const bool on = true;
    props->SetKeyValue<bool>(ActingKeys::kStyleIdlesOn, &on, true);
    props->SetKeyValue<String>(ActingKeys::kStyleIdle[0], &calm, true);
    props->SetKeyValue<String>(ActingKeys::kStyleGuide[3], &calm, true);
  }
  ASSERT_TRUE(Play(1, mA, "Guard", 7));
  ASSERT_TRUE(Play(2, mB, "Cook", 7));
  // Cook now has statuses of two dialogs, so ending dialog 7 must tell them apart on the same
  // agent.
  ASSERT_TRUE(Play(3, mB, "Cook", 8));
  Frames(1.0f);
  // The status disappears as soon as the dialog ends, while its controller goes on fading, so the
  // controller is held separately.
  Ptr<PC> guardIdle = Latest(1, "Guard")->mpController;

  ActingPaletteClass::StopStatusesOfDialog(7);
  EXPECT_EQ(Count(1, "Guard"), 0);
  EXPECT_EQ(Count(2, "Cook"), 0);
  EXPECT_EQ(Count(3, "Cook"), 1);  // another dialog's
  EXPECT_TRUE(guardIdle->HasFlag(PC::eFadingOut));
  for (Ptr<Agent>* agent : {&mGuard, &mCook}) {
    PropertySet* props = (*agent)->GetAgentProperties();
    // The variables start with values the test does not expect, so a key that could not be read
    // would fail the checks below. Cook's keys are emptied as well, although its status in slot 3
    // stays.
    bool on = true;
    String idle("x"), guide("x");
    props->GetKeyValue<bool>(ActingKeys::kStyleIdlesOn, &on, 1);
    props->GetKeyValue<String>(ActingKeys::kStyleIdle[0], &idle, 1);
    props->GetKeyValue<String>(ActingKeys::kStyleGuide[3], &guide, 1);
    EXPECT_FALSE(on);
    EXPECT_TRUE(idle.empty());
    EXPECT_TRUE(guide.empty());
  }
}

// A finished-callback that destroys the agent its status plays on.
Ptr<Agent> gDoomed;
// The callback is a plain function that receives only the status, so the agent to destroy has to
// be reached through a global.
void DestroyDoomedAgent(Status*) { Agent::Destroy(gDoomed); }

TEST_F(ActingStatusTest, AStatusCallbackMayDestroyItsAgent) {
  ASSERT_TRUE(Play(1, mA));
  Frames(1.0f);
  Status* old = Latest(1);
  old->mOnFinished.AddCallback(new FunctionImpl<void (*)(Status*)>(&DestroyDoomedAgent));
  gDoomed = mGuard;
  // The reference moves to the global, leaving none in the fixture when the callback destroys the
  // agent in the middle of a status update.
  mGuard = nullptr;
  ASSERT_TRUE(Play(1, mB));  // the old one finishes once the new one is in
  Frames(1.0f);
  // Destroying the agent empties the pointer, which also shows that the callback really ran.
  EXPECT_FALSE(gDoomed);
  EXPECT_EQ(Agent::FindAgent(Symbol("Guard")), nullptr);
  ASSERT_TRUE(Play(1, mA));  // no agent: nothing plays, nothing dangles
  Frames(0.5f);
  ActingPaletteClass::ClearAllStatuses();
  EXPECT_EQ(Count(1), 0);
}

TEST_F(ActingStatusTest, DestroyingAPlayingClassDeletesItsStatuses) {
  // Made on the heap so that the test can decide when the class dies, while its idles are still
  // playing.
  auto* doomed = new ActingPaletteClass;
  doomed->GetDefaultGroup()->mIdle.SetAnimation(MakeAnimation("brief.anm", 3.0f));
  ASSERT_TRUE(ActingPaletteClass::Activate(1, String("Guard"), Handle<StyleGuide>(), doomed, -1, -1));
  Frames(1.0f);
  ASSERT_TRUE(Play(1, mA));  // cross-fades from the doomed class
  Status* survivor = Latest(1);
  // Taken through the predecessor link, because the latest status already belongs to the other
  // class. Holding the controller lets it outlive the status that is about to be deleted.
  Ptr<PC> orphan = ActingPaletteClass::GetLatestStatus(1, String("Guard"))->mpPreviousStatus->mpController;
  ASSERT_TRUE(ActingPaletteClass::Activate(2, String("Guard"), Handle<StyleGuide>(), doomed, -1, -1));

  delete doomed;
  EXPECT_EQ(Count(1), 1);
  EXPECT_EQ(Count(2), 0);
  // The survivor must lose its link to the deleted predecessor and return to the base priority at
  // once, without waiting for its own fade to end.
  EXPECT_EQ(survivor->mpPreviousStatus, nullptr);
  EXPECT_EQ(survivor->mPriority, -600);
  Frames(1.0f);
  EXPECT_EQ(Latest(1), survivor);
  EXPECT_TRUE(orphan);
}

TEST_F(ActingStatusTest, ClearingEverythingTellsEachStatus) {
  ASSERT_TRUE(Play(1, mA));
  ASSERT_TRUE(Play(1, mB));
  // Together with the cross-fading pair above, this covers two agents and a slot that has a
  // predecessor.
  ASSERT_TRUE(Play(4, mB, "Cook"));
  ActingPaletteClass::ClearAllStatuses();
  for (int32_t slot = 1; slot <= 5; ++slot) {
    EXPECT_EQ(Latest(slot), nullptr);
    EXPECT_EQ(Latest(slot, "Cook"), nullptr);
  }
  // Running frames afterwards checks that neither the controllers nor the Periodic pass still
  // reach for a removed status.
  Frames(0.5f);
}

}  // namespace
