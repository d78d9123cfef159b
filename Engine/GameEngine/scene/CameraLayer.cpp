/*
 * Keeps a stack of weakly held cameras, front entry on top, and tells the scene when a change may
 * alter its active camera. Pushing, popping and activating all edit that one list, and selection
 * by agent name ends in activation. Destroyed cameras stay as dead entries until a top lookup
 * reaches them or the list is cleared.
 */
#include "scene/CameraLayer.h"

#include "core/MemoryPool.h"
#include "scene/Agent.h"
#include "scene/Camera.h"
#include "scene/Scene.h"

MetaClassDescription* ContainerTypeDescription<WeakPtr<Camera>>::Get() { return GetTypeDescription<WeakPtr<Camera>>(); }

template <>
void List<WeakPtr<Camera>>::SetElement(int32_t index, const void*, const void* value, MetaClassDescription*) {
  if (index < 0) return;
  // An index past the end adds at the front instead: with two elements, index 5 makes the value
  // element 0.
  const WeakPtr<Camera> reference = value ? *static_cast<const WeakPtr<Camera>*>(value) : WeakPtr<Camera>();
  if (index < GetNumElements()) {
    *Nth(index) = reference;
  } else if (GetNumElements() < kMaxCameraStackCount) {
    Sequence::push_front(reference);
  }
}

// The length limit is a refusal (nothing added) rather than an error raised.
template <>
void List<WeakPtr<Camera>>::AddElement(int32_t index, const void*, const void* value, MetaClassDescription*) {
  if (GetNumElements() >= kMaxCameraStackCount) return;
  Sequence::insert(Nth(index), value ? *static_cast<const WeakPtr<Camera>*>(value) : WeakPtr<Camera>());
}

CameraLayer::CameraLayer(Scene* scene, const String& name, int32_t number)
    : mpScene(scene), mName(name), mNumber(number) {}

// Because this is noexcept, a null block makes the new-expression yield null without running the
// constructor.
void* CameraLayer::operator new(size_t size) noexcept { return PooledBlock::Alloc(&gPoolCameraLayer, size, "CameraLayer"); }
void CameraLayer::operator delete(void* block, size_t size) { PooledBlock::Free(&gPoolCameraLayer, block, size); }

Camera* CameraLayer::GetTopCamera() {
  while (!mCameras.empty()) {
    if (Camera* camera = mCameras.front().Get()) return camera;
    mCameras.pop_front();                                   // releases the weak slot
  }
  return nullptr;
}

// Only the top is checked for a duplicate, so pushing A onto B, A gives A, B, A.
void CameraLayer::PushCamera(Camera* camera) {
  if (!camera || camera == GetTopCamera()) return;
  mCameras.emplace_front(camera);
  mpScene->OnActiveCameraChanged();
}

void CameraLayer::PopCamera(Camera* camera) {
  if (!camera) return;                                      // would match a dead entry
  // Read before the erase, so the comparison uses the camera that was active while its entry still
  // existed.
  Camera* active = mpScene->GetActiveCamera();
  for (auto it = mCameras.begin(); it != mCameras.end(); ++it) {
    if (it->Get() != camera) continue;
    // Removes only the entry nearest the top: popping A from A, B, A leaves B, A.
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
    // PushCamera ignores null, so emptying the layer must notify the scene here.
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
  // A record without an agent leaves the stack as it is, whereas an unknown name or an agent
  // without a node empties it.
  if (!agent) return;
  Node* node = agent->GetNode();
  ActivateCamera(node ? node->GetObjData<Camera>(Symbol()) : nullptr);
}

// Searches buried entries too, and removes no dead ones.
bool CameraLayer::Holds(const Camera* camera) const {
  for (const WeakPtr<Camera>& entry : mCameras) {
    if (camera && entry.Get() == camera) return true;
  }
  return false;
}
