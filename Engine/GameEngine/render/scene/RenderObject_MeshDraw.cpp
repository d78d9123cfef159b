// RenderObject_Mesh: recording the object into a frame: world matrices,
// per-view culling and entries, the motion-blur memory, then every triangle
// set of every instance into the passes of the views that see it.
#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>
#include <type_traits>

#include "animation/skeleton/SkeletonInstance.h"
#include "core/LinearHeap.h"
#include "platform/base/FrameTimer.h"
#include "platform/base/ProgramServices.h"
#include "render/device/MaterialParameters.h"
#include "render/device/R7EffectBinary.h"
#include "render/device/R7EffectManager.h"
#include "render/device/R7EffectParameterBuffer.h"
#include "render/device/R7EffectTypes.h"
#include "render/device/R7Texture.h"
#include "render/device/R7VertexArray.h"
#include "render/device/R7VertexBuffer.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderFrameUpdateList.h"
#include "render/device/RenderThread.h"
#include "render/device/StaticRenderResources.h"
#include "render/scene/EffectParameterPackers.h"
#include "render/scene/ObjectLightEnvironment.h"
#include "render/scene/RenderFrame.h"
#include "render/scene/RenderFrameHeap.h"
#include "render/scene/RenderInst.h"
#include "render/scene/RenderObjectHooks.h"
#include "render/scene/RenderObject_Mesh.h"
#include "render/scene/RenderTexture.h"
#include "render/scene/RenderParameterBlocks.h"
#include "render/scene/RenderScene.h"
#include "render/scene/RenderSortKey.h"
#include "render/scene/RenderView.h"
#include "scene/Agent.h"
#include "scene/Camera.h"
#include "scene/LightGroup.h"
#include "scene/Scene.h"

namespace {

constexpr int32_t kPassPreZ = 1;
constexpr int32_t kPassShadowMap = 8;
constexpr int32_t kMotionBlurHoldFrames = 40;

using TS = D3DMesh::TriangleSet;

// Feature bits of the mesh effect group.
constexpr uint32_t kFeatureAO = 0x100000;      // "_AO"
constexpr uint32_t kFeatureBrush = 0x200000;   // "_BRUSH"
constexpr uint32_t kFeatureCube = 0x400000;    // "_CUBE"
constexpr uint32_t kFeatureGlow = 0x800000;    // "_GLOW"

bool HasPass(uint32_t mask, int32_t kind) { return (mask >> kind) & 1u; }

// A draw's own tables: the object's, a view entry's, a set's and a render
// texture's.
constexpr int32_t kMaxOwnTables = 8;
// BufferScene: its size in floats and where the fog colour and the fog
// parameters lie in it.
constexpr int32_t kSceneBlockFloats = 16;
constexpr int32_t kSceneFogColour = 4;
constexpr int32_t kSceneFogParams = 12;
// A triangle-set flag without a name in the set's flag list: the set takes
// no rim light.
constexpr uint32_t kSetFlagNoRim = 0x8000000;

// Appends the chain's tables, oldest first; false when they do not fit.
bool AppendChainTables(const EffectParameterChain& chain, EffectParameterTable** tables, int32_t& count) {
  const int32_t depth = chain.GetDepth();
  if (count + depth > kMaxOwnTables) return false;
  int32_t i = count + depth;
  for (const EffectParameterChain* c = &chain; c && c->mpTable; c = c->mpParent) tables[--i] = c->mpTable;
  count += depth;
  return true;
}

bool IsAlphaTestedMode(int32_t mode) { return mode == 2 || mode == 3 || mode == 4 || (mode >= 10 && mode <= 14); }

// A world plane in the space of an object whose points reach the world
// through `m` (row vectors): the plane of the point p·m.
Plane PlaneToObjectSpace(const Plane& p, const Matrix4& m) {
  const float n[4] = {p.a, p.b, p.c, p.d};
  float r[4];
  for (int32_t i = 0; i < 4; ++i) r[i] = m.m[i][0] * n[0] + m.m[i][1] * n[1] + m.m[i][2] * n[2] + m.m[i][3] * n[3];
  return Plane{r[0], r[1], r[2], r[3]};
}


// Bit for bit (a changed sign of zero or a NaN counts as a change).
template <class T>
bool SameBits(const T& a, const T& b) {
  // Whole 64-bit words where the size allows (the compiler compares them a
  // vector at a time), else 32-bit ones.
  using Word = std::conditional_t<sizeof(T) % sizeof(uint64_t) == 0, uint64_t, uint32_t>;
  static_assert(sizeof(T) % sizeof(Word) == 0, "whole words");
  const auto* p = reinterpret_cast<const unsigned char*>(&a);
  const auto* q = reinterpret_cast<const unsigned char*>(&b);
  Word difference = 0;
  for (size_t i = 0; i < sizeof(T); i += sizeof(Word)) {
    Word x, y;
    std::memcpy(&x, p + i, sizeof(x));
    std::memcpy(&y, q + i, sizeof(y));
    difference |= x ^ y;
  }
  return difference == 0;
}

bool SameObjectParams(const RenderObjectParams& a, const RenderObjectParams& b) {
  return SameBits(a.mPrevWorld[0], b.mPrevWorld[0]) && SameBits(a.mPrevWorld[1], b.mPrevWorld[1]) &&
         a.mBrushScale == b.mBrushScale && a.mBrushNearDetail == b.mBrushNearDetail &&
         a.mBrushFarDetail == b.mBrushFarDetail && a.mbBrushScaleBoost == b.mbBrushScaleBoost &&
         a.mbNoVertexBrushScale == b.mbNoVertexBrushScale &&
         a.mbReceiveShadowsDoubleSided == b.mbReceiveShadowsDoubleSided;
}

// The light buffer a triangle set reads: its light-group instance's buffer
// for sets without or with a light map; null when it has none.
R7EffectParameterBuffer* FindLightBuffer(RenderObject_Mesh& object, const D3DMesh::TriangleSet& set,
                                         const RenderObject_Mesh::TriangleSetInstance& s) {
  const int32_t index = s.mLightGroupInstanceIndex;
  if (index < 0 || index >= object.mLightGroupInstances.GetSize()) return nullptr;
  const int32_t block = set.mTxIndex[1] >= 0 ? LightGroupInstance::eBlock_LightMap : LightGroupInstance::eBlock_Normal;
  return object.mLightGroupInstances[index].GetLightBuffer(block, false);
}

// Whether some drawn triangle set has no light buffer of its own: it reads
// the object's ambient-only lights.
bool SomeSetLacksLights(RenderObject_Mesh& object) {
  bool lacks = false;
  auto scan = [&](RenderObject_Mesh::MeshInstance& instance) {
    D3DMesh* mesh = instance.mbVisible ? instance.GetMesh() : nullptr;
    if (!mesh) return;
    for (int32_t i = 0; i < instance.mTriangleSets.GetSize() && !lacks; ++i)
      lacks = i >= mesh->mTriangleSets.GetSize() ||
              !FindLightBuffer(object, mesh->mTriangleSets[i], instance.mTriangleSets[i]);
  };
  scan(object.mBaseMeshInstance);
  for (RenderObject_Mesh::MeshInstance& instance : object.mMeshInstanceList) scan(instance);
  return lacks;
}

// Brings the object's frame-table template up to date: "BufferObject" from
// the drawing matrix with the render scale and the object's values, and
// "BufferLights" holding the scene's ambient colour while some set needs
// it. Each block is rewritten only when its inputs differ from the last
// write. False when no template could be made.
template <class ScaledFn>
bool WriteObjectFrameTable(RenderObject_Mesh& o, Scene* scene, bool fallbackLights, const Matrix4& drawing,
                           ScaledFn scaledDrawing, const RenderObjectParams& params) {
  const uint64_t ids = (uint64_t(1) << BufferObject) | (fallbackLights ? uint64_t(1) << BufferLights : 0);
  if (!o.mObjectFrameTable.IsBuilt(ids)) {
    if (!o.mObjectFrameTable.Build(ids, ids)) return false;
    o.mbObjectBlockValid = false;
  }
  const bool stale = !o.mbObjectBlockValid;
  if (stale || (o.GetDirtyFlags() & RenderObject_Mesh::eDirty_Object) || !SameBits(o.mObjectBlockWorld, drawing) ||
      !(o.mObjectBlockScale == o.mRenderScale) || !SameObjectParams(o.mObjectBlockParams, params)) {
    if (float* block = o.mObjectFrameTable.GetBlock(BufferObject))
      RenderInst::SetWorldMatrixParams(block, scaledDrawing(), params);
    o.mObjectBlockWorld = drawing;
    o.mObjectBlockScale = o.mRenderScale;
    o.mObjectBlockParams = params;
  }
  if (float* lights = o.mObjectFrameTable.GetBlock(BufferLights)) {
    Color ambient = scene ? scene->mAmbientColor : Color(0.0f, 0.0f, 0.0f, 1.0f);
    if (RenderDevice::GetRenderPrefs().mbGammaCorrect) ambient.GammaToLinear();
    ambient.a = 1.0f;
    const Color& last = o.mObjectBlockAmbient;
    if (stale || last.r != ambient.r || last.g != ambient.g || last.b != ambient.b || last.a != ambient.a) {
      ClearObjectLightEnvironment(lights, ambient);
      o.mObjectBlockAmbient = ambient;
    }
  }
  o.mbObjectBlockValid = true;
  return true;
}
}  // namespace

// --- Camera facing ----------------------------------------------------------------------------------

bool RenderObject_Mesh::GetCameraFacingMatrix(int32_t type, const Quaternion& camera, const Quaternion& object,
                                              Matrix4& out) {
  switch (type) {
    case 0: out = MatrixFaceCamera(camera); return true;
    case 1: out = MatrixFaceCameraUpright(camera); return true;
    case 2: out = MatrixFaceCameraAxis(camera, object); return true;
    default: return false;  // any other value: no camera facing
  }
}

// --- Culling --------------------------------------------------------------------------------------

bool RenderObject_Mesh::IsOutside(const Plane planes[6], const Sphere& sphere, const BoundingBox& box,
                                  float maxScale) {
  for (int32_t i = 0; i < 6; ++i)
    if (planes[i].Distance(sphere.mCenter) < -(sphere.mRadius * maxScale)) return true;
  const Vector3& a = box.mMin;
  const Vector3& b = box.mMax;
  const Vector3 corners[8] = {{a.x, a.y, a.z}, {a.x, a.y, b.z}, {a.x, b.y, b.z}, {a.x, b.y, a.z},
                              {b.x, a.y, a.z}, {b.x, a.y, b.z}, {b.x, b.y, b.z}, {b.x, b.y, a.z}};
  for (int32_t i = 0; i < 6; ++i) {
    bool anyInside = false;
    for (const Vector3& c : corners) {
      if (planes[i].Distance(c) > 0.0f) {
        anyInside = true;
        break;
      }
    }
    if (!anyInside) return true;
  }
  return false;
}

// --- Skinned bounds of an object not seen ----------------------------------------------------------

const Matrix4* RenderObject_Mesh::FindRootMatrix(const SkeletonInstance& skeleton) {
  static const Symbol kRoot("root");
  const Matrix4* bones = skeleton.GetBoneMatrices();
  const int32_t joint = bones ? skeleton.FindNodeIndex(kRoot) : -1;
  return joint >= 0 ? &bones[joint] : nullptr;
}

void RenderObject_Mesh::MoveBoundsWithRoot(const SkeletonInstance& skeleton) {
  const Matrix4* root = FindRootMatrix(skeleton);
  if (!root) {
    mbBoundsRootKnown = false;
    return;
  }
  if (mbBoundsRootKnown && !SameBits(*root, mBoundsRootMatrix)) {
    // A point of the old box keeps its place relative to the root: taken
    // back through the old root matrix, then out through the new one (the
    // old root's turn about its position, then its move). All eight corners
    // are carried, so a turned box still holds what the old one held.
    const Matrix4 change = MatrixInverseGaussJordan(mBoundsRootMatrix) * *root;
    const Vector3& a = mAnimatedBoundingBox.mMin;
    const Vector3& b = mAnimatedBoundingBox.mMax;
    BoundingBox moved(Vector3(FLT_MAX, FLT_MAX, FLT_MAX), Vector3(-FLT_MAX, -FLT_MAX, -FLT_MAX));
    for (int32_t i = 0; i < 8; ++i) {
      const Vector3 corner = TransformPoint(change, Vector3(i & 1 ? b.x : a.x, i & 2 ? b.y : a.y, i & 4 ? b.z : a.z));
      moved.mMin = Vector3(std::min(moved.mMin.x, corner.x), std::min(moved.mMin.y, corner.y),
                           std::min(moved.mMin.z, corner.z));
      moved.mMax = Vector3(std::max(moved.mMax.x, corner.x), std::max(moved.mMax.y, corner.y),
                           std::max(moved.mMax.z, corner.z));
    }
    mAnimatedBoundingBox = moved;
    mBoundsPoseStamp = 0;
  }
  mBoundsRootMatrix = *root;
  mbBoundsRootKnown = true;
}

// --- Motion blur ------------------------------------------------------------------------------------

bool RenderObject_Mesh::UpdateVelocity(Camera* camera) {
  if (!camera || !mbMotionBlurEnabled) return false;
  bool on = camera->IsFXMotionBlurActive();
  // A cut: another camera, or this one jumped or turned too far since the
  // pose it was last drawn from. Velocity measured across a cut would smear
  // the whole picture, so it stays off while the new view settles.
  bool cut = camera != mpMotionBlurCamera.Get();
  if (camera->mbTransformDirty) camera->RefreshTransform();
  const Transform& now = camera->mTransform;
  const Transform& before = camera->mPrevTransform;
  if (camera->IsFXMotionBlurMovementThresholdActive() &&
      (now.mTrans - before.mTrans).Length() > camera->GetFXMotionBlurMovementThreshold())
    cut = true;
  if (camera->IsFXMotionBlurRotationThresholdActive()) {
    // The turn's cosine, either way round, is held against the threshold in
    // radians: a threshold of a radian or more cuts in every frame.
    const Vector3 axis(0.0f, 0.0f, 1.0f);
    const Vector3 f0 = Quaternion::RotateVector(axis, now.mRot);
    const Vector3 f1 = Quaternion::RotateVector(axis, before.mRot);
    const float d = std::fabs(Dot(f0, f1));
    const float degrees = std::min(std::fabs(camera->GetFXMotionBlurRotationThreshold()), 180.0f);
    if (d < degrees * 3.14159265f / 180.0f) cut = true;
  }
  if (cut) {
    on = false;
    mMotionBlurHold = kMotionBlurHoldFrames;
  }
  if (mMotionBlurHold > 0) {
    --mMotionBlurHold;
    on = false;
  }
  return on;
}

// --- The frame --------------------------------------------------------------------------------------

void RenderObject_Mesh::RenderFrame(RenderObjectSubmitContext* context) {
  if (!mbDraw || !context || !context->mpFrame || !ProgramServices::HasGameWindow()) return;
  PrepareToDraw();
  if (mMeshInstanceList.GetSize() == 0 && !mBaseMeshInstance.GetMesh()) return;
  LinearHeap* heap = context->mpFrame->GetHeap();
  Scene* scene = mpScene.get();

  // World matrices: two frames after each node change take the transform.
  // The agent's transform is read only by the steps that use it.
  Transform agentTransform = mWorldTransform;
  bool agentTransformRead = false;
  auto readAgentTransform = [&]() -> const Transform& {
    if (!agentTransformRead && mpAgent && mpAgent->GetNode()) agentTransform = mpAgent->GetWorldTransform();
    agentTransformRead = true;
    return agentTransform;
  };
  if (mTransformState > 0) UpdateWorldTransform(readAgentTransform());

  // Skinned bounds: from the bones for an object seen last frame, once per
  // frame; an object not seen poses its skeleton and moves its old box with
  // the root, which costs no walk over the bones.
  SkeletonInstance* skeleton = GetSkeletonInstance();
  if (skeleton && FrameTimer::Get().GetFrameNumber() != mBoundsFrame) {
    if (mbVisibleLastFrame) {
      UpdateSkinnedBounds(skeleton, false);
    } else {
      PoseSkeleton(*skeleton);
      MoveBoundsWithRoot(*skeleton);
      mBoundsFrame = FrameTimer::Get().GetFrameNumber();
    }
  }
  // The root's bone matrix goes first into the drawing matrix, so the
  // object's bounds, culling and unskinned sets follow the root; skinned
  // bones, which hold the root already, are packed relative to it.
  Matrix4 drawing = mWorldMatrix;
  Matrix4 rootInverse;
  const Matrix4* root = skeleton ? FindRootMatrix(*skeleton) : nullptr;
  if (root) {
    drawing = *root * mWorldMatrix;
    rootInverse = MatrixInverseGaussJordan(*root);
  }

  // Fog: the scene's, unless the object overrides it with other values.
  bool fogOn = scene && scene->mbFogEnabled;
  float fogNear = scene ? scene->mFogNearPlane : 0.0f;
  float fogFar = scene ? scene->mFogFarPlane : 0.0f;
  bool fogOverridden = false;
  if (mbFogOverride && (mbFogEnabled != fogOn || mFogNearPlane != fogNear || mFogFarPlane != fogFar)) {
    fogOn = mbFogEnabled;
    fogNear = mFogNearPlane;
    fogFar = mFogFarPlane;
    fogOverridden = true;
  }

  // The object's table for this frame: its world matrix and brush values,
  // and the ambient-only lights of sets without a light-group block. The
  // blocks are rewritten only when what they are made from has changed.
  RenderObjectParams objectParams;
  objectParams.mPrevWorld[0] = MatrixScaling(mRenderScale.x, mRenderScale.y, mRenderScale.z);
  objectParams.mPrevWorld[1] = mPrevWorldMatrix;
  objectParams.mBrushScale = mBrushScale;
  objectParams.mBrushNearDetail = mBrushNearDetailBias;
  objectParams.mBrushFarDetail = mBrushFarDetailBias;
  objectParams.mbBrushScaleBoost = mbBrushForceEnable;
  objectParams.mbNoVertexBrushScale = mbBrushScaleByVertex;
  objectParams.mbReceiveShadowsDoubleSided = mbRecieveShadowsDoublesided;
  auto scaledDrawing = [&] { return MatrixScaling(mRenderScale.x, mRenderScale.y, mRenderScale.z) * drawing; };
  if (!WriteObjectFrameTable(*this, scene, SomeSetLacksLights(*this), drawing, scaledDrawing, objectParams)) return;
  EffectParameterChain objectChain;
  EffectParameterTable* objectTable = mObjectFrameTable.CopyToFrame(objectChain, heap);
  if (!objectTable) return;

  // The views.
  const int32_t viewCount = GetViewCount();
  ViewEntry* entries = viewCount > 0 ? static_cast<ViewEntry*>(heap->Alloc(sizeof(ViewEntry) * viewCount, 16)) : nullptr;
  int32_t entryCount = 0;
  int32_t mainEntry = -1;
  Camera* mainCamera = nullptr;
  // The nearest main view asks for the textures, whether or not it sees the object.
  Camera* streamingCamera = nullptr;
  float streamingDepth = 0.0f;
  bool seenByCamera = false;
  const bool linearDepth = RenderDevice::IsFeatureEnabled(RenderDevice::eFeature_LinearDepth);
  // Culling answers are worked out again only for what moved: the object
  // (drawing matrix, bounds) or a view's camera.
  if (!SameBits(mCullWorld, drawing) || !SameBits(mCullSphere, mLocalBoundingSphere) ||
      !SameBits(mCullBox, mLocalBoundingBox) || !SameBits(mCullMaxScale, mMaxRenderScale)) {
    for (CullMemo& memo : mCullMemos) memo.mbValid = false;
    mCullWorld = drawing;
    mCullSphere = mLocalBoundingSphere;
    mCullBox = mLocalBoundingBox;
    mCullMaxScale = mMaxRenderScale;
  }
  int32_t viewOrdinal = 0;
  for (const ViewBlock* block = GetViewBlocks(); block && entries; block = block->mpNext) {
    const int32_t used = block == GetViewBlocks() ? GetViewSlotCount() : kViewsPerBlock;
    for (int32_t v = 0; v < used; ++v) {
      RenderView* view = block->mpViews[v];
      Camera* camera = view ? view->GetCamera() : nullptr;
      if (!camera) continue;
      const bool main = view->GetParams().mViewKind == 0;
      const bool cullTest = mbCulling && view->GetParams().mbObjectFlag;
      const Frustum& frustum = camera->GetFrustum();
      const Matrix4& viewMatrix = camera->GetViewMatrix();
      // The planes go straight into the next entry, which a culled view
      // leaves free for the next one.
      ViewEntry& e = *new (&entries[entryCount]) ViewEntry();
      CullMemo* memo = viewOrdinal < kCullMemoCount ? &mCullMemos[viewOrdinal] : nullptr;
      ++viewOrdinal;
      float depth;
      auto offerStreaming = [&](float viewDepth) {
        if (main && (!streamingCamera || viewDepth < streamingDepth)) {
          streamingCamera = camera;
          streamingDepth = viewDepth;
        }
      };
      if (memo && memo->mbValid && memo->mpCamera == camera && memo->mbCullTest == cullTest &&
          SameBits(memo->mFrustum, frustum.mPlanes) && SameBits(memo->mView, viewMatrix)) {
        offerStreaming(memo->mDepth);
        if (memo->mbOutside) continue;
        std::memcpy(e.mPlanes, memo->mPlanes, sizeof(e.mPlanes));
        depth = memo->mDepth;
      } else {
        for (int32_t i = 0; i < 6; ++i) e.mPlanes[i] = PlaneToObjectSpace(frustum.mPlanes[i], drawing);
        const bool outside = cullTest && IsOutside(e.mPlanes, mLocalBoundingSphere, mLocalBoundingBox, mMaxRenderScale);
        const Vector3 centre = TransformPoint(drawing, mLocalBoundingSphere.mCenter);
        depth = -TransformPoint(viewMatrix, centre).z;
        if (memo) {
          memo->mpCamera = camera;
          std::memcpy(memo->mFrustum, frustum.mPlanes, sizeof(memo->mFrustum));
          memo->mView = viewMatrix;
          std::memcpy(memo->mPlanes, e.mPlanes, sizeof(memo->mPlanes));
          memo->mDepth = depth;
          memo->mbCullTest = cullTest;
          memo->mbOutside = outside;
          memo->mbValid = true;
        }
        offerStreaming(depth);
        if (outside) continue;
      }
      e.mpView = view;
      e.mDepth = depth;
      e.mbCullTest = cullTest;
      if (!linearDepth) e.mVariance |= eEffectVariance_DEPTH;
      if (fogOn && fogNear <= mLocalBoundingSphere.mRadius * mMaxRenderScale + depth) e.mVariance |= eEffectVariance_FOG;
      if (mbCameraFacing || fogOverridden)
        BuildViewTable(e, heap, camera, scaledDrawing(), objectParams, fogOverridden, fogOn, fogNear, fogFar);
      if (main && (mainEntry < 0 || depth < entries[mainEntry].mDepth)) {
        mainEntry = entryCount;
        mainCamera = camera;
      }
      if (view->GetParams().mViewKind != 1) seenByCamera = true;
      ++entryCount;
    }
  }

  if (streamingCamera) UpdateTextureStreaming(context->mpFrame->GetUpdateList(), entryCount > 0, streamingCamera);

  // Visibility memory: views of kind 1 do not count as seeing the object.
  // An object seen again takes its skinned box from the bones at once.
  const bool seen = entryCount > 0 && seenByCamera;
  if (seen && !mbVisibleLastFrame && skeleton) UpdateSkinnedBounds(skeleton, true);
  mbVisibleLastFrame = seen;

  const int32_t quality = R7EffectManager::GetCurrentQuality();
  if (quality != mEffectQuality) {
    SetDirty(kAllDirty);
    mEffectQuality = quality;
    for (LightGroupInstance& instance : mLightGroupInstances) instance.ResetLights();
  }

  auto stamp = [&](MeshInstance& instance) {
    D3DMesh* mesh = instance.GetMesh();
    if (!instance.mbVisible || !mesh) return;
    if (HandleObjectInfo* info = instance.mhD3DMesh.GetHandleObjectInfo()) info->StampLastUsed();
    mesh->SetFrameStamps(context->mFrameStamps);
  };
  stamp(mBaseMeshInstance);
  for (MeshInstance& instance : mMeshInstanceList) stamp(instance);
  TouchTextures(mainEntry < 0);

  const bool withEnvironment = mbLightEnvEnable && scene && scene->mbLightEnvEnabled;
  if (withEnvironment) UpdateLightProbeSample(scene);
  if (GetDirtyFlags() & eDirty_LightGroups) UpdateLightGroupBounds();
  bool lightsUpdated = false;
  // The light buffers keep what they were last filled with. Besides dirty
  // bit 8 and a new choice of lights, a new drawing matrix (the light
  // centre), the reflection switch (bit 0x20), the probe (0x80), the colour
  // space and the light environment switching on or off refill them: each
  // changes what the buffers hold without marking bit 8.
  const bool linear = RenderDevice::GetRenderPrefs().mbGammaCorrect;
  constexpr uint32_t kLightInputs = eDirty_Lights | eDirty_Effects | eDirty_LightEnv;
  const bool inputsChanged = (GetDirtyFlags() & kLightInputs) || !SameBits(mLightBuffersWorld, drawing) ||
                             linear != mbLightBuffersLinear || withEnvironment != mbLightBuffersWithEnvironment;
  mLightBuffersWorld = drawing;
  mbLightBuffersLinear = linear;
  mbLightBuffersWithEnvironment = withEnvironment;
  RenderFrameUpdateList* updates = context->mpFrame->GetUpdateList();
  for (LightGroupInstance& instance : mLightGroupInstances) {
    if (instance.mbNeedsUpdate) {
      if (!instance.GetGroup() && scene) instance.SetGroup(scene->GetLightGroup(instance.mName, false));
      instance.Evaluate(instance.GetGroup(), readAgentTransform(), mbHasDeformableMesh ? 1.1f : 1.0f, false);
      instance.mDirty |= eDirty_Lights;
      instance.mbNeedsUpdate = false;
      lightsUpdated = true;
    }
    // A buffer that could not be written this frame is written with a new
    // choice of lights next frame.
    if ((inputsChanged || (instance.mDirty & eDirty_Lights)) && !BuildLightEnvironment(instance, drawing, withEnvironment, updates))
      instance.mbNeedsUpdate = true;
  }
  if (lightsUpdated) UpdateVertexLightStreams();
  if (lightsUpdated || GetDirtyFlags()) UpdateTriangleSetDirtyBits();

  FrameRecord record;
  record.mShadowIndex = -1;
  if (LightGroup* group = mpShadowReceiveLightGroup.Get()) record.mShadowIndex = group->GetShadowIndex();
  record.mMainEntry = mainEntry;
  record.mbBrush = scene && scene->UsesBrush();
  record.mbLinearDepth = linearDepth;
  RenderView* mainView = mainEntry >= 0 ? entries[mainEntry].mpView : nullptr;
  if (mainView && mainView->GetPass(eRenderPass_Velocity)) record.mbVelocity = UpdateVelocity(mainCamera);
  record.mpObjectTable = objectTable;
  record.mpRootInverse = root ? &rootInverse : nullptr;

  RenderMeshInstance(*context, mBaseMeshInstance, record, entries, entryCount);
  for (MeshInstance& instance : mMeshInstanceList) RenderMeshInstance(*context, instance, record, entries, entryCount);

  for (LightGroupInstance& instance : mLightGroupInstances) {
    if (lightsUpdated) instance.mbChanged = false;
    instance.mDirty = 0;
  }
  ClearAllDirty();
  mPrevWorldMatrix = mWorldMatrix;
  if (mainCamera && mpMotionBlurCamera.Get() != mainCamera) mpMotionBlurCamera = mainCamera;
}

void RenderObject_Mesh::UpdateLightProbeSample(Scene* scene) {
  if (!mpLightEnvNode && mpAgent) {
    mpLightEnvNode = mpAgent->FindNode(mLightEnvNode);
    if (!mpLightEnvNode) mpLightEnvNode = mpAgent->GetNode();
  }
  const LightProbeData* probes = scene ? scene->mhLightEnvProbeData.Get() : nullptr;
  if (!probes || !mpLightEnvNode) return;
  if (!mpLightProbeSample) mpLightProbeSample = new LightProbeSample();
  const Vector3 position = mpLightEnvNode->GetGlobalTransform().mTrans;
  if (!(GetDirtyFlags() & eDirty_LightEnv) && (position - mLightEnvPosition).LengthSquared() <= 0.001f) return;
  probes->Sample(position, *mpLightProbeSample);
  SetDirty(eDirty_Lights);
  mLightEnvPosition = position;
}

bool RenderObject_Mesh::BuildLightEnvironment(LightGroupInstance& instance, const Matrix4& drawing,
                                              bool withEnvironment, RenderFrameUpdateList* updates) {
  Scene* scene = mpScene.get();
  const bool linear = RenderDevice::GetRenderPrefs().mbGammaCorrect;
  ObjectLightParams params;
  // The drawing matrix (the root bone's, then the world): the lights' centre
  // follows the mesh as it is drawn.
  params.mWorld = drawing;
  if (withEnvironment) {
    Color tint = scene->mLightEnvReflectionTint;
    if (linear) tint.GammaToLinear();
    params.mReflectionTint = Color(tint.r * mLightEnvReflectionIntensity, tint.g * mLightEnvReflectionIntensity,
                                   tint.b * mLightEnvReflectionIntensity, tint.a);
    params.mReflectionIntensity = scene->mLightEnvReflectionIntensity;
    if (R7Texture* reflection = scene->mhLightEnvReflectionTexture.Get()) params.mReflectionMapSize = reflection->mWidth;
    params.mReflectionScale = mbLightEnvReflectionEnable ? 6.0f : 0.0f;
  }
  bool written = true;
  // The light-mapped buffer first, then the normal one.
  for (const int32_t b : {LightGroupInstance::eBlock_LightMap, LightGroupInstance::eBlock_Normal}) {
    R7EffectParameterBuffer* buffer = instance.GetLightBuffer(b, false);
    if (!buffer) continue;
    // The buffer is written through the frame's upload list, so frames in
    // flight keep reading what they were recorded with. Without a list no
    // frame is executing: the buffer is written in place.
    constexpr uint32_t kBytes = sizeof(float) * ObjectLights::kBlockFloats;
    float* block = updates ? static_cast<float*>(updates->QueueParameterUpload(buffer, 0, kBytes, BufferLights))
                           : buffer->GetStorage();
    if (!block) {
      written = false;
      continue;
    }
    params.mbOnlyDynamicOnLightmap = b == LightGroupInstance::eBlock_LightMap;
    params.mAmbient = Color(0.0f, 0.0f, 0.0f, 0.0f);
    params.mProbeTint = Color(0.0f, 0.0f, 0.0f, 0.0f);
    params.mProbeIntensity = 0.0f;
    if (b == LightGroupInstance::eBlock_Normal && scene) {
      params.mAmbient = scene->mAmbientColor;
      params.mAmbient.a = 1.0f;
      if (linear) params.mAmbient.GammaToLinear();
      if (withEnvironment) {
        params.mProbeTint = scene->mLightEnvTint;
        if (linear) params.mProbeTint.GammaToLinear();
        params.mProbeIntensity = scene->mLightEnvIntensity * mLightEnvIntensity;
        params.mProbeSaturation = scene->mLightEnvSaturation;
        if (mpLightProbeSample) params.mpProbe = mpLightProbeSample->mCoefficients;
      }
    }
    instance.mVariance[b] = BuildObjectLightEnvironment(block, instance, params);
  }
  return written;
}

void RenderObject_Mesh::BuildViewTable(ViewEntry& e, LinearHeap* heap, Camera* camera, const Matrix4& scaled,
                                       const RenderObjectParams& objectParams, bool fogOverridden, bool fogOn,
                                       float fogNear, float fogFar) {
  EffectParameterMask mask;
  if (fogOverridden) mask.Set(BufferScene);
  Matrix4 facing;
  const Quaternion cameraRotation = camera->GetAgent() && camera->GetAgent()->GetNode()
                                        ? camera->GetAgent()->GetWorldRotation()
                                        : Quaternion();
  const bool faces = mbCameraFacing &&
                     GetCameraFacingMatrix(mCamFacingType.mCameraFacingType, cameraRotation, mWorldTransform.mRot, facing);
  if (faces) mask.Set(BufferObject);
  if (!fogOverridden && !faces) return;
  EffectParameterTable* table = EffectParameterTable::Create(e.mChain, heap, mask);
  if (!table) return;
  if (float* block = table->GetBlock(BufferScene)) {
    SceneParameterInputs in;
    // Off: all zero, as the scene's block is without fog (the effects scale
    // the fog by its colour's alpha).
    Color colour = fogOn ? mFogColor : Color(0.0f, 0.0f, 0.0f, 0.0f);
    if (RenderDevice::GetRenderPrefs().mbGammaCorrect) colour.GammaToLinear();
    in.mFogColour = colour;
    in.mFogStart = fogOn ? fogNear : 0.0f;
    in.mFogEnd = fogOn ? fogFar : 0.0f;
    float fog[kSceneBlockFloats];
    PackSceneParameters(fog, in);
    // The block is the view's scene block with the mesh's fog: it sits on
    // top of the mesh's chain, so the colour plane, the shadow colour and
    // the range must stay the scene's.
    const float* sceneBlock = nullptr;
    if (RenderScene* scene = e.mpView ? e.mpView->GetScene() : nullptr)
      for (const EffectParameterChain* c = &scene->GetChain(); c && c->mpTable && !sceneBlock; c = c->mpParent)
        sceneBlock = c->mpTable->GetBlock(BufferScene);
    if (sceneBlock) {
      std::memcpy(block, sceneBlock, sizeof(fog));
      std::memcpy(block + kSceneFogColour, fog + kSceneFogColour, 4 * sizeof(float));
      std::memcpy(block + kSceneFogParams, fog + kSceneFogParams, 2 * sizeof(float));
    } else {
      std::memcpy(block, fog, sizeof(fog));
    }
  }
  if (float* block = table->GetBlock(BufferObject)) {
    Matrix4 world = MatrixScaling(mRenderScale.x, mRenderScale.y, mRenderScale.z) * facing;
    world.m[3][0] = mWorldTransform.mTrans.x;
    world.m[3][1] = mWorldTransform.mTrans.y;
    world.m[3][2] = mWorldTransform.mTrans.z;
    RenderInst::SetWorldMatrixParams(block, world, objectParams);
  }
  (void)scaled;
}

// --- Instances and triangle sets ------------------------------------------------------------------

void RenderObject_Mesh::BuildVertexArrays(MeshInstance& instance, D3DMesh& mesh) {
  for (R7VertexArray*& array : instance.mVertexArrays) {
    R7RenderResource::Destroy(array);
    array = nullptr;
  }
  auto* base = new R7VertexArray();
  base->SetIndexBuffer(mesh.GetIndexBuffer());
  R7VertexBuffer* defaultColour = StaticRenderResources::GetVertexBuffer(StaticRenderResources::eVertexBuffer_Color);
  R7VertexBuffer* defaultFloat = StaticRenderResources::GetVertexBuffer(StaticRenderResources::eVertexBuffer_Float);
  // The shared default streams hold a fixed number of vertices: a larger mesh
  // would read past their end, so it gets streams of its own size for those
  // its arrays bind (the zero-alpha variants bind the colour one too).
  instance.DropDefaultStreams();
  const int32_t vertices = mesh.GetVertexCount();
  if (vertices > StaticRenderResources::kDefaultStreamVertices) {
    const bool interleaved = mesh.GetStream(D3DMesh::eStream_Interleaved) != nullptr;
    const bool colour = (mesh.mFlags.mFlags & D3DMesh::eHasZeroVertexAlpha) ||
                        (interleaved ? !mesh.HasAttribute(5) : !mesh.GetStream(D3DMesh::eStream_Color));
    const bool attribute6 = interleaved ? !mesh.HasAttribute(6) : !mesh.GetStream(D3DMesh::eStream_Attribute6);
    RenderFrameUpdateList* updates = RenderThread::GetFrameUpdateList();
    if (colour)
      instance.mpDefaultColorStream =
          StaticRenderResources::CreateDefaultStream(StaticRenderResources::eVertexBuffer_Color, vertices, updates);
    if (attribute6)
      instance.mpDefaultFloatStream =
          StaticRenderResources::CreateDefaultStream(StaticRenderResources::eVertexBuffer_Float, vertices, updates);
    // A stream that could not be made is left out rather than the short one.
    defaultColour = instance.mpDefaultColorStream;
    defaultFloat = instance.mpDefaultFloatStream;
  }
  auto add = [base](R7VertexBuffer* buffer) {
    if (buffer) base->ClearStreams(buffer);
  };
  if (R7VertexBuffer* interleaved = mesh.GetStream(D3DMesh::eStream_Interleaved)) {
    add(interleaved);
    add(mesh.GetStream(D3DMesh::eStream_SecondInterleaved));
    if (!mesh.HasAttribute(5)) add(defaultColour);
    if (!mesh.HasAttribute(6)) add(defaultFloat);
  } else {
    for (int32_t slot : {D3DMesh::eStream_Position, D3DMesh::eStream_Normal, D3DMesh::eStream_UV1,
                         D3DMesh::eStream_UV2, D3DMesh::eStream_UV3, D3DMesh::eStream_UV4, D3DMesh::eStream_Tangent,
                         D3DMesh::eStream_SmoothNormal})
      add(mesh.GetStream(slot));
    if (mesh.mFlags.mFlags & D3DMesh::eDeformable) {
      add(mesh.GetStream(D3DMesh::eStream_BlendIndex));
      add(mesh.GetStream(D3DMesh::eStream_BlendWeight));
    }
    add(mesh.GetStream(D3DMesh::eStream_Color) ? mesh.GetStream(D3DMesh::eStream_Color) : defaultColour);
    add(mesh.GetStream(D3DMesh::eStream_Attribute6) ? mesh.GetStream(D3DMesh::eStream_Attribute6) : defaultFloat);
    add(mesh.GetStream(D3DMesh::eStream_Attribute12));
  }
  instance.mVertexArrays[0] = base;
  // The animated streams replace the positions and normals of the mesh's own.
  instance.CreateAnimatedStreams(mesh);
  auto animated = [&instance](R7VertexArray* array) {
    array->ClearStreams(instance.mpAnimatedPositions);
    array->ClearStreams(instance.mpAnimatedNormals);
    return array;
  };
  const bool hasAnimated = instance.mpAnimatedPositions && instance.mpAnimatedNormals;
  if (hasAnimated) instance.mVertexArrays[2] = animated(new R7VertexArray(*base));
  if (mesh.mFlags.mFlags & D3DMesh::eHasZeroVertexAlpha) {
    auto* zeroAlpha = new R7VertexArray(*base);
    if (defaultColour) zeroAlpha->ClearStreams(defaultColour);
    instance.mVertexArrays[1] = zeroAlpha;
    if (hasAnimated) {
      R7VertexArray* both = animated(new R7VertexArray(*base));
      if (defaultColour) both->ClearStreams(defaultColour);
      instance.mVertexArrays[3] = both;
    }
  }
  instance.BuildVertexLightingArray();
  auto* noIndices = new R7VertexArray(*base);
  noIndices->SetIndexBuffer(nullptr);
  instance.mVertexArrays[5] = noIndices;
  // The mesh passes itself with its own type description, which a typed
  // binding of a pointer argument would refuse: the binding is untyped, and
  // the instance takes it off the mesh whenever it lets the arrays go.
  instance.ForgetMeshCallback();
  mesh.mOnDestroyed.AddCallback(
      new MethodOptimizedImpl<MeshInstance, void (*)(D3DMesh*)>(&instance, &MeshInstance::OnMeshDestroyed));
  instance.mpNotifyingMesh = &mesh;
  instance.mbVertexArraysDirty = false;
}

void RenderObject_Mesh::MeshInstance::OnMeshDestroyed(D3DMesh* mesh) {
  (void)mesh;
  ForgetMeshCallback();
  for (R7VertexArray*& array : mVertexArrays) {
    R7RenderResource::Destroy(array);
    array = nullptr;
  }
  DropDefaultStreams();
  mbVertexArraysDirty = true;
}

void RenderObject_Mesh::RenderMeshInstance(RenderObjectSubmitContext& context, MeshInstance& instance,
                                           const FrameRecord& record, ViewEntry* entries, int32_t entryCount) {
  D3DMesh* mesh = instance.GetMesh();
  if (!instance.mbVisible || !mesh) return;
  if (instance.mbVertexArraysDirty) BuildVertexArrays(instance, *mesh);
  LinearHeap* heap = context.mpFrame->GetHeap();
  // Skinned triangle sets draw with their palette's bone matrices from the
  // skeleton instance; without a skeleton, or for a set without a mapped
  // palette, with identity bones (the bind pose).
  // The identity palette is made when the first set needs it: a skinned
  // character's sets all have palettes of their own, and 64 bones written
  // per mesh and frame for nothing cost more than the packing itself.
  const bool deformable = (mesh->mFlags.mFlags & D3DMesh::eDeformable) != 0;
  float* identity = nullptr;
  bool identityMade = false;
  auto identityPalette = [&]() -> float* {
    if (deformable && !identityMade) {
      identityMade = true;
      identity = AllocateSkinningPalette(heap, GetSkinningPaletteWordCount(kSkinningBones));
      if (identity) WriteIdentitySkinningPalette(identity);
    }
    return identity;
  };
  SkeletonInstance* skeleton = nullptr;
  if (deformable) {
    instance.UpdateVertexAnimation(context.mpFrame->GetUpdateList());
    skeleton = GetSkeletonInstance();
    if (skeleton) {
      skeleton->Update(false, false);
      instance.BindSkeleton(skeleton->mhSkeleton);
    }
  }
  const Matrix4* bones = skeleton ? skeleton->GetBoneMatrices() : nullptr;
  for (int32_t k = 0; k < entryCount; ++k) entries[k].mpLocalTransformTables = nullptr;
  if (mesh->mFlags.mFlags & D3DMesh::eDeformable) BuildLocalTransformParameters(heap, *mesh, entries, entryCount);
  for (R7VertexArray* array : instance.mVertexArrays) R7RenderResource::SetFrameStamp(array, context.mFrameStamps);
  R7RenderResource::SetFrameStamp(instance.mpAnimatedPositions, context.mFrameStamps);
  R7RenderResource::SetFrameStamp(instance.mpAnimatedNormals, context.mFrameStamps);
  for (int32_t i = 0; i < mesh->mTriangleSets.GetSize() && i < instance.mTriangleSets.GetSize(); ++i) {
    const D3DMesh::TriangleSet& set = mesh->mTriangleSets[i];
    float* palette = nullptr;
    // The skinning parameters of the set's bone palette are packed here,
    // per triangle set, each into a block of 64 bones (the size the effects
    // declare), rather than once per palette: the bones drawn are the same.
    // A mesh with skinning data of its own gets no bone palettes.
    const int32_t p = set.mBonePaletteIndex;
    if (bones && mesh->mSkinningData.GetSize() == 0 && p >= 0 && p < instance.mBonePaletteInstances.GetSize()) {
      const DCArray<int32_t>& indices = instance.mBonePaletteInstances[p].mBoneIndices;
      palette = AllocateSkinningPalette(heap, GetSkinningPaletteWordCount(kSkinningBones));
      if (palette) {
        // The mapped bones, then identity bones for the rest of the palette.
        const int32_t mapped = std::min(indices.GetSize(), kSkinningBones);
        PackSkinningPaletteIndexed(palette, bones, skeleton->GetJointCount(), indices.begin(), mapped,
                                   record.mpRootInverse);
        const Matrix4 unit;
        for (int32_t b = std::max(mapped, 0); b < kSkinningBones; ++b) WriteSkinningBone(palette, b, unit);
      }
    }
    if (!palette) palette = identityPalette();
    RenderTriangleSet(context, instance, *mesh, mesh->mTriangleSets[i], instance.mTriangleSets[i], record, palette,
                      entries, entryCount, i + 2);
  }
}

void RenderObject_Mesh::BuildLocalTransformParameters(LinearHeap* heap, const D3DMesh& mesh, ViewEntry* entries,
                                                      int32_t entryCount) {
  const int32_t palettes = mesh.mLocalTransformPalettes.GetSize();
  if (palettes == 0 || entryCount <= 0 || !heap) return;
  // Takes a point of the object's world space (before its render scale)
  // back into the object's own space, after the object's uniform scale.
  // A flat axis of the render scale draws nothing along it: 0 for it, not an infinity.
  auto inverse = [](float x) { return x != 0.0f ? 1.0f / x : 0.0f; };
  const Matrix4 correction = MatrixScalingUniform(mObjectScale) * MatrixTranslation(mWorldTransform.mTrans) *
                             mInverseWorldMatrix *
                             MatrixScaling(inverse(mRenderScale.x), inverse(mRenderScale.y), inverse(mRenderScale.z));
  const uint32_t flags = mesh.mFlags.mFlags;
  EffectParameterMask skinning;
  skinning.Set(BufferSkinning);
  for (int32_t k = 0; k < entryCount; ++k) {
    Camera* camera = entries[k].mpView ? entries[k].mpView->GetCamera() : nullptr;
    if (!camera) continue;
    if (camera->mbTransformDirty) camera->RefreshTransform();
    const Quaternion& c = camera->mTransform.mRot;
    const Matrix4 axis = MatrixScaling(mAxisScale.x, mAxisScale.y, mAxisScale.z);
    // Each facing matrix is made once per view, for the types the mesh says
    // it holds; an entry of a type its mesh does not announce gets its
    // matrix made when it needs it.
    Matrix4 facing[3];
    bool made[3] = {};
    auto facingOf = [&](int32_t type) -> const Matrix4& {
      if (!made[type]) {
        Matrix4 f;
        GetCameraFacingMatrix(type, c, mWorldTransform.mRot, f);
        facing[type] = axis * f;
        made[type] = true;
      }
      return facing[type];
    };
    for (int32_t type = 0; type < 3; ++type)
      if (flags & (0x10000000u << type)) facingOf(type);
    auto** tables = static_cast<EffectParameterTable**>(heap->Alloc(sizeof(EffectParameterTable*) * palettes, 8));
    if (!tables) return;
    for (int32_t p = 0; p < palettes; ++p) {
      tables[p] = nullptr;
      EffectParameterChain chain;
      EffectParameterTable* table = EffectParameterTable::Create(chain, heap, skinning);
      float* block = table ? table->GetBlock(BufferSkinning) : nullptr;
      if (!block) continue;
      WriteIdentitySkinningPalette(block);
      const DCArray<D3DMesh::LocalTransformEntry>& palette = mesh.mLocalTransformPalettes[p];
      for (int32_t i = 0; i < palette.GetSize() && i < kSkinningBones; ++i) {
        const D3DMesh::LocalTransformEntry& entry = palette[i];
        const int32_t type = entry.mCameraFacingType;
        Matrix4 m;
        if (type >= 0 && type <= 2) {
          const Vector3 offset = Quaternion::RotateVector(entry.mTransform.mTrans, mWorldTransform.mRot);
          m = facingOf(type) * MatrixTranslation(offset) * correction;
        } else {
          m = MatrixRotationTranslation(entry.mTransform.mRot, entry.mTransform.mTrans);
        }
        WriteSkinningBone(block, i, m);
      }
      tables[p] = table;
    }
    entries[k].mpLocalTransformTables = tables;
  }
}

RenderObject_Mesh::TextureInstance* RenderObject_Mesh::GetSlotTexture(MeshInstance& instance, const TS& set,
                                                                      int32_t slot) {
  const int32_t index = set.mTxIndex[slot];
  if (index < 0 || index >= instance.mTextureIndices[slot].GetSize()) return nullptr;
  const int32_t t = instance.mTextureIndices[slot][index];
  return t >= 0 && t < mTextureInstances[slot].GetSize() ? &mTextureInstances[slot][t] : nullptr;
}

int32_t RenderObject_Mesh::ResolveBlendMode(const TS& set, const TextureInstance& diffuse, bool textureHasAlpha) const {
  const int32_t mode = diffuse.mAlphaMode >= 0 ? diffuse.mAlphaMode : set.mAlphaMode;
  const float a = mAlphaMultiply * mAlphaStreamValue;
  const bool constantAlpha = mbConstantAlpha && a >= 0.0f && a < 1.0f;
  int32_t r = mode;
  if ((mode == 0 || mode == -1) && constantAlpha) {
    r = 1;
  } else if (mode == 5 && constantAlpha) {
    r = 8;
  } else if (mode == -1) {
    r = 0;
  }
  if (!constantAlpha && !(set.mFlags.mFlags & TS::eFlagVertexAlpha) && !textureHasAlpha && r >= 1 && r <= 3) r = 0;
  return r;
}

R7RenderStateBlock RenderObject_Mesh::BuildRenderState(const TS& set, const TextureInstance& diffuse, int32_t r,
                                                       float reference) const {
  R7RenderStateBlock state;
  state.SetField(R7RenderStateBlock::eZEnable, mbZTest ? 1u : 0u);
  const int32_t zfunc = mZFunc.mZTestType >= 1 && mZFunc.mZTestType <= 8 ? mZFunc.mZTestType : 4;
  state.SetField(R7RenderStateBlock::eZFunc, static_cast<uint32_t>(zfunc - 1));
  const Vector3 s(mRenderScale.x * diffuse.mTextureScale.x, mRenderScale.y * diffuse.mTextureScale.y,
                  mRenderScale.z * diffuse.mTextureScale.z);
  const bool mirrored = s.x * s.y * s.z < 0.0f;
  const uint32_t flags = set.mFlags.mFlags;
  if ((flags & TS::eFlagDoubleSided) && !(flags & TS::eFlagToonRendering)) {
    state.SetField(R7RenderStateBlock::eCullMode, 0);
  } else {
    state.SetField(R7RenderStateBlock::eCullMode, mirrored ? 2u : 1u);
  }
  state.SetBlendMode(r);
  state.SetField(R7RenderStateBlock::eColorWriteEnable, r == 0 ? 15u : 7u);
  if (IsAlphaTestedMode(r))
    state.SetField(R7RenderStateBlock::eAlphaRef, static_cast<uint32_t>(std::clamp(reference, 0.0f, 1.0f) * 255.0f));
  const bool maskTest = mMaskTest.mVal != EnumRenderMaskTest::eRenderMaskTest_None;
  const bool maskWrite = mMaskWrite.mVal != EnumRenderMaskWrite::eRenderMaskWrite_None;
  if (maskTest && !maskWrite) {
    state.SetField(R7RenderStateBlock::eStencilEnable, 1);
    state.SetField(R7RenderStateBlock::eStencilFunc, 2);
    state.SetField(R7RenderStateBlock::eStencilMask, 0x40);
    state.SetField(R7RenderStateBlock::eStencilRef,
                   mMaskTest.mVal == EnumRenderMaskTest::eRenderMaskTest_Set ? 0x40u : 0u);
  } else {
    state.SetField(R7RenderStateBlock::eStencilEnable, 0);
    state.SetField(R7RenderStateBlock::eStencilFunc, 7);
  }
  return state;
}

void RenderObject_Mesh::ChooseMeshInstanceEffects(MeshInstance& instance) {
  D3DMesh* mesh = instance.GetMesh();
  if (!mesh) return;
  for (int32_t i = 0; i < mesh->mTriangleSets.GetSize() && i < instance.mTriangleSets.GetSize(); ++i) {
    const TS& set = mesh->mTriangleSets[i];
    if (TextureInstance* diffuse = GetSlotTexture(instance, set, 0))
      ChooseTriangleSetEffects(instance, *mesh, set, instance.mTriangleSets[i], *diffuse);
  }
}

void RenderObject_Mesh::ChooseTriangleSetEffects(MeshInstance& instance, const D3DMesh& mesh, const TS& set,
                                                 TriangleSetInstance& s, const TextureInstance& diffuse) {
  (void)mesh;
  const uint32_t f = set.mFlags.mFlags;
  auto has = [&](int32_t slot) { return set.mTxIndex[slot] >= 0; };
  const bool reflective = set.mfReflectivity > 0.01f;
  const bool normalMap = has(2) && RenderDevice::IsFeatureEnabled(RenderDevice::eFeature_NormalMap);
  const bool toon = has(8) || (f & TS::eFlagToonRendering);
  const bool subsurface = set.mSubsurfaceScateringRadius > 1e-6f && normalMap && !has(1);
  uint32_t features = 0;
  if (toon) features |= (set.mToonShades == 0 && (f & TS::eFlagToonEnvLighting)) ? eEffectFeature_TENV : eEffectFeature_TOON;
  Scene* scene = mpScene.get();
  if (scene && scene->UsesBrush()) features |= kFeatureBrush;
  if (has(11) || set.mGlowIntensity > 0.0f || diffuse.mGlowIntensity > 0.0f) features |= kFeatureGlow;
  if (set.mUVGenMode == TS::eUVGENPositionCameraSpace) features |= eEffectFeature_SSUV;
  if (has(1)) {
    features |= eEffectFeature_LGT;
    if (has(10)) features |= eEffectFeature_SDW;
  }
  if ((f & TS::eFlagVertexColor) || (mbVertexLighting && instance.mVertexArrays[4])) features |= eEffectFeature_VCOL;
  if (instance.mbDeformable && (set.mBonePaletteIndex >= 0 || set.mLocalTransformPaletteIndex >= 0)) {
    features |= eEffectFeature_SKN;
    if (f & TS::eFlagSingleMatrixSkinning) features |= eEffectFeature_1SKN;
  }
  if (normalMap) {
    features |= eEffectFeature_BMP;
    if ((f & TS::eFlagSpecularGloss) && reflective) {
      features |= eEffectFeature_GLOSS;
      // The scene's reflection environment (its table's environment map).
      if (mbLightEnvReflectionEnable && scene && scene->mbLightEnvEnabled && scene->mbLightEnvReflectionEnabled &&
          scene->mhLightEnvReflectionTexture.HasObjectName())
        features |= kFeatureCube;
    }
  }
  if (has(3) && reflective) features |= eEffectFeature_ENV;
  if (subsurface) features |= eEffectFeature_SSS;
  if (has(4)) {
    features |= eEffectFeature_DTL;
    if (has(5) && normalMap && !subsurface) features |= eEffectFeature_DBMP;
    if (f & TS::eFlagShadowInvertDetailmap) features |= eEffectFeature_TDTL;
    if (f & TS::eFlagSharpDetailMap) features |= eEffectFeature_SDTL;
  }
  if ((f & TS::eFlagHasToonOutline) && !(f & TS::eFlagNewToonOutline)) features |= eEffectFeature_OUT;
  if (reflective && has(6)) features |= eEffectFeature_SCM;
  if (has(11)) features |= eEffectFeature_EMIS;
  if (has(13)) features |= kFeatureAO;
  if (mbFXColorActive && scene && scene->IsFXColorActive()) features |= eEffectFeature_CC;
  s.mFeatures = features;

  const int32_t mode = diffuse.mAlphaMode >= 0 ? diffuse.mAlphaMode : set.mAlphaMode;
  const bool alphaTested = IsAlphaTestedMode(mode);
  const bool movie = diffuse.HasMovieFrame();
  const bool dynamicLightMap = subsurface && mEffectQuality == 0;
  const uint32_t glow = mode == 0 ? 1u : (mode == 3 ? 2u : 3u);
  const uint32_t outline = (f & TS::eFlagNewToonOutline) ? 1u : ((f & TS::eFlagHasToonOutline) ? 2u : 0u);
  const uint32_t quality = static_cast<uint32_t>(R7EffectManager::GetCurrentQuality()) & 0xFFFFu;
  const uint64_t choice = (uint64_t(features) << 32) | (uint64_t(quality) << 16) | (movie ? 0x100u : 0u) |
                          (alphaTested ? 0x80u : 0u) | (dynamicLightMap ? 0x40u : 0u) | (outline << 4) | (glow << 2) | 1u;
  if (choice == s.mEffectChoice) {
    s.mDirty &= ~uint32_t(eDirty_Effects);
    return;
  }
  s.mEffectChoice = choice;
  for (Handle<R7EffectBinary>& h : s.mEffects) h.Clear();
  auto pick = [&](int32_t slot, int32_t type) { R7EffectManager::GetEffectAtCurrentQuality(s.mEffects[slot], type, features); };
  pick(eEffectSlot_Mesh, movie ? eEffect_Movie : eEffect_Mesh);
  pick(eEffectSlot_GBuffer, alphaTested ? eEffect_SceneGBufferAlphaTest : eEffect_SceneGBuffer);
  pick(eEffectSlot_PreZ, eEffect_ScenePreZ);
  if (f & TS::eFlagNewToonOutline) {
    pick(eEffectSlot_ToonOutline, eEffect_SceneToonOutline2);
    pick(eEffectSlot_ToonOutlineGBuffer, eEffect_SceneToonOutline2_GBuffer);
  } else if (f & TS::eFlagHasToonOutline) {
    pick(eEffectSlot_ToonOutline, eEffect_SceneToonOutline);
  }
  pick(eEffectSlot_ShadowMap, alphaTested ? eEffect_SceneShadowMapAlpha : eEffect_SceneShadowMap);
  pick(eEffectSlot_Velocity, alphaTested ? eEffect_SceneVelocityAlpha : eEffect_SceneVelocity);
  pick(eEffectSlot_Glow, mode == 0 ? eEffect_SceneGlow : (mode == 3 ? eEffect_SceneGlowAlphaTest : eEffect_SceneGlowAlphaBlend));
  if (dynamicLightMap) pick(eEffectSlot_DynamicLightMap, eEffect_DynamicLightMap);
  s.mDirty &= ~uint32_t(eDirty_Effects);
}

R7Effect* RenderObject_Mesh::GetTriangleSetEffect(TriangleSetInstance& s, int32_t slot, uint32_t variance) {
  Handle<R7EffectBinary>& handle = s.mEffects[slot];
  HandleObjectInfo* info = handle.GetHandleObjectInfo();
  if (!info) return nullptr;
  info->StampLastUsed();
  R7EffectBinary* binary = handle.Get();
  if (!binary) return nullptr;
  R7RenderResource::MarkUsed(binary);
  return binary->GetEffect(variance);
}

void RenderObject_Mesh::RenderTriangleSet(RenderObjectSubmitContext& context, MeshInstance& instance, D3DMesh& mesh,
                                          const TS& set, TriangleSetInstance& s, const FrameRecord& record,
                                          float* palette, ViewEntry* entries, int32_t entryCount, int32_t order) {
  if (!set.IsDrawable()) return;
  TextureInstance* x = GetSlotTexture(instance, set, 0);
  if (!x) return;  // no diffuse texture: never drawn
  LinearHeap* heap = context.mpFrame->GetHeap();

  // Per-view culling of the set's sphere.
  bool culled[64] = {};
  const bool deformable = (mesh.mFlags.mFlags & D3DMesh::eDeformable) != 0;
  bool anyView = false;
  for (int32_t k = 0; k < entryCount; ++k) {
    bool outside = false;
    if (!deformable && mbCulling && entries[k].mbCullTest) {
      for (const Plane& plane : entries[k].mPlanes)
        if (plane.Distance(set.mBoundingSphere.mCenter) < -(set.mBoundingSphere.mRadius * mMaxRenderScale))
          outside = true;
    }
    if (k < 64) culled[k] = outside;
    anyView = anyView || !outside;
  }
  if (!anyView || x->mbHidden) return;

  R7Texture* texture = x->GetTexture();
  const bool textureHasAlpha = texture && texture->mAlphaMode > 0;
  const int32_t r = ResolveBlendMode(set, *x, textureHasAlpha);
  const float a = mAlphaMultiply * mAlphaStreamValue;
  const bool blended = !((r == 0 || r == 3) && !mbConstantAlpha && !mbForceAsAlpha);
  bool blendedDepthWrite = mbForceAsAlpha ? mbZWrite : mbZWriteAlpha;
  if (mbConstantAlpha && mbZ3DAlpha && mbZWrite && (a == 0.0f || a == 1.0f)) blendedDepthWrite = true;
  const bool preZ3DAlpha = mbZ3DAlpha && !(set.mFlags.mFlags & TS::eFlagOverride3DAlpha) && blended && !blendedDepthWrite;
  const bool maskWrite = mMaskWrite.mVal != EnumRenderMaskWrite::eRenderMaskWrite_None;
  const float glow = x->mGlowIntensity >= 0.0f ? x->mGlowIntensity : set.mGlowIntensity;
  const bool glowOn = glow > 0.0f || (s.mFeatures & eEffectFeature_EMIS);
  const float reference = x->mAlphaRef >= 0.0f ? x->mAlphaRef : mSortedAlphaRef;
  int32_t shadowIndex = -1;
  if (mbRecieveShadowsDecal || mbReceiveShadowsNew) {
    shadowIndex = record.mShadowIndex;
    // Without a receive group of its own the set takes its light group's.
    const int32_t light = s.mLightGroupInstanceIndex;
    if (shadowIndex < 0 && light >= 0 && light < mLightGroupInstances.GetSize())
      if (LightGroup* group = mLightGroupInstances[light].GetGroup()) shadowIndex = group->GetShadowIndex();
  }

  // What the set's frame table must rebuild: the material after a change
  // of its inputs (or of the effect features it reads), the texture block
  // after a change of the texture values, and both for a new layout.
  const bool linear = RenderDevice::GetRenderPrefs().mbGammaCorrect;
  uint32_t refill = s.mDirty & (eDirty_Material | eDirty_Texture | eDirty_Effects);
  if (s.mbFrameTableLinear != linear) refill |= eDirty_Material;

  if (s.mDirty & eDirty_Effects) ChooseTriangleSetEffects(instance, mesh, set, s, *x);
  if (s.mDirty & eDirty_RenderState) {
    s.mRenderState = BuildRenderState(set, *x, r, reference);
    s.mAlphaFlags = BlendModeToAlphaFlags(r);
    s.mDirty &= ~uint32_t(eDirty_RenderState);
  }

  // The lights: the buffer of the set's light-group instance for sets with
  // or without a light map, and that buffer's lighting variance.
  R7EffectParameterBuffer* lights = FindLightBuffer(*this, set, s);
  const int32_t lightBlock = set.mTxIndex[1] >= 0 ? LightGroupInstance::eBlock_LightMap : LightGroupInstance::eBlock_Normal;
  const uint32_t lightingVariance = lights ? mLightGroupInstances[s.mLightGroupInstanceIndex].mVariance[lightBlock] : 0;
  // The set's table: its required parameters, the lights only with a block
  // and the skinning palette only for skinned draws; the two are bound per
  // frame, every other block comes from the template.
  constexpr uint64_t kLightsBit = uint64_t(1) << BufferLights;
  constexpr uint64_t kSkinningBit = uint64_t(1) << BufferSkinning;
  const uint64_t ids = (s.mParameterMask & ~kLightsBit) | (lights ? kLightsBit : 0) | (palette ? kSkinningBit : 0);
  // With the shared cache the material, texture and (new-style) outline
  // blocks are bound from its pages; without one (no render system) the set
  // keeps its own copies among the template's values.
  SharedParameterBlockCache* cache = SharedParameterBlockCache::Get();
  const uint32_t flags = set.mFlags.mFlags;
  const bool outlineBlock = (flags & TS::eFlagNewToonOutline) && (flags & TS::eFlagHasToonOutline);
  if (!s.mFrameTable.IsBuilt(ids) || s.mbFrameTableShared != (cache != nullptr)) {
    uint64_t blockIds = ~(kLightsBit | kSkinningBit);
    if (cache) {
      blockIds &= ~((uint64_t(1) << BufferMaterial) | (uint64_t(1) << BufferTexture) |
                    (outlineBlock ? uint64_t(1) << BufferOutline : 0));
    }
    if (!s.mFrameTable.Build(ids, blockIds)) return;
    s.mbFrameTableShared = cache != nullptr;
    refill |= eDirty_Material | eDirty_Texture;
  }
  EffectParameterTable* values = s.mFrameTable.GetValuesTable();
  RenderFrameUpdateList* updates = context.mpFrame->GetUpdateList();
  // A block the cache could not give (no memory) is asked for again next frame.
  uint32_t retry = 0;
  if (refill & (eDirty_Material | eDirty_Effects)) {
    const MaterialDescription m =
        BuildMaterialDescription(instance, set, s, *x, mbConstantAlpha ? a : 1.0f, glow, reference);
    if (cache) {
      if (!cache->AcquireMaterial(s.mMaterialBlock, values, updates, m)) retry |= eDirty_Material;
      if (outlineBlock) {
        OutlineParameterBlock outline;
        auto put = [](const Color& c, float* to) { to[0] = c.r, to[1] = c.g, to[2] = c.b, to[3] = c.a; };
        put(set.mToonOutlineColor, outline.mSilhouetteColor);
        put(set.mToonOutlineInvertColor, outline.mSilhouetteInvertColor);
        outline.mOutlineSizes[0] = set.mToonMinZConstOutlineSize;
        outline.mOutlineSizes[1] = set.mToonMaxZConstOutlineSize;
        outline.mOutlineSizes[2] = set.mToonOutlineSize * 0.5f;
        if (!cache->AcquireOutline(s.mOutlineBlock, values, updates, outline)) retry |= eDirty_Material;
      }
    } else if (float* block = s.mFrameTable.GetBlock(BufferMaterial)) {
      FillMaterialParameters(block, m);
    }
    s.mbFrameTableLinear = linear;
  }
  if (refill & eDirty_Texture) {
    const TextureParameterBlock t = BuildTextureBlock(instance, mesh, set, *x);
    if (cache) {
      if (!cache->AcquireTexture(s.mTextureBlock, values, updates, t)) retry |= eDirty_Texture;
    } else if (float* block = s.mFrameTable.GetBlock(BufferTexture)) CopyTextureParameters(block, t);
  }
  s.mDirty = (s.mDirty & ~uint32_t(eDirty_Material | eDirty_Texture)) | retry;

  EffectParameterChain setChain;
  EffectParameterTable* table = s.mFrameTable.CopyToFrame(setChain, heap);
  if (!table) return;
  if (lights) table->SetBuffer(BufferLights, lights, 0);
  // Samplers follow the texture instances every frame: a texture may load
  // or be replaced without a dirty bit.
  for (uint32_t slots = s.mTextureSlots; slots; slots &= slots - 1) {
    const int32_t slot = std::countr_zero(slots);
    if (set.mTxIndex[slot] < 0) continue;
    const int32_t sampler = TextureSlotToSamplerId(slot);
    if (sampler < 0) continue;
    TextureInstance* t = slot == 0 ? x : GetSlotTexture(instance, set, slot);
    if (R7Texture* bound = slot == 0 ? texture : (t ? t->GetTexture() : nullptr)) table->SetTexture(sampler, bound);
  }
  if ((set.mFlags.mFlags & TS::eFlagToonRendering) && set.mTxIndex[8] < 0)
    table->SetTexture(Sampler_sCartoonLightingMap,
                      StaticRenderResources::GetToonTexture(context.mpFrame->GetUpdateList(), set.mToonShades));
  if (palette) table->SetBlock(BufferSkinning, palette, GetSkinningPaletteWordCount(kSkinningBones));
  table->SetFrameStamps(context.mFrameStamps);

  RenderInst templateInst;
  SetupTriangleSetDraw(templateInst, heap, instance, mesh, set);
  templateInst.mRenderState = s.mRenderState;
  const int32_t c = blended ? 2 : (IsAlphaTestedMode(r) ? 1 : 0);
  const int32_t layer = GetRenderLayer();
  R7VertexArray* declaration = templateInst.mpVertexArray;

  for (int32_t k = 0; k < entryCount; ++k) {
    if (k < 64 && culled[k]) continue;
    ViewEntry& e = entries[k];
    RenderView* view = e.mpView;
    const uint32_t passes = view->GetPassKindMask();
    const bool main = view->GetParams().mViewKind == 0;
    const bool gbuffer = HasPass(passes, eRenderPass_GBuffer) && mbZWrite && !blended && !mbRecieveShadowsDecal;
    const bool mainDepthWrite = !gbuffer && (blended ? blendedDepthWrite : mbZWrite);
    uint32_t v = e.mVariance | ((s.mAlphaFlags | lightingVariance) & static_cast<uint32_t>(s.mAllowedVariance));
    const bool shadowed = shadowIndex > 0 && main && (gbuffer || mainDepthWrite || mbRecieveShadowsDecal);
    if (shadowed) v |= eEffectVariance_SHDW;
    const int32_t m = shadowed ? eRenderPass_Main_Shadows : eRenderPass_Main_PostShadows;
    const bool mainExists = HasPass(passes, m);

    // The draw's own tables, oldest first: the object's, the view entry's
    // and the set's; each copy goes on top of its pass's chain.
    EffectParameterTable* own[kMaxOwnTables];
    own[0] = record.mpObjectTable;
    int32_t ownCount = 1;
    if (!AppendChainTables(e.mChain, own, ownCount) || ownCount == kMaxOwnTables) continue;
    own[ownCount++] = table;
    // A skinned set without a bone palette of its own draws with this
    // view's local-transform palette.
    const int32_t localPalette = set.mLocalTransformPaletteIndex;
    const bool bonePalette = set.mBonePaletteIndex >= 0 && set.mBonePaletteIndex < instance.mBonePaletteInstances.GetSize();
    if ((s.mFeatures & eEffectFeature_SKN) && !bonePalette && localPalette >= 0 && e.mpLocalTransformTables &&
        localPalette < mesh.mLocalTransformPalettes.GetSize() && e.mpLocalTransformTables[localPalette] &&
        ownCount < kMaxOwnTables)
      own[ownCount++] = e.mpLocalTransformTables[localPalette];
    // A texture that shows a camera's picture: main views bind its target
    // in place of the diffuse texture (none when it was not set up).
    if (main && x->mpRenderTexture) {
      const int32_t target = x->mpRenderTexture->Use().mId;
      EffectParameterMask diffuseOnly;
      diffuseOnly.Set(Sampler_sDiffuseMap);
      if (target != -1) {
        EffectParameterChain screenChain;
        EffectParameterTable* screen = EffectParameterTable::Create(screenChain, heap, diffuseOnly);
        if (screen && ownCount < kMaxOwnTables) {
          screen->SetRenderTarget(Sampler_sDiffuseMap, target);
          own[ownCount++] = screen;
        }
        // The view reads the target: without this reference its texture
        // goes back to the pool once the render texture's own passes have
        // run, and the sampler would fall back to the panel's texture.
        if (context.mpContext) view->AddInputTarget(*context.mpContext, target);
      }
    }

    const float d = e.mDepth;
    const uint64_t kb = RenderSortKey::MakeBackToFront(c, layer, order, d);
    const uint64_t kd = RenderSortKey::MakeDepth(d);
    const int32_t maskValue = maskWrite ? mMaskWrite.mVal : mMaskTest.mVal;
    auto place = [&](int32_t kind, int32_t slot, uint32_t variance, uint64_t key, const R7RenderStateBlock& state) {
      RenderInst* inst = view->CopyInst(kind, templateInst, own, ownCount);
      if (!inst) return static_cast<RenderInst*>(nullptr);
      inst->mpEffect = GetTriangleSetEffect(s, slot, variance);
      inst->mRenderState = state;
      inst->mKey = key;
      return inst;
    };

    if (!(mainExists && blended && preZ3DAlpha)) {
      if (gbuffer) {
        R7RenderStateBlock state = s.mRenderState;
        state.SetField(R7RenderStateBlock::eStencilEnable, 1);
        state.SetField(R7RenderStateBlock::eStencilPass, 2);
        // A set without a shadow index (-1) writes 0: the index itself,
        // or-ed into the 8-bit reference, would set every bit, the mask bit
        // and the bits of another light's shadows among them.
        state.SetField(R7RenderStateBlock::eStencilRef,
                       static_cast<uint32_t>((shadowIndex > 0 ? shadowIndex : 0) | (maskValue == 2 ? 0x40 : 0)) & 0xFF);
        state.SetField(R7RenderStateBlock::eStencilWriteMask, maskWrite ? 0x7Fu : 0x3Fu);
        state.SetField(R7RenderStateBlock::eZWriteEnable, 1);
        const int32_t slot = (!shadowed && !record.mbBrush && record.mbLinearDepth) ? eEffectSlot_PreZ : eEffectSlot_GBuffer;
        // The key's low word is the effect (its address's low bits), so
        // that draws of one effect sort next to each other.
        auto gbufferKey = [&](RenderInst* inst) {
          if (inst)
            inst->mKey = RenderSortKey::MakeFlagged(
                false, layer, maskWrite, d, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(inst->mpEffect)));
        };
        gbufferKey(place(eRenderPass_GBuffer, slot, v, 0, state));
        if ((set.mFlags.mFlags & TS::eFlagHasToonOutline) && (set.mFlags.mFlags & TS::eFlagNewToonOutline) &&
            (set.mFlags.mFlags & TS::eFlagShadowInvertDetailmap) && shadowed)
          gbufferKey(place(eRenderPass_GBuffer, eEffectSlot_ToonOutlineGBuffer, v, 0, state));
      }
    } else {
      R7RenderStateBlock state = s.mRenderState;
      state.SetField(R7RenderStateBlock::eZWriteEnable, 1);
      place(m, eEffectSlot_PreZ, v, RenderSortKey::MakeBackToFront(c, layer, 0, d), state);
    }

    if (!gbuffer && maskWrite && (HasPass(passes, eRenderPass_GBuffer) || HasPass(passes, kPassPreZ))) {
      R7RenderStateBlock state = s.mRenderState;
      state.SetField(R7RenderStateBlock::eZWriteEnable, 0);
      state.SetField(R7RenderStateBlock::eStencilEnable, 1);
      state.SetField(R7RenderStateBlock::eStencilFunc, 7);
      state.SetField(R7RenderStateBlock::eStencilPass, 2);
      state.SetField(R7RenderStateBlock::eStencilRef,
                     mMaskWrite.mVal == EnumRenderMaskWrite::eRenderMaskWrite_Set ? 0x40u : 0u);
      state.SetField(R7RenderStateBlock::eStencilWriteMask, 0x40);
      place(HasPass(passes, eRenderPass_GBuffer) ? eRenderPass_GBuffer : kPassPreZ, eEffectSlot_PreZ, v, kd, state);
    }

    if (mainExists && (mainDepthWrite || mbColorWrite)) {
      R7RenderStateBlock state = s.mRenderState;
      uint32_t variance = v;
      if (!blended && mainDepthWrite && mEffectQuality != 0) {
        state.SetField(R7RenderStateBlock::eStencilEnable, 1);
        state.SetField(R7RenderStateBlock::eStencilPass, 2);
        // No shadow index (-1) writes 0, as in the GBuffer pass.
        state.SetField(R7RenderStateBlock::eStencilRef, static_cast<uint32_t>(std::max(shadowIndex, 0)) & 0xFF);
        state.SetField(R7RenderStateBlock::eStencilWriteMask, 0x3F);
      }
      state.SetField(R7RenderStateBlock::eZWriteEnable, mainDepthWrite ? 1u : 0u);
      if (gbuffer) {
        if (!(s.mFeatures & eEffectFeature_SKN)) {
          state.SetField(R7RenderStateBlock::eZFunc, 2);
          state.SetField(R7RenderStateBlock::eAlphaTestEnable, 0);
          variance &= ~uint32_t(eEffectVariance_ATST);
        } else {
          state.SetField(R7RenderStateBlock::eSmallDepthBias, 1);
        }
      }
      if (!mbColorWrite) state.SetField(R7RenderStateBlock::eColorWriteEnable, 0);
      RenderInst* inst = place(m, eEffectSlot_Mesh, variance, 0, state);
      if (inst) {
        inst->mKey = blended ? kb
                             : RenderSortKey::MakeState(c, layer, reinterpret_cast<uintptr_t>(inst->mpEffect),
                                                        reinterpret_cast<uintptr_t>(declaration));
      }
    }

    if (HasPass(passes, kPassShadowMap) && mbCastShadows && (set.mFlags.mFlags & TS::eFlagCastShadows)) {
      R7RenderStateBlock state = s.mRenderState;
      state.SetField(R7RenderStateBlock::eCullFlip, 0);
      place(kPassShadowMap, eEffectSlot_ShadowMap, v, kd, state);
    }

    if (!mbColorWrite) continue;
    if (mainExists && (set.mFlags.mFlags & TS::eFlagHasToonOutline)) {
      R7RenderStateBlock state = s.mRenderState;
      RenderInst* inst = nullptr;
      if (!blended) {
        state.SetField(R7RenderStateBlock::eZWriteEnable, mbZWrite ? 1u : 0u);
        inst = place(m, eEffectSlot_ToonOutline, v, 0, state);
        if (inst)
          inst->mKey = RenderSortKey::MakeState(0, -32768, reinterpret_cast<uintptr_t>(inst->mpEffect),
                                                reinterpret_cast<uintptr_t>(declaration));
      } else {
        state.SetField(R7RenderStateBlock::eZWriteEnable, 0);
        place(m, eEffectSlot_ToonOutline, v, RenderSortKey::MakeBackToFront(c, layer, 1, d), state);
      }
    }
    if (glowOn && HasPass(passes, eRenderPass_Glow)) place(eRenderPass_Glow, eEffectSlot_Glow, v, kd, s.mRenderState);
    if ((s.mFeatures & eEffectFeature_SSS) && HasPass(passes, eRenderPass_SSS)) {
      RenderInst* inst = place(eRenderPass_SSS, eEffectSlot_DynamicLightMap, v, 0, s.mRenderState);
      if (inst)
        inst->mKey = RenderSortKey::MakeState(c, layer, reinterpret_cast<uintptr_t>(inst->mpEffect),
                                              reinterpret_cast<uintptr_t>(declaration));
    }
    if (main && record.mbVelocity) place(eRenderPass_Velocity, eEffectSlot_Velocity, v, kd, s.mRenderState);
  }
}

MaterialDescription RenderObject_Mesh::BuildMaterialDescription(MeshInstance& instance, const TS& set,
                                                             TriangleSetInstance& s, const TextureInstance& x,
                                                             float alpha, float glow, float reference) {
  const bool linear = RenderDevice::GetRenderPrefs().mbGammaCorrect;
  auto lin = [linear](Color c) {
    if (linear) c.GammaToLinear();
    return c;
  };
  auto has = [&](int32_t slot) { return set.mTxIndex[slot] >= 0; };
  MaterialDescription m;
  if (!(s.mFeatures & eEffectFeature_GLOSS))
    for (int32_t i = 0; i < 3; ++i) m[i] = s.mSpecularFactors[i];
  const float li = x.mLightIntensity * x.mLightIntensityDiffuse;
  const Color diffuse = lin(mDiffuseColor);
  const Color setDiffuse = lin(set.mDiffuseColor);
  const Color lightDiffuse = lin(x.mLightColorDiffuse);
  m[3] = diffuse.r * setDiffuse.r * lightDiffuse.r * li;
  m[4] = diffuse.g * setDiffuse.g * lightDiffuse.g * li;
  m[5] = diffuse.b * setDiffuse.b * lightDiffuse.b * li;
  m[6] = diffuse.a * setDiffuse.a * lightDiffuse.a * li;
  const Color specular = lin(mSpecularColor);
  const Color lightSpecular = lin(x.mLightColorSpecular);
  const Color setSpecular = has(6) ? Color(1.0f, 1.0f, 1.0f, 1.0f) : lin(set.mSpecularColor);
  m[7] = specular.r * lightSpecular.r * setSpecular.r;
  m[8] = specular.g * lightSpecular.g * setSpecular.g;
  m[9] = specular.b * lightSpecular.b * setSpecular.b;
  m[10] = specular.a * lightSpecular.a * setSpecular.a;
  const Color ambient = lin(set.mAmbientColor);
  const Color emission = lin(mConstantEmission);
  m[11] = ambient.r + emission.r;
  m[12] = ambient.g + emission.g;
  m[13] = ambient.b + emission.b;
  m[14] = mConstantEmission.a;
  m[15] = x.mGloss;
  m[16] = set.mfBumpHeight;
  if (TextureInstance* bump = has(2) ? GetSlotTexture(instance, set, 2) : nullptr) m[16] *= bump->mBumpScale;
  m[17] = set.mfDetailBumpHeight;
  if (TextureInstance* bump = has(5) ? GetSlotTexture(instance, set, 5) : nullptr) m[17] *= bump->mBumpScale;
  // What the light map, toon ramp and normal map carry of their own.
  auto slotTexture = [&](int32_t slot) -> R7Texture* {
    TextureInstance* t = has(slot) ? GetSlotTexture(instance, set, slot) : nullptr;
    return t ? t->GetTexture() : nullptr;
  };
  if (const R7Texture* lightMap = slotTexture(1)) m[18] = lightMap->mHDRLightmapScale;
  m[20] = set.mReceiveShadowIntensity < 0.0f ? mRecShadowsIntensity : set.mReceiveShadowIntensity;
  m[21] = set.mSpecularOnAlpha;
  if (has(8)) {
    if (const R7Texture* toon = slotTexture(8)) m[22] = toon->mToonGradientCutoff;
  } else if ((set.mFlags.mFlags & TS::eFlagToonRendering) && set.mToonShades != 0) {
    // Without shades (0) the cut-off stays 0: 1 / 0 would hand the effect
    // an infinity.
    m[22] = 1.0f / static_cast<float>(set.mToonShades) + 0.00390625f;
  }
  m[23] = x.mLightIntensity * (mSpecularIntensity * x.mLightIntensitySpecular) * set.mfReflectivity;
  if (TextureInstance* emissive = has(11) ? GetSlotTexture(instance, set, 11) : nullptr)
    m[24] = emissive->mLightIntensityEmissive;
  if (TextureInstance* detail = has(4) ? GetSlotTexture(instance, set, 4) : nullptr) m[25] = detail->mAlpha;
  m[26] = (set.mFlags.mFlags & TS::eFlagVertexColorSubtract) ? -1.0f : 1.0f;
  m[27] = 1.0f;
  m[28] = alpha * x.mAlpha;
  m[29] = glow;
  m[30] = reference;
  m[31] = mRimBumpScale;
  m[32] = mAmbientOcclusion;
  m[33] = mAmbientOcclusionFalloff;
  if (const R7Texture* normalMap = slotTexture(2)) m[34] = normalMap->mSpecularGlossExponent;
  uint32_t allowed = 0xFFFFFFFFu;
  if (m[3] < 1e-6f && m[4] < 1e-6f && m[5] < 1e-6f) allowed &= ~uint32_t(0x5);
  if (m[23] < 1e-6f || (m[7] < 1e-6f && m[8] < 1e-6f && m[9] < 1e-6f)) allowed &= ~uint32_t(0x32);
  if (!x.mbLightEnableRim || (set.mFlags.mFlags & kSetFlagNoRim)) allowed &= ~uint32_t(0x10);
  s.mAllowedVariance = static_cast<int32_t>(allowed);
  return m;
}

TextureParameterBlock RenderObject_Mesh::BuildTextureBlock(MeshInstance& instance, const D3DMesh& mesh, const TS& set,
                                                           TextureInstance& x) {
  auto transformOf = [](const TextureInstance& t, const Vector2& scale, float out[6]) {
    TextureTransformParams transform;
    transform.mTranslate = Vector2(t.mMoveU, t.mMoveV);
    transform.mScale = Vector2(t.mScaleU * scale.x, t.mScaleV * scale.y);
    transform.mScaleOrigin = Vector2(t.mScaleOriginU, t.mScaleOriginV);
    transform.mShear = Vector2(t.mShearU, t.mShearV);
    transform.mShearOrigin = Vector2(t.mShearOriginU, t.mShearOriginV);
    transform.mRotate = t.mRotate;
    transform.mRotateOrigin = Vector2(t.mRotateOriginU, t.mRotateOriginV);
    BuildTextureTransform(out, transform);
  };
  TextureParameterBlock block;
  transformOf(x, Vector2(mesh.mDiffuseScale.x, mesh.mDiffuseScale.y), block.mDiffuseTransform);
  if (const TextureInstance* detail = GetSlotTexture(instance, set, 4))
    transformOf(*detail, Vector2(mesh.mDetailScale.x, mesh.mDetailScale.y), block.mDetailTransform);
  // The light map and the static shadow map may lie in a region of their
  // texture: its offset, and the mesh's scale times the region's scale;
  // (0, 0, 1, 1) without the slot.
  auto placement = [&](int32_t slot, const Vector2& scale, float out[4]) {
    const bool used = set.mTxIndex[slot] >= 0;
    TextureInstance* t = used ? GetSlotTexture(instance, set, slot) : nullptr;
    const R7Texture* texture = t ? t->GetTexture() : nullptr;
    const Vector2 offset = texture ? texture->mUVOffset : Vector2(0.0f, 0.0f);
    const Vector2 region = texture ? texture->mUVScale : Vector2(1.0f, 1.0f);
    out[0] = offset.x;
    out[1] = offset.y;
    out[2] = used ? scale.x * region.x : 1.0f;
    out[3] = used ? scale.y * region.y : 1.0f;
  };
  placement(1, mesh.mLightMapScale, block.mLightMapOffsetScale);
  placement(10, mesh.mShadowMapScale, block.mShadowMapOffsetScale);
  block.mScaledUVScale[0] = mesh.mScaledUVScale.x;
  block.mScaledUVScale[1] = mesh.mScaledUVScale.y;
  if (const R7Texture* texture = x.GetTexture()) {
    block.mDiffuseWidth = static_cast<int32_t>(texture->mWidth);
    block.mDiffuseHeight = static_cast<int32_t>(texture->mHeight);
  }
  return block;
}
