// The writers of the standard parameter blocks: BufferCamera (per camera
// entry), BufferObject (per object) and BufferSimple (colour and clip plane
// of simple draws). Each writes its block's floats at the block's fixed
// offsets, the contract with the shaders.
//
// Threads: the main thread, into table storage of the frame being filled.
#pragma once

#include <cstdint>

#include "core/Color.h"
#include "core/Matrix4.h"
#include "core/Vector.h"
#include "render/device/RenderTargets.h"

class Camera;

struct RenderCameraParams {
  RenderViewport mViewport;
  Matrix4 mViewMatrix;
  Matrix4 mPrevViewMatrix;
  Matrix4 mProjectionMatrix;
  Vector3 mPosition;
  float mNearClip = 0.0f;
  float mFarClip = 0.0f;
  float mVerticalFOV = 0.0f;     // radians
  float mHorizontalFOV = 0.0f;   // radians
  float mAspect = 0.0f;
  float mExposure = 0.0f;        // stops
  int32_t mTargetWidth = 0;
  int32_t mTargetHeight = 0;

  // Matrices, position, clips, aspect (the camera's own, or the default
  // aspect when it has none), exposure and field of view of the camera.
  void Fill(Camera& camera);
};

// The per-object values of BufferObject that the render objects fill.
struct RenderObjectParams {
  Matrix4 mPrevWorld[2];         // their product is the previous world transform
  float mBrushScale = 0.0f;
  float mBrushNearDetail = 0.0f;
  float mBrushFarDetail = 0.0f;
  bool mbBrushScaleBoost = false;
  bool mbNoVertexBrushScale = false;
  bool mbReceiveShadowsDoubleSided = false;

  static const RenderObjectParams& GetDefault();
};

constexpr int32_t kBufferCameraFloats = 108;
constexpr int32_t kBufferObjectFloats = 32;
constexpr int32_t kBufferSimpleFloats = 12;

void SetCameraParameterBuffer(float* storage, const RenderCameraParams& params);
// The default BufferCamera block, read by draws whose chain holds no camera
// table: the block of a default RenderCameraParams (identity matrices, no
// target, exposure 0 stops, hence exposure factors 1) with no game viewport.
// Built once, never written after.
const float* GetDefaultCameraParameterBuffer();
void CopySimpleParameters(float* storage, const float* source);
