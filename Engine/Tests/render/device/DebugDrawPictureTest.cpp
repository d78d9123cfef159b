// Debug drawing through the GL back end (EGL on Mesa's software rasteriser
// when headless) with the demo's effects: a sprite, a blended billboard and
// a cursor over the background of a 128 x 128 game view, each where its
// screen matrices put it, and vertex-coloured lines and triangles seen by a
// camera the test sets; the demo's texture files as a sprite and over the
// whole view. Written as PNG into the build folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DrawPictureFixture.h"
#include "platform/program/Cursor.h"
#include "render/device/DebugDraw.h"
#include "scene/Camera.h"

namespace {

using namespace rendertest;
using DebugDrawPictureTest = DrawPictureFixture;

// Pixels are checked away from the shapes' edges: the edges fall on pixel
// centres, where the rasterisers may break the tie either way.
//
// The sprite's projection spans the viewport's width with 1: at (0.25,
// 0.25), 0.5 wide and 0.125 high it covers columns 32-95 and rows 32-47, in
// the colour without its alpha (sprites draw the opaque variance). The
// billboard, blended (blend mode 1), at (0.25, 0.5) of the target and 64 x
// 32 pixels covers columns 32-95 and rows 64-95, half green over the
// background.
TEST_F(DebugDrawPictureTest, ASpriteAndABlendedBillboardLandWhereTheirMatricesPutThem) {
  const Readback read = Draw(
      [](RenderView* view) {
        R7Texture* white = StaticRenderResources::GetStaticWhiteTexture();
        DebugDraw::DrawSprite(view->GetPass(4), white, Vector2(0.25f, 0.25f), Vector2(0.5f, 0.125f), 0.0f,
                              Color(1, 0, 0, 1));
        DebugDrawParams2D params;
        params.mTargetWidth = kSize;
        params.mTargetHeight = kSize;
        params.mpTexture = white;
        params.mColor = Color(0, 1, 0, 0.5f);
        DebugDraw::DrawBillboard(view, params, Vector2(0.25f, 0.5f), Vector2(64.0f, 32.0f));
      },
      "debugdraw_sprite.png");
  ASSERT_TRUE(read.mbOk);
  ASSERT_EQ(read.mWidth, static_cast<uint32_t>(kSize));
  for (const auto& [x, y] : {std::pair{16u, 40u}, std::pair{110u, 40u}, std::pair{64u, 20u}, std::pair{64u, 56u},
                             std::pair{16u, 80u}, std::pair{110u, 80u}, std::pair{64u, 110u}})
    EXPECT_EQ(read.Pixel(x, y), kBackground) << x << ", " << y;
  for (const auto& [x, y] : {std::pair{34u, 34u}, std::pair{64u, 40u}, std::pair{93u, 45u}})
    EXPECT_EQ(read.Pixel(x, y), (std::vector<int>{255, 0, 0})) << x << ", " << y;
  for (const auto& [x, y] : {std::pair{34u, 66u}, std::pair{64u, 80u}, std::pair{93u, 93u}}) {
    const std::vector<int> p = read.Pixel(x, y);
    // Half green over (51, 102, 153): about (25, 178, 76).
    EXPECT_NEAR(p[0], 25, 2) << x << ", " << y;
    EXPECT_NEAR(p[1], 178, 2) << x << ", " << y;
    EXPECT_NEAR(p[2], 76, 2) << x << ", " << y;
  }
}

// Cursor 0 at (40, 50) with the default offset (1, 1) and size 16: a yellow
// square over columns 41-56 and rows 49-64.
TEST_F(DebugDrawPictureTest, TheCursorIsAColouredSquareAtItsPosition) {
  Cursor::CreateFirst();
  Cursor* cursor = Cursor::GetFirst();
  cursor->SetTexture(Handle<R7Texture>(
      HandleTable::Get()->FindHandleObjectInfo(ResourceAddress("kvcache:static_white_texture.d3dtx"))));
  cursor->SetColor(Color(1, 1, 0, 1));
  cursor->SetSize(16.0f);
  cursor->SetPosition(40, 50);
  cursor->SetVisible(true);
  const Readback read = Draw([](RenderView* view) { DebugDraw::DrawCursors(view); }, "debugdraw_cursor.png");
  ASSERT_TRUE(read.mbOk);
  for (const auto& [x, y] : {std::pair{42u, 51u}, std::pair{48u, 56u}, std::pair{55u, 62u}})
    EXPECT_EQ(read.Pixel(x, y), (std::vector<int>{255, 255, 0})) << x << ", " << y;
  for (const auto& [x, y] : {std::pair{38u, 56u}, std::pair{59u, 56u}, std::pair{48u, 46u}, std::pair{48u, 68u}})
    EXPECT_EQ(read.Pixel(x, y), kBackground) << x << ", " << y;
}

// A camera at the origin looking down +z (its right is world -x, its up
// world +y) with an orthographic projection that puts world x 0 .. 128 left
// to right and y 0 .. 128 top to bottom: world x and y at z = 5 are the
// target's pixel coordinates, pixel centres on integers.
void SetPixelCamera(Camera& camera) { camera.SetOrthographic(0.0f, -128.0f, 0.0f, 128.0f, 1.0f, 10.0f); }

// One line: two ends, then a colour for each end.
void PutLine(float* line, float x0, float y0, float x1, float y1, const Color& c0, const Color& c1) {
  const float values[14] = {x0, y0, 5.0f, x1, y1, 5.0f, c0.r, c0.g, c0.b, c0.a, c1.r, c1.g, c1.b, c1.a};
  std::copy(values, values + 14, line);
}

// A line through pixel centres lights that row or column and leaves its
// neighbours alone; its colour runs from one end's to the other's.
// Horizontal at row 40 from column 16 (red) to 112 (green); vertical at
// column 90 from row 56 (blue) to 120 (white).
TEST_F(DebugDrawPictureTest, VertexColouredLinesLandWhereTheCameraPutsThem) {
  Camera camera;
  SetPixelCamera(camera);
  const Readback read = Draw(
      [](RenderView* view) {
        float lines[28];
        PutLine(lines, 16.0f, 40.0f, 112.0f, 40.0f, Color(1, 0, 0, 1), Color(0, 1, 0, 1));
        PutLine(lines + 14, 90.0f, 56.0f, 90.0f, 120.0f, Color(0, 0, 1, 1), Color(1, 1, 1, 1));
        DebugDrawParams params;
        DebugDraw::DrawLines(view, params, lines, 2);
      },
      "debugdraw_lines.png", &camera);
  ASSERT_TRUE(read.mbOk);
  ASSERT_EQ(read.mWidth, static_cast<uint32_t>(kSize));
  // Along each line the colour is the ends' mix at that fraction.
  struct Sample {
    uint32_t x, y;
    int r, g, b;
  };
  for (const Sample& s : {Sample{20, 40, 244, 10, 0}, Sample{64, 40, 127, 127, 0}, Sample{108, 40, 10, 244, 0},
                          Sample{90, 60, 15, 15, 255}, Sample{90, 88, 127, 127, 255}, Sample{90, 116, 239, 239, 255}}) {
    const std::vector<int> p = read.Pixel(s.x, s.y);
    EXPECT_NEAR(p[0], s.r, 3) << s.x << ", " << s.y;
    EXPECT_NEAR(p[1], s.g, 3) << s.x << ", " << s.y;
    EXPECT_NEAR(p[2], s.b, 3) << s.x << ", " << s.y;
  }
  // Beside the lines, beyond their ends and elsewhere: the background.
  for (const auto& [x, y] : {std::pair{64u, 39u}, std::pair{64u, 41u}, std::pair{10u, 40u}, std::pair{118u, 40u},
                             std::pair{89u, 88u}, std::pair{91u, 88u}, std::pair{90u, 50u}, std::pair{90u, 125u},
                             std::pair{30u, 90u}, std::pair{64u, 10u}})
    EXPECT_EQ(read.Pixel(x, y), kBackground) << x << ", " << y;
}

// Pixel centres sit on integers in both directions: a rectangle from
// (31.75, 31.75) to (95.75, 63.75) covers the centres of columns 32-95 and
// rows 32-63 and no others. Its edges keep a quarter pixel from every
// centre, so the rasteriser's choice on exact ties plays no part; half a
// pixel off in either direction or sign moves a whole row or column.
TEST_F(DebugDrawPictureTest, PixelCentresSitOnIntegerCoordinates) {
  Camera camera;
  SetPixelCamera(camera);
  const Readback read = Draw(
      [](RenderView* view) {
        const float l = 31.75f, t = 31.75f, r = 95.75f, b = 63.75f;
        const float triangles[26] = {l, t, 5, r, t, 5, l, b, 5, 1, 0, 0, 1, r, t, 5, r, b, 5, l, b, 5, 1, 0, 0, 1};
        DebugDrawParams params;
        DebugDraw::DrawTriangles(view, params, triangles, 2);
      },
      "debugdraw_centres.png", &camera);
  ASSERT_TRUE(read.mbOk);
  const std::vector<int> red{255, 0, 0};
  for (uint32_t x : {32u, 64u, 95u}) {
    EXPECT_EQ(read.Pixel(x, 31), kBackground) << x;
    EXPECT_EQ(read.Pixel(x, 32), red) << x;
    EXPECT_EQ(read.Pixel(x, 63), red) << x;
    EXPECT_EQ(read.Pixel(x, 64), kBackground) << x;
  }
  for (uint32_t y : {32u, 48u, 63u}) {
    EXPECT_EQ(read.Pixel(31, y), kBackground) << y;
    EXPECT_EQ(read.Pixel(32, y), red) << y;
    EXPECT_EQ(read.Pixel(95, y), red) << y;
    EXPECT_EQ(read.Pixel(96, y), kBackground) << y;
  }
}

// The demo's 32 x 32 cursor as a sprite at (0.25, 0.25), 0.25 wide: about
// one pixel per texel from column and row 32. The arrow's white body and its
// clear surround land where their texels put them.
TEST_F(DebugDrawPictureTest, ADemoTextureSpriteShowsItsTexelsWhereItsMatricesPutIt) {
  R7Texture cursor;
  ASSERT_TRUE(LoadDemoTexture("cursor.d3dtx", cursor)) << "Demo/cursor.d3dtx (made by the demo target)";
  const Readback read = Draw(
      [&cursor](RenderView* view) {
        DebugDraw::DrawSprite(view->GetPass(4), &cursor, Vector2(0.25f, 0.25f), Vector2(0.25f, 0.25f), 0.0f,
                              Color(1, 1, 1, 1));
      },
      "debugdraw_texture_sprite.png");
  ASSERT_TRUE(read.mbOk);
  ASSERT_EQ(read.mWidth, static_cast<uint32_t>(kSize));
  const std::vector<int> white{255, 255, 255};
  // Inside the body, away from its one-texel outline, and in the clear
  // part (drawn opaque, so black), where filtering cannot mix in another
  // colour.
  for (const auto& [x, y] : {std::pair{36u, 40u}, std::pair{38u, 42u}, std::pair{35u, 39u}})
    ExpectNear(read.Pixel(x, y), white, 1, x, y);
  for (const auto& [x, y] : {std::pair{55u, 40u}, std::pair{60u, 60u}, std::pair{48u, 36u}})
    ExpectNear(read.Pixel(x, y), std::vector<int>{0, 0, 0}, 1, x, y);
  // The tip is dark: the outline's colour, filtered with its neighbours.
  EXPECT_LT(read.Pixel(33, 34)[0], 200);
  // Outside the sprite: the background.
  for (const auto& [x, y] : {std::pair{20u, 40u}, std::pair{70u, 40u}, std::pair{40u, 20u}, std::pair{40u, 70u}})
    EXPECT_EQ(read.Pixel(x, y), kBackground) << x << ", " << y;
}

// The demo's 256 x 128 splash over the whole 128 x 128 view, stretched: a
// pixel (x, y) shows texel (2x, y). The dark wall fills rows 88-127 but for
// the lit window at texels 112-143 x 96-119 (pixels 56-71 x 96-119); the sky
// above runs from its top colour down.
TEST_F(DebugDrawPictureTest, AFullScreenTextureCoversTheView) {
  R7Texture splash;
  ASSERT_TRUE(LoadDemoTexture("splash.d3dtx", splash)) << "Demo/splash.d3dtx (made by the demo target)";
  const Readback read = Draw(
      [&splash](RenderView* view) {
        DebugDraw::DrawFullscreenTexture(view->GetPass(4), &splash, Color(1, 1, 1, 1), false, false);
      },
      "debugdraw_fullscreen.png");
  ASSERT_TRUE(read.mbOk);
  ASSERT_EQ(read.mWidth, static_cast<uint32_t>(kSize));
  const std::vector<int> wall{0x2A, 0x23, 0x20}, window{0xF2, 0xD2, 0x7A}, skyTop{0x1E, 0x2A, 0x5A};
  for (const auto& [x, y] : {std::pair{4u, 100u}, std::pair{30u, 124u}, std::pair{100u, 110u}, std::pair{124u, 92u}})
    ExpectNear(read.Pixel(x, y), wall, 2, x, y);
  for (const auto& [x, y] : {std::pair{59u, 100u}, std::pair{68u, 116u}})
    ExpectNear(read.Pixel(x, y), window, 2, x, y);
  // Near the top the gradient has barely moved from its first colour.
  for (const auto& [x, y] : {std::pair{2u, 1u}, std::pair{100u, 1u}}) ExpectNear(read.Pixel(x, y), skyTop, 6, x, y);
}

// The splash as scripts show it, in a frame of its own: the texture keeps
// the 16:9 shape it is drawn for, so the square view shows its middle 9/16,
// pixel x showing texel 56 + 1.125 x. The lit window (texels 112-143) then
// spans about columns 50-77, wider than when stretched.
TEST_F(DebugDrawPictureTest, AFullScreenTextureFrameKeepsTheTexturesShape) {
  R7Texture splash;
  ASSERT_TRUE(LoadDemoTexture("splash.d3dtx", splash)) << "Demo/splash.d3dtx (made by the demo target)";
  RenderDevice::SetBackgroundColor(Color(0.2f, 0.4f, 0.6f, 1.0f));
  ASSERT_TRUE(RenderFullscreenTextureFrame(&splash));
  RenderThread::WaitForIdle();
  EXPECT_TRUE(FrameCapture::WriteBackBuffer(String("fullscreen_texture_frame.png")));
  const Readback read = ReadBackBuffer();
  ASSERT_TRUE(read.mbOk);
  ASSERT_EQ(read.mWidth, static_cast<uint32_t>(kSize));
  const std::vector<int> wall{0x2A, 0x23, 0x20}, window{0xF2, 0xD2, 0x7A}, skyTop{0x1E, 0x2A, 0x5A};
  for (const auto& [x, y] : {std::pair{2u, 100u}, std::pair{10u, 124u}, std::pair{120u, 110u}, std::pair{125u, 92u}})
    ExpectNear(read.Pixel(x, y), wall, 2, x, y);
  for (const auto& [x, y] : {std::pair{53u, 100u}, std::pair{74u, 116u}, std::pair{58u, 100u}})
    ExpectNear(read.Pixel(x, y), window, 2, x, y);
  for (const auto& [x, y] : {std::pair{2u, 1u}, std::pair{125u, 1u}}) ExpectNear(read.Pixel(x, y), skyTop, 6, x, y);
  // The top row too is the splash's sky (its filtering reaches a little of
  // the bottom row around), not the background the pass clears to.
  for (uint32_t x : {2u, 64u, 125u}) ExpectNear(read.Pixel(x, 0), read.Pixel(x, 1), 14, x, 0);
}

// A texture with no device texture (it never loaded) samples black, and
// drawing it is no failure.
TEST_F(DebugDrawPictureTest, ATextureThatNeverLoadedSamplesBlack) {
  R7Texture never;
  const Readback read = Draw(
      [&never](RenderView* view) {
        DebugDraw::DrawSprite(view->GetPass(4), &never, Vector2(0.25f, 0.25f), Vector2(0.5f, 0.25f), 0.0f,
                              Color(1, 1, 1, 1));
      },
      "debugdraw_unloaded.png");
  ASSERT_TRUE(read.mbOk);
  for (const auto& [x, y] : {std::pair{34u, 34u}, std::pair{64u, 48u}, std::pair{93u, 61u}})
    EXPECT_EQ(read.Pixel(x, y), (std::vector<int>{0, 0, 0})) << x << ", " << y;
  for (const auto& [x, y] : {std::pair{16u, 48u}, std::pair{64u, 80u}})
    EXPECT_EQ(read.Pixel(x, y), kBackground) << x << ", " << y;
}

}  // namespace
