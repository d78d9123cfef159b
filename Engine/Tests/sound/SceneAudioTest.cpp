// Scene sound: the music, ambience, listener and reverb interface modules on
// agents, the scene music and ambience lists with their drivers (music on
// "/Music" that drifts across a scene change and is taken over without a
// restart, ambience that pauses while its scene's time stands still), the
// listener that follows its agent (gliding over long jumps) and the scene's
// reverb snapshot.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "animation/playback/PlaybackController.h"
#include "handles/PropertySet.h"
#include "scene/AgentModules.h"
#include "scene/SceneTestSupport.h"
#include "sound/SoundAgentInterfaces.h"
#include "sound/SoundData.h"
#include "sound/SoundKeys.h"
#include "sound/SoundReverbDefinition.h"
#include "sound/SoundSystemTestSupport.h"
#include "types/EngineTypeRegistration.h"

namespace sceneaudiotest {

using PC = PlaybackController;
using soundtest::Message;
using soundtest::OfKind;

// Time in seconds as the listener code sees it. It moves when a test adds to it, so glide steps
// don't depend on how fast the test runs. SetUp puts it back to 0 for the next test.
double gClock = 0.0;
double TestClock() { return gClock; }

// Wraps a guid string in the event name type the music key holds. Snapshots use SoundEventName<1>
// instead, a different type, so this helper doesn't serve the reverb keys.
SoundEventName<0> EventNamed(const char* guid) {
  SoundEventName<0> name;
  name.mEventGuid = Symbol(guid);
  return name;
}

// Gives the tests a listed scene, the four sound module property sets and a sound system whose
// messages are read back with Frame(). A typical test sets keys on an agent, runs a frame, and
// checks both the messages sent and the records kept in Impl().
class SceneAudioTest : public scenetest::SceneFixture {
 protected:
  // The module property sets are fetched after LoadAgentModuleProps, and the scene is listed last,
  // once the sound system with its test clock is in place.
  void SetUp() override {
    SceneFixture::SetUp();
    RegisterEngineTypes();
    LoadAgentModuleProps();
    for (AgentModule m : {eModule_SoundMusicInterface, eModule_SoundAmbienceInterface, eModule_SoundListenerInterface,
                          eModule_SoundReverbInterface}) {
      mModules[m] = scenetest::LoadedModuleProps(m);
    }
    mSound = std::make_unique<soundtest::DetachedSoundSystem>(true);
    mSound->Impl().mpListenerClock = &TestClock;
    gClock = 0.0;
    List(mScene);
  }
  void TearDown() override {
    // Takes out the scenes a test left listed. The list is global and would otherwise carry
    // pointers to dead scenes into the next test.
    for (Scene* s : mListed) Scene::GetSceneList().Remove(s);
    // Controllers are killed while the sound system, whose music records point at them, still
    // exists. Released ones are deleted after both the system and the scene have been torn down.
    PC::KillAll();
    mSound.reset();
    SceneFixture::TearDown();
    PC::DeleteReleased();
    ReleaseAgentModuleProps();
  }
  // Puts a scene in the global list and remembers it for TearDown. Taking a scene out of that list
  // is how these tests close it.
  void List(Scene& scene) {
    Scene::GetSceneList().InsertBefore(nullptr, &scene);
    mListed.push_back(&scene);
  }
  // Removes the scene from both lists. Left in mListed, it would be removed from the global list a
  // second time in TearDown.
  void Unlist(Scene& scene) {
    Scene::GetSceneList().Remove(&scene);
    std::erase(mListed, &scene);
  }
  // An agent of the scene that inherits the module's file; its attachment is made.
  Ptr<Agent> MakeModuleAgent(const char* name, AgentModule module, Scene* scene = nullptr) {
    // A null scene stands for the fixture's own mScene.
    Ptr<Agent> agent = MakeAgent(name, nullptr, scene);
    // The parent comes before SetupAgentModules, because the module is attached on the strength of
    // the properties the agent inherits.
    agent->GetAgentProperties()->AddParent(mModules[module], false, false, false, false);
    SetupAgentModules(agent.get());
    return agent;
  }
  // Sets a key and runs the deferred callbacks at once, so a module has already taken the value
  // when this returns. Without the second step, checks right after a Set, such as those on
  // mfIntensity, would read the old value.
  template <class T>
  static void Set(const Ptr<Agent>& agent, const Symbol& key, const T& value) {
    agent->GetAgentProperties()->SetKeyValue<T>(key, &value, true);
    PropertySet::ProcessDeferredCallbacks();
  }
  // A music agent that plays the event with its properties set first.
  Ptr<Agent> MakeMusicAgent(const char* name, const char* guid, Scene* scene = nullptr, float fade = 0.0f,
                            bool dontDrift = false) {
    Ptr<Agent> agent = MakeModuleAgent(name, eModule_SoundMusicInterface, scene);
    Set(agent, SoundKeys::kMusicEventName, EventNamed(guid));
    Set(agent, SoundKeys::kMusicFadeTime, fade);
    Set(agent, SoundKeys::kMusicNoDrift, dontDrift);
    // Play comes last so that the first request made already carries the event, fade time and
    // drift choice.
    Set(agent, SoundKeys::kMusicPlay, true);
    return agent;
  }
  SoundSystem::Implementation& Impl() { return mSound->Impl(); }
  // Feeds back the reply that says whether a channel managed to play. The tests run a frame
  // afterwards before they look at its effect.
  void Played(int32_t id, bool played) {
    const SoundMsgChannelPlayed message{id, played};
    mSound->Reply(SoundMessageKind::kChannelPlayed, &message, sizeof message);
  }
  // Feeds back the reply that a channel has ended. A stop message alone doesn't finish a channel
  // in these tests; its records are expected to go after this reply and another frame.
  void Stopped(int32_t id) {
    const SoundMsgChannelStopped message{id, 0};
    mSound->Reply(SoundMessageKind::kChannelStopped, &message, sizeof message);
  }

  std::map<AgentModule, Handle<PropertySet>> mModules;
  // Plain pointers without ownership. A scene that lives inside a test body must be unlisted
  // before it goes out of scope, as "hall" is below.
  std::vector<Scene*> mListed;
  std::unique_ptr<soundtest::DetachedSoundSystem> mSound;
};

// Checks how many module keys each predicate accepts, then how interface agents enter and leave
// their names in the scene. A key added to one of these modules changes the count expected here.
TEST_F(SceneAudioTest, ModuleKeysAndTheScenesInterfaceAgents) {
  struct Row {
    bool (*mpIs)(const Symbol&);
    int32_t mCount;
  } rows[] = {{&IsSoundMusicKey, 7}, {&IsSoundAmbienceKey, 3}, {&IsSoundReverbInterfaceKey, 2},
              {&IsSoundListenerInterfaceKey, 3}};
  for (const Row& row : rows) {
    int32_t n = 0;
    for (const auto& e : SoundKeys::kModuleKeys) n += row.mpIs(e.mKey) ? 1 : 0;
    EXPECT_EQ(n, row.mCount);
  }
  EXPECT_FALSE(IsSoundAmbienceKey(SoundKeys::kAmbienceWavFilename)) << "the legacy key is not an ambience key";

  // The last agent made wins; removing the other one leaves the scene's name.
  Ptr<Agent> first = MakeModuleAgent("Band", eModule_SoundMusicInterface);
  EXPECT_EQ(mScene.mMusicInterfaceAgent, Symbol("Band"));
  Ptr<Agent> second = MakeModuleAgent("Radio", eModule_SoundMusicInterface);
  EXPECT_EQ(mScene.mMusicInterfaceAgent, Symbol("Radio"));
  ASSERT_NE(first->GetNode()->GetObjData<SoundMusicInterface>(), nullptr);
  // RemoveObjData detaches the object and hands it back, so the caller deletes it. Band's removal
  // finds "Radio" in the scene and leaves it; Radio's own removal then empties the name.
  delete static_cast<SoundMusicInterface*>(
      first->GetNode()->RemoveObjData(GetTypeDescription<SoundMusicInterface>(), Symbol()));
  EXPECT_EQ(mScene.mMusicInterfaceAgent, Symbol("Radio")) << "another agent's removal keeps the name";
  delete static_cast<SoundMusicInterface*>(
      second->GetNode()->RemoveObjData(GetTypeDescription<SoundMusicInterface>(), Symbol()));
  EXPECT_EQ(mScene.mMusicInterfaceAgent, Symbol());

  Ptr<Agent> reverb = MakeModuleAgent("Hall", eModule_SoundReverbInterface);
  Ptr<Agent> listener = MakeModuleAgent("Ears", eModule_SoundListenerInterface);
  EXPECT_EQ(mScene.mReverbAgentName, Symbol("Hall"));
  EXPECT_EQ(mScene.mListenerAgentName, Symbol("Ears"));
  auto* r = reverb->GetNode()->GetObjData<SoundReverbInterface>();
  ASSERT_NE(r, nullptr);
  // The intensity before any key is set on the agent itself.
  EXPECT_FLOAT_EQ(r->mfIntensity, 1.0f);
  // A wrongly typed value is ignored.
  Set(reverb, SoundKeys::kReverbIntensity, String("loud"));
  EXPECT_FLOAT_EQ(r->mfIntensity, 1.0f);
  Set(reverb, SoundKeys::kReverbIntensity, 0.5f);
  EXPECT_FLOAT_EQ(r->mfIntensity, 0.5f);
}

// The request list is read without running a frame, since Set already delivers the key changes.
TEST_F(SceneAudioTest, MusicPublishesTheResourceItsKeysGive) {
  auto* data = new SoundData(Symbol("theme.wav"), nullptr);
  Handle<SoundData> sound(Cache().AddObject(ResourceAddress(Symbol("theme.wav")), data, GetTypeDescription<SoundData>()));
  Ptr<Agent> agent = MakeModuleAgent("Band", eModule_SoundMusicInterface);
  auto* music = agent->GetNode()->GetObjData<SoundMusicInterface>();
  ASSERT_NE(music, nullptr);
  EXPECT_EQ(music->GetAudioResource().mKind, SoundSystem::eAudioResource_None);
  Set(agent, SoundKeys::kMusicWavFilename, sound);
  Set(agent, SoundKeys::kMusicPlay, true);
  ASSERT_EQ(Impl().mSceneMusic.mRequests.size(), 1u);
  EXPECT_EQ(Impl().mSceneMusic.mRequests[0].mResource.mKind, SoundSystem::eAudioResource_SoundData);
  // The wave file key is still set, so this also shows that an event name wins over a file when
  // both are present.
  Set(agent, SoundKeys::kMusicEventName, EventNamed("{music}"));
  ASSERT_EQ(Impl().mSceneMusic.mRequests.size(), 1u) << "a second request replaces the first";
  EXPECT_EQ(Impl().mSceneMusic.mRequests[0].mResource.mKind, SoundSystem::eAudioResource_EventName);
  EXPECT_EQ(Impl().mSceneMusic.mRequests[0].mSceneName, Symbol("room"));
}

// Follows one piece of music through three stages: played by its scene, kept without a scene, and
// adopted by another scene. The channel id and controller taken in the first stage are compared
// again in the last to show that nothing was restarted.
TEST_F(SceneAudioTest, MusicPlaysOnTheMusicBusDriftsAndIsTakenOverWithoutARestart) {
  Ptr<Agent> agent = MakeMusicAgent("Band", "{music}");
  // Not one of the interface's own keys, so it is passed to the event as a parameter of the same
  // name.
  Set(agent, Symbol("Intensity"), 0.75f);
  std::vector<Message> sent = mSound->Frame();
  std::vector<Message> plays = OfKind(sent, SoundMessageKind::kPlaySoundEventData);
  ASSERT_EQ(plays.size(), 1u);
  const auto play = plays[0].As<SoundMsgPlaySoundEventData>();
  EXPECT_EQ(play.mEventKey, Symbol("{music}"));
  EXPECT_EQ(play.mState.mBus, Symbol("/Music"));
  EXPECT_TRUE(play.mState.mbMusicChannel);
  const int32_t id = play.mChannelId;
  std::vector<Message> params = OfKind(sent, SoundMessageKind::kChangeChannelEventParameter);
  ASSERT_EQ(params.size(), 1u) << "the agent's float keys, not the interface's";
  EXPECT_EQ(params[0].As<SoundMsgChangeChannelEventParameter>().mParameter, Symbol("Intensity"));
  EXPECT_FLOAT_EQ(params[0].As<SoundMsgChangeChannelEventParameter>().mValue, 0.75f);
  ASSERT_EQ(Impl().mSceneMusic.mRecords.size(), 1u);
  // Held by a counted pointer, so the comparison after the takeover is with the same live object
  // and not with a reused address.
  Ptr<PC> controller = Impl().mSceneMusic.mRecords[0].mpController;
  ASSERT_TRUE(controller);
  EXPECT_EQ(controller->mName, Symbol("room - Music"));
  EXPECT_TRUE(controller->HasFlag(0x40000));

  // The scene closes after drift was asked for: the music keeps playing.
  mSound->System().StartMusicDriftForSceneChange(&mScene);
  Unlist(mScene);
  mScene.mName = "room (closed)";
  sent = mSound->Frame();
  EXPECT_TRUE(OfKind(sent, SoundMessageKind::kStopChannel).empty());
  ASSERT_EQ(Impl().mSceneMusic.mRecords.size(), 1u);
  EXPECT_EQ(Impl().mSceneMusic.mRecords[0].mSceneName, Symbol());
  EXPECT_TRUE(Impl().mSceneMusic.mRecords[0].mbKeep);

  // A new scene asks for the same music: the channel and controller go on.
  Scene hall;
  hall.mName = "hall";
  hall.mbActive = true;
  List(hall);
  Ptr<Agent> other = MakeMusicAgent("Organ", "{music}", &hall);
  sent = mSound->Frame();
  EXPECT_TRUE(OfKind(sent, SoundMessageKind::kPlaySoundEventData).empty()) << "no restart";
  EXPECT_TRUE(OfKind(sent, SoundMessageKind::kStopChannel).empty());
  // One record, not two: the new scene's record takes the channel and controller, and the
  // sceneless one goes. mbKeep is cleared again because the music now belongs to a listed scene.
  ASSERT_EQ(Impl().mSceneMusic.mRecords.size(), 1u) << "the detached record is dropped";
  EXPECT_EQ(Impl().mSceneMusic.mRecords[0].mSceneName, Symbol("hall"));
  EXPECT_EQ(Impl().mSceneMusic.mRecords[0].mChannelId, id);
  EXPECT_EQ(Impl().mSceneMusic.mRecords[0].mpController, controller);
  EXPECT_FALSE(Impl().mSceneMusic.mRecords[0].mbKeep);
  // The local scene is cleaned up by hand: the agent pointer is dropped and the scene unlisted
  // before its agents are deleted.
  other = nullptr;
  Unlist(hall);
  ::Set<String> names;
  // The names are gathered first, so that deleting agents doesn't disturb the loop. The container
  // is written ::Set because the fixture's own Set would hide it.
  hall.GetAgentNames(names);
  for (const String& name : names) hall.DeleteAgentNow(Symbol(name));
}

// The opposite of drifting: fade time 1.5 s and the no-drift key set. Closing the scene must start
// a fade-out, not cut the channel off.
TEST_F(SceneAudioTest, MusicThatMustNotDriftFadesOutWithItsScene) {
  Ptr<Agent> agent = MakeMusicAgent("Band", "{music}", nullptr, 1.5f, true);
  mSound->Frame();
  ASSERT_EQ(Impl().mSceneMusic.mRecords.size(), 1u);
  Ptr<PC> controller = Impl().mSceneMusic.mRecords[0].mpController;
  ASSERT_TRUE(controller);
  EXPECT_TRUE(controller->HasFlag(PC::eFadingIn));
  PC::UpdateAll(0.1f, 0.1f);   // started
  // 2.0 s is longer than the 1.5 s fade, so the fade-in is over before the scene closes.
  PC::UpdateAll(2.0f, 2.0f);   // faded in
  Unlist(mScene);
  // Read before the frame, because that frame removes the record.
  const int32_t id = Impl().mSceneMusic.mRecords[0].mChannelId;
  const std::vector<Message> sent = mSound->Frame();
  EXPECT_TRUE(controller->HasFlag(PC::eFadingOut));
  EXPECT_TRUE(OfKind(sent, SoundMessageKind::kStopChannel).empty()) << "it fades instead";
  // The channel outlives its music record: it is still there to be faded while the scene music
  // list is already empty.
  EXPECT_NE(Impl().FindChannel(id), nullptr);
  EXPECT_TRUE(Impl().mSceneMusic.mRecords.empty()) << "the record lets the fading channel go";
}

// A reply of "played" must leave the music alone, and a later "not played" must fade it out and
// detach it from the records.
TEST_F(SceneAudioTest, MusicThatFailsToPlayFadesAndLetsItsChannelGo) {
  Ptr<Agent> agent = MakeMusicAgent("Band", "{music}", nullptr, 2.0f);
  mSound->Frame();
  ASSERT_EQ(Impl().mSceneMusic.mRecords.size(), 1u);
  // A reference into a vector that frames may change. The controller and id are copied out here,
  // and the reference isn't used after the next frame.
  SoundSystem::Implementation::SceneMusicRecord& record = Impl().mSceneMusic.mRecords[0];
  Ptr<PC> controller = record.mpController;
  const int32_t id = record.mChannelId;
  PC::UpdateAll(0.1f, 0.1f);   // started
  PC::UpdateAll(2.0f, 2.0f);   // faded in
  Played(id, true);
  mSound->Frame();
  EXPECT_FALSE(controller->HasFlag(PC::eFadingOut)) << "a channel that played goes on";
  Played(id, false);
  mSound->Frame();
  EXPECT_TRUE(controller->HasFlag(PC::eFadingOut));
  // The agent still asks for its music, so the test doesn't demand an empty list. It checks that
  // whatever records exist hold neither the failed channel nor its controller.
  for (const auto& r : Impl().mSceneMusic.mRecords) {
    EXPECT_NE(r.mChannelId, id) << "no record keeps the failed channel";
    EXPECT_NE(r.mpController, controller);
  }
}

// Standing time pauses the ambience and keeps its channel; closing the scene stops it. The id from
// the play message ties the pause to the same channel.
TEST_F(SceneAudioTest, AmbiencePausesWhileItsScenesTimeStandsStill) {
  auto* data = new SoundData(Symbol("wind.wav"), nullptr);
  Handle<SoundData> sound(Cache().AddObject(ResourceAddress(Symbol("wind.wav")), data, GetTypeDescription<SoundData>()));
  Ptr<Agent> agent = MakeModuleAgent("Wind", eModule_SoundAmbienceInterface);
  Set(agent, SoundKeys::kAmbienceWavFilename, sound);
  Set(agent, SoundKeys::kAmbienceVolume, 0.5f);
  Set(agent, SoundKeys::kAmbiencePlay, true);
  std::vector<Message> sent = mSound->Frame();
  std::vector<Message> plays = OfKind(sent, SoundMessageKind::kPlaySoundData);
  ASSERT_EQ(plays.size(), 1u);
  const auto play = plays[0].As<SoundMsgPlaySoundData>();
  EXPECT_EQ(play.mState.mBus, Symbol("/Ambience"));
  // Looping although the test sets no key for it.
  EXPECT_TRUE(play.mState.mbLooping);
  EXPECT_FLOAT_EQ(play.mState.mVolume, 0.5f);
  EXPECT_FALSE(play.mState.mbPaused);
  const int32_t id = play.mChannelId;

  // One pause message is expected for the change to 0 and one with the flag false for the change
  // back to 1. The channel isn't played again.
  mScene.SetTimeScale(0.0f);
  sent = mSound->Frame();
  std::vector<Message> pauses = OfKind(sent, SoundMessageKind::kPauseChannel);
  ASSERT_EQ(pauses.size(), 1u);
  EXPECT_EQ(pauses[0].As<SoundMsgChannelFlag>().mChannelId, id);
  EXPECT_TRUE(pauses[0].As<SoundMsgChannelFlag>().mbValue);
  mScene.SetTimeScale(1.0f);
  sent = mSound->Frame();
  pauses = OfKind(sent, SoundMessageKind::kPauseChannel);
  ASSERT_EQ(pauses.size(), 1u);
  EXPECT_FALSE(pauses[0].As<SoundMsgChannelFlag>().mbValue);

  // The scene closes: the ambience stops, and its record goes with the channel.
  Unlist(mScene);
  sent = mSound->Frame();
  EXPECT_EQ(OfKind(sent, SoundMessageKind::kStopChannel).size(), 1u);
  // The stop message has gone out, but the record is expected to be gone only after this reply and
  // one more frame.
  Stopped(id);
  mSound->Frame();
  EXPECT_TRUE(Impl().mSceneAmbience.mRecords.empty());
}

// The scene's music and ambience play sound files from the game's folders.
// A flush of the object cache while they play restarts neither; when they
// stop, their records go with their channels.
TEST_F(SceneAudioTest, MusicAndAmbiencePlayOnAcrossAFlush) {
  // The files exist in a folder and the handles are set by name, unlike the tests that put a
  // SoundData straight into the cache. A flushed sound can therefore be found again.
  AddFolder("audio", {"theme.wav", "wind.wav"});
  Handle<SoundData> theme, wind;
  theme.SetObject(Symbol("theme.wav"));
  wind.SetObject(Symbol("wind.wav"));
  Ptr<Agent> band = MakeModuleAgent("Band", eModule_SoundMusicInterface);
  Set(band, SoundKeys::kMusicWavFilename, theme);
  Set(band, SoundKeys::kMusicPlay, true);
  Ptr<Agent> air = MakeModuleAgent("Air", eModule_SoundAmbienceInterface);
  Set(air, SoundKeys::kAmbienceWavFilename, wind);
  Set(air, SoundKeys::kAmbiencePlay, true);
  // The test lets go of its own handles, so they can't be what keeps the sounds loaded during the
  // flush.
  theme.Clear();
  wind.Clear();
  std::vector<Message> plays = OfKind(mSound->Frame(), SoundMessageKind::kPlaySoundData);
  ASSERT_EQ(plays.size(), 2u);

  Cache().FlushAll();
  // Several frames, so that a restart that comes a frame or two late is caught as well.
  for (int32_t i = 0; i < 3; ++i) {
    const std::vector<Message> sent = mSound->Frame();
    EXPECT_TRUE(OfKind(sent, SoundMessageKind::kPlaySoundData).empty()) << "nothing restarts";
    EXPECT_TRUE(OfKind(sent, SoundMessageKind::kStopChannel).empty());
  }
  ASSERT_EQ(Impl().mSceneMusic.mRecords.size(), 1u);
  ASSERT_EQ(Impl().mSceneAmbience.mRecords.size(), 1u);
  EXPECT_NE(Impl().mSceneMusic.mRecords[0].mpController, nullptr);

  Set(band, SoundKeys::kMusicPlay, false);
  Set(air, SoundKeys::kAmbiencePlay, false);
  const std::vector<Message> stops = OfKind(mSound->Frame(), SoundMessageKind::kStopChannel);
  ASSERT_EQ(stops.size(), 2u);
  // Flushes once more between the stop messages and the replies, while the channels are still
  // winding down.
  Cache().FlushAll();
  for (const Message& stop : stops) {
    // The ids come from the stop messages themselves, so the order in which music and ambience are
    // stopped doesn't matter.
    Stopped(stop.As<SoundMsgStopChannel>().mChannelId);
    mSound->Frame();
  }
  mSound->Frame();
  EXPECT_TRUE(Impl().mChannelRecords.empty());
  // A record may remain as long as it no longer holds a channel; a negative id means none.
  EXPECT_TRUE(Impl().mSceneAmbience.mRecords.empty() || Impl().mSceneAmbience.mRecords[0].mChannelId < 0);
  EXPECT_TRUE(Impl().mSceneMusic.mRecords.empty() || Impl().mSceneMusic.mRecords[0].mChannelId < 0);
}

// The interface sits on "Ears" but the position comes from "Head", the agent named in its key.
// Moves up to the set distance of 5 are sent whole; the 20-unit jump is spread over several
// frames.
TEST_F(SceneAudioTest, TheListenerFollowsItsAgentAndGlidesOverLongJumps) {
  Ptr<Agent> ears = MakeModuleAgent("Ears", eModule_SoundListenerInterface);
  Ptr<Agent> camera = MakeAgent("Head");
  Set(ears, SoundKeys::kListenerAgent, String("Head"));
  Set(ears, SoundKeys::kListenerMaxMoveBeforeLerp, 5.0f);
  // Advances the clock by a thirtieth of a second, about 0.033 s, runs a frame and returns its
  // listener messages. That is below the 0.05 s cap, so these steps count in full.
  auto listenerMessages = [&]() {
    gClock += 1.0 / 30.0;
    return OfKind(mSound->Frame(), SoundMessageKind::kUpdateListener);
  };
  camera->GetNode()->SetLocalPosition(Vector3(1.0f, 0.0f, 0.0f));
  std::vector<Message> sent = listenerMessages();
  ASSERT_EQ(sent.size(), 1u) << "a short move goes at once";
  EXPECT_FLOAT_EQ(sent[0].As<SoundMsgUpdateListener>().mPosition.x, 1.0f);
  EXPECT_TRUE(listenerMessages().empty()) << "no move, no message";

  // A 20-unit jump glides: 0.05 s of 0.25 s per step at most. Its first
  // step, in a short frame, covers the whole 0.05 s (the last glide step is
  // long past); a long frame later counts as 0.05 s too.
  camera->GetNode()->SetLocalPosition(Vector3(21.0f, 0.0f, 0.0f));
  gClock += 1.0 / 60.0;
  sent = OfKind(mSound->Frame(), SoundMessageKind::kUpdateListener);
  ASSERT_EQ(sent.size(), 1u);
  // 0.05 s of 0.25 s is a fifth of the way: 1 + 20 * 0.2 = 5, although the clock moved by just
  // 1/60 s.
  EXPECT_NEAR(sent[0].As<SoundMsgUpdateListener>().mPosition.x, 1.0f + 20.0f * 0.2f, 1e-4f);
  gClock += 0.1;
  sent = OfKind(mSound->Frame(), SoundMessageKind::kUpdateListener);
  ASSERT_EQ(sent.size(), 1u);
  // The frame took 0.1 s but counts as 0.05 s, which makes two fifths: 1 + 20 * 0.4 = 9. Uncapped,
  // it would have reached three fifths, 13.
  EXPECT_NEAR(sent[0].As<SoundMsgUpdateListener>().mPosition.x, 1.0f + 20.0f * 0.4f, 1e-4f);
  float last = sent[0].As<SoundMsgUpdateListener>().mPosition.x;
  // Two glide steps were made above. About 0.15 s of the glide is left, some five steps at 1/30 s,
  // so the count should end near 7; the check below asks for at least 5. The limit of 20 keeps the
  // loop finite if messages never cease.
  int32_t steps = 2;
  for (; steps < 20; ++steps) {
    sent = listenerMessages();
    if (sent.empty()) break;
    const float x = sent[0].As<SoundMsgUpdateListener>().mPosition.x;
    EXPECT_GE(x, last);
    last = x;
  }
  EXPECT_FLOAT_EQ(last, 21.0f);
  EXPECT_GE(steps, 5);

  // With the distance at 0 the same jump is sent at once.
  Set(ears, SoundKeys::kListenerMaxMoveBeforeLerp, 0.0f);
  camera->GetNode()->SetLocalPosition(Vector3(41.0f, 0.0f, 0.0f));
  sent = listenerMessages();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_FLOAT_EQ(sent[0].As<SoundMsgUpdateListener>().mPosition.x, 41.0f);
}

// A listener move that did not fit its frame's buffer is sent with the
// next frame although the listener has not moved since.
TEST_F(SceneAudioTest, AListenerMoveThatDidNotFitIsSentNextFrame) {
  Ptr<Agent> ears = MakeModuleAgent("Ears", eModule_SoundListenerInterface);
  Ptr<Agent> camera = MakeAgent("Head");
  Set(ears, SoundKeys::kListenerAgent, String("Head"));
  camera->GetNode()->SetLocalPosition(Vector3(3.0f, 0.0f, 0.0f));
  // The filler goes into the buffer the coming frame will write to, so it has to be posted before
  // Frame() is called.
  SoundMessageBuffer& buffer = mSound->FrameQueue().GetWriteBuffer();
  // Sized so that at most 16 bytes stay free after it, too few for a listener update. Subtracting
  // the current length allows for what the buffer already holds.
  std::vector<uint8_t> filler(buffer.GetCapacity() - 16 - buffer.GetLength());
  ASSERT_TRUE(buffer.Post(Symbol("filler"), filler.data(), static_cast<uint32_t>(filler.size())));
  gClock += 1.0 / 30.0;
  EXPECT_TRUE(OfKind(mSound->Frame(), SoundMessageKind::kUpdateListener).empty());
  gClock += 1.0 / 30.0;
  // The agent stands still, so this message shows that a position counts as sent only once it has
  // fitted into a buffer.
  const std::vector<Message> sent = OfKind(mSound->Frame(), SoundMessageKind::kUpdateListener);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_FLOAT_EQ(sent[0].As<SoundMsgUpdateListener>().mPosition.x, 3.0f);
  gClock += 1.0 / 30.0;
  EXPECT_TRUE(OfKind(mSound->Frame(), SoundMessageKind::kUpdateListener).empty()) << "sent once";
}

// A snapshot is played like an event, with event kind 1, and takes two frames to appear: the first
// schedules it and the second sends the play message. The later steps change intensity, snapshot
// and name in turn.
TEST_F(SceneAudioTest, TheScenesReverbSnapshotPlaysAndFollowsItsIntensity) {
  Ptr<Agent> hall = MakeModuleAgent("Hall", eModule_SoundReverbInterface);
  SoundEventName<1> snapshot;
  snapshot.mEventGuid = Symbol("{cave}");
  Set(hall, SoundKeys::kReverbSnapshot, snapshot);
  mSound->Frame();   // scheduled
  std::vector<Message> sent = mSound->Frame();
  std::vector<Message> plays = OfKind(sent, SoundMessageKind::kPlaySoundEventData);
  ASSERT_EQ(plays.size(), 1u);
  EXPECT_EQ(plays[0].As<SoundMsgPlaySoundEventData>().mEventKey, Symbol("{cave}"));
  EXPECT_EQ(plays[0].As<SoundMsgPlaySoundEventData>().mEventKind, 1);
  // Kept to tell a change in place from a restart: the id must stay the same for a new intensity
  // and differ for a new snapshot.
  const int32_t scheduled = Impl().mReverbSnapshotId;
  ASSERT_GE(scheduled, 0);

  // The intensity changes without a restart.
  Set(hall, SoundKeys::kReverbIntensity, 0.25f);
  sent = mSound->Frame();
  // Messages of two frames are joined, so the check doesn't hang on which of them carries the
  // change.
  for (const Message& m : mSound->Frame()) sent.push_back(m);   // reaches the channel in the next frame
  EXPECT_TRUE(OfKind(sent, SoundMessageKind::kPlaySoundEventData).empty());
  EXPECT_EQ(Impl().mReverbSnapshotId, scheduled);
  // Other parameter changes may be among the messages, so the test looks for one with parameter 2
  // and value 0.25 instead of checking a count.
  bool volumeSent = false;
  for (const Message& m : OfKind(sent, SoundMessageKind::kChangeChannelParameter)) {
    const auto p = m.As<SoundMsgChangeChannelParameter>();
    if (p.mParameter == 2 && std::abs(p.mValue - 0.25f) < 1e-6f) volumeSent = true;
  }
  EXPECT_TRUE(volumeSent);

  // Another snapshot fades over: the old one stops, the new one starts.
  snapshot.mEventGuid = Symbol("{hall}");
  Set(hall, SoundKeys::kReverbSnapshot, snapshot);
  sent = mSound->Frame();
  // The id changes in the first frame already, while the stop and play messages are looked for in
  // the next one.
  EXPECT_NE(Impl().mReverbSnapshotId, scheduled);
  sent = mSound->Frame();   // what changed after the frame's channels were collected goes now
  EXPECT_EQ(OfKind(sent, SoundMessageKind::kStopChannel).size(), 1u);
  plays = OfKind(sent, SoundMessageKind::kPlaySoundEventData);
  ASSERT_EQ(plays.size(), 1u);
  EXPECT_EQ(plays[0].As<SoundMsgPlaySoundEventData>().mEventKey, Symbol("{hall}"));

  // No name: nothing is scheduled.
  Set(hall, SoundKeys::kReverbSnapshot, SoundEventName<1>());
  // An empty event name clears the schedule, and -1 is the id for no snapshot.
  mSound->Frame();
  EXPECT_EQ(Impl().mReverbSnapshotId, -1);
}

TEST_F(SceneAudioTest, WithBusesFromAHolderTheScenesReverbDefinitionIsSentWhenItChanges) {
  // Reset first, so the old system is gone before the new one is built; plain assignment would
  // have both alive for a moment. The new one isn't given the test clock, which this test doesn't
  // need.
  mSound.reset();
  mSound = std::make_unique<soundtest::DetachedSoundSystem>(false);
  Impl().mbBusesFromDescription = true;
  // Starts from preset 0 and changes two fields, so the message can be told from the fallback that
  // is expected at the end.
  auto* cave = new SoundReverbDefinition(SoundReverbDefinition::FromPresetValues(0));
  cave->mfDecayTime = 4.5f;
  cave->mfRoomEffectLevel = -3.0f;
  Handle<SoundReverbDefinition> definition(
      Cache().AddObject(ResourceAddress(Symbol("cave.reverb")), cave, GetTypeDescription<SoundReverbDefinition>()));
  mScene.mhReverbDefinition = definition;
  std::vector<Message> changes = OfKind(mSound->Frame(), SoundMessageKind::kChangeReverb);
  ASSERT_EQ(changes.size(), 1u);
  // The message's payload is the whole definition, so it is read back as that type.
  const auto sent = changes[0].As<SoundReverbDefinition>();
  EXPECT_FLOAT_EQ(sent.mfDecayTime, 4.5f);
  EXPECT_FLOAT_EQ(sent.mfRoomEffectLevel, -3.0f);
  EXPECT_TRUE(OfKind(mSound->Frame(), SoundMessageKind::kChangeReverb).empty()) << "unchanged: nothing";

  // Another scene comes to the bottom without a definition: preset 0's properties.
  mScene.mhReverbDefinition = Handle<SoundReverbDefinition>();
  // Dropping the definition counts as a change and is sent once more, now with preset 0's values,
  // so the cave's reverb doesn't linger.
  changes = OfKind(mSound->Frame(), SoundMessageKind::kChangeReverb);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_TRUE(changes[0].As<SoundReverbDefinition>() == SoundReverbDefinition::FromPresetValues(0));
}

}  // namespace sceneaudiotest
