// Selectable: the attachment, its key bindings, the selectable list and the
// screen hull.
#include "scene/Selectable.h"

#include <cstring>
#include <new>

#include "handles/FunctionBase.h"
#include "meta/CoreTypeDescriptions.h"
#include "platform/base/FrameTimer.h"
#include "scene/Agent.h"
#include "scene/Camera.h"
#include "scene/Node.h"
#include "scene/Scene.h"

namespace {

// Holds every live selectable without owning it: constructors link and the destructor unlinks.
// InsertIntoList and LinkByFlag decide the order.
LinkedList<Selectable, 0> gSelectables;

const Symbol& ExtentsMinKey() {
  static const Symbol sKey("Extents Min");
  return sKey;
}
const Symbol& ExtentsMaxKey() {
  static const Symbol sKey("Extents Max");
  return sKey;
}
const Symbol& GameSelectableKey() {
  static const Symbol sKey("Game Selectable");
  return sKey;
}

template <class A>
using SelectableKeyCallback = TypedMethodImpl<Selectable, A>;

void* NewSelectable() { return new Selectable; }
void DeleteSelectable(void* pObj) { delete static_cast<Selectable*>(pObj); }
// The class declares its own operator new, which hides the placement form, so ::new is needed to
// build in the caller's memory.
void ConstructSelectable(void* pMemory) { ::new (pMemory) Selectable; }
void CopyConstructSelectable(void* pMemory, const void* pSource) {
  ::new (pMemory) Selectable(*static_cast<const Selectable*>(pSource));
}
void DestroySelectable(void* pObj) {
  if (pObj) static_cast<Selectable*>(pObj)->~Selectable();
}

// Sorts by screen x, ties by screen y, both ascending.
void SortByScreenXY(Vector3* points, int32_t count) {
  // Insertion sort, cheap for the eight box corners it gets.
  for (int32_t i = 1; i < count; ++i) {
    const Vector3 p = points[i];
    int32_t j = i - 1;
    while (j >= 0 && (points[j].x > p.x || (points[j].x == p.x && points[j].y > p.y))) {
      points[j + 1] = points[j];
      --j;
    }
    points[j + 1] = p;
  }
}

// Positive when p lies left of the line from a to b (y up), negative on the right, 0 on the line:
// a (0,0), b (2,0), p (1,1) gives 2.
float IsLeft(const Vector3& a, const Vector3& b, const Vector3& p) {
  return (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y);
}

// While null, GetSceneCamera falls back to the scene's active camera.
Selectable::SceneCameraSource gCameraSource = nullptr;

}  // namespace

const MetaObjectOperations MetaBuilder<Selectable>::kOperations = {
    &NewSelectable, &DeleteSelectable, &ConstructSelectable, &CopyConstructSelectable, &DestroySelectable, nullptr};

void MetaBuilder<Selectable>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[3];
  MetaMemberList<Selectable> members(d, sMembers);
  members.Add("mbGameSelectable", &Selectable::mbGameSelectable);
  members.Add("mSelectionOrder", &Selectable::mSelectionOrder);
  members.Add("mBoundingBox", &Selectable::mBoundingBox);
}

static_assert(sizeof(Selectable) <= kPoolBlockSize_Selectable, "a selectable fits one pool block");

// Being noexcept, a null block makes the new-expression yield null without running the
// constructor; the check in CreateForAgent depends on that.
void* Selectable::operator new(size_t size) noexcept { return PooledBlock::Alloc(&gPoolSelectable, size, "Selectable"); }
void Selectable::operator delete(void* block, size_t size) { PooledBlock::Free(&gPoolSelectable, block, size); }

// --- Life --------------------------------------------------------------------------------------

Selectable::Selectable() { InsertIntoList(); }

Selectable::Selectable(const Selectable& other)
    : WeakPointerID(other),
      ListNode<Selectable, 0>(other),
      mBoundingBox(other.mBoundingBox),
      mSelectionOrder(other.mSelectionOrder),
      mbGameSelectable(other.mbGameSelectable) {
  // The copy has no agent and so no key bindings; it takes its place in the
  // list as a new entry with its flag.
  LinkByFlag();
}

// The key callbacks point at this object, so they must leave the agent's properties before it
// dies.
Selectable::~Selectable() {
  if (mpAgent) {
    if (PropertySet* props = mpAgent->GetAgentProperties()) props->RemoveAllCallbacks(this);
  }
  gSelectables.Remove(this);
  mpAgent = nullptr;
}

// Attaches a selectable only to an agent with a node whose properties descend from moduleProps.
// Once AddObjData succeeds the node holds it; on failure it is deleted here, and the destructor
// undoes the callbacks and the list entry. FindForAgent looks it up under the same default Symbol.
void Selectable::CreateForAgent(Agent* agent, const Handle<PropertySet>& moduleProps) {
  if (!agent || !agent->GetNode()) return;
  PropertySet* props = agent->GetAgentProperties();
  if (!props || !props->IsMyParent(moduleProps, true)) return;
  auto* selectable = new Selectable;
  if (!selectable) return;
  selectable->SetAgent(Ptr<Agent>(agent));
  if (!agent->GetNode()->AddObjData(selectable, Symbol())) delete selectable;
}

Selectable* Selectable::FindForAgent(const Agent* agent) {
  Node* node = agent ? agent->GetNode() : nullptr;
  return node ? node->GetObjData<Selectable>(Symbol()) : nullptr;
}

void Selectable::SetAgent(const Ptr<Agent>& agent) {
  // Unhooks from the old agent while mpAgent still names it; afterwards its properties could no
  // longer be reached from here.
  if (mpAgent) {
    if (PropertySet* old = mpAgent->GetAgentProperties()) old->RemoveAllCallbacks(this);
  }
  mpAgent = agent;
  if (PropertySet* props = mpAgent ? mpAgent->GetAgentProperties() : nullptr) {
    props->AddKeyCallback(ExtentsMinKey(),
                          new SelectableKeyCallback<const Vector3&>(this, &Selectable::SetExtentsMin));
    props->AddKeyCallback(ExtentsMaxKey(),
                          new SelectableKeyCallback<const Vector3&>(this, &Selectable::SetExtentsMax));
    props->AddKeyCallback(GameSelectableKey(), new SelectableKeyCallback<bool>(this, &Selectable::SetGameSelectable));
    // Comes after the registrations, so that values the properties already hold reach the box and
    // the flag before the widening below.
    props->CallCallbacks(this);
  }
  // A flat or inverted axis is widened to 0.001 here only; later key changes
  // are stored as they come.
  BoundingBox& b = mBoundingBox;
  // Only the maximum moves: min 2 and max 2 give max 2.001. The negated comparison is also true
  // for a NaN maximum, which is replaced as well.
  if (!(b.mMax.x - (b.mMin.x + 0.001f) >= 0.0f)) b.mMax.x = b.mMin.x + 0.001f;
  if (!(b.mMax.y - (b.mMin.y + 0.001f) >= 0.0f)) b.mMax.y = b.mMin.y + 0.001f;
  if (!(b.mMax.z - (b.mMin.z + 0.001f) >= 0.0f)) b.mMax.z = b.mMin.z + 0.001f;
}

void Selectable::SetGameSelectable(bool selectable) {
  // An unchanged flag keeps the entry's place in the list; relinking would move it.
  if (selectable == mbGameSelectable) return;
  mbGameSelectable = selectable;
  // The flag is already set here because LinkByFlag reads it, and the entry must be out of the
  // list before it is linked again.
  gSelectables.Remove(this);
  LinkByFlag();
}

// --- The list ----------------------------------------------------------------------------------

LinkedList<Selectable, 0>& Selectable::GetList() { return gSelectables; }

bool Selectable::IsBlockerEntry() const {
  // Compares a case-sensitive prefix: "blocker_door" counts, "Blocker" does not.
  return mbGameSelectable && mpAgent && std::strncmp(mpAgent->GetName().c_str(), "blocker", 7) == 0;
}

void Selectable::InsertIntoList() {
  // Skips the leading blockers and links before the first other entry, so newer ones precede older
  // ones: blockerA, door becomes blockerA, crate, door. With nothing but blockers the entry goes
  // to the tail.
  Selectable* at = gSelectables.GetHead();
  while (at && at->IsBlockerEntry()) at = LinkedList<Selectable, 0>::Next(at);
  gSelectables.InsertBefore(at, this);
}

void Selectable::LinkByFlag() {
  if (mbGameSelectable) {
    InsertIntoList();
  } else {
    gSelectables.InsertBefore(nullptr, this);
  }
}

// --- Screen hull -------------------------------------------------------------------------------

void Selectable::UpdateScreenHull() {
  // One hull serves the whole frame, even if the agent or camera moves later in it.
  const int32_t frame = FrameTimer::Get().GetFrameNumber();
  if (mScreenHullFrame == frame) return;
  mScreenHullCount = 0;
  Camera* camera = GetCamera();
  Node* node = mpAgent ? mpAgent->GetNode() : nullptr;
  // Without an agent or a camera there is nothing to project; the hull stays
  // empty and is asked for again next time, as for a box out of view.
  if (!camera || !node) return;
  const Transform& world = node->GetGlobalTransform();
  if (!camera->IsBoxVisible(mBoundingBox, world, Vector3(1.0f, 1.0f, 1.0f))) return;

  const Vector3 min = Quaternion::RotateVector(mBoundingBox.mMin, world.mRot) + world.mTrans;
  const Vector3 max = Quaternion::RotateVector(mBoundingBox.mMax, world.mRot) + world.mTrans;
  // The camera refreshes its transform lazily, so this must precede the reads of mTransform below.
  if (camera->mbTransformDirty) camera->RefreshTransform();
  const Vector3 forward = Quaternion::RotateVector(Vector3(0.0f, 0.0f, 1.0f), camera->mTransform.mRot);
  const Vector3 eye = camera->mTransform.mTrans;
  const float ff = Dot(forward, forward);

  Vector3 points[8];
  for (int32_t i = 0; i < 8; ++i) {
    // Bits 0, 1 and 2 of i pick min over max for x, y and z: i = 5 gives min.x, max.y, min.z.
    Vector3 corner((i & 1) ? min.x : max.x, (i & 2) ? min.y : max.y, (i & 4) ? min.z : max.z);
    const float d = Dot(forward, corner - eye);
    // Projecting a point behind the camera would mirror it on screen. With the eye at the origin
    // and forward (0,0,1), a corner at z = -3 has d = -3, moves to z = 0 and ends at z = 0.01.
    if (d < -0.000001f) {
      // Behind the camera: onto its plane, then a little in front of it.
      if (ff != 0.0f) corner = corner - forward * (d / ff);
      corner = corner + forward * 0.01f;
    }
    points[i] = camera->WorldToScreen(corner);
  }
  // ConvexHull2D relies on this order.
  SortByScreenXY(points, 8);
  Vector3 hull[2 * 8 + 1];
  int32_t count = ConvexHull2D(points, 8, hull);
  if (count > kMaxHullPoints) count = kMaxHullPoints;  // only degenerate (non-finite) input gets here
  for (int32_t i = 0; i < count; ++i) mScreenHull[i] = hull[i];
  mScreenHullCount = count;
  mScreenHullFrame = frame;
}

// Returns how many points were written, 0 when there is no hull; out then stays untouched. The
// last point repeats the first.
int32_t Selectable::GetScreenHull(Vector3 out[kMaxHullPoints]) {
  UpdateScreenHull();
  for (int32_t i = 0; i < mScreenHullCount; ++i) out[i] = mScreenHull[i];
  return mScreenHullCount;
}

// --- Cameras -----------------------------------------------------------------------------------

Selectable::SceneCameraSource Selectable::SetSceneCameraSource(SceneCameraSource source) {
  // Hands back the previous source so that a caller can restore it.
  SceneCameraSource old = gCameraSource;
  gCameraSource = source;
  return old;
}

Camera* Selectable::GetSceneCamera(Scene* scene) {
  if (!scene) return nullptr;
  // An installed source replaces the active camera entirely; its null result is not retried with
  // the scene.
  return gCameraSource ? gCameraSource(scene) : scene->GetActiveCamera();
}

Camera* Selectable::GetCamera() const { return mpAgent ? GetSceneCamera(mpAgent->GetScene()) : nullptr; }

// --- Polygons ----------------------------------------------------------------------------------

bool PointInPolygon(int32_t count, const Vector3* points, float x, float y) {
  // Even-odd rule: each edge crossed to the right of the point flips the answer. Starting j at the
  // last point covers the closing edge, and a count of 0 gives false.
  bool inside = false;
  for (int32_t i = 0, j = count - 1; i < count; j = i++) {
    const Vector3& a = points[i];
    const Vector3& b = points[j];
    // The half-open y test skips horizontal edges, so the division never sees b.y equal to a.y. It
    // also ignores the zero-length edge of a hull that repeats its first point.
    if ((y < a.y) != (y < b.y) && x < (y - a.y) * (b.x - a.x) / (b.y - a.y) + a.x) inside = !inside;
  }
  return inside;
}

// Monotone chain over points sorted by x, then y. The result is closed: (0,0), (0,2), (1,1),
// (2,0), (2,2) gives (0,0), (2,0), (2,2), (0,2), (0,0) and returns 5. The caller's array must have
// room for both chains, including points pushed and later popped.
int32_t ConvexHull2D(const Vector3* p, int32_t n, Vector3* out) {
  if (n <= 0) return 0;
  int32_t top = -1;
  const int32_t minmin = 0;
  int32_t i = 1;
  while (i < n && p[i].x == p[0].x) ++i;
  // Last index of the leftmost column; in the example above minmax is 1 and maxmin, the first of
  // the rightmost column, is 3.
  const int32_t minmax = i - 1;
  if (minmax == n - 1) {
    // One column: the lowest, the highest when it differs, the lowest again.
    out[++top] = p[minmin];
    if (p[minmax].y != p[minmin].y) out[++top] = p[minmax];
    out[++top] = p[minmin];
    return top + 1;
  }
  const int32_t maxmax = n - 1;
  i = n - 2;
  while (i >= 0 && p[i].x == p[n - 1].x) --i;
  const int32_t maxmin = i + 1;

  // Lower chain, left to right.
  out[++top] = p[minmin];
  for (i = minmax + 1; i <= maxmin; ++i) {
    // Points on or above the line between the chain's ends cannot belong to the lower chain; the
    // end itself is always taken.
    if (IsLeft(p[minmin], p[maxmin], p[i]) >= 0.0f && i < maxmin) continue;
    while (top > 0 && IsLeft(out[top - 1], out[top], p[i]) <= 0.0f) --top;
    out[++top] = p[i];
  }
  // Upper chain, right to left.
  if (maxmax != maxmin) out[++top] = p[maxmax];
  // Popping stops at mark, so the upper chain cannot eat into the finished lower one.
  const int32_t mark = top;
  for (i = maxmin - 1; i >= minmax; --i) {
    if (IsLeft(p[maxmax], p[minmax], p[i]) >= 0.0f && i > minmax) continue;
    while (top > mark && IsLeft(out[top - 1], out[top], p[i]) <= 0.0f) --top;
    out[++top] = p[i];
  }
  // Closes the hull; when the left column is a single point, the loop has already added it.
  if (minmax != minmin) out[++top] = p[minmin];
  return top + 1;
}
