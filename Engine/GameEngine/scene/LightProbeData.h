// LightProbeData: the resource (extension "probe") that samples a scene's
// lighting at a cloud of points, the probes, each with nine spherical-
// harmonic coefficients per colour channel. The probes are joined into a
// mesh of tetrahedral cells; outer cells, whose fourth corner is negative,
// cover the space outside the probes' convex hull by pushing a hull face out
// along the hull rays. LightProbeSample is one caller's lookup record: the
// blended coefficients, the last cell's weights and the cell where the next
// lookup starts.
//
// Sample walks from the record's cell to the cell that holds the point and
// blends that cell's probes with the point's barycentric weights. It trusts
// the indices of the data: a stored set is checked when it is read (Validate
// inside the serialise operation), and a set that fails is refused.
//
// Ownership: loaded sets belong to the object cache; a sample record belongs
// to its caller (Ptr<LightProbeSample> counts nothing).
// Threads: main thread. Sample reads the set and writes only the record; it
// allocates nothing.
#pragma once

#include <cstdint>

#include "containers/ContainerDescriptions.h"
#include "core/Matrix4.h"
#include "core/String.h"
#include "core/Vector.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/CoreTypeStreamOperations.h"
#include "meta/MetaClassDescription.h"

class MetaMemberDescription;

// The result of one lookup, kept between lookups by its caller.
struct LightProbeSample {
  LightProbeSample();                               // rows (0, 0, 0, 1), weights 0, cell -1

  float mCoefficients[9][4];                        // row i: red, green, blue of coefficient i, then 0
  float mWeights[4] = {};                           // the last cell's barycentric weights, unclamped
  int32_t mCellIndex = -1;                          // in: where the walk starts; out: where it ended
};

inline void PtrRefCountHook(LightProbeSample*, int) {}  // the caller owns its record

class LightProbeData {
 public:
  // One cell. An inner cell's matrix maps the offset from corner 3 to the
  // weights of corners 0 to 2; an outer cell (corner 3 negative: -2 for a
  // quadratic, any other negative value for a cubic) holds its polynomial's
  // coefficients as affine functions of the point in rows 0 to 3, columns 0 to 2.
  struct alignas(16) Tetrahedra {
    SArray<int, 4> mPointIndex;                     // probe indices of corners 0 to 3
    SArray<int, 4> mNeighbourIndex;                 // cell across the face opposite corner j
    Matrix4 mMatrix;                                // identity until read
  };
  // One probe's coefficients, nine per channel.
  struct ProbeSH {
    SArray<float, 9> mRed;
    SArray<float, 9> mGreen;
    SArray<float, 9> mBlue;
  };

  LightProbeData() = default;                       // no name, four empty arrays

  // The lighting at a world-space position, written into the record.
  void Sample(const Vector3& position, LightProbeSample& sample) const;
  // True when every index is in range and a set with probes has cells; else
  // false with the first problem in *problem (when given).
  bool Validate(String* problem) const;

  // The meta-operations the description installs.
  static int32_t OnSerialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream);    // 74
  static int32_t OnSetObjectName(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pName);  // 22

  // Described members, in stored order. Probe i is entry i of the last three.
  String mName;                                     // as stored; replaced when the set is given a name
  DCArray<Tetrahedra> mTetrahedra;                  // the cells
  DCArray<Vector3> mVertices;                       // probe positions
  DCArray<Vector3> mHullRays;                       // per probe: how an outer cell's corner leaves the hull
  DCArray<ProbeSH> mProbeSH;                        // per probe: its coefficients
};

template <> struct MetaTypeName<LightProbeData> { static constexpr MetaName kName{"LightProbeData"}; };
template <> struct MetaTypeName<LightProbeData::Tetrahedra> {
  static constexpr MetaName kName{"LightProbeData::Tetrahedra"};
};
template <> struct MetaTypeName<LightProbeData::ProbeSH> { static constexpr MetaName kName{"LightProbeData::ProbeSH"}; };

// Builders in types/LightProbeTypeDescriptions.cpp.
// Extension "probe", no flags; members mName, mTetrahedra, mVertices,
// mHullRays, mProbeSH; ids 74, 22.
template <> struct MetaBuilder<LightProbeData> { static void BuildTypeDescription(MetaClassDescription& d); };
// No flags; members mPointIndex, mNeighbourIndex, mMatrix; no operations.
template <> struct MetaBuilder<LightProbeData::Tetrahedra> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
// No flags; members mRed, mGreen, mBlue; no operations.
template <> struct MetaBuilder<LightProbeData::ProbeSH> { static void BuildTypeDescription(MetaClassDescription& d); };
