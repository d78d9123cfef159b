// The property textures particlebuild bakes into a "particle" file and the
// vertex programs that sample them: the baked texels of known curves (each
// value less its neutral one), the program's look-up, which gives what the
// processor's sampling gives at every life fraction, the textures' way
// through the file, and on the GL back end one particle of a vertex-texture
// bucket whose colour comes from its colour map (read back as the capture
// hook writes it).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "../device/DrawPictureFixture.h"
#include "ParticleSubmitSupport.h"
#include "ParticleTextures.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "render/scene/RenderPass.h"
#include "scene/Scene.h"
#include "scene/SceneParticleSet.h"
#include "simulation/ParticleBucket.h"
#include "simulation/ParticleFadeState.h"
#include "simulation/ParticleResources.h"
#include "support/TypeTestSupport.h"

namespace particletextures {

namespace {

using namespace rendertest;

// An animation whose samples are the given colours (red, green, blue,
// alpha), with a position offset of (i, 0, 0) and a matrix scaled by 1 + i
// at sample i.
ParticleProperties::Animation ColourAnimation(const char* name, const std::vector<std::vector<float>>& colours) {
  ParticleProperties::Animation a;
  a.mName = Symbol(name);
  a.mpSamples = std::make_shared<ParticlePropertySamples>();
  a.mpSamples->Allocate(static_cast<int32_t>(colours.size()));
  float* s = a.mpSamples->GetSamples();
  for (size_t i = 0; i < colours.size(); ++i, s += 12) {
    const float f = static_cast<float>(i);
    const float values[12] = {f, 0, 0, 0, 1 + f, 0, 0, 1 + f, colours[i][0], colours[i][1], colours[i][2], colours[i][3]};
    std::copy(values, values + 12, s);
  }
  a.mDataFlags.Set(ParticleProperties::Animation::kDataSamples);
  return a;
}

// The texels of a baked map, row after row, four floats each.
std::vector<float> Texels(R7Texture* texture) {
  std::vector<float> out;
  R7TextureLock lock;
  R7TextureLockRequest request;
  request.mbRead = true;
  if (!texture || !texture->LockSurface(lock, request)) return out;
  for (int32_t r = 0; r < lock.mRows; ++r) {
    const auto* row = reinterpret_cast<const float*>(lock.mpData + static_cast<size_t>(r) * lock.mPitch);
    out.insert(out.end(), row, row + 4 * static_cast<size_t>(texture->mWidth));
  }
  texture->UnlockSurface(lock);
  return out;
}

// The vertex program's look-up (Particle.vert's Property) on the texels.
std::vector<float> Lookup(const std::vector<float>& texels, int32_t width, int32_t rows, float life, float row,
                          const float neutral[4]) {
  const float x = std::clamp(life, 0.0f, 1.0f) * static_cast<float>(width);
  const int32_t i = std::min(static_cast<int32_t>(x), width - 1);
  const int32_t j = std::min(i + 1, width - 1);
  const int32_t y = std::clamp(static_cast<int32_t>(row * static_cast<float>(rows)), 0, rows - 1);
  std::vector<float> out(4);
  for (int32_t c = 0; c < 4; ++c) {
    const float a = texels[(static_cast<size_t>(y) * width + i) * 4 + c];
    const float b = texels[(static_cast<size_t>(y) * width + j) * 4 + c];
    out[static_cast<size_t>(c)] = neutral[c] + a + (b - a) * (x - static_cast<float>(i));
  }
  return out;
}

class ParticleTextureBakeTest : public DeviceFixture {
 protected:
  void SetUp() override {
    DeviceFixture::SetUp();
    RegisterEngineTypes();
    ASSERT_TRUE(Create());
    mbOwnJobMemory = StartStaticResources();
    // Textures read from a file stream their pixels through the asynchronous reads.
    mbOwnStreams = AsyncStreamManager::Create() != nullptr;
  }
  void TearDown() override {
    mProperties.reset();
    if (mbOwnStreams) AsyncStreamManager::Destroy();
    StopStaticResources(mbOwnJobMemory);
    DeviceFixture::TearDown();
  }
  bool mbOwnJobMemory = false;
  bool mbOwnStreams = false;
  std::unique_ptr<ParticleProperties> mProperties = std::make_unique<ParticleProperties>();
};

TEST_F(ParticleTextureBakeTest, EachAnimationIsARowOfItsCurveLessTheNeutralValues) {
  ParticleProperties& p = *mProperties;
  p.mName = "water.particle";
  // Two samples and three: six columns hit every sample of both.
  p.mAnimations.Add(ColourAnimation("fall", {{0.2f, 0.4f, 1.0f, 1.0f}, {0.6f, 0.8f, 0.0f, 0.5f}}));
  ParticleProperties::Animation bare;
  bare.mName = Symbol("bare");
  p.mAnimations.Add(bare);
  p.mAnimations.Add(ColourAnimation("rgb", {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}}));
  EXPECT_EQ(ParticleTextures::BakeWidth(p), 6);
  std::string error;
  ASSERT_TRUE(ParticleTextures::Bake(p, error)) << error;
  EXPECT_EQ(p.mTextureFlags.mFlags, 7u);
  for (int32_t slot = 0; slot < 3; ++slot) {
    R7Texture* t = p.GetTexture(slot);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->mWidth, 6u);
    EXPECT_EQ(t->mHeight, 3u) << "one row an animation";
    EXPECT_EQ(t->mNumMipLevels, 1u);
    EXPECT_EQ(t->mSurfaceFormat, eSurface_RGBA32F);
    EXPECT_EQ(t->mType, eTxParticleProperties);
  }
  // The colour map's first row: column k at life k / 6, sample position 2k / 6.
  const std::vector<float> colours = Texels(p.GetTexture(2));
  ASSERT_EQ(colours.size(), 6u * 3u * 4u);
  const float fall[6][4] = {{0.2f, 0.4f, 1.0f, 1.0f},      {1.0f / 3 * 0.4f + 0.2f, 0.4f + 0.4f / 3, 1 - 1.0f / 3, 1 - 0.5f / 3},
                            {0.2f + 0.4f * 2 / 3, 0.4f + 0.4f * 2 / 3, 1.0f / 3, 1 - 1.0f / 3},
                            {0.6f, 0.8f, 0.0f, 0.5f}, {0.6f, 0.8f, 0.0f, 0.5f}, {0.6f, 0.8f, 0.0f, 0.5f}};
  for (int32_t k = 0; k < 6; ++k)
    for (int32_t c = 0; c < 4; ++c)
      EXPECT_NEAR(colours[static_cast<size_t>(k) * 4 + c], fall[k][c] - 1.0f, 1e-6f) << "column " << k << " channel " << c;
  // The animation without samples is a row of zeros: unchanged particles.
  for (size_t v = 24; v < 48; ++v) EXPECT_EQ(colours[v], 0.0f) << v;
  // The positions and matrices of the third row: offset (x, 0, 0), matrix
  // (1 + x) I less the identity, at x = 3k / 6.
  const std::vector<float> offsets = Texels(p.GetTexture(0)), matrices = Texels(p.GetTexture(1));
  for (int32_t k = 0; k < 6; ++k) {
    const float x = std::min(3.0f * k / 6.0f, 2.0f);
    const size_t at = (2u * 6u + static_cast<size_t>(k)) * 4u;
    EXPECT_NEAR(offsets[at], x, 1e-6f);
    EXPECT_EQ(offsets[at + 1], 0.0f);
    EXPECT_NEAR(matrices[at], x, 1e-6f);
    EXPECT_EQ(matrices[at + 1], 0.0f);
    EXPECT_NEAR(matrices[at + 3], x, 1e-6f);
  }

  // The program's look-up gives what the processor's sampling gives, at
  // every life fraction of every row.
  const float neutral[3][4] = {{0, 0, 0, 0}, {1, 0, 0, 1}, {1, 1, 1, 1}};
  const std::vector<float> maps[3] = {offsets, matrices, colours};
  for (int32_t r : {0, 2}) {
    const ParticlePropertySamples& samples = *p.mAnimations[r].mpSamples;
    for (float life = 0.0f; life < 1.0f; life += 0.03125f) {
      float expected[12];
      samples.Sample(expected, static_cast<float>(samples.GetSampleCount()) * life);
      const float row = (static_cast<float>(r) + 0.5f) / 3.0f;
      for (int32_t slot = 0; slot < 3; ++slot) {
        const std::vector<float> got = Lookup(maps[slot], 6, 3, life, row, neutral[slot]);
        for (int32_t c = 0; c < 4; ++c)
          EXPECT_NEAR(got[static_cast<size_t>(c)], expected[slot * 4 + c], 1e-5f)
              << "row " << r << " life " << life << " slot " << slot << " channel " << c;
      }
    }
  }
}

TEST_F(ParticleTextureBakeTest, TheBakedMapsGoThroughTheFileAndNothingIsBakedWithoutSamples) {
  ParticleProperties& p = *mProperties;
  p.mName = "sparks.particle";
  p.mAnimations.Add(ColourAnimation("glow", {{1, 0.8f, 0.3f, 1}, {1, 0.3f, 0.1f, 0}}));
  std::string error;
  ASSERT_TRUE(ParticleTextures::Bake(p, error)) << error;
  const std::vector<float> before = Texels(p.GetTexture(2));
  ASSERT_EQ(before.size(), 8u);
  Ptr<DataStream> file = typetest::WriteBinary(p);
  ASSERT_TRUE(file);
  ParticleProperties back;
  ASSERT_EQ(typetest::ReadBinary(file, back), 1);
  EXPECT_EQ(back.mTextureFlags.mFlags, 7u);
  for (int32_t slot = 0; slot < 3; ++slot) {
    R7Texture* t = back.GetTexture(slot);
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(t->EnsureLoadedAndValid());
    EXPECT_EQ(Texels(t), Texels(p.GetTexture(slot))) << "slot " << slot;
  }

  // Animations without samples: no textures, and baking again drops the old ones.
  ParticleProperties::Animation bare;
  p.mAnimations.ClearElements();
  p.mAnimations.Add(bare);
  EXPECT_EQ(ParticleTextures::BakeWidth(p), 0);
  ASSERT_TRUE(ParticleTextures::Bake(p, error));
  EXPECT_EQ(p.mTextureFlags.mFlags, 0u);
  for (int32_t slot = 0; slot < 3; ++slot) EXPECT_EQ(p.GetTexture(slot), nullptr);
  // Counts without a small common multiple stop at the limit.
  p.mAnimations.ClearElements();
  p.mAnimations.Add(ColourAnimation("a", std::vector<std::vector<float>>(7, {1, 1, 1, 1})));
  p.mAnimations.Add(ColourAnimation("b", std::vector<std::vector<float>>(11, {1, 1, 1, 1})));
  p.mAnimations.Add(ColourAnimation("c", std::vector<std::vector<float>>(13, {1, 1, 1, 1})));
  EXPECT_EQ(ParticleTextures::BakeWidth(p), ParticleTextures::kMaxWidth);
}

// One particle of a vertex-texture bucket on the GL back end, in front of
// the camera and half way through its life, over a white sprite: its colour
// map runs red, green, blue, so it draws half green and half blue (twice
// the halved intensity 1), where a program that ignores the map draws white.
class ParticlePictureTest : public DrawPictureFixture {
 protected:
  void SetUp() override {
    DrawPictureFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    AddDemoEffect("Particle_VTEX_QHi.r7fxb");
    auto* sprite = new ParticleSprite;
    sprite->mAnimations.Add(ParticleSprite::Animation{Symbol("still"), 0, 1});
    mhSprite = Handle<ParticleSprite>(ObjectCacheManager::Get()->AddObject(
        ResourceAddress("picture.sprite"), sprite, GetTypeDescription<ParticleSprite>()));
    auto* properties = new ParticleProperties;
    properties->mName = "picture.particle";
    properties->mAnimations.Add(ColourAnimation("rgb", {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}}));
    // Offsets and matrices neutral: the quad stays where it was spawned.
    float* s = properties->mAnimations[0].mpSamples->GetSamples();
    for (int32_t i = 0; i < 3; ++i, s += 12) {
      s[0] = 0.0f;
      s[4] = s[7] = 1.0f;
    }
    std::string error;
    ASSERT_TRUE(ParticleTextures::Bake(*properties, error)) << error;
    mhProperties = Handle<ParticleProperties>(ObjectCacheManager::Get()->AddObject(
        ResourceAddress("picture.particle"), properties, GetTypeDescription<ParticleProperties>()));
    mCamera.SetNearClip(0.1f);
    mCamera.SetFarClip(100.0f);
    mCamera.SetHFOV(90.0f);
  }
  void TearDown() override {
    if (mpBucket) mpBucket->ReleaseParticles();
    mpBucket.reset();
    mhSprite.Clear();
    mhProperties.Clear();
    mScene.Close();
    DrawPictureFixture::TearDown();
  }

  // One frame of the scene through the camera: the bucket submitted as the
  // frame driver does, then drawn, written and read back.
  Readback Frame(float dt, const char* picture) {
    RenderDevice::SetBackgroundColor(Color(0.2f, 0.4f, 0.6f, 1.0f));
    Readback read;
    if (!RenderThread::BeginFrame()) return read;
    RenderFrame* frame = RenderThread::GetCurrentFrame();
    RenderScene* scene = frame->AddScene(&mScene, false);
    RenderViewDesc desc;
    RenderDevice::GetViewportRect(desc.mViewport);
    desc.mpCamera = &mCamera;
    RenderView* view = frame->AddView(scene, desc);
    view->AddDefaultPasses(RenderClear::All(0.0f, 0.0f, 0.0f, 0.0f));
    view->CollectRenderObjects(&mScene, 0x10000);
    particledraw::SubmitBucket(*mpBucket, frame, dt);
    RenderContext usage(frame->GetHeap());
    frame->Finalize(usage);
    RenderThread::SubmitFrame();
    RenderThread::WaitForIdle();
    mpBucket->ClearViews();
    EXPECT_TRUE(FrameCapture::WriteBackBuffer(String(picture)));
    return ReadBackBuffer();
  }

  Scene mScene;
  Camera mCamera;
  Handle<ParticleSprite> mhSprite;
  Handle<ParticleProperties> mhProperties;
  Ptr<ParticleEmitterState> mState = particletest::MakeFadeState();
  std::unique_ptr<ParticleBucket> mpBucket;
};

TEST_F(ParticlePictureTest, AVertexTextureParticleTakesItsColourFromItsColourMap) {
  ASSERT_TRUE(RenderDevice::HasCapability(RenderDevice::eCap_VertexTextures));
  ParticleBucketKey key;
  key.mhSprite = mhSprite;
  key.mhProperties = mhProperties;
  key.mAlphaMode = 1;
  mpBucket.reset(CreateParticleBucket(key, mScene.GetParticleSet()));
  ASSERT_EQ(mpBucket->GetVariant(), 0) << "vertex textures on the GL back end";
  ParticleSpawnRecord r{};
  r.mpState = mState.get();
  r.mPosition = Vector3(0.0f, 0.0f, 5.0f);
  r.mSizeX = r.mSizeY = 1.0f;
  r.mIntensity = 2.0f;
  r.mAlpha = 2.0f;
  r.mLifespan = 10.0f;
  mState->mLiveCount.fetch_add(1);
  mpBucket->AddParticles(&r, 1);
  // The first frame gives the particle its bounds; the second ages it to
  // half its life.
  Frame(0.0f, "particle_colour_map_0.png");
  const Readback read = Frame(5.0f, "particle_colour_map.png");
  ASSERT_TRUE(read.mbOk);
  ASSERT_EQ(mpBucket->GetParticleCount(), 1);
  EXPECT_FLOAT_EQ(mpBucket->GetParticles()[0].mAge, 5.0f);
  const std::vector<int> middle = read.Pixel(kSize / 2, kSize / 2);
  ExpectNear(middle, {0, 255, 255}, 4, kSize / 2, kSize / 2);
  // The quad keeps its size: a corner of the picture is background.
  ExpectNear(read.Pixel(2, 2), kBackground, 2, 2, 2);
}

}  // namespace

}  // namespace particletextures
