// The low-level reverb fade: steps of twice the elapsed time, at most 0.05 s
// a step, what reaches the library, and a second change mid-fade.
#include <gtest/gtest.h>

#include <vector>

#include "Sound/SoundLibraryControl.h"
#include "sound/LowLevelReverbFade.h"

namespace reverbfadetest {

constexpr double kSecondsPerTick = 1e-6;  // a counter in microseconds
constexpr uint64_t Ticks(double seconds) { return static_cast<uint64_t>(seconds * 1e6 + 0.5); }

struct RecordingOutput : LowLevelReverbOutput {
  std::vector<int32_t> instances;
  std::vector<FMOD_REVERB_PROPERTIES> sent;
  FMOD_RESULT SetReverbProperties(int32_t instance, const FMOD_REVERB_PROPERTIES& properties) override {
    instances.push_back(instance);
    sent.push_back(properties);
    return FMOD_OK;
  }
};

SoundReverbDefinition Room(float level, float decay) {
  SoundReverbDefinition d;
  d.mfRoomEffectLevel = level;
  d.mfDecayTime = decay;
  return d;
}

TEST(LowLevelReverbFade, StepsByTwiceTheElapsedTimeUpToFiftyMilliseconds) {
  LowLevelReverbFade fade(Ticks(10));
  RecordingOutput out;
  EXPECT_FALSE(fade.IsFading());
  EXPECT_EQ(fade.GetCurrent(), SoundReverbDefinition::FromPresetValues(0)) << "it starts at preset 0";
  EXPECT_FALSE(fade.Step(Ticks(11), kSecondsPerTick, &out)) << "no fade runs";

  fade.ChangeReverb(Room(-20, 2.0f));
  EXPECT_EQ(fade.GetPosition(), 0.0f);
  // The counter did not move while nothing faded: the first step is long and clamped.
  const struct {
    double mNow;      // seconds on the counter
    bool mbStepped;
    float mPosition;  // after the step
  } steps[] = {
      {11.0, true, 0.1f},         // 1 s since the last step: 0.05
      {11.0000004, false, 0.1f},  // no whole tick: not more than 1e-6 s
      {11.02, true, 0.14f},       // 0.02
      {11.30, true, 0.24f},       // 0.28, clamped
      {11.34, true, 0.32f},
      {11.39, true, 0.42f},
      {11.44, true, 0.52f},
      {11.49, true, 0.62f},
      {11.54, true, 0.72f},
      {11.59, true, 0.82f},
      {11.64, true, 0.92f},
      {11.69, true, 1.02f},       // past 1: not clamped, the blend is
      {11.74, false, 1.02f},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.mNow);
    EXPECT_EQ(fade.Step(Ticks(s.mNow), kSecondsPerTick, &out), s.mbStepped);
    EXPECT_NEAR(fade.GetPosition(), s.mPosition, 1e-5);
  }
  EXPECT_FALSE(fade.IsFading());
  EXPECT_EQ(fade.GetCurrent(), Room(-20, 2.0f));
  ASSERT_EQ(out.sent.size(), 11u);
  EXPECT_EQ(out.instances, std::vector<int32_t>(11, 0));
  EXPECT_NEAR(out.sent.back().DecayTime, 2000.0f, 1e-3);
  // Halfway through the first step: 0.1 of the way from "Off" (decay 1 s).
  EXPECT_NEAR(out.sent.front().DecayTime, 1000.0f + 0.1f * 1000.0f, 1e-2);
  EXPECT_TRUE(out.sent.front().DecayTime < out.sent[1].DecayTime);
}

TEST(LowLevelReverbFade, ASecondChangeFadesOnFromWhereTheFirstHadGot) {
  LowLevelReverbFade fade(0);
  fade.ChangeReverb(Room(-20, 3.0f));
  for (double t = 0.05; t < 0.26; t += 0.05) fade.Step(Ticks(t), kSecondsPerTick, nullptr);
  ASSERT_NEAR(fade.GetPosition(), 0.5f, 1e-5);
  const SoundReverbDefinition reached = fade.GetCurrent();
  EXPECT_TRUE(reached.mbEnabled) << "a fade out of the disabled start takes the target's flag at once";
  EXPECT_NEAR(reached.mfDecayTime, 2.0f, 1e-4);

  fade.ChangeReverb(Room(-40, 5.0f));
  EXPECT_EQ(fade.GetStart(), reached) << "not the block the fade started with";
  fade.Step(Ticks(0.30), kSecondsPerTick, nullptr);
  EXPECT_NEAR(fade.GetCurrent().mfDecayTime, 2.0f + 0.1f * 3.0f, 1e-4) << "no jump back";
}

TEST(LowLevelReverbFade, ReachesTheLowLevelSystemsReverb) {
  SoundLibraryControl::Reset();
  FMOD::System* system = nullptr;
  ASSERT_EQ(FMOD::System_Create(&system), FMOD_OK);
  SystemReverbOutput output(system);
  LowLevelReverbFade fade(0);
  fade.ChangeReverb(Room(-20, 2.0f));
  for (double t = 0.05; t < 0.51; t += 0.05) fade.Step(Ticks(t), kSecondsPerTick, &output);
  FMOD_REVERB_PROPERTIES now{};
  ASSERT_EQ(system->getReverbProperties(0, &now), FMOD_OK);
  EXPECT_NEAR(now.DecayTime, 2000.0f, 1e-3);
  EXPECT_NEAR(now.HighCut, Room(-20, 2.0f).ToFmodReverbProperties().HighCut, 1e-3);
  EXPECT_EQ(system->release(), FMOD_OK);
  EXPECT_EQ(SystemReverbOutput(nullptr).SetReverbProperties(0, now), FMOD_ERR_INVALID_HANDLE);
  SoundLibraryControl::Reset();
}

}  // namespace reverbfadetest
