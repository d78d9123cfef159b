// Camera: one view into a scene. Holds the lens (field of view, aspect, clip
// distances, orthographic box), caches the view matrix, the projection matrix
// and the world-space frustum behind dirty flags, tests placed boxes against
// the frustum and converts between world and screen positions.
//
// Camera space: the camera looks along its local +Z with local +Y up; a point
// at positive local x is drawn on the left half of the screen. Normalised
// screen coordinates run from (0, 0) at the viewport's top-left to (1, 1) at
// its bottom-right. Matrices are row-vector, right-handed: the view matrix
// maps the camera's forward axis to view-space -Z, depth runs 0 (near) to 1
// (far).
//
// A camera with an agent follows the world transform of the agent's node (it
// listens to that node); a camera without an agent keeps its own transform.
//
// Ownership: the agent's node owns a module camera; the renderer owns its own
// cameras. Ptr<Camera>, Ptr<Agent> and Ptr<Scene> hold no count. Every live
// camera is on one global list (walked by InvalidateAll).
// Threads: main thread only; nothing here locks, allocates or throws.
#pragma once

#include "containers/LinkedList.h"
#include "core/BoundingBox.h"
#include "core/Frustum.h"
#include "core/Matrix4.h"
#include "core/Transform.h"
#include "core/Vector.h"
#include "handles/Ptr.h"
#include "handles/WeakPointer.h"
#include "meta/MetaClassDescription.h"
#include "scene/Node.h"
#include "scene/SceneForward.h"

class Camera;
inline void PtrRefCountHook(Camera*, int) {}

class Camera : public WeakPointerID, public NodeListener, public ListNode<Camera, 0> {
 public:
  // Radians per degree of field of view for the vertical angle: three
  // quarters of pi/180, as the single-precision value with bits 0x3C567750.
  static constexpr float kVerticalRadiansPerDegree = 0.01308997f;

  Camera();                                                 // defaults; appended to the global list
  ~Camera() override;                                       // unlinked, stops listening
  Camera(const Camera&) = delete;
  Camera& operator=(const Camera&) = delete;

  // Provisional: attachment only follows the agent's node and takes its
  // scene; the property keys (lens, effects, push, callbacks) come with the
  // camera module.
  void SetAgent(const Ptr<Agent>& agent);
  Ptr<Agent> GetAgent() const { return mpAgent; }
  void OnNodeChanged() override;                            // transform, frustum and view go stale
  void RefreshTransform();                                  // mTransform = the agent's world transform
  void StorePreviousTransform() { mPrevTransform = mTransform; }

  // Lens setters: an unchanged value touches nothing; otherwise the
  // projection and the frustum go stale.
  void SetHFOV(float value);
  void SetHFOVScale(float value);
  void SetAspectRatio(float value);
  void SetNearClip(float value);
  void SetFarClip(float value);
  float GetAspectRatio() const;                             // mAspectRatio above 0, else the viewport's
  void GetFieldOfView(float& horizontal, float& vertical) const;  // radians; H = V * aspect
  void SetOrthographic(float left, float right, float top, float bottom, float nearClip, float farClip);

  const Matrix4& GetViewMatrix();
  Matrix4 GetPreviousViewMatrix() const;                    // of mPrevTransform, every call
  Matrix4 BuildProjectionMatrix(float nearClip, float farClip) const;  // equal: the camera's clips
  const Matrix4& GetProjectionMatrix();
  float GetProjectedDepth(float distance);                  // depth-buffer value at that distance
  const Frustum& GetFrustum();
  void GetFrustumCornersView(float nearClip, float farClip, Vector3 corners[8]) const;
  void GetFrustumCornersWorld(float nearClip, float farClip, Vector3 corners[8]);
  bool IsBoxVisible(const BoundingBox& box, const Transform& transform, const Vector3& scale);

  // Screen x, y (normalised) and the camera-space depth. A camera without an
  // agent (or whose agent has no node) uses its own transform.
  Vector3 WorldToScreen(const Vector3& world);
  Vector3 WorldToScreenInGameWindow(const Vector3& world);  // (0, 0, 0) while no game window exists
  Vector3 ScreenToWorld(float x, float y, float depth);
  Vector3 ViewportToWorld(int32_t px, int32_t py, float depth);
  Vector3 ViewportToWorldDirection(int32_t px, int32_t py);
  Vector3 WindowToWorld(int32_t x, int32_t y);
  static Vector2 WindowToViewport(const Vector2& window);
  static Vector2 LogicalToViewport(const Vector2& logical);
  float GetPixelScale(const Vector3& world);                // tan(H/2) * camera depth * 0.2

  void SetPositionAndTarget(const Vector3& position, const Vector3& target);
  void ResetWithProjection(const Matrix4& projection);      // identity pose, all flags cleared
  static void InvalidateAll();                              // every camera's projection and frustum
  static LinkedList<Camera, 0>& GetList();                  // every live camera, oldest first

  // Members in declaration order.
  Ptr<Agent> mpAgent;                                       // null for a camera without agent
  Ptr<Scene> mpScene;                                       // the agent's scene
  bool mbCullObjects = true;                                // frustum culling on
  bool mbPushed = false;
  bool mbActive = false;
  Frustum mFrustum;                                         // all zero
  Transform mTransform;                                     // cached world pose
  Transform mPrevTransform;                                 // pose of the previous rendered frame
  Matrix4 mViewMatrix;                                      // identity
  Matrix4 mProjectionMatrix;                                // identity
  bool mbTransformDirty = false;
  bool mbFrustumDirty = true;
  bool mbViewDirty = true;
  bool mbProjectionDirty = true;
  float mAspectRatio = 0.0f;                                // 0 or less: the viewport's
  float mHFOV = -1.0f;                                      // degrees
  float mHFOVScale = 1.0f;
  float mNearClip = -1.0f;
  float mFarClip = -1.0f;
  bool mbOrthographic = false;
  float mOrthoLeft = 0.0f, mOrthoRight = 1.0f, mOrthoBottom = 0.0f, mOrthoTop = 1.0f;
  float mOrthoNear = 0.0f, mOrthoFar = 1.0f;
  // Provisional: the exclude set and the post-effect, depth-of-field and
  // audio-override members come with the camera module.

 private:
  float GetVerticalFOV() const { return mHFOV * mHFOVScale * kVerticalRadiansPerDegree; }
  void EnsureTransform() { if (mbTransformDirty) RefreshTransform(); }
  const Transform& ScreenTransform();                       // the node's world pose, or mTransform
  float FocalLength(float height) const;                    // (h/2) / tan(V/2), pixels
};

template <> struct MetaTypeName<Camera> { static constexpr MetaName kName{"Camera"}; };

// Found by type on an agent node's object list, and deleted through it.
// Provisional: the described members (the agent, the lens, the effect
// settings) come with the camera module's keys.
template <> struct MetaBuilder<Camera> {
  static void BuildTypeDescription(MetaClassDescription&) {}
};
