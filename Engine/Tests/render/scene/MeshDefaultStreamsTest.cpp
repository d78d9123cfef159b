// A mesh without colours or an attribute-6 stream draws with default streams:
// the shared ones while the mesh has no more vertices than they hold, else
// streams of the mesh's own size that go with its instance. No array of the
// instance may bind a stream shorter than the mesh.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "../device/RenderDeviceTestSupport.h"
#include "platform/base/JobMemory.h"
#include "render/device/R7IndexBuffer.h"
#include "render/device/R7VertexArray.h"
#include "render/device/R7VertexBuffer.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderThread.h"
#include "render/device/StaticRenderResources.h"
#include "render/scene/MeshAgentTestSupport.h"
#include "render/scene/RenderObject_Mesh.h"

namespace {

using namespace meshtest;
using namespace StaticRenderResources;

constexpr int32_t kColourSlot = 5;
constexpr int32_t kAttribute6Slot = 6;

// The shared streams are made on a recording device, as at start-up.
class MeshDefaultStreamsTest : public MeshAgentFixture {
 protected:
  void SetUp() override {
    MeshAgentFixture::SetUp();
    mbOwnJobMemory = JobMemory::Create() != nullptr;   // buffer data lives there
    RenderDevice::SetDirect3DMaker(&rendertest::MakeRecordingObject);
    RenderDevice::SetHeadlessBackBufferSize(64, 64);
    RenderThread::SetThreadCreationEnabled(false);
    RenderThread::Start();
    ASSERT_TRUE(RenderDevice::CreateDevice(0));
    StaticRenderResources::Create();
    ASSERT_NE(GetVertexBuffer(eVertexBuffer_Color), nullptr);
    ASSERT_NE(GetVertexBuffer(eVertexBuffer_Float), nullptr);
    Texture("brick.d3dtx");
  }
  void TearDown() override {
    StaticRenderResources::ReleaseTextures();
    MeshAgentFixture::TearDown();
    StaticRenderResources::Destroy();
    RenderDevice::Shutdown();
    RenderDevice::SetDirect3DMaker(nullptr);
    RenderDevice::SetHeadlessBackBufferSize(0, 0);
    RenderThread::Stop();
    RenderThread::SetThreadCreationEnabled(true);
    if (mbOwnJobMemory) JobMemory::Destroy();
  }

  static R7VertexBuffer* Stream(int32_t vertices, int32_t slot, uint32_t count, int32_t type, int32_t bytes) {
    auto* stream = new R7VertexBuffer();
    EXPECT_EQ(stream->SetComponent(slot, 0, count, type), bytes);
    EXPECT_TRUE(stream->CreateCpuCopy(vertices, bytes, nullptr));
    return stream;
  }
  // A mesh of `vertices` positions and one triangle, with colours and an
  // attribute-6 stream when asked.
  Handle<D3DMesh> Mesh(const std::string& name, int32_t vertices, bool colours, bool attribute6, uint32_t flags) {
    Handle<D3DMesh> mesh = MakeMesh((name + ".d3dmesh").c_str(), {{0, "brick.d3dtx"}});
    auto* indices = new R7IndexBuffer();
    const uint32_t triangle[3] = {0, 1, static_cast<uint32_t>(vertices - 1)};
    EXPECT_TRUE(indices->CreateCpuCopy(3, R7IndexBuffer::kFormat32, triangle));
    D3DMesh* m = mesh.Get();
    m->SetIndexBuffer(indices);
    m->SetStream(D3DMesh::eStream_Position, Stream(vertices, 0, 3, eVTypeFloat, 12));
    if (colours) m->SetStream(D3DMesh::eStream_Color, Stream(vertices, kColourSlot, 4, eVTypeU8N, 4));
    if (attribute6) m->SetStream(D3DMesh::eStream_Attribute6, Stream(vertices, kAttribute6Slot, 1, eVTypeFloat, 4));
    m->mFlags.mFlags |= flags;
    return mesh;
  }
  // The agent's base instance with its vertex arrays built for the mesh.
  RenderObject_Mesh::MeshInstance* Built(const std::string& agent, const Handle<D3DMesh>& mesh) {
    Set<Handle<D3DMesh>>(agent.c_str(), "D3D Mesh", mesh);
    RenderObject_Mesh* object = MeshOf(agent.c_str());
    if (!object) return nullptr;
    object->PrepareToDraw();
    object->BuildVertexArrays(object->mBaseMeshInstance, *mesh.Get());
    return &object->mBaseMeshInstance;
  }
  bool mbOwnJobMemory = false;
};

TEST_F(MeshDefaultStreamsTest, NoArrayBindsAStreamShorterThanTheMesh) {
  const uint32_t kZeroAlpha = D3DMesh::eHasZeroVertexAlpha;
  const int32_t kShared = kDefaultStreamVertices;
  const struct {
    const char* name;
    int32_t vertices;
    bool colours, attribute6;
    uint32_t flags;
    bool ownColour, ownAttribute6;   // the instance's own default streams
  } cases[] = {
      {"small", 5, false, false, 0, false, false},
      {"exact", kShared, false, false, 0, false, false},
      {"large", kShared + 1, false, false, 0, true, true},
      {"large with both streams", kShared + 1, true, true, 0, false, false},
      {"large without attribute 6", kShared + 1, true, false, 0, false, true},
      // Its zero-alpha arrays draw the default colours over its own.
      {"large, zero alpha", kShared + 1, true, true, kZeroAlpha, true, false},
      {"large without colours, zero alpha", kShared + 1, false, true, kZeroAlpha, true, false},
  };
  // Every agent is made before the scene instantiates them.
  for (const auto& c : cases) mScene.AddAgent(String(c.name), mModules[eModule_Renderable]);
  mScene.InstantiateAgents();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Handle<D3DMesh> mesh = Mesh(c.name, c.vertices, c.colours, c.attribute6, c.flags);
    RenderObject_Mesh::MeshInstance* instance = Built(c.name, mesh);
    ASSERT_NE(instance, nullptr);
    ASSERT_NE(instance->mVertexArrays[0], nullptr);
    EXPECT_EQ(instance->mpDefaultColorStream != nullptr, c.ownColour);
    EXPECT_EQ(instance->mpDefaultFloatStream != nullptr, c.ownAttribute6);
    for (int32_t a = 0; a < RenderObject_Mesh::kVertexArrayCount; ++a) {
      const R7VertexArray* array = instance->mVertexArrays[a];
      if (!array) continue;
      for (int32_t slot = 0; slot < kVertexComponentSlots; ++slot) {
        const R7VertexBuffer* bound = array->mpVertexBuffer[slot];
        if (bound) {
          EXPECT_GE(bound->mNumVerts, c.vertices) << "array " << a << " slot " << slot;
        }
      }
    }
    // Slots without the mesh's own stream have a default one.
    const R7VertexArray* base = instance->mVertexArrays[0];
    EXPECT_NE(base->mpVertexBuffer[kColourSlot], nullptr);
    EXPECT_NE(base->mpVertexBuffer[kAttribute6Slot], nullptr);
    if (c.vertices <= kShared) {
      EXPECT_EQ(base->mpVertexBuffer[kColourSlot], GetVertexBuffer(eVertexBuffer_Color));
      EXPECT_EQ(base->mpVertexBuffer[kAttribute6Slot], GetVertexBuffer(eVertexBuffer_Float));
    }
    if (c.flags & kZeroAlpha) {
      ASSERT_NE(instance->mVertexArrays[1], nullptr);
      EXPECT_EQ(instance->mVertexArrays[1]->mpVertexBuffer[kColourSlot], instance->mpDefaultColorStream);
    }
  }
}

// The own streams go with the arrays: when the instance lets its device data
// go, when its mesh goes, and when the arrays are built for a smaller mesh.
TEST_F(MeshDefaultStreamsTest, TheOwnStreamsGoWithTheArrays) {
  const char* const drops[] = {"device data", "mesh destroyed", "rebuilt small"};
  for (const char* drop : drops) mScene.AddAgent(String(drop), mModules[eModule_Renderable]);
  mScene.InstantiateAgents();
  for (const char* drop : drops) {
    SCOPED_TRACE(drop);
    Handle<D3DMesh> mesh = Mesh(drop, kDefaultStreamVertices + 1, false, false, 0);
    RenderObject_Mesh::MeshInstance* instance = Built(drop, mesh);
    ASSERT_NE(instance, nullptr);
    ASSERT_NE(instance->mpDefaultColorStream, nullptr);
    ASSERT_NE(instance->mpDefaultFloatStream, nullptr);
    const std::string which(drop);
    if (which == "device data") {
      instance->DropDeviceData();
    } else if (which == "mesh destroyed") {
      instance->OnMeshDestroyed(mesh.Get());
    } else {
      Handle<D3DMesh> small = Mesh(which + " 2", 3, false, false, 0);
      instance = Built(drop, small);
      ASSERT_NE(instance, nullptr);
    }
    EXPECT_EQ(instance->mpDefaultColorStream, nullptr);
    EXPECT_EQ(instance->mpDefaultFloatStream, nullptr);
  }
}

// An own stream holds what the shared one of its slot holds, one value a
// vertex, and its device buffer is exactly that long.
TEST_F(MeshDefaultStreamsTest, AnOwnStreamHoldsTheSharedValueForEveryVertex) {
  constexpr int32_t kVertices = kDefaultStreamVertices + 7;
  const float one = 1.0f;
  uint32_t oneBits = 0;
  std::memcpy(&oneBits, &one, sizeof oneBits);
  const struct {
    int32_t slot;
    int32_t attribute;
    uint32_t value;
  } cases[] = {{eVertexBuffer_Color, kColourSlot, 0xFF000000u}, {eVertexBuffer_Float, kAttribute6Slot, oneBits}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.slot);
    R7VertexBuffer* stream = CreateDefaultStream(c.slot, kVertices, nullptr);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->mNumVerts, kVertices);
    EXPECT_EQ(stream->mVertSize, 4);
    EXPECT_NE(stream->mVertexComponents[c.attribute].mCount, 0u);
    ASSERT_TRUE(stream->Lock(true));
    const auto* values = static_cast<const uint32_t*>(stream->GetLockedData());
    ASSERT_NE(values, nullptr);
    int32_t wrong = 0;
    for (int32_t i = 0; i < kVertices; ++i) wrong += values[i] != c.value;
    EXPECT_EQ(wrong, 0);
    stream->Unlock();
    ASSERT_TRUE(stream->UploadCpuCopy());
    EXPECT_NE(stream->GetDeviceBuffer(), nullptr);
    EXPECT_EQ(stream->GetSize(), static_cast<uint32_t>(kVertices) * 4u);
    R7RenderResource::Destroy(stream);
  }
  EXPECT_EQ(CreateDefaultStream(eVertexBuffer_Quad, kVertices, nullptr), nullptr);
  EXPECT_EQ(CreateDefaultStream(eVertexBuffer_Color, 0, nullptr), nullptr);
}

}  // namespace
