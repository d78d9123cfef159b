// Feeds arbitrary bytes to the mesh loader ("d3dmesh") as the main section of
// a well-formed binary meta stream whose version table matches the running
// types. A mesh the loader accepts is queued for upload, asked the questions
// the mesh render object asks (vertex count, attributes, average alpha,
// triangle sets) and written back. Buffers that disagree with each other
// must fail the load; triangle sets that refer past the mesh must come out
// marked; nothing may read or write outside its blocks (run under the
// address sanitizer).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "D3D9/D3D9Shim.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "render/device/R7IndexBuffer.h"
#include "render/device/R7VertexBuffer.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderThread.h"
#include "render/scene/D3DMesh.h"
#include "FuzzSeeds.h"
#include "FuzzDevice.h"

namespace {

IDirect3D9* MakeRecordingObject(HWND window) {
  return D3D9Shim::CreateDirect3D9(D3D9Shim::Backend::kRecording, window, nullptr);
}

bool StartDevice() {
  static const bool sStarted = FuzzStartRecordingDevice(&MakeRecordingObject);
  return sStarted;
}

R7VertexBuffer* Stream(int32_t count, int32_t slot, uint32_t floats) {
  auto* buffer = new R7VertexBuffer;
  std::vector<float> data(size_t(count) * floats);
  for (size_t i = 0; i < data.size(); ++i) data[i] = float(i % 7) * 0.5f;
  buffer->CreateCpuCopy(count, int32_t(floats * 4), data.data());
  buffer->SetComponent(slot, 0, floats, eVTypeFloat);
  return buffer;
}

// A mesh of `kind`: 0 a bare quad, 1 with textures, a palette, local
// transforms and tool entries, 2 with an interleaved stream and animated
// vertices, 3 with colours and strips.
void MakeMesh(D3DMesh& mesh, int32_t kind) {
  mesh.mName = "fuzz.d3dmesh";
  mesh.mBoundingBox = BoundingBox(Vector3(-1, -1, -1), Vector3(1, 1, 1));
  const std::vector<uint16_t> indices = {0, 1, 2, 2, 1, 3};
  auto* ib = new R7IndexBuffer;
  ib->CreateCpuCopy(int32_t(indices.size()), R7IndexBuffer::kFormat16, indices.data());
  mesh.SetIndexBuffer(ib);
  mesh.SetStream(kind == 2 ? D3DMesh::eStream_Interleaved : D3DMesh::eStream_Position, Stream(4, 0, 3));
  D3DMesh::TriangleSet* set = mesh.mTriangleSets.AddDefault();
  set->mNumPrimitives = 2;
  set->mMaxVertIndex = 3;
  if (kind == 1) {
    D3DMesh::Texture* texture = mesh.mTextures[0].AddDefault();
    texture->mNameSymbol = Symbol("stone");
    set->mTxIndex[0] = 0;
    mesh.mBonePalettes.AddDefault()->AddDefault()->mBoneName = Symbol("root");
    set->mBonePaletteIndex = 0;
    mesh.mLocalTransformPalettes.AddDefault()->AddDefault();
    mesh.mToolAnimatedVertexGroupEntries[Symbol("g")].mSubEntries[Symbol("s")].mVertexIndices.Add(1);
    mesh.mVertexAnimations.AddDefault()->mResourceGroupMembership[Symbol("r")] = 0.5f;
  } else if (kind == 2) {
    mesh.SetStream(D3DMesh::eStream_Normal, Stream(4, 2, 3));
    mesh.mAnimatedVertexCount = 3;
  } else if (kind == 3) {
    mesh.SetStream(D3DMesh::eStream_Color, Stream(4, 5, 1));
    set->mTriStrips.Add(0);
    set->mTriStrips.Add(6);
    set->mFlags.Set(D3DMesh::TriangleSet::eFlagTriangleStrips);
  }
}

const MetaVersionTable& Versions() {
  static const MetaVersionTable sVersions = [] {
    D3DMesh mesh;
    MakeMesh(mesh, 1);
    return FuzzWriteObject(&mesh, GetTypeDescription<D3DMesh>(), "fuzz.d3dmesh").mVersions;
  }();
  return sVersions;
}

}  // namespace

FuzzSeedList FuzzSeeds() {
  StartDevice();
  FuzzSeedList seeds;
  for (int32_t kind = 0; kind < 4; ++kind) {
    D3DMesh mesh;
    MakeMesh(mesh, kind);
    seeds.push_back(FuzzWriteObject(&mesh, GetTypeDescription<D3DMesh>(), "fuzz.d3dmesh").mMain);
  }
  return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!StartDevice() || size > (1u << 20)) return 0;
  std::vector<uint8_t> bytes = FuzzMainSection(data, size, Versions());
  {
    D3DMesh mesh;
    // Loaded inside a frame, whose upload list then takes the buffers.
    const bool framed = RenderThread::BeginFrame();
    const bool read = FuzzReadObject(bytes, mesh, true);
    if (read) {
      volatile int32_t sink = mesh.GetVertexCount();
      for (int32_t slot = -1; slot <= 13; ++slot) sink = sink + (mesh.HasAttribute(slot) ? 1 : 0);
      sink = sink + int32_t(mesh.GetAverageVertexAlpha());
      for (const D3DMesh::TriangleSet& set : mesh.mTriangleSets) {
        int32_t value = 0;
        // What the drawing trusts must hold for every set it draws.
        if (set.IsDrawable() && mesh.FindTriangleSetFault(set, &value)) __builtin_trap();
      }
      if (mesh.GetPositionSamples()) sink = sink + mesh.GetPositionSamples()->mNumVerts;
      MetaStream writer;
      if (writer.BeginWriteToMemory(ResourceAddress(Symbol("fuzz-out.d3dmesh")), 0))
        Meta::SerializeObject(&mesh, GetTypeDescription<D3DMesh>(), nullptr, &writer);
      writer.CloseToDataStream();
    }
    if (framed) RenderThread::SubmitFrame();
  }
  // Let the released buffers go.
  if (RenderThread::BeginFrame()) RenderThread::SubmitFrame();
  if (D3D9Shim::Recording* recording = D3D9Shim::GetRecording(RenderDevice::GetDevice())) recording->TakeLog();
  return 0;
}
