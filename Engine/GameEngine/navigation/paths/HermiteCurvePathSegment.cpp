// HermiteCurvePathSegment (HermiteCurvePathSegment.h).
#include "navigation/paths/HermiteCurvePathSegment.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "core/Geometry.h"
#include "meta/MetaMemberDescription.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"

// Keeps a cubic curve, its length and a table from travelled distance to curve parameter in step
// with two end points and two directions. The setters change the inputs and raise a mark, so
// several changes in a row cost one rebuild. Update does that rebuild: coefficients first, then
// Subdivide, which measures the curve with Evaluate and fills the table. Length, point and
// nearest-point requests run Update when marked, while Evaluate and ParameterOfKey read what is
// there and depend on their caller having done so.
float HermiteCurvePathSegment::GetLength() {
  if (mRecompute) Update();
  return mLength;
}

// At t = 0 only the last coefficient is left, which is mStart; at t = 1 the four add up to mEnd.
// Values outside 0 to 1 are not clamped here.
Vector3 HermiteCurvePathSegment::Evaluate(float t) const {
  return ((mCoefficients[0] * t + mCoefficients[1]) * t + mCoefficients[2]) * t + mCoefficients[3];
}

float HermiteCurvePathSegment::ParameterOfKey(int32_t k) const {
  const float t = mArcLengthTable.mSamples[k].mValue;
  return t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
}

Vector3 HermiteCurvePathSegment::GetPointAtDistance(float distance) {
  if (mRecompute) Update();
  float t = mArcLengthTable.IsEmpty() ? 0.0f : mArcLengthTable.ValueAt(distance);
  // NaN fails both comparisons, so it is tested by name and lands on the end of the curve.
  // Distances before the start or past the end stop at the end points.
  if (std::isnan(t) || t > 1.0f)
    t = 1.0f;
  else if (t <= 0.0f)
    t = 0.0f;
  return Evaluate(t);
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

// The nearest point of the chord polyline through the arc-length keys; ties
// keep the earlier chord.
void HermiteCurvePathSegment::GetNearestPoint(const Vector3& query, Vector3* point, float* distance,
                                              float* distanceAlong) {
  if (mRecompute) Update();
  // Also the search limit: when no chord comes closer than this, the distance answered is 1000000
  // and distanceAlong is left unwritten.
  float best = 1000000.0f;
  Vector3 bestPoint;
  const int32_t n = mArcLengthTable.mSamples.GetSize();
  for (int32_t k = 0; k + 1 < n; ++k) {
    const Vector3 a = Evaluate(ParameterOfKey(k));
    const Vector3 b = Evaluate(ParameterOfKey(k + 1));
    const Vector3 c = ClosestPointOnSegment(a, b, query);
    const float d = (query - c).Length();
    if (d < best) {
      best = d;
      bestPoint = c;
      // Key times are summed chord lengths, so the straight distance from the chord's start
      // continues the same measure: a key at 2.0 and a point 0.3 further give 2.3.
      if (distanceAlong) *distanceAlong = mArcLengthTable.mSamples[k].mTime + (c - a).Length();
    }
  }
  if (point) *point = bestPoint;
  if (distance) *distance = best;
}

bool HermiteCurvePathSegment::IntersectRay(const Vector3& origin, const Vector3& direction, float* distance,
                                           Vector3* point) {
  if ((GetStartDir() - GetEndDir()).LengthSquared() < 1e-12f) return PathBase::IntersectRay(origin, direction, distance, point);
  const Vector3 s = mStart;
  const Vector3 e = mEnd;
  // GetLength brings the curve up to date. Start, end and this halfway point span the plane that
  // the ray is tested against.
  const Vector3 m = GetPointAtDistance(GetLength() * 0.5f);
  Vector3 n = Cross(e - s, m - s);
  if (n.LengthSquared() >= 1e-20f) n = n * (1.0f / n.Length());
  const float denom = Dot(n, direction);
  if (denom == 0.0f) return false;
  // The point where the ray's line meets the plane; direction need not have unit length. With a
  // normal of (0, 1, 0), a start at height 0, an origin at height 5 and direction (0, -1, 0), the
  // factor is 5 / -1 = -5, which moves the origin down to height 0.
  const Vector3 h = origin - direction * ((Dot(n, origin) - Dot(n, s)) / denom);
  Vector3 nearest;
  float gap = 0.0f;
  GetNearestPoint(h, &nearest, &gap, nullptr);
  if (!(gap < 0.1f)) return false;
  if (distance) *distance = gap;
  if (point) *point = nearest;
  return true;
}

float HermiteCurvePathSegment::Subdivide(float a, float b, int32_t depth, float base) {
  const float m = (a + b) * 0.5f;
  const auto clamp01 = [](float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); };
  const float ta = clamp01(a), tb = clamp01(b), tm = clamp01(m);
  if (depth < 5) {
    // The first half must finish before the second: its length is where the second half's
    // distances begin, and this order appends the keys by rising distance.
    const float first = Subdivide(a, m, depth + 1, base);
    return first + Subdivide(m, b, depth + 1, base + first);
  }
  const Vector3 pa = Evaluate(ta);
  const Vector3 pb = Evaluate(tb);
  const float chord = (pb - pa).Length();
  // Offset of the curve's middle from the chord's middle, relative to the chord. On a chord of 2,
  // an offset of 0.02 gives 0.01 and splits again; 0.008 gives 0.004 and is accepted. A piece
  // shrunk to a single point gives 0 / 0, and NaN ends the splitting.
  const float bend = (Evaluate(tm) - (pa + pb) * 0.5f).Length() / chord;
  if (depth < 25 && bend > 0.005f) {
    const float first = Subdivide(a, m, depth + 1, base);
    return first + Subdivide(m, b, depth + 1, base + first);
  }
  KeyframedValue<float>::Sample key;
  key.mTime = base + chord;
  key.mValue = b;
  key.mTangentMode = eTangentKnot;
  mArcLengthTable.mSamples.Add(key);
  return chord;
}

void HermiteCurvePathSegment::Update() {
  if (!mRecompute) return;
  mRecompute = 0;
  const Vector3 p0 = mStart, p1 = mEnd, t0 = mStartDir, t1 = mEndDir;
  mCoefficients[0] = p0 * 2.0f - p1 * 2.0f + t0 + t1;
  mCoefficients[1] = p0 * -3.0f + p1 * 3.0f - t0 * 2.0f - t1;
  mCoefficients[2] = t0;
  mCoefficients[3] = p0;
  mArcLengthTable.mSamples.ClearElements();
  // Subdivide adds a key only for the end of each accepted piece, so the key for the start has to
  // be placed here.
  KeyframedValue<float>::Sample first;
  first.mTime = 0.0f;
  first.mValue = 0.0f;
  first.mTangentMode = eTangentKnot;
  mArcLengthTable.mSamples.Add(first);
  mLength = Subdivide(0.0f, 1.0f, 0, 0.0f);
  // Pieces without length produce keys at equal distances; a stable sort keeps those in parameter
  // order.
  std::stable_sort(mArcLengthTable.mSamples.begin(), mArcLengthTable.mSamples.end(),
                   [](const auto& a, const auto& b) { return a.mTime < b.mTime; });
  mArcLengthTable.RecomputeKeys();
}

MetaClassDescription* HermiteCurvePathSegment::GetTypeDescription() const {
  return ::GetTypeDescription<HermiteCurvePathSegment>();
}

// Null when memory runs out.
PathBase* HermiteCurvePathSegment::Clone() const { return new (std::nothrow) HermiteCurvePathSegment(*this); }

int32_t HermiteCurvePathSegment::OnSerialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m,
                                             void* pStream) {
  if (!pObj || !pStream) return eMetaOpResult_Failed;
  // A member that failed fails the piece: a path read short must not pass as whole.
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
  // One slot for the base and six for the members; another member needs a larger array.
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
