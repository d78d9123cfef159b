// Shadows: cascaded shadows of "Directional scene shadows" lights.
#include <algorithm>
#include <cmath>
#include <new>

#include "core/LinearHeap.h"
#include "core/TempBuffer.h"
#include "render/device/RenderDevice.h"
#include "render/scene/RenderObject_Mesh.h"
#include "render/scene/RenderScene.h"
#include "render/scene/RenderView.h"
#include "render/scene/Shadows.h"
#include "scene/Camera.h"
#include "scene/LightInstance.h"
#include "scene/Scene.h"

namespace {

// This floor keeps values that are later divided by, or that must span some extent, away from
// zero: the camera near in the splits, and the texel size and smallest box extent in the bounds
// snapping.
constexpr float kMinDivisor = 1e-6f;

// The box's 12 triangles by corner numbers (x in bit 2, y in bit 1, z in bit 0).
constexpr int32_t kBoxTriangles[12][3] = {{0, 1, 2}, {1, 2, 3}, {4, 5, 6}, {5, 6, 7}, {0, 2, 4}, {2, 4, 6},
                                          {1, 3, 5}, {3, 5, 7}, {0, 1, 4}, {1, 4, 5}, {2, 3, 6}, {3, 6, 7}};

struct Triangle {
  Vector3 v[3];
};

// Any axis other than 0 reads y. The clipping only bounds a footprint in x and y, and z is what it
// measures.
float Axis(const Vector3& v, int32_t axis) { return axis == 0 ? v.x : v.y; }

// Needs p inside the boundary and q not inside, so the two values differ and the divisor is not
// zero. With p.x = 3, q.x = -1 and boundary 0, t = -3 / -4 = 0.75, and x lands on 3 - 4 * 0.75 =
// 0.
Vector3 Crossing(const Vector3& p, const Vector3& q, int32_t axis, float boundary) {
  const float t = (boundary - Axis(p, axis)) / (Axis(q, axis) - Axis(p, axis));
  return p + (q - p) * t;
}

// Clips the list against one half-plane: axis > boundary (greater) or < boundary.
int32_t ClipTriangles(Triangle* list, int32_t count, int32_t capacity, int32_t axis, float boundary, bool greater) {
  // The test is strict, so a vertex on the boundary counts as outside. A piece that already has
  // two corners there takes the one-corner case below and, with t = 1, gets the same corners back.
  auto inside = [&](const Vector3& v) { return greater ? Axis(v, axis) > boundary : Axis(v, axis) < boundary; };
  int32_t k = 0;
  while (k < count) {
    Triangle& t = list[k];
    // The corners are copied first because t refers to the list slot that the cases below
    // overwrite.
    Vector3 in[3], out[3];
    int32_t ni = 0, no = 0;
    for (const Vector3& v : t.v) {
      if (inside(v))
        in[ni++] = v;
      else
        out[no++] = v;
    }
    if (ni == 0) {
      // The last triangle fills the hole and k stays put, so the moved triangle is tested next
      // instead of being skipped.
      list[k] = list[--count];                   // dropped
      continue;
    }
    if (ni == 1) {
      t.v[0] = in[0];
      t.v[1] = Crossing(in[0], out[0], axis, boundary);
      t.v[2] = Crossing(in[0], out[1], axis, boundary);
    } else if (ni == 2) {
      // Cutting one corner off leaves the quad in[0], in[1], pb, pa. It is stored as two triangles
      // sharing the diagonal from in[0] to pb: the first replaces the source, the second goes to
      // the end of the list.
      const Vector3 pb = Crossing(in[1], out[0], axis, boundary);
      const Vector3 pa = Crossing(in[0], out[0], axis, boundary);
      t.v[0] = in[0];
      t.v[1] = in[1];
      t.v[2] = pb;
      if (count < capacity) list[count++] = Triangle{{in[0], pb, pa}};
    }
    ++k;
  }
  return count;
}

}  // namespace

// Both arrays need n + 1 entries and n must be at least 1, because end[n - 1] and the closing
// entry at n are written. With n = 1 the loop is skipped and the single cascade runs from near to
// far.
void ComputeCascadeSplits(int32_t n, float nearDistance, float farDistance, float maxDistance, float* start,
                          float* end) {
  // A camera near of 0 would make the logarithmic split divide by zero.
  const float near = std::max(nearDistance, kMinDivisor);
  const float far = std::min(farDistance, maxDistance);
  for (int32_t i = 0; i <= n; ++i) start[i] = end[i] = 0.0f;
  start[0] = near;
  for (int32_t i = 1; i < n; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(n);
    // Mixes an even split with a logarithmic one. For near 1, far 100 and n = 2, t is 0.5: the
    // even split gives 50.5, the logarithmic one 1 * 100^0.5 = 10, and the blend constant sets the
    // point between them.
    start[i] = (1.0f - kCascadeSplitBlend) * (near + (far - near) * t) + kCascadeSplitBlend * near * std::pow(far / near, t);
    end[i - 1] = start[i] * kCascadeOverlap;
  }
  end[n - 1] = far;
  start[n] = far;
  end[n] = far;
}

// The parameter a is the number of texels across the bounds. With lo = 0, hi = 100 and a = 10,
// each side first grows by 5 to give -5 and 105; the texel is then 11, and rounding outward gives
// -11 and 110.
void SnapShadowBounds(Vector3& lo, Vector3& hi, float a) {
  float* l[3] = {&lo.x, &lo.y, &lo.z};
  float* h[3] = {&hi.x, &hi.y, &hi.z};
  const float texels = std::max(a, 1.0f);
  for (int32_t c = 0; c < 3; ++c) {
    const float half = (*h[c] - *l[c]) * 0.5f / texels;
    *h[c] += half;
    *l[c] -= half;
  }
  for (int32_t c = 0; c < 3; ++c) {
    // A flat axis would make a zero texel and divide to NaN: a texel is at
    // least 1e-6. The upper bound rounds up, so the snapped bounds still
    // hold everything the unsnapped ones did.
    const float texel = std::max((*h[c] - *l[c]) / texels, kMinDivisor);
    const float lq = *l[c] / texel, hq = *h[c] / texel;
    // From 2^23 upward a float has no fractional part, so rounding would change nothing and the
    // bound is left as it is.
    if (std::fabs(lq) < 8388608.0f) *l[c] = std::floor(lq) * texel;
    if (std::fabs(hq) < 8388608.0f) *h[c] = std::ceil(hq) * texel;
    // A caster with no extent on an axis would give the light camera an
    // empty box and an infinite projection: every axis keeps some extent.
    const float least = std::max(kMinDivisor, 1e-6f * std::max(std::fabs(*l[c]), std::fabs(*h[c])));
    // The minimum scales with the coordinates because a fixed 1e-6 would vanish in float rounding:
    // near 10000 it becomes 0.01, which still changes the sum.
    if (*h[c] - *l[c] < least) *h[c] = *l[c] + least;
  }
}

// Corners are in light view space, numbered as in the triangle table. Clipping the surface to the
// footprint, rather than taking all eight depths, keeps parts of the box outside the footprint
// from stretching the range.
ShadowDepthRange ClipCasterDepthRange(const Vector3 corners[8], const Vector3& lo, const Vector3& hi) {
  float zMin = kShadowFloatMax, zMax = -kShadowFloatMax;
  // Each clip turns a triangle into at most two, so one triangle and four clips need 1, 2, 4, 8,
  // then 16 slots.
  constexpr int32_t kCapacity = 16;
  for (const auto& tri : kBoxTriangles) {
    Triangle list[kCapacity];
    list[0] = Triangle{{corners[tri[0]], corners[tri[1]], corners[tri[2]]}};
    int32_t count = 1;
    count = ClipTriangles(list, count, kCapacity, 0, lo.x, true);
    count = ClipTriangles(list, count, kCapacity, 0, hi.x, false);
    count = ClipTriangles(list, count, kCapacity, 1, lo.y, true);
    count = ClipTriangles(list, count, kCapacity, 1, hi.y, false);
    for (int32_t k = 0; k < count; ++k) {
      for (const Vector3& v : list[k].v) {
        zMin = std::min(zMin, v.z);
        zMax = std::max(zMax, v.z);
      }
    }
  }
  // View z falls with distance from the light, so signs and ends swap: z from -50 to -10 becomes
  // near 10, far 50. If nothing survived the clipping, the untouched start values give near
  // greater than far, which the caller tests for.
  return {-zMax, -zMin};
}

void FitCascadeCamera(Camera& main, const Vector3& centre, const Vector3& casterLo, const Vector3& casterHi,
                      Camera& light, int32_t mapSize, const Vector3& eye, float sliceNear, float sliceFar) {
  Vector3 slice[8];
  main.GetFrustumCornersWorld(sliceNear, sliceFar, slice);
  light.SetPositionAndTarget(eye, centre);
  const Matrix4 view = light.GetViewMatrix();
  Vector3 lo(kShadowFloatMax, kShadowFloatMax, kShadowFloatMax), hi(-kShadowFloatMax, -kShadowFloatMax, -kShadowFloatMax);
  Vector3 box[8];
  for (int32_t k = 0; k < 8; ++k) {
    const Vector3 s = TransformPoint(view, slice[k]);
    lo = Vector3(std::min(lo.x, s.x), std::min(lo.y, s.y), std::min(lo.z, s.z));
    hi = Vector3(std::max(hi.x, s.x), std::max(hi.y, s.y), std::max(hi.z, s.z));
    const Vector3 corner((k & 4) ? casterHi.x : casterLo.x, (k & 2) ? casterHi.y : casterLo.y,
                         (k & 1) ? casterHi.z : casterLo.z);
    box[k] = TransformPoint(view, corner);
  }
  // Snapping comes before the depth clip so that the depth range belongs to the same footprint the
  // projection uses. The border texels on both sides are taken off, so only the inner part of the
  // map counts.
  SnapShadowBounds(lo, hi, static_cast<float>(mapSize - 2 * kShadowMapBorder));
  ShadowDepthRange range = ClipCasterDepthRange(box, lo, hi);
  // Casters that miss the slice's footprint leave no depth range: the
  // cascade gets 0 to 1, and its map stays empty.
  if (!(range.mNear <= range.mFar)) range = {0.0f, 1.0f};
  light.SetOrthographic(lo.x, hi.x, hi.y, lo.y, range.mNear, range.mFar);
  light.SetNearClip(range.mNear);
  light.SetFarClip(range.mFar);
}

void SetUpCascadedShadows(ShadowFrameState& state, ThreadPool::Batch& batch, RenderScene* renderScene,
                          RenderContext& context, LightInstance* light, bool ownTargets) {
  Scene* scene = renderScene->GetScene();
  TempBuffer storage;
  const ShadowCasterList casters = CollectShadowCasters(scene, light, storage);
  if (casters.mCount == 0) return;
  const int32_t effect = GetShadowApplyEffect();
  const bool depthBounds = RenderDevice::HasCapability(RenderDevice::eCap_DepthBounds);
  Camera* cam = state.mpGridView->mpCamera;
  LinearHeap* heap = state.mpGridView->mpHeap;
  const int32_t mapSize = GetShadowMapSize();
  const Vector3 dir = light->GetWorldDirection();

  void* gridMemory = heap->Alloc(sizeof(ShadowGrid), alignof(ShadowGrid));
  if (!gridMemory) return;
  auto* grid = new (gridMemory) ShadowGrid();
  if (!grid->Init(state.mpGridView)) return;
  // The grid must be complete before the first job is submitted, because jobs read its cells
  // without taking a lock.
  BuildShadowReceiverGrid(*grid, scene, light);
  const float maxDepth = cam->GetProjectedDepth(light->mShadowMaxDistance);
  ShadowGridResult* result = heap->NewObject<ShadowGridResult>();
  if (!result || !result->Init(grid, dir)) return;

  Vector3 lo(kShadowFloatMax, kShadowFloatMax, kShadowFloatMax), hi(-kShadowFloatMax, -kShadowFloatMax, -kShadowFloatMax);
  // One pass does two things: it starts a job per caster, all feeding the one result, and it grows
  // the world box around all casters that later places the light camera. The job's pointers are
  // filled in before submission, since it may start at once.
  for (int32_t k = 0; k < casters.mCount; ++k) {
    void* memory = heap->Alloc(sizeof(ShadowCasterJob), alignof(ShadowCasterJob));
    if (!memory) return;
    auto* job = new (memory) ShadowCasterJob();
    GetShadowCasterBox(casters.mpCasters[k], job->mCentre, job->mCorners);
    for (const Vector3& c : job->mCorners) {
      lo = Vector3(std::min(lo.x, c.x), std::min(lo.y, c.y), std::min(lo.z, c.z));
      hi = Vector3(std::max(hi.x, c.x), std::max(hi.y, c.y), std::max(hi.z, c.z));
    }
    job->mpResult = result;
    job->mpCounter = &state.mJobs;
    SubmitShadowJob(batch, state.mJobs, &RunShadowCasterJob, job);
  }
  const Vector3 centre = (lo + hi) * 0.5f;
  const float diagonal = (hi - lo).Length();
  const Vector3 eye = centre - dir * (diagonal * kShadowEyeBackOff);

  // The clamp also keeps the split writes inside the arrays below, which hold one entry more than
  // the largest cascade count.
  const int32_t n = std::clamp(light->mShadowCascades, LightInstance::kMinShadowCascades,
                               LightInstance::kMaxShadowCascades);
  float start[LightInstance::kMaxShadowCascades + 1], end[LightInstance::kMaxShadowCascades + 1];
  ComputeCascadeSplits(n, cam->mNearClip, cam->mFarClip, light->mShadowMaxDistance, start, end);
  const String name = light->GetAgentName().AsString();
  // Cascades are set up from farthest to nearest, so a failure midway leaves the farther ones
  // already appended. They share the eye, the caster box and the grid result; only the slice
  // differs.
  for (int32_t i = n - 1; i >= 0; --i) {
    const float nearI = start[i], farI = end[i];
    const float dNear = cam->GetProjectedDepth(nearI), dFar = cam->GetProjectedDepth(farI);
    void* memory = heap->Alloc(sizeof(ShadowMap), alignof(ShadowMap));
    Camera* lightCamera = heap->NewObject<Camera>();
    if (!memory || !lightCamera) return;
    auto* map = new (memory) ShadowMap();
    map->mpLight = light;
    map->mApplyEffect = effect;
    map->mMaxDistanceDepth = maxDepth;
    map->mMapSize = mapSize;
    FitCascadeCamera(*cam, centre, lo, hi, *lightCamera, mapSize, eye, nearI, farI);
    ComputeShadowTextureMatrix(kShadowMapBorder, mapSize, *map, light->mShadowBias, *lightCamera);
    SetShadowApplyStencil(map->mApplyState);
    float boundsMin = 0.0f, boundsMax = 1.0f;
    if (depthBounds) {
      map->mApplyState.SetField(R7RenderStateBlock::eDepthBounds, 1);
      boundsMin = dNear;
      // The farthest cascade keeps its upper bound at 1, so the depth bounds do not cut anything
      // off behind it.
      boundsMax = i == n - 1 ? 1.0f : dFar;
    }
    if (!CreateShadowMapView(state, lightCamera, *map, renderScene, context, mapSize, boundsMin, boundsMax,
                             name.c_str(), true, ownTargets))
      return;
    // Each caster joins the view of each cascade, whether or not it meets that cascade's
    // footprint.
    for (int32_t k = 0; k < casters.mCount; ++k) casters.mpCasters[k]->AddView(map->mpView);
    map->mNear = nearI;
    map->mFar = farI;
    map->mpGridResult = result;
    // The nearest cascade, set up last, never asks for this clear, and with depth bounds none
    // does.
    map->mbClearCascadeStencil = i != 0 && !depthBounds;
    state.Append(map);
  }
}
