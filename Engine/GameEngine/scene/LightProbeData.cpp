#include "scene/LightProbeData.h"

#include <cfloat>

#include "core/Assert.h"
#include "core/Geometry.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"

namespace {

// The larger of the root candidates when none is usable: the largest float.
constexpr float kNoRoot = FLT_MAX;

// The smallest root that is at least 0 among the first `count` of roots, the
// first root standing in for "none yet" when it is negative.
float SmallestUsableRoot(const float* roots, int count) {
  float s = roots[0] >= 0.0f ? roots[0] : kNoRoot;
  for (int i = 1; i < count; ++i) {
    if (roots[i] >= 0.0f && roots[i] <= s) s = roots[i];
  }
  return s;
}

bool IndexIn(int index, int32_t count) { return index >= 0 && index < count; }

}  // namespace

LightProbeSample::LightProbeSample() {
  for (float(&row)[4] : mCoefficients) {
    row[0] = row[1] = row[2] = 0.0f;
    row[3] = 1.0f;
  }
}

// --- Lookup ---------------------------------------------------------------------------------

void LightProbeData::Sample(const Vector3& p, LightProbeSample& sample) const {
  const int32_t cellCount = mTetrahedra.GetSize();
  float w[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  for (float(&row)[4] : sample.mCoefficients) row[0] = row[1] = row[2] = row[3] = 0.0f;
  if (cellCount == 0) {
    // Nothing to sample: black lighting, and no cell to resume from.
    for (float& weight : sample.mWeights) weight = 0.0f;
    sample.mCellIndex = -1;
    return;
  }

  int32_t cur = IndexIn(sample.mCellIndex, cellCount) ? sample.mCellIndex : 0;
  int32_t prev = cur;
  int32_t weighed = cur;  // the cell the weights in w belong to
  for (int32_t steps = 0;;) {
    const Tetrahedra& t = mTetrahedra[cur];
    const Matrix4& m = t.mMatrix;
    ENGINE_ASSERT(IndexIn(t.mPointIndex[0], mVertices.GetSize()), "probe data was not validated");
    weighed = cur;
    if (t.mPointIndex[3] >= 0) {
      const Vector3 d = p - mVertices[t.mPointIndex[3]];
      for (int j = 0; j < 3; ++j) w[j] = d.x * m.m[0][j] + d.y * m.m[1][j] + d.z * m.m[2][j];
      w[3] = 1.0f - w[0] - w[1] - w[2];
    } else {
      const Vector3& a = mVertices[t.mPointIndex[0]];
      const Vector3& b = mVertices[t.mPointIndex[1]];
      const Vector3& c = mVertices[t.mPointIndex[2]];
      if (Dot(p - a, Cross(a - b, b - c)) < 0.0f) {
        // On the inner side of the hull face: the neighbour rule goes inside.
        w[0] = w[1] = w[2] = 0.0f;
        w[3] = -1.0f;
      } else {
        float coefficient[3];
        for (int j = 0; j < 3; ++j) coefficient[j] = p.x * m.m[0][j] + p.y * m.m[1][j] + p.z * m.m[2][j] + m.m[3][j];
        float roots[3] = {0.0f, 0.0f, 0.0f};
        float s;
        if (t.mPointIndex[3] == -2) {
          SolveQuadratic(coefficient[0], coefficient[1], coefficient[2], &roots[0], &roots[1]);
          s = SmallestUsableRoot(roots, 2);
        } else {
          const int count = SolveCubic(coefficient[2], coefficient[1], coefficient[0], 1.0f, &roots[0], &roots[1], &roots[2]);
          s = SmallestUsableRoot(roots, count > 0 ? count : 1);
        }
        // The hull triangle pushed out to s, and the point's weights in it.
        const Vector3 a2 = a + mHullRays[t.mPointIndex[0]] * s;
        const Vector3 b2 = b + mHullRays[t.mPointIndex[1]] * s;
        const Vector3 c2 = c + mHullRays[t.mPointIndex[2]] * s;
        const Vector3 e1 = b2 - a2, e2 = c2 - a2, r = p - a2;
        const float d11 = Dot(e1, e1), d22 = Dot(e2, e2), d12 = Dot(e1, e2);
        const float g1 = Dot(r, e1), g2 = Dot(r, e2);
        const float k = 1.0f / (d22 * d11 - d12 * d12);
        w[1] = (g1 * d22 - g2 * d12) * k;
        w[2] = (g2 * d11 - g1 * d12) * k;
        w[0] = 1.0f - w[1] - w[2];
        w[3] = 0.0f;
      }
    }
    if (w[0] >= 0.0f && w[1] >= 0.0f && w[2] >= 0.0f && w[3] >= 0.0f) break;  // NaN is not

    // Across the face opposite the corner with the smallest weight.
    int32_t next;
    if (w[1] > w[0] && w[2] > w[0] && w[3] > w[0]) {
      next = t.mNeighbourIndex[0];
    } else if (w[2] > w[1] && w[3] > w[1]) {
      next = t.mNeighbourIndex[1];
    } else if (w[3] > w[2]) {
      next = t.mNeighbourIndex[2];
    } else {
      next = t.mNeighbourIndex[3];
    }
    if (next == prev) break;  // it would step straight back
    ENGINE_ASSERT(IndexIn(next, cellCount), "probe data was not validated");
    prev = cur;
    cur = next;
    // Out of steps: the record resumes in the cell just reached, while the
    // blend uses the cell whose weights were computed.
    if (++steps >= cellCount) break;
  }

  // Blend the probes of the weighed cell, negative (and NaN) weights raised to 0.
  const Tetrahedra& t = mTetrahedra[weighed];
  const int corners = t.mPointIndex[3] >= 0 ? 4 : 3;
  for (int j = 0; j < corners; ++j) {
    const float weight = w[j] >= 0.0f ? w[j] : 0.0f;
    const ProbeSH& probe = mProbeSH[t.mPointIndex[j]];
    for (int i = 0; i < 9; ++i) {
      sample.mCoefficients[i][0] += probe.mRed[i] * weight;
      sample.mCoefficients[i][1] += probe.mGreen[i] * weight;
      sample.mCoefficients[i][2] += probe.mBlue[i] * weight;
    }
  }
  for (int j = 0; j < 4; ++j) sample.mWeights[j] = w[j];
  sample.mCellIndex = cur;
}

// --- Checking stored data -------------------------------------------------------------------

bool LightProbeData::Validate(String* problem) const {
  const int32_t cells = mTetrahedra.GetSize();
  int32_t probes = mVertices.GetSize();
  if (mHullRays.GetSize() < probes) probes = mHullRays.GetSize();
  if (mProbeSH.GetSize() < probes) probes = mProbeSH.GetSize();
  auto fail = [problem](String text) {
    if (problem) *problem = text;
    return false;
  };
  if (cells == 0 && (mVertices.GetSize() > 0 || mHullRays.GetSize() > 0 || mProbeSH.GetSize() > 0)) {
    return fail(String::Format("light probe data \"%s\" has probes but no cells", mName.c_str()));
  }
  for (int32_t c = 0; c < cells; ++c) {
    const Tetrahedra& t = mTetrahedra[c];
    for (int j = 0; j < 4; ++j) {
      const int corner = t.mPointIndex[j];
      // Corner 3 of an outer cell is negative by design.
      if (!(j == 3 && corner < 0) && !IndexIn(corner, probes)) {
        return fail(String::Format("light probe data \"%s\": cell %d names probe %d of %d", mName.c_str(), c, corner,
                                   probes));
      }
      if (!IndexIn(t.mNeighbourIndex[j], cells)) {
        return fail(String::Format("light probe data \"%s\": cell %d names neighbour %d of %d cells", mName.c_str(), c,
                                   t.mNeighbourIndex[j], cells));
      }
    }
  }
  return true;
}

// --- Meta-operations ------------------------------------------------------------------------

int32_t LightProbeData::OnSerialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream) {
  const int32_t result = Meta::SerializeMembers(pObj, d, m, pStream);
  auto* stream = static_cast<MetaStream*>(pStream);
  if (!pObj || !stream || stream->GetMode() != MetaStream::eMode_Read || !Meta::IsSuccess(result)) return result;
  // The lookup follows stored indices without checking them: a set whose
  // indices leave their arrays is refused here, and emptied so that nothing
  // can walk it.
  auto* data = static_cast<LightProbeData*>(pObj);
  String problem;
  if (data->Validate(&problem)) return result;
  stream->AddError(0, problem);
  data->mTetrahedra.ClearElements();
  data->mVertices.ClearElements();
  data->mHullRays.ClearElements();
  data->mProbeSH.ClearElements();
  return eMetaOpResult_Failed;
}

int32_t LightProbeData::OnSetObjectName(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pName) {
  if (!pObj || !pName) return eMetaOpResult_Failed;
  static_cast<LightProbeData*>(pObj)->mName = *static_cast<const String*>(pName);
  return eMetaOpResult_Succeeded;
}
