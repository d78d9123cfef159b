// Vertex animation of a mesh agent: which values the mesh's vertex
// animations take, and an animation played on the agent moving the animated
// vertices of its mesh instance while the mesh's own samples stay; and a
// property animation reaching the material keys of a mesh not yet prepared.
#include <gtest/gtest.h>

#include <vector>

#include "animation/MixerTestSupport.h"
#include "animation/playback/Animation.h"
#include "animation/playback/AnimationManager.h"
#include "animation/values/KeyframedValue.h"
#include "animation/vertex/R7VertexBufferSample.h"
#include "render/device/R7VertexArray.h"
#include "render/device/R7VertexBuffer.h"
#include "render/device/RenderFrameUpdateList.h"
#include "render/scene/MeshAgentTestSupport.h"

namespace {

using namespace meshtest;
using mixtest::FixedValue;
using mixtest::Playing;
using PC = PlaybackController;
using Samples = std::vector<Vector3>;

Ptr<R7VertexSampleDataBase> Block(const Samples& samples) {
  Ptr<R7VertexSampleDataBase> block;
  R7VertexSampleDataBase* b = R7VertexSampleDataBase::Get(block);
  b->Resize(static_cast<int32_t>(samples.size()));
  for (int32_t i = 0; i < b->mNumVerts; ++i) b->SetSample(i, &samples[i].x);
  return block;
}

Samples Read(const Ptr<R7VertexSampleDataBase>& block) {
  Samples out;
  if (!block) return out;
  for (int32_t i = 0; i < block->mNumVerts; ++i) {
    const float* s = block->GetSample(i);
    out.emplace_back(s[0], s[1], s[2]);
  }
  return out;
}

void ExpectSamples(const Samples& got, const Samples& expected) {
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].x, expected[i].x, 1e-5f) << i;
    EXPECT_NEAR(got[i].y, expected[i].y, 1e-5f) << i;
    EXPECT_NEAR(got[i].z, expected[i].z, 1e-5f) << i;
  }
}

template <class V>
V Sample(const Samples& samples) {
  V v;
  v.mpSamples = Block(samples);
  return v;
}

class MeshVertexAnimationTest : public MeshAgentFixture {
 protected:
  void TearDown() override {
    mValues.clear();
    PC::KillAll();
    MeshAgentFixture::TearDown();
    PC::DeleteReleased();
  }
  // "blob": five vertices, of which 1 to 3 are animated (the mesh's samples
  // cover all five); its one vertex animation "bulge" moves vertices 1 and 2.
  RenderObject_Mesh* Blob(std::initializer_list<std::pair<int32_t, const char*>> textures = {}) {
    Handle<D3DMesh> handle = MakeMesh("blob.d3dmesh", textures);
    D3DMesh* mesh = handle.Get();
    mesh->mFlags.mFlags |= D3DMesh::eDeformable | D3DMesh::eHasVertexAnimation;
    mesh->mAnimatedVertexCount = 5;
    D3DMesh::VertexAnimation* bulge = mesh->mVertexAnimations.AddDefault();
    bulge->mName = Symbol("bulge");
    bulge->mStartIndex = 1;
    bulge->mNumVertices = 2;
    mesh->mPositionSamples = Block({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}});
    mesh->mNormalSamples = Block({{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}});
    return MeshAgent("blob", handle);
  }
  template <class V>
  AnimationValueInterfaceBase* Value(const char* name, int32_t kind, const V& v, float contribution = 1.0f) {
    auto* value = new FixedValue<V>(v, contribution);
    value->mName = Symbol(name);
    value->SetKind(static_cast<uint32_t>(kind));
    mValues.emplace_back(value);
    return value;
  }
  std::vector<Ptr<AnimationValueInterfaceBase>> mValues;
};

TEST_F(MeshVertexAnimationTest, TheNamedVertexAnimationTakesPositionsAndNormalsOfTheirOwnType) {
  RenderObject_Mesh* blob = Blob();
  ASSERT_NE(blob, nullptr);
  ASSERT_EQ(blob->mBaseMeshInstance.mVertexAnimationInstances.GetSize(), 1);
  const RenderObject_Mesh::VertexAnimationInstance& bulge = blob->mBaseMeshInstance.mVertexAnimationInstances[0];
  Ptr<PC> c = Playing(0);
  const R7PositionSample positions = Sample<R7PositionSample>({{1, 1, 0}, {2, 1, 0}});
  const R7NormalSample normals = Sample<R7NormalSample>({{0, 1, 0}, {0, 1, 0}});
  struct Case {
    const char* what;
    AnimationValueInterfaceBase* value;
    bool taken;
  };
  const Case cases[] = {
      {"another vertex animation's name", Value("dent", 65, positions), false},
      {"normals offered as positions", Value("bulge", 65, normals), false},
      {"positions offered as normals", Value("bulge", 66, positions), false},
      {"a vertex kind without a mixer", Value("bulge", 70, positions), true},
  };
  for (const Case& k : cases) EXPECT_EQ(blob->AddVertexAnimatedValue(c.get(), k.value), k.taken) << k.what;
  EXPECT_EQ(bulge.mpPositionsMixer, nullptr);
  EXPECT_EQ(bulge.mpNormalsMixer, nullptr);

  EXPECT_TRUE(blob->AddVertexAnimatedValue(c.get(), Value("bulge", 65, positions, 0.5f)));
  EXPECT_TRUE(blob->AddVertexAnimatedValue(c.get(), Value("bulge", 66, normals)));
  ASSERT_NE(bulge.mpPositionsMixer, nullptr);
  ASSERT_NE(bulge.mpNormalsMixer, nullptr);
  EXPECT_EQ(bulge.mpPositionsMixer->GetValueType(), GetTypeDescription<R7PositionSample>());
  EXPECT_EQ(bulge.mpNormalsMixer->GetValueType(), GetTypeDescription<R7NormalSample>());

  RenderObject_Mesh::MeshInstance& instance = blob->mBaseMeshInstance;
  instance.UpdateVertexAnimation();
  EXPECT_TRUE(instance.mbPositionsAnimated);
  EXPECT_TRUE(instance.mbNormalsAnimated);
  // Half way to the animated positions, only inside the animation's range.
  ExpectSamples(Read(instance.mpAnimatedPositionSamples),
                {{0, 0, 0}, {1, 0.5f, 0}, {2, 0.5f, 0}, {3, 0, 0}, {4, 0, 0}});
  ExpectSamples(Read(instance.mpAnimatedNormalSamples), {{0, 0, 1}, {0, 1, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 1}});
  ExpectSamples(Read(blob->GetMeshHandle().Get()->mPositionSamples),
                {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}});

  // Once the controller's values go, the next update leaves the base samples.
  blob->RemoveAnimationValuesOf(c.get());
  instance.UpdateVertexAnimation();
  EXPECT_FALSE(instance.mbPositionsAnimated);
  EXPECT_EQ(instance.mpAnimatedPositionSamples, blob->GetMeshHandle().Get()->mPositionSamples);

  // An animation of offsets alone (no absolute part, no contribution) still
  // moves its vertices.
  auto* offsets = new FixedValue<R7PositionSample>(Sample<R7PositionSample>({{0, 0, 2}, {0, 0, 3}}), 1.0f,
                                                   AnimationValueInterfaceBase::eAnimValue_Additive);
  offsets->mName = Symbol("bulge");
  offsets->SetKind(65);
  mValues.emplace_back(offsets);
  ASSERT_TRUE(blob->AddVertexAnimatedValue(c.get(), offsets));
  instance.UpdateVertexAnimation();
  EXPECT_TRUE(instance.mbPositionsAnimated);
  ExpectSamples(Read(instance.mpAnimatedPositionSamples), {{0, 0, 0}, {1, 0, 2}, {2, 0, 3}, {3, 0, 0}, {4, 0, 0}});
}

// A keyframed position animation applied to the agent moves the instance's
// animated vertices as the controller plays.
TEST_F(MeshVertexAnimationTest, AnAnimationPlayedOnTheAgentMovesItsMeshsVertices) {
  RenderObject_Mesh* blob = Blob();
  ASSERT_NE(blob, nullptr);
  Agent* agent = Find("blob");
  auto* manager = agent->GetNode()->GetOrCreateObjData<AnimationManager>(Symbol());
  manager->mpAgent = Ptr<Agent>(agent);

  auto* keys = new KeyframedValue<R7PositionSample>;
  keys->mName = Symbol("bulge");
  keys->SetKind(65);
  keys->AddKey(0.0f, Sample<R7PositionSample>({{1, 0, 0}, {2, 0, 0}}), eTangentKnot);
  keys->AddKey(1.0f, Sample<R7PositionSample>({{1, 4, 0}, {2, 4, 0}}), eTangentKnot);
  Animation bulge;
  bulge.AddValue(keys);
  Ptr<PC> c(new PC());
  c->SetLength(1.0f);
  manager->ApplyAnimation(c, &bulge, -1);
  c->Play();
  c->SetTime(0.5f);  // the fixture's scene does not run, so the time is set

  RenderObject_Mesh::MeshInstance& instance = blob->mBaseMeshInstance;
  instance.UpdateVertexAnimation();
  EXPECT_TRUE(instance.mbPositionsAnimated);
  EXPECT_FALSE(instance.mbNormalsAnimated);
  ExpectSamples(Read(instance.mpAnimatedPositionSamples), {{0, 0, 0}, {1, 2, 0}, {2, 2, 0}, {3, 0, 0}, {4, 0, 0}});

  c->Stop();
  c->Kill();
  AnimationManager::UpdateAll(-2);
  instance.UpdateVertexAnimation();
  EXPECT_FALSE(instance.mbPositionsAnimated) << "the ended controller's values left the mixer";
}

// Drawn while its vertices animate, the set that animates uses the variant
// whose positions and normals come from the instance's dynamic streams, and
// the frame queues both streams' new vertices; once nothing animates, the set
// draws the mesh's own vertices and nothing is queued.
TEST_F(MeshVertexAnimationTest, AFrameDrawsTheAnimatedVerticesThroughTheDynamicStreams) {
  mScene.AddAgent(String("cam"), mModules[eModule_Camera]);
  Texture("skin.d3dtx");
  RenderObject_Mesh* blob = Blob({{0, "skin.d3dtx"}});
  ASSERT_NE(blob, nullptr);
  D3DMesh* mesh = blob->GetMeshHandle().Get();
  mesh->mTriangleSets[0].mFlags.mFlags |= D3DMesh::TriangleSet::eFlagVertexAnimation;
  Camera* camera = Find("cam")->GetNode()->GetObjData<Camera>(Symbol());
  ASSERT_NE(camera, nullptr);
  camera->SetNearClip(0.1f);
  camera->SetFarClip(100.0f);

  RenderObject_Mesh::MeshInstance& instance = blob->mBaseMeshInstance;
  ASSERT_NE(instance.mpAnimatedPositions, nullptr);
  ASSERT_NE(instance.mpAnimatedNormals, nullptr);
  EXPECT_EQ(instance.mpAnimatedPositions->mNumVerts, 5);
  EXPECT_EQ(instance.mpAnimatedPositions->mUsage, int32_t(eResourceUsage_Dynamic));
  EXPECT_EQ(instance.mpAnimatedNormals->GetComponent(2).mCount, 3u);

  Ptr<PC> c = Playing(0);
  ASSERT_TRUE(blob->AddVertexAnimatedValue(c.get(), Value("bulge", 65, Sample<R7PositionSample>({{1, 1, 0}, {2, 1, 0}}))));
  auto record = [&](RenderFrameUpdateList& updates) {
    OneViewFrame frame(mScene, &updates);
    frame.Record(camera);
    RenderInst* inst = frame.FirstDraw();
    return inst ? inst->mpVertexArray : nullptr;
  };
  LinearHeap heap(0x10000);
  {
    RenderFrameUpdateList updates(&heap);
    const R7VertexArray* drawn = record(updates);
    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(drawn, instance.mVertexArrays[2]);
    EXPECT_EQ(drawn->mpVertexBuffer[0], instance.mpAnimatedPositions);
    EXPECT_EQ(drawn->mpVertexBuffer[2], instance.mpAnimatedNormals);
    EXPECT_EQ(updates.GetVertexIndexBytes(), 2u * 5u * 12u) << "both streams, all five vertices";
    updates.DropAll();
  }
  blob->RemoveAnimationValuesOf(c.get());
  {
    RenderFrameUpdateList updates(&heap);
    EXPECT_EQ(record(updates), instance.mVertexArrays[0]);
    EXPECT_EQ(updates.GetVertexIndexBytes(), 0u);
  }
}

// A property animation naming a material key of a mesh not yet prepared:
// the manager brings the mesh up to date, finds the key and drives it.
TEST_F(MeshVertexAnimationTest, APropertyAnimationReachesTheMaterialKeysOfAnUnpreparedMesh) {
  Texture("water.d3dtx");
  const Handle<D3DMesh> mesh = MakeMesh("pool.d3dmesh", {{0, "water.d3dtx"}});
  mScene.AddAgent(String("pool"), mModules[eModule_Renderable]);
  mScene.InstantiateAgents();
  Set<Handle<D3DMesh>>("pool", "D3D Mesh", mesh);
  Agent* agent = Find("pool");
  PropertySet* props = agent->GetAgentProperties();
  const Symbol key("water - Alpha");
  ASSERT_FALSE(props->ExistKey(key, true)) << "published only once the mesh is prepared";

  auto* manager = agent->GetNode()->GetOrCreateObjData<AnimationManager>(Symbol());
  manager->mpAgent = Ptr<Agent>(agent);
  auto* alpha = new FixedValue<float>(0.25f);
  alpha->mName = key;
  alpha->SetKind(5);
  Animation fade;
  fade.AddValue(alpha);
  Ptr<PC> c(new PC());
  c->SetLength(1.0f);
  manager->ApplyAnimation(c, &fade, -1);
  c->Play();
  AnimationManager::UpdateAll(-2);
  float value = 0.0f;
  ASSERT_TRUE(props->GetKeyValue<float>(key, &value, 1));
  EXPECT_FLOAT_EQ(value, 0.25f);
}

}  // namespace
