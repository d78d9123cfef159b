#include "scene/CameraLayer.h"

#include "core/MemoryPool.h"
#include "scene/Agent.h"
#include "scene/Camera.h"
#include "scene/Scene.h"

CameraLayer::CameraLayer(Scene* scene, const String& name, int32_t number)
    : mpScene(scene), mName(name), mNumber(number) {}

void* CameraLayer::operator new(size_t size) { return PooledBlock::Alloc(&gPoolCameraLayer, size, "CameraLayer"); }
void CameraLayer::operator delete(void* block, size_t size) { PooledBlock::Free(&gPoolCameraLayer, block, size); }

Camera* CameraLayer::GetTopCamera() {
  while (!mCameras.empty()) {
    if (Camera* camera = mCameras.front().Get()) return camera;
    mCameras.pop_front();                                   // releases the weak slot
  }
  return nullptr;
}

void CameraLayer::PushCamera(Camera* camera) {
  if (!camera || camera == GetTopCamera()) return;
  mCameras.emplace_front(camera);
  mpScene->OnActiveCameraChanged();
}

void CameraLayer::PopCamera(Camera* camera) {
  if (!camera) return;                                      // would match a dead entry
  Camera* active = mpScene->GetActiveCamera();
  for (auto it = mCameras.begin(); it != mCameras.end(); ++it) {
    if (it->Get() != camera) continue;
    mCameras.erase(it);
    if (camera == active) mpScene->OnActiveCameraChanged();
    return;
  }
}

void CameraLayer::ActivateCamera(Camera* camera) {
  if (mCameras.size() == 1 && GetTopCamera() == camera) return;
  mCameras.clear();
  if (camera) {
    PushCamera(camera);
  } else {
    mpScene->OnActiveCameraChanged();
  }
}

void CameraLayer::SetActiveCameraByAgentName(const String& agentName) {
  Scene::AgentInfo* record = mpScene->FindAgent(Symbol(agentName));
  if (!record) {
    ActivateCamera(nullptr);
    return;
  }
  Agent* agent = record->mpAgent.get();
  if (!agent) return;
  Node* node = agent->GetNode();
  ActivateCamera(node ? node->GetObjData<Camera>(Symbol()) : nullptr);
}

bool CameraLayer::Holds(const Camera* camera) const {
  for (const WeakPtr<Camera>& entry : mCameras) {
    if (camera && entry.Get() == camera) return true;
  }
  return false;
}
