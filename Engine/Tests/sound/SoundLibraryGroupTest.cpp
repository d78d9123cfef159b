// Channel groups, 3D and DSP chains: volume, mute and pause propagate down
// the group tree into a channel's effective gain, 3D channels roll off by
// the linear-square curve from the listener, and DSPs keep their order and
// parameters in a chain.
#include <gtest/gtest.h>

#include "SoundLibraryTestSupport.h"

namespace SoundLibraryGroupTest {

using namespace SoundLibraryTest;

class GroupTest : public SystemTest {
 protected:
  void SetUp() override {
    SystemTest::SetUp();
    AddFile("a/1", MakeWave(WaveSpec().Frames(48000)));
    mSound = Open("a/1");
  }
  void TearDown() override {
    if (mSound != nullptr) {
      EXPECT_EQ(mSound->release(), FMOD_OK);
    }
    SystemTest::TearDown();
  }
  FMOD::ChannelGroup* Group(const char* name, FMOD::ChannelGroup* parent = nullptr) {
    FMOD::ChannelGroup* group = nullptr;
    EXPECT_EQ(mSystem->createChannelGroup(name, &group), FMOD_OK);
    if (parent != nullptr) {
      EXPECT_EQ(parent->addGroup(group), FMOD_OK);
    }
    return group;
  }
  FMOD::Sound* mSound = nullptr;
};

TEST_F(GroupTest, VolumeMuteAndPausePropagateDownTheTree) {
  FMOD::ChannelGroup* outer = Group("outer");
  FMOD::ChannelGroup* inner = Group("inner", outer);
  FMOD::Channel* channel = Play(mSound, false, inner);
  ASSERT_EQ(channel->setVolume(0.5f), FMOD_OK);
  ASSERT_EQ(inner->setVolume(0.5f), FMOD_OK);
  ASSERT_EQ(outer->setVolume(0.8f), FMOD_OK);
  EXPECT_FLOAT_EQ(SoundLibraryControl::EffectiveGain(channel), 0.2f);

  FMOD::ChannelGroup* master = nullptr;
  ASSERT_EQ(mSystem->getMasterChannelGroup(&master), FMOD_OK);
  struct Case {
    FMOD::ChannelControl* mWhere;
    bool mMute;  // else pause
  };
  const Case cases[] = {{channel, true}, {inner, true}, {outer, false}, {master, true}, {master, false}};
  for (const Case& c : cases) {
    ASSERT_EQ(c.mMute ? c.mWhere->setMute(true) : c.mWhere->setPaused(true), FMOD_OK);
    EXPECT_EQ(SoundLibraryControl::EffectiveGain(channel), 0.0f);
    ASSERT_EQ(c.mMute ? c.mWhere->setMute(false) : c.mWhere->setPaused(false), FMOD_OK);
    EXPECT_FLOAT_EQ(SoundLibraryControl::EffectiveGain(channel), 0.2f);
  }

  // A group going away hands its channels and child groups to its parent.
  FMOD::ChannelGroup* leaf = Group("leaf", inner);
  ASSERT_EQ(inner->release(), FMOD_OK);
  FMOD::ChannelGroup* parent = nullptr;
  ASSERT_EQ(channel->getChannelGroup(reinterpret_cast<FMOD::ChannelGroup**>(&parent)), FMOD_OK);
  EXPECT_EQ(parent, outer);
  ASSERT_EQ(leaf->getParentGroup(&parent), FMOD_OK);
  EXPECT_EQ(parent, outer);
  EXPECT_FLOAT_EQ(SoundLibraryControl::EffectiveGain(channel), 0.4f);
  // The tree refuses cycles and keeps its master.
  EXPECT_EQ(leaf->addGroup(outer), FMOD_ERR_INVALID_PARAM);
  EXPECT_EQ(master->release(), FMOD_ERR_BADCOMMAND);
  int32_t groups = 0;
  ASSERT_EQ(outer->getNumGroups(&groups), FMOD_OK);
  EXPECT_EQ(groups, 1);
  char name[8];
  ASSERT_EQ(leaf->getName(name, sizeof(name)), FMOD_OK);
  EXPECT_STREQ(name, "leaf");
  EXPECT_EQ(leaf->release(), FMOD_OK);
  EXPECT_EQ(outer->release(), FMOD_OK);
}

TEST_F(GroupTest, ThreeDChannelsRollOffByTheLinearSquareCurve) {
  FMOD::Channel* channel = Play(mSound, true);
  ASSERT_EQ(channel->setMode(FMOD_3D | FMOD_3D_LINEARSQUAREROLLOFF), FMOD_OK);
  ASSERT_EQ(channel->set3DMinMaxDistance(1.0f, 11.0f), FMOD_OK);
  ASSERT_EQ(channel->setPaused(false), FMOD_OK);
  const FMOD_VECTOR listener{2.0f, 0.0f, 0.0f};
  ASSERT_EQ(mSystem->set3DListenerAttributes(0, &listener, nullptr, nullptr, nullptr), FMOD_OK);
  struct Case {
    float mX;  // the channel on the x axis
    float mGain;
  };
  const Case cases[] = {{2.5f, 1.0f}, {3.0f, 1.0f}, {8.0f, 0.25f}, {10.0f, 0.09f}, {13.0f, 0.0f}, {-30.0f, 0.0f}};
  for (const Case& c : cases) {
    const FMOD_VECTOR at{c.mX, 0.0f, 0.0f};
    ASSERT_EQ(channel->set3DAttributes(&at, nullptr), FMOD_OK);
    EXPECT_NEAR(SoundLibraryControl::EffectiveGain(channel), c.mGain, 1e-6f) << c.mX;
  }
  // Back to 2D: distance no longer matters.
  ASSERT_EQ(channel->setMode(FMOD_2D), FMOD_OK);
  EXPECT_FLOAT_EQ(SoundLibraryControl::EffectiveGain(channel), 1.0f);
  float lo = 0.0f;
  float hi = 0.0f;
  ASSERT_EQ(channel->get3DMinMaxDistance(&lo, &hi), FMOD_OK);
  EXPECT_EQ(lo, 1.0f);
  EXPECT_EQ(hi, 11.0f);
  EXPECT_EQ(channel->set3DMinMaxDistance(5.0f, 2.0f), FMOD_ERR_INVALID_PARAM);
}

TEST_F(GroupTest, DspChainsKeepTheirOrderAndParameters) {
  FMOD::Channel* channel = Play(mSound);
  FMOD::DSP* lowPass = nullptr;
  FMOD::DSP* highPass = nullptr;
  FMOD::DSP* pan = nullptr;
  ASSERT_EQ(mSystem->createDSPByType(FMOD_DSP_TYPE_LOWPASS, &lowPass), FMOD_OK);
  ASSERT_EQ(mSystem->createDSPByType(FMOD_DSP_TYPE_HIGHPASS, &highPass), FMOD_OK);
  ASSERT_EQ(mSystem->createDSPByType(FMOD_DSP_TYPE_PAN, &pan), FMOD_OK);
  FMOD::DSP* unknown = nullptr;
  EXPECT_EQ(mSystem->createDSPByType(static_cast<FMOD_DSP_TYPE>(21), &unknown), FMOD_ERR_UNSUPPORTED);
  // Each put at the head, as the low-level channel does: the chain reads pan, high-pass, low-pass.
  for (FMOD::DSP* dsp : {lowPass, highPass, pan}) ASSERT_EQ(channel->addDSP(0, dsp), FMOD_OK);
  EXPECT_EQ(SoundLibraryControl::DspChain(channel),
            (std::vector<FMOD_DSP_TYPE>{FMOD_DSP_TYPE_PAN, FMOD_DSP_TYPE_HIGHPASS, FMOD_DSP_TYPE_LOWPASS}));
  FMOD::DSP* head = nullptr;
  ASSERT_EQ(channel->getDSP(-1, &head), FMOD_OK);
  EXPECT_EQ(head, pan);
  int32_t count = 0;
  ASSERT_EQ(channel->getNumDSPs(&count), FMOD_OK);
  EXPECT_EQ(count, 4);  // and the fader
  EXPECT_EQ(channel->addDSP(0, lowPass), FMOD_ERR_BADCOMMAND);  // already in a chain

  ASSERT_EQ(lowPass->setParameterFloat(0, 800.0f), FMOD_OK);
  ASSERT_EQ(pan->setParameterInt(6, 0), FMOD_OK);
  float cutoff = 0.0f;
  ASSERT_EQ(lowPass->getParameterFloat(0, &cutoff), FMOD_OK);
  EXPECT_EQ(cutoff, 800.0f);
  EXPECT_EQ(lowPass->setParameterFloat(99, 1.0f), FMOD_ERR_INVALID_PARAM);

  // Releasing a DSP takes it out of the chain.
  ASSERT_EQ(highPass->release(), FMOD_OK);
  EXPECT_EQ(SoundLibraryControl::DspChain(channel),
            (std::vector<FMOD_DSP_TYPE>{FMOD_DSP_TYPE_PAN, FMOD_DSP_TYPE_LOWPASS}));

  // A group's head with nothing added is its fader, whose channel format can be set.
  FMOD::ChannelGroup* group = Group("g");
  ASSERT_EQ(group->getDSP(-1, &head), FMOD_OK);
  ASSERT_EQ(head->setChannelFormat(0, 2, FMOD_SPEAKERMODE_DEFAULT), FMOD_OK);
  int32_t channels = 0;
  ASSERT_EQ(head->getChannelFormat(nullptr, &channels, nullptr), FMOD_OK);
  EXPECT_EQ(channels, 2);
  EXPECT_EQ(head->release(), FMOD_ERR_BADCOMMAND);  // it goes with the group
  ASSERT_EQ(channel->stop(), FMOD_OK);
  // DSPs outlive the channel whose chain held them.
  EXPECT_EQ(lowPass->setParameterFloat(0, 900.0f), FMOD_OK);
  EXPECT_EQ(lowPass->release(), FMOD_OK);
  EXPECT_EQ(pan->release(), FMOD_OK);
  EXPECT_EQ(group->release(), FMOD_OK);
}

}  // namespace SoundLibraryGroupTest
