// A scene fixture for tests of a mesh agent's textures: the renderable and
// camera modules, textures in the handle table (objects of the test) and a
// mesh in the cache whose textures write their default keys into the mesh's
// property set, as a loaded mesh does.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "core/LinearHeap.h"
#include "handles/HandleTable.h"
#include "platform/program/GameEngine.h"
#include "render/device/EffectParameterTable.h"
#include "render/device/R7EffectParameterBuffer.h"
#include "render/device/R7Texture.h"
#include "render/scene/D3DMesh.h"
#include "render/scene/GameWindowAnswer.h"
#include "render/scene/RenderContext.h"
#include "render/scene/RenderFrame.h"
#include "render/scene/RenderObjectHooks.h"
#include "render/scene/RenderObject_Mesh.h"
#include "render/scene/RenderPass.h"
#include "render/scene/RenderScene.h"
#include "render/scene/RenderView.h"
#include "scene/Camera.h"
#include "scene/SceneTestSupport.h"
#include "types/EngineTypeRegistration.h"

namespace meshtest {

using namespace scenetest;

// The block of a parameter id in the newest table of the chain that holds
// it, or null.
inline const float* FindBlock(const EffectParameterChain& chain, int32_t id) {
  for (const EffectParameterChain* c = &chain; c && c->mpTable; c = c->mpParent)
    if (const float* block = c->mpTable->GetBlock(id)) return block;
  return nullptr;
}

// The "BufferLights" values a draw reads: the newest table of the chain
// that binds them, as a block of its own or in a buffer (a light-group
// instance's, written in place when the frame has no upload list); null
// when none binds them.
inline const float* FindLights(const EffectParameterChain& chain) {
  for (const EffectParameterChain* c = &chain; c && c->mpTable; c = c->mpParent) {
    const int32_t index = c->mpTable->FindIndex(BufferLights);
    if (index < 0) continue;
    const EffectParameterTable::Word* slot = c->mpTable->GetSlot(index);
    switch (c->mpTable->GetKind(index)) {
      case EffectParameterTable::eBinding_Block:
        return EffectParameterTable::SlotBlock(slot);
      case EffectParameterTable::eBinding_Buffer: {
        const R7EffectParameterBuffer* buffer = EffectParameterTable::SlotBuffer(slot);
        return buffer ? buffer->GetStorage() + EffectParameterTable::SlotOffset(slot) : nullptr;
      }
      default:
        break;
    }
  }
  return nullptr;
}

// One frame of a scene seen through one camera: the frame with its scene,
// a view with the default passes that has collected the scene's render
// objects, and the submit that records their draws. Callers that need a step
// between collecting and submitting call AddView and Submit themselves.
class OneViewFrame {
 public:
  explicit OneViewFrame(Scene& scene, RenderFrameUpdateList* updates = nullptr)
      : mScene(scene), mHeap(0x80000), mFrame(&mHeap, updates), mContext(&mHeap) {
    mFrame.CreateFrameParameters();
    mpScene = mFrame.AddScene(&scene, false);
  }
  RenderView* AddView(Camera* camera) {
    RenderViewDesc desc;
    desc.mpCamera = camera;
    mpView = mFrame.AddView(mpScene, desc);
    mpView->AddDefaultPasses(RenderClear());
    mpView->CollectRenderObjects(&mScene, 0x10000);
    return mpView;
  }
  void Submit() {
    RenderObjectSubmitContext submit;
    submit.mpFrame = &mFrame;
    submit.mpContext = &mContext;
    mScene.SubmitRenderObjects(submit);
  }
  RenderView* Record(Camera* camera) {
    AddView(camera);
    Submit();
    return mpView;
  }
  RenderPass* Pass(int32_t pass = eRenderPass_Main_PostShadows) const { return mpView->GetPass(pass); }
  // The first draw of the view's lit pass, or null.
  RenderInst* FirstDraw() const {
    RenderPass* pass = Pass();
    return pass ? pass->GetInstList().GetHead() : nullptr;
  }

  Scene& mScene;
  LinearHeap mHeap;
  RenderFrame mFrame;
  RenderContext mContext;
  RenderScene* mpScene = nullptr;
  RenderView* mpView = nullptr;
};

class MeshAgentFixture : public SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    RegisterEngineTypes();
    SetFeatureLevel(4);
    LoadAgentModuleProps();
    for (AgentModule m : {eModule_Camera, eModule_Renderable}) mModules[m] = LoadedModuleProps(m);
    mScene.mbActive = false;
  }
  void TearDown() override {
    mScene.Close();
    mScene.DeleteAllAgentInfos();
    for (Handle<PropertySet>& m : mModules) m.Clear();
    mMeshes.clear();
    mMeshProps.clear();
    mHandles.clear();
    ReleaseAgentModuleProps();
    SetFeatureLevel(0);
    SceneFixture::TearDown();
  }

  // A texture object of the test, named in the handle table.
  HandleBase& Texture(const char* name) {
    mTextures.emplace_back();
    mHandles.emplace_back(HandleTable::Get()->CreateHandleForObject(&mTextures.back(),
                                                                    GetTypeDescription<R7Texture>(), false,
                                                                    Symbol(name)));
    return mHandles.back();
  }

  // A mesh with one triangle set that uses one texture per (slot, name)
  // pair, each under the key prefix of its name without the extension; the
  // defaults of their keys go into the mesh's property set.
  Handle<D3DMesh> MakeMesh(const char* name, std::initializer_list<std::pair<int32_t, const char*>> textures) {
    auto* mesh = new D3DMesh;
    mesh->mName = name;
    mesh->mBoundingBox = BoundingBox(Vector3(-1, -1, -1), Vector3(1, 1, 1));
    mesh->mBoundingSphere = Sphere(Vector3(0, 0, 0), 1.7f);
    mesh->mMeshKeyPrefix = Symbol((std::string("Mesh ") + name).c_str());
    mMeshProps.push_back(MakeSet((std::string(name) + " props").c_str()));
    mesh->mhMeshProperties = mMeshProps.back();
    D3DMesh::TriangleSet* set = mesh->mTriangleSets.AddDefault();
    set->mBoundingSphere = mesh->mBoundingSphere;
    set->mNumPrimitives = 12;
    for (const auto& [slot, file] : textures) {
      const std::string text(file);
      D3DMesh::Texture* texture = mesh->mTextures[slot].AddDefault();
      texture->mName = Handle<R7Texture>(ResourceAddress(file));
      texture->mNameSymbol = Symbol(text.substr(0, text.find('.')).c_str());
      texture->AddDefaultProperties(slot, mMeshProps.back().Get());
      set->mTxIndex[slot] = mesh->mTextures[slot].GetSize() - 1;
    }
    mMeshes.emplace_back(
        HandleTable::Get()->CreateHandleForObject(mesh, GetTypeDescription<D3DMesh>(), true, Symbol(name)));
    return mMeshes.back();
  }

  // An agent of the scene with the renderable module drawing the mesh; its
  // object is prepared.
  RenderObject_Mesh* MeshAgent(const char* agent, const Handle<D3DMesh>& mesh) {
    mScene.AddAgent(String(agent), mModules[eModule_Renderable]);
    mScene.InstantiateAgents();
    Set<Handle<D3DMesh>>(agent, "D3D Mesh", mesh);
    RenderObject_Mesh* object = MeshOf(agent);
    if (object) object->PrepareToDraw();
    return object;
  }
  static Agent* Find(const char* name) { return Agent::FindAgent(Symbol(name)); }
  // The camera of the agent "cam" with clip planes 0.1 and 100; null without one.
  static Camera* TheCamera() {
    Camera* camera = Find("cam")->GetNode()->GetObjData<Camera>(Symbol());
    if (camera) {
      camera->SetNearClip(0.1f);
      camera->SetFarClip(100.0f);
    }
    return camera;
  }
  static RenderObject_Mesh* MeshOf(const char* name) {
    Agent* agent = Find(name);
    return agent ? agent->GetNode()->GetObjData<RenderObject_Mesh>(Symbol()) : nullptr;
  }
  // A key of the agent's own property set, with the callbacks it calls.
  template <class T>
  static void Set(const char* agent, const char* key, const T& value) {
    SetKey<T>(Find(agent)->GetAgentPropertiesHandle(), key, value);
    PropertySet::ProcessDeferredCallbacks();
  }

  rendertest::GameWindowAnswer mWindow;   // meshes draw only while a game window exists
  Handle<PropertySet> mModules[eModuleCount];
  std::vector<Handle<D3DMesh>> mMeshes;
  std::vector<Handle<PropertySet>> mMeshProps;
  std::deque<R7Texture> mTextures;   // addresses stay put
  std::deque<HandleBase> mHandles;
};

}  // namespace meshtest
