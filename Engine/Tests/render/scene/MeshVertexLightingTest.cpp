// Vertex lights: a light that an object's light-group instance marks as a
// vertex light reaches the object through a per-vertex colour stream. While
// some light is one, every mesh instance whose mesh has indices, positions
// and normals gets its own stream (four bytes a vertex, made once), drawn
// through vertex-array variant 4 with the "_VCOL" effects; the streams go
// with their instances.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>

#include "platform/base/JobMemory.h"
#include "render/device/R7EffectTypes.h"
#include "render/device/R7IndexBuffer.h"
#include "render/device/R7VertexArray.h"
#include "render/device/R7VertexBuffer.h"
#include "render/scene/MeshAgentTestSupport.h"
#include "render/scene/RenderObject_Mesh.h"
#include "scene/LightInstance.h"

namespace {

using namespace meshtest;
using MeshInstance = RenderObject_Mesh::MeshInstance;

constexpr int32_t kVertices = 5;

// A stream of kVertices vertices carrying three floats at each attribute.
R7VertexBuffer* Stream(std::initializer_list<int32_t> attributes) {
  auto* stream = new R7VertexBuffer();
  uint32_t offset = 0;
  for (int32_t attribute : attributes) offset += stream->SetComponent(attribute, offset, 3, eVTypeFloat);
  EXPECT_TRUE(stream->CreateCpuCopy(kVertices, int32_t(offset), nullptr));
  return stream;
}

enum class Layout { Separate, Interleaved, NoNormals };

// Indices and the streams of the layout: positions and normals apart (with
// a colour stream), in one interleaved stream, or positions alone.
void GiveBuffers(D3DMesh& mesh, Layout layout) {
  auto* indices = new R7IndexBuffer();
  const uint16_t triangle[3] = {0, 1, 2};
  EXPECT_TRUE(indices->CreateCpuCopy(3, R7IndexBuffer::kFormat16, triangle));
  mesh.SetIndexBuffer(indices);
  if (layout == Layout::Interleaved) {
    mesh.SetStream(D3DMesh::eStream_Interleaved, Stream({0, 2}));
    return;
  }
  mesh.SetStream(D3DMesh::eStream_Position, Stream({0}));
  if (layout == Layout::NoNormals) return;
  mesh.SetStream(D3DMesh::eStream_Normal, Stream({2}));
  auto* colours = new R7VertexBuffer();
  colours->SetComponent(5, 0, 4, eVTypeU8N);
  EXPECT_TRUE(colours->CreateCpuCopy(kVertices, 4, nullptr));
  mesh.SetStream(D3DMesh::eStream_Color, colours);
}

class MeshVertexLightingTest : public MeshAgentFixture {
 protected:
  void SetUp() override {
    MeshAgentFixture::SetUp();
    mbOwnJobMemory = JobMemory::Create() != nullptr;   // buffer data lives there
  }
  void TearDown() override {
    MeshAgentFixture::TearDown();
    if (mbOwnJobMemory) JobMemory::Destroy();
  }
  // A box drawing a base mesh and a list of two: one interleaved, one
  // without normals.
  RenderObject_Mesh* Box() {
    Texture("brick.d3dtx");
    Handle<D3DMesh> base = MakeMesh("box.d3dmesh", {{0, "brick.d3dtx"}});
    Handle<D3DMesh> lid = MakeMesh("lid.d3dmesh", {{0, "brick.d3dtx"}});
    Handle<D3DMesh> flat = MakeMesh("flat.d3dmesh", {{0, "brick.d3dtx"}});
    GiveBuffers(*base.Get(), Layout::Separate);
    GiveBuffers(*lid.Get(), Layout::Interleaved);
    GiveBuffers(*flat.Get(), Layout::NoNormals);
    RenderObject_Mesh* box = MeshAgent("box", base);
    if (!box) return nullptr;
    DCArray<Handle<D3DMesh>> list;
    list.Add(lid);
    list.Add(flat);
    Set<DCArray<Handle<D3DMesh>>>("box", "D3D Mesh List", list);
    box->PrepareToDraw();
    return box;
  }
  // Every buffer of the box's meshes is unlocked again.
  static void ExpectUnlocked(RenderObject_Mesh& box) {
    auto check = [](const MeshInstance& instance) {
      const D3DMesh* mesh = instance.GetMesh();
      ASSERT_NE(mesh, nullptr);
      EXPECT_EQ(mesh->GetIndexBuffer()->GetLockCount(), 0) << mesh->mName.c_str();
      for (const R7VertexBuffer* stream : mesh->mpStreams) {
        if (stream) {
          EXPECT_EQ(stream->GetLockCount(), 0) << mesh->mName.c_str();
        }
      }
    };
    check(box.mBaseMeshInstance);
    for (const MeshInstance& instance : box.mMeshInstanceList) check(instance);
  }
  // A stream of the instance: four zero bytes per vertex at attribute 5.
  static void ExpectLightStream(const MeshInstance& instance) {
    const R7VertexBuffer* stream = instance.mpVertexLightingStream;
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->mNumVerts, kVertices);
    EXPECT_EQ(stream->mVertSize, 4);
    const R7VertexComponent& colour = stream->GetComponent(5);
    EXPECT_EQ(colour.mOffset, 0u);
    EXPECT_EQ(colour.mCount, 4u);
    EXPECT_EQ(colour.mType, eVTypeU8N);
    for (int32_t slot = 0; slot < kVertexComponentSlots; ++slot) {
      if (slot != 5) {
        EXPECT_EQ(stream->GetComponent(slot).mType, eVTypeNone) << slot;
      }
    }
    R7VertexBuffer* writable = instance.mpVertexLightingStream;
    ASSERT_TRUE(writable->Lock(true));
    const uint8_t zeros[kVertices * 4] = {};
    EXPECT_EQ(std::memcmp(writable->GetLockedData(), zeros, sizeof(zeros)), 0) << "no colours written";
    writable->Unlock();
  }

  bool mbOwnJobMemory = false;
};

TEST_F(MeshVertexLightingTest, AnyVertexLightGivesEveryInstanceWithNormalsItsStream) {
  RenderObject_Mesh* box = Box();
  ASSERT_NE(box, nullptr);
  ASSERT_EQ(box->mMeshInstanceList.GetSize(), 2);
  ASSERT_EQ(box->mLightGroupInstances.GetSize(), 1);
  LightGroupInstance& lights = box->mLightGroupInstances[0];
  MeshInstance& base = box->mBaseMeshInstance;
  MeshInstance& lid = box->mMeshInstanceList[0];
  MeshInstance& flat = box->mMeshInstanceList[1];
  LightInstance light(nullptr);  // only the records' flags are read

  struct Case {
    const char* name;
    void (*mark)(LightGroupInstance& lights, LightInstance* light);
    bool vertexLighting;
  };
  const Case cases[] = {
      {"per-pixel lights only",
       [](LightGroupInstance& g, LightInstance* l) {
         g.mSlots[0] = {l, 1.0f, 2.0f, false};
         g.mSHLights.Add({l, 2.0f, false});
         g.mDirectionalLights.Add({l, 2.0f, false});
       },
       false},
      {"a slot", [](LightGroupInstance& g, LightInstance* l) { g.mSlots[2] = {l, 1.0f, 2.0f, true}; }, true},
      {"an extra light", [](LightGroupInstance& g, LightInstance* l) { g.mSHLights.Add({l, 2.0f, true}); }, true},
      {"a directional light",
       [](LightGroupInstance& g, LightInstance* l) { g.mDirectionalLights.Add({l, 2.0f, true}); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    lights.ResetLights();
    for (MeshInstance* instance : {&base, &lid, &flat}) instance->DropDeviceData();
    c.mark(lights, &light);
    EXPECT_EQ(lights.HasVertexLights(), c.vertexLighting);
    box->mbVertexLighting = !c.vertexLighting;
    box->ClearAllDirty();

    box->UpdateVertexLightStreams();
    EXPECT_EQ(box->mbVertexLighting, c.vertexLighting);
    EXPECT_EQ(box->GetDirtyFlags(), uint32_t(RenderObject_Mesh::eDirty_Effects));
    if (c.vertexLighting) {
      ExpectLightStream(base);
      ExpectLightStream(lid);
    } else {
      EXPECT_EQ(base.mpVertexLightingStream, nullptr);
      EXPECT_EQ(lid.mpVertexLightingStream, nullptr);
    }
    EXPECT_EQ(flat.mpVertexLightingStream, nullptr) << "a mesh without normals gets none";
    EXPECT_EQ(base.mVertexArrays[4], nullptr) << "no arrays built yet, none added";
    ExpectUnlocked(*box);
  }

  // A second call keeps the streams made.
  const R7VertexBuffer* made = base.mpVertexLightingStream;
  box->UpdateVertexLightStreams();
  EXPECT_EQ(base.mpVertexLightingStream, made);
  ExpectUnlocked(*box);

  // The stream belongs to its instance: a copy starts without one, an
  // instance copied over or released lets its own go (the address checker
  // reports a stream left behind).
  std::optional<MeshInstance> copy(base);
  EXPECT_EQ(copy->mpVertexLightingStream, nullptr);
  box->EnsureVertexLightStream(*copy);
  ASSERT_NE(copy->mpVertexLightingStream, nullptr);
  EXPECT_NE(copy->mpVertexLightingStream, made);
  *copy = flat;
  EXPECT_EQ(copy->mpVertexLightingStream, nullptr);
  box->EnsureVertexLightStream(*copy);
  EXPECT_EQ(copy->mpVertexLightingStream, nullptr);
  copy.reset();
  base.Release();
  EXPECT_EQ(base.mpVertexLightingStream, nullptr);
}

TEST_F(MeshVertexLightingTest, AVertexLightDrawsThroughVariantFourUntilTheLightChanges) {
  mModules[eModule_Light] = LoadedModuleProps(eModule_Light);
  mScene.AddAgent(String("cam"), mModules[eModule_Camera]);
  mScene.AddAgent(String("lamp"), mModules[eModule_Light]);
  RenderObject_Mesh* box = Box();
  ASSERT_NE(box, nullptr);
  ::Set<Symbol> groups;
  groups.insert(Symbol("default"));
  Set<::Set<Symbol>>("lamp", "Light Groups", groups);
  Set<Color>("lamp", "Light Color", Color(1, 1, 1, 1));
  Set<float>("lamp", "Light Dimmer", 1.0f);
  Set<float>("lamp", "Light Max Distance", 10.0f);
  Set<LightType>("lamp", "Light Type", LightType{LightType::ePointLight});
  Set<bool>("lamp", "Light Turned On", true);
  Find("lamp")->GetNode()->SetLocalPosition(Vector3(2, 0, 0));
  Camera* camera = Find("cam")->GetNode()->GetObjData<Camera>(Symbol());
  ASSERT_NE(camera, nullptr);
  camera->SetNearClip(0.1f);
  camera->SetFarClip(100.0f);
  MeshInstance& base = box->mBaseMeshInstance;
  LightGroupInstance& lights = box->mLightGroupInstances[0];
  // The drawn array of the base's triangle set and whether its effects
  // take vertex colours.
  auto draw = [&](R7VertexArray** drawn, bool* colours) {
    OneViewFrame frame(mScene);
    frame.Record(camera);
    *drawn = nullptr;
    for (RenderInst* inst = frame.FirstDraw(); inst && !*drawn; inst = inst->mpNext)
      for (R7VertexArray* array : base.mVertexArrays)
        if (array && inst->mpVertexArray == array) *drawn = array;
    *colours = (base.mTriangleSets[0].mFeatures & eEffectFeature_VCOL) != 0;
  };
  R7VertexArray* drawn = nullptr;
  bool colours = true;

  draw(&drawn, &colours);
  ASSERT_NE(lights.mSlots[0].mpLight, nullptr) << "the lamp lights the box per pixel";
  EXPECT_FALSE(box->mbVertexLighting);
  EXPECT_EQ(base.mpVertexLightingStream, nullptr);
  ASSERT_NE(base.mVertexArrays[0], nullptr);
  EXPECT_EQ(drawn, base.mVertexArrays[0]);
  EXPECT_FALSE(colours);

  // Marked as a vertex light, it keeps its slot at the next choice: the
  // stream joins the arrays already built.
  lights.mSlots[0].mbBaked = true;
  lights.mbNeedsUpdate = true;
  draw(&drawn, &colours);
  EXPECT_TRUE(box->mbVertexLighting);
  ExpectLightStream(base);
  const R7VertexArray* plain = base.mVertexArrays[0];
  const R7VertexArray* lit = base.mVertexArrays[4];
  ASSERT_NE(lit, nullptr);
  for (int32_t slot = 0; slot < R7VertexArray::kNumVertexSlots; ++slot) {
    const R7VertexBuffer* expected = slot == 5 ? base.mpVertexLightingStream : plain->mpVertexBuffer[slot];
    EXPECT_EQ(lit->mpVertexBuffer[slot], expected) << slot;
  }
  EXPECT_EQ(lit->GetIndexBuffer(), plain->GetIndexBuffer());
  EXPECT_EQ(drawn, lit);
  EXPECT_TRUE(colours);
  ExpectLightStream(box->mMeshInstanceList[0]);
  EXPECT_NE(box->mMeshInstanceList[0].mVertexArrays[4], nullptr);

  // Arrays built again take the stream they find.
  box->BuildVertexArrays(base, *base.GetMesh());
  ASSERT_NE(base.mVertexArrays[4], nullptr);
  EXPECT_EQ(base.mVertexArrays[4]->mpVertexBuffer[5], base.mpVertexLightingStream);

  // A change of the light makes the bake stale: per-pixel again, the
  // stream kept for the next bake.
  Set<float>("lamp", "Light Max Distance", 12.0f);
  draw(&drawn, &colours);
  EXPECT_FALSE(lights.mSlots[0].mbBaked);
  EXPECT_FALSE(box->mbVertexLighting);
  EXPECT_NE(base.mpVertexLightingStream, nullptr);
  EXPECT_EQ(drawn, base.mVertexArrays[0]);
  EXPECT_FALSE(colours);
}

}  // namespace
