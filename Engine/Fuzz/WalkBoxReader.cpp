// Feeds arbitrary bytes to the walk-box reader, as the main section of a
// well-formed binary meta stream whose version table matches the running
// types, then, for every set the reader accepts, runs a few path searches and
// point queries between its vertices. A set whose indices leave their arrays
// must be refused, so nothing may read outside the set (run under the
// address sanitizer) or hang.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "navigation/WalkBoxes.h"
#include "navigation/paths/WalkPath.h"
#include "resources/DataStreamBuffer.h"
#include "FuzzSeeds.h"

namespace {

FuzzWrittenObject Write(WalkBoxes& boxes) {
  return FuzzWriteObject(&boxes, GetTypeDescription<WalkBoxes>(), "fuzz.wbox");
}

// Two cells of a floor, one stored as a quad.
WalkBoxes SmallSet() {
  WalkBoxes boxes;
  for (const Vector3& p : {Vector3(0, 0, 0), Vector3(0, 0, 1), Vector3(1, 0, 0), Vector3(1, 0, 1), Vector3(2, 0, 0),
                           Vector3(2, 0, 1)}) {
    WalkBoxes::Vert v;
    v.mPos = p;
    boxes.mVerts.Add(v);
  }
  WalkBoxes::Tri t;
  t.mVerts = {{0, 1, 2}};
  boxes.mTris.Add(t);
  t.mVerts = {{2, 1, 3}};
  t.mFlags.Set(WalkBoxes::eTriFlag_Disabled);
  boxes.mTris.Add(t);
  WalkBoxes::Quad q;
  q.mVerts = {{2, 3, 4, 5}};
  boxes.mQuads.Add(q);
  return boxes;
}

const MetaVersionTable& Versions() {
  static const MetaVersionTable sVersions = [] {
    WalkBoxes boxes = SmallSet();
    return Write(boxes).mVersions;
  }();
  return sVersions;
}

}  // namespace

FuzzSeedList FuzzSeeds() {
  FuzzStartServices();
  WalkBoxes empty, small = SmallSet();
  return {Write(empty).mMain, Write(small).mMain};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzStartServices();
  if (size > (1u << 16)) return 0;
  std::vector<uint8_t> bytes = FuzzMainSection(data, size, Versions());

  WalkBoxes boxes;
  int32_t result = 0;
  {
    MetaStream reader;
    Ptr<DataStream> input = CreateBufferStream(Symbol("fuzz.input"), bytes.data(), bytes.size());
    if (reader.Open(input, MetaStream::eMode_Read, 0))
      result = Meta::SerializeObject(&boxes, GetTypeDescription<WalkBoxes>(), nullptr, &reader);
    reader.Close();
  }
  if (!Meta::IsSuccess(result)) return 0;
  const int32_t verts = boxes.mVerts.GetSize() < 8 ? boxes.mVerts.GetSize() : 8;
  WalkPath path;
  for (int32_t i = 0; i < verts; ++i) {
    const Vector3 a = boxes.mVerts[i].mPos;
    const Vector3 b = boxes.mVerts[(i * 5 + 3) % boxes.mVerts.GetSize()].mPos + Vector3(0.1f, 0.5f, 0.1f);
    boxes.FindPath(a, b, 0.1f * static_cast<float>(i), path, i % 2 == 0);
    Vector3 out;
    boxes.GetClosestPoint(b, 0.2f, &out, i % 3 == 0, i % 4 == 0 ? 1.0f : -1.0f);
    boxes.CastRay(b + Vector3(0, 3, 0), Vector3(0.1f, -1, 0), 0.0f, &out, false, -1.0f);
    boxes.FindTri(a);
    boxes.GetMaterialAt(b);
  }
  return 0;
}
