// Recording one scene frame of N agents that each draw one mesh of one
// triangle set through their mesh render object, a tenth of them moved since
// the last frame, on the recording back end:
//   BM_MeshFrameRecord/N  the driver and the mesh objects (RecordSceneFrame:
//                         views and passes, the objects' preparation, world
//                         matrices, culling, per-view tables and the draws of
//                         their triangle sets, finalising the frame);
//   BM_MeshFirstFrame/N   the first such frame of N fresh agents, which also
//                         prepares every object for drawing (all agents
//                         stand still);
//   BM_MeshRecordRaw/N    the least such a frame must do per agent: its world
//                         matrix, a sphere test against the six planes of the
//                         view and a 128-byte keyed record pushed to an array.
// The difference is what the scene, the render object and the frame cost
// beyond that core. Running the frame is left out of the timing (as in the
// scene-frame benchmark).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "BenchServices.h"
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
#include "platform/program/GameEngine.h"
#include "platform/program/ProgramAgentModules.h"
#include "platform/base/JobMemory.h"
#include "platform/base/Thread.h"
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

// The engine's start-up raises the feature level from 0 to 4; the run undoes
// it when it raised it.
bool MakeFeatureLevelFour() {
  if (GetFeatureLevel() != 0) return false;
  SetFeatureLevel(4);
  return true;
}

void ForgetFeatureLevel() { SetFeatureLevel(0); }

bool LoadModuleProps() {
  RegisterEngineAgentModules();
  LoadAgentModuleProps();
  return true;
}

// One run's recording device, services and scripts, and the box mesh the
// agents show; the scene of agents goes before them.
struct MeshBenchServices {
  benchsupport::DeviceScope mDevice{&benchsupport::MakeRecordingObject, 320, 180};
  benchsupport::EngineServices mServices;
  benchsupport::FrameServices mFrameServices;
  benchsupport::ScriptScope mScripts;
  benchsupport::Made mFeatureLevel{MakeFeatureLevelFour(), &ForgetFeatureLevel};
  benchsupport::Made mModuleProps{LoadModuleProps(), &ReleaseAgentModuleProps};
  Handle<D3DMesh> mhMesh;
  bool mbReady = false;

  MeshBenchServices() { mbReady = Make(); }
  ~MeshBenchServices() { mhMesh = Handle<D3DMesh>(); }
  bool Make();
};

bool MeshBenchServices::Make() {
  if (!mDevice.IsReady() || !mFrameServices.IsReady() || !mScripts.IsReady()) return false;
  RenderDevice::SetRenderFeatureEnabled(RenderDevice::eFeature_MotionBlur, false);
  Handle<PropertySet> module = GetAgentModuleProps(eModule_Renderable);
  if (!module.GetHandleObjectPointer()) {
    module.GetHandleObjectInfo()->SetObject(new PropertySet);
    module.GetHandleObjectInfo()->SetFlags(HandleObjectInfo::eFlag_Loaded);
  }
  mhMesh = MakeBoxMesh();
  return true;
}

// A scene of `count` agents of the renderable module, each showing the box,
// seen by one camera; not yet in the scene list.
struct MeshBenchAgents {
  Camera mCamera;
  Scene mScene;
  std::vector<Node*> mNodes;
  std::vector<RenderObject_Mesh*> mObjects;
  bool mbReady = false;

  MeshBenchAgents(const Handle<D3DMesh>& mesh, int32_t count) { mbReady = Make(mesh, count); }
  ~MeshBenchAgents() {
    if (RenderDevice::GetDevice()) RenderThread::Flush();   // no frame in flight still points at the scene
    mScene.Close();
  }
  bool Make(const Handle<D3DMesh>& mesh, int32_t count);
};

bool MeshBenchAgents::Make(const Handle<D3DMesh>& mesh, int32_t count) {
  Handle<PropertySet> module = GetAgentModuleProps(eModule_Renderable);
  Handle<D3DMesh> shown = mesh;
  mScene.mName = "meshbench";
  mScene.mbActive = false;
  for (int32_t i = 0; i < count; ++i)
    mScene.AddAgentInfo(String(("box" + std::to_string(i)).c_str()), module, AgentPosition(i, 0), Quaternion(), false);
  mScene.InstantiateAgents();
  Scene::GetSceneList().Remove(&mScene);   // listed only while its benchmark runs
  for (int32_t i = 0; i < count; ++i) {
    Agent* agent = Agent::FindAgent(Symbol(("box" + std::to_string(i)).c_str()));
    if (!agent || !agent->GetAgentProperties()) return false;
    agent->GetAgentProperties()->SetKeyValue<Handle<D3DMesh>>(Symbol("D3D Mesh"), &shown, true);
    mNodes.push_back(agent->GetNode());
    mObjects.push_back(agent->GetNode()->GetObjData<RenderObject_Mesh>(Symbol()));
    if (!mObjects.back()) return false;
  }
  PropertySet::ProcessDeferredCallbacks();
  mScene.AddCameraLayer(String("default"), 0);
  mScene.PushCamera(&mCamera);
  mCamera.SetHFOV(60.0f);   // a camera made by hand has no lens until told
  mCamera.SetAspectRatio(16.0f / 9.0f);
  mCamera.SetNearClip(0.1f);
  mCamera.SetFarClip(200.0f);
  return true;
}

// The services and one scene of agents for a whole run.
struct MeshBenchScene {
  MeshBenchServices mBase;
  std::optional<MeshBenchAgents> mAgents;
  bool mbReady = false;

  explicit MeshBenchScene(int32_t count) {
    if (!mBase.mbReady) return;
    mAgents.emplace(mBase.mhMesh, count);
    mbReady = mAgents->mbReady;
  }
};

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
  MeshBenchScene scene(count);
  MeshBenchAgents* bench = scene.mbReady ? &*scene.mAgents : nullptr;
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

// The first recorded frame of N fresh agents: the frame that prepares every
// object (instances, texture instances, property callbacks, light groups,
// vertex arrays) as a scene opens. Making and closing the scene is left out
// of the timing; the device, the services and the loaded mesh stay for the
// run, as they do in a running game.
void BM_MeshFirstFrame(benchmark::State& state) {
  const int32_t count = static_cast<int32_t>(state.range(0));
  MeshBenchServices base;
  if (!base.mbReady) {
    state.SkipWithError("no services for mesh agents");
    return;
  }
  std::vector<Scene*> scenes;
  int64_t drawn = 0, draws = 0, visible = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::optional<MeshBenchAgents> agents(std::in_place, base.mhMesh, count);
    if (!agents->mbReady) {
      state.SkipWithError("no scene of mesh agents");
      break;
    }
    Scene::GetSceneList().InsertBefore(nullptr, &agents->mScene);
    state.ResumeTiming();
    if (RenderThread::BeginFrame()) {
      RenderThread::CollectFinishedFrames();
      drawn += RecordSceneFrame(RenderThread::GetCurrentFrame(), false, scenes) > 0 ? 1 : 0;
      state.PauseTiming();
      draws += CountDraws(RenderThread::GetCurrentFrame());
      for (const RenderObject_Mesh* object : agents->mObjects) visible += object->mbVisibleLastFrame ? 1 : 0;
      RenderThread::SubmitFrame();
      for (Scene* scene : scenes) scene->PostRender();
    } else {
      state.PauseTiming();
    }
    Scene::GetSceneList().Remove(&agents->mScene);
    agents.reset();
    state.ResumeTiming();
  }
  if (state.iterations() == 0) return;
  if (drawn != state.iterations()) state.SkipWithError("a frame was not recorded");
  if (visible < state.iterations() * count / 2) state.SkipWithError("most agents were culled");
  state.counters["draws"] = static_cast<double>(draws) / static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_MeshFirstFrame)->Arg(1000);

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
