// Particle buckets as the renderer sees them: the variant chosen by the face
// direction key and the device's vertex fetch, the vertex strides, render
// states and passes by blend class, the effect feature bits, and the fill of
// one view: fade range, back-to-front order, colour bytes, corners, sprite
// frames and property samples.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "core/JobCounter.h"
#include "core/LinearHeap.h"
#include "platform/base/ThreadPool.h"
#include "render/device/R7VertexBuffer.h"
#include "render/scene/RenderInst.h"
#include "simulation/ParticleFadeState.h"
#include "simulation/ParticleTestSupport.h"

namespace {

using namespace particletest;

// Buckets are built straight from a key, given particles through hand-made spawn records, and
// filled for one view into a byte buffer that the tests read back at fixed offsets. Device
// capabilities, the scene's settings and the key have to be in place before CreateParticleBucket,
// because variant, stride and states are checked on the bucket as made. Spawned particles refer to
// the shared fade state and count in its live count until ReleaseParticles gives them back, so
// tests that spawn by hand release before their bucket goes. The last test takes the longer way,
// through an emitter, the set's step and the thread pool.
class ParticleFillTest : public ParticleFixture {
 protected:
  void TearDown() override {
    // Capabilities belong to the device and outlast a test, so they are cleared here; otherwise
    // the next test would start with the variant or the instancing chosen by this one.
    RenderDevice::ClearCapability(RenderDevice::eCap_VertexTextures);
    RenderDevice::ClearCapability(RenderDevice::eCap_VertexShader3);
    ParticleFixture::TearDown();
  }
  void SetVertexFetch(bool on) {
    if (on)
      RenderDevice::SetCapability(RenderDevice::eCap_VertexTextures);
    else
      RenderDevice::ClearCapability(RenderDevice::eCap_VertexTextures);
  }
  ParticleBucketKey MakeKey(int32_t alphaMode = 1) {
    ParticleBucketKey key;
    key.mhSprite = mhSprite;
    key.mhProperties = mhProperties;
    key.mAlphaMode = alphaMode;
    return key;
  }
  // One particle spawned into the bucket.
  void Spawn(ParticleBucket& bucket, const Vector3& at, float intensity = 1.0f, float alpha = 1.0f, float age = 0.0f,
             const Vector3& velocity = Vector3()) {
    // The braces zero every field, so what is not set below starts at 0 and not at stack garbage.
    ParticleSpawnRecord r{};
    r.mpState = mState.get();
    r.mPosition = at;
    r.mVelocity = velocity;
    r.mSizeX = r.mSizeY = 1.0f;
    r.mIntensity = intensity;
    r.mAlpha = alpha;
    // With 4 seconds to live, an age of 1 is a life fraction of 0.25, the number behind the
    // sampling checks.
    r.mLifespan = 4.0f;
    r.mAnimationRate = 1.0f;
    r.mScaleBySpeed = 0.25f;
    r.mPreAge = age;
    // The live count is raised before the bucket takes the particle, since the bucket lowers it
    // again when the particle goes. Without this the count would fall below 0 on release.
    mState->mLiveCount.fetch_add(1);
    bucket.AddParticles(&r, 1);
  }
  int32_t Fill(ParticleBucket& bucket, const Matrix4& view) {
    // Room for 16 particles of four vertices at the largest stride, 76 bytes, so any variant fits.
    // The 0xCD filling marks bytes the fill did not write, and refilling it here wipes the results
    // of the previous call.
    mVertices.assign(4 * 16 * 76, 0xCD);
    ParticleViewFill fill;
    // The layout has to agree with the bucket: four vertices with corners, or one record when
    // instanced. A mismatch would put the data at other offsets than the ones read back.
    fill.mbFourVertex = !bucket.IsInstanced();
    fill.mViewMatrix = view;
    fill.mpSprite = mhSprite.Get();
    fill.mpProperties = mhProperties.Get();
    fill.mpBucket = &bucket;
    fill.mpVertices = mVertices.data();
    fill.mCapacity = 16;
    return bucket.FillView(fill);
  }
  // The stride must be the bucket's own, and the pointer holds until the next Fill, which rewrites
  // the buffer. For instanced buckets the vertex number is the particle number.
  const float* Floats(int32_t vertex, int32_t stride, int32_t offset) const {
    return reinterpret_cast<const float*>(mVertices.data() + vertex * stride + offset);
  }
  // The four colour bytes start at 48 in every layout, after three groups of four floats at 0, 16
  // and 32.
  const uint8_t* Bytes(int32_t vertex, int32_t stride) const { return mVertices.data() + vertex * stride + 48; }

  Ptr<ParticleEmitterState> mState = MakeFadeState();
  std::vector<uint8_t> mVertices;
};

Matrix4 Identity() {
  Matrix4 m;
  m.SetIdentity();
  return m;
}

TEST_F(ParticleFillTest, TheVariantFollowsFaceDirectionAndVertexFetch) {
  struct Case {
    bool mFace, mFetch;
    int32_t mVariant, mStride;
  };
  // Face direction adds 2 to the variant and a missing vertex fetch adds 1. A vertex has 52 bytes,
  // plus 16 for the direction data, plus 8 for the corner: 52 + 8 = 60 and 52 + 16 + 8 = 76.
  const Case cases[] = {{false, true, 0, 60}, {false, false, 1, 60}, {true, true, 2, 76}, {true, false, 3, 76}};
  for (const Case& c : cases) {
    SetVertexFetch(c.mFetch);
    ParticleBucketKey key = MakeKey();
    key.mbFaceDirection = c.mFace;
    std::unique_ptr<ParticleBucket> bucket(CreateParticleBucket(key, Particles()));
    EXPECT_EQ(bucket->GetVariant(), c.mVariant);
    EXPECT_EQ(bucket->GetStride(), c.mStride) << "four vertices a particle: the corner stream included";
    EXPECT_EQ(bucket->GetVertexBuffer(0)->mVertSize, c.mStride);
    // The corner is the last part of a vertex, two floats, so its offset is the stride less 8.
    EXPECT_EQ(bucket->GetVertexBuffer(1)->GetComponent(1).mOffset, static_cast<uint32_t>(c.mStride - 8));
    EXPECT_EQ(ParticleBucket::StrideFor(c.mVariant, false), c.mStride - 8) << "52 and 68 when instanced";
  }
}

TEST_F(ParticleFillTest, InstancedBucketsWriteOneRecordAParticle) {
  // Shader model 3 vertex programs bring instancing: one record a particle
  // without the corner, whatever the variant.
  RenderDevice::SetCapability(RenderDevice::eCap_VertexShader3);
  for (const bool face : {false, true}) {
    SetVertexFetch(true);
    ParticleBucketKey key = MakeKey();
    key.mbFaceDirection = face;
    std::unique_ptr<ParticleBucket> bucket(CreateParticleBucket(key, Particles()));
    const int32_t stride = face ? 68 : 52;
    ASSERT_TRUE(bucket->IsInstanced());
    EXPECT_EQ(bucket->GetStride(), stride);
    EXPECT_EQ(bucket->GetVertexBuffer(0)->mVertSize, stride);
    EXPECT_EQ(bucket->GetVertexBuffer(0)->GetComponent(1).mCount, 0u) << "the corners come from the shared stream";
    EXPECT_EQ(bucket->GetVertexBuffer(1)->GetComponent(5).mOffset, 48u);
    // Spawned nearest first, so the fill has to swap them: the particle at depth 5 ends as record
    // 1, behind the one at depth 10.
    Spawn(*bucket, Vector3(1, 0, -5.0f), 2.0f, 1.0f, 1.0f, Vector3(0, 1, 0));
    Spawn(*bucket, Vector3(2, 0, -10.0f), 1.0f, 1.0f);
    ASSERT_EQ(Fill(*bucket, Identity()), 2);
    // Back to back, farthest first; nothing written past the second record.
    EXPECT_EQ(Floats(0, stride, 0)[0], 2.0f);
    EXPECT_EQ(Floats(1, stride, 0)[0], 1.0f);
    EXPECT_EQ(Bytes(1, stride)[0], 255);
    EXPECT_FLOAT_EQ(Floats(1, stride, 32)[2], 1.0f) << "frame A";
    if (face) {
      // The direction data begins at 52, right after the colour bytes, in the face direction
      // layout alone.
      EXPECT_EQ(Floats(1, stride, 52)[1], 1.0f) << "velocity y";
    }
    // The first byte of a third record still holds the filler, so two particles took two records
    // and not four vertices each.
    EXPECT_EQ(mVertices[2 * stride], 0xCD);
    bucket->ReleaseParticles();
  }
}

TEST_F(ParticleFillTest, DrawCountsFollowTheParticlesWritten) {
  struct Case {
    bool mInstanced;
    int32_t mWritten;
    uint32_t mMaxVertex, mTriangles, mInstances;
  };
  // Instanced, the mesh is one quad, so vertices and triangles stay the same while the instances
  // follow the particles. Otherwise everything is in the buffer: 3 particles x 4 vertices end at
  // index 11, with 3 x 2 = 6 triangles.
  const Case cases[] = {
      {true, 3, 3, 2, 3},     // one quad of corners, three instances
      {false, 3, 11, 6, 1},   // four vertices and two triangles a particle
      {true, 1, 3, 2, 1},
      {true, 0, 0, 0, 0},     // nothing written: nothing drawn
      {false, 0, 0, 0, 0},
  };
  LinearHeap heap(0x1000);
  for (const Case& c : cases) {
    RenderInst inst;
    ParticleDrawCount record;
    record.mpHeap = &heap;
    record.mpInst = &inst;
    record.mWritten = c.mWritten;
    record.mbInstanced = c.mInstanced;
    ParticleBucket::SetDrawCounts(&record);
    if (c.mWritten == 0) {
      // Without particles there is no draw range to look into, so the case ends here.
      EXPECT_EQ(inst.mpDrawRanges, nullptr);
      continue;
    }
    ASSERT_NE(inst.mpDrawRanges, nullptr);
    EXPECT_EQ(inst.mpDrawRanges->mpNext, nullptr) << "one draw range";
    EXPECT_EQ(inst.mMinVertexIndex, 0u);
    EXPECT_EQ(inst.mMaxVertexIndex, c.mMaxVertex);
    EXPECT_EQ(inst.mpDrawRanges->mPrimitiveType, 4);
    EXPECT_EQ(inst.mpDrawRanges->mStart, 0u);
    EXPECT_EQ(inst.mpDrawRanges->mPrimitiveCount, c.mTriangles);
    EXPECT_EQ(inst.mpDrawRanges->mInstanceCount, c.mInstances);
  }
}

TEST_F(ParticleFillTest, LitAndUnlitBucketsFillTheirLightsAndMaterialBlocks) {
  // Unlit: full white ambient light and no light group instance.
  std::unique_ptr<ParticleBucket> unlit(CreateParticleBucket(MakeKey(), Particles()));
  EXPECT_EQ(unlit->GetLightGroupInstance(), nullptr);
  const float* sh0 = unlit->GetLightsBlock() + ObjectLights::kSHParam0;
  EXPECT_EQ(sh0[0], 1.0f);
  EXPECT_EQ(sh0[1], 1.0f);
  EXPECT_EQ(sh0[2], 1.0f);
  EXPECT_EQ(sh0[3], 0.0f);
  EXPECT_EQ(unlit->GetLightsBlock()[ObjectLights::kColorR], 0.0f);
  EXPECT_EQ(unlit->GetMaterialBlock()[31], 0.5f) << "the alpha reference";
  EXPECT_EQ(unlit->GetMaterialBlock()[4], 0.0f) << "no diffuse colour";

  // Lit: the scene's group of that name, made when missing, seen from
  // everywhere; a blended bucket marks its instance as blended.
  ParticleBucketKey key = MakeKey(1);
  key.mLightingGroup = Symbol("embers");
  std::unique_ptr<ParticleBucket> lit(CreateParticleBucket(key, Particles()));
  LightGroupInstance* lights = lit->GetLightGroupInstance();
  ASSERT_NE(lights, nullptr);
  EXPECT_EQ(lights->mName, Symbol("embers"));
  // The lookup passes false and so makes nothing itself: finding the group proves that creating
  // the bucket made it.
  EXPECT_EQ(lights->GetGroup(), mScene.GetLightGroup(Symbol("embers"), false));
  EXPECT_NE(lights->GetGroup(), nullptr);
  EXPECT_EQ(lights->mRadius, 100000.0f);
  EXPECT_EQ(lights->mBoundsMax.y, 100000.0f);
  EXPECT_TRUE(lights->mFlags[LightGroupInstance::eFlag_HasAlpha]);
  // Both buckets name the same light group and live at the same time, so the blended mark has to
  // sit on each bucket's own instance and not on the group.
  key.mAlphaMode = 0;
  std::unique_ptr<ParticleBucket> opaque(CreateParticleBucket(key, Particles()));
  EXPECT_FALSE(opaque->GetLightGroupInstance()->mFlags[LightGroupInstance::eFlag_HasAlpha]);
}

TEST_F(ParticleFillTest, BlendClassesChooseStatesAndPasses) {
  // The feature has to be on for the last case, whose bucket is drawn at low resolution.
  RenderDevice::SetRenderFeatureEnabled(RenderDevice::eFeature_LowResAlpha, true);
  struct Case {
    int32_t mAlphaMode;
    bool mLowResolution;
    int32_t mPass, mZWrite, mZEnable, mColourMask, mSeparateAlpha;
  };
  // Opaque particles alone write depth. Blended and alpha tested ones still test against it, while
  // the low resolution case does neither, moves to pass 5 and blends its alpha separately.
  const Case cases[] = {
      {0, false, 4, 1, 1, 15, 0},  // opaque
      {1, false, 4, 0, 1, 7, 0},   // blended
      {3, false, 4, 0, 1, 7, 0},   // alpha tested
      {5, true, 5, 0, 0, 15, 1},   // blended at low resolution
  };
  for (const Case& c : cases) {
    ParticleBucketKey key = MakeKey(c.mAlphaMode);
    key.mbLowResolution = c.mLowResolution;
    std::unique_ptr<ParticleBucket> bucket(CreateParticleBucket(key, Particles()));
    const R7RenderStateBlock& s = bucket->GetRenderState();
    EXPECT_EQ(bucket->GetRenderPass(), c.mPass) << c.mAlphaMode;
    EXPECT_EQ(s.GetField(R7RenderStateBlock::eZWriteEnable), static_cast<uint32_t>(c.mZWrite)) << c.mAlphaMode;
    EXPECT_EQ(s.GetField(R7RenderStateBlock::eZEnable), static_cast<uint32_t>(c.mZEnable)) << c.mAlphaMode;
    EXPECT_EQ(s.GetField(R7RenderStateBlock::eColorWriteEnable), static_cast<uint32_t>(c.mColourMask)) << c.mAlphaMode;
    EXPECT_EQ(s.GetField(R7RenderStateBlock::eSeparateAlphaBlendEnable), static_cast<uint32_t>(c.mSeparateAlpha));
    // The separate alpha factors matter only while separate alpha blending is on, so they are
    // checked for that case alone.
    if (c.mSeparateAlpha) {
      EXPECT_EQ(s.GetField(R7RenderStateBlock::eSrcBlendAlpha), 0u);
      EXPECT_EQ(s.GetField(R7RenderStateBlock::eDestBlendAlpha), 5u);
    }
  }
  // "Default" takes the sprite's mode.
  mhSprite.Get()->mBlendMode.mVal = 0;
  // The sprite's mode is changed before the bucket is made. The key's -1 then resolves to 0, and
  // depth writing shows that the states follow the resolved mode and not the -1.
  std::unique_ptr<ParticleBucket> bucket(CreateParticleBucket(MakeKey(-1), Particles()));
  EXPECT_EQ(bucket->GetBlendMode(), 0);
  EXPECT_EQ(bucket->GetRenderState().GetField(R7RenderStateBlock::eZWriteEnable), 1u);
}

TEST_F(ParticleFillTest, EffectFeatureBitsFollowTheKeyTheDeviceAndTheScene) {
  struct Case {
    bool mFace, mSmooth, mLow, mSoft, mFetch, mFXColour;
    int32_t mQuality;
    uint32_t mBits;
  };
  // Each cause sets its own bit, except that low resolution and soft depth at quality 0 share
  // 0x400000. The last row joins them: 0x100000 + 0x200000 + 0x400000 + 0x800000 + 0x10000 =
  // 0xF10000.
  const Case cases[] = {
      {false, false, false, false, false, false, 0, 0},
      {true, false, false, false, false, false, 0, 0x100000},
      {false, true, false, false, false, false, 0, 0x200000},
      {false, false, true, false, false, false, 0, 0x400000},
      {false, false, false, true, false, false, 0, 0x400000},  // soft depth at quality 0
      {false, false, false, true, false, false, 1, 0},         // not at quality 1
      {false, false, false, false, true, false, 0, 0x800000},
      {false, false, false, false, false, true, 0, 0x10000},
      {true, true, true, false, true, true, 0, 0xF10000},
  };
  for (const Case& c : cases) {
    SetVertexFetch(c.mFetch);
    mScene.mbFXColorEnabled = c.mFXColour;
    ParticleBucketKey key = MakeKey();
    key.mbFaceDirection = c.mFace;
    key.mbSpriteAnimationSmooth = c.mSmooth;
    key.mbLowResolution = c.mLow;
    key.mbSoftDepthTest = c.mSoft;
    key.mQualityLevel = c.mQuality;
    std::unique_ptr<ParticleBucket> bucket(CreateParticleBucket(key, Particles()));
    EXPECT_EQ(bucket->GetEffectFeatures(), c.mBits) << std::hex << c.mBits;
  }
  mScene.mbFXColorEnabled = false;
}

TEST_F(ParticleFillTest, AViewGetsTheParticlesInItsFadeRangeFarthestFirst) {
  SetVertexFetch(true);
  std::unique_ptr<ParticleBucket> bucket(CreateParticleBucket(MakeKey(), Particles()));
  ASSERT_EQ(bucket->GetVariant(), 0);
  // The identity view looks down -Z, so a particle's depth is its z negated. The x values 1, 2 and
  // 3 serve as names by which the sorted output is recognised.
  Spawn(*bucket, Vector3(0, 0, -0.5f));     // exactly at the near fade end: not drawn
  Spawn(*bucket, Vector3(0, 0, -300.0f));   // exactly at the far fade end: not drawn
  Spawn(*bucket, Vector3(1, 0, -5.0f), 2.0f, 1.0f, 1.0f);
  Spawn(*bucket, Vector3(2, 0, -10.0f), -1.0f, 1.0f);
  Spawn(*bucket, Vector3(3, 0, -0.75f));    // half way into the near fade
  const int32_t stride = 60;
  // Five particles went in, and the two lying exactly on the ends of the range are left out: a
  // fade of 0 would draw nothing.
  ASSERT_EQ(Fill(*bucket, Identity()), 3);
  // Farthest first: depth 10, 5, 0.75.
  EXPECT_EQ(Floats(0, stride, 0)[0], 2.0f);
  // Four vertices a particle, so the second one starts at vertex 4 and the third at vertex 8.
  EXPECT_EQ(Floats(4, stride, 0)[0], 1.0f);
  EXPECT_EQ(Floats(8, stride, 0)[0], 3.0f);
  // Four vertices with the corners in order, the rest repeated.
  const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  for (int32_t c = 0; c < 4; ++c) {
    EXPECT_EQ(Floats(c, stride, 52)[0], corners[c][0]);
    EXPECT_EQ(Floats(c, stride, 52)[1], corners[c][1]);
    // The first 52 bytes are everything before the corner, so the four vertices of a particle
    // differ in nothing but the corner.
    EXPECT_EQ(std::memcmp(Floats(c, stride, 0), Floats(0, stride, 0), 52), 0);
  }
  // Colour bytes: intensity 2.0 (kept as 1.0) is 255, a negative one 0;
  // alpha 1 (kept as 0.5) scaled by the fade.
  EXPECT_EQ(Bytes(4, stride)[0], 255);
  // Fractions are cut off, not rounded: 0.5 x 255 = 127.5 is stored as 127.
  EXPECT_EQ(Bytes(4, stride)[3], 127);
  EXPECT_EQ(Bytes(0, stride)[0], 0);
  // Depth 0.75 is (0.75 - 0.5) x 2 = 0.5 into the near fade, so the alpha is 0.5 x 0.5 x 255 =
  // 63.75, stored as 63.
  EXPECT_EQ(Bytes(8, stride)[3], 63) << "0.5 x near fade 0.5";
  // Vertex fetch: life fraction and property row go to the shader.
  EXPECT_FLOAT_EQ(Floats(4, stride, 32)[0], 0.25f);
  EXPECT_FLOAT_EQ(Floats(4, stride, 32)[1], 0.5f) << "row (0 + 0.5) / 1";
  EXPECT_FLOAT_EQ(Floats(4, stride, 32)[2], 1.0f) << "frame A: age 1 x rate 1 of 4 frames";
  // Frame B is the one after A, so the shader can blend between the two.
  EXPECT_FLOAT_EQ(Floats(4, stride, 32)[3], 2.0f);

  // Looking the other way reverses the order of the same particles.
  for (int32_t i = 0; i < bucket->GetParticleCount(); ++i) bucket->GetParticles()[i].mPosition.z *= -1.0f;
  Matrix4 back = Identity();
  // Positions and view are both flipped in z, which cancels out: the depths are 10, 5 and 0.75 as
  // before, and the same three particles are drawn.
  back.m[2][2] = -1.0f;
  ASSERT_EQ(Fill(*bucket, back), 3);
  EXPECT_EQ(Floats(0, stride, 0)[0], 2.0f);
  // Index 2 is still the third particle spawned, the one with x = 1, so filling sorts its output
  // and leaves the bucket's own order alone. Depth 0.6 is beyond the near end at 0.5 and below
  // 0.75, which makes it the last one written.
  bucket->GetParticles()[2].mPosition.z = 0.6f;  // now the nearest
  ASSERT_EQ(Fill(*bucket, back), 3);
  EXPECT_EQ(Floats(8, stride, 0)[0], 1.0f);

  // An invisible emitter's particles are skipped in every view.
  mState->mbVisible = false;
  // Visibility is read from the shared state at fill time, so it hides particles that were spawned
  // long before the flag changed.
  EXPECT_EQ(Fill(*bucket, Identity()), 0);
  mState->mbVisible = true;
  bucket->ReleaseParticles();
  EXPECT_EQ(mState->mLiveCount.load(), 0);
}

TEST_F(ParticleFillTest, CpuSamplingAppliesThePropertyAnimation) {
  // Without vertex fetch the shader cannot read the property samples, so the fill applies them to
  // each particle itself.
  SetVertexFetch(false);
  ParticleProperties* properties = mhProperties.Get();
  auto samples = std::make_shared<ParticlePropertySamples>();
  ASSERT_TRUE(samples->Allocate(2));
  float* s = samples->GetSamples();
  for (int32_t i = 0; i < 2; ++i) {
    // A sample is 12 floats: the offset from 0, a 2 x 2 matrix from 4, the colour from 8 and alpha
    // at 11. The two samples differ in the x offset alone, so that value shows where between them
    // the fill has read.
    float* v = s + i * 12;
    v[0] = 1.0f * static_cast<float>(i);  // offset x 0 .. 1
    v[4] = 2.0f;                           // scale the orientation by 2
    v[7] = 2.0f;
    v[8] = 0.5f;                           // colour
    v[9] = 0.25f;
    v[10] = 1.0f;
    v[11] = 0.5f;                          // alpha
  }
  properties->mAnimations[0].mpSamples = samples;
  std::unique_ptr<ParticleBucket> bucket(CreateParticleBucket(MakeKey(), Particles()));
  ASSERT_EQ(bucket->GetVariant(), 1);
  // The stored intensity and alpha are half of what is given, so 2.0 becomes 1.0 and the bytes
  // below show the samples alone: 0.5 x 255 is cut to 127 and 0.25 x 255 to 63.
  Spawn(*bucket, Vector3(0, 0, -10.0f), 2.0f, 2.0f, 1.0f);  // at 2 of 2 samples x 1 / 4: 0.5
  ASSERT_EQ(Fill(*bucket, Identity()), 1);
  EXPECT_FLOAT_EQ(Floats(0, 60, 0)[0], 0.5f) << "offset sampled half way";
  EXPECT_FLOAT_EQ(Floats(0, 60, 16)[0], 2.0f) << "orientation x sampled matrix";
  EXPECT_FLOAT_EQ(Floats(0, 60, 16)[3], 2.0f);
  // The life fraction stays 0 here: it is meant for a shader that samples for itself, and the
  // sampling is already done.
  EXPECT_EQ(Floats(0, 60, 32)[0], 0.0f);
  EXPECT_EQ(Bytes(0, 60)[0], 127);
  EXPECT_EQ(Bytes(0, 60)[1], 63);
  EXPECT_EQ(Bytes(0, 60)[2], 255);
  EXPECT_EQ(Bytes(0, 60)[3], 127);

  // No samples: neutral values (no offset, identity, full colour and alpha).
  properties->mAnimations[0].mpSamples.reset();
  // The same bucket is filled again. Samples are looked up during the fill, so taking them away
  // works without a new bucket.
  ASSERT_EQ(Fill(*bucket, Identity()), 1);
  EXPECT_EQ(Floats(0, 60, 0)[0], 0.0f);
  EXPECT_EQ(Floats(0, 60, 16)[0], 1.0f);
  EXPECT_EQ(Bytes(0, 60)[2], 255);

  // A one-frame sprite animation: A in [s, s + 0.99], B = s.
  mhSprite.Get()->mAnimations[0] = ParticleSprite::Animation{Symbol("drip"), 3, 1};
  // Age 0.9995 x rate 1 lies past the cap of 0.99 in a one-frame animation starting at 3. A stops
  // at 3.99, because reaching 4 would show a frame outside the animation, and B wraps round to 3.
  bucket->GetParticles()[0].mAge = 0.9995f;
  ASSERT_EQ(Fill(*bucket, Identity()), 1);
  EXPECT_FLOAT_EQ(Floats(0, 60, 32)[2], 3.99f);
  EXPECT_FLOAT_EQ(Floats(0, 60, 32)[3], 3.0f);
  // No frames: both frames are the start.
  mhSprite.Get()->mAnimations[0].mFrameCount = 0;
  ASSERT_EQ(Fill(*bucket, Identity()), 1);
  EXPECT_FLOAT_EQ(Floats(0, 60, 32)[2], 3.0f);
  EXPECT_FLOAT_EQ(Floats(0, 60, 32)[3], 3.0f);
  bucket->ReleaseParticles();
}

TEST_F(ParticleFillTest, FaceDirectionCarriesVelocityAndScaleBySpeed) {
  SetVertexFetch(true);
  ParticleBucketKey key = MakeKey();
  key.mbFaceDirection = true;
  std::unique_ptr<ParticleBucket> bucket(CreateParticleBucket(key, Particles()));
  ASSERT_EQ(bucket->GetVariant(), 2);
  Spawn(*bucket, Vector3(0, 0, -10.0f), 1.0f, 1.0f, 0.0f, Vector3(1, 2, 3));
  ASSERT_EQ(Fill(*bucket, Identity()), 1);
  // Four floats follow the colour bytes: the velocity, then the scale by speed, which Spawn sets
  // to 0.25. The corner moves behind them, to offset 68.
  const float* direction = Floats(0, 76, 52);
  EXPECT_EQ(direction[0], 1.0f);
  EXPECT_EQ(direction[1], 2.0f);
  EXPECT_EQ(direction[2], 3.0f);
  EXPECT_EQ(direction[3], 0.25f);
  EXPECT_EQ(Floats(3, 76, 68)[0], -1.0f);
  EXPECT_EQ(Floats(3, 76, 68)[1], 1.0f);
  bucket->ReleaseParticles();
}

TEST_F(ParticleFillTest, AnEmitterMayGoWhileItsBucketsJobsRun) {
  ThreadPool::CreateDefaultPools(2);
  AddAgent("fountain", mEmitterModule);
  Key<float>("fountain", "Emitter - Spawn Burst Duration", 0.0f);
  Key<float>("fountain", "Emitter - Spawn Rate", 500.0f);
  Key<float>("fountain", "Emitter - PP Lifespan Min", 5.0f);
  Key<float>("fountain", "Emitter - PP Lifespan Max", 5.0f);
  // The particles start at the emitter, too near the camera for the default fade. With the near
  // end at -1000 they lie inside the range, so all 500 must be written.
  Key<float>("fountain", "Emitter - Fade Near End", -1000.0f);
  Particles()->Update(0.1f);
  ParticleEmitter* emitter = Emitter("fountain");
  ASSERT_NE(emitter, nullptr);
  ParticleBucket* bucket = emitter->GetBucket();
  ASSERT_NE(bucket, nullptr);
  // This extra reference keeps the state readable for the checks at the end, after the emitter has
  // gone.
  Ptr<ParticleEmitterState> state = emitter->GetState();
  ASSERT_EQ(bucket->GetParticleCount(), 500);

  // Round 0 destroys the emitter while the jobs may be running; round 1 runs the whole chain again
  // on a bucket left with particles but no emitter.
  for (int32_t round = 0; round < 2; ++round) {
    JobCounter jobs;
    std::vector<uint8_t> vertices(500 * 4 * 76);
    // -1 is no possible count, so a fill that never ran cannot be taken for one that wrote
    // nothing.
    int32_t written = -1;
    ParticleViewFill fill;
    fill.mViewMatrix = Identity();
    fill.mpJobs = &jobs;
    fill.mpSprite = mhSprite.Get();
    fill.mpProperties = mhProperties.Get();
    fill.mpBucket = bucket;
    fill.mpVertices = vertices.data();
    fill.mCapacity = 500;
    fill.mpWritten = &written;
    ParticleBucketJob job;
    job.mpBucket = bucket;
    job.mpJobs = &jobs;
    job.mTimeStep = 0.01f;
    // The simulation job gets the fill as a function with its views, so the test submits one job
    // and the fill follows from it.
    job.mpFill = &ParticleBucket::FillViewJob;
    job.mViewCount = 1;
    job.mpViews = &fill;
    // The job is counted before it is submitted. The other way round, Wait could find nothing
    // pending and return while the job still uses these local variables.
    jobs.AddPending();
    ASSERT_TRUE(ThreadPool::GetDefaultPool(ThreadPool::eCPU)->Submit(&ParticleBucket::RunSimulationJob, &job));
    if (round == 0) {
      // The agent, its emitter and the emitter's reference go now; the
      // particles keep the state alive for the jobs.
      Ptr<Agent> doomed(Agent::FindAgent(Symbol("fountain")));
      Agent::Destroy(doomed);
    }
    // The job, the fill record and the vertices live on this stack frame, so the round must not
    // end before the wait does.
    EXPECT_TRUE(jobs.Wait());
    EXPECT_EQ(written, 500) << round;
  }
  // The dying emitter clears its pointer in the state, while the 500 particles go on counting
  // there: two steps of 0.01 seconds are far from their 5 second lifespan.
  EXPECT_EQ(state->mpEmitter, nullptr);
  EXPECT_EQ(state->mLiveCount.load(), 500);
  EXPECT_EQ(bucket->GetEmitterCount(), 0);
  state = nullptr;
  ThreadPool::DestroyDefaultPools();
}

}  // namespace
