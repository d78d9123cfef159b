// WalkBoxes::FindPath (WalkBoxes.h): a best-first search over the crossings
// of shared triangle edges. Each search element stands for crossing one edge
// at one point; its cost is the length of the polyline through the crossings
// so far and its estimate the straight distance from its crossing to the
// goal. The crossings found are then thinned on level ground: a crossing is
// skipped while the straight line passes through every edge it would skip.
//
// Elements with equal cost plus estimate are all kept, the earlier made
// first, so symmetric routes are both explored. Every element is owned by the
// search from the moment it is made and freed when the search ends.
//
// A triangle is entered again for every element that crosses into it, so on
// some layouts (a goal that cannot be reached, with many routes of nearly one
// length behind the start) the number of elements grows exponentially with
// the area searched. The work is therefore bounded: once a search has made
// kElementsPerTriangle elements per triangle, the far side of an edge is
// expanded only for the first crossing of that edge taken, which leaves at
// most three more expansions per triangle. Searches on ordinary layouts make
// far fewer elements (a few per triangle) and are not changed by the bound.
#include <cmath>
#include <deque>
#include <vector>

#include "containers/Set.h"
#include "core/Geometry.h"
#include "meta/MetaClassDescription.h"
#include "navigation/WalkBoxes.h"
#include "navigation/paths/PathSegment.h"
#include "navigation/paths/WalkPath.h"

struct SearchElement {
  int32_t mTri = -1;              // the triangle whose edge is crossed
  int32_t mNextTri = -1;          // the triangle across it
  int32_t mEdge = -1;             // the edge inside mTri
  float mCost = 0.0f;             // route length from the start to mPos
  float mEstimate = 0.0f;         // straight distance from mPos to the goal
  SearchElement* mpPrev = nullptr;
  Vector3 mPos;                   // the crossing point
  uint32_t mOrder = 0;            // creation order, which breaks ties

  struct Compare {
    bool operator()(const SearchElement* x, const SearchElement* y) const {
      const float sx = x->mEstimate + x->mCost;
      const float sy = y->mEstimate + y->mCost;
      if (sx != sy) return sx < sy;
      return x->mOrder < y->mOrder;
    }
  };
};

// The open set's element type is described as a pointer type: no object
// operations, no members.
template <> struct MetaTypeName<SearchElement*> { static constexpr MetaName kName{"SearchElement*"}; };
template <> struct MetaBuilder<SearchElement*> : PointerTypeBuilder {};

// The open set, ordered by cost plus estimate.
class SearchOpenSet : public Set<SearchElement*, SearchElement::Compare> {
 public:
  // Inserts the given element. Without one it inserts nothing, where the
  // generic set inserts a default element: a null element would be
  // dereferenced by the ordering.
  void AddElement(int32_t, const void*, const void* value, MetaClassDescription*) override {
    if (value) insert(*static_cast<SearchElement* const*>(value));
  }
};

class WalkBoxSearch {
 public:
  static constexpr size_t kElementsPerTriangle = 16;  // the budget before edges are settled

  explicit WalkBoxSearch(WalkBoxes& boxes) : mBoxes(boxes) {}

  bool Find(const Vector3& start, const Vector3& goal, float radius, WalkPath& path, bool exact);

 private:
  SearchElement* Make() {
    mMade.emplace_back();
    SearchElement* e = &mMade.back();
    e->mOrder = static_cast<uint32_t>(mMade.size());
    return e;
  }
  Vector3 Crossing(int32_t tri, int32_t edge, float radius, const Vector3& from, const Vector3& to) const {
    Vector3 a, b, unused;
    mBoxes.GetEdgeSegment(tri, edge, radius, &a, &b);
    return ClosestPointsOnSegments(a, b, from, to, &unused);
  }
  bool Search(const Vector3& s, const Vector3& g, int32_t gTri, float radius, WalkPath& path, bool exact);
  void BuildPathSegments(SearchElement* goalElement, const Vector3& s, const Vector3& g, float radius,
                         WalkPath& path);
  SearchElement* SkipVisibleCrossings(const Vector3& from, const Vector3& towards, SearchElement* e, float radius,
                                      Vector3* x) const;
  int32_t TestLineThroughEdges(const Vector3& p0, const Vector3& p1, const SearchElement* e,
                               const SearchElement* stop, float radius) const;

  WalkBoxes& mBoxes;
  std::vector<uint8_t> mSettled;  // per triangle edge: the far side was expanded for a crossing of it
  size_t mBudget = 0;             // elements made before each edge's far side is expanded once only
  std::deque<SearchElement> mMade;
  SearchOpenSet mOpen;
};

namespace {

bool IsFiniteSearchPoint(const Vector3& p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

}  // namespace

bool WalkBoxes::FindPath(const Vector3& start, const Vector3& goal, float radius, WalkPath& path, bool exact) {
  WalkBoxSearch search(*this);
  return search.Find(start, goal, radius, path, exact);
}

bool WalkBoxSearch::Find(const Vector3& start, const Vector3& goal, float radius, WalkPath& path, bool exact) {
  path.Clear();
  for (int32_t i = 0; i < mBoxes.mTris.GetSize(); ++i) mBoxes.mTris[i].mFlags.Clear(WalkBoxes::eTriFlag_Visited);
  path.SetRequestedEndpoints(start, goal);
  if (!IsFiniteSearchPoint(start) || !IsFiniteSearchPoint(goal) || !std::isfinite(radius)) return false;

  Vector3 s = start;
  int32_t sTri = mBoxes.FindTri(s);
  if (sTri == -1) {
    mBoxes.GetClosestPoint(start, radius, &s, false, -1.0f);
    sTri = mBoxes.FindTri(s);
  }
  Vector3 g = goal;
  int32_t gTri = mBoxes.FindTri(g);
  if (gTri == -1) {
    mBoxes.GetClosestPoint(goal, radius, &g, false, -1.0f);
    gTri = mBoxes.FindTri(g);
  }
  if (sTri == -1 || gTri == -1) return false;
  path.SetEndpoints(s, g);

  if (sTri == gTri) {
    auto* piece = new PathSegment();
    piece->SetStart(s);
    piece->SetEnd(g);
    piece->SetWalkBoxTri(sTri);
    path.AddSegmentToFront(piece);
    return true;
  }

  mSettled.assign(static_cast<size_t>(mBoxes.mTris.GetSize()) * 3, 0);
  mBudget = kElementsPerTriangle * static_cast<size_t>(mBoxes.mTris.GetSize());

  // Seeds: the start triangle's own edges towards open neighbours. Each
  // records the neighbour it reaches.
  const WalkBoxes::Tri& first = mBoxes.mTris[sTri];
  for (int32_t d = 0; d < 3; ++d) {
    const WalkBoxes::Edge& edge = first.mEdgeInfo[d];
    if (!(edge.mLinkFlags & WalkBoxes::eEdgeLink_HasNeighbour)) continue;
    if (mBoxes.mTris[edge.mEdgeDest].mFlags.Test(WalkBoxes::kBlockedMask)) continue;
    SearchElement* e = Make();
    e->mTri = sTri;
    e->mNextTri = edge.mEdgeDest;
    e->mEdge = d;
    e->mPos = Crossing(sTri, d, radius, s, g);
    e->mCost = (s - e->mPos).Length();
    e->mEstimate = (e->mPos - g).Length();
    mOpen.insert(e);
  }
  return Search(s, g, gTri, radius, path, exact);
}

bool WalkBoxSearch::Search(const Vector3& s, const Vector3& g, int32_t gTri, float radius, WalkPath& path,
                           bool exact) {
  float best = 9999999.0f;
  int32_t bestTri = -1;
  while (!mOpen.empty()) {
    SearchElement* e = *mOpen.begin();
    mOpen.erase(mOpen.begin());
    mBoxes.mTris[e->mTri].mFlags.Set(WalkBoxes::eTriFlag_Visited);
    if (e->mEstimate < best) best = e->mEstimate;
    if (e->mEstimate == best) bestTri = e->mNextTri;
    const int32_t n = mBoxes.mTris[e->mTri].mEdgeInfo[e->mEdge].mEdgeDest;
    if (n == gTri) {
      BuildPathSegments(e, s, g, 0.0f, path);
      return true;
    }
    const WalkBoxes::Tri& next = mBoxes.mTris[n];
    if (next.mFlags.Test(WalkBoxes::kBlockedMask)) continue;
    // Past the budget, the far side of an edge is expanded for its first
    // crossing taken only.
    uint8_t& settled = mSettled[static_cast<size_t>(e->mTri) * 3 + static_cast<size_t>(e->mEdge)];
    if (settled && mMade.size() >= mBudget) continue;
    settled = 1;
    for (int32_t k = 0; k < 3; ++k) {
      const WalkBoxes::Edge& edge = next.mEdgeInfo[k];
      if (!(edge.mLinkFlags & WalkBoxes::eEdgeLink_HasNeighbour)) continue;
      const int32_t m = edge.mEdgeDest;
      if (mBoxes.mTris[m].mFlags.Test(WalkBoxes::kBlockedMask | WalkBoxes::eTriFlag_Visited)) continue;
      SearchElement* f = Make();
      f->mTri = n;
      f->mNextTri = m;
      f->mEdge = k;
      f->mpPrev = e;
      f->mPos = Crossing(n, k, radius, e->mPos, g);
      f->mCost = e->mCost + (e->mPos - f->mPos).Length();
      f->mEstimate = (f->mPos - g).Length();
      mOpen.insert(f);
    }
  }
  if (bestTri >= 0 && !exact) {
    mMade.clear();
    Vector3 g2;
    if (mBoxes.TestPointInTri(bestTri, g, radius, &g2, false)) {
      WalkBoxSearch retry(mBoxes);
      return retry.Find(s, g2, radius, path, true);
    }
  }
  return false;
}

void WalkBoxSearch::BuildPathSegments(SearchElement* goalElement, const Vector3& s, const Vector3& g, float radius,
                                      WalkPath& path) {
  auto* piece = new PathSegment();
  piece->SetEnd(g);
  piece->SetWalkBoxTri(goalElement->mNextTri);
  Vector3 x = goalElement->mPos;
  SearchElement* r = SkipVisibleCrossings(g, s, goalElement, radius, &x);
  if (!r) x = s;
  piece->SetStart(x);
  path.AddSegmentToFront(piece);
  while (r) {
    piece = new PathSegment();
    piece->SetEnd(r->mPos);
    piece->SetWalkBoxTri(r->mTri);
    SearchElement* before = SkipVisibleCrossings(r->mPos, s, r, radius, &x);
    if (!before) x = s;
    piece->SetStart(x);
    path.AddSegmentToFront(piece);
    r = before;
  }
}

SearchElement* WalkBoxSearch::SkipVisibleCrossings(const Vector3& from, const Vector3& towards, SearchElement* e,
                                                   float radius, Vector3* x) const {
  SearchElement* r = e->mpPrev;
  if (r) *x = r->mPos;
  const float slope = WalkBoxes::GetSlope(from, towards);
  if (!(std::fabs(slope) < 0.009999f)) return r;
  if (!r) return nullptr;
  int32_t result = 0;
  while (r->mpPrev) {
    SearchElement* t = r->mpPrev;
    result = TestLineThroughEdges(from, t->mPos, e, t, radius);
    if (result != 1) break;
    *x = t->mPos;
    r = t;
  }
  if (result == 1 && TestLineThroughEdges(from, towards, e, nullptr, radius) == 1) return nullptr;
  return r;
}

int32_t WalkBoxSearch::TestLineThroughEdges(const Vector3& p0, const Vector3& p1, const SearchElement* e,
                                            const SearchElement* stop, float radius) const {
  const float lx = p1.x - p0.x, lz = p1.z - p0.z;
  int32_t result = 0;
  for (const SearchElement* c = e; c && c != stop; c = c->mpPrev) {
    Vector3 a, b;
    mBoxes.GetEdgeSegment(c->mTri, c->mEdge, radius, &a, &b);
    const bool sideA = lx * (a.z - p0.z) - lz * (a.x - p0.x) > 0.0f;
    const bool sideB = lx * (b.z - p0.z) - lz * (b.x - p0.x) > 0.0f;
    if (sideA == sideB) return 2;
    result = 1;
  }
  return result;
}
