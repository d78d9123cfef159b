// The text render object's draws in a frame on the recording device: the
// panel, the shadow before the text with the product of the alphas, and
// long pages cut into runs the shared quad index list can index.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "TextDrawTestSupport.h"
#include "render/device/R7IndexBuffer.h"
#include "render/device/R7VertexArray.h"
#include "render/scene/RenderObject_Text.h"

namespace {

using namespace rendertest;

class TextDrawTest : public texttest::TextDrawFixture {
 protected:
  TextDrawTest() : TextDrawFixture({{eEffect_SceneSimple, 0}, {eEffect_SceneSimple_Texture, 0}}) {}
  void SetUp() override {
    TextDrawFixture::SetUp();
    mText.SetFont(mFont);
    mText.SetTextWidth(0.0f);
    mText.SetOffset(Vector3(0.0f, 0.0f, 5.0f));  // in front of the view's camera
  }
  void ReleaseObjects() override { mpText.reset(); }
  static Color SimpleColor(const RenderInst* inst) {
    const float* b = Block(inst, BufferSimple);
    return b ? Color(b[0], b[1], b[2], b[3]) : Color(-1, -1, -1, -1);
  }
  void Draw() { mText.RenderToView(mpView, mpFrame->GetUpdateList()); }

  // Goes before the static resources, so its buffers take the deferred release.
  std::unique_ptr<RenderObject_Text> mpText = std::make_unique<RenderObject_Text>(nullptr);
  RenderObject_Text& mText = *mpText;
};

TEST_F(TextDrawTest, TheShadowIsDrawnFirstWithTheProductOfTheAlphas) {
  mText.SetText(String("ab"));
  mText.SetColor(Color(1.0f, 1.0f, 1.0f, 0.8f));
  mText.SetShadowColor(Color(0.0f, 0.0f, 0.0f, 0.5f));
  mText.SetShadowHeight(0.1f);
  mText.SetAlphaMultiply(0.5f);
  Draw();
  const std::vector<RenderInst*> insts = Insts();
  ASSERT_EQ(insts.size(), 2u);
  EXPECT_FLOAT_EQ(SimpleColor(insts[0]).a, 0.8f * 0.5f * 0.5f);
  EXPECT_FLOAT_EQ(SimpleColor(insts[1]).a, 0.8f * 0.5f);
  EXPECT_LT(Order(insts[0]), Order(insts[1])) << "the shadow sorts first";
  // The shadow is moved right and down by its height.
  const float* shadow = Block(insts[0], BufferObject);
  const float* text = Block(insts[1], BufferObject);
  ASSERT_TRUE(shadow && text);
  EXPECT_NEAR(shadow[3] - text[3], 0.1f, 1e-4f);
  EXPECT_NEAR(shadow[7] - text[7], -0.1f, 1e-4f);
  for (const RenderInst* inst : insts) {
    ASSERT_NE(inst->mpDrawRanges, nullptr);
    EXPECT_EQ(inst->mpDrawRanges->mPrimitiveType, 4);
    EXPECT_EQ(inst->mpDrawRanges->mPrimitiveCount, 4u);   // two quads
    EXPECT_EQ(inst->mMaxVertexIndex, 7u);
    EXPECT_EQ(inst->mRenderState.GetField(R7RenderStateBlock::eColorWriteEnable), 7u);
    EXPECT_EQ(inst->mRenderState.GetField(R7RenderStateBlock::eZWriteEnable), 0u);
  }
  // Below 0.1 there is no shadow.
  mText.SetShadowHeight(0.09f);
  Draw();
  EXPECT_EQ(Insts().size(), 3u);
}

// A caption sits where the camera's view and projection (as meshes draw)
// put its anchor, on either side, and its glyphs read left to right: the
// quad's right edge and right texture column are to the right of its left.
TEST_F(TextDrawTest, CaptionsSitWhereTheCameraDrawsTheirAnchorAndReadLeftToRight) {
  Camera* camera = mpView->GetCamera();
  const Matrix4 viewProjection = camera->GetViewMatrix() * camera->GetProjectionMatrix();
  mText.SetText(String("a"));
  for (const float x : {-0.03f, 0.03f}) {   // the view's camera sees little at depth 5
    mText.SetOffset(Vector3(x, 0.02f, 5.0f));
    Draw();
    const std::vector<RenderInst*> insts = Insts();
    ASSERT_FALSE(insts.empty()) << x;
    const float* object = Block(insts.back(), BufferObject);
    ASSERT_NE(object, nullptr);
    const Vector3 clip = TransformPoint(viewProjection, Vector3(x, 0.02f, 5.0f));
    const float w = x * viewProjection.m[0][3] + 0.02f * viewProjection.m[1][3] + 5.0f * viewProjection.m[2][3] +
                    viewProjection.m[3][3];
    const float ndcX = w != 0.0f ? clip.x / w : clip.x, ndcY = w != 0.0f ? clip.y / w : clip.y;
    EXPECT_NEAR(object[3] / 800.0f, (ndcX + 1.0f) * 0.5f, 1e-3f) << x;
    EXPECT_NEAR(object[7] / 450.0f, (ndcY + 1.0f) * 0.5f, 1e-3f) << x;
  }
  const std::vector<float>& v = mText.GetGlyphVertices();
  ASSERT_GE(v.size(), 20u);   // top-left, bottom-left, bottom-right, top-right: x y z u v each
  EXPECT_LT(v[0], v[15]);
  EXPECT_LT(v[3], v[18]);
  EXPECT_GT(v[1], v[6]);
}

TEST_F(TextDrawTest, ThePanelComesFirstWithItsFourteenTriangles) {
  mText.SetText(String("ab"));
  mText.SetBackground(true);
  mText.SetBackgroundColor(Color(0.5f, 0.0f, 0.0f, 0.8f));
  mText.SetBackgroundAlphaMultiply(0.5f);
  Draw();
  const std::vector<RenderInst*> insts = Insts();
  ASSERT_EQ(insts.size(), 2u);
  EXPECT_EQ(Order(insts[0]), 0u);
  EXPECT_FLOAT_EQ(SimpleColor(insts[0]).a, 0.4f);
  ASSERT_NE(insts[0]->mpDrawRanges, nullptr);
  EXPECT_EQ(insts[0]->mpDrawRanges->mPrimitiveCount, 14u);
  EXPECT_EQ(insts[0]->mMaxVertexIndex, 11u);
  EXPECT_NE(insts[0]->mpEffect, insts[1]->mpEffect) << "the panel draws untextured";
}

// The panel of a two-letter caption (left, top: x 0..20, y -20..-4) with
// extrusions 5 and 3: its twelve corners, and the shared list's fourteen
// triangles over them cover the bevelled rectangle once, none of them flat.
TEST_F(TextDrawTest, ThePanelsTrianglesCoverTheBevelledRectangleOnce) {
  EnumHTextAlignmentType left;
  left.mVal = 1;
  EnumVTextAlignmentType top;
  top.mVal = 1;
  mText.SetAlignmentHorizontal(left);
  mText.SetAlignmentVertical(top);
  mText.SetText(String("ab"));
  mText.SetBackground(true);
  mText.SetExtrudeX(5.0f);
  mText.SetExtrudeY(3.0f);
  Draw();
  const std::vector<RenderInst*> insts = Insts();
  ASSERT_FALSE(insts.empty());
  ASSERT_NE(insts[0]->mpVertexArray, nullptr);
  R7IndexBuffer* indices = insts[0]->mpVertexArray->GetIndexBuffer();
  ASSERT_EQ(indices, StaticRenderResources::GetIndexBuffer(StaticRenderResources::eIndexBuffer_TextBackground));

  const float expected[12][2] = {{-5, -4}, {-5, -20}, {0, -1},  {0, -4},  {0, -20}, {0, -23},
                                 {20, -1}, {20, -4},  {20, -20}, {20, -23}, {25, -4}, {25, -20}};
  const float* v = mText.GetBackgroundVertices();
  for (int32_t i = 0; i < 12; ++i) {
    EXPECT_FLOAT_EQ(v[2 * i], expected[i][0]) << "vertex " << i;
    EXPECT_FLOAT_EQ(v[2 * i + 1], expected[i][1]) << "vertex " << i;
  }

  ASSERT_TRUE(indices->Lock(true));
  const auto* list = static_cast<const uint16_t*>(indices->GetLockedData());
  ASSERT_NE(list, nullptr);
  float area = 0.0f;
  for (int32_t t = 0; t < 14; ++t) {
    const uint16_t a = list[3 * t], b = list[3 * t + 1], c = list[3 * t + 2];
    ASSERT_TRUE(a < 12 && b < 12 && c < 12) << "triangle " << t;
    const float doubled = (expected[b][0] - expected[a][0]) * (expected[c][1] - expected[a][1]) -
                          (expected[c][0] - expected[a][0]) * (expected[b][1] - expected[a][1]);
    EXPECT_GT(std::fabs(doubled), 0.0f) << "triangle " << t;
    area += std::fabs(doubled) * 0.5f;
  }
  indices->Unlock();
  // Inner 20 x 16, bands 2 x 5 x 16 and 2 x 3 x 20, four corners of 5 x 3 / 2.
  EXPECT_FLOAT_EQ(area, 320.0f + 160.0f + 120.0f + 30.0f);
}

// Confined captions stay on the screen: an anchor far off to a side is
// pulled in to 2.5 % of the screen from that side, less the text's width
// on the side it grows to, and the same for top and bottom.
TEST_F(TextDrawTest, ConfinedTextIsClampedIntoTheScreen) {
  mText.SetText(String("ab"));  // 20 units wide, one line: h = -20 x 0.001 x 0.5
  mText.SetConfine(true);
  struct Case {
    int32_t horizontal;
    Vector3 offset;
    float x, y;  // the expected position; NAN: not checked
  };
  const float w = 20.0f * 0.001f, h = -20.0f * 0.001f * 0.5f;
  const Case cases[] = {
      {1, Vector3(-1000.0f, 0.0f, 5.0f), 800.0f * 0.025f, NAN},
      {2, Vector3(-1000.0f, 0.0f, 5.0f), 800.0f * (w * 0.5f + 0.025f), NAN},
      {3, Vector3(-1000.0f, 0.0f, 5.0f), 800.0f * (w + 0.025f), NAN},
      {1, Vector3(1000.0f, 0.0f, 5.0f), 800.0f * (0.975f - w), NAN},
      {3, Vector3(1000.0f, 0.0f, 5.0f), 800.0f * 0.975f, NAN},
      // This view's camera shows world -y at the top of the screen.
      {1, Vector3(0.0f, -1000.0f, 5.0f), NAN, 450.0f * (0.975f - h)},
      {1, Vector3(0.0f, 1000.0f, 5.0f), NAN, 450.0f * (h + 0.025f)},
  };
  for (const Case& c : cases) {
    EnumHTextAlignmentType alignment;
    alignment.mVal = c.horizontal;
    mText.SetAlignmentHorizontal(alignment);
    mText.SetOffset(c.offset);
    Draw();
    const std::vector<RenderInst*> insts = Insts();
    ASSERT_FALSE(insts.empty()) << c.horizontal << " " << c.offset.x << " " << c.offset.y;
    const float* object = Block(insts.back(), BufferObject);
    ASSERT_NE(object, nullptr);
    if (!std::isnan(c.x)) {
      EXPECT_NEAR(object[3], c.x, 1e-3f) << c.horizontal << " " << c.offset.x;
    }
    if (!std::isnan(c.y)) {
      EXPECT_NEAR(object[7], c.y, 1e-3f) << c.offset.y;
    }
  }
  // Unconfined, the same anchor is off the screen: nothing is drawn.
  mText.SetConfine(false);
  const size_t before = Insts().size();
  Draw();
  EXPECT_EQ(Insts().size(), before);
}

TEST_F(TextDrawTest, NothingIsDrawnOffTheScreenOrWithoutText) {
  mText.SetText(String());
  Draw();
  EXPECT_TRUE(Insts().empty());
  mText.SetText(String("ab"));
  mText.SetOffset(Vector3(1000.0f, 0.0f, 5.0f));  // far off to one side
  Draw();
  EXPECT_TRUE(Insts().empty());
  // Back in view but without a loaded font: nothing either.
  mText.SetOffset(Vector3(0.0f, 0.0f, 5.0f));
  mText.SetFont(Handle<Font>());
  Draw();
  EXPECT_TRUE(Insts().empty());
}

// More quads on one page than the shared quad index list covers: drawn in
// runs of at most 16,384 quads, each from its own vertex array.
TEST_F(TextDrawTest, LongPagesDrawInRunsOfTheSharedIndexList) {
  mText.SetText(String(std::string(20000, 'a').c_str()));
  mText.SetReferenceScreenSize(Vector2(800000.0f, 450.0f));  // wide enough not to be culled
  EnumHTextAlignmentType left;
  left.mVal = 1;
  mText.SetAlignmentHorizontal(left);
  Draw();
  const std::vector<RenderInst*> insts = Insts();
  ASSERT_EQ(insts.size(), 2u);
  EXPECT_EQ(insts[0]->mpDrawRanges->mPrimitiveCount, 2u * 16384u);
  EXPECT_EQ(insts[1]->mpDrawRanges->mPrimitiveCount, 2u * (20000u - 16384u));
  EXPECT_EQ(insts[1]->mpDrawRanges->mStart, 0u);
  EXPECT_EQ(insts[0]->mMaxVertexIndex, 4u * 16384u - 1u);
  EXPECT_NE(insts[0]->mpVertexArray, insts[1]->mpVertexArray);
}

}  // namespace
