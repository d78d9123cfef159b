// WalkPath: one walkable route: an ordered chain of path pieces (straight or
// curved) with its end points and end directions, the walk boxes it was found
// on and the walk-box triangles it crosses. The path search fills one for
// every walk; chores keep named paths as stored data, so a path serialises
// itself (its name, then its pieces by type).
//
// Pieces are numbered from the start; points 0 .. count: point i < count is
// the start of piece i, point count the end of the last piece. Distances are
// world units from the start through the pieces in order.
//
// Ownership: the path owns every piece it links and deletes them on Clear and
// in its destructor. A copy gets copies of the pieces (each piece has exactly
// one owner), of the index, the triangle set, the name and the end points,
// and one more reference on the walk boxes.
// Threads: the thread that owns the path. Nothing here fails loudly: queries
// clamp their arguments.
#pragma once

#include <cstdint>
#include <vector>

#include "containers/ContainerDescriptions.h"
#include "containers/LinkedList.h"
#include "containers/Set.h"
#include "core/StdAllocator.h"
#include "core/String.h"
#include "core/Vector.h"
#include "handles/Handle.h"
#include "meta/MetaClassDescription.h"
#include "navigation/paths/PathBase.h"
#include "navigation/paths/PathSegment.h"

class WalkBoxes;

class WalkPath {
 public:
  WalkPath();                                                // no pieces, zero points, room for 64 index entries
  WalkPath(const WalkPath& other);
  WalkPath& operator=(const WalkPath& other);
  ~WalkPath();                                               // Clear, then the rest

  // --- Building ---------------------------------------------------------------------------
  void Clear();                                              // deletes the pieces; empties index and triangles
  void SetRequestedEndpoints(const Vector3& start, const Vector3& goal);
  void SetEndpoints(const Vector3& start, const Vector3& end);
  void AddSegmentToFront(PathSegment* segment);              // takes it; collects its triangle (not -1)
  void AddSegmentToFront(PathBase* piece);                   // takes it; no triangle
  void RebuildIndex();                                       // after changes that bypass AddSegmentToFront
  void SetWalkBoxes(const Handle<WalkBoxes>& walkBoxes) { mhWalkBoxes = walkBoxes; }
  const Handle<WalkBoxes>& GetWalkBoxes() const { return mhWalkBoxes; }
  void SetName(const String& name) { mName = name; }
  const String& GetName() const { return mName; }

  // --- Editing (WalkPathEditing.cpp) ------------------------------------------------------
  // A direction with squared length below 1e-8 counts as not given; kinds
  // are those of CreatePathSegment (0: the kind of the piece split).
  void SetPoint(int32_t i, const Vector3& point);            // nothing when i is not a point
  void SetPointDir(int32_t i, const Vector3& direction);
  void InsertPoint(int32_t index, const Vector3& point, const Vector3& direction, int32_t kind);
  void AppendPoint(const Vector3& point, const Vector3& direction, int32_t kind);
  void RemovePoint(int32_t index);                           // joins the pieces either side

  // --- Queries ----------------------------------------------------------------------------
  int32_t GetSegmentCount() const { return mSegments.GetCount(); }
  bool IsEmpty() const { return mSegments.GetCount() == 0; }
  int32_t GetPointCount() const { return IsEmpty() ? 0 : GetSegmentCount() + 1; }
  PathBase* GetSegment(int32_t i) const;                     // 0 <= i < count, else null
  PathBase* GetSegmentClamped(int32_t i) const;              // i clamped to the pieces; null when empty
  float GetTotalLength() const;                              // 0 when empty
  float GetLengthOfFirst(int32_t n) const;                   // the first min(n, count) pieces; n < 0 counts as 0
  Vector3 GetPointAtDistance(float distance, int32_t* piece = nullptr) const;  // the end past the end
  bool ReachesDestination() const;                           // |requested goal - end| < 0.01
  float GetStraightDistance() const { return (mEnd - mStart).Length(); }
  Vector3 GetPoint(int32_t i) const;                         // zero when empty; i clamped to 0 .. count
  Vector3 GetPointDir(int32_t i) const;                      // zero when empty; i clamped to 0 .. count
  const Set<int32_t>& GetTriangles() const { return mTriangles; }  // walk-box triangles crossed

  // Id 74: the members (mName), then the piece count and each piece as its
  // type's name Symbol and its own serialisation. Reading appends the pieces,
  // rebuilds the index and takes the end points and directions from the first
  // and last pieces. Only straight and curved pieces are made. 1, else the
  // first failure: 0 for a stored type that is neither, 3 when a piece cannot be made, or the piece's own
  // answer; a piece that failed is neither linked nor counted.
  static int32_t OnSerialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream);

  LinkedList<PathBase, 0> mSegments;                         // the pieces, first to last
  std::vector<PathBase*, StdAllocator<PathBase*>> mIndex;   // the pieces last to first: piece i is [count - 1 - i]
  Set<int32_t> mTriangles;                                   // walk-box triangles of pieces added at the front
  Handle<WalkBoxes> mhWalkBoxes;                             // the walk boxes the path was searched on
  Vector3 mRequestedStart;
  Vector3 mRequestedGoal;
  Vector3 mStart;
  Vector3 mEnd;
  Vector3 mStartDir;
  Vector3 mEndDir;
  String mName;

 private:
  void AppendSegment(PathBase* piece);                       // takes it at the end; the index is left to RebuildIndex
  void CopyPiecesFrom(const WalkPath& other);                // clones the other's pieces to the end
};

// A new piece from the main heap: kind 2 a curve, any other a straight piece.
PathBase* CreatePathSegment(int32_t kind);

template <> struct MetaTypeName<WalkPath> { static constexpr MetaName kName{"WalkPath"}; };

// No flags; member mName; id 74; all five object operations.
template <> struct MetaBuilder<WalkPath> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
