// The event emitter, snapshot and sound-effects interface modules, and the
// generic playback driver they share with the 3D module: the module files'
// keys, how key changes raise the pending change, what the driver starts,
// restarts and sends, and what waits for a resource still loading.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "animation/playback/PlaybackController.h"
#include "handles/HandleObjectInfo.h"
#include "handles/PropertySet.h"
#include "platform/EngineTestSupport.h"
#include "platform/base/Console.h"
#include "resources/LocationTestSupport.h"
#include "resources/ResourceDirectory.h"
#include "scene/AgentModules.h"
#include "scene/SceneTestSupport.h"
#include "sound/SoundAgentInterfaces.h"
#include "sound/SoundData.h"
#include "sound/SoundEventData.h"
#include "sound/SoundEventEmitterInstance.h"
#include "sound/SoundKeys.h"
#include "sound/SoundSfxInterface.h"
#include "sound/SoundSnapshotInstance.h"
#include "sound/SoundSystemTestSupport.h"
#include "sound/VoiceSpeaker.h"
#include "types/EngineTypeRegistration.h"

namespace soundmodulestest {

using PC = PlaybackController;
using Emitter = SoundEventEmitterInstance;
using Snapshot = SoundSnapshotInstance;

// Tests the playback modules from the outside: a test changes property keys on an agent, lets the
// driver run, then looks at the module's controllers and at the messages sent. SetKey writes a key
// and runs the deferred callbacks, which raise the module's mPendingChange to a level from 0 to 3.
// UpdateGenericPlaybackModules, called directly or within mSound->Frame(), then acts on that level
// and resets it unless the module has to wait. Frame also returns the messages of that frame,
// which the tests filter by kind and parameter name. Separate tests cover the written module files
// and the sound-effects interface, which plays nothing here.
SoundEventName<0> EventName(const char* guid, const char* display = "") {
  SoundEventName<0> name;
  name.mEventGuid = Symbol(guid);
  name.mEventName = Symbol(display);
  return name;
}

// Joins a scene with a detached sound system, reached through mSound, so that messages can be
// inspected instead of heard. The helpers below build agents with modules and change their keys.
class SoundModulesTest : public soundtest::DetachedSoundFixture<scenetest::SceneFixture> {
 protected:
  void SetUp() override {
    DetachedSoundFixture::SetUp();
    LoadAgentModuleProps();
  }
  // The module property sets are released last, so they are still loaded while the base fixture
  // tears down.
  void TearDown() override {
    DetachedSoundFixture::TearDown();
    ReleaseAgentModuleProps();
  }
  // An agent whose properties reach the module file through a middle set.
  Ptr<Agent> MakeModuleAgent(const char* name, AgentModule module, Handle<PropertySet>* middleOut = nullptr) {
    // The chain is agent, middle set, module file. A key set on the middle set reaches the module
    // as an inherited one, while a key on the agent hides both sets behind it. The middle set's
    // name includes the agent's, so two agents in one test get sets with different names.
    Ptr<Agent> agent = MakeAgent(name);
    Handle<PropertySet> middle = scenetest::MakeSet((std::string("middle ") + name).c_str());
    middle.Get()->AddParent(scenetest::LoadedModuleProps(module), false, false, false, false);
    agent->GetAgentProperties()->AddParent(middle, false, false, false, false);
    if (middleOut) *middleOut = middle;
    return agent;
  }
  // The returned pointer belongs to the agent's node, not to the caller. It is null if no module
  // was attached, which is why the tests check it before use.
  Emitter* MakeEmitter(const char* name, Handle<PropertySet>* middleOut = nullptr) {
    Ptr<Agent> agent = MakeModuleAgent(name, eModule_SoundEventEmitter, middleOut);
    CreateSoundEventEmitterModule(agent.get(), scenetest::LoadedModuleProps(eModule_SoundEventEmitter));
    return agent->GetNode()->GetObjData<Emitter>(Symbol());
  }
  Snapshot* MakeSnapshot(const char* name) {
    Ptr<Agent> agent = MakeModuleAgent(name, eModule_SoundSnapshot);
    CreateSoundSnapshotModule(agent.get(), scenetest::LoadedModuleProps(eModule_SoundSnapshot));
    return agent->GetNode()->GetObjData<Snapshot>(Symbol());
  }
  // Writes to the agent's own properties, so the value hides an inherited one. Callbacks run
  // before this returns: the pending level can be checked straight away, and setting a key to
  // false and then true reaches the module as two changes, not as one unchanged value.
  template <class T, class M>
  static void SetKey(M* module, Symbol key, const T& value) {
    module->mpAgent->GetAgentProperties()->template SetKeyValue<T>(key, &value, true);
    PropertySet::ProcessDeferredCallbacks();  // key callbacks run once per frame
  }
  // Puts a ready sound into the cache under its name. A handle already pointing at that name
  // becomes loaded by this too, which the test of a sound still loading depends on.
  Handle<SoundData> CachedSound(const char* name) {
    auto* data = new SoundData(Symbol(name), nullptr);
    data->SetLength(4.0f);
    return Handle<SoundData>(Cache().AddObject(ResourceAddress(Symbol(name)), data, GetTypeDescription<SoundData>()));
  }
  // Picks the event parameter messages with one name out of a frame, in the order sent. The size
  // of the result thus tells whether a parameter was left out or sent twice.
  static std::vector<soundtest::Message> Parameters(const std::vector<soundtest::Message>& sent, const char* name) {
    std::vector<soundtest::Message> out;
    for (const soundtest::Message& m : soundtest::OfKind(sent, SoundMessageKind::kChangeChannelEventParameter)) {
      if (m.As<SoundMsgChangeChannelEventParameter>().mParameter == Symbol(name)) out.push_back(m);
    }
    return out;
  }

};

TEST_F(SoundModulesTest, ModuleFilesCarryTheirKeysAndDefaults) {
  loctest::ScratchFolder folder;
  Ptr<ResourceConcreteLocation> location =
      ResourceConcreteLocation_Directory::FindOrCreate(Symbol("<SoundModules>/"), folder.Sub(""), false);
  ASSERT_TRUE(location);
  const struct {
    bool (*mpWrite)(const Ptr<ResourceConcreteLocation>&);
    const char* mpFile;
    // Number of keys the file must hold. For the emitter (3 floats, 5 bools, 2 typed keys make
    // 10), the snapshot and the reverb, the tables below name every key. The music, ambience,
    // voice speaker and listener files hold more keys than the tables name, so for the rest this
    // count is the one check.
    size_t mKeys;
  } files[] = {
      {&Emitter::WriteModuleDefaults, "module_soundevent_emitter.prop", 10},
      {&Snapshot::WriteModuleDefaults, "module_soundsnapshot.prop", 3},
      {&SoundSfxInterface::WriteModuleDefaults, "module_sound_sfx_interface.prop", 0},
      {&SoundMusicInterface::WriteModuleProps, "module_sound_music_interface.prop", 7},
      {&SoundAmbienceInterface::WriteModuleProps, "module_sound_ambience_interface.prop", 4},
      {&VoiceSpeaker::WriteModuleProps, "module_voicespeaker.prop", 3},
      {&SoundListenerInterface::WriteModuleProps, "module_sound_listener_interface.prop", 3},
      {&SoundReverbInterface::WriteModuleProps, "module_sound_reverb_interface.prop", 2},
  };
  // References into a std::map stay valid while entries are added, so the named references below
  // can be taken once. Indexing with a misspelt file name would create an empty set, which then
  // fails the value checks.
  std::map<std::string, PropertySet> sets;
  for (const auto& file : files) {
    SCOPED_TRACE(file.mpFile);
    ASSERT_TRUE(file.mpWrite(location));
    PropertySet& set = sets[file.mpFile];
    ASSERT_TRUE(enginetest::ReadPropFile(folder.Path() + file.mpFile, set));
    Set<Symbol> keys;
    set.GetKeys(keys, false);
    EXPECT_EQ(keys.size(), file.mKeys);
  }
  PropertySet& emitter = sets["module_soundevent_emitter.prop"];
  PropertySet& snapshot = sets["module_soundsnapshot.prop"];
  PropertySet& music = sets["module_sound_music_interface.prop"];
  PropertySet& ambience = sets["module_sound_ambience_interface.prop"];
  PropertySet& listener = sets["module_sound_listener_interface.prop"];
  PropertySet& reverb = sets["module_sound_reverb_interface.prop"];

  const struct {
    PropertySet* mpSet;
    Symbol mKey;
    float mValue;
  } floats[] = {{&emitter, SoundKeys::kEmitterMinDistance, 5.0f},
                {&emitter, SoundKeys::kEmitterMaxDistance, 10.0f},
                {&emitter, SoundKeys::kEmitterVolume, 1.0f},
                {&snapshot, SoundKeys::kSnapshotIntensity, 1.0f},
                {&music, SoundKeys::kMusicVolume, 1.0f},
                {&music, SoundKeys::kMusicFadeTime, 0.0f},
                {&ambience, SoundKeys::kAmbienceVolume, 1.0f},
                {&listener, SoundKeys::kListenerMaxMoveBeforeLerp, 0.0f},
                {&reverb, SoundKeys::kReverbIntensity, 1.0f}};
  for (const auto& row : floats) {
    SCOPED_TRACE(row.mKey.AsString().c_str());
    // Starts at a value that no row expects, so a call that reports success without writing is
    // noticed.
    float value = -1.0f;
    ASSERT_TRUE(row.mpSet->GetKeyValue<float>(row.mKey, &value, 1));
    EXPECT_FLOAT_EQ(value, row.mValue);
  }
  const struct {
    PropertySet* mpSet;
    Symbol mKey;
  } bools[] = {{&emitter, SoundKeys::kEmitterPlayIn3d},       {&emitter, SoundKeys::kEmitterStream},
               {&emitter, SoundKeys::kEmitterEventIsLooping}, {&emitter, SoundKeys::kEmitterPlay},
               {&emitter, SoundKeys::kEmitterShow3dSpheres},  {&snapshot, SoundKeys::kSnapshotActive},
               {&music, SoundKeys::kMusicPlay},               {&music, SoundKeys::kMusicEventIsLooping},
               {&music, SoundKeys::kMusicNoDrift},            {&ambience, SoundKeys::kAmbiencePlay}};
  for (const auto& row : bools) {
    SCOPED_TRACE(row.mKey.AsString().c_str());
    // Starts as true because every row expects false; an untouched variable would fail.
    bool value = true;
    ASSERT_TRUE(row.mpSet->GetKeyValue<bool>(row.mKey, &value, 1));
    EXPECT_FALSE(value);
  }
  const struct {
    PropertySet* mpSet;
    Symbol mKey;
    MetaClassDescription* mpType;
  } types[] = {
      {&emitter, SoundKeys::kEmitterEventName, GetTypeDescription<SoundEventName<0>>()},
      {&emitter, SoundKeys::kEmitterWavFileName, GetTypeDescription<Handle<SoundData>>()},
      {&snapshot, SoundKeys::kSnapshotEvent, GetTypeDescription<SoundEventName<1>>()},
      {&music, SoundKeys::kMusicEventName, GetTypeDescription<SoundEventName<0>>()},
      {&ambience, SoundKeys::kAmbienceDefinition, GetTypeDescription<Handle<SoundAmbience::AmbienceDefinition>>()},
      {&sets["module_voicespeaker.prop"], SoundKeys::kVoiceSpeaker3dDialogEvent, GetTypeDescription<SoundEventName<2>>()},
      {&listener, SoundKeys::kListenerPlayerOrigin, GetTypeDescription<String>()},
      {&reverb, SoundKeys::kReverbSnapshot, GetTypeDescription<SoundEventName<1>>()},
  };
  for (const auto& row : types) {
    SCOPED_TRACE(row.mKey.AsString().c_str());
    // Compares description pointers, so the exact type counts. SoundEventName<0>, <1> and <2> are
    // different types, and a key declared with the wrong one fails here.
    EXPECT_EQ(row.mpSet->GetKeyMetaClassDescription(row.mKey), row.mpType);
  }
}

TEST_F(SoundModulesTest, EmitterKeysRaiseTheirLevelAndNeverLowerIt) {
  Emitter* emitter = MakeEmitter("Fountain");
  ASSERT_NE(emitter, nullptr);
  // Creation alone puts the module at the highest level, although Play is off. The distances
  // checked next, 5 and 10, come from the module file through the middle set.
  EXPECT_EQ(emitter->mPendingChange, 3) << "made pending";
  EXPECT_FLOAT_EQ(emitter->mfLegacyMinDistance, 5.0f);
  EXPECT_FLOAT_EQ(emitter->mfLegacyMaxDistance, 10.0f);
  // Clears the level left by creation, so that the steps start from 0.
  UpdateGenericPlaybackModules<Emitter>();
  ASSERT_EQ(Emitter::GetPendingCount(), 0);
  // The steps build on each other, with no driver run in between. Volume raises the level to 1 and
  // looping to 2; the min distance then leaves it at 2, the event lifts it to 3, and the last two
  // changes leave it there. The first step writes the 1.0 that the module file already gives,
  // which counts as no change.
  struct Step {
    const char* mpWhat;
    void (*mpChange)(Emitter*);
    int32_t mLevel;
  } steps[] = {
      {"same volume", [](Emitter* e) { SetKey<float>(e, SoundKeys::kEmitterVolume, 1.0f); }, 0},
      {"spheres", [](Emitter* e) { SetKey<bool>(e, SoundKeys::kEmitterShow3dSpheres, true); }, 0},
      {"volume", [](Emitter* e) { SetKey<float>(e, SoundKeys::kEmitterVolume, 0.5f); }, 1},
      {"looping", [](Emitter* e) { SetKey<bool>(e, SoundKeys::kEmitterEventIsLooping, true); }, 2},
      {"min distance at 2", [](Emitter* e) { SetKey<float>(e, SoundKeys::kEmitterMinDistance, 2.0f); }, 2},
      {"event", [](Emitter* e) { SetKey<SoundEventName<0>>(e, SoundKeys::kEmitterEventName, EventName("{splash}")); }, 3},
      {"max distance at 3", [](Emitter* e) { SetKey<float>(e, SoundKeys::kEmitterMaxDistance, 20.0f); }, 3},
      {"stream at 3", [](Emitter* e) { SetKey<bool>(e, SoundKeys::kEmitterStream, true); }, 3},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.mpWhat);
    s.mpChange(emitter);
    EXPECT_EQ(emitter->mPendingChange, s.mLevel);
    // The count is of waiting modules, not of changes: it stays at 1 while this emitter climbs
    // from 1 to 3.
    EXPECT_EQ(Emitter::GetPendingCount(), s.mLevel > 0 ? 1 : 0);
  }
  // Brings the level back to 0 with the event already set, so the next change differs from the
  // current event in its display name alone.
  UpdateGenericPlaybackModules<Emitter>();
  // The same GUID under another display name restarts nothing.
  SetKey<SoundEventName<0>>(emitter, SoundKeys::kEmitterEventName, EventName("{splash}", "Splash"));
  EXPECT_EQ(emitter->mPendingChange, 0);
}

TEST_F(SoundModulesTest, AnEmitterSendsEveryFloatKeyAsAnEventParameter) {
  Handle<PropertySet> middle;
  Emitter* emitter = MakeEmitter("Fountain", &middle);
  ASSERT_NE(emitter, nullptr);
  // Rain is 0 on purpose: a sender that skipped zero values, or compared with a default of 0,
  // would leave it out.
  const float wind = 3.0f, rain = 0.0f;
  const bool thunder = true;
  middle.Get()->SetKeyValue<float>(Symbol("Wind"), &wind, true);  // inherited
  SetKey<float>(emitter, Symbol("Rain"), rain);                      // the agent's own, 0
  const float shallow = 1.0f, deep = 2.0f;
  middle.Get()->SetKeyValue<float>(Symbol("Depth"), &shallow, true);
  SetKey<float>(emitter, Symbol("Depth"), deep);                     // the agent's own hides the parent's
  SetKey<bool>(emitter, Symbol("Thunder"), thunder);                 // not a float
  SetKey<float>(emitter, SoundKeys::kEmitterVolume, 0.8f);
  SetKey<SoundEventName<0>>(emitter, SoundKeys::kEmitterEventName, EventName("{fountain}"));
  SetKey<bool>(emitter, SoundKeys::kEmitterPlay, true);
  // All keys were set before this first frame, so the play message and the starting parameters are
  // expected in the same batch.
  const std::vector<soundtest::Message> sent = mSound->Frame();
  ASSERT_EQ(soundtest::OfKind(sent, SoundMessageKind::kPlaySoundEventData).size(), 1u);
  ASSERT_EQ(emitter->mControllers.size(), 1u);
  const std::vector<soundtest::Message> winds = Parameters(sent, "Wind");
  ASSERT_EQ(winds.size(), 1u);
  EXPECT_FLOAT_EQ(winds[0].As<SoundMsgChangeChannelEventParameter>().mValue, 3.0f);
  EXPECT_EQ(Parameters(sent, "Rain").size(), 1u) << "a new parameter is sent even at 0";
  const std::vector<soundtest::Message> depths = Parameters(sent, "Depth");
  ASSERT_EQ(depths.size(), 1u) << "a key held twice is sent once";
  EXPECT_FLOAT_EQ(depths[0].As<SoundMsgChangeChannelEventParameter>().mValue, 2.0f);
  EXPECT_TRUE(Parameters(sent, "Thunder").empty());
  // Volume and min distance are float keys as well, but they belong to the module itself and must
  // not go out as event parameters. The volume shows up instead as the controller's contribution,
  // 0.8.
  EXPECT_TRUE(Parameters(sent, "Sound Event Emitter - Volume").empty());
  EXPECT_TRUE(Parameters(sent, "Sound Event Emitter - Min Distance (Legacy)").empty());
  EXPECT_FLOAT_EQ(emitter->mControllers[0].mpController->mContribution, 0.8f);

  // A change of a sent key causes a parameter update.
  const float gust = 7.0f;
  // Written to the middle set, past SetKey, so the callbacks have to be run by hand. It shows that
  // a change in a parent set raises the level too, and just to 1: the value is sent again while
  // the event plays on.
  middle.Get()->SetKeyValue<float>(Symbol("Wind"), &gust, true);
  PropertySet::ProcessDeferredCallbacks();
  EXPECT_EQ(emitter->mPendingChange, 1);
  const std::vector<soundtest::Message> next = mSound->Frame();
  const std::vector<soundtest::Message> gusts = Parameters(next, "Wind");
  ASSERT_EQ(gusts.size(), 1u);
  EXPECT_FLOAT_EQ(gusts[0].As<SoundMsgChangeChannelEventParameter>().mValue, 7.0f);
  EXPECT_TRUE(soundtest::OfKind(next, SoundMessageKind::kPlaySoundEventData).empty()) << "no restart";
}

TEST_F(SoundModulesTest, OneShotsPlayOnWhileLoopsAreReplaced) {
  Emitter* emitter = MakeEmitter("Bell");
  ASSERT_NE(emitter, nullptr);
  SetKey<SoundEventName<0>>(emitter, SoundKeys::kEmitterEventName, EventName("{bell}"));
  // With one-shots, raising Play again adds a second controller, giving 2; with a loop the new one
  // takes the place of the old, giving 1. Each pass ends with Play off and an empty list, so the
  // second starts clean.
  for (const bool looping : {false, true}) {
    SCOPED_TRACE(looping ? "looping" : "one-shot");
    SetKey<bool>(emitter, SoundKeys::kEmitterEventIsLooping, looping);
    SetKey<bool>(emitter, SoundKeys::kEmitterPlay, true);
    mSound->Frame();
    ASSERT_EQ(emitter->mControllers.size(), 1u);
    // "Play" set again while the first sound still plays.
    SetKey<bool>(emitter, SoundKeys::kEmitterPlay, false);
    // No frame runs between off and on, so the driver finds Play on and raised again. Had a frame
    // run in between, it would have ended the first sound, as the switch-off further down does.
    SetKey<bool>(emitter, SoundKeys::kEmitterPlay, true);
    mSound->Frame();
    ASSERT_EQ(emitter->mControllers.size(), looping ? 1u : 2u);
    if (looping) {
      EXPECT_TRUE(emitter->mControllers[0].mpController->HasFlag(PC::eLooping));
    }
    // Ending a controller takes it out of the module's list. These references keep the controllers
    // alive so that their end flag can still be read.
    std::vector<Ptr<PC>> playing;
    for (const auto& entry : emitter->mControllers) playing.push_back(entry.mpController);
    SetKey<bool>(emitter, SoundKeys::kEmitterPlay, false);
    mSound->Frame();
    EXPECT_TRUE(emitter->mControllers.empty()) << "play off ends what plays";
    for (const Ptr<PC>& controller : playing) EXPECT_TRUE(controller->HasFlag(PC::eEndReached));
  }
  // A controller that ends by itself leaves the list.
  SetKey<bool>(emitter, SoundKeys::kEmitterEventIsLooping, false);
  SetKey<bool>(emitter, SoundKeys::kEmitterPlay, true);
  mSound->Frame();
  ASSERT_EQ(emitter->mControllers.size(), 1u);
  // The list shrinks within the call itself, with no driver run needed.
  emitter->mControllers[0].mpController->Kill();
  EXPECT_TRUE(emitter->mControllers.empty());

  // A module that goes ends what it plays, and its sound finishing
  // afterwards calls nothing of it.
  mSound->Frame();
  SetKey<bool>(emitter, SoundKeys::kEmitterPlay, false);
  SetKey<bool>(emitter, SoundKeys::kEmitterPlay, true);
  mSound->Frame();
  // One controller also shows that the frame before this raise started nothing: one-shots add up,
  // so an extra start would give 2. Play being on is not enough; it has to be raised again.
  ASSERT_EQ(emitter->mControllers.size(), 1u);
  // Both references are taken while the emitter still exists. The agent is needed to remove the
  // module, and the controller must outlive it to be checked and killed afterwards.
  Ptr<PC> last = emitter->mControllers[0].mpController;
  Ptr<Agent> agent = emitter->mpAgent;
  // RemoveObjData detaches the module from the node and leaves its deletion to the caller. The
  // cast gives back the real type, so that the right destructor runs; that destructor ends the
  // controller and takes the module off the instance list and the pending count.
  delete static_cast<Emitter*>(agent->GetNode()->RemoveObjData(GetTypeDescription<Emitter>(), Symbol()));
  EXPECT_TRUE(last->HasFlag(PC::eEndReached));
  EXPECT_EQ(Emitter::GetFirst(), nullptr);
  EXPECT_EQ(Emitter::GetPendingCount(), 0);
  last->Kill();
}

// "Play" raised again while the resource can no longer play starts
// nothing, but what still plays takes the frame's new volume.
TEST_F(SoundModulesTest, OneShotsStillPlayingTakeANewVolumeWhenTheResourceCannotPlay) {
  Emitter* emitter = MakeEmitter("Chime");
  ASSERT_NE(emitter, nullptr);
  Handle<SoundData> sound = CachedSound("chime.wav");
  SetKey<Handle<SoundData>>(emitter, SoundKeys::kEmitterWavFileName, sound);
  SetKey<bool>(emitter, SoundKeys::kEmitterPlay, true);
  mSound->Frame();
  ASSERT_EQ(emitter->mControllers.size(), 1u);
  const Ptr<PC> playing = emitter->mControllers[0].mpController;

  // The sound leaves memory and cannot come back.
  HandleObjectInfo* info = sound.GetHandleObjectInfo();
  // The object pointer is kept so it can be put back at the end. Meanwhile the record has no
  // object and is marked as failed, which tells the driver that waiting is pointless.
  void* object = info->mpObject;
  info->SetObject(nullptr);
  info->SetFlags(HandleObjectInfo::eFlag_LoadFailed);
  SetKey<float>(emitter, SoundKeys::kEmitterVolume, 0.25f);
  SetKey<bool>(emitter, SoundKeys::kEmitterPlay, false);
  // Raises Play again without a frame in between, together with the new volume, so one driver run
  // has to deal with both.
  SetKey<bool>(emitter, SoundKeys::kEmitterPlay, true);
  mSound->Frame();
  // A playable one-shot would give 2 controllers here. The remaining one must be the same object
  // as before, now at the new volume of 0.25.
  ASSERT_EQ(emitter->mControllers.size(), 1u) << "nothing new starts";
  EXPECT_EQ(emitter->mControllers[0].mpController, playing);
  EXPECT_FLOAT_EQ(playing->mContribution, 0.25f);
  // A failed resource does not keep the module pending, unlike one that is still loading.
  EXPECT_EQ(emitter->mPendingChange, 0);
  // Gives the record its object back before the fixture tears down.
  info->SetObject(object);
}

TEST_F(SoundModulesTest, TwoEmittersRaisedInOneFrameBothStartOnceBanksSettle) {
  // The old system must be gone before the new one is built. Assigning the result of make_unique
  // alone would construct the second while the first still exists.
  mSound.reset();
  mSound = std::make_unique<soundtest::DetachedSoundSystem>(true);
  // An outstanding bank request keeps the banks unsettled, and that holds back the start of
  // events.
  mSound->System().RequestEventBankLoad(Symbol("Fountain.bank"), Symbol("Script"));
  Emitter* first = MakeEmitter("Fountain");
  Emitter* second = MakeEmitter("Bell");
  ASSERT_TRUE(first && second);
  for (Emitter* e : {first, second}) {
    SetKey<SoundEventName<0>>(e, SoundKeys::kEmitterEventName, EventName(e == first ? "{fountain}" : "{bell}"));
    SetKey<bool>(e, SoundKeys::kEmitterPlay, true);
  }
  // Runs the driver alone, without the sound system's frame, so the bank state cannot move on.
  // Both emitters have to keep their place in the pending count.
  UpdateGenericPlaybackModules<Emitter>();
  EXPECT_EQ(Emitter::GetPendingCount(), 2) << "banks still loading";
  // Takes the request back under the same bank and requester names, so nothing is left to wait
  // for.
  mSound->System().RequestEventBankUnload(Symbol("Fountain.bank"), Symbol("Script"));
  mSound->Frame();  // the bank step settles, the drivers run
  EXPECT_EQ(Emitter::GetPendingCount(), 0);
  // Each emitter is checked on its own, because a driver that stopped after the first start would
  // leave the second one silent.
  EXPECT_EQ(first->mControllers.size(), 1u);
  EXPECT_EQ(second->mControllers.size(), 1u);
}

TEST_F(SoundModulesTest, ALegacySoundWaitsUntilItLoadsOrFails) {
  Emitter* emitter = MakeEmitter("Radio");
  ASSERT_NE(emitter, nullptr);
  // A load in progress: the record is neither loaded nor failed.
  Handle<SoundData> later;
  // Pointing the handle at an address gives it a record without an object. The flag set next marks
  // that record as loading, the state in which the driver waits.
  later.SetObject(ResourceAddress(Symbol("radio.wav")));
  later.GetHandleObjectInfo()->SetFlags(HandleObjectInfo::eFlag_Loading);
  SetKey<Handle<SoundData>>(emitter, SoundKeys::kEmitterWavFileName, later);
  SetKey<bool>(emitter, SoundKeys::kEmitterPlayIn3d, true);
  SetKey<bool>(emitter, SoundKeys::kEmitterStream, true);
  SetKey<bool>(emitter, SoundKeys::kEmitterPlay, true);
  mSound->Frame();
  EXPECT_TRUE(emitter->mControllers.empty());
  EXPECT_EQ(emitter->mPendingChange, 3) << "waits at its level";
  // The loading mark is removed before the sound is put into the cache, so the record does not end
  // up both loading and loaded.
  later.GetHandleObjectInfo()->ClearFlags(HandleObjectInfo::eFlag_Loading);

  // The sound arrives: it plays, in 3D and streamed by this play's choice only.
  Handle<SoundData> sound = CachedSound("radio.wav");
  // The emitter's own handle has become loaded without a key change, since the cached sound has
  // the same address as the one it was given.
  ASSERT_TRUE(emitter->mhLegacySound.IsLoaded());
  // No key was touched since the last frame. The play starts because the level stayed at 3 while
  // waiting; had it been cleared, nothing would bring the driver back to this emitter.
  const std::vector<soundtest::Message> sent = mSound->Frame();
  ASSERT_EQ(emitter->mControllers.size(), 1u);
  EXPECT_EQ(emitter->mPendingChange, 0);
  const std::vector<soundtest::Message> plays = soundtest::OfKind(sent, SoundMessageKind::kPlaySoundData);
  ASSERT_EQ(plays.size(), 1u);
  // The 3D choice is read from the channel record's mReserved field, 1 for this play. The stream
  // choice travels beside the record in the message, which lets the shared sound data stay
  // unchanged.
  EXPECT_EQ(plays[0].As<SoundMsgPlaySoundData>().mState.mReserved, 1) << "plays in 3D";
  EXPECT_TRUE(plays[0].As<SoundMsgPlaySoundData>().mbStream);
  EXPECT_FALSE(sound.Get()->GetStream()) << "the shared sound data keeps its own setting";

  // A sound whose load failed is not waited for.
  Handle<SoundData> missing;
  missing.SetObject(ResourceAddress(Symbol("missing.wav")));
  missing.GetHandleObjectInfo()->SetFlags(HandleObjectInfo::eFlag_LoadFailed);
  SetKey<Handle<SoundData>>(emitter, SoundKeys::kEmitterWavFileName, missing);
  mSound->Frame();
  // The level drops to 0 at once instead of staying at 3. The list held the radio sound before
  // this frame and is empty now, so changing to another sound ends the earlier one-shot even when
  // the new one cannot play.
  EXPECT_EQ(emitter->mPendingChange, 0);
  EXPECT_TRUE(emitter->mControllers.empty());
}

TEST_F(SoundModulesTest, ASnapshotPlaysWhileActiveWithItsIntensityAsVolume) {
  Snapshot* snapshot = MakeSnapshot("Cave");
  ASSERT_NE(snapshot, nullptr);
  // No key sets this: the snapshot's file holds just the event, the intensity and the active
  // switch.
  EXPECT_TRUE(snapshot->mbLooping);
  SoundEventName<1> name;
  name.mEventGuid = Symbol("{cave}");
  SetKey<SoundEventName<1>>(snapshot, SoundKeys::kSnapshotEvent, name);
  SetKey<float>(snapshot, SoundKeys::kSnapshotIntensity, 0.25f);
  // The event and the intensity alone must not start anything; the driver runs with Active still
  // off.
  std::vector<soundtest::Message> sent = mSound->Frame();
  EXPECT_TRUE(snapshot->mControllers.empty()) << "inactive: nothing plays";
  EXPECT_TRUE(soundtest::OfKind(sent, SoundMessageKind::kPlaySoundEventData).empty());

  SetKey<bool>(snapshot, SoundKeys::kSnapshotActive, true);
  sent = mSound->Frame();
  ASSERT_EQ(snapshot->mControllers.size(), 1u);
  // A snapshot goes out as the same message kind as a sound event, with the symbol of its GUID as
  // the event key.
  const std::vector<soundtest::Message> plays = soundtest::OfKind(sent, SoundMessageKind::kPlaySoundEventData);
  ASSERT_EQ(plays.size(), 1u);
  EXPECT_EQ(plays[0].As<SoundMsgPlaySoundEventData>().mEventKey, Symbol("{cave}"));
  EXPECT_FLOAT_EQ(snapshot->mControllers[0].mpController->mContribution, 0.25f);

  // Held across the switch-off, because the module drops its entry and the end flag is read
  // afterwards.
  Ptr<PC> controller = snapshot->mControllers[0].mpController;
  SetKey<bool>(snapshot, SoundKeys::kSnapshotActive, false);
  // Running the driver is enough to end the snapshot; no full sound frame is needed.
  UpdateGenericPlaybackModules<Snapshot>();
  EXPECT_TRUE(snapshot->mControllers.empty());
  EXPECT_TRUE(controller->HasFlag(PC::eEndReached));
}

TEST_F(SoundModulesTest, KeysOfAnotherTypeAreIgnoredWithAConsoleLine) {
  ConsoleBase console;
  // The local console collects what the module reports. It has to be in place before the module is
  // created, since the bad key is read during creation.
  ConsoleBase::SetEngineConsole(&console);
  Ptr<Agent> agent = MakeModuleAgent("Clock", eModule_SoundEventEmitter);
  const float notABool = 1.0f;
  // The float sits on the agent and hides the bool of the same name in the module file. It is set
  // before the module exists, so the module meets the wrong type in its first read.
  agent->GetAgentProperties()->SetKeyValue<float>(SoundKeys::kEmitterPlay, &notABool, true);
  CreateSoundEventEmitterModule(agent.get(), scenetest::LoadedModuleProps(eModule_SoundEventEmitter));
  Emitter* emitter = agent->GetNode()->GetObjData<Emitter>(Symbol());
  ASSERT_NE(emitter, nullptr);
  // The float 1.0 is not converted to true; the play switch stays off.
  EXPECT_FALSE(emitter->mbPlay);
  std::vector<std::string> lines;
  // The text is copied into strings, so the checks can run after the console has been taken out of
  // use.
  console.ForEachRecentLine([&](const TextBuffer::Line& line) { lines.emplace_back(line.Text()); });
  ConsoleBase::SetEngineConsole(nullptr);
  bool reported = false;
  for (const std::string& line : lines) {
    // File and key name must stand in the same line, so that the report tells which module and
    // which key were wrong. Two separate lines with one name each do not count.
    reported |= line.find("module_soundevent_emitter.prop") != std::string::npos &&
                line.find("Sound Event Emitter - Play") != std::string::npos;
  }
  EXPECT_TRUE(reported) << ::testing::PrintToString(lines);
}

TEST_F(SoundModulesTest, TheSfxInterfaceNamesItsAgentAndTakesOnlyItsOwnNameBack) {
  const Handle<PropertySet>& module = scenetest::LoadedModuleProps(eModule_SoundSfxInterface);
  Ptr<Agent> first = MakeModuleAgent("Sfx A", eModule_SoundSfxInterface);
  Ptr<Agent> second = MakeModuleAgent("Sfx B", eModule_SoundSfxInterface);
  CreateSoundSfxInterfaceModule(first.get(), module);
  ASSERT_NE(first->GetNode()->GetObjData<SoundSfxInterface>(Symbol()), nullptr);
  Scene* scene = first->GetScene();
  ASSERT_NE(scene, nullptr);
  EXPECT_EQ(scene->mSfxInterfaceAgent, Symbol("Sfx A"));
  // Both agents are in one scene, which has room for a single name, so the second module
  // overwrites the first.
  CreateSoundSfxInterfaceModule(second.get(), module);
  EXPECT_EQ(scene->mSfxInterfaceAgent, Symbol("Sfx B")) << "the last one made wins";
  // The scene holds Sfx B at this point. A module that cleared the name without comparing it with
  // its own agent would wipe out the entry of the one still in use.
  delete static_cast<SoundSfxInterface*>(first->GetNode()->RemoveObjData(GetTypeDescription<SoundSfxInterface>(), Symbol()));
  EXPECT_EQ(scene->mSfxInterfaceAgent, Symbol("Sfx B")) << "another agent's name stays";
  // Now the name does match, so it is cleared. It does not go back to Sfx A, whose module was
  // removed before.
  delete static_cast<SoundSfxInterface*>(second->GetNode()->RemoveObjData(GetTypeDescription<SoundSfxInterface>(), Symbol()));
  EXPECT_EQ(scene->mSfxInterfaceAgent, Symbol());
}

}  // namespace soundmodulestest
