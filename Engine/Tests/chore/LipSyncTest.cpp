// Lip sync: the phoneme table's lookups, the envelope of a phoneme key, the
// priorities of keys, reuse of phoneme instances, table switches and the
// enable key; the module going away with its agent while controllers end.
#include <gtest/gtest.h>

#include <cmath>

#include "ChoreTestSupport.h"
#include "animation/playback/AnimationManager.h"
#include "animation/playback/PlaybackController.h"
#include "chore/AnimOrChore.h"
#include "chore/ChoreInst.h"
#include "chore/LipSync.h"
#include "chore/LipSync2.h"
#include "chore/PhonemeTable.h"
#include "meta/MetaOperation.h"
#include "platform/EngineTestSupport.h"
#include "platform/base/OnesTable.h"
#include "resources/LocationTestSupport.h"
#include "resources/ResourceDirectory.h"
#include "scene/Node.h"
#include "scene/SceneTestSupport.h"

namespace {

using PC = PlaybackController;

// A phoneme table and the animations and chores of its phonemes, all in the
// cache; an agent with a lip-sync module.
class LipSyncTest : public scenetest::SceneFixture {
 protected:
  // The base fixture comes first because the agent, the table and the module are all built on what
  // it sets up. The module is attached to the guard's node before SetAgent gives it the agent.
  // From then on it belongs to the node, so no test deletes it.
  void SetUp() override {
    SceneFixture::SetUp();
    RegisterEngineTypes();
    InitOnesTable();
    mGuard = MakeAgent("Guard", &mRecord);
    mMouth = MakeTable("mouth.ptable", {{"AA", "aa.anm"}, {"EE", "ee.anm"}});
    mModule = new LipSync;
    ASSERT_TRUE(mGuard->GetNode()->AddObjData(mModule, Symbol()));
    mModule->SetAgent(mGuard);
  }
  // Controllers are killed while the scene still stands, since phoneme controllers belong to a
  // module on an agent's node. DeleteReleased comes last so that it also frees controllers let go
  // during the base teardown.
  void TearDown() override {
    PC::KillAll();
    SceneFixture::TearDown();
    PC::DeleteReleased();
  }

  // An animation of one property value, cached under name.
  Handle<Animation> MakeAnimation(const char* name, float length = 1.0f) {
    auto* animation = new Animation;
    animation->mLength = length;
    animation->AddValue(choretest::Base(choretest::Curve("Glow", AnimationManager::eKindProperty, {{0, 1}})));
    // The raw pointer is handed to the cache here, and the caller keeps only a handle. A second
    // call with the same name would add a second object under one address, so each test picks
    // fresh names.
    HandleBase h = Cache().AddObject(ResourceAddress(Symbol(name)), animation, GetTypeDescription<Animation>());
    return Handle<Animation>(h);
  }
  Handle<PhonemeTable> MakeTable(const char* name, std::initializer_list<std::pair<const char*, const char*>> rows) {
    auto* table = new PhonemeTable;
    // The default phonemes are already in the new table, so a row fills in an existing entry.
    // Phonemes without a row, such as MM, stay in the table with nothing to play, and later tests
    // count on that.
    for (const auto& [phoneme, animation] : rows) table->SetPhonemeAnimation(Symbol(phoneme), MakeAnimation(animation));
    HandleBase h = Cache().AddObject(ResourceAddress(Symbol(name)), table, GetTypeDescription<PhonemeTable>());
    return Handle<PhonemeTable>(h);
  }
  // Calls the module's handler directly, so a key acts at once. Keys set through the agent's
  // properties have to wait for ProcessPendingCallbacks instead.
  void Key(const char* phoneme, float fadeIn, float hold, float fadeOut, float target = 1.0f) {
    mModule->OnPhonemeKey(PhonemeKey(Symbol(phoneme), fadeIn, hold, fadeOut, target));
  }
  // Looks the table up by name on each call and gives null once the module has dropped it. It
  // needs mMouth to still name the table, so a test that clears mMouth must go through
  // GetCurrentTable.
  LipSync::TableEntry* Mouth() const { return mModule->FindTable(mMouth.GetObjectName()); }

  Ptr<Agent> mGuard;
  Handle<PropertySet> mRecord;
  Handle<PhonemeTable> mMouth;
  // Not an owning pointer: it dangles once the guard is destroyed, so nothing may use it after
  // that point.
  LipSync* mModule = nullptr;
};

TEST_F(LipSyncTest, DefaultTableAndLookupsLeaveTheTableAlone) {
  PhonemeTable table;
  const char* const names[] = {"AA", "EE", "I", "O", "U", "MM", "FV", "TH", "LL", "NN", "SH", "Default"};
  EXPECT_EQ(table.mAnimations.size(), 12u);
  for (const char* name : names) {
    EXPECT_TRUE(table.FindEntry(Symbol(name))) << name;
    EXPECT_EQ(table.GetPhonemeLength(Symbol(name)), 0.0f) << name;
  }
  // Neutral has no entry. The lookups answer with a zero length and an empty name, and the size
  // check below proves that they did not insert one on the way.
  EXPECT_EQ(table.GetPhonemeLength(Symbol("Neutral")), 0.0f);
  EXPECT_EQ(table.GetPhonemeName(Symbol("Neutral")), Symbol());
  Set<Symbol> playable;
  table.CollectPhonemes(playable);
  EXPECT_TRUE(playable.empty());
  EXPECT_EQ(table.mAnimations.size(), 12u) << "a lookup added an entry";

  // Setting a phoneme keeps the entry's lock flag and empties the other handle.
  table.mAnimations[Symbol("O")].mAnimation.mbLocked = true;
  table.SetPhonemeAnimation(Symbol("O"), MakeAnimation("o.anm", 0.5f));
  EXPECT_TRUE(table.mAnimations[Symbol("O")].mAnimation.mbLocked);
  table.mAnimations[Symbol("O")].mAnimation.mbLocked = false;
  EXPECT_FLOAT_EQ(table.GetPhonemeLength(Symbol("O")), 0.5f);
  EXPECT_EQ(table.GetPhonemeName(Symbol("O")), Symbol("o.anm"));
  // Unlike a lookup, a setter adds an unknown phoneme even when the handle is empty. O was already
  // there and Z was not, so the count goes from 12 to 13.
  table.SetPhonemeChore(Symbol("Z"), Handle<Chore>());
  EXPECT_EQ(table.mAnimations.size(), 13u);
}

TEST_F(LipSyncTest, LoadingDependantsFailsWhenANamedTargetIsMissing) {
  PhonemeTable table;
  // Runs the load operation on the whole table, giving a single result for all its entries.
  auto load = [&] {
    return Meta::PerformOperation(&table, GetTypeDescription<PhonemeTable>(), nullptr, eMetaOp_LoadDependantResources,
                                  nullptr);
  };
  EXPECT_EQ(load(), eMetaOpResult_Succeeded) << "entries naming nothing are fine";
  table.SetPhonemeAnimation(Symbol("AA"), MakeAnimation("present.anm"));
  EXPECT_EQ(load(), eMetaOpResult_Succeeded);
  // This handle has only an address, and nothing is cached under that name. One such entry fails
  // the whole operation, although AA beside it still resolves.
  table.SetPhonemeAnimation(Symbol("EE"), Handle<Animation>(ResourceAddress(Symbol("absent.anm"))));
  EXPECT_EQ(load(), eMetaOpResult_Failed);
}

TEST_F(LipSyncTest, TheModuleAndProjectFilesHoldTheirDefaults) {
  loctest::ScratchFolder folder;
  Ptr<ResourceConcreteLocation> location =
      ResourceConcreteLocation_Directory::FindOrCreate(Symbol("<ModuleData>/"), folder.Sub(""), false);
  ASSERT_TRUE(location);
  ASSERT_TRUE(LipSync::WriteModuleProperties(location));
  ASSERT_TRUE(LipSync2::WriteProjectProperties(location));
  PropertySet module;
  ASSERT_TRUE(enginetest::ReadPropFile(folder.Path() + "module_lipsync.prop", module));
  // The six keys are the ones read back below: two phoneme keys, the enable flag, the table and
  // two animations. A new default must be added to both this count and the reads.
  EXPECT_EQ(module.GetNumKeys(false), 6);
  for (const char* name : {"Phoneme", "Phoneme Override"}) {
    // Starts from values that differ from the expected default in phoneme, times and target, so a
    // read that leaves the key untouched cannot pass.
    PhonemeKey key(Symbol("AA"), 1, 1, 1, 0);
    ASSERT_TRUE(module.GetKeyValue<PhonemeKey>(Symbol(name), &key, 0)) << name;
    EXPECT_TRUE(key.IsEquivalent(PhonemeKey(Symbol("Neutral"), 0, 0, 0, 1))) << name;
  }
  bool enabled = false;
  ASSERT_TRUE(module.GetKeyValue<bool>(Symbol("Phoneme Enable"), &enabled, 0));
  EXPECT_TRUE(enabled);
  Handle<PhonemeTable> table;
  EXPECT_TRUE(module.GetKeyValue<Handle<PhonemeTable>>(Symbol("Phoneme Table"), &table, 0));
  AnimOrChore mouth;
  EXPECT_TRUE(module.GetKeyValue<AnimOrChore>(Symbol("Mumble Mouth Animation"), &mouth, 0));
  EXPECT_TRUE(module.GetKeyValue<AnimOrChore>(Symbol("Phoneme Base Animation"), &mouth, 0));
  PropertySet project;
  ASSERT_TRUE(enginetest::ReadPropFile(folder.Path() + "project_lipsync2.prop", project));
  EXPECT_EQ(project.GetNumKeys(false), 1);
  // The earlier read left this true, so it is reset. Otherwise the check below would pass even if
  // nothing had been read.
  enabled = false;
  ASSERT_TRUE(project.GetKeyValue<bool>(Symbol("Enable LipSync 2.0"), &enabled, 0));
  EXPECT_TRUE(enabled);
}

TEST_F(LipSyncTest, AgentsInheritingTheModuleFileGetBothModules) {
  LoadAgentModuleProps();
  Handle<PropertySet> moduleProps = scenetest::LoadedModuleProps(eModule_LipSync);
  Handle<PropertySet> cookRecord;
  Ptr<Agent> cook = MakeAgent("Cook", &cookRecord);
  Ptr<Agent> maid = MakeAgent("Maid");
  // The parent has to be in place before SetupAgentModules runs, because inheriting this one
  // property set is what earns Cook both modules. Maid goes through the same call without the
  // parent and gets neither.
  cookRecord.Get()->AddParent(moduleProps, false, true, false, false);
  SetupAgentModules(cook.get());
  SetupAgentModules(maid.get());
  EXPECT_TRUE(cook->GetNode()->GetObjData<LipSync>(Symbol()));
  EXPECT_TRUE(cook->GetNode()->GetObjData<LipSync2>(Symbol()));
  EXPECT_EQ(cook->GetNode()->GetObjData<LipSync2>(Symbol())->mpAgent.get(), cook.get());
  EXPECT_FALSE(maid->GetNode()->GetObjData<LipSync>(Symbol()));
  EXPECT_FALSE(maid->GetNode()->GetObjData<LipSync2>(Symbol()));
  // Cleanup reverses the set-up: the agents go first, then this test's handle on the module
  // properties, and the loaded properties last.
  Agent::Destroy(cook);
  Agent::Destroy(maid);
  moduleProps.Clear();
  ReleaseAgentModuleProps();
}

TEST(LipSyncEnvelope, KnownAnswers) {
  // Fade-in 0.2, hold 0.3, fade-out 0.2, target 0.8.
  const struct {
    float mTime;
    float mContribution;
  } rows[] = {{0.0f, 0.0f}, {0.1f, 0.4f}, {0.2f, 0.8f}, {0.35f, 0.9f}, {0.5f, 0.8f}, {0.6f, 0.4f}};
  // Fade-in and fade-out are linear: at 0.1 the result is 0.8 * 0.1 / 0.2 = 0.4, and 0.6 is
  // halfway down from 0.8. The hold is not flat. It starts and ends at the target, 0.8, and
  // reaches 0.9 in its middle, at 0.2 + 0.3 / 2 = 0.35.
  for (const auto& row : rows) {
    EXPECT_NEAR(LipSync::EnvelopeAt(row.mTime, 0.2f, 0.3f, 0.2f, 0.8f), row.mContribution, 1e-5f) << row.mTime;
  }
  // Zero-length phases never give a non-number.
  EXPECT_TRUE(std::isfinite(LipSync::EnvelopeAt(0.0f, 0.0f, 0.0f, 0.0f, 1.0f)));
}

TEST_F(LipSyncTest, AKeyFollowsItsEnvelopeAndRetires) {
  mModule->OnPhonemeTable(mMouth);
  ASSERT_TRUE(Mouth());
  // The table's own controller sits at the base priority, 11000. Phonemes start one step of 100
  // above it.
  EXPECT_EQ(Mouth()->mpController->mPriority, 11000);
  Key("AA", 0.2f, 0.3f, 0.2f, 0.8f);
  LipSync::PhonemeInstance* aa = Mouth()->GetFirstActive();
  ASSERT_TRUE(aa);
  // Holding the controller here lets the test still read it after the phoneme has retired and left
  // the active list.
  Ptr<PC> controller = aa->mpController;
  EXPECT_EQ(controller->mPriority, 11100);
  // Each update sets the envelope at the time elapsed before its step.
  const struct {
    float mStep;
    float mContribution;
  } frames[] = {{0.1f, 0.0f}, {0.1f, 0.4f}, {0.15f, 0.8f}, {0.15f, 0.9f}, {0.1f, 0.8f}};
  // The times elapsed before each step are 0, 0.1, 0.2, 0.35 and 0.5, so the expected values match
  // the envelope test's rows. The first update therefore shows 0 even though it moves the phoneme
  // on by 0.1.
  for (const auto& f : frames) {
    mModule->UpdateWith(f.mStep);
    EXPECT_NEAR(controller->mContribution, f.mContribution, 1e-5f);
  }
  EXPECT_EQ(Mouth()->GetActiveCount(), 1);
  mModule->UpdateWith(0.1f);  // sets 0.4 at 0.6, then reaches 0.7
  // The whole envelope lasts 0.2 + 0.3 + 0.2 = 0.7, so the phoneme ends in this update. Its
  // instance is kept as idle for reuse, with its controller silenced and back at the base
  // priority.
  EXPECT_EQ(Mouth()->GetActiveCount(), 0);
  EXPECT_EQ(Mouth()->CountIdle(Symbol("AA")), 1);
  EXPECT_EQ(controller->mContribution, 0.0f);
  EXPECT_EQ(controller->mPriority, 11000);
}

TEST_F(LipSyncTest, PrioritiesClimbPerKeyAndResetWhenAllEnd) {
  mModule->OnPhonemeTable(mMouth);
  Key("AA", 0.1f, 0.1f, 0.1f);
  Key("EE", 0.1f, 0.1f, 0.1f);
  LipSync::PhonemeInstance* first = Mouth()->GetFirstActive();
  // Both links must exist before the priorities are read. The active list runs from the oldest key
  // to the newest, so the later key has the higher priority.
  ASSERT_TRUE(first && first->mpNext);
  EXPECT_EQ(first->mpController->mPriority, 11100);
  EXPECT_EQ(first->mpNext->mpController->mPriority, 11200);
  EXPECT_EQ(mModule->GetNextPriority(), 11300);
  // Five steps of 0.1 run well past the 0.3 that each key lasts, so both phonemes have ended
  // whichever step they retire on.
  for (int i = 0; i < 5; ++i) mModule->UpdateWith(0.1f);
  EXPECT_EQ(Mouth()->GetActiveCount(), 0);
  // The counter falls back only when no phoneme is left playing. Without the reset, priorities
  // would climb by 100 with each key for as long as the agent talks.
  EXPECT_EQ(mModule->GetNextPriority(), 11100);
  Key("EE", 0.1f, 0.1f, 0.1f);
  EXPECT_EQ(Mouth()->GetFirstActive()->mpController->mPriority, 11100);
}

TEST_F(LipSyncTest, APhonemeKeyedAgainWhilePlayingGetsASecondInstance) {
  mModule->OnPhonemeTable(mMouth);
  Key("AA", 0.1f, 0.1f, 0.1f);
  Key("AA", 0.1f, 0.1f, 0.1f);
  EXPECT_EQ(Mouth()->GetActiveCount(), 2);
  // An instance still playing is not restarted or shared. Each key has a controller of its own, so
  // the two envelopes can overlap without overwriting each other's contribution.
  EXPECT_NE(Mouth()->GetFirstActive()->mpController, Mouth()->GetFirstActive()->mpNext->mpController);
  for (int i = 0; i < 5; ++i) mModule->UpdateWith(0.1f);
  EXPECT_EQ(Mouth()->CountIdle(Symbol("AA")), 2);
  // A phoneme the table cannot play, and a key with no duration, play nothing visible.
  Key("MM", 0.1f, 0.1f, 0.1f);
  Key("EE", 0.0f, 0.0f, 0.0f);
  // The one active phoneme is EE. MM has an entry but nothing to play, so it creates no instance,
  // while the key of zero length does become active and is retired by the next update.
  EXPECT_EQ(Mouth()->GetActiveCount(), 1);
  mModule->UpdateWith(0.1f);
  EXPECT_EQ(Mouth()->GetActiveCount(), 0);
}

TEST_F(LipSyncTest, SwitchingTablesKeepsTheOldOneUntilItsPhonemesEnd) {
  // Both tables have an AA, each with its own animation, so the phoneme's name alone does not tell
  // which table is playing.
  Handle<PhonemeTable> other = MakeTable("other.ptable", {{"AA", "aa2.anm"}});
  mModule->OnPhonemeTable(mMouth);
  Key("AA", 0.1f, 0.1f, 0.1f);
  mModule->OnPhonemeTable(other);
  // The new table becomes current at once, but the old one stays in the list because its AA is
  // still active.
  EXPECT_EQ(mModule->GetTableCount(), 2);
  mModule->UpdateWith(0.1f);
  EXPECT_TRUE(Mouth()) << "the old table still plays";
  // With the update above, this makes 0.4 of elapsed time against a key of 0.3. The old table goes
  // once its last phoneme has retired.
  for (int i = 0; i < 3; ++i) mModule->UpdateWith(0.1f);
  EXPECT_FALSE(Mouth());
  EXPECT_EQ(mModule->GetTableCount(), 1);
  EXPECT_EQ(mModule->GetCurrentTable()->mhTable.GetObjectName(), other.GetObjectName());
  // An unloadable table clears the current one; keys then play nothing.
  mModule->OnPhonemeTable(Handle<PhonemeTable>(ResourceAddress(Symbol("missing.ptable"))));
  EXPECT_FALSE(mModule->GetCurrentTable());
  Key("AA", 0.1f, 0.1f, 0.1f);
  mModule->UpdateWith(0.1f);
  // The other table is no longer current and has nothing playing, so this update removes it too.
  // Dropping tables is the work of the update, not of the switch.
  EXPECT_EQ(mModule->GetTableCount(), 0);
}

TEST_F(LipSyncTest, DisablingSilencesTablesWithoutStoppingEnvelopes) {
  mModule->OnPhonemeTable(mMouth);
  Key("AA", 0.2f, 0.3f, 0.2f, 0.8f);
  mModule->OnPhonemeEnable(false);
  // Only the table's controller is silenced, and at once, without waiting for an update. The
  // phoneme's own controller is left alone.
  EXPECT_EQ(Mouth()->mpController->mContribution, 0.0f);
  mModule->UpdateWith(0.1f);
  mModule->UpdateWith(0.1f);
  // The second update sets the envelope at 0.1, giving 0.8 * 0.1 / 0.2 = 0.4 just as if lip sync
  // were enabled. On re-enabling, the phoneme is thus at its right place in time.
  EXPECT_NEAR(Mouth()->GetFirstActive()->mpController->mContribution, 0.4f, 1e-5f);
  mModule->OnPhonemeEnable(true);
  EXPECT_EQ(Mouth()->mpController->mContribution, 1.0f);
}

TEST_F(LipSyncTest, KeysReachTheModuleThroughTheAgentsProperties) {
  scenetest::SetKey<Handle<PhonemeTable>>(mRecord, "Phoneme Table", mMouth);
  // Setting a property only queues its callback, and this call delivers it. The table is delivered
  // before the phoneme key is set, since a key plays on the table that is current when it arrives.
  mGuard->GetAgentProperties()->ProcessPendingCallbacks(true);
  ASSERT_TRUE(mModule->GetCurrentTable());
  scenetest::SetKey<PhonemeKey>(mRecord, "Phoneme", PhonemeKey(Symbol("EE"), 0.1f, 0.1f, 0.1f, 1.0f));
  mGuard->GetAgentProperties()->ProcessPendingCallbacks(true);
  EXPECT_EQ(mModule->mCurrentKey.mPhoneme, Symbol("EE"));
  EXPECT_EQ(Mouth()->GetActiveCount(), 1);
  // A key of the wrong type is ignored.
  scenetest::SetKey<float>(mRecord, "Phoneme", 1.0f);
  mGuard->GetAgentProperties()->ProcessPendingCallbacks(true);
  // The rejected value leaves the last good key in place rather than resetting it.
  EXPECT_EQ(mModule->mCurrentKey.mPhoneme, Symbol("EE"));
}

TEST_F(LipSyncTest, AChorePhonemeBindsTheAgentOrDefault) {
  Chore* chore = new Chore;
  chore->AddAgent(String("default"));
  Cache().AddObject(ResourceAddress(Symbol("mm.chore")), chore, GetTypeDescription<Chore>());
  Chore* stranger = new Chore;
  stranger->AddAgent(String("Somebody"));
  Cache().AddObject(ResourceAddress(Symbol("nn.chore")), stranger, GetTypeDescription<Chore>());
  // This edits the cached table itself, so the module sees the new entries when it is given the
  // table below.
  mMouth.Get()->SetPhonemeChore(Symbol("MM"), Handle<Chore>(ResourceAddress(Symbol("mm.chore"))));
  mMouth.Get()->SetPhonemeChore(Symbol("NN"), Handle<Chore>(ResourceAddress(Symbol("nn.chore"))));
  mModule->OnPhonemeTable(mMouth);
  Key("MM", 0.1f, 0.1f, 0.1f);
  ASSERT_EQ(Mouth()->GetActiveCount(), 1);
  // A chore phoneme still runs on a phoneme controller, and its chore instance is attached to that
  // controller as object data.
  ChoreInst* inst = Mouth()->GetFirstActive()->mpController->GetObjData<ChoreInst>(Symbol());
  ASSERT_TRUE(inst);
  EXPECT_EQ(inst->GetChore(), chore);
  // The chore has no agent called Guard, so the guard is bound to the one named default.
  EXPECT_EQ(inst->FindAgentInstanceByAgent(mGuard.get())->GetChoreAgent()->mAgentName, String("default"));
  Key("NN", 0.1f, 0.1f, 0.1f);
  EXPECT_EQ(Mouth()->GetActiveCount(), 1) << "no agent of that name or default: nothing plays";
}

// The agent goes while its talk controller ends: the talk controller's end
// callback destroys it, which takes both modules, the tables, phoneme
// controllers, the line's record and the chore instances with it.
TEST_F(LipSyncTest, AgentDestroyedWhileItsControllersEnd) {
  Chore* chore = new Chore;
  chore->AddAgent(String("default"));
  Cache().AddObject(ResourceAddress(Symbol("mm.chore")), chore, GetTypeDescription<Chore>());
  mMouth.Get()->SetPhonemeChore(Symbol("MM"), Handle<Chore>(ResourceAddress(Symbol("mm.chore"))));
  mModule->OnPhonemeTable(mMouth);
  // One phoneme plays an animation and the other a chore, so the agent's end has to take down both
  // kinds.
  Key("AA", 0.2f, 0.3f, 0.2f);
  Key("MM", 0.2f, 0.3f, 0.2f);
  mModule->UpdateWith(0.1f);

  struct Destroyer {
    Ptr<Agent>* mpAgent;
    // Goes through a pointer to the fixture's own mGuard, which is why mGuard reads as empty
    // afterwards.
    void OnEnd(PC*) { Agent::Destroy(*mpAgent); }
  } destroyer{&mGuard};
  Ptr<PC> talk(new PC());
  // Five seconds is far longer than the single step of 0.1 taken below, so the controller ends
  // through Kill and not by running out.
  talk->SetLength(5.0f);
  talk->mEndReachedCallbacks.AddCallback(
      new MethodOptimizedImpl<Destroyer, void (*)(PC*)>(&destroyer, &Destroyer::OnEnd));
  talk->Play();
  // The second module lip-syncs the talk line too; its end callback comes
  // after the one that destroys the agent.
  auto* second = new LipSync2;
  ASSERT_TRUE(mGuard->GetNode()->AddObjData(second, Symbol()));
  second->SetAgent(mGuard);
  second->OnPhonemeTable(mMouth);
  auto* line = new Animation;
  line->mLength = 5.0f;
  auto* track = new KeyframedValue<PhonemeKey>();
  track->mName = Symbol("Phoneme");
  // The key lies at 1.0 and the line is killed after 0.1, so it is never reached. What counts here
  // is the line's record, not its phoneme.
  track->AddKey(1.0f, PhonemeKey(Symbol("AA"), 0.1f, 0.2f, 0.1f, 1.0f), eTangentFlat);
  line->AddValue(static_cast<AnimatedValueInterface<PhonemeKey>*>(track));
  HandleBase lineHandle = Cache().AddObject(ResourceAddress(Symbol("talk.anm")), line, GetTypeDescription<Animation>());
  second->PlayLine(Handle<Animation>(lineHandle), talk);
  ASSERT_EQ(second->GetLineCount(), 1);
  PC::UpdateAll(0.1f, 0.1f);
  talk->Kill();
  // The callback holds the address of a local object, and the released controller may outlive this
  // function, so it is removed before destroyer goes out of scope.
  talk->mEndReachedCallbacks.RemoveCallbacksForTarget(&destroyer);
  EXPECT_FALSE(mGuard);
  // Nothing is asserted here. The updates run over what is left, so a controller, chore instance
  // or animation still pointing at the destroyed agent would show up as a crash.
  for (int i = 0; i < 3; ++i) {
    PC::UpdateAll(0.1f, 0.1f);
    ChoreInst::UpdateAll();
    AnimationManager::UpdateAll(-2);
  }
}

// The cache is flushed while a phoneme plays: the table and its phonemes'
// animations stay while the table is in use, the phoneme plays out, and
// once the agent uses no table a flush frees them.
TEST_F(LipSyncTest, FlushingTheCacheMidPhonemeFreesOnlyWhatNothingUses) {
  const char* names[] = {"mouth.ptable", "aa.anm", "ee.anm"};
  // Tells whether the cache still has the object in memory, not merely an entry for its name. The
  // handle is local, so asking does not keep the object in use.
  auto loaded = [&](const char* name) {
    HandleBase h = Cache().FindHandleObjectInfo(ResourceAddress(Symbol(name)));
    return h.GetHandleObjectInfo() && h.GetHandleObjectInfo()->mpObject != nullptr;
  };
  mModule->OnPhonemeTable(mMouth);
  // Gives up the test's own handle so that only the module keeps the table in use. Mouth() cannot
  // find the table from here on.
  mMouth = Handle<PhonemeTable>();
  Key("AA", 0.2f, 0.3f, 0.2f);
  mModule->UpdateWith(0.1f);
  Cache().FlushAll();
  for (const char* name : names) EXPECT_TRUE(loaded(name)) << name << " went while in use";
  // Ten steps of 0.1 outlast the envelope of 0.7, so AA has retired while its table stays current.
  for (int i = 0; i < 10; ++i) {
    PC::UpdateAll(0.1f, 0.1f);
    AnimationManager::UpdateAll(-2);
    mModule->UpdateWith(0.1f);
  }
  ASSERT_TRUE(mModule->GetCurrentTable());
  EXPECT_EQ(mModule->GetCurrentTable()->GetActiveCount(), 0);
  mModule->OnPhonemeTable(Handle<PhonemeTable>(ResourceAddress(Symbol("missing.ptable"))));
  mModule->UpdateWith(0.1f);
  EXPECT_EQ(mModule->GetTableCount(), 0);
  // Released controllers are deleted before the flush, so that none of them can still be holding
  // an animation when the cache decides what is unused.
  PC::DeleteReleased();
  Cache().FlushAll();
  for (const char* name : names) EXPECT_FALSE(loaded(name)) << name << " stayed after its use";
}

}  // namespace
