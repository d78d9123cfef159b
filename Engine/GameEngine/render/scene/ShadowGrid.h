// ShadowGrid: where on the screen a shadow can fall. The main view is cut
// into a coarse grid of frustum cells (20 columns by 10 rows); each cell
// records the depth range of the meshes that receive a light's shadow. The
// caster jobs then sweep every caster's box along the light direction into a
// shadow volume, clip it against each receiving cell and keep, per cell, the
// rectangle (fractions of the cell) and the depth range the shadow touches.
// The apply pass draws one quad per touched cell.
//
// Space: the grid view space is the main camera's view space with z negated,
// so z grows away from the camera; row 0 is the bottom row, column 0 the
// left. Cell corners and caster boxes share one corner numbering
// (kCellCorners): 0 (x0, y0, near), 1 (x1, y0, near), 2 (x1, y1, near),
// 3 (x0, y1, near), then 4 to 7 the same at far.
//
// Ownership: every record lives in the frame heap; results are heap objects
// (their destructors run, and their locks go, when the heap is released).
// Threads: views, grids and job records are built on the main thread and only
// read once the jobs are submitted. Jobs run on the "CPU" pool and write only
// their own result, under its lock. The main thread reads results after
// waiting for the frame's job counter.
#pragma once

#include <cstdint>
#include <mutex>

#include "core/BoundingBox.h"
#include "core/Frustum.h"
#include "core/Matrix4.h"
#include "core/Quaternion.h"
#include "core/Sphere.h"
#include "core/Vector.h"

class Camera;
class JobCounter;
class LinearHeap;
class LightInstance;
class Scene;

constexpr float kShadowFloatMax = 3.4028235e38f;

// The main camera as the grid sees it. Everything the jobs need is copied
// here at Init, so no job touches the camera.
class ShadowGridView {
 public:
  void Init(LinearHeap* heap, int32_t columns, int32_t rows, Camera* camera);
  // The frustum's cross-section at grid depth z: left and bottom edges, width, height.
  void CrossSection(float z, float& left, float& bottom, float& width, float& height) const;

  LinearHeap* mpHeap = nullptr;
  Camera* mpCamera = nullptr;
  int32_t mColumns = 0;
  int32_t mRows = 0;
  Matrix4 mView;                 // world to grid view space
  Matrix4 mInverseView;          // grid view space to world
  Matrix4 mProjection;
  Matrix4 mViewProjection;
  Plane mPlanes[6];              // the camera's frustum in grid view space, normals inward
  float mTanHalfFov = 0.0f;
  float mAspect = 1.0f;
  float mNear = 0.0f;            // the camera's near and far distances
  float mFar = 0.0f;
};

// One grid cell: the receivers' depth range and, once built, its corners.
struct ShadowGridCell {
  float mNear = kShadowFloatMax;
  float mFar = -kShadowFloatMax;  // empty while below 0
  Vector3 mCorners[8];
  bool IsEmpty() const { return mFar < 0.0f; }
};

// Columns and rows a grid-space box reaches, and its depth range.
struct ShadowCellRange {
  float mNear = 0.0f;
  float mFar = 0.0f;
  int32_t mColLo = 0, mColHi = -1, mRowLo = 0, mRowHi = -1;
};

// The receiver depths of one shadow light.
class ShadowGrid {
 public:
  bool Init(ShadowGridView* view);                       // false: the heap refused the cells
  void AddReceiver(const Sphere& worldSphere);
  void BuildCellCorners();
  bool GetCellRange(const BoundingBox& box, ShadowCellRange& range) const;  // false: outside the depth range
  ShadowGridCell& Cell(int32_t column, int32_t row) const { return mpCells[column + row * mColumns]; }

  ShadowGridView* mpView = nullptr;
  ShadowGridCell* mpCells = nullptr;
  int32_t mColumns = 0;
  int32_t mRows = 0;
};

// Receivers of the light's shadow in the scene: meshes with "Receive
// Shadows" on, collected by the scene views, that receive from the light.
void BuildShadowReceiverGrid(ShadowGrid& grid, Scene* scene, LightInstance* light);

// The touched part of one cell: a rectangle in cell fractions and a depth range.
struct ShadowResultCell {
  float mX0 = 1.0f, mY0 = 1.0f, mX1 = -1.0f, mY1 = -1.0f;
  float mNear = kShadowFloatMax, mFar = -1.0f;
  bool Overlaps(float near, float far) const { return far >= mNear && mFar >= near; }
};

// What one shadow's casters reach; shared by the jobs of the casters.
class ShadowGridResult {
 public:
  bool Init(ShadowGrid* grid, const Vector3& worldLightDirection);  // false: the heap refused the cells
  void AddCasterBounds(const BoundingBox& box, int32_t column, int32_t row);  // caller holds mLock
  int32_t CountCells(float near, float far) const;
  ShadowResultCell& Cell(int32_t column, int32_t row) const { return mpCells[column + row * mColumns]; }

  ShadowGrid* mpGrid = nullptr;
  ShadowGridView* mpView = nullptr;
  std::mutex mLock;
  ShadowResultCell* mpCells = nullptr;
  Vector3 mLightDirection;        // grid view space, normalised
  int32_t mColumns = 0;
  int32_t mRows = 0;
};

// The volume a caster's shadow fills: up to 8 planes, inside when
// normal · p + distance >= 0.
class ShadowVolume {
 public:
  static constexpr int32_t kMaxPlanes = 8;
  static constexpr int32_t kMaxClipVertices = 128;
  static constexpr int32_t kMaxClipEdges = 32;

  void BuildFromBox(const Vector3 corners[8], const Vector3& direction, float length);
  void BuildFromSpot(const Matrix4& lightToView, float spotAngle);
  // Clips the cell's hull by every plane; false when nothing is left. When
  // the clipping outgrows its working storage the whole cell answers.
  bool ClipCell(const Vector3 cellCorners[8], BoundingBox& out) const;

  Plane mPlanes[kMaxPlanes];
  int32_t mCount = 0;
};

// One caster's work: its world box (centre and corners in cell-corner order).
struct ShadowCasterJob {
  Vector3 mCentre;
  Vector3 mCorners[8];
  ShadowGridResult* mpResult = nullptr;
  JobCounter* mpCounter = nullptr;
};

// One gobo light's work: the light's pose and spot angle (radians).
struct ShadowGoboJob {
  Quaternion mRotation;
  Vector3 mPosition;
  float mSpotAngle = 0.0f;
  ShadowGridResult* mpResult = nullptr;
  JobCounter* mpCounter = nullptr;
};

// Pool entries: run the job, then complete its counter.
void RunShadowCasterJob(void* job);
void RunShadowGoboJob(void* job);
// The work alone (tests; the entries above).
void ExecuteShadowCasterJob(const ShadowCasterJob& job);
void ExecuteShadowGoboJob(const ShadowGoboJob& job);

// The box face and edge tables of the cell-corner numbering.
extern const int32_t kShadowBoxFaces[6][4];
struct ShadowBoxEdge {
  int32_t mA, mB;           // corners
  int32_t mFaceMask;        // the two faces it joins
  int32_t mFirstFaceBit;
};
extern const ShadowBoxEdge kShadowBoxEdges[12];
