// Idles: an idle instance's cuts and cross-fades with their priorities, the
// effective settings from the slot defaults in the preferences, the idle
// manager's per-frame clean-up, the project file of the slot defaults and
// the idle script functions driven from Lua.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ActingTestSupport.h"
#include "ChoreDescription.h"
#include "animation/playback/AnimationManager.h"
#include "animation/playback/PlaybackController.h"
#include "chore/Chore.h"
#include "chore/ChoreInst.h"
#include "chore/IdleInstance.h"
#include "chore/IdleManager.h"
#include "core/MemoryPool.h"
#include "handles/ObjectCacheManager.h"
#include "meta/Meta.h"
#include "meta/MetaCrc.h"
#include "platform/base/Console.h"
#include "platform/program/GameEngine.h"
#include "resources/DataStreamFile.h"
#include "resources/ResourceDirectory.h"
#include "../resources/LocationTestSupport.h"
#include "scene/SceneTestSupport.h"
#include "script/ScriptFunctionGroups.h"
#include "types/EngineTypeRegistration.h"

namespace idletest {

namespace {

using PC = PlaybackController;
using Style = IdleTransitionSettings;

// Each test gets an agent named Guard and two idle chores that sit in the object cache, and moves
// time on by hand with Frames, so fades end at known moments. The preferences are not made in
// SetUp: a test which doesn't ask for them sees the class defaults. Eval and Reports run Lua and
// read back its results or the console channel it left behind.
class IdleTest : public scenetest::SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    RegisterEngineTypes();
    ConsoleBase::SetEngineConsole(&mConsole);
    mGuard = MakeAgent("Guard");
    mBreath = Cached("breath.chore");
    mSway = Cached("sway.chore");
  }
  // The order matters. The idle manager is shared by the tests, so its groups go first, while the
  // controllers their instances refer to still exist; then the remaining controllers are killed
  // and the property sets let go. DeleteReleased comes after the base TearDown, so that it also
  // covers controllers let go there.
  void TearDown() override {
    IdleManager::Get().RemoveAllGroups();
    PC::KillAll();
    mPreferences.Clear();
    mParentPreferences.Clear();
    ConsoleBase::SetEngineConsole(nullptr);
    SceneFixture::TearDown();
    PC::DeleteReleased();
  }

  // Builds a chore from description text instead of a file: the parser fills the new object and
  // returns the name from the "chore" line, which becomes its address in the cache. The chore
  // lasts two seconds and has one track, for the agent Guard.
  static Handle<Chore> Cached(const char* name) {
    auto* chore = static_cast<Chore*>(GetTypeDescription<Chore>()->New());
    std::string fileName, error;
    const std::string text = std::string("chore ") + name + "\nlength 2\nagent Guard\ntrack Guard agent\n";
    EXPECT_TRUE(ChoreDescription::Parse(text.c_str(), *chore, fileName, error)) << error;
    return Handle<Chore>(ObjectCacheManager::Get()->AddObject(ResourceAddress(Symbol(fileName.c_str())), chore,
                                                              GetTypeDescription<Chore>()));
  }
  // The game preferences, with a parent set; made on first use.
  PropertySet& Preferences() {
    // Tests that store only in the parent still call this first, for its side effect of creating
    // both sets and linking them.
    if (!mPreferences.IsLoaded()) {
      mPreferences = scenetest::MakeSet("prefs.prop");
      mParentPreferences = scenetest::MakeSet("prefs parent.prop");
      mPreferences->AddParent(mParentPreferences, false, false, false, false);
    }
    return *mPreferences.Get();
  }
  // Slots count from 1, with the background slot first, so the number is one ahead of the friendly
  // name: slot 1 has the key "Idle Defaults: Background Slot" and slot 4 has "Idle Defaults: Idle
  // Slot 3".
  void SetSlotDefaults(PropertySet& set, int32_t slot, const IdleSlotDefaults& defaults) {
    set.SetKeyValue<IdleSlotDefaults>(Symbol(IdleSlots::GetSlotKey(slot)), &defaults, true);
  }
  // Steps controllers, then chore instances, then animation, with the same dt for both times of
  // UpdateAll. It stops once the summed steps reach the wanted seconds: 0.3 takes six steps of
  // 0.05, or a seventh if rounding leaves the sum just below. Tests therefore leave a margin after
  // the end of a fade. The idle manager isn't updated here; tests do that themselves.
  static void Frames(float seconds, float dt = 0.05f) {
    for (float t = 0.0f; t < seconds; t += dt) {
      PC::UpdateAll(dt, dt);
      ChoreInst::UpdateAll();
      AnimationManager::UpdateAll(-2);
    }
  }
  // Several results are joined with a bar, so "'a', 'b'" gives "a|b"; no result gives an empty
  // string.
  static std::string Eval(const std::string& expression) {
    DCArray<String> results = ScriptManager::DoString(String(("return " + expression).c_str()));
    std::string out;
    for (int32_t i = 0; i < results.GetSize(); ++i) out += (i ? "|" : "") + std::string(results[i].c_str());
    return out;
  }
  // Tells whether a script ended in a script error, by the channel the console is left on. The
  // channel is first set to another one, because it stays as it was between calls and an earlier
  // error would otherwise count again.
  bool Reports(const std::string& text) {
    mConsole.SetChannel("Render");
    ScriptManager::DoString(String(text.c_str()));
    return std::strcmp(mConsole.GetChannel(), "ScriptError") == 0;
  }

  ConsoleBase mConsole;
  Ptr<Agent> mGuard;
  Handle<Chore> mBreath, mSway;
  Handle<PropertySet> mPreferences, mParentPreferences;
};

// --- Transitions ----------------------------------------------------------------------------------

TEST_F(IdleTest, ADefaultFadeInBecomesCurrentAtTheBasePriorityAndTheNextIdleFadesInAbove) {
  IdleInstance idle(2);
  // The default style with time -1 asks for the defaults. With no slot defaults stored these are
  // the class's own: an eased fade of 0.25 s at base priority 100.
  idle.Play(mBreath, Style::eStyle_Default, -1.0f);
  ASSERT_EQ(idle.mFadingIn.GetSize(), 1);
  Ptr<PC> first = idle.mFadingIn[0];
  EXPECT_FALSE(idle.mpCurrent);
  EXPECT_FLOAT_EQ(first->mFadeDuration, 0.25f);
  EXPECT_EQ(first->mFadeCurve, PC::eFadeSmooth);
  EXPECT_EQ(first->mPriority, 100);
  EXPECT_TRUE(first->HasFlag(PC::eLooping));

  // 0.3 s is past the 0.25 s fade, so its end has moved the controller from mFadingIn to
  // mpCurrent. The next idle's priority is then the base plus one.
  Frames(0.3f);
  EXPECT_EQ(idle.mpCurrent.get(), first.get());
  EXPECT_EQ(idle.mFadingIn.GetSize(), 0);
  EXPECT_EQ(first->mPriority, 100);
  EXPECT_EQ(idle.mNextPriority, 101);

  // The new idle has to fade in above the old one to cover it gradually, hence 101 over 100. Once
  // it has replaced the old idle it drops to the base 100, so priorities don't climb with each
  // change of idle.
  idle.Play(mSway, Style::eStyle_Linear, 0.5f);
  ASSERT_EQ(idle.mFadingIn.GetSize(), 1);
  Ptr<PC> second = idle.mFadingIn[0];
  EXPECT_EQ(second->mPriority, 101);
  EXPECT_EQ(second->mFadeCurve, PC::eFadeLinear);
  EXPECT_EQ(idle.mpCurrent.get(), first.get()) << "the old idle plays on underneath";
  Frames(0.6f);
  EXPECT_EQ(idle.mpCurrent.get(), second.get());
  EXPECT_EQ(second->mPriority, 100);
  EXPECT_TRUE(first->HasFlag(PC::eFinished)) << "replaced, stopped and killed";
}

TEST_F(IdleTest, TimeZeroOrANegativeTimeCutsWhateverTheStyle) {
  // The tiny second value shows that times very close to zero count as zero. With an explicit
  // style, -3 means a cut, unlike the default style with -1 in the test above, which fades over
  // the default time.
  for (const float time : {0.0f, 0.0000005f, -3.0f}) {
    IdleInstance idle(2);
    idle.Play(mBreath, Style::eStyle_Eased, time);
    EXPECT_TRUE(idle.mpCurrent) << time;
    EXPECT_EQ(idle.mFadingIn.GetSize(), 0) << time;
    // A cut idle takes the base priority 100 at once, so the next one would get 101.
    EXPECT_EQ(idle.mNextPriority, 101) << time;
  }
}

TEST_F(IdleTest, TheLatestOfTwoFadesInWinsAndTheEarlierIsKilled) {
  IdleInstance idle(3);
  idle.Play(mBreath, Style::eStyle_Eased, 1.0f);
  // The later fade is much the shorter: it ends at 0.2 s, when the first still has 0.8 s to go.
  idle.Play(mSway, Style::eStyle_Eased, 0.2f);
  ASSERT_EQ(idle.mFadingIn.GetSize(), 2);
  // These references keep the controllers alive after the instance has dropped them, so that their
  // flags can still be read below.
  Ptr<PC> first = idle.mFadingIn[0], second = idle.mFadingIn[1];
  EXPECT_EQ(second->mPriority, first->mPriority + 1);
  Frames(0.3f);
  EXPECT_EQ(idle.mpCurrent.get(), second.get());
  EXPECT_EQ(idle.mFadingIn.GetSize(), 0);
  EXPECT_TRUE(first->HasFlag(PC::eFinished));
  // Carries the clock to 1.3 s, past the moment at which the first fade would have ended. If its
  // end were still reported, the first idle would replace the second here.
  Frames(1.0f);
  EXPECT_EQ(idle.mpCurrent.get(), second.get()) << "the earlier fade reports nothing any more";
}

TEST_F(IdleTest, StoppingFadesOutOrCutsAndAnUnknownStyleChangesNothing) {
  struct Case {
    // A plain integer rather than the enum, so that the table can also hold 5, which is no style.
    int32_t mStyle;
    float mTime;
    int32_t mFadingOut;  // right after the call
    bool mActiveAfterASecond;
  } cases[] = {
      {Style::eStyle_Default, -1.0f, 1, false},  // 0.25 s eased
      {Style::eStyle_Linear, 0.5f, 1, false},
      {Style::eStyle_Cut, 5.0f, 0, false},
      {Style::eStyle_Eased, -2.0f, 0, false},
      {5, 0.5f, 0, true},  // the idle keeps playing
  };
  for (const Case& c : cases) {
    IdleInstance idle(2);
    idle.Play(mBreath, Style::eStyle_Cut, 0.0f);
    // Held here because the instance gives up its own reference when the idle ends.
    Ptr<PC> played = idle.mpCurrent;
    // The table separates style from time: a cut ignores its 5 s, and an eased stop with a
    // negative time becomes a cut, so neither leaves anything in mFadingOut.
    idle.Stop(c.mStyle, c.mTime);
    EXPECT_EQ(idle.mFadingOut.GetSize(), c.mFadingOut) << c.mStyle << " " << c.mTime;
    // One second outlasts the longest fade in the table, 0.5 s, so what is active now was never
    // stopped.
    Frames(1.0f);
    EXPECT_EQ(idle.IsActive(), c.mActiveAfterASecond) << c.mStyle << " " << c.mTime;
    EXPECT_EQ(played->HasFlag(PC::eFinished), !c.mActiveAfterASecond) << c.mStyle << " " << c.mTime;
  }
}

TEST_F(IdleTest, StyleFiveLeavesAFadeInToFinish) {
  IdleInstance idle(2);
  idle.Play(mBreath, Style::eStyle_Eased, 0.2f);
  // Neither this stop nor the play after it may touch the 0.2 s fade under way. Had the stop
  // worked, nothing would become current; had the play worked, its 0.5 s fade would still be in
  // mFadingIn after 0.3 s.
  idle.Stop(5, 0.5f);
  idle.Play(mSway, 5, 0.5f);
  Frames(0.3f);
  ASSERT_TRUE(idle.mpCurrent) << "the fade-in still became current";
  EXPECT_EQ(idle.mFadingIn.GetSize(), 0);
}

// Out of memory for the new idle's controller: the idle playing and the
// one fading in go on as they were, whatever the style.
TEST_F(IdleTest, AnIdleThatCannotStartChangesNothing) {
  // A cut and a fade replace the playing idle at different moments, at once or at the end of the
  // fade, so both are tried against the same state: one idle current and one fading in.
  for (const int32_t style : {int32_t(Style::eStyle_Cut), int32_t(Style::eStyle_Eased)}) {
    SCOPED_TRACE(style);
    IdleInstance idle(2);
    idle.Play(mBreath, Style::eStyle_Cut, 0.0f);
    Ptr<PC> playing = idle.mpCurrent;
    idle.Play(mSway, Style::eStyle_Eased, 0.2f);
    ASSERT_EQ(idle.mFadingIn.GetSize(), 1);
    Ptr<PC> fading = idle.mFadingIn[0];
    const int32_t next = idle.mNextPriority;

    // Makes the next allocation from the controller pool fail. The call with 0 afterwards disarms
    // it, so that a failure not used up can't hit a later allocation.
    PooledBlock::FailNextAllocations(&gPoolPlaybackController, 1);
    idle.Play(mBreath, style, 0.5f);
    PooledBlock::FailNextAllocations(&gPoolPlaybackController, 0);
    // The new controller has to exist before anything old is stopped or a priority is used up.
    // With the steps the other way round, a failed cut would leave the slot empty.
    EXPECT_EQ(idle.mpCurrent, playing);
    ASSERT_EQ(idle.mFadingIn.GetSize(), 1);
    EXPECT_EQ(idle.mNextPriority, next);
    Frames(0.3f);
    EXPECT_EQ(idle.mpCurrent, fading) << "the fade under way still ends";
  }
}

TEST_F(IdleTest, AnIdleThatCannotLoadEndsTheSlotsIdle) {
  IdleInstance idle(2);
  idle.Play(mBreath, Style::eStyle_Cut, 0.0f);
  // An empty handle plays the part of a chore that can't be loaded. Unlike a failed allocation,
  // this does end the idle that is playing, so the slot falls silent.
  idle.Play(Handle<Chore>(), Style::eStyle_Cut, 0.0f);
  EXPECT_FALSE(idle.IsActive());
}

TEST_F(IdleTest, SettingsComeFromTheOverrideThenTheSlotDefaultThenTheClass) {
  // Each field is settled on its own. The fade-in takes its time, 0.75, from the slot but its
  // style from the class, because style 1 means not set; the plain transition takes its style from
  // the slot but its time, 0.25, from the class, because -1 is negative.
  IdleSlotDefaults parent;
  parent.mTransitionInDefault = {0.75f, Style::eStyle_Default, 0};  // 1 counts as not set
  parent.mTransitionDefault = {-1.0f, Style::eStyle_Linear, 0};
  parent.mBasePriority = -998;
  Preferences();
  // Stored in the parent alone, so the lookup succeeds only if it goes on from the preferences to
  // their parents.
  SetSlotDefaults(*mParentPreferences.Get(), 4, parent);

  IdleInstance idle(4);
  ASSERT_NE(idle.GetSlotDefaults(), nullptr) << "found in a parent of the preferences";
  EXPECT_FLOAT_EQ(idle.GetTransitionInTime(), 0.75f);
  EXPECT_EQ(idle.GetTransitionInStyle(), Style::eStyle_Eased);
  EXPECT_FLOAT_EQ(idle.GetTransitionTime(), 0.25f);
  EXPECT_EQ(idle.GetTransitionStyle(), Style::eStyle_Linear);
  EXPECT_EQ(idle.GetBasePriority(), -998);
  // An override replaces just the field it sets. Until these two lines the overrides were unset,
  // which is why the slot's values showed through above.
  idle.mOverrides.mTransitionDefault.mTransitionStyle = Style::eStyle_Cut;
  idle.mOverrides.mBasePriority = 7;
  EXPECT_EQ(idle.GetTransitionStyle(), Style::eStyle_Cut);
  EXPECT_EQ(idle.GetBasePriority(), 7);

  const int32_t other = 3;
  // Puts a plain integer under the key of slot 3; the variable serves as both slot number and
  // stored value. The lookup must answer null rather than read the integer as slot defaults.
  Preferences().SetKeyValue<int32_t>(Symbol(IdleSlots::GetSlotKey(other)), &other, true);
  IdleInstance wrongType(other);
  EXPECT_EQ(wrongType.GetSlotDefaults(), nullptr) << "an own key of another type hides the parents";
  // The slots run from 1 to 11, so these are the nearest numbers outside at either end. They have
  // no stored defaults and fall back to the class's priority, 100.
  for (const int32_t slot : {0, 12}) {
    IdleInstance outside(slot);
    EXPECT_EQ(outside.GetSlotDefaults(), nullptr);
    EXPECT_EQ(outside.GetBasePriority(), 100);
  }
}

// --- Lifetime -------------------------------------------------------------------------------------

TEST_F(IdleTest, InstancesDieWhileTheirControllersFade) {
  IdleGroup* group = IdleManager::Get().GetOrCreateGroup(Symbol("dialog 1"));
  IdleInstance* fadingIn = group->GetIdleInstance(2);
  // One instance is left fading in and the other fading out, so that both of the lists which hold
  // controllers are in use when the group is removed.
  fadingIn->Play(mBreath, Style::eStyle_Eased, 1.0f);
  IdleInstance* fadingOut = group->GetIdleInstance(3);
  fadingOut->Play(mSway, Style::eStyle_Cut, 0.0f);
  fadingOut->Stop(Style::eStyle_Linear, 1.0f);
  std::vector<Ptr<PC>> controllers = {fadingIn->mFadingIn[0], fadingOut->mFadingOut[0]};
  // Deletes both instances at once, with about a second of each fade to go; the 1.5 s that follow
  // run past the end of both.
  EXPECT_TRUE(IdleManager::Get().RemoveGroup(Symbol("dialog 1")));
  Frames(1.5f);  // no fade may call back into the deleted instances
  for (const Ptr<PC>& controller : controllers) EXPECT_TRUE(controller->HasFlag(PC::eFinished));
}

TEST_F(IdleTest, AllScenesCloseWhileIdlesPlay) {
  IdleGroup* group = IdleManager::Get().GetOrCreateGroup(Symbol("dialog 2"));
  group->GetIdleInstance(1)->Play(mBreath, Style::eStyle_Cut, 0.0f);
  group->GetIdleInstance(2)->Play(mSway, Style::eStyle_Eased, 0.5f);
  Frames(0.1f);
  // At this point one idle is current and the other is 0.1 s into a 0.5 s fade, so the agent goes
  // away under both kinds of controller.
  Scene::RemoveAllScenes();
  Frames(1.0f);
  // The group itself outlives the scenes: it stays until Update finds no active instance in it, so
  // its pointer may still be used here.
  group->StopAll(Style::eStyle_Default, -1.0f);
  Frames(1.0f);
  IdleManager::Get().Update();
  EXPECT_EQ(IdleManager::Get().FindGroup(Symbol("dialog 2")), nullptr);
}

TEST_F(IdleTest, TheManagerDeletesGroupsWithoutAnActiveInstanceEachFrame) {
  IdleManager& manager = IdleManager::Get();
  // With false the call only looks; with true it creates the group when needed and returns the
  // same one the next time.
  EXPECT_EQ(manager.GetGroup(Symbol("a"), false), nullptr);
  IdleGroup* playing = manager.GetGroup(Symbol("a"), true);
  ASSERT_EQ(manager.GetGroup(Symbol("a"), true), playing);
  playing->GetIdleInstance(2)->Play(mBreath, Style::eStyle_Cut, 0.0f);
  IdleGroup* quiet = manager.GetOrCreateGroup(Symbol("b"));
  // Asking for an instance creates it, but one that plays nothing doesn't count as active and
  // won't keep its group.
  quiet->GetIdleInstance(2);
  EXPECT_EQ(quiet->CreateIdleInstance(2), nullptr) << "the slot has one already";
  EXPECT_EQ(playing->CountActiveInstances(), 1);
  EXPECT_EQ(quiet->CountActiveInstances(), 0);

  // Deletes the quiet group, so its pointer must not be used after this; the checks below go by
  // name.
  manager.Update();
  EXPECT_EQ(manager.FindGroup(Symbol("a")), playing);
  EXPECT_EQ(manager.FindGroup(Symbol("b")), nullptr);
  EXPECT_FALSE(manager.RemoveGroup(Symbol("b")));

  // An instance counts as active until its last fade-out has ended. Deleting the group at the stop
  // would break off the 0.2 s fade, so the first Update keeps it and the one after 0.3 s removes
  // it.
  playing->StopAll(Style::eStyle_Linear, 0.2f);
  manager.Update();
  EXPECT_NE(manager.FindGroup(Symbol("a")), nullptr) << "still fading out";
  Frames(0.3f);
  manager.Update();
  EXPECT_EQ(manager.FindGroup(Symbol("a")), nullptr);
}

// --- Stored defaults ------------------------------------------------------------------------------

TEST_F(IdleTest, TheProjectFileHoldsElevenSlotsAtPriorityMinus998) {
  loctest::ScratchFolder folder;
  // Mounts the scratch folder under the project's name, so the file is written there and can be
  // opened by its plain path below.
  Ptr<ResourceConcreteLocation> location =
      ResourceConcreteLocation_Directory::FindOrCreate(Symbol("<Project>/"), folder.Sub(""), false);
  ASSERT_TRUE(location);
  ASSERT_TRUE(IdleManager::WriteDefaultProjectProperties(location));
  const Ptr<DataStream> file =
      DataStreamFile_Posix::Open(folder.Sub("project_idle.prop"), DataStreamFile_Posix::eAccess_Read,
                                 DataStreamFile_Posix::eDisposition_OpenExisting);
  PropertySet stored;
  ASSERT_EQ(actingtest::ReadObject(file, stored).mAnswer, 1);
  // One background slot and ten numbered ones.
  EXPECT_EQ(stored.GetNumKeys(false), 11);
  const struct {
    const char* mpKey;
    const char* mpName;
  } cases[] = {{"Idle Defaults: Background Slot", "Background Slot"},
               {"Idle Defaults: Idle Slot 1", "Idle Slot 1"},
               {"Idle Defaults: Idle Slot 10", "Idle Slot 10"}};
  // Checks the background slot and both ends of the numbered range. The priority stored is -998,
  // not the class's 100, so the file decides where idles rank in a project that uses it.
  for (const auto& c : cases) {
    const IdleSlotDefaults* d = stored.GetKeyValuePtr<IdleSlotDefaults>(Symbol(c.mpKey), false);
    ASSERT_NE(d, nullptr) << c.mpKey;
    EXPECT_EQ(d->mSlotFriendlyName, Symbol(c.mpName));
    EXPECT_EQ(d->mBasePriority, -998);
    EXPECT_FLOAT_EQ(d->mTransitionOutDefault.mTransitionTime, 0.25f);
    EXPECT_EQ(d->mTransitionOutDefault.mTransitionStyle, Style::eStyle_Eased);
  }
}

TEST_F(IdleTest, TheStyleIsStoredThroughItsDummyMember) {
  IdleSlotDefaults written;
  // The last value is the dummy, left at 0 here. Cut and linear differ from what a fresh object
  // holds, so reading them back proves that the styles were really stored; the fade-out is left
  // alone and must come back eased.
  written.mTransitionInDefault = {1.5f, Style::eStyle_Cut, 0};
  written.mTransitionDefault = {0.5f, Style::eStyle_Linear, 0};
  written.mSlotFriendlyName = Symbol("Idle Slot 9");
  const actingtest::Written w = actingtest::WriteObject(written, "slot.prop");
  ASSERT_EQ(w.mAnswer, 1);
  IdleSlotDefaults read;
  ASSERT_EQ(actingtest::ReadObject(w.mpData, read).mAnswer, 1);
  EXPECT_FLOAT_EQ(read.mTransitionInDefault.mTransitionTime, 1.5f);
  EXPECT_EQ(read.mTransitionInDefault.mTransitionStyle, Style::eStyle_Cut);
  EXPECT_EQ(read.mTransitionDefault.mTransitionStyle, Style::eStyle_Linear);
  EXPECT_EQ(read.mTransitionOutDefault.mTransitionStyle, Style::eStyle_Eased);
  EXPECT_EQ(read.mSlotFriendlyName, Symbol("Idle Slot 9"));
}

TEST_F(IdleTest, TheStyleIsStoredAfterTheTimeAndCountsInTheChecksum) {
  IdleTransitionSettings settings{1.5f, Style::eStyle_Linear, 0};
  const actingtest::Written w = actingtest::WriteObject(settings, "settings.prop");
  ASSERT_EQ(w.mAnswer, 1);
  const choretest::Bytes bytes = choretest::BytesOf(w.mpData);
  // The bytes are in little-endian order: 1.5f is 0x3FC00000 and so begins with its zero bytes,
  // and the style follows as a 32-bit integer.
  const choretest::Bytes stored = {0x00, 0x00, 0xC0, 0x3F, 0x03, 0x00, 0x00, 0x00};  // 1.5f, then style 3
  // Searches for the eight bytes instead of comparing the whole stream, so the test doesn't depend
  // on what is written around them.
  EXPECT_NE(std::search(bytes.begin(), bytes.end(), stored.begin(), stored.end()), bytes.end());

  // Takes its argument by value, since the operation needs the address of an object and the
  // settings are written in place below.
  auto crc = [](IdleTransitionSettings value) {
    CRC32Info info;
    Meta::PerformOperation(&value, GetTypeDescription<IdleTransitionSettings>(), nullptr, eMetaOp_AddToCRC32, &info);
    return info.mCrc;
  };
  EXPECT_NE(crc({0.25f, Style::eStyle_Eased, 0}), crc({0.25f, Style::eStyle_Cut, 0}));
  EXPECT_NE(crc({0.25f, Style::eStyle_Eased, 0}), crc({0.5f, Style::eStyle_Eased, 0}));
  EXPECT_EQ(crc({0.25f, Style::eStyle_Eased, 7}), crc({0.25f, Style::eStyle_Eased, 0})) << "the dummy is not content";
}

// --- Script functions -----------------------------------------------------------------------------

TEST_F(IdleTest, TheFiveFunctionsAreGlobalsInTheirOrder) {
  std::vector<std::string> names;
  // Walks the registration list itself, so the comparison covers the order as well as the names.
  for (const ScriptFunctionRegistration* r = ScriptFunctionGroups::gIdles.GetFirst(); r; r = r->mpNext)
    names.emplace_back(r->mpName);
  const std::vector<std::string> expected = {"IdleGetSlotDefaults", "IdleSetSlotDefaultsBasePriority",
                                             "IdleSetSlotDefaultsFriendlyName", "IdleSetSlotDefaultsTransitionStyle",
                                             "IdleSetSlotDefaultsTransitionTime"};
  EXPECT_EQ(names, expected);
  // Without a table name the functions are registered as globals, which the calls to type() then
  // confirm in Lua.
  EXPECT_EQ(ScriptFunctionGroups::gIdles.GetTableName(), nullptr);
  for (const std::string& name : expected) EXPECT_EQ(Eval("type(" + name + ")"), "function") << name;
}

TEST_F(IdleTest, ScriptsChangeTheSlotDefaultsInThePreferences) {
  Preferences();
  // Only the parent holds the defaults, so the script's changes have to arrive there; slot3 below
  // reads that set.
  SetSlotDefaults(*mParentPreferences.Get(), 4, IdleSlotDefaults());  // idle slot 3, in the parent
  // The variable d is a Lua global and so stays available to the later scripts. Joining the number
  // 3 to the text gives the full key.
  ScriptManager::DoString(String("d = IdleGetSlotDefaults('Idle Defaults: Idle Slot ' .. 3)"));
  ASSERT_EQ(Eval("type(d)"), "table");
  // Looks the key up anew on each call and returns a copy, so each check sees the current state.
  auto slot3 = [&] { return *mParentPreferences->GetKeyValuePtr<IdleSlotDefaults>(Symbol("Idle Defaults: Idle Slot 3"), false); };

  // The rows build on one another: each gives the state after its own script and those before it.
  // The time 1.5 from the first row stays until the call without a number sets it to 0, and the
  // styles start at 4, eased.
  struct Case {
    const char* mpScript;
    float mOutTime;
    int32_t mTransitionStyle;
    int32_t mInStyle;
  } cases[] = {
      {"IdleSetSlotDefaultsTransitionTime(d, 'OUT', 1.5)", 1.5f, 4, 4},
      {"IdleSetSlotDefaultsTransitionStyle(d, 'transition', 'Linear')", 1.5f, 3, 4},
      {"IdleSetSlotDefaultsTransitionStyle(d, 'transition', 'bounce')", 1.5f, 3, 4},  // no such style
      {"IdleSetSlotDefaultsTransitionStyle(d, 'across', 'ease')", 1.5f, 3, 4},       // no such transition
      {"IdleSetSlotDefaultsTransitionStyle(d, 'In', 'IMMEDIATE')", 1.5f, 3, 2},
      {"IdleSetSlotDefaultsTransitionTime(d, 'out')", 0.0f, 3, 2},                  // a missing number is 0
      {"IdleSetSlotDefaultsTransitionTime(nil, 'out', 9)", 0.0f, 3, 2},
      {"IdleSetSlotDefaultsTransitionTime({}, 'out', 9)", 0.0f, 3, 2},
  };
  for (const Case& c : cases) {
    ScriptManager::DoString(String(c.mpScript));
    EXPECT_FLOAT_EQ(slot3().mTransitionOutDefault.mTransitionTime, c.mOutTime) << c.mpScript;
    EXPECT_EQ(slot3().mTransitionDefault.mTransitionStyle, c.mTransitionStyle) << c.mpScript;
    EXPECT_EQ(slot3().mTransitionInDefault.mTransitionStyle, c.mInStyle) << c.mpScript;
  }
  // The fraction is cut off towards zero, so -5.7 becomes -5; rounding down would give -6.
  ScriptManager::DoString(String("IdleSetSlotDefaultsBasePriority(d, -5.7) IdleSetSlotDefaultsFriendlyName(d, 'Hands')"));
  EXPECT_EQ(slot3().mBasePriority, -5);
  EXPECT_EQ(slot3().mSlotFriendlyName, Symbol("Hands"));

  // Nothing is stored for this slot, and the next one holds an integer; a script gets nil in both
  // cases.
  EXPECT_EQ(Eval("tostring(IdleGetSlotDefaults('Idle Defaults: Idle Slot 4'))"), "nil");
  const int32_t wrong = 1;
  Preferences().SetKeyValue<int32_t>(Symbol("Idle Defaults: Idle Slot 5"), &wrong, true);
  EXPECT_EQ(Eval("tostring(IdleGetSlotDefaults('Idle Defaults: Idle Slot 5'))"), "nil");
}

TEST_F(IdleTest, AScriptsSlotDefaultsFollowTheKeyNotTheOldValue) {
  SetSlotDefaults(Preferences(), 1, IdleSlotDefaults());
  // From here on d is kept while the value behind its key is removed and replaced twice.
  ScriptManager::DoString(String("d = IdleGetSlotDefaults('Idle Defaults: Background Slot')"));
  const Symbol key("Idle Defaults: Background Slot");
  // The key is replaced by a value of another type, then by new defaults.
  const float other = 2.0f;
  Preferences().RemoveKey(key);
  Preferences().SetKeyValue<float>(key, &other, true);
  // The key now holds a float, so the call must write nothing, and the 2.0 has to survive.
  ScriptManager::DoString(String("IdleSetSlotDefaultsBasePriority(d, 5)"));
  EXPECT_EQ(*Preferences().GetKeyValuePtr<float>(key, false), 2.0f);
  Preferences().RemoveKey(key);
  SetSlotDefaults(Preferences(), 1, IdleSlotDefaults());
  // The same d works again once the key has slot defaults, because it finds them by key at each
  // call. A kept pointer to the first value would be dangling by now.
  ScriptManager::DoString(String("IdleSetSlotDefaultsBasePriority(d, 6)"));
  EXPECT_EQ(Preferences().GetKeyValuePtr<IdleSlotDefaults>(key, false)->mBasePriority, 6);
  // Lets Lua collect d while the preferences are still there, before TearDown clears them.
  ScriptManager::DoString(String("d = nil collectgarbage()"));
}

TEST_F(IdleTest, AHandleOfAnotherTypeIsAScriptError) {
  Preferences();
  Handle<PropertySet> other = scenetest::MakeSet("other.prop");
  // The push leaves the handle on the Lua stack, and lua_setglobal takes it off again while naming
  // it.
  ASSERT_TRUE(ScriptManager::PushHandle(L, other) != 0);
  lua_setglobal(L, "other");
  // A handle to a whole property set is the wrong kind of object and raises an error, while nil is
  // quietly ignored, so a script may pass on a failed lookup unchecked.
  EXPECT_TRUE(Reports("IdleSetSlotDefaultsBasePriority(other, 5)"));
  EXPECT_FALSE(Reports("IdleSetSlotDefaultsBasePriority(nil, 5)"));
}

}  // namespace

}  // namespace idletest
