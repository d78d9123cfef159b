// WalkPath (WalkPath.h): editing point by point. Points are numbered as
// everywhere: point i < count is the start of piece i, point count the end
// of the last piece. The pieces on either side of a point stay joined.
#include <cmath>

#include "navigation/paths/HermiteCurvePathSegment.h"
#include "navigation/paths/PathSegment.h"
#include "navigation/paths/WalkPath.h"

namespace {

// The limit is on the squared length, so it stands for a length of 0.0001: a vector 0.00005 long
// squares to 2.5e-9 and counts as not given.
bool IsGiven(const Vector3& direction) { return !(direction.LengthSquared() < 1e-8f); }

Vector3 UnitOrSame(const Vector3& v) { return v.Normalized(); }

bool IsCurve(const PathBase* piece) { return dynamic_cast<const HermiteCurvePathSegment*>(piece) != nullptr; }

}  // namespace

// The caller owns the new piece until it is linked into a path. Kind 0 gives a straight piece
// here; keeping the kind of a split piece is left to InsertPoint.
PathBase* CreatePathSegment(int32_t kind) {
  if (kind == 2) return new HermiteCurvePathSegment();
  return new PathSegment();
}

void WalkPath::SetPoint(int32_t i, const Vector3& point) {
  const int32_t count = GetSegmentCount();
  if (IsEmpty() || i < 0 || i > count) return;
  // Point i is the start of piece i, except the last point, which has only the end of the last
  // piece. With three pieces, point 3 gives k = 2 and point 1 gives k = 1.
  const int32_t k = i < count - 1 ? i : count - 1;
  PathBase* piece = GetSegment(k);
  if (i == count) {
    piece->SetEnd(point);
    piece->Update();
    // Read back after Update, so the path's own end agrees with what the piece now holds.
    mEnd = piece->GetEnd();
    mEndDir = piece->GetEndDir();
    return;
  }
  piece->SetStart(point);
  piece->Update();
  if (i >= 1) {
    // An inner point belongs to two pieces; moving only one of them would leave a gap in the
    // route.
    PathBase* before = GetSegment(k - 1);
    before->SetEnd(point);
    before->Update();
  } else {
    mStart = piece->GetStart();
    mStartDir = piece->GetStartDir();
  }
}

void WalkPath::SetPointDir(int32_t i, const Vector3& direction) {
  const int32_t count = GetSegmentCount();
  if (IsEmpty() || i < 0 || i > count) return;
  const int32_t k = i < count - 1 ? i : count - 1;
  PathBase* piece = GetSegment(k);
  if (i == count) {
    mEndDir = direction;
    piece->SetEndDir(direction);
    piece->Update();
    return;
  }
  piece->SetStartDir(direction);
  piece->Update();
  if (i >= 1) {
    PathBase* before = GetSegment(k - 1);
    // The direction is shared like the point: the piece before ends with the one this piece starts
    // with, so the route does not turn sharply at the joint.
    before->SetEndDir(direction);
    before->Update();
  } else {
    mStartDir = direction;
  }
}

void WalkPath::AppendPoint(const Vector3& point, const Vector3& direction, int32_t kind) {
  // A path of n pieces has points 0 to n, so n + 1 is the first free number.
  InsertPoint(GetSegmentCount() + 1, point, direction, kind);
}

// Handles five cases: the first point, the second point, before the start, past the end, and
// between two points, where a piece is split. An index beyond the last point appends. The triangle
// set is not touched.
void WalkPath::InsertPoint(int32_t index, const Vector3& point, const Vector3& direction, int32_t kind) {
  if (index < 0) index = 0;
  const int32_t n = GetSegmentCount();
  PathBase* made = nullptr;
  if (n == 0) {
    const Vector3 v = IsGiven(direction) ? direction : Vector3(0, 0, 1);
    made = CreatePathSegment(kind);
    made->SetStart(point);
    // One point cannot form a piece, so a tiny one stands in for it. From the origin it is about
    // 1.73e-6 long, below the 2e-6 by which the next call recognises it.
    made->SetEnd(point + Vector3(1e-6f, 1e-6f, 1e-6f));
    made->SetStartDir(v);
    made->SetEndDir(v);
    AppendSegment(made);
    mStart = made->GetStart();
    mEnd = made->GetEnd();
    mStartDir = made->GetStartDir();
    mEndDir = made->GetEndDir();
  } else if (n == 1 && (mEnd - mStart).Length() < 2e-6f) {
    PathBase* only = mSegments.GetHead();
    const bool wantCurve = kind == 2, isCurve = IsCurve(only);
    if (kind != 0 && wantCurve != isCurve) {
      PathBase* replacement = CreatePathSegment(kind);
      replacement->SetStart(only->GetStart());
      replacement->SetStartDir(mStartDir);
      // The replacement is linked before the old piece goes, so it takes the same place; its end
      // and end direction are set below.
      mSegments.InsertBefore(only, replacement);
      mSegments.Remove(only);
      delete only;
      only = replacement;
    }
    only->SetEnd(point);
    mEnd = point;
    // Uses the mEnd just assigned, so the fallback direction runs from the first point to the
    // second. It is not normalised.
    const Vector3 v = IsGiven(direction) ? direction : mEnd - only->GetStart();
    only->SetEndDir(v);
    mEndDir = v;
    made = only;
  } else if (index == 0) {
    const Vector3 v = IsGiven(direction) ? direction : UnitOrSame(mStart - point);
    made = CreatePathSegment(kind == 0 ? 1 : kind);
    made->SetStart(point);
    // The old start and its direction are used before they are overwritten below, so the new piece
    // joins the old first one.
    made->SetEnd(mStart);
    made->SetStartDir(v);
    made->SetEndDir(mStartDir);
    mSegments.InsertBefore(mSegments.GetHead(), made);
    mStart = point;
    mStartDir = v;
  } else if (index >= n + 1) {
    const Vector3 v = IsGiven(direction) ? direction : UnitOrSame(point - mEnd);
    made = CreatePathSegment(kind == 0 ? 1 : kind);
    made->SetStart(mEnd);
    made->SetStartDir(mEndDir);
    made->SetEnd(point);
    made->SetEndDir(v);
    AppendSegment(made);
    mEnd = point;
    mEndDir = v;
  } else {
    // Inserting at index 1 in A B C splits piece 0, A to B, into A to P and P to B. The old piece
    // keeps the first half.
    PathBase* split = GetSegment(index - 1);
    const int32_t splitKind = kind == 0 ? (IsCurve(split) ? 2 : 1) : kind;
    const Vector3 v = IsGiven(direction) ? direction : UnitOrSame(split->GetEnd() - point);
    made = CreatePathSegment(splitKind);
    made->SetStart(point);
    made->SetStartDir(v);
    // The second half copies the split piece's end before that end is moved to the new point.
    made->SetEnd(split->GetEnd());
    made->SetEndDir(split->GetEndDir());
    split->SetEnd(point);
    split->SetEndDir(v);
    split->Update();
    // When the last piece was split its next is null, which places the new one at the tail.
    mSegments.InsertBefore(split->GetNext(), made);
  }
  if (made) made->Update();
  // The insertions above go straight to the list, so the index has to be made again.
  RebuildIndex();
}

// Removing an end point drops its piece; removing an inner one stretches the piece before it over
// the next. From A B C, removing B leaves one piece from A to C, of the kind A to B had. With a
// single piece, removing either point empties the path.
void WalkPath::RemovePoint(int32_t index) {
  const int32_t count = GetSegmentCount();
  if (index < 0 || index > count || IsEmpty()) return;
  PathBase* removed = nullptr;
  if (index == 0) {
    removed = mSegments.GetHead();
    mStart = removed->GetEnd();
    mStartDir = removed->GetEndDir();
  } else if (index == count) {
    removed = mSegments.GetTail();
    if (count > 1) {
      PathBase* before = GetSegment(count - 2);
      mEnd = before->GetEnd();
      mEndDir = before->GetEndDir();
    }
  } else {
    PathBase* kept = GetSegment(index - 1);
    removed = GetSegment(index);
    kept->SetEnd(removed->GetEnd());
    kept->SetEndDir(removed->GetEndDir());
    kept->Update();
  }
  // Deleted only once the list has let go of it.
  if (removed && mSegments.Remove(removed)) delete removed;
  RebuildIndex();
}
