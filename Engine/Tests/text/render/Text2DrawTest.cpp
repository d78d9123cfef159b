// The "text2" object laid out and drawn on the recording device: the reveal
// as triangle counts, pages from the controller's time, shadows first, the
// panel alone for empty text, long pages split where the quad index list
// ends, a destroyed font texture, page advances and extents.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Text2TestSupport.h"
#include "animation/playback/PlaybackController.h"
#include "handles/ObjectCacheManager.h"
#include "platform/base/FrameTimer.h"
#include "platform/base/ProgramServices.h"
#include "render/device/R7Texture.h"
#include "text/render/RenderObject_Text2.h"

namespace {

using namespace textrendertest;

class Text2DrawTest : public Text2DeviceFixture {
 protected:
  void SetUp() override {
    Text2DeviceFixture::SetUp();
    // The text draws only while a game window exists.
    ProgramServices::WindowQueries window;
    window.mHasWindow = [] { return true; };
    ProgramServices::SetWindowQueries(window);
    mpText = std::make_unique<RenderObject_Text2>(nullptr);
    mpText->SetFont(mFont);
    mpText->SetOffset(Vector3(0.0f, 0.0f, 5.0f));  // in front of the view's camera
  }
  void ReleaseObjects() override {
    ProgramServices::SetWindowQueries(ProgramServices::WindowQueries());
    mpText.reset();
    PlaybackController::KillAll();
    PlaybackController::DeleteReleased();
  }
  // The instances one draw records.
  std::vector<RenderInst*> Draw() {
    const size_t before = Insts().size();
    mpText->RenderView(mpView);
    std::vector<RenderInst*> all = Insts();
    return std::vector<RenderInst*>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
  }
  static uint32_t TotalTriangles(const std::vector<RenderInst*>& insts) {
    uint32_t n = 0;
    for (const RenderInst* i : insts) n += Triangles(i);
    return n;
  }
  Ptr<PlaybackController> Controller(float length, float time) {
    Ptr<PlaybackController> c(new PlaybackController());
    c->SetLength(length);
    c->SetTime(time);
    mpText->SetPlaybackController(c);
    return c;
  }

  std::unique_ptr<RenderObject_Text2> mpText;
};

TEST_F(Text2DrawTest, PercentToDisplayRevealsATruncatedShareOfThePage) {
  mpText->SetString(String("abcdefghij"));
  struct Case {
    float percent;
    uint32_t triangles;
  };
  const Case cases[] = {{1.0f, 20}, {0.5f, 10}, {0.999999f, 20}, {0.05f, 0}, {0.0f, 0}, {0.35f, 6}};
  for (const Case& c : cases) {
    mpText->SetPercentToDisplay(c.percent);
    EXPECT_EQ(TotalTriangles(Draw()), c.triangles) << c.percent;
  }
}

TEST_F(Text2DrawTest, TheControllersTimePicksThePageAndItsRevealedGlyphs) {
  mpText->SetString(String("abcdef\nghij"));
  mpText->SetMaxLinesToDisplay(1);
  ASSERT_EQ(mpText->GetNumPages(), 2);
  Ptr<PlaybackController> c = Controller(10.75f, 2.5f);  // fraction 0.25: page 0 of starts 0 and 0.6
  std::vector<RenderInst*> insts = Draw();
  EXPECT_EQ(mpText->GetCurPage(), 0);
  EXPECT_EQ(TotalTriangles(insts), 4u) << "6 x (0.25 / 0.6) glyphs, truncated to 2";
  c->SetTime(8.0f);  // fraction 0.8: page 1, half of its share
  insts = Draw();
  EXPECT_EQ(mpText->GetCurPage(), 1);
  EXPECT_EQ(TotalTriangles(insts), 4u);
  mpText->SetPlaybackSpeed(2.0f);
  EXPECT_EQ(TotalTriangles(Draw()), 8u) << "twice the speed: the page whole halfway through its share";
  c->SetLength(0.5f);
  EXPECT_EQ(mpText->GetDisplayFraction(), 1.0f) << "a controller of 0.75 s or less shows everything";
}

// A spoken line's controller is a track of its chore: it follows the chore's
// time and keeps none of its own in mTime. Its text reveals, and its page
// advances, by the time it plays at, as a controller of its own would.
TEST_F(Text2DrawTest, AChoreTracksControllerRevealsAndAdvancesByTheTimeItPlaysAt) {
  mpText->SetString(String("abcdef\nghij"));
  mpText->SetMaxLinesToDisplay(1);
  Ptr<PlaybackController> chore(new PlaybackController());
  chore->SetLength(10.75f);
  Ptr<PlaybackController> line(new PlaybackController());
  line->SetFlag(PlaybackController::eExternallyTimed);
  line->SetParent(chore);
  line->SetLength(10.75f);
  line->FollowParentTime();
  chore->SetTime(2.5f);
  ASSERT_EQ(line->mTime, 0.0f);
  ASSERT_EQ(line->mEffectiveTime, 2.5f);
  mpText->SetPlaybackController(line);
  EXPECT_EQ(TotalTriangles(Draw()), 4u) << "6 x (0.25 / 0.6) glyphs, truncated to 2";
  EXPECT_TRUE(mpText->AdvancePage());
  EXPECT_NEAR(chore->mTime, 10.75f * 0.6f, 1e-4f) << "the chore moves to the start of page 1";
  EXPECT_EQ(mpText->GetPageFromTime(), 1);
}

TEST_F(Text2DrawTest, ShadowQuadsAreDrawnFirstWithTheAlphaOnlyEffect) {
  mpText->SetString(String("ab"));
  mpText->SetShadowHeight(0.1f);
  mpText->SetAlphaMultiply(0.5f);
  const std::vector<RenderInst*> insts = Draw();
  ASSERT_EQ(insts.size(), 2u);
  EXPECT_NE(insts[0]->mpEffect, insts[1]->mpEffect);
  EXPECT_EQ(Order(insts[0]), 0u);
  EXPECT_EQ(Order(insts[1]), 1u);
  EXPECT_EQ(insts[0]->mpDrawRanges->mStart, 0u);
  EXPECT_EQ(insts[1]->mpDrawRanges->mStart, 12u) << "the main pass follows the shadow's indices";
  for (const RenderInst* inst : insts) {
    EXPECT_EQ(Triangles(inst), 4u);
    EXPECT_FLOAT_EQ(Block(inst, BufferSimple)[3], 0.5f);
  }
}

TEST_F(Text2DrawTest, EmptyTextDrawsThePanelOnlyWithABackgroundAndAMinimumSize) {
  EXPECT_TRUE(Draw().empty()) << "a fresh object draws nothing";
  mpText->SetBackground(true);
  EXPECT_TRUE(Draw().empty()) << "no minimum size";
  mpText->SetMinWidth(1.0f);
  const std::vector<RenderInst*> insts = Draw();
  ASSERT_EQ(insts.size(), 1u);
  EXPECT_EQ(Triangles(insts[0]), 14u);
  mpText->SetBackground(false);
  mpText->SetColor(Color(1, 1, 1, 0));
  mpText->SetString(String("ab"));
  EXPECT_TRUE(Draw().empty()) << "invisible colour and no panel";
}

TEST_F(Text2DrawTest, APageLongerThanTheQuadIndexListIsSplitAcrossBuffers) {
  mpText->SetString(String(std::string(20000, 'a').c_str()));
  const std::vector<RenderInst*> insts = Draw();
  ASSERT_NE(mpText->GetGeometry(), nullptr);
  EXPECT_EQ(mpText->GetGeometry()->GetGlyphBufferCount(), 2);
  EXPECT_EQ(TotalTriangles(insts), 40000u);
  for (const RenderInst* inst : insts) {
    EXPECT_LE(inst->mMaxVertexIndex, 65535u);
    EXPECT_LE(inst->mpDrawRanges->mStart + 3 * inst->mpDrawRanges->mPrimitiveCount, 98304u);
  }
  mpText->SetPercentToDisplay(0.9f);
  EXPECT_EQ(TotalTriangles(Draw()), 36000u);
}

TEST_F(Text2DrawTest, ADestroyedFontTextureMakesTheOwnerRebuild) {
  mpText->SetString(String("ab"));
  Draw();
  TextGeometry* geometry = mpText->GetGeometry();
  ASSERT_NE(geometry, nullptr);
  ASSERT_FALSE(mpText->IsDirty());
  R7Texture* page = mpFont->GetTexture(0);
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(geometry->GetTextures().count(page), 1u);
  page->OnDestroy();
  EXPECT_TRUE(mpText->IsDirty());
  EXPECT_EQ(geometry->GetTextures().count(page), 0u) << "the dead texture has left the set";
  Draw();
  EXPECT_FALSE(mpText->IsDirty());
  EXPECT_NE(mpText->GetGeometry(), nullptr);
}

// Under the address sanitizer: the object cache unloads the font of a text
// that shows a page (as a flush does to a font only the cache holds). The
// text looks its font up again when it next draws: without it nothing is
// drawn, with a font again it draws.
TEST_F(Text2DrawTest, AnUnloadedFontLeavesTheTextDrawable) {
  auto* font = new Font;
  texttest::FillTestFont(*font);
  const Handle<Font> handle(
      ObjectCacheManager::Get()->AddObject(ResourceAddress(Symbol("flushed.font")), font, GetTypeDescription<Font>()));
  mpText->SetFont(handle);
  mpText->SetString(String("ab"));
  EXPECT_GT(TotalTriangles(Draw()), 0u);
  ASSERT_TRUE(ObjectCacheManager::Get()->UnloadObject(handle));
  EXPECT_EQ(TotalTriangles(Draw()), 0u) << "no font: nothing to draw";
  mpText->SetFont(mFont);
  EXPECT_GT(TotalTriangles(Draw()), 0u);
}

TEST_F(Text2DrawTest, PagesFollowTimeAndAdvancesMoveTheController) {
  mpText->SetString(String("ab\ncd\nef"));
  mpText->SetMaxLinesToDisplay(1);
  mpText->SetCurPage(2);
  EXPECT_EQ(mpText->GetCurPage(), 2) << "without a controller the set page holds until the next draw";
  mpText->SetCurPage(5);
  EXPECT_EQ(mpText->GetCurPage(), 2) << "outside the pages: ignored";
  Draw();
  EXPECT_EQ(mpText->GetCurPage(), 0);
  EXPECT_FALSE(mpText->AdvancePage());
  Ptr<PlaybackController> c = Controller(6.75f, 0.0f);
  EXPECT_TRUE(mpText->AdvancePage());
  EXPECT_NEAR(c->mTime, 6.75f / 3.0f, 1e-4f) << "the start of page 1";
  EXPECT_TRUE(c->HasFlag(PlaybackController::eTimeSkipped));
  mpText->SetCurPage(2);
  EXPECT_TRUE(mpText->AdvancePage());
  EXPECT_EQ(c->mTime, 6.75f) << "past the last page: the controller's end";
}

TEST_F(Text2DrawTest, ExtentsAreScaledAndInWorldUnitsUnderWorldOrientation) {
  mpText->SetString(String(std::string(40, 'a').c_str()));  // 40 advances of 10: 400 units
  EnumHTextAlignmentType left;
  left.mVal = 1;
  mpText->SetHorizontalAlignment(left);
  Vector2 min, max;
  mpText->GetExtents(min, max);
  EXPECT_FLOAT_EQ(max.x - min.x, 400.0f);
  EnumTextOrientationType world;
  world.mVal = 2;
  mpText->SetOrientation(world);
  mpText->GetExtents(min, max);
  EXPECT_FLOAT_EQ(max.x - min.x, 4.0f) << "100 pixels per world unit";
  mpText->SetScale(2.0f);
  mpText->SetScaleNonProportional(Vector3(1.0f, 3.0f, 1.0f));
  mpText->GetExtents(min, max);
  EXPECT_FLOAT_EQ(max.x - min.x, 8.0f);
  EXPECT_FLOAT_EQ(min.y, mpText->GetExtentsRaw()[1] * 6.0f / 100.0f);
}

TEST_F(Text2DrawTest, ConfinedCentredTextKeepsItsWholeWidthOnTheScreen) {
  mpText->SetString(String(std::string(20, 'a').c_str()));  // 200 units: w = 0.2 at scale 1
  EnumHTextAlignmentType centred;
  centred.mVal = 2;
  mpText->SetHorizontalAlignment(centred);
  mpText->SetConfine(true);
  Draw();
  for (const float x : {-50.0f, 50.0f}) {   // far off either side of the view
    mpText->SetOffset(Vector3(x, 0.0f, 5.0f));
    Vector3 position, scale;
    Quaternion rotation;
    Camera* camera = nullptr;
    ASSERT_TRUE(mpText->ComputePlacement(mpView, position, rotation, scale, camera)) << x;
    const float viewWidth = 450.0f * 800.0f / 450.0f;
    const float sx = position.x / viewWidth;
    EXPECT_NEAR(sx, x < 0 ? 0.025f + 0.1f : 0.975f - 0.1f, 1e-4f) << x;
  }
}

}  // namespace
