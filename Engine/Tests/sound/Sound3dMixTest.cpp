// A 3D sound as the 3D and emitter modules post it (plays in 3D at the
// agent's position with the module's distances) in the offline mix: its
// level falls as the agent moves away from the listener, and a move of a
// playing sound ("ChangeChannel3dPostion", posted as the agent moves) is
// heard.
#include <gtest/gtest.h>

#include "AudioPlayTestSupport.h"

namespace AudioPlayTest {

namespace {

// The channel record of a looping 3D sound between the 3D module's
// default distances (5 and 30) at distance `z` in front of the listener.
SoundChannelState Placed(int32_t id, float z) {
  SoundChannelState state = Record(id);
  state.mReserved = 1;  // plays in 3D
  state.mParameterA = 5.0f;
  state.mParameterB = 30.0f;
  state.mPosition = Vector3(0.0f, 0.0f, z);
  state.mbLooping = true;
  return state;
}

}  // namespace

TEST_F(AudioPlayFixture, A3dSoundsLevelFallsWithDistance) {
  const float distances[] = {2.0f, 10.0f, 20.0f, 40.0f};
  double previous = 0.0;
  int32_t id = 1;
  for (const float z : distances) {
    SCOPED_TRACE(z);
    SoundMsgPlaySoundData message{};
    message.mChannelId = id;
    message.mName = Symbol("loop.wav");
    message.mLocation = mLocationName;
    message.mState.CopyFrom(Placed(id, z));
    Post(SoundMessageKind::kPlaySoundData, message);
    Step(0.1);
    Step(0.1);
    const double level = StepLevel(0.2);
    if (z <= 5.0f) {
      EXPECT_GT(level, -20.0) << "within the minimum distance: full level";
    } else if (z >= 30.0f) {
      EXPECT_LT(level, -90.0) << "past the maximum distance: silent";
    } else {
      EXPECT_LT(level, previous - 3.0);
    }
    previous = level;
    Stop(id);
    Step(0.3);
    ++id;
  }

  // A playing sound that moves away is heard falling.
  SoundMsgPlaySoundData message{};
  message.mChannelId = id;
  message.mName = Symbol("loop.wav");
  message.mLocation = mLocationName;
  message.mState.CopyFrom(Placed(id, 4.0f));
  Post(SoundMessageKind::kPlaySoundData, message);
  Step(0.1);
  Step(0.1);
  const double near = StepLevel(0.2);
  Post(SoundMessageKind::kChangeChannel3dPostion, SoundMsgChangeChannel3dPostion{id, Vector3(0.0f, 0.0f, 25.0f)});
  Step(0.1);
  const double far = StepLevel(0.2);
  EXPECT_LT(far, near - 20.0);
  Stop(id);
  Step(0.3);
}

}  // namespace AudioPlayTest
