// HermiteCurvePathSegment (HermiteCurvePathSegment.h).
#include "navigation/paths/HermiteCurvePathSegment.h"

#include <new>

#include "core/Geometry.h"
#include "meta/MetaMemberDescription.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"

float HermiteCurvePathSegment::GetLength() {
  if (mRecompute) Update();
  return mLength;
}

Vector3 HermiteCurvePathSegment::GetPointAtDistance(float distance) {
  if (mRecompute) Update();
  // Provisional: the point on the straight chord at the parameter the
  // arc-length table gives, until the curve is built.
  float t = mArcLengthTable.IsEmpty() ? 0.0f : mArcLengthTable.ValueAt(distance);
  if (!(t >= 0.0f)) t = 0.0f;  // negative or not a number
  if (t > 1.0f) t = 1.0f;
  return mStart + (mEnd - mStart) * t;
}

void HermiteCurvePathSegment::SetStart(const Vector3& point) {
  mStart = point;
  mRecompute = 1;
}

void HermiteCurvePathSegment::SetEnd(const Vector3& point) {
  mEnd = point;
  mRecompute = 1;
}

void HermiteCurvePathSegment::SetStartDir(const Vector3& direction) {
  mStartDir = direction;
  mRecompute = 1;
}

void HermiteCurvePathSegment::SetEndDir(const Vector3& direction) {
  mEndDir = direction;
  mRecompute = 1;
}

void HermiteCurvePathSegment::GetNearestPoint(const Vector3& query, Vector3* point, float* distance,
                                              float* distanceAlong) {
  if (mRecompute) Update();
  // Provisional: nearest point on the straight chord, until the curve is built.
  const Vector3 c = ClosestPointOnSegment(mStart, mEnd, query);
  if (point) *point = c;
  if (distance) *distance = (query - c).Length();
  if (distanceAlong) *distanceAlong = (c - mStart).Length();
}

bool HermiteCurvePathSegment::IntersectRay(const Vector3& origin, const Vector3& direction, float* distance,
                                           Vector3* point) {
  if (mRecompute) Update();
  // Provisional: the ray test against the straight chord, until the curve is built.
  return PathBase::IntersectRay(origin, direction, distance, point);
}

void HermiteCurvePathSegment::Update() {
  if (!mRecompute) return;
  // Provisional: a straight chord (the cubic's linear coefficients) and a
  // two-key table, until the walk-path code builds the curve.
  mCoefficients[0] = mStart;
  mCoefficients[1] = mEnd - mStart;
  mCoefficients[2] = Vector3();
  mCoefficients[3] = Vector3();
  mLength = (mEnd - mStart).Length();
  mArcLengthTable.mSamples.ClearElements();
  mArcLengthTable.AddKey(0.0f, 0.0f, eTangentKnot);
  if (mLength > 0.0f) mArcLengthTable.AddKey(mLength, 1.0f, eTangentKnot);
  mRecompute = 0;
}

MetaClassDescription* HermiteCurvePathSegment::GetTypeDescription() const {
  return ::GetTypeDescription<HermiteCurvePathSegment>();
}

PathBase* HermiteCurvePathSegment::Clone() const { return new (std::nothrow) HermiteCurvePathSegment(*this); }

int32_t HermiteCurvePathSegment::OnSerialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m,
                                             void* pStream) {
  if (!pObj || !pStream) return eMetaOpResult_Failed;
  const int32_t result = Meta::SerializeMembers(pObj, d, m, pStream);
  // A read piece rebuilds its curve on first use.
  if (static_cast<MetaStream*>(pStream)->GetMode() == MetaStream::eMode_Read) {
    static_cast<HermiteCurvePathSegment*>(pObj)->mRecompute = 1;
  }
  return result;
}

const MetaObjectOperations MetaBuilder<HermiteCurvePathSegment>::kOperations = {
    &MetaObjectOps<HermiteCurvePathSegment>::New,       &MetaObjectOps<HermiteCurvePathSegment>::Delete,
    &MetaObjectOps<HermiteCurvePathSegment>::Construct, &MetaObjectOps<HermiteCurvePathSegment>::CopyConstruct,
    &MetaObjectOps<HermiteCurvePathSegment>::Destroy,   &CastPathToConcrete<HermiteCurvePathSegment>,
};

void MetaBuilder<HermiteCurvePathSegment>::BuildTypeDescription(MetaClassDescription& d) {
  using H = HermiteCurvePathSegment;
  static MetaOperationDescription sOps[1];
  MetaOperationList(d, sOps).Add(eMetaOp_Serialize, &H::OnSerialize);
  static MetaMemberDescription sMembers[7];
  MetaMemberList<H> members(d, sMembers);
  members.AddBase<PathBase>("Baseclass_PathBase");
  members.Add("mStart", &H::mStart);
  members.Add("mEnd", &H::mEnd);
  members.Add("mStartDir", &H::mStartDir);
  members.Add("mEndDir", &H::mEndDir);
  members.Add("mStartNodeId", &H::mStartNodeId);
  members.Add("mEndNodeId", &H::mEndNodeId);
}
