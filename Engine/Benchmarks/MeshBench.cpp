// Recording one scene frame of N agents that each draw one mesh of one
// triangle set through their mesh render object, a tenth of them moved since
// the last frame, on the recording back end:
//   BM_MeshFrameRecord/N  the driver and the mesh objects (RecordSceneFrame:
//                         views and passes, the objects' preparation, world
//                         matrices, culling, per-view tables and the draws of
//                         their triangle sets, finalising the frame);
//   BM_MeshRecordRaw/N    the least such a frame must do per agent: its world
//                         matrix, a sphere test against the six planes of the
//                         view and a 128-byte keyed record pushed to an array.
// The difference is what the scene, the render object and the frame cost
// beyond that core. Running the frame is left out of the timing (as in the
// scene-frame benchmark).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "RecordingDeviceBench.h"
#include "D3D9/D3D9Shim.h"
#include "core/Blowfish.h"
#include "core/Frustum.h"
#include "core/Matrix4.h"
#include "core/ScratchStack.h"
#include "core/Sphere.h"
#include "core/Transform.h"
#include "handles/HandleObjectInfo.h"
#include "handles/HandleTable.h"
#include "handles/ObjectCacheManager.h"
#include "handles/PropertySet.h"
#include "platform/GameEngine.h"
#include "platform/JobMemory.h"
#include "platform/Thread.h"
#include "render/device/EffectParameterCatalogue.h"
#include "render/device/R7IndexBuffer.h"
#include "render/device/R7RenderResource.h"
#include "render/device/R7Texture.h"
#include "render/device/R7VertexBuffer.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderThread.h"
#include "render/scene/D3DMesh.h"
#include "render/scene/RenderFrame.h"
#include "render/scene/RenderObject_Mesh.h"
#include "render/scene/RenderPass.h"
#include "render/scene/RenderSceneFrame.h"
#include "render/scene/RenderView.h"
#include "resources/ResourceLogicalLocation.h"
#include "scene/Agent.h"
#include "scene/AgentModules.h"
#include "scene/Camera.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "script/ScriptManager.h"
#include "types/EngineTypeRegistration.h"

namespace {

// Agent i's place: a grid in front of the camera (which looks down +z);
// a moved agent shifts a little each frame.
Vector3 AgentPosition(int32_t i, int64_t frame) {
  return Vector3(0.4f * static_cast<float>(i % 40 - 20) + 0.01f * static_cast<float>(frame & 63),
                 0.4f * static_cast<float>((i / 40) % 25 - 12), 30.0f + static_cast<float>(i / 1000));
}

// A box of one triangle set with a diffuse texture, in the object cache.
Handle<D3DMesh> MakeBoxMesh() {
  auto* mesh = new D3DMesh;
  mesh->mName = "benchbox.d3dmesh";
  mesh->mBoundingBox = BoundingBox(Vector3(-0.5f, -0.5f, -0.5f), Vector3(0.5f, 0.5f, 0.5f));
  mesh->mBoundingSphere = Sphere(Vector3(0, 0, 0), 0.87f);
  std::vector<float> positions;
  for (int32_t v = 0; v < 8; ++v)
    for (int32_t axis = 0; axis < 3; ++axis) positions.push_back((v >> axis) & 1 ? 0.5f : -0.5f);
  auto* vb = new R7VertexBuffer;
  vb->CreateCpuCopy(8, 12, positions.data());
  vb->SetComponent(0, 0, 3, eVTypeFloat);
  mesh->SetStream(D3DMesh::eStream_Position, vb);
  const std::vector<uint16_t> indices = {0, 1, 2, 2, 1, 3, 4, 6, 5, 5, 6, 7, 0, 4, 1, 1, 4, 5,
                                         2, 3, 6, 6, 3, 7, 0, 2, 4, 4, 2, 6, 1, 5, 3, 3, 5, 7};
  auto* ib = new R7IndexBuffer;
  ib->CreateCpuCopy(static_cast<int32_t>(indices.size()), R7IndexBuffer::kFormat16, indices.data());
  mesh->SetIndexBuffer(ib);
  D3DMesh::TriangleSet* set = mesh->mTriangleSets.AddDefault();
  set->mBoundingBox = mesh->mBoundingBox;
  set->mBoundingSphere = mesh->mBoundingSphere;
  set->mNumPrimitives = 12;
  set->mMaxVertIndex = 7;
  D3DMesh::Texture* texture = mesh->mTextures[0].AddDefault();
  texture->mName = Handle<R7Texture>(ResourceAddress("benchbox.d3dtx"));
  texture->mNameSymbol = Symbol("benchbox");
  set->mTxIndex[0] = 0;
  return Handle<D3DMesh>(
      HandleTable::Get()->CreateHandleForObject(mesh, GetTypeDescription<D3DMesh>(), true, Symbol(mesh->mName.c_str())));
}

struct MeshBenchScene {
  Scene mScene;
  Camera mCamera;
  Handle<D3DMesh> mhMesh;
  std::vector<Node*> mNodes;
  std::vector<RenderObject_Mesh*> mObjects;
  bool mbReady = false;
};

// The services, a recording device and a scene of `count` agents of the
// renderable module, each showing the box; made once for the run.
MeshBenchScene* GetMeshBenchScene(int32_t count) {
  static MeshBenchScene* sBench = [count]() -> MeshBenchScene* {
    JobMemory::Create();
    Blowfish::InitSharedInstance();
    RegisterEngineTypes();
    ResourceLogicalLocation::CreateMaster();
    HandleTable::CreateHandleTable();
    ObjectCacheManager::Create();
    if (!benchsupport::StartRecordingRenderDevice()) return nullptr;
    if (!ScriptManager::IsInitialized() && !ScriptManager::Initialize(false, false)) return nullptr;
    RenderDevice::SetRenderFeatureEnabled(RenderDevice::eFeature_MotionBlur, false);
    SetFeatureLevel(4);
    LoadAgentModuleProps();
    Handle<PropertySet> module = GetAgentModuleProps(eModule_Renderable);
    if (!module.GetHandleObjectPointer()) {
      module.GetHandleObjectInfo()->SetObject(new PropertySet);
      module.GetHandleObjectInfo()->SetFlags(HandleObjectInfo::eFlag_Loaded);
    }
    auto* bench = new MeshBenchScene;   // lives for the run: the scene list and the device refer to it
    bench->mhMesh = MakeBoxMesh();
    Scene& scene = bench->mScene;
    scene.mName = "meshbench";
    scene.mbActive = false;
    for (int32_t i = 0; i < count; ++i)
      scene.AddAgentInfo(String(("box" + std::to_string(i)).c_str()), module, AgentPosition(i, 0), Quaternion(), false);
    scene.InstantiateAgents();
    Scene::GetSceneList().Remove(&scene);   // listed only while its benchmark runs
    for (int32_t i = 0; i < count; ++i) {
      Agent* agent = Agent::FindAgent(Symbol(("box" + std::to_string(i)).c_str()));
      if (!agent || !agent->GetAgentProperties()) return nullptr;
      agent->GetAgentProperties()->SetKeyValue<Handle<D3DMesh>>(Symbol("D3D Mesh"), &bench->mhMesh, true);
      bench->mNodes.push_back(agent->GetNode());
      bench->mObjects.push_back(agent->GetNode()->GetObjData<RenderObject_Mesh>(Symbol()));
      if (!bench->mObjects.back()) return nullptr;
    }
    PropertySet::ProcessDeferredCallbacks();
    scene.AddCameraLayer(String("default"), 0);
    scene.PushCamera(&bench->mCamera);
    bench->mCamera.SetHFOV(60.0f);   // a camera made by hand has no lens until told
    bench->mCamera.SetAspectRatio(16.0f / 9.0f);
    bench->mCamera.SetNearClip(0.1f);
    bench->mCamera.SetFarClip(200.0f);
    bench->mbReady = true;
    return bench;
  }();
  if (!sBench || !sBench->mbReady || static_cast<int32_t>(sBench->mNodes.size()) != count) return nullptr;
  return sBench;
}

// The draws a view holds, over every pass of it and of its nested views.
int64_t CountDraws(const RenderView* view) {
  int64_t draws = 0;
  for (const RenderViewEntry* e = view->GetFirstEntry(); e; e = e->mpNextEntry) {
    if (e->mEntryKind == RenderViewEntry::eKind_SubView)
      draws += CountDraws(static_cast<const RenderSubViewEntry*>(e)->mpView);
    else
      draws += static_cast<const RenderPass*>(e)->GetInstCount();
  }
  return draws;
}

int64_t CountDraws(const RenderFrame* frame) {
  int64_t draws = 0;
  for (const RenderView* view = frame->GetFirstView(); view; view = view->GetNext()) draws += CountDraws(view);
  return draws;
}

void BM_MeshFrameRecord(benchmark::State& state) {
  const int32_t count = static_cast<int32_t>(state.range(0));
  MeshBenchScene* bench = GetMeshBenchScene(count);
  if (!bench) {
    state.SkipWithError("no scene of mesh agents");
    return;
  }
  Scene::GetSceneList().InsertBefore(nullptr, &bench->mScene);
  std::vector<Scene*> scenes;
  int64_t frame = 0, drawn = 0, draws = 0, visible = 0;
  for (auto _ : state) {
    ++frame;
    for (int32_t i = static_cast<int32_t>(frame % 10); i < count; i += 10)
      bench->mNodes[i]->SetLocalPosition(AgentPosition(i, frame));
    if (!RenderThread::BeginFrame()) continue;
    RenderThread::CollectFinishedFrames();
    drawn += RecordSceneFrame(RenderThread::GetCurrentFrame(), false, scenes) > 0 ? 1 : 0;
    state.PauseTiming();
    draws += CountDraws(RenderThread::GetCurrentFrame());
    for (const RenderObject_Mesh* object : bench->mObjects) visible += object->mbVisibleLastFrame ? 1 : 0;
    RenderThread::SubmitFrame();
    for (Scene* scene : scenes) scene->PostRender();
    state.ResumeTiming();
  }
  Scene::GetSceneList().Remove(&bench->mScene);
  if (drawn != state.iterations()) state.SkipWithError("a frame was not recorded");
  if (visible < state.iterations() * count / 2) state.SkipWithError("most agents were culled");
  state.counters["draws"] = static_cast<double>(draws) / static_cast<double>(state.iterations());
  state.counters["visible"] = static_cast<double>(visible) / static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_MeshFrameRecord)->Arg(1000);

struct alignas(16) RawRecord {
  uint64_t mKey;
  Matrix4 mWorld;
  uint8_t mRest[128 - sizeof(uint64_t) - sizeof(Matrix4)];
};
static_assert(sizeof(RawRecord) == 128, "one record is 128 bytes");

void BM_MeshRecordRaw(benchmark::State& state) {
  const int32_t count = static_cast<int32_t>(state.range(0));
  std::vector<Transform> transforms(count);
  for (int32_t i = 0; i < count; ++i) transforms[i] = Transform(Quaternion(), AgentPosition(i, 0));
  // A view looking down +z with a 90-degree opening, near 0.1, far 200.
  Plane planes[6];
  const float s = 0.70710678f;
  planes[0] = {0, 0, 1, -0.1f};
  planes[1] = {s, 0, s, 0};
  planes[2] = {-s, 0, s, 0};
  planes[3] = {0, -s, s, 0};
  planes[4] = {0, s, s, 0};
  planes[5] = {0, 0, -1, 200.0f};
  const Sphere local(Vector3(0, 0, 0), 0.87f);
  std::vector<RawRecord> records;
  int64_t frame = 0;
  for (auto _ : state) {
    ++frame;
    for (int32_t i = static_cast<int32_t>(frame % 10); i < count; i += 10)
      transforms[i].mTrans = AgentPosition(i, frame);
    records.clear();
    for (int32_t i = 0; i < count; ++i) {
      const Matrix4 world = MatrixRotationTranslation(transforms[i].mRot, transforms[i].mTrans);
      const Vector3 centre = transforms[i].mTrans + Quaternion::RotateVector(local.mCenter, transforms[i].mRot);
      bool outside = false;
      for (const Plane& plane : planes) outside = outside || plane.Distance(centre) < -local.mRadius;
      if (outside) continue;
      RawRecord& record = records.emplace_back();
      record.mKey = (static_cast<uint64_t>(i) << 24) | static_cast<uint64_t>(centre.z * 100.0f);
      record.mWorld = world;
      std::memset(record.mRest, 0, sizeof(record.mRest));
    }
    benchmark::DoNotOptimize(records.data());
  }
  if (records.empty()) state.SkipWithError("every agent was culled");
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_MeshRecordRaw)->Arg(1000);

}  // namespace
