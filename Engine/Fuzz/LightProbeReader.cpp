// Feeds arbitrary bytes to the light-probe reader, as the main section of a
// well-formed binary meta stream whose version table matches the running
// types, then samples every set that the reader accepts: at each probe, at
// points between probes and far outside them, from every hint cell. A set
// whose indices leave their arrays must be refused, so no lookup may read
// outside the set (run under the address sanitizer) or hang.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "resources/DataStreamBuffer.h"
#include "scene/LightProbeData.h"
#include "FuzzSeeds.h"

namespace {

FuzzWrittenObject Write(LightProbeData& set) {
  return FuzzWriteObject(&set, GetTypeDescription<LightProbeData>(), "fuzz.probe");
}

// Two inner cells over a unit triangle and an outer cell above it.
LightProbeData SmallSet() {
  LightProbeData set;
  const Vector3 points[5] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}, {1, 1, 1}};
  for (const Vector3& p : points) {
    set.mVertices.Add(p);
    set.mHullRays.Add(Vector3(0, 0, 1));
    set.mProbeSH.Add(LightProbeData::ProbeSH());
  }
  LightProbeData::Tetrahedra cell;
  cell.mPointIndex = {{0, 1, 2, 3}};
  cell.mNeighbourIndex = {{2, 2, 2, 1}};
  set.mTetrahedra.Add(cell);
  cell.mPointIndex = {{0, 1, 2, 4}};
  cell.mNeighbourIndex = {{2, 2, 2, 0}};
  set.mTetrahedra.Add(cell);
  cell.mPointIndex = {{0, 2, 1, -2}};
  cell.mNeighbourIndex = {{2, 2, 2, 0}};
  cell.mMatrix.m[3][1] = 1.0f;
  set.mTetrahedra.Add(cell);
  return set;
}

const MetaVersionTable& Versions() {
  static const MetaVersionTable sVersions = [] {
    LightProbeData set = SmallSet();
    return Write(set).mVersions;
  }();
  return sVersions;
}

}  // namespace

FuzzSeedList FuzzSeeds() {
  FuzzStartServices();
  LightProbeData empty, small = SmallSet();
  return {Write(empty).mMain, Write(small).mMain};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzStartServices();
  if (size > (1u << 20)) return 0;
  std::vector<uint8_t> bytes = FuzzMainSection(data, size, Versions());

  LightProbeData set;
  int32_t result = 0;
  {
    MetaStream reader;
    Ptr<DataStream> input = CreateBufferStream(Symbol("fuzz.input"), bytes.data(), bytes.size());
    if (reader.Open(input, MetaStream::eMode_Read, 0))
      result = Meta::SerializeObject(&set, GetTypeDescription<LightProbeData>(), nullptr, &reader);
    reader.Close();
  }
  if (!Meta::IsSuccess(result)) return 0;
  const int32_t cells = set.mTetrahedra.GetSize();
  const int32_t probes = set.mVertices.GetSize() < 64 ? set.mVertices.GetSize() : 64;
  for (int32_t k = 0; k < probes; ++k) {
    const Vector3 p = set.mVertices[k];
    const Vector3 points[3] = {p, p * 0.5f + Vector3(0.1f, 0.2f, 0.3f), p * 1000.0f + Vector3(0, 500.0f, 0)};
    for (const Vector3& point : points) {
      for (int32_t hint = -1; hint <= cells && hint < 16; ++hint) {
        LightProbeSample sample;
        sample.mCellIndex = hint;
        set.Sample(point, sample);
      }
    }
  }
  return 0;
}
