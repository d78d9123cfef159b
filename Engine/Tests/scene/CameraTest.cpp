// Cameras: the field-of-view scaling, lens dirty flags, the look-at,
// perspective and orthographic matrices, the frustum planes and corners, box
// visibility, the world/screen conversions (with and without an agent, with
// no game window), pixel scale, placement, reset and global invalidation;
// and the nearest-first camera ordering.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

#include "render/device/RenderDevice.h"
#include "scene/Agent.h"
#include "scene/Camera.h"
#include "scene/CameraDistanceLess.h"
#include "scene/SceneRenderHooks.h"
#include "scene/SceneTestSupport.h"

namespace {

using namespace scenetest;

// Tolerance for values of around unit size; checks on points tens of units away pass a wider one,
// since float error grows with magnitude.
constexpr float kPi = 3.14159265f;
constexpr float kEps = 1e-4f;

void ExpectNear(const Vector3& a, const Vector3& b, float eps = kEps) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

// Compares row by row. Matrices here act on row vectors, so a translation sits in the last row, as
// in the view matrix expected for a camera at (1, 2, 3).
void ExpectMatrix(const Matrix4& a, const Matrix4& b) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], kEps) << "row " << r << " column " << c;
}

// SetEuler takes radians with yaw as its second argument. A yaw of 90 degrees turns the forward
// axis +Z to world +X and local +X to world -Z.
Quaternion YawDegrees(float degrees) {
  Quaternion q;
  q.SetEuler(0.0f, degrees * kPi / 180.0f, 0.0f);
  return q;
}

// A camera without an agent: 60 degrees, square aspect, clips 1 and 100.
void SetLens(Camera& camera, float aspect = 1.0f) {
  // The 60 set here is not the angle that is drawn: at scale 1 it gives 60 * 0.75 = 45 degrees
  // vertically. Half of that is 22.5 degrees, which is why the expectations below use kPi / 8.
  camera.SetHFOV(60.0f);
  // An aspect of zero or less means the viewport's own aspect, so tests that pass 0 depend on the
  // size set in SetUp.
  camera.SetAspectRatio(aspect);
  camera.SetNearClip(1.0f);
  camera.SetFarClip(100.0f);
}

class CameraTest : public SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    // The viewport size is static state that cameras with aspect 0 read. 1920 x 1080 gives them
    // 16:9.
    RenderDevice::SetViewportSize(1920, 1080);
  }
  void TearDown() override {
    // Put back to empty so that the size does not carry over into whichever test runs next.
    RenderDevice::SetViewportSize(0, 0);
    SceneFixture::TearDown();
  }
};

TEST_F(CameraTest, FieldOfViewIsLinearInDegreesAndAspect) {
  // Compares the exact bits, so even a last-digit change of the constant fails. It is (pi / 4) /
  // 60, about 0.01309 radians for one degree of HFOV.
  EXPECT_EQ(std::bit_cast<uint32_t>(Camera::kVerticalRadiansPerDegree), 0x3C567750u);
  struct Case { float hfov, scale, aspect, vertical, horizontal; };
  // Vertical is hfov * scale * 0.75 degrees, and horizontal is that angle times the aspect, with
  // no tangent involved. Third row: 90 * 2 * 0.75 = 135 degrees, and aspect 1 leaves both the
  // same.
  const Case cases[] = {
      {60.0f, 1.0f, 0.0f, kPi / 4.0f, 4.0f * kPi / 9.0f},    // 16:9 viewport: H = 80 degrees
      {60.0f, 0.5f, 2.0f, kPi / 8.0f, kPi / 4.0f},
      {90.0f, 2.0f, 1.0f, 3.0f * kPi / 4.0f, 3.0f * kPi / 4.0f},
      {60.0f, 1.0f, -1.0f, kPi / 4.0f, 4.0f * kPi / 9.0f},   // not positive: the viewport's
  };
  for (const Case& c : cases) {
    Camera camera;
    camera.SetHFOV(c.hfov);
    camera.SetHFOVScale(c.scale);
    camera.SetAspectRatio(c.aspect);
    float h = 0.0f, v = 0.0f;
    camera.GetFieldOfView(h, v);
    EXPECT_NEAR(v, c.vertical, 1e-6f) << c.hfov << " x " << c.scale;
    EXPECT_NEAR(h, c.horizontal, 1e-5f) << c.hfov << " aspect " << c.aspect;
  }
}

TEST_F(CameraTest, LensSettersMarkStaleOnlyOnChange) {
  Camera camera;
  SetLens(camera);
  // Fetching the projection, frustum and view rebuilds them and clears their flags; without this
  // the checks below could not tell a setter's mark from the initial state.
  camera.GetProjectionMatrix();
  camera.GetFrustum();
  camera.GetViewMatrix();
  ASSERT_FALSE(camera.mbProjectionDirty);
  ASSERT_FALSE(camera.mbFrustumDirty);
  camera.SetHFOV(60.0f);
  camera.SetNearClip(1.0f);
  EXPECT_FALSE(camera.mbProjectionDirty);
  EXPECT_FALSE(camera.mbFrustumDirty);
  // A real change, 100 to 50. Clip distances shape the projection and the frustum but not the
  // pose, so the view must stay clean.
  camera.SetFarClip(50.0f);
  EXPECT_TRUE(camera.mbProjectionDirty);
  EXPECT_TRUE(camera.mbFrustumDirty);
  EXPECT_FALSE(camera.mbViewDirty);
}

TEST_F(CameraTest, ViewMatrixLooksAlongTheCameraAxisRightHanded) {
  Camera camera;
  SetLens(camera);
  camera.SetPositionAndTarget(Vector3(1, 2, 3), Vector3(1, 2, 10));  // looks along +Z
  // The last row is the eye position in view axes, negated: the right axis is -X and the back axis
  // is -Z, so (1, 2, 3) becomes (1, -2, 3).
  ExpectMatrix(camera.GetViewMatrix(), Matrix4(-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 1, -2, 3, 1));
  // Forward maps to view -Z; local +X to view -X (drawn on the left).
  ExpectNear(TransformPoint(camera.GetViewMatrix(), Vector3(1, 2, 8)), Vector3(0, 0, -5));
  ExpectNear(TransformPoint(camera.GetViewMatrix(), Vector3(2, 2, 3)), Vector3(-1, 0, 0));

  // Turned to look along +X: forward still maps to view -Z.
  camera.SetPositionAndTarget(Vector3(0, 0, 0), Vector3(4, 0, 0));
  ExpectNear(TransformPoint(camera.GetViewMatrix(), Vector3(4, 0, 0)), Vector3(0, 0, -4));
  // The previous view follows the stored pose only.
  ExpectMatrix(camera.GetPreviousViewMatrix(), Matrix4(-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1));
  // Until this call the previous view still comes from the initial identity pose, whatever
  // SetPositionAndTarget has done since.
  camera.StorePreviousTransform();
  ExpectMatrix(camera.GetPreviousViewMatrix(), camera.GetViewMatrix());
}

TEST_F(CameraTest, ProjectionMatricesPerspectiveAndOrthographicOffCentre) {
  Camera perspective;
  SetLens(perspective, 2.0f);
  // The vertical scale is about 2.414. The horizontal one is that divided by the aspect, so here
  // the aspect acts on the tangent, unlike in GetFieldOfView, where it multiplies the angle.
  const float ys = 1.0f / std::tan(kPi / 8.0f);
  // Right-handed with depth from 0 to 1: both depth terms are far / (near - far) = 100 / -99, as
  // near is 1. At distance 1 they cancel to 0; at 100 they give (101.01 - 1.01) / 100 = 1.
  const Matrix4 expected(ys / 2.0f, 0, 0, 0, 0, ys, 0, 0, 0, 0, 100.0f / -99.0f, -1, 0, 0, 100.0f / -99.0f, 0);
  ExpectMatrix(perspective.GetProjectionMatrix(), expected);
  // Equal distances would make near - far zero, so the camera's own clips, 1 and 100, are used
  // instead.
  ExpectMatrix(perspective.BuildProjectionMatrix(5, 5), perspective.BuildProjectionMatrix(1, 100));
  EXPECT_NEAR(perspective.GetProjectedDepth(1.0f), 0.0f, 1e-6f);
  EXPECT_NEAR(perspective.GetProjectedDepth(100.0f), 1.0f, 1e-6f);

  Camera ortho;
  SetLens(ortho);
  // Clears the projection flag first, so that the check after SetOrthographic shows that the call
  // itself set it.
  ortho.GetProjectionMatrix();
  // Top comes before bottom here, while MatrixOrthoOffCenterRH takes bottom before top; swapping
  // them flips the picture. With this box the x scale is 2 / 4, the y scale 2 / 2 and the depth
  // scale 1 / (1 - 11) = -0.1, so the box's near and far apply, not the lens clips.
  ortho.SetOrthographic(0, 4, 2, 0, 1, 11);  // left, right, top, bottom, near, far
  EXPECT_TRUE(ortho.mbProjectionDirty);
  ExpectMatrix(ortho.GetProjectionMatrix(), Matrix4(0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, -0.1f, 0, -1, -1, -0.1f, 1));
  // Equal distances fall back to the camera's clips, not the box's.
  ExpectMatrix(ortho.BuildProjectionMatrix(3, 3), MatrixOrthoOffCenterRH(0, 4, 0, 2, 1, 100));
}

TEST_F(CameraTest, WindowResizeReachesProjectionThroughInvalidateAll) {
  Camera a, b;
  SetLens(a, 0.0f);
  SetLens(b, 0.0f);
  const float before = a.GetProjectionMatrix().m[0][0];
  // Makes b's projection clean too, so that its flag being set later proves InvalidateAll reached
  // a camera other than a.
  b.GetProjectionMatrix();
  // Changing the viewport tells no camera. The cached horizontal scale stays at 2.414 / (16 / 9),
  // about 1.358, and becomes 2.414 only after the invalidation.
  RenderDevice::SetViewportSize(1000, 1000);
  EXPECT_EQ(a.GetProjectionMatrix().m[0][0], before) << "cached until invalidated";
  Camera::InvalidateAll();
  EXPECT_TRUE(b.mbProjectionDirty);
  EXPECT_TRUE(b.mbFrustumDirty);
  EXPECT_NEAR(a.GetProjectionMatrix().m[0][0], 1.0f / std::tan(kPi / 8.0f), kEps);
}

TEST_F(CameraTest, PerspectiveFrustumPlanesInWorldSpace) {
  Camera camera;
  SetLens(camera);
  camera.SetPositionAndTarget(Vector3(10, 0, 0), Vector3(10, 0, 5));
  const Frustum& f = camera.GetFrustum();
  const float c = std::cos(kPi / 8.0f), s = std::sin(kPi / 8.0f);
  // Normals point inwards, so a point inside has a non-negative distance to all six planes. The
  // four side planes pass through the camera: at (10, 0, 0) the second gives -10c + 10c = 0. That
  // plane bounds the +X side, which is drawn on the left.
  const Plane expected[6] = {{0, 0, 1, -1}, {-c, 0, s, 10 * c}, {c, 0, s, -10 * c},
                             {0, -c, s, 0}, {0, c, s, 0},       {0, 0, -1, 100}};
  for (int i = 0; i < 6; ++i) {
    EXPECT_NEAR(f.mPlanes[i].a, expected[i].a, kEps) << "plane " << i;
    EXPECT_NEAR(f.mPlanes[i].b, expected[i].b, kEps) << "plane " << i;
    EXPECT_NEAR(f.mPlanes[i].c, expected[i].c, kEps) << "plane " << i;
    EXPECT_NEAR(f.mPlanes[i].d, expected[i].d, kEps) << "plane " << i;
  }
}

TEST_F(CameraTest, OrthographicFrustumUsesTheBoxSidesAndTheCameraClips) {
  Camera camera;
  SetLens(camera);
  camera.SetOrthographic(-2, 2, 1, -1, 0, 10);
  const Frustum& f = camera.GetFrustum();
  struct Case { Vector3 point; bool inside; };
  // The sides come from the box, but depth comes from the lens clips 1 and 100: z = 0.5 is outside
  // although the box starts at 0, and z = 99 is inside although the box ends at 10.
  const Case cases[] = {
      {{1.9f, 0.9f, 5}, true},   {{2.1f, 0, 5}, false}, {{-2.1f, 0, 5}, false}, {{0, 1.1f, 5}, false},
      {{0, -1.1f, 5}, false},    {{0, 0, 0.5f}, false}, {{0, 0, 99}, true},     {{0, 0, 101}, false},
  };
  for (const Case& c : cases) {
    bool inside = true;
    for (const Plane& p : f.mPlanes) inside = inside && p.Distance(c.point) >= 0.0f;
    EXPECT_EQ(inside, c.inside) << c.point.x << "," << c.point.y << "," << c.point.z;
  }
}

TEST_F(CameraTest, FrustumCornersViewAndWorld) {
  Camera camera;
  SetLens(camera, 2.0f);
  // Corner 0 is on the near plane at negative view x and y; corner 6 is diagonally opposite on the
  // far plane. The half height is t times the depth and the half width twice that, by the aspect
  // of 2.
  Vector3 view[8], world[8];
  camera.GetFrustumCornersView(2, 2, view);  // equal: the camera's clips
  const float t = std::tan(kPi / 8.0f);
  ExpectNear(view[0], Vector3(-2 * t, -t, -1));
  ExpectNear(view[6], Vector3(200 * t, 100 * t, -100), 1e-3f);
  // At the identity pose the view flips x and z, so world corners are the
  // view corners with x and z negated.
  camera.GetFrustumCornersWorld(1, 100, world);
  for (int i = 0; i < 8; ++i) ExpectNear(world[i], Vector3(-view[i].x, view[i].y, -view[i].z), 2e-3f);
}

TEST_F(CameraTest, BoxVisibility) {
  Camera camera;
  SetLens(camera);
  const BoundingBox unit{Vector3(-1, -1, -1), Vector3(1, 1, 1)};
  const Vector3 one(1, 1, 1);
  EXPECT_TRUE(camera.IsBoxVisible(unit, Transform(Quaternion(), Vector3(0, 0, 10)), one));
  EXPECT_FALSE(camera.IsBoxVisible(unit, Transform(Quaternion(), Vector3(0, 0, -10)), one));
  EXPECT_FALSE(camera.IsBoxVisible(unit, Transform(Quaternion(), Vector3(0, 0, 200)), one));
  // Scaling z by 200 stretches the box to 200 - 200 = 0 up to 200 + 200 = 400, which overlaps the
  // range from 1 to 100.
  EXPECT_TRUE(camera.IsBoxVisible(unit, Transform(Quaternion(), Vector3(0, 0, 200)), Vector3(1, 1, 200)))
      << "scaled into reach";
  // Straddling the near plane is visible.
  EXPECT_TRUE(camera.IsBoxVisible(unit, Transform(Quaternion(), Vector3(0, 0, 1)), one));

  // A flat box lying exactly on an orthographic side plane is outside.
  Camera ortho;
  SetLens(ortho);
  ortho.SetOrthographic(-2, 2, 1, -1, 0, 10);
  const BoundingBox flat{Vector3(2, -0.5f, 5), Vector3(2, 0.5f, 6)};
  // Touching a plane is not enough: all corners have x = 2, so their distance to that side is
  // exactly zero and the box is culled.
  EXPECT_FALSE(ortho.IsBoxVisible(flat, Transform(), one));
  // With culling off, the test answers true without regard to the planes, even for a box 50 units
  // behind the camera.
  ortho.mbCullObjects = false;
  EXPECT_TRUE(ortho.IsBoxVisible(flat, Transform(), one));
  EXPECT_TRUE(ortho.IsBoxVisible(unit, Transform(Quaternion(), Vector3(0, 0, -50)), one));
}

TEST_F(CameraTest, WorldToScreenAndBackWithAnAgent) {
  Ptr<Agent> agent = MakeAgent("cam");
  ASSERT_TRUE(agent);
  Camera camera;
  // From here the pose is the agent's node's, so the moves below reach the camera without a call
  // on it.
  camera.SetAgent(agent);
  SetLens(camera, 0.0f);
  agent->GetNode()->SetLocalPosition(Vector3(3, 1, -2));
  agent->GetNode()->SetLocalRotation(YawDegrees(90));  // forward is world +X
  const Vector3 forward = Quaternion::RotateVector(Vector3(0, 0, 1), YawDegrees(90));
  const Vector3 left = Quaternion::RotateVector(Vector3(1, 0, 0), YawDegrees(90));

  const Vector3 ahead = camera.WorldToScreen(Vector3(3, 1, -2) + forward * 7.0f);
  // Screen x and y run from 0 to 1 with y growing downwards, and z is the distance along the
  // forward axis in world units, not a projected depth.
  ExpectNear(ahead, Vector3(0.5f, 0.5f, 7.0f));
  EXPECT_LT(camera.WorldToScreen(Vector3(3, 1, -2) + forward * 7.0f + left).x, 0.5f) << "local +x on the left";
  EXPECT_LT(camera.WorldToScreen(Vector3(3, 2, -2) + forward * 7.0f).y, 0.5f) << "up is towards the top";
  // A point in the camera's own plane gets a tiny negative depth instead of zero, so it counts as
  // behind and z stays usable as a divisor.
  EXPECT_EQ(camera.WorldToScreen(Vector3(3, 1, -2)).z, -0.000001f) << "zero depth";
  EXPECT_LT(camera.WorldToScreen(Vector3(3, 1, -2) - forward).z, 0.0f) << "behind";

  ExpectNear(camera.ScreenToWorld(0.5f, 0.5f, 4.0f), Vector3(3, 1, -2) + forward * 4.0f);
  // Nothing is clamped to the view. The second point lies 3 below the axis at depth 2, where the
  // half height is about 0.83, and the third is 0.5 deep, nearer than the near clip of 1; both
  // must still survive the round trip.
  const Vector3 points[] = {{10, 3, 1}, {5, -2, -6}, {3.5f, 1, 0}};
  for (const Vector3& p : points) {
    const Vector3 s = camera.WorldToScreen(p);
    ExpectNear(camera.ScreenToWorld(s.x, s.y, s.z), p, 1e-3f);
  }
  // No game window in this run.
  EXPECT_EQ(camera.WorldToScreenInGameWindow(Vector3(10, 1, -2)), Vector3(0, 0, 0));
}

TEST_F(CameraTest, ScreenConversionsWithoutAnAgentOrWindowDoNotCrash) {
  Camera camera;  // no agent, own pose at the origin looking along +Z
  SetLens(camera, 0.0f);
  ExpectNear(camera.WorldToScreen(Vector3(0, 0, 5)), Vector3(0.5f, 0.5f, 5.0f));
  ExpectNear(camera.ScreenToWorld(0.5f, 0.5f, 5.0f), Vector3(0, 0, 5));
  // With no game window these calls return fixed fallbacks: the zero vector for a position and +Z
  // for a direction, whatever the coordinates.
  EXPECT_EQ(camera.WorldToScreenInGameWindow(Vector3(0, 0, 5)), Vector3(0, 0, 0));
  EXPECT_EQ(camera.ViewportToWorld(960, 540, 5.0f), Vector3(0, 0, 0));
  EXPECT_EQ(camera.ViewportToWorldDirection(-50, 10000), Vector3(0, 0, 1));
  EXPECT_EQ(camera.WindowToWorld(10, 10), Vector3(0, 0, 1));
}

TEST_F(CameraTest, EmptyViewportKeepsNormalisedConversionsFinite) {
  Camera camera;
  SetLens(camera, 0.0f);
  camera.SetPositionAndTarget(Vector3(0, 0, 0), Vector3(0, 0, 1));
  // Off the axis on purpose: a centred point lands on (0.5, 0.5) under any aspect and would hide a
  // wrong one.
  const Vector3 p(1, -0.5f, 6);
  const Vector3 withViewport = camera.WorldToScreen(p);
  RenderDevice::SetViewportSize(0, 0);  // no window either: nothing to divide by
  const Vector3 empty = camera.WorldToScreen(p);
  ExpectNear(empty, withViewport);  // the default aspect is the 16:9 of the viewport above
  ExpectNear(camera.ScreenToWorld(empty.x, empty.y, empty.z), p, 1e-3f);
  EXPECT_EQ(camera.ViewportToWorldDirection(0, 0), Vector3(0, 0, 1));
}

// Without the render layer (no registration filled the hooks) the viewport
// is the game window's client area, here none: the default 16:9 aspect.
TEST_F(CameraTest, WithoutTheRenderLayerTheViewportIsTheWindowsClientArea) {
  Camera camera;
  SetLens(camera, 0.0f);
  camera.SetPositionAndTarget(Vector3(0, 0, 0), Vector3(0, 0, 1));
  const Vector3 p(1, -0.5f, 6);
  const Vector3 wide = camera.WorldToScreen(p);  // the 1920 x 1080 device viewport
  // A square viewport moves the point's screen x from about 0.387 to 0.299, so the later match
  // with the 16:9 result cannot come from an aspect that is simply ignored.
  RenderDevice::SetViewportSize(1000, 1000);
  Camera::InvalidateAll();
  const Vector3 square = camera.WorldToScreen(p);
  const SceneRenderHooks saved = GetSceneRenderHooks();
  // Default hooks stand for a program without the render layer. They are global, so the saved ones
  // go back before the checks.
  GetSceneRenderHooks() = SceneRenderHooks();
  // Starting at -1 shows that the zeros checked below were really written.
  int32_t width = -1, height = -1, x = -1, y = -1;
  GetSceneViewportSize(width, height);
  GetSceneViewportOffset(x, y);
  const float aspect = GetSceneViewportAspect();
  // Drops the projection cached for the square viewport; otherwise the next conversion could reuse
  // it and miss the changed aspect.
  Camera::InvalidateAll();
  const Vector3 withoutRender = camera.WorldToScreen(p);
  GetSceneRenderHooks() = saved;
  EXPECT_EQ(width, 0);
  EXPECT_EQ(height, 0);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  EXPECT_NEAR(aspect, 16.0f / 9.0f, kEps);
  EXPECT_GT(std::fabs(square.x - wide.x), 0.01f) << "the device's aspect is followed while the hooks are in";
  ExpectNear(withoutRender, wide);
}

TEST_F(CameraTest, ViewportAndWindowPositions) {
  RenderDevice::SetWindowSize(2000, 1200);
  RenderDevice::SetViewportSize(1920, 1080);
  // The viewport is centred in the window, with margins of (2000 - 1920) / 2 = 40 and (1200 -
  // 1080) / 2 = 60, so (100, 100) becomes (60, 40).
  EXPECT_EQ(Camera::WindowToViewport(Vector2(100, 100)), Vector2(60, 40));
  // Logical coordinates are clamped to 0..1 before scaling: 1.5 becomes 1 and gives 1080, while -1
  // becomes 0.
  EXPECT_EQ(Camera::LogicalToViewport(Vector2(0.5f, 1.5f)), Vector2(960, 1080));
  EXPECT_EQ(Camera::LogicalToViewport(Vector2(-1, 0.25f)), Vector2(0, 270));
  // TearDown resets the viewport size but not the window size, so it is done here.
  RenderDevice::SetWindowSize(0, 0);
}

TEST_F(CameraTest, PixelScaleIsSignedByDepth) {
  Camera camera;
  SetLens(camera);
  // The scale is tan(22.5 degrees) * depth * 0.2, about 0.83 at depth 10. Depth is measured along
  // the forward axis, so the 3 units sideways do not count.
  EXPECT_NEAR(camera.GetPixelScale(Vector3(3, 0, 10)), std::tan(kPi / 8.0f) * 10.0f * 0.2f, kEps);
  EXPECT_NEAR(camera.GetPixelScale(Vector3(0, 0, -10)), -std::tan(kPi / 8.0f) * 2.0f, kEps);
  EXPECT_EQ(camera.GetPixelScale(Vector3(0, 4, 0)), 0.0f);
}

TEST_F(CameraTest, AgentCameraFollowsItsNodeAndPlacesIt) {
  Ptr<Agent> parent = MakeAgent("rig");
  Ptr<Agent> agent = MakeAgent("cam");
  ASSERT_TRUE(agent->GetNode()->SetParent(parent->GetNode(), false));
  // Moving and turning the parent makes local and world space differ, so the placement below
  // succeeds only if the world pose is converted into the parent's space.
  parent->GetNode()->SetLocalPosition(Vector3(0, 0, 5));
  parent->GetNode()->SetLocalRotation(YawDegrees(90));
  Camera camera;
  camera.SetAgent(agent);
  SetLens(camera);
  // Cleans the view and the frustum, so that the flags seen after the placement come from the
  // node's notification.
  camera.GetViewMatrix();
  camera.GetFrustum();

  camera.SetPositionAndTarget(Vector3(1, 2, 3), Vector3(1, 2, 13));
  EXPECT_TRUE(camera.mbViewDirty) << "the node told its listener";
  EXPECT_TRUE(camera.mbFrustumDirty);
  ExpectNear(agent->GetWorldPosition(), Vector3(1, 2, 3));
  ExpectNear(TransformPoint(camera.GetViewMatrix(), Vector3(1, 2, 8)), Vector3(0, 0, -5));
  ExpectNear(camera.mTransform.mTrans, Vector3(1, 2, 3));
  EXPECT_EQ(camera.GetAgent().get(), agent.get());

  // Without an agent, a target on the position keeps the rotation.
  Camera loose;
  // Looking along -Z gives a rotation other than the identity, so keeping it can be told apart
  // from resetting it.
  loose.SetPositionAndTarget(Vector3(0, 0, 0), Vector3(0, 0, -1));
  const Quaternion turned = loose.mTransform.mRot;
  loose.SetPositionAndTarget(Vector3(2, 2, 2), Vector3(2, 2, 2));
  EXPECT_EQ(loose.mTransform.mRot, turned);
  ExpectNear(loose.mTransform.mTrans, Vector3(2, 2, 2));
}

TEST_F(CameraTest, ResetWithProjectionKeepsTheOldFrustumUntilMarkedStale) {
  Camera camera;
  SetLens(camera);
  camera.SetPositionAndTarget(Vector3(5, 0, 0), Vector3(5, 0, 1));
  // The side planes pass through the camera at x = 5, so this is 5 * cos(22.5 degrees), about 4.62
  // in size, and cannot be mistaken for the 0 of a rebuilt frustum.
  const float oldLeft = camera.GetFrustum().mPlanes[Frustum::eLeft].d;
  const Matrix4 projection = MatrixOrthoOffCenterRH(0, 1, 0, 1, 0, 1);
  // Clears all four flags without rebuilding the frustum, so the getter keeps returning the old
  // planes. The view becomes a true identity, not the matrix with x and z flipped that an identity
  // pose normally yields.
  camera.ResetWithProjection(projection);
  EXPECT_FALSE(camera.mbTransformDirty || camera.mbFrustumDirty || camera.mbViewDirty || camera.mbProjectionDirty);
  EXPECT_TRUE(camera.GetViewMatrix().IsIdentity(0.0f + 1e-9f));
  ExpectMatrix(camera.GetProjectionMatrix(), projection);
  EXPECT_EQ(camera.GetFrustum().mPlanes[Frustum::eLeft].d, oldLeft);
  // Must differ from the current 100, because setting an equal value marks nothing stale.
  camera.SetFarClip(50.0f);
  EXPECT_NEAR(camera.GetFrustum().mPlanes[Frustum::eLeft].d, 0.0f, kEps) << "rebuilt at the identity pose";
}

TEST_F(CameraTest, GlobalListHoldsLiveCamerasInOrder) {
  // Counted relative to the start, since other cameras may already be listed. Construction appends
  // a camera to the list and destruction takes it out.
  const int32_t before = Camera::GetList().GetCount();
  {
    Camera a, b;
    EXPECT_EQ(Camera::GetList().GetCount(), before + 2);
    EXPECT_EQ(Camera::GetList().GetTail(), &b);
  }
  EXPECT_EQ(Camera::GetList().GetCount(), before);
}

// Ordering depends on agent positions and not on a lens, so no viewport is set up.
class CameraDistanceLessTest : public SceneFixture {};

TEST_F(CameraDistanceLessTest, OrdersNearestFirst) {
  Ptr<Agent> from = MakeAgent("guy");
  Ptr<Agent> nearAgent = MakeAgent("near");
  Ptr<Agent> farAgent = MakeAgent("far");
  Ptr<Agent> sameAgent = MakeAgent("same");
  from->GetNode()->SetLocalPosition(Vector3(1, 1, 1));
  nearAgent->GetNode()->SetLocalPosition(Vector3(1, 4, 1));   // 3 away
  farAgent->GetNode()->SetLocalPosition(Vector3(4, 5, 1));    // 5 away
  sameAgent->GetNode()->SetLocalPosition(Vector3(1, 1, -2));  // 3 away
  Camera nearCam, farCam, sameCam, noAgent;
  nearCam.SetAgent(nearAgent);
  farCam.SetAgent(farAgent);
  sameCam.SetAgent(sameAgent);
  const CameraDistanceLess less(from);
  // Declared after the cameras, so these pointers, like the vector below, are destroyed before the
  // stack objects they refer to.
  const Ptr<Camera> n(&nearCam), f(&farCam), s(&sameCam), none(&noAgent);
  EXPECT_TRUE(less(n, f));
  EXPECT_FALSE(less(f, n));
  // Equal distances must give false both ways, as std::sort requires a strict weak ordering.
  EXPECT_FALSE(less(n, s));
  EXPECT_FALSE(less(s, n));

  // The camera without an agent starts first, so the sort has to move it.
  std::vector<Ptr<Camera>> cameras = {none, f, n};
  std::sort(cameras.begin(), cameras.end(), less);
  EXPECT_EQ(cameras[0].get(), &nearCam);
  EXPECT_EQ(cameras[1].get(), &farCam);
  EXPECT_EQ(cameras[2].get(), &noAgent) << "a camera without an agent goes last";
}

TEST_F(CameraDistanceLessTest, RefreshesStaleWorldTransforms) {
  Ptr<Agent> from = MakeAgent("guy");
  Ptr<Agent> rig = MakeAgent("rig");
  Ptr<Agent> child = MakeAgent("child");
  Ptr<Agent> other = MakeAgent("other");
  ASSERT_TRUE(child->GetNode()->SetParent(rig->GetNode(), false));
  child->GetNode()->SetLocalPosition(Vector3(0, 0, 1));
  other->GetNode()->SetLocalPosition(Vector3(0, 0, 5));
  Camera childCam, otherCam;
  childCam.SetAgent(child);
  otherCam.SetAgent(other);
  const CameraDistanceLess less(from);
  const Ptr<Camera> c(&childCam), o(&otherCam);
  // The child is 1 away and the other 5. This comparison also leaves the child's world transform
  // up to date, so moving the rig next makes it stale.
  EXPECT_TRUE(less(c, o));
  rig->GetNode()->SetLocalPosition(Vector3(0, 0, 10));  // child is now 11 away, stale
  ASSERT_FALSE(child->GetNode()->IsGlobalValid());
  // With the stale transform the child would still seem 1 away and come first. The comparison
  // brings it up to date itself, giving 10 + 1 = 11 against 5.
  EXPECT_FALSE(less(c, o));
  EXPECT_TRUE(less(o, c));
  EXPECT_TRUE(child->GetNode()->IsGlobalValid());
  EXPECT_EQ(child->GetNode()->mGlobalXform.mTrans, Vector3(0, 0, 11));
}

}  // namespace
