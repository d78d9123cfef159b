// Animated values of a mesh agent's diffuse textures: which kind drives which
// value, how a frame's mix is applied, the values refused, the texture and
// visibility entries, the removal of a controller's values, the resolved
// texture forgetting a texture that goes, and the whole path from an
// animation applied to the agent.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "animation/MixerTestSupport.h"
#include "animation/playback/Animation.h"
#include "animation/playback/AnimationManager.h"
#include "render/scene/MeshAgentTestSupport.h"

namespace {

using namespace meshtest;
using mixtest::FixedValue;
using mixtest::Playing;
using TextureInstance = RenderObject_Mesh::TextureInstance;
using PC = PlaybackController;

constexpr uint32_t kAdditive = AnimationValueInterfaceBase::eAnimValue_Additive;

// A value of a texture-animation kind for the texture of that name.
template <class T>
FixedValue<T>* TextureValue(int32_t kind, const char* texture, const T& value, float contribution = 1.0f,
                            uint32_t flags = 0) {
  auto* v = new FixedValue<T>(value, contribution, flags);
  v->mName = Symbol(texture);
  v->SetKind(static_cast<uint32_t>(kind));
  return v;
}

class MeshTextureAnimationTest : public MeshAgentFixture {
 protected:
  void TearDown() override {
    mValues.clear();
    mController = nullptr;
    PC::KillAll();
    MeshAgentFixture::TearDown();
    PC::DeleteReleased();
  }
  // "fountain" draws "water" (diffuse) and "rim" (detail); "ripples" exists
  // as another texture.
  RenderObject_Mesh* Fountain() {
    Texture("water.d3dtx");
    Texture("rim.d3dtx");
    Texture("ripples.d3dtx");
    return MeshAgent("fountain", MakeMesh("fountain.d3dmesh", {{0, "water.d3dtx"}, {4, "rim.d3dtx"}}));
  }
  // The values added so far leave the mixers; later ones come with a new
  // controller.
  void NextController(RenderObject_Mesh* mesh) {
    if (mController) mesh->RemoveAnimationValuesOf(mController.get());
    mController = Playing(0);
  }
  // Adds the value (held by the test) on the test's playing controller.
  bool Add(RenderObject_Mesh* mesh, AnimationValueInterfaceBase* value) {
    mValues.emplace_back(value);
    if (!mController) mController = Playing(0);
    return mesh->AddTextureAnimatedValue(mController.get(), value);
  }

  Ptr<PC> mController;
  std::vector<Ptr<AnimationValueInterfaceBase>> mValues;
};

TEST_F(MeshTextureAnimationTest, EachKindDrivesItsOwnUVValue) {
  struct Row {
    int32_t kind;
    float TextureInstance::*member;
  };
  const Row rows[] = {
      {17, &TextureInstance::mMoveU},        {18, &TextureInstance::mMoveV},
      {19, &TextureInstance::mScaleU},       {20, &TextureInstance::mScaleV},
      {21, &TextureInstance::mRotate},       {24, &TextureInstance::mShearU},
      {25, &TextureInstance::mShearV},       {26, &TextureInstance::mShearOriginU},
      {27, &TextureInstance::mShearOriginV}, {28, &TextureInstance::mRotateOriginU},
      {29, &TextureInstance::mRotateOriginV}, {30, &TextureInstance::mScaleOriginU},
      {31, &TextureInstance::mScaleOriginV},
  };
  RenderObject_Mesh* fountain = Fountain();
  ASSERT_NE(fountain, nullptr);
  TextureInstance& water = *fountain->GetTextureInstance(0, 0);
  float expected = 2.0f;
  for (const Row& row : rows) {
    ASSERT_TRUE(Add(fountain, TextureValue<float>(row.kind, "water.d3dtx", expected))) << row.kind;
    expected += 1.0f;
  }
  fountain->ClearDirty(0xFFFFFFFFu);
  fountain->UpdateTextureAnimation();
  expected = 2.0f;
  for (const Row& row : rows) {
    EXPECT_FLOAT_EQ(water.*row.member, expected) << "kind " << row.kind;
    expected += 1.0f;
  }
  EXPECT_FLOAT_EQ(water.mAlpha, 1.0f) << "no kind drives alpha";
  EXPECT_EQ(fountain->GetDirtyFlags(), RenderObject_Mesh::eDirty_Texture);
}

// m := (v - m) x contribution + m + additive, each frame: a weak value pulls
// part of the way, an additive one keeps adding (a scrolling texture).
TEST_F(MeshTextureAnimationTest, AFrameBlendsTowardsTheMixAndAddsTheAdditivePart) {
  struct Case {
    const char* what;
    float value;
    float contribution;
    uint32_t flags;
    float afterOne;
    float afterTwo;
  };
  const Case cases[] = {
      {"full strength takes the value", 4.0f, 1.0f, 0, 4.0f, 4.0f},
      {"half strength goes half way each frame", 4.0f, 0.5f, 0, 2.5f, 3.25f},
      {"an additive value adds every frame", 0.25f, 1.0f, kAdditive, 1.25f, 1.5f},
  };
  RenderObject_Mesh* fountain = Fountain();
  ASSERT_NE(fountain, nullptr);
  TextureInstance& water = *fountain->GetTextureInstance(0, 0);
  for (const Case& c : cases) {
    NextController(fountain);
    water.mMoveU = 1.0f;
    ASSERT_TRUE(Add(fountain, TextureValue<float>(17, "water.d3dtx", c.value, c.contribution, c.flags)));
    fountain->UpdateTextureAnimation();
    EXPECT_FLOAT_EQ(water.mMoveU, c.afterOne) << c.what;
    fountain->UpdateTextureAnimation();
    EXPECT_FLOAT_EQ(water.mMoveU, c.afterTwo) << c.what;
  }
}

TEST_F(MeshTextureAnimationTest, ValuesWithoutATextureEntryOrOfTheWrongTypeAreRefused) {
  RenderObject_Mesh* fountain = Fountain();
  ASSERT_NE(fountain, nullptr);
  struct Case {
    const char* what;
    AnimationValueInterfaceBase* value;
    bool taken;
  };
  const Case cases[] = {
      {"a diffuse texture's move", TextureValue<float>(17, "water.d3dtx", 1.0f), true},
      {"no name", TextureValue<float>(17, "", 1.0f), false},
      {"a texture the mesh lacks", TextureValue<float>(17, "sand.d3dtx", 1.0f), false},
      {"a detail texture (only diffuse textures animate)", TextureValue<float>(17, "rim.d3dtx", 1.0f), false},
      {"kind 16 has no entry", TextureValue<float>(16, "water.d3dtx", 1.0f), false},
      {"kind 32 is no texture kind", TextureValue<float>(32, "water.d3dtx", 1.0f), false},
      {"a bool for a UV value", TextureValue<bool>(17, "water.d3dtx", true), false},
      {"a float for visibility", TextureValue<float>(23, "water.d3dtx", 1.0f), false},
      {"a float for the texture", TextureValue<float>(22, "water.d3dtx", 1.0f), false},
      {"a bool for visibility", TextureValue<bool>(23, "water.d3dtx", true), true},
      {"a name for the texture", TextureValue<Symbol>(22, "water.d3dtx", Symbol("ripples.d3dtx")), true},
  };
  for (const Case& c : cases) EXPECT_EQ(Add(fountain, c.value), c.taken) << c.what;
  EXPECT_FALSE(fountain->AddTextureAnimatedValue(mController.get(), nullptr));
  EXPECT_EQ(fountain->GetTextureInstance(4, 0)->mpAnimatedValues, nullptr);
}

TEST_F(MeshTextureAnimationTest, TheTextureAndVisibilityChangeOnlyFromAtLeastHalfAMix) {
  struct Case {
    const char* what;
    float contribution;
    const char* texture;  // the name the mix gives
    const char* drawn;    // the texture drawn afterwards
    bool hidden;
  };
  const Case cases[] = {
      {"a full mix swaps and hides", 1.0f, "ripples.d3dtx", "ripples.d3dtx", true},
      {"half a mix is enough", 0.5f, "ripples.d3dtx", "ripples.d3dtx", true},
      {"less than half changes nothing", 0.4f, "ripples.d3dtx", "water.d3dtx", false},
      {"a texture that does not exist is not taken", 1.0f, "nothing.d3dtx", "water.d3dtx", true},
  };
  RenderObject_Mesh* fountain = Fountain();
  ASSERT_NE(fountain, nullptr);
  TextureInstance& water = *fountain->GetTextureInstance(0, 0);
  for (const Case& c : cases) {
    NextController(fountain);
    water.SetTexture(water.mhOriginalTexture);
    water.mbHidden = false;
    ASSERT_TRUE(Add(fountain, TextureValue<Symbol>(22, "water.d3dtx", Symbol(c.texture), c.contribution)));
    ASSERT_TRUE(Add(fountain, TextureValue<bool>(23, "water.d3dtx", false, c.contribution)));
    fountain->UpdateTextureAnimation();
    EXPECT_EQ(water.mhTexture.GetObjectName(), Symbol(c.drawn)) << c.what;
    EXPECT_EQ(water.mbHidden, c.hidden) << c.what;
    EXPECT_EQ(water.mhOriginalTexture.GetObjectName(), Symbol("water.d3dtx")) << c.what;
  }
}

TEST_F(MeshTextureAnimationTest, RemovingAControllersValuesStopsTheirMixButKeepsTheLastValue) {
  RenderObject_Mesh* fountain = Fountain();
  ASSERT_NE(fountain, nullptr);
  TextureInstance& water = *fountain->GetTextureInstance(0, 0);
  ASSERT_TRUE(Add(fountain, TextureValue<float>(18, "water.d3dtx", 3.0f)));
  Ptr<PC> other = Playing(0);
  auto* rotate = TextureValue<float>(21, "water.d3dtx", 45.0f);
  mValues.emplace_back(rotate);
  ASSERT_TRUE(fountain->AddTextureAnimatedValue(other.get(), rotate));
  fountain->UpdateTextureAnimation();
  ASSERT_FLOAT_EQ(water.mMoveV, 3.0f);
  ASSERT_FLOAT_EQ(water.mRotate, 45.0f);

  fountain->RemoveAnimationValuesOf(mController.get());
  water.mMoveV = 0.5f;  // as a key would set it
  rotate->mValue = 90.0f;
  fountain->UpdateTextureAnimation();
  EXPECT_FLOAT_EQ(water.mMoveV, 0.5f) << "an empty mixer contributes nothing";
  EXPECT_FLOAT_EQ(water.mRotate, 90.0f) << "the other controller's value still plays";
}

// The resolved texture is kept until the texture goes; then the owner is
// marked and the next use resolves it again. A copy never shares the
// resolution (its callback would name the original).
TEST_F(MeshTextureAnimationTest, TheResolvedTextureIsForgottenWhenTheTextureGoes) {
  RenderObject_Mesh* fountain = Fountain();
  ASSERT_NE(fountain, nullptr);
  TextureInstance& water = *fountain->GetTextureInstance(0, 0);
  R7Texture* texture = water.GetTexture();
  ASSERT_EQ(texture, &mTextures[0]);
  EXPECT_EQ(water.mpTexture, texture);
  EXPECT_EQ(texture->GetDestroyCallbacks().Count(), 1);
  EXPECT_EQ(water.GetTexture(), texture);
  EXPECT_EQ(texture->GetDestroyCallbacks().Count(), 1) << "resolved once";

  TextureInstance copy(water);
  EXPECT_EQ(copy.mpTexture, nullptr);

  fountain->ClearDirty(0xFFFFFFFFu);
  texture->GetDestroyCallbacks().Call(texture, GetTypeDescription<R7Texture>());
  EXPECT_EQ(water.mpTexture, nullptr);
  EXPECT_TRUE(fountain->GetDirtyFlags() & RenderObject_Mesh::eDirty_Texture);
  EXPECT_EQ(texture->GetDestroyCallbacks().Count(), 0);

  // A new texture drops the callback on the old one.
  ASSERT_EQ(water.GetTexture(), texture);
  water.SetTexture(Handle<R7Texture>(ResourceAddress("ripples.d3dtx")));
  EXPECT_EQ(texture->GetDestroyCallbacks().Count(), 0);
  EXPECT_EQ(water.GetTexture(), &mTextures[2]);
  // Going with the object leaves no callback behind.
  mScene.DeleteAgentNow(Symbol("fountain"));
  EXPECT_EQ(mTextures[2].GetDestroyCallbacks().Count(), 0);
}

// An animation applied to the agent reaches the mesh's texture and plays a
// frame at a time; when its controller ends, the value stays where it was.
TEST_F(MeshTextureAnimationTest, AnAnimationAppliedToTheAgentScrollsItsTexture) {
  RenderObject_Mesh* fountain = Fountain();
  ASSERT_NE(fountain, nullptr);
  Agent* agent = Find("fountain");
  auto* manager = agent->GetNode()->GetOrCreateObjData<AnimationManager>(Symbol());
  manager->mpAgent = Ptr<Agent>(agent);

  Animation scroll;
  scroll.AddValue(TextureValue<float>(17, "water.d3dtx", 0.125f, 1.0f, kAdditive));
  Ptr<PC> c(new PC());
  c->SetLength(1.0f);
  c->SetFlag(PC::eLooping);
  manager->ApplyAnimation(c, &scroll, -1);
  c->Play();
  TextureInstance& water = *fountain->GetTextureInstance(0, 0);
  for (int frame = 0; frame < 4; ++frame) {
    PC::UpdateAll(0.1f, 0.1f);
    AnimationManager::UpdateAll(-2);
  }
  EXPECT_FLOAT_EQ(water.mMoveU, 0.5f);

  c->Stop();
  c->Kill();
  AnimationManager::UpdateAll(-2);
  EXPECT_FLOAT_EQ(water.mMoveU, 0.5f);
  EXPECT_EQ(manager->mpControllers.size(), 0u);
}

}  // namespace
