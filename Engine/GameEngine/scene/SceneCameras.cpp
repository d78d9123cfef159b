// The scene's cameras: the camera layers, the active camera and who is told
// when it changes, the "Active Camera" key, the auto-focus depth range and
// the audio queries that prefer the active camera's overrides.
//
// Lua runs inside OnActiveCameraChanged (the camera-change callbacks). A
// callback may change the callback list, push or pop cameras, or remove
// layers: the callbacks are walked by position, and walks over layers take a
// snapshot and re-check that each layer is still listed.
#include <vector>

#include "core/Frustum.h"
#include "platform/base/ProgramServices.h"
#include "scene/Camera.h"
#include "scene/Scene.h"
#include "scene/SceneKeyValueTypes.h"
#include "scene/SceneRenderHooks.h"
#include "script/Lua.h"
#include "script/ScriptManager.h"

namespace {

// Compares addresses and never reads through `layer`, so a snapshot pointer whose layer has since
// been deleted can still be asked about.
bool IsLayerOf(const Scene& scene, const CameraLayer* layer) {
  for (CameraLayer* l = scene.mCameraLayers.GetHead(); l; l = LinkedList<CameraLayer, 0>::Next(l)) {
    if (l == layer) return true;
  }
  return false;
}

// Calls each named Lua global with the agent's name (a copy: a callback may
// destroy the agent); errors and values that are not functions are skipped.
void CallCameraChangeCallbacks(Scene& scene, const String agentName) {
  lua_State* L = ScriptManager::GetLuaState();
  if (!L) return;
  // A callback may destroy the scene, so the loop tests this weak pointer before it touches the
  // callback list again.
  WeakPtr<Scene> alive(&scene);
  const int top = lua_gettop(L);
  // The size is read afresh each round, so an entry appended by a callback is called in this same
  // walk.
  for (int32_t i = 0; alive.Get() && i < scene.mCameraChangeCallbacks.GetSize(); ++i) {
    // Copied out of the list, because the callback may change the list while its own name is still
    // in use.
    const String function = scene.mCameraChangeCallbacks[i];
    if (function.empty()) continue;
    if (!lua_checkstack(L, 3)) break;
    lua_getglobal(L, function.c_str());
    if (lua_isfunction(L, -1)) {
      lua_pushlstring(L, agentName.c_str(), agentName.size());
      // The function sits at top + 1 and its argument at top + 2. The settop below drops whatever
      // the call left, so every round starts at the same stack height.
      ScriptManager::PCall(L, top + 1);
    }
    lua_settop(L, top);
  }
}

}  // namespace

// --- Layers ------------------------------------------------------------------------------------

CameraLayer* Scene::AddCameraLayer(const String& name, int32_t number) {
  CameraLayer* layer = new CameraLayer(this, name, number);
  if (!layer) return nullptr;
  // The new layer goes to the head, where GetActiveCamera searches first. A camera already cached
  // as active stays so until OnActiveCameraChanged clears it.
  return mCameraLayers.InsertBefore(mCameraLayers.GetHead(), layer);
}

// Removes the first layer that matches both name and number, and does nothing when none does.
void Scene::RemoveCameraLayer(const String& name, int32_t number) {
  CameraLayer* layer = mCameraLayers.GetHead();
  while (layer && !(layer->GetNumber() == number && layer->GetName() == name)) {
    layer = LinkedList<CameraLayer, 0>::Next(layer);
  }
  if (!layer) return;
  Camera* top = layer->GetTopCamera();
  // Asked while the layer is still listed: with nothing cached, GetActiveCamera searches the list
  // and could no longer find this layer's camera.
  const bool wasActive = top && top == GetActiveCamera();
  mCameraLayers.Remove(layer);
  delete layer;
  // Runs once the layer is gone, so the new search cannot choose it again. Callbacks may destroy
  // the scene here, so no member is used afterwards.
  if (wasActive) OnActiveCameraChanged();
  ProgramServices::RaiseRenderSkipCount(1);
}

// Tells no one: unlike RemoveCameraLayer, it runs no camera-change callbacks.
void Scene::DeleteAllCameraLayers() {
  while (CameraLayer* layer = mCameraLayers.GetHead()) {
    mCameraLayers.Remove(layer);
    delete layer;
  }
  // A camera that outlives the scene's close is no longer its active camera.
  mpActiveCamera = nullptr;
}

// Push, pop and activate all go to the default layer; without one the request is dropped.
void Scene::PushCamera(Camera* camera) {
  if (CameraLayer* layer = GetDefaultCameraLayer()) layer->PushCamera(camera);
}

void Scene::PopCamera(Camera* camera) {
  if (CameraLayer* layer = GetDefaultCameraLayer()) layer->PopCamera(camera);
}

void Scene::ActivateCamera(Camera* camera) {
  if (CameraLayer* layer = GetDefaultCameraLayer()) layer->ActivateCamera(camera);
}

// --- The active camera -------------------------------------------------------------------------

Camera* Scene::GetActiveCamera() {
  // The cached camera answers first. Otherwise the first layer from the head that has a top camera
  // wins: with an empty layer, then one topped by A, then one topped by B, the answer is A.
  if (Camera* cached = mpActiveCamera.Get()) return cached;
  for (CameraLayer* layer = mCameraLayers.GetHead(); layer; layer = LinkedList<CameraLayer, 0>::Next(layer)) {
    if (Camera* top = layer->GetTopCamera()) {
      mpActiveCamera = top;
      return top;
    }
  }
  return nullptr;
}

// The order matters: the previous camera is reached through the cache, which must then be cleared
// or the search would return it again. If the same camera wins, it is switched off and on, and the
// callbacks still run.
void Scene::OnActiveCameraChanged() {
  if (Camera* previous = GetActiveCamera()) previous->SetActive(this, false);
  SetRenderDirty(0x0A);
  mpActiveCamera = nullptr;
  Camera* camera = GetActiveCamera();
  if (!camera) return;
  camera->SetActive(this, true);
  if (mCameraChangeCallbacks.GetSize() == 0) return;
  if (Agent* agent = camera->GetAgent().get()) CallCameraChangeCallbacks(*this, agent->GetName());
}

// Takes "layer:agent", split at the first colon. "cut:cam1" sets agent "cam1" on the layers named
// "cut"; plain "cam1" serves as both layer and agent name; ":cam1" has no layer name and does
// nothing.
void Scene::SetActiveCameraByName(String value) {
  String layerName = value;
  String agentName = value;
  const uint32_t colon = value.find(':');
  if (colon != String::npos) {
    layerName = value.Substr(0, colon);
    agentName = value.Substr(colon + 1);
  }
  if (layerName.empty()) return;
  std::vector<CameraLayer*> matches;
  for (CameraLayer* layer = mCameraLayers.GetHead(); layer; layer = LinkedList<CameraLayer, 0>::Next(layer)) {
    // An empty agent name, as from "cut:", reaches matching layers but never the default one.
    if (agentName.empty() && layer == GetDefaultCameraLayer()) continue;
    if (layer->GetName() == layerName) matches.push_back(layer);
  }
  for (CameraLayer* layer : matches) {
    if (IsLayerOf(*this, layer)) layer->SetActiveCameraByAgentName(agentName);
  }
}

void Scene::SetCameraFXColorActive(bool active) {
  if (active == mbCameraFXColorActive) return;
  mbCameraFXColorActive = active;
  SetRenderDirty(0x22);
}

void Scene::SetCameraFXColorTint(Color tint) {
  if (tint == mCameraFXColorTint) return;
  mCameraFXColorTint = tint;
  SetRenderDirty(0x02);
}

void Scene::SetCameraFXColorOpacity(float opacity) {
  if (opacity == mCameraFXColorOpacity) return;
  mCameraFXColorOpacity = opacity;
  SetRenderDirty(0x02);
}

// --- Auto focus --------------------------------------------------------------------------------

void Scene::SetAutoFocusMesh(RenderObject_Mesh* mesh, bool enabled) {
  if (!mesh) return;
  if (enabled) {
    mAutoFocusMeshes.insert(mesh);
  } else {
    mAutoFocusMeshes.erase(mesh);
  }
}

void Scene::GetAutoFocusRange(Camera* camera, float* pNear, float* pFar) {
  if (!camera) return;
  // These starting values are also the answer when no mesh counts: near is the far clip and far is
  // -1, so near lies beyond far. A null camera leaves both outputs unwritten.
  float nearDepth = camera->mFarClip;
  float farDepth = -1.0f;
  const SceneRenderHooks& hooks = GetSceneRenderHooks();
  if (!mAutoFocusMeshes.empty() && hooks.mpGetMeshWorldBoundingSphere) {
    const Frustum frustum = camera->GetFrustum();
    const Matrix4& m = camera->GetViewMatrix();
    for (RenderObject_Mesh* mesh : mAutoFocusMeshes) {
      const Sphere sphere = hooks.mpGetMeshWorldBoundingSphere(*mesh);
      const Vector3& c = sphere.mCenter;
      const float r = sphere.mRadius;
      bool outside = false;
      for (const Plane& plane : frustum.mPlanes) {
        // A sphere is dropped only when wholly behind one plane. With radius 2, a distance of -3
        // is outside, while -1 still reaches in and counts.
        if (-r > plane.Distance(c)) {
          outside = true;
          break;
        }
      }
      if (outside) continue;
      // Depth in front of the camera: the view-space z, negated because the view looks down
      // negative z. Only the third column of the matrix is needed.
      const float depth = -(c.x * m.m[0][2] + c.y * m.m[1][2] + c.z * m.m[2][2] + m.m[3][2]);
      // Widens the range to the whole sphere. Depth 10 with radius 2 gives 8 to 12; a second mesh
      // at depth 5 with radius 1 makes it 4 to 12.
      if (nearDepth - (depth - r) >= 0.0f) nearDepth = depth - r;
      if (farDepth - (depth + r) < 0.0f) farDepth = depth + r;
    }
  }
  if (pNear) *pNear = nearDepth;
  if (pFar) *pFar = farDepth;
}

// --- Audio -------------------------------------------------------------------------------------

Ptr<Agent> Scene::GetAudioListener() {
  // The first that exists wins: the active camera's override, the scene's own listener, the
  // interface target, then the camera's agent.
  Camera* camera = GetActiveCamera();
  if (camera) {
    if (Ptr<Agent> listener = camera->GetAudioListenerOverride()) return listener;
  }
  if (mpAudioListener) return mpAudioListener;
  if (Ptr<Agent> named = FindListenerInterfaceTarget(*this, false)) return named;
  if (camera) return camera->GetAgent();
  return nullptr;
}

Ptr<Agent> Scene::GetAudioPlayerOrigin() {
  if (Camera* camera = GetActiveCamera()) {
    if (Ptr<Agent> origin = camera->GetAudioPlayerOriginOverride()) return origin;
  }
  if (mpAudioPlayerOrigin) return mpAudioPlayerOrigin;
  // Unlike the listener, the origin does not fall back on the camera's agent.
  return FindListenerInterfaceTarget(*this, true);
}
