// The software mixer, rendered offline in blocks of 480 frames: tone
// levels, pan and 3D placement, pause and mute, fades, filters, loops and
// sync points, ids, and a mixed scene against its stored render.
#include "Sound/Mixer.h"
#include "sound/SoundMeasure.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

namespace MixerTest {

using namespace SoundShim;
using namespace SoundMeasure;

std::shared_ptr<PcmSource> MonoTone(double hz, double amplitude, double seconds, int32_t rate = kRate) {
  PcmFormat format{1, rate};
  return MakeMemorySource(format, Sine(hz, amplitude, size_t(seconds * rate), 1, rate));
}

// Mixes blocks of kMixBlockFrames as the offline output steps them.
std::vector<float> Render(Mixer& mixer, int32_t blocks) {
  std::vector<float> out(size_t(blocks) * kMixBlockFrames * 2);
  for (int32_t b = 0; b < blocks; ++b)
    mixer.Mix(out.data() + size_t(b) * kMixBlockFrames * 2, kMixBlockFrames);
  return out;
}

// 100 ms of one channel, from the start of a render.
std::vector<float> Window(const std::vector<float>& stereo, int32_t channel, size_t fromFrame, size_t frames) {
  std::vector<float> mono = Channel(stereo, 2, channel);
  fromFrame = std::min(fromFrame, mono.size());
  frames = std::min(frames, mono.size() - fromFrame);
  return std::vector<float>(mono.begin() + long(fromFrame), mono.begin() + long(fromFrame + frames));
}

TEST(MixerTest, ToneLevelFollowsGainPitchPanAndRate) {
  struct Case {
    const char* name;
    int32_t rate;
    double hz;
    float pitch, gain, pan;
    double heardHz, left, right;  // dBFS
  } cases[] = {
      {"centre", 48000, 1000, 1.0f, 1.0f, 0.0f, 1000, -9.03, -9.03},
      {"half gain", 48000, 1000, 1.0f, 0.5f, 0.0f, 1000, -15.05, -15.05},
      {"hard right", 48000, 1000, 1.0f, 1.0f, 1.0f, 1000, kFloorDb, -6.02},
      {"half left", 48000, 1000, 1.0f, 1.0f, -0.5f, 1000, -6.71, -14.35},
      {"an octave up", 48000, 1000, 2.0f, 1.0f, 0.0f, 2000, -9.03, -9.03},
      {"a fifth down", 48000, 1500, 2.0f / 3.0f, 1.0f, 0.0f, 1000, -9.03, -9.03},
      {"half-rate source", 24000, 1000, 1.0f, 1.0f, 0.0f, 1000, -9.03, -9.03},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Mixer mixer;
    VoiceParams params;
    params.mPitch = c.pitch;
    params.mGain = c.gain;
    params.mPan = c.pan;
    ASSERT_NE(mixer.AddVoice(MonoTone(c.hz, 0.5, 1.0, c.rate), mixer.MasterBus(), 0, params), kNoMixerId);
    std::vector<float> out = Render(mixer, 30);
    EXPECT_NEAR(ToneDb(Window(out, 0, 4800, 9600), c.heardHz), c.left, 0.5);
    EXPECT_NEAR(ToneDb(Window(out, 1, 4800, 9600), c.heardHz), c.right, 0.5);
  }
}

TEST(MixerTest, StereoSourceKeepsItsSidesAndPansAsBalance) {
  std::vector<float> left = Sine(500, 0.5, 48000), right = Sine(1500, 0.5, 48000);
  std::vector<float> frames;
  for (size_t i = 0; i < left.size(); ++i) {
    frames.push_back(left[i]);
    frames.push_back(right[i]);
  }
  Mixer mixer;
  VoiceParams params;
  params.mPan = 0.5f;
  mixer.AddVoice(MakeMemorySource(PcmFormat{2, kRate}, frames), mixer.MasterBus(), 0, params);
  std::vector<float> out = Render(mixer, 20);
  EXPECT_NEAR(ToneDb(Window(out, 0, 4800, 4800), 500), -12.04, 0.5);
  EXPECT_NEAR(ToneDb(Window(out, 1, 4800, 4800), 1500), -6.02, 0.5);
  EXPECT_LT(ToneDb(Window(out, 0, 4800, 4800), 1500), -80.0);
}

// Silencing a voice or its buses: paused things hold their place, muted ones
// play on; either way nothing is heard, and undoing it brings the tone back.
TEST(MixerTest, PauseAndMuteSilenceAtEveryLevel) {
  struct Case {
    const char* name;
    int32_t what;  // 0 bus paused, 1 bus muted, 2 grandparent paused, 3 voice paused, 4 voice muted
    bool holds;
  } cases[] = {
      {"bus paused", 0, true},   {"bus muted", 1, false},   {"grandparent paused", 2, true},
      {"voice paused", 3, true}, {"voice muted", 4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Mixer mixer;
    uint32_t outer = mixer.AddBus(mixer.MasterBus());
    uint32_t inner = mixer.AddBus(outer);
    VoiceParams params;
    uint32_t voice = mixer.AddVoice(MonoTone(1000, 0.5, 3.0), inner, 0, params);
    std::vector<float> before = Render(mixer, 20);
    EXPECT_NEAR(RmsDb(Window(before, 0, 4800, 4800).data(), 4800), -12.04, 0.5);

    BusParams bus;
    VoiceParams silenced = params;
    if (c.what == 0 || c.what == 1) {
      (c.what == 0 ? bus.mPaused : bus.mMuted) = true;
      mixer.SetBusParams(inner, bus);
    } else if (c.what == 2) {
      bus.mPaused = true;
      mixer.SetBusParams(outer, bus);
    } else {
      (c.what == 3 ? silenced.mPaused : silenced.mMuted) = true;
      mixer.SetVoiceParams(voice, silenced);
    }
    VoiceStatus held;
    ASSERT_TRUE(mixer.GetVoiceStatus(voice, held));
    std::vector<float> during = Render(mixer, 20);
    for (double db : RmsPerWindow(Channel(during, 2, 0)))
      EXPECT_EQ(db, kFloorDb);
    VoiceStatus after;
    mixer.GetVoiceStatus(voice, after);
    EXPECT_EQ(after.mFrame == held.mFrame, c.holds) << held.mFrame << " " << after.mFrame;

    mixer.SetBusParams(inner, BusParams());
    mixer.SetBusParams(outer, BusParams());
    mixer.SetVoiceParams(voice, params);
    std::vector<float> again = Render(mixer, 20);
    EXPECT_NEAR(RmsDb(Window(again, 0, 4800, 4800).data(), 4800), -12.04, 0.5);
  }
}

// A fade to 0.2 on the voice or on its bus lowers the level by 13.98 dB.
TEST(MixerTest, FadeToOneFifthLowersTheLevelBy14Db) {
  for (bool onBus : {false, true}) {
    SCOPED_TRACE(onBus ? "bus" : "voice");
    Mixer mixer;
    uint32_t bus = mixer.AddBus(mixer.MasterBus());
    VoiceParams params;
    uint32_t voice = mixer.AddVoice(MonoTone(440, 0.5, 2.0), bus, 0, params);
    double full = RmsDb(Window(Render(mixer, 20), 1, 4800, 4800).data(), 4800);
    if (onBus) {
      BusParams faded;
      faded.mGain = 0.2f;
      mixer.SetBusParams(bus, faded);
    } else {
      params.mGain = 0.2f;
      mixer.SetVoiceParams(voice, params);
    }
    double faded = RmsDb(Window(Render(mixer, 20), 1, 4800, 4800).data(), 4800);
    EXPECT_NEAR(faded - full, -13.98, 0.5);
  }
}

TEST(MixerTest, Place3DRollsOffLinearSquareAndPansByDirection) {
  Listener3D listener;  // at the origin, looking along +z, up +y
  struct Case {
    float position[3];
    float gain, pan;
  } cases[] = {
      {{0, 0, 0.5f}, 1.0f, 0.0f},   // within the minimum distance
      {{0, 0, 6}, 0.25f, 0.0f},     // half way: ((11 - 6) / 10)^2
      {{6, 0, 0}, 0.25f, 1.0f},     // right
      {{-3, 0, 0}, 0.64f, -1.0f},   // left
      {{3, 0, 3}, 0.4566f, 0.7071f},  // distance 4.243
      {{0, 0, 11}, 0.0f, 0.0f},     // at the maximum
      {{0, 0, -40}, 0.0f, 0.0f},    // beyond it, behind
      {{0, 0, 0}, 1.0f, 0.0f},      // on the listener
  };
  for (const Case& c : cases) {
    Placement3D placement = Place3D(listener, c.position, 1.0f, 11.0f);
    EXPECT_NEAR(placement.mGain, c.gain, 1e-3) << c.position[0] << "," << c.position[2];
    EXPECT_NEAR(placement.mPan, c.pan, 1e-3) << c.position[0] << "," << c.position[2];
  }
  // A listener turned to face +x hears +x ahead and +z to its left.
  Listener3D turned;
  turned.mForward[0] = 1;
  turned.mForward[2] = 0;
  float ahead[3] = {5, 0, 0}, left[3] = {0, 0, 5};
  EXPECT_NEAR(Place3D(turned, ahead, 1, 11).mPan, 0.0f, 1e-6);
  EXPECT_NEAR(Place3D(turned, left, 1, 11).mPan, -1.0f, 1e-6);

  // Rendered: a sound to the right is heard on the right only, rolled off.
  Mixer mixer;
  float right[3] = {6, 0, 0};
  Placement3D placement = Place3D(listener, right, 1.0f, 11.0f);
  VoiceParams params;
  params.m3DGain = placement.mGain;
  params.mPan = placement.mPan;
  mixer.AddVoice(MonoTone(1000, 0.5, 1.0), mixer.MasterBus(), 0, params);
  std::vector<float> out = Render(mixer, 20);
  EXPECT_LT(RmsDb(Window(out, 0, 4800, 4800).data(), 4800), -90.0);
  EXPECT_NEAR(ToneDb(Window(out, 1, 4800, 4800), 1000), -18.06, 0.5);
}

// Second-order filters: an 800 Hz low-pass takes 5.1 dB more from 990 Hz
// than from 330 Hz; an 800 Hz high-pass takes 14 dB more from 330 Hz; a
// cut-off of 0 leaves the sound alone. On the voice and on its bus alike.
TEST(MixerTest, FilterCutOffsShapeTheSpectrum) {
  std::vector<float> low = Sine(330, 0.25, 96000), high = Sine(990, 0.25, 96000);
  for (size_t i = 0; i < low.size(); ++i)
    low[i] += high[i];
  std::shared_ptr<PcmSource> chord = MakeMemorySource(PcmFormat{1, kRate}, low);
  struct Case {
    float lowPass, highPass;
    double shift;  // the change at 990 Hz less the change at 330 Hz, dB
  } cases[] = {{800.0f, 0.0f, -5.12}, {0.0f, 800.0f, 13.96}, {0.0f, 0.0f, 0.0}, {kFilterOpenHz, 0.0f, 0.0}};
  auto measure = [&](bool onBus, float lowPass, float highPass, double& at330, double& at990) {
    Mixer mixer;
    uint32_t bus = mixer.AddBus(mixer.MasterBus());
    VoiceParams voice;
    BusParams busParams;
    (onBus ? busParams.mLowPassHz : voice.mLowPassHz) = lowPass;
    (onBus ? busParams.mHighPassHz : voice.mHighPassHz) = highPass;
    mixer.SetBusParams(bus, busParams);
    mixer.AddVoice(chord, bus, 0, voice);
    std::vector<float> out = Window(Render(mixer, 40), 0, 9600, 9600);
    at330 = ToneDb(out, 330);
    at990 = ToneDb(out, 990);
  };
  double plain330, plain990;
  measure(false, 0.0f, 0.0f, plain330, plain990);
  for (bool onBus : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << (onBus ? "bus" : "voice") << " lp " << c.lowPass << " hp " << c.highPass);
      double at330, at990;
      measure(onBus, c.lowPass, c.highPass, at330, at990);
      EXPECT_NEAR((at990 - plain990) - (at330 - plain330), c.shift, 0.3);
    }
  }
}

// A ramp source whose values name their frames: with pitch 1 at the mix
// rate each output frame is one source frame, so the output spells out the
// play order.
std::shared_ptr<PcmSource> Ramp(int32_t frames, std::vector<uint32_t> syncPoints = {}) {
  std::vector<float> values(static_cast<size_t>(frames));
  for (int32_t i = 0; i < frames; ++i)
    values[size_t(i)] = float(i + 1) / 10000.0f;
  return MakeMemorySource(PcmFormat{1, kRate}, values, std::move(syncPoints));
}

int32_t FrameHeard(float sample) { return int32_t(std::lround(sample * 10000.0f)) - 1; }

TEST(MixerTest, LoopPointsCountsAndSyncPoints) {
  struct Case {
    int32_t loopCount;
    int32_t framesPlayed;  // -1: for ever
  } cases[] = {{0, 3000}, {2, 5000}, {-1, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.loopCount);
    Mixer mixer;
    VoiceParams params;
    params.mUseLevels = true;
    params.mRightGain = 0.0f;
    params.mLoopStart = 1000;
    params.mLoopEnd = 1999;
    params.mLoopCount = c.loopCount;
    uint32_t voice = mixer.AddVoice(Ramp(3000, {500, 1500}), mixer.MasterBus(), 0, params);
    std::vector<float> left = Channel(Render(mixer, 15), 2, 0);  // 7,200 frames

    std::vector<int32_t> expected;
    int32_t loops = c.loopCount;
    for (int32_t frame = 0; int32_t(expected.size()) < int32_t(left.size());) {
      if (frame == 2000 && loops != 0) {
        frame = 1000;
        loops -= loops > 0 ? 1 : 0;
      }
      expected.push_back(frame < 3000 ? frame : -1);
      frame = std::min(frame + 1, 3000);
    }
    for (size_t i = 0; i < left.size(); ++i)
      ASSERT_EQ(FrameHeard(left[i]), expected[i]) << "output frame " << i;

    std::vector<VoiceEvent> events;
    mixer.TakeEvents(events);
    std::vector<int32_t> syncs;
    int32_t ended = 0;
    for (const VoiceEvent& e : events) {
      EXPECT_EQ(e.mVoice, voice);
      if (e.mKind == VoiceEventKind::kSyncPoint)
        syncs.push_back(e.mIndex);
      else
        ++ended;
    }
    std::vector<int32_t> expectedSyncs;
    for (size_t i = 0; i < expected.size(); ++i) {
      if (expected[i] == 500)
        expectedSyncs.push_back(0);
      if (expected[i] == 1500)
        expectedSyncs.push_back(1);
    }
    // The last block's crossings are reported with the block.
    EXPECT_EQ(syncs, expectedSyncs);
    VoiceStatus status;
    mixer.GetVoiceStatus(voice, status);
    EXPECT_EQ(ended, c.framesPlayed < 0 ? 0 : 1);
    EXPECT_EQ(status.mEnded, c.framesPlayed >= 0);
    EXPECT_EQ(status.mLoopsLeft, c.loopCount < 0 ? -1 : 0);
  }
}

TEST(MixerTest, SeekAndStartFrameChooseTheFrameHeard) {
  Mixer mixer;
  VoiceParams params;
  params.mUseLevels = true;
  uint32_t voice = mixer.AddVoice(Ramp(5000), mixer.MasterBus(), 1234, params);
  std::vector<float> first = Channel(Render(mixer, 1), 2, 0);
  EXPECT_EQ(FrameHeard(first[0]), 1234);
  EXPECT_EQ(FrameHeard(first[479]), 1234 + 479);
  VoiceStatus status;
  mixer.GetVoiceStatus(voice, status);
  EXPECT_EQ(status.mFrame, 1234 + 480);

  ASSERT_TRUE(mixer.SeekVoice(voice, 4900));
  std::vector<float> second = Channel(Render(mixer, 1), 2, 0);
  EXPECT_EQ(FrameHeard(second[0]), 4900);
  EXPECT_EQ(FrameHeard(second[99]), 4999);
  EXPECT_EQ(FrameHeard(second[100]), -1);
  mixer.GetVoiceStatus(voice, status);
  EXPECT_TRUE(status.mEnded);
  // A seek brings an ended voice back.
  mixer.SeekVoice(voice, 10);
  EXPECT_EQ(FrameHeard(Channel(Render(mixer, 1), 2, 0)[0]), 10);
}

// A gain change ramps linearly over one block, however many stretches a
// fast voice takes to fill it.
TEST(MixerTest, GainChangesRampOverOneBlock) {
  for (float pitch : {1.0f, 16.0f}) {
    SCOPED_TRACE(pitch);
    Mixer mixer;
    VoiceParams params;
    params.mUseLevels = true;
    params.mPitch = pitch;
    params.mLoopCount = -1;
    uint32_t voice = mixer.AddVoice(MakeMemorySource(PcmFormat{1, kRate}, std::vector<float>(4800, 0.5f)),
                                    mixer.MasterBus(), 0, params);
    Render(mixer, 1);
    params.mLeftGain = 0.0f;
    mixer.SetVoiceParams(voice, params);
    std::vector<float> left = Channel(Render(mixer, 2), 2, 0);
    for (int32_t i = 0; i < kMixBlockFrames; ++i)
      ASSERT_NEAR(left[size_t(i)], 0.5f * (1.0f - float(i + 1) / kMixBlockFrames), 1e-5) << i;
    EXPECT_EQ(PeakDb(left.data() + kMixBlockFrames, kMixBlockFrames), kFloorDb);
  }
}

// A voice added between blocks is heard from the next block's first frame.
TEST(MixerTest, VoicesStartAtTheNextBlock) {
  Mixer mixer;
  std::vector<float> out = Render(mixer, 3);
  mixer.AddVoice(MonoTone(1000, 0.5, 1.0), mixer.MasterBus(), 0, VoiceParams());
  std::vector<float> more = Render(mixer, 3);
  out.insert(out.end(), more.begin(), more.end());
  // The tone's first sample is 0; its second is the first above -60 dB.
  EXPECT_EQ(OnsetFrame(Channel(out, 2, 1)), 3 * kMixBlockFrames + 1);
}

TEST(MixerTest, IdsGoStaleAndBusesKeepATree) {
  Mixer mixer;
  uint32_t master = mixer.MasterBus();
  uint32_t a = mixer.AddBus(master);
  uint32_t b = mixer.AddBus(a);
  EXPECT_FALSE(mixer.SetBusParent(a, b)) << "a cycle";
  EXPECT_FALSE(mixer.SetBusParent(master, a));
  EXPECT_FALSE(mixer.RemoveBus(master));
  EXPECT_EQ(mixer.AddBus(0x7FFF0042u), kNoMixerId);
  EXPECT_EQ(mixer.AddVoice(nullptr, master, 0, VoiceParams()), kNoMixerId);

  uint32_t voice = mixer.AddVoice(MonoTone(1000, 0.5, 2.0), b, 0, VoiceParams());
  Render(mixer, 2);
  // Removing the voice's bus moves it to the bus's parent; it plays on.
  ASSERT_TRUE(mixer.RemoveBus(b));
  EXPECT_FALSE(mixer.SetBusParams(b, BusParams()));
  std::vector<float> out = Render(mixer, 20);
  EXPECT_NEAR(ToneDb(Window(out, 0, 4800, 4800), 1000), -9.03, 0.5);
  uint32_t reused = mixer.AddBus(master);
  EXPECT_NE(reused, b);
  EXPECT_FALSE(mixer.SetBusParams(b, BusParams()));

  ASSERT_TRUE(mixer.RemoveVoice(voice));
  VoiceStatus status;
  EXPECT_FALSE(mixer.GetVoiceStatus(voice, status));
  EXPECT_FALSE(mixer.SetVoiceParams(voice, VoiceParams()));
  EXPECT_FALSE(mixer.RemoveVoice(voice));
  EXPECT_EQ(mixer.VoiceCount(), 0);
  Render(mixer, 1);
  uint32_t next = mixer.AddVoice(MonoTone(1000, 0.5, 1.0), master, 0, VoiceParams());
  EXPECT_NE(next, voice);
  EXPECT_FALSE(mixer.GetVoiceStatus(voice, status));
  EXPECT_TRUE(mixer.GetVoiceStatus(next, status));
}

// A removed voice's source is let go of on the audio thread: at once when
// the mixing side never took it, else at the audio thread's next call after
// the mixing side dropped it, never inside Mix.
TEST(MixerTest, SourcesAreReleasedOnTheAudioThread) {
  Mixer mixer;
  std::weak_ptr<PcmSource> unmixed, mixed;
  uint32_t a, b;
  {
    std::shared_ptr<PcmSource> first = MonoTone(500, 0.5, 1.0), second = MonoTone(500, 0.5, 1.0);
    unmixed = first;
    a = mixer.AddVoice(first, mixer.MasterBus(), 0, VoiceParams());
    mixed = second;
    b = mixer.AddVoice(second, mixer.MasterBus(), 0, VoiceParams());
  }
  mixer.RemoveVoice(a);
  EXPECT_TRUE(unmixed.expired()) << "the mixing side never held it";
  Render(mixer, 1);
  mixer.RemoveVoice(b);
  EXPECT_FALSE(mixed.expired()) << "the mixing side still holds it";
  Render(mixer, 1);
  EXPECT_FALSE(mixed.expired()) << "dropped by the mixing side, not freed there";
  std::vector<VoiceEvent> events;
  mixer.TakeEvents(events);
  EXPECT_TRUE(mixed.expired());
  // A thousand voices made and removed without mixing reuse their slots.
  for (int32_t i = 0; i < 1000; ++i)
    mixer.RemoveVoice(mixer.AddVoice(MonoTone(500, 0.5, 0.01), mixer.MasterBus(), 0, VoiceParams()));
  uint32_t last = mixer.AddVoice(MonoTone(500, 0.5, 0.01), mixer.MasterBus(), 0, VoiceParams());
  EXPECT_LE(last & 0xFFFFu, 2u) << "slot index";
}

// The audio thread changes voices while another thread mixes: every change
// lands whole at a block's start (run under the thread sanitizer in CI).
TEST(MixerTest, ChangesFromAnotherThreadWhileMixing) {
  Mixer mixer;
  std::shared_ptr<PcmSource> tone = MonoTone(700, 0.1, 0.5);
  std::atomic<bool> stop{false};
  std::thread mixing([&] {
    std::vector<float> block(kMixBlockFrames * 2);
    while (!stop.load())
      mixer.Mix(block.data(), kMixBlockFrames);
  });
  uint32_t bus = mixer.AddBus(mixer.MasterBus());
  std::vector<uint32_t> voices;
  std::vector<VoiceEvent> events;
  for (int32_t round = 0; round < 300; ++round) {
    VoiceParams params;
    params.mPitch = 0.5f + float(round % 7) * 0.25f;
    params.mLowPassHz = 2000.0f + float(round);
    params.mLoopCount = round % 3 == 0 ? -1 : 0;
    voices.push_back(mixer.AddVoice(tone, round % 2 ? bus : mixer.MasterBus(), 0, params));
    BusParams busParams;
    busParams.mGain = float(round % 5) / 4.0f;
    busParams.mPaused = round % 11 == 0;
    mixer.SetBusParams(bus, busParams);
    if (voices.size() > 40) {
      mixer.RemoveVoice(voices.front());
      voices.erase(voices.begin());
    }
    VoiceStatus status;
    EXPECT_TRUE(mixer.GetVoiceStatus(voices.back(), status));
    mixer.TakeEvents(events);
    if (round % 50 == 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  while (mixer.MixedFrames() < 10 * kMixBlockFrames)
    std::this_thread::yield();
  stop.store(true);
  mixing.join();
  EXPECT_EQ(mixer.VoiceCount(), 40);
}

// ---------------------------------------------------------------------------
// A mixed scene against its stored render

// Three sources, two buses under the master with filters, pan and gains,
// a looping voice, a pitched one, a stereo one and a sync point.
std::vector<float> RenderScene() {
  Mixer mixer;
  uint32_t music = mixer.AddBus(mixer.MasterBus());
  uint32_t effects = mixer.AddBus(mixer.MasterBus());
  uint32_t muffled = mixer.AddBus(effects);
  BusParams musicParams;
  musicParams.mGain = 0.7f;
  musicParams.mPan = -0.25f;
  musicParams.mHighPassHz = 120.0f;
  mixer.SetBusParams(music, musicParams);
  BusParams muffledParams;
  muffledParams.mLowPassHz = 1200.0f;
  mixer.SetBusParams(muffled, muffledParams);

  std::vector<float> stereo;
  std::vector<float> a = Sine(220, 0.3, 9600), b = Sine(330, 0.3, 9600);
  for (size_t i = 0; i < a.size(); ++i) {
    stereo.push_back(a[i]);
    stereo.push_back(b[i] * float(i) / 9600.0f);
  }
  VoiceParams pad;
  pad.mLoopCount = -1;
  pad.mLoopStart = 2400;
  pad.mLoopEnd = 7199;
  mixer.AddVoice(MakeMemorySource(PcmFormat{2, kRate}, stereo), music, 0, pad);

  VoiceParams blip;
  blip.mPitch = 1.37f;
  blip.mPan = 0.6f;
  blip.mGain = 0.8f;
  blip.mLoopCount = 3;
  blip.mLoopStart = 100;
  blip.mLoopEnd = 1900;
  mixer.AddVoice(MonoTone(880, 0.4, 0.05, 44100), effects, 0, blip);

  VoiceParams thud;
  thud.mHighPassHz = 60.0f;
  thud.m3DGain = 0.5f;
  thud.mPan = -0.8f;
  uint32_t voice = mixer.AddVoice(MonoTone(95, 0.9, 0.2, 22050), muffled, 300, thud);

  std::vector<float> out;
  for (int32_t block = 0; block < 30; ++block) {
    if (block == 12) {  // a fade on the muffled voice and a pan move on the music
      thud.mGain = 0.3f;
      mixer.SetVoiceParams(voice, thud);
      musicParams.mPan = 0.4f;
      mixer.SetBusParams(music, musicParams);
    }
    std::vector<float> samples = Render(mixer, 1);
    out.insert(out.end(), samples.begin(), samples.end());
  }
  return out;
}

std::string ScenePath() { return std::string(ENGINE_SOUND_TEST_DATA) + "/mixed_scene.f32"; }

TEST(MixerTest, MixedSceneMatchesItsStoredRender) {
  std::vector<float> rendered = RenderScene();
  EXPECT_EQ(rendered, RenderScene()) << "two renders differ";
  for (int32_t channel : {0, 1}) {
    std::vector<float> mono = Channel(rendered, 2, channel);
    EXPECT_LT(PeakDb(mono.data(), mono.size()), -1.0) << "no clipping";
    EXPECT_GT(RmsDb(mono.data(), mono.size()), -30.0) << "something is heard";
  }

  // SOUND_WRITE_REFERENCE=1 writes the reference afresh (float32, stereo,
  // little-endian); look at its levels before committing it.
  if (const char* write = std::getenv("SOUND_WRITE_REFERENCE"); write && std::strcmp(write, "1") == 0) {
    std::ofstream file(ScenePath(), std::ios::binary);
    file.write(reinterpret_cast<const char*>(rendered.data()), std::streamsize(rendered.size() * sizeof(float)));
    ASSERT_TRUE(file.good());
  }
  std::ifstream file(ScenePath(), std::ios::binary);
  ASSERT_TRUE(file.good()) << ScenePath();
  std::vector<float> stored(rendered.size());
  file.read(reinterpret_cast<char*>(stored.data()), std::streamsize(stored.size() * sizeof(float)));
  ASSERT_EQ(size_t(file.gcount()), stored.size() * sizeof(float));
  EXPECT_EQ(file.peek(), EOF);
  double worst = 0.0;
  size_t at = 0;
  for (size_t i = 0; i < stored.size(); ++i) {
    double d = std::fabs(double(stored[i]) - double(rendered[i]));
    if (d > worst) {
      worst = d;
      at = i;
    }
  }
  EXPECT_LE(worst, 1e-6) << "sample " << at;
}

}  // namespace MixerTest
