// The sound 3D module on an agent that inherits "module_sound_3d.prop":
// which agents get an instance, how key changes raise the pending level and
// queue it, and the module's frame playing the sound in 3D at the agent.
#include <gtest/gtest.h>

#include <memory>

#include "animation/playback/PlaybackController.h"
#include "handles/PropertySet.h"
#include "scene/AgentModules.h"
#include "scene/SceneTestSupport.h"
#include "sound/Sound3dInstance.h"
#include "sound/SoundData.h"
#include "sound/SoundKeys.h"
#include "sound/SoundSystemTestSupport.h"
#include "types/EngineTypeRegistration.h"

namespace sound3dtest {

using PC = PlaybackController;

// Runs sound 3D emitters against a detached sound system, with the agent module property files
// loaded for the life of each test. MakeEmitter builds an agent that inherits the module file and
// returns its instance, Set changes a key and delivers the callback at once, and QueueLength walks
// the pending list to show what those callbacks queued. A test then drains the queue, either with
// UpdateGenericPlaybackModules alone or with a whole mSound->Frame() when it also wants the
// messages sent.
class Sound3dInstanceTest : public soundtest::DetachedSoundFixture<scenetest::SceneFixture> {
 protected:
  void SetUp() override {
    DetachedSoundFixture::SetUp();
    LoadAgentModuleProps();
    mModuleProps = scenetest::LoadedModuleProps(eModule_Sound3d);
  }
  void TearDown() override {
    // The base is torn down while the module property sets are still loaded. They are released
    // last, so this is not the mirror image of SetUp.
    DetachedSoundFixture::TearDown();
    ReleaseAgentModuleProps();
  }
  // An agent whose properties reach the module file through a middle set.
  Sound3dInstance* MakeEmitter(const char* name) {
    Ptr<Agent> agent = MakeAgent(name);
    // The agent's name goes into the set's name so that two emitters in one test do not share a
    // middle set.
    Handle<PropertySet> middle = scenetest::MakeSet((std::string("middle ") + name).c_str());
    // The chain is agent, middle set, module file. CreateIfKeyed therefore has to find the module
    // file through an indirect parent, not just a direct one.
    middle.Get()->AddParent(mModuleProps, false, false, false, false);
    agent->GetAgentProperties()->AddParent(middle, false, false, false, false);
    Sound3dInstance::CreateIfKeyed(agent.get(), mModuleProps);
    // Null when CreateIfKeyed made no instance, so callers assert on the result before using it.
    return agent->GetNode()->GetObjData<Sound3dInstance>(Symbol());
  }

 public:
  // Public because the step table's lambdas call it through a Sound3dInstanceTest reference. Each
  // test body is a derived class, and C++ does not let it reach a protected member through a base
  // reference.
  template <class T>
  void Set(Sound3dInstance* instance, const char* key, const T& value) {
    instance->mpAgent->GetAgentProperties()->SetKeyValue<T>(Symbol(key), &value, true);
    PropertySet::ProcessDeferredCallbacks();  // key callbacks run once per frame
  }
 protected:
  // Counts by following mpPendingNext from the head. An instance that several key changes have
  // touched must still count as one.
  static int32_t QueueLength() {
    int32_t n = 0;
    for (Sound3dInstance* i = Sound3dInstance::GetPendingHead(); i; i = i->mpPendingNext) ++n;
    return n;
  }

  Handle<PropertySet> mModuleProps;
};

TEST_F(Sound3dInstanceTest, OnlyAgentsThatInheritTheModuleFileGetAnInstance) {
  Sound3dInstance* emitter = MakeEmitter("Fountain");
  ASSERT_NE(emitter, nullptr);
  EXPECT_EQ(emitter->mPendingChange, 3) << "made queued";
  // The agent sets neither distance key, so 5 and 30 are what an untouched emitter starts with.
  EXPECT_FLOAT_EQ(emitter->mMinDistance, 5.0f);
  EXPECT_FLOAT_EQ(emitter->mMaxDistance, 30.0f);
  Ptr<Agent> plain = MakeAgent("Rock");
  Sound3dInstance::CreateIfKeyed(plain.get(), mModuleProps);
  EXPECT_EQ(plain->GetNode()->GetObjData<Sound3dInstance>(Symbol()), nullptr);

  SoundSystem::AudioResource resource;
  // With no filename set, the resource is still of the sound data kind, but its handle names no
  // object.
  emitter->GetPlayResource(resource);
  EXPECT_EQ(resource.mKind, SoundSystem::eAudioResource_SoundData);
  EXPECT_FALSE(resource.mHandle.HasObjectName());
}

TEST_F(Sound3dInstanceTest, KeyChangesRaiseTheLevelAndQueueOnce) {
  Sound3dInstance* emitter = MakeEmitter("Fountain");
  ASSERT_NE(emitter, nullptr);
  // Empties the queue and returns the level to 0. The level left by creation is already 3, which
  // would hide the smaller raises checked below.
  UpdateGenericPlaybackModules<Sound3dInstance>();
  ASSERT_EQ(QueueLength(), 0);
  // The steps build on each other: one emitter, and no module update in between. The level goes 0,
  // 0, 1, 2, 2, 3: the minimum distance change comes after Loop and leaves the 2 standing, so a
  // smaller change never lowers a pending larger one. Reordering the rows changes the expected
  // levels.
  struct Step {
    void (*mpChange)(Sound3dInstanceTest&, Sound3dInstance*);
    int32_t mLevel;
    int32_t mQueued;
  } steps[] = {
      {[](Sound3dInstanceTest& t, Sound3dInstance* e) { t.Set<float>(e, "Sound3d: Volume", 1.0f); }, 0, 0},  // unchanged
      {[](Sound3dInstanceTest& t, Sound3dInstance* e) { t.Set<bool>(e, "Sound3d: Draw Min/Max Spheres", true); }, 0, 0},
      {[](Sound3dInstanceTest& t, Sound3dInstance* e) { t.Set<float>(e, "Sound3d: Volume", 0.5f); }, 1, 1},
      {[](Sound3dInstanceTest& t, Sound3dInstance* e) { t.Set<bool>(e, "Sound3d: Loop", true); }, 2, 1},
      {[](Sound3dInstanceTest& t, Sound3dInstance* e) { t.Set<float>(e, "Sound3d: Min distance", 2.0f); }, 2, 1},
      {[](Sound3dInstanceTest& t, Sound3dInstance* e) {
         t.Set<Handle<SoundData>>(e, "Sound3d: Filename", Handle<SoundData>(ResourceAddress(Symbol("splash.wav"))));
       },
       3, 1},
  };
  for (const Step& s : steps) {
    s.mpChange(*this, emitter);
    EXPECT_EQ(emitter->mPendingChange, s.mLevel);
    EXPECT_EQ(QueueLength(), s.mQueued);
  }
  // The sphere key raised no level and no module update has run since, yet the instance holds both
  // new values. The key callbacks store them directly.
  EXPECT_TRUE(emitter->mbDrawSpheres);
  EXPECT_FLOAT_EQ(emitter->mMinDistance, 2.0f);
}

TEST_F(Sound3dInstanceTest, ThePlayKeyStartsASoundThatFollowsTheAgentIn3d) {
  // The sound is put into the cache by hand with a length of 4 seconds, so no audio file has to be
  // read.
  auto* data = new SoundData(Symbol("splash.wav"), nullptr);
  data->SetLength(4.0f);
  Handle<SoundData> sound(Cache().AddObject(ResourceAddress(Symbol("splash.wav")), data, GetTypeDescription<SoundData>()));
  Sound3dInstance* emitter = MakeEmitter("Fountain");
  ASSERT_NE(emitter, nullptr);
  emitter->mpAgent->GetNode()->SetLocalPosition(Vector3(3.0f, 0.0f, 4.0f));
  // No update runs between these key changes, so the single Frame() below handles them together
  // and must post just one play message.
  Set<Handle<SoundData>>(emitter, "Sound3d: Filename", sound);
  Set<float>(emitter, "Sound3d: Max distance", 12.0f);
  Set<float>(emitter, "Sound3d: Pitch", 1.25f);
  Set<bool>(emitter, "Sound3d: Play", true);
  const std::vector<soundtest::Message> sent = mSound->Frame();
  ASSERT_EQ(emitter->mControllers.size(), 1u);
  EXPECT_EQ(emitter->mPendingChange, 0);
  const std::vector<soundtest::Message> plays = soundtest::OfKind(sent, SoundMessageKind::kPlaySoundData);
  ASSERT_EQ(plays.size(), 1u);
  const SoundChannelState& state = plays[0].As<SoundMsgPlaySoundData>().mState;
  EXPECT_EQ(state.mReserved, 1) << "plays in 3D";
  EXPECT_FLOAT_EQ(state.mPosition.x, 3.0f);
  EXPECT_FLOAT_EQ(state.mPosition.z, 4.0f);
  // The minimum distance is still the starting 5, while the maximum is the 12 set above. The play
  // message has to mix untouched and changed keys.
  EXPECT_FLOAT_EQ(state.mParameterA, 5.0f);
  EXPECT_FLOAT_EQ(state.mParameterB, 12.0f);
  EXPECT_FLOAT_EQ(state.mPitch, 1.25f);

  // Play off: the sound ends.
  Set<bool>(emitter, "Sound3d: Play", false);
  // Takes a reference before the update empties mControllers. Without it the controller could be
  // gone by the time its end flag is checked.
  Ptr<PC> controller = emitter->mControllers[0].mpController;
  UpdateGenericPlaybackModules<Sound3dInstance>();
  EXPECT_TRUE(emitter->mControllers.empty());
  EXPECT_TRUE(controller->HasFlag(PC::eEndReached));
}

}  // namespace sound3dtest
