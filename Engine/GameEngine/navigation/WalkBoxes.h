// WalkBoxes: the walkable floor of a scene, a resource of its own (extension
// "wbox") reached through Handle<WalkBoxes>. A scene names its walk boxes and
// its footstep walk boxes through its scene agent's keys "Walk Boxes" and
// "Footstep Walk Boxes", and keeps one lock on each while it holds them.
//
// The stored data is a triangle mesh: vertices, triangles (three vertex
// indices, a footstep material and flags) and quads, which loading turns into
// triangle pairs. Everything the queries and the path search need beyond that
// is derived by Rebuild: a pool of shared unit vectors (normals, edge
// directions, corner insets), the links across shared edges and, per corner,
// the inset that keeps a point at a given radius from the walkable border.
// Heights run along y; horizontal distances are taken in (x, z).
//
// Loading refuses a set whose stored indices leave their arrays (the set is
// emptied and the read fails), and writing refuses such a set too. Queries
// and searches answer "not found" for non-finite points and radii.
//
// Ownership: loaded sets belong to the object cache, like every resource.
// Threads: loading (and its rebuild) runs on the loading thread before the
// handle reaches the set; everything else on the main thread. A path search
// marks visited triangles in the set itself, so two searches on one set must
// not overlap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "chore/SoundFootsteps.h"
#include "containers/DCArray.h"
#include "containers/SArray.h"
#include "containers/Set.h"
#include "core/BoundingBox.h"
#include "core/String.h"
#include "core/Transform.h"
#include "core/Vector.h"
#include "meta/Flags.h"
#include "meta/MetaClassDescription.h"

class MetaMemberDescription;
class WalkPath;

class WalkBoxes {
 public:
  // Triangle flags (Tri::mFlags).
  enum : uint32_t {
    eTriFlag_Selected = 0x1,      // editing only
    eTriFlag_Visited = 0x10,      // taken by the running path search
    eTriFlag_Disabled = 0x20,     // switched off by scripts
    eTriFlag_Degenerate = 0x40,   // no area: recomputed by every rebuild
    eTriFlag_NoPick = 0x800,      // the editing pick skips it
  };
  static constexpr uint32_t kBlockedMask = eTriFlag_Disabled | eTriFlag_Degenerate;
  // Vertex flags (Vert::mFlags), editing only.
  enum : uint32_t { eVertFlag_Selected = 0x1, eVertFlag_Marked = 0x4 };
  // Edge link flags (Edge::mLinkFlags, never stored).
  enum : uint32_t { eEdgeLink_HasNeighbour = 0x2 };

  struct Edge {
    uint32_t mLinkFlags = 0;      // not stored
    int32_t mV1 = 0;              // vertex of the edge's start corner
    int32_t mV2 = 0;              // vertex of the edge's end corner
    int32_t mEdgeDest = -1;       // neighbour triangle across the edge, -1 for none
    int32_t mEdgeDestEdge = 0;    // the same edge's index inside the neighbour
    int32_t mEdgeDir = 0;         // index into mNormals of the edge's unit direction
    float mMaxRadius = 0.0f;      // stored, never computed
  };

  struct Vert {
    Flags mFlags;
    Vector3 mPos;
  };

  struct Tri {
    SoundFootsteps::EnumMaterial mFootstepMaterial;  // "Default" (1) when made
    Flags mFlags;
    int32_t mNormal = -1;         // index into mNormals
    int32_t mQuadBuddy = -1;      // the other triangle of its quad, -1 for none
    float mMaxRadius = 0.0f;      // 100000 after every rebuild
    SArray<int32_t, 3> mVerts;    // corner vertex indices
    SArray<Edge, 3> mEdgeInfo;    // edge i runs from corner i to corner (i + 1) mod 3
    SArray<int32_t, 3> mVertOffsets;  // per corner, index into mNormals of its inset direction
    SArray<float, 3> mVertScales;     // per corner, inset distance per unit of radius
  };

  struct Quad {
    SArray<int32_t, 4> mVerts;
  };

  WalkBoxes() = default;
  WalkBoxes(const WalkBoxes&) = default;
  WalkBoxes& operator=(const WalkBoxes&) = default;

  // --- Building (WalkBoxes.cpp) -------------------------------------------------------------
  int32_t AddVert(float x, float y, float z, bool noMerge);  // an existing vertex within 1e-6 unless noMerge
  int32_t AddNormal(float x, float y, float z);              // an existing unit vector within ~0.001
  int32_t AddTri(const Vector3& p0, const Vector3& p1, const Vector3& p2, bool noMerge);  // then Rebuild
  void Rebuild();                                            // every derived value from the stored ones
  // Each quad into two triangles, then no quads; false when a triangle cannot be added.
  bool ConvertQuads();
  // Whether every stored index lies in its array (triangles' vertices, quads'
  // corners); a failed check names the first offender in *problem.
  bool Validate(String* problem = nullptr) const;
  void ClearAll();                                           // no triangles, vertices, normals or quads

  // Meta-operation 74: the members, then (on success) quads into triangles,
  // the name from the stream and a rebuild. A set that reads short or whose
  // indices leave their arrays is emptied and the read fails; writing such a
  // set fails.
  static int32_t OnSerialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream);
  // Meta-operation 22: the set takes the name it is given.
  static int32_t OnSetObjectName(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pName);

  // --- Point queries (WalkBoxQueries.cpp) ---------------------------------------------------
  // Whether the point projected onto the triangle's plane lies inside the
  // triangle shrunk by `radius`. With `out` and clamp (unclamped false), out
  // gets the projected point or the nearest point of the shrunk triangle and
  // the answer is true; degenerate triangles answer false and leave out.
  bool TestPointInTri(int32_t tri, const Vector3& point, float radius, Vector3* out, bool unclamped) const;
  // Nearest along the normal, the lower index on ties; -1 for none. Asks the
  // triangle grid first (see TriangleGrid), with the full scan's answer.
  int32_t FindTri(const Vector3& point) const;
  // heightRange -1: the point moved vertically onto the walk boxes (true when
  // it lies on them); otherwise a ray down from heightRange above the point.
  bool GetClosestPoint(const Vector3& point, float radius, Vector3* out, bool includeDisabled,
                       float heightRange) const;
  bool CastRay(const Vector3& origin, const Vector3& direction, float radius, Vector3* out, bool includeDisabled,
               float heightRange) const;
  void GetEdgeSegment(int32_t tri, int32_t edge, float radius, Vector3* a, Vector3* b) const;
  void EnableAllTris();
  void EnableTrisInBox(const BoundingBox& box, const Transform& transform, bool enable);
  // The footstep material of the walk-box point nearest below `point` (the
  // closest point with radius 0.1), or "Default" when the set is empty. The
  // answer is the one GetClosestPoint then FindTri give; the triangle grid
  // narrows both scans to the triangles that can answer.
  SoundFootsteps::EnumMaterial GetMaterialAt(const Vector3& point) const;
  // Code that moves vertices without a Rebuild (scripts, editors) calls
  // this, so the next query builds the triangle grid again.
  void InvalidateTriangleGrid() const { mTriangleGrid.mBuilt = false; }
  Vector3 GetInsetCorner(int32_t tri, int32_t corner, float radius) const;
  Vector3 GetTriNormal(int32_t tri) const;                   // zero when the index is not in the pool

  // --- Path search (WalkBoxPathSearch.cpp) --------------------------------------------------
  // Fills `path` with straight pieces from start to goal; with exact false an
  // unreachable goal gives way to the reachable point nearest it.
  bool FindPath(const Vector3& start, const Vector3& goal, float radius, WalkPath& path, bool exact);

  // --- Editing (WalkBoxEditing.cpp) ---------------------------------------------------------
  void SelectVert(int32_t index, bool clearOthers);
  void SelectTri(int32_t index, bool clearOthers);
  void SelectTrisOfSelectedVerts();
  Set<int32_t> GetTrisUsingVert(int32_t vert) const;
  Set<int32_t> GetSelectedTris() const;
  Set<int32_t> GetSelectedVerts() const;
  Set<int32_t> GetVertsOfSelectedTris() const;
  int32_t PickTri(const Vector3& origin, const Vector3& direction, float* distance) const;
  int32_t PickVert(const Vector3& origin, const Vector3& direction, float* distance) const;
  int32_t PickEdge(const Vector3& origin, const Vector3& direction, float* distance) const;  // edge + tri * 256
  Set<int32_t> PickEdgeVerts(const Vector3& origin, const Vector3& direction, float* distance) const;
  void TranslateSelectedVerts(const Vector3& offset);
  void MoveSelectedVerts(Vector3& offset, bool snap) const;
  void MergeCoincidentVerts();
  void RemoveUnusedVerts();
  void RemoveTri(int32_t index);                             // then links and quad partners renumbered
  void SplitSelectedVerts();
  // Small geometry of the editor, also without a run-time caller.
  static Vector2 GetXZ(const Vector3& v);                    // (x, z)
  static Vector2 GetPerpendicular(const Vector2& v);         // (-y, x)
  // (b.y - a.y) over the horizontal distance; 999999.875 when that distance
  // lies within 1e-6 of 0 (the path search's rule).
  static float GetSlope(const Vector3& a, const Vector3& b);
  // The point of edge `edge` of `tri`, shortened by `radius` (GetEdgeSegment),
  // nearest the segment a->b.
  Vector3 GetEdgePointNearestSegment(int32_t tri, int32_t edge, float radius, const Vector3& a,
                                     const Vector3& b) const;
  // The point projected onto the triangle's plane lies on the inner side of
  // every edge (along the stored edge directions), with no tolerance.
  bool TestPointInTriExact(int32_t tri, const Vector3& point) const;

  String mName;
  DCArray<Tri> mTris;
  DCArray<Vert> mVerts;
  DCArray<Vector3> mNormals;
  DCArray<Quad> mQuads;

 private:
  friend class WalkBoxSearch;
  // Triangles by the cells of a grid over the floor plan (x, z), built on
  // the first query that uses it. A triangle is listed in every cell its
  // reach overlaps: the plan box of every point at which GetClosestPoint
  // (radius 0.1) can end on it directly or FindTri can find it, grown by a
  // margin. A triangle whose reach has no such bound (no usable normal,
  // next to no area, indices out of range), or whose reach would span more
  // than kTriangleGridMaxSpan cells, is kept out of the cells in a list of
  // its own that every query walks beside the cell's list: so the grid's
  // size and the time to build it stay proportional to the number of
  // triangles, whatever the file holds. Points outside the grid, and
  // queries the cell cannot settle, take the full scans. Built from
  // positions, normals and corner insets only; flags are read at query
  // time. Everything that changes those drops it: Rebuild, ClearAll,
  // AddTri, the editing operations and InvalidateTriangleGrid.
  static constexpr size_t kTriangleGridMaxSpan = 64;
  struct TriangleGrid {
    bool mBuilt = false;
    bool mUsable = false;               // false: every query takes the full scans
    float mMinX = 0.0f;
    float mMinZ = 0.0f;
    float mCellSize = 1.0f;
    int32_t mCountX = 0;
    int32_t mCountZ = 0;
    std::vector<size_t> mCellStart;     // mCountX * mCountZ + 1 offsets into mCellTris
    std::vector<int32_t> mCellTris;     // per cell, triangle indices in increasing order
    std::vector<int32_t> mUnlisted;     // in no cell, asked at every point; increasing order
  };
  // The candidates of one grid cell: its own list and the unlisted
  // triangles, each in increasing order.
  struct GridCandidates {
    const int32_t* mFirst = nullptr;
    const int32_t* mLast = nullptr;
    const int32_t* mUnlistedFirst = nullptr;
    const int32_t* mUnlistedLast = nullptr;
  };
  void BuildTriangleGrid() const;
  // The candidates for the plan position of `point`; false outside the grid.
  bool GetGridCandidates(const Vector3& point, GridCandidates* out) const;
  // FindTri's answer when the cell of `point` settles it, else -1.
  int32_t FindTriInCell(const Vector3& point) const;
  // `point` dropped straight down (or up) onto triangle `tri`'s plane: false
  // for a vertical triangle or when the dropped point is not within `radius`
  // of it; otherwise `dropped` is that point and `onTri` its nearest point of
  // the triangle.
  bool DropOntoTri(int32_t tri, const Vector3& point, float radius, Vector3* dropped, Vector3* onTri) const;
  mutable TriangleGrid mTriangleGrid;

  void LinkNeighbours();
  void ComputeCorners();
  void ComputeBorderCorners();
  bool GetBorderCorner(int32_t tri, int32_t edge, bool atStart, const std::vector<int32_t>& bordersAtV,
                       Vector3* point) const;
  bool IsTriInRange(int32_t tri) const { return tri >= 0 && tri < mTris.GetSize(); }
};

template <> struct MetaTypeName<WalkBoxes> { static constexpr MetaName kName{"WalkBoxes"}; };
template <> struct MetaTypeName<WalkBoxes::Edge> { static constexpr MetaName kName{"WalkBoxes::Edge"}; };
template <> struct MetaTypeName<WalkBoxes::Vert> { static constexpr MetaName kName{"WalkBoxes::Vert"}; };
template <> struct MetaTypeName<WalkBoxes::Tri> { static constexpr MetaName kName{"WalkBoxes::Tri"}; };
template <> struct MetaTypeName<WalkBoxes::Quad> { static constexpr MetaName kName{"WalkBoxes::Quad"}; };

// Builders in types/WalkBoxTypeDescriptions.cpp. WalkBoxes: extension "wbox",
// ids 74 and 22, members mName, mTris, mVerts, mNormals, mQuads (flag 0x20).
template <> struct MetaBuilder<WalkBoxes> { static void BuildTypeDescription(MetaClassDescription& d); };
template <> struct MetaBuilder<WalkBoxes::Edge> { static void BuildTypeDescription(MetaClassDescription& d); };
template <> struct MetaBuilder<WalkBoxes::Vert> { static void BuildTypeDescription(MetaClassDescription& d); };
template <> struct MetaBuilder<WalkBoxes::Tri> { static void BuildTypeDescription(MetaClassDescription& d); };
template <> struct MetaBuilder<WalkBoxes::Quad> { static void BuildTypeDescription(MetaClassDescription& d); };

// The sanitizer builds compile a walk box's arrays once, in WalkBoxes.cpp (see
// the end of containers/DCArray.h).
#if defined(ENGINE_SHARED_CONTAINER_CODE)
ENGINE_EXTERN_DCARRAY(WalkBoxes::Tri)
ENGINE_EXTERN_DCARRAY(WalkBoxes::Vert)
ENGINE_EXTERN_DCARRAY(WalkBoxes::Quad)
#endif
