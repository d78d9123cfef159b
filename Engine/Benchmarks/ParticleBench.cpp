// One particle frame: 100,000 particles in 50 buckets acted on by 3
// affectors (a force, an attractor and a kill plane no particle reaches),
// each bucket simulated and then written for one view (sorted back to front,
// four vertices a particle). Beside it the same forces, kill test, sort and
// vertex writes in a plain loop over a struct-of-arrays: the cost of the
// buckets' records, states and affector snapshots over the bare arithmetic.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "BenchServices.h"
#include "core/ScratchStack.h"
#include "simulation/ParticleAffector.h"
#include "simulation/ParticleAffectorGroup.h"
#include "simulation/ParticleBucket.h"

namespace {

// A run's particle count has to be a multiple of this: each bucket gets total / kBuckets and the
// remainder is dropped, while the item count still uses the total. The two sizes run here divide
// evenly, into 2,000 and 200 a bucket.
constexpr int32_t kBuckets = 50;
constexpr float kStep = 1.0f / 60.0f;

Matrix4 Placed(const Vector3& at) {
  Matrix4 m;
  m.SetIdentity();
  m.m[3][0] = at.x;
  m.m[3][1] = at.y;
  m.m[3][2] = at.z;
  return m;
}

void BM_ParticleSimulate(benchmark::State& run) {
  ScratchStack::CreateMain();
  const int32_t total = static_cast<int32_t>(run.range(0));
  ParticleAffectorGroup group(nullptr, Symbol("bench"));
  ParticleAffector force, attractor, kill;
  for (ParticleAffector* a : {&force, &attractor, &kill}) {
    a->mbEnabled = true;
    a->mForceStrength = -1.0f;
    a->mAttractorStrength = 2.0f;
    a->mAttractorMaxDistance = 50.0f;
    group.AddAffector(a);
  }
  force.mKind = EnumParticleAffectorType::eParticleAffector_Force;
  attractor.mKind = EnumParticleAffectorType::eParticleAffector_Attractor;
  kill.mKind = EnumParticleAffectorType::eParticleAffector_KillPlane;
  force.SetPlacement(Placed(Vector3()));
  attractor.SetPlacement(Placed(Vector3(0, 5, -20)));
  kill.SetPlacement(Placed(Vector3(0, 0, -1.0e6f)));
  // Update comes after the kinds and placements are set, and the timed loop does not repeat it:
  // the affectors stay still for the whole run.
  group.Update();

  Ptr<ParticleEmitterState> state(new ParticleEmitterState);
  state->mFadeNearEnd = 0.1f;
  state->mFadeFarEnd = 1.0e7f;
  state->mGlobalAlpha = 1.0f;
  std::vector<std::unique_ptr<ParticleBucket>> buckets;
  const int32_t perBucket = total / kBuckets;
  for (int32_t b = 0; b < kBuckets; ++b) {
    ParticleBucketKey key;
    buckets.push_back(std::make_unique<ParticleBucketImpl<0>>(nullptr, key, false));
    buckets.back()->SetAffectorGroup(&group);
    std::vector<ParticleSpawnRecord> records(static_cast<size_t>(perBucket));
    for (int32_t i = 0; i < perBucket; ++i) {
      ParticleSpawnRecord& r = records[static_cast<size_t>(i)];
      r = ParticleSpawnRecord{};
      r.mpState = state.get();
      // z starts between -10 and -110, far from the kill plane at -1,000,000, and the lifespan of
      // 1e9 is huge beside a step of 1/60, so the load stays the same from one iteration to the
      // next.
      r.mPosition = Vector3(static_cast<float>(i % 37), static_cast<float>(b), -10.0f - static_cast<float>(i % 101));
      r.mVelocity = Vector3(0.1f, 1.0f, 0.0f);
      r.mSizeX = r.mSizeY = r.mIntensity = r.mAlpha = r.mBounce = 1.0f;
      r.mLifespan = 1.0e9f;
      r.mAnimationRate = 10.0f;
    }
    buckets.back()->AddParticles(records.data(), perBucket);
  }
  // Room for one bucket at four vertices of 60 bytes: 2,000 particles need 480,000 bytes. Every
  // bucket is handed the same buffer, and mCapacity counts particles, not vertices or bytes.
  std::vector<uint8_t> vertices(static_cast<size_t>(perBucket) * 4 * 60);
  ParticleViewFill fill;
  fill.mViewMatrix.SetIdentity();
  fill.mpVertices = vertices.data();
  fill.mCapacity = perBucket;
  for (auto _ : run) {
    for (auto& bucket : buckets) {
      bucket->Simulate(kStep);
      fill.mpBucket = bucket.get();
      benchmark::DoNotOptimize(bucket->FillView(fill));
    }
    benchmark::ClobberMemory();
  }
  run.SetItemsProcessed(run.iterations() * total);
  for (auto& bucket : buckets) bucket->ReleaseParticles();
}
BENCHMARK(BM_ParticleSimulate)->Arg(100000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Index i in all eight vectors is one particle, so they must keep equal lengths; the loops take
// the count from x alone.
struct Particles {
  std::vector<float> x, y, z, vx, vy, vz, age, life;
};

void BM_ParticleSimulateRaw(benchmark::State& run) {
  const int32_t total = static_cast<int32_t>(run.range(0));
  const int32_t perBucket = total / kBuckets;
  std::vector<Particles> buckets(kBuckets);
  for (int32_t b = 0; b < kBuckets; ++b) {
    Particles& p = buckets[static_cast<size_t>(b)];
    for (int32_t i = 0; i < perBucket; ++i) {
      p.x.push_back(static_cast<float>(i % 37));
      p.y.push_back(static_cast<float>(b));
      p.z.push_back(-10.0f - static_cast<float>(i % 101));
      p.vx.push_back(0.1f);
      p.vy.push_back(1.0f);
      p.vz.push_back(0.0f);
      p.age.push_back(0.0f);
      p.life.push_back(1.0e9f);
    }
  }
  // These repeat the affector settings of BM_ParticleSimulate and must change with them: a force
  // of -1 along z, and an attractor at (0, 5, -20) with range 50 and strength 2.
  const float gz = -1.0f, ax = 0.0f, ay = 5.0f, az = -20.0f, inverseRange = 1.0f / 50.0f, strength = 2.0f;
  const float killNz = -1.0f, killD = -1.0e6f;
  std::vector<uint8_t> vertices(static_cast<size_t>(perBucket) * 4 * 60);
  std::vector<std::pair<int32_t, float>> order(static_cast<size_t>(perBucket));
  static constexpr float kCorners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  for (auto _ : run) {
    for (Particles& p : buckets) {
      const size_t n = p.x.size();
      for (size_t i = 0; i < n; ++i) {
        p.age[i] += kStep;
        // A particle stopped here keeps its old position and velocity but is not removed: the
        // arrays keep their length, and it is still sorted and written.
        if (killNz * p.z[i] + killD >= 0.0f || !(p.life[i] > p.age[i])) continue;
        const float dx = ax - p.x[i], dy = ay - p.y[i], dz = az - p.z[i];
        const float l = std::sqrt(dx * dx + dy * dy + dz * dz);
        // The pull fades linearly to zero at distance 50. Dividing by l here lets the plain
        // offsets serve as the direction: a particle at (0, 5, -10) has dz = -10 and l = 10, so f
        // = 0.8 * 2 / 10 = 0.16 and dz * f = -1.6.
        const float f = std::max(0.0f, 1.0f - inverseRange * l) * strength / l;
        // Positions advance with the velocity from before this step; updating the velocity first
        // would give different paths.
        p.x[i] += p.vx[i] * kStep;
        p.y[i] += p.vy[i] * kStep;
        p.z[i] += p.vz[i] * kStep;
        p.vx[i] += dx * f * kStep;
        p.vy[i] += dy * f * kStep;
        p.vz[i] += (gz + dz * f) * kStep;
      }
      // The key is -z and the sort is descending, which puts the farthest first: z = -110 gives
      // 110 and precedes z = -10 with 10.
      for (size_t i = 0; i < n; ++i) order[i] = {static_cast<int32_t>(i), -p.z[i]};
      std::sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(n),
                [](const auto& a, const auto& b) { return a.second > b.second; });
      uint8_t* out = vertices.data();
      for (size_t k = 0; k < n; ++k) {
        const size_t i = static_cast<size_t>(order[k].first);
        // Only the first 12 floats (48 bytes) are copied; with 4 bytes of colour and 8 of corner
        // they fill the 60 bytes of a vertex. The four vertices of a particle differ in the corner
        // alone.
        float record[15] = {p.x[i], p.y[i], p.z[i], 0, 1, 0, 0, 1, p.age[i] / p.life[i], 0, 0, 0};
        const uint8_t colour[4] = {127, 127, 127, 127};
        for (int32_t c = 0; c < 4; ++c) {
          std::memcpy(out, record, 48);
          std::memcpy(out + 48, colour, 4);
          std::memcpy(out + 52, kCorners[c], 8);
          out += 60;
        }
      }
      benchmark::DoNotOptimize(vertices.data());
    }
    benchmark::ClobberMemory();
  }
  run.SetItemsProcessed(run.iterations() * total);
}
BENCHMARK(BM_ParticleSimulateRaw)->Arg(100000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
