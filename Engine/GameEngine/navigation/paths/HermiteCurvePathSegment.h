// HermiteCurvePathSegment: the curved piece of a walk path, a Hermite curve
// from mStart to mEnd leaving along mStartDir and arriving along mEndDir.
//
// Points and directions are its data; everything else is derived: the
// cubic's coefficients, the length and an arc-length table (a keyframed
// float whose key times are distances along the curve and whose values are
// the curve parameter at them). A setter only marks the piece; every reading
// operation that needs the curve first runs Update when it is marked, and a
// piece read from a stream stays marked until its first use.
// The cubic is P(t) = ((A t + B) t + C) t + D with the tangents used as
// given; the table is built by halving the parameter range (at least 32
// pieces, down to 25 levels where the curve bends).
//
// Ownership and threads: as PathBase.
#pragma once

#include <cstdint>

#include "animation/values/AnimatedValueDescriptions.h"
#include "core/Vector.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/IntrinsicTypes.h"
#include "navigation/paths/PathBase.h"

class HermiteCurvePathSegment : public PathBase {
 public:
  HermiteCurvePathSegment() = default;                        // all zero, no table, marked, node ids 0
  HermiteCurvePathSegment(const HermiteCurvePathSegment& other) = default;  // every member, the table too
  ~HermiteCurvePathSegment() override = default;               // the table's keys go with it

  Vector3 GetStart() const override { return mStart; }
  Vector3 GetEnd() const override { return mEnd; }
  float GetLength() override;                                 // updates first when marked
  Vector3 GetPointAtDistance(float distance) override;        // updates first when marked
  void SetStart(const Vector3& point) override;               // marks
  void SetEnd(const Vector3& point) override;                 // marks
  Vector3 GetStartDir() const override { return mStartDir; }
  void SetStartDir(const Vector3& direction) override;        // marks
  Vector3 GetEndDir() const override { return mEndDir; }
  void SetEndDir(const Vector3& direction) override;          // marks
  void GetNearestPoint(const Vector3& query, Vector3* point, float* distance, float* distanceAlong) override;
  bool IntersectRay(const Vector3& origin, const Vector3& direction, float* distance, Vector3* point) override;
  void Update() override;                                     // when marked: curve, length, table; clears the mark
  MetaClassDescription* GetTypeDescription() const override;
  PathBase* Clone() const override;

  bool IsMarked() const { return mRecompute != 0; }
  Vector3 Evaluate(float t) const;                            // the cubic at parameter t (current coefficients)

  // Id 74: the members; answers what they answered. A read piece stays marked.
  static int32_t OnSerialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream);

  float mLength = 0.0f;                                       // derived; not serialised
  Vector3 mStart;
  Vector3 mEnd;
  Vector3 mStartDir;
  Vector3 mEndDir;
  Vector3 mCoefficients[4];                                   // derived cubic; not serialised
  KeyframedValue<float> mArcLengthTable;                      // distance -> curve parameter; not serialised
  int32_t mRecompute = 1;                                     // 1 when a point or direction changed
  uint32_t mStartNodeId = 0;
  uint32_t mEndNodeId = 0;

 private:
  float Subdivide(float a, float b, int32_t depth, float base);  // appends keys; answers the arc length
  float ParameterOfKey(int32_t k) const;                       // key k's parameter clamped to [0, 1]
};

template <> struct MetaTypeName<HermiteCurvePathSegment> {
  static constexpr MetaName kName{"HermiteCurvePathSegment"};
};

// No flags; members Baseclass_PathBase, mStart, mEnd, mStartDir, mEndDir,
// mStartNodeId, mEndNodeId; id 74; all five object operations and the cast.
template <> struct MetaBuilder<HermiteCurvePathSegment> {
  static const MetaObjectOperations kOperations;
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};
