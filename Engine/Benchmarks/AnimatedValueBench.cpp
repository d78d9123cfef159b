// Keyframed Transform tracks, as a skeleton's loaded bone tracks are
// evaluated each frame: N tracks of 30 smooth keys, all evaluated at one
// time through the value interface into their result records, beside the
// same bisection and spline written as plain functions over plain arrays.
// The difference is what the value interface, the result record and the
// per-type key rules cost.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "animation/values/KeyframedValue.h"

namespace {

constexpr int kKeys = 30;
constexpr float kKeyGap = 1.0f / 30.0f;
constexpr int kTimes = 64;  // evaluation times cycled through

Transform SampleKey(int track, int key) {
  Quaternion q;
  q.SetEuler(0.05f * static_cast<float>(key + track), 0.11f * static_cast<float>(key), -0.07f * static_cast<float>(track));
  return Transform(q, Vector3(0.1f * static_cast<float>(key), static_cast<float>(track), -0.02f * static_cast<float>(key * key)));
}

float SampleTime(int i) { return (static_cast<float>(kKeys - 1) * kKeyGap) * static_cast<float>(i) / kTimes; }

void BM_KeyframedTransformEval(benchmark::State& state) {
  const int tracks = static_cast<int>(state.range(0));
  std::vector<std::unique_ptr<KeyframedValue<Transform>>> values;
  for (int t = 0; t < tracks; ++t) {
    auto v = std::make_unique<KeyframedValue<Transform>>();
    for (int k = 0; k < kKeys; ++k) {
      KeyframedSample<Transform> s;
      s.mTime = static_cast<float>(k) * kKeyGap;
      s.mValue = SampleKey(t, k);
      s.mTangentMode = eTangentSmooth;
      v->mSamples.Add(s);
    }
    v->RecomputeKeys();
    values.push_back(std::move(v));
  }
  std::vector<AnimationValueInterfaceBase*> interfaces;
  for (auto& v : values) interfaces.push_back(v.get());
  std::vector<ComputedValue<Transform>> out(static_cast<size_t>(tracks));
  const float contribution = 1.0f;
  int i = 0;
  for (auto _ : state) {
    const float time = SampleTime(i);
    for (int t = 0; t < tracks; ++t) interfaces[static_cast<size_t>(t)]->ComputeValue(&out[static_cast<size_t>(t)], nullptr, time, &contribution);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
    i = (i + 1) & (kTimes - 1);
  }
  state.SetItemsProcessed(state.iterations() * tracks);
}
BENCHMARK(BM_KeyframedTransformEval)->Arg(60);

// --- The same work in plain functions -----------------------------------------------------------

struct RawKey {
  float mTime;
  float mRecip;
  Quaternion mRot;
  float mX, mY, mZ;
};

struct RawTrack {
  std::vector<RawKey> mKeys;
};

struct RawResult {
  Quaternion mRot;
  float mX, mY, mZ;
  float mContribution;
};

inline float RawCubic(float p0, float p1, float p2, float p3, float u) {
  const float a = -0.5f * p0 + 1.5f * p1 - 1.5f * p2 + 0.5f * p3;
  const float b = p0 - 2.5f * p1 + 2.0f * p2 - 0.5f * p3;
  const float c = -0.5f * p0 + 0.5f * p2;
  return ((a * u + b) * u + c) * u + p1;
}

// Bisection, then the smooth-smooth cubic through the neighbouring keys.
void RawEvaluate(const RawTrack& track, float time, RawResult& out) {
  const RawKey* k = track.mKeys.data();
  const int n = static_cast<int>(track.mKeys.size());
  int lo = 0;
  int hi = n - 1;
  if (time < k[0].mTime) {
    hi = 0;
  } else if (time >= k[n - 1].mTime) {
    lo = n - 1;
  } else {
    while (hi - lo > 1) {
      const int mid = (lo + hi) >> 1;
      if (time >= k[mid].mTime) {
        lo = mid;
      } else {
        hi = mid;
      }
    }
  }
  if (lo == hi || hi == 0) {
    const RawKey& e = k[hi == 0 ? 0 : lo];
    out = {e.mRot, e.mX, e.mY, e.mZ, 1.0f};
    return;
  }
  float u = (time - k[lo].mTime) * k[lo].mRecip;
  if (-u >= 0.0f) u = 0.0f;
  if (!(1.0f - u >= 0.0f)) u = 1.0f;
  const RawKey& p0 = k[lo > 0 ? lo - 1 : lo];
  const RawKey& p1 = k[lo];
  const RawKey& p2 = k[hi];
  const RawKey& p3 = k[hi < n - 1 ? hi + 1 : hi];
  Quaternion r = Quaternion::InterpolateThree(p0.mRot, p1.mRot, p2.mRot, p3.mRot, u);
  r.Normalize();
  out.mRot = r;
  out.mX = RawCubic(p0.mX, p1.mX, p2.mX, p3.mX, u);
  out.mY = RawCubic(p0.mY, p1.mY, p2.mY, p3.mY, u);
  out.mZ = RawCubic(p0.mZ, p1.mZ, p2.mZ, p3.mZ, u);
  out.mContribution = 1.0f;
}

void BM_TransformSplineRaw(benchmark::State& state) {
  const int tracks = static_cast<int>(state.range(0));
  std::vector<RawTrack> raw(static_cast<size_t>(tracks));
  for (int t = 0; t < tracks; ++t) {
    for (int k = 0; k < kKeys; ++k) {
      const Transform v = SampleKey(t, k);
      raw[static_cast<size_t>(t)].mKeys.push_back(
          {static_cast<float>(k) * kKeyGap, k + 1 < kKeys ? 1.0f / kKeyGap : 1.0f, v.mRot, v.mTrans.x, v.mTrans.y, v.mTrans.z});
    }
  }
  std::vector<RawResult> out(static_cast<size_t>(tracks));
  int i = 0;
  for (auto _ : state) {
    const float time = SampleTime(i);
    for (int t = 0; t < tracks; ++t) RawEvaluate(raw[static_cast<size_t>(t)], time, out[static_cast<size_t>(t)]);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
    i = (i + 1) & (kTimes - 1);
  }
  state.SetItemsProcessed(state.iterations() * tracks);
}
BENCHMARK(BM_TransformSplineRaw)->Arg(60);

}  // namespace

// --- A long track played forward: bit-packed beside keyframed ------------------------------------
// One track of N smooth keys 1/30 s apart, evaluated frame by frame at 30
// frames a second from its start to its end (one sweep per iteration; the
// packed value restarts its decoder at each sweep's start). The keyframed
// value bisects its key array every frame; the packed value decodes each key
// once as time passes it. Items are frames.

#include "AnimCodec.h"
#include "animation/values/AnimationValueArena.h"
#include "animation/values/CompressedTransformKeys.h"
#include "meta/MetaStream.h"

namespace {

constexpr float kFrame = 1.0f / 30.0f;

Transform SweepKey(int key) {
  Quaternion q;
  q.SetEuler(0.05f * static_cast<float>(key), 0.11f * std::sin(0.1f * static_cast<float>(key)), -0.07f);
  return Transform(q, Vector3(0.1f * static_cast<float>(key), std::cos(0.2f * static_cast<float>(key)), 1.5f));
}

// A packed transform track read from its stored form; owns the key data.
struct PackedSweepTrack {
  explicit PackedSweepTrack(int keys) {
    std::vector<Transform> values;
    std::vector<float> times;
    std::vector<int32_t> modes(static_cast<size_t>(keys), eTangentSmooth);
    for (int k = 0; k < keys; ++k) {
      values.push_back(SweepKey(k));
      times.push_back(static_cast<float>(k) * kFrame);
    }
    const AnimCodec::Bytes valueBytes = AnimCodec::EncodeTransformKeys(values.data(), modes.data(), keys);
    const AnimCodec::Bytes timeBytes = AnimCodec::EncodeKeyTimes(times.data(), keys);
    AnimCodec::Bytes form = AnimCodec::PackedValueForm(valueBytes, timeBytes);
    MetaStream writer;
    writer.BeginWriteToMemory(ResourceAddress(Symbol("sweep")), 0);
    writer.Serialize(form.data(), static_cast<uint32_t>(form.size()));
    Ptr<DataStream> data = writer.CloseToDataStream();
    MetaStream reader;
    reader.Open(data, MetaStream::eMode_Read, 0);
    mKeyData.resize(AnimCodec::PackedArenaBytes(valueBytes, timeBytes) / 4 + 1);
    AnimationValueArena arena(&reader, reinterpret_cast<uint8_t*>(mKeyData.data()),
                              static_cast<uint32_t>(mKeyData.size() * 4));
    mbLoaded = mValue.Serialize(&arena, 0) == 1;
    reader.Close();
  }
  std::vector<uint32_t> mKeyData;
  CompressedTransformKeys mValue;
  bool mbLoaded = false;
};

template <class Value>
void Sweep(benchmark::State& state, Value& value, int keys) {
  AnimationValueInterfaceBase& v = value;
  ComputedValue<Transform> out;
  const float contribution = 1.0f;
  const float end = static_cast<float>(keys - 1) * kFrame;
  int64_t frames = 0;
  for (auto _ : state) {
    for (float time = 0.0f; time <= end; time += kFrame) {
      v.ComputeValue(&out, nullptr, time, &contribution);
      benchmark::DoNotOptimize(out);
      ++frames;
    }
  }
  state.SetItemsProcessed(frames);
}

void BM_CompressedTransformSweep(benchmark::State& state) {
  const int keys = static_cast<int>(state.range(0));
  PackedSweepTrack track(keys);
  if (!track.mbLoaded) {
    state.SkipWithError("the packed track did not load");
    return;
  }
  Sweep(state, track.mValue, keys);
}
BENCHMARK(BM_CompressedTransformSweep)->Arg(600);

void BM_KeyframedTransformSweep(benchmark::State& state) {
  const int keys = static_cast<int>(state.range(0));
  KeyframedValue<Transform> value;
  for (int k = 0; k < keys; ++k) {
    KeyframedSample<Transform> s;
    s.mTime = static_cast<float>(k) * kFrame;
    s.mValue = SweepKey(k);
    s.mTangentMode = eTangentSmooth;
    value.mSamples.Add(s);
  }
  value.RecomputeKeys();
  Sweep(state, value, keys);
}
BENCHMARK(BM_KeyframedTransformSweep)->Arg(600);

}  // namespace
