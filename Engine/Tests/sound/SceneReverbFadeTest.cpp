// A scene's reverb change as the main thread posts it ("ChangeReverb" with
// the preset's properties) reaches the low-level system's reverb through the
// audio thread's fade: a step at a time over half a second, and a second
// change fades on from where the first had got.
#include <gtest/gtest.h>

#include "AudioPlayTestSupport.h"
#include "sound/SoundReverbDefinition.h"

namespace AudioPlayTest {

namespace {

float DecayNow(FMOD::System* system) {
  FMOD_REVERB_PROPERTIES now{};
  EXPECT_EQ(system->getReverbProperties(0, &now), FMOD_OK);
  return now.DecayTime;
}

}  // namespace

TEST_F(AudioPlayFixture, AScenesReverbChangeFadesOnTheAudioThread) {
  mContext->mbEventSystem = false;  // the low-level reverb; an event system uses snapshots instead
  Step(0.05);
  const float off = SoundReverbDefinition::FromPresetValues(0).ToFmodReverbProperties().DecayTime;
  const float cave = SoundReverbDefinition::FromPresetValues(9).ToFmodReverbProperties().DecayTime;
  ASSERT_GT(cave, off + 1000.0f);

  Post(SoundMessageKind::kChangeReverb, SoundReverbDefinition::FromPresetValues(9));
  float last = off;
  int32_t steps = 0;
  for (; steps < 20; ++steps) {
    Step(0.05);
    const float decay = DecayNow(mContext->mpLowLevelSystem);
    if (steps == 0) {
      EXPECT_NEAR(decay, off + 0.1f * (cave - off), 1.0f) << "a tenth of the way after 0.05 s";
    }
    if (decay == last) break;
    EXPECT_GT(decay, last);
    last = decay;
  }
  EXPECT_EQ(steps, 10) << "the fade takes half a second";
  EXPECT_NEAR(last, cave, 1e-2f);

  // Back towards "Off", changed again halfway: no jump to where either fade began.
  Post(SoundMessageKind::kChangeReverb, SoundReverbDefinition::FromPresetValues(0));
  for (int32_t i = 0; i < 5; ++i) Step(0.05);
  const float halfway = DecayNow(mContext->mpLowLevelSystem);
  EXPECT_NEAR(halfway, cave + 0.5f * (off - cave), 1.0f);
  Post(SoundMessageKind::kChangeReverb, SoundReverbDefinition::FromPresetValues(9));
  Step(0.05);
  EXPECT_NEAR(DecayNow(mContext->mpLowLevelSystem), halfway + 0.1f * (cave - halfway), 1.0f);
}

}  // namespace AudioPlayTest
