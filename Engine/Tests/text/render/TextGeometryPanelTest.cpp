// The text geometry's background panel on the recording device: its twelve
// corners grown to the minimum size by the alignment, the extents it gives,
// its one draw of fourteen triangles in list 4, and nothing at all when an
// effect is missing.
#include <gtest/gtest.h>

#include <memory>

#include "Text2TestSupport.h"
#include "render/device/R7Texture.h"
#include "text/render/TextGeometry.h"

namespace {

using namespace textrendertest;
using StaticRenderResources::GetIndexBuffer;

// Builds a text geometry that has a background panel but no glyphs, then checks the panel's
// corners, its extents and the render instance it produces. Make runs the calls in order,
// construction, BeginPage, Finish, and hands Finish the text box directly; Render then draws the
// page into the fixture's view. The fixture keeps the geometry of the latest Make only, so a
// reference from an earlier Make is dead once Make runs again.
class TextGeometryPanelTest : public Text2DeviceFixture {
 protected:
  // Called by the base fixture, so the geometry goes when the base asks for it and not later, with
  // the members of the test object.
  void ReleaseObjects() override { mpGeometry.reset(); }
  // An empty page with the panel on, finished over the given text box.
  TextGeometry& Make(uint32_t flags, float minWidth, float minHeight, float minX, float maxX, float minY, float maxY) {
    // The panel flag is added here, so callers pass alignment bits only. Both extrusions are fixed
    // at 20, which is the border in the expected extents.
    mpGeometry = std::make_unique<TextGeometry>(0, minWidth, minHeight, 20.0f, 20.0f, flags | eTextFlag_Background,
                                                nullptr);
    mpGeometry->BeginPage(0);
    mpGeometry->Finish(mpFrame->GetUpdateList(), minX, maxX, minY, maxY);
    return *mpGeometry;
  }
  void Render(TextGeometry& geometry, float backgroundAlphaMultiply = 1.0f) {
    geometry.Render(mpView, mpView->GetCamera(), 3, Vector3(), Quaternion(), Vector3(1, 1, 1),
                    Color(0.5f, 0.0f, 0.0f, 0.8f), 1.0f, backgroundAlphaMultiply, 0.0f, 0, 0);
  }
  std::unique_ptr<TextGeometry> mpGeometry;
};

TEST_F(TextGeometryPanelTest, TheMinimumSizeGrowsThePanelByTheAlignment) {
  struct Case {
    const char* what;
    uint32_t flags;
    float minWidth, minHeight;
    float box[4];       // min X, max X, min Y, max Y of the text
    float extents[4];   // min X, min Y, max X, max Y of the panel
  };
  // The box first grows to the minimum size on the side the alignment leaves free, then by 20 all
  // round. Left: 0 to 100 becomes 0 to 300, then -20 to 320. Centred: -50 to 50 becomes -150 to
  // 150, then -170 to 170. A box already above the minimum, 0 to 100 against 50, only gets the
  // border.
  const Case cases[] = {
      {"left, 100 wide, minimum 300", eTextFlag_Left, 300, 0, {0, 100, -20, 0}, {-20, -40, 320, 20}},
      {"centred", eTextFlag_Centered, 300, 0, {-50, 50, -20, 0}, {-170, -40, 170, 20}},
      {"right or none", 0, 300, 0, {-100, 0, -20, 0}, {-320, -40, 20, 20}},
      {"middle, 50 high, minimum 150", eTextFlag_Middle, 0, 150, {0, 10, -25, 25}, {-20, -95, 30, 95}},
      {"top", eTextFlag_Top, 0, 150, {0, 10, -50, 0}, {-20, -170, 30, 20}},
      {"bottom", eTextFlag_Bottom, 0, 150, {0, 10, 0, 50}, {-20, -20, 30, 170}},
      {"already larger", eTextFlag_Left, 50, 10, {0, 100, -20, 0}, {-20, -40, 120, 20}},
  };
  for (const Case& c : cases) {
    TextGeometry& g = Make(c.flags, c.minWidth, c.minHeight, c.box[0], c.box[1], c.box[2], c.box[3]);
    EXPECT_FLOAT_EQ(g.GetMinX(), c.extents[0]) << c.what;
    EXPECT_FLOAT_EQ(g.GetMinY(), c.extents[1]) << c.what;
    EXPECT_FLOAT_EQ(g.GetMaxX(), c.extents[2]) << c.what;
    EXPECT_FLOAT_EQ(g.GetMaxY(), c.extents[3]) << c.what;
  }
}

TEST_F(TextGeometryPanelTest, TheTwelveCornersCutTheBoxDiagonally) {
  TextGeometry& g = Make(eTextFlag_Left, 0, 0, 0, 100, -20, 0);
  ASSERT_TRUE(g.HasPanel());
  // L, R, B, T = 0, 100, -20, 0 and both extrusions 20.
  const float expected[12][2] = {{-20, 0},  {-20, -20}, {0, 20},   {0, 0},   {0, -20},  {0, -40},
                                 {100, 20}, {100, 0},   {100, -20}, {100, -40}, {120, 0}, {120, -20}};
  // The vertices are a flat array, x then y. Corners run in columns from left to right and from
  // top to bottom within a column.
  for (int32_t i = 0; i < 12; ++i) {
    EXPECT_FLOAT_EQ(g.GetPanelVertices()[2 * i], expected[i][0]) << i;
    EXPECT_FLOAT_EQ(g.GetPanelVertices()[2 * i + 1], expected[i][1]) << i;
  }
}

TEST_F(TextGeometryPanelTest, ThePanelIsOneDrawOfFourteenTrianglesInListFour) {
  TextGeometry& g = Make(eTextFlag_Left, 0, 0, 0, 100, -20, 0);
  // The indices come from a shared static buffer, so the corner order checked in the test above
  // must not change without it.
  EXPECT_EQ(g.GetPanelVertexArray()->GetIndexBuffer(), GetIndexBuffer(StaticRenderResources::eIndexBuffer_TextBackground));
  Render(g, 0.5f);
  const std::vector<RenderInst*> insts = Insts();
  ASSERT_EQ(insts.size(), 1u) << "no glyphs: the panel alone";
  const RenderInst* panel = insts[0];
  EXPECT_EQ(panel->mpVertexArray, g.GetPanelVertexArray());
  EXPECT_EQ(Order(panel), 0u);
  EXPECT_EQ(panel->mMaxVertexIndex, 11u);
  ASSERT_NE(panel->mpDrawRanges, nullptr);
  EXPECT_EQ(panel->mpDrawRanges->mPrimitiveType, 4);
  EXPECT_EQ(panel->mpDrawRanges->mStart, 0u);
  // Two triangles for the text box, two for each of its four sides and one for each cut corner: 2
  // + 8 + 4 = 14.
  EXPECT_EQ(Triangles(panel), 14u);
  const float* colour = Block(panel, BufferSimple);
  ASSERT_NE(colour, nullptr);
  // Render passes a colour with alpha 0.8, and 0.8 * 0.5 = 0.4.
  EXPECT_FLOAT_EQ(colour[3], 0.4f) << "alpha times the background alpha multiply";
  EXPECT_EQ(panel->mRenderState.GetField(R7RenderStateBlock::eZFunc), 3u);
  EXPECT_EQ(panel->mRenderState.GetField(R7RenderStateBlock::eColorWriteEnable), 7u);
}

TEST_F(TextGeometryPanelTest, AMissingEffectOrListDrawsNothing) {
  TextGeometry& g = Make(eTextFlag_Left, 0, 0, 0, 100, -20, 0);
  g.Render(nullptr, mpView->GetCamera(), 0, Vector3(), Quaternion(), Vector3(1, 1, 1), Color(), 1, 1, 0, 0, 0);
  EXPECT_TRUE(Insts().empty()) << "no view";
  // The page holds no glyphs, yet losing the text effect takes the panel away as well: the
  // geometry draws everything or nothing.
  RemoveBinary(eEffect_SceneText, 0x400);
  Render(g);
  EXPECT_TRUE(Insts().empty());
}

}  // namespace
