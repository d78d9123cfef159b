/*
 * Turns an agent's pose and a set of lens values into view and projection matrices, a world-space
 * frustum and conversions between world and screen. Results are cached behind dirty flags: a node
 * change marks pose, view and frustum, a lens change marks projection and frustum, and the getters
 * rebuild what is marked when asked. View and frustum are built from mTransform, so their getters
 * call EnsureTransform first. Each camera links itself into one global list, which InvalidateAll
 * walks to mark the lens-dependent results.
 */
#include "scene/Camera.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "platform/base/ProgramServices.h"
#include "scene/Agent.h"
#include "scene/Scene.h"
#include "scene/SceneRenderHooks.h"

namespace {

// Normalises when |u|^2 - 1e-20 >= 0, else leaves u unchanged.
Vector3 NormaliseOrKeep(const Vector3& u) {
  // The bound applies to the squared length, so vectors shorter than about 1e-10 come back as they
  // are and a zero vector is never divided by its length.
  const float s = u.LengthSquared();
  if (s - 1e-20f >= 0.0f) return u * (1.0f / std::sqrt(s));
  return u;
}

// The right-handed view matrix of a pose: looks along the pose's +Z with its +Y up.
Matrix4 ViewOf(const Transform& pose) {
  const Vector3 eye = pose.mTrans;
  const Vector3 target = eye + Quaternion::RotateVector(Vector3(0, 0, 1), pose.mRot);
  const Vector3 up = Quaternion::RotateVector(Vector3(0, 1, 0), pose.mRot);
  return MatrixLookAtRH(eye, target, up);
}

// (x, y, z, 1)·M divided by its w.
Vector3 TransformProject(const Matrix4& m, const Vector3& p) {
  const Vector3 r = TransformPoint(m, p);
  // Points are row vectors, so w comes from the fourth column. For a plain rotation and
  // translation it is 1 and changes nothing; for an inverted projection it is the perspective
  // divide.
  const float w = p.x * m.m[0][3] + p.y * m.m[1][3] + p.z * m.m[2][3] + m.m[3][3];
  return w != 0.0f ? r * (1.0f / w) : r;
}

bool HasGameWindow() { return ProgramServices::HasEngineGameWindow(); }

// The viewport in pixels for the normalised conversions. Their results
// depend only on the width-to-height ratio, so an empty viewport (no window
// yet) is taken as (aspect, 1) instead of dividing by zero.
void NormalisedViewport(float& width, float& height) {
  int32_t w = 0, h = 0;
  GetSceneViewportSize(w, h);
  if (w > 0 && h > 0) {
    width = static_cast<float>(w);
    height = static_cast<float>(h);
  } else {
    width = GetSceneViewportAspect();
    height = 1.0f;
  }
}

}  // namespace

// A function-local static exists from its first use, so even a camera constructed before main
// finds the list ready.
LinkedList<Camera, 0>& Camera::GetList() {
  static LinkedList<Camera, 0> list;
  return list;
}

Camera::Camera() { GetList().InsertBefore(nullptr, this); }

Camera::~Camera() {
  if (mpAgent) {
    if (mbPushed) {
      // Popped while the camera is still bound to its agent, so the scene does not keep a pointer
      // to a destroyed camera.
      if (Scene* scene = AgentScene()) scene->PopCamera(this);
      mbPushed = false;
    }
    Unbind();
  }
  GetList().Remove(this);
  StopListening();
}

// Everything but what ties the source to its agent, scene and lists: the
// copy joins the global list as a new camera, binds no keys and listens to
// no node. mpAgent and mpScene stay null because neither pointer holds a
// count and the copy does not die with the agent's node, so it would be left
// pointing at a freed agent (its destructor would unbind from it); for the
// same reason the copy is not pushed or active. The set of excluded agents
// is copied into a set of its own, the reverb handle takes one more
// reference, the snapshot name is copied, and the rest as it is.
void Camera::CopyConstruct(void* memory, const Camera& source) {
  // The caller supplies memory that is large enough and aligned for a Camera. The constructor
  // links the copy into the global list before any field is copied.
  Camera* copy = new (memory) Camera;
  try {
    copy->mExcludeAgents = source.mExcludeAgents;
  } catch (const std::bad_alloc&) {
    copy->mExcludeAgents.clear();  // out of memory: the copy excludes no agent
  }
  copy->mbCullObjects = source.mbCullObjects;
  copy->mFrustum = source.mFrustum;
  copy->mTransform = source.mTransform;
  copy->mPrevTransform = source.mPrevTransform;
  copy->mViewMatrix = source.mViewMatrix;
  copy->mProjectionMatrix = source.mProjectionMatrix;
  // The dirty flags travel with the cached values they describe, so a stale matrix stays marked
  // and a current one is not rebuilt. If the pose is marked, RefreshTransform keeps the copied
  // mTransform, because the copy has no agent to read from.
  copy->mbTransformDirty = source.mbTransformDirty;
  copy->mbFrustumDirty = source.mbFrustumDirty;
  copy->mbViewDirty = source.mbViewDirty;
  copy->mbProjectionDirty = source.mbProjectionDirty;
  copy->mAspectRatio = source.mAspectRatio;
  copy->mHFOV = source.mHFOV;
  copy->mHFOVScale = source.mHFOVScale;
  copy->mNearClip = source.mNearClip;
  copy->mFarClip = source.mFarClip;
  for (int i = 0; i < 6; ++i) copy->mViewportRect[i] = source.mViewportRect[i];
  copy->mbOrthographic = source.mbOrthographic;
  copy->mOrthoLeft = source.mOrthoLeft;
  copy->mOrthoRight = source.mOrthoRight;
  copy->mOrthoBottom = source.mOrthoBottom;
  copy->mOrthoTop = source.mOrthoTop;
  copy->mOrthoNear = source.mOrthoNear;
  copy->mOrthoFar = source.mOrthoFar;
  copy->mFXColorActive = source.mFXColorActive;
  copy->mFXColor = source.mFXColor;
  copy->mFXColorOpacity = source.mFXColorOpacity;
  copy->mExposure = source.mExposure;
  copy->mFXLevelsActive = source.mFXLevelsActive;
  copy->mFXLevelsBlack = source.mFXLevelsBlack;
  copy->mFXLevelsWhite = source.mFXLevelsWhite;
  copy->mFXLevelsIntensity = source.mFXLevelsIntensity;
  copy->mFXRadialBlurActive = source.mFXRadialBlurActive;
  copy->mFXRadialBlurInnerRadius = source.mFXRadialBlurInnerRadius;
  copy->mFXRadialBlurOuterRadius = source.mFXRadialBlurOuterRadius;
  copy->mFXRadialBlurIntensity = source.mFXRadialBlurIntensity;
  copy->mFXRadialBlurTint = source.mFXRadialBlurTint;
  copy->mFXRadialBlurTintIntensity = source.mFXRadialBlurTintIntensity;
  copy->mFXRadialBlurScale = source.mFXRadialBlurScale;
  copy->mFXMotionBlurActive = source.mFXMotionBlurActive;
  copy->mFXMotionBlurIntensity = source.mFXMotionBlurIntensity;
  copy->mFXMotionBlurMovementThresholdActive = source.mFXMotionBlurMovementThresholdActive;
  copy->mFXMotionBlurMovementThreshold = source.mFXMotionBlurMovementThreshold;
  copy->mFXMotionBlurRotationThresholdActive = source.mFXMotionBlurRotationThresholdActive;
  copy->mFXMotionBlurRotationThreshold = source.mFXMotionBlurRotationThreshold;
  copy->mFXDelayMotionBlur = source.mFXDelayMotionBlur;
  copy->mDOFNear = source.mDOFNear;
  copy->mDOFFar = source.mDOFFar;
  copy->mDOFNearRamp = source.mDOFNearRamp;
  copy->mDOFFarRamp = source.mDOFFarRamp;
  copy->mbDOFEnabled = source.mbDOFEnabled;
  copy->mpAudioListenerOverride = source.mpAudioListenerOverride;
  copy->mpAudioPlayerOriginOverride = source.mpAudioPlayerOriginOverride;
  copy->mhAudioReverbOverride = source.mhAudioReverbOverride;
  copy->CopyAudioReverbSnapshotOverride(source);
}

// The projection flag is left alone, since the projection does not depend on the pose.
void Camera::OnNodeChanged() { mbTransformDirty = mbFrustumDirty = mbViewDirty = true; }

void Camera::RefreshTransform() {
  // Without an agent or node the stored pose stands, which is how a free camera keeps what
  // SetPositionAndTarget gave it. The flag is cleared either way.
  if (mpAgent && mpAgent->GetNode()) mTransform = mpAgent->GetWorldTransform();
  mbTransformDirty = false;
}

// --- Lens ------------------------------------------------------------------------------------

#define CAMERA_LENS_SETTER(Name, member)        \
  void Camera::Name(float value) {              \
    if (value == member) return;                \
    member = value;                             \
    mbProjectionDirty = mbFrustumDirty = true;  \
  }
// Setting an equal value returns early and keeps the cached results. A changed value leaves the
// view matrix valid, since that depends on the pose alone.
CAMERA_LENS_SETTER(SetHFOV, mHFOV)
CAMERA_LENS_SETTER(SetHFOVScale, mHFOVScale)
CAMERA_LENS_SETTER(SetAspectRatio, mAspectRatio)
CAMERA_LENS_SETTER(SetNearClip, mNearClip)
CAMERA_LENS_SETTER(SetFarClip, mFarClip)
#undef CAMERA_LENS_SETTER

void Camera::SetViewportRect(float x0, float x1, float y0, float y1, float z0, float z1) {
  const float rect[6] = {x0, x1, y0, y1, z0, z1};
  if (std::equal(rect, rect + 6, mViewportRect)) return;
  std::copy(rect, rect + 6, mViewportRect);
  mbProjectionDirty = mbFrustumDirty = true;
}

float Camera::GetAspectRatio() const {
  // A stored ratio of zero or less means that the scene viewport's ratio is used. The cached
  // projection of such a camera notices a new viewport shape only once it is marked dirty, as
  // InvalidateAll does.
  return mAspectRatio > 0.0f ? mAspectRatio : GetSceneViewportAspect();
}

void Camera::GetFieldOfView(float& horizontal, float& vertical) const {
  vertical = GetVerticalFOV();
  // The horizontal angle is a linear scaling of the vertical one and not the tangent relation: 0.6
  // rad at a ratio of 1.5 gives 0.9 rad.
  horizontal = vertical * GetAspectRatio();
}

// Top comes before bottom in this argument list, while MatrixOrthoOffCenterRH is given bottom
// first. Unlike the lens setters, this marks the caches dirty even when the values are unchanged.
void Camera::SetOrthographic(float left, float right, float top, float bottom, float nearClip, float farClip) {
  mOrthoLeft = left;
  mOrthoRight = right;
  mOrthoTop = top;
  mOrthoBottom = bottom;
  mOrthoNear = nearClip;
  mOrthoFar = farClip;
  mbOrthographic = true;
  mbProjectionDirty = mbFrustumDirty = true;
}

// --- Matrices --------------------------------------------------------------------------------

const Matrix4& Camera::GetViewMatrix() {
  if (mbViewDirty) {
    // The pose has to be current before ViewOf reads it; otherwise the view flag would be cleared
    // with an old pose built into the matrix.
    EnsureTransform();
    mViewMatrix = ViewOf(mTransform);
    mbViewDirty = false;
  }
  return mViewMatrix;
}

Matrix4 Camera::GetPreviousViewMatrix() const { return ViewOf(mPrevTransform); }

Matrix4 Camera::BuildProjectionMatrix(float nearClip, float farClip) const {
  // Equal clip distances would make the depth scaling divide by zero, so an equal pair such as 0
  // and 0 stands for the camera's own clip distances.
  if (nearClip == farClip) {
    nearClip = mNearClip;
    farClip = mFarClip;
  }
  if (mbOrthographic)
    return MatrixOrthoOffCenterRH(mOrthoLeft, mOrthoRight, mOrthoBottom, mOrthoTop, nearClip, farClip);
  return MatrixPerspectiveFovRH(GetVerticalFOV(), GetAspectRatio(), nearClip, farClip);
}

const Matrix4& Camera::GetProjectionMatrix() {
  if (mbProjectionDirty) {
    mProjectionMatrix = mbOrthographic ? BuildProjectionMatrix(mOrthoNear, mOrthoFar)
                                       : BuildProjectionMatrix(mNearClip, mFarClip);
    mbProjectionDirty = false;
  }
  return mProjectionMatrix;
}

float Camera::GetProjectedDepth(float distance) {
  const Matrix4& p = GetProjectionMatrix();
  // A point straight ahead is (0, 0, -distance, 1) in right-handed view space, so only the third
  // and fourth rows of the matrix contribute. With a perspective projection the near distance
  // gives 0 and the far distance 1.
  const float z = -distance * p.m[2][2] + p.m[3][2];
  const float w = -distance * p.m[2][3] + p.m[3][3];
  return z / w;
}

// --- Frustum ---------------------------------------------------------------------------------

const Frustum& Camera::GetFrustum() {
  if (!mbFrustumDirty) return mFrustum;
  EnsureTransform();
  Vector3 normals[Frustum::kPlaneCount];
  // Planes start in the pose's own space, looking along +Z, with normals pointing inward and
  // normal * -d lying on the plane: the near plane passes through (0, 0, mNearClip). The list is
  // positional and relies on the near plane being first and the far plane last. Perspective side
  // planes pass through the eye, so their d stays 0.
  float d[Frustum::kPlaneCount] = {-mNearClip, 0.0f, 0.0f, 0.0f, 0.0f, mFarClip};
  normals[Frustum::eNear] = Vector3(0, 0, 1);
  normals[Frustum::eFar] = Vector3(0, 0, -1);
  if (mbOrthographic) {
    normals[Frustum::eLeft] = Vector3(-1, 0, 0);
    normals[Frustum::eRight] = Vector3(1, 0, 0);
    normals[Frustum::eTop] = Vector3(0, -1, 0);
    normals[Frustum::eBottom] = Vector3(0, 1, 0);
    // The offsets are magnitudes, which takes left and bottom as negative and right and top as
    // positive. The pose's +X points to screen left, so left = -4 puts its plane at x = 4.
    d[Frustum::eLeft] = std::fabs(mOrthoLeft);
    d[Frustum::eRight] = std::fabs(mOrthoRight);
    d[Frustum::eTop] = std::fabs(mOrthoTop);
    d[Frustum::eBottom] = std::fabs(mOrthoBottom);
  } else {
    float h = 0.0f, v = 0.0f;
    GetFieldOfView(h, v);
    // The side planes turn by the linear half-angles H/2 and V/2.
    const float ch = std::cos(h * 0.5f), sh = std::sin(h * 0.5f);
    const float cv = std::cos(v * 0.5f), sv = std::sin(v * 0.5f);
    // At H = 90 degrees this normal is (-0.707, 0, 0.707), which makes points with x < z the inner
    // side.
    normals[Frustum::eLeft] = Vector3(-ch, 0, sh);
    normals[Frustum::eRight] = Vector3(ch, 0, sh);
    normals[Frustum::eTop] = Vector3(0, -cv, sv);
    normals[Frustum::eBottom] = Vector3(0, cv, sv);
  }
  const Matrix4 m = MatrixRotationTranslation(mTransform.mRot, mTransform.mTrans);
  for (int i = 0; i < Frustum::kPlaneCount; ++i) {
    // A point on the plane and the normal are moved to world space separately, and the constant is
    // worked out anew from both, so a positive distance still means inside.
    const Vector3 point = TransformProject(m, normals[i] * -d[i]);
    const Vector3 n = TransformDirection(m, normals[i]);
    mFrustum.mPlanes[i] = Plane{n.x, n.y, n.z, -Dot(point, n)};
  }
  mbFrustumDirty = false;
  return mFrustum;
}

void Camera::GetFrustumCornersView(float nearClip, float farClip, Vector3 corners[8]) const {
  if (nearClip == farClip) {
    nearClip = mNearClip;
    farClip = mFarClip;
  }
  // At a vertical angle of 90 degrees t is 1, so a near distance of 1 with a ratio of 2 gives yn =
  // 1 and xn = 2.
  const float t = std::tan(GetVerticalFOV() * 0.5f);
  const float a = GetAspectRatio();
  const float yn = t * nearClip, xn = yn * a, yf = t * farClip, xf = yf * a;
  // View space looks along -Z, unlike the pose space used in GetFrustum. Each face runs lower
  // left, upper left, upper right, lower right, with the near face first; GetFrustumCornersWorld
  // keeps the same order.
  corners[0] = Vector3(-xn, -yn, -nearClip);
  corners[1] = Vector3(-xn, yn, -nearClip);
  corners[2] = Vector3(xn, yn, -nearClip);
  corners[3] = Vector3(xn, -yn, -nearClip);
  corners[4] = Vector3(-xf, -yf, -farClip);
  corners[5] = Vector3(-xf, yf, -farClip);
  corners[6] = Vector3(xf, yf, -farClip);
  corners[7] = Vector3(xf, -yf, -farClip);
}

void Camera::GetFrustumCornersWorld(float nearClip, float farClip, Vector3 corners[8]) {
  const Matrix4 projection = BuildProjectionMatrix(nearClip, farClip);
  // The inverse carries clip-space corners back to the world, where clip z is 0 on the near face
  // and 1 on the far face. TransformProject's divide by w is needed here, as a perspective inverse
  // does not leave w at 1.
  const Matrix4 w = (GetViewMatrix() * projection).Inverse();
  static const Vector3 kClip[8] = {{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0},
                                   {-1, -1, 1}, {-1, 1, 1}, {1, 1, 1}, {1, -1, 1}};
  for (int i = 0; i < 8; ++i) corners[i] = TransformProject(w, kClip[i]);
}

bool Camera::IsBoxVisible(const BoundingBox& box, const Transform& transform, const Vector3& scale) {
  if (!mbCullObjects) return true;
  const Frustum& frustum = GetFrustum();
  const Matrix4 m = MatrixScaleRotationTranslation(scale, transform.mRot, transform.mTrans);
  Vector3 corners[8];
  for (int i = 0; i < 8; ++i) {
    // The bits of i choose minimum or maximum per axis: i = 5 (binary 101) takes max x, min y and
    // max z.
    const Vector3 local((i & 1) ? box.mMax.x : box.mMin.x, (i & 2) ? box.mMax.y : box.mMin.y,
                        (i & 4) ? box.mMax.z : box.mMin.z);
    corners[i] = TransformPoint(m, local);
  }
  // A box is rejected only when one plane has all eight corners outside. A box beyond a frustum
  // edge may have no such plane and still count as visible, so the test can keep too much but does
  // not drop a box that reaches inside.
  for (const Plane& plane : frustum.mPlanes) {
    bool allOutside = true;
    for (const Vector3& c : corners) {
      if (plane.Distance(c) > 0.0f) {
        allOutside = false;
        break;
      }
    }
    if (allOutside) return false;                           // on the plane counts as outside
  }
  return true;
}

// --- Screen conversions ------------------------------------------------------------------------

const Transform& Camera::ScreenTransform() {
  // A camera without an agent (or an agent without a node) has no node to
  // read: its own pose answers instead of a null dereference.
  if (mpAgent && mpAgent->GetNode()) return mpAgent->GetNode()->GetGlobalTransform();
  EnsureTransform();
  return mTransform;
}

float Camera::FocalLength(float height) const {
  // The distance in pixels from the eye to an image plane of this height: 1080 pixels at a
  // vertical angle of 90 degrees give 540.
  return (height * 0.5f) / std::tan(GetVerticalFOV() * 0.5f);
}

Vector3 Camera::WorldToScreen(const Vector3& world) {
  const Transform& pose = ScreenTransform();
  // For a unit quaternion the conjugate is the inverse rotation, so this is the point in the
  // pose's axes: +Z ahead, +Y up and +X to screen left.
  Vector3 c = Quaternion::RotateVector(world - pose.mTrans, pose.mRot.Conjugate());
  // A point level with the eye has no projection; the tiny negative depth avoids a division by
  // zero and places it just behind the camera.
  if (c.z == 0.0f) c.z = -0.000001f;
  float fw = 0.0f, fh = 0.0f;
  NormalisedViewport(fw, fh);
  const float f = FocalLength(fh);
  // With a 1920 by 1080 viewport, f = 540 and c = (1, 0, 2), x is (960 - 270) / 1920 = 0.359 and y
  // is 0.5. Points behind the camera also get an x and y, mirrored, so the sign of z has to be
  // read with them.
  return Vector3((fw * 0.5f - c.x * f / c.z) / fw, (fh * 0.5f - c.y * f / c.z) / fh, c.z);
}

Vector3 Camera::WorldToScreenInGameWindow(const Vector3& world) {
  if (!HasGameWindow()) return Vector3(0, 0, 0);
  return WorldToScreen(world);
}

Vector3 Camera::ScreenToWorld(float x, float y, float depth) {
  const Transform& pose = ScreenTransform();
  float fw = 0.0f, fh = 0.0f;
  NormalisedViewport(fw, fh);
  // Reverses WorldToScreen: at f = 540 and depth 2, an offset of 270 pixels from the centre
  // becomes 1 world unit. Depth is measured along the view axis, not along the ray.
  const float s = depth / FocalLength(fh);
  const Vector3 c((fw * 0.5f - x * fw) * s, (fh * 0.5f - y * fh) * s, depth);
  return Quaternion::RotateVector(c, pose.mRot) + pose.mTrans;
}

Vector3 Camera::ViewportToWorld(int32_t px, int32_t py, float depth) {
  if (!HasGameWindow()) return Vector3(0, 0, 0);
  int32_t w = 0, h = 0;
  GetSceneViewportSize(w, h);
  // A zero height would make the focal length zero and the scale below a division by it.
  if (w == 0 || h == 0) return Vector3(0, 0, 1);
  EnsureTransform();
  const float s = depth / FocalLength(static_cast<float>(h));
  const Vector3 c((static_cast<float>(w) * 0.5f - static_cast<float>(px)) * s,
                  (static_cast<float>(h) * 0.5f - static_cast<float>(py)) * s, depth);
  return Quaternion::RotateVector(c, mTransform.mRot) + mTransform.mTrans;
}

Vector3 Camera::ViewportToWorldDirection(int32_t px, int32_t py) {
  if (!HasGameWindow()) return Vector3(0, 0, 1);
  int32_t w = 0, h = 0;
  GetSceneViewportSize(w, h);
  if (w == 0 || h == 0) return Vector3(0, 0, 1);
  EnsureTransform();
  // Pixels outside the viewport are pulled to its edge, so the direction stays within the view.
  // The bounds include w and h because they are edges, not pixel indices.
  px = std::clamp(px, 0, w);
  py = std::clamp(py, 0, h);
  const Vector3 c(static_cast<float>(w) * 0.5f - static_cast<float>(px),
                  static_cast<float>(h) * 0.5f - static_cast<float>(py), FocalLength(static_cast<float>(h)));
  return NormaliseOrKeep(Quaternion::RotateVector(c, mTransform.mRot));
}

Vector3 Camera::WindowToWorld(int32_t x, int32_t y) {
  int32_t ox = 0, oy = 0;
  GetSceneViewportOffset(ox, oy);
  // The result is a unit direction from the camera, not a point, and inherits the clamping to the
  // viewport.
  return ViewportToWorldDirection(x - ox, y - oy);
}

Vector2 Camera::WindowToViewport(const Vector2& window) {
  int32_t ox = 0, oy = 0;
  GetSceneViewportOffset(ox, oy);
  return Vector2(window.x - static_cast<float>(ox), window.y - static_cast<float>(oy));
}

Vector2 Camera::LogicalToViewport(const Vector2& logical) {
  int32_t w = 0, h = 0;
  GetSceneViewportSize(w, h);
  // A logical x of 1.2 is clamped to 1 and lands on the right edge; an empty viewport gives (0,
  // 0).
  return Vector2(static_cast<float>(w) * std::clamp(logical.x, 0.0f, 1.0f),
                 static_cast<float>(h) * std::clamp(logical.y, 0.0f, 1.0f));
}

float Camera::GetPixelScale(const Vector3& world) {
  EnsureTransform();
  const Vector3 c = Quaternion::RotateVector(world - mTransform.mTrans, mTransform.mRot.Conjugate());
  float h = 0.0f, v = 0.0f;
  GetFieldOfView(h, v);
  // tan(H/2) times the depth is half the view's width at the point, so the result grows with
  // distance and is negative behind the camera.
  return std::tan(h * 0.5f) * c.z * 0.2f;
}

// --- Placement -----------------------------------------------------------------------------------

void Camera::SetPositionAndTarget(const Vector3& position, const Vector3& target) {
  // A camera with a node moves the node and takes its pose from there; a pose written straight
  // into mTransform would be lost at the next refresh.
  Node* node = mpAgent ? mpAgent->GetNode() : nullptr;
  if (node) {
    Vector3 local = position;
    if (Node* parent = node->GetParent()) {
      const Transform& p = parent->GetGlobalTransform();
      // Undoes the parent's pose, first its translation and then its rotation, to express the
      // world position in the parent's frame.
      local = Quaternion::RotateVector(position - p.mTrans, p.mRot.Conjugate());
    }
    node->SetLocalPosition(local);                          // invalidates: this camera is told
    // Comes after the move, so the node turns towards the target from its new position.
    node->FacePoint(target);
    return;
  }
  mTransform.mTrans = position;
  mTransform.mRot.SetDirection(NormaliseOrKeep(target - position));
  mbFrustumDirty = mbViewDirty = true;
}

void Camera::ResetWithProjection(const Matrix4& projection) {
  // With the flags cleared below, the getters hand back these values as they are. A later lens
  // change marks the projection dirty, and the given matrix is then replaced by one built from the
  // lens values.
  mTransform = Transform();
  mViewMatrix = Matrix4();
  mProjectionMatrix = projection;
  mbTransformDirty = mbFrustumDirty = mbViewDirty = mbProjectionDirty = false;
}

void Camera::InvalidateAll() {
  // Pose and view flags stay as they are, since neither depends on the lens or the viewport shape.
  LinkedList<Camera, 0>& list = GetList();
  for (Camera* c = list.GetHead(); c != nullptr; c = LinkedList<Camera, 0>::Next(c))
    c->mbProjectionDirty = c->mbFrustumDirty = true;
}
