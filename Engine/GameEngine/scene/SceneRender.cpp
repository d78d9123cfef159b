// Scene: the lists the scene render driver walks, and the scene's steps
// around a recorded frame.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "core/TempBuffer.h"
#include "render/scene/RenderObjectHooks.h"
#include "render/scene/RenderObjectInterface.h"
#include "render/scene/RenderObject_Viewport.h"
#include "render/scene/RenderTexture.h"
#include "scene/Camera.h"
#include "scene/Scene.h"
#include "scene/SceneParticleSet.h"
#include "scene/SceneRenderHooks.h"

namespace {

template <class T>
void AddOnce(std::vector<T*>& list, T* item) {
  if (item && std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}

template <class T>
void Remove(std::vector<T*>& list, T* item) {
  auto it = std::find(list.begin(), list.end(), item);
  if (it != list.end()) list.erase(it);
}

}  // namespace

void Scene::AddRenderObject(RenderObjectInterface* object, int32_t placement) {
  if (!object || std::find(mRenderObjects.begin(), mRenderObjects.end(), object) != mRenderObjects.end()) return;
  mbLightsDirty = true;  // a new object may receive or cast shadows
  if (placement == 2) {
    mRenderObjects.insert(mRenderObjects.begin(), object);
  } else if (placement == 0) {
    mRenderObjects.push_back(object);
    if (!mpRenderObjectsBack) mpRenderObjectsBack = object;
  } else {
    // Ahead of every object added at the end, behind the earlier ones of
    // its own kind.
    auto back = std::find(mRenderObjects.begin(), mRenderObjects.end(), mpRenderObjectsBack);
    mRenderObjects.insert(back, object);
  }
}
void Scene::RemoveRenderObject(RenderObjectInterface* object) {
  auto it = std::find(mRenderObjects.begin(), mRenderObjects.end(), object);
  if (it == mRenderObjects.end()) return;
  if (mpRenderObjectsBack == object) mpRenderObjectsBack = std::next(it) != mRenderObjects.end() ? *std::next(it) : nullptr;
  mRenderObjects.erase(it);
}
void Scene::AddRenderTexture(RenderTexture* texture) { AddOnce(mRenderTextures, texture); }
void Scene::RemoveRenderTexture(RenderTexture* texture) { Remove(mRenderTextures, texture); }
void Scene::AddViewport(RenderObject_Viewport* viewport) { AddOnce(mViewports, viewport); }
void Scene::RemoveViewport(RenderObject_Viewport* viewport) { Remove(mViewports, viewport); }
int32_t Scene::CountVisibleViewports() const {
  int32_t count = 0;
  for (const RenderObject_Viewport* viewport : mViewports) count += viewport->IsAgentVisible() ? 1 : 0;
  return count;
}

bool Scene::UsesBrush() const {
  const SceneRenderHooks& hooks = GetSceneRenderHooks();
  return hooks.mpIsBrushEnabled && hooks.mpIsBrushEnabled() &&
         (mbFXBrushOutlineEnabled || mbFXBrushDOFEnabled);
}

void Scene::SubmitRenderObjects(RenderObjectSubmitContext& context) {
  if (!mbHidden && mpParticles) mpParticles->Update(context.mFrameTime);
  // An object may remove itself (or others) while it records: walk a copy,
  // kept on the thread's scratch stack (a heap block every frame costs more
  // than the walk). While the list is unchanged each object is still at its
  // own index, so the search (which would grow with the square of the
  // count) runs only once something was added or removed.
  const size_t count = mRenderObjects.size();
  TempBuffer copy(static_cast<int32_t>(count * sizeof(RenderObjectInterface*)),
                  static_cast<int32_t>(alignof(RenderObjectInterface*)));
  auto** objects = static_cast<RenderObjectInterface**>(copy.GetData());
  if (count && !objects) {
    // No room for the copy: nothing draws, and no view outlives the frame.
    for (RenderObjectInterface* object : mRenderObjects) object->ClearViews();
    return;
  }
  if (count) std::memcpy(objects, mRenderObjects.data(), count * sizeof(RenderObjectInterface*));
  auto listed = [this](size_t index, RenderObjectInterface* object) {
    return (index < mRenderObjects.size() && mRenderObjects[index] == object) ||
           std::find(mRenderObjects.begin(), mRenderObjects.end(), object) != mRenderObjects.end();
  };
  for (size_t i = 0; i < count; ++i) {
    RenderObjectInterface* object = objects[i];
    if (!listed(i, object)) continue;
    object->RenderFrame(&context);
    // The views live in this frame's heap: an object must not carry them
    // into the next frame.
    if (listed(i, object)) object->ClearViews();
  }
  mRenderDirtyFlags = 0;
}

void Scene::PostRender() {
  // The pose just drawn becomes the previous one: the next frame's motion
  // (previous view-projection, motion blur) is measured against it.
  if (Camera* camera = mpActiveCamera.Get()) camera->StorePreviousTransform();
  for (RenderTexture* texture : mRenderTextures) texture->EndFrame();
}
