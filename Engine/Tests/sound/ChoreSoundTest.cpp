// A sound file on a chore's track: it plays from the chore's agent when its
// settings ask for 3D.
#include <gtest/gtest.h>

#include <vector>

#include "animation/playback/PlaybackController.h"
#include "chore/Chore.h"
#include "chore/ChoreInst.h"
#include "handles/PropertySet.h"
#include "meta/MetaOperation.h"
#include "scene/Node.h"
#include "scene/SceneTestSupport.h"
#include "sound/SoundData.h"
#include "sound/SoundKeys.h"
#include "sound/SoundSystemTestSupport.h"

namespace choresoundtest {

namespace {

using PC = PlaybackController;
namespace Kind = SoundMessageKind;

class ChoreSoundTest : public soundtest::DetachedSoundFixture<scenetest::SceneFixture> {
 protected:
  void SetUp() override {
    DetachedSoundFixture::SetUp();
    AddFolder("sounds", {"talk.wav"});
    mModule = Handle<PropertySet>(Cache().AddObject(ResourceAddress(Symbol(SoundData::kModuleFileName)),
                                                    new PropertySet, GetTypeDescription<PropertySet>()));
  }
  void TearDown() override {
    mModule.Clear();
    DetachedSoundFixture::TearDown();
  }
  // The sound's own settings, a child of the module file.
  Handle<PropertySet> SoundSettings(const char* name) {
    Handle<PropertySet> own(
        Cache().AddObject(ResourceAddress(Symbol(name)), new PropertySet, GetTypeDescription<PropertySet>()));
    own->AddParent(mModule, false, false, false, false);
    return own;
  }
  static int32_t AddToChore(const Handle<SoundData>& sound, AddToChoreContext& context) {
    return Meta::PerformOperation(sound.GetHandleObjectPointer(), sound.GetTypeDescription(), nullptr,
                                  eMetaOp_AddToChore, &context);
  }

  Handle<PropertySet> mModule;
};

// "Sound Data: Play in 3d On Chore Agent" plays the track's sound where the
// chore's agent stands, and follows it.
TEST_F(ChoreSoundTest, A3dChoreSoundPlaysFromTheChoresAgent) {
  Handle<PropertySet> settings = SoundSettings("talk.wav.prop");
  const bool on = true;
  settings->SetKeyValue<bool>(SoundKeys::kDataPlayIn3dOnChoreAgent, &on, true);
  Handle<SoundData> sound;
  sound.SetObject(Symbol("talk.wav"));
  ASSERT_TRUE(sound.IsLoaded());

  Ptr<Agent> guard = MakeAgent("Guard");
  guard->GetNode()->SetLocalPosition(Vector3(3.0f, 0.0f, 4.0f));
  ChoreAgentInst agentInst;
  agentInst.mpAgent = guard;
  ChoreResource track;
  track.mhObject = sound;
  Ptr<PC> controller(new PC());
  controller->SetLength(5.0f);
  controller->Play();
  AddToChoreContext context;
  context.mpAgentInst = &agentInst;
  context.mpResource = &track;
  context.mpController = controller.get();
  ASSERT_EQ(AddToChore(sound, context), eMetaOpResult_Succeeded);

  const std::vector<soundtest::Message> plays = soundtest::OfKind(mSound->Frame(), Kind::kPlaySoundData);
  ASSERT_EQ(plays.size(), 1u);
  const SoundChannelState& state = plays[0].As<SoundMsgPlaySoundData>().mState;
  EXPECT_EQ(state.mReserved, 1) << "plays in 3D";
  EXPECT_FLOAT_EQ(state.mPosition.x, 3.0f);
  EXPECT_FLOAT_EQ(state.mPosition.z, 4.0f);

  guard->GetNode()->SetLocalPosition(Vector3(-2.0f, 0.0f, 1.0f));
  const std::vector<soundtest::Message> moves = soundtest::OfKind(mSound->Frame(), Kind::kChangeChannel3dPostion);
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_FLOAT_EQ(moves[0].As<SoundMsgChangeChannel3dPostion>().mPosition.x, -2.0f);
  controller->Kill();
}

}  // namespace

}  // namespace choresoundtest
