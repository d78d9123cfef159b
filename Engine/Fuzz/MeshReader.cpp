// Feeds arbitrary bytes to the mesh loader ("d3dmesh") as the main section of
// a well-formed binary meta stream whose version table matches the running
// types. A mesh the loader accepts is queued for upload, asked the questions
// the mesh render object asks (vertex count, attributes, average alpha,
// triangle sets) and written back, then drawn: two agents of a scene, one
// before and one behind the camera, take it as their "D3D Mesh" and one
// scene frame is recorded and run on the recording back end. Buffers that
// disagree with each other must fail the load; triangle sets that refer past
// the mesh must come out marked; nothing may read or write outside its
// blocks (run under the address sanitizer).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "D3D9/D3D9Shim.h"
#include "core/ScratchStack.h"
#include "handles/HandleObjectInfo.h"
#include "handles/PropertySet.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "platform/program/GameEngine.h"
#include "platform/program/ProgramAgentModules.h"
#include "render/device/EffectParameterCatalogue.h"
#include "render/device/R7EffectManager.h"
#include "render/device/R7IndexBuffer.h"
#include "render/device/R7VertexBuffer.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderThread.h"
#include "render/scene/D3DMesh.h"
#include "render/scene/RenderSceneFrame.h"
#include "scene/Agent.h"
#include "scene/AgentModules.h"
#include "scene/Camera.h"
#include "scene/Scene.h"
#include "script/ScriptManager.h"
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

// A scene on the scene list with a camera and two agents of the renderable
// module, and the cache record through which they reach the mesh of the
// input. Made once; lives for the run.
struct DrawState {
  Scene mScene;
  Camera mCamera;
  Handle<D3DMesh> mhMesh;
  Handle<PropertySet> mhModule;
  Handle<PropertySet> mhMeshProperties;   // stands in for the set each load makes
  Agent* mpAgents[2] = {};
};

DrawState* sDrawState = nullptr;

// At exit, before the services' statics go: the agents and their render
// objects, the scene and the sets made here, so that nothing the draws made
// is left for the leak check.
void ReleaseDrawState() {
  DrawState* state = sDrawState;
  if (!state) return;
  sDrawState = nullptr;
  state->mScene.PopCamera(&state->mCamera);
  state->mScene.Close();
  state->mScene.DeleteAllAgentInfos();
  state->mhMesh.Clear();
  for (Handle<PropertySet>* handle : {&state->mhModule, &state->mhMeshProperties}) {
    HandleObjectInfo* record = handle->GetHandleObjectInfo();
    auto* set = static_cast<PropertySet*>(handle->GetHandleObjectPointer());
    if (record) record->SetObject(nullptr);
    delete set;
    handle->Clear();
  }
  delete state;
  ReleaseAgentModuleProps();
  ScriptManager::Shutdown();
  // Resources released on the way go a few frames later.
  for (int32_t i = 0; i < 4; ++i)
    if (RenderThread::BeginFrame()) RenderThread::SubmitFrame();
}

DrawState* GetDrawState() {
  static DrawState* sState = [] () -> DrawState* {
    ScratchStack::CreateMain();
    if (!ScriptManager::Initialize(false, false)) return nullptr;
    BuildEffectParameterCatalogue();
    RenderDevice::InitRenderFeatures();
    R7EffectManager::SetHighQualityCapability(true);
    R7EffectManager::SetQuality(0);
    SetFeatureLevel(4);
    RegisterEngineAgentModules();
    LoadAgentModuleProps();
    auto* state = new DrawState;
    state->mhModule = GetAgentModuleProps(eModule_Renderable);
    state->mhModule.GetHandleObjectInfo()->SetObject(new PropertySet);
    state->mhModule.GetHandleObjectInfo()->SetFlags(HandleObjectInfo::eFlag_Loaded);
    state->mhMesh = Handle<D3DMesh>(ResourceAddress("fuzz-draw.d3dmesh"));
    state->mhMeshProperties = Handle<PropertySet>(HandleTable::Get()->CreateHandleForObject(
        new PropertySet, GetTypeDescription<PropertySet>(), true, Symbol("fuzz-draw Mesh Properties")));
    Scene& scene = state->mScene;
    scene.mName = "fuzz";
    scene.mbActive = false;
    const char* names[2] = {"front", "back"};
    for (int32_t i = 0; i < 2; ++i)
      scene.AddAgentInfo(String(names[i]), state->mhModule, Vector3(0.0f, 0.0f, i ? -5.0f : 5.0f), Quaternion(),
                         false);
    scene.InstantiateAgents();   // which lists the scene for drawing
    for (int32_t i = 0; i < 2; ++i) state->mpAgents[i] = Agent::FindAgent(Symbol(names[i]));
    scene.AddCameraLayer(String("default"), 0);
    scene.PushCamera(&state->mCamera);
    state->mCamera.SetHFOV(60.0f);   // a camera made by hand has no lens until told
    state->mCamera.SetNearClip(0.1f);
    state->mCamera.SetFarClip(100.0f);
    sDrawState = state;
    std::atexit(&ReleaseDrawState);
    return state;
  }();
  return sState;
}

void SetAgentMeshes(DrawState& state, const Handle<D3DMesh>& mesh) {
  for (Agent* agent : state.mpAgents) {
    if (agent && agent->GetAgentProperties())
      agent->GetAgentProperties()->SetKeyValue<Handle<D3DMesh>>(Symbol("D3D Mesh"), &mesh, true);
  }
  PropertySet::ProcessDeferredCallbacks();
}

// One scene frame of the agents with `mesh`, recorded and run; the agents
// let the mesh go before it does. The agents' sets take one set of the run
// as the mesh's parent: the set each load makes under the mesh's name stays
// in the cache, and one per input would pile up over a long run.
void DrawMesh(D3DMesh& mesh) {
  DrawState* state = GetDrawState();
  if (!state || state != sDrawState) return;
  const Handle<PropertySet> loaded = mesh.mhMeshProperties;
  mesh.mhMeshProperties = state->mhMeshProperties;
  HandleObjectInfo* record = state->mhMesh.GetHandleObjectInfo();
  record->SetObject(&mesh);
  record->SetFlags(HandleObjectInfo::eFlag_Loaded);
  SetAgentMeshes(*state, state->mhMesh);
  if (RenderThread::BeginFrame()) {
    RenderThread::CollectFinishedFrames();
    std::vector<Scene*> scenes;
    RecordSceneFrame(RenderThread::GetCurrentFrame(), false, scenes);
    RenderThread::SubmitFrame();
    for (Scene* scene : scenes) scene->PostRender();
  }
  SetAgentMeshes(*state, Handle<D3DMesh>());
  record->SetObject(nullptr);
  mesh.mhMeshProperties = loaded;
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
  GetDrawState();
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
    if (read) DrawMesh(mesh);
  }
  // Let the released buffers go.
  if (RenderThread::BeginFrame()) RenderThread::SubmitFrame();
  if (D3D9Shim::Recording* recording = D3D9Shim::GetRecording(RenderDevice::GetDevice())) recording->TakeLog();
  return 0;
}
