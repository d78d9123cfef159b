// CameraLayer: one of a scene's camera stacks. A layer holds weak references
// to cameras, the front being the top of the stack; the scene's active camera
// is the top live camera of its newest layer that has one. A camera that is
// deleted while on a layer is dropped lazily, the next time the layer's top
// is asked for.
//
// The scene makes its default layer (named after the scene, number 0) when
// it activates; chores add and remove further layers while they drive a
// camera. The name and the number together identify a layer for removal.
//
// Ownership: the scene owns its layers (blocks of the "CameraLayer" pool);
// a layer never owns a camera. Threads: main thread only; nothing here
// locks or throws.
#pragma once

#include <cstddef>
#include <cstdint>

#include "containers/LinkedList.h"
#include "containers/List.h"
#include "core/String.h"
#include "handles/WeakPointer.h"
#include "scene/SceneForward.h"

// The stack's element description is the camera reference's, answered where
// the camera is complete (CameraLayer.cpp), so that every file sees the same.
template <> struct ContainerTypeDescription<WeakPtr<Camera>> {
  static MetaClassDescription* Get();
};
// A stack's set at an index past its end inserts the reference at the front
// (the top); at most kMaxCameraStackCount references (more are refused).
inline constexpr int32_t kMaxCameraStackCount = 0x3ffffffe;
template <>
void List<WeakPtr<Camera>>::SetElement(int32_t index, const void* key, const void* value,
                                       MetaClassDescription* description);
template <>
void List<WeakPtr<Camera>>::AddElement(int32_t index, const void* key, const void* value,
                                       MetaClassDescription* description);

class CameraLayer : public ListNode<CameraLayer, 0> {
 public:
  using CameraStack = List<WeakPtr<Camera>>;

  CameraLayer(Scene* scene, const String& name, int32_t number);
  CameraLayer(const CameraLayer&) = delete;
  CameraLayer& operator=(const CameraLayer&) = delete;

  static void* operator new(size_t size) noexcept;          // "CameraLayer" pool
  static void operator delete(void* block, size_t size);

  Camera* GetTopCamera();                                   // drops dead entries met at the front
  void PushCamera(Camera* camera);                          // null or the top already: nothing
  void PopCamera(Camera* camera);                           // its first entry from the front
  void ActivateCamera(Camera* camera);                      // the only camera of the layer (null: none)
  void SetActiveCameraByAgentName(const String& agentName);

  Scene* GetScene() const { return mpScene; }
  const String& GetName() const { return mName; }
  int32_t GetNumber() const { return mNumber; }
  bool Holds(const Camera* camera) const;                   // some entry refers to the camera
  int32_t GetEntryCount() const { return static_cast<int32_t>(mCameras.size()); }  // dead entries included

 private:
  Scene* mpScene;
  String mName;
  int32_t mNumber;
  CameraStack mCameras;                                     // front = top of the stack
};
