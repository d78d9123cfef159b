// Picking: which selectable lies under a point of the screen, which ones lie
// under it nearest first, whether one given selectable does, and whether an
// agent's selection is hidden behind another one. Every answer comes from the
// selection boxes, tested against a segment that starts at the camera and
// runs through the screen point (the box's own space, no scale), and for the
// occlusion test from the screen hulls.
//
// Picking keeps no state. Main thread only.
#include "core/Quaternion.h"
#include "scene/Agent.h"
#include "scene/Camera.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "scene/Selectable.h"

namespace {

constexpr float kRayLength = 10000.0f;        // window points: the segment's length
constexpr float kLogicalDepth = 500.0f;       // logical points: camera depth of the segment's end
constexpr int32_t kLowestPriority = -10000;   // scenes below it are never picked
constexpr float kNoParameter = 10000000.0f;

enum class PointKind { eWindow, eLogical };

// A screen point of either kind.
struct ScreenPoint {
  PointKind mKind;
  float mX, mY;
};

// The world position of the camera: its agent's node, or its own pose.
Vector3 CameraPosition(Camera* camera) {
  Agent* agent = camera->mpAgent.get();
  if (agent && agent->GetNode()) return agent->GetNode()->GetGlobalTransform().mTrans;
  if (camera->mbTransformDirty) camera->RefreshTransform();
  return camera->mTransform.mTrans;
}

// The world segment from the camera through the point.
struct Segment {
  Vector3 mStart, mEnd;
};

Segment PickingSegment(Camera* camera, const ScreenPoint& point) {
  Segment s;
  s.mStart = CameraPosition(camera);
  if (point.mKind == PointKind::eWindow) {
    const Vector2 v = Camera::WindowToViewport(Vector2(point.mX, point.mY));
    const Vector3 d = camera->ViewportToWorldDirection(static_cast<int32_t>(v.x), static_cast<int32_t>(v.y));
    s.mEnd = s.mStart + d * kRayLength;
  } else {
    s.mEnd = camera->ScreenToWorld(point.mX, point.mY, kLogicalDepth);
  }
  return s;
}

// The segment in a node's local space (its world rotation and position).
Segment ToLocal(const Segment& world, Node* node) {
  const Transform& xf = node->GetGlobalTransform();
  const Quaternion inverse = xf.mRot.Conjugate();
  return {Quaternion::RotateVector(world.mStart - xf.mTrans, inverse),
          Quaternion::RotateVector(world.mEnd - xf.mTrans, inverse)};
}

// The segment-box test. A start inside the box is a hit at 0 (the only way
// to get 0: a crossing always starts strictly outside), which the window
// forms do not count.
bool HitBox(const BoundingBox& box, const Segment& local, PointKind kind, float* t) {
  if (!box.IntersectSegment(local.mStart, local.mEnd, t)) return false;
  return !(kind == PointKind::eWindow && *t == 0.0f);
}

// The scene camera of the last scene asked, so that a search asks each run
// of selectables of one scene once, and the picking segment of that camera.
class CameraCache {
 public:
  explicit CameraCache(const ScreenPoint& point) : mPoint(point) {}
  Camera* CameraOf(Scene* scene) {
    if (scene != mpScene) {
      mpScene = scene;
      mpCamera = Selectable::GetSceneCamera(scene);
    }
    return mpCamera;
  }
  const Segment& SegmentOf(Camera* camera) {
    if (camera != mpSegmentCamera) {
      mpSegmentCamera = camera;
      mSegment = PickingSegment(camera, mPoint);
    }
    return mSegment;
  }

 private:
  ScreenPoint mPoint;
  Scene* mpScene = nullptr;
  Camera* mpCamera = nullptr;
  Camera* mpSegmentCamera = nullptr;
  Segment mSegment;
};

// The candidate filter shared by the searches (without the priority rule):
// the camera of a selectable that may be picked, or null.
Camera* CandidateCamera(Selectable* s, const Scene* only, CameraCache& cache) {
  Agent* agent = s->GetAgent();
  if (!agent || agent->IsHidden() || !agent->GetNode()) return nullptr;
  Scene* scene = agent->GetScene();
  if (!scene || scene->mbHidden) return nullptr;
  if (only && scene != only) return nullptr;
  Camera* camera = cache.CameraOf(scene);
  if (!camera || camera->mpAgent.get() == agent) return nullptr;
  if (!scene->mbInputEnabled) return nullptr;
  return camera;
}

Selectable* FindBest(const ScreenPoint& point, bool gameOnly, const Scene* only) {
  CameraCache cache(point);
  Selectable* best = nullptr;
  int32_t bestPriority = kLowestPriority;
  float bestT = kNoParameter;
  for (Selectable* s = Selectable::GetList().GetHead(); s; s = LinkedList<Selectable, 0>::Next(s)) {
    if (gameOnly && !s->mbGameSelectable) break;  // the rest are not game-selectable either
    Camera* camera = CandidateCamera(s, only, cache);
    if (!camera) continue;
    const int32_t priority = s->GetAgent()->GetScene()->mRenderPriority;
    if (priority < bestPriority) continue;
    float t = 0.0f;
    if (!HitBox(s->mBoundingBox, ToLocal(cache.SegmentOf(camera), s->GetAgent()->GetNode()), point.mKind, &t)) continue;
    if (priority > bestPriority || t < bestT) {
      best = s;
      bestT = t;
      bestPriority = priority;
    }
  }
  return best;
}

bool IsAt(Selectable* s, const ScreenPoint& point) {
  Agent* agent = s->GetAgent();
  Camera* camera = s->GetCamera();
  if (!camera || !agent->GetNode()) return false;
  float t = 0.0f;
  return HitBox(s->mBoundingBox, ToLocal(PickingSegment(camera, point), agent->GetNode()), point.mKind, &t);
}

}  // namespace

Selectable* Selectable::FindAtScreenPos(int32_t x, int32_t y, bool gameOnly, const Ptr<Scene>& scene) {
  return FindBest({PointKind::eWindow, static_cast<float>(x), static_cast<float>(y)}, gameOnly, scene.get());
}

Selectable* Selectable::FindAtLogicalScreenPos(float x, float y, bool gameOnly, const Ptr<Scene>& scene) {
  return FindBest({PointKind::eLogical, x, y}, gameOnly, scene.get());
}

void Selectable::FindAllAtLogicalScreenPos(PickHitSet& out, float x, float y, bool gameOnly,
                                           const Ptr<Scene>& scene) {
  out.clear();
  const ScreenPoint point{PointKind::eLogical, x, y};
  CameraCache cache(point);
  for (Selectable* s = GetList().GetHead(); s; s = LinkedList<Selectable, 0>::Next(s)) {
    if (gameOnly && !s->mbGameSelectable) break;
    Camera* camera = CandidateCamera(s, scene.get(), cache);
    if (!camera) continue;
    float t = 0.0f;
    if (!HitBox(s->mBoundingBox, ToLocal(cache.SegmentOf(camera), s->GetAgent()->GetNode()), point.mKind, &t)) continue;
    out.insert(PickHit{Ptr<Agent>(s->GetAgent()), t});  // an equal parameter keeps the earlier entry
  }
}

bool Selectable::IsAtScreenPos(int32_t x, int32_t y) {
  return IsAt(this, {PointKind::eWindow, static_cast<float>(x), static_cast<float>(y)});
}

bool Selectable::IsAtLogicalScreenPos(float x, float y) { return IsAt(this, {PointKind::eLogical, x, y}); }

bool Selectable::GetPointAtScreenPos(int32_t x, int32_t y, Vector3& world) {
  Camera* camera = GetCamera();
  Node* node = mpAgent ? mpAgent->GetNode() : nullptr;
  if (!camera || !node) return false;
  const Segment local =
      ToLocal(PickingSegment(camera, {PointKind::eWindow, static_cast<float>(x), static_cast<float>(y)}), node);
  float t = 0.0f;
  if (!mBoundingBox.IntersectSegment(local.mStart, local.mEnd, &t)) return false;
  const Vector3 hit = t == 0.0f ? local.mStart : (t == 1.0f ? local.mEnd : local.mStart + (local.mEnd - local.mStart) * t);
  const Transform& xf = node->GetGlobalTransform();
  world = Quaternion::RotateVector(hit, xf.mRot) + xf.mTrans;
  return true;
}

bool Selectable::IsOccluded(const Ptr<Agent>& agent) {
  Selectable* own = FindForAgent(agent.get());
  if (!own) return false;
  Scene* scene = agent->GetScene();
  if (agent->IsHidden() || (scene && scene->mbHidden)) return true;
  // Without a camera nothing can be seen in front of the agent.
  Camera* camera = own->GetCamera();
  if (!camera) return false;

  Vector3 hull[kMaxHullPoints];
  const int32_t hullCount = own->GetScreenHull(hull);

  // From the camera through the box centre, to twice that distance.
  const Transform& xf = agent->GetNode()->GetGlobalTransform();
  const Vector3 centre =
      Quaternion::RotateVector((own->mBoundingBox.mMin + own->mBoundingBox.mMax) * 0.5f, xf.mRot) + xf.mTrans;
  Segment line;
  line.mStart = CameraPosition(camera);
  line.mEnd = line.mStart + (centre - line.mStart) * 2.0f;

  // A box the line misses (an inverted box) counts as met at its centre,
  // halfway along the line.
  const Segment ownLocal = ToLocal(line, agent->GetNode());
  float t0 = 0.0f;
  if (!own->mBoundingBox.IntersectSegment(ownLocal.mStart, ownLocal.mEnd, &t0)) t0 = 0.5f;

  CameraCache cache({PointKind::eLogical, 0.0f, 0.0f});
  for (Selectable* s = GetList().GetHead(); s; s = LinkedList<Selectable, 0>::Next(s)) {
    if (!s->mbGameSelectable) break;
    Agent* other = s->GetAgent();
    if (other == agent.get()) continue;
    if (scene && other && other->GetScene() != scene) continue;
    if (!CandidateCamera(s, nullptr, cache)) continue;
    s->UpdateScreenHull();
    if (s->mScreenHullCount == 0) continue;
    bool covers = true;
    for (int32_t i = 0; i < hullCount && covers; ++i)
      covers = PointInPolygon(s->mScreenHullCount, s->mScreenHull, hull[i].x, hull[i].y);
    if (!covers) continue;
    const Segment local = ToLocal(line, other->GetNode());
    float b = 0.0f;
    if (!s->mBoundingBox.IntersectSegment(local.mStart, local.mEnd, &b)) continue;
    if (b < t0 && b != 1.0f) return true;
  }
  return false;
}
