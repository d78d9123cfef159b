// PathSegment: the straight piece of a walk path, from mStart to mEnd. The
// walk-box path search makes these; each remembers the walk-box triangle it
// crosses (-1 for none).
//
// Ownership and threads: as PathBase.
#pragma once

#include <cstdint>

#include "core/Vector.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/IntrinsicTypes.h"
#include "navigation/paths/PathBase.h"

class PathSegment : public PathBase {
 public:
  PathSegment() = default;                                    // zero points, length 0, no triangle
  PathSegment(const Vector3& start, const Vector3& end);      // with its length

  Vector3 GetStart() const override { return mStart; }
  Vector3 GetEnd() const override { return mEnd; }
  float GetLength() override { return mLength; }
  Vector3 GetPointAtDistance(float distance) override;        // linear; the start for a piece of no length
  void SetStart(const Vector3& point) override;               // then Update
  void SetEnd(const Vector3& point) override;                 // then Update
  Vector3 GetStartDir() const override { return mEnd - mStart; }  // not normalised
  void SetStartDir(const Vector3&) override {}                // a straight piece has no own directions
  Vector3 GetEndDir() const override;                         // the next piece's start direction, else its own
  void SetEndDir(const Vector3&) override {}
  void GetNearestPoint(const Vector3& query, Vector3* point, float* distance, float* distanceAlong) override;
  void Update() override;                                     // length = |mEnd - mStart|
  MetaClassDescription* GetTypeDescription() const override;
  PathBase* Clone() const override;

  bool HasWalkBoxTri() const { return mWalkBoxTri != -1; }
  int32_t GetWalkBoxTri() const { return mWalkBoxTri; }
  void SetWalkBoxTri(int32_t tri) { mWalkBoxTri = tri; }

  // Id 74: the members, then (reading) Update; answers what the members answered.
  static int32_t OnSerialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream);

  float mLength = 0.0f;                                       // cached; not serialised
  Vector3 mStart;
  Vector3 mEnd;
  uint32_t mStartNodeId = 0;
  uint32_t mEndNodeId = 0;
  int32_t mWalkBoxTri = -1;                                   // not serialised
};

template <> struct MetaTypeName<PathSegment> { static constexpr MetaName kName{"PathSegment"}; };

// No flags; members Baseclass_PathBase, mStart, mEnd, mStartNodeId, mEndNodeId;
// id 74; all five object operations and the cast to the complete piece.
template <> struct MetaBuilder<PathSegment> {
  static const MetaObjectOperations kOperations;
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};
