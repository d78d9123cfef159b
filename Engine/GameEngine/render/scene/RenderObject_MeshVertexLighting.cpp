// RenderObject_Mesh vertex lighting: lights that an object's light-group
// instances mark as vertex lights are left out of its per-pixel light block
// and reach the object through a per-vertex colour stream instead. This file
// keeps that stream in step with the lights: every mesh instance gets one
// while some light is a vertex light, and vertex-array variant 4 draws with
// it. Filling the stream with light colours is left to a light bake; a new
// stream holds zeros.
#include <algorithm>

#include "render/device/R7IndexBuffer.h"
#include "render/device/R7VertexArray.h"
#include "render/device/R7VertexBuffer.h"
#include "render/device/RenderFrameUpdateList.h"
#include "render/device/RenderThread.h"
#include "render/scene/D3DMesh.h"
#include "render/scene/RenderObject_Mesh.h"

namespace {

// Attribute slots of the streams the lighting is computed from (position,
// normal) and blended with (colour, when the mesh has one).
constexpr int32_t kPositionAttribute = 0;
constexpr int32_t kNormalAttribute = 2;
constexpr int32_t kColourAttribute = 5;
constexpr int32_t kColourBytes = 4;

}  // namespace

void RenderObject_Mesh::UpdateVertexLightStreams() {
  const bool vertexLights = std::any_of(mLightGroupInstances.begin(), mLightGroupInstances.end(),
                                        [](const LightGroupInstance& instance) { return instance.HasVertexLights(); });
  if (vertexLights) {
    EnsureVertexLightStream(mBaseMeshInstance);
    for (MeshInstance& instance : mMeshInstanceList) EnsureVertexLightStream(instance);
  }
  mbVertexLighting = vertexLights;
  // The triangle sets choose their effects again: "_VCOL" follows the switch.
  SetDirty(eDirty_Effects);
}

void RenderObject_Mesh::EnsureVertexLightStream(MeshInstance& instance) {
  D3DMesh* mesh = instance.GetMesh();  // a mesh that can be loaded is loaded now
  if (!mesh) return;
  R7IndexBuffer* indices = mesh->GetIndexBuffer();
  R7VertexBuffer* streams[3] = {mesh->GetAttributeStream(kPositionAttribute),
                                mesh->GetAttributeStream(kNormalAttribute),
                                mesh->GetAttributeStream(kColourAttribute)};
  if (!indices || !streams[0] || !streams[1]) return;

  // The mesh's data stays put while the stream is made for it. One buffer
  // may carry several attributes: its locks nest.
  bool locked = indices->Lock(true);
  const bool indicesLocked = locked;
  bool streamLocked[3] = {};
  for (int32_t i = 0; i < 3; ++i) {
    if (!streams[i]) continue;
    streamLocked[i] = streams[i]->Lock(true);
    locked = locked && streamLocked[i];
  }

  if (locked && !instance.mpVertexLightingStream) {
    auto* stream = new R7VertexBuffer();
    stream->SetComponent(kColourAttribute, 0, kColourBytes, eVTypeU8N);
    if (stream->CreateCpuCopy(streams[0]->mNumVerts, kColourBytes, nullptr)) {
      // Its device buffer comes with the frame's uploads; until then draws
      // leave the stream out.
      RenderFrameUpdateList* updates = RenderThread::GetFrameUpdateList();
      if (updates && stream->HasCpuCopy()) updates->QueueVertexBufferCreate(stream);
      instance.mpVertexLightingStream = stream;
      instance.BuildVertexLightingArray();
    } else {
      R7RenderResource::Destroy(stream);
    }
  }

  for (int32_t i = 2; i >= 0; --i)
    if (streamLocked[i]) streams[i]->Unlock();
  if (indicesLocked) indices->Unlock();
}

void RenderObject_Mesh::MeshInstance::BuildVertexLightingArray() {
  R7RenderResource::Destroy(mVertexArrays[4]);
  mVertexArrays[4] = nullptr;
  if (!mpVertexLightingStream || !mVertexArrays[0]) return;
  auto* array = new R7VertexArray(*mVertexArrays[0]);
  array->ClearStreams(mpVertexLightingStream);
  mVertexArrays[4] = array;
}
