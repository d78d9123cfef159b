/*
 * Holds a route as a linked list of owned pieces plus a vector of the same pointers in reverse
 * order, which gives access by number. Adding at the front keeps the two in step; a change made
 * directly to the list must be followed by RebuildIndex, or GetSegment answers null. Distance
 * queries walk the list, while point queries go through the index. The path's own end points and
 * directions are separate fields that adding or clearing pieces leaves alone. Serialising writes
 * the pieces by type name, and reading rebuilds the index and the ends from them.
 */
#include "navigation/paths/WalkPath.h"

#include "navigation/paths/HermiteCurvePathSegment.h"

#include <algorithm>

#include "meta/MetaMemberDescription.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"

WalkPath::WalkPath() { mIndex.reserve(64); }

// The pieces and the index are left out of the initialisers: the pointers belong to the other
// path, so this one clones the pieces and then indexes its own clones.
WalkPath::WalkPath(const WalkPath& other)
    : mTriangles(other.mTriangles),
      mhWalkBoxes(other.mhWalkBoxes),
      mRequestedStart(other.mRequestedStart),
      mRequestedGoal(other.mRequestedGoal),
      mStart(other.mStart),
      mEnd(other.mEnd),
      mStartDir(other.mStartDir),
      mEndDir(other.mEndDir),
      mName(other.mName) {
  CopyPiecesFrom(other);
  RebuildIndex();
}

WalkPath& WalkPath::operator=(const WalkPath& other) {
  if (this == &other) return *this;  // Clear would delete the pieces before they are copied
  // Clear also empties the triangle set, so the triangles are assigned after it.
  Clear();
  CopyPiecesFrom(other);
  RebuildIndex();
  mTriangles = other.mTriangles;
  mhWalkBoxes = other.mhWalkBoxes;
  mRequestedStart = other.mRequestedStart;
  mRequestedGoal = other.mRequestedGoal;
  mStart = other.mStart;
  mEnd = other.mEnd;
  mStartDir = other.mStartDir;
  mEndDir = other.mEndDir;
  mName = other.mName;
  return *this;
}

WalkPath::~WalkPath() { Clear(); }

// --- Building ---------------------------------------------------------------------------------

void WalkPath::Clear() {
  // Each piece is unlinked before it is deleted, because the list's links run through the pieces.
  // The end points, name and walk boxes keep their values.
  while (PathBase* piece = mSegments.GetHead()) {
    mSegments.Remove(piece);
    delete piece;
  }
  mIndex.clear();
  mTriangles.clear();
}

void WalkPath::SetRequestedEndpoints(const Vector3& start, const Vector3& goal) {
  mRequestedStart = start;
  mRequestedGoal = goal;
}

void WalkPath::SetEndpoints(const Vector3& start, const Vector3& end) {
  mStart = start;
  mEnd = end;
}

void WalkPath::AddSegmentToFront(PathSegment* segment) {
  if (!segment) return;
  // The cast picks the PathBase overload; without it this method would call itself without end.
  AddSegmentToFront(static_cast<PathBase*>(segment));
  if (segment->HasWalkBoxTri()) mTriangles.insert(segment->GetWalkBoxTri());
}

void WalkPath::AddSegmentToFront(PathBase* piece) {
  if (!piece) return;
  mSegments.InsertBefore(mSegments.GetHead(), piece);
  // The front of the list is the back of the index, so a search that builds from goal to start
  // only ever pushes. Adding C, B, A gives the list A B C and the index C B A.
  mIndex.push_back(piece);
}

// With null as the position the piece goes to the tail. The index is now one short, so callers run
// RebuildIndex once they have finished appending.
void WalkPath::AppendSegment(PathBase* piece) { mSegments.InsertBefore(nullptr, piece); }

void WalkPath::RebuildIndex() {
  mIndex.clear();
  for (PathBase* piece = mSegments.GetTail(); piece; piece = LinkedList<PathBase, 0>::Prev(piece)) {
    mIndex.push_back(piece);
  }
}

void WalkPath::CopyPiecesFrom(const WalkPath& other) {
  for (PathBase* piece = other.mSegments.GetHead(); piece; piece = piece->GetNext()) {
    // A piece whose Clone gives null is left out, and the copy then has fewer pieces.
    if (PathBase* copy = piece->Clone()) AppendSegment(copy);
  }
}

// --- Queries ----------------------------------------------------------------------------------

PathBase* WalkPath::GetSegment(int32_t i) const {
  const int32_t count = GetSegmentCount();
  // The size test catches an index that has not been rebuilt, where the subtraction below would
  // pick a wrong piece or run out of bounds. With three pieces, piece 0 is mIndex[2].
  if (i < 0 || i >= count || static_cast<size_t>(count) != mIndex.size()) return nullptr;
  return mIndex[count - 1 - i];
}

PathBase* WalkPath::GetSegmentClamped(int32_t i) const {
  if (IsEmpty()) return nullptr;
  return GetSegment(std::clamp(i, 0, GetSegmentCount() - 1));
}

float WalkPath::GetTotalLength() const { return GetLengthOfFirst(GetSegmentCount()); }

float WalkPath::GetLengthOfFirst(int32_t n) const {
  float total = 0.0f;
  int32_t taken = 0;
  for (PathBase* piece = mSegments.GetHead(); piece && taken < n; piece = piece->GetNext(), ++taken) {
    total += piece->GetLength();
  }
  return total;
}

// A distance within 1e-6 of a piece's end is answered by the next piece at
// distance 0 (the same point on a joined path).
Vector3 WalkPath::GetPointAtDistance(float distance, int32_t* piece) const {
  int32_t number = 0;
  for (PathBase* p = mSegments.GetHead(); p; p = p->GetNext()) {
    const float length = p->GetLength();
    if (distance - length > -1e-6f) {
      distance -= length;
      ++number;
      continue;
    }
    if (piece) *piece = number;
    // A negative distance is answered with the start of the first piece that has length.
    return p->GetPointAtDistance(std::max(distance, 0.0f));
  }
  if (piece) *piece = number;
  PathBase* last = mSegments.GetTail();
  return last ? last->GetEnd() : Vector3();
}

bool WalkPath::ReachesDestination() const { return (mRequestedGoal - mEnd).Length() < 0.01f; }

Vector3 WalkPath::GetPoint(int32_t i) const {
  if (IsEmpty()) return Vector3();
  const int32_t count = GetSegmentCount();
  i = std::clamp(i, 0, count);
  // Point count has no piece of its own, so clamping gives the last piece, whose end is taken
  // instead. With two pieces, point 2 is the end of piece 1.
  PathBase* piece = GetSegmentClamped(i);
  return i == count ? piece->GetEnd() : piece->GetStart();
}

Vector3 WalkPath::GetPointDir(int32_t i) const {
  if (IsEmpty()) return Vector3();
  const int32_t count = GetSegmentCount();
  i = std::clamp(i, 0, count);
  PathBase* piece = GetSegmentClamped(i);
  return i == count ? piece->GetEndDir() : piece->GetStartDir();
}

// --- Serialisation ----------------------------------------------------------------------------

int32_t WalkPath::OnSerialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream) {
  if (!pObj || !pStream) return eMetaOpResult_Failed;
  WalkPath& path = *static_cast<WalkPath*>(pObj);
  MetaStream& stream = *static_cast<MetaStream*>(pStream);
  int32_t result = Meta::SerializeMembers(pObj, d, m, pStream);
  if (!Meta::IsSuccess(result)) return result;
  // Folds any success code into one value, so the write loop can tell whether a failure has
  // already been recorded.
  result = eMetaOpResult_Succeeded;

  if (stream.GetMode() != MetaStream::eMode_Read) {
    int32_t count = path.GetSegmentCount();
    stream.SerializeInt32(&count);
    for (PathBase* piece = path.mSegments.GetHead(); piece; piece = piece->GetNext()) {
      MetaClassDescription* type = piece->GetTypeDescription();
      Symbol name = type->GetDescriptionSymbol();
      stream.SerializeSymbol(&name);
      const int32_t written = Meta::PerformSerialize(piece->GetMetaObject(), type, nullptr, &stream);
      // Only the first failure is kept. The loop goes on, so the stream still holds as many type
      // names as the count announced.
      if (!Meta::IsSuccess(written) && result == eMetaOpResult_Succeeded) result = written;
    }
    return result;
  }

  // The stored type names come from the file: only the two piece types are made.
  MetaClassDescription* pieceBase = GetTypeDescription<PathBase>();
  MetaClassDescription* straight = GetTypeDescription<PathSegment>();
  MetaClassDescription* curve = GetTypeDescription<HermiteCurvePathSegment>();
  int32_t count = 0;
  stream.SerializeInt32(&count);
  int32_t read = 0;
  for (int32_t i = 0; i < count; ++i) {
    Symbol name;
    stream.SerializeSymbol(&name);
    MetaClassDescription* type = MetaClassDescription::FindBySymbol(name);
    if (!type || (type != straight && type != curve)) {
      result = eMetaOpResult_Failed;
      break;
    }
    void* object = type->New();
    // New gives an untyped pointer to the concrete type; the cast finds its PathBase part.
    // Serialising and deleting below keep using the original pointer, which is the one the type
    // description expects.
    PathBase* piece = object ? static_cast<PathBase*>(type->CastToBaseClass(object, pieceBase)) : nullptr;
    if (!piece) {
      type->Delete(object);
      result = eMetaOpResult_OutOfMemory;
      break;
    }
    const int32_t answer = Meta::PerformSerialize(object, type, nullptr, &stream);
    if (!Meta::IsSuccess(answer)) {
      type->Delete(object);
      result = answer;
      break;
    }
    // From here the path owns the piece; up to this point a failure had to delete it.
    path.AppendSegment(piece);
    ++read;
  }
  // Runs after a failure part way too, so the pieces already linked are indexed and the ends match
  // them. With nothing read, the old ends stay.
  if (read > 0) {
    path.RebuildIndex();
    PathBase* first = path.mSegments.GetHead();
    PathBase* last = path.mSegments.GetTail();
    path.mStart = first->GetStart();
    path.mEnd = last->GetEnd();
    path.mStartDir = first->GetStartDir();
    path.mEndDir = last->GetEndDir();
  }
  return result;
}

void MetaBuilder<WalkPath>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaOperationDescription sOps[1];
  MetaOperationList(d, sOps).Add(eMetaOp_Serialize, &WalkPath::OnSerialize);
  static MetaMemberDescription sMembers[1];
  MetaMemberList<WalkPath> members(d, sMembers);
  // The name is the only described member; OnSerialize handles the pieces itself and derives the
  // ends from them.
  members.Add("mName", &WalkPath::mName);
}
