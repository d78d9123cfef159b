// The scene's cameras: camera layers and the active camera.
#include "scene/Camera.h"
#include "scene/Scene.h"

Camera* Scene::GetActiveCamera() {
  // Provisional: camera layers are not built yet, so no scene has an active camera.
  return nullptr;
}

// Provisional: without camera layers there is no default layer to change.
void Scene::PushCamera(Camera*) {}
void Scene::PopCamera(Camera*) {}
void Scene::ActivateCamera(Camera*) {}
