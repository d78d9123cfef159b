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
// A module camera (CameraModule.cpp) also takes its lens, post-effect,
// depth-of-field and audio-override settings from the keys of its agent's
// property set ("module_camera.prop"); while it is its scene's active camera
// it hands its colour effect to the scene.
//
// Ownership: the agent's node owns a module camera; the renderer owns its own
// cameras. Ptr<Camera>, Ptr<Agent> and Ptr<Scene> hold no count. Every live
// camera is on one global list (walked by InvalidateAll).
// Threads: main thread only; nothing here locks or throws. Only attachment
// (the key callbacks) and a copy (its set of excluded agents) allocate.
#pragma once

#include <memory>

#include "containers/LinkedList.h"
#include "containers/Set.h"
#include "core/BoundingBox.h"
#include "core/Color.h"
#include "core/Frustum.h"
#include "core/Matrix4.h"
#include "core/Symbol.h"
#include "core/Transform.h"
#include "core/Vector.h"
#include "handles/Handle.h"
#include "handles/PropertySet.h"
#include "handles/Ptr.h"
#include "handles/WeakPointer.h"
#include "meta/MetaClassDescription.h"
#include "scene/Agent.h"
#include "scene/Node.h"
#include "scene/SceneForward.h"

class Camera;
class SoundReverbDefinition;
inline void PtrRefCountHook(Camera*, int) {}

// The sound layer's snapshot name, which a camera holds by pointer and knows
// by declaration only; freed where the name's class is complete
// (types/SceneKeyValueTypes.cpp).
template <int N> struct SoundEventName;
struct SoundEventNameDelete {
  void operator()(SoundEventName<1>* name) const;
};

class Camera : public WeakPointerID, public NodeListener, public ListNode<Camera, 0> {
 public:
  // Radians per degree of field of view for the vertical angle: three
  // quarters of pi/180, as the single-precision value with bits 0x3C567750.
  static constexpr float kVerticalRadiansPerDegree = 0.01308997f;

  Camera();                                                 // defaults; appended to the global list
  ~Camera() override;                                       // popped when pushed, unbound, unlinked
  Camera(const Camera&) = delete;
  Camera& operator=(const Camera&) = delete;
  // The description's copy: a fresh camera (on the global list, no agent,
  // no key callbacks) takes the source's lens, effect and cached settings.
  static void CopyConstruct(void* memory, const Camera& source);

  // --- The camera module (CameraModule.cpp) -------------------------------------------------
  // The module's create function: a camera on the agent's node when the
  // agent's property set inherits "module_camera.prop".
  static void CreateForAgent(Agent* agent, const Handle<PropertySet>& moduleProps);
  static int32_t CountBoundKeys();                          // the keys a camera binds at the current feature level
  // Follows the agent's node, binds the camera keys of its property set and
  // takes their values. Re-attaching first unbinds from the previous agent.
  void SetAgent(const Ptr<Agent>& agent);
  Ptr<Agent> GetAgent() const { return mpAgent; }
  void SetActive(Scene* scene, bool active);                // true hands the colour effect to the scene
  bool IsActive() const { return mbActive; }
  bool IsExcluded(const Symbol& agentName) const { return mExcludeAgents.count(agentName) != 0; }
  void GetDepthOfField(float& farDepth, float& nearDepth, float& farRamp, float& nearRamp) const;
  void ClearDelayMotionBlur();                              // the key "FX Delay Motion Blur" becomes false
  Ptr<Agent> GetAudioListenerOverride() const { return Ptr<Agent>(mpAudioListenerOverride.Get()); }
  Ptr<Agent> GetAudioPlayerOriginOverride() const { return Ptr<Agent>(mpAudioPlayerOriginOverride.Get()); }
  SoundEventName<1> GetAudioReverbSnapshotOverride() const;  // (SceneKeyValueTypes.cpp)
  Handle<SoundReverbDefinition> GetAudioReverbOverride() const { return mhAudioReverbOverride; }

  // Effect values the renderer reads.
  float GetFXRadialBlurInnerRadius() const { return mFXRadialBlurInnerRadius; }
  float GetFXRadialBlurOuterRadius() const { return mFXRadialBlurOuterRadius; }
  float GetFXRadialBlurIntensity() const { return mFXRadialBlurIntensity; }
  const Color& GetFXRadialBlurTint() const { return mFXRadialBlurTint; }
  float GetFXRadialBlurTintIntensity() const { return mFXRadialBlurTintIntensity; }
  float GetFXRadialBlurScale() const { return mFXRadialBlurScale; }
  bool IsFXMotionBlurActive() const { return mFXMotionBlurActive; }
  float GetFXMotionBlurIntensity() const { return mFXMotionBlurIntensity; }
  bool IsFXMotionBlurMovementThresholdActive() const { return mFXMotionBlurMovementThresholdActive; }
  float GetFXMotionBlurMovementThreshold() const { return mFXMotionBlurMovementThreshold; }
  bool IsFXMotionBlurRotationThresholdActive() const { return mFXMotionBlurRotationThresholdActive; }
  float GetFXMotionBlurRotationThreshold() const { return mFXMotionBlurRotationThreshold; }
  bool IsFXDelayMotionBlur() const { return mFXDelayMotionBlur; }

  // Key callbacks (besides the lens setters below). Each leaves the member
  // alone when the key's value is of another type.
  void SetPushed(bool pushed);                              // pushes on / pops from the scene's default layer
  void SetExcludeAgents(const Set<Symbol>& agents);
  void SetFXColorActive(bool active);                       // handed to the scene while active
  void SetFXColor(const Color& color);
  void SetFXColorOpacity(float opacity);
  void SetFXRadialBlurIntensity(float intensity);           // clamped to [0, 2]
  void SetFXRadialBlurInnerRadius(float radius);            // [0, 1]; kept below the outer radius
  void SetFXRadialBlurOuterRadius(float radius);            // [0, 1]; kept above the inner radius
  void SetFXRadialBlurTintIntensity(float intensity);       // clamped to [0, 2]
  void SetFXRadialBlurScale(float scale);                   // negative becomes 0
  void SetAudioListenerOverride(const String& agentName);   // an agent of the camera's scene, or none
  void SetAudioPlayerOriginOverride(const String& agentName);
  void SetAudioReverbSnapshotOverride(const SoundEventName<1>& snapshot);  // the kind stays 1 (SceneKeyValueTypes.cpp)
  void CopyAudioReverbSnapshotOverride(const Camera& source);  // a name of its own, or none (SceneKeyValueTypes.cpp)
  void SetAudioReverbOverride(Handle<SoundReverbDefinition> definition) { mhAudioReverbOverride = definition; }
  template <class T, T Camera::*kMember>
  void Store(const T& value) { this->*kMember = value; }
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
  // The camera's own viewport rectangle, six fractions: x from and to, y
  // from and to, depth from and to. A camera that a frame makes for a view
  // without one covers the whole target (0, 1, 0, 1, 0, 1); others keep
  // all zeros (unset).
  void SetViewportRect(float x0, float x1, float y0, float y1, float z0, float z1);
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
  Set<Symbol> mExcludeAgents;                               // agents this camera does not draw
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
  float mViewportRect[6] = {};
  bool mbOrthographic = false;
  float mOrthoLeft = 0.0f, mOrthoRight = 1.0f, mOrthoBottom = 0.0f, mOrthoTop = 1.0f;
  float mOrthoNear = 0.0f, mOrthoFar = 1.0f;
  bool mFXColorActive = false;
  Color mFXColor = Color(0.0f, 0.0f, 0.0f, 1.0f);
  float mFXColorOpacity = 0.0f;
  float mExposure = 0.0f;
  bool mFXLevelsActive = false;
  float mFXLevelsBlack = 0.0f;
  float mFXLevelsWhite = 1.0f;
  float mFXLevelsIntensity = 1.0f;
  bool mFXRadialBlurActive = false;
  float mFXRadialBlurInnerRadius = 0.0f;
  float mFXRadialBlurOuterRadius = 1.0f;
  float mFXRadialBlurIntensity = 0.0f;
  Color mFXRadialBlurTint = Color(0.0f, 0.0f, 0.0f, 1.0f);
  float mFXRadialBlurTintIntensity = 0.0f;
  float mFXRadialBlurScale = 0.0f;
  bool mFXMotionBlurActive = false;
  float mFXMotionBlurIntensity = 0.0f;
  bool mFXMotionBlurMovementThresholdActive = false;
  float mFXMotionBlurMovementThreshold = 0.0f;
  bool mFXMotionBlurRotationThresholdActive = false;
  float mFXMotionBlurRotationThreshold = 0.0f;
  bool mFXDelayMotionBlur = false;
  float mDOFNear = 2.0f;
  float mDOFFar = 4.0f;
  float mDOFNearRamp = 1.0f;
  float mDOFFarRamp = 4.0f;
  bool mbDOFEnabled = false;
  // The overrides follow their agents weakly: a destroyed agent reads null.
  WeakPtr<Agent> mpAudioListenerOverride;
  WeakPtr<Agent> mpAudioPlayerOriginOverride;
  // "Audio Reverb Override": bound only when the agent's set has the key at
  // attachment (own or inherited).
  Handle<SoundReverbDefinition> mhAudioReverbOverride;
  // Null reads as the empty name of kind 1.
  std::unique_ptr<SoundEventName<1>, SoundEventNameDelete> mAudioReverbSnapshotOverride;

 private:
  float GetVerticalFOV() const { return mHFOV * mHFOVScale * kVerticalRadiansPerDegree; }
  void EnsureTransform() { if (mbTransformDirty) RefreshTransform(); }
  const Transform& ScreenTransform();                       // the node's world pose, or mTransform
  Scene* AgentScene() const;                                // the agent's scene now (null once it is gone)
  void Unbind();                                            // removes this camera's key callbacks
  float FocalLength(float height) const;                    // (h/2) / tan(V/2), pixels
};

template <> struct MetaTypeName<Camera> { static constexpr MetaName kName{"Camera"}; };
template <> struct MetaTypeName<WeakPtr<Camera>> { static constexpr MetaName kName{"WeakPtr<Camera>"}; };
// The element of the lists of camera references: no flags, no members; a
// copy shares the weak slot, a destroyed reference lets go of it.
template <> struct MetaBuilder<WeakPtr<Camera>> {
  static void BuildTypeDescription(MetaClassDescription&) {}
};

// Members mpAgent, mHFOV, mHFOVScale, mNearClip, mFarClip, the depth-of-field
// members and the colour, levels and radial-blur members. All five object
// operations; Construct and Copy do nothing for a null address, and Copy
// makes a fresh camera that takes the source's settings (Camera::CopyConstruct).
template <> struct MetaBuilder<Camera> {
  static const MetaObjectOperations kOperations;
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};
