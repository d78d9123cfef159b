// Feeds arbitrary bytes to the "particle" and "sprite" readers. The first
// byte picks the kind (even: particle properties, odd: a sprite); the rest is
// the main section of a binary meta stream whose header is valid and whose
// version table knows the kind's types. A read must stay inside the input
// (run under the address sanitizer) and answer; what loads is then used:
// particles of every animation are spawned into a bucket of each variant,
// simulated for a few frames and written for a view, with the resource's
// samples, frame counts and sizes as read.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/ScratchStack.h"
#include "simulation/ParticleBucket.h"
#include "simulation/ParticleResources.h"
#include "FuzzSeeds.h"

namespace {

const FuzzWrittenObject& PropertiesSample() {
  static const FuzzWrittenObject sWritten = [] {
    FuzzStartServices();
    ParticleProperties sample;
    ParticleProperties::Animation a;
    a.mName = Symbol("fall");
    a.mParams.mPositionMax = Vector3(0, 1, 0);
    a.mDataFlags.Set(ParticleProperties::Animation::kDataSamples);
    a.mpSamples = std::make_shared<ParticlePropertySamples>();
    a.mpSamples->Allocate(3);
    for (int32_t i = 0; i < 36; ++i) a.mpSamples->GetSamples()[i] = 0.1f * static_cast<float>(i);
    sample.mAnimations.Add(a);
    ParticleProperties::Animation still;
    still.mName = Symbol("still");
    sample.mAnimations.Add(still);
    return FuzzWriteObject(&sample, GetTypeDescription<ParticleProperties>(), "fuzz.particle");
  }();
  return sWritten;
}

const FuzzWrittenObject& SpriteSample() {
  static const FuzzWrittenObject sWritten = [] {
    FuzzStartServices();
    ParticleSprite sample;
    sample.mhTexture[0].SetObject(ResourceAddress(Symbol("sheet.d3dtx")));
    sample.mTextureX = 4;
    sample.mTextureY = 2;
    sample.mAnimations.Add(ParticleSprite::Animation{Symbol("drip"), 0, 4});
    sample.mAnimations.Add(ParticleSprite::Animation{Symbol("splash"), 4, 0});
    return FuzzWriteObject(&sample, GetTypeDescription<ParticleSprite>(), "fuzz.sprite");
  }();
  return sWritten;
}

std::vector<uint8_t> Tagged(uint8_t tag, const std::vector<uint8_t>& main) {
  std::vector<uint8_t> out{tag};
  out.insert(out.end(), main.begin(), main.end());
  return out;
}

template <int32_t N>
void Use(const ParticleProperties* properties, const ParticleSprite* sprite) {
  Ptr<ParticleEmitterState> state(new ParticleEmitterState);
  state->mFadeNearEnd = 0.1f;
  state->mFadeFarEnd = 100.0f;
  state->mGlobalAlpha = 1.0f;
  ParticleBucketKey key;
  ParticleBucketImpl<N> bucket(nullptr, key, false);
  const int32_t propertyCount = properties ? properties->mAnimations.GetSize() : 1;
  const int32_t spriteCount = sprite ? sprite->mAnimations.GetSize() : 1;
  const int32_t count = std::max(1, std::min(8, std::max(propertyCount, spriteCount) + 2));
  std::vector<ParticleSpawnRecord> records(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    ParticleSpawnRecord& r = records[static_cast<size_t>(i)];
    r = ParticleSpawnRecord{};
    r.mpState = state.get();
    r.mPosition = Vector3(0.1f * static_cast<float>(i), 0.0f, -2.0f - static_cast<float>(i));
    r.mVelocity = Vector3(0.0f, 1.0f, 0.0f);
    r.mSizeX = r.mSizeY = r.mIntensity = r.mAlpha = r.mBounce = 1.0f;
    r.mLifespan = 1.0f + static_cast<float>(i);
    r.mAnimationRate = 7.0f;
    r.mPropertyAnimation = i % std::max(propertyCount + 1, 1);  // one beyond the end too
    r.mSpriteAnimation = i % std::max(spriteCount + 1, 1);
  }
  state->mLiveCount.fetch_add(count);
  bucket.AddParticles(records.data(), count);
  std::vector<uint8_t> vertices(static_cast<size_t>(count) * 4 * 76);
  int32_t written = 0;
  ParticleViewFill fill;
  fill.mViewMatrix.SetIdentity();
  fill.mpProperties = properties;
  fill.mpSprite = sprite;
  fill.mpBucket = &bucket;
  fill.mpVertices = vertices.data();
  fill.mCapacity = count;
  fill.mpWritten = &written;
  for (int32_t frame = 0; frame < 4; ++frame) {
    bucket.Simulate(0.4f);
    ParticleBucket::FillViewJob(&fill);
    if (written < 0 || written > count) __builtin_trap();
  }
  bucket.ReleaseParticles();
  if (state->mLiveCount.load() != 0) __builtin_trap();
}

void UseAll(const ParticleProperties* properties, const ParticleSprite* sprite) {
  Use<0>(properties, sprite);
  Use<1>(properties, sprite);
  Use<2>(properties, sprite);
  Use<3>(properties, sprite);
}

}  // namespace

FuzzSeedList FuzzSeeds() {
  FuzzStartServices();
  return FuzzSeedList{Tagged(0, PropertiesSample().mMain), Tagged(1, SpriteSample().mMain)};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzStartServices();
  static const bool sScratch = ScratchStack::CreateMain();
  (void)sScratch;
  ScratchMark mark;
  if (size < 1 || size > (1u << 20)) return 0;
  const bool sprite = (data[0] & 1) != 0;
  const FuzzWrittenObject& sample = sprite ? SpriteSample() : PropertiesSample();
  std::vector<uint8_t> bytes = FuzzMainSection(data + 1, size - 1, sample.mVersions);
  if (sprite) {
    ParticleSprite read;
    if (FuzzReadObject(bytes, read)) UseAll(nullptr, &read);
    return 0;
  }
  ParticleProperties read;
  if (FuzzReadObject(bytes, read)) {
    if (read.mTextureCount > 3) __builtin_trap();
    UseAll(&read, nullptr);
  }
  return 0;
}
