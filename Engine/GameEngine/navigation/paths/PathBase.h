// PathBase: one piece of a walk path, reached only through its virtual
// operations so that straight and curved pieces mix in one path. Positions on
// a piece are measured by distance along it (world units).
//
// Ownership: a piece belongs to exactly one WalkPath, which links it through
// the list node below and deletes it.
// Threads: the thread that owns the path.
#pragma once

#include "containers/LinkedList.h"
#include "core/Vector.h"
#include "meta/MetaClassDescription.h"

class PathBase : public ListNode<PathBase, 0> {
 public:
  PathBase() = default;
  PathBase(const PathBase& other) = default;                 // the copy starts unlinked
  virtual ~PathBase() = default;

  // The slots keep the names the path search and movers use for them
  // (GetPointAtDistance, GetStartDir and GetEndDir, GetNearestPoint): one
  // name per slot across the code that walks paths.
  virtual Vector3 GetStart() const = 0;
  virtual Vector3 GetEnd() const = 0;
  virtual float GetLength() = 0;                              // world units
  virtual Vector3 GetPointAtDistance(float distance) = 0;     // clamped to the piece
  virtual void SetStart(const Vector3& point) = 0;
  virtual void SetEnd(const Vector3& point) = 0;
  virtual Vector3 GetStartDir() const = 0;
  virtual void SetStartDir(const Vector3& direction) = 0;
  virtual Vector3 GetEndDir() const = 0;
  virtual void SetEndDir(const Vector3& direction) = 0;
  // The piece's point nearest the query, its distance to the query and its
  // distance along the piece.
  virtual void GetNearestPoint(const Vector3& query, Vector3* point, float* distance, float* distanceAlong) = 0;
  // The ray from origin along direction (1,000 direction lengths) passing
  // within 0.1 of the piece: true with the gap and the piece's point; false
  // leaves both outputs as they were.
  virtual bool IntersectRay(const Vector3& origin, const Vector3& direction, float* distance, Vector3* point);
  virtual void Update() {}                                    // recomputes derived data
  virtual MetaClassDescription* GetTypeDescription() const;   // the complete piece's description
  virtual void* GetMetaObject() { return this; }             // the complete piece
  // Added after the other slots, which keep their order: a path copies its
  // pieces through it without knowing their kinds.
  virtual PathBase* Clone() const = 0;                        // an unlinked copy from the main heap, or null

  PathBase* GetNext() const { return mpNext; }                // the following piece in its path, or null
};

template <> struct MetaTypeName<PathBase> { static constexpr MetaName kName{"PathBase"}; };

// Flag 0x100000; no members; nothing can be made through it (New answers null,
// Construct and CopyConstruct do nothing); Delete and Destroy go through the
// virtual destructor; the cast asks the piece for its complete object.
template <> struct MetaBuilder<PathBase> {
  static const MetaObjectOperations kOperations;
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};

// The cast to the complete piece, for the descriptions of every piece type P.
template <class P>
void CastPathToConcrete(void** ppObj, MetaClassDescription** ppObjDescription) {
  if (!ppObj || !*ppObj) return;
  PathBase* piece = static_cast<P*>(*ppObj);
  if (ppObjDescription) *ppObjDescription = piece->GetTypeDescription();
  *ppObj = piece->GetMetaObject();
}
