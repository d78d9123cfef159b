// The sound mixer mixing one 10 ms block of playing voices (pitched, panned,
// low-passed, looping) against the same voices summed by a plain loop with
// the same resampling (32.32 fixed-point positions, linear interpolation)
// and the same second-order low-pass: what the mixer's buses, parameter
// hand-over, loop unrolling and publishing cost beyond the arithmetic.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "Sound/Mixer.h"

namespace {

using namespace SoundShim;

constexpr int32_t kSourceFrames = 96000;  // two seconds at 48 kHz

struct VoiceSetup {
  std::vector<float> mSamples;  // mono, kSourceFrames
  int32_t mRate;
  float mPitch, mPan, mLowPassHz;
};

// The same voices for both sides: noise-like tones at a few rates, pitches
// 0.8 to 1.25, pans across the field, cut-offs 2 to 8 kHz.
std::vector<VoiceSetup> MakeVoices(int32_t count) {
  std::vector<VoiceSetup> voices;
  uint32_t seed = 12345;
  for (int32_t v = 0; v < count; ++v) {
    VoiceSetup setup;
    setup.mRate = v % 3 == 0 ? 44100 : v % 3 == 1 ? 48000 : 22050;
    setup.mPitch = 0.8f + 0.45f * float(v % 16) / 15.0f;
    setup.mPan = -1.0f + 2.0f * float(v % 9) / 8.0f;
    setup.mLowPassHz = 2000.0f + 6000.0f * float(v % 5) / 4.0f;
    setup.mSamples.resize(kSourceFrames);
    for (int32_t i = 0; i < kSourceFrames; ++i) {
      seed = seed * 1664525u + 1013904223u;
      setup.mSamples[size_t(i)] =
          0.02f * float(std::sin(0.05 * i * (1 + v % 7))) + 0.005f * (float(seed >> 8) / 16777216.0f - 0.5f);
    }
    voices.push_back(std::move(setup));
  }
  return voices;
}

void BM_MixVoices(benchmark::State& state) {
  const int32_t count = int32_t(state.range(0));
  Mixer mixer;
  uint32_t bus = mixer.AddBus(mixer.MasterBus());
  for (VoiceSetup& setup : MakeVoices(count)) {
    VoiceParams params;
    params.mPitch = setup.mPitch;
    params.mPan = setup.mPan;
    params.mLowPassHz = setup.mLowPassHz;
    params.mLoopCount = -1;
    mixer.AddVoice(MakeMemorySource(PcmFormat{1, setup.mRate}, std::move(setup.mSamples)), bus, 0, params);
  }
  std::vector<float> out(kMixBlockFrames * 2);
  mixer.Mix(out.data(), kMixBlockFrames);  // the first block takes the voices in
  for (auto _ : state) {
    mixer.Mix(out.data(), kMixBlockFrames);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_MixVoices)->Arg(128);

// The plain loop: each voice resampled straight from its array (one guard
// sample appended for the wrap), filtered and added in.
void BM_MixVoicesRaw(benchmark::State& state) {
  const int32_t count = int32_t(state.range(0));
  struct RawVoice {
    std::vector<float> mSamples;
    uint64_t mPosition = 0, mStep, mEnd;
    float mLeft, mRight;
    float mB0, mB1, mB2, mA1, mA2, mZ1 = 0, mZ2 = 0;
  };
  std::vector<RawVoice> voices;
  for (VoiceSetup& setup : MakeVoices(count)) {
    RawVoice voice;
    voice.mSamples = std::move(setup.mSamples);
    voice.mSamples.push_back(voice.mSamples[0]);
    voice.mStep = uint64_t(double(uint64_t(std::llround(double(setup.mRate) / kMixRate * 4294967296.0))) *
                           double(setup.mPitch));
    voice.mEnd = uint64_t(kSourceFrames) << 32;
    double angle = (double(setup.mPan) + 1.0) * 3.14159265358979323846 / 4.0;
    voice.mLeft = float(std::cos(angle));
    voice.mRight = float(std::sin(angle));
    double w0 = 2.0 * 3.14159265358979323846 * setup.mLowPassHz / kMixRate;
    double cosW = std::cos(w0), alpha = std::sin(w0) / (2.0 * 0.70710678118654752), a0 = 1.0 + alpha;
    voice.mB0 = voice.mB2 = float((1.0 - cosW) / 2.0 / a0);
    voice.mB1 = float((1.0 - cosW) / a0);
    voice.mA1 = float(-2.0 * cosW / a0);
    voice.mA2 = float((1.0 - alpha) / a0);
    voices.push_back(std::move(voice));
  }
  std::vector<float> out(kMixBlockFrames * 2);
  for (auto _ : state) {
    std::fill(out.begin(), out.end(), 0.0f);
    for (RawVoice& v : voices) {
      const float* s = v.mSamples.data();
      for (int32_t i = 0; i < kMixBlockFrames; ++i) {
        size_t at = size_t(v.mPosition >> 32);
        float t = float(uint32_t(v.mPosition)) * (1.0f / 4294967296.0f);
        float x = s[at] + (s[at + 1] - s[at]) * t;
        float y = v.mB0 * x + v.mZ1;
        v.mZ1 = v.mB1 * x - v.mA1 * y + v.mZ2;
        v.mZ2 = v.mB2 * x - v.mA2 * y;
        out[size_t(2 * i)] += y * v.mLeft;
        out[size_t(2 * i + 1)] += y * v.mRight;
        v.mPosition += v.mStep;
        if (v.mPosition >= v.mEnd)
          v.mPosition -= v.mEnd;
      }
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_MixVoicesRaw)->Arg(128);

}  // namespace
