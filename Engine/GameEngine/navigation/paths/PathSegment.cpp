/*
 * Implements the straight piece by linear interpolation between two points, with its length cached
 * in mLength. The constructor, both setters and a read from a stream end in Update, which
 * refreshes that length; code that writes mStart or mEnd directly must call it too, or distances
 * along the piece come out wrong.
 */
#include "navigation/paths/PathSegment.h"

#include <new>

#include "core/Geometry.h"
#include "meta/MetaMemberDescription.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"

PathSegment::PathSegment(const Vector3& start, const Vector3& end) : mStart(start), mEnd(end) { Update(); }

Vector3 PathSegment::GetPointAtDistance(float distance) {
  // Avoids dividing by a length of 0, or by one that is not a number.
  if (!(mLength > 0.0f)) return mStart;
  // On a piece of length 4, distance 1 gives 0.25 and distance 6 gives 1.5, which is clamped to
  // the end.
  float f = distance / mLength;
  if (!(f >= 0.0f)) f = 0.0f;  // negative or not a number
  if (f >= 1.0f) f = 1.0f;
  return mStart + (mEnd - mStart) * f;
}

void PathSegment::SetStart(const Vector3& point) {
  mStart = point;
  Update();
}

void PathSegment::SetEnd(const Vector3& point) {
  mEnd = point;
  Update();
}

Vector3 PathSegment::GetEndDir() const {
  // Depends on the list link, so an unlinked clone answers with its own direction until it joins a
  // path.
  const PathBase* next = GetNext();
  return next ? next->GetStartDir() : GetStartDir();
}

void PathSegment::GetNearestPoint(const Vector3& query, Vector3* point, float* distance, float* distanceAlong) {
  const Vector3 c = ClosestPointOnSegment(mStart, mEnd, query);
  if (point) *point = c;
  if (distance) *distance = (query - c).Length();
  // On a straight piece the distance from the start is also the distance along it.
  if (distanceAlong) *distanceAlong = (c - mStart).Length();
}

void PathSegment::Update() { mLength = (mEnd - mStart).Length(); }

MetaClassDescription* PathSegment::GetTypeDescription() const { return ::GetTypeDescription<PathSegment>(); }

PathBase* PathSegment::Clone() const { return new (std::nothrow) PathSegment(*this); }

int32_t PathSegment::OnSerialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream) {
  if (!pObj || !pStream) return eMetaOpResult_Failed;
  // A member that failed fails the piece: a path read short must not pass as whole.
  const int32_t result = Meta::SerializeMembers(pObj, d, m, pStream);
  // The length is not in the stream, so it is recomputed from the ends, even after a failed read.
  if (static_cast<MetaStream*>(pStream)->GetMode() == MetaStream::eMode_Read) static_cast<PathSegment*>(pObj)->Update();
  return result;
}

// The constructors and the virtual destructor, and the cast to the complete piece.
const MetaObjectOperations MetaBuilder<PathSegment>::kOperations = {
    &MetaObjectOps<PathSegment>::New,          &MetaObjectOps<PathSegment>::Delete,
    &MetaObjectOps<PathSegment>::Construct,    &MetaObjectOps<PathSegment>::CopyConstruct,
    &MetaObjectOps<PathSegment>::Destroy,      &CastPathToConcrete<PathSegment>,
};

void MetaBuilder<PathSegment>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaOperationDescription sOps[1];
  MetaOperationList(d, sOps).Add(eMetaOp_Serialize, &PathSegment::OnSerialize);
  // One base class and four members; mWalkBoxTri is left out, so a newly made piece that is read
  // in keeps -1.
  static MetaMemberDescription sMembers[5];
  MetaMemberList<PathSegment> members(d, sMembers);
  members.AddBase<PathBase>("Baseclass_PathBase");
  members.Add("mStart", &PathSegment::mStart);
  members.Add("mEnd", &PathSegment::mEnd);
  members.Add("mStartNodeId", &PathSegment::mStartNodeId);
  members.Add("mEndNodeId", &PathSegment::mEndNodeId);
}
